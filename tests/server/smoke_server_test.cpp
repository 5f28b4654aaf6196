// The test server itself: the replies the client relies on, and the
// fault and log machinery the client's own tests build on.

#include "support/TestServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using borvik::test::Fault;
using borvik::test::TestServer;

namespace {

struct Reply {
    bool answered = false;
    long status = 0;
    QByteArray body;
};

size_t collect(char* data, size_t size, size_t n, void* out)
{
    static_cast<QByteArray*>(out)->append(data, qsizetype(size * n));
    return size * n;
}

// Posts the parts framed as the client frames them, on `curl` when given
// (to share one connection), else on a new handle.
Reply post(const QString& db, const char* endpoint, const QList<std::pair<QByteArray, QByteArray>>& parts,
           const char* user = "admin", const char* password = "admin", CURL* shared = nullptr)
{
    const QByteArray b = "0A1B2C3D_Synapse_boundary";
    QByteArray body;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        body += (i ? "\r\n--" : "--") + b + "\r\nContent-Disposition: form-data; name=\"" + parts[i].first
                + "\"\r\nContent-Type: text/plain\r\n\r\n" + parts[i].second;
    }
    body += "\r\n--" + b + "--\r\n";
    Reply r;
    CURL* curl = shared ? shared : curl_easy_init();
    const QByteArray url = (TestServer::apiUrl(db) + QLatin1String(endpoint)).toUtf8();
    const QByteArray ca = TestServer::caFile().toLocal8Bit();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user);
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    curl_slist* headers = curl_slist_append(nullptr, ("Content-Type: multipart/form-data; boundary=" + b).constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    r.answered = curl_easy_perform(curl) == CURLE_OK;
    if (r.answered)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    curl_slist_free_all(headers);
    if (!shared)
        curl_easy_cleanup(curl);
    return r;
}

Reply query(const QString& db, const QByteArray& sql, int start = 0, int limit = 0)
{
    return post(db, "querysql/", {{"query", sql}, {"start", QByteArray::number(start)}, {"limit", QByteArray::number(limit)}});
}

QJsonObject json(const Reply& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

bool isAscii(const QByteArray& bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (unsigned char)c < 0x80; });
}

class TestServerSmoke : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = TestServer::newDatabase(QStringLiteral("smoke"));
        ASSERT_FALSE(db.isEmpty());
    }
    QString db;
};

TEST_F(TestServerSmoke, UserInformationAndWrongLogins)
{
    const Reply ok = post(db, "getuserinfo/", {{"client_info", "Mozilla/4.0 (compatible; CRM Borvik v1.0.0.1)"}},
                          "kovacova", "kovacova");
    ASSERT_EQ(ok.status, 200) << ok.body.constData();
    const QJsonObject u = json(ok);
    EXPECT_EQ(u["userID"].toString(), "A0000000-0000-4000-8000-000000000003");
    EXPECT_EQ(u["userFullName"].toString(), QString::fromUtf8("Mária Kováčová"));
    EXPECT_EQ(u["isAdmin"].toString(), "0");
    EXPECT_EQ(u["userIP"].toString(), "127.0.0.1");
    EXPECT_EQ(u["userCompanyName"].toString(), "Borvik Demo s.r.o.");
    EXPECT_TRUE(u["workplaceXML"].toString().contains("<workplace>"));
    EXPECT_TRUE(isAscii(ok.body));

    EXPECT_EQ(post(db, "getuserinfo/", {{"client_info", "x"}}, "admin", "ADMIN").status, 404);
    EXPECT_EQ(post(db, "getuserinfo/", {{"client_info", "x"}}, "neaktivny", "neaktivny").status, 404);
    EXPECT_EQ(post(db, "querysql/", {{"query", "SELECT 1"}}, "admin", "wrong").status, 401);
    TestServer::setWrongLoginMode(db, 200);
    const Reply empty = post(db, "getuserinfo/", {{"client_info", "x"}}, "admin", "wrong");
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "{}");
}

TEST_F(TestServerSmoke, RowSetsPageTypeAndEscape)
{
    const Reply page = query(db, "SELECT id, n_int, n_dec, d_date, d_datetime, t_text, b_blob FROM demo_types ORDER BY id DESC",
                             10, 5);
    ASSERT_EQ(page.status, 200);
    const QJsonObject o = json(page);
    EXPECT_EQ(o["rowsCount"].toInt(), 250);
    const QJsonArray data = o["data"].toArray();
    ASSERT_EQ(data.size(), 5);
    EXPECT_EQ(data[0].toObject()["id"].toString(), "240");
    EXPECT_TRUE(data[0].toObject()["n_int"].isNull()); // every tenth n_int is NULL
    QStringList types;
    for (const QJsonValue& h : o["header"].toArray())
        types << h.toObject()["type"].toString();
    EXPECT_EQ(types, QStringList({"int", "int", "real", "date", "datetime", "string", "blob"}));

    // Start past the end, and a query that pages itself.
    EXPECT_EQ(json(query(db, "SELECT * FROM demo_types", 300, 100))["data"].toArray().size(), 0);
    EXPECT_EQ(json(query(db, "SELECT id FROM demo_types ORDER BY id LIMIT 7"))["rowsCount"].toInt(), 7);

    // Non-ASCII text only as \u escapes, beyond the BMP as a surrogate pair.
    const Reply text = query(db, "SELECT name FROM crm_company WHERE id = 'C0000000-0000-4000-8000-000000000906'");
    EXPECT_TRUE(isAscii(text.body));
    EXPECT_TRUE(text.body.contains("\\ud83c\\udf37")) << text.body.constData();
    EXPECT_EQ(json(text)["data"].toArray()[0].toObject()["name"].toString(), QString::fromUtf8("Kvetinárstvo 🌷 Ružena"));

    const QJsonObject error = json(query(db, "SELECT nope FROM crm_company"));
    EXPECT_EQ(error["result"].toString(), "ERROR");
    EXPECT_TRUE(error["resultText"].toString().contains("nope"));
    EXPECT_FALSE(error.contains("data"));
}

