// From pressing the login button to the first grid shown, and the gear
// button's reload, against the local test server on the demo database.
//
// The server share is measured by replaying the very requests the client sent
// (taken from the server's request log) on one kept-alive connection with the
// bare HTTP client: what remains of the wall time is the client's own work
// (parsing, building objects and widgets, painting).

#include "api/CrmApi.h"
#include "api/HttpClient.h"
#include "core/CrmGrid.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "shell/FormMain.h"
#include "shell/LoginForm.h"
#include "shell/MainTabItem.h"
#include "shell/MyCrmCore.h"
#include "support/BenchServer.h"
#include "support/Goals.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using borvik::test::LoggedRequest;
using borvik::test::TestServer;

namespace {

struct Figures {
    double wallMs = 0;
    double serverMs = 0; // the requests themselves plus one connection set-up per connection
    int requests = 0;
    int connections = 0;
    double longestBlockMs = 0; // the GUI thread's longest stretch without events
};

// The cost of opening a connection (TCP, TLS, the client's CA set-up): a
// first request on a new client less the same request on the open one.
double connectionSetupMs(const QString& db)
{
    std::vector<double> samples;
    for (int i = 0; i < 5; ++i) {
        THttpClient http;
        CrmApi->SetupHttp(http);
        const QString url = TestServer::baseUrl() + db + "/api/getuserinfo/";
        QElapsedTimer t;
        t.start();
        http.Post(url, "text/plain", QByteArray());
        const double first = double(t.nsecsElapsed()) / 1e6;
        t.restart();
        http.Post(url, "text/plain", QByteArray());
        samples.push_back(first - double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Sends the logged requests again, in order, on one open connection;
// answers the time they took.
double replay(const QString& db, const QList<LoggedRequest>& log)
{
    THttpClient http;
    CrmApi->SetupHttp(http);
    http.Http11 = true;
    const QString base = TestServer::baseUrl();
    // Warm the connection so that its set-up is counted apart.
    http.Post(base + db + "/api/getuserinfo/", "text/plain", QByteArray());
    QElapsedTimer t;
    t.start();
    for (const LoggedRequest& r : log) {
        http.Clear();
        http.Post(base + r.path.mid(1), r.headers.value("content-type"), r.body);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

Figures figuresOf(const QString& db, double wallMs)
{
    Figures f;
    f.wallMs = wallMs;
    const QList<LoggedRequest> log = TestServer::requests(db);
    f.requests = int(log.size());
    QSet<QString> peers;
    for (const LoggedRequest& r : log)
        peers.insert(r.peer);
    f.connections = int(peers.size());
    f.serverMs = replay(db, log) + f.connections * connectionSetupMs(db);
    return f;
}

using bench::Median;

std::vector<double> wallOf(const std::vector<Figures>& runs)
{
    std::vector<double> wall;
    for (const Figures& f : runs)
        wall.push_back(f.wallMs);
    return wall;
}

double connectionCost(const QString& db)
{
    TCrmApi api;
    ScopedCrmApi scope(&api);
    api.UserLogin = "admin";
    api.UserPassword = "admin";
    return connectionSetupMs(db);
}

void report(const char* what, const std::vector<Figures>& runs)
{
    std::vector<double> wall, server;
    for (const Figures& f : runs) {
        wall.push_back(f.wallMs);
        server.push_back(f.serverMs);
    }
    const double w = Median(wall), s = Median(server);
    std::printf("%-34s %8.1f ms  requests %d  connections %d  server %.1f ms (%.0f%%)  client %.1f ms (%.0f%%)\n", what, w,
                runs.front().requests, runs.front().connections, s, w > 0 ? 100 * s / w : 0, w - s,
                w > 0 ? 100 * (w - s) / w : 0);
}

} // namespace

// Logs in once; answers false when the login shows no grid.
bool measure(const QString& db, std::vector<Figures>& login, std::vector<Figures>& reload)
{
    TCrmApi api;
    ScopedCrmApi scope(&api);
    InstallCoreGlobals();
    TMyCrmCore core;
    CrmCore = &core;
    auto* data = new TDataForm;
    DataForm = data;
    auto* main = new TFormMain;
    FormMain = main;
    main->ShowMessage = [](const QString& text) { std::fprintf(stderr, "message: %s\n", qPrintable(text)); };
    QPointer<TLoginForm> form = new TLoginForm(main);
    form->ShowMessage = main->ShowMessage;
    form->KeyboardModifiers = [] { return Qt::KeyboardModifiers(); };
    CrmAppFolder = BORVIK_PROGRAM_DIR;
    form->show();
    form->WaitForIcons(); // the user types while the sheets load
    form->ServerEdit->setEditText(db);
    form->UserEdit->setText("admin");
    form->PasswordEdit->setText("admin");
    TestServer::clearRequests(db);

    // A fast timer on the GUI thread: the longest gap between its ticks
    // is the longest time the thread did not handle events.
    QElapsedTimer gaps;
    qint64 lastTick = 0, longestGap = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = gaps.nsecsElapsed();
        longestGap = std::max(longestGap, now - lastTick);
        lastTick = now;
    });
    gaps.start();
    tick.start();

    // The first grid is shown once its tab has content and has painted.
    auto gridShown = [&] {
        const auto* grid = main->TabCount() > 0 ? qobject_cast<TCrmGrid*>(main->ActiveItem()->Grid.data()) : nullptr;
        return grid && !grid->IsLoading() && grid->Model()->rowCount() > 0;
    };
    // Waited for in an event loop, as the program's own loop runs: a wait
    // that sleeps between its passes (QTest::qWaitFor sleeps 10 ms) would
    // itself be the longest time without events.
    QEventLoop wait;
    QObject::connect(&tick, &QTimer::timeout, &wait, [&] {
        if (gridShown())
            wait.quit();
    });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);

    QElapsedTimer t;
    t.start();
    form->LoginButtonClick();
    limit.start(30000);
    if (!gridShown())
        wait.exec();
    const bool shown = gridShown();
    QCoreApplication::processEvents();
    const double wall = double(t.nsecsElapsed()) / 1e6;
    if (!shown) {
        std::fprintf(stderr, "bench_login: no grid after login\n");
        return false;
    }
    tick.stop();
    login.push_back(figuresOf(db, wall));
    login.back().longestBlockMs = double(longestGap) / 1e6;

    TestServer::clearRequests(db);
    t.restart();
    main->Panel4Click();
    reload.push_back(figuresOf(db, double(t.nsecsElapsed()) / 1e6));

    main->SessionStarted = false;
    delete form.data();
    delete main;
    FormMain = nullptr;
    delete data;
    DataForm = nullptr;
    CrmCore = nullptr;
    ReleaseCoreGlobals();
    return true;
}

int main(int argc, char** argv)
{
    borvik::test::BenchServer server(BORVIK_SOURCE_DIR, BORVIK_TEST_SERVER);
    QApplication app(argc, argv);
    if (!server.start("bench_login"))
        return 1;
    qputenv("BORVIK_API_HOST", TestServer::host().toLocal8Bit());
    const QString db = TestServer::newDatabase("bench");

    std::vector<Figures> oldLogin, oldReload, login, reload;
    // Each connection parsing the CA bundle and negotiating TLS afresh (the
    // earlier path), then the shared store and sessions: a login of each in
    // every round.
    std::vector<double> oldConnect, connect;
    const int runs = bench::Rounds(7);
    for (int run = 0; run < runs; ++run) {
        THttpClient::SetSharedTls(false);
        oldConnect.push_back(connectionCost(db));
        if (!measure(db, oldLogin, oldReload))
            return 1;
        THttpClient::SetSharedTls(true);
        connect.push_back(connectionCost(db));
        if (!measure(db, login, reload))
            return 1;
    }
    std::printf("median of %d runs, admin on the demo database, local test server\n", runs);
    report("login, each connection on its own", oldLogin);
    report("login button -> first grid shown", login);
    report("gear reload, connections on their own", oldReload);
    report("gear button reload", reload);
    std::vector<double> blocks, oldBlocks;
    for (const Figures& f : login)
        blocks.push_back(f.longestBlockMs);
    for (const Figures& f : oldLogin)
        oldBlocks.push_back(f.longestBlockMs);
    bench::Figure("longest GUI-thread block during login, unshared path", Median(oldBlocks), " ms");
    bench::Under("longest GUI-thread block during login", Median(blocks), 16);
    bench::RatioAtMost("login -> first grid / the unshared path", bench::TPaired(wallOf(oldLogin), wallOf(login)), 0.6);
    bench::Figure("one new connection (TCP + TLS + client set-up), unshared", Median(oldConnect), " ms");
    bench::AtMost("one new connection (TCP + TLS + client set-up)", Median(connect), 5, " ms");

    server.stop();
    return 0;
}
