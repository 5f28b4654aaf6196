/*
 * Turns a TPanelLook into a face image on every paint, composes it over the panel's background and
 * adds frame lines. PanelFace renders each style into a transparent ARGB image using integer
 * channel arithmetic, BlendOpacity mixes a face into a background image, and DrawPanelFrames draws
 * the chosen sides. TCrmPanel's setters store plain RGB values and schedule a repaint. paintEvent
 * then runs face, background, blend or plain composition, frames and single border, in that order.
 */
#include "gui/CrmPanel.h"

#include "gui/CrmTheme.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

struct Rgb {
    int r, g, b;
};

Rgb rgb(const QColor &c)
{
    const QColor x = c.toRgb();
    return {x.red(), x.green(), x.blue()};
}

int clampByte(int v) { return std::clamp(v, 0, 255); }

// Floor division, for the channel differences that may be negative.
int floorDiv(int a, int b) { return int(std::floor(double(a) / b)); }

QRgb toQRgb(const Rgb &c) { return qRgb(clampByte(c.r), clampByte(c.g), clampByte(c.b)); }

// The shading profile shared by glass and Vista: the upper half runs from c1
// towards c2, the lower half from m towards c2 by absolute row.
QList<Rgb> profile(const Rgb &c1, const Rgb &c2, const Rgb &m, int h)
{
    // Rows use truncating division. For h = 10, half = 5: upper row 4 lies four fifths of the way
    // from c1 to c2, and lower row 5 lies halfway from m to c2. With h = 1 only the lower loop
    // runs, yielding m, so a zero half is never a divisor.
    QList<Rgb> rows;
    const int half = h / 2;
    for (int j = 0; j < half; ++j)
        rows.append({c1.r + j * (c2.r - c1.r) / half, c1.g + j * (c2.g - c1.g) / half,
                     c1.b + j * (c2.b - c1.b) / half});
    for (int r = half; r < h; ++r)
        rows.append({m.r + r * (c2.r - m.r) / h, m.g + r * (c2.g - m.g) / h, m.b + r * (c2.b - m.b) / h});
    return rows;
}

void horizontalGradient(QImage &img, int y, int x1, int x2, const QColor &from, const QColor &to)
{
    const int w = x2 - x1;
    // Nothing is drawn for an empty span or a row outside the image; the span covers x1..x2-1,
    // stopping one step short of the end colour.
    if (w <= 0 || y < 0 || y >= img.height())
        return;
    const Rgb a = rgb(from), b = rgb(to);
    for (int x = x1; x < x2; ++x) {
        if (x < 0 || x >= img.width())
            continue;
        const int i = x - x1;
        img.setPixel(x, y, toQRgb({a.r + i * (b.r - a.r) / w, a.g + i * (b.g - a.g) / w, a.b + i * (b.b - a.b) / w}));
    }
}

} // namespace

