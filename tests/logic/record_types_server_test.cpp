// Record types against the demo database on the test server.

#include "support/ServerSession.h"

#include "logic/CrmRecordList.h"

#include <gtest/gtest.h>

namespace {

using borvik::test::faultOn;

TEST(RecordTypes, GetIgnoresCaseAndTextsComeFromTheTypesQuery)
{
    ServerSession S;
    // Seeds two companies: the second has a double quote in its ID and a non-ASCII name, so the
    // lookups below check both the quoting of the ID and the UTF-8 round trip of the text.
    S.Sql("INSERT INTO crm_company (id, name) VALUES ('C-17', 'Alfa s.r.o.'), ('q\"1', 'Úvodzovka a.s.')");
    TCrmRecordList List;
    EXPECT_EQ(List.GetTextForID("C-17", "company"), ""); // nothing loaded: no type
    ASSERT_TRUE(List.Reload());
    // The demo database has at least five record types, the ones the next test walks through.
    ASSERT_GE(List.Count(), 5);
    EXPECT_EQ(List.GetItem(0)->ID, "activity"); // ordered by id
    ASSERT_NE(List.Get("COMPANY"), nullptr);
    EXPECT_EQ(List.Get("COMPANY")->ID, "company");
    // The stored query keeps the %value% placeholder. The lookup below shows the ID put in its
    // place.
    EXPECT_EQ(List.Get("Company")->Query, "SELECT name FROM crm_company WHERE id = \"%value%\"");
    EXPECT_EQ(List.Get("invoice"), nullptr);
    EXPECT_THROW(List.GetItem(List.Count()), std::out_of_range);

    // Clearing the log leaves only the lookup's own request, so exactly one query with the ID
    // inside the quotes is expected.
    S.ClearLog();
    EXPECT_EQ(List.GetTextForID("C-17", "company"), QString::fromUtf8("Alfa s.r.o."));
    EXPECT_EQ(S.Queries(), QStringList{"SELECT name FROM crm_company WHERE id = \"C-17\""});
    // A quote in the ID stays inside the literal.
    EXPECT_EQ(List.GetTextForID("q\"1", "company"), QString::fromUtf8("Úvodzovka a.s."));
    // The quote in this ID stays inside the literal, so the OR part cannot widen the match: no row
    // is found and the text is empty.
    EXPECT_EQ(List.GetTextForID("x\" OR \"1\"=\"1", "company"), "");
    S.ClearLog();
    EXPECT_EQ(List.GetTextForID("C-17", "invoice"), "");
    // A type that is not in the list returns an empty text without sending any request.
    EXPECT_EQ(S.RequestCount(), 0);
}

TEST(RecordTypes, EveryDemoTypeTurnsARealIDIntoItsText)
{
    ServerSession S;
    TCrmRecordList List;
    ASSERT_TRUE(List.Reload());
    const struct {
        const char* Type;
        const char* Table;
    } Types[] = {{"company", "crm_company"}, {"contact", "crm_contact"}, {"product", "crm_product"},
                 {"activity", "crm_activity"}, {"user", "crm_user"}};
    // For each type, the lowest id of its table is read straight from the server. The lookup must
    // turn it into non-blank text.
    for (const auto& T : Types) {
        const QString ID =
            S.FirstRow(QStringLiteral("SELECT id FROM %1 ORDER BY id LIMIT 1").arg(T.Table)).value("id").toString();
        ASSERT_FALSE(ID.isEmpty()) << T.Table;
        EXPECT_FALSE(List.GetTextForID(ID, T.Type).trimmed().isEmpty()) << T.Type << " " << ID.toStdString();
    }
}

TEST(RecordTypes, AFailedReloadKeepsTheTypesAndASecondReloadReplacesThem)
{
    ServerSession S;
    TCrmRecordList List;
    ASSERT_TRUE(List.Reload());
    const int Loaded = List.Count();

    // Every querysql request now answers 502. Reload reports failure and leaves the list it had.
    S.setFault(faultOn("querysql/", 502, "Bad gateway"));
    EXPECT_FALSE(List.Reload());
    EXPECT_EQ(List.Count(), Loaded);

    // The row is removed on the server. The next Reload replaces the whole list rather than
    // merging into it, so the count drops by one and "user" is gone.
    S.Sql("DELETE FROM sys_record_type WHERE id = 'user'");
    ASSERT_TRUE(List.Reload());
    EXPECT_EQ(List.Count(), Loaded - 1);
    EXPECT_EQ(List.Get("user"), nullptr);
}

} // namespace
