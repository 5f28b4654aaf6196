// Objects whose script members reach beyond what every view has. The
// dialog pages and their controls as the template's script and its
// [expressions] see them: Edit1.Text, CheckBox1.Checked, ComboBox1.ItemIndex,
// DateEdit1.Date, DialogPage1.ModalResult... They read and write the values
// the person chose, which stay with the template between runs. And the
// cross-tab the script fills: Cross1.AddValue([row], [column], [cell]).

#include "report/CrossTab.h"
#include "report/DialogPage.h"
#include "report/Kinds.h"
#include "report/ScriptObjects.h"
#include "script/Executor.h"
#include "script/StdLib.h"
#include "platform/Limits.h"

#include <cmath>

namespace borvik::report {

namespace {

using script::ClassBuilder;
using script::NativeCall;
using script::NativeError;

class ControlComponent : public ReportComponent {
public:
    ControlComponent(const QString& cls, DialogControl& c) : ReportComponent(cls, c.name), control(c) {}
    bool visible() const override { return control.visible; }
    void setVisible(bool v) override { control.visible = v; }
    QRectF geometry() const override { return control.rect; }
    void setGeometry(const QRectF& r) override { control.rect = r; }
    DialogControl& control;
};

class DialogComponent : public ReportComponent {
public:
    DialogComponent(const QString& cls, DialogPage& p, ReportScriptContext& ctx)
        : ReportComponent(cls, p.name), page(p), context(ctx)
    {
    }
    bool visible() const override { return page.visible; }
    void setVisible(bool v) override { page.visible = v; }
    QRectF geometry() const override { return QRectF(QPointF(0, 0), page.size); }
    DialogPage& page;
    ReportScriptContext& context;
};

DialogControl& control(NativeCall& c) { return c.self<ControlComponent>().control; }

QDate dateOfScript(double d)
{
    if (!std::isfinite(d) || d < 1 || d > 2958465)
        throw NativeError(QStringLiteral("Invalid date"));
    return QDate(1899, 12, 30).addDays(qint64(std::floor(d)));
}

void controlMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Caption: String read write"), [](NativeCall& c) { c.setResult(control(c).caption); },
               [](NativeCall& c) { control(c).caption = c.strArg(0); });
    b.property(QStringLiteral("property Enabled: Boolean read write"), [](NativeCall& c) { c.setResult(control(c).enabled); },
               [](NativeCall& c) { control(c).enabled = c.boolArg(0); });
}

void textMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Text: String read write"),
               [](NativeCall& c) { c.setResult(dialogControlValue(control(c), QStringLiteral("Text")).toString()); },
               [](NativeCall& c) {
                   DialogControl& d = control(c);
                   d.text = c.strArg(0);
                   if (d.kind == DialogControl::Kind::ComboBox)
                       d.itemIndex = int(d.items.indexOf(d.text));
               });
}

void checkedMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Checked: Boolean read write"), [](NativeCall& c) { c.setResult(control(c).checked); },
               [](NativeCall& c) { control(c).checked = c.boolArg(0); });
}

void listMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property ItemIndex: Integer read write"),
               [](NativeCall& c) { c.setResult(control(c).itemIndex); },
               [](NativeCall& c) {
                   DialogControl& d = control(c);
                   const qint64 i = c.intArg(0);
                   d.itemIndex = i >= 0 && i < d.items.size() ? int(i) : -1;
                   if (d.kind == DialogControl::Kind::ComboBox)
                       d.text = d.items.value(d.itemIndex);
               });
    b.property(QStringLiteral("property ItemCount: Integer read"), [](NativeCall& c) { c.setResult(int(control(c).items.size())); });
    b.method(QStringLiteral("function Item(Index: Integer): String"), [](NativeCall& c) {
        c.setResult(control(c).items.value(int(std::clamp<qint64>(c.intArg(0), -1, std::numeric_limits<int>::max()))));
    });
}

void dateMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Date: TDateTime read write"),
               [](NativeCall& c) {
                   const QDate d = control(c).date;
                   c.setResult(d.isValid() ? script::stdlib::fromQDate(d) : 0.0);
               },
               [](NativeCall& c) { control(c).date = dateOfScript(c.realArg(0)); });
}

void buttonMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property ModalResult: Integer read write"),
               [](NativeCall& c) { c.setResult(control(c).modalResult); },
               [](NativeCall& c) { control(c).modalResult = int(c.intArg(0)); });
}

void dialogMembers(ClassBuilder& b)
{
    b.property(QStringLiteral("property Caption: String read write"),
               [](NativeCall& c) { c.setResult(c.self<DialogComponent>().page.caption); },
               [](NativeCall& c) { c.self<DialogComponent>().page.caption = c.strArg(0); });
    // How the person closed the window (mrOk, mrCancel...).
    b.property(QStringLiteral("property ModalResult: Integer read write"),
               [](NativeCall& c) { c.setResult(c.self<DialogComponent>().page.modalResult); },
               [](NativeCall& c) { c.self<DialogComponent>().page.modalResult = int(c.intArg(0)); });
    // Shown by the script itself; how the person closed it.
    b.method(QStringLiteral("function ShowModal: Integer"), [](NativeCall& c) {
        DialogComponent& d = c.self<DialogComponent>();
        c.setResult(d.context.showDialog(d.page));
    });
}

