// The server object against the test server: what goes on the wire, how
// connections are reused, language placeholders, the user information and
// the decoding of replies, and requests that get no answer.

#include "ServerFixture.h"

#include "api/Cp1250.h"
#include "api/CrmDataSet.h"
#include "api/HttpClient.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

using borvik::test::Fault;
using borvik::test::LoggedRequest;
using borvik::test::TestServer;

namespace {

// Builds one multipart text part. Only the first omits the leading CRLF, so a whole body is its
// parts joined and then "\r\n--boundary--\r\n".
QByteArray textPart(const QByteArray& boundary, const QByteArray& name, const QByteArray& value,
                    bool first)
{
    return QByteArray(first ? "" : "\r\n") + "--" + boundary + "\r\nContent-Disposition: form-data; name=\""
           + name + "\"\r\nContent-Type: text/plain\r\n\r\n" + value;
}

// First row's value of column `name` of a row-set reply.
QString firstValue(const QString& reply, const QString& name)
{
    TCrmDataSet ds;
    ds.JSonParse(reply);
    // "<no row>" separates a reply with no rows from a row holding an empty string.
    return ds.Step() ? ds.AsStringByName(name) : QStringLiteral("<no row>");
}

} // namespace

TEST_F(ApiServerTest, QueryIsFramedByteForByte)
{
    TestServer::clearRequests(db);
    const QString sql = QString::fromUtf8("SELECT \"žltý kôň\" AS v");
    // Asks for rows from start 5 with limit 10, both sent as their own form parts.
    const QString reply = api.QuerySQL(sql, 5, 10);
    ASSERT_FALSE(reply.isEmpty());

    const QList<LoggedRequest> log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 1);
    const LoggedRequest& r = log.first();
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.path, "/" + db + "/api/querysql/");
    const QByteArray contentType = r.headers.value("content-type");
    // Anchored: the header must carry only the boundary, made of eight upper-case hex digits and a
    // fixed suffix.
    const QRegularExpressionMatch m = QRegularExpression(
        "^multipart/form-data; boundary=([0-9A-F]{8}_Synapse_boundary)$").match(QString::fromLatin1(contentType));
    ASSERT_TRUE(m.hasMatch()) << contentType.constData();
    const QByteArray b = m.captured(1).toLatin1();
    // The query part holds the SQL as UTF-8, followed by start and limit, then the closing
    // delimiter.
    const QByteArray expected = textPart(b, "query", sql.toUtf8(), true)
                                + textPart(b, "start", "5", false) + textPart(b, "limit", "10", false) + "\r\n--" + b + "--\r\n";
    EXPECT_EQ(r.body, expected);
    EXPECT_EQ(r.headers.value("user-agent"), api.UserAgent().toUtf8());
    EXPECT_EQ(r.headers.value("authorization"), "Basic " + QByteArray("admin:admin").toBase64());

    // Start 5 of a one-row result: no rows, but the count of the whole result.
    TCrmDataSet ds;
    ds.JSonParse(reply);
    // The one-row result has TotalRowsCount 1, but start 5 returns no rows.
    EXPECT_EQ(ds.TotalRowsCount(), 1u) << reply.toStdString();
    EXPECT_EQ(ds.RowsCount(), 0u) << reply.toStdString();
    EXPECT_EQ(firstValue(api.QuerySQL(sql), "v"), QString::fromUtf8("žltý kôň"));

    // Every request draws its own boundary.
    const QList<LoggedRequest> two = TestServer::requests(db);
    ASSERT_EQ(two.size(), 2);
    // The two requests' Content-Type headers, and so their boundaries, differ.
    EXPECT_NE(two[0].headers.value("content-type"), two[1].headers.value("content-type"));
}

TEST_F(ApiServerTest, ExecAndUserInfoCarryOnePart)
{
    TestServer::clearRequests(db);
    ASSERT_FALSE(api.ExecSQL("UPDATE demo_types SET s_name = s_name WHERE id = 1").isEmpty());
    ASSERT_TRUE(api.GetUserInfo());
    const QList<LoggedRequest> log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 2);
    for (int i = 0; i < 2; ++i) {
        // The boundary is the text after the first '=' in Content-Type.
        const QByteArray b = log[i].headers.value("content-type").split('=').value(1);
        const QByteArray name = i == 0 ? "query" : "client_info";
        const QByteArray value = i == 0 ? "UPDATE demo_types SET s_name = s_name WHERE id = 1"
                                        : api.UserAgent().toUtf8();
        EXPECT_EQ(log[i].body, textPart(b, name, value, true) + "\r\n--" + b + "--\r\n") << i;
    }
    EXPECT_EQ(log[0].path, "/" + db + "/api/execsql/");
    EXPECT_EQ(log[1].path, "/" + db + "/api/getuserinfo/");
}

