/*
 * Lays out and paints a ribbon bar made of a tab strip, a shaded body and the selected tab's
 * commands, and turns mouse input into hover, press and click state. Tabs are owned by the ribbon
 * and commands by their tab. Every add re-runs the layout functions, which store rectangles that
 * painting and hit testing later read. FSelectedTab decides which commands are shown and clicked,
 * while FActiveTab follows the hovered tab and falls back to the selected one when the mouse
 * leaves.
 */
#include "gui/CrmRibbon.h"

#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

#include <algorithm>

namespace {

const QColor kTabCaption(0x49, 0x48, 0x58);

QStringList captionLines(const QString &caption)
{
    // Splits at the first '|' into two caption lines; without one the second line is empty, so
    // callers can always index both.
    const int bar = caption.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return {caption, QString()};
    return {caption.left(bar), caption.mid(bar + 1)};
}

} // namespace

int TRibbonTab::Add(std::unique_ptr<TRibbonCommand> command)
{
    // The command learns its position in the tab, which is also the value returned; the tab takes
    // ownership.
    command->Index = int(FCommands.size());
    FCommands.push_back(std::move(command));
    return int(FCommands.size()) - 1;
}

QList<QRect> LayoutRibbonCommands(const QList<TRibbonCommandMetrics> &commands, int top)
{
    // Widths and vertical places.
    QList<int> widths, tops, heights;
    int k = 0;
    for (const TRibbonCommandMetrics &c : commands) {
        // Any separator or large command ends a stack of small commands, restarting k at the top
        // row.
        if (c.Separator) {
            k = 0;
            widths.append(8);
            tops.append(top);
            heights.append(66);
        } else if (!c.Small) {
            k = 0;
            // A large command is as wide as its wider caption line plus 8, and at least 36.
            widths.append(std::max({c.Line1Width + 8, c.Line2Width + 8, 36}));
            tops.append(top);
            heights.append(66);
        } else {
            // Small commands stack three to a column, 22 pixels apart; the fourth starts a new
            // stack at the top.
            if (k == 3)
                k = 0;
            // Icon at +3, caption at +23, a little room after it.
            widths.append(c.CaptionWidth + 26);
            tops.append(top + 22 * k);
            heights.append(22);
            ++k;
        }
    }
    // Horizontal places: small commands share a column's left edge.
    QList<QRect> rects;
    int x = 3, column = 0, inColumn = 0;
    for (int i = 0; i < commands.size(); ++i) {
        const TRibbonCommandMetrics &c = commands[i];
        // A fourth small command in a row, like any non-small command, moves x past the widest
        // member of the stack so far.
        const bool startsColumn = c.Small && inColumn == 3;
        if (!c.Small || startsColumn) {
            // Example: a 50-wide large command at x = 3 moves x to 54. Small commands 60, 80 and
            // 70 wide then share x = 54, and the next large command lands at 54 + 80 = 134. Stacks
            // add no gap; large commands and separators add 1.
            x += column;
            column = 0;
            inColumn = 0;
        }
        rects.append(QRect(x, tops[i], widths[i], heights[i]));
        if (c.Small) {
            column = std::max(column, widths[i]);
            ++inColumn;
        } else {
            x += widths[i] + 1;
        }
    }
    return rects;
}

QList<QRect> LayoutRibbonTabs(const QList<int> &captionWidths)
{
    QList<QRect> rects;
    int x = 61;
    for (int w : captionWidths) {
        // Each tab spans its caption width plus 24 on rows 1..23, and tabs are 2 pixels apart:
        // widths 40 and 30 give x 61..124 and 127..180.
        rects.append(QRect(QPoint(x, 1), QPoint(x + w + 24 - 1, 24 - 1)));
        x += w + 26;
    }
    return rects;
}

TCrmRibbon::TCrmRibbon(QWidget *parent) : QWidget(parent)
{
    setFont(CrmFont());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(width(), 100);
    setFixedHeight(100);
}

TCrmRibbon::~TCrmRibbon() = default;

void TCrmRibbon::SetTabsVisible(bool value)
{
    if (value == FTabsVisible)
        return;
    FTabsVisible = value;
    // Each tab is laid out again against CommandTop(), so a later tab switch finds current
    // rectangles.
    for (auto &t : FTabs)
        LayoutCommands(t.get());
    update();
}

