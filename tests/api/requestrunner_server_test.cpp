// A window's requests off the GUI thread, against the test server: the job
// asks on the session it started with, answers come back on the GUI thread
// for the current job only, a read is cut and a write is not.

#include "ServerFixture.h"

#include "api/CrmDataSet.h"
#include "api/RequestRunner.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

using borvik::test::Fault;
using borvik::test::TestServer;

namespace {

// Late answers to the next `count` requests of the endpoint.
Fault lateOn(const QString& endpoint, int delayMs, int count = 1)
{
    Fault f = dropOn(endpoint, delayMs);
    f.count = count;
    return f;
}

QString companyName(const QString& id)
{
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT name FROM crm_company WHERE id = \"%1\"").arg(id));
    return ds.Step() ? ds.AsString(0) : QStringLiteral("(none)");
}

bool waitIdle(const TRequestRunner& runner, int ms = 30000)
{
    return QTest::qWaitFor([&] { return !runner.Busy(); }, ms);
}

bool waitWorkersEnded(int ms = 30000)
{
    return QTest::qWaitFor([] { return TRequestRunner::RunningWorkers() == 0; }, ms);
}

const QString Company = QStringLiteral("C0000000-0000-4000-8000-000000000001");

} // namespace

class RequestRunnerServer : public ApiServerTest {};

TEST_F(RequestRunnerServer, AReadAsksOnTheSessionItStartedWithAndAnswersOnTheGuiThread)
{
    const QString expected = companyName(Company);
    ASSERT_NE(expected, QStringLiteral("(none)"));
    TRequestRunner runner;
    QSignalSpy busy(&runner, &TRequestRunner::BusyChanged);
    QString name;
    QThread* workThread = nullptr;
    QThread* doneThread = nullptr;
    runner.Read(
        [&workThread] {
            workThread = QThread::currentThread();
            return companyName(Company);
        },
        [&](QString& answer) {
            name = answer;
            doneThread = QThread::currentThread();
        });
    EXPECT_TRUE(runner.Busy());
    // The session is replaced before the worker asks: it keeps its copy.
    TCrmApi other;
    other.SetApiURL(QStringLiteral("https://127.0.0.1:1/nowhere/api/"));
    ScopedCrmApi replaced(&other);
    ASSERT_TRUE(waitIdle(runner));
    EXPECT_EQ(name, expected);
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(workThread, QThread::currentThread());
    ASSERT_EQ(busy.size(), 2);
    EXPECT_TRUE(busy[0][0].toBool());
    EXPECT_FALSE(busy[1][0].toBool());
}

TEST_F(RequestRunnerServer, ALaterReadReplacesARunningOneAndCancelDropsTheAnswer)
{
    TRequestRunner runner;
    QStringList answers;
    // The first answer is held back for long: the replaced read is cut,
    // its worker ends long before the answer would have come.
    TestServer::setFault(db, lateOn(QStringLiteral("querysql/"), 60000));
    runner.Read([] { return companyName(Company); }, [&](QString&) { answers << QStringLiteral("old"); });
    QTest::qWait(300); // the first request is on its way
    runner.Read([] { return QStringLiteral("new"); }, [&](QString& a) { answers << a; });
    ASSERT_TRUE(waitIdle(runner));
    EXPECT_EQ(answers, QStringList{QStringLiteral("new")});
    EXPECT_TRUE(waitWorkersEnded(30000));

    TestServer::setFault(db, lateOn(QStringLiteral("querysql/"), 60000));
    runner.Read([] { return companyName(Company); }, [&](QString&) { answers << QStringLiteral("cancelled"); });
    QSignalSpy busy(&runner, &TRequestRunner::BusyChanged);
    EXPECT_TRUE(runner.Cancel());
    EXPECT_FALSE(runner.Busy());
    ASSERT_EQ(busy.size(), 1);
    EXPECT_TRUE(waitWorkersEnded(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers, QStringList{QStringLiteral("new")});
}

TEST_F(RequestRunnerServer, AJobOfAnEndedSessionIsCutAndAnswersNothing)
{
    // A new login ends the session while a read of it waits for an answer
    // held back for a minute: the read is cut, answers nothing, and a job
    // started afterwards runs on the next session.
    TRequestRunner runner;
    QStringList answers;
    TestServer::setFault(db, lateOn(QStringLiteral("querysql/"), 60000));
    TestServer::clearRequests(db);
    runner.Read([] { return companyName(Company); }, [&](QString&) { answers << QStringLiteral("old session"); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TestServer::requests(db).isEmpty(); }, 30000));
    api.EndSession();
    ASSERT_TRUE(waitIdle(runner));
    EXPECT_TRUE(waitWorkersEnded(30000));
    EXPECT_TRUE(answers.isEmpty());

    runner.Read([] { return companyName(Company); }, [&](QString& a) { answers << a; });
    ASSERT_TRUE(waitIdle(runner));
    EXPECT_EQ(answers, QStringList{companyName(Company)});
}

TEST_F(RequestRunnerServer, AWriteIsNotCutAndTheJobsAfterItWaitForItsAnswer)
{
    TRequestRunner runner;
    QStringList order;
    TestServer::setFault(db, lateOn(QStringLiteral("execsql/"), 1500));
    runner.Write(
        [] {
            TCrmDataSet ds;
            ds.ExecSQL(QStringLiteral("UPDATE crm_company SET name = \"Zapísané\" WHERE id = \"%1\"").arg(Company));
            return ds.Status();
        },
        [&](QString& status) { order << QStringLiteral("write ") + status; });
    EXPECT_TRUE(runner.Writing());
    // Esc and close do not cut it.
    EXPECT_FALSE(runner.Cancel());
    EXPECT_TRUE(runner.Busy());
    // A job started meanwhile waits; a later one takes its place.
    runner.Read([] { return QStringLiteral("replaced"); }, [&](QString& a) { order << a; });
    runner.Read([] { return companyName(Company); }, [&](QString& a) { order << QStringLiteral("read ") + a; });
    ASSERT_TRUE(waitIdle(runner));
    EXPECT_EQ(order, QStringList({QStringLiteral("write OK"), QStringLiteral("read Zapísané")}));
}

TEST_F(RequestRunnerServer, AFreedRunnerDropsItsAnswersAndStopAllCutsWritesToo)
{
    bool answered = false;
    auto runner = std::make_unique<TRequestRunner>();
    TestServer::setFault(db, lateOn(QStringLiteral("querysql/"), 60000));
    runner->Read([] { return companyName(Company); }, [&](QString&) { answered = true; });
    QTest::qWait(200);
    runner.reset();
    EXPECT_TRUE(waitWorkersEnded(30000));
    QCoreApplication::processEvents();
    EXPECT_FALSE(answered);

    // The program's end: a write waiting for a late answer is cut as well,
    // and counts as one whose outcome is unknown.
    TestServer::setFault(db, lateOn(QStringLiteral("execsql/"), 60000));
    runner = std::make_unique<TRequestRunner>();
    TWriteOutcome outcome = TWriteOutcome::Done;
    runner->Write(
        [] {
            TCrmDataSet ds;
            ds.ExecSQL(QStringLiteral("UPDATE crm_company SET phone = \"1\" WHERE id = \"%1\"").arg(Company));
            return ds.WriteOutcome();
        },
        [&](TWriteOutcome& o) { outcome = o; });
    QTest::qWait(200);
    TRequestRunner::StopAll();
    EXPECT_EQ(TRequestRunner::RunningWorkers(), 0);
    EXPECT_TRUE(waitIdle(*runner));
    EXPECT_EQ(outcome, TWriteOutcome::Unknown);
}
