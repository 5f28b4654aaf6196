#pragma once
// A logged-in server object on a private copy of the demo database, installed
// as CrmApi for the life of the fixture. Header-only so that only the tests
// that talk to the test server include it. The login is also the password;
// the prefix names the database copy in the server's log.

#include "api/CrmApi.h"
#include "support/TestServer.h"

#include <QJsonObject>

struct ServerSession {
    using TestServer = borvik::test::TestServer;

    explicit ServerSession(const QString& Login = QStringLiteral("novak"),
                           const QString& Prefix = QStringLiteral("core"))
    {
        qputenv("BORVIK_CA_FILE", TestServer::caFile().toLocal8Bit());
        Db = TestServer::newDatabase(Prefix);
        Api.SetApiURL(TestServer::apiUrl(Db));
        Api.UserLogin = Login;
        Api.UserPassword = Login;
        const QJsonArray Rows = TestServer::query(
            Db, QStringLiteral("SELECT id FROM crm_user WHERE login_name = '%1'").arg(Login));
        if (!Rows.isEmpty())
            Api.UserID = Rows.first().toObject().value(QStringLiteral("id")).toString();
    }

    // The SQL texts of the querysql/ requests since the last ClearLog.
    QStringList Queries() const { return Statements(QStringLiteral("querysql/")); }
    // The SQL texts of the requests to one endpoint ("execsql/") since the
    // last ClearLog.
    QStringList Statements(const QString& Endpoint) const
    {
        QStringList Result;
        for (const auto& Request : TestServer::requests(Db))
            if (Request.path.endsWith(Endpoint))
                Result << QueryPart(Request.body);
        return Result;
    }
    int RequestCount() const { return int(TestServer::requests(Db).size()); }
    void setFault(const borvik::test::Fault& F) const { TestServer::setFault(Db, F); }
    void ClearLog() const { TestServer::clearRequests(Db); }
    QJsonArray Sql(const QString& Statement) const { return TestServer::query(Db, Statement); }
    // The first row of a direct query; an empty object when there is none.
    QJsonObject FirstRow(const QString& Statement) const
    {
        const QJsonArray Rows = Sql(Statement);
        return Rows.isEmpty() ? QJsonObject() : Rows.first().toObject();
    }

    // The value of the "query" part of a multipart body (UTF-8).
    static QString QueryPart(const QByteArray& Body)
    {
        const QByteArray Marker = "name=\"query\"\r\nContent-Type: text/plain\r\n\r\n";
        const qsizetype From = Body.indexOf(Marker);
        if (From < 0)
            return QString();
        const qsizetype Start = From + Marker.size();
        const qsizetype End = Body.indexOf("\r\n--", Start);
        return QString::fromUtf8(Body.mid(Start, End < 0 ? -1 : End - Start));
    }

    QString Db;
    TCrmApi Api;
    ScopedCrmApi Scope{&Api};
};
