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

// The cell whose range starts at (row, col); fails the test without one.
const SheetCell& CellAt(const SheetGrid& g, int row, int col)
{
    for (const SheetCell& c : g.cells)
        if (c.row == row && c.col == col)
            return c;
    ADD_FAILURE() << "no cell at " << row << "," << col;
    static const SheetCell none;
    return none;
}

double Width(const SheetGrid& g, const SheetCell& c)
{
    double w = 0;
    for (int i = c.col; i <= c.lastCol; ++i)
        w += g.columnWidths[std::size_t(i)];
    return w;
}

} // namespace

TEST(SheetGrid, EveryTextGetsCellsAsWideAsItsMemo)
{
    // A header, a row whose amount memo (400-550) has a footer memo
    // starting inside it (500-700) on the next row, two texts in one
    // place, and a second page.
    PreparedPage a, b;
    a.items = {Text(10, 10, QStringLiteral("Name"), 90), Text(100, 10.2, QStringLiteral("Amount"), 90),
               Text(10.3, 30, QStringLiteral("Alpha"), 90), Text(400, 30, QStringLiteral("1 234,50"), 150, true, 1234.5),
               Text(400, 30.1, QStringLiteral("extra"), 150), Text(500, 50, QStringLiteral("Page 1 of 2"), 200)};
    b.items = {Text(10, 10, QStringLiteral("Beta"), 90), Text(400, 10, QStringLiteral("-7.125"), 150, true, -7.125)};
    const std::vector<PreparedPage> pages{a, b};

    const SheetGrid g = buildSheetGrid(pages, 0, 1, 0.5);
    // Edges 10, 100, 190, 400, 500, 550, 700.
    ASSERT_EQ(g.columnWidths, (std::vector<double>{90, 90, 210, 100, 50, 150}));
    ASSERT_EQ(g.rowHeights.size(), 4u); // three rows of page 1, one of page 2
    EXPECT_EQ(g.pageBreaks, std::vector<int>{3});
    struct Expect {
        int row, col, lastCol;
        const char* text;
        bool number;
        const char* format;
    };
    const Expect expected[] = {
        {0, 0, 0, "Name", false, ""},
        {0, 1, 1, "Amount", false, ""},
        {1, 0, 0, "Alpha", false, ""},
        {1, 3, 4, "1 234,50 extra", false, ""}, // two texts in one place: both kept, no longer a number
        {2, 4, 5, "Page 1 of 2", false, ""},
        {3, 0, 0, "Beta", false, ""},
        {3, 3, 4, "-7.125", true, "0.000"},
    };
    ASSERT_EQ(g.cells.size(), std::size(expected));
    for (std::size_t i = 0; i < g.cells.size(); ++i) {
        SCOPED_TRACE(i);
        const SheetCell& c = g.cells[i];
        EXPECT_EQ(c.row, expected[i].row);
        EXPECT_EQ(c.col, expected[i].col);
        EXPECT_EQ(c.lastRow, c.row);
        EXPECT_EQ(c.lastCol, expected[i].lastCol);
        EXPECT_EQ(c.text, QString::fromUtf8(expected[i].text));
        EXPECT_EQ(c.isNumber, expected[i].number);
        EXPECT_EQ(g.styles[std::size_t(c.style)].numberFormat, QString::fromUtf8(expected[i].format));
    }
    // The amount is as wide as its memo, not cut where the footer starts.
    EXPECT_DOUBLE_EQ(Width(g, CellAt(g, 3, 3)), 150);

    // A tall memo beside two rows spans both; grouped digits keep their
    // grouping in the cell format.
    PreparedPage c;
    Primitive tall = Text(0, 0, QStringLiteral("Address\nStreet 1"), 100);
    tall.rect.setHeight(40);
    c.items = {tall, Text(100, 0, QStringLiteral("1\u00A0234,50"), 80, true, 1234.5), Text(100, 20, QStringLiteral("12,345"), 80, true, 12345)};
    const SheetGrid h = buildSheetGrid({c}, 0, 0, 0.5);
    ASSERT_EQ(h.cells.size(), 3u);
    EXPECT_EQ(h.cells[0].lastRow, 1);
    EXPECT_TRUE(h.styles[std::size_t(h.cells[0].style)].wrap);
    EXPECT_EQ(h.styles[std::size_t(h.cells[1].style)].numberFormat, QStringLiteral("#,##0.00"));
    EXPECT_TRUE(h.pageBreaks.empty());
}

TEST(SheetGrid, CellsKeepTheMemosLookAndEmptyTableCellsTheirFrame)
{
    Primitive header = Text(0, 0, QStringLiteral("Názov"), 100);
    header.fill = QColor(0xF0, 0xF0, 0xF0);
    header.frameLines = FrameAll;
    header.frameWidth = 0.5;
    header.fontFamily = QStringLiteral("Arial");
    header.fontPixels = 12;
    header.fontStyle = FontBold | FontUnderline;
    Primitive red = Text(100, 0, QStringLiteral("-5"), 100, true, -5);
    red.textColor = QColor(Qt::red);
    red.hAlign = HAlign::Right;
    red.frameLines = FrameBottom;
    red.frameWidth = 2;
    red.frameStyle = Qt::DashLine;
    red.frameColor = QColor(Qt::blue);
    // An empty value of a framed table, and a framed box drawn around the
    // two texts above (which would frame the wrong cells).
    Primitive empty = Text(0, 20, QString(), 100);
    empty.frameLines = FrameAll;
    Primitive box = Text(0, 0, QString(), 200);
    box.rect.setHeight(40);
    box.frameLines = FrameAll;
    PreparedPage page;
    page.items = {box, header, red, empty};

    const SheetGrid g = buildSheetGrid({page}, 0, 0, 0.5);
    ASSERT_EQ(g.cells.size(), 3u);
    const SheetStyle& h = g.styles[std::size_t(CellAt(g, 0, 0).style)];
    EXPECT_EQ(h.fill, QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(h.fontName, QStringLiteral("Arial"));
    EXPECT_EQ(h.fontPoints, 9);
    EXPECT_TRUE(h.bold);
    EXPECT_TRUE(h.underline);
    for (const SheetBorder* b : {&h.left, &h.right, &h.top, &h.bottom})
        EXPECT_EQ(b->line, SheetLine::Thin);
    EXPECT_FALSE(h.textColor.isValid()); // black: the sheet's automatic colour

    const SheetStyle& r = g.styles[std::size_t(CellAt(g, 0, 1).style)];
    EXPECT_EQ(r.textColor, QColor(Qt::red));
    EXPECT_EQ(r.hAlign, HAlign::Right);
    EXPECT_EQ(r.bottom.line, SheetLine::MediumDashed);
    EXPECT_EQ(r.bottom.color, QColor(Qt::blue));
    EXPECT_EQ(r.top.line, SheetLine::None);
    EXPECT_FALSE(r.fill.isValid());

    const SheetCell& blank = CellAt(g, 1, 0);
    EXPECT_TRUE(blank.text.isEmpty());
    EXPECT_EQ(g.styles[std::size_t(blank.style)].left.line, SheetLine::Thin);
}
