#pragma once

// A private demo database on the test server and a server object logged in
// to it as the administrator, installed as CrmApi for the test's life.

#include "api/CrmApi.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

// A fault on the next request to one endpoint.
inline borvik::test::Fault faultOn(const char* endpoint, int status = 0, const QByteArray& body = {})
{
    borvik::test::Fault f;
    f.endpoint = QString::fromLatin1(endpoint);
    f.status = status;
    f.body = body;
    return f;
}

inline borvik::test::Fault dropOn(const char* endpoint, int delayMs = 0)
{
    borvik::test::Fault f = faultOn(endpoint);
    f.drop = delayMs == 0;
    f.delayMs = delayMs;
    return f;
}

class ApiServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        using borvik::test::TestServer;
        qputenv("BORVIK_CA_FILE", TestServer::caFile().toLocal8Bit());
        db = TestServer::newDatabase(QStringLiteral("api"));
        ASSERT_FALSE(db.isEmpty());
        api.SetApiURL(TestServer::apiUrl(db));
        api.SetDatabase(db);
        api.UserLogin = QStringLiteral("admin");
        api.UserPassword = QStringLiteral("admin");
    }

    TCrmApi api;
    ScopedCrmApi installed{&api};
    QString db;
};
