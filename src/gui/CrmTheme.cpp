/*
 * Implements the theme: translation wrappers, font builders, colour arithmetic, a stepped gradient
 * and one-pixel line primitives, which build the frames, boxes, button faces and menu items.
 * TCrmFlatMenuStyle paints menus with the same routines. The only state kept is the icon family,
 * held in a function-local static, and the single menu style, held in a QPointer. Every other
 * routine draws only on the painter it is given.
 */
#include "gui/CrmTheme.h"

#include "api/CrmApi.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QStyleOptionMenuItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

// The resource initialiser of a static library must be called by name from the
// global namespace.
static void initCrmFontResources() { Q_INIT_RESOURCE(crmfonts); }

namespace {

// Round half to even, the rounding of every geometry rule of the theme.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

// The resource initialiser must run before the ":/crm/fonts" path can be read. If loading fails or
// yields no family, the name "FontAwesome" is returned anyway.
QString registerIconFont()
{
    initCrmFontResources();
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/crm/fonts/fontawesome-webfont.ttf"));
    const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
    return families.isEmpty() ? QStringLiteral("FontAwesome") : families.first();
}

} // namespace

// Both overloads end in TranslateText; the char overload decodes its text as UTF-8 first.
QString Tr(const QString &text) { return TranslateText(text); }
QString Tr(const char *text) { return TranslateText(QString::fromUtf8(text)); }

QFont CrmFont()
{
    QFont f(CrmFontName);
    f.setPointSize(CrmFontSize);
    return f;
}

// A function-local static is initialised once even if threads race, so the font is added to the
// database only once.
QString IconFontFamily()
{
    // Registration happens once per process; the family name never changes.
    static const QString family = registerIconFont();
    return family;
}

QFont IconFont(int pointSize)
{
    QFont f(IconFontFamily());
    f.setPointSize(pointSize);
    return f;
}

QColor BlendColors(const QColor &color1, const QColor &color2, int percent)
{
    // Example, percent 50: e = round(127.5) = 128 (half to even). For channels 255 and 0, d =
    // 32640 and q = 127, giving 127. For 0 and 255, d = -32640 and q = -128, so 255 - 128 = 127.
    // At percent 100, e = 255 and 255 over 0 gives 254.
    const int e = roundEven(percent * 2.55);
    auto mix = [e](int c1, int c2) {
        // Floor division, also for negative differences.
        const int d = (c1 - c2) * e;
        const int q = d >= 0 ? d / 256 : -((-d + 255) / 256);
        return (c2 + q) & 0xFF;
    };
    return QColor(mix(color1.red(), color2.red()), mix(color1.green(), color2.green()),
                  mix(color1.blue(), color2.blue()));
}

quint32 PremultipliedColor(const QColor &color, int alpha)
{
    // Clamping keeps alpha in one byte, so it cannot spill into the red bits.
    alpha = std::clamp(alpha, 0, 255);
    // Multiply-divide rounds to the nearest integer.
    auto mulDiv = [alpha](int c) { return static_cast<quint32>((c * alpha + 127) / 255); };
    const quint32 r = mulDiv(color.red()), g = mulDiv(color.green()), b = mulDiv(color.blue());
    return (static_cast<quint32>(alpha) << 24) | (r << 16) | (g << 8) | b;
}

QBrush CreateAlphaBrush(const QColor &color, int alpha)
{
    // A 1x1 premultiplied image takes the packed value unchanged, and the brush tiles that single
    // pixel.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.setPixel(0, 0, PremultipliedColor(color, alpha));
    return QBrush(pixel);
}

bool PointInRect(int x, int y, const QRect &rect)
{
    return x >= rect.left() && x <= rect.left() + rect.width() && y >= rect.top()
           && y < rect.top() + rect.height();
}

int GetTextWidth(const QFont &font, const QString &text)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

QList<GradientBand> GradientBands(const QRect &rect, const QColor &from, const QColor &to, int steps)
{
    QList<GradientBand> bands;
    const int height = rect.height();
    if (height <= 0)
        return bands;
    // Steps are limited to the height so each band is at least one row high; zero or negative
    // steps become 1.
    int n = std::min(steps, height);
    if (n <= 0)
        n = 1;
    const double sr = double(to.red() - from.red()) / n;
    const double sg = double(to.green() - from.green()) / n;
    const double sb = double(to.blue() - from.blue()) / n;
    const double h = double(height) / n;
    const int bottom = rect.top() + height;
    // Example: height 10, steps 4 gives h = 2.5 and tops 0, 2, 5, 8 (2.5 and 7.5 round to even),
    // so the bands are 0..2, 2..5, 5..8 and 8..10. The extra pass i = 4 starts at 10 and is
    // skipped because its bottom is limited to 10.
    for (int i = 0; i <= n; ++i) {
        const int top = rect.top() + roundEven(h * i);
        const int bot = std::min(rect.top() + roundEven(h * (i + 1)), bottom);
        if (bot <= top)
            continue;
        bands.append({top, bot,
                      QColor(std::clamp(from.red() + roundEven(sr * i), 0, 255),
                             std::clamp(from.green() + roundEven(sg * i), 0, 255),
                             std::clamp(from.blue() + roundEven(sb * i), 0, 255))});
    }
    return bands;
}

