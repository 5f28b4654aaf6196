// The company record form ("crm_company": two pages, every field kind, the
// generated grid pages) opened on a record: the first opening, which reads
// the definition from the server, and a later one from the form cache. For
// each: the time from the opener's call to the record shown (read into the
// controls after the window is on screen), and the requests it sent.

#include "api/Cache.h"
#include "api/CrmApi.h"
#include "core/CrmSelector.h"
#include "forms/AppForm.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "support/BenchServer.h"
#include "support/Goals.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>

#include <algorithm>
#include <cstdio>
#include <vector>

using borvik::test::TestServer;

namespace {

struct Figures {
    double ms = 0;
    int definitionRequests = 0;
    int otherRequests = 0;
};

QString QueryOf(const QByteArray& body)
{
    const QByteArray marker = "name=\"query\"\r\nContent-Type: text/plain\r\n\r\n";
    const qsizetype from = body.indexOf(marker);
    if (from < 0)
        return QString();
    const qsizetype start = from + marker.size();
    return QString::fromUtf8(body.mid(start, body.indexOf("\r\n--", start) - start));
}

Figures OpenOnce(const QString& db, const QString& id)
{
    TestServer::clearRequests(db);
    QElapsedTimer t;
    t.start();
    TAppForm* f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, id);
    while (f && f->FormStatus != afsOpen)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    Figures r;
    r.ms = double(t.nsecsElapsed()) / 1e6;
    for (const auto& request : TestServer::requests(db)) {
        const QString q = QueryOf(request.body);
        if (q.contains(QLatin1String("FROM sys_forms")) || q.contains(QLatin1String("FROM sys_record_type_grids")))
            ++r.definitionRequests;
        else
            ++r.otherRequests;
    }
    delete f;
    QCoreApplication::processEvents();
    return r;
}

using bench::Median;

} // namespace

int main(int argc, char** argv)
{
    borvik::test::BenchServer server(BORVIK_SOURCE_DIR, BORVIK_TEST_SERVER);
    QApplication app(argc, argv);
    if (!server.start("bench_forms"))
        return 1;
    int result = 0;
    {
        const QString db = TestServer::newDatabase("bench");
        InstallCoreGlobals();
        TCrmApi api;
        ScopedCrmApi scope(&api);
        api.SetApiURL(TestServer::apiUrl(db));
        api.UserLogin = api.UserPassword = QStringLiteral("admin");
        api.UserID = TestServer::query(db, "SELECT id FROM crm_user WHERE login_name = 'admin'")
                         .first().toObject().value("id").toString();
        for (const auto& [lid, name] : {std::pair{"1", "Slovensky"}, {"5", "Česky"}, {"2", "English"}, {"3", "Deutsch"}})
            api.AddLanguage(QString::fromUtf8(lid), QString::fromUtf8(name));
        for (const QJsonValue& v : TestServer::query(db, "SELECT type_id, IFNULL(icon_id, '') AS icon FROM sys_grids")) {
            auto* g = new TApiGrid;
            g->BaseType = g->GridType = v.toObject().value("type_id").toString();
            g->Icon = v.toObject().value("icon").toString();
            api.AddGrid(g);
        }
        TCrmCore core;
        core.UserID = api.UserID;
        CrmCore = &core;
        TDataForm data;
        DataForm = &data;
        data.Selector()->LoadList();
        const QString id = QStringLiteral("C0000000-0000-4000-8000-000000000001");

        const int kRuns = bench::Rounds(7);
        std::vector<double> first, cached;
        Figures f1, f2;
        OpenOnce(db, id); // warm-up: connections, fonts, script environment
        for (int i = 0; i < kRuns; ++i) {
            data.FormCache()->Clear();
            f1 = OpenOnce(db, id);
            first.push_back(f1.ms);
            f2 = OpenOnce(db, id);
            cached.push_back(f2.ms);
        }
        std::printf("company form, record shown (median of %d)\n", kRuns);
        std::printf("  first opening : %7.1f ms  requests: %d definition + %d record\n", Median(first),
                    f1.definitionRequests, f1.otherRequests);
        std::printf("  from the cache: %7.1f ms  requests: %d definition + %d record\n", Median(cached),
                    f2.definitionRequests, f2.otherRequests);
        if (f2.definitionRequests != 0)
            result = 1;
        DataForm = nullptr;
        CrmCore = nullptr;
        ReleaseCoreGlobals();
    }
    server.stop();
    return result;
}
