#pragma once
// Dialog pages of templates (TfrxDialogPage) and their controls: forms the report shows before it is prepared
// (labels, edits, memos, check boxes, radio buttons, combo and list boxes,
// date edits, buttons). The engine only describes them and keeps their
// values; the program shows them (src/report/runner) through the report's
// dialog handler. The values stay with the template between preparations,
// as the forms are not destroyed between runs: a second run shows what the
// person chose the first time. Scripts and [expressions] read them by the
// controls' names.

#include "report/ObjectKind.h"
#include "report/TemplateDocument.h"

#include <QDate>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QList>
#include <QSizeF>
#include <functional>
#include <span>
#include <vector>

namespace borvik::report {

// The ModalResult values of buttons, as templates store them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

struct DialogControl {
    enum class Kind { Label, Edit, Memo, CheckBox, RadioButton, ComboBox, ListBox, DateEdit, Button };
    Kind kind = Kind::Label;
    const TemplateNode* node = nullptr;
    QString name;
    QRectF rect;     // pixels from the dialog's client area
    QString caption; // labels, check boxes, radio buttons, buttons
    bool visible = true;
    bool enabled = true;
    ObjectFont font;
    QColor color; // invalid: the platform's

    // What the person chose (and the template's initial values).
    QString text; // edits, memos, combo boxes (the shown text)
    bool checked = false;
    QStringList items; // combo and list boxes
    int itemIndex = -1;
    QDate date;
    int modalResult = mrNone; // buttons
    bool isDefault = false, isCancel = false;
    int groupIndex = 0; // radio buttons of one group exclude each other
    QString onClick;    // the script's handler of a click (buttons, check and radio boxes)
};

struct DialogPage {
    const TemplateNode* node = nullptr;
    QString name;
    QString caption;
    QSizeF size; // client area in pixels
    bool visible = true;
    std::vector<DialogControl> controls;
    int modalResult = mrNone; // how it was closed last
    QString onActivate;       // the script's handler when the page is shown (OnActivate, else OnShow)
    // While the report shows the page: runs a handler of the template's
    // script with the named element as its Sender (empty when no script
    // runs).
    std::function<void(const QString& handler, const QString& sender)> runScript;
};

// What a click on the control does to the page: its OnClick runs in the
// template's script, then a button's ModalResult (or the one the script
// gave the page) closes it. The window that shows the page hands its
// current values to the page first and takes the script's changes after.
// Returns the result that closes the page, mrNone when it stays open.
int clickDialogControl(DialogPage& page, DialogControl& control);
// Whether the page's or a control's handler names script code to run.
bool dialogHasEvents(const DialogPage& page);

// Reads a dialog page; unknown controls are skipped with one warning per
// kind.
DialogPage readDialogPage(const TemplateNode& node, QStringList& warnings);

// A date as templates store it: a day number from 30.12.1899 (with a
// fraction for the time), or d.m.yyyy / yyyy-mm-dd text. Null when none.
QDate templateDate(const QString& text);

// The value of a control as [Name.Property] reads it: Text, Caption,
// Checked, ItemIndex, Items (the lines), Date, ModalResult; null when the
// control has no such property.
Value dialogControlValue(const DialogControl& c, const QString& property);

// The controls of dialog pages; the script's class of each is its element,
// derived from TfrxDialogControl with the members of its DialogControl::Kind.
struct DialogControlKind {
    const char* tag;
    DialogControl::Kind kind;
    AttributeRows rows{}; // beside what every control has
    ScriptMembers scriptMembers = nullptr;
    const char* caption = nullptr; // the designer's tool bar entry, Slovak (UTF-8); none: not inserted
    char16_t glyph = 0;            // its FontAwesome 4.7 icon
    const char* namePrefix = nullptr;
    QSizeF size{};
    AttributeList (*newAttributes)() = nullptr; // beside the designer's default font

    QString tagName() const { return QString::fromLatin1(tag); }
};

// In the order of the designer's tool bar; the ones it does not insert last.
const QList<DialogControlKind>& dialogControlKinds();
const DialogControlKind* dialogControlKind(QStringView tag);

// What every control has beside its name and position: font, colour,
// visibility, whether it is enabled; and its OnClick.
extern const AttributeRows kDialogControlRows;
extern const std::span<const Attribute* const> kDialogControlEvents;
// A new control's font: the designer's default.
AttributeList dialogControlFont();

namespace dialog {
inline constexpr Attribute Caption{"Caption", AttributeType::Text, "", "Nadpis", group::General};
inline constexpr Attribute Text{"Text", AttributeType::Text, "", "Text", group::General};
inline constexpr Attribute Checked{"Checked", AttributeType::Bool, "False", "Zaškrtnuté", group::General};
inline constexpr Attribute Items{"Items.Text", AttributeType::Lines, "", "Položky", group::General};
inline constexpr Attribute Date{"Date", AttributeType::Text, "", "Dátum", group::General};
// A dialog page's client area; templates that have only the page's outer
// size give that.
inline constexpr Attribute ClientWidth{"ClientWidth", AttributeType::Number, "300", "Šírka", group::General};
inline constexpr Attribute ClientHeight{"ClientHeight", AttributeType::Number, "200", "Výška", group::General};
inline constexpr Attribute Width{"Width", AttributeType::Number, "300"};
inline constexpr Attribute Height{"Height", AttributeType::Number, "200"};
// The one a page keeps its size in: the client size, unless it has only
// the outer one.
const Attribute& widthOf(const TemplateNode& page);
const Attribute& heightOf(const TemplateNode& page);
} // namespace dialog

// The script's class every control's derives from, with what every
// control has (Caption, Enabled); the object of a control element.
inline constexpr const char* kDialogControlClass = "TfrxDialogControl";
void dialogControlMembers(script::ClassBuilder& b);
std::shared_ptr<ReportComponent> makeDialogControl(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node);

const PageKind& dialogPageKind();

} // namespace borvik::report
