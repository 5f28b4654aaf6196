#include "report/kinds/DialogPage.h"
#include "report/EngineText.h"

#include "report/ScriptObjects.h"
#include "script/Executor.h"
#include "script/StdLib.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace borvik::report {

namespace {

using T = AttributeType;

constexpr Attribute OnActivate{"OnActivate", T::Event};
constexpr Attribute OnShow{"OnShow", T::Event}; // older templates' OnActivate
constexpr Attribute OnClick{"OnClick", T::Event};

constexpr Attribute Color{"Color", T::Color, "536870911", "Farba", group::Text};
constexpr Attribute Enabled{"Enabled", T::Bool, "True", "Povolené", group::General};
constexpr Attribute Lines{"Lines.Text"};   // an edit's text in some templates
constexpr Attribute MemoText{"Memo.Text"}; // a memo's in others
constexpr Attribute ItemIndex{"ItemIndex", T::Text, "-1", "Vybraná položka", group::General};
constexpr Attribute GroupIndex{"GroupIndex", T::Integer, "0", "Skupina", group::General};
constexpr AttributeChoice kModalResults[] = {{"0", "Žiadny"}, {"1", "OK"}, {"2", "Zrušiť"}, {"6", "Áno"}, {"7", "Nie"}};
constexpr Attribute ModalResultRow{"ModalResult", T::Choice, "0", "Výsledok", group::General, kModalResults};
constexpr Attribute Default{"Default", T::Bool, "False", "Predvolené", group::General};
constexpr Attribute Cancel{"Cancel", T::Bool, "False", "Zrušenie (Esc)", group::General};

QStringList lines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList out = text.split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

int modalResultOf(const QString& v)
{
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (ok)
        return n;
    static const QHash<QString, int> names{{QStringLiteral("mrok"), mrOk},       {QStringLiteral("mrcancel"), mrCancel},
                                           {QStringLiteral("mrabort"), mrAbort}, {QStringLiteral("mrretry"), mrRetry},
                                           {QStringLiteral("mrignore"), mrIgnore}, {QStringLiteral("mryes"), mrYes},
                                           {QStringLiteral("mrno"), mrNo}};
    return names.value(v.trimmed().toLower(), mrNone);
}

} // namespace

QDate templateDate(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    bool ok = false;
    const double days = templateNumber(t, -1e18);
    if (days > -1e17 && !t.contains(QLatin1Char('-')) && t.count(QLatin1Char('.')) <= 1 && t.count(QLatin1Char(',')) <= 1) {
        if (days < 1 || days > 2958465) // 1.1.1900 .. 31.12.9999
            return {};
        return QDate(1899, 12, 30).addDays(qint64(days));
    }
    QDate d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    if (!d.isValid())
        d = QDate::fromString(t.left(10), Qt::ISODate);
    Q_UNUSED(ok);
    return d;
}

int clickDialogControl(DialogPage& page, DialogControl& control)
{
    if (!control.enabled)
        return mrNone;
    const int before = page.modalResult;
    page.modalResult = mrNone;
    if (!control.onClick.isEmpty() && page.runScript)
        page.runScript(control.onClick, control.name);
    if (page.modalResult != mrNone)
        return page.modalResult;
    page.modalResult = before;
    return control.kind == DialogControl::Kind::Button ? control.modalResult : int(mrNone);
}

bool dialogHasEvents(const DialogPage& page)
{
    return !page.onActivate.isEmpty()
           || std::any_of(page.controls.begin(), page.controls.end(), [](const DialogControl& c) { return !c.onClick.isEmpty(); });
}