TEST_F(ApiServerTest, CredentialsTravelInWindows1250)
{
    const QString login = QString::fromUtf8("žofia");
    TestServer::query(db, QString::fromUtf8(
                              "INSERT INTO crm_user (id, login_name, password, full_name, is_admin) VALUES "
                              "('A0000000-0000-4000-8000-0000000000AA', 'žofia', 'kôň', 'Žofia Test', 0)"));
    api.UserLogin = login;
    api.UserPassword = QString::fromUtf8("kôň");
    TestServer::clearRequests(db);
    ASSERT_TRUE(api.GetUserInfo());
    EXPECT_EQ(api.UserID, "A0000000-0000-4000-8000-0000000000AA");
    EXPECT_EQ(api.UserFullName, QString::fromUtf8("Žofia Test"));
    const QList<LoggedRequest> log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 1);
    // The login and password are encoded in Windows-1250, not UTF-8, before Base64.
    EXPECT_EQ(log[0].headers.value("authorization"),
              "Basic " + (Cp1250Encode(login) + ":" + Cp1250Encode(QString::fromUtf8("kôň"))).toBase64());
}

TEST_F(ApiServerTest, OneClientKeepsOneConnection)
{
    QList<LoggedRequest> log;
    // With HTTP/1.0 and with HTTP/1.1 alike, all four requests through one client show the same
    // peer, so they share one connection.
    for (bool http11 : {false, true}) {
        THttpClient http;
        http.Http11 = http11;
        TestServer::clearRequests(db);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(firstValue(api.QuerySQL(QStringLiteral("SELECT %1 AS n").arg(i), 0, 0, &http), "n"),
                      QString::number(i));
        ASSERT_TRUE(api.GetUserInfo(&http));
        log = TestServer::requests(db);
        ASSERT_EQ(log.size(), 4);
        for (const LoggedRequest& r : log)
            EXPECT_EQ(r.peer, log[0].peer) << "HTTP/1.1: " << http11;
    }

    // Without a client each call opens its own connection.
    TestServer::clearRequests(db);
    api.QuerySQL(QStringLiteral("SELECT 1"));
    api.QuerySQL(QStringLiteral("SELECT 2"));
    log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 2);
    // Without a client, the two calls come from different peers.
    EXPECT_NE(log[0].peer, log[1].peer);

    // A row set keeps its own client across its queries.
    TestServer::clearRequests(db);
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT 1 AS a"));
    ds.Query(QStringLiteral("SELECT 2 AS a"));
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsString(0), "2");
    log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].peer, log[1].peer);
}

TEST_F(ApiServerTest, LanguagePlaceholders)
{
    // {lang} becomes "" for language 1 and "_lng5" for language 5, and {lang_id} becomes the
    // number. The upper-case {LANG} is left as it is.
    const QString sql = QStringLiteral("SELECT \"x{lang}\" AS a, {lang_id} AS b, \"{LANG}\" AS c");
    struct Case { int lang; const char* a; const char* b; };
    for (const Case& c : {Case{1, "x", "1"}, Case{5, "x_lng5", "5"}}) {
        api.SetActiveLanguageID(c.lang);
        TestServer::clearRequests(db);
        TCrmDataSet ds;
        ds.Query(sql);
        ASSERT_TRUE(ds.Step()) << c.lang;
        EXPECT_EQ(ds.AsStringByName("a"), c.a) << c.lang;
        EXPECT_EQ(ds.AsStringByName("b"), c.b) << c.lang;
        EXPECT_EQ(ds.AsStringByName("c"), "{LANG}") << c.lang;
    }
    // ExecSQL sends its statement as it is.
    TestServer::clearRequests(db);
    api.ExecSQL(QStringLiteral("SELECT \"{lang}\""));
    const QList<LoggedRequest> log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].body.contains("SELECT \"{lang}\"")) << log[0].body.constData();

    // Empty statements send nothing.
    TestServer::clearRequests(db);
    // An empty statement returns "" at once with no request logged.
    EXPECT_EQ(api.QuerySQL(QString()), "");
    EXPECT_EQ(api.ExecSQL(QString()), "");
    EXPECT_TRUE(TestServer::requests(db).isEmpty());
}

