#include "gui/CrmFlatButton.h"

#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"

#include "GuiTestSupport.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

TEST(CrmFlatButton, LayoutPlacesImageCaptionAndTriangle)
{
    // A 100 x 30 button with a 24 x 16 image (not square, so width and height
    // each serve their own direction), ImageOffset 4, ImageSpacing 4.
    const QSize img(24, 16);
    struct Case { const char *name; bool shown; TGlyphPos pos; bool reserve; int gx, gy; QRect text; };
    const Case cases[] = {
        {"left", true, gpLeft, false, 4, 7, QRect(QPoint(32, 0), QPoint(95, 29))},
        {"left+arrow", true, gpLeft, true, 4, 7, QRect(QPoint(32, 0), QPoint(77, 29))},
        {"right", true, gpRight, false, 72, 7, QRect(QPoint(4, 0), QPoint(67, 29))},
        {"right+arrow", true, gpRight, true, 54, 7, QRect(QPoint(4, 0), QPoint(49, 29))},
        {"top", true, gpTop, false, 38, 4, QRect(QPoint(4, 24), QPoint(95, 29))},
        {"top+arrow", true, gpTop, true, 29, 4, QRect(QPoint(4, 24), QPoint(77, 29))},
        {"bottom", true, gpBottom, false, 38, 10, QRect(QPoint(4, 0), QPoint(95, 5))},
        {"no image", false, gpLeft, false, 0, 0, QRect(QPoint(4, 0), QPoint(99, 29))},
        {"no image+arrow", false, gpLeft, true, 0, 0, QRect(QPoint(4, 0), QPoint(81, 29))},
    };
    for (const Case &c : cases) {
        const TFlatButtonLayout l = FlatButtonLayout(100, 30, c.shown, img, c.pos, 4, 4, c.reserve);
        if (c.shown) {
            EXPECT_EQ(l.GlyphX, c.gx) << c.name;
            EXPECT_EQ(l.GlyphY, c.gy) << c.name;
        }
        EXPECT_EQ(l.TextRect, c.text) << c.name;
        EXPECT_EQ(l.ArrowX, 85) << c.name;
        EXPECT_EQ(l.ArrowY, 11) << c.name;
    }
}

TEST(CrmFlatButton, AutoSizeWidths)
{
    struct Case { bool image; TGlyphPos pos; bool arrow, duo; int expected; };
    const Case cases[] = {
        {false, gpLeft, false, false, 50},  {false, gpLeft, true, false, 70}, {false, gpLeft, true, true, 90},
        {true, gpLeft, false, false, 70},   {true, gpRight, false, false, 70}, {true, gpTop, false, false, 50},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FlatButtonAutoWidth(40, c.image, 16, c.pos, 4, c.arrow, c.duo), c.expected)
            << c.image << c.pos << c.arrow << c.duo;

    TCrmFlatButton b;
    const int before = b.width();
    b.SetAutoSize(true);
    EXPECT_EQ(b.width(), before) << "an empty caption keeps the width";
    b.SetArrow(true);
    b.SetCaption("Pridaj");
    EXPECT_EQ(b.width(), GetTextWidth(b.font(), "Pridaj") + 30);
    b.SetDuoStyle(true);
    EXPECT_EQ(b.width(), GetTextWidth(b.font(), "Pridaj") + 30) << "waits for the next caption change";
    b.Loaded();
    EXPECT_EQ(b.width(), GetTextWidth(b.font(), "Pridaj") + 50);
}

TEST(CrmFlatButton, LayoutGivesTheCaptionItsWidth)
{
    QWidget host;
    auto *layout = new QHBoxLayout(&host);
    auto *b = new TCrmFlatButton(&host);
    b->SetCaption("Uložiť a zatvoriť");
    layout->addWidget(b);
    layout->addStretch();
    host.resize(400, 40);
    host.show();
    QCoreApplication::processEvents();
    EXPECT_GE(b->width(), GetTextWidth(b->font(), "Uložiť a zatvoriť") + 10);
}

