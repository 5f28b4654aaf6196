#include "report/ScriptObjects.h"

#include "report/DataSource.h"
#include "report/Expression.h"
#include "report/TemplateAttributes.h"
#include "script/StdClasses.h"
#include "script/Executor.h"
#include "script/StdLib.h"

#include <QHash>
#include <cmath>

namespace borvik::report {

using script::ClassBuilder;
using script::NativeCall;
using script::NativeError;
namespace sv = script;

// ---- values -------------------------------------------------------------

script::Value toScriptValue(const Value& v)
{
    switch (v.type()) {
    case Value::Type::Null: return {}; // Unassigned: 0 in sums, '' in texts
    case Value::Type::Int: return sv::Value::integer(v.toInt());
    case Value::Type::Double: return sv::Value::real(v.toDouble());
    case Value::Type::Bool: return sv::Value::boolean(v.toBool());
    case Value::Type::Text: return sv::Value::string(v.toString());
    case Value::Type::Date: return sv::Value::real(script::stdlib::fromQDate(v.toDate()));
    case Value::Type::DateTime: {
        const QDateTime dt = v.toDateTime();
        const QTime t = dt.time();
        return sv::Value::real(script::stdlib::fromQDate(dt.date())
                               + (t.msecsSinceStartOfDay() / 86400000.0));
    }
    }
    return {};
}

Value fromScriptValue(const script::Value& v)
{
    switch (v.k) {
    case sv::VK::Int: return Value(qint64(v.i));
    case sv::VK::Bool: return Value(v.i != 0);
    case sv::VK::Real: return Value(v.d);
    case sv::VK::Str: case sv::VK::Char: return Value(v.text());
    default: return {};
    }
}

QColor colorFromScript(qint64 color) { return templateColor(QString::number(color), Qt::black); }

qint64 colorToScript(const QColor& color)
{
    if (!color.isValid())
        return 0x1FFFFFFF; // clNone
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

QString memoTextOfLines(const QStringList& lines) { return lines.join(QLatin1Char('\n')); }

sv::Value scriptSet(unsigned bits)
{
    sv::Value v;
    v.k = sv::VK::Set;
    auto s = std::make_shared<sv::SetObj>();
    for (int i = 0; i < 8; ++i)
        if (bits & (1u << i))
            s->bits.set(std::size_t(i));
    v.h = std::move(s);
    return v;
}

unsigned scriptSetBits(const sv::Value& v)
{
    if (!v.h)
        return 0;
    const auto& b = static_cast<sv::SetObj*>(v.h.get())->bits;
    unsigned out = 0;
    for (int i = 0; i < 8; ++i)
        if (b.test(std::size_t(i)))
            out |= 1u << i;
    return out;
}

namespace {

ReportComponent& component(NativeCall& c) { return c.self<ReportComponent>(); }

// ---- views: memos, pictures, lines, shapes -------------------------------

// Memo1.Font
class FontObject : public sv::ScriptObject {
public:
    explicit FontObject(TemplateObject& o) : object(o) {}
    QString scriptClassName() const override { return QStringLiteral("TFont"); }
    TemplateObject& object;
};

// Memo1.Frame (and the frame of pictures and shapes)
class FrameObject : public sv::ScriptObject {
public:
    explicit FrameObject(TemplateObject& o) : object(o) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxFrame"); }
    TemplateObject& object;
};

// Picture1.Picture: the picture a view prints, loaded from a file or taken
// from another picture.
class PictureObject : public sv::ScriptObject {
public:
    explicit PictureObject(TemplateObject& o) : object(o) {}
    QString scriptClassName() const override { return QStringLiteral("TPicture"); }
    TemplateObject& object;
};

// Memo1.Fill: the background of a view.
class FillObject : public sv::ScriptObject {
public:
    explicit FillObject(TemplateObject& o) : object(o) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxBrushFill"); }
    TemplateObject& object;
};

std::shared_ptr<sv::ScriptObject> frameOf(ViewComponent& v)
{
    if (!v.frame)
        v.frame = std::make_shared<FrameObject>(v.object);
    return v.frame;
}

std::shared_ptr<sv::ScriptObject> fillOf(ViewComponent& v)
{
    if (!v.fill)
        v.fill = std::make_shared<FillObject>(v.object);
    return v.fill;
}

// ---- the report and its engine -------------------------------------------

class ReportObject : public ReportComponent {
public:
    explicit ReportObject(ReportScriptContext& ctx) : ReportComponent(QStringLiteral("TfrxReport"), QStringLiteral("Report")), context(ctx) {}
    ReportScriptContext& context;
    std::shared_ptr<sv::ScriptObject> variables;
};

class EngineObject : public sv::ScriptObject {
public:
    explicit EngineObject(ReportScriptContext& ctx) : context(ctx) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxEngine"); }
    ScriptEngineSite& site() const
    {
        ScriptEngineSite* s = context.site();
        if (!s)
            throw NativeError(QStringLiteral("The report is not being prepared"));
        return *s;
    }
    ReportScriptContext& context;
};

// A variable as the script writes it: texts are expressions (the program's
// own variables hold 'quoted' texts), numbers and truth values literals.
QString variableExpression(const sv::Value& v)
{
    switch (v.k) {
    case sv::VK::Int: return QString::number(v.i);
    case sv::VK::Real: return QString::number(v.d, 'g', 17);
    case sv::VK::Bool: return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case sv::VK::Str: case sv::VK::Char: return v.text();
    default: return {};
    }
}

// ---- members --------------------------------------------------------------

ViewComponent& view(NativeCall& c) { return c.self<ViewComponent>(); }

} // namespace

void componentMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Name: String read"), [](NativeCall& c) { c.setResult(component(c).name()); });
    b.property(QStringLiteral("property Visible: Boolean read write"),
               [](NativeCall& c) { c.setResult(component(c).visible()); },
               [](NativeCall& c) { component(c).setVisible(c.boolArg(0)); });
    auto geometry = [&b](const char* name, int part) {
        b.property(QStringLiteral("property %1: Extended read write").arg(QLatin1String(name)),
                   [part](NativeCall& c) {
                       const QRectF r = component(c).geometry();
                       c.setResult(part == 0 ? r.left() : part == 1 ? r.top() : part == 2 ? r.width() : r.height());
                   },
                   [part](NativeCall& c) {
                       ReportComponent& o = component(c);
                       QRectF r = o.geometry();
                       const double v = c.realArg(0);
                       if (!std::isfinite(v))
                           throw NativeError(QStringLiteral("Invalid floating point operation"));
                       switch (part) {
                       case 0: r.moveLeft(v); break;
                       case 1: r.moveTop(v); break;
                       case 2: r.setWidth(v); break;
                       default: r.setHeight(v); break;
                       }
                       o.setGeometry(r);
                   });
    };
    geometry("Left", 0);
    geometry("Top", 1);
    geometry("Width", 2);
    geometry("Height", 3);
    b.property(QStringLiteral("property Tag: Integer read write"), [](NativeCall& c) { c.result = sv::Value::integer(component(c).tag); },
               [](NativeCall& c) { component(c).tag = c.intArg(0); });
}

void viewMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Color: Integer read write"),
               [](NativeCall& c) { c.result = sv::Value::integer(colorToScript(view(c).object.fill)); },
               [](NativeCall& c) { view(c).object.fill = colorFromScript(c.intArg(0)); });
    b.property(QStringLiteral("property Frame: TfrxFrame read"),
               [](NativeCall& c) { c.result = sv::objectValue(frameOf(view(c))); });
    b.property(QStringLiteral("property Fill: TfrxBrushFill read"),
               [](NativeCall& c) { c.result = sv::objectValue(fillOf(view(c))); });
    // What is not printed is not on the prepared pages either: the preview
    // shows what printing and the exports give.
    b.property(QStringLiteral("property Printable: Boolean read write"), [](NativeCall& c) { c.setResult(view(c).visible()); },
               [](NativeCall& c) { view(c).setVisible(c.boolArg(0)); });
}

