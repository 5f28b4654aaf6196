#pragma once

// A private demo database on the test server and a server object logged in
// to it as the administrator, installed as CrmApi for the test's life.

#include "api/CrmApi.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

using borvik::test::dropOn;
using borvik::test::faultOn;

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
