#include "gui/CrmRibbon.h"

#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"

#include "GuiTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

namespace {
TRibbonCommandMetrics Large(int l1, int l2) { return {false, false, 0, l1, l2}; }
TRibbonCommandMetrics Small(int w) { return {false, true, w, w, 0}; }
TRibbonCommandMetrics Sep() { return {true, false, 0, 0, 0}; }
} // namespace

TEST(CrmRibbon, CommandLayout)
{
    const QList<QRect> r = LayoutRibbonCommands(
        {Large(20, 40), Large(10, 0), Sep(), Small(30), Small(50), Small(40), Small(10), Large(60, 0)}, 28);
    EXPECT_EQ(r[0], QRect(3, 28, 48, 66)) << "widest line + 8";
    EXPECT_EQ(r[1], QRect(52, 28, 36, 66)) << "at least 36, then 1 pixel gap";
    EXPECT_EQ(r[2], QRect(89, 28, 8, 66)) << "separator 8 wide";
    EXPECT_EQ(r[3], QRect(98, 28, 56, 22));
    EXPECT_EQ(r[4], QRect(98, 50, 76, 22)) << "small commands stack in one column";
    EXPECT_EQ(r[5], QRect(98, 72, 66, 22));
    EXPECT_EQ(r[6], QRect(98 + 76, 28, 36, 22)) << "the fourth starts a new column after the widest";
    EXPECT_EQ(r[7], QRect(98 + 76 + 36, 28, 68, 66));
    EXPECT_EQ(LayoutRibbonCommands({Large(10, 10)}, 0)[0].top(), 0) << "without tabs the commands start at 0";

    const QList<QRect> tabs = LayoutRibbonTabs({50, 30});
    EXPECT_EQ(tabs[0], QRect(61, 1, 74, 23));
    EXPECT_EQ(tabs[1].left(), 61 + 50 + 26);
}

TEST(CrmRibbon, ClicksActOnTheSelectedTabWhereItIsDrawn)
{
    TCrmRibbon ribbon;
    ribbon.resize(500, 100);
    ribbon.SetTabsVisible(true);
    QStringList clicked;
    const int management = ribbon.AddTab("Management");
    const int other = ribbon.AddTab("Iné");
    ribbon.AddCommand(management, "Add|User", 0, [&](TRibbonCommand *) { clicked << "user"; }, false);
    ribbon.AddCommand(management, "Add|Group", 1, [&](TRibbonCommand *) { clicked << "group"; }, false);
    ribbon.AddCommand(other, "Other", 0, [&](TRibbonCommand *) { clicked << "other"; }, false);
    ribbon.show();
    EXPECT_EQ(ribbon.SelectedTab(), ribbon.Tab(management));

    const QRect user = ribbon.Tab(management)->Command(0)->Rect;
    QTest::mouseMove(&ribbon, user.center());
    EXPECT_TRUE(ribbon.Tab(management)->Command(0)->MouseInControl);
    // The hot frame is drawn exactly where the mouse finds the command.
    const QImage img = guitest::Render(ribbon, "ribbon_hot");
    EXPECT_EQ(Hex(Pixel(img, user.left(), user.center().y())), "#d6d6d6");
    EXPECT_EQ(Hex(Pixel(img, user.left() + 2, user.top() + 2)), "#ededed");

    // Hovering the other tab does not redirect clicks away from the shown commands.
    QTest::mouseMove(&ribbon, ribbon.Tab(other)->TabRect.center());
    EXPECT_EQ(ribbon.ActiveTab(), ribbon.Tab(other));
    QTest::mouseClick(&ribbon, Qt::LeftButton, {}, user.center());
    EXPECT_EQ(clicked, QStringList{"user"});

    // Press on the caption and release elsewhere: no click.
    QTest::mousePress(&ribbon, Qt::LeftButton, {}, user.center());
    QTest::mouseRelease(&ribbon, Qt::LeftButton, {}, QPoint(450, 90));
    EXPECT_EQ(clicked, QStringList{"user"});

    QTest::mouseClick(&ribbon, Qt::LeftButton, {}, ribbon.Tab(other)->TabRect.center());
    EXPECT_EQ(ribbon.SelectedTab(), ribbon.Tab(other));
    QTest::mouseClick(&ribbon, Qt::LeftButton, {}, ribbon.Tab(other)->Command(0)->Rect.center());
    EXPECT_EQ(clicked, (QStringList{"user", "other"}));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&ribbon, &leave);
    EXPECT_EQ(ribbon.ActiveTab(), ribbon.SelectedTab());
    EXPECT_EQ(ribbon.AddCmd(7, std::make_unique<TRibbonCommand>()), -1);
}

TEST(CrmRibbon, RenderingStripBodyAndSelectedTab)
{
    TCrmRibbon ribbon;
    ribbon.resize(400, 100);
    ribbon.SetTabsVisible(true);
    TCrmImageList big(32, 32), small(16, 16);
    QPixmap blue(32, 32);
    blue.fill(QColor(0x40, 0x80, 0xC0));
    big.Add(blue);
    small.Add(blue);
    ribbon.Images = &big;
    ribbon.SmallImages = &small;
    const int t = ribbon.AddTab("Management");
    ribbon.AddTab("Nastavenia");
    ribbon.AddCommand(t, "Add|User", 0, nullptr, false);
    ribbon.AddCommand(t, "Add|Group", 0, nullptr, false);
    ribbon.AddSeparator(t);
    ribbon.AddCommand(t, "Jeden", 0, nullptr, true);
    ribbon.AddCommand(t, "Dva", 0, nullptr, true);
    const QImage img = guitest::Render(ribbon, "ribbon");
    EXPECT_EQ(Pixel(img, 5, 5), CrmColorRibbonTabBar);
    EXPECT_EQ(Pixel(img, 5, 23), CrmColorRibbonLine);
    EXPECT_EQ(Pixel(img, 5, 24), CrmColorRibbonTop) << "the body starts below the strip";
    EXPECT_EQ(Pixel(img, 5, 24 + 73), CrmColorRibbonLine);
    const QRect tab = ribbon.Tab(t)->TabRect;
    EXPECT_EQ(Pixel(img, tab.center().x(), 23), CrmColorRibbonTop) << "the selected tab joins the body";
    const QRect cmd = ribbon.Tab(t)->Command(0)->Rect;
    EXPECT_EQ(Hex(Pixel(img, cmd.center().x(), cmd.top() + 10)), "#4080c0") << "large icon at top + 3";

    ribbon.SetTabsVisible(false);
    const QImage bare = guitest::Render(ribbon, "ribbon_notabs");
    EXPECT_EQ(Pixel(bare, 5, 73), CrmColorRibbonLine);
    EXPECT_EQ(ribbon.Tab(t)->Command(0)->Rect.top(), 0);
}
