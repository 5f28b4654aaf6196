// Transfers that must not take the client with them: replies larger than
// their request may be (declared or only received), a trickle that keeps a
// request alive, and the ways a running request is cancelled (its flag, the
// thread's cancel scope, the program's shutdown).

#include "ServerFixture.h"

#include "api/CrmDataSet.h"
#include "api/HttpClient.h"
#include "platform/Cancellation.h"
#include "support/PeakMemory.h"

#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using borvik::test::Fault;
using borvik::test::TestServer;

namespace {

Fault hostileOn(const QString& endpoint)
{
    Fault f = faultOn(endpoint);
    f.body = QByteArrayLiteral("{\"data\":[");
    return f;
}

} // namespace

TEST_F(ApiServerTest, RowSetClaimingGigabytesIsRefusedAtItsHeaderWithTheRequestNamed)
{
    Fault f = hostileOn(QStringLiteral("querysql/"));
    f.declaredLength = 6LL << 30;
    f.streamBytes = 6LL << 30;
    TestServer::setFault(db, f);
    const borvik::test::TPeakMemory peak;
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(ds.Failed());
    EXPECT_EQ(ds.RowsCount(), 0u);
    EXPECT_EQ(ds.FailureText(),
              QStringLiteral("Odpoveď na požiadavku %1querysql/ je väčšia ako 256 MB.").arg(TestServer::apiUrl(db)));
    EXPECT_LT(peak.AddedMb(), 64);
    // The next query on the same set works again.
    ds.Query(QStringLiteral("SELECT 1 AS one"));
    EXPECT_FALSE(ds.Failed());
    EXPECT_TRUE(ds.FailureText().isEmpty());
    EXPECT_EQ(ds.AsString(0), QStringLiteral("1"));
}

TEST_F(ApiServerTest, ReplyWithoutLengthStopsWhenItPassesTheLimitWhileArriving)
{
    struct Case {
        const char* name;
        const char* endpoint;
        qint64 sent;
        std::function<THttpResult(THttpClient&)> run;
        const char* limitText;
    } cases[] = {
        {"a client's own limit", "querysql/", 8 << 20,
         [this](THttpClient& http) {
             api.SetupHttp(http);
             http.MaxBodyBytes = 1 << 20;
             return http.Post(TestServer::apiUrl(db) + QStringLiteral("querysql/"), "text/plain", "x");
         },
         "1 MB"},
        {"the user information", "getuserinfo/", 20 << 20,
         [this](THttpClient& http) {
             EXPECT_FALSE(api.GetUserInfo(&http));
             return http.LastResult();
         },
         "16 MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fault f = hostileOn(QString::fromLatin1(c.endpoint));
        f.omitLength = true;
        f.streamBytes = c.sent;
        TestServer::setFault(db, f);
        const borvik::test::TPeakMemory peak;
        THttpClient http;
        const THttpResult r = c.run(http);
        EXPECT_FALSE(r.Answered);
        EXPECT_TRUE(r.TooLarge);
        EXPECT_TRUE(r.Body.isEmpty());
        EXPECT_EQ(r.Error, QStringLiteral("Odpoveď na požiadavku %1%2 je väčšia ako %3.")
                               .arg(TestServer::apiUrl(db), QLatin1String(c.endpoint), QLatin1String(c.limitText)));
        EXPECT_LT(peak.AddedMb(), 48);
    }

    // A write whose reply is too large has an unknown outcome, like one
    // without an answer.
    Fault f = hostileOn(QStringLiteral("execsql/"));
    f.omitLength = true;
    f.streamBytes = 20 << 20;
    TestServer::setFault(db, f);
    TCrmDataSet ds;
    ds.ExecSQL(QStringLiteral("DO 1"));
    EXPECT_EQ(ds.Status(), QStringLiteral("ERROR"));
    EXPECT_EQ(ds.WriteOutcome(), TWriteOutcome::Unknown);
}

TEST_F(ApiServerTest, TrickleEndsAtTheLowSpeedLimit)
{
    Fault f = hostileOn(QStringLiteral("querysql/"));
    f.streamBytes = 1 << 20;
    f.trickleMs = 100; // ten bytes a second, every second: never idle
    TestServer::setFault(db, f);
    THttpClient http;
    api.SetupHttp(http);
    http.LowSpeedBytes = 100;
    http.LowSpeedSeconds = 2;
    const THttpResult r = http.Post(TestServer::apiUrl(db) + QStringLiteral("querysql/"), "text/plain", "x");
    EXPECT_FALSE(r.Answered);
    EXPECT_TRUE(r.Stalled);
    EXPECT_EQ(r.Error, QStringLiteral("Prenos %1querysql/ sa zastavil: menej ako 100 bajtov za 2 s.")
                           .arg(TestServer::apiUrl(db)));
}

TEST_F(ApiServerTest, EveryWayOfCancellingEndsARunningRequestPromptly)
{
    struct Case {
        const char* name;
        std::function<void(THttpClient&, std::atomic<bool>&)> arm; // on the requesting thread
        std::function<void(std::atomic<bool>&)> cancel;            // from another thread
    } cases[] = {
        {"the client's flag", [](THttpClient& h, std::atomic<bool>& f) { h.CancelFlag = &f; },
         [](std::atomic<bool>& f) { f = true; }},
        {"the thread's scope", [](THttpClient&, std::atomic<bool>&) {}, [](std::atomic<bool>& f) { f = true; }},
        {"the program's shutdown", [](THttpClient&, std::atomic<bool>&) {},
         [](std::atomic<bool>&) { borvik::RequestShutdown(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a cancel the answer would come after 60 s.
        TestServer::setFault(db, dropOn(QStringLiteral("querysql/"), 60000));
        std::atomic<bool> flag{false};
        THttpClient http;
        c.arm(http, flag);
        const borvik::TCancelScope scope(&flag);
        QElapsedTimer t;
        t.start();
        std::atomic<qint64> cancelledAt{-1};
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            cancelledAt = t.elapsed();
            c.cancel(flag);
        });
        bool answered = true;
        EXPECT_EQ(api.QuerySQL(QStringLiteral("SELECT 1"), 0, 0, &http, &answered), QString());
        const qint64 ended = t.elapsed();
        stopper.join();
        borvik::ResetShutdownForTests();
        EXPECT_FALSE(answered);
        EXPECT_TRUE(http.LastResult().Cancelled);
        EXPECT_EQ(http.LastResult().Error, QString::fromUtf8("Prenos bol zrušený."));
        // Far below the minute the server would have taken; the flags are
        // looked at every 50 ms.
        EXPECT_LT(ended - cancelledAt, 10000);
        Fault clear;
        clear.count = 0;
        TestServer::setFault(db, clear);
    }
}