// What each kind of control adds to TfrxDialogControl.
std::vector<std::function<void(ClassBuilder&)>> controlMembersOf(DialogControl::Kind kind)
{
    using K = DialogControl::Kind;
    switch (kind) {
    case K::Label: return {};
    case K::Edit:
    case K::Memo: return {textMembers};
    case K::CheckBox:
    case K::RadioButton: return {checkedMembers};
    case K::ComboBox:
    case K::ListBox: return {textMembers, listMembers};
    case K::DateEdit: return {textMembers, dateMembers};
    case K::Button: return {buttonMembers};
    }
    return {};
}

ScriptObjectKind controlKind(const QString& cls, std::vector<std::function<void(ClassBuilder&)>> members)
{
    ScriptObjectKind k;
    k.scriptClass = cls;
    k.parentClass = QStringLiteral("TfrxDialogControl");
    k.elements = {k.scriptClass};
    k.members = [members](ClassBuilder& b) {
        for (const auto& m : members)
            m(b);
    };
    const QString name = k.scriptClass;
    k.make = [name](ReportScriptContext& ctx, const TemplateNode& node) -> std::shared_ptr<ReportComponent> {
        DialogControl* c = ctx.dialogControlOf(node);
        return c ? std::make_shared<ControlComponent>(name, *c) : nullptr;
    };
    return k;
}

class CrossComponent : public ReportComponent {
public:
    CrossComponent(const QString& cls, TemplateObject& o) : ReportComponent(cls, o.name), object(o) {}
    bool visible() const override { return object.visible; }
    void setVisible(bool v) override { object.visible = v; }
    QRectF geometry() const override { return object.rect; }
    TemplateObject& object;
};

std::vector<Value> arrayValues(const script::Value& v)
{
    std::vector<Value> out;
    if (const auto* a = dynamic_cast<const script::ArrayObj*>(v.h.get()))
        for (const script::Value& item : a->items)
            out.push_back(fromScriptValue(item));
    return out;
}

void crossMembers(ClassBuilder& b)
{
    b.method(QStringLiteral("procedure AddValue(const Rows, Columns, Cells: array of const)"), [](NativeCall& c) {
        const auto* spec = static_cast<const CrossTabSpec*>(c.self<CrossComponent>().object.spec.get());
        if (!spec)
            return;
        if (std::int64_t(spec->added.size()) >= limits::CrossTabCells)
            throw NativeError(QStringLiteral("The cross-tab holds more than %1 values").arg(limits::CrossTabCells));
        spec->added.push_back({arrayValues(c.arg(0)), arrayValues(c.arg(1)), arrayValues(c.arg(2))});
    });
    b.method(QStringLiteral("procedure ClearValues"), [](NativeCall& c) {
        if (const auto* spec = static_cast<const CrossTabSpec*>(c.self<CrossComponent>().object.spec.get()))
            spec->added.clear();
    });
}

} // namespace

void addObjectKinds(std::vector<ScriptObjectKind>& kinds)
{
    for (const ObjectKind& o : reportObjectKinds()) {
        if (o.script != ScriptShape::CrossTab)
            continue;
        ScriptObjectKind cross;
        cross.scriptClass = o.tagName();
        cross.parentClass = QLatin1String(o.scriptParent);
        cross.elements = {cross.scriptClass};
        cross.members = crossMembers;
        const QString cls = cross.scriptClass;
        cross.make = [cls](ReportScriptContext& ctx, const TemplateNode& node) -> std::shared_ptr<ReportComponent> {
            TemplateObject* t = ctx.objectOf(node);
            return t && t->kind == TemplateObject::Kind::CrossTab ? std::make_shared<CrossComponent>(cls, *t) : nullptr;
        };
        kinds.push_back(std::move(cross));
    }

    ScriptObjectKind page;
    page.scriptClass = QStringLiteral("TfrxDialogPage");
    page.parentClass = QStringLiteral("TfrxPage");
    page.elements = {page.scriptClass};
    page.members = dialogMembers;
    page.make = [](ReportScriptContext& ctx, const TemplateNode& node) -> std::shared_ptr<ReportComponent> {
        DialogPage* p = ctx.dialogOf(node);
        return p ? std::make_shared<DialogComponent>(QStringLiteral("TfrxDialogPage"), *p, ctx) : nullptr;
    };
    kinds.push_back(std::move(page));

    ScriptObjectKind base;
    base.scriptClass = QStringLiteral("TfrxDialogControl");
    base.parentClass = QStringLiteral("TfrxReportComponent");
    base.members = controlMembers;
    kinds.push_back(std::move(base));
    for (const DialogControlKind& k : dialogControlKindTable())
        kinds.push_back(controlKind(k.tagName(), controlMembersOf(k.kind)));
}

} // namespace borvik::report
