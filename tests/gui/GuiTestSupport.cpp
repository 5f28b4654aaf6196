#include "GuiTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QPainter>


namespace guitest {

QImage Render(QWidget &widget, const QString &name)
{
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(Qt::magenta);
    widget.render(&image);
    SaveImage(image, name);
    return image;
}

void SaveImage(const QImage &image, const QString &name)
{
    const QString dir = qEnvironmentVariable("CRM_RENDER_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    image.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QColor Pixel(const QImage &image, int x, int y) { return QColor(image.pixel(x, y)).toRgb(); }

std::string Hex(const QColor &c) { return c.name().toStdString(); }

} // namespace guitest

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
