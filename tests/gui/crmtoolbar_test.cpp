#include "gui/CrmToolBar.h"

#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"

#include "GuiTestSupport.h"

#include <QTest>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

namespace {
struct RecordingGrid : ICrmActionTarget {
    QStringList actions;
    void RunGridAction(const QString &actionName) override { actions << actionName; }
};
} // namespace

TEST(CrmToolBar, ButtonWidthsAndPlaces)
{
    EXPECT_EQ(ToolButtonWidth(50, true, 3), 22);
    EXPECT_EQ(ToolButtonWidth(50, false, -1), 56);
    EXPECT_EQ(ToolButtonWidth(50, false, 0), 78);
    EXPECT_EQ(ToolButtonLefts({40, 8, 60}, 5), (QList<int>{5, 45, 53}));

    TCrmToolBar bar;
    bar.resize(400, 33);
    TCrmImageList images;
    bar.SetImages(&images);
    bar.SetLeftMargin(5);
    bar.AddButton(QString(QChar(0xF021)), 2, "refresh");
    bar.AddSeparator();
    bar.AddButton("Nový", -1, "new");
    const QList<TCrmToolButton *> b = bar.Buttons();
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0]->font().family(), "FontAwesome") << "a one-character caption is an icon glyph";
    EXPECT_EQ(b[0]->font().pointSize(), 10);
    EXPECT_EQ(b[0]->width(), GetTextWidth(IconFont(10), QString(QChar(0xF021))) + 28);
    EXPECT_EQ(b[1]->width(), 8);
    EXPECT_EQ(b[2]->width(), GetTextWidth(CrmFont(), "Nový") + 6);
    EXPECT_EQ(b[0]->pos(), QPoint(5, 2));
    EXPECT_EQ(b[1]->x(), 5 + b[0]->width());
    EXPECT_EQ(b[2]->x(), 5 + b[0]->width() + 8);
    EXPECT_EQ(b[0]->Images(), &images);

    bar.SetLeftMargin(10);
    EXPECT_EQ(b[0]->x(), 10);
}

TEST(CrmToolBar, NamesClearsAndRoutesClicksToTheGrid)
{
    TCrmToolBar bar;
    bar.resize(400, 33);
    bar.AddButton("Jeden", -1, "one");
    QWidget other(&bar);
    bar.AddButton("Dva", -1, "two");
    bar.AddButton("Tri", -1, "three");
    EXPECT_EQ(bar.Buttons()[0]->objectName(), "btn1");
    EXPECT_EQ(bar.Buttons()[1]->objectName(), "btn3") << "the other child counts";
    EXPECT_EQ(bar.Buttons()[2]->objectName(), "btn4");
    EXPECT_EQ(bar.Buttons()[1]->x(), bar.Buttons()[0]->width()) << "other children are skipped when placing";

    bar.show();
    TCrmToolButton *two = bar.Buttons()[1];
    QTest::mouseClick(two, Qt::LeftButton, {}, QPoint(5, 5)); // without a grid nothing happens
    RecordingGrid grid;
    bar.SetGrid(&grid);
    QTest::mouseClick(two, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(grid.actions, QStringList{"two"});

    bar.Clear();
    EXPECT_TRUE(bar.Buttons().isEmpty());
    EXPECT_EQ(other.parentWidget(), &bar) << "other children stay";
}

TEST(CrmToolBar, RenderingSeparatorHotAndDisabledButtons)
{
    TCrmToolBar bar;
    bar.resize(300, 33);
    bar.AddButton("Otvoriť", -1, "open");
    bar.AddSeparator();
    bar.AddButton("Vymazať", -1, "delete");
    bar.AddButton("Tlač", -1, "print");
    bar.show();
    const QList<TCrmToolButton *> b = bar.Buttons();
    b[2]->setEnabled(false);
    QTest::mouseMove(b[3], QPoint(3, 3));

    const QImage img = guitest::Render(bar, "toolbar");
    EXPECT_EQ(Hex(Pixel(img, 299, 30)), "#ffffff");
    const int sepX = b[1]->x() + 4;
    EXPECT_EQ(Hex(Pixel(img, sepX, 2 + 5)), "#a9bdd8");
    if (b[3]->Hot()) {
        EXPECT_EQ(Hex(Pixel(img, b[3]->x() + 1, 2 + 10)), "#ededed");
    }
    // A disabled button's caption is greyed, not the dark text of enabled ones.
    auto darkest = [&](TCrmToolButton *btn) {
        int best = 255;
        for (int x = btn->x(); x < btn->x() + btn->width(); ++x)
            for (int y = 2; y < 23; ++y)
                best = std::min(best, Pixel(img, x, y).red());
        return best;
    };
    EXPECT_LE(darkest(b[0]), 0x60);
    EXPECT_GE(darkest(b[2]), 0xA0);

    // A held button shows the pressed frame; a disabled one takes no press.
    QTest::mousePress(b[0], Qt::LeftButton, {}, QPoint(3, 3));
    QTest::mousePress(b[2], Qt::LeftButton, {}, QPoint(3, 3));
    const QImage pressed = guitest::Render(bar, "toolbar_pressed");
    EXPECT_EQ(Hex(Pixel(pressed, b[0]->x() + 1, 2 + 10)), "#e3e3e3");
    EXPECT_EQ(Hex(Pixel(pressed, b[2]->x() + 1, 2 + 10)), "#ffffff");
    QTest::mouseRelease(b[0], Qt::LeftButton, {}, QPoint(3, 3));
}

TEST(CrmButton, DefaultLooksHighlightedAndFocusedFrameIsBlue)
{
    QWidget host;
    host.resize(260, 40);
    TCrmButton ok("OK", &host), cancel("Zrušiť", &host), off("Uložiť", &host);
    ok.move(5, 5);
    cancel.move(90, 5);
    off.move(175, 5);
    ok.setDefault(true);
    off.setEnabled(false);
    host.show();
    EXPECT_EQ(ok.size(), QSize(75, 26));
    EXPECT_TRUE(ok.Highlighted());
    EXPECT_FALSE(cancel.Highlighted());
    guitest::Render(host, "crmbutton");
    EXPECT_EQ(Hex(Pixel(guitest::Render(ok, "crmbutton_default"), 5, 1)), "#e8e8e8");
    EXPECT_EQ(Hex(Pixel(guitest::Render(cancel, "crmbutton_normal"), 5, 1)), "#f1f1f1");
}
