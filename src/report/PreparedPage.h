#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>
#include <vector>

namespace borvik::report {

// Geometry of prepared pages is in template pixels (96 per inch), measured
// from the top-left corner of the paper.
constexpr double kPixelsPerInch = 96.0;
constexpr double kPixelsPerMm = kPixelsPerInch / 25.4;

// The room between a text's box and its text, in pixels, unless the memo
// gives its own: the layout measures with it what the renderer draws with
// it.
inline constexpr double kGapX = 2;
inline constexpr double kGapY = 1;

// Frame lines as bits, as templates store them.
enum FrameLine { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8, FrameAll = 15 };
// Font style bits, as templates store them.
enum FontStyle { FontBold = 1, FontItalic = 2, FontUnderline = 4, FontStrikeOut = 8 };
enum class HAlign { Left, Right, Center, Block };
enum class VAlign { Top, Bottom, Center };

class LaidOutText;

// One positioned thing to draw: a text run, a line, a rectangle, an ellipse,
// a picture, a filled outline (bars of a barcode, a chart's slices, a
// gradient) or a rich text.
struct Primitive {
    enum class Kind { Text, Line, Rect, Ellipse, Image, Path, RichText };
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
    double gapX = kGapX, gapY = kGapY; // the room between the box and the text
    // Set when the text shows a number, so spreadsheets get a number cell.
    bool isNumber = false;
    double number = 0;
    // Set when the text shows one date, so spreadsheets get a date cell:
    // number holds it as days since 30.12.1899, dateFormat the report's
    // format of it (as templates write it; empty: the default short date).
    bool isDate = false;
    QString dateFormat;

    // Fill and frame (text, rect, ellipse); line colour and width for lines.
    QColor fill; // invalid: no fill
    int frameLines = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    Qt::PenStyle frameStyle = Qt::SolidLine;

    QImage image;
    bool keepAspect = true;

    // Path: the outline in page pixels, filled with brush (a colour or a
    // gradient) and stroked with the frame colour and width when
    // frameLines is set. RichText: text holds the document as HTML.
    QPainterPath path;
    QBrush brush;
    // RichText: the document as laid out at its first drawing, kept for the
    // next ones (the preview paints a page again on every scroll), shared by
    // the primitive's copies; null: laid out at every drawing.
    std::shared_ptr<LaidOutText> laidOut;

    // What spreadsheets and RTF show for a drawing that is not a text (a
    // barcode's data, a check box's mark, a rich text's plain text); empty:
    // nothing. A text with sheetSkip set is part of a drawing (a chart's
    // labels) and stays out of spreadsheets and RTF.
    QString sheetText;
    bool sheetSkip = false;

    // Index of the band instance on its page that made this primitive, so
    // exporters can group a band's texts into one row.
    int band = -1;
};

// An entry of the report's outline (bookmarks): a band with an outline
// text made it. Level 0 is the top; a detail's entries sit one level below
// the entry of their master row, a group's rows below the group's entry.
struct OutlineEntry {
    QString text;
    double y = 0; // top of the band on its page, in pixels
    int level = 0;
};

struct PreparedPage {
    QSizeF size; // paper size in pixels
    bool landscape = false;
    // The outline entries of this page, in the order they were printed.
    QList<OutlineEntry> outline;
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

namespace borvik::report {

// The text spreadsheets and RTF write for a primitive; empty when it has
// none there.
inline QString exportedText(const Primitive& p)
{
    if (p.kind == Primitive::Kind::Text)
        return p.sheetSkip ? QString() : p.text;
    return p.sheetText;
}

} // namespace borvik::report
