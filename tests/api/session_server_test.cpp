// The session copy that a job carries to its worker: its requests and
// translations stay those of the moment it was taken while the GUI thread
// changes the live server object, and ending the session stops them.

#include "ServerFixture.h"

#include "api/CrmDataSet.h"
#include "api/HttpClient.h"

#include <QElapsedTimer>
#include <QThread>

#include <thread>

using borvik::test::Fault;
using borvik::test::LoggedRequest;
using borvik::test::TestServer;

namespace {

// The value of the "query" part of a logged request.
QString queryOf(const LoggedRequest& r)
{
    const QByteArray marker = "name=\"query\"\r\nContent-Type: text/plain\r\n\r\n";
    const qsizetype from = r.body.indexOf(marker);
    if (from < 0)
        return {};
    const qsizetype start = from + marker.size();
    return QString::fromUtf8(r.body.mid(start, r.body.indexOf("\r\n--", start) - start));
}

// Waits until the server has logged `count` requests of the database.
bool waitUntilLogged(const QString& db, int count)
{
    QElapsedTimer t;
    t.start();
    while (TestServer::requests(db).size() < count && t.elapsed() < 20000)
        QThread::msleep(20);
    return TestServer::requests(db).size() >= count;
}

} // namespace

TEST_F(ApiServerTest, AJobKeepsTheSessionItStartedWithWhileTheLiveOneChanges)
{
    api.SetActiveLanguageID(5);
    const TCrmSession copy = api.Session();
    TestServer::clearRequests(db);

    // The worker reads only its copy, while the GUI thread goes on changing
    // the live object: another language, another user.
    QString language, translated, liveQuery;
    std::thread worker([&] {
        const TWorkerScope scope(copy);
        TCrmDataSet ds;
        ds.Query(QStringLiteral("SELECT {lang_id} AS l"));
        language = ds.Step() ? ds.AsString(0) : QStringLiteral("<no row>");
        translated = TranslateText(QString::fromUtf8("Uložiť"));
        liveQuery = CrmApi->QuerySQL(QStringLiteral("SELECT \"x{lang}\" AS a"));
    });
    api.SetActiveLanguageID(2);
    api.UserLogin = QStringLiteral("novak");
    api.UserPassword = QStringLiteral("novak");
    worker.join();

    EXPECT_EQ(language, "5");
    EXPECT_EQ(translated, "Save");
    EXPECT_TRUE(liveQuery.contains("x_lng5")) << liveQuery.toStdString();
    EXPECT_EQ(api.GetText(QString::fromUtf8("Uložiť")), "Uložit");
    // Both requests of the worker went with the copy's credentials.
    int workerRequests = 0;
    for (const LoggedRequest& r : TestServer::requests(db)) {
        if (queryOf(r).contains("crm_lang_text"))
            continue; // the GUI thread's load of the other language
        ++workerRequests;
        EXPECT_EQ(QString(r.headers.value("authorization")), "Basic " + QByteArray("admin:admin").toBase64())
            << queryOf(r).toStdString();
    }
    EXPECT_EQ(workerRequests, 2);

    // A job's scope may be on any thread, the GUI thread too.
    const TWorkerScope scope(copy);
    TCrmDataSet own;
    own.Query(QStringLiteral("SELECT {lang_id} AS l"));
    ASSERT_TRUE(own.Step());
    EXPECT_EQ(own.AsString(0), "5");
}

TEST_F(ApiServerTest, EndingTheSessionStopsItsRequestsAndSendsNoMore)
{
    const TCrmSession first = api.Session();
    // The reply would come half a minute late; the end of the session does
    // not wait for it.
    Fault slow = dropOn(QStringLiteral("querysql/"), 30000);
    TestServer::setFault(db, slow);
    TestServer::clearRequests(db);

    bool failed = false;
    std::thread worker([&] {
        const TWorkerScope scope(first);
        TCrmDataSet ds;
        ds.Query(QStringLiteral("SELECT 1 AS a"));
        failed = ds.Failed();
    });
    ASSERT_TRUE(waitUntilLogged(db, 1));
    EXPECT_FALSE(first.Ended());
    api.EndSession();
    EXPECT_TRUE(first.Ended());
    worker.join();
    EXPECT_TRUE(failed);

    // A request of the ended session, read or write, is never sent.
    Fault none;
    none.count = 0;
    TestServer::setFault(db, none);
    TestServer::clearRequests(db);
    {
        const TWorkerScope scope(first);
        TCrmDataSet late;
        late.Query(QStringLiteral("SELECT 2 AS a"));
        EXPECT_TRUE(late.Failed());
        late.ExecSQL(QStringLiteral("UPDATE crm_company SET name = name WHERE 1 = 0"));
        EXPECT_EQ(late.Status(), "ERROR");
        EXPECT_TRUE(CrmApi->QuerySQL(QStringLiteral("SELECT 3 AS a")).isEmpty());
    }
    EXPECT_TRUE(TestServer::requests(db).isEmpty());

    // The next session's copies work, and the live object went on.
    const TCrmSession next = api.Session();
    EXPECT_FALSE(next.Ended());
    {
        const TWorkerScope scope(next);
        TCrmDataSet ds;
        ds.Query(QStringLiteral("SELECT 4 AS a"));
        ASSERT_TRUE(ds.Step());
        EXPECT_EQ(ds.AsString(0), "4");
    }
    EXPECT_FALSE(api.QuerySQL(QStringLiteral("SELECT 5 AS a")).isEmpty());
}
