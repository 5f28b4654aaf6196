// The events of script controls: what the widgets report (mouse, keys,
// focus, showing, resizing) becomes the handlers the scripts assigned, with
// the platform's virtual keys, shift states and mouse buttons.

#include "script/host/ScriptControlKit.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTimer>

using namespace borvik::script;

namespace borvik::scripthost {

namespace {

// The platform's virtual key of a Qt key (0 for none).
int VirtualKey(int Key)
{
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return Key; // 'A'..'Z'
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return Key;
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return 112 + (Key - Qt::Key_F1);
    switch (Key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

// TShiftState: ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble.
unsigned ShiftBits(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons = {}, bool Double = false)
{
    unsigned Bits = 0;
    if (Modifiers & Qt::ShiftModifier)
        Bits |= 1u;
    if (Modifiers & Qt::AltModifier)
        Bits |= 2u;
    if (Modifiers & Qt::ControlModifier)
        Bits |= 4u;
    if (Buttons & Qt::LeftButton)
        Bits |= 8u;
    if (Buttons & Qt::RightButton)
        Bits |= 16u;
    if (Buttons & Qt::MiddleButton)
        Bits |= 32u;
    if (Double)
        Bits |= 64u;
    return Bits;
}

// The character a key press types, as the platform hands it to OnKeyPress:
// printable text, and Backspace, Enter and Esc as #8, #13 and #27.
char16_t KeyChar(const QKeyEvent& Key)
{
    switch (Key.key()) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
    }
    const QString Text = Key.text();
    if (Text.size() == 1 && (Text[0].isPrint() || Text[0].unicode() < 32) && Text[0].unicode() != 9 &&
        Text[0].unicode() != 127)
        return Text[0].unicode();
    return 0;
}

int KeyOfChar(char16_t Ch)
{
    switch (Ch) {
    case 8: return Qt::Key_Backspace;
    case 13: return Qt::Key_Return;
    case 27: return Qt::Key_Escape;
    default: return Qt::Key_unknown;
    }
}

int MouseButtonOf(Qt::MouseButton Button)
{
    return Button == Qt::RightButton ? 1 : Button == Qt::MiddleButton ? 2 : 0;  // TMouseButton
}

bool Passive(TScriptControlKind Kind)
{
    return Kind == TScriptControlKind::Label || Kind == TScriptControlKind::GroupBox || Kind == TScriptControlKind::Form;
}

class TScriptEvents final : public QObject {
public:
    TScriptEvents(const std::shared_ptr<TScriptControl>& Object, QObject* Parent) : QObject(Parent), FObject(Object) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        const THandlerScope Handling;
        const auto Object = FObject.lock();
        if (!Object || !Object->Widget() || FResending)
            return false;
        switch (Event->type()) {
        case QEvent::KeyPress: return KeyPress(*Object, Watched, static_cast<QKeyEvent*>(Event));
        case QEvent::KeyRelease: return KeyRelease(*Object, static_cast<QKeyEvent*>(Event));
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: return Mouse(*Object, static_cast<QMouseEvent*>(Event));
        case QEvent::FocusIn:
        case QEvent::FocusOut: {
            const auto Reason = static_cast<QFocusEvent*>(Event)->reason();
            if (Watched != Object->Widget() || Reason == Qt::ActiveWindowFocusReason || Reason == Qt::PopupFocusReason)
                return false;
            const bool In = Event->type() == QEvent::FocusIn;
            // An edit that selects itself does so whenever the focus comes
            // to it other than by the mouse, as on the platform.
            if (auto* Edit = qobject_cast<QLineEdit*>(Object->Widget()); Edit && In) {
                if (!Object->AutoSelect)
                    QTimer::singleShot(0, Edit, [Edit] { Edit->deselect(); });
                else if (Reason != Qt::MouseFocusReason)
                    Edit->selectAll();
            }
            Object->Fire(In ? QStringLiteral("OnEnter") : QStringLiteral("OnExit"));
            return false;
        }
        case QEvent::Show:
        case QEvent::Hide:
            if (Watched == Object->Widget() && !Event->spontaneous() && Object->IsWindow())
                Object->Fire(Event->type() == QEvent::Show ? QStringLiteral("OnShow") : QStringLiteral("OnHide"));
            return false;
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            if (Watched == Object->Widget() && Object->IsWindow())
                Object->Fire(Event->type() == QEvent::WindowActivate ? QStringLiteral("OnActivate")
                                                                     : QStringLiteral("OnDeactivate"));
            return false;
        case QEvent::Resize:
            if (Watched == Object->Widget()) {
                Realign(*Object);
                Object->Fire(QStringLiteral("OnResize"));
            }
            return false;
        case QEvent::FontChange:
            if (Watched == Object->Widget())
                AdjustAutoSize(*Object);
            return false;
        default: return false;
        }
    }

private:
    // Who hears a key of the control: its window first when that previews
    // keys, then the control. Held while their handlers run.
    static std::vector<std::shared_ptr<TScriptControl>> KeyTargets(TScriptControl& Object)
    {
        std::vector<std::shared_ptr<TScriptControl>> Targets;
        if (!Object.IsWindow())
            if (TScriptControl* Window = TScriptControl::Of(Object.Widget()->window()); Window && Window->KeyPreview)
                Targets.push_back(Shared(*Window));
        Targets.push_back(Shared(Object));
        return Targets;
    }

    // The key goes first to the form when it previews keys, then to the
    // control; a handler that clears the key swallows it, one that changes
    // the character types the new one.
    bool KeyPress(TScriptControl& Object, QObject* Watched, QKeyEvent* Key)
    {
        const auto Targets = KeyTargets(Object);
        if (const int Vk = VirtualKey(Key->key())) {
            Value KeyValue = Value::integer(Vk);
            for (const auto& Target : Targets) {
                std::vector<Value> Args{KeyValue, SetOf(ShiftBits(Key->modifiers()))};
                if (Target->Fire(QStringLiteral("OnKeyDown"), Args))
                    KeyValue = Args[0];
                if (KeyValue.i == 0)
                    return true;
            }
        }
        const char16_t Typed = KeyChar(*Key);
        if (Typed == 0)
            return WantReturns(Object, Key);
        Value Ch = Value::character(Typed);
        for (const auto& Target : Targets) {
            std::vector<Value> Args{Ch};
            if (Target->Fire(QStringLiteral("OnKeyPress"), Args))
                Ch = Args[0];
            if (Ch.i == 0)
                return true;
        }
        if (char16_t(Ch.i) != Typed) {
            QKeyEvent Changed(QEvent::KeyPress, KeyOfChar(char16_t(Ch.i)), Qt::NoModifier, QString(QChar(char16_t(Ch.i))));
            FResending = true;
            QCoreApplication::sendEvent(Watched, &Changed);
            FResending = false;
            return true;
        }
        return WantReturns(Object, Key);
    }

    // A memo that does not want Enter leaves it to its window (the default
    // button); one at its MaxLength takes no more characters.
    bool WantReturns(TScriptControl& Object, QKeyEvent* Key)
    {
        auto* Memo = qobject_cast<QPlainTextEdit*>(Object.Widget());
        if (!Memo)
            return false;
        const bool Enter = Key->key() == Qt::Key_Return || Key->key() == Qt::Key_Enter;
        if (Enter && !Object.WantReturns && !(Key->modifiers() & Qt::ControlModifier)) {
            if (QWidget* Window = Memo->window(); Window != Memo) {
                QKeyEvent Passed(QEvent::KeyPress, Key->key(), Key->modifiers(), Key->text());
                QCoreApplication::sendEvent(Window, &Passed);
            }
            return true;
        }
        const bool Types = Enter || (!Key->text().isEmpty() && Key->text()[0].isPrint());
        return Types && Object.MaxLength > 0 && !Memo->textCursor().hasSelection() &&
               Memo->toPlainText().size() >= Object.MaxLength;
    }

    bool KeyRelease(TScriptControl& Object, QKeyEvent* Key)
    {
        const int Vk = VirtualKey(Key->key());
        if (!Vk || Key->isAutoRepeat())
            return false;
        Value KeyValue = Value::integer(Vk);
        for (const auto& Target : KeyTargets(Object)) {
            std::vector<Value> Args{KeyValue, SetOf(ShiftBits(Key->modifiers()))};
            if (Target->Fire(QStringLiteral("OnKeyUp"), Args))
                KeyValue = Args[0];
            if (KeyValue.i == 0)
                return true;
        }
        return false;
    }

    bool Mouse(TScriptControl& Object, QMouseEvent* Mouse)
    {
        const QPoint At = Mouse->position().toPoint();
        const Value X = Value::integer(At.x()), Y = Value::integer(At.y());
        switch (Mouse->type()) {
        case QEvent::MouseMove: {
            std::vector<Value> Args{SetOf(ShiftBits(Mouse->modifiers(), Mouse->buttons())), X, Y};
            Object.Fire(QStringLiteral("OnMouseMove"), Args);
            return false;
        }
        case QEvent::MouseButtonDblClick: {
            Object.Fire(QStringLiteral("OnDblClick"));
            return Passive(Object.Kind());
        }
        case QEvent::MouseButtonPress: {
            FPressed = Mouse->button();
            std::vector<Value> Args{Value::integer(MouseButtonOf(Mouse->button())),
                                    SetOf(ShiftBits(Mouse->modifiers(), Mouse->buttons())), X, Y};
            Object.Fire(QStringLiteral("OnMouseDown"), Args);
            // The platform's labels and boxes take the click themselves.
            return Passive(Object.Kind());
        }
        case QEvent::MouseButtonRelease: {
            std::vector<Value> Args{Value::integer(MouseButtonOf(Mouse->button())),
                                    SetOf(ShiftBits(Mouse->modifiers(), Mouse->buttons())), X, Y};
            const bool Clicked = FPressed == Qt::LeftButton && Mouse->button() == Qt::LeftButton &&
                                 Object.Widget()->rect().contains(At);
            FPressed = Qt::NoButton;
            Object.Fire(QStringLiteral("OnMouseUp"), Args);
            if (Clicked && Passive(Object.Kind()))
                Object.Fire(QStringLiteral("OnClick"));
            return Passive(Object.Kind());
        }
        default: return false;
        }
    }

    std::weak_ptr<TScriptControl> FObject;
    Qt::MouseButton FPressed = Qt::NoButton;
    bool FResending = false;
};

} // namespace

void InstallEvents(TScriptControl& Control)
{
    QWidget* Widget = Control.Widget();
    if (!Widget)
        return;
    auto* Events = new TScriptEvents(Shared(Control), Widget);
    Widget->installEventFilter(Events);
    // The mouse of a list or memo goes to its viewport.
    if (auto* Area = qobject_cast<QAbstractScrollArea*>(Widget))
        Area->viewport()->installEventFilter(Events);
}

void EventProperty(ClassBuilder& Class, const QString& Event, const QString& Type)
{
    Class.property(
        QStringLiteral("property %1: %2 read write").arg(Event, Type),
        [Event](NativeCall& C) {
            const auto& Events = Obj(C).Events;
            const auto It = Events.find(Event);
            C.result = It == Events.end() ? Value() : It->second.first;
        },
        [Event](NativeCall& C) {
            Obj(C).Events[Event] = {C.arg(0), C.callback(C.arg(0))};
            // Moves without a button pressed reach a control that asks.
            if (Event == u"OnMouseMove" && Obj(C).Widget())
                Obj(C).Widget()->setMouseTracking(C.arg(0).h != nullptr);
        });
}

void MouseEvents(ClassBuilder& Class)
{
    EventProperty(Class, QStringLiteral("OnDblClick"));
    EventProperty(Class, QStringLiteral("OnMouseDown"), QStringLiteral("TMouseEvent"));
    EventProperty(Class, QStringLiteral("OnMouseUp"), QStringLiteral("TMouseEvent"));
    EventProperty(Class, QStringLiteral("OnMouseMove"), QStringLiteral("TMouseMoveEvent"));
}

void KeyAndFocusEvents(ClassBuilder& Class)
{
    EventProperty(Class, QStringLiteral("OnEnter"));
    EventProperty(Class, QStringLiteral("OnExit"));
    EventProperty(Class, QStringLiteral("OnKeyDown"), QStringLiteral("TKeyEvent"));
    EventProperty(Class, QStringLiteral("OnKeyUp"), QStringLiteral("TKeyEvent"));
    EventProperty(Class, QStringLiteral("OnKeyPress"), QStringLiteral("TKeyPressEvent"));
}

} // namespace borvik::scripthost
