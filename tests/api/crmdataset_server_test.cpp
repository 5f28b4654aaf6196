// Row sets against the real database: every column type in pages, writes
// with their status and last ID, and failures told apart from empty results.

#include "ServerFixture.h"

#include "api/CrmDataSet.h"
#include "api/HttpClient.h"
#include "support/WriteFaults.h"

#include <QElapsedTimer>

#include <QJsonArray>
#include <QJsonObject>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using borvik::test::Fault;
using borvik::test::TestServer;

TEST_F(ApiServerTest, EveryColumnTypeInPagesOfHundred)
{
    const QString sql = QStringLiteral(
        "SELECT id, n_int, n_big, n_dec, n_double, d_date, d_datetime, t_text, s_name "
        "FROM demo_types ORDER BY id");
    const QJsonArray expected = TestServer::query(db, sql);
    ASSERT_EQ(expected.size(), 250);

    TCrmDataSet ds;
    ds.SetLimit(100);
    const TCrmDataFieldType types[] = {dftInteger, dftInteger, dftInteger, dftFloat, dftFloat,
                                       dftDate, dftDateTime, dftString, dftString};
    int row = 0;
    int nulls = 0;
    for (int start : {0, 100, 200}) {
        ds.SetStart(start).Query(sql);
        ASSERT_FALSE(ds.Failed()) << start;
        EXPECT_EQ(ds.TotalRowsCount(), 250u);
        EXPECT_EQ(ds.RowsCount(), start == 200 ? 50u : 100u);
        ASSERT_EQ(ds.FieldCount(), 9);
        for (int i = 0; i < 9; ++i)
            EXPECT_EQ(ds.FieldType(i), types[i]) << ds.GetField(i)->Name().toStdString();
        while (ds.Step()) {
            const QJsonObject want = expected[row].toObject();
            for (int i = 0; i < ds.FieldCount(); ++i) {
                const QString name = ds.GetField(i)->Name();
                const QJsonValue v = want.value(name);
                EXPECT_EQ(ds.IsNull(i), v.isNull()) << row << " " << name.toStdString();
                EXPECT_EQ(ds.AsString(i), v.toString()) << row << " " << name.toStdString();
                nulls += v.isNull();
            }
            EXPECT_EQ(ds.AsInteger(0), row + 1);
            if (!want.value("d_date").isNull()) {
                const QString d = want.value("d_date").toString();
                EXPECT_EQ(ds.AsHumanStringByName("d_date"), d.mid(8, 2) + "." + d.mid(5, 2) + "." + d.left(4));
            }
            ++row;
        }
    }
    EXPECT_EQ(row, 250);
    EXPECT_GT(nulls, 0);
}

TEST_F(ApiServerTest, WritesReportStatusTextAndLastID)
{
    TCrmDataSet ds;
    ds.ExecSQL(QString::fromUtf8("INSERT INTO demo_types (s_name) VALUES (\"Nový ťah\")"));
    EXPECT_EQ(ds.Status(), "OK");
    EXPECT_EQ(ds.StatusText(), "");
    const QJsonArray max = TestServer::query(db, "SELECT MAX(id) AS m, s_name FROM demo_types WHERE id = (SELECT MAX(id) FROM demo_types)");
    EXPECT_EQ(QString::number(ds.LastID()), max[0].toObject().value("m").toString());
    EXPECT_EQ(ds.LastID(), 251);
    EXPECT_EQ(max[0].toObject().value("s_name").toString(), QString::fromUtf8("Nový ťah"));

    ds.ExecSQL(QStringLiteral("INSERT INTO no_such_table (a) VALUES (1)"));
    EXPECT_EQ(ds.Status(), "ERROR");
    EXPECT_TRUE(ds.StatusText().contains("no_such_table")) << ds.StatusText().toStdString();
    EXPECT_EQ(ds.LastID(), 0);

    // No answer: "ERROR" with empty text; the last ID stays.
    ds.SetLastID(9);
    TestServer::setFault(db, dropOn("execsql/"));
    ds.ExecSQL(QStringLiteral("UPDATE demo_types SET n_int = 1 WHERE id = 1"));
    EXPECT_EQ(ds.Status(), "ERROR");
    EXPECT_EQ(ds.StatusText(), "");
    EXPECT_EQ(ds.LastID(), 9);
    // An answer that is not JSON counts as none.
    TestServer::setFault(db, faultOn("execsql/", 502, "<html>Bad gateway</html>"));
    ds.ExecSQL(QStringLiteral("UPDATE demo_types SET n_int = 1 WHERE id = 1"));
    EXPECT_EQ(ds.Status(), "ERROR");
    EXPECT_EQ(ds.LastID(), 9);
}