void TCrmRibbon::SetUseGlass(bool value)
{
    if (value != FUseGlass) {
        FUseGlass = value;
        update();
    }
}

void TCrmRibbon::SetColor(const QColor &value)
{
    FColor = value;
    update();
}

int TCrmRibbon::AddTab(const QString &tabCaption)
{
    const int index = int(FTabs.size());
    FTabs.push_back(std::make_unique<TRibbonTab>(this, index, tabCaption));
    // The first tab added becomes both selected and active; later tabs leave the selection alone.
    if (!FSelectedTab) {
        FSelectedTab = FTabs.back().get();
        FActiveTab = FSelectedTab;
    }
    LayoutTabs();
    update();
    return index;
}

int TCrmRibbon::AddCmd(int tabIndex, std::unique_ptr<TRibbonCommand> command)
{
    // An out-of-range tab index answers -1, and the command is destroyed with its unique_ptr.
    if (tabIndex < 0 || tabIndex >= int(FTabs.size()))
        return -1;
    TRibbonTab *tab = FTabs[size_t(tabIndex)].get();
    const int index = tab->Add(std::move(command));
    LayoutCommands(tab);
    update();
    return index;
}

int TCrmRibbon::AddCommand(int tabIndex, const QString &caption, int iconIndex,
                           std::function<void(TRibbonCommand *)> action, bool small)
{
    auto c = std::make_unique<TRibbonCommand>();
    c->Caption = caption;
    c->ImageIndex = iconIndex;
    c->OnClick = std::move(action);
    c->IsSmall = small;
    return AddCmd(tabIndex, std::move(c));
}

int TCrmRibbon::AddSeparator(int tabIndex)
{
    auto c = std::make_unique<TRibbonCommand>();
    c->Style = tbsSeparator;
    return AddCmd(tabIndex, std::move(c));
}

void TCrmRibbon::LayoutTabs()
{
    QList<int> widths;
    for (auto &t : FTabs)
        widths.append(GetTextWidth(font(), t->Caption()));
    const QList<QRect> rects = LayoutRibbonTabs(widths);
    for (size_t i = 0; i < FTabs.size(); ++i)
        FTabs[i]->TabRect = rects[qsizetype(i)];
}

void TCrmRibbon::LayoutCommands(TRibbonTab *tab)
{
    QList<TRibbonCommandMetrics> metrics;
    const QFontMetrics fm(font());
    for (int i = 0; i < tab->CommandsCount(); ++i) {
        const TRibbonCommand *c = tab->Command(i);
        TRibbonCommandMetrics m;
        m.Separator = c->Style == tbsSeparator;
        m.Small = !m.Separator && c->IsSmall;
        // The whole caption, '|' included, sizes a small command; its two halves size a large one.
        m.CaptionWidth = fm.horizontalAdvance(c->Caption);
        const QStringList lines = captionLines(c->Caption);
        m.Line1Width = fm.horizontalAdvance(lines[0]);
        m.Line2Width = fm.horizontalAdvance(lines[1]);
        metrics.append(m);
    }
    const QList<QRect> rects = LayoutRibbonCommands(metrics, CommandTop());
    for (int i = 0; i < tab->CommandsCount(); ++i) {
        // Only the rectangles are kept: their widths are mirrored into Width, and the separator
        // width is fixed at 8 to match the layout.
        tab->Command(i)->Rect = rects[i];
        tab->Command(i)->Width = rects[i].width();
    }
    tab->SeparatorWidth = 8;
}

