// Every window that asks the server, opened against the local test server
// while its delay fault makes every answer 2 s late:
//  - the longest stretch the GUI thread did not handle events, from the
//    window shown until its answers are in and shown (goal: under 16 ms
//    each; a fast timer on the GUI thread measures it, as bench_login
//    does), beside the time the window itself took to make and show;
//  - whether Esc during the wait ends it (the window stops waiting at
//    once, and the late answer is dropped) and whether closing during the
//    wait closes the window at once.
// The reference of the same run: the wait itself (2 s per request) and the
// longest block of an idle event loop on this machine.

#include "admin/MainListEditorForm.h"
#include "admin/UMMainForm.h"
#include "api/CrmApi.h"
#include "api/RequestRunner.h"
#include "calendar/CalendarForm.h"
#include "logic/CrmCore.h"
#include "core/CrmGrid.h"
#include "logic/CrmMain.h"
#include "core/CrmSelector.h"
#include "dashboard/DashBoardForm.h"
#include "designers/ActionEditor.h"
#include "designers/FormEditor.h"
#include "designers/GridEditForm.h"
#include "designers/LinkDialogs.h"
#include "designers/SelectDialog.h"
#include "exchange/UploadPicture.h"
#include "exchange/Updater.h"
#include "forms/DataForm.h"
#include "report/runner/PrintForm.h"
#include "report/runner/ReportActions.h"
#include "report/runner/ReportUi.h"
#include "script/host/ScriptHost.h"
#include "shell/Navigation.h"
#include "support/BenchServer.h"
#include "support/Goals.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QMainWindow>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <functional>
#include <vector>

using borvik::test::Fault;
using borvik::test::TestServer;

namespace {

// A quick run waits less: it shows that every window still opens, waits,
// answers Esc and closes.
const int DelayMs = bench::Size(2000, 500);
const int Runs = bench::Rounds(3);

using bench::Median;

// Whether any runner of the window has a job.
bool Busy(const QObject* Window)
{
    for (const TRequestRunner* r : Window->findChildren<TRequestRunner*>())
        if (r->Busy())
            return true;
    return false;
}

// The GUI thread's own CPU time, in ns.
qint64 ThreadCpuNs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The longest stretch between two ticks of a 1 ms timer on the GUI thread:
// as wall time (what the user sees, the machine's other work included) and
// as the GUI thread's own CPU time within such a stretch (the work it did
// without handling events, whatever else the machine was doing).
struct TBlock {
    double WallMs = 0;
    double CpuMs = 0;
    TBlock& operator|=(const TBlock& o)
    {
        WallMs = std::max(WallMs, o.WallMs);
        CpuMs = std::max(CpuMs, o.CpuMs);
        return *this;
    }
};

// Runs the event loop until Done (or Limit ms) and measures its blocks.
TBlock LongestBlockUntil(const std::function<bool()>& Done, int Limit = 30000)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, lastCpu = ThreadCpuNs();
    TBlock longest;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        const qint64 now = clock.nsecsElapsed(), cpu = ThreadCpuNs();
        longest |= TBlock{double(now - last) / 1e6, double(cpu - lastCpu) / 1e6};
        last = now;
        lastCpu = cpu;
        if (Done() || clock.elapsed() > Limit)
            loop.quit();
    });
    tick.start();
    loop.exec();
    return longest;
}

// What one window needs: how it is opened (shown), what counts as answered,
// and what the user does at the end (a report window's "Zobraziť").
struct TWindowCase {
    const char* Name = "";
    std::function<QWidget*()> Open;
    std::function<bool(QWidget*)> Answered = [](QWidget* w) { return !Busy(w); };
    std::function<void(QWidget*)> Then; // a second wait after the first (optional)
    bool AsksServer = true;
    // Never shown (the report list's design action): neither Esc nor a
    // close can reach it.
    bool Hidden = false;
};

TWindowCase Window(const char* Name, std::function<QWidget*()> Open)
{
    TWindowCase c;
    c.Name = Name;
    c.Open = std::move(Open);
    return c;
}

struct TFigures {
    double OpenMs = 0;       // making and showing the window
    double WaitMs = 0;       // shown -> answered
    double BlockMs = 0;      // longest GUI-thread block while waiting (wall)
    double CpuMs = 0;        // the GUI thread's own work in its longest stretch
    double EscMs = -1;       // Esc -> no longer waiting (-1: not ended)
    bool EscDropped = false; // the late answer did not arrive after Esc
    double CloseMs = -1;     // close -> window gone or hidden (-1: not)
};