// The write result tells a refusal (the server answered that it did not do
// the write) from an unknown outcome (no answer, or no write result in it),
// whatever the server did with the statement.
TEST_F(ApiServerTest, WriteOutcomeTellsARefusalFromALostAnswer)
{
    api.SetNetworkTimeoutMs(borvik::test::kShortTimeoutMs);
    TCrmDataSet ds;
    ds.ExecSQL(QStringLiteral("UPDATE demo_types SET n_int = 5 WHERE id = 1"));
    EXPECT_EQ(ds.WriteOutcome(), TWriteOutcome::Done);
    ds.ExecSQL(QStringLiteral("INSERT INTO no_such_table (a) VALUES (1)"));
    EXPECT_EQ(ds.WriteOutcome(), TWriteOutcome::Refused);
    int n = 100;
    for (const borvik::test::WriteFault& w : borvik::test::WriteFaults()) {
        SCOPED_TRACE(w.name);
        ++n;
        TestServer::setFault(db, w.fault);
        ds.ExecSQL(QStringLiteral("UPDATE demo_types SET n_int = %1 WHERE id = 1").arg(n));
        EXPECT_EQ(ds.WriteOutcome(), w.outcome);
        EXPECT_EQ(ds.Status(), w.outcome == TWriteOutcome::Refused ? "ERROR" : ds.Status());
        EXPECT_NE(ds.Status(), "OK");
        const QJsonArray row = TestServer::query(db, "SELECT n_int FROM demo_types WHERE id = 1");
        EXPECT_EQ(row[0].toObject().value("n_int").toString() == QString::number(n), w.executed);
    }
}

TEST_F(ApiServerTest, FailedQueriesAreToldApartFromEmptyResults)
{
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT id, s_name FROM demo_types WHERE 1 = 0"));
    EXPECT_FALSE(ds.Failed());
    EXPECT_EQ(ds.FieldCount(), 2);
    EXPECT_FALSE(ds.Step());

    ds.Query(QStringLiteral("SELECT nothing FROM no_such_table"));
    EXPECT_TRUE(ds.Failed());
    EXPECT_FALSE(ds.Step());
    EXPECT_TRUE(ds.JSONData().contains("ERROR"));

    // A fresh set: on a kept-alive connection the HTTP layer resends a read
    // once when the server dropped the connection without any answer.
    TCrmDataSet dropped;
    TestServer::setFault(db, dropOn("querysql/"));
    dropped.Query(QStringLiteral("SELECT 1 AS a"));
    EXPECT_TRUE(dropped.Failed());
    EXPECT_EQ(dropped.JSONData(), "");

    TestServer::setFault(db, faultOn("querysql/", 500, "Internal error"));
    ds.Query(QStringLiteral("SELECT 1 AS a"));
    EXPECT_TRUE(ds.Failed());
    EXPECT_EQ(ds.JSONData(), "Internal error\r\n");

    ds.Query(QStringLiteral("SELECT 1 AS a"));
    EXPECT_FALSE(ds.Failed());
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsInteger(0), 1);
}

TEST_F(ApiServerTest, SetsOnSeveralThreadsRunAtOnce)
{
    // Each worker has its own set (and so its own connection) and only
    // reads the shared server object.
    constexpr int kThreads = 4;
    std::vector<std::thread> workers;
    std::vector<QString> sums(kThreads);
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([t, &sums] {
            TCrmDataSet ds;
            ds.SetLimit(50);
            qint64 sum = 0;
            for (int start = 0; start < 250; start += 50) {
                ds.SetStart(start).Query(
                    QStringLiteral("SELECT id, %1 AS worker FROM demo_types ORDER BY id").arg(t));
                while (ds.Step())
                    sum += ds.AsInteger(0) + 1000 * (ds.AsInteger(1) - t);
            }
            sums[size_t(t)] = QString::number(sum);
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (const QString& s : sums)
        EXPECT_EQ(s, QString::number(250 * 251 / 2));
}

TEST_F(ApiServerTest, CancelFlagStopsARunningRequest)
{
    THttpClient http;
    std::atomic<bool> cancel{false};
    http.CancelFlag = &cancel;
    TestServer::setFault(db, dropOn("querysql/", 5000));
    QElapsedTimer t;
    t.start();
    std::thread stopper([&cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        cancel = true;
    });
    bool answered = true;
    EXPECT_EQ(api.QuerySQL(QStringLiteral("SELECT 1"), 0, 0, &http, &answered), "");
    stopper.join();
    EXPECT_FALSE(answered);
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(http.LastResult().Error, QString::fromUtf8("Prenos bol zrušený."));

    // A progress handler that says stop aborts the same way.
    THttpClient other;
    other.OnProgress = [](qint64, qint64) { return false; };
    TestServer::setFault(db, dropOn("querysql/", 5000));
    t.restart();
    EXPECT_EQ(api.QuerySQL(QStringLiteral("SELECT 1"), 0, 0, &other, &answered), "");
    EXPECT_FALSE(answered);
    EXPECT_LT(t.elapsed(), 3000);
}