DialogPage readDialogPage(const TemplateNode& a, QStringList& warnings)
{
    DialogPage page;
    page.node = &a;
    page.name = common::Name.text(a);
    page.caption = dialog::Caption.text(a);
    double w = dialog::ClientWidth.number(a, 0), h = dialog::ClientHeight.number(a, 0);
    if (w <= 0)
        w = dialog::Width.number(a);
    if (h <= 0)
        h = dialog::Height.number(a);
    page.size = QSizeF(std::clamp(w, 50.0, 4000.0), std::clamp(h, 30.0, 4000.0));
    page.visible = common::Visible.flag(a);
    page.onActivate = OnActivate.text(a).trimmed();
    if (page.onActivate.isEmpty())
        page.onActivate = OnShow.text(a).trimmed();
    QSet<QString> skipped;
    for (const auto& child : a.children) {
        const DialogControlKind* kind = dialogControlKind(child->tag);
        if (!kind) {
            if (!skipped.contains(child->tag)) {
                skipped.insert(child->tag);
                warnings.append(engineText(QStringLiteral("Dialóg %1: prvok %2 nie je podporovaný a vynecháva sa"))
                                    .arg(page.name, child->tag));
            }
            continue;
        }
        const TemplateNode& n = *child;
        DialogControl c;
        c.kind = kind->kind;
        c.node = &n;
        c.name = common::Name.text(n);
        c.rect = QRectF(common::Left.number(n), common::Top.number(n), std::max(1.0, common::Width.number(n, 80)),
                        std::max(1.0, common::Height.number(n, 21)));
        c.caption = dialog::Caption.text(n);
        c.visible = common::Visible.flag(n);
        c.enabled = Enabled.flag(n);
        // Without a font of its own a control shows the designer's default.
        c.font.family = QStringLiteral("Tahoma");
        c.font.pixels = 11;
        readTemplateFont(n, c.font);
        c.font.pixels = std::clamp(c.font.pixels, 6.0, 72.0);
        c.color = Color.color(n, QColor());
        QString text = dialog::Text.in(n) ? dialog::Text.text(n) : Lines.text(n);
        if (c.kind == DialogControl::Kind::Memo && text.isEmpty())
            text = MemoText.text(n);
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        c.text = text;
        c.checked = dialog::Checked.flag(n);
        c.items = lines(dialog::Items.text(n));
        bool ok = false;
        c.itemIndex = ItemIndex.text(n).toInt(&ok);
        if (!ok)
            c.itemIndex = -1;
        if (c.itemIndex >= c.items.size())
            c.itemIndex = -1;
        if (c.kind == DialogControl::Kind::ComboBox && c.text.isEmpty() && c.itemIndex >= 0)
            c.text = c.items[c.itemIndex];
        c.date = templateDate(dialog::Date.text(n));
        if (c.kind == DialogControl::Kind::DateEdit && !c.date.isValid())
            c.date = QDate::currentDate();
        c.modalResult = modalResultOf(ModalResultRow.text(n));
        c.onClick = OnClick.text(n).trimmed();
        c.isDefault = Default.flag(n);
        c.isCancel = Cancel.flag(n);
        c.groupIndex = int(GroupIndex.number(n));
        page.controls.push_back(std::move(c));
    }
    return page;
}

Value dialogControlValue(const DialogControl& c, const QString& property)
{
    const QString p = property.toLower();
    using K = DialogControl::Kind;
    if (p == QLatin1String("text")) {
        if (c.kind == K::ListBox)
            return Value(c.itemIndex >= 0 ? c.items.value(c.itemIndex) : QString());
        if (c.kind == K::DateEdit)
            return Value(c.date.toString(QStringLiteral("d.M.yyyy")));
        if (c.kind == K::Label || c.kind == K::Button || c.kind == K::CheckBox || c.kind == K::RadioButton)
            return Value(c.caption);
        return Value(c.text);
    }
    if (p == QLatin1String("caption"))
        return Value(c.caption);
    if (p == QLatin1String("checked"))
        return Value(c.checked);
    if (p == QLatin1String("itemindex"))
        return Value(qint64(c.itemIndex));
    if (p == QLatin1String("items") || p == QLatin1String("items.text") || p == QLatin1String("lines.text")
        || p == QLatin1String("lines"))
        return Value(c.kind == K::Memo ? c.text : c.items.join(QLatin1Char('\n')));
    if (p == QLatin1String("date"))
        return c.date.isValid() ? Value(c.date) : Value();
    if (p == QLatin1String("modalresult"))
        return Value(qint64(c.modalResult));
    if (p == QLatin1String("name"))
        return Value(c.name);
    if (p == QLatin1String("visible"))
        return Value(c.visible);
    if (p == QLatin1String("enabled"))
        return Value(c.enabled);
    return {};
}

namespace dialog {

const Attribute& widthOf(const TemplateNode& page)
{
    return ClientWidth.in(page) || !Width.in(page) ? ClientWidth : Width;
}

const Attribute& heightOf(const TemplateNode& page)
{
    return ClientHeight.in(page) || !Height.in(page) ? ClientHeight : Height;
}

} // namespace dialog

// ---- the script's dialogs -----------------------------------------------------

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
void textListMembers(ClassBuilder& b)
{
    textMembers(b);
    listMembers(b);
}

void textDateMembers(ClassBuilder& b)
{
    textMembers(b);
    dateMembers(b);
}

std::shared_ptr<ReportComponent> makeDialog(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node)
{
    DialogPage* p = ctx.dialogOf(node);
    return p ? std::make_shared<DialogComponent>(cls, *p, ctx) : nullptr;
}

// ---- the kinds ----------------------------------------------------------------

constexpr const Attribute* kCaptionRows[] = {&dialog::Caption};
constexpr const Attribute* kTextRows[] = {&dialog::Text};
constexpr const Attribute* kCheckRows[] = {&dialog::Caption, &dialog::Checked};
constexpr const Attribute* kRadioRows[] = {&dialog::Caption, &dialog::Checked, &GroupIndex};
constexpr const Attribute* kComboRows[] = {&dialog::Text, &dialog::Items, &ItemIndex};
constexpr const Attribute* kListRows[] = {&dialog::Items, &ItemIndex};
constexpr const Attribute* kDateRows[] = {&dialog::Date};
constexpr const Attribute* kButtonRows[] = {&dialog::Caption, &ModalResultRow, &Default, &Cancel};

