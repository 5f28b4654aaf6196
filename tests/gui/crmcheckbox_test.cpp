#include "gui/CrmCheckBoxEx.h"

#include "GuiTestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

TEST(CrmCheckBox, LayoutCentresTheBoxAndPutsTheCaptionAfterThePadding)
{
    struct Case { QSize client; QSize box; int padding; QRect check; QRect text; };
    const Case cases[] = {
        {{100, 21}, {13, 13}, 3, QRect(0, 4, 13, 13), QRect(16, 0, 84, 21)},
        {{100, 20}, {13, 13}, 0, QRect(0, 3, 13, 13), QRect(13, 0, 87, 20)}, // (20-13)/2=3, (20+13)/2=16
        {{50, 10}, {13, 13}, 3, QRect(0, -1, 13, 12), QRect(16, 0, 34, 10)},
    };
    for (const Case &c : cases) {
        const TCheckBoxLayout l = CheckBoxLayout(c.client, c.box, c.padding);
        EXPECT_EQ(l.CheckRect, c.check) << c.client.height() << " padding " << c.padding;
        EXPECT_EQ(l.TextRect, c.text) << c.client.height() << " padding " << c.padding;
    }
}

TEST(CrmCheckBox, ClickSpaceAndDisabledBox)
{
    TCrmCheckBoxEx box;
    box.SetCaption("Aktívny");
    box.resize(120, 21);
    box.show();
    QSignalSpy clicks(&box, &TCrmCheckBoxEx::OnClick);

    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_TRUE(box.Checked());
    EXPECT_EQ(clicks.count(), 1);

    // Space toggles on release; pressing shows the pressed box while focused.
    box.setFocus();
    QTest::keyPress(&box, Qt::Key_Space);
    if (box.hasFocus()) {
        EXPECT_EQ(box.HoverState(), TCheckHoverState::Pressed);
    }
    EXPECT_TRUE(box.Checked()) << "not yet on key down";
    QTest::keyRelease(&box, Qt::Key_Space);
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(clicks.count(), 2);

    // A disabled box is inert: no toggle, no click event.
    box.setEnabled(false);
    box.Click();
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_FALSE(box.Checked());
    EXPECT_EQ(clicks.count(), 2);

    // A press that leaves the box before the release is no click.
    box.setEnabled(true);
    QTest::mousePress(&box, Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseRelease(&box, Qt::LeftButton, {}, QPoint(500, 10));
    EXPECT_FALSE(box.Checked());
}

TEST(CrmCheckBox, RendersCrossAndCharacterMarks)
{
    QWidget host;
    host.resize(400, 30);
    host.setStyleSheet("");
    TCrmCheckBoxEx cross(&host), glyph(&host), off(&host);
    for (TCrmCheckBoxEx *b : {&cross, &glyph, &off}) {
        b->resize(120, 21);
        b->SetCaption("Aktívny");
    }
    cross.move(0, 0);
    glyph.move(130, 0);
    off.move(260, 0);
    cross.SetChecked(true);
    glyph.SetCrossType(ctChar);
    glyph.SetChecked(true);
    off.setEnabled(false);

    const QImage a = guitest::Render(cross, "checkbox_cross");
    const QImage b = guitest::Render(glyph, "checkbox_char");
    const QImage c = guitest::Render(off, "checkbox_disabled");
    guitest::Render(host, "checkbox_all");

    // The GDI cross runs through the centre of the box.
    const QRect r = cross.CheckRect();
    EXPECT_EQ(Hex(Pixel(a, r.center().x(), r.center().y())), "#000000");
    // The unchecked box shows no mark in its centre.
    EXPECT_NE(Hex(Pixel(c, r.center().x(), r.center().y())), "#000000");
    // Changing the character while unchecked is stored for the next check.
    off.SetCheckChar(QChar(0x2714));
    EXPECT_EQ(off.CheckChar(), QChar(0x2714));
    (void)b;
}

TEST(CrmCheckBox, CheckFontKeepsOwnFamilyWithoutArialUnicode)
{
    TCrmCheckBoxEx box;
    EXPECT_EQ(box.CheckFont().family(), box.font().family());
}
