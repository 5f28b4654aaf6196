// The advanced filter's SQL: the join clauses of group rows (aliases ft1,
// ft2 ... across groups), the ungrouped conditions, quoting of typed and
// picked values, unreadable dates, and the filter XML vocabulary.

#include "logic/GridFilter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const char* kXml =
    "<section title=\"Firma\"/>"
    "<edit field=\"c.name\" title=\"Názov\" labelSpace=\"12\"/>"
    "<date field=\"c.created_date\" operator=\"greaterequal\" title=\"Od\"/>"
    "<picklist field=\"c.status_id\" list=\"company_status\" title=\"Stav\"/>"
    "<groupSection title=\"Kontakt\" table=\"crm_contact\" joinRule=\"table.company_id = c.id\" operator=\"V\">"
    "<edit field=\"surname\" title=\"Priezvisko\"/>"
    "<date field=\"birth_date\" operator=\"less\"/>"
    "<picklist field=\"city\" list=\"x\"/>"
    "</groupSection>"
    "<groupSection title=\"Aktivita\" table=\"crm_activity\" joinRule=\"table.company_id = c.id\" joinOperator=\"LEFT\">"
    "<edit field=\"subject\"/>"
    "</groupSection>"
    "<edit field=\"c.city\" fullSize=\"yes\"/>";

// Every test gets a freshly loaded filter. LoadXML runs in the member initializer, which relies on
// filter being declared before boxes, because members are initialised in declaration order.
struct Fixture {
    TFilter filter;
    QList<TFilterBox> boxes = filter.LoadXML(QString::fromUtf8(kXml));
    // Ungrouped fields are counted in document order: 0 is c.name, 1 is c.created_date, 2 is
    // c.status_id and 3 is c.city, the field after the last group.
    TFilterField* ungrouped(int i) const { return filter.Fields()[size_t(i)].get(); }
    TFilterGroup* group(int i) const { return filter.Groups()[size_t(i)].get(); }
    // inGroup(g, i) is field i of group g; for example, inGroup(0, 1) is the birth_date date
    // field.
    TFilterField* inGroup(int g, int i) const { return group(g)->Fields()[size_t(i)].get(); }
};

// fill sets field values on the fixture; inner and where are the exact join text and WHERE text
// that GetSearchQuery should produce.
struct SqlCase {
    const char* name;
    std::function<void(Fixture&)> fill;
    const char* inner;
    const char* where;
};

class FilterSql : public ::testing::TestWithParam<SqlCase> {};

