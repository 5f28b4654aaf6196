/*
 * Registers the script class TXLSImportDialog, whose instances wrap a TXLSImportDialog together
 * with the script's result list and event handlers. Execute runs only on the main thread of a
 * QApplication and never while already running; it builds the wizard and runs it modally. OnAction
 * runs on the worker with the object as Sender, then copies the script's ResultList into the
 * dialog for the result page. OnFinish runs on the GUI thread. Every Cells and CellsByName access
 * first calls CheckStop, which throws to end the handler once a stop was requested and the handler
 * moves to another row.
 */
#include "exchange/XLSImportScript.h"

#include "exchange/GuiThreadServices.h"
#include "exchange/XLSImportForm.h"
#include "script/Executor.h"
#include "script/StdClasses.h"

#include <QApplication>
#include <QThread>

using namespace borvik::script;

namespace {

class TXLSImportDialogObject : public ScriptObject {
public:
    QString scriptClassName() const override { return QStringLiteral("TXLSImportDialog"); }
    explicit TXLSImportDialogObject(const QString& Caption) : Dialog(Caption) {}
    TXLSImportDialog Dialog;
    // This is the script's side of ResultList; it is copied into Dialog.ResultList after the
    // handler returns.
    std::shared_ptr<StringListObject> Results = std::make_shared<StringListObject>();
    // The Value fields keep what the script assigned so that the properties read it back; the
    // callbacks are what Execute calls.
    Value OnActionValue, OnFinishValue;
    ScriptCallback OnAction, OnFinish;
    // Set for the span of Execute, so a nested Execute fails instead of opening a second wizard.
    bool Executing = false;
};

TXLSImportDialogObject& Obj(NativeCall& C)
{
    return C.self<TXLSImportDialogObject>();
}

// A cell access of the handler: ends the handler once the wizard asked it to
// stop and the handler moves on to another row.
void CheckStop(NativeCall& C, int Row)
{
    if (Obj(C).Dialog.CheckStop(Row))
        throw NativeError(QStringLiteral("Import stopped"));
}

} // namespace

void RegisterXLSImportScriptClass(Environment& Env)
{
    auto Cls = Env.addClass(QStringLiteral("TXLSImportDialog"));
    Cls.method(QStringLiteral("constructor Create(Caption: String)"), [](NativeCall& C) {
        C.construct(std::make_shared<TXLSImportDialogObject>(C.strArg(0)));
    });
    Cls.method(QStringLiteral("function AddColumn(Caption: String): Integer"),
               [](NativeCall& C) { C.setResult(Obj(C).Dialog.AddColumn(C.strArg(0))); });
    Cls.method(QStringLiteral("function AddColumnWithName(ACaption: String; AName: String): Integer"),
               [](NativeCall& C) { C.setResult(Obj(C).Dialog.AddColumnWithName(C.strArg(0), C.strArg(1))); });
    Cls.method(QStringLiteral("function Execute: Boolean"), [](NativeCall& C) {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()) ||
            QThread::currentThread() != QCoreApplication::instance()->thread())
            throw NativeError(QStringLiteral("Windows can only be used on the main thread"));
        auto& Self = Obj(C);
        if (Self.Executing)
            throw NativeError(QStringLiteral("The import is already running"));
        Self.Executing = true;
        // Both lambdas hold this shared pointer, which keeps the object alive while the worker
        // runs, even if the script drops its reference.
        auto Keep = std::static_pointer_cast<TXLSImportDialogObject>(Self.shared_from_this());
        const Value Sender = objectValue(Keep);
        // The handlers are copied here, so reassigning OnAction or OnFinish during the import does
        // not affect this run.
        const ScriptCallback Action = Self.OnAction, Finish = Self.OnFinish;
        bool Result = false;
        {
            TGuiThreadServices GuiCalls;
            TXLSImportForm Form(
                Self.Dialog,
                [Keep, Sender, Action] {
                    if (Action.isAssigned())
                        Action.call({Sender});
                    // The copy happens after the handler returns, so the result page shows the
                    // final list.
                    Keep->Dialog.ResultList = Keep->Results->items;
                },
                [Sender, Finish] {
                    if (Finish.isAssigned())
                        Finish.call({Sender});
                },
                nullptr); // the wizard has no owner window
            // Run answers true only for an import that went through every row; a stopped import
            // has still run OnFinish.
            Result = Form.Run();
        }
        Self.Executing = false;
        C.setResult(Result);
    });
    Cls.property(QStringLiteral("property ResultList: TStringList read"),
                 [](NativeCall& C) { C.result = objectValue(Obj(C).Results); });
    // The highest row index, or -1 when nothing was imported.
    Cls.property(QStringLiteral("property Rows: Integer read"), [](NativeCall& C) { C.setResult(Obj(C).Dialog.Rows()); });
    Cls.property(
        QStringLiteral("property Cells[Row, Col: Integer]: String read write"),
        [](NativeCall& C) {
            // The row is checked before the read, so the first access to a new row after a stop
            // request throws without reading.
            CheckStop(C, int(C.intArg(0)));
            C.setResult(Obj(C).Dialog.Cell(int(C.intArg(0)), int(C.intArg(1))));
        },
        [](NativeCall& C) {
            CheckStop(C, int(C.intArg(0)));
            Obj(C).Dialog.SetCell(int(C.intArg(0)), int(C.intArg(1)), C.strArg(2));
        });
    Cls.property(
        QStringLiteral("property CellsByName[Row: Integer; Name: String]: String read write"),
        [](NativeCall& C) {
            CheckStop(C, int(C.intArg(0)));
            C.setResult(Obj(C).Dialog.CellByName(int(C.intArg(0)), C.strArg(1)));
        },
        [](NativeCall& C) {
            CheckStop(C, int(C.intArg(0)));
            Obj(C).Dialog.SetCellByName(int(C.intArg(0)), C.strArg(1), C.strArg(2));
        });
    Cls.property(
        QStringLiteral("property OnAction: TNotifyEvent read write"), [](NativeCall& C) { C.result = Obj(C).OnActionValue; },
        [](NativeCall& C) {
            Obj(C).OnActionValue = C.arg(0);
            // The callback is built from the same value at assignment time, so it and the readable
            // value always change together.
            Obj(C).OnAction = C.callback(C.arg(0));
        });
    Cls.property(
        QStringLiteral("property OnFinish: TNotifyEvent read write"), [](NativeCall& C) { C.result = Obj(C).OnFinishValue; },
        [](NativeCall& C) {
            Obj(C).OnFinishValue = C.arg(0);
            Obj(C).OnFinish = C.callback(C.arg(0));
        });
}
