#include "gui/CrmGroupBox.h"
#include "gui/CrmPanel.h"

#include "GuiTestSupport.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

namespace {

// A parent in one known colour under the control.
struct Host : QWidget {
    Host(QColor colour = QColor(0x20, 0x40, 0x80))
    {
        resize(300, 120);
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, colour);
        setPalette(pal);
    }
};

} // namespace

TEST(CrmPanel, SimpleFaceWithBottomFrame)
{
    Host host;
    TCrmPanel panel(&host);
    panel.setGeometry(10, 10, 200, 40);
    panel.SetStyle(vgSimple);
    panel.SetColor1(QColor(0xF7, 0xF7, 0xF7));
    panel.SetColor2(QColor(0xF7, 0xF7, 0xF7));
    panel.SetColorFrame(QColor(0xC2, 0xC2, 0xC2));
    panel.SetFrames(frBottom);
    const QImage img = guitest::Render(panel, "panel_simple_bottom");
    EXPECT_EQ(Hex(Pixel(img, 100, 0)), "#f7f7f7");
    EXPECT_EQ(Hex(Pixel(img, 100, 37)), "#f7f7f7");
    EXPECT_EQ(Hex(Pixel(img, 0, 38)), "#c2c2c2");
    EXPECT_EQ(Hex(Pixel(img, 199, 39)), "#c2c2c2");
    EXPECT_EQ(Hex(Pixel(img, 0, 20)), "#f7f7f7") << "no left frame";
}

TEST(CrmPanel, FacesOfTheStyles)
{
    TPanelLook look;
    look.Style = vgSimple;
    look.Color1 = Qt::white;
    look.Color2 = QColor(0xC0, 0xC0, 0xC0);
    QImage face = PanelFace(look, QSize(50, 64));
    EXPECT_EQ(Hex(Pixel(face, 5, 0)), "#ffffff");
    EXPECT_EQ(Hex(Pixel(face, 5, 32)), "#e0e0e0") << "half way: 255 + (-63*32 div 64)";
    EXPECT_LT(Pixel(face, 5, 63).red(), 0xC2);

    look.Style = vgGradient;
    look.Color = QColor(0x10, 0x10, 0x10);
    look.Color1 = QColor(0xFF, 0, 0);
    look.Color4 = QColor(0, 0, 0xFF);
    look.GradientPosition = gpGradientBottom;
    face = PanelFace(look, QSize(100, 20));
    EXPECT_EQ(Hex(Pixel(face, 5, 17)), "#0000ff") << "edge of line 0 at height - 3";
    EXPECT_EQ(Hex(Pixel(face, 49, 17)), "#f60009") << "gradient near the middle: 29/30 of the way";
    EXPECT_EQ(Hex(Pixel(face, 5, 5)), "#101010");

    look.Style = vgImage;
    look.Picture = QPixmap();
    face = PanelFace(look, QSize(20, 20));
    EXPECT_EQ(qAlpha(face.pixel(10, 10)), 0) << "empty picture paints no face";
    QPixmap tile(4, 4);
    tile.fill(Qt::green);
    look.Picture = tile;
    face = PanelFace(look, QSize(10, 10));
    EXPECT_EQ(Hex(Pixel(face, 9, 9)), "#00ff00") << "tiled to the far corner";

    // Vista: the top-left pixel is c1 plus half the way to c3.
    look = TPanelLook();
    look.Style = vgVista;
    face = PanelFace(look, QSize(40, 40));
    EXPECT_EQ(Hex(Pixel(face, 0, 0)), "#ffff7f");
    look.Center = true;
    face = PanelFace(look, QSize(41, 40));
    EXPECT_EQ(Pixel(face, 0, 0), Pixel(face, 40, 0)) << "centred ramp is mirrored";

    look.Style = vgGlass;
    look.Color1 = Qt::white;
    look.Color2 = QColor(0x80, 0x80, 0x80);
    face = PanelFace(look, QSize(10, 41));
    EXPECT_EQ(Hex(Pixel(face, 0, 0)), "#ffffff");
}

TEST(CrmPanel, OpacityBlendsOverTheParent)
{
    const QColor bg(0x20, 0x40, 0x80);
    QImage back(2, 1, QImage::Format_ARGB32), face(2, 1, QImage::Format_ARGB32);
    back.fill(bg);
    face.setPixel(0, 0, qRgb(0xFF, 0xFF, 0xFF));
    face.setPixel(1, 0, qRgba(0, 0, 0, 0));
    const QImage out = BlendOpacity(back, face, 128);
    EXPECT_EQ(Hex(Pixel(out, 0, 0)), QColor(0x20 + (0xDF * 128) / 256, 0x40 + (0xBF * 128) / 256,
                                            0x80 + (0x7F * 128) / 256).name().toStdString());
    EXPECT_EQ(Pixel(out, 1, 0), bg) << "unpainted face keeps the background";
    // Floor also for darkening: 0x80 + floor(-0x80*128/256) = 0x40.
    face.setPixel(0, 0, qRgb(0, 0, 0));
    EXPECT_EQ(Pixel(BlendOpacity(back, face, 128), 0, 0).blue(), 0x40);

    Host host(bg);
    TCrmPanel panel(&host);
    panel.setGeometry(0, 0, 100, 40);
    panel.SetStyle(vgSimple);
    panel.SetColor1(Qt::white);
    panel.SetColor2(Qt::white);
    panel.SetOpacity(128);
    const QImage img = guitest::Render(panel, "panel_opacity128");
    EXPECT_EQ(Hex(Pixel(img, 50, 20)), "#8f9fbf");
}

