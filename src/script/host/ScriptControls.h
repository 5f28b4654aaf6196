#pragma once
// The script view of windows and controls: TControl, TWinControl, TForm and
// the standard controls scripts build their dialogs of (the classes of the
// Controls, StdCtrls and Forms imports), each a native object that refers to
// a QWidget and keeps beside it what the widget does not keep the way the
// scripts' platform did (the Visible property, alignment, anchors, the tab
// order, the hint rules...).
//
// A control starts as on the scripts' platform: its default size and colour
// (ScriptControlDefaults), visible, enabled, in the dialog font (the theme
// font, 8 points). Scripts place controls by Left/Top alone and trust those
// sizes. Left, Top, Width and Height of a window are those of its frame;
// its client area is smaller by the frame its border style gives it, so a
// form of 320 x 240 has a client area of 304 x 201.
//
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
#include <QRect>
#include <QWidget>

#include <map>
#include <vector>

// What kind of platform control an object shows; decides the members'
// behaviour where the widget classes differ.
enum class TScriptControlKind { Other, Form, Label, Edit, Memo, Button, CheckBox, RadioButton, ComboBox, ListBox,
                                GroupBox, ScrollBar };

class TScriptFont;

class TScriptControl : public borvik::script::ComponentObject {
public:
    // Owned: the object deletes the widget when the script frees it (or
    // when the run ends); otherwise the widget belongs to its window.
    TScriptControl(QWidget* Widget, const QString& ScriptClass, bool Owned,
                   TScriptControlKind Kind = TScriptControlKind::Other);
    ~TScriptControl() override;
    QWidget* Widget() const { return FWidget; }
    // The widget, or a run-time error when it is gone or when the call is
    // not on the GUI thread.
    QWidget& Checked() const;
    // The object a script made for Widget; nullptr for any other widget.
    static TScriptControl* Of(const QWidget* Widget);
    TScriptControlKind Kind() const { return FKind; }
    // A control whose caption (or text) is its name takes the new name as
    // caption, as on the platform; the widget carries the name too.
    void setName(const QString& Name) override;
    // Freed by the script: off its parent and out of sight at once, even
    // while a handler of its own still runs.
    void scriptFreed() override;
    bool IsWindow() const
    {
        return FKind == TScriptControlKind::Form || (FKind == TScriptControlKind::Other && FWidget && FWidget->isWindow());
    }

    // The script's own handle of this object (the Sender of its events).
    borvik::script::Value SelfValue();
    borvik::script::Value Self;
    // The control it was placed on (its Parent), nil for none.
    borvik::script::Value ParentValue;
    TScriptControl* ParentControl() const;
    bool Placed() const { return ParentValue.h != nullptr; }

    // Event handlers by event name.
    std::map<QString, std::pair<borvik::script::Value, borvik::script::ScriptCallback>> Events;
    bool Handles(const QString& Event) const;
    // Runs the event's handler with Sender first and Args after it; the
    // handler's var parameters come back in Args. Shows afterwards what the
    // handler changed in item lists. False when no handler is assigned.
    bool Fire(const QString& Event, std::vector<borvik::script::Value>& Args,
              const borvik::script::Value* Sender = nullptr);
    bool Fire(const QString& Event);
    // Whether a handler of a script control runs on this thread now: a
    // window freed meanwhile is deleted once the handlers have unwound.
    static bool InHandler();

    // The item list of a list control or memo (Items, Lines): the script's
    // own list, shown by the widget. The script changes the list; the
    // widget takes the change before the script reads the widget's state,
    // before a window is shown and after every event handler.
    std::weak_ptr<borvik::script::StringListObject> Strings;
    borvik::script::Value StringsValue;
    QStringList SyncedStrings; // what the list and the widget last agreed on
    void SyncStrings();
    static void SyncAllStrings();

    // The controls placed on this one, in the order they were placed, and
    // the windowed ones among them in tab order.
    std::vector<std::weak_ptr<TScriptControl>> Children;
    std::vector<std::weak_ptr<TScriptControl>> TabList;

    // What the platform's control keeps and the widget does not.
    bool Visible = true;
    int Align = 0;          // TAlign
    unsigned Anchors = 3;   // TAnchors: akLeft, akTop
    QRect AnchorGeometry;   // the geometry and the parent's client size
    QSize AnchorParentSize; // when the anchors last took them
    bool AutoSize = false;
    bool ParentFont = true;
    bool ParentColor = false;
    bool ShowHint = false;
    bool ParentShowHint = true;
    QString Hint;
    qint64 Color = 0; // TColor; set from the class defaults
    qint64 FontColor = 0;
    int Cursor = 0; // TCursor
    // Labels: the caption as written ('&' marks the accelerator).
    QString Caption;
    int Alignment = 0; // TAlignment
    int Layout = 0;    // TTextLayout
    bool ShowAccelChar = true;
    bool Transparent = false;
    borvik::script::Value FocusControl;
    // Edits and memos.
    int CharCase = 0; // TEditCharCase
    bool AutoSelect = true;
    int MaxLength = 0;
    bool WantReturns = true;
    int ScrollBars = 0; // TScrollStyle
    // Buttons.
    int ModalResult = 0;
    bool Cancel = false;
    // Combo boxes and list boxes.
    int Style = 0; // TComboBoxStyle
    int Columns = 0;
    bool ExtendedSelect = true;
    bool MultiSelect = false;
    // Windows.
    int BorderStyle = 2;      // TFormBorderStyle: bsSizeable
    unsigned BorderIcons = 7; // biSystemMenu, biMinimize, biMaximize
    int Position = 0;         // TPosition: poDesigned
    int FormStyle = 0;
    int WindowState = 0;
    bool KeyPreview = false;
    borvik::script::Value ActiveControl;
    bool Modal = false; // inside ShowModal
    bool FreeAfterModal = false;

    std::shared_ptr<TScriptFont> FontObject;
    borvik::script::Value FontValue;

private:
    QPointer<QWidget> FWidget;
    bool FOwned;
    TScriptControlKind FKind;
};

// TControl, TWinControl, TForm, the standard controls (TLabel, TEdit,
// TMemo, TButton, TCheckBox, TRadioButton, TComboBox, TListBox, TGroupBox,
// TScrollBar) with their intermediate classes, TFont, the types and
// constants of these units and the modal results mrNone (0) to mrYesToAll
// (10).
void RegisterControlScriptClasses(borvik::script::Environment& Env);

// The platform's defaults of a standard class: the size a new control has,
// and its colour. Width and Height of a form are those of its frame.
struct TScriptControlDefaults {
    int Width = 0;
    int Height = 0;
    qint64 Color = 0; // TColor
    bool TabStop = false;
};
TScriptControlDefaults ScriptControlDefaults(TScriptControlKind Kind);

// The frame a window of the border style adds to its client area.
QSize ScriptWindowFrame(int BorderStyle);
