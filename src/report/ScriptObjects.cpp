#include "report/ScriptObjects.h"

#include "report/DataSource.h"
#include "report/Expression.h"
#include "report/Kinds.h"
#include "report/TemplateAttributes.h"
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

namespace {

sv::Value setValue(unsigned bits)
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

unsigned setBits(const sv::Value& v)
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

ReportComponent& component(NativeCall& c) { return c.self<ReportComponent>(); }

// ---- views: memos, pictures, lines, shapes -------------------------------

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
    std::shared_ptr<sv::ScriptObject> frame;
    std::shared_ptr<sv::ScriptObject> fillObject;
    std::shared_ptr<sv::ScriptObject> picture;
    std::shared_ptr<TemplateObject> own; // the object, when the layout has none
};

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

// MasterData1.DataSet: the rows a data band prints.
class DataSetObject : public sv::ScriptObject {
public:
    DataSetObject(ReportScriptContext& ctx, QString source) : context(ctx), name(std::move(source)) {}
    QString scriptClassName() const override { return QStringLiteral("TfrxDataSet"); }
    DataSource* source() const
    {
        ScriptEngineSite* s = context.site();
        return s ? s->dataSource(name) : nullptr;
    }
    ReportScriptContext& context;
    QString name;
};

class MemoComponent : public ViewComponent {
public:
    using ViewComponent::ViewComponent;

    QString text()
    {
        takeLines();
        return object.printed ? object.printed->text : object.rawText;
    }

    void setText(const QString& t)
    {
        if (object.printed) {
            // After its data was filled in, the memo prints what it is told.
            object.printed->text = t;
            object.printed->isNumber = false;
            object.printed->isDate = false;
            object.printed->totalPages = false;
        } else if (t != object.rawText) {
            context.replaceText(object, t);
        }
        if (lines) {
            lines->setText(t);
            lines->synced = t;
        }
    }

    // The lines object shows the memo's text; what a script wrote into it
    // becomes the memo's text.
    void afterScript() override { takeLines(); }

    std::shared_ptr<MemoLines> linesObject()
    {
        if (!lines) {
            context.syncAfterRuns(*this);
            lines = std::make_shared<MemoLines>();
            const QString t = text();
            lines->setText(t);
            lines->synced = t;
        } else {
            takeLines();
            const QString t = object.printed ? object.printed->text : object.rawText;
            if (t != lines->synced) {
                lines->setText(t);
                lines->synced = t;
            }
        }
        return lines;
    }

    void takeLines()
    {
        if (!lines)
            return;
        const QString t = memoTextOfLines(lines->items);
        if (t == lines->synced)
            return;
        lines->synced = t;
        std::shared_ptr<MemoLines> keep = std::move(lines);
        setText(t);
        lines = std::move(keep);
    }

    std::shared_ptr<FontObject> font()
    {
        if (!fontObject)
            fontObject = std::make_shared<FontObject>(object);
        return fontObject;
    }

    std::shared_ptr<MemoLines> lines;
    std::shared_ptr<FontObject> fontObject;
};

std::shared_ptr<sv::ScriptObject> frameOf(ViewComponent& v)
{
    if (!v.frame)
        v.frame = std::make_shared<FrameObject>(v.object);
    return v.frame;
}

std::shared_ptr<sv::ScriptObject> fillOf(ViewComponent& v)
{
    if (!v.fillObject)
        v.fillObject = std::make_shared<FillObject>(v.object);
    return v.fillObject;
}

// ---- bands and pages ------------------------------------------------------

class BandComponent : public ReportComponent {
public:
    BandComponent(const QString& cls, TemplateBand& b, ReportScriptContext& ctx)
        : ReportComponent(cls, b.name), bandRef(b), context(ctx)
    {
    }
    bool visible() const override { return bandRef.visible; }
    void setVisible(bool v) override { bandRef.visible = v; }
    QRectF geometry() const override { return QRectF(0, bandRef.top, 0, bandRef.height); }
    void setGeometry(const QRectF& r) override
    {
        bandRef.top = r.top();
        bandRef.height = std::max(0.0, r.height());
    }
    TemplateBand* band() override { return &bandRef; }
    TemplateBand& bandRef;
    ReportScriptContext& context;
    std::shared_ptr<DataSetObject> dataSet;
};

