// TForm as scripts see it: a window of the scripts' platform, shown modally
// or not, placed by Position, framed by BorderStyle, asking OnCloseQuery and
// OnClose before it closes, and ending a modal run with the result a button
// or the script gives it.

#include "platform/Cancellation.h"
#include "script/Supervision.h"
#include "script/host/ScriptControlKit.h"
#include "script/host/ScriptWatch.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>

using namespace borvik::script;

namespace borvik::scripthost {

namespace {

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Whether the window may close: OnCloseQuery, then OnClose, which may
// change what becomes of it (Action). A run being stopped or a program
// quitting closes without asking.
bool MayClose(TScriptControl& O, int& Action)
{
    const ScriptRun* Run = currentScriptRun();
    if (borvik::ShutdownRequested() || (Run && Run->stopRequested()))
        return true;
    std::vector<Value> Query{Value::boolean(true)};
    O.Fire(QStringLiteral("OnCloseQuery"), Query);
    if (Query[0].i == 0)
        return false;
    std::vector<Value> Close{Value::integer(Action)};
    O.Fire(QStringLiteral("OnClose"), Close);
    Action = int(Close[0].i);
    return Action != caNone;
}

// The window of TForm: closing asks the script, Esc belongs to a Cancel
// button only, and a modal run ends only when the script lets it.
class TScriptDialog final : public QDialog {
public:
    std::weak_ptr<TScriptControl> Object;

    void done(int Result) override
    {
        const THandlerScope Handling;
        const auto O = Object.lock();
        if (!O || FClosing) {
            QDialog::done(Result);
            return;
        }
        FClosing = true;
        // The handlers see the result the window is to end with.
        setResult(Result);
        int Action = caHide;
        const bool Close = MayClose(*O, Action);
        FClosing = false;
        if (!Close) {
            setResult(0); // the modal run goes on
            return;
        }
        O->FreeAfterModal = Action == caFree;
        QDialog::done(Result);
    }

    void reject() override
    {
        const THandlerScope Handling;
        const auto O = Object.lock();
        if (O && O->Modal)
            done(2); // mrCancel
        else
            close();
    }

protected:
    void closeEvent(QCloseEvent* Event) override
    {
        const THandlerScope Handling;
        const auto O = Object.lock();
        if (!O || !isVisible() || FClosing) {
            Event->accept();
            return;
        }
        if (O->Modal) {
            // Closing a modal window is its Cancel.
            done(2);
            Event->setAccepted(!isVisible());
            return;
        }
        FClosing = true;
        int Action = caHide;
        const bool Close = MayClose(*O, Action);
        FClosing = false;
        if (!Close || Action == caMinimize) {
            Event->ignore();
            if (Close)
                showMinimized();
            return;
        }
        Event->accept();
        if (Action == caFree)
            deleteLater();
    }