namespace {

struct MenuFixture {
    QWidget host;
    TCrmFlatButton *button;
    QMenu menu;
    QSignalSpy *popups;
    QSignalSpy *clicks;
    MenuFixture()
    {
        host.resize(200, 60);
        button = new TCrmFlatButton(&host);
        button->setGeometry(10, 10, 100, 27);
        button->SetCaption("Akcie");
        menu.addAction("Jeden");
        button->SetDropDownMenu(&menu);
        host.show();
        popups = new QSignalSpy(button, &TCrmFlatButton::OnPopup);
        clicks = new QSignalSpy(button, &TCrmFlatButton::OnClick);
    }
    ~MenuFixture()
    {
        delete popups;
        delete clicks;
    }
    void settle()
    {
        QCoreApplication::processEvents();
        menu.hide();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(CrmFlatButton, PlainButtonClicksThenOpensItsMenu)
{
    MenuFixture f;
    QStringList order;
    QObject::connect(f.button, &TCrmFlatButton::OnClick, [&] { order << "click"; });
    QObject::connect(f.button, &TCrmFlatButton::OnPopup, [&] { order << "popup"; });
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(order, QStringList{"click"}) << "the menu waits for the queued call";
    f.settle();
    EXPECT_EQ(order, (QStringList{"click", "popup"}));
    EXPECT_EQ(f.button->HotPart(), -1);
    EXPECT_FALSE(f.button->PopupShowing());

    // A press inside and a release outside the button opens nothing.
    QTest::mousePress(f.button, Qt::LeftButton, {}, QPoint(20, 10));
    QTest::mouseRelease(f.button, Qt::LeftButton, {}, QPoint(300, 10));
    f.settle();
    EXPECT_EQ(f.popups->count(), 1);
    EXPECT_EQ(f.clicks->count(), 1);
    EXPECT_FALSE(f.button->hasFocus()) << "without TabStop a click leaves the focus alone";
}

TEST(CrmFlatButton, SplitButtonCaptionPartClicksAndTrianglePartOpensTheMenu)
{
    MenuFixture f;
    f.button->SetDuoStyle(true);
    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(90, 10)); // x > 100 - 20
    f.settle();
    EXPECT_EQ(f.popups->count(), 1);
    EXPECT_EQ(f.clicks->count(), 0);

    QTest::mouseClick(f.button, Qt::LeftButton, {}, QPoint(30, 10));
    f.settle();
    EXPECT_EQ(f.popups->count(), 1);
    EXPECT_EQ(f.clicks->count(), 1);
}

TEST(CrmFlatButton, KeyboardEnterClicksAndArrowOpensTheMenu)
{
    MenuFixture f;
    f.button->SetTabStop(true);
    f.button->SetDropDownMenu(nullptr);
    QTest::keyPress(f.button, Qt::Key_Return);
    EXPECT_TRUE(f.button->ButtonDown());
    QTest::keyRelease(f.button, Qt::Key_Return);
    EXPECT_EQ(f.clicks->count(), 1);

    f.button->SetDropDownMenu(&f.menu);
    f.button->SetArrow(true);
    QTest::keyClick(f.button, Qt::Key_Down);
    f.settle();
    EXPECT_EQ(f.popups->count(), 1);
    // Enter on a plain button with a menu opens the menu instead of clicking.
    QTest::keyClick(f.button, Qt::Key_Return);
    f.settle();
    EXPECT_EQ(f.popups->count(), 2);
    EXPECT_EQ(f.clicks->count(), 1);
}

TEST(CrmFlatButton, RenderingIdleHotPressedAndDisabled)
{
    QWidget host;
    host.resize(360, 40);
    host.setAutoFillBackground(true);
    QPalette pal = host.palette();
    pal.setColor(QPalette::Window, QColor(0x30, 0x60, 0x90));
    host.setPalette(pal);
    TCrmImageList images(16, 16);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    images.Add(red);

    TCrmFlatButton idle(&host), hot(&host), pressed(&host), disabled(&host);
    int x = 0;
    for (TCrmFlatButton *b : {&idle, &hot, &pressed, &disabled}) {
        b->setGeometry(x, 5, 85, 27);
        b->SetImages(&images);
        b->SetImageIndex(0);
        b->SetCaption("Uložiť");
        b->SetArrow(true);
        x += 90;
    }
    disabled.setEnabled(false);
    host.show();
    QTest::mouseMove(&hot, QPoint(20, 10));
    QTest::mousePress(&pressed, Qt::LeftButton, {}, QPoint(20, 10));

    const QImage i = guitest::Render(idle, "flatbutton_idle");
    const QImage h = guitest::Render(hot, "flatbutton_hot");
    const QImage p = guitest::Render(pressed, "flatbutton_pressed");
    const QImage d = guitest::Render(disabled, "flatbutton_disabled");
    guitest::Render(host, "flatbutton_all");

    EXPECT_EQ(Hex(Pixel(i, 60, 3)), "#306090") << "idle shows the parent";
    EXPECT_EQ(Hex(Pixel(i, 6, 13)), "#ff0000") << "image at (ImageOffset, (27-16)/2)";
    EXPECT_EQ(Hex(Pixel(i, 85 - 15 + 5, 27 / 2 - 4 + 2)), "#ffffff") << "triangle in the caption colour";
    EXPECT_EQ(Hex(Pixel(h, 60, 3)), "#f7f8f9");
    EXPECT_EQ(Hex(Pixel(h, 60, 0)), "#c7c7c8");
    EXPECT_EQ(Hex(Pixel(p, 60, 0)), "#b2b3b4");
    EXPECT_EQ(Hex(Pixel(p, 60, 5)), "#fafbfb");
    EXPECT_EQ(Hex(Pixel(d, 85 - 15 + 5, 27 / 2 - 4 + 2)), "#c0c0c0") << "disabled in ColorDisabled";
    const QColor grey = Pixel(d, 6, 13);
    EXPECT_EQ(grey.red(), grey.green()) << "disabled image desaturated";

    // Down shows the pressed frame only while hot, and never with Arrow.
    idle.SetArrow(false);
    idle.SetDown(true);
    EXPECT_EQ(Hex(Pixel(guitest::Render(idle, "flatbutton_down_idle"), 60, 0)), "#306090");
    QTest::mouseMove(&idle, QPoint(20, 10));
    EXPECT_EQ(Hex(Pixel(guitest::Render(idle, "flatbutton_down_hot"), 60, 0)), "#b2b3b4");
    hot.SetDown(true);
    EXPECT_EQ(Hex(Pixel(guitest::Render(hot, "flatbutton_down_arrow"), 60, 0)), "#c7c7c8");

    // Highlighted (a state in force) shows pressed and tinted, hot or not,
    // arrow or not; taken back, the parent shows again.
    disabled.setEnabled(true);
    disabled.SetHighlighted(true);
    const QImage lit = guitest::Render(disabled, "flatbutton_highlighted");
    EXPECT_EQ(Hex(Pixel(lit, 60, 0)), "#b2b3b4");
    EXPECT_EQ(Hex(Pixel(lit, 2, 13)), "#d3e5fb");
    disabled.SetHighlighted(false);
    EXPECT_EQ(Hex(Pixel(guitest::Render(disabled, "flatbutton_highlight_off"), 2, 13)), "#306090");
}
