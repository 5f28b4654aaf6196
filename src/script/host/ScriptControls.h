#pragma once
// The script view of windows and controls (the classes TControl,
// TWinControl and TForm): a native object that refers to a QWidget.
// Dialog classes of the form engine (TSelectDialog, for example) derive
// their native objects from TScriptControl, so that the inherited members
// (Caption, ShowModal, ...) act on their window.
//
// Threads: every member touches a widget and must run on the GUI thread;
// called from another thread it raises a run-time error instead.

#include "script/Environment.h"
#include "script/StdClasses.h"

#include <QPointer>
#include <QWidget>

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

private:
    QPointer<QWidget> FWidget;
    bool FOwned;
};

// TControl, TWinControl and TForm, and the modal results mrNone (0) to
// mrNo (7).
void RegisterControlScriptClasses(borvik::script::Environment& Env);