constexpr const Attribute* kCommonRows[] = {&common::Font, &common::FontColor, &Color, &common::Visible, &Enabled};
constexpr const Attribute* kControlEvents[] = {&OnClick};

AttributeList newLabel() { return {dialog::Caption(QStringLiteral("Popis"))}; }
AttributeList newText() { return {dialog::Text(QString())}; }
AttributeList newCheck() { return {dialog::Caption(QStringLiteral("Voľba")), dialog::Checked.initial()}; }
AttributeList newRadio() { return {dialog::Caption(QStringLiteral("Možnosť")), dialog::Checked.initial()}; }
AttributeList newList() { return {dialog::Items(QString()), ItemIndex.initial()}; }
AttributeList newButton() { return {dialog::Caption(QStringLiteral("OK")), ModalResultRow(QString::number(mrOk))}; }

constexpr const Attribute* kPageRows[] = {&common::Name, &dialog::Caption, &dialog::ClientWidth, &dialog::ClientHeight,
                                          &common::Visible};
constexpr const Attribute* kPageEvents[] = {&OnActivate};

AttributeList newPage()
{
    return {dialog::Caption(QStringLiteral("Parametre zostavy")), dialog::ClientWidth(QStringLiteral("320")),
            dialog::ClientHeight(QStringLiteral("180"))};
}

} // namespace

const AttributeRows kDialogControlRows = kCommonRows;
const std::span<const Attribute* const> kDialogControlEvents = kControlEvents;

AttributeList dialogControlFont()
{
    return {common::FontCharset(QStringLiteral("1")), common::FontColor(QStringLiteral("-16777208")),
            common::FontHeight(QStringLiteral("-11")), common::FontName(QStringLiteral("Tahoma")),
            common::FontStyle(QStringLiteral("0"))};
}

const QList<DialogControlKind>& dialogControlKinds()
{
    using K = DialogControl::Kind;
    static const QList<DialogControlKind> kinds{
        {"TfrxLabelControl", K::Label, kCaptionRows, nullptr, "Popis", 0xf031, "Label", {80, 16}, newLabel},
        {"TfrxEditControl", K::Edit, kTextRows, textMembers, "Textové pole", 0xf246, "Edit", {140, 21}, newText},
        {"TfrxMemoControl", K::Memo, kTextRows, textMembers, "Viacriadkové pole", 0xf0f6, "Memo", {180, 60}, newText},
        {"TfrxCheckBoxControl", K::CheckBox, kCheckRows, checkedMembers, "Zaškrtávacie políčko", 0xf046, "CheckBox",
         {140, 17}, newCheck},
        {"TfrxRadioButtonControl", K::RadioButton, kRadioRows, checkedMembers, "Prepínač", 0xf192, "RadioButton",
         {140, 17}, newRadio},
        {"TfrxComboBoxControl", K::ComboBox, kComboRows, textListMembers, "Rozbaľovací zoznam", 0xf150, "ComboBox",
         {140, 21}, newList},
        {"TfrxListBoxControl", K::ListBox, kListRows, textListMembers, "Zoznam", 0xf03a, "ListBox", {140, 80}, newList},
        {"TfrxDateEditControl", K::DateEdit, kDateRows, textDateMembers, "Dátum", 0xf073, "DateEdit", {110, 21}},
        {"TfrxButtonControl", K::Button, kButtonRows, buttonMembers, "Tlačidlo", 0xf0c8, "Button", {75, 25}, newButton},
        {"TfrxBitBtnControl", K::Button, kButtonRows, buttonMembers},
    };
    return kinds;
}

const DialogControlKind* dialogControlKind(QStringView tag)
{
    for (const DialogControlKind& k : dialogControlKinds())
        if (QLatin1String(k.tag) == tag)
            return &k;
    return nullptr;
}

void dialogControlMembers(script::ClassBuilder& b) { controlMembers(b); }

std::shared_ptr<ReportComponent> makeDialogControl(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node)
{
    DialogControl* c = ctx.dialogControlOf(node);
    return c ? std::make_shared<ControlComponent>(cls, *c) : nullptr;
}

const PageKind& dialogPageKind()
{
    static const PageKind kind{.tag = "TfrxDialogPage",
                               .holds = PageKind::Holds::Controls,
                               .caption = "Dialóg",
                               .glyph = 0xf2d0,
                               .rows = kPageRows,
                               .events = kPageEvents,
                               .scriptClass = "TfrxDialogPage",
                               .scriptParent = "TfrxPage",
                               .scriptMembers = dialogMembers,
                               .scriptObject = makeDialog,
                               .namePrefix = "DialogPage",
                               .newAttributes = newPage};
    return kind;
}

} // namespace borvik::report
