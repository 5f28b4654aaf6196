// The dashboard's cells from its XML: equal columns and rows, auto-placement
// row by row with a row added when full, spans, a named cell that wins over
// an auto-placed grid, clamped sizes and empty XML.

#include "dashboard/DashboardLayout.h"

#include "support/QtTestMain.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

struct LayoutCase {
    const char* name;
    const char* xml;
    int columns, rows;
    // "name:row,col,rowspan,colspan" per grid, in XML order
    std::vector<const char*> cells;
};

class DashboardLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DashboardLayout, Cells)
{
    const LayoutCase& c = GetParam();
    const TDashboardDefinition d = ReadDashboardXml(QString::fromUtf8(c.xml));
    const TDashboardPlacement p = PlaceDashboardGrids(d.Columns, d.Rows, d.Grids);
    if (!d.HasTable) {
        EXPECT_EQ(c.columns, 0) << c.name;
        EXPECT_TRUE(d.Grids.isEmpty()) << c.name;
        return;
    }
    EXPECT_EQ(p.Columns, c.columns) << c.name;
    EXPECT_EQ(p.Rows, c.rows) << c.name;
    std::vector<std::string> got;
    for (const TDashboardCell& cell : p.Cells)
        got.push_back(QStringLiteral("%1:%2,%3,%4,%5")
                          .arg(d.Grids[cell.Grid].Name)
                          .arg(cell.Row)
                          .arg(cell.Col)
                          .arg(cell.RowSpan)
                          .arg(cell.ColSpan)
                          .toStdString());
    EXPECT_EQ(got, std::vector<std::string>(c.cells.begin(), c.cells.end())) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DashboardLayout,
    ::testing::Values(
        LayoutCase{"three_by_one", "<dashboard columns=\"3\" rows=\"1\"><grid name=\"a\"/><grid name=\"b\"/><grid name=\"c\"/></dashboard>",
                   3, 1, {"a:0,0,1,1", "b:0,1,1,1", "c:0,2,1,1"}},
        LayoutCase{"one_column", "<dashboard columns=\"1\" rows=\"1\"><grid name=\"a\"/><grid name=\"b\"/></dashboard>", 1, 2,
                   {"a:0,0,1,1", "b:1,0,1,1"}},
        LayoutCase{"fifth_adds_row",
                   "<dashboard columns=\"2\" rows=\"2\"><grid name=\"a\"/><grid name=\"b\"/><grid name=\"c\"/>"
                   "<grid name=\"d\"/><grid name=\"e\"/></dashboard>",
                   2, 3, {"a:0,0,1,1", "b:0,1,1,1", "c:1,0,1,1", "d:1,1,1,1", "e:2,0,1,1"}},
        LayoutCase{"rowspan_covers_right_column",
                   "<dashboard columns=\"2\" rows=\"2\"><grid name=\"a\"/><grid name=\"r\" col=\"1\" row=\"0\" rowspan=\"2\"/>"
                   "<grid name=\"b\"/></dashboard>",
                   2, 2, {"a:0,0,1,1", "r:0,1,2,1", "b:1,0,1,1"}},
        LayoutCase{"named_cell_wins",
                   "<dashboard columns=\"2\" rows=\"1\"><grid name=\"auto\"/><grid name=\"fixed\" row=\"0\" col=\"0\"/></dashboard>",
                   2, 1, {"auto:0,1,1,1", "fixed:0,0,1,1"}},
        LayoutCase{"taken_named_cell_becomes_auto",
                   "<dashboard columns=\"2\" rows=\"1\"><grid name=\"x\" row=\"0\" col=\"0\"/><grid name=\"y\" row=\"0\" col=\"0\"/></dashboard>",
                   2, 1, {"x:0,0,1,1", "y:0,1,1,1"}},
        LayoutCase{"colspan_clamped_and_wraps",
                   "<dashboard columns=\"2\" rows=\"1\"><grid name=\"a\"/><grid name=\"w\" colspan=\"5\"/></dashboard>", 2, 2,
                   {"a:0,0,1,1", "w:1,0,1,2"}},
        LayoutCase{"zero_and_negative_sizes", "<dashboard columns=\"0\" rows=\"-3\"><grid name=\"a\"/><grid name=\"b\"/></dashboard>",
                   1, 2, {"a:0,0,1,1", "b:1,0,1,1"}},
        LayoutCase{"wide_dashboard_kept", "<dashboard columns=\"16\" rows=\"1\"><grid name=\"a\" col=\"15\" colspan=\"20\"/></dashboard>",
                   16, 1, {"a:0,15,1,1"}},
        LayoutCase{"unreadable_sizes_and_huge", "<dashboard columns=\"x\" rows=\"999\"><grid/></dashboard>", 2,
                   DashboardMaxCells, {":0,0,1,1"}},
        LayoutCase{"grids_outside_ignored", "<grid name=\"out\"/><dashboard columns=\"1\" rows=\"1\"></dashboard><grid name=\"after\"/>",
                   1, 1, {}},
        LayoutCase{"empty_xml", "", 0, 0, {}},
        LayoutCase{"empty_dashboard_element", "<dashboard columns=\"2\"/><grid name=\"a\"/>", 0, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}