class PageComponent : public ReportComponent {
public:
    PageComponent(const QString& cls, TemplatePage& p) : ReportComponent(cls, p.name), page(p) {}
    bool visible() const override { return page.visible; }
    void setVisible(bool v) override { page.visible = v; }
    QRectF geometry() const override
    {
        return QRectF(0, 0, page.widthMm * kPixelsPerMm, page.heightMm * kPixelsPerMm);
    }
    TemplatePage& page;
};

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

// ---- the table ------------------------------------------------------------

template <class T>
T& self(NativeCall& c)
{
    return c.self<T>();
}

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

ViewComponent& view(NativeCall& c) { return c.self<ViewComponent>(); }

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
    b.method(QStringLiteral("procedure Assign(Source: TPersistent)"), [](NativeCall& c) {
        auto* from = c.objArg<PictureObject>(0);
        setFileLink(pictureSelf(c).object, from ? from->object.fileLink : QString());
    });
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

MemoComponent& memo(NativeCall& c) { return c.self<MemoComponent>(); }

void memoMembers(ClassBuilder& b)
{
    auto getText = [](NativeCall& c) { c.setResult(memo(c).text()); };
    auto setText = [](NativeCall& c) { memo(c).setText(c.strArg(0)); };
    b.property(QStringLiteral("property Text: String read write"), getText, setText);
    auto lines = [](NativeCall& c) { c.result = sv::objectValue(memo(c).linesObject()); };
    b.property(QStringLiteral("property Memo: TStrings read"), lines);
    b.property(QStringLiteral("property Lines: TStrings read"), lines);
    b.property(QStringLiteral("property Font: TFont read"), [](NativeCall& c) { c.result = sv::objectValue(memo(c).font()); });
    b.property(QStringLiteral("property HAlign: TfrxHAlign read write"),
               [](NativeCall& c) { c.setResult(int(memo(c).object.hAlign)); },
               [](NativeCall& c) { memo(c).object.hAlign = HAlign(std::clamp<qint64>(c.intArg(0), 0, 3)); });
    b.property(QStringLiteral("property VAlign: TfrxVAlign read write"),
               [](NativeCall& c) { c.setResult(int(memo(c).object.vAlign)); },
               [](NativeCall& c) { memo(c).object.vAlign = VAlign(std::clamp<qint64>(c.intArg(0), 0, 2)); });
    b.property(QStringLiteral("property WordWrap: Boolean read write"),
               [](NativeCall& c) { c.setResult(memo(c).object.wordWrap); },
               [](NativeCall& c) { memo(c).object.wordWrap = c.boolArg(0); });
    // The value of the memo's expression, once its data is filled in.
    b.property(QStringLiteral("property Value: Variant read"), [](NativeCall& c) {
        const TemplateObject& o = memo(c).object;
        c.result = o.printed ? toScriptValue(o.printed->value) : sv::Value();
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
               [](NativeCall& c) { c.result = setValue(unsigned(fontSelf(c).object.fontStyle) & 15u); },
               [](NativeCall& c) { fontSelf(c).object.fontStyle = int(setBits(c.arg(0)) & 15u); });
}

FrameObject& frameSelf(NativeCall& c) { return c.self<FrameObject>(); }

void frameMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Typ: TfrxFrameTypes read write"),
               [](NativeCall& c) { c.result = setValue(unsigned(frameSelf(c).object.frameLines) & 15u); },
               [](NativeCall& c) { frameSelf(c).object.frameLines = int(setBits(c.arg(0)) & 15u); });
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
            const int style = pen == Qt::DashLine        ? 1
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

void pictureMembers(ClassBuilder& b)
{
    // Set as the format's setter assigns: another picture's, or none for nil.
    b.property(
        QStringLiteral("property Picture: TPicture read write"),
        [](NativeCall& c) {
            ViewComponent& v = view(c);
            if (!v.picture)
                v.picture = std::make_shared<PictureObject>(v.object);
            c.result = sv::objectValue(v.picture);
        },
        [](NativeCall& c) {
            auto* from = c.objArg<PictureObject>(0);
            setFileLink(view(c).object, from ? from->object.fileLink : QString());
        });
    b.method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [](NativeCall& c) {
        QString path = c.strArg(0);
        path.replace(QLatin1Char('\''), QLatin1String("''"));
        setFileLink(view(c).object, QLatin1Char('\'') + path + QLatin1Char('\''));
    });
    b.property(QStringLiteral("property KeepAspectRatio: Boolean read write"),
               [](NativeCall& c) { c.setResult(view(c).object.keepAspect); },
               [](NativeCall& c) { view(c).object.keepAspect = c.boolArg(0); });
    b.property(QStringLiteral("property FileLink: String read write"),
               [](NativeCall& c) {
                   const TemplateObject& o = view(c).object;
                   c.setResult(o.fileLink);
               },
               [](NativeCall& c) { setFileLink(view(c).object, c.strArg(0)); });
}