// Every style through the widget: the face as PanelFace paints it, over the
// parent's look where the style leaves pixels unpainted and over Color
// otherwise, and the frame on all four sides over the face.
TEST(CrmPanel, EveryStylePaintsItsFaceAndFrames)
{
    const QColor hostColour(0xEE, 0xEE, 0xF2);
    Host host(hostColour);
    host.resize(620, 60);
    const TvgStyle styles[] = {vgVista, vgGlass, vgSimple, vgImage, vgAlpha, vgGradient};
    QList<TCrmPanel *> panels;
    int x = 0;
    for (TvgStyle s : styles) {
        auto *p = new TCrmPanel(&host);
        p->setGeometry(x, 5, 95, 50);
        p->SetStyle(s);
        p->SetFrames(frLeft | frTop | frRight | frBottom);
        panels.append(p);
        x += 102;
    }
    const QImage img = guitest::Render(host, "panel_styles");

    for (TCrmPanel *p : panels) {
        SCOPED_TRACE(int(p->Style()));
        const QRect g = p->geometry();
        const bool showsParent = p->Style() == vgAlpha || p->Style() == vgImage;
        QImage expected(g.size(), QImage::Format_ARGB32);
        expected.fill(showsParent ? hostColour : p->Color());
        TPanelLook look;
        look.Style = p->Style();
        look.Color = p->Color();
        {
            QPainter ep(&expected);
            ep.drawImage(0, 0, PanelFace(look, g.size()));
        }
        // Inside the frames (the bottom one is two pixels high).
        int wrong = 0;
        for (int y = 1; y < g.height() - 2; ++y)
            for (int x = 1; x < g.width() - 1; ++x)
                if (Pixel(img, g.x() + x, g.y() + y) != Pixel(expected, x, y))
                    ++wrong;
        EXPECT_EQ(wrong, 0) << "face pixels that differ from the style's face";
        const int midX = g.x() + g.width() / 2, midY = g.y() + g.height() / 2;
        for (QPoint edge : {QPoint(g.left(), midY), QPoint(g.right(), midY), QPoint(midX, g.top()),
                            QPoint(midX, g.bottom())})
            EXPECT_EQ(Pixel(img, edge.x(), edge.y()), p->ColorFrame()) << edge.x() << "," << edge.y();
    }
    EXPECT_EQ(Pixel(img, panels[3]->geometry().center().x(), panels[3]->geometry().center().y()),
              hostColour)
        << "a picture style without a picture shows the parent";
}

TEST(CrmGroupBox, DefaultPaintingHeaderAndOwnerDraw)
{
    Host host;
    TCrmGroupBox box(&host);
    box.setGeometry(0, 0, 200, 80);
    box.SetColor(QColor(0xF7, 0xF7, 0xF7));
    auto *layout = new QVBoxLayout(&box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *child = new QWidget(&box);
    layout->addWidget(child);
    box.show();
    host.show();
    QCoreApplication::processEvents();

    QImage img = guitest::Render(box, "groupbox_plain");
    EXPECT_EQ(Hex(Pixel(img, 0, 0)), "#f7f7f7");
    EXPECT_EQ(Hex(Pixel(img, 199, 79)), "#f7f7f7");
    EXPECT_EQ(child->geometry().top(), 0);

    box.SetShowHeader(true);
    box.SetText("Adresa");
    QCoreApplication::processEvents();
    EXPECT_EQ(child->geometry().top(), 19) << "children stay below the header band";
    img = guitest::Render(box, "groupbox_header");
    EXPECT_EQ(Hex(Pixel(img, 150, 0)), "#add1ff");
    EXPECT_EQ(Hex(Pixel(img, 150, 18)), "#6593cf");
    EXPECT_EQ(Hex(Pixel(img, 150, 9)), "#f7f7f7");

    // An owner that leaves DefaultDraw true is painted over; one that clears it keeps its look.
    bool keepDefault = true;
    box.OnOwnerDraw = [&](TCrmCustomGroupBox *, QPainter &p, const QRect &r, bool &defaultDraw) {
        p.fillRect(r, Qt::red);
        defaultDraw = keepDefault;
    };
    EXPECT_EQ(Hex(Pixel(guitest::Render(box, "groupbox_owner_default"), 150, 40)), "#f7f7f7");
    keepDefault = false;
    EXPECT_EQ(Hex(Pixel(guitest::Render(box, "groupbox_owner_own"), 150, 40)), "#ff0000");

    // Expanded stays true and the size stays; the expand button raises OnExpand.
    box.SetExpanded(false);
    EXPECT_TRUE(box.Expanded());
    EXPECT_EQ(box.size(), QSize(200, 80));
    QSignalSpy expand(&box, &TCrmCustomGroupBox::OnExpand);
    box.SetExpandButton(true);
    EXPECT_TRUE(box.ExpandButtonWidget()->isVisible());
    box.ExpandButtonWidget()->click();
    EXPECT_EQ(expand.count(), 1);
}

TEST(CrmGroupBox, AcceleratorFocusesTheFirstChild)
{
    QWidget window;
    window.resize(200, 100);
    auto *before = new QLineEdit(&window);
    auto *box = new TCrmGroupBox(&window);
    box->setGeometry(0, 30, 200, 60);
    auto *inner = new QLineEdit(box);
    inner->move(5, 20);
    box->SetText("&Adresa");
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    before->setFocus();
    QTest::keyClick(&window, Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(inner->hasFocus());
}
