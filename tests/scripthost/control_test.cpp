// Every script stays under the user's control: a run that goes on shows
// itself with a stop button, stopping, closing its window and quitting end
// it at its next statement with a message naming script and line, and its
// memory has a ceiling. The program's own start-up installs the watch.

#include "HostTestSupport.h"

#include "platform/Cancellation.h"
#include "script/Supervision.h"
#include "script/host/ScriptDialogs.h"
#include "script/host/ScriptWatch.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QRect>
#include <QTimer>

#include <functional>

using namespace borvik::script;

namespace {

QString Hostile(const char* Name)
{
    QFile File(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/") + QLatin1String(Name));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly));
    return QString::fromUtf8(File.readAll());
}

QString EndlessLoop() { return Hostile("script-endless-loop.pas"); }

// The program's dialogs and watch, with the message boxes recorded.
struct Controlled {
    Controlled()
    {
        InstallScriptDialogs();
        Rec.emplace();
    }
    std::optional<TMessageRecorder> Rec;
};

// Does Act once the watch window shows (polled from the run's own pumping).
void WhenWatched(std::function<void(QWidget& Watch)> Act)
{
    auto* Poll = new QTimer;
    Poll->setInterval(10);
    QObject::connect(Poll, &QTimer::timeout, [Poll, Act] {
        QWidget* Watch = ScriptWatchWindow();
        if (!Watch)
            return;
        Poll->stop();
        Poll->deleteLater();
        Act(*Watch);
    });
    Poll->start();
}

std::unique_ptr<TCompiler> Host(const QString& Code, const QString& Name, QWidget* Form = nullptr)
{
    auto H = std::make_unique<TCompiler>();
    H->Code = Code;
    H->ScriptName = Name;
    H->SetParentForm(Form);
    EXPECT_TRUE(H->CompileCode());
    return H;
}

} // namespace

TEST(ScriptControl, TheEndlessLoopShowsItselfAndStopsAtTheButton)
{
    Controlled C;
    auto H = Host(EndlessLoop(), QStringLiteral("COMPANY.IMPORT"));
    QString Shown;
    WhenWatched([&](QWidget& Watch) {
        auto* Stop = Watch.findChild<QPushButton*>(QStringLiteral("ScriptStop"));
        ASSERT_TRUE(Stop);
        Shown = Stop->text();
        Stop->click();
    });
    EXPECT_FALSE(H->RunCode());
    EXPECT_EQ(Shown, QStringLiteral("Zastaviť"));
    EXPECT_EQ(H->LastError().className, kScriptStopped);
    EXPECT_EQ(H->LastError().line, 3);
    EXPECT_EQ(C.Rec->Messages, QStringList{QStringLiteral("Skript COMPANY.IMPORT bol zastavený na riadku 3.")});
    EXPECT_EQ(ScriptWatchWindow(), nullptr);

    // The program goes on: the same host runs again.
    WhenWatched([](QWidget& Watch) { Watch.findChild<QPushButton*>(QStringLiteral("ScriptStop"))->click(); });
    EXPECT_FALSE(H->RunCode());
    EXPECT_EQ(C.Rec->Messages.size(), 2);
}

TEST(ScriptControl, ALoopOfSearchesThroughLongTextsStopsAtTheButton)
{
    // Each Pos goes through 60 million characters: counted by their size,
    // the loop reaches the stop check on every turn.
    Controlled C;
    auto H = Host(Hostile("script-pos-loop.pas"), QStringLiteral("COMPANY.SEARCH"));
    WhenWatched([](QWidget& Watch) { Watch.findChild<QPushButton*>(QStringLiteral("ScriptStop"))->click(); });
    EXPECT_FALSE(H->RunCode());
    EXPECT_EQ(H->LastError().className, kScriptStopped);
    EXPECT_EQ(H->LastError().line, 6);
    EXPECT_EQ(C.Rec->Messages, QStringList{QStringLiteral("Skript COMPANY.SEARCH bol zastavený na riadku 6.")});
}

TEST(ScriptControl, TheWatchShowsOverTheWindowTheUserWorksIn)
{
    // A parentless window lands where the window manager puts it, a screen
    // corner away from the grid whose action runs; the watch comes up over it.
    Controlled C;
    QWidget Main;
    Main.setGeometry(400, 300, 800, 500);
    Main.show();
    QApplication::setActiveWindow(&Main);
    auto H = Host(EndlessLoop(), QStringLiteral("COMPANY.IMPORT"));
    QRect Shown;
    WhenWatched([&](QWidget& Watch) {
        Shown = Watch.frameGeometry();
        Watch.findChild<QPushButton*>(QStringLiteral("ScriptStop"))->click();
    });
    EXPECT_FALSE(H->RunCode());
    EXPECT_TRUE(Main.frameGeometry().contains(Shown.center())) << Shown.x() << "," << Shown.y();
}

TEST(ScriptControl, ClosingItsWindowStopsItAndTheWindowClosesAfterwards)
{
    Controlled C;
    QWidget Form;
    Form.show();
    auto H = Host(QStringLiteral("procedure OnChange; var I: Integer;\nbegin\n  try\n    while True do I := I + 1;\n"
                                 "  except\n    ShowMessage('caught');\n  end;\nend;"),
                  QStringLiteral("company_form"), &Form);
    bool ClosedMeanwhile = true;
    WhenWatched([&](QWidget&) {
        Form.close();  // as the window manager's close button
        ClosedMeanwhile = !Form.isVisible();
    });
    EXPECT_TRUE(H->CallScript(QStringLiteral("OnChange")));
    EXPECT_FALSE(ClosedMeanwhile);  // never gone while its script ran
    EXPECT_EQ(H->LastError().className, kScriptStopped);  // `except` does not swallow a stop
    EXPECT_EQ(C.Rec->Messages, QStringList{QStringLiteral("Skript company_form bol zastavený na riadku 4.")});
    QApplication::processEvents();
    EXPECT_FALSE(Form.isVisible());
}

TEST(ScriptControl, QuittingStopsEveryRunWithoutAMessage)
{
    Controlled C;
    auto H = Host(EndlessLoop(), QStringLiteral("COMPANY.IMPORT"));
    // What the SIGTERM handler and the main window's close do first.
    QTimer::singleShot(50, [] { borvik::RequestShutdown(); });
    EXPECT_FALSE(H->RunCode());
    borvik::ResetShutdownForTests();
    EXPECT_EQ(H->LastError().className, kScriptStopped);
    EXPECT_TRUE(C.Rec->Messages.isEmpty());
}

TEST(ScriptControl, AStopReachesTheRunsAScriptStartedAndIsToldOnce)
{
    Controlled C;
    auto Inner = Host(EndlessLoop(), QStringLiteral("INNER"));
    // A native that runs another script, as CallAction does.
    struct Outer {
        TCompiler* Inner;
    } O{Inner.get()};
    static Outer* Current = nullptr;
    Current = &O;
    TCompiler Host0;
    Host0.Code = QStringLiteral("begin\n  ShowMessage('before');\n  while True do ;\nend.");
    Host0.ScriptName = QStringLiteral("OUTER");
    ASSERT_TRUE(Host0.CompileCode());
    // ShowMessage runs the inner script: the stop asked of the outer run
    // ends the inner one and the outer one, and only the outer one tells.
    C.Rec.reset();
    TMessageRecorder Rec;
    bool InnerRan = false;
    ScriptServices().Message = [&](TScriptMessageKind, const QString& Text) {
        Rec.Messages << Text;
        if (Text == u"before") {
            InnerRan = true;
            Current->Inner->RunCode();
        }
        return TScriptAnswer::Ok;
    };
    WhenWatched([](QWidget& Watch) { Watch.findChild<QPushButton*>(QStringLiteral("ScriptStop"))->click(); });
    EXPECT_FALSE(Host0.RunCode());
    EXPECT_TRUE(InnerRan);
    EXPECT_EQ(Inner->LastError().className, kScriptStopped);
    EXPECT_EQ(Rec.Messages, (QStringList{QStringLiteral("before"), QStringLiteral("Skript OUTER bol zastavený na riadku 3.")}));
}

TEST(ScriptControl, MemoryHasACeiling)
{
    Controlled C;
    // A lower ceiling than the program's keeps the test machine's memory.
    setScriptMemoryCeiling(256 << 20);
    auto H = Host(QStringLiteral("var L: TStringList;\nbegin\n  L := TStringList.Create;\n"
                                 "  while True do L.Add(StringOfChar('x', 1000000));\nend."),
                  QStringLiteral("GROW"));
    EXPECT_FALSE(H->RunCode());
    setScriptMemoryCeiling(0);
    EXPECT_EQ(H->LastError().className, kScriptOutOfMemory);
    EXPECT_EQ(C.Rec->Messages, QStringList{QStringLiteral("Nedostatok pamäte: skript GROW bol ukončený na riadku 4.")});

    // An `except` does not keep a script past the ceiling either.
    setScriptMemoryCeiling(256 << 20);
    auto Caught = Host(QStringLiteral("var L: TStringList;\nbegin\n  L := TStringList.Create;\n"
                                      "  try\n    while True do L.Add(StringOfChar('x', 1000000));\n"
                                      "  except\n    ShowMessage('caught');\n  end;\nend."),
                       QStringLiteral("GROW2"));
    EXPECT_FALSE(Caught->RunCode());
    setScriptMemoryCeiling(0);
    EXPECT_EQ(Caught->LastError().className, kScriptOutOfMemory);
    EXPECT_FALSE(C.Rec->Messages.contains(QStringLiteral("caught")));
}

TEST(ScriptControl, NoWindowGoesWhileAScriptRuns)
{
    Controlled C;
    QWidget Form, Other;
    Form.show();
    Other.show();
    // A run of Form: closing another window does not stop it, and that
    // window waits for the run's end.
    auto Owned = Host(EndlessLoop(), QStringLiteral("company_form"), &Form);
    bool OtherOpenMeanwhile = false;
    WhenWatched([&](QWidget& Watch) {
        Other.close();
        QTimer::singleShot(100, &Watch, [&Watch, &Other, &OtherOpenMeanwhile] {
            OtherOpenMeanwhile = Other.isVisible();
            Watch.findChild<QPushButton*>(QStringLiteral("ScriptStop"))->click();
        });
    });
    EXPECT_FALSE(Owned->RunCode());
    EXPECT_TRUE(OtherOpenMeanwhile);
    QApplication::processEvents();
    EXPECT_FALSE(Other.isVisible());
    EXPECT_TRUE(Form.isVisible());

    // A run that names no window (a report's handler) ends with any window
    // closed.
    Other.show();
    auto Unowned = Host(EndlessLoop(), QStringLiteral("ReportScript"));
    WhenWatched([&](QWidget&) { Other.close(); });
    EXPECT_FALSE(Unowned->RunCode());
    EXPECT_EQ(Unowned->LastError().className, kScriptStopped);
    QApplication::processEvents();
    EXPECT_FALSE(Other.isVisible());
}
