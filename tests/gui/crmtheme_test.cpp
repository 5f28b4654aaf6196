#include "gui/CrmTheme.h"

#include "GuiTestSupport.h"

#include <QFontInfo>
#include <QMenu>
#include <QPainter>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

TEST(CrmTheme, BlendAndPremultiply)
{
    EXPECT_EQ(BlendColors(QColor(255, 255, 255), QColor(0, 0, 0), 0), QColor(0, 0, 0));
    // 100 % is e = 255, so about Color1: 255*255/256 = 254.
    EXPECT_EQ(BlendColors(QColor(255, 255, 255), QColor(0, 0, 0), 100), QColor(254, 254, 254));
    // Falling channels round down too: 200 + floor(-200*128/256) = 100; 50 % is e = 128 (127.5 to even).
    EXPECT_EQ(BlendColors(QColor(0, 0, 0), QColor(200, 200, 200), 50), QColor(100, 100, 100));
    EXPECT_EQ(BlendColors(QColor(0x4F, 0x55, 0x6D), CrmColorFace, 70),
              QColor(0xF7 + (-(0xF7 - 0x4F) * 178 - 255) / 256, 0xF7 + (-(0xF7 - 0x55) * 178 - 255) / 256,
                     0xF7 + (-(0xF7 - 0x6D) * 178 - 255) / 256));

    EXPECT_EQ(PremultipliedColor(QColor(255, 128, 0), 255), 0xFFFF8000u);
    EXPECT_EQ(PremultipliedColor(QColor(255, 128, 0), 128), 0x80804000u);
    EXPECT_EQ(PremultipliedColor(QColor(255, 255, 255), 0), 0x00000000u);
    EXPECT_EQ(PremultipliedColor(QColor(200, 0, 0), 200), 0xC89D0000u) << "200*200/255 = 156.9 rounds to 157";
}

TEST(CrmTheme, PointInRectIncludesRightEdgeButNotBottom)
{
    const QRect r(10, 20, 30, 5); // right edge 40, bottom 25
    struct Case { int x, y; bool inside; };
    const Case cases[] = {{10, 20, true}, {40, 20, true}, {41, 20, false}, {9, 20, false},
                          {10, 24, true}, {10, 25, false}, {10, 19, false}};
    for (const Case &c : cases)
        EXPECT_EQ(PointInRect(c.x, c.y, r), c.inside) << c.x << "," << c.y;
}

TEST(CrmTheme, GradientBands)
{
    // Ten rows, five steps: two rows per band, colour steps of 20.
    auto bands = GradientBands(QRect(0, 0, 4, 10), QColor(0, 0, 0), QColor(100, 100, 100), 5);
    ASSERT_EQ(bands.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(bands[i].top, i * 2);
        EXPECT_EQ(bands[i].bottom, i * 2 + 2);
        EXPECT_EQ(bands[i].color, QColor(i * 20, i * 20, i * 20)) << i;
    }
    // More steps than rows: one band per row, the last at step n-1 of n = 3.
    bands = GradientBands(QRect(0, 5, 4, 3), QColor(0, 0, 0), QColor(90, 90, 90), 15);
    ASSERT_EQ(bands.size(), 3);
    EXPECT_EQ(bands[0], (GradientBand{5, 6, QColor(0, 0, 0)}));
    EXPECT_EQ(bands[2], (GradientBand{7, 8, QColor(60, 60, 60)}));
    // Uneven: 7 rows in 2 steps: h = 3.5, round half to even gives 0..4 and 4..7.
    bands = GradientBands(QRect(0, 0, 1, 7), QColor(0, 0, 0), QColor(10, 10, 10), 2);
    ASSERT_EQ(bands.size(), 2);
    EXPECT_EQ(bands[0].bottom, 4);
    EXPECT_EQ(bands[1].color, QColor(5, 5, 5));
    // Zero steps still paint one band; an empty rectangle none.
    EXPECT_EQ(GradientBands(QRect(0, 0, 1, 4), Qt::black, Qt::white, 0).size(), 1);
    EXPECT_TRUE(GradientBands(QRect(0, 0, 1, 0), Qt::black, Qt::white, 4).isEmpty());
}

namespace {
QImage Canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    return img;
}
} // namespace

