/*
 * Checks the query helpers that sit between a grid definition and the database, each fed literal
 * inputs so that the expected strings show exact spacing and line breaks. PrepareGridQuery fills
 * the query's markers with search, tree and filter conditions and replaces placeholders.
 * ApplyHeaderOrder puts a column ordering into the SQL. TGridPager::Compute works out the footer
 * text and which page buttons are enabled. BuildOrderStatements turns a reordered list of rows
 * into UPDATE statements.
 */
#include "logic/GridQuery.h"

#include <gtest/gtest.h>

namespace {

// The inputs map one-to-one onto TGridQueryInput fields; expected is the whole prepared SQL.
struct CompletionCase {
    const char* name;
    const char* sql;
    const char* search;
    const char* tree;
    const char* inner;
    const char* where;
    const char* expected;
};

class GridCompletion : public ::testing::TestWithParam<CompletionCase> {};

TEST_P(GridCompletion, Markers)
{
    const CompletionCase& c = GetParam();
    TGridQueryInput in;
    in.SQL = QString::fromUtf8(c.sql);
    in.SearchSQL = QString::fromUtf8(c.search);
    in.TreeCondition = QString::fromUtf8(c.tree);
    in.FilterInnerPart = QString::fromUtf8(c.inner);
    in.FilterWherePart = QString::fromUtf8(c.where);
    EXPECT_EQ(PrepareGridQuery(in).toStdString(), c.expected) << c.sql;
}

// In the bracketed form the join text comes first, then WHERE with the conditions joined by AND.
// In the bare form the conditions are added as AND ( ... ) to the existing WHERE, and the join
// text plus CRLF is inserted before each where that starts a line, in any case, which becomes
// "WHERE "; so SQL on one line gets no join. Backslashes in the join text stay literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridCompletion,
    ::testing::Values(
        // "[%crm_where%]": a whole WHERE clause
        CompletionCase{"block_nothing", "SELECT * FROM t [%crm_where%] ORDER BY a", "", "", "", "", "SELECT * FROM t  ORDER BY a"},
        CompletionCase{"block_search", "SELECT * FROM t [%crm_where%] ORDER BY a", " name LIKE \"%x%\"", "", "", "",
                       "SELECT * FROM t  WHERE  name LIKE \"%x%\" ORDER BY a"},
        CompletionCase{"block_all_conditions", "F [%crm_where%]", "s", "tr", "", "w", "F  WHERE s AND tr AND w"},
        CompletionCase{"block_tree_only", "F [%crm_where%]", "", "tr", "", "", "F  WHERE tr"},
        CompletionCase{"block_inner_no_condition", "F [%crm_where%]", "", "", " JOIN j", "", "F  JOIN j"},
        CompletionCase{"block_inner_and_condition", "F [%crm_where%]", "", "", " JOIN j", "w", "F  JOIN j WHERE w"},
        // "%crm_where%": continues the query's own WHERE
        CompletionCase{"and_nothing", "F WHERE a=1 %crm_where%", "", "", "", "", "F WHERE a=1 "},
        CompletionCase{"and_search_tree_filter", "F WHERE a=1 %crm_where%", "s", "tr", "", "w", "F WHERE a=1 AND (s AND tr AND w)"},
        CompletionCase{"and_filter_only", "F WHERE a=1 %crm_where%", "", "", "", "w", "F WHERE a=1 AND (w)"},
        CompletionCase{"and_inner_before_where_lines", "SELECT *\nFROM t\nwhere\ta=1 %crm_where%\nUNION SELECT 1\nWhere b=2",
                       "", "", "JOIN j ON j.id=t.id", "w",
                       "SELECT *\nFROM t\nJOIN j ON j.id=t.id\r\nWHERE a=1 AND (w)\nUNION SELECT 1\nJOIN j ON j.id=t.id\r\nWHERE b=2"},
        CompletionCase{"and_inner_one_line_sql", "SELECT * FROM t WHERE a=1 %crm_where%", "", "", "JOIN j", "",
                       "SELECT * FROM t WHERE a=1 "},
        CompletionCase{"and_inner_backslash_literal", "X\nwhere a %crm_where%", "", "", "JOIN \\1 \\\\", "",
                       "X\nJOIN \\1 \\\\\r\nWHERE a "},
        // neither marker: conditions are left out
        CompletionCase{"no_marker", "SELECT 1", "s", "tr", "i", "w", "SELECT 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// Placeholders are replaced in list order and case-sensitively, so {a} becomes {b} and then B,
// while {A} and unknown names stay; the parent and user IDs have their quotes and backslashes
// doubled.
TEST(GridCompletion, PlaceholdersParentAndUserAreSafe)
{
    TCrmReplaceList list;
    list.Add(QStringLiteral("{a}"), QStringLiteral("{b}"));
    list.Add(QStringLiteral("{b}"), QStringLiteral("B"));
    TGridQueryInput in;
    in.SQL = QStringLiteral("{a} {A} p=\"%crm_parent_id%\" u=\"%crm_user_id%\" {missing}");
    in.ReplaceList = &list;
    in.ParentID = QStringLiteral("7\" OR \"1\"=\"1");
    in.UserID = QStringLiteral("u\\1");
    EXPECT_EQ(PrepareGridQuery(in), QStringLiteral("B {A} p=\"7\"\" OR \"\"1\"\"=\"\"1\" u=\"u\\\\1\" {missing}"));
}

struct OrderCase {
    const char* name;
    const char* sql;
    bool append;
    const char* expected;
};

class GridHeaderOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(GridHeaderOrder, ReplaceOrAppend)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(ApplyHeaderOrder(QString::fromUtf8(c.sql), QStringLiteral("2 DESC"), c.append).toStdString(), c.expected);
}

// The last ORDER BY that starts a line in capitals is removed, and the new clause is added at the
// end. Line breaks are normalised to CRLF with one trailing CRLF, so with CR-only breaks the LIMIT
// line ends up before the new clause. A clause that is not found leaves the text and adds a new
// one; append extends the found clause with ", 2 DESC".
INSTANTIATE_TEST_SUITE_P(
    Cases, GridHeaderOrder,
    ::testing::Values(
        OrderCase{"replace_crlf", "SELECT a\r\nORDER BY name", false, "SELECT a\r\nORDER BY 2 DESC\r\n"},
        OrderCase{"replace_lf", "SELECT a\nORDER BY name\n", false, "SELECT a\r\nORDER BY 2 DESC\r\n"},
        OrderCase{"replace_cr_moves_to_end", "SELECT a\rORDER BY name\rLIMIT 5", false, "SELECT a\r\nLIMIT 5\r\nORDER BY 2 DESC\r\n"},
        OrderCase{"replace_last_of_two", "ORDER BY x\nUNION\nORDER BY y", false, "ORDER BY x\r\nUNION\r\nORDER BY 2 DESC\r\n"},
        OrderCase{"append_extends", "SELECT a\r\nORDER BY name", true, "SELECT a\r\nORDER BY name, 2 DESC\r\n"},
        OrderCase{"append_without_order", "SELECT a", true, "SELECT a\r\nORDER BY 2 DESC\r\n"},
        OrderCase{"one_line_not_found", "SELECT a ORDER BY name", false, "SELECT a ORDER BY name\r\nORDER BY 2 DESC\r\n"},
        OrderCase{"indented_or_lower_not_found", "SELECT a\n order by name", false,
                  "SELECT a\r\n order by name\r\nORDER BY 2 DESC\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// An empty ordering returns the text untouched, without the CRLF normalising the other cases get.
TEST(GridHeaderOrder, EmptyOrderLeavesText)
{
    EXPECT_EQ(ApplyHeaderOrder(QStringLiteral("a\nb"), QString(), false), QStringLiteral("a\nb"));
}

TEST(GridPager, Pages)
{
    struct Case {
        int rows, page;
        const char* footer;
        int last;
        bool first, prior, next, lastEnabled;
    };
    // 100 rows per page, numbered from 0. The footer runs from page*100+1 to the smaller of
    // (page+1)*100 and the row count, so a page past the end shows a start above its end (5 rows,
    // page 3: 301 - 5). Prior is enabled from page 1, First only from page 2, and Next and Last
    // while page is below LastPage.
    const Case cases[] = {
        {0, 0, "  1 - 0 z 0", 0, false, false, false, false},
        {200, 0, "  1 - 100 z 200", 1, false, false, true, true},
        {200, 1, "  101 - 200 z 200", 1, false, true, false, false},
        {200, 2, "  201 - 200 z 200", 1, true, true, false, false},
        {250, 0, "  1 - 100 z 250", 2, false, false, true, true},
        {250, 1, "  101 - 200 z 250", 2, false, true, true, true},
        {250, 2, "  201 - 250 z 250", 2, true, true, false, false},
        {5, 3, "  301 - 5 z 5", 0, true, true, false, false},
    };
    for (const Case& c : cases) {
        const TGridPager p = TGridPager::Compute(c.page, c.rows);
        const std::string at = std::to_string(c.rows) + " rows, page " + std::to_string(c.page);
        EXPECT_EQ(p.FooterText.toStdString(), c.footer) << at;
        EXPECT_EQ(p.LastPage, c.last) << at;
        EXPECT_EQ(p.FirstEnabled, c.first) << at;
        EXPECT_EQ(p.PriorEnabled, c.prior) << at;
        EXPECT_EQ(p.NextEnabled, c.next) << at;
        EXPECT_EQ(p.LastEnabled, c.lastEnabled) << at;
    }
}

TEST(GridOrderStatements, ExactText)
{
    // The row with an empty ID takes no number, so 7, 9"x and 11 are numbered 1 to 3; IDs are
    // quoted with their quotes doubled, and the clauses are separated by CR alone.
    const QList<TGridOrderRow> rows = {
        {"7", "", "1"}, {"", "company", ""}, {"9\"x", "contact", ""}, {"11", "", ""}};
    const QStringList st = BuildOrderStatements(rows, QStringLiteral("T"), QStringLiteral("company"), true);
    ASSERT_EQ(st.size(), 2);
    EXPECT_EQ(st[0], QStringLiteral("UPDATE T SET order_id = CASE id \rWHEN \"7\" THEN 1\rWHEN \"9\"\"x\" THEN 2\r"
                                    "WHEN \"11\" THEN 3\rEND\rWHERE id IN (\"7\",\"9\"\"x\",\"11\")"));
    // A row without a parent value gets NULL; the one parent value is quoted like an ID.
    EXPECT_EQ(st[1], QStringLiteral("UPDATE T SET parent_id = CASE id \rWHEN \"7\" THEN \"1\"\rWHEN \"9\"\"x\" THEN NULL\r"
                                    "WHEN \"11\" THEN NULL\rEND\rWHERE id IN (\"7\",\"9\"\"x\",\"11\")"));
    // With the last flag false only the order statement is built.
    EXPECT_EQ(BuildOrderStatements(rows, QStringLiteral("T"), QString(), false).size(), 1);
    EXPECT_TRUE(BuildOrderStatements({{"", "x", ""}}, QStringLiteral("T"), QString(), true).isEmpty())
        << "caption rows without IDs save nothing";
    EXPECT_TRUE(BuildOrderStatements(rows, QString(), QStringLiteral("company"), true).isEmpty())
        << "no order table sends nothing";
}

} // namespace
