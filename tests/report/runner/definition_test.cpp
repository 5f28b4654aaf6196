// Report definitions: what the scan keeps of queries, parameters and
// texts, and how values are filled into the stored SQL.

#include "report/runner/ReportDefinition.h"

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

const QString TwoQueries = QStringLiteral(R"(<metadata><docTitle>Firmy</docTitle></metadata>
<query name="Company">SELECT id, name
FROM crm_company -- only active ones
WHERE is_active = 1 AND owner_id = "%crm_user_id%" AND id = :id</query>
<query name="Contact" master="company" linkedfields="company_id" masterfields="id"><![CDATA[SELECT * FROM crm_contact WHERE a < 5 AND company_id = :id ORDER BY surname]]></query>
<query name="Orphan" master="Later" linkedfields="x" masterfields="y">SELECT 1</query>
<query name="Later">SELECT :identity, :id</query>)");

const QString Parameters = QStringLiteral(R"(<parameters>
<parameter type="text" name="name" label="Názov"/>
<parameter type="date" name="from" label="Od"></parameter>
<parameter type="color" name="ignored" label="x"/>
<parameter type="picklist" name="city" label="Mesto" showEmpty="true" list="cities" useText="yes"/>
<parameter type="lookup" name="company" label="Firma" grid="company" recordtype="company"/>
</parameters>)");

TEST(ReportDefinition, QueriesKeepTheirTextAndLinks)
{
    const TReportDefinition def = ParseReportDefinition(TwoQueries, QStringLiteral("U1"), QStringLiteral("7\"x"));
    ASSERT_EQ(def.Queries.size(), 4);
    EXPECT_TRUE(def.Error.isEmpty());
    // Line breaks kept (the comment ends at its line); placeholders filled,
    // the ID as a safe double-quoted literal.
    EXPECT_EQ(S(def.Queries[0].SQL), "SELECT id, name\nFROM crm_company -- only active ones\n"
                                     "WHERE is_active = 1 AND owner_id = \"U1\" AND id = \"7\"\"x\"");
    EXPECT_EQ(def.Queries[0].MasterIndex, -1);
    // The master named without regard to case; raw '<' in CDATA kept.
    EXPECT_EQ(def.Queries[1].MasterIndex, 0);
    EXPECT_EQ(S(def.Queries[1].LinkedFields), "company_id");
    EXPECT_EQ(S(def.Queries[1].MasterFields), "id");
    EXPECT_EQ(S(def.Queries[1].SQL),
              "SELECT * FROM crm_contact WHERE a < 5 AND company_id = \"7\"\"x\" ORDER BY surname");
    // A later query cannot be the master.
    EXPECT_EQ(def.Queries[2].MasterIndex, -1);
    EXPECT_TRUE(def.Queries[2].LinkedFields.isEmpty());
    // ":id" is replaced only as a whole name.
    EXPECT_EQ(S(def.Queries[3].SQL), "SELECT :identity, \"7\"\"x\"");
    ASSERT_EQ(def.Metadata.size(), 1);
    EXPECT_EQ(S(def.Metadata[0].second), "Firmy");
}

TEST(ReportDefinition, WithoutIdTheIdPlaceholderStays)
{
    const TReportDefinition def = ParseReportDefinition(TwoQueries, QStringLiteral("U1"), QString());
    EXPECT_TRUE(def.Queries[0].SQL.endsWith(QStringLiteral("id = :id")));
}

TEST(ReportDefinition, ParametersOfKnownTypes)
{
    const TReportDefinition def = ParseReportDefinition(Parameters, QString(), QString());
    ASSERT_EQ(def.Parameters.size(), 4);
    EXPECT_EQ(S(def.Parameters[0].Type), "text");
    EXPECT_EQ(S(def.Parameters[0].Label), "Názov");
    EXPECT_EQ(S(def.Parameters[1].Type), "date");
    const auto& pick = def.Parameters[2];
    EXPECT_EQ(S(pick.Name), "city");
    EXPECT_TRUE(pick.ShowEmpty);
    EXPECT_TRUE(pick.UseText);
    EXPECT_EQ(S(pick.List), "cities");
    const auto& look = def.Parameters[3];
    EXPECT_EQ(S(look.Grid), "company");
    EXPECT_EQ(S(look.RecordType), "company");
    EXPECT_FALSE(look.UseText);
    EXPECT_FALSE(look.ShowEmpty);
}

TEST(ReportDefinition, ParameterOutsideParametersIsIgnored)
{
    const TReportDefinition def =
        ParseReportDefinition(QStringLiteral("<parameter type=\"text\" name=\"a\"/>"), QString(), QString());
    EXPECT_TRUE(def.Parameters.isEmpty());
}

TEST(ReportDefinition, MalformedXmlKeepsWhatWasReadAndSaysWhy)
{
    const TReportDefinition def = ParseReportDefinition(
        QStringLiteral("<query name=\"A\">SELECT 1</query><query name=\"B\" master=\"A"), QString(), QString());
    ASSERT_GE(def.Queries.size(), 1);
    EXPECT_EQ(S(def.Queries[0].SQL), "SELECT 1");
    EXPECT_FALSE(def.Error.isEmpty());
}

