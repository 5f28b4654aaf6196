#pragma once
// What the registrations of the script controls share (ScriptControls.cpp:
// TControl, TWinControl, TFont; ScriptEvents.cpp: their events;
// ScriptStdCtrls.cpp: the standard controls; ScriptForms.cpp: TForm). Not
// for other rooms.

#include "script/host/ScriptControls.h"

#include <QColor>
#include <QFont>

#include <functional>
#include <type_traits>

namespace borvik::scripthost {

using borvik::script::ClassBuilder;
using borvik::script::Environment;
using borvik::script::NativeCall;
using borvik::script::NativeError;
using borvik::script::Value;

// Widgets live on the application's thread only; a script running on a
// worker gets a run-time error instead of touching them.
void RequireGuiThread();

inline TScriptControl& Obj(NativeCall& C) { return C.self<TScriptControl>(); }
inline std::shared_ptr<TScriptControl> Shared(TScriptControl& Control)
{
    return std::static_pointer_cast<TScriptControl>(Control.shared_from_this());
}
inline QWidget& W(NativeCall& C) { return Obj(C).Checked(); }

template <class T>
T& As(NativeCall& C)
{
    auto* Typed = qobject_cast<T*>(&W(C));
    if (!Typed)
        throw NativeError(QStringLiteral("Invalid object type"));
    return *Typed;
}

// The widget's state as the script last left its item list.
QWidget& Synced(NativeCall& C);

// Sets of enumerations (TAnchors, TFontStyles, TShiftState...) as bits.
unsigned SetBits(const Value& V);
Value SetOf(unsigned Bits);

// Colours: TColor values (blue in the high byte; the system colours as the
// scripts' platform numbers them) and Qt's.
inline constexpr qint64 clBtnFace = -16777201;
inline constexpr qint64 clWindow = -16777211;
inline constexpr qint64 clWindowText = -16777208;
inline constexpr qint64 clNone = 536870911;
inline constexpr qint64 clDefault = 536870912;
QColor ToQColor(qint64 Color);

// The font a script's window and its controls start with.
QFont DialogFont();

// Whether the control takes the keyboard focus (TWinControl).
bool IsWinControl(const TScriptControl& Control);

// The client area of a control other controls are placed in.
QRect ClientArea(TScriptControl& Control);
// Applies Align and Anchors to the controls placed on Parent.
void Realign(TScriptControl& Parent);
// Takes the control's distances to its parent's edges for its anchors.
void CaptureAnchors(TScriptControl& Control);
// A label that sizes itself takes the size of its caption.
void AdjustAutoSize(TScriptControl& Control);
// The text a label shows for its caption ('&' marks taken away).
QString LabelDisplayText(const TScriptControl& Control);
void ApplyLabelText(TScriptControl& Control);
// The palette of the control's Color and font colour.
void ApplyColors(TScriptControl& Control);
// Tool tips where the hint rules show them, for Control and the controls
// placed on it.
void ApplyHints(TScriptControl& Control);
// The focus chain of a window in the tab order of its controls; answers
// the first control of the chain (nullptr for none).
QWidget* ApplyTabOrder(TScriptControl& Window);
// Setting Left, Top, Width, Height of a control (a window's are those of
// its frame).
void SetBoundsOf(TScriptControl& Control, QRect Bounds);
QRect BoundsOf(TScriptControl& Control);

// Before a window shows: its item lists, tab order, frame, place, state
// and the control that gets the focus.
void PrepareWindow(TScriptControl& Window);

// Watches the widget's events for the object's event handlers (mouse,
// keys, focus, showing, resizing).
void InstallEvents(TScriptControl& Control);

// A new control of a standard class: a widget of its own until the script
// gives it a Parent, in its class's default size and colour, owned by the
// component given as owner. Wire connects the widget's signals to the
// object's events; the object may be gone (freed by the script) when one
// comes.
template <class T>
using TWire = std::function<void(T*, const std::weak_ptr<TScriptControl>&)>;
void Adopt(NativeCall& C, const std::shared_ptr<TScriptControl>& Object, int OwnerArg);
template <class T>
void Construct(NativeCall& C, const QString& ScriptClass, TScriptControlKind Kind, const TWire<T>& Wire = {})
{
    RequireGuiThread();
    auto* Widget = new T;
    auto Object = std::make_shared<TScriptControl>(Widget, ScriptClass, true, Kind);
    Adopt(C, Object, 0);
    if (Wire)
        Wire(Widget, Object);
}

// Held while a widget's signal or event runs script handlers: a control or
// window the handlers freed is deleted only once the widget's code has
// returned (every slot and event filter of a script control holds one
// before it takes hold of its object).
class THandlerScope {
public:
    THandlerScope();
    ~THandlerScope();
    THandlerScope(const THandlerScope&) = delete;
    THandlerScope& operator=(const THandlerScope&) = delete;
};

// Connects a signal of the widget to the object's event.
template <class T, class Sig>
TWire<T> FireOn(Sig Signal, const QString& Event)
{
    return [Signal, Event](T* Widget, const std::weak_ptr<TScriptControl>& Weak) {
        QObject::connect(Widget, Signal, Widget, [Weak, Event] {
            const THandlerScope Handling;
            if (const auto Object = Weak.lock())
                Object->Fire(Event);
        });
    };
}

// An event property of the given procedure type whose handler Fire calls.
void EventProperty(ClassBuilder& Class, const QString& Event, const QString& Type = QStringLiteral("TNotifyEvent"));
// The events every control of the class offers beside its own: mouse
// buttons and moves, double clicks, and for windowed controls focus and
// keys.
void MouseEvents(ClassBuilder& Class);
void KeyAndFocusEvents(ClassBuilder& Class);

// A class derived from Parent with the constructor Create(AOwner).
template <class T>
ClassBuilder ControlClass(Environment& Env, const QString& Name, const QString& Parent, TScriptControlKind Kind,
                          const TWire<T>& Wire = {})
{
    auto Class = Env.addClass(Name, Parent);
    Class.method(QStringLiteral("constructor Create(AOwner: TComponent)"),
                 [Name, Kind, Wire](NativeCall& C) { Construct<T>(C, Name, Kind, Wire); });
    return Class;
}

// A Boolean property read and written through the widget.
template <class T, class Owner = T>
void BoolProperty(ClassBuilder& Class, const char* Name, bool (Owner::*Get)() const, void (Owner::*Set)(bool))
{
    Class.property(
        QStringLiteral("property %1: Boolean read write").arg(QLatin1String(Name)),
        [Get](NativeCall& C) { C.setResult((As<T>(C).*Get)()); },
        [Set](NativeCall& C) { (As<T>(C).*Set)(C.boolArg(0)); });
}

// A property kept by the object itself: Field is a member of
// TScriptControl; After runs once a new value is stored.
template <class F>
void StateProperty(ClassBuilder& Class, const QString& Declaration, F TScriptControl::*Field,
                   std::function<void(NativeCall&, TScriptControl&)> After = {})
{
    Class.property(
        Declaration,
        [Field](NativeCall& C) {
            W(C);
            if constexpr (std::is_same_v<F, bool>)
                C.setResult(Obj(C).*Field);
            else
                C.setResult(int64_t(Obj(C).*Field));
        },
        [Field, After](NativeCall& C) {
            W(C);
            if constexpr (std::is_same_v<F, bool>)
                Obj(C).*Field = C.boolArg(0);
            else
                Obj(C).*Field = F(C.intArg(0));
            if (After)
                After(C, Obj(C));
        });
}

// A set property (TAnchors, TBorderIcons) kept by the object itself; Mask:
// the bits its members take.
void SetStateProperty(ClassBuilder& Class, const QString& Declaration, unsigned TScriptControl::*Field, unsigned Mask,
                      std::function<void(NativeCall&, TScriptControl&)> After = {});

// The registrations of the three files.
void RegisterStandardControls(Environment& Env);
void RegisterFormClass(Environment& Env);

} // namespace borvik::scripthost
