// The statements of the tag, parameter and mass-mail dialogs and the
// rewrite of a link table, without widgets or server.

#include "designers/LinkRowsSql.h"
#include "support/QtTestMain.h"

#include <gtest/gtest.h>

// The statements are compared as exact strings, tabs and double spaces included.
TEST(LinkRowsSql, StatementsAsTheServerExpectsThem)
{
    EXPECT_EQ(TagsQuery(QStringLiteral("C1")),
              QStringLiteral("SELECT t.id, t.name,\tl.value AS \"group_name\", t.description,  (SELECT IF(tt.parent_id "
                             "IS NOT NULL, 1, 0) FROM crm_tag_link tt WHERE (tt.tag_id = t.id) AND (tt.parent_id = "
                             "\"C1\")) AS \"is_checked\"  FROM crm_tag t  LEFT JOIN crm_list l ON l.id = t.group_id "
                             "ORDER BY l.order_id, t.order_id "));
    // IDs are quoted: a quote or backslash inside an ID cannot end the literal.
    EXPECT_EQ(TagsDelete(QStringLiteral("a\"b\\")), QStringLiteral("DELETE FROM crm_tag_link WHERE parent_id = \"a\"\"b\\\\\""));
    EXPECT_TRUE(TagsQuery(QStringLiteral("x\"y")).contains(QStringLiteral("(tt.parent_id = \"x\"\"y\"))")));
    EXPECT_EQ(ProductTypeQuery(QStringLiteral("P1")), QStringLiteral("SELECT type_id FROM crm_product WHERE id= \"P1\""));
    const QString Params = ProductParametersQuery(QStringLiteral("P1"), QStringLiteral("T\"1"));
    EXPECT_TRUE(Params.startsWith(QStringLiteral("SELECT\tp.id,\tpdesc.name as \"parameter_name\"")));
    EXPECT_TRUE(Params.contains(QStringLiteral("(pp.product_id = \"P1\")) as \"is_checked\"FROM crm_product_parameter p  INNER")));
    EXPECT_TRUE(Params.endsWith(QStringLiteral("WHERE pt.id = \"T\"\"1\"")));
    EXPECT_EQ(ProductParametersDelete(QStringLiteral("P1")),
              QStringLiteral("DELETE FROM crm_product_parameters WHERE product_id = \"P1\""));
    // MultiRowInsert puts the value tuples after the head, separated by commas. An empty list
    // gives an empty string, not a bare head.
    EXPECT_EQ(MultiRowInsert(TagsInsertHead, {LinkRowValues(QStringLiteral("C1"), 3), LinkRowValues(QStringLiteral("C1"), 7)}),
              QStringLiteral("INSERT INTO crm_tag_link (parent_id, tag_id) VALUES (\"C1\", 3),(\"C1\", 7)"));
    EXPECT_EQ(MultiRowInsert(TagsInsertHead, {}), QString());
}

TEST(LinkRowsSql, MassMailJoinsOnePerTagWithNumberedAliases)
{
    // Each tag gets its own INNER JOIN. Aliases are t plus the tag's position from 1, padded to
    // three digits, and each join ends in " \r".
    EXPECT_EQ(MassMailTagJoins({}), QString());
    const QString Joins = MassMailTagJoins({4, 12});
    EXPECT_EQ(Joins, QStringLiteral("INNER JOIN crm_tag_link t001 ON (t001.tag_id = 4) AND (t001.parent_id = c.id) \r"
                                    "INNER JOIN crm_tag_link t002 ON (t002.tag_id = 12) AND (t002.parent_id = c.id) \r"));
    // The count query puts the joins between the contact table and the email filter, so only
    // contacts carrying every tag are counted.
    EXPECT_EQ(MassMailCountQuery(Joins), QStringLiteral("SELECT COUNT(c.id) AS \"emails\" FROM crm_email_contact c ")
                                             + Joins + QStringLiteral(" WHERE c.email IS NOT NULL"));
    // The insert uses SELECT DISTINCT and a duplicate-key update that sets the columns to
    // themselves, so a repeated run adds no rows. The joins' trailing \r is followed directly by
    // WHERE.
    EXPECT_EQ(MassMailInsert(QStringLiteral("M\"1"), Joins),
              QStringLiteral("INSERT INTO crm_mass_mail_email (email_contact_id, mass_mail_id, email) SELECT DISTINCT "
                             "c.id, \"M\"\"1\", c.email FROM crm_email_contact c ")
                  + Joins
                  + QStringLiteral("WHERE c.email IS NOT NULL  ON DUPLICATE KEY UPDATE email_contact_id = "
                                   "email_contact_id , mass_mail_id = mass_mail_id"));
    // The hundredth tag still gets a three-digit alias, the thousandth four.
    QList<int> Many(1000, 1);
    // There are 1000 entries, all with tag 1. Position 100 gives t100 and position 1000 gives
    // t1000, so three digits is the least width, not a cap.
    const QString Long = MassMailTagJoins(Many);
    EXPECT_TRUE(Long.contains(QStringLiteral(" t100 ON")));
    EXPECT_TRUE(Long.contains(QStringLiteral(" t1000 ON")));
}

