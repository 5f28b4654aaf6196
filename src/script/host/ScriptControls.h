#pragma once
// The script view of windows and controls (the classes TControl,
// TWinControl, TForm and the standard controls): a native object that
// refers to a QWidget.
// Dialog classes of the form engine (TSelectDialog, for example) derive
// their native objects from TScriptControl, so that the inherited members
// (Caption, ShowModal, ...) act on their window.
//
// Threads: every member touches a widget and must run on the GUI thread;
// called from another thread it raises a run-time error instead.

#include "script/Environment.h"
#include "script/Executor.h"
#include "script/StdClasses.h"

#include <QPointer>
#include <QWidget>

#include <map>

class TScriptControl : public borvik::script::ComponentObject {
public:
    // Owned: the object deletes the widget when the script frees it (or
    // when the run ends); otherwise the widget belongs to its window.
    TScriptControl(QWidget* Widget, const QString& ScriptClass, bool Owned);
    ~TScriptControl() override;
    QWidget* Widget() const { return FWidget; }
    // The widget, or a run-time error when it is gone or when the call is
    // not on the GUI thread.
    QWidget& Checked() const;
    // The script's own handle of this object (the Sender of its events) and
    // of the control it was placed on.
    borvik::script::Value Self;
    borvik::script::Value ParentValue;
    // Event handlers of the standard controls, by event name.
    std::map<QString, std::pair<borvik::script::Value, borvik::script::ScriptCallback>> Events;
    // Runs the event's handler, then shows what it changed in item lists.
    void Fire(const QString& Event);

    // The item list of a list control or memo (Items, Lines): the script's
    // own list, shown by the widget. The script changes the list; the
    // widget takes the change before the script reads the widget's state,
    // before a window is shown and after every event handler.
    std::weak_ptr<borvik::script::StringListObject> Strings;
    borvik::script::Value StringsValue;
    QStringList SyncedStrings;  // what the list and the widget last agreed on
    void SyncStrings();
    static void SyncAllStrings();

private:
    QPointer<QWidget> FWidget;
    bool FOwned;
};

// TControl, TWinControl and TForm, the standard controls scripts build
// their dialogs of (TLabel, TEdit, TMemo, TButton, TCheckBox, TRadioButton,
// TComboBox, TListBox, TGroupBox), and the modal results mrNone (0) to
// mrNo (7).
void RegisterControlScriptClasses(borvik::script::Environment& Env);