namespace {

FillObject& fillSelf(NativeCall& c) { return c.self<FillObject>(); }

void fillMembers(ClassBuilder& b)
{
    auto get = [](NativeCall& c) { c.result = sv::Value::integer(colorToScript(fillSelf(c).object.fill)); };
    auto set = [](NativeCall& c) { fillSelf(c).object.fill = colorFromScript(c.intArg(0)); };
    b.property(QStringLiteral("property BackColor: Integer read write"), get, set);
    b.property(QStringLiteral("property Color: Integer read write"), get, set);
}

PictureObject& pictureSelf(NativeCall& c) { return c.self<PictureObject>(); }

void pictureObjectMembers(ClassBuilder& b)
{
    b.method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [](NativeCall& c) {
        QString path = c.strArg(0);
        // Written as an expression of one text, so the name is taken as it is.
        path.replace(QLatin1Char('\''), QLatin1String("''"));
        setFileLink(pictureSelf(c).object, QLatin1Char('\'') + path + QLatin1Char('\''));
    });
    b.method(QStringLiteral("procedure Assign(Source: TPersistent)"),
             [](NativeCall& c) { setFileLink(pictureSelf(c).object, pictureLinkArg(c, 0)); });
    b.method(QStringLiteral("procedure Clear"), [](NativeCall& c) { setFileLink(pictureSelf(c).object, QString()); });
}