BandComponent& bandSelf(NativeCall& c) { return c.self<BandComponent>(); }

void bandMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Child: TfrxComponent read write"),
               [](NativeCall& c) {
                   // The child band's object, when the script knows it by name.
                   BandComponent& band = bandSelf(c);
                   c.result = band.bandRef.childName.isEmpty() ? sv::Value() : band.context.elementValue(band.bandRef.childName);
               },
               [](NativeCall& c) {
                   auto* child = c.objArg<ReportComponent>(0);
                   if (child && !child->band())
                       throw NativeError(QStringLiteral("%1 is not a band").arg(child->name()));
                   bandSelf(c).bandRef.childName = child ? child->name() : QString();
               });
    auto flag = [&b](const char* name, bool TemplateBand::*member) {
        b.property(QStringLiteral("property %1: Boolean read write").arg(QLatin1String(name)),
                   [member](NativeCall& c) { c.setResult(bandSelf(c).bandRef.*member); },
                   [member](NativeCall& c) { bandSelf(c).bandRef.*member = c.boolArg(0); });
    };
    flag("PrintOnFirstPage", &TemplateBand::printOnFirstPage);
    flag("PrintOnLastPage", &TemplateBand::printOnLastPage);
    flag("ReprintOnNewPage", &TemplateBand::reprintOnNewPage);
    flag("KeepTogether", &TemplateBand::keepTogether);
    flag("PrintIfDetailEmpty", &TemplateBand::printIfDetailEmpty);
    b.property(QStringLiteral("property StartNewPage: Boolean read write"),
               [](NativeCall& c) { c.setResult(c.self<BandComponent>().bandRef.startNewPage); },
               [](NativeCall& c) { c.self<BandComponent>().bandRef.startNewPage = c.boolArg(0); });
    b.property(QStringLiteral("property Stretched: Boolean read write"),
               [](NativeCall& c) { c.setResult(c.self<BandComponent>().bandRef.stretched); },
               [](NativeCall& c) { c.self<BandComponent>().bandRef.stretched = c.boolArg(0); });
}