    void keyPressEvent(QKeyEvent* Event) override
    {
        // Esc ends nothing by itself: a Cancel button takes it.
        if (Event->key() == Qt::Key_Escape && Event->modifiers() == Qt::NoModifier) {
            Event->ignore();
            return;
        }
        QDialog::keyPressEvent(Event);
    }

private:
    bool FClosing = false;
};

QDialog& DialogOf(NativeCall& C)
{
    auto* Dialog = qobject_cast<QDialog*>(&W(C));
    if (!Dialog)
        throw NativeError(QStringLiteral("Invalid object type"));
    return *Dialog;
}

// The window the form is centred over: its owner when that is a window,
// else the window the user works in.
QWidget* OwnerWindow(TScriptControl& O)
{
    if (const auto Owner = O.owner.lock())
        if (auto* Control = dynamic_cast<TScriptControl*>(Owner.get()); Control && Control->Widget())
            return Control->Widget()->window();
    QWidget* Active = QApplication::activeWindow();
    return Active != O.Widget() ? Active : nullptr;
}

void Place(TScriptControl& O)
{
    QWidget* Window = O.Widget();
    const QRect Frame = BoundsOf(O);
    QScreen* Screen = QGuiApplication::primaryScreen();
    const QRect Desk = Screen ? Screen->availableGeometry() : QRect(0, 0, 1024, 768);
    auto CentreOn = [&](const QRect& Area) {
        Window->move(Area.left() + (Area.width() - Frame.width()) / 2, Area.top() + (Area.height() - Frame.height()) / 2);
    };
    switch (O.Position) {
    case 1: case 2:  // poDefault, poDefaultPosOnly: where the desktop puts new windows
        Window->setAttribute(Qt::WA_Moved, false);
        break;
    case 4: CentreOn(Desk); break;
    case 5: CentreOn(Screen ? Screen->availableVirtualGeometry() : Desk); break;
    case 6: case 7:
        if (QWidget* Owner = OwnerWindow(O))
            CentreOn(Owner->frameGeometry());
        else
            CentreOn(Desk);
        break;
    default: Window->move(Frame.topLeft()); break;  // poDesigned: at Left, Top
    }
}

} // namespace

// Before a window shows: its item lists, tab order, frame, place, state
// and the control that gets the focus.
void PrepareWindow(TScriptControl& O)
{
    QWidget* Window = O.Widget();
    if (!Window)
        return;
    TScriptControl::SyncAllStrings();
    QWidget* First = ApplyTabOrder(O);
    if (O.Kind() == TScriptControlKind::Form && !Window->isVisible()) {
        Qt::WindowFlags Flags = Qt::Dialog;
        const bool Tool = O.BorderStyle == 4 || O.BorderStyle == 5;
        if (O.BorderStyle == 0) {
            Flags |= Qt::FramelessWindowHint;
        } else {
            Flags = (Tool ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
            if (O.BorderIcons & 1u)
                Flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool Sizing = O.BorderStyle == 2 || O.BorderStyle == 1;
            if ((O.BorderIcons & 1u) && (O.BorderIcons & 2u) && Sizing && !Tool)
                Flags |= Qt::WindowMinimizeButtonHint;
            if ((O.BorderIcons & 1u) && (O.BorderIcons & 4u) && Sizing && !Tool)
                Flags |= Qt::WindowMaximizeButtonHint;
            if ((O.BorderIcons & 8u) && O.BorderStyle == 3)
                Flags |= Qt::WindowContextHelpButtonHint;
        }
        if (O.FormStyle == 3)
            Flags |= Qt::WindowStaysOnTopHint;
        const QPoint At = Window->pos();
        const bool Moved = Window->testAttribute(Qt::WA_Moved);
        Window->setWindowFlags(Flags);
        Window->move(At);
        Window->setAttribute(Qt::WA_Moved, Moved);
        // Only the sizeable styles let the user size the window.
        const bool Fixed = O.BorderStyle == 1 || O.BorderStyle == 3 || O.BorderStyle == 4;
        if (Fixed)
            Window->setFixedSize(Window->size());
        else
            Window->setMinimumSize(0, 0), Window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        Place(O);
        Window->setWindowState(O.WindowState == 2   ? Qt::WindowMaximized
                               : O.WindowState == 1 ? Qt::WindowMinimized
                                                    : Qt::WindowNoState);
    }
    // The focus starts on the ActiveControl, else on the first control in
    // tab order.
    QWidget* Focus = First && !Window->isVisible() ? First : nullptr;
    if (O.ActiveControl.h)
        if (auto Active = static_cast<ObjBox*>(O.ActiveControl.h.get())->obj.lock())
            if (auto* Control = dynamic_cast<TScriptControl*>(Active.get()); Control && Control->Widget())
                Focus = Control->Widget();
    if (Focus)
        Focus->setFocus(Qt::OtherFocusReason);
}

void RegisterFormClass(Environment& Env)
{
    Env.addClass(QStringLiteral("TScrollingWinControl"), QStringLiteral("TWinControl"));
    auto Custom = Env.addClass(QStringLiteral("TCustomForm"), QStringLiteral("TScrollingWinControl"));
    auto Form = Env.addClass(QStringLiteral("TForm"), QStringLiteral("TCustomForm"));
    auto Create = [](NativeCall& C) {
        RequireGuiThread();
        auto* Dialog = new TScriptDialog;
        auto Object = std::make_shared<TScriptControl>(Dialog, QStringLiteral("TForm"), true, TScriptControlKind::Form);
        Dialog->Object = Object;
        Adopt(C, Object, 0);
    };
    Form.method(QStringLiteral("constructor Create(AOwner: TComponent)"), Create);
    Form.method(QStringLiteral("constructor CreateNew(AOwner: TComponent; Dummy: Integer)"), Create);

    // A modal run answers the result it was ended with; a window that is no
    // dialog is shown and answers mrNone.
    Custom.method(QStringLiteral("function ShowModal: Integer"), [](NativeCall& C) {
        QWidget& Window = W(C);
        TScriptControl& O = Obj(C);
        const auto Keep = O.shared_from_this(); // a handler may free it meanwhile
        auto* Dialog = qobject_cast<QDialog*>(&Window);
        if (!Dialog) {
            TScriptControl::SyncAllStrings();
            Window.show();
            C.setResult(0);
            return;
        }
        if (O.Modal || Window.isVisible())
            throw NativeError(QStringLiteral("Cannot make a visible window modal"), QStringLiteral("EInvalidOperation"));
        // A stop point of the script, as its message boxes are.
        ScriptStopPoint();
        PrepareWindow(O);
        Dialog->setResult(0);
        O.Modal = true;
        QPointer<QDialog> Guard = Dialog;
        const int Result = ExecScriptModal(*Dialog);
        O.Modal = false;
        if (Guard && O.FreeAfterModal) {
            O.FreeAfterModal = false;
            Dialog->hide();
            Dialog->deleteLater();
        }
        ScriptStopPoint();
        C.setResult(Result);
    });
    Custom.method(QStringLiteral("procedure Close"), [](NativeCall& C) { W(C).close(); });
    Custom.method(QStringLiteral("procedure Release"), [](NativeCall& C) {
        QWidget& Window = W(C);
        Window.hide();
        Window.deleteLater();
    });
    Custom.method(QStringLiteral("function CloseQuery: Boolean"), [](NativeCall& C) {
        W(C);
        std::vector<Value> Query{Value::boolean(true)};
        Obj(C).Fire(QStringLiteral("OnCloseQuery"), Query);
        C.setResult(Query[0].i != 0);
    });
    Custom.method(QStringLiteral("procedure FocusControl(Control: TWinControl)"), [](NativeCall& C) {
        W(C);
        auto* Control = C.objArg<TScriptControl>(0);
        Obj(C).ActiveControl = C.arg(0);
        if (Control && Control->Widget())
            Control->Widget()->setFocus(Qt::OtherFocusReason);
    });
    Custom.property(
        QStringLiteral("property ModalResult: TModalResult read write"),
        [](NativeCall& C) { C.setResult(DialogOf(C).result()); },
        [](NativeCall& C) {
            QDialog& Dialog = DialogOf(C);
            const int Result = int(C.intArg(0));
            TScriptControl* O = TScriptControl::Of(&Dialog);
            const bool Modal = O ? O->Modal : Dialog.isVisible();
            if (Result != 0 && Modal && Dialog.isVisible())
                Dialog.done(Result); // ends a modal run, as in the dialogs scripts know
            else
                Dialog.setResult(Result);
        });
    // The control with the focus, or the one that gets it when the window
    // shows.
    Custom.property(
        QStringLiteral("property ActiveControl: TWinControl read write"),
        [](NativeCall& C) {
            QWidget& Window = W(C);
            if (Window.isVisible())
                if (TScriptControl* Focused = TScriptControl::Of(Window.focusWidget()); Focused && Focused != &Obj(C)) {
                    C.result = Focused->SelfValue();
                    return;
                }
            C.result = Obj(C).ActiveControl;
        },
        [](NativeCall& C) {
            QWidget& Window = W(C);
            auto* Control = C.objArg<TScriptControl>(0);
            if (Control && (!Control->Widget() || !Window.isAncestorOf(Control->Widget())))
                throw NativeError(QStringLiteral("Cannot focus a control that is not on this window"),
                                  QStringLiteral("EInvalidOperation"));
            Obj(C).ActiveControl = C.arg(0);
            if (Control && Window.isVisible())
                Control->Widget()->setFocus(Qt::OtherFocusReason);
        });
    // A new border keeps the window's outer size, as on the platform.
    Custom.property(
        QStringLiteral("property BorderStyle: TFormBorderStyle read write"),
        [](NativeCall& C) {
            W(C);
            C.setResult(int64_t(Obj(C).BorderStyle));
        },
        [](NativeCall& C) {
            W(C);
            TScriptControl& O = Obj(C);
            const QRect Bounds = BoundsOf(O);
            O.BorderStyle = int(std::clamp<int64_t>(C.intArg(0), 0, 5));
            SetBoundsOf(O, Bounds);
        });
    SetStateProperty(Custom, QStringLiteral("property BorderIcons: TBorderIcons read write"), &TScriptControl::BorderIcons,
                     15u);
    StateProperty<int>(Custom, QStringLiteral("property Position: TPosition read write"), &TScriptControl::Position);
    StateProperty<int>(Custom, QStringLiteral("property FormStyle: TFormStyle read write"), &TScriptControl::FormStyle);
    Custom.property(
        QStringLiteral("property WindowState: TWindowState read write"),
        [](NativeCall& C) {
            const Qt::WindowStates State = W(C).windowState();
            C.setResult(int64_t(State & Qt::WindowMinimized   ? 1
                                : State & Qt::WindowMaximized ? 2
                                                              : Obj(C).WindowState));
        },
        [](NativeCall& C) {
            QWidget& Window = W(C);
            Obj(C).WindowState = int(std::clamp<int64_t>(C.intArg(0), 0, 2));
            if (Window.isVisible())
                Window.setWindowState(Obj(C).WindowState == 2   ? Qt::WindowMaximized
                                      : Obj(C).WindowState == 1 ? Qt::WindowMinimized
                                                                : Qt::WindowNoState);
        });
    StateProperty<bool>(Custom, QStringLiteral("property KeyPreview: Boolean read write"), &TScriptControl::KeyPreview);
    Custom.property(QStringLiteral("property Active: Boolean read"), [](NativeCall& C) { C.setResult(W(C).isActiveWindow()); });
    for (const char* Event : {"OnShow", "OnHide", "OnActivate", "OnDeactivate", "OnResize"})
        EventProperty(Custom, QLatin1String(Event));
    EventProperty(Custom, QStringLiteral("OnClose"), QStringLiteral("TCloseEvent"));
    EventProperty(Custom, QStringLiteral("OnCloseQuery"), QStringLiteral("TCloseQueryEvent"));
    EventProperty(Custom, QStringLiteral("OnKeyDown"), QStringLiteral("TKeyEvent"));
    EventProperty(Custom, QStringLiteral("OnKeyUp"), QStringLiteral("TKeyEvent"));
    EventProperty(Custom, QStringLiteral("OnKeyPress"), QStringLiteral("TKeyPressEvent"));
    MouseEvents(Custom);
}

} // namespace borvik::scripthost
