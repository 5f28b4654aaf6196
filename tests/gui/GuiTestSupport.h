#pragma once

// Shared helpers of the drawn-control tests: the application object, offscreen
// rendering with optional PNG output for a person to look at (CRM_RENDER_DIR),
// colour probes, and readable QStrings in failure messages.

#include "support/QtTestMain.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <string>

namespace guitest {

// Renders the widget (with its children) into an image of its size.
QImage Render(QWidget &widget, const QString &name);
// Saves the image as <CRM_RENDER_DIR>/<name>.png when the variable is set.
void SaveImage(const QImage &image, const QString &name);
// Colour of one pixel, without alpha.
QColor Pixel(const QImage &image, int x, int y);
// "#rrggbb" of a colour, for readable failure messages.
std::string Hex(const QColor &c);

} // namespace guitest
