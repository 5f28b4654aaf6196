/*
 * Converts colour text and packed colour values: hexadecimal pairs in red, green, blue order
 * become red + green*256 + blue*65536, and a packed value becomes a QColor.
 */
#include "logic/ColorValues.h"

TColor HtmlToColor(const QString& text)
{
    if (text.isEmpty())
        return clNone;
    const QString hex = text.startsWith(QLatin1Char('#')) ? text.mid(1) : text;
    if (hex.size() < 6)
        return clInvalid;
    auto digit = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            return int(u - u'0');
        if (u >= u'a' && u <= u'f')
            return int(u - u'a' + 10);
        if (u >= u'A' && u <= u'F')
            return int(u - u'A' + 10);
        return -1;
    };
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        const int hi = digit(hex[i * 2]), lo = digit(hex[i * 2 + 1]);
        if (hi < 0 || lo < 0)
            return clInvalid;
        channels[i] = hi * 16 + lo;
    }
    // "#102030" gives 16 + 32*256 + 48*65536 = 3153936; characters after the sixth are not read.
    return channels[0] + channels[1] * 256 + channels[2] * 65536;
}

QColor TColorToQColor(TColor color)
{
    // clNone already lies above 0xFFFFFF.
    if (color == clNone || color < 0 || color > 0xFFFFFF)
        return QColor();
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}
