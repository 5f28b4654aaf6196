#include "forms/LeftPanel.h"

#include <QPainter>

void TLeftPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.fillRect(QRect(width() - 2, 0, 1, height()), QColor(0xE9, 0xE9, 0xE9));
    p.fillRect(QRect(width() - 1, 0, 1, height()), QColor(0xD4, 0xD4, 0xD4));
}
