#pragma once

// The client's flat, light-grey look with blue accents: the theme font, the
// named colours and the drawing routines every drawn control, grid and window
// uses. Nothing here keeps state between calls except the one-time icon font
// registration; all routines draw on a painter the caller owns.

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QList>
#include <QProxyStyle>
#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// Caption translation hook: every caption a control shows passes through the
// session's translation list (unchanged before login or in language 1).
QString Tr(const QString &text);
// The same for a UTF-8 literal, the form most windows' code writes.
QString Tr(const char *text);

// ---- Theme font -------------------------------------------------------------

// The look was designed for Tahoma 8; DejaVu Sans at the same point size is
// the closest font every Debian desktop has.
inline const QString CrmFontName = QStringLiteral("DejaVu Sans");
inline constexpr int CrmFontSize = 8;

// The theme font (CrmFontName, CrmFontSize).
QFont CrmFont();

// Registers FontAwesome 4.7 from the program's resources on first use and
// answers its family name ("FontAwesome"). Safe to call any number of times
// from the GUI thread.
QString IconFontFamily();
// The icon font at the given point size.
QFont IconFont(int pointSize);

// ---- Named colours ------------------------------------------------------------

inline const QColor CrmColorBackground{0xEE, 0xEE, 0xF2};
inline const QColor CrmColorPanel{0xE6, 0xE7, 0xE8};
inline const QColor CrmColorLabelAccent{0xFF, 0x00, 0x00};
inline const QColor CrmColorToolBar{0xFF, 0xFF, 0xFF};
inline const QColor CrmColorFocusFrame{0x03, 0x7E, 0xEA};
inline const QColor CrmColorFrame{0xCA, 0xD1, 0xD8};
inline const QColor CrmColorBorder{0xC2, 0xC2, 0xC2};
inline const QColor CrmColorFace{0xF7, 0xF7, 0xF7};
inline const QColor CrmColorText{0x44, 0x44, 0x44};
inline const QColor CrmColorRibbonTabBar{0xDF, 0xE9, 0xF5};
inline const QColor CrmColorRibbonLine{0x4F, 0x55, 0x6D};
inline const QColor CrmColorRibbonTop{0xF8, 0xF8, 0xF8};
inline const QColor CrmColorRibbonMiddle{0xE9, 0xE9, 0xE9};
inline const QColor CrmColorRibbonBottom{0xE5, 0xE5, 0xE5};
inline const QColor CrmColorRibbonTabText{0x20, 0x1F, 0x35};
inline const QColor CrmColorRibbonCommandText{0x1E, 0x39, 0x5B};
inline const QColor CrmColorRibbonSeparatorTop{0xDF, 0xE9, 0xF5};
inline const QColor CrmColorRibbonSeparatorBottom{0x8B, 0xA0, 0xBB};
inline const QColor CrmColorGridPanel{0xFF, 0xFF, 0xFF};
inline const QColor CrmColorGridLine{0xEA, 0xEA, 0xEA};
inline const QColor CrmColorSelectedRow{0xD3, 0xE5, 0xFB};
inline const QColor CrmColorTextDark{0x52, 0x52, 0x52};
inline const QColor CrmColorGridHeader{0xFF, 0xFF, 0xFF};
inline const QColor CrmColorGridHeaderLine{0xE0, 0xE0, 0xE0};
inline const QColor CrmColorGridBorder{0xB9, 0xB9, 0xB9};
inline const QColor CrmColorFooterLine{0xC6, 0xC6, 0xC6};
// The system's grey-text colour (secondary texts: the pager, "Loading ...",
// a list row's description). Not the toolkit's disabled colour, which is too
// faint to read on CrmColorFace: this one keeps a contrast above 4.5:1.
inline const QColor CrmColorGrayText{0x6D, 0x6D, 0x6D};
inline const QColor CrmColorToolSeparator{0xA9, 0xBD, 0xD8};
// The face of a field that takes no input (disabled, or on a form that
// cannot be saved): edits and lists alike, so none looks editable.
inline const QColor CrmColorReadOnlyField{0xF0, 0xF0, 0xF0};

// ---- Colour arithmetic ----------------------------------------------------------

