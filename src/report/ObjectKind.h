#pragma once
// What a kind of template element declares, and the pieces the kinds draw
// with. Each kind lives in a file pair of its own under src/report/kinds
// and hands the registry (Kinds.h) one entry: its element (tag), how it is
// read beyond what every object has, how it draws, the inspector rows it
// lists, what a new one holds, and how the template's script sees it. The
// kinds include this header and the attribute declarations below it, never
// each other.

#include "report/PreparedPage.h"
#include "report/Template.h"
#include "report/TemplateAttributes.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <utility>

namespace borvik::script {
class ClassBuilder;
} // namespace borvik::script

namespace borvik::report {

class ExprContext;
class ObjectReader;
class ReportComponent;
class ReportScriptContext;

// What a kind reads into its object beyond the common attributes (barcodes,
// charts, cross-tabs...; see TemplateObject::spec).
struct ObjectSpec {
    virtual ~ObjectSpec() = default;
};

// What an object shows where it is placed.
struct ObjectContent {
    // The memo's text: evaluated when printed, the raw text (with its
    // [expressions]) in the designer.
    QString text;
    bool isNumber = false; // the text shows one number (spreadsheet cells)
    double number = 0;
    bool isDate = false; // ... or one date (number: its day serial)
    QString dateFormat;
    QImage image; // a picture's image; null when none could be read
    // The object's height when its text stretched it; below 0: as designed.
    double height = -1;
    // The memo's width when it takes its text's; below 0: as designed. It
    // keeps the edge (or centre) its text is aligned to.
    double width = -1;
    // Drawn in the designer: kinds that print data show their design face.
    bool design = false;
    // The kinds drawn by their own code read what they show while they are
    // printed.
    ObjectReader* reader = nullptr;
    int band = -1;
    // The memo's highlight whose condition held for this print; null when
    // none.
    const Highlight* highlight = nullptr;
    // A sub-report printed on its parent band: what its page laid out,
    // relative to the object's top-left corner. Cross-tabs and flowing
    // sub-reports are printed by the layout below their band.
    QList<Primitive> items;
};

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

// Reads what an object of the kind holds beyond the common attributes
// (name, geometry, frame, fill, events, data), which are read before.
using ObjectKindReader = void (*)(const TemplateNode& node, TemplateObject& object, QStringList& warnings);

// Draws an object of the kind with what it shows: box is the object where
// it is placed, with the frame and fill the template gives it; what draws
// it is appended to out (box itself for the kinds that are one primitive),
// nothing when it shows nothing.
using ObjectKindDraw = void (*)(const TemplateObject& object, const ObjectContent& content, Primitive& box,
                                QList<Primitive>& out);

// The members a kind's script class adds to its parent class's, and the
// script object of one element of the kind (null: the element stays out
// of the script).
using ScriptMembers = void (*)(script::ClassBuilder& builder);
using ScriptObjectMaker = std::shared_ptr<ReportComponent> (*)(const QString& scriptClass, ReportScriptContext& context,
                                                               const TemplateNode& node);

using NewChildren = QList<std::pair<QString, AttributeList>>;

struct ObjectKind {
    const char* tag; // element, also the script's class
    TemplateObject::Kind kind = TemplateObject::Kind::Drawn;
    // A kind that extends another (a system memo, the dot-matrix memo and
    // line) names it: it is read as that kind and then by its own reader,
    // draws, lists its rows and makes its script object as that kind where
    // it names nothing of its own, and its script class derives from that
    // kind's.
    const char* extends = nullptr;
    ObjectKindReader read = nullptr;
    ObjectKindDraw draw = nullptr;
    // The inspector's rows beside the name and position.
    AttributeRows rows{};
    // Rows after those that depend on what the element holds (a memo's
    // highlight, edited in the form the memo keeps it).
    AttributeRows (*rowsOf)(const TemplateNode& node) = nullptr;
    // The members its script class adds (to TfrxView's, or to those of the
    // kind it extends), and its script object (none: a plain view's).
    ScriptMembers scriptMembers = nullptr;
    ScriptObjectMaker scriptObject = nullptr;
    // The designer's tool bar entry; no caption for a kind it reads but
    // does not insert.
    const char* caption = nullptr; // Slovak (UTF-8)
    char16_t glyph = 0;            // its FontAwesome 4.7 icon
    const char* namePrefix = nullptr;
    QSizeF size{};
    AttributeList (*newAttributes)() = nullptr; // a new object's, beside Name and geometry
    NewChildren (*newChildren)() = nullptr;     // elements a new object holds
    // Drawn from end to end: either side may be zero, a new one runs along
    // the longer side dragged.
    bool line = false;
    // Draws its outline whatever its frame: the designer adds none.
    bool outlined = false;

    // Set by the registry: the entry of the kind it extends.
    const ObjectKind* base = nullptr;

    QString tagName() const { return QString::fromLatin1(tag); }
    // The class the script derives this kind's class from.
    QString scriptParent() const;
};

// A page of the report: a report page of bands and objects, or a dialog
// page of controls; the report's data page holds neither.
struct PageKind {
    enum class Holds { Bands, Controls, Nothing };
    const char* tag;
    Holds holds = Holds::Nothing;
    const char* caption = nullptr; // Slovak (UTF-8)
    char16_t glyph = 0;            // the designer's icon of its tab
    AttributeRows rows{};          // the inspector's, from its name on
    std::span<const Attribute* const> events{};
    const char* scriptClass = nullptr; // none: the script does not see it
    const char* scriptParent = nullptr;
    ScriptMembers scriptMembers = nullptr;
    ScriptObjectMaker scriptObject = nullptr;
    // A new page: its name, its attributes, and those it takes over from
    // the report's first page (or the page a new sub-report stands on).
    const char* namePrefix = nullptr;
    AttributeList (*newAttributes)() = nullptr;
    AttributeRows copied{};

    QString tagName() const { return QString::fromLatin1(tag); }
};

// The events every object has.
inline constexpr const Attribute* kObjectEvents[] = {&event::BeforePrint, &event::AfterPrint, &event::AfterData};

// The font of an object's own texts as its Font.* attributes give it; a
// height no text has reads as the default.
ObjectFont objectFont(const TemplateNode& node);

// An expression attribute that may be empty: null then, and when it does
// not read (a warning naming what it is for).
std::unique_ptr<Expr> optionalExpression(const QString& text, const QString& what, QStringList& warnings);

// The font of a text as templates give it: family, pixel height and
// FontStyle bits.
QFont makeFont(const QString& family, double px, int style);

// Pieces the kinds draw with.
Primitive textPrimitive(const QString& text, const QRectF& rect, const ObjectFont& font, HAlign h = HAlign::Left,
                        VAlign v = VAlign::Top);
Primitive fillPrimitive(const QPainterPath& path, const QBrush& brush);
// The object's fill under rect, and its frame lines around it.
void objectBackground(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out);
void objectFrame(const TemplateObject& o, const QRectF& rect, int band, QList<Primitive>& out);
// The designer's face of an object that shows nothing without data: a
// grey frame with a label.
void labelledFrame(const QString& label, const QRectF& rect, QList<Primitive>& out);

// The drawing of a kind that draws from its spec: in the designer what the
// template says, without data; printed, the values of the current row, each
// primitive on the object's band.
using SpecDesign = void (*)(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out);
using SpecPrint = void (*)(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out);
void drawFromSpec(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out,
                  SpecDesign design, SpecPrint print);

} // namespace borvik::report
