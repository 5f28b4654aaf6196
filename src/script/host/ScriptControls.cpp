#include "script/host/ScriptControls.h"

#include "script/Executor.h"

#include <QCoreApplication>
#include <QDialog>
#include <QThread>
#include <QVariant>

using namespace borvik::script;

namespace {
// Widgets live on the application's thread only; a script running on a
// worker gets a run-time error instead of touching them.
void RequireGuiThread()
{
    if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
        throw NativeError(QStringLiteral("Windows can only be used on the main thread"));
}
} // namespace

TScriptControl::TScriptControl(QWidget* Widget, const QString& ScriptClass, bool Owned)
    : ComponentObject(ScriptClass), FWidget(Widget), FOwned(Owned)
{
}

TScriptControl::~TScriptControl()
{
    if (FOwned && FWidget)
        delete FWidget.data();
}

QWidget& TScriptControl::Checked() const
{
    RequireGuiThread();
    if (!FWidget)
        throw NativeError(QStringLiteral("The window has been closed"));
    return *FWidget;
}

namespace {

QWidget& W(NativeCall& C)
{
    return C.self<TScriptControl>().Checked();
}

// A window's caption is its title; a control's is its "text" property.
QString CaptionOf(QWidget& Widget)
{
    if (Widget.isWindow())
        return Widget.windowTitle();
    return Widget.property("text").toString();
}

void SetCaptionOf(QWidget& Widget, const QString& Text)
{
    if (Widget.isWindow())
        Widget.setWindowTitle(Text);
    else
        Widget.setProperty("text", Text);
}

using IntGet = int (QWidget::*)() const;

// Left, Top, Width, Height: the geometry with one side replaced.
void SetGeometryPart(QWidget& Widget, int Part, int Value)
{
    QRect R = Widget.geometry();
    switch (Part) {
    case 0: R.moveLeft(Value); break;
    case 1: R.moveTop(Value); break;
    case 2: R.setWidth(Value); break;
    default: R.setHeight(Value); break;
    }
    Widget.setGeometry(R);
}

} // namespace

void RegisterControlScriptClasses(Environment& Env)
{
    Env.addDeclarations(QStringLiteral(
        "const mrNone = 0; mrOk = 1; mrCancel = 2; mrAbort = 3; mrRetry = 4; mrIgnore = 5; mrYes = 6; mrNo = 7;"));

    auto Control = Env.addClass(QStringLiteral("TControl"), QStringLiteral("TComponent"));
    const char* const Sides[] = {"Left", "Top", "Width", "Height"};
    const IntGet Getters[] = {&QWidget::x, &QWidget::y, &QWidget::width, &QWidget::height};
    for (int Part = 0; Part < 4; ++Part) {
        const IntGet Get = Getters[Part];
        Control.property(
            QStringLiteral("property %1: Integer read write").arg(QLatin1String(Sides[Part])),
            [Get](NativeCall& C) { C.setResult(int((W(C).*Get)())); },
            [Part](NativeCall& C) { SetGeometryPart(W(C), Part, int(C.intArg(0))); });
    }
    Control.property(
        QStringLiteral("property Caption: String read write"), [](NativeCall& C) { C.setResult(CaptionOf(W(C))); },
        [](NativeCall& C) { SetCaptionOf(W(C), C.strArg(0)); });
    Control.property(
        QStringLiteral("property Hint: String read write"), [](NativeCall& C) { C.setResult(W(C).toolTip()); },
        [](NativeCall& C) { W(C).setToolTip(C.strArg(0)); });
    Control.property(
        QStringLiteral("property Visible: Boolean read write"), [](NativeCall& C) { C.setResult(W(C).isVisible()); },
        [](NativeCall& C) { W(C).setVisible(C.boolArg(0)); });
    Control.property(
        QStringLiteral("property Enabled: Boolean read write"), [](NativeCall& C) { C.setResult(W(C).isEnabled()); },
        [](NativeCall& C) { W(C).setEnabled(C.boolArg(0)); });
    Control.method(QStringLiteral("procedure Show"), [](NativeCall& C) { W(C).show(); });
    Control.method(QStringLiteral("procedure Hide"), [](NativeCall& C) { W(C).hide(); });

    auto WinControl = Env.addClass(QStringLiteral("TWinControl"), QStringLiteral("TControl"));
    WinControl.method(QStringLiteral("procedure SetFocus"), [](NativeCall& C) { W(C).setFocus(); });
    WinControl.method(QStringLiteral("function Focused: Boolean"), [](NativeCall& C) { C.setResult(W(C).hasFocus()); });

    auto Form = Env.addClass(QStringLiteral("TForm"), QStringLiteral("TWinControl"));
    Form.method(QStringLiteral("constructor Create(AOwner: TComponent)"), [](NativeCall& C) {
        RequireGuiThread();
        C.construct(std::make_shared<TScriptControl>(new QDialog, QStringLiteral("TForm"), true));
    });
    // A dialog's modal run answers the result it was ended with; any other
    // window is shown and answers mrNone.
    Form.method(QStringLiteral("function ShowModal: Integer"), [](NativeCall& C) {
        QWidget& Window = W(C);
        if (auto* Dialog = qobject_cast<QDialog*>(&Window)) {
            C.setResult(Dialog->exec());
            return;
        }
        Window.show();
        C.setResult(0);
    });
    Form.method(QStringLiteral("procedure Close"), [](NativeCall& C) { W(C).close(); });
    Form.property(
        QStringLiteral("property ModalResult: Integer read write"),
        [](NativeCall& C) {
            auto* Dialog = qobject_cast<QDialog*>(&W(C));
            C.setResult(Dialog ? Dialog->result() : 0);
        },
        [](NativeCall& C) {
            auto* Dialog = qobject_cast<QDialog*>(&W(C));
            if (!Dialog)
                return;
            const int Result = int(C.intArg(0));
            if (Result != 0 && Dialog->isVisible())
                Dialog->done(Result);  // ends a modal run, as in the dialogs scripts know
            else
                Dialog->setResult(Result);
        });
}
