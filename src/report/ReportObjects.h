#pragma once
// The template objects drawn by their own code: barcodes, check boxes,
// gradients, rich text, charts, sub-reports and cross-tabs. Each kind has
// a spec (what the template says) read once, and a function that turns
// one object into primitives (its entry in Kinds.cpp names both): the
// layout calls it with the values of the current row, the designer with
// the object's raw text.

#include "report/Expression.h"
#include "report/Formats.h"
#include "report/PreparedPage.h"
#include "report/Template.h"

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace borvik::report {

class DataSource;
struct ObjectContent; // ObjectPrimitives.h

struct ObjectSpec {
    virtual ~ObjectSpec() = default;
};

// The font of an object's own texts.
struct ObjectFont {
    QString family = QStringLiteral("Arial");
    double pixels = 13;
    int style = 0;
    QColor color = Qt::black;
};

struct BarcodeSpec : ObjectSpec {
    QString typeName; // BarType as written
    int symbology = 0; // zint's number; 0: a type we cannot draw
    bool twoD = false;
    std::unique_ptr<Expr> expression; // Expression
    std::vector<TextPart> text;       // Text, with [expressions]
    QString rawText;                  // Expression or Text as written (designer)
    int rotation = 0;                 // 0, 90, 180, 270
    bool showText = true;
    double zoom = 1;
    bool autoSize = true; // a one-dimensional code widens its object to its modules
    bool checksum = true;
    QColor color = Qt::black;
    ObjectFont font;
};

struct CheckBoxSpec : ObjectSpec {
    std::unique_ptr<Expr> expression; // Expression; else the field, else Checked
    bool checked = true;
    bool crossWhenChecked = false;    // CheckStyle csCross
    bool crossWhenUnchecked = true;   // UncheckStyle usCross (else nothing)
    QColor checkColor = Qt::black;
};

struct GradientSpec : ObjectSpec {
    enum class Style { Horizontal, Vertical, Elliptic, Rectangle, VertCenter, HorizCenter };
    Style style = Style::Horizontal;
    QColor begin = Qt::white;
    QColor end = Qt::black;
};

struct RichTextSpec : ObjectSpec {
    QString rtf; // the RTF as stored (decoded from hex)
    bool allowExpressions = true;
};

struct ChartSpec; // Chart.h
struct CrossTabSpec; // CrossTab.h

struct SubreportSpec : ObjectSpec {
    QString pageName;
    bool printOnParent = false;
};

// The specs of these kinds as their elements store them (see Kinds.cpp;
// charts and cross-tabs have theirs in Chart.h and CrossTab.h).
std::shared_ptr<ObjectSpec> readBarcodeSpec(const TemplateNode& node, QStringList& warnings);
std::shared_ptr<ObjectSpec> readBarcode2DSpec(const TemplateNode& node, QStringList& warnings);
std::shared_ptr<ObjectSpec> readCheckBoxSpec(const TemplateNode& node, QStringList& warnings);
std::shared_ptr<ObjectSpec> readGradientSpec(const TemplateNode& node, QStringList& warnings);
std::shared_ptr<ObjectSpec> readRichSpec(const TemplateNode& node, QStringList& warnings);
std::shared_ptr<ObjectSpec> readSubreportSpec(const TemplateNode& node, QStringList& warnings);
// The pages named by sub-reports are marked (printed only inside them).
void markSubreportPages(Template& t);

// What an object reads while it is printed; the layout gives it.
class ObjectReader {
public:
    virtual ~ObjectReader() = default;
    virtual ExprContext& context() = 0;
    virtual QLocale locale() const = 0;
    // The field's text as the data source shows it.
    virtual QString fieldText(const QString& source, const QString& field) = 0;
    // Runs row() for every row of the source from its first; the source's
    // position is put back afterwards. False when the source is unknown.
    virtual bool forEachRow(const QString& source, const std::function<void()>& row) = 0;
    // The data source of a data band of the template; empty when none.
    virtual QString bandDataSet(const QString& band) const = 0;
    virtual void warn(const QString& line) = 0;
};

// The drawing of these kinds (see ObjectKindDraw in Kinds.h): in the
// designer what the template says, without data (a barcode of its raw text,
// a chart of its fixed values or a sample, a sub-report or cross-tab as a
// labelled frame); printed, evaluated for the current row. A cross-tab and a
// flowing sub-report are laid out by the layout below their band; a
// sub-report printed on its parent band places what its page laid out.
void drawBarcode(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawCheckBox(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawGradient(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawRichText(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawChart(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawSubreport(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);
void drawCrossTab(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out);

// Pieces shared by the kinds.
Primitive textPrimitive(const QString& text, const QRectF& rect, const ObjectFont& font, HAlign h = HAlign::Left,
                        VAlign v = VAlign::Top);
Primitive fillPrimitive(const QPainterPath& path, const QBrush& brush);

} // namespace borvik::report