// Color2 + (Color1 - Color2) * round(Percent*2.55) / 256 per channel (rounded
// down): 0 gives Color2, 100 gives about Color1.
QColor BlendColors(const QColor &color1, const QColor &color2, int percent);
// Alpha << 24 with red, green, blue each multiplied by Alpha/255 (integer
// multiply-divide, rounded), red in bits 16-23, green 8-15, blue 0-7.
quint32 PremultipliedColor(const QColor &color, int alpha);
// A brush that paints Color at the given opacity.
QBrush CreateAlphaBrush(const QColor &color, int alpha);

// ---- Geometry -------------------------------------------------------------------

// Left <= X <= Right and Top <= Y < Bottom where Right = left + width and
// Bottom = top + height: the right edge counts as inside, the bottom does not.
bool PointInRect(int x, int y, const QRect &rect);

// Width of Text in Font.
int GetTextWidth(const QFont &font, const QString &text);

// One band of a stepped vertical gradient: rows top..bottom-1 in colour.
struct GradientBand {
    int top = 0;
    int bottom = 0;
    QColor color;
    bool operator==(const GradientBand &o) const { return top == o.top && bottom == o.bottom && color == o.color; }
};
// The bands DrawGradient fills: Steps limited to the height (at least 1);
// band i spans round(h*i) .. round(h*(i+1)) (limited to the bottom), with
// h = height / n, and has From + round(step*i) per channel. Empty bands are
// left out, so the last visible band has the colour of step n-1.
QList<GradientBand> GradientBands(const QRect &rect, const QColor &from, const QColor &to, int steps);

// ---- Drawing routines -------------------------------------------------------------

// Fills X1..X2 (exclusive) x Y..Y+1.
void DrawHorzLine(QPainter &p, int x1, int y, int x2, const QColor &color);
// Fills X..X+1 x Y1..Y2 (exclusive).
void DrawVertLine(QPainter &p, int x, int y1, int y2, const QColor &color);
void SetCanvasPixel(QPainter &p, int x, int y, const QColor &color);
// Vertical stepped gradient over Rect (see GradientBands).
void DrawGradient(QPainter &p, const QRect &rect, const QColor &from, const QColor &to, int steps);
// One-pixel frame around Rect moved to the origin: CrmColorFocusFrame when
// Active, #C6C6C6 otherwise.
void DrawEditFrame(QPainter &p, const QRect &rect, bool active);
// The hot or pressed frame of a flat tool button; nothing when neither.
void DrawToolFrame(QPainter &p, const QRect &rect, bool down, bool hot);
// The light blue hot box (Hot) or the grey selected box of menus and lists.
void DrawHighlightBox(QPainter &p, const QRect &rect, bool hot);
// Paints what the control's parent shows under the control, so a drawn control
// looks transparent. The painter's origin is the control's top-left corner.
// Only the parent itself is drawn (not its other children).
void DrawParentBackground(QWidget *control, QPainter &p);
// Face of a push button: frame, 15-step gradient and the caption; Flags are
// Qt::AlignmentFlag / Qt::TextFlag values, TextOffset moves the caption's
// left edge. Default does not change the look.
void DrawButtonFace(QPainter &p, const QRect &rect, const QString &text, bool pressed, bool isDefault,
                    bool focused, bool highlighted, bool enabled, int flags, int textOffset);
// DrawButtonFace with offset 0 and one centred line.
void DrawButton(QPainter &p, const QRect &rect, const QString &text, bool pressed, bool isDefault,
                bool focused, bool highlighted, bool enabled);
// One owner-drawn menu item: white fill, the hot box when Selected, the icon at
// (Left+4, Top+2), the caption from (Left+30, Top+2) in #201F35 (#D6D8DC when
// disabled).
void DrawFlatMenuItem(QPainter &p, const QRect &rect, const QString &caption, const QIcon &icon,
                      bool enabled, bool selected, const QFont &font);

// The flat look of the grid's, record form's and main window's menus: give it
// to a QMenu with setStyle (the menu does not take ownership; the shared
// instance of CrmFlatMenuStyle lives as long as the application).
class TCrmFlatMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    TCrmFlatMenuStyle();
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
};

// The one shared flat menu style, made on first use and owned by the
// application object. GUI thread only.
QStyle *CrmFlatMenuStyle();
// Gives the menu (and the sub-menus it has now) the flat look.
void ApplyFlatMenuStyle(class QMenu *menu);