QImage PanelFace(const TPanelLook &look, QSize size)
{
    QImage img(size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    const int w = size.width(), h = size.height();
    // A zero-sized panel gets the empty transparent image; several styles below divide by h or by
    // a width derived from w, so this guard must come first.
    if (w <= 0 || h <= 0)
        return img;
    const Rgb c1 = rgb(look.Color1), c2 = rgb(look.Color2);
    switch (look.Style) {
    case vgSimple:
        for (int y = 0; y < h; ++y) {
            // Multiplying before dividing keeps precision: with reds 255 and 192 and h = 4, row 3
            // gets 255 + (-189)/4 = 208, and the last row never quite reaches Color2.
            const Rgb c{c1.r + (c2.r - c1.r) * y / h, c1.g + (c2.g - c1.g) * y / h, c1.b + (c2.b - c1.b) * y / h};
            const QRgb px = toQRgb(c);
            auto *line = reinterpret_cast<QRgb *>(img.scanLine(y));
            std::fill(line, line + w, px);
        }
        break;
    case vgGradient: {
        img.fill(look.Color.toRgb());
        const QColor edge = look.Color4;
        const QColor line[3] = {look.Color1, look.Color2, look.Color3};
        for (int i = 0; i < 3; ++i) {
            // Line i lies on row i at the top or on row h - 3 + i at the bottom; rows outside a
            // short panel are skipped.
            const int y = look.GradientPosition == gpGradientTop ? i : h - 3 + i;
            if (y < 0 || y >= h)
                continue;
            for (int x = 0; x < std::min(19, w); ++x)
                img.setPixel(x, y, edge.rgb());
            // Each line fades from the Color4 edge to its own colour at the middle and back, with
            // 19 edge pixels at both ends.
            horizontalGradient(img, y, 20, w / 2, edge, line[i]);
            horizontalGradient(img, y, w / 2, w - 20, line[i], edge);
            for (int x = std::max(0, w - 19); x < w; ++x)
                img.setPixel(x, y, edge.rgb());
        }
        break;
    }
    case vgGlass: {
        // m extrapolates past Color2 by 15/9 of the difference: with reds 255 and 192, 255 +
        // (-945)/9 = 150.
        const Rgb m{clampByte(c1.r + (c2.r - c1.r) * 15 / 9), clampByte(c1.g + (c2.g - c1.g) * 15 / 9),
                    clampByte(c1.b + (c2.b - c1.b) * 15 / 9)};
        const int ch = std::max(1, h - 1);
        const QList<Rgb> column = profile(c1, c2, m, ch);
        // The column of h - 1 rows is stretched over the client height.
        for (int y = 0; y < h; ++y) {
            // Row y reads column row y*(h-1)/h; for h = 10 the last row reads 81/10 = 8, and the
            // min guards the column's end.
            const int src = std::min(int(column.size()) - 1, y * ch / h);
            const QRgb px = toQRgb(column[src]);
            auto *l = reinterpret_cast<QRgb *>(img.scanLine(y));
            std::fill(l, l + w, px);
        }
        break;
    }
    case vgVista: {
        // The default reds 255 and 192 give 255 + (-441)/2 = 35. When Color1's red is below
        // Color2's (only red is compared), m becomes Color2 itself.
        Rgb m{clampByte(c1.r + (c2.r - c1.r) * 7 / 2), clampByte(c1.g + (c2.g - c1.g) * 7 / 2),
              clampByte(c1.b + (c2.b - c1.b) * 7 / 2)};
        if (c1.r < c2.r)
            m = c2;
        const QList<Rgb> rows = profile(c1, c2, m, h);
        const Rgb c3 = rgb(look.Color3), c4 = rgb(look.Color4);
        QList<Rgb> ramp(w);
        // With Center, the ramp covers the first ceil(w/2) columns and is mirrored, so both edges
        // take Color3; w = 5 gives rw = 3.
        const int rw = look.Center ? w / 2 + w % 2 : w;
        for (int j = 0; j < rw; ++j) {
            const Rgb c{c3.r + j * (c4.r - c3.r) / rw, c3.g + j * (c4.g - c3.g) / rw, c3.b + j * (c4.b - c3.b) / rw};
            ramp[j] = c;
            if (look.Center)
                ramp[w - 1 - j] = c;
        }
        for (int y = 0; y < h; ++y) {
            auto *l = reinterpret_cast<QRgb *>(img.scanLine(y));
            const Rgb p = rows[y];
            for (int x = 0; x < w; ++x) {
                const Rgb q = ramp[x];
                // Each pixel is the midpoint of row shade and column ramp, rounded down: row 100
                // and ramp 51 give 100 + floor(-49/2) = 75, where truncation would give 76.
                l[x] = toQRgb({p.r + floorDiv(q.r - p.r, 2), p.g + floorDiv(q.g - p.g, 2), p.b + floorDiv(q.b - p.b, 2)});
            }
        }
        break;
    }
    case vgImage:
        if (!look.Picture.isNull() && look.Picture.width() > 0 && look.Picture.height() > 0) {
            QPainter p(&img);
            const int pw = look.Picture.width(), ph = look.Picture.height();
            // Tiles start at the origin, and w/pw + 2 tile columns always reach past the right
            // edge: w = 100, pw = 32 draws 5 tiles ending at 160.
            for (int i = 0; i < w / pw + 2; ++i)
                for (int j = 0; j < h / ph + 2; ++j)
                    p.drawPixmap(i * pw, j * ph, look.Picture);
        }
        break;
    case vgAlpha:
        break;
    }
    return img;
}

QImage BlendOpacity(const QImage &background, const QImage &face, int opacity)
{
    QImage out = background.convertToFormat(QImage::Format_ARGB32);
    const QImage f = face.convertToFormat(QImage::Format_ARGB32);
    const int w = std::min(out.width(), f.width()), h = std::min(out.height(), f.height());
    for (int y = 0; y < h; ++y) {
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        const auto *s = reinterpret_cast<const QRgb *>(f.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            // Only fully transparent face pixels are skipped; any other alpha is treated as
            // opaque, and the written pixel is opaque.
            if (qAlpha(s[x]) == 0)
                continue;
            // floorDiv keeps rounding down for negative differences: background 200, face 100,
            // opacity 128 give 200 + floor(-12800/256) = 150.
            auto mix = [opacity](int bg, int fc) { return bg + floorDiv((fc - bg) * opacity, 256); };
            o[x] = qRgb(mix(qRed(o[x]), qRed(s[x])), mix(qGreen(o[x]), qGreen(s[x])), mix(qBlue(o[x]), qBlue(s[x])));
        }
    }
    return out;
}

void DrawPanelFrames(QPainter &p, QSize size, TFrameOptions frames, const QColor &color)
{
    const int R = size.width(), B = size.height();
    if (frames & frLeft)
        DrawVertLine(p, 0, 0, B - 1, color);
    if (frames & frTop)
        DrawHorzLine(p, 0, 0, R - 1, color);
    if (frames & frRight)
        DrawVertLine(p, R - 1, 0, B - 1, color);
    if (frames & frBottom) {
        DrawHorzLine(p, 0, B - 2, R, color);
        DrawHorzLine(p, 0, B - 1, R, color);
    }
}

TCrmPanel::TCrmPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FLook.Color = palette().color(QPalette::Window).toRgb();
}