void DrawHorzLine(QPainter &p, int x1, int y, int x2, const QColor &color)
{
    // The end is exclusive, so an equal or reversed range draws nothing.
    if (x2 > x1)
        p.fillRect(QRect(x1, y, x2 - x1, 1), color);
}

void DrawVertLine(QPainter &p, int x, int y1, int y2, const QColor &color)
{
    if (y2 > y1)
        p.fillRect(QRect(x, y1, 1, y2 - y1), color);
}

void SetCanvasPixel(QPainter &p, int x, int y, const QColor &color) { p.fillRect(QRect(x, y, 1, 1), color); }

void DrawGradient(QPainter &p, const QRect &rect, const QColor &from, const QColor &to, int steps)
{
    for (const GradientBand &b : GradientBands(rect, from, to, steps))
        p.fillRect(QRect(rect.left(), b.top, rect.width(), b.bottom - b.top), b.color);
}

namespace {

// Outline of Rect's edge pixels: top, bottom, left and right lines.
void outline(QPainter &p, const QRect &r, const QColor &c)
{
    // R and B lie one past the last pixel, so the bottom and right lines go at B - 1 and R - 1.
    const int R = r.left() + r.width(), B = r.top() + r.height();
    DrawHorzLine(p, r.left(), r.top(), R, c);
    DrawHorzLine(p, r.left(), B - 1, R, c);
    DrawVertLine(p, r.left(), r.top(), B, c);
    DrawVertLine(p, R - 1, r.top(), B, c);
}

} // namespace

void DrawEditFrame(QPainter &p, const QRect &rect, bool active)
{
    // Only Rect's size is used; the frame is always drawn at the painter's origin.
    outline(p, QRect(QPoint(0, 0), rect.size()), active ? CrmColorFocusFrame : QColor(0xC6, 0xC6, 0xC6));
}

void DrawToolFrame(QPainter &p, const QRect &rect, bool down, bool hot)
{
    if (!down && !hot)
        return;
    // Pressed uses a darker face and border than hot, plus a shade line one pixel inside the top
    // edge.
    p.fillRect(rect, down ? QColor(0xE3, 0xE3, 0xE3) : QColor(0xED, 0xED, 0xED));
    outline(p, rect, down ? QColor(0xC6, 0xC6, 0xC7) : QColor(0xD6, 0xD6, 0xD6));
    if (down)
        DrawHorzLine(p, rect.left() + 1, rect.top() + 1, rect.left() + rect.width() - 1, QColor(0xDD, 0xDD, 0xDD));
}

