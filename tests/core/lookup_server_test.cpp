// Lookup lists against the demo database on the test server.

#include "ServerSession.h"
#include "SessionTestMain.h"

#include "core/CrmSelector.h"

#include <gtest/gtest.h>

namespace {

using borvik::test::dropOn;
using borvik::test::faultOn;

// sys_list as a test wants it: only the given (name, select, id, view) rows.
void ReplaceLists(const ServerSession& S, const QList<QStringList>& Rows)
{
    S.Sql(QStringLiteral("DELETE FROM sys_list"));
    for (const QStringList& Row : Rows)
        S.Sql(QStringLiteral("INSERT INTO sys_list (name_id, select_sql, id_field, view_field) "
                             "VALUES ('%1', '%2', '%3', '%4')")
                  .arg(Row[0], QString(Row[1]).replace("'", "''"), Row[2], Row[3]));
}

TEST(LookupLists, ListsLoadLazilyEachOnlyOnce)
{
    ServerSession S;
    ReplaceLists(S, {{"first", "SELECT id, value FROM crm_list_value WHERE list_name = \"company_status\" ORDER BY sort", "id", "value"},
                     {"second", "SELECT id, name FROM crm_country ORDER BY id", "id", "name"},
                     {"third", "SELECT id, full_name FROM crm_user ORDER BY id", "id", "full_name"}});
    TCrmMultiSelector Lists;
    S.ClearLog();
    ASSERT_TRUE(Lists.LoadList());
    ASSERT_EQ(Lists.SelectorCount(), 3);
    EXPECT_EQ(S.Queries(), QStringList{"SELECT * FROM sys_list"}); // no list ran its SQL
    for (int I = 0; I < 3; ++I)
        EXPECT_EQ(Lists.Selector(I)->Name, QStringLiteral("int_sel%1").arg(I + 1));

    S.ClearLog();
    TCrmSelector* Second = Lists.Selector(1);
    EXPECT_EQ(Second->Count(), 7);
    EXPECT_EQ(Second->Count(), 7);
    EXPECT_EQ(Second->GetRowID(0), "AT");
    EXPECT_EQ(Second->GetRowText(0), QString::fromUtf8("Rakúsko"));
    EXPECT_EQ(S.Queries(), QStringList{"SELECT id, name FROM crm_country ORDER BY id"});

    // Rows by ID are found with exact case only; outside the rows fixed texts.
    EXPECT_EQ(Second->GetRowIndexWithID("SK"), 5);
    EXPECT_EQ(Second->GetRowIndexWithID("sk"), -1);
    EXPECT_EQ(Second->GetRowText(-1), "--");
    EXPECT_EQ(Second->GetRowText(7), "--");
    EXPECT_EQ(Second->GetRowID(7), "");
}

TEST(LookupLists, UserPlaceholderIsReplacedEverywhereEscapedAndInExactCaseOnly)
{
    ServerSession S;
    ReplaceLists(S, {{"who", "SELECT \"%crm_user_id%\" AS id, CONCAT(\"%crm_user_id%\", \"/%CRM_USER_ID%\") AS v", "id", "v"}});
    S.Api.UserID = "A\"1\\"; // must not break out of the literal
    TCrmMultiSelector Lists;
    ASSERT_TRUE(Lists.LoadList());
    TCrmSelector* Who = Lists.FindSelector("WHO");
    ASSERT_NE(Who, nullptr);
    ASSERT_EQ(Who->Count(), 1);
    EXPECT_EQ(Who->GetRowID(0), "A\"1\\");
    EXPECT_EQ(Who->GetRowText(0), "A\"1\\/%CRM_USER_ID%");
}

TEST(LookupLists, FindSelectorIgnoresCaseAndTheFirstOfTwoWins)
{
    ServerSession S;
    ReplaceLists(S, {{"status", "SELECT 1 AS id, \"a\" AS v", "id", "v"},
                     {"Status", "SELECT 2 AS id, \"b\" AS v", "id", "v"}});
    TCrmMultiSelector Lists;
    ASSERT_TRUE(Lists.LoadList());
    EXPECT_EQ(Lists.FindSelector("STATUS"), Lists.Selector(0));
    EXPECT_EQ(Lists.FindSelector("Status"), Lists.Selector(0));
    EXPECT_EQ(Lists.FindSelector("stav"), nullptr);
}

TEST(LookupLists, TheDemoListsCarryTheirRows)
{
    ServerSession S;
    TCrmMultiSelector Lists;
    ASSERT_TRUE(Lists.LoadList());
    for (const char* Name : {"company_status", "activity_type", "activity_status", "country", "user"}) {
        TCrmSelector* List = Lists.FindSelector(Name);
        ASSERT_NE(List, nullptr) << Name;
        EXPECT_GT(List->Count(), 0) << Name;
        EXPECT_FALSE(List->LoadFailed()) << Name;
    }
    // novak is in one group: the list of his groups uses his ID.
    TCrmSelector* Groups = Lists.FindSelector("my_groups");
    ASSERT_NE(Groups, nullptr);
    ASSERT_EQ(Groups->Count(), 1);
    EXPECT_EQ(Groups->GetRowText(0), QString::fromUtf8("Obchodníci"));
}

TEST(LookupLists, AFailedReloadKeepsTheListsAndStillTellsTheLinks)
{
    ServerSession S;
    TCrmMultiSelector Lists;
    int Told = 0;
    TCrmSelectorLink Link;
    Link.OnActiveChange = [&](TCrmSelectorLink*) { ++Told; };
    Link.SetMultiSelector(&Lists);
    EXPECT_EQ(Told, 1); // attaching tells

    ASSERT_TRUE(Lists.LoadList());
    EXPECT_EQ(Told, 2);
    const int Loaded = Lists.SelectorCount();
    ASSERT_GT(Loaded, 0);
    TCrmSelector* Before = Lists.Selector(0);

    S.setFault(faultOn("querysql/", 500, "<html><body>Internal Server Error</body></html>"));
    EXPECT_FALSE(Lists.LoadList());
    EXPECT_EQ(Told, 3);
    EXPECT_EQ(Lists.SelectorCount(), Loaded);
    EXPECT_EQ(Lists.Selector(0), Before);

    S.setFault(dropOn("querysql/"));
    EXPECT_FALSE(Lists.LoadList());
    EXPECT_EQ(Lists.SelectorCount(), Loaded);
}

TEST(LookupLists, AFailedListLoadKeepsItsRowsAndCountDoesNotRetryOnEveryCall)
{
    ServerSession S;
    TCrmMultiSelector Lists;
    ASSERT_TRUE(Lists.LoadList());
    TCrmSelector* Status = Lists.FindSelector("company_status");
    ASSERT_NE(Status, nullptr);

    S.setFault(dropOn("querysql/"));
    S.ClearLog();
    EXPECT_EQ(Status->Count(), 0);
    EXPECT_TRUE(Status->LoadFailed());
    EXPECT_EQ(Status->Count(), 0);
    EXPECT_EQ(S.RequestCount(), 1);

    // An explicit load brings the rows; a failing one afterwards keeps them.
    EXPECT_TRUE(Status->LoadSQL());
    EXPECT_EQ(Status->Count(), 4);
    S.setFault(dropOn("querysql/"));
    EXPECT_FALSE(Status->LoadSQL());
    EXPECT_EQ(Status->Count(), 4);
}

TEST(LookupLinks, DestroyingWhatALinkFollowsDetachesIt)
{
    TCrmSelectorLink Link;
    int Told = 0;
    Link.OnActiveChange = [&](TCrmSelectorLink*) { ++Told; };
    {
        TCrmMultiSelector Lists;
        Link.SetMultiSelector(&Lists);
    }
    EXPECT_EQ(Link.MultiSelector(), nullptr);
    EXPECT_EQ(Told, 2);
    {
        TCrmSelector List;
        Link.SetCrmSelector(&List);
        EXPECT_EQ(List.Count(), 0); // a stand-alone list never loads by itself
    }
    EXPECT_EQ(Link.CrmSelector(), nullptr);
    EXPECT_EQ(Told, 4);
    {
        // A link that goes first leaves nothing dangling behind.
        TCrmMultiSelector Lists;
        auto Short = std::make_unique<TCrmSelectorLink>();
        Short->SetMultiSelector(&Lists);
        Short.reset();
    } // the collection must not touch the freed link here
}

} // namespace