TEST(ReportDefinition, PlaceholderFilling)
{
    using V = QList<QPair<QString, QString>>;
    struct Case {
        const char* name;
        QString sql;
        V values;
        const char* expected;
    } cases[] = {
        {"prefix name first on the panel", "a=@name AND b=@name2",
         V{{"name", "\"x\""}, {"name2", "\"y\""}}, "a=\"x\" AND b=\"y\""},
        {"longer name first", "a=@name2 AND b=@name",
         V{{"name2", "\"y\""}, {"name", "\"x\""}}, "a=\"y\" AND b=\"x\""},
        {"unknown placeholder stays", "a=@other", V{{"name", "1"}}, "a=@other"},
        {"every occurrence", "@n+@n", V{{"n", "1"}}, "1+1"},
        {"case-sensitive", "@N", V{{"n", "1"}}, "@N"},
        {"value not filled again", "@a,@b", V{{"a", "\"@b\""}, {"b", "2"}}, "\"@b\",2"},
        {"name followed by a dot", "@t.x", V{{"t", "T"}}, "T.x"},
        {"at the end", "x=@n", V{{"n", "NULL"}}, "x=NULL"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(FillPlaceholders(c.sql, u'@', c.values)), c.expected) << c.name;
}

TEST(ReportDefinition, ParameterLiterals)
{
    struct Case {
        const char* control;
        const char* literal;
    } cases[] = {
        {"", "''"},
        {"''", "''"},
        {"'Nový'", "'Nový'"},
        {"'it''s'", "'it''s'"},
        {"'say \"hi\"'", "'say \"hi\"'"},
        {"'a\\\\b'", "'a\\\\b'"},
        {"'2024-1-5'", "'2024-1-5'"},
        {"42", "42"},
        {"-3.5", "-3.5"},
        {"1;DROP", "'1;DROP'"},
        {"x' OR '1", "'x'' OR ''1'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(ParameterSqlLiteral(QString::fromUtf8(c.control))), c.literal) << c.control;
}

TEST(ReportDefinition, ParametersInsideTheQuerysOwnQuotes)
{
    using V = QList<QPair<QString, QString>>;
    const V it{{"n", "'it''s a\\\\b \"x\"'"}};
    struct Case {
        const char* name;
        QString sql;
        V values;
        const char* expected;
    } cases[] = {
        {"standing alone", "(@n = '' OR c = @n)", it, "('it''s a\\\\b \"x\"' = '' OR c = 'it''s a\\\\b \"x\"')"},
        {"inside single quotes of a LIKE", "c LIKE '%@n%'", it, "c LIKE '%it''s a\\\\\\\\b \"x\"%'"},
        {"inside double quotes", "c = \"@n\"", it, "c = \"it's a\\\\b \"\"x\"\"\""},
        {"empty inside quotes", "c LIKE '%@n%'", V{{"n", "''"}}, "c LIKE '%%'"},
        {"number inside quotes", "c = '@n'", V{{"n", "42"}}, "c = '42'"},
        {"after an escaped quote", "c = 'a\\'@n' AND d = @n", V{{"n", "'v'"}}, "c = 'a\\'v' AND d = 'v'"},
        {"after a doubled quote", "c = 'a''@n' AND d = @n", V{{"n", "'v'"}}, "c = 'a''v' AND d = 'v'"},
        {"a quote in a comment", "-- don't\nc = @n # it's\n/* ' */ AND d = @n", V{{"n", "'v'"}},
         "-- don't\nc = 'v' # it's\n/* ' */ AND d = 'v'"},
        {"a LIKE word is not LIKE", "c = UNLIKE '%@n%'", V{{"n", "'a\\\\'"}}, "c = UNLIKE '%a\\\\%'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(FillParameters(c.sql, u'@', c.values)), c.expected) << c.name;
}

TEST(ReportDefinition, TextVariables)
{
    const auto vars = ReportTextVariables(QStringLiteral(
        R"({"sk":[{"name":"Title","value":"Prehľad"},{"name":"Note","value":"it's"},{"value":"no name"},5],"en":[]})"));
    ASSERT_EQ(vars.size(), 2);
    EXPECT_EQ(S(vars[0].first), "Title");
    EXPECT_EQ(S(vars[0].second), "'Prehľad'");
    EXPECT_EQ(S(vars[1].second), "'it''s'");
    for (const char* bad : {"", "not json", "[]", "{\"sk\":{}}", "{\"en\":[]}"})
        EXPECT_TRUE(ReportTextVariables(QString::fromUtf8(bad)).isEmpty()) << bad;
}

TEST(ReportDefinition, PanelGeometry)
{
    EXPECT_EQ(ParameterControlRect(0, QStringLiteral("text")), QRect(5, 20, 183, 21));
    EXPECT_EQ(ParameterControlRect(1, QStringLiteral("date")), QRect(5, 65, 153, 21));
    EXPECT_EQ(ParameterControlRect(2, QStringLiteral("picklist")), QRect(5, 110, 178, 21));
    EXPECT_EQ(ParameterControlRect(3, QStringLiteral("lookup")), QRect(5, 155, 153, 21));
    EXPECT_EQ(ViewButtonRect(4), QRect(63, 190, 120, 21));
    EXPECT_EQ(EditButtonRect(4), QRect(63, 220, 120, 21));
}

TEST(ReportDefinition, RowQueriesQuoteTheirValues)
{
    EXPECT_EQ(S(ReportRowSQL(QStringLiteral("a\"b"))),
              "SELECT query_data, filename, name, parameters_data, id_name, texts FROM sys_print WHERE "
              "id_name=\"a\"\"b\"");
    EXPECT_EQ(S(ReportNameByIdSQL(QStringLiteral("1\\"))), "SELECT id_name FROM sys_print WHERE ID=\"1\\\\\"");
}

} // namespace
