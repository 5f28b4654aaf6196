#pragma once

// A container whose face the control paints in one of six styles: gradients,
// glass and "Vista"-like shading, a tiled picture, an edge glow, or nothing;
// optionally blended over the parent's look with an opacity and framed on
// chosen sides. Colours are plain RGB values: a palette (system) colour is
// resolved when it is assigned, so painting never sees an unresolved one.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

enum TvgStyle { vgVista, vgGlass, vgSimple, vgImage, vgAlpha, vgGradient };
enum TGradientPosition { gpGradientTop, gpGradientBottom };
enum TFrameOption { frLeft = 1, frTop = 2, frRight = 4, frBottom = 8 };
using TFrameOptions = int;

// Everything the face depends on.
struct TPanelLook {
    TvgStyle Style = vgVista;
    QColor Color{0xF0, 0xF0, 0xF0};
    QColor Color1{0xFF, 0xFF, 0xFF};
    QColor Color2{0xC0, 0xC0, 0xC0};
    QColor Color3{0xFF, 0xFF, 0x00};
    QColor Color4{0x00, 0x80, 0x80};
    bool Center = false;
    TGradientPosition GradientPosition = gpGradientTop;
    QPixmap Picture;
};

// The face of a panel of the given size, in an image with alpha: pixels the
// style does not paint (vgAlpha, vgImage without a picture) stay transparent.
QImage PanelFace(const TPanelLook &look, QSize size);
// Face over background: background + floor((face - background) * Opacity / 256)
// per channel; transparent face pixels keep the background.
QImage BlendOpacity(const QImage &background, const QImage &face, int opacity);
// Draws the chosen frame lines in Color over a client rectangle of the size.
void DrawPanelFrames(class QPainter &p, QSize size, TFrameOptions frames, const QColor &color);

class TCrmPanel : public QWidget {
    Q_OBJECT
public:
    explicit TCrmPanel(QWidget *parent = nullptr);

    TvgStyle Style() const { return FLook.Style; }
    void SetStyle(TvgStyle value);
    QColor Color() const { return FLook.Color; }
    void SetColor(const QColor &value);
    QColor Color1() const { return FLook.Color1; }
    void SetColor1(const QColor &value);
    QColor Color2() const { return FLook.Color2; }
    void SetColor2(const QColor &value);
    QColor Color3() const { return FLook.Color3; }
    void SetColor3(const QColor &value);
    QColor Color4() const { return FLook.Color4; }
    void SetColor4(const QColor &value);
    QColor ColorFrame() const { return FColorBorder; }
    void SetColorFrame(const QColor &value);
    bool Center() const { return FLook.Center; }
    void SetCenter(bool value);
    TGradientPosition GradientPosition() const { return FLook.GradientPosition; }
    void SetGradientPosition(TGradientPosition value);
    TFrameOptions Frames() const { return FFrames; }
    void SetFrames(TFrameOptions value);
    int Opacity() const { return FOpacity; }
    void SetOpacity(int value);
    QPixmap Picture() const { return FLook.Picture; }
    void SetPicture(const QPixmap &value);
    // Single border (true) draws a one-pixel border around the client area.
    bool BorderSingle() const { return FBorderSingle; }
    void SetBorderSingle(bool value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TPanelLook FLook;
    QColor FColorBorder{0x00, 0x80, 0x00};
    TFrameOptions FFrames = 0;
    int FOpacity = 255;
    bool FBorderSingle = false;
};
