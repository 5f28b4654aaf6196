#include "designers/SelectDialogScript.h"

#include "designers/SelectDialog.h"
#include "script/Executor.h"
#include "script/host/ScriptControls.h"

#include <QApplication>
#include <QThread>

using namespace borvik::script;

namespace {

TSelectDialog& Dialog(NativeCall& C)
{
    return static_cast<TSelectDialog&>(C.self<TScriptControl>().Checked());
}

// The chainable setters answer the script object they were called on.
void ReturnSelf(NativeCall& C)
{
    C.result = objectValue(C.selfObject()->shared_from_this());
}

} // namespace

void RegisterSelectDialogScriptClass(Environment& Env)
{
    auto Cls = Env.addClass(QStringLiteral("TSelectDialog"), QStringLiteral("TForm"));
    Cls.method(QStringLiteral("constructor Create(AOwner: TComponent)"), [](NativeCall& C) {
        if (!QCoreApplication::instance() || QThread::currentThread() != QCoreApplication::instance()->thread())
            throw NativeError(QStringLiteral("Windows can only be used on the main thread"));
        // A window given as owner centres the dialog; any other owner (nil,
        // a non-visual component) leaves it on the active window.
        QWidget* Owner = nullptr;
        if (const Value& A = C.arg(0); A.h)
            if (auto Obj = static_cast<ObjBox*>(A.h.get())->obj.lock())
                if (auto* Control = dynamic_cast<TScriptControl*>(Obj.get()))
                    Owner = Control->Widget();
        if (!Owner)
            Owner = QApplication::activeWindow();
        C.construct(std::make_shared<TScriptControl>(new TSelectDialog(Owner), QStringLiteral("TSelectDialog"), true));
    });
    Cls.method(QStringLiteral("function Add(const ATitle, ADescription: String): TSelectDialog"), [](NativeCall& C) {
        Dialog(C).Add(C.strArg(0), C.strArg(1));
        ReturnSelf(C);
    });
    Cls.method(QStringLiteral("function SetCaption(const AValue: String): TSelectDialog"), [](NativeCall& C) {
        Dialog(C).SetCaption(C.strArg(0));
        ReturnSelf(C);
    });
    Cls.method(QStringLiteral("function SetTitle(const AValue: String): TSelectDialog"), [](NativeCall& C) {
        Dialog(C).SetTitle(C.strArg(0));
        ReturnSelf(C);
    });
    Cls.method(QStringLiteral("function SetHelp(const AValue: String): TSelectDialog"), [](NativeCall& C) {
        Dialog(C).SetHelp(C.strArg(0));
        ReturnSelf(C);
    });
    Cls.property(
        QStringLiteral("property ListIndex: Integer read write"),
        [](NativeCall& C) { C.setResult(Dialog(C).ListIndex()); },
        [](NativeCall&) {});
}
