/*
 * Holds pixmaps brought to the list's width and height on Add, and draws one by index, desaturated
 * when disabled.
 */
#include "gui/CrmImageList.h"

#include <QImage>
#include <QPainter>

int TCrmImageList::Add(const QPixmap &image)
{
    // Aspect ratio is ignored: a 32x24 image in a 16x16 list becomes 16x16.
    FImages.append(image.size() == QSize(FWidth, FHeight)
                       ? image
                       : image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return int(FImages.size()) - 1;
}

QPixmap TCrmImageList::Image(int index) const
{
    return index >= 0 && index < FImages.size() ? FImages[index] : QPixmap();
}

void TCrmImageList::Draw(QPainter &p, int x, int y, int index, bool enabled) const
{
    if (index < 0 || index >= FImages.size())
        return;
    if (enabled) {
        p.drawPixmap(x, y, FImages[index]);
        return;
    }
    QImage grey = FImages[index].toImage().convertToFormat(QImage::Format_ARGB32);
    for (int row = 0; row < grey.height(); ++row) {
        auto *line = reinterpret_cast<QRgb *>(grey.scanLine(row));
        for (int col = 0; col < grey.width(); ++col) {
            // Each pixel keeps its alpha and takes its grey value on all three channels.
            const int g = qGray(line[col]);
            line[col] = qRgba(g, g, g, qAlpha(line[col]));
        }
    }
    p.drawImage(x, y, grey);
}
