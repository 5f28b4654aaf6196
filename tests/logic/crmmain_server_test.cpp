// The one-shot SQL runners of the core unit against the test server.

#include "support/ServerSession.h"

#include "logic/CrmMain.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlRunners, QueriesAnswerTheFirstValueOrEveryValue)
{
    ServerSession S;
    const QString TwoRows = "SELECT 1 AS n, \"x\" AS t UNION ALL SELECT 2, \"y\"";
    EXPECT_EQ(Select(TwoRows), "1|x|2|y|");
    EXPECT_EQ(SQL(TwoRows), "1");
    EXPECT_EQ(SQL("SELECT name FROM crm_company WHERE id = \"none\""), "");
    EXPECT_EQ(Select("SELECT name FROM crm_company WHERE id = \"none\""), "");
    EXPECT_EQ(SQL("SELECT full_name FROM crm_user WHERE login_name = \"" + SafeString("novak") + "\""),
              QString::fromUtf8("Ján Novák"));
    EXPECT_EQ(SQL("SELECT broken FROM"), ""); // a failed query reads as no row
}

TEST(SqlRunners, WritesAnswerTheirStatusOrResultText)
{
    ServerSession S;
    EXPECT_EQ(ExecSQL("INSERT INTO crm_company (id, name) VALUES (\"W1\", \"" + SafeString("A \"quoted\" \\ name") + "\")"),
              "OK");
    EXPECT_EQ(S.FirstRow("SELECT name FROM crm_company WHERE id = 'W1'").value("name").toString(),
              "A \"quoted\" \\ name");
    EXPECT_NE(ExecSQL("INSERT INTO no_such_table VALUES (1)"), "OK");
    EXPECT_FALSE(RunSQL("INSERT INTO no_such_table VALUES (1)").isEmpty()); // the server's message

    const auto Drop = borvik::test::dropOn("execsql/");
    S.setFault(Drop);
    EXPECT_EQ(ExecSQL("DELETE FROM crm_company WHERE id = \"W1\""), "ERROR");
    S.setFault(Drop);
    EXPECT_EQ(RunSQL("DELETE FROM crm_company WHERE id = \"W1\""), "");
}

} // namespace
