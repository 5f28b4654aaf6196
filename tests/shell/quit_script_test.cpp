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
#include "support/ChildProgram.h"
#include "support/MessageRecorder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::unique_ptr<TCompiler> EndlessAction(QWidget* Window)
{
    QFile File(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/script-endless-loop.pas"));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    auto Host = std::make_unique<TCompiler>();
    Host->Code = QString::fromUtf8(File.readAll());
    Host->ScriptName = QStringLiteral("COMPANY.IMPORT");
    Host->SetParentForm(Window); // as a grid action of the main window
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
    qApp->exec(); // ends with the signal, once the script has let go
    Session.join();
    EXPECT_TRUE(Ran);
    EXPECT_EQ(Host->LastError().className, borvik::script::kScriptStopped);
    EXPECT_TRUE(Rec.Messages.isEmpty()); // quitting says nothing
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
    qApp->exec(); // ends when the main window has closed
    EXPECT_TRUE(Ran);
    EXPECT_FALSE(Main.isVisible());
    EXPECT_TRUE(borvik::ShutdownRequested());
    EXPECT_EQ(Rec.Messages, QStringList{QStringLiteral("Skript COMPANY.IMPORT bol zastavený na riadku 3.")});
    borvik::ResetShutdownForTests();
}

TEST(QuitScript, TheSessionEndingClosesTheBoxesOfAScriptThatKeepsShowingThem)
{
    // tests/fixtures/hostile/script-message-loop.pas shows its box again
    // the moment it is closed: the signal closes the one shown, the script
    // ends there and the program quits, telling nothing.
    InstallScriptDialogs();
    QFile File(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/script-message-loop.pas"));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    TCompiler Host;
    Host.Code = QString::fromUtf8(File.readAll());
    Host.ScriptName = QStringLiteral("MSG.LOOP");
    ASSERT_TRUE(Host.CompileCode());
    InstallQuitSignals(qApp);
    int Boxes = 0;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible() || Box->property("seen").toBool())
            return;
        Box->setProperty("seen", true);
        if (++Boxes < 3)
            Box->buttons().value(0)->click();
        else
            ::kill(::getpid(), SIGTERM);
    });
    Poll.start(10);
    bool Ran = false;
    QTimer::singleShot(0, [&] { Ran = !Host.RunCode(); });
    qApp->exec(); // ends with the signal, once the script has let go
    Poll.stop();
    borvik::ResetShutdownForTests();
    EXPECT_TRUE(Ran);
    EXPECT_EQ(Host.LastError().className, borvik::script::kScriptStopped);
    EXPECT_EQ(Boxes, 3);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(QuitScript, TheSessionEndingEndsTheProgramWhateverTheGuiThreadWaitsFor)
{
    // In a child process: the program's signals, then the GUI thread in a
    // call that never returns (opening a named pipe nobody writes, which the
    // kernel restarts after the signal). The watchdog ends it.
    if (const QByteArray Fifo = qgetenv("BORVIK_HANGING_ON"); !Fifo.isEmpty()) {
        InstallQuitSignals(qApp);
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
#if defined(__SANITIZE_THREAD__)
            // The thread sanitizer holds a handler back until the thread the
            // signal lands on leaves the call (the open never does): this
            // thread takes it instead.
            ::raise(SIGTERM);
#else
            ::kill(::getpid(), SIGTERM);
#endif
        }).detach();
        const int Fd = ::open(Fifo.constData(), O_RDONLY);
        ADD_FAILURE() << "the open returned " << Fd;
        return;
    }
    QTemporaryDir Dir;
    const QString Fifo = Dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    qputenv("BORVIK_HANGING_ON", QFile::encodeName(Fifo));
    const borvik::test::ChildResult Child = borvik::test::RunChild(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=QuitScript.TheSessionEndingEndsTheProgramWhateverTheGuiThreadWaitsFor")}, 60000);
    qunsetenv("BORVIK_HANGING_ON");
    EXPECT_TRUE(Child.Finished) << Child.Err.toStdString();
    EXPECT_EQ(Child.ExitCode, 128 + SIGTERM) << Child.Out.toStdString();
}
