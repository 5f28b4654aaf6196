#pragma once
// How the elements of a report template appear to its script: one script
// class per kind of element (TfrxMemoView, TfrxMasterData, TfrxReportPage
// ...), declared to the script environment with its members, and one native
// object per named element of the template being prepared, which the
// script reaches by the element's name (Memo1.Text := ...) and which
// [expressions] read by member paths ([Memo1.Text], [Edit1.Checked]).
//
// Each kind of element declares its class's own members and the maker of
// its objects in its entry (src/report/kinds); the table of classes is
// built from the kinds' registry (ScriptClasses.h). Objects derive from
// ReportComponent, whose members every class inherits (Name, Visible,
// Left, Top, Width, Height, Tag); they reach the running preparation
// through ReportScriptContext. Here: what the kinds' objects build on.
//
// Objects live for one preparation and are used on the thread that runs it.

#include "report/ReportValue.h"
#include "report/Template.h"
#include "script/Environment.h"
#include "script/StdClasses.h"

#include <QLocale>
#include <QRectF>
#include <functional>
#include <memory>

namespace borvik::report {

class DataSource;
class ExprContext;
class ReportComponent;
struct DialogPage;
struct DialogControl;

// What a memo prints in the band being printed, once its expressions are
// evaluated; scripts read and change it after the data is filled in
// (OnAfterData, Memo1.Value).
struct PrintedMemo {
    QString text;
    bool isNumber = false;
    double number = 0;
    // The text shows one date: number holds it as days since 30.12.1899
    // (the time the fraction), dateFormat the format it is shown in (empty:
    // the default short date).
    bool isDate = false;
    QString dateFormat;
    bool totalPages = false;
    Value value; // of the memo's last expression
};

// What the engine offers the script while it lays a report out (the
// script's Engine object and the objects' effects on the layout).
class ScriptEngineSite {
public:
    virtual ~ScriptEngineSite() = default;
    // Pixels from the top of the printable area of the current page.
    virtual double curY() const = 0;
    virtual void setCurY(double y) = 0;
    virtual int pageNo() const = 0;
    // The page count of the first pass in a two-pass report, else 0.
    virtual int totalPages() const = 0;
    // Pixels left above the page footer.
    virtual double freeSpace() const = 0;
    virtual double pageWidth() const = 0;
    virtual double pageHeight() const = 0;
    virtual bool finalPass() const = 0;
    virtual bool doublePass() const = 0;
    virtual void pageBreak() = 0;
    // False when the band cannot be shown now (it is printing already).
    virtual bool showBand(TemplateBand& band) = 0;
    // Fields, variables and aggregates as the layout reads them.
    virtual ExprContext& expressions() = 0;
    // The data source of that name the report reads; null when none.
    virtual DataSource* dataSource(const QString& name) = 0;
};

// What the objects may ask of the preparation that made them.
class ReportScriptContext {
public:
    virtual ~ReportScriptContext() = default;
    virtual Template& templ() = 0;
    // The elements of the template being prepared, by the node they were
    // read from; null when the node is none of that kind.
    virtual TemplateObject* objectOf(const TemplateNode& node) = 0;
    virtual TemplateBand* bandOf(const TemplateNode& node) = 0;
    virtual TemplatePage* pageOf(const TemplateNode& node) = 0;
    virtual DialogPage* dialogOf(const TemplateNode& node) = 0;
    virtual DialogControl* dialogControlOf(const TemplateNode& node) = 0;
    // Null before the layout starts.
    virtual ScriptEngineSite* site() = 0;
    virtual QLocale locale() const = 0;
    // Report variables (expressions, as the program sets them).
    virtual Value variableValue(const QString& name) = 0;
    virtual void setVariable(const QString& name, const QString& expression) = 0;
    // Evaluates a report expression ("DS.\"field\"", "Page#", "SUM(...)").
    virtual Value evaluateText(const QString& expression) = 0;
    // A memo's new text, and a note before an object's geometry changes:
    // while the band that holds the object prints, either change lasts
    // only for that print.
    virtual void replaceText(TemplateObject& memo, const QString& text) = 0;
    virtual void willMove(TemplateObject& object) = 0;
    // What a memo of the band being printed prints, once its data is
    // filled in; null before that and outside its band's print.
    virtual PrintedMemo* printedOf(const TemplateObject& memo) = 0;
    // Asks for component.afterScript() after every run of script code.
    virtual void syncAfterRuns(ReportComponent& component) = 0;
    // The script object of the named element (unassigned when none).
    virtual script::Value elementValue(const QString& name) = 0;
    // Shows a dialog page as the report shows its dialogs (its events run)
    // and answers how it was closed; without a window to show it in, the
    // page keeps its values and counts as confirmed.
    virtual int showDialog(DialogPage& page) = 0;
};

// A named element of the template as scripts see it.
class ReportComponent : public script::ScriptObject {
public:
    ReportComponent(QString scriptClass, QString name) : m_class(std::move(scriptClass)), m_name(std::move(name)) {}
    QString scriptClassName() const override { return m_class; }
    const QString& name() const { return m_name; }

