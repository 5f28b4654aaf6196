// Workplace XML to navigation entries, and the glyph escapes of sections.

#include "api/CrmApi.h"
#include "shell/Workplace.h"

#include <gtest/gtest.h>

#include <map>

namespace {

struct EscapeCase {
    const char* name;
    QString text;
    QString result; // when error is empty
    QString error;
};

class Escapes : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escapes, Decode)
{
    const EscapeCase& c = GetParam();
    QString result, error;
    const bool ok = DecodeUnicodeEscapes(c.text, result, error);
    EXPECT_EQ(ok, c.error.isEmpty()) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    if (ok) {
        EXPECT_EQ(result, c.result) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Glyphs, Escapes,
    testing::Values(EscapeCase{"calendar", "\\uf073", QString(QChar(0xf073)), {}},
                    EscapeCase{"upper_hex_and_text", "a\\uF0C9b", "a" + QString(QChar(0xf0c9)) + "b", {}},
                    EscapeCase{"double_backslash", "x\\\\y", "x\\y", {}},
                    EscapeCase{"plain", "abc", "abc", {}},
                    EscapeCase{"backslash_x", "ab\\x0041", {}, "Invalid code at position 3"},
                    EscapeCase{"trailing_backslash", "ab\\", {}, "Unexpected end of string"},
                    EscapeCase{"three_digits_at_end", "\\uf07", {}, "Invalid code at position 1"},
                    EscapeCase{"not_hex", "\\uf0g3", {}, "Invalid code at position 1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A session with a few grid definitions; icons named "i:<name>" get the
// index of their position in a small table, others -1; texts are translated
// by adding "*".
class Workplace : public testing::Test {
protected:
    Workplace()
    {
        add("companies", "crm_company", "building");
        add("companies 2", "crm_company", "other");
        add("contacts", "crm_contact", "user");
        context.FindGrid = [this](const QString& baseType) -> const TApiGrid* {
            for (const auto& g : grids)
                if (g->BaseType == baseType)
                    return g.get();
            return nullptr;
        };
        context.ImageIndexByName = [](const QString& name) {
            static const std::map<QString, int> table{{"building", 4}, {"user", 5}, {"dashboard", 6}, {"calendar-month", 7}};
            auto it = table.find(name);
            return it == table.end() ? -1 : it->second;
        };
        context.Translate = [](const QString& text) { return text + "*"; };
    }
    void add(const QString& name, const QString& baseType, const QString& icon)
    {
        auto g = std::make_unique<TApiGrid>();
        g->BaseName = name;
        g->BaseType = baseType;
        g->Icon = icon;
        grids.push_back(std::move(g));
    }
    std::vector<std::unique_ptr<TApiGrid>> grids;
    TWorkplaceContext context;
};

TEST_F(Workplace, BuildsSectionsWithEntriesInTreeOrder)
{
    const TWorkplace w = ParseWorkplace(
        "<settings><decimalPlaces> 3 </decimalPlaces></settings>"
        "<workplace><section label=\"Obchod\" icon=\"\\uf0b1\">"
        "<grid>crm_company</grid><dashboard/><calendar grid=\"crm_task\"/><grid>crm_contact</grid>"
        "</section></workplace>",
        context);
    EXPECT_TRUE(w.Errors.isEmpty());
    EXPECT_EQ(w.Decimals, 3);
    ASSERT_EQ(w.Nodes.size(), 1);
    const TNavigationNode& s = w.Nodes[0];
    EXPECT_TRUE(s.Data.IsSection);
    EXPECT_EQ(s.Data.Caption, "Obchod*");
    EXPECT_EQ(s.Data.IconText, QString(QChar(0xf0b1)));
    EXPECT_TRUE(s.Expanded);
    EXPECT_FALSE(s.Hidden);
    ASSERT_EQ(s.Children.size(), 4);
    // The first definition of a base type gives caption (in the user's
    // language) and icon.
    EXPECT_EQ(s.Children[0].Caption, "companies*");
    EXPECT_EQ(s.Children[0].BaseType, "crm_company");
    EXPECT_EQ(s.Children[0].ImageIndex, 4);
    EXPECT_TRUE(s.Children[1].IsDashboard);
    EXPECT_EQ(s.Children[1].Caption, "Nástenka*");
    EXPECT_EQ(s.Children[1].ImageIndex, 6);
    EXPECT_TRUE(s.Children[2].IsCalendar);
    EXPECT_EQ(s.Children[2].CalendarGrid, "crm_task");
    EXPECT_EQ(s.Children[2].Caption, "Kalendár*");
    EXPECT_EQ(s.Children[3].Caption, "contacts*");
    EXPECT_EQ(w.FirstEntry(), std::make_optional(std::pair{0, 0}));
}

struct ShapeCase {
    const char* name;
    QString xml;
    // Per top-level node: "S" shown section or "H" hidden node, "+" expanded,
    // then the number of children.
    QStringList nodes;
    std::optional<int> decimals;
    int errors;
};

class WorkplaceShapes : public Workplace, public testing::WithParamInterface<ShapeCase> {};

QStringList shape(const TWorkplace& w)
{
    QStringList out;
    for (const auto& n : w.Nodes)
        out << QString("%1%2%3").arg(n.Hidden ? "H" : "S", n.Expanded ? "+" : "").arg(n.Children.size());
    return out;
}

TEST_P(WorkplaceShapes, Shape)
{
    const ShapeCase& c = GetParam();
    const TWorkplace w = ParseWorkplace(c.xml, context);
    EXPECT_EQ(shape(w), c.nodes) << c.name;
    EXPECT_EQ(w.Decimals, c.decimals) << c.name;
    EXPECT_EQ(w.Errors.size(), c.errors) << c.name << ": " << w.Errors.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WorkplaceShapes,
    testing::Values(
        ShapeCase{"empty_section_hidden_second_expanded",
                  "<workplace><section label=\"A\"></section><section label=\"B\"><grid>crm_contact</grid></section></workplace>",
                  {"H0", "S+1"}, {}, 0},
        ShapeCase{"unknown_base_type_makes_no_entry",
                  "<workplace><section label=\"A\"><grid>crm_secret</grid></section><section label=\"B\"><grid>crm_company</grid></section></workplace>",
                  {"H0", "S+1"}, {}, 0},
        ShapeCase{"only_first_shown_section_expanded",
                  "<workplace><section><grid>crm_company</grid></section><section><grid>crm_contact</grid></section></workplace>",
                  {"S+1", "S1"}, {}, 0},
        ShapeCase{"dashboard_with_end_tag_makes_no_entry",
                  "<workplace><section><dashboard></dashboard><calendar grid=\"x\"></calendar></section></workplace>", {"H0"}, {}, 0},
        ShapeCase{"entries_outside_workplace_ignored",
                  "<section><grid>crm_company</grid><dashboard/></section>", {"H0"}, {}, 0},
        ShapeCase{"entry_before_first_section_is_hidden",
                  "<workplace><grid>crm_company</grid><section><grid>crm_contact</grid></section></workplace>", {"H0", "S+1"}, {}, 0},
        ShapeCase{"empty_section_element_ignored",
                  "<workplace><section/><section><grid>crm_company</grid></section></workplace>", {"S+1"}, {}, 0},
        ShapeCase{"decimal_places_not_a_number", "<settings><decimalPlaces>x</decimalPlaces></settings>", {}, 2, 0},
        ShapeCase{"decimal_places_negative", "<settings><decimalPlaces>-1</decimalPlaces></settings>", {}, 2, 0},
        ShapeCase{"decimal_places_zero", "<settings><decimalPlaces>0</decimalPlaces></settings>", {}, 0, 0},
        ShapeCase{"decimal_places_outside_settings", "<decimalPlaces>4</decimalPlaces>", {}, {}, 0},
        ShapeCase{"bad_icon_skips_only_the_icon",
                  "<workplace><section icon=\"\\x\"><grid>crm_company</grid></section><section icon=\"\\uf073\"><grid>crm_contact</grid></section></workplace>",
                  {"S+1", "S1"}, {}, 1},
        ShapeCase{"names_are_case_sensitive", "<Workplace><section><grid>crm_company</grid></section></Workplace>", {"H0"}, {}, 0},
        ShapeCase{"empty_text", "", {}, {}, 0},
        ShapeCase{"unterminated_tag_keeps_what_came_before",
                  "<workplace><section><grid>crm_company</grid><section", {"S+1"}, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Workplace, FirstEntryIsFirstInTreeOrderHiddenOrNot)
{
    // The top-level grid entry before the sections is hidden (it has no
    // children) and still comes first in tree order.
    const TWorkplace w = ParseWorkplace(
        "<workplace><grid>crm_company</grid><section label=\"A\"/><section label=\"B\">"
        "<dashboard/></section></workplace>",
        context);
    ASSERT_EQ(w.Nodes.size(), 2);
    EXPECT_TRUE(w.Nodes[0].Hidden);
    EXPECT_EQ(w.FirstEntry(), std::make_optional(std::pair{0, -1}));
    EXPECT_FALSE(ParseWorkplace("<workplace><section/></workplace>", context).FirstEntry());
}

} // namespace