TEST_P(FilterSql, Parts)
{
    const SqlCase& c = GetParam();
    Fixture f;
    c.fill(f);
    QString inner, where;
    f.filter.GetSearchQuery(inner, where);
    EXPECT_EQ(inner.toStdString(), c.inner) << c.name;
    EXPECT_EQ(where.toStdString(), c.where) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterSql,
    ::testing::Values(
        SqlCase{"empty", [](Fixture&) {}, "", ""},
        SqlCase{"one_edit", [](Fixture& f) { f.ungrouped(0)->Text = "Tech"; }, "", "(c.name LIKE \"%Tech%\")"},
        SqlCase{"two_edits_and_date",
                [](Fixture& f) {
                    f.ungrouped(0)->Text = "a";
                    f.ungrouped(1)->Text = "5.3.2025";
                    f.ungrouped(3)->Text = "Bratislava";
                },
                "", "(c.name LIKE \"%a%\") AND (c.created_date >= \"2025-03-05\") AND (c.city LIKE \"%Bratislava%\")"},
        SqlCase{"picklist_two_checked",
                [](Fixture& f) { f.ungrouped(2)->Checked = QStringList{"CS1", "CS3"}; }, "",
                "(c.status_id IN (\"CS1\",\"CS3\"))"},
        SqlCase{"hostile_values",
                [](Fixture& f) {
                    // Quotes are doubled everywhere, and each backslash in LIKE text becomes four,
                    // while % passes through unchanged; the picklist code tries to close the IN
                    // list early.
                    f.ungrouped(0)->Text = "a\"b\\c%";
                    f.ungrouped(2)->Checked = QStringList{"x\") OR (\"1"};
                },
                "", "(c.name LIKE \"%a\"\"b\\\\\\\\c%%\") AND (c.status_id IN (\"x\"\") OR (\"\"1\"))"},
        SqlCase{"unreadable_date_left_out", [](Fixture& f) { f.ungrouped(1)->Text = "31.2.2025"; }, "", ""},
        SqlCase{"group_first_row",
                [](Fixture& f) { f.inGroup(0, 0)->Text = "Nov"; },
                "\r\nINNER JOIN crm_contact ft1 ON (ft1.company_id = c.id) AND  (ft1.surname LIKE \"%Nov%\")", ""},
        SqlCase{"group_row_conditions_joined",
                [](Fixture& f) {
                    f.inGroup(0, 0)->Text = "Nov";
                    f.inGroup(0, 1)->Text = "1.1.1990";
                    f.inGroup(0, 2)->Checked = QStringList{"BA"};
                },
                "\r\nINNER JOIN crm_contact ft1 ON (ft1.company_id = c.id) AND  (ft1.surname LIKE \"%Nov%\") AND "
                "(ft1.birth_date < \"1990-01-01\") AND (ft1.city IN (\"BA\"))",
                ""},
        SqlCase{"second_row_and_second_group_continue_aliases",
                [](Fixture& f) {
                    // The row from AddRow gets alias ft2, and the second group continues with ft3,
                    // so numbering runs across groups.
                    f.inGroup(0, 0)->Text = "A";
                    const QList<TFilterField*> row1 = f.group(0)->AddRow();
                    row1[0]->Text = "B";
                    f.inGroup(1, 0)->Text = "servis";
                    f.ungrouped(0)->Text = "x";
                },
                "\r\nINNER JOIN crm_contact ft1 ON (ft1.company_id = c.id) AND  (ft1.surname LIKE \"%A%\")"
                "INNER JOIN crm_contact ft2 ON (ft2.company_id = c.id) AND  (ft2.surname LIKE \"%B%\")"
                "\r\nLEFT JOIN crm_activity ft3 ON (ft3.company_id = c.id) AND  (ft3.subject LIKE \"%servis%\")",
                "(c.name LIKE \"%x%\")"},
        SqlCase{"empty_first_row_takes_no_alias",
                [](Fixture& f) {
                    // Row 0 stays empty and takes no alias, so the added row is ft1 and the next
                    // group ft2.
                    f.group(0)->AddRow()[0]->Text = "B";
                    f.inGroup(1, 0)->Text = "s";
                },
                "\r\nINNER JOIN crm_contact ft1 ON (ft1.company_id = c.id) AND  (ft1.surname LIKE \"%B%\")"
                "\r\nLEFT JOIN crm_activity ft2 ON (ft2.company_id = c.id) AND  (ft2.subject LIKE \"%s%\")",
                ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FilterXml, Vocabulary)
{
    Fixture f;
    // Four boxes: the section, one for each group section, and one for the trailing ungrouped
    // field.
    ASSERT_EQ(f.boxes.size(), 4);
    EXPECT_EQ(f.boxes[0].Title, QStringLiteral("Firma"));
    EXPECT_EQ(f.boxes[0].Fields.size(), 3);
    EXPECT_EQ(f.boxes[1].Group, f.group(0));
    EXPECT_TRUE(f.group(0)->AllBox);
    EXPECT_FALSE(f.group(1)->AllBox);
    EXPECT_EQ(f.group(0)->FJoinOperator, QStringLiteral("INNER"));
    EXPECT_EQ(f.group(1)->FJoinOperator, QStringLiteral("LEFT"));
    EXPECT_EQ(f.group(1)->FIndex, 1);
    // The field after the last group's end is ungrouped, in a box of its own.
    EXPECT_EQ(f.boxes[3].Group, nullptr);
    EXPECT_EQ(f.boxes[3].Fields, QList<TFilterField*>{f.ungrouped(3)});
    EXPECT_TRUE(f.ungrouped(3)->FullSize);
    // labelSpace defaults to 10 when not given.
    EXPECT_EQ(f.ungrouped(0)->FLabelSpace, 12);
    EXPECT_EQ(f.ungrouped(1)->FLabelSpace, 10);
    // Operator names are turned into SQL symbols when the XML is loaded.
    EXPECT_EQ(f.ungrouped(1)->FOperator, QStringLiteral(">="));
    EXPECT_EQ(f.ungrouped(2)->FList, QStringLiteral("company_status"));
    EXPECT_EQ(f.inGroup(0, 1)->FOperator, QStringLiteral("<"));

    // A new group row repeats the edits and picklists of row 0, not its dates.
    const QList<TFilterField*> row = f.group(0)->AddRow();
    ASSERT_EQ(row.size(), 2);
    EXPECT_EQ(row[0]->FType, fftEdit);
    EXPECT_EQ(row[1]->FType, fftPicklist);
    EXPECT_EQ(row[1]->FList, QStringLiteral("x"));
    // Row numbers start at 0 for the loaded row, so the first added row is 1, and its fields carry
    // no caption.
    EXPECT_EQ(row[0]->FLineIndex, 1);
    EXPECT_TRUE(row[0]->FCaption.isEmpty());

    // Malformed XML keeps what was read before the fault.
    TFilter broken;
    // The date element is cut off inside an attribute, so only the edit before it survives.
    const QList<TFilterBox> b = broken.LoadXML(QStringLiteral("<section title=\"A\"/><edit field=\"x\"/><date field=\"y"));
    ASSERT_EQ(b.size(), 1);
    EXPECT_EQ(b[0].Fields.size(), 1);
}

TEST(FilterXml, Operators)
{
    // An empty name gives "=", and a name that is not recognised, including a known one in another
    // case, is returned unchanged.
    EXPECT_EQ(FilterOperator(QString()), QStringLiteral("="));
    EXPECT_EQ(FilterOperator(QStringLiteral("greaterequal")), QStringLiteral(">="));
    EXPECT_EQ(FilterOperator(QStringLiteral("lessgreater")), QStringLiteral("<>"));
    EXPECT_EQ(FilterOperator(QStringLiteral("LESS")), QStringLiteral("LESS"));
}

} // namespace