TEST_F(ApiServerTest, RealLoginsOfDemoUsers)
{
    ASSERT_TRUE(api.GetUserInfo());
    EXPECT_EQ(api.UserID, "A0000000-0000-4000-8000-000000000001");
    EXPECT_TRUE(api.IsAdmin);
    EXPECT_EQ(api.UserFullName, QString::fromUtf8("Administrátor Systému"));
    EXPECT_EQ(api.UserShortcut, "ADM");
    EXPECT_EQ(api.UserCompanyName, "Borvik Demo s.r.o.");
    EXPECT_EQ(api.CalendarWorkDays, 5);
    EXPECT_TRUE(api.WorkPlaceXML.contains("<workplace>"));
    EXPECT_EQ(api.UserIP, "127.0.0.1");

    // A second object with its own credentials on the same URL gets Novák's own data, not the
    // administrator's.
    TCrmApi other;
    other.SetApiURL(api.ApiURL());
    other.UserLogin = QStringLiteral("novak");
    other.UserPassword = QStringLiteral("novak");
    ASSERT_TRUE(other.GetUserInfo());
    EXPECT_EQ(other.UserID, "A0000000-0000-4000-8000-000000000002");
    EXPECT_FALSE(other.IsAdmin);
    EXPECT_EQ(other.UserFullName, QString::fromUtf8("Ján Novák"));
}

TEST_F(ApiServerTest, WrongLoginAnd404And500)
{
    api.UserID = QStringLiteral("before");
    api.UserPassword = QStringLiteral("wrong");
    // A wrong password makes the server answer 404: false, and UserID keeps its old value.
    EXPECT_FALSE(api.GetUserInfo()); // the server answers 404
    EXPECT_EQ(api.UserID, "before");

    TestServer::setWrongLoginMode(db, 200); // "{}" instead
    // A 200 with "{}" counts as an answer and clears UserID.
    EXPECT_TRUE(api.GetUserInfo());
    EXPECT_EQ(api.UserID, "");

    api.UserPassword = QStringLiteral("admin");
    api.UserID = QStringLiteral("before");
    TestServer::setFault(db, faultOn("getuserinfo/", 500, "{}"));
    // A 500 still applies its body: UserID clears, IsAdmin is false, and CalendarWorkDays falls
    // back to 5.
    EXPECT_TRUE(api.GetUserInfo());
    EXPECT_EQ(api.UserID, "");
    EXPECT_FALSE(api.IsAdmin);
    EXPECT_EQ(api.CalendarWorkDays, 5);

    api.UserID = QStringLiteral("before");
    TestServer::setFault(db, faultOn("getuserinfo/", 404, R"({"userID":"x"})"));
    // A 404 applies nothing, even a body that carries a userID.
    EXPECT_FALSE(api.GetUserInfo());
    EXPECT_EQ(api.UserID, "before");
}

TEST_F(ApiServerTest, UserInfoKeyRules)
{
    struct Case { QByteArray body; bool admin; int days; int latest; QString userID; };
    // isAdmin is true only for 1 or "1". calendarWorkDays keeps 3 and "7" but gives 5 for 1, "x"
    // or a missing key. appLatestVersion takes a number or a numeric string, else 0. A numeric
    // userID becomes text and null becomes "". An HTML body still returns true with the defaults.
    const Case cases[] = {
        {R"({"userID":"u","isAdmin":"1","calendarWorkDays":1})", true, 5, 0, "u"},
        {R"({"userID":"u","isAdmin":1,"calendarWorkDays":"7"})", true, 7, 0, "u"},
        {R"({"userID":"u","isAdmin":"true","calendarWorkDays":3})", false, 3, 0, "u"},
        {R"({"userID":"u","isAdmin":true})", false, 5, 0, "u"},
        {R"({"userID":12,"isAdmin":"0","calendarWorkDays":"x","appLatestVersion":"12"})", false, 5, 12, "12"},
        {R"({"appLatestVersion":"x"})", false, 5, 0, ""},
        {R"({"appLatestVersion":31,"userID":null})", false, 5, 31, ""},
        {"<html>Error</html>", false, 5, 0, ""},
    };
    for (const Case& c : cases) {
        TestServer::setFault(db, faultOn("getuserinfo/", 0, c.body));
        // Preset to the opposite value, so each case proves the reply set it.
        api.IsAdmin = !c.admin;
        ASSERT_TRUE(api.GetUserInfo()) << c.body.constData();
        EXPECT_EQ(api.IsAdmin, c.admin) << c.body.constData();
        EXPECT_EQ(api.CalendarWorkDays, c.days) << c.body.constData();
        EXPECT_EQ(api.LatestVersionBuild, c.latest) << c.body.constData();
        EXPECT_EQ(api.UserID, c.userID) << c.body.constData();
        EXPECT_EQ(api.UserCompanyName, "") << c.body.constData();
    }
}