void dataBandMembers(ClassBuilder& b)
{
    // Set to another band's data set, or to nil: the band then prints its
    // RowCount rows without data.
    b.property(
        QStringLiteral("property DataSet: TfrxDataSet read write"),
        [](NativeCall& c) {
            BandComponent& band = bandSelf(c);
            if (!band.dataSet)
                band.dataSet = std::make_shared<DataSetObject>(band.context, band.bandRef.dataSet);
            c.result = sv::objectValue(band.dataSet);
        },
        [](NativeCall& c) {
            BandComponent& band = bandSelf(c);
            auto* from = c.objArg<DataSetObject>(0);
            band.bandRef.dataSet = from ? from->name : QString();
            band.dataSet.reset();
        });
    b.property(QStringLiteral("property RowCount: Integer read write"), [](NativeCall& c) { c.setResult(bandSelf(c).bandRef.rowCount); },
               [](NativeCall& c) { bandSelf(c).bandRef.rowCount = int(std::clamp<qint64>(c.intArg(0), 0, 1000000)); });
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

template <class Component>
ScriptObjectKind viewKind(const QString& cls, const QString& parent, QStringList elements,
                          std::function<void(ClassBuilder&)> members = {})
{
    ScriptObjectKind k;
    k.scriptClass = cls;
    k.parentClass = parent;
    k.elements = std::move(elements);
    k.members = std::move(members);
    k.make = [cls](ReportScriptContext& ctx, const TemplateNode& node) -> std::shared_ptr<ReportComponent> {
        if (TemplateObject* o = ctx.objectOf(node))
            return std::make_shared<Component>(cls, *o, ctx);
        // An object the layout does not place (one outside any band) is
        // still of its class: the script compiles, its changes reach nothing.
        auto own = std::make_shared<TemplateObject>();
        own->name = node.attr(u"Name");
        auto c = std::make_shared<Component>(cls, *own, ctx);
        c->own = std::move(own);
        return c;
    };
    return k;
}

ScriptObjectKind bandClass(const QString& cls, const QString& parent)
{
    ScriptObjectKind k;
    k.scriptClass = cls;
    k.parentClass = parent;
    k.elements = {cls};
    k.make = [cls](ReportScriptContext& ctx, const TemplateNode& node) -> std::shared_ptr<ReportComponent> {
        TemplateBand* b = ctx.bandOf(node);
        if (!b)
            return nullptr;
        return std::make_shared<BandComponent>(cls, *b, ctx);
    };
    return k;
}

ScriptObjectKind abstractKind(const QString& cls, const QString& parent, std::function<void(ClassBuilder&)> members = {})
{
    ScriptObjectKind k;
    k.scriptClass = cls;
    k.parentClass = parent;
    k.members = std::move(members);
    return k;
}

void addCoreKinds(std::vector<ScriptObjectKind>& kinds)
{
    const QString view = QStringLiteral("TfrxView");
    kinds.push_back(abstractKind(QStringLiteral("TfrxComponent"), QStringLiteral("TObject"), componentMembers));
    kinds.push_back(abstractKind(QStringLiteral("TfrxReportComponent"), QStringLiteral("TfrxComponent")));
    kinds.push_back(abstractKind(view, QStringLiteral("TfrxReportComponent"), viewMembers));
    // A kind's members are declared on the class that brings them; a class
    // derived from another kind's (TfrxSysMemoView) inherits them.
    for (const ObjectKind& o : reportObjectKinds()) {
        const QString parent = QLatin1String(o.scriptParent);
        const bool own = parent == view;
        switch (o.script) {
        case ScriptShape::Memo:
            kinds.push_back(viewKind<MemoComponent>(o.tagName(), parent, {o.tagName()}, own ? memoMembers : nullptr));
            break;
        case ScriptShape::Picture:
            kinds.push_back(viewKind<ViewComponent>(o.tagName(), parent, {o.tagName()}, own ? pictureMembers : nullptr));
            break;
        case ScriptShape::View:
            kinds.push_back(viewKind<ViewComponent>(o.tagName(), parent, {o.tagName()}));
            break;
        case ScriptShape::CrossTab:
            break; // with the script's own values (ObjectScript.cpp)
        }
    }

    kinds.push_back(abstractKind(QStringLiteral("TfrxBand"), QStringLiteral("TfrxReportComponent"), bandMembers));
    kinds.push_back(abstractKind(QStringLiteral("TfrxDataBand"), QStringLiteral("TfrxBand"), dataBandMembers));
    for (const BandKind& b : bandKinds())
        kinds.push_back(bandClass(b.tagName(), b.scriptParent()));

    kinds.push_back(abstractKind(QStringLiteral("TfrxPage"), QStringLiteral("TfrxComponent")));
    ScriptObjectKind page = abstractKind(QStringLiteral("TfrxReportPage"), QStringLiteral("TfrxPage"));
    page.elements = {QStringLiteral("TfrxReportPage"), QStringLiteral("TfrxDMPPage")};
    page.make = [](ReportScriptContext& ctx, const TemplateNode& node) -> std::shared_ptr<ReportComponent> {
        TemplatePage* p = ctx.pageOf(node);
        if (!p)
            return nullptr;
        return std::make_shared<PageComponent>(QStringLiteral("TfrxReportPage"), *p);
    };
    kinds.push_back(std::move(page));
    kinds.push_back(abstractKind(QStringLiteral("TfrxReport"), QStringLiteral("TfrxComponent"), reportMembers));
}

} // namespace

const std::vector<ScriptObjectKind>& scriptObjectKinds()
{
    static const std::vector<ScriptObjectKind> kinds = [] {
        std::vector<ScriptObjectKind> k;
        addCoreKinds(k);
        addObjectKinds(k);
        return k;
    }();
    return kinds;
}

const ScriptObjectKind* scriptObjectKind(const QString& element)
{
    static const QHash<QString, const ScriptObjectKind*> byElement = [] {
        QHash<QString, const ScriptObjectKind*> h;
        for (const ScriptObjectKind& k : scriptObjectKinds())
            for (const QString& e : k.elements)
                h.insert(e, &k);
        return h;
    }();
    return byElement.value(element, nullptr);
}

