/*
 * Turns a dialog page of the template into a DialogPage with its controls, reading sizes, fonts,
 * texts, items, dates and modal results with defaults and clamps. Clicking a control runs its
 * OnClick script through the page's runScript hook and then decides the modal result. Scripts read
 * control properties through dialogControlValue. The template's date form is parsed here, and
 * dialogControlValue writes dates back in that same d.M.yyyy form.
 */
#include "report/DialogPage.h"
#include "report/EngineText.h"
#include "report/Kinds.h"
#include "report/TemplateAttributes.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace borvik::report {

namespace {

// CRLF becomes LF and one trailing empty piece is dropped, so "a\nb\n" gives two items and empty
// text gives an empty list.
QStringList lines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList out = text.split(QLatin1Char('\n'));
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A number is taken as it is, so " 1 " gives 1. Otherwise the mr names match case-insensitively,
// and anything unknown gives mrNone.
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
    // The -1e18 fallback marks text that is not a number.
    const double days = templateNumber(t, -1e18);
    // Text counts as a day number only without '-' and with at most one '.' and one ','. A dotted
    // date with two dots, or any negative value, goes to the text formats below.
    if (days > -1e17 && !t.contains(QLatin1Char('-')) && t.count(QLatin1Char('.')) <= 1 && t.count(QLatin1Char(',')) <= 1) {
        if (days < 1 || days > 2958465) // 1.1.1900 .. 31.12.9999
            return {};
        // The fraction is cut off, so 45000.75 adds 45000 days.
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
    // modalResult is cleared so that a value set by the script can be detected. If the script sets
    // none, the earlier value is put back.
    const int before = page.modalResult;
    page.modalResult = mrNone;
    if (!control.onClick.isEmpty() && page.runScript)
        page.runScript(control.onClick, control.name);
    if (page.modalResult != mrNone)
        return page.modalResult;
    page.modalResult = before;
    // Without a script result, only buttons answer their own ModalResult; every other kind gives
    // mrNone.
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
    page.name = attrText(a, "Name");
    page.caption = attrText(a, "Caption");
    // ClientWidth and ClientHeight win. When they are missing or not positive, Width and Height
    // are used (defaults 300 and 200), then clamped to 50–4000 and 30–4000.
    double w = templateNumber(attrText(a, "ClientWidth"), 0), h = templateNumber(attrText(a, "ClientHeight"), 0);
    if (w <= 0)
        w = templateNumber(attrText(a, "Width"), 300);
    if (h <= 0)
        h = templateNumber(attrText(a, "Height"), 200);
    page.size = QSizeF(std::clamp(w, 50.0, 4000.0), std::clamp(h, 30.0, 4000.0));
    page.visible = attrFlag(a, "Visible", true);
    page.onActivate = attrText(a, "OnActivate").trimmed();
    if (page.onActivate.isEmpty())
        page.onActivate = attrText(a, "OnShow").trimmed();
    QSet<QString> skipped;
    for (const auto& child : a.children) {
        const DialogControlKind* kind = dialogControlKind(child->tag);
        // Each unsupported tag is warned about once per page and then skipped.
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
        c.name = attrText(n, "Name");
        // Width and height default to 80 and 21 and are never less than 1.
        c.rect = QRectF(templateNumber(attrText(n, "Left")), templateNumber(attrText(n, "Top")),
                        std::max(1.0, templateNumber(attrText(n, "Width"), 80)), std::max(1.0, templateNumber(attrText(n, "Height"), 21)));
        c.caption = attrText(n, "Caption");
        c.visible = attrFlag(n, "Visible", true);
        c.enabled = attrFlag(n, "Enabled", true);
        // Without a font of its own a control shows the designer's default.
        c.font.family = QStringLiteral("Tahoma");
        c.font.pixels = 11;
        readTemplateFont(n, c.font);
        // The clamp to 6–72 pixels is applied after the template's own font is read.
        c.font.pixels = std::clamp(c.font.pixels, 6.0, 72.0);
        c.color = templateColor(attrText(n, "Color"), QColor());
        // A Text attribute wins when present, even if empty. A memo with no text falls back to
        // Memo.Text.
        QString text = n.has(QStringLiteral("Text")) ? attrText(n, "Text") : attrText(n, "Lines.Text");
        if (c.kind == DialogControl::Kind::Memo && text.isEmpty())
            text = attrText(n, "Memo.Text");
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        c.text = text;
        c.checked = attrFlag(n, "Checked", false);
        c.items = lines(attrText(n, "Items.Text"));
        bool ok = false;
        c.itemIndex = attrText(n, "ItemIndex").toInt(&ok);
        if (!ok)
            c.itemIndex = -1;
        // A non-numeric index, or one past the items, becomes -1.
        if (c.itemIndex >= c.items.size())
            c.itemIndex = -1;
        if (c.kind == DialogControl::Kind::ComboBox && c.text.isEmpty() && c.itemIndex >= 0)
            c.text = c.items[c.itemIndex];
        c.date = templateDate(attrText(n, "Date"));
        // A DateEdit without a valid date starts at today.
        if (c.kind == DialogControl::Kind::DateEdit && !c.date.isValid())
            c.date = QDate::currentDate();
        c.modalResult = modalResultOf(attrText(n, "ModalResult"));
        c.onClick = attrText(n, "OnClick").trimmed();
        c.isDefault = attrFlag(n, "Default", false);
        c.isCancel = attrFlag(n, "Cancel", false);
        c.groupIndex = int(templateNumber(attrText(n, "GroupIndex")));
        page.controls.push_back(std::move(c));
    }
    return page;
}

Value dialogControlValue(const DialogControl& c, const QString& property)
{
    // Property names ignore case, and unknown ones give an empty Value.
    const QString p = property.toLower();
    using K = DialogControl::Kind;
    if (p == QLatin1String("text")) {
        // A list box answers its selected item, or "" when nothing is selected.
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

} // namespace borvik::report
