// Quitting while a script runs on the GUI thread: the session's end
// (SIGTERM) and closing the main window stop the endless loop of
// tests/fixtures/hostile/script-endless-loop.pas at its next statement and
// the program ends, without a message.

#include "platform/Cancellation.h"
#include "script/Supervision.h"
#include "script/host/ScriptDialogs.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptWatch.h"
#include "shell/Quit.h"
#include "support/MessageRecorder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <unistd.h>

namespace {

std::unique_ptr<TCompiler> EndlessAction(QWidget* Window)
{
    QFile File(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/script-endless-loop.pas"));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    auto Host = std::make_unique<TCompiler>();
    Host->Code = QString::fromUtf8(File.readAll());
    Host->ScriptName = QStringLiteral("COMPANY.IMPORT");
    Host->SetParentForm(Window);  // as a grid action of the main window
    EXPECT_TRUE(Host->CompileCode());
    return Host;
}

} // namespace

TEST(QuitScript, TheSessionEndingStopsAScriptOnTheGuiThread)
{
    InstallScriptDialogs();
    TMessageRecorder Rec;
    QWidget Main;
    auto Host = EndlessAction(&Main);
    InstallQuitSignals(qApp);
    QElapsedTimer SinceSignal;
    std::thread Session([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SinceSignal.start();
        ::kill(::getpid(), SIGTERM);
    });
    bool Ran = false;
    QTimer::singleShot(0, [&] { Ran = !Host->RunCode(); });
    qApp->exec();  // ends with the signal, once the script has let go
    Session.join();
    EXPECT_TRUE(Ran);
    EXPECT_EQ(Host->LastError().className, borvik::script::kScriptStopped);
    EXPECT_TRUE(Rec.Messages.isEmpty());  // quitting says nothing
    EXPECT_LT(SinceSignal.elapsed(), 10000);
    borvik::ResetShutdownForTests();
}

TEST(QuitScript, ClosingTheMainWindowStopsItsScriptAndQuits)
{
    InstallScriptDialogs();
    TMessageRecorder Rec;
    QWidget Main;
    Main.show();
    QuitWhenClosed(&Main);
    auto Host = EndlessAction(&Main);
    bool Ran = false;
    QTimer::singleShot(0, [&] { Ran = !Host->RunCode(); });
    // Once the script shows that it runs, the user closes the main window.
    auto* Poll = new QTimer(&Main);
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [&Main, Poll] {
        if (ScriptWatchWindow()) {
            Poll->stop();
            Main.close();
        }
    });
    Poll->start();
    qApp->exec();  // ends when the main window has closed
    EXPECT_TRUE(Ran);
    EXPECT_FALSE(Main.isVisible());
    EXPECT_TRUE(borvik::ShutdownRequested());
    EXPECT_EQ(Rec.Messages, QStringList{QStringLiteral("Skript COMPANY.IMPORT bol zastavený na riadku 3.")});
    borvik::ResetShutdownForTests();
}
