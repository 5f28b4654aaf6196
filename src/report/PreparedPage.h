#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace borvik::report {

// Geometry of prepared pages is in template pixels (96 per inch), measured
// from the top-left corner of the paper.
constexpr double kPixelsPerInch = 96.0;
constexpr double kPixelsPerMm = kPixelsPerInch / 25.4;

// Frame lines as bits, as templates store them.
enum FrameLine { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8, FrameAll = 15 };
// Font style bits, as templates store them.
enum FontStyle { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };
enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };

// One positioned thing to draw: a text run, a line, a rectangle, an ellipse
// or a picture.
struct Primitive {
    enum class Kind { Text, Line, Rect, Ellipse, Image };
    Kind kind = Kind::Text;
    QRectF rect; // for a line: from topLeft to bottomRight

    // Text
    QString text;
    QString fontFamily;
    double fontPixels = 13; // font height in pixels
    int fontStyle = 0;      // FontStyle bits
    QColor textColor = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    // Set when the text shows a number, so spreadsheets get a number cell.
    bool isNumber = false;
    double number = 0;

    // Fill and frame (text, rect, ellipse); line colour and width for lines.
    QColor fill; // invalid: no fill
    int frameLines = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;

    QImage image;
    bool keepAspect = true;

    // Index of the band instance on its page that made this primitive, so
    // exporters can group a band's texts into one row.
    int band = -1;
};

struct PreparedPage {
    QSizeF size;      // paper size in pixels
    bool landscape = false;
    // Implicitly shared: handing the pages to the preview or an exporter
    // copies no primitive.
    QList<Primitive> items;
};

// The result of a report's preparation: what preview, printer and every
// exporter read. A plain value: copying it keeps the pages after their data
// sources are gone.
struct PreparedReport {
    std::vector<PreparedPage> pages;
    int pageCount() const { return int(pages.size()); }
    // Bytes the pages hold, for the memory figures.
    std::size_t memoryBytes() const;
};

} // namespace borvik::report
