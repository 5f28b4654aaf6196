// main() of the script-host tests: a widget application (record forms are
// windows) and one test-only class, TTestWorker, shaped like the import
// dialog: a script sets its OnRow handler, then Run calls that handler from
// a second thread while the script waits in Run.

#include "script/host/ScriptHost.h"
#include "support/QtTestMain.h"

#include <QApplication>

#include <atomic>
#include <thread>

using namespace borvik::script;

namespace {

struct TTestWorker : ScriptObject {
    QString scriptClassName() const override { return QStringLiteral("TTestWorker"); }
    ScriptCallback OnRow;
};

} // namespace

int main(int argc, char** argv)
{
    AddScriptRegistration([](Environment& Env) {
        auto Cls = Env.addClass(QStringLiteral("TTestWorker"));
        Cls.method(QStringLiteral("constructor Create"), [](NativeCall& C) { C.construct(std::make_shared<TTestWorker>()); });
        Cls.property(QStringLiteral("property OnRow: TNotifyEvent write"), {},
                     [](NativeCall& C) { C.self<TTestWorker>().OnRow = C.callback(C.arg(0)); });
        Cls.method(QStringLiteral("procedure Run(Rows: Integer)"), [](NativeCall& C) {
            const ScriptCallback Handler = C.self<TTestWorker>().OnRow;
            const int Rows = int(C.intArg(0));
            std::thread Worker([&Handler, Rows] {
                for (int i = 0; i < Rows; ++i)
                    Handler.call({objectValue(nullptr)});
            });
            Worker.join();
        });
        // The same with the GUI thread handling events meanwhile, as the
        // import's modal window does.
        Cls.method(QStringLiteral("procedure RunWithEvents(Rows: Integer)"), [](NativeCall& C) {
            const ScriptCallback Handler = C.self<TTestWorker>().OnRow;
            const int Rows = int(C.intArg(0));
            std::atomic<bool> Done{false};
            std::thread Worker([&Handler, &Done, Rows] {
                for (int i = 0; i < Rows; ++i)
                    Handler.call({objectValue(nullptr)});
                Done = true;
            });
            while (!Done)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            Worker.join();
        });
    });
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
