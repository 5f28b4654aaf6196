#include "support/TestServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace borvik::test {

namespace {

QString stateDir()
{
    return qEnvironmentVariable("BORVIK_TEST_STATE");
}

QString readStateFile(const QString& name)
{
    QFile f(stateDir() + QLatin1Char('/') + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

struct ControlReply {
    long status = 0; // 0 = no answer
    QByteArray body;
    QString error;
};

size_t collect(char* data, size_t size, size_t n, void* out)
{
    static_cast<QByteArray*>(out)->append(data, qsizetype(size * n));
    return size * n;
}

// One request to a control endpoint; `what` is e.g. "log?db=x".
ControlReply control(const char* method, const QString& what, const QByteArray& body = {})
{
    ControlReply r;
    const QString port = readStateFile(QStringLiteral("port"));
    if (port.isEmpty()) {
        r.error = QStringLiteral("no test server: %1/port missing (is BORVIK_TEST_STATE set and the "
                                 "crm_server fixture running?)").arg(stateDir());
        return r;
    }
    const QByteArray url = (TestServer::baseUrl() + QStringLiteral("_control/") + what).toUtf8();
    const QByteArray ca = TestServer::caFile().toLocal8Bit();
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_PROXY, "");
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method);
    if (QByteArray(method) == "POST") {
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, long(body.size()));
    }
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r.body);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &r.status);
    else
        r.error = QString::fromUtf8(curl_easy_strerror(rc));
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    if (rc == CURLE_OK && r.status != 200)
        r.error = QStringLiteral("HTTP %1: %2").arg(r.status).arg(QString::fromUtf8(r.body));
    return r;
}

// Runs a control request and reports a failure to the running test.
ControlReply checked(const char* method, const QString& what, const QByteArray& body = {})
{
    ControlReply r = control(method, what, body);
    if (!r.error.isEmpty())
        ADD_FAILURE() << "test server /_control/" << what.toStdString() << ": " << r.error.toStdString();
    return r;
}

QString enc(const QString& s)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(s));
}

} // namespace

QString TestServer::host()
{
    return QStringLiteral("127.0.0.1:") + readStateFile(QStringLiteral("port"));
}

QString TestServer::baseUrl()
{
    return QStringLiteral("https://") + host() + QLatin1Char('/');
}

QString TestServer::caFile()
{
    return stateDir() + QStringLiteral("/ca.pem");
}

QString TestServer::newDatabase(const QString& prefix)
{
    const ControlReply r = checked("POST", QStringLiteral("newdb?prefix=") + enc(prefix));
    return r.error.isEmpty() ? QString::fromUtf8(r.body).trimmed() : QString();
}

QString TestServer::apiUrl(const QString& db)
{
    return baseUrl() + db + QStringLiteral("/api/");
}

void TestServer::setFault(const QString& db, const Fault& fault)
{
    static const char* const encodings[] = {"normal", "utf8bom", "utf16lebom", "cp1250"};
    QJsonObject o{
        {QStringLiteral("endpoint"), fault.endpoint},
        {QStringLiteral("count"), fault.count},
        {QStringLiteral("status"), fault.status},
        {QStringLiteral("encoding"), QLatin1String(encodings[int(fault.encoding)])},
        {QStringLiteral("delayMs"), fault.delayMs},
        {QStringLiteral("drop"), fault.drop},
        {QStringLiteral("streamBytes"), double(fault.streamBytes)},
        {QStringLiteral("declaredLength"), double(fault.declaredLength)},
        {QStringLiteral("omitLength"), fault.omitLength},
        {QStringLiteral("trickleMs"), fault.trickleMs},
    };
    if (!fault.body.isEmpty() || fault.emptyBody)
        o[QStringLiteral("body")] = QString::fromLatin1(fault.body.toBase64());
    checked("POST", QStringLiteral("fault?db=") + enc(db), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

void TestServer::setWrongLoginMode(const QString& db, int mode)
{
    checked("POST", QStringLiteral("wronglogin?db=%1&mode=%2").arg(enc(db)).arg(mode));
}

QList<LoggedRequest> TestServer::requests(const QString& db)
{
    QList<LoggedRequest> out;
    const ControlReply r = checked("GET", QStringLiteral("log?db=") + enc(db));
    if (!r.error.isEmpty())
        return out;
    for (const QJsonValue& v : QJsonDocument::fromJson(r.body).array()) {
        const QJsonObject o = v.toObject();
        LoggedRequest req;
        req.method = o.value(QStringLiteral("method")).toString();
        req.path = o.value(QStringLiteral("path")).toString();
        req.peer = o.value(QStringLiteral("peer")).toString();
        req.body = QByteArray::fromBase64(o.value(QStringLiteral("body")).toString().toLatin1());
        const QJsonObject headers = o.value(QStringLiteral("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            req.headers.insert(it.key(), it.value().toString().toLatin1());
        out.append(req);
    }
    return out;
}

void TestServer::clearRequests(const QString& db)
{
    checked("POST", QStringLiteral("clearlog?db=") + enc(db));
}

QJsonArray TestServer::query(const QString& db, const QString& sql)
{
    const ControlReply r = checked("POST", QStringLiteral("sql?db=") + enc(db), sql.toUtf8());
    return r.error.isEmpty() ? QJsonDocument::fromJson(r.body).array() : QJsonArray();
}

} // namespace borvik::test