DataSetObject& dataSetSelf(NativeCall& c) { return c.self<DataSetObject>(); }

void dataSetMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Name: String read"), [](NativeCall& c) { c.setResult(dataSetSelf(c).name); });
    b.property(QStringLiteral("property UserName: String read"), [](NativeCall& c) { c.setResult(dataSetSelf(c).name); });
    b.property(QStringLiteral("property RecordCount: Integer read"), [](NativeCall& c) {
        const DataSource* s = dataSetSelf(c).source();
        if (!s) {
            c.setResult(0);
            return;
        }
        // A source that cannot count without moving says whether it has a row.
        const int n = s->recordCount();
        c.setResult(n >= 0 ? n : (s->eof() ? 0 : 1));
    });
    b.property(QStringLiteral("property Eof: Boolean read"), [](NativeCall& c) {
        const DataSource* s = dataSetSelf(c).source();
        c.setResult(!s || s->eof());
    });
    b.method(QStringLiteral("function IsEmpty: Boolean"), [](NativeCall& c) {
        const DataSource* s = dataSetSelf(c).source();
        c.setResult(!s || s->recordCount() == 0 || (s->recordCount() < 0 && s->eof()));
    });
    b.method(QStringLiteral("function FieldNames: String"), [](NativeCall& c) {
        const DataSource* s = dataSetSelf(c).source();
        c.setResult(s ? s->fieldNames().join(QLatin1Char('\n')) : QString());
    });
    b.property(QStringLiteral("property Value[Field: String]: Variant read; default"), [](NativeCall& c) {
        const DataSource* s = dataSetSelf(c).source();
        c.result = s && !s->eof() ? toScriptValue(s->value(c.strArg(0))) : sv::Value();
    });
}

FontObject& fontSelf(NativeCall& c) { return c.self<FontObject>(); }

void fontMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Name: String read write"),
               [](NativeCall& c) { c.setResult(fontSelf(c).object.fontFamily); },
               [](NativeCall& c) {
                   const QString n = c.strArg(0).trimmed();
                   if (!n.isEmpty())
                       fontSelf(c).object.fontFamily = n;
               });
    // Size in points; Height as templates store it (negative: pixels).
    b.property(QStringLiteral("property Size: Integer read write"),
               [](NativeCall& c) { c.result = sv::Value::integer(std::lround(fontSelf(c).object.fontPixels * 72.0 / 96.0)); },
               [](NativeCall& c) {
                   const qint64 pt = std::clamp<qint64>(c.intArg(0), 1, 500);
                   fontSelf(c).object.fontPixels = double(pt) * 96.0 / 72.0;
               });
    b.property(QStringLiteral("property Height: Integer read write"),
               [](NativeCall& c) { c.result = sv::Value::integer(-std::lround(fontSelf(c).object.fontPixels)); },
               [](NativeCall& c) {
                   const qint64 h = std::clamp<qint64>(c.intArg(0), -700, 700);
                   fontSelf(c).object.fontPixels = std::max(1.0, fontPixelsOfHeight(double(h)));
               });
    b.property(QStringLiteral("property Color: Integer read write"),
               [](NativeCall& c) { c.result = sv::Value::integer(colorToScript(fontSelf(c).object.textColor)); },
               [](NativeCall& c) {
                   const QColor col = colorFromScript(c.intArg(0));
                   fontSelf(c).object.textColor = col.isValid() ? col : QColor(Qt::black);
               });
    b.property(QStringLiteral("property Style: TFontStyles read write"),
               [](NativeCall& c) { c.result = scriptSet(unsigned(fontSelf(c).object.fontStyle) & 15u); },
               [](NativeCall& c) { fontSelf(c).object.fontStyle = int(scriptSetBits(c.arg(0)) & 15u); });
}

FrameObject& frameSelf(NativeCall& c) { return c.self<FrameObject>(); }

void frameMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Typ: TfrxFrameTypes read write"),
               [](NativeCall& c) { c.result = scriptSet(unsigned(frameSelf(c).object.frameLines) & 15u); },
               [](NativeCall& c) { frameSelf(c).object.frameLines = int(scriptSetBits(c.arg(0)) & 15u); });
    b.property(QStringLiteral("property Color: Integer read write"),
               [](NativeCall& c) { c.result = sv::Value::integer(colorToScript(frameSelf(c).object.frameColor)); },
               [](NativeCall& c) {
                   const QColor col = colorFromScript(c.intArg(0));
                   frameSelf(c).object.frameColor = col.isValid() ? col : QColor(Qt::black);
               });
    // The format's frame styles by their order in TfrxFrameStyle; a double
    // frame is drawn single, as when a template gives it.
    b.property(
        QStringLiteral("property Style: TfrxFrameStyle read write"),
        [](NativeCall& c) {
            const Qt::PenStyle pen = frameSelf(c).object.frameStyle;
            const int style = pen == Qt::DashLine         ? 1
                              : pen == Qt::DotLine        ? 2
                              : pen == Qt::DashDotLine    ? 3
                              : pen == Qt::DashDotDotLine ? 4
                                                          : 0;
            c.result = sv::Value::integer(style);
        },
        [](NativeCall& c) {
            static const char* const names[] = {"fsSolid", "fsDash", "fsDot", "fsDashDot",
                                                "fsDashDotDot", "fsDouble", "fsAltDot", "fsSquare"};
            const qint64 style = c.intArg(0);
            frameSelf(c).object.frameStyle =
                style >= 0 && style < 8 ? templateFrameStyle(QLatin1String(names[style])) : Qt::SolidLine;
        });
    b.property(QStringLiteral("property Width: Extended read write"),
               [](NativeCall& c) { c.setResult(frameSelf(c).object.frameWidth); },
               [](NativeCall& c) {
                   const double w = c.realArg(0);
                   if (std::isfinite(w))
                       frameSelf(c).object.frameWidth = std::clamp(w, 0.0, 100.0);
               });
}

// Report.Variables: the report's variables, by name through its default
// property (Report.Variables['x']) or by its own (Report.Variables.Variables['x']).
class VariablesObject : public sv::ScriptObject {
public:
    explicit VariablesObject(ReportScriptContext& ctx) : context(ctx) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxVariables"); }
    ReportScriptContext& context;
};

void variablesMembers(ClassBuilder& b)
{
    // Reading a variable calculates it; a text written is an expression,
    // so a text value is written in quotes ('''' + 'text' + '''').
    b.property(QStringLiteral("property Variables[Index: String]: Variant read write; default"),
               [](NativeCall& c) { c.result = toScriptValue(c.self<VariablesObject>().context.variableValue(c.strArg(0))); },
               [](NativeCall& c) {
                   c.self<VariablesObject>().context.setVariable(c.strArg(0), variableExpression(c.arg(1)));
               });
}

} // namespace

void reportMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Variables: TfrxVariables read"), [](NativeCall& c) {
        ReportObject& r = c.self<ReportObject>();
        if (!r.variables)
            r.variables = std::make_shared<VariablesObject>(r.context);
        c.result = sv::objectValue(r.variables);
    });
    b.method(QStringLiteral("function Calc(const Expr: String): Variant"),
             [](NativeCall& c) { c.result = toScriptValue(c.self<ReportObject>().context.evaluateText(c.strArg(0))); });
}

namespace {

EngineObject& engine(NativeCall& c) { return c.self<EngineObject>(); }

void engineMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property CurY: Extended read write"), [](NativeCall& c) { c.setResult(engine(c).site().curY()); },
               [](NativeCall& c) {
                   const double y = c.realArg(0);
                   if (!std::isfinite(y))
                       throw NativeError(QStringLiteral("Invalid floating point operation"));
                   engine(c).site().setCurY(y);
               });
    b.property(QStringLiteral("property CurX: Extended read"), [](NativeCall& c) { c.setResult(0.0); });
    b.property(QStringLiteral("property PageNo: Integer read"), [](NativeCall& c) { c.setResult(engine(c).site().pageNo()); });
    b.property(QStringLiteral("property TotalPages: Integer read"),
               [](NativeCall& c) { c.setResult(engine(c).site().totalPages()); });
    b.property(QStringLiteral("property PageWidth: Extended read"),
               [](NativeCall& c) { c.setResult(engine(c).site().pageWidth()); });
    b.property(QStringLiteral("property PageHeight: Extended read"),
               [](NativeCall& c) { c.setResult(engine(c).site().pageHeight()); });
    b.property(QStringLiteral("property FinalPass: Boolean read"),
               [](NativeCall& c) { c.setResult(engine(c).site().finalPass()); });
    b.property(QStringLiteral("property DoublePass: Boolean read"),
               [](NativeCall& c) { c.setResult(engine(c).site().doublePass()); });
    b.method(QStringLiteral("function FreeSpace: Extended"), [](NativeCall& c) { c.setResult(engine(c).site().freeSpace()); });
    b.method(QStringLiteral("procedure NewPage"), [](NativeCall& c) { engine(c).site().pageBreak(); });
    b.method(QStringLiteral("procedure ShowBand(Band: TfrxBand)"), [](NativeCall& c) {
        auto* b = c.objArg<ReportComponent>(0);
        if (!b || !b->band())
            throw NativeError(QStringLiteral("ShowBand needs a band"));
        if (!engine(c).site().showBand(*b->band()))
            throw NativeError(QStringLiteral("The band %1 cannot be shown while it prints").arg(b->name()));
    });
}

} // namespace