void CloseQuietly(QPointer<QWidget>& w)
{
    if (!w)
        return;
    w->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LongestBlockUntil([&] { return w.isNull() || !w->isVisible(); }, 10000);
    delete w.data();
}

TFigures Measure(const TWindowCase& c)
{
    TFigures f;
    // 1. Open, wait for the answers; the median of a few runs (the machine
    // may be busy with other work).
    std::vector<double> open, wait, block, cpu;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        QPointer<QWidget> w = c.Open();
        open.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        TBlock longest = LongestBlockUntil([&] { return !w || c.Answered(w); });
        if (w && c.Then) {
            c.Then(w);
            longest |= LongestBlockUntil([&] { return !w || c.Answered(w); });
        }
        wait.push_back(double(t.nsecsElapsed()) / 1e6);
        block.push_back(longest.WallMs);
        cpu.push_back(longest.CpuMs);
        CloseQuietly(w);
    }
    f.OpenMs = Median(open);
    f.WaitMs = Median(wait);
    f.BlockMs = Median(block);
    f.CpuMs = Median(cpu);
    if (!c.AsksServer || c.Hidden)
        return f;
    // 2. Esc a moment into the wait.
    {
        QPointer<QWidget> w = c.Open();
        if (c.Then) {
            LongestBlockUntil([&] { return !w || c.Answered(w); });
            c.Then(w);
        }
        LongestBlockUntil([] { return false; }, 300);
        QElapsedTimer t;
        t.start();
        QWidget* target = w && w->focusWidget() ? w->focusWidget() : w.data();
        if (target)
            QTest::keyClick(target, Qt::Key_Escape);
        LongestBlockUntil([&] { return !w || !Busy(w); }, 10000);
        if (!w || !Busy(w)) {
            f.EscMs = double(t.nsecsElapsed()) / 1e6;
            // The cut answer would come within the delay: it must not.
            LongestBlockUntil([] { return false; }, DelayMs + 500);
            f.EscDropped = !w || !Busy(w);
        }
        CloseQuietly(w);
    }
    // 3. Close a moment into the wait.
    {
        QPointer<QWidget> w = c.Open();
        if (c.Then) {
            LongestBlockUntil([&] { return !w || c.Answered(w); });
            c.Then(w);
        }
        LongestBlockUntil([] { return false; }, 300);
        QElapsedTimer t;
        t.start();
        if (w)
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        LongestBlockUntil([&] { return w.isNull() || !w->isVisible(); }, 10000);
        if (w.isNull() || !w->isVisible())
            f.CloseMs = double(t.nsecsElapsed()) / 1e6;
        CloseQuietly(w);
    }
    return f;
}

QString Id(const QString& db, const QString& sql)
{
    return TestServer::query(db, sql).first().toObject().value("id").toString();
}

} // namespace

