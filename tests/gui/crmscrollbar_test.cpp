#include "gui/CrmScrollBar.h"

#include "GuiTestSupport.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

TEST(CrmScrollBar, ThumbSizeAndPosition)
{
    struct Case { int max, page, pos, bar; TScrollThumb thumb; };
    const Case cases[] = {
        {50, 10, 0, 100, {0, 20}},
        {50, 10, 40, 100, {80, 20}},
        {50, 10, 5, 100, {10, 20}},
        {40, 10, 1, 10, {0, 2}},    // 2.5 and 0.25: halves to even
        {40, 10, 6, 10, {2, 2}},    // 1.5 rounds to 2
        {0, 10, 0, 100, {0, 100}},  // no division by zero: one thumb over the bar
        {10, 50, 0, 100, {0, 100}}, // page above max: the thumb fills the bar
        {-5, 10, 0, 100, {0, 100}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ScrollThumb(c.max, c.page, c.pos, c.bar), c.thumb)
            << c.max << "/" << c.page << "/" << c.pos << "/" << c.bar;
}

TEST(CrmScrollBar, PositionIsLimitedAlsoWhenMaxOrPageSizeChange)
{
    struct Case { int value, max, page, expected; };
    const Case cases[] = {{45, 50, 10, 40}, {-5, 50, 10, 0}, {20, 50, 10, 20}, {5, 10, 50, 0}, {5, 0, 10, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(LimitScrollPosition(c.value, c.max, c.page), c.expected) << c.value << "/" << c.max << "/" << c.page;

    TCrmScrollBar bar;
    bar.SetPosition(40);
    EXPECT_EQ(bar.Position(), 40);
    bar.SetMax(30);
    EXPECT_EQ(bar.Position(), 20);
    bar.SetPageSize(25);
    EXPECT_EQ(bar.Position(), 5);
    bar.SetPageSize(100);
    EXPECT_EQ(bar.Position(), 0);
}

TEST(CrmScrollBar, DraggingTheThumbMovesThePositionAndTrackClicksDoNothing)
{
    TCrmScrollBar bar;
    bar.resize(10, 100);
    bar.show();
    QSignalSpy changes(&bar, &TCrmScrollBar::OnChange);

    QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(5, 60));
    EXPECT_EQ(bar.Position(), 0);
    EXPECT_EQ(changes.count(), 0);

    QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(bar.Dragging());
    QTest::mouseMove(&bar, QPoint(5, 20));
    EXPECT_EQ(bar.Position(), 5);
    EXPECT_EQ(changes.count(), 1);
    QTest::mouseMove(&bar, QPoint(5, 500));
    EXPECT_EQ(bar.Position(), 40) << "limited to Max - PageSize";
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(5, 500));
    EXPECT_FALSE(bar.Dragging());
    EXPECT_EQ(changes.count(), 2);

    bar.SetColor(QColor(0xEE, 0xEE, 0xEE));
    const QImage img = guitest::Render(bar, "scrollbar");
    EXPECT_EQ(Hex(Pixel(img, 5, 90)), "#d7d7d7");
    EXPECT_EQ(Hex(Pixel(img, 5, 10)), "#eeeeee");

    // While the mouse is over the bar the track takes ScrollerColor.
    QEnterEvent enter(QPointF(5, 10), QPointF(5, 10), QPointF(5, 10));
    QCoreApplication::sendEvent(&bar, &enter);
    EXPECT_EQ(Hex(Pixel(guitest::Render(bar, "scrollbar_hover"), 5, 10)), "#f9f9f9");
}