void TCrmRibbon::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), FColor);
    const int bodyTop = BodyTop();
    if (FTabsVisible) {
        // The tab strip is the top 24 rows, with its dividing line on row 23.
        p.fillRect(QRect(0, 0, width(), 24), CrmColorRibbonTabBar);
        DrawHorzLine(p, 0, 23, width(), CrmColorRibbonLine);
    }
    // The body.
    p.save();
    p.translate(0, bodyTop);
    p.fillRect(QRect(0, 0, width(), height() - bodyTop), CrmColorFace);
    // Coordinates here are relative to the body top: two 36-row gradients, a light row at 72, the
    // line at 73, and three rows blending the line into the face with weights 70, 40 and 10.
    DrawGradient(p, QRect(0, 0, width(), 36), CrmColorRibbonTop, CrmColorRibbonMiddle, 15);
    DrawGradient(p, QRect(0, 36, width(), 36), CrmColorRibbonMiddle, CrmColorRibbonBottom, 15);
    DrawHorzLine(p, 0, 72, width(), QColor(0xF5, 0xF8, 0xFC));
    DrawHorzLine(p, 0, 73, width(), CrmColorRibbonLine);
    DrawHorzLine(p, 0, 74, width(), BlendColors(CrmColorRibbonLine, CrmColorFace, 70));
    DrawHorzLine(p, 0, 75, width(), BlendColors(CrmColorRibbonLine, CrmColorFace, 40));
    DrawHorzLine(p, 0, 76, width(), BlendColors(CrmColorRibbonLine, CrmColorFace, 10));
    p.restore();
    // Tabs are drawn last over the strip so a selected tab joins the body.
    if (FTabsVisible)
        for (auto &t : FTabs)
            DrawTab(p, *t);
    if (FSelectedTab)
        for (int i = 0; i < FSelectedTab->CommandsCount(); ++i)
            DrawCommand(p, *FSelectedTab->Command(i));
}

void TCrmRibbon::DrawTab(QPainter &p, const TRibbonTab &tab)
{
    const QRect &r = tab.TabRect;
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    const bool selected = &tab == FSelectedTab;
    // Only a selected or hovered tab gets a frame and fill; a plain tab shows just its caption.
    if (selected || tab.MouseInControl) {
        p.fillRect(QRect(QPoint(L + 2, T + 1), QPoint(R - 3 - 1, B - 1 - 1)),
                   selected ? CrmColorRibbonTop : CrmColorRibbonTabBar);
        DrawHorzLine(p, L + 4, T, R - 5, CrmColorRibbonLine);
        DrawVertLine(p, L + 2, T + 2, B, CrmColorRibbonLine);
        DrawVertLine(p, R - 3, T + 2, B, CrmColorRibbonLine);
        // Softened corners.
        const QColor soft = BlendColors(CrmColorRibbonLine, CrmColorRibbonTabBar, 50);
        const QColor faint = BlendColors(CrmColorRibbonLine, CrmColorRibbonTabBar, 20);
        SetCanvasPixel(p, L + 3, T, soft);
        SetCanvasPixel(p, R - 4, T, soft);
        SetCanvasPixel(p, L + 2, T + 1, soft);
        SetCanvasPixel(p, R - 3, T + 1, soft);
        SetCanvasPixel(p, L + 1, B - 1, faint);
        SetCanvasPixel(p, R - 2, B - 1, faint);
        if (selected)
            DrawHorzLine(p, L + 3, 23, R - 3, CrmColorRibbonTop);
    }
    p.setFont(font());
    p.setPen(selected ? CrmColorRibbonTabText : kTabCaption);
    p.drawText(QRect(L, T, R - L, B - T), Qt::AlignCenter | Qt::TextSingleLine, tab.Caption());
}

