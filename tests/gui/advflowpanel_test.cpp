#include "gui/AdvFlowPanel.h"

#include "GuiTestSupport.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

TEST(AdvFlowPanel, ColumnWidths)
{
    struct Case { int w, g, expected; };
    const Case cases[] = {{460, 230, 230}, {500, 230, 249}, {700, 230, 232}, {400, 230, 400}, {690, 230, 230},
                          {100, 0, 100}};
    for (const Case &c : cases)
        EXPECT_EQ(FlowColumnWidth(c.w, c.g), c.expected) << c.w << "/" << c.g;
}

TEST(AdvFlowPanel, CellsRowsAndHiddenChildren)
{
    // W = 700: three per row (the third ends at 696; 464 + 232 + 10 > 700 ends the row).
    QList<QRect> cells = FlowCells(700, 230, {20, 30, 25, 20}, {true, true, true, true});
    EXPECT_EQ(cells[0], QRect(0, 0, 232, 20));
    EXPECT_EQ(cells[2], QRect(464, 0, 232, 25));
    EXPECT_EQ(cells[3], QRect(0, 30, 232, 20)) << "a row is as tall as its tallest child";
    EXPECT_EQ(FlowHeight(cells), 50);

    cells = FlowCells(400, 230, {20, 20}, {true, true});
    EXPECT_EQ(cells[1], QRect(0, 20, 400, 20)) << "below 2G every child gets the full width";

    cells = FlowCells(460, 230, {20, 20, 20}, {true, false, true});
    EXPECT_TRUE(cells[1].isNull());
    EXPECT_EQ(cells[2], QRect(230, 0, 230, 20)) << "a hidden child takes no cell";
}

TEST(AdvFlowPanel, PanelFollowsItsChildrenAndTheirOrder)
{
    TAdvFlowPanel panel;
    panel.resize(500, 100);
    auto *a = new QLabel("a", &panel);
    auto *b = new QLabel("b", &panel);
    auto *c = new QLabel("c", &panel);
    for (QLabel *l : {a, b, c})
        l->resize(50, 24);
    a->move(7, 9);
    QCoreApplication::processEvents();
    EXPECT_EQ(a->pos(), QPoint(7, 9)) << "without AutoWidth nothing moves";
    EXPECT_EQ(panel.Controls(), (QList<QWidget *>{a, b, c}));

    panel.SetAutoSize(true);
    panel.SetAutoWidth(true);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 249, 24));
    EXPECT_EQ(b->geometry(), QRect(249, 0, 249, 24));
    EXPECT_EQ(c->geometry(), QRect(0, 24, 249, 24));
    EXPECT_EQ(panel.height(), 48);

    panel.SetControlIndex(c, 0);
    EXPECT_EQ(panel.GetControlIndex(c), 0);
    EXPECT_EQ(c->pos(), QPoint(0, 0));
    panel.SetControlIndex(c, 5); // out of range: nothing
    EXPECT_EQ(panel.GetControlIndex(c), 0);

    b->hide();
    QCoreApplication::processEvents();
    EXPECT_EQ(a->pos(), QPoint(249, 0));
    EXPECT_EQ(panel.GetControlIndex(b), 2) << "a hidden child keeps its place in the list";

    delete c;
    EXPECT_EQ(panel.GetControlIndex(c), -1);
    EXPECT_EQ(panel.Controls().size(), 2);

    panel.SetColor(Qt::white);
    b->show();
    const QImage img = guitest::Render(panel, "flowpanel");
    EXPECT_EQ(guitest::Hex(guitest::Pixel(img, panel.width() - 50, 2)), "#ffffff") << "no caption drawn";
}