void TCrmPanel::SetStyle(TvgStyle value)
{
    if (value != FLook.Style) {
        FLook.Style = value;
        update();
    }
}

void TCrmPanel::SetColor(const QColor &value) { FLook.Color = value.toRgb(); update(); }
void TCrmPanel::SetColor1(const QColor &value) { FLook.Color1 = value.toRgb(); update(); }
void TCrmPanel::SetColor2(const QColor &value) { FLook.Color2 = value.toRgb(); update(); }
void TCrmPanel::SetColor3(const QColor &value) { FLook.Color3 = value.toRgb(); update(); }
void TCrmPanel::SetColor4(const QColor &value) { FLook.Color4 = value.toRgb(); update(); }
void TCrmPanel::SetColorFrame(const QColor &value) { FColorBorder = value.toRgb(); update(); }
void TCrmPanel::SetCenter(bool value) { FLook.Center = value; update(); }

void TCrmPanel::SetGradientPosition(TGradientPosition value)
{
    if (value != FLook.GradientPosition) {
        FLook.GradientPosition = value;
        update();
    }
}

void TCrmPanel::SetFrames(TFrameOptions value) { FFrames = value; update(); }
void TCrmPanel::SetOpacity(int value) { FOpacity = std::clamp(value, 0, 255); update(); }

void TCrmPanel::SetPicture(const QPixmap &value)
{
    FLook.Picture = value;
    if (FLook.Style == vgImage)
        update();
}

void TCrmPanel::SetBorderSingle(bool value)
{
    if (value != FBorderSingle) {
        FBorderSingle = value;
        // A one-pixel margin on each side keeps laid-out children off the border drawn in
        // paintEvent.
        setContentsMargins(value ? QMargins(1, 1, 1, 1) : QMargins());
        update();
    }
}

void TCrmPanel::paintEvent(QPaintEvent *)
{
    const QImage face = PanelFace(FLook, size());
    // What the face leaves unpainted (and a partly transparent face) shows the
    // parent's look.
    QImage background(size(), QImage::Format_ARGB32);
    background.fill(FLook.Color);
    // The parent's look is needed only where the face may leave pixels unpainted or is blended;
    // the other styles cover every pixel opaquely.
    if (FOpacity < 255 || FLook.Style == vgAlpha || FLook.Style == vgImage) {
        QPainter bp(&background);
        DrawParentBackground(this, bp);
    }
    QImage result;
    if (FOpacity < 255) {
        result = BlendOpacity(background, face, FOpacity);
    } else {
        result = background;
        QPainter rp(&result);
        rp.drawImage(0, 0, face);
    }
    QPainter p(this);
    p.drawImage(0, 0, result);
    DrawPanelFrames(p, size(), FFrames, FColorBorder);
    if (FBorderSingle) {
        p.setPen(QColor(0x64, 0x64, 0x64));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}