    virtual bool visible() const { return m_visible; }
    virtual void setVisible(bool v) { m_visible = v; }
    virtual QRectF geometry() const { return m_geometry; }
    virtual void setGeometry(const QRectF& r) { m_geometry = r; }
    // The band this object stands for (Engine.ShowBand), else null.
    virtual TemplateBand* band() { return nullptr; }
    // Takes over what the script left in objects of its own (a memo's
    // Lines); see ReportScriptContext::syncAfterRuns.
    virtual void afterScript() {}
    qint64 tag = 0;

private:
    QString m_class;
    QString m_name;
    bool m_visible = true;
    QRectF m_geometry;
};

struct ScriptObjectKind {
    QString scriptClass;
    QString parentClass; // empty for the root class
    // Template elements whose objects have this class; empty for classes
    // that only others derive from.
    QStringList elements;
    // Declares the class's own members.
    std::function<void(script::ClassBuilder&)> members;
    // The object of one element (null: the element stays out of the
    // script).
    std::function<std::shared_ptr<ReportComponent>(ReportScriptContext&, const TemplateNode&)> make;
};

// A template object as scripts see it: what every view has (visibility,
// geometry, fill, frame); the kinds' own classes derive from it.
class ViewComponent : public ReportComponent {
public:
    ViewComponent(const QString& cls, TemplateObject& o, ReportScriptContext& ctx)
        : ReportComponent(cls, o.name), object(o), context(ctx)
    {
    }
    bool visible() const override { return object.visible; }
    void setVisible(bool v) override { object.visible = v; }
    QRectF geometry() const override { return object.rect; }
    void setGeometry(const QRectF& r) override
    {
        context.willMove(object);
        object.rect = r;
    }
    TemplateObject& object;
    ReportScriptContext& context;
    // Its Frame, Fill, Font and Picture, made when the script first asks.
    std::shared_ptr<script::ScriptObject> frame, fill, font, picture;
    std::shared_ptr<TemplateObject> own; // the object, when the layout has none
};

// The script object of a template object of a view class.
template <class Component>
std::shared_ptr<ReportComponent> makeView(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node)
{
    if (TemplateObject* o = ctx.objectOf(node))
        return std::make_shared<Component>(cls, *o, ctx);
    // An object the layout does not place (one outside any band) is
    // still of its class: the script compiles, its changes reach nothing.
    auto own = std::make_shared<TemplateObject>();
    own->name = common::Name.text(node);
    auto c = std::make_shared<Component>(cls, *own, ctx);
    c->own = std::move(own);
    return c;
}

// MasterData1.DataSet: the rows a data band prints.
class DataSetObject : public script::ScriptObject {
public:
    DataSetObject(ReportScriptContext& ctx, QString source) : context(ctx), name(std::move(source)) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxDataSet"); }
    DataSource* source() const;
    ReportScriptContext& context;
    QString name;
};

// The members of the classes every element's class derives from:
// TfrxComponent (name, visibility, geometry, tag) and TfrxView (colour,
// frame, fill, printable).
void componentMembers(script::ClassBuilder& b);
void viewMembers(script::ClassBuilder& b);
// A view's Font and Picture objects (TFont, TPicture).
std::shared_ptr<script::ScriptObject> fontOf(ViewComponent& view);
std::shared_ptr<script::ScriptObject> pictureOf(ViewComponent& view);
// The file link of the picture a script hands over as argument `i`
// (Picture.Assign(Other.Picture), Picture := Other.Picture); empty for nil.
QString pictureLinkArg(script::NativeCall& c, int i);
// The report's script classes that stand for no element (TFont, TfrxFrame,
// TfrxBrushFill, TPicture, TfrxDataSet, TfrxVariables, and TfrxEngine
// after the elements' classes), with the types and constants the objects'
// properties take (colours, alignments, frame lines, font styles).
void declareReportTypes(script::Environment& env);
void declareEngineClass(script::Environment& env);
// The report's own class, TfrxReport.
void reportMembers(script::ClassBuilder& b);

// The objects that stand for no element: the script's Report and Engine.
std::shared_ptr<ReportComponent> makeReportObject(ReportScriptContext& ctx);
std::shared_ptr<script::ScriptObject> makeEngineObject(ReportScriptContext& ctx);

// Sets and their bits as the script passes them (font styles, frame lines).
script::Value scriptSet(unsigned bits);
unsigned scriptSetBits(const script::Value& v);

// Conversions between the report's values and the script's.
script::Value toScriptValue(const Value& v);
Value fromScriptValue(const script::Value& v);

// A template colour (TColor) as a QColor; invalid for clNone.
QColor colorFromScript(qint64 color);
qint64 colorToScript(const QColor& color);

// The lines of a memo as the script's TStrings (Memo1.Lines, Memo1.Memo).
class MemoLines : public script::StringListObject {
public:
    QString scriptClassName() const override { return QStringLiteral("TStringList"); }
    // The memo text the list was last filled from or written to.
    QString synced;
};

// Text of a string list as a memo holds it: lines joined by line breaks.
QString memoTextOfLines(const QStringList& lines);

} // namespace borvik::report