void declareReportScriptClasses(script::Environment& env)
{
    env.addDeclarations(QStringLiteral(
        "type TColor = Integer;"
        " TfrxHAlign = (haLeft, haRight, haCenter, haBlock);"
        " TfrxVAlign = (vaTop, vaBottom, vaCenter);"
        " TfrxFrameType = (ftLeft, ftRight, ftTop, ftBottom); TfrxFrameTypes = set of TfrxFrameType;"
        " TFontStyle = (fsBold, fsItalic, fsUnderline, fsStrikeOut); TFontStyles = set of TFontStyle;"
        "const clBlack = 0; clMaroon = 128; clGreen = 32768; clOlive = 32896; clNavy = 8388608;"
        " clPurple = 8388736; clTeal = 8421376; clGray = 8421504; clSilver = 12632256; clRed = 255;"
        " clLime = 65280; clYellow = 65535; clBlue = 16711680; clFuchsia = 16711935; clAqua = 16776960;"
        " clWhite = 16777215; clMoneyGreen = 12639424; clSkyBlue = 15780518; clCream = 15793151;"
        " clMedGray = 10789024; clNone = 536870911; clDefault = 536870912;"
        " mrNone = 0; mrOk = 1; mrCancel = 2; mrAbort = 3; mrRetry = 4; mrIgnore = 5; mrYes = 6; mrNo = 7;"
        " mrAll = 8; mrNoToAll = 9; mrYesToAll = 10;"));
    // What the event handlers of dialogs and previews are declared with, the
    // system colours (the windowing system's, as the format numbers them),
    // the units of measure and the kinds the objects' properties take.
    env.addDeclarations(QStringLiteral(
        "type TMouseButton = (mbLeft, mbRight, mbMiddle);"
        " TShiftStateItem = (ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble); TShiftState = set of TShiftStateItem;"
        " TCursor = Integer; TfrxFillType = (ftBrush, ftGradient, ftGlass);"
        " TfrxStretchMode = (smDontStretch, smActualHeight, smMaxHeight);"
        " TfrxShiftMode = (smDontShift, smAlways, smWhenOverlapped);"
        " TfrxAlign = (baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient);"
        " TfrxFormatKind = (fkText, fkNumeric, fkDateTime, fkBoolean);"
        " TfrxFrameStyle = (fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble, fsAltDot, fsSquare);"
        " TBrushStyle = (bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross);"
        " TfrxPrintPages = (ppAll, ppOdd, ppEven);"
        "const clScrollBar = -16777216; clBackground = -16777215; clActiveCaption = -16777214;"
        " clInactiveCaption = -16777213; clMenu = -16777212; clWindow = -16777211; clWindowFrame = -16777210;"
        " clMenuText = -16777209; clWindowText = -16777208; clCaptionText = -16777207; clActiveBorder = -16777206;"
        " clInactiveBorder = -16777205; clAppWorkSpace = -16777204; clHighlight = -16777203;"
        " clHighlightText = -16777202; clBtnFace = -16777201; clBtnShadow = -16777200; clGrayText = -16777199;"
        " clBtnText = -16777198; clInactiveCaptionText = -16777197; clBtnHighlight = -16777196;"
        " cl3DDkShadow = -16777195; cl3DLight = -16777194; clInfoText = -16777193; clInfoBk = -16777192;"
        " clLtGray = 12632256; clDkGray = 8421504; clTransparent = 536870911;"
        " fr01cm = 3.77953; fr1cm = 37.7953; fr01in = 9.6; fr1in = 96; fr1CharX = 9.6; fr1CharY = 17;"
        " crDefault = 0; crArrow = -2; crCross = -3; crIBeam = -4; crHourGlass = -11; crHandPoint = -21;"
        " crHand = 150; crZoom = 151; crFormat = 152;"
        " mbYes = 0; mbNo = 1; mbOK = 2; mbCancel = 3; mbAbort = 4; mbRetry = 5; mbIgnore = 6;"
        " mtWarning = 0; mtError = 1; mtInformation = 2; mtConfirmation = 3; mtCustom = 4;"
        " vk_Return = 13; vk_Escape = 27; vk_Tab = 9; vk_Delete = 46; vk_Insert = 45; vk_F1 = 112;"));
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
    for (const ScriptObjectKind& k : scriptObjectKinds()) {
        ClassBuilder b = env.addClass(k.scriptClass, k.parentClass);
        if (k.members)
            k.members(b);
    }
    ClassBuilder eng = env.addClass(QStringLiteral("TfrxEngine"), QStringLiteral("TObject"));
    engineMembers(eng);
}

std::shared_ptr<ReportComponent> makeReportObject(ReportScriptContext& ctx) { return std::make_shared<ReportObject>(ctx); }
std::shared_ptr<script::ScriptObject> makeEngineObject(ReportScriptContext& ctx) { return std::make_shared<EngineObject>(ctx); }

} // namespace borvik::report
