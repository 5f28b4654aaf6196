#pragma once
// Dialog pages of templates: forms the report shows before it is prepared
// (labels, edits, memos, check boxes, radio buttons, combo and list boxes,
// date edits, buttons). The engine only describes them and keeps their
// values; the program shows them (src/report/runner) through the report's
// dialog handler. The values stay with the template between preparations,
// as the forms are not destroyed between runs: a second run shows what the
// person chose the first time. Scripts and [expressions] read them by the
// controls' names.

#include "report/ReportObjects.h"
#include "report/TemplateDocument.h"

#include <QDate>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace borvik::report {

// The ModalResult values of buttons, as templates store them.
enum ModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6, mrNo = 7 };

struct DialogControl {
    enum class Kind { Label, Edit, Memo, CheckBox, RadioButton, ComboBox, ListBox, DateEdit, Button };
    Kind kind = Kind::Label;
    const TemplateNode* node = nullptr;
    QString name;
    QRectF rect; // pixels from the dialog's client area
    QString caption; // labels, check boxes, radio buttons, buttons
    bool visible = true;
    bool enabled = true;
    ObjectFont font;
    QColor color; // invalid: the platform's

    // What the person chose (and the template's initial values).
    QString text;      // edits, memos, combo boxes (the shown text)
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
    QString onActivate; // the script's handler when the page is shown (OnActivate, else OnShow)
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

// Reads a TfrxDialogPage element; unknown controls are skipped with one
// warning per kind.
DialogPage readDialogPage(const TemplateNode& node, QStringList& warnings);

// A date as templates store it: a day number from 30.12.1899 (with a
// fraction for the time), or d.m.yyyy / yyyy-mm-dd text. Null when none.
QDate templateDate(const QString& text);

// The value of a control as [Name.Property] reads it: Text, Caption,
// Checked, ItemIndex, Items (the lines), Date, ModalResult; null when the
// control has no such property.
Value dialogControlValue(const DialogControl& c, const QString& property);

} // namespace borvik::report
