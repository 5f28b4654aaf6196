#pragma once

// Access to the local test server (MariaDB + crm_test_server) that ctest starts
// once per run. Every test works on its own copy of the demo database, so tests
// running in parallel never see each other's data, request logs or faults.
//
// The port and the certificate come from the state folder named by the
// environment variable BORVIK_TEST_STATE. This helper talks to the server's
// control endpoints with libcurl directly and never uses the client's own HTTP
// code, so a fault in the client cannot hide itself in its own checks.

#include <QByteArray>
#include <QJsonArray>
#include <QList>
#include <QMap>
#include <QString>

namespace borvik::test {

// A fault the server applies to the next `count` requests of one database.
struct Fault {
    QString endpoint;          // e.g. "querysql/"; empty = every endpoint
    int count = 1;             // number of requests it applies to
    int status = 0;            // 0 = keep the normal status
    QByteArray body;           // non-empty: reply with these bytes verbatim
    bool emptyBody = false;    // reply with an empty body
    enum class Encoding { Normal, Utf8Bom, Utf16LeBom, Cp1250 } encoding = Encoding::Normal;
    int delayMs = 0;           // wait before answering
    bool drop = false;         // close the connection without any answer
    // Hostile bodies the server sends without holding them: filler bytes
    // after the body, a claimed Content-Length (-1: the true one), no length
    // at all (the body ends with the connection), a pause before each filler
    // byte.
    qint64 streamBytes = 0;
    qint64 declaredLength = -1;
    bool omitLength = false;
    int trickleMs = 0;
};

// A fault on the next request to one endpoint: that status, and that body
// instead of the normal reply when one is given.
inline Fault faultOn(const QString& endpoint, int status = 0, const QByteArray& body = {})
{
    Fault f;
    f.endpoint = endpoint;
    f.status = status;
    f.body = body;
    return f;
}

// No answer to the next request to one endpoint; with a delay, the answer
// comes that late instead.
inline Fault dropOn(const QString& endpoint, int delayMs = 0)
{
    Fault f = faultOn(endpoint);
    f.drop = delayMs == 0;
    f.delayMs = delayMs;
    return f;
}

struct LoggedRequest {
    QString method, path;              // path as requested, e.g. "/t_ab12/api/querysql/"
    QMap<QString, QByteArray> headers; // names in lower case
    QByteArray body;                   // raw bytes as received
    QString peer;                      // "127.0.0.1:54321": one value per TCP connection
};

class TestServer {
public:
    static QString host();    // "127.0.0.1:<port>"
    static QString baseUrl(); // "https://127.0.0.1:<port>/"
    static QString caFile();  // the self-signed certificate (use as CA bundle)
    // A fresh copy of the demo database; fails the test (ADD_FAILURE + empty)
    // when the server is not there.
    static QString newDatabase(const QString& prefix = QStringLiteral("t"));
    static QString apiUrl(const QString& db); // baseUrl() + db + "/api/"
    // Faults queue up in order; each request takes the first one that
    // applies to its endpoint. A fault with count 0 clears the queue.
    static void setFault(const QString& db, const Fault& fault);
    // What a wrong login gets: 404 (the default) or 200 with "{}".
    static void setWrongLoginMode(const QString& db, int mode);
    // Every API request of the database since the last clearRequests(), oldest first.
    static QList<LoggedRequest> requests(const QString& db);
    static void clearRequests(const QString& db);
    // Runs SQL directly on MariaDB in the database; the rows as objects
    // column -> value (strings, or null). Fails the test on an SQL error.
    static QJsonArray query(const QString& db, const QString& sql);
};

} // namespace borvik::test