void DrawHighlightBox(QPainter &p, const QRect &rect, bool hot)
{
    const int L = rect.left(), T = rect.top(), R = rect.left() + rect.width(), B = rect.top() + rect.height();
    // Boxes smaller than 4x4 draw nothing, since the inner lines at L+1..R-2 and T+2..B-2 need
    // that room.
    if (rect.width() < 4 || rect.height() < 4)
        return;
    // Each corner pixel gets the edge colour blended halfway toward the face. soften runs last so
    // it overwrites the corners already drawn.
    auto soften = [&](const QColor &edge, const QColor &face) {
        const QColor c = BlendColors(edge, face, 50);
        SetCanvasPixel(p, L, T, c);
        SetCanvasPixel(p, R - 1, T, c);
        SetCanvasPixel(p, L, B - 1, c);
        SetCanvasPixel(p, R - 1, B - 1, c);
    };
    if (hot) {
        // Hot box: a blue face, lighter gradients near the top and bottom, double lines at the top
        // and bottom edges, and vertical gradient side edges with a light inner line.
        p.fillRect(rect, QColor(0xD2, 0xDE, 0xFC));
        DrawGradient(p, QRect(L + 1, T + 2, R - L - 2, 5), QColor(0xE7, 0xED, 0xFF), QColor(0xD7, 0xE1, 0xFD), 5);
        DrawGradient(p, QRect(L + 1, B - 6, R - L - 2, 4), QColor(0xD4, 0xDF, 0xFC), QColor(0xDE, 0xE6, 0xFE), 4);
        DrawHorzLine(p, L + 1, T, R - 1, QColor(0xCE, 0xCF, 0xD5));
        DrawHorzLine(p, L + 1, T + 1, R - 1, QColor(0xF5, 0xF7, 0xFF));
        DrawHorzLine(p, L + 1, B - 1, R - 1, QColor(0xC8, 0xCA, 0xD0));
        DrawHorzLine(p, L + 1, B - 2, R - 1, QColor(0xF0, 0xF4, 0xFF));
        DrawGradient(p, QRect(L, T + 1, 1, B - T - 2), QColor(0xCA, 0xCC, 0xD3), QColor(0xAB, 0xAE, 0xB6), 8);
        DrawGradient(p, QRect(R - 1, T + 1, 1, B - T - 2), QColor(0xCA, 0xCC, 0xD3), QColor(0xAB, 0xAE, 0xB6), 8);
        DrawVertLine(p, L + 1, T + 2, B - 2, QColor(0xE9, 0xEF, 0xFE));
        DrawVertLine(p, R - 2, T + 2, B - 2, QColor(0xE9, 0xEF, 0xFE));
        soften(QColor(0xCA, 0xCC, 0xD3), Qt::white);
    } else {
        // Grey box: a light-to-darker gradient with one-pixel columns left at each side, a grey
        // outline, then lighter inner lines.
        DrawGradient(p, QRect(L + 1, T, R - L - 2, B - T), QColor(0xF8, 0xF8, 0xF8), QColor(0xE5, 0xE5, 0xE5), 10);
        outline(p, rect, QColor(0xD9, 0xD9, 0xD9));
        DrawHorzLine(p, L + 1, T + 1, R - 1, QColor(0xFB, 0xFA, 0xFA));
        DrawHorzLine(p, L + 1, B - 2, R - 1, QColor(0xF0, 0xF0, 0xF0));
        DrawVertLine(p, L + 1, T + 2, B - 2, QColor(0xF5, 0xF5, 0xF5));
        DrawVertLine(p, R - 2, T + 2, B - 2, QColor(0xF5, 0xF5, 0xF5));
        soften(QColor(0xD9, 0xD9, 0xD9), Qt::white);
    }
}

void DrawParentBackground(QWidget *control, QPainter &p)
{
    QWidget *parent = control ? control->parentWidget() : nullptr;
    // A missing control or parent, or an empty control, draws nothing.
    if (!parent || control->width() <= 0 || control->height() <= 0)
        return;
    // The parent renders itself alone (no children, so never this control)
    // into a scratch image, clipped to the part of its client area under us.
    const QRect under = control->geometry().intersected(parent->rect());
    if (under.isEmpty())
        return;
    QImage scratch(control->size(), QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    // The source region is in the parent's co-ordinates. Offsetting by minus the control's
    // position puts it at the right place in the scratch image; for a control fully inside the
    // parent the offset is (0, 0). Only DrawWindowBackground is passed, so no children are
    // rendered.
    parent->render(&scratch, under.topLeft() - control->pos(), QRegion(under), QWidget::DrawWindowBackground);
    // Pixels the parent did not paint stay transparent, so the painter's existing content shows
    // through there.
    p.drawImage(0, 0, scratch);
}

void DrawButtonFace(QPainter &p, const QRect &rect, const QString &text, bool pressed, bool /*isDefault*/,
                    bool focused, bool highlighted, bool enabled, int flags, int textOffset)
{
    outline(p, rect, focused ? QColor(0x4E, 0xA6, 0xEA) : QColor(0xCA, 0xCA, 0xCA));
    const QColor from = (highlighted || pressed) ? QColor(0xE8, 0xE8, 0xE8) : QColor(0xF1, 0xF1, 0xF1);
    const QColor to = pressed ? QColor(0xCD, 0xCD, 0xCD) : highlighted ? QColor(0xD7, 0xD7, 0xD7) : QColor(0xE1, 0xE1, 0xE1);
    // The gradient is inset one pixel so it does not cover the frame just drawn.
    DrawGradient(p, rect.adjusted(1, 1, -1, -1), from, to, 15);
    QRect textRect = rect.adjusted(textOffset, 0, 0, 0);
    p.setBrush(Qt::NoBrush);
    if (enabled) {
        p.setPen(QColor(0x66, 0x66, 0x66));
        p.drawText(textRect, flags, text);
    } else {
        // Disabled text is embossed: a light copy one pixel down and right, then the dark copy on
        // top.
        const QPalette pal = QApplication::palette();
        p.setPen(pal.color(QPalette::Light));
        p.drawText(textRect.translated(1, 1), flags, text);
        p.setPen(pal.color(QPalette::Dark));
        p.drawText(textRect, flags, text);
    }
}

void DrawButton(QPainter &p, const QRect &rect, const QString &text, bool pressed, bool isDefault, bool focused,
                bool highlighted, bool enabled)
{
    DrawButtonFace(p, rect, text, pressed, isDefault, focused, highlighted, enabled,
                   Qt::AlignCenter | Qt::TextSingleLine, 0);
}

void DrawFlatMenuItem(QPainter &p, const QRect &rect, const QString &caption, const QIcon &icon, bool enabled,
                      bool selected, const QFont &font)
{
    p.fillRect(rect, Qt::white);
    if (selected)
        DrawHighlightBox(p, rect, true);
    if (!icon.isNull())
        icon.paint(&p, QRect(rect.left() + 4, rect.top() + 2, 16, 16), Qt::AlignCenter,
                   enabled ? QIcon::Normal : QIcon::Disabled);
    p.setFont(font);
    p.setPen(enabled ? QColor(0x20, 0x1F, 0x35) : QColor(0xD6, 0xD8, 0xDC));
    // The caption starts 30 pixels in, leaving a column for the 16-pixel icon at Left + 4.
    const QRect textRect(QPoint(rect.left() + 30, rect.top() + 2), QPoint(rect.right() - 4, rect.bottom()));
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, caption);
}

