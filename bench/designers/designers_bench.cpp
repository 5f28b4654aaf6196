// The grid designer on the largest demo grid, with 100 users and 20 groups
// added for the benchmark (120 principals beside the demo's own):
//  - opening it (row, editors and rights tree) until loaded: time and
//    requests sent;
//  - saving the rights of every principal: requests sent (one DELETE and
//    one multi-row INSERT) and the time as a ratio to the same two
//    statements run directly on the server's database.

#include "api/CrmApi.h"
#include "api/RequestRunner.h"
#include "core/CrmSelector.h"
#include "designers/GridEditForm.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "logic/CrmMain.h"
#include "support/BenchServer.h"
#include "support/Goals.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QPointer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

using borvik::test::TestServer;

namespace {

using bench::Median;

QString QueryOf(const QByteArray& body)
{
    const QByteArray marker = "name=\"query\"\r\nContent-Type: text/plain\r\n\r\n";
    const qsizetype from = body.indexOf(marker);
    if (from < 0)
        return QString();
    const qsizetype start = from + marker.size();
    return QString::fromUtf8(body.mid(start, body.indexOf("\r\n--", start) - start));
}

void AddPrincipals(const QString& db)
{
    QStringList rows;
    for (int i = 1; i <= 120; ++i) {
        const bool group = i > 100;
        rows << QStringLiteral("('B%1-0000-4000-8000-000000000000', 'bench%1', 'x', 'Bench %2 %1', %3, 1)")
                    .arg(i, 7, 10, QLatin1Char('0'))
                    .arg(group ? QStringLiteral("Group") : QStringLiteral("User"))
                    .arg(group ? 1 : 0);
    }
    TestServer::query(db, QStringLiteral("INSERT INTO crm_user (id, login_name, password, full_name, is_group, is_active) VALUES ")
                              + rows.join(u','));
}

// Runs the event loop until the window's requests have answered.
void WaitIdle(const QObject* window)
{
    auto busy = [window] {
        for (const TRequestRunner* r : window->findChildren<TRequestRunner*>())
            if (r->Busy())
                return true;
        return false;
    };
    while (busy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

} // namespace

int main(int argc, char** argv)
{
    borvik::test::BenchServer server(BORVIK_SOURCE_DIR, BORVIK_TEST_SERVER);
    QApplication app(argc, argv);
    if (!server.start("bench_designers"))
        return 1;
    int result = 0;
    {
        const QString db = TestServer::newDatabase("bench");
        AddPrincipals(db);
        InstallCoreGlobals();
        TCrmApi api;
        ScopedCrmApi scope(&api);
        api.SetApiURL(TestServer::apiUrl(db));
        api.UserLogin = api.UserPassword = QStringLiteral("admin");
        api.IsAdmin = true;
        api.UserID = TestServer::query(db, "SELECT id FROM crm_user WHERE login_name = 'admin'")
                         .first().toObject().value("id").toString();
        TCrmCore core;
        core.UserID = api.UserID;
        CrmCore = &core;
        TDataForm data;
        DataForm = &data;
        const QString grid = TestServer::query(db, "SELECT id FROM sys_grids ORDER BY LENGTH(IFNULL(xml_def, '')) + "
                                                   "LENGTH(IFNULL(sql_def, '')) DESC LIMIT 1")
                                 .first().toObject().value("id").toString();

        const int kRuns = bench::Rounds(7);
        std::vector<double> open, save, direct, trivial;
        int openRequests = 0, saveRequests = 0, deletes = 0, inserts = 0, principals = 0;
        QPointer<TGridEditForm> warm = ShowGridEditor(grid); // connections, fonts, lexers
        WaitIdle(warm);
        delete warm.data();
        for (int run = 0; run < kRuns; ++run) {
            TestServer::clearRequests(db);
            QElapsedTimer t;
            t.start();
            QPointer<TGridEditForm> e = ShowGridEditor(grid);
            WaitIdle(e);
            QCoreApplication::processEvents();
            open.push_back(double(t.nsecsElapsed()) / 1e6);
            openRequests = int(TestServer::requests(db).size());
            principals = int(e->Nodes().size()) - 2;

            // Every principal gets a level other than the stored one, so
            // that each run has everything to write.
            e->AccessGrid()->selectAll();
            e->SetRights(run % 2 == 0 ? 1 : 2);
            TestServer::clearRequests(db);
            t.restart();
            bool saved = false;
            e->SaveRights([&saved](bool ok) { saved = ok; });
            WaitIdle(e);
            if (!saved)
                result = 1;
            save.push_back(double(t.nsecsElapsed()) / 1e6);
            QStringList sent;
            for (const auto& request : TestServer::requests(db))
                sent << QueryOf(request.body);
            saveRequests = int(sent.size());
            deletes = int(std::count_if(sent.begin(), sent.end(), [](const QString& s) { return s.startsWith("DELETE"); }));
            inserts = int(std::count_if(sent.begin(), sent.end(), [](const QString& s) { return s.startsWith("INSERT"); }));

            // The same statements straight on the database.
            t.restart();
            for (const QString& s : sent)
                TestServer::query(db, s);
            direct.push_back(double(t.nsecsElapsed()) / 1e6);
            // Two trivial writes through the client: the cost of the round
            // trips alone.
            t.restart();
            ExecSQL(QStringLiteral("DO 1"));
            ExecSQL(QStringLiteral("DO 1"));
            trivial.push_back(double(t.nsecsElapsed()) / 1e6);
            delete e.data();
            QCoreApplication::processEvents();
        }
        std::printf("grid designer on the largest demo grid, %d principals (median of %d)\n", principals, kRuns);
        std::printf("  open until loaded: %7.1f ms  requests: %d\n", Median(open), openRequests);
        std::printf("  save rights     : %7.1f ms  requests: %d (%d DELETE, %d INSERT)\n", Median(save), saveRequests,
                    deletes, inserts);
        const bench::TPaired againstDirect(direct, save), againstTrivial(trivial, save);
        bench::Figure("same statements run directly, median", Median(direct), " ms");
        bench::Figure("  save rights against them, median of pairs", againstDirect.Ratio(), "x");
        bench::Figure("two trivial writes through the client, median", Median(trivial), " ms");
        bench::Figure("  save rights against them, median of pairs", againstTrivial.Ratio(), "x");
        if (deletes != 1 || inserts != 1)
            result = 1;
        DataForm = nullptr;
        CrmCore = nullptr;
        ReleaseCoreGlobals();
    }
    server.stop();
    return result;
}
