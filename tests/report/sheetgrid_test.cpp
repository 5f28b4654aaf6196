// Placing prepared texts into spreadsheet cells.
#include "ReportTestSupport.h"

#include "report/SheetGrid.h"

#include <gtest/gtest.h>

using namespace borvik::report;

namespace {

Primitive Text(double x, double y, const QString& text, double w = 50, bool number = false, double value = 0)
{
    Primitive p;
    p.rect = QRectF(x, y, w, 18);
    p.text = text;
    p.isNumber = number;
    p.number = value;
    return p;
}

} // namespace

TEST(SheetGrid, TextsGoToCellsByTheirEdgesWithinTheTolerance)
{
    PreparedPage a, b;
    a.items = {Text(10, 10, QStringLiteral("Name")), Text(100, 10.2, QStringLiteral("Amount")),
               Text(10.3, 30, QStringLiteral("Alpha")), Text(100, 30, QStringLiteral("1 234,50"), 50, true, 1234.5),
               Text(100, 30.1, QStringLiteral("extra")), Text(200, 30, QStringLiteral("12"), 50, true, 12)};
    b.items = {Text(10, 10, QStringLiteral("Beta")), Text(100, 10, QStringLiteral("-7.125"), 50, true, -7.125)};
    const std::vector<PreparedPage> pages{a, b};

    const SheetGrid g = buildSheetGrid(pages, 0, 1, 0.5);
    ASSERT_EQ(g.columnWidths.size(), 3u);
    EXPECT_DOUBLE_EQ(g.columnWidths[0], 90);  // to the next column
    EXPECT_DOUBLE_EQ(g.columnWidths[2], 50);  // to the right edge of the last text
    ASSERT_EQ(g.rowHeights.size(), 3u);       // two rows of page 1, one of page 2
    struct Expect {
        int row, col;
        const char* text;
        bool number;
        const char* format;
    };
    const Expect expected[] = {
        {0, 0, "Name", false, ""},
        {0, 1, "Amount", false, ""},
        {1, 0, "Alpha", false, ""},
        {1, 1, "1 234,50 extra", false, ""}, // two texts in one cell: both kept, no longer a number
        {1, 2, "12", true, "0"},
        {2, 0, "Beta", false, ""},
        {2, 1, "-7.125", true, "0.000"},
    };
    ASSERT_EQ(g.cells.size(), std::size(expected));
    for (std::size_t i = 0; i < g.cells.size(); ++i) {
        SCOPED_TRACE(i);
        const SheetCell& c = g.cells[i];
        EXPECT_EQ(c.row, expected[i].row);
        EXPECT_EQ(c.col, expected[i].col);
        EXPECT_EQ(c.text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(c.isNumber, expected[i].number);
        EXPECT_EQ(c.numberFormat, QString::fromUtf8(expected[i].format));
    }

    // Grouped digits keep their grouping in the cell format.
    PreparedPage c;
    c.items = {Text(0, 0, QStringLiteral("1\u00A0234,50"), 50, true, 1234.5), Text(0, 20, QStringLiteral("12,345"), 50, true, 12345)};
    const SheetGrid h = buildSheetGrid({c}, 0, 0, 0.5);
    ASSERT_EQ(h.cells.size(), 2u);
    EXPECT_EQ(h.cells[0].numberFormat, QStringLiteral("#,##0.00"));
}