void TCrmRibbon::DrawCommand(QPainter &p, const TRibbonCommand &c)
{
    const QRect &r = c.Rect;
    if (c.Style == tbsSeparator) {
        const int mid = r.left() + r.width() / 2;
        DrawGradient(p, QRect(mid - 1, r.top(), 3, r.height()), CrmColorRibbonTop, QColor(0xEB, 0xF0, 0xF6), 10);
        DrawGradient(p, QRect(mid, r.top(), 1, r.height() + 3), CrmColorRibbonSeparatorTop,
                     CrmColorRibbonSeparatorBottom, 20);
        return;
    }
    // The tool frame appears only under the mouse, drawn pressed while Down is set.
    if (c.MouseInControl)
        DrawToolFrame(p, r, c.Down, true);
    p.setFont(font());
    p.setPen(CrmColorRibbonCommandText);
    if (c.IsSmall) {
        int textLeft = r.left() + 3;
        // Without a small image list the caption starts at +3 instead of +23.
        if (SmallImages) {
            SmallImages->Draw(p, r.left() + 3, r.top() + 3, c.ImageIndex);
            textLeft += 20;
        }
        p.drawText(QRect(textLeft, r.top() + 3, r.width(), 16), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   c.Caption);
        return;
    }
    // The large icon is centred horizontally; the two caption lines sit 37 and 49 pixels below the
    // command top.
    if (Images)
        Images->Draw(p, r.left() + (r.width() - Images->Width()) / 2, r.top() + 3, c.ImageIndex);
    const QStringList lines = captionLines(c.Caption);
    const int lineHeight = fontMetrics().height();
    p.drawText(QRect(r.left(), r.top() + 37, r.width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, lines[0]);
    p.drawText(QRect(r.left(), r.top() + 49, r.width(), lineHeight), Qt::AlignHCenter | Qt::AlignTop, lines[1]);
}

void TCrmRibbon::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    bool changed = false;
    if (FSelectedTab)
        for (int i = 0; i < FSelectedTab->CommandsCount(); ++i) {
            TRibbonCommand *c = FSelectedTab->Command(i);
            const bool in = PointInRect(pos.x(), pos.y(), c->Rect);
            // Hover flags are compared before assignment, so the immediate repaint happens only
            // when some highlight changed.
            changed |= in != c->MouseInControl;
            c->MouseInControl = in;
        }
    if (FTabsVisible)
        for (auto &t : FTabs) {
            const bool in = PointInRect(pos.x(), pos.y(), t->TabRect);
            changed |= in != t->MouseInControl;
            t->MouseInControl = in;
            if (in)
                FActiveTab = t.get();
        }
    if (changed)
        repaint();
}

void TCrmRibbon::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    // Presses act on the tab whose commands are shown.
    if (FSelectedTab)
        for (int i = 0; i < FSelectedTab->CommandsCount(); ++i) {
            TRibbonCommand *c = FSelectedTab->Command(i);
            if (PointInRect(pos.x(), pos.y(), c->Rect))
                c->Down = true;
        }
    if (FTabsVisible) {
        bool onTab = false;
        for (auto &t : FTabs)
            if (PointInRect(pos.x(), pos.y(), t->TabRect)) {
                onTab = true;
                // Pressing a tab selects it at once, so its commands replace the shown ones.
                if (t.get() != FSelectedTab) {
                    FSelectedTab = t.get();
                    FActiveTab = t.get();
                }
            }
        // A press on the tab strip row outside any tab drags the top-level window through the
        // system, except when it is maximized.
        if (!onTab && pos.y() < 24) {
            QWidget *w = window();
            if (w && w != this && !w->isMaximized() && w->windowHandle())
                w->windowHandle()->startSystemMove();
        }
    }
    update();
}

void TCrmRibbon::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint pos = event->position().toPoint();
    QList<TRibbonCommand *> clicked;
    if (FSelectedTab)
        for (int i = 0; i < FSelectedTab->CommandsCount(); ++i) {
            TRibbonCommand *c = FSelectedTab->Command(i);
            // A click needs a press and release on the same command of the shown tab, and a
            // handler.
            if (c->Down && PointInRect(pos.x(), pos.y(), c->Rect) && c->OnClick)
                clicked.append(c);
        }
    // Down is cleared on every tab, so a press that ended elsewhere or before a tab switch leaves
    // no command marked.
    for (auto &t : FTabs)
        for (int i = 0; i < t->CommandsCount(); ++i)
            t->Command(i)->Down = false;
    update();
    // Handlers run after every flag is reset and the scans are done, so a handler that adds
    // commands or tabs doesn't disturb them.
    for (TRibbonCommand *c : clicked)
        c->OnClick(c);
}

void TCrmRibbon::leaveEvent(QEvent *event)
{
    if (FSelectedTab)
        for (int i = 0; i < FSelectedTab->CommandsCount(); ++i)
            FSelectedTab->Command(i)->MouseInControl = false;
    for (auto &t : FTabs)
        t->MouseInControl = false;
    // Leaving drops all hover state and points the active tab back at the selected one.
    FActiveTab = FSelectedTab;
    update();
    QWidget::leaveEvent(event);
}