// ---- TCrmFlatMenuStyle ---------------------------------------------------------

TCrmFlatMenuStyle::TCrmFlatMenuStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

void TCrmFlatMenuStyle::drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                                    const QWidget *widget) const
{
    if (element == CE_MenuItem) {
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (mi->menuItemType == QStyleOptionMenuItem::Separator) {
                painter->fillRect(mi->rect, Qt::white);
                const int y = mi->rect.center().y();
                DrawHorzLine(*painter, mi->rect.left() + 30, y, mi->rect.left() + mi->rect.width() - 4,
                             QColor(0xE0, 0xE0, 0xE0));
                return;
            }
            QString caption = mi->text;
            QString shortcut;
            // The part after the first tab is the item's shortcut text, drawn right-aligned apart
            // from the caption.
            const int tab = caption.indexOf(QLatin1Char('\t'));
            if (tab >= 0) {
                shortcut = caption.mid(tab + 1);
                caption.truncate(tab);
            }
            const bool enabled = mi->state & State_Enabled;
            // Disabled items never get the hot box, even when the menu marks them selected.
            const bool selected = enabled && (mi->state & State_Selected);
            DrawFlatMenuItem(*painter, mi->rect, caption, mi->icon, enabled, selected, mi->font);
            if (!shortcut.isEmpty())
                painter->drawText(mi->rect.adjusted(30, 2, -8, 0), Qt::AlignRight | Qt::AlignTop, shortcut);
            if (mi->menuItemType == QStyleOptionMenuItem::SubMenu) {
                QStyleOption arrow = *option;
                // The sub-menu arrow goes in a 10-pixel strip 14 pixels from the right edge, drawn
                // through proxy() so any style layered on top still applies.
                arrow.rect = QRect(mi->rect.right() - 14, mi->rect.top(), 10, mi->rect.height());
                proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
            }
            return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

void TCrmFlatMenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                                      const QWidget *widget) const
{
    if (element == PE_PanelMenu || element == PE_FrameMenu) {
        // White panel with a one-pixel grey outline, matching the panel width of 1 from
        // pixelMetric.
        painter->fillRect(option->rect, Qt::white);
        outline(*painter, option->rect, QColor(0xC6, 0xC6, 0xC6));
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

QSize TCrmFlatMenuStyle::sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                                          const QWidget *widget) const
{
    if (type == CT_MenuItem) {
        if (const auto *mi = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
            if (mi->menuItemType == QStyleOptionMenuItem::Separator)
                return QSize(size.width(), 5);
            const QFontMetrics fm(mi->font);
            QString caption = mi->text;
            caption.replace(QLatin1Char('\t'), QStringLiteral("    "));
            caption.remove(QLatin1Char('&'));
            // Width is the 30-pixel icon column, plus the caption with the tab widened to four
            // spaces and mnemonic ampersands removed, plus a 24-pixel right margin. Height is at
            // least 22.
            return QSize(30 + fm.horizontalAdvance(caption) + 24, std::max(22, fm.height() + 6));
        }
    }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

int TCrmFlatMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_MenuPanelWidth:
        return 1;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 1;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

QStyle *CrmFlatMenuStyle()
{
    // Parented to the application, so it goes with it; QPointer notices that.
    static QPointer<TCrmFlatMenuStyle> style;
    // When the application deletes the style, QPointer becomes null, so a later call builds a new
    // one.
    if (!style) {
        style = new TCrmFlatMenuStyle;
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

void ApplyFlatMenuStyle(QMenu *menu)
{
    if (!menu)
        return;
    menu->setStyle(CrmFlatMenuStyle());
    // Only sub-menus present at this call are styled; menus added later keep their own style.
    for (QAction *action : menu->actions())
        if (action->menu())
            ApplyFlatMenuStyle(action->menu());
}