TEST_F(ApiServerTest, RepliesDecodeByByteOrderMarkOrWindows1250)
{
    const QString sql = QString::fromUtf8("SELECT \"Žltý kôň úpěl\" AS v");
    using E = Fault::Encoding;
    for (E e : {E::Normal, E::Utf8Bom, E::Utf16LeBom, E::Cp1250}) {
        Fault f = faultOn("querysql/");
        f.encoding = e;
        TestServer::setFault(db, f);
        const QString reply = api.QuerySQL(sql);
        // Whatever the reply's encoding, the text comes back whole, ending in "}\r\n", with the
        // accented value intact.
        EXPECT_TRUE(reply.endsWith("}\r\n")) << int(e);
        EXPECT_EQ(firstValue(reply, "v"), QString::fromUtf8("Žltý kôň úpěl")) << int(e);
    }
}

TEST_F(ApiServerTest, NoAnswerIsEmptyTextAndFalse)
{
    // A dropped connection.
    TestServer::setFault(db, dropOn("querysql/"));
    // Preset to true, so the call must write false.
    bool answered = true;
    EXPECT_EQ(api.QuerySQL(QStringLiteral("SELECT 1"), 0, 0, nullptr, &answered), "");
    EXPECT_FALSE(answered);
    TestServer::setFault(db, dropOn("getuserinfo/"));
    api.UserID = QStringLiteral("before");
    EXPECT_FALSE(api.GetUserInfo());
    EXPECT_EQ(api.UserID, "before");

    // A reply slower than the time-out.
    api.SetNetworkTimeoutMs(400);
    TestServer::setFault(db, dropOn("execsql/", 4000));
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(api.ExecSQL(QStringLiteral("SELECT 1")), "");
    // The 400 ms time-out ends the call long before the 4000 ms the server would wait.
    EXPECT_LT(t.elapsed(), 3000);

    // Nobody listening.
    api.SetApiURL(QStringLiteral("https://127.0.0.1:1/") + db + "/api/");
    EXPECT_EQ(api.QuerySQL(QStringLiteral("SELECT 1"), 0, 0, nullptr, &answered), "");
    EXPECT_FALSE(answered);
    EXPECT_FALSE(api.GetUserInfo());
}

TEST_F(ApiServerTest, CertificateIsAlwaysVerified)
{
    // A client that trusts the CA leaves a TLS session the process's clients
    // share; one that does not trust it must not get in by resuming it.
    THttpClient trusted;
    EXPECT_EQ(firstValue(api.QuerySQL(QStringLiteral("SELECT 6 AS n"), 0, 0, &trusted), "n"), "6");

    // Without the test server's CA the TLS handshake fails: no answer.
    qunsetenv("BORVIK_CA_FILE");
    THttpClient http;
    EXPECT_EQ(api.QuerySQL(QStringLiteral("SELECT 1"), 0, 0, &http), "");
    EXPECT_FALSE(http.LastResult().Answered);
    EXPECT_FALSE(http.LastResult().Error.isEmpty());
    // The same client works once it trusts the CA.
    http.ExtraCaFile = TestServer::caFile();
    EXPECT_EQ(firstValue(api.QuerySQL(QStringLiteral("SELECT 7 AS n"), 0, 0, &http), "n"), "7");
    // And a new one that trusts only the system's CAs still fails after it.
    THttpClient stranger;
    // A new client without the CA is still refused after trusted clients have connected.
    EXPECT_EQ(api.QuerySQL(QStringLiteral("SELECT 8"), 0, 0, &stranger), "");
    EXPECT_FALSE(stranger.LastResult().Answered);
}
