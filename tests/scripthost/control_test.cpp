// Every script stays under the user's control: a run that goes on shows
// itself with a stop button, stopping, closing its window and quitting end
// it at its next statement with a message naming script and line, and its
// memory has a ceiling. The program's own start-up installs the watch.

#include "HostTestSupport.h"

#include "platform/Cancellation.h"
#include "script/Supervision.h"
#include "script/host/ScriptDialogs.h"
#include "script/host/ScriptWatch.h"
#include "support/PeakMemory.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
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
        Form.close(); // as the window manager's close button
        ClosedMeanwhile = !Form.isVisible();
    });
    EXPECT_TRUE(H->CallScript(QStringLiteral("OnChange")));
    EXPECT_FALSE(ClosedMeanwhile);                       // never gone while its script ran
    EXPECT_EQ(H->LastError().className, kScriptStopped); // `except` does not swallow a stop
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
    // The outer run stops where the stop found it: at the box it showed.
    EXPECT_EQ(Rec.Messages, (QStringList{QStringLiteral("before"), QStringLiteral("Skript OUTER bol zastavený na riadku 2.")}));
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

TEST(ScriptControl, ANativeAsksTheCeilingBeforeItTakesMemory)
{
    // Each script grows the process in a few native calls, each of them
    // hundreds of megabytes or more: the ceiling holds (within a tenth) all
    // the same, and a second run of the same script starts where the
    // process stood before the first.
    Controlled C;
    constexpr int64_t Ceiling = int64_t(256) << 20;
    QFile Fixture(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/script-addstrings-self.pas"));
    ASSERT_TRUE(Fixture.open(QIODevice::ReadOnly));
    const struct {
        const char* Name;
        QString Code;
        int Line;
    } Cases[] = {
        {"LIST.SELF", QString::fromUtf8(Fixture.readAll()), 6},
        {"STREAM.SELF",
         QStringLiteral("var M: TMemoryStream; I: Integer;\nbegin\n  M := TMemoryStream.Create;\n"
                        "  M.WriteString(StringOfChar('m', 20000000));\n  for I := 1 to 10 do M.CopyFrom(M, 0);\nend."),
         5},
        {"TEXTS",
         QStringLiteral("var L: TStringList; I: Integer;\nbegin\n  L := TStringList.Create;\n"
                        "  for I := 1 to 20 do L.Add(DupeString('ab', 30000000));\nend."),
         4},
        {"LENGTHS",
         QStringLiteral("var A: array of String; I: Integer;\nbegin\n  SetLength(A, 20);\n"
                        "  for I := 0 to 19 do SetLength(A[I], 60000000);\nend."),
         4},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        auto H = Host(Case.Code, QString::fromLatin1(Case.Name));
        const int64_t Before = residentBytes();
        for (int Run = 1; Run <= 2; ++Run) {
            SCOPED_TRACE(Run);
            C.Rec->Messages.clear();
            setScriptMemoryCeiling(Ceiling);
            // From where the process stood before the first run.
            const double Start = double(residentBytes() - Before) / (1 << 20);
            const borvik::test::TPeakMemory Peak;
            EXPECT_FALSE(H->RunCode());
            const double Added = borvik::test::PeakMeasured ? Peak.AddedMb() + Start : 0;
            setScriptMemoryCeiling(0);
            EXPECT_EQ(H->LastError().className, kScriptOutOfMemory);
            EXPECT_EQ(C.Rec->Messages, QStringList{QStringLiteral("Nedostatok pamäte: skript %1 bol ukončený na riadku %2.")
                                                       .arg(QLatin1String(Case.Name))
                                                       .arg(Case.Line)});
            EXPECT_LE(Added, 1.1 * double(Ceiling >> 20));
            // What the stopped run held has gone back.
            if (borvik::test::PeakMeasured) {
                EXPECT_LT(residentBytes() - Before, int64_t(32) << 20);
            }
        }
    }
}

TEST(ScriptControl, AScriptPastTheTextLimitSaysSo)
{
    // Forty lines of sixty million characters as one text: refused before
    // any of it is built, and the script that did not catch it says so.
    Controlled C;
    auto H = Host(QStringLiteral("var L: TStringList; S, T: String; I: Integer;\nbegin\n  L := TStringList.Create;\n"
                                 "  S := StringOfChar('t', 60000000);\n  for I := 1 to 40 do L.Add(S);\n  T := L.Text;\nend."),
                  QStringLiteral("TEXT"));
    const borvik::test::TPeakMemory Peak;
    EXPECT_FALSE(H->RunCode());
    EXPECT_LT(Peak.AddedMb(), 400);
    EXPECT_EQ(H->LastError().className, QStringLiteral("EOutOfMemory"));
    EXPECT_EQ(C.Rec->Messages,
              QStringList{QStringLiteral("Skript TEXT bol ukončený na riadku 6: String longer than 64 M characters")});
    // One it catches goes on.
    C.Rec->Messages.clear();
    auto Caught = Host(QStringLiteral("var S: String;\nbegin\n  try\n    S := DupeString('ab', 40000000);\n"
                                      "  except\n    ShowMessage('too long');\n  end;\nend."),
                       QStringLiteral("CAUGHT"));
    EXPECT_TRUE(Caught->RunCode());
    EXPECT_EQ(C.Rec->Messages, QStringList{QStringLiteral("too long")});
}

TEST(ScriptControl, ABoxShownAgainAndAgainOffersToStopTheScript)
{
    // `while True do ShowMessage(...)`: the boxes of the program (not a
    // recorder) come one after another; the second offers "Zastaviť skript",
    // which ends the script with its message.
    TScopedScriptServices Program{TScriptServices{}};
    InstallScriptDialogs();
    QFile Fixture(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/script-message-loop.pas"));
    ASSERT_TRUE(Fixture.open(QIODevice::ReadOnly));
    auto H = Host(QString::fromUtf8(Fixture.readAll()), QStringLiteral("MSG.LOOP"));
    QStringList Seen;
    QStringList Offered;
    QPointer<QMessageBox> Last;
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!Box || !Box->isVisible() || Box == Last)
            return;
        Last = Box;
        Seen << Box->text();
        auto* Stop = Box->findChild<QPushButton*>(QStringLiteral("ScriptStopButton"));
        Offered << (Stop ? Stop->text() : QString());
        if (Stop && Seen.size() > 1)
            Stop->click();
        else
            Box->buttons().value(0)->click();
    });
    Poll.start(10);
    EXPECT_FALSE(H->RunCode());
    Poll.stop();
    EXPECT_EQ(H->LastError().className, kScriptStopped);
    EXPECT_EQ(H->LastError().line, 2);
    ASSERT_EQ(Seen.size(), 3) << Seen.join(u'|').toStdString();
    EXPECT_EQ(Seen[0], QStringLiteral("again"));
    EXPECT_EQ(Seen[1], QStringLiteral("again"));
    EXPECT_EQ(Offered[1], QStringLiteral("Zastaviť skript"));
    // The end is told in a box of its own, which offers nothing more.
    EXPECT_EQ(Seen[2], QStringLiteral("Skript MSG.LOOP bol zastavený na riadku 2."));
    EXPECT_EQ(Offered[2], QString());
}

TEST(ScriptControl, ARaiseInAFinallyBlockDoesNotReplaceTheStop)
{
    Controlled C;
    auto H = Host(QStringLiteral("begin\n  try\n    try\n      while True do ;\n    finally\n"
                                 "      raise Exception.Create('cleanup failed');\n    end;\n"
                                 "  except\n    ShowMessage('caught');\n  end;\nend."),
                  QStringLiteral("FINALLY"));
    WhenWatched([](QWidget& Watch) { Watch.findChild<QPushButton*>(QStringLiteral("ScriptStop"))->click(); });
    EXPECT_FALSE(H->RunCode());
    EXPECT_EQ(H->LastError().className, kScriptStopped);
    EXPECT_EQ(C.Rec->Messages, QStringList{QStringLiteral("Skript FINALLY bol zastavený na riadku 4.")});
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
