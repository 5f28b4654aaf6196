#include "gui/AdvFlowPanel.h"

#include <QChildEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>

int FlowColumnWidth(int panelWidth, int gridWidth)
{
    if (gridWidth <= 0 || panelWidth < 2 * gridWidth)
        return panelWidth;
    const int rest = panelWidth % gridWidth;
    if (rest == 0)
        return gridWidth;
    return gridWidth + rest / (panelWidth / gridWidth) - 1;
}

QList<QRect> FlowCells(int panelWidth, int gridWidth, const QList<int> &heights, const QList<bool> &visible)
{
    QList<QRect> cells;
    const int w = FlowColumnWidth(panelWidth, gridWidth);
    int x = 0, y = 0, rowHeight = 0;
    for (int i = 0; i < heights.size(); ++i) {
        if (i < visible.size() && !visible[i]) {
            cells.append(QRect());
            continue;
        }
        cells.append(QRect(x, y, w, heights[i]));
        rowHeight = std::max(rowHeight, heights[i]);
        if (x + w + 10 > panelWidth) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        } else {
            x += w;
        }
    }
    return cells;
}

int FlowHeight(const QList<QRect> &cells)
{
    int bottom = 0;
    for (const QRect &r : cells)
        if (!r.isNull())
            bottom = std::max(bottom, r.top() + r.height());
    return bottom;
}

TAdvCustomFlowPanel::TAdvCustomFlowPanel(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    FColor = palette().color(QPalette::Window).toRgb();
}

TAdvCustomFlowPanel::~TAdvCustomFlowPanel()
{
    for (QWidget *w : FControls)
        w->removeEventFilter(this);
    FControls.clear();
}

void TAdvCustomFlowPanel::SetAutoWidth(bool value)
{
    if (value != FAutoWidth) {
        FAutoWidth = value;
        Arrange();
    }
}

void TAdvCustomFlowPanel::SetGridWidth(int value)
{
    FGridWidth = value;
    if (FAutoWidth)
        Arrange();
}

void TAdvCustomFlowPanel::SetAutoWrap(bool value)
{
    if (value != FAutoWrap) {
        FAutoWrap = value;
        Arrange();
    }
}

void TAdvCustomFlowPanel::SetFlowStyle(TFlowStyle value)
{
    if (value != FFlowStyle) {
        FFlowStyle = value;
        Arrange();
    }
}

void TAdvCustomFlowPanel::SetAutoSize(bool value)
{
    if (value != FAutoSize) {
        FAutoSize = value;
        Arrange();
    }
}

void TAdvCustomFlowPanel::SetColor(const QColor &value)
{
    FColor = value.toRgb();
    update();
}

void TAdvCustomFlowPanel::SetControlIndex(QWidget *control, int index)
{
    const int current = GetControlIndex(control);
    if (current < 0 || index == current || index < 0 || index >= FControls.size())
        return;
    FControls.move(current, index);
    Arrange();
}

void TAdvCustomFlowPanel::Arrange()
{
    FArrangePosted = false;
    if (FControls.isEmpty() || !FAutoWidth || FArranging)
        return;
    FArranging = true;
    QList<int> heights;
    QList<bool> visible;
    for (QWidget *w : FControls) {
        heights.append(w->height());
        visible.append(!w->isHidden());
    }
    const QList<QRect> cells = FlowCells(width(), FGridWidth, heights, visible);
    for (int i = 0; i < FControls.size(); ++i)
        if (!cells[i].isNull())
            FControls[i]->setGeometry(cells[i]);
    if (FAutoSize) {
        const int h = FlowHeight(cells);
        if (h != height())
            setFixedHeight(h);
    }
    FArranging = false;
}

void TAdvCustomFlowPanel::PostArrange()
{
    if (FArrangePosted)
        return;
    FArrangePosted = true;
    QTimer::singleShot(0, this, &TAdvCustomFlowPanel::Arrange);
}

bool TAdvCustomFlowPanel::event(QEvent *event)
{
    if (event->type() == QEvent::ChildAdded) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        if (child->isWidgetType()) {
            auto *w = static_cast<QWidget *>(child);
            if (!FControls.contains(w)) {
                FControls.append(w);
                w->installEventFilter(this);
            }
            PostArrange();
        }
    } else if (event->type() == QEvent::ChildRemoved) {
        QObject *child = static_cast<QChildEvent *>(event)->child();
        for (qsizetype i = FControls.size() - 1; i >= 0; --i)
            if (FControls[i] == child)
                FControls.removeAt(i);
        PostArrange();
    }
    return QWidget::event(event);
}

bool TAdvCustomFlowPanel::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        PostArrange();
        break;
    case QEvent::Resize:
        if (!FArranging)
            PostArrange();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void TAdvCustomFlowPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

void TAdvCustomFlowPanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), FColor);
}