TEST(CrmTheme, ToolFrameAndEditFrameColours)
{
    QImage img = Canvas(40, 20);
    {
        QPainter p(&img);
        DrawToolFrame(p, QRect(0, 0, 20, 20), false, false);
    }
    EXPECT_EQ(Pixel(img, 0, 0), QColor(Qt::white)) << "idle draws nothing";
    {
        QPainter p(&img);
        DrawToolFrame(p, QRect(0, 0, 20, 20), false, true);
        DrawToolFrame(p, QRect(20, 0, 20, 20), true, true);
    }
    guitest::SaveImage(img, "theme_toolframe");
    EXPECT_EQ(Hex(Pixel(img, 0, 0)), "#d6d6d6");
    EXPECT_EQ(Hex(Pixel(img, 10, 10)), "#ededed");
    EXPECT_EQ(Hex(Pixel(img, 20, 0)), "#c6c6c7");
    EXPECT_EQ(Hex(Pixel(img, 30, 1)), "#dddddd");
    EXPECT_EQ(Hex(Pixel(img, 30, 10)), "#e3e3e3");

    QImage edit = Canvas(20, 10);
    {
        QPainter p(&edit);
        DrawEditFrame(p, QRect(5, 5, 20, 10), true);
    }
    EXPECT_EQ(Pixel(edit, 0, 0), CrmColorFocusFrame) << "moved to the origin";
    EXPECT_EQ(Pixel(edit, 19, 9), CrmColorFocusFrame);
    EXPECT_EQ(Pixel(edit, 5, 5), QColor(Qt::white));
}

TEST(CrmTheme, ButtonFacesAndHighlightBoxes)
{
    QImage img = Canvas(300, 60);
    {
        QPainter p(&img);
        p.setFont(CrmFont());
        DrawButton(p, QRect(0, 0, 75, 26), "OK", false, false, false, false, true);
        DrawButton(p, QRect(80, 0, 75, 26), "Zrušiť", false, false, true, true, true);
        DrawButton(p, QRect(160, 0, 75, 26), "Uložiť", true, false, false, false, false);
        DrawHighlightBox(p, QRect(0, 30, 120, 22), true);
        DrawHighlightBox(p, QRect(130, 30, 120, 22), false);
    }
    guitest::SaveImage(img, "theme_buttons");
    EXPECT_EQ(Hex(Pixel(img, 0, 5)), "#cacaca");
    EXPECT_EQ(Hex(Pixel(img, 80, 5)), "#4ea6ea") << "focused frame";
    EXPECT_EQ(Hex(Pixel(img, 3, 1)), "#f1f1f1") << "normal gradient start";
    EXPECT_EQ(Hex(Pixel(img, 83, 1)), "#e8e8e8") << "highlighted gradient start";
    // The last band of 24 rows in 15 steps has step 14: 0xE8 + round(14 * -1.8) = 0xCF.
    EXPECT_EQ(Hex(Pixel(img, 163, 24)), "#cfcfcf") << "pressed gradient end";
    EXPECT_EQ(Hex(Pixel(img, 60, 40)), "#d2defc") << "hot box body";
    EXPECT_EQ(Hex(Pixel(img, 60, 30)), "#cecfd5") << "hot box top line";
    EXPECT_EQ(Hex(Pixel(img, 130, 40)), "#d9d9d9") << "selected box outer line";
}

TEST(CrmTheme, IconFontRegistersFromResources)
{
    EXPECT_EQ(IconFontFamily(), "FontAwesome");
    EXPECT_EQ(QFontInfo(IconFont(12)).family(), "FontAwesome");
    EXPECT_TRUE(QFontMetrics(IconFont(12)).inFont(QChar(0xF0D9)));
}

TEST(CrmTheme, FlatMenuStyleDrawsWhiteItemsWithHotBox)
{
    QMenu menu;
    QMenu *sub = menu.addMenu("Ďalšie");
    ApplyFlatMenuStyle(&menu);
    EXPECT_EQ(sub->style(), CrmFlatMenuStyle());
    EXPECT_EQ(CrmFlatMenuStyle(), CrmFlatMenuStyle()) << "one shared instance";
    menu.setFont(CrmFont());
    menu.addAction("Otvoriť");
    QAction *disabled = menu.addAction("Vymazať");
    disabled->setEnabled(false);
    menu.setActiveAction(menu.actions().first());
    menu.adjustSize();
    const QImage img = guitest::Render(menu, "theme_flatmenu");
    const QRect first = menu.actionGeometry(menu.actions().first());
    const QRect second = menu.actionGeometry(disabled);
    EXPECT_EQ(Hex(Pixel(img, first.left() + 24, first.top() + first.height() / 2)), "#d2defc");
    EXPECT_EQ(Hex(Pixel(img, second.right() - 2, second.center().y())), "#ffffff");
    EXPECT_GE(first.height(), 22);
}