TEST(LinkRowsSql, GroupsMatchWithoutRegardToCaseInOrderMet)
{
    // Groups are matched without regard to case, in the order they are first met. "Segment" and
    // "SEGMENT" form one group that keeps the first caption. Rows without a group share one
    // empty-caption group, placed where the first of them appeared, at index 1.
    const QList<TCheckGroup> G = GroupCheckRows({{1, QStringLiteral("a"), QStringLiteral("Segment"), {}, false},
                                                 {2, QStringLiteral("b"), QString(), {}, true},
                                                 {3, QStringLiteral("c"), QStringLiteral("SEGMENT"), {}, false},
                                                 {4, QStringLiteral("d"), QStringLiteral("Záujem"), {}, false},
                                                 {5, QStringLiteral("e"), QString(), {}, false}});
    ASSERT_EQ(G.size(), 3);
    EXPECT_EQ(G[0].Caption, QStringLiteral("Segment"));
    EXPECT_EQ(G[0].Rows.size(), 2);
    EXPECT_EQ(G[0].Rows[1].ItemID, 3);
    EXPECT_EQ(G[1].Caption, QString());
    EXPECT_EQ(G[1].Rows.size(), 2);
    EXPECT_EQ(G[2].Caption, QStringLiteral("Záujem"));
    // A description is wrapped in parentheses. An empty one stays empty.
    EXPECT_EQ(TagDescriptionText(QStringLiteral("VIP")), QStringLiteral("(VIP)"));
    EXPECT_EQ(TagDescriptionText(QString()), QString());
}

// RewriteLinkRows runs its statements through the given function and reads the answer "ERROR" as a
// failure. An insert is the head plus the rows joined by commas, as in "INS a,c".
TEST(LinkRowsSql, RewriteSendsWhatChangedAndRestoresAfterAFailedInsert)
{
    const QString Del = QStringLiteral("DEL");
    const QString Head = QStringLiteral("INS ");
    struct Case {
        const char* Name;
        QStringList New, Loaded;
        // Statements in Failing get "ERROR" from the fake runner, and all others get "OK".
        QStringList Failing; // statements answered "ERROR"
        QStringList Sent;
        bool Ok, Restored;
    } Cases[] = {
        {"unchanged sends nothing", {"a", "b"}, {"b", "a"}, {}, {}, true, false},
        {"nothing before, nothing now", {}, {}, {}, {}, true, false},
        {"uncheck all deletes only", {}, {"a"}, {}, {"DEL"}, true, false},
        {"new rows after the delete", {"a", "c"}, {"a"}, {}, {"DEL", "INS a,c"}, true, false},
        {"failed delete stops", {"a", "c"}, {"a"}, {"DEL"}, {"DEL"}, false, false},
        {"failed insert writes the loaded rows back", {"a", "c"}, {"a", "b"}, {"INS a,c"},
         {"DEL", "INS a,c", "INS a,b"}, false, true},
        {"failed insert with nothing loaded", {"a"}, {}, {"INS a"}, {"DEL", "INS a"}, false, true},
        {"failed restore", {"a"}, {"b"}, {"INS a", "INS b"}, {"DEL", "INS a", "INS b"}, false, false},
    };
    for (const Case& C : Cases) {
        QStringList Sent;
        // Across the cases: rows equal as a set, in any order, send nothing. A failed DELETE stops
        // there. A failed insert is followed by an insert of the loaded rows. Restored is true
        // only when that write-back succeeds. Ok is false whenever the new rows were not written.
        // R.Sent tells whether any statement went out.
        const TLinkWriteResult R = RewriteLinkRows(Del, Head, C.New, C.Loaded, [&](const QString& S) {
            Sent << S;
            return C.Failing.contains(S) ? QStringLiteral("ERROR") : QStringLiteral("OK");
        });
        EXPECT_EQ(Sent, C.Sent) << C.Name;
        EXPECT_EQ(R.Ok, C.Ok) << C.Name;
        EXPECT_EQ(R.Restored, C.Restored) << C.Name;
        EXPECT_EQ(R.Sent, !C.Sent.isEmpty()) << C.Name;
    }
}