TEST_F(TestServerSmoke, WritesLandInTheOwnCopyOnly)
{
    const QJsonObject ok = json(post(db, "execsql/", {{"query", QString::fromUtf8(
        "INSERT INTO crm_lang_text (language_id, s, t) VALUES (2, \"Žltý \\\"kôň\\\"\", 'x'); "
        "UPDATE crm_company SET city = 'Levoča' WHERE id = 'C0000000-0000-4000-8000-000000000001'").toUtf8()}}));
    EXPECT_EQ(ok["result"].toString(), "OK");
    const QJsonArray rows = TestServer::query(db, QStringLiteral("SELECT id, s FROM crm_lang_text WHERE t = 'x'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(QString::number(ok["lastID"].toInt()), rows[0].toObject()["id"].toString());
    EXPECT_EQ(rows[0].toObject()["s"].toString(), QString::fromUtf8("Žltý \"kôň\""));

    const QJsonObject failed = json(post(db, "execsql/", {{"query", "INSERT INTO no_such_table VALUES (1)"}}));
    EXPECT_EQ(failed["result"].toString(), "ERROR");
    EXPECT_TRUE(failed["resultText"].toString().contains("no_such_table"));
    EXPECT_EQ(failed["lastID"].toInt(), 0);

    EXPECT_EQ(TestServer::query(QStringLiteral("demo"),
                                QStringLiteral("SELECT city FROM crm_company WHERE id = 'C0000000-0000-4000-8000-000000000001'"))[0]
                  .toObject()["city"].toString(),
              QString::fromUtf8("Košice"));
}

TEST_F(TestServerSmoke, FaultsApplyToTheirEndpointAndCount)
{
    Fault status;
    status.endpoint = "querysql/";
    status.status = 500;
    status.body = "<html>down</html>";
    TestServer::setFault(db, status);
    Fault drop;
    drop.endpoint = "execsql/";
    drop.count = 2;
    drop.drop = true;
    TestServer::setFault(db, drop);

    EXPECT_EQ(post(db, "execsql/", {{"query", "DO 1"}}).answered, false);
    const Reply r = query(db, "SELECT 1");
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "<html>down</html>");
    EXPECT_EQ(query(db, "SELECT 1").status, 200);
    EXPECT_EQ(post(db, "execsql/", {{"query", "DO 1"}}).answered, false);
    EXPECT_TRUE(post(db, "execsql/", {{"query", "DO 1"}}).answered);

    struct Case { Fault::Encoding encoding; QByteArray prefix; };
    const QString city = QString::fromUtf8("Košice");
    for (const Case& c : {Case{Fault::Encoding::Utf8Bom, "\xEF\xBB\xBF{"}, Case{Fault::Encoding::Utf16LeBom, "\xFF\xFE{\0"},
                          Case{Fault::Encoding::Cp1250, "{"}}) {
        Fault f;
        f.encoding = c.encoding;
        TestServer::setFault(db, f);
        const Reply e = query(db, "SELECT 'Košice' AS c");
        EXPECT_TRUE(e.body.startsWith(c.prefix)) << int(c.encoding);
        const QByteArray expected = c.encoding == Fault::Encoding::Utf8Bom ? city.toUtf8()
            : c.encoding == Fault::Encoding::Cp1250                      ? QByteArray("Ko\x9a" "ice")
                                                                         : QByteArray();
        if (!expected.isEmpty()) {
            EXPECT_TRUE(e.body.contains(expected)) << int(c.encoding) << e.body.toHex().constData();
        }
    }
}

TEST_F(TestServerSmoke, LogKeepsRawRequestsAndConnections)
{
    CURL* shared = curl_easy_init();
    post(db, "querysql/", {{"query", QString::fromUtf8("SELECT 'ä'").toUtf8()}}, "admin", "admin", shared);
    post(db, "execsql/", {{"query", "DO 1"}}, "admin", "admin", shared);
    curl_easy_cleanup(shared);
    post(db, "nosuch/", {{"a", "b"}});

    const auto log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 3);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/" + db + "/api/querysql/");
    EXPECT_TRUE(log[0].body.contains(QString::fromUtf8("SELECT 'ä'").toUtf8()));
    EXPECT_TRUE(log[0].headers.value("authorization").startsWith("Basic "));
    EXPECT_EQ(log[0].peer, log[1].peer);
    EXPECT_NE(log[1].peer, log[2].peer);
    TestServer::clearRequests(db);
    EXPECT_TRUE(TestServer::requests(db).isEmpty());
}

} // namespace
