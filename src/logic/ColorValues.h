#pragma once

// Colour values as stored definitions and scripts hold them, and their QColor.
// Kept apart from the theme (gui/CrmTheme.h) so that what reads definitions
// needs no widgets.

#include <QColor>
#include <QString>

// Colour as stored definitions and scripts hold it: red + green*256 +
// blue*65536, or one of the two markers below.
using TColor = int;
inline constexpr TColor clNone = 0x1FFFFFFF; // "no colour" (empty text)
inline constexpr TColor clInvalid = -1;      // text that is not a colour

// "#RRGGBB" or "RRGGBB" to a colour value; empty text gives clNone, text whose
// three pairs cannot be read as hexadecimal gives -1. Never throws.
TColor HtmlToColor(const QString& text);
// The QColor of a colour value; clNone and -1 give an invalid QColor.
QColor TColorToQColor(TColor color);
