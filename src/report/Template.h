#pragma once

#include "report/Expression.h"
#include "report/Formats.h"
#include "report/PreparedPage.h"
#include "report/Status.h"
#include "report/TemplateDocument.h"

#include <QByteArray>
#include <QColor>
#include <QMap>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace borvik::report {

// A memo's text split into literal runs and [expression] parts.
struct TextPart {
    QString literal;
    std::unique_ptr<Expr> expr; // null: literal run, or an expression that could not be read
    bool unreadable = false;
};

struct ObjectSpec; // ReportObjects.h
struct DialogPage; // DialogPage.h

struct TemplateObject {
    enum class Kind { Memo, Picture, Line, Shape, Barcode, CheckBox, Gradient, RichText, Chart, Subreport, CrossTab };
    Kind kind = Kind::Memo;
    const TemplateNode* node = nullptr; // the element read, in the document the template was read from
    QString name;
    QRectF rect; // relative to the band; x from the left margin

    // Memo
    QString rawText; // as written, [expressions] unevaluated (the designer shows it)
    std::vector<TextPart> parts;
    bool hasTotalPages = false;
    QString fontFamily = QStringLiteral("Arial");
    double fontPixels = 13;
    int fontStyle = 0;
    QColor textColor = Qt::black;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false;    // grows to its text
    bool stretchToBand = false; // as tall as the band
    DisplayFormat format;
    QString dataSet, dataField; // memo / picture bound to a field

    QColor fill;
    int frameLines = 0;
    double frameWidth = 1;
    QColor frameColor = Qt::black;

    // Picture
    std::unique_ptr<Expr> fileExpr;
    QString fileLiteral;
    bool keepAspect = true;

    // Line and shape
    bool diagonal = false;
    bool ellipse = false;

    // The kinds drawn by their own code (barcodes, check boxes, gradients,
    // rich text, charts, sub-reports, cross-tabs): what they read.
    std::shared_ptr<const ObjectSpec> spec;
};

struct TemplateBand {
    enum class Kind {
        ReportTitle, ReportSummary, PageHeader, PageFooter, ColumnHeader, ColumnFooter,
        MasterData, DetailData, SubdetailData, Header, Footer, GroupHeader, GroupFooter, Child, Overlay
    };
    Kind kind = Kind::MasterData;
    const TemplateNode* node = nullptr;
    QString name;
    double top = 0;
    double height = 0;
    bool stretched = false;
    bool startNewPage = false;
    bool printOnFirstPage = true;
    bool printOnLastPage = true;
    bool reprintOnNewPage = false;
    bool keepTogether = false;
    bool printIfDetailEmpty = false; // a master row whose details are all empty is left out
    QString dataSet;  // data bands
    int rowCount = 0; // data bands without a data set
    QString childName;
    // Data bands: rows printed side by side, left to right, columns to a line.
    int columns = 1;
    double columnWidth = 0, columnGap = 0;
    bool printOnTop = false; // overlay: over the page's content instead of under it
    std::unique_ptr<Expr> condition; // group header
    std::vector<TemplateObject> objects;
    bool usesTotalPages = false;
};

struct TemplatePage {
    const TemplateNode* node = nullptr;
    QString name;
    double widthMm = 210, heightMm = 297;
    double leftMm = 10, topMm = 10, rightMm = 10, bottomMm = 10;
    bool landscape = false;
    // Columns of the page: the bands below the page header flow down one
    // column, then the next, then onto a new page.
    int columns = 1;
    double columnWidthMm = 0;
    double columnGapMm = 0;
    // Named by a sub-report: printed only inside it.
    bool isSubreport = false;
    std::vector<TemplateBand> bands;
};

struct TemplateVariable {
    QString name;
    QString expression;
};

struct Template {
    std::vector<TemplatePage> pages;
    std::vector<TemplateVariable> variables;
    // Shown before each preparation; they keep the person's values while
    // the template is loaded.
    std::vector<std::shared_ptr<DialogPage>> dialogs;
    QStringList warnings;
};

// Reads a template. Unknown object kinds are skipped with one warning per
// kind; malformed XML is an error. The nodes the template points to belong
// to the document, which must outlive it.
Status readTemplate(const TemplateDocument& document, Template& out);
// Parses and reads in one step; the template then points to no nodes.
Status readTemplate(const QByteArray& xml, Template& out);

// Reads one object element of a band (the layout's reader and the designer
// both read objects through it). False for an element that is no object the
// engine prints; out is then left as it was.
bool readObject(const TemplateNode& node, TemplateObject& out, QStringList& warnings);

// The kind of a band element; false for an element that is no band.
bool bandKindOf(QStringView tag, TemplateBand::Kind& kind);

// Numbers of a template, written with '.' or ',' as decimal separator.
double templateNumber(const QString& text, double fallback = 0);

// A colour as templates store it (a BGR integer, negative for the system
// colours); invalid for "none".
QColor templateColor(const QString& text, const QColor& fallback);

// Splits memo text into literal runs and [expressions].
std::vector<TextPart> parseMemoText(const QString& text, QStringList* warnings);

} // namespace borvik::report