void declareReportTypes(script::Environment& env)
{
    // The colours, cursors, modal results, keys and the types the event
    // handlers of dialogs and previews are declared with, as scripts'
    // windows know them too.
    env.addDeclarations(script::windowingDeclarations());
    env.addDeclarations(QStringLiteral(
        "type TfrxHAlign = (haLeft, haRight, haCenter, haBlock);"
        " TfrxVAlign = (vaTop, vaBottom, vaCenter);"
        " TfrxFrameType = (ftLeft, ftRight, ftTop, ftBottom); TfrxFrameTypes = set of TfrxFrameType;"));
    // The units of measure and the kinds the objects' properties take.
    env.addDeclarations(QStringLiteral(
        "type TfrxFillType = (ftBrush, ftGradient, ftGlass);"
        " TfrxStretchMode = (smDontStretch, smActualHeight, smMaxHeight);"
        " TfrxShiftMode = (smDontShift, smAlways, smWhenOverlapped);"
        " TfrxAlign = (baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient);"
        " TfrxFormatKind = (fkText, fkNumeric, fkDateTime, fkBoolean);"
        " TfrxFrameStyle = (fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare);"
        " TBrushStyle = (bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross);"
        " TfrxPrintPages = (ppAll, ppOdd, ppEven);"
        "const clTransparent = 536870911;"
        " fr01cm = 3.77953; fr1cm = 37.7953; fr01in = 9.6; fr1in = 96; fr1CharX = 9.6; fr1CharY = 17;"
        " crHand = 150; crZoom = 151; crFormat = 152;"
        " mbYes = 0; mbNo = 1; mbOK = 2; mbCancel = 3; mbAbort = 4; mbRetry = 5; mbIgnore = 6;"
        " mtWarning = 0; mtError = 1; mtInformation = 2; mtConfirmation = 3; mtCustom = 4;"));
    ClassBuilder font = env.addClass(QStringLiteral("TFont"), QStringLiteral("TObject"));
    fontMembers(font);
    ClassBuilder frame = env.addClass(QStringLiteral("TfrxFrame"), QStringLiteral("TObject"));
    frameMembers(frame);
    ClassBuilder fill = env.addClass(QStringLiteral("TfrxBrushFill"), QStringLiteral("TPersistent"));
    fillMembers(fill);
    ClassBuilder picture = env.addClass(QStringLiteral("TPicture"), QStringLiteral("TPersistent"));
    pictureObjectMembers(picture);
    ClassBuilder dataSet = env.addClass(QStringLiteral("TfrxDataSet"), QStringLiteral("TObject"));
    dataSetMembers(dataSet);
    ClassBuilder variables = env.addClass(QStringLiteral("TfrxVariables"), QStringLiteral("TObject"));
    variablesMembers(variables);
}

void declareEngineClass(script::Environment& env)
{
    ClassBuilder eng = env.addClass(QStringLiteral("TfrxEngine"), QStringLiteral("TObject"));
    engineMembers(eng);
}

DataSource* DataSetObject::source() const
{
    ScriptEngineSite* s = context.site();
    return s ? s->dataSource(name) : nullptr;
}

std::shared_ptr<sv::ScriptObject> fontOf(ViewComponent& v)
{
    if (!v.font)
        v.font = std::make_shared<FontObject>(v.object);
    return v.font;
}

std::shared_ptr<sv::ScriptObject> pictureOf(ViewComponent& v)
{
    if (!v.picture)
        v.picture = std::make_shared<PictureObject>(v.object);
    return v.picture;
}

QString pictureLinkArg(NativeCall& c, int i)
{
    const auto* from = c.objArg<PictureObject>(i);
    return from ? from->object.fileLink : QString();
}

std::shared_ptr<ReportComponent> makeReportObject(ReportScriptContext& ctx) { return std::make_shared<ReportObject>(ctx); }
std::shared_ptr<script::ScriptObject> makeEngineObject(ReportScriptContext& ctx) { return std::make_shared<EngineObject>(ctx); }

} // namespace borvik::report
