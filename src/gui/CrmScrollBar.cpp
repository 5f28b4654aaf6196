/*
 * Draws and drives a flat vertical scroll bar. The three free functions do the arithmetic, and the
 * widget holds Max, PageSize and Position plus the hover and drag state. Each setter re-limits the
 * position through LimitScrollPosition and repaints, and painting asks Thumb(), which passes the
 * current height to ScrollThumb. A press on the thumb saves its top and the press y, each later
 * move turns them into a new position through ScrollDragPosition and SetPosition, and the release
 * ends the drag.
 */
#include "gui/CrmScrollBar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }
} // namespace

// Example: max 50, page 10, position 20, bar 100 gives height 20 and top 40. A page larger than
// Max clamps the height to the whole bar, which forces the top to 0.
TScrollThumb ScrollThumb(int max, int pageSize, int position, int barHeight)
{
    if (max <= 0 || barHeight <= 0)
        return {0, std::max(0, barHeight)};
    const int height = std::clamp(roundEven(double(pageSize) / max * barHeight), 0, barHeight);
    const int top = std::clamp(roundEven(double(position) / max * barHeight), 0, barHeight - height);
    return {top, height};
}

// The upper limit is applied first and 0 last, so a page larger than Max (50 - 60 = -10) ends at
// 0. Example: value 45, max 50, page 10 gives 40.
int LimitScrollPosition(int value, int max, int pageSize)
{
    if (value + pageSize > max)
        value = max - pageSize;
    return std::max(0, value);
}

// Example: thumb top 40, travel 10, bar 100, max 50 gives 25. A bar of zero height returns 0
// instead of dividing by it.
int ScrollDragPosition(int thumbTopAtPress, int travel, int barHeight, int max)
{
    if (barHeight <= 0)
        return 0;
    return roundEven(double(thumbTopAtPress + travel) / barHeight * max);
}

TCrmScrollBar::TCrmScrollBar(QWidget *parent) : QWidget(parent)
{
    // paintEvent fills every pixel of the track, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    FColor = palette().color(QPalette::Window).toRgb();
    resize(10, 100);
}

void TCrmScrollBar::SetMax(int value)
{
    FMax = value;
    // A smaller Max or a larger page can leave the old position past the end, so it is limited
    // again.
    FPosition = LimitScrollPosition(FPosition, FMax, FPageSize);
    update();
}

void TCrmScrollBar::SetPageSize(int value)
{
    FPageSize = value;
    FPosition = LimitScrollPosition(FPosition, FMax, FPageSize);
    update();
}

void TCrmScrollBar::SetPosition(int value)
{
    FPosition = LimitScrollPosition(value, FMax, FPageSize);
    update();
}

void TCrmScrollBar::SetColor(const QColor &value) { FColor = value; update(); }
void TCrmScrollBar::SetThumbColor(const QColor &value) { FThumbColor = value; update(); }
void TCrmScrollBar::SetScrollerColor(const QColor &value) { FScrollerColor = value; update(); }

void TCrmScrollBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // While the mouse is over the bar, the track takes ScrollerColor instead of Color.
    p.fillRect(rect(), FMouseIn ? FScrollerColor : FColor);
    const TScrollThumb t = Thumb();
    p.fillRect(QRect(0, t.Top, width(), t.Height), FThumbColor);
}

void TCrmScrollBar::enterEvent(QEnterEvent *event)
{
    FMouseIn = true;
    update();
    QWidget::enterEvent(event);
}

void TCrmScrollBar::leaveEvent(QEvent *event)
{
    FMouseIn = false;
    update();
    QWidget::leaveEvent(event);
}

void TCrmScrollBar::mousePressEvent(QMouseEvent *event)
{
    const int y = event->position().toPoint().y();
    const TScrollThumb t = Thumb();
    // The row Top + Height, one below the thumb, still counts as a hit. FOldPos packs the thumb
    // top into x and the press y into y.
    if (y >= t.Top && y <= t.Top + t.Height) {
        FMoveThumb = true;
        FOldPos = QPoint(t.Top, y);
    } else {
        // A press outside the thumb only cancels dragging, with no page jump.
        FMoveThumb = false;
    }
    update();
}

void TCrmScrollBar::mouseMoveEvent(QMouseEvent *event)
{
    if (!FMoveThumb)
        return;
    const int y = event->position().toPoint().y();
    // OnChange is raised on every move while dragging, even when the limited position stays the
    // same.
    SetPosition(ScrollDragPosition(FOldPos.x(), y - FOldPos.y(), height(), FMax));
    emit OnChange();
}

void TCrmScrollBar::mouseReleaseEvent(QMouseEvent *)
{
    FMoveThumb = false;
    update();
}