int main(int argc, char** argv)
{
    borvik::test::BenchServer server(BORVIK_SOURCE_DIR, BORVIK_TEST_SERVER);
    QApplication app(argc, argv);
    if (!server.start("bench_windows"))
        return 1;
    int result = 0;
    {
        const QString db = TestServer::newDatabase("bench");
        InstallCoreGlobals();
        TCrmApi api;
        ScopedCrmApi scope(&api);
        api.SetApiURL(TestServer::apiUrl(db));
        api.SetDatabase(db);
        api.UserLogin = api.UserPassword = QStringLiteral("admin");
        if (!api.GetUserInfo()) {
            std::fprintf(stderr, "bench_windows: no login\n");
            return 1;
        }
        TCrmCore core;
        core.UserID = api.UserID;
        CrmCore = &core;
        TDataForm data;
        DataForm = &data;
        // What the login loads.
        data.Selector()->LoadList();
        LoadNavigation();
        api.LoadACL();
        InstallReportActions(&data);
        // Messages and questions of the windows are answered, not shown.
        TScriptServices services;
        services.Message = [](TScriptMessageKind, const QString&) { return TScriptAnswer::Yes; };
        TScopedScriptServices quiet(services);
        TReportUi ui;
        ui.ShowMessage = [](QWidget*, const QString&) {};
        ui.RunModal = [](QDialog*) {}; // the designer is opened, not run
        TScopedReportUi quietReports(ui);
        // The demo's report templates where the report window reads them.
        const QString reports = api.AppDBPath(QStringLiteral("Reports"));
        const QDir source(QStringLiteral(BORVIK_SOURCE_DIR "/tests/server/demo/reports"));
        for (const QString& name : source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(source.filePath(name), reports + name);
        QTemporaryDir uploads;
        QStringList files;
        for (const char* name : {"a.png", "b.png"}) {
            QFile f(uploads.filePath(QLatin1String(name)));
            f.open(QIODevice::WriteOnly);
            f.write("bytes");
            files << f.fileName();
        }

        const QString formId = Id(db, "SELECT id FROM sys_forms WHERE name = 'crm_note'");
        const QString gridId = Id(db, "SELECT id FROM sys_grids WHERE type_id = 'company' ORDER BY order_id LIMIT 1");
        const QString reportId = Id(db, "SELECT id FROM sys_print WHERE id_name = 'company_list'");
        const QString company = Id(db, "SELECT id FROM crm_company ORDER BY id LIMIT 1");
        const QString product = QStringLiteral("P7000000-0000-4000-8000-000000000003");
        const QString mailing = Id(db, "SELECT id FROM crm_mass_mail ORDER BY id LIMIT 1");
        QMainWindow mainWindow;
        mainWindow.resize(1000, 700);

        auto shown = [](QWidget* w) {
            w->resize(std::max(w->width(), 640), std::max(w->height(), 480));
            w->show();
            return w;
        };
        std::vector<TWindowCase> cases = {
            Window("user management", [&] { return shown(new TUMMainForm); }),
            Window("list editor", [&] { return shown(new TMainListEditorForm); }),
            Window("form designer", [&] { return static_cast<QWidget*>(ShowFormEditor(formId)); }),
            Window("grid designer", [&] { return static_cast<QWidget*>(ShowGridEditor(gridId)); }),
            Window("action editor", [&] { return static_cast<QWidget*>(ShowActionEditor()); }),
            Window("tag dialog",
                   [&] {
                       auto* d = new TEmailTagsForm;
                       d->setAttribute(Qt::WA_DeleteOnClose);
                       d->ParentObjectID = company;
                       return shown(d);
                   }),
            Window("parameter dialog",
                   [&] {
                       auto* d = new TProductParametersForm;
                       d->setAttribute(Qt::WA_DeleteOnClose);
                       d->ProductID = product;
                       return shown(d);
                   }),
            Window("mass-mail dialog",
                   [&] {
                       auto* d = new TAddTagsToMassMailDialog;
                       d->setAttribute(Qt::WA_DeleteOnClose);
                       d->MassMailID = mailing;
                       return shown(d);
                   }),
        };
        {
            // Asks the server nothing: its items come from the caller.
            TWindowCase c = Window("list selection dialog", [&] {
                auto* d = new TSelectDialog;
                d->setAttribute(Qt::WA_DeleteOnClose);
                d->Add(QStringLiteral("PDF"), QStringLiteral("na tlač")).Add(QStringLiteral("XLS"), QStringLiteral("tabuľka"));
                return shown(d);
            });
            c.AsksServer = false;
            cases.push_back(c);
        }
        {
            TWindowCase c = Window("report window (row, then PrepareData)",
                                   [&] { return static_cast<QWidget*>(RunReportById(reportId)); });
            c.Then = [](QWidget* w) { static_cast<TPrintForm*>(w)->ViewReportButtonClick(); };
            cases.push_back(c);
        }
        {
            TWindowCase c = Window("dashboard (definition, then 4 grids)", [&] {
                auto* d = new TDashBoardForm;
                d->setAttribute(Qt::WA_DeleteOnClose);
                d->LoadDashboard(QStringLiteral("default"));
                return shown(d);
            });
            c.Answered = [](QWidget* w) {
                if (Busy(w) || static_cast<TDashBoardForm*>(w)->IsBuilding())
                    return false;
                const auto grids = static_cast<TDashBoardForm*>(w)->Grids();
                return !grids.isEmpty() && std::none_of(grids.begin(), grids.end(), [](TCrmGrid* g) { return g->IsLoading(); });
            };
            cases.push_back(c);
        }
        {
            // The designer opens but does not run: the wait for the
            // report's name, row and data is what is measured.
            TWindowCase c = Window("report design action (name, row, data)", [&] {
                auto* form = new TPrintForm(nullptr);
                form->DesignReportById(reportId);
                return static_cast<QWidget*>(form);
            });
            c.Hidden = true;
            cases.push_back(c);
        }
        cases.push_back(Window("calendar", [&] { return shown(new TCalendarForm); }));
        {
            TWindowCase c = Window("upload window (2 files)", [&] {
                auto* d = new TDialogUploadPicture;
                d->setAttribute(Qt::WA_DeleteOnClose);
                d->FileList = files;
                d->CloseCheck->setChecked(false);
                shown(d);
                d->OkButtonClick();
                return static_cast<QWidget*>(d);
            });
            c.Answered = [](QWidget* w) { return !static_cast<TDialogUploadPicture*>(w)->WorkerRunning(); };
            cases.push_back(c);
        }

        // The reference: an idle event loop's longest block over as long a
        // stretch as one wait, median of the same number of runs.
        std::vector<double> idleRuns, idleCpu;
        for (int run = 0; run < Runs; ++run) {
            const TBlock b = LongestBlockUntil([] { return false; }, DelayMs);
            idleRuns.push_back(b.WallMs);
            idleCpu.push_back(b.CpuMs);
        }
        const double idle = Median(idleRuns);

        Fault late;
        late.count = 1000000;
        late.delayMs = DelayMs;
        TestServer::setFault(db, late);

        std::printf("every answer %d ms late; per window the median of %d: the GUI thread's longest block while it "
                    "waits and shows the answers (wall time; goal < 16 ms), the GUI thread's own work in that "
                    "stretch (cpu), and whether Esc and closing end the wait\n",
                    DelayMs, Runs);
        bench::Figure("an idle event loop's longest block, wall", idle, " ms");
        bench::Figure("an idle event loop's longest block, cpu", Median(idleCpu), " ms");
        std::vector<std::pair<std::string, TFigures>> figures;
        std::printf("%-40s %8s %9s %9s %8s %8s %8s %9s\n", "window", "open ms", "wait ms", "block ms", "cpu ms",
                    "Esc ms", "dropped", "close ms");
        for (const TWindowCase& c : cases) {
            const TFigures f = Measure(c);
            auto ms = [](double v) { return v < 0 ? QStringLiteral("-") : QString::number(v, 'f', 1); };
            std::printf("%-40s %8.1f %9.1f %9.1f %8.1f %8s %8s %9s\n", c.Name, f.OpenMs, f.WaitMs, f.BlockMs, f.CpuMs,
                        qPrintable(ms(f.EscMs)), c.AsksServer && !c.Hidden ? (f.EscDropped ? "yes" : "NO") : "-",
                        qPrintable(ms(f.CloseMs)));
            std::fflush(stdout);
            figures.emplace_back(c.Name, f);
            if (c.AsksServer && !c.Hidden && (f.EscMs < 0 || f.CloseMs < 0))
                result = 1;
        }

        // The update check: asks nothing at the check (the login's answer
        // says whether a newer build exists); its download runs on a worker
        // that closing the main window cancels.
        {
            QTemporaryDir folder;
            const QString program = folder.filePath(QStringLiteral("borvik"));
            QFile p(program);
            p.open(QIODevice::WriteOnly);
            p.write("old program");
            p.close();
            auto* updater = new TUpdater(&mainWindow, &mainWindow);
            updater->ProgramPath = program;
            updater->ArchiveUrl = TestServer::baseUrl() + QStringLiteral("trickle/ver/Borvik.Latest.zip");
            QElapsedTimer t;
            t.start();
            updater->Check(999, 1, QString());
            updater->UpdateButtonClick();
            const TBlock block = LongestBlockUntil([] { return false; }, 1500);
            t.restart();
            delete updater;
            std::printf("%-40s %8s %9s %9.1f %8.1f %8s %8s %9.1f\n", "update check (trickling download)", "-", "-",
                        block.WallMs, block.CpuMs, "-", "-", double(t.nsecsElapsed()) / 1e6);
            TFigures f;
            f.BlockMs = block.WallMs;
            figures.emplace_back("update check (trickling download)", f);
        }
        for (const auto& [name, f] : figures)
            bench::Under(name + ": longest GUI-thread block", f.BlockMs, 16);

        Fault none;
        none.count = 0; // clears the queue
        TestServer::setFault(db, none);
        TRequestRunner::StopAll();
        DataForm = nullptr;
        CrmCore = nullptr;
        ReleaseCoreGlobals();
    }
    server.stop();
    return result;
}
