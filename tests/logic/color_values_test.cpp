// Colour values of stored definitions: their text and their QColor.

#include "logic/ColorValues.h"

#include <gtest/gtest.h>

TEST(ColorValues, HtmlToColorReadsHashedAndBareTextAndRefusesTheRest)
{
    struct Case { const char* text; TColor expected; };
    const Case cases[] = {
        {"#FF8000", 255 + 128 * 256},
        {"FF8000", 255 + 128 * 256},
        {"#0000ff", 255 * 65536},
        {"#102030extra", 0x10 + 0x20 * 256 + 0x30 * 65536},
        {"", clNone},
        {"#FFF", clInvalid},
        {"#GG0000", clInvalid},
        {"# 10203", clInvalid},
        {"#-10203", clInvalid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlToColor(QString::fromLatin1(c.text)), c.expected) << c.text;
    EXPECT_EQ(TColorToQColor(HtmlToColor("#FF8000")), QColor(255, 128, 0));
    EXPECT_FALSE(TColorToQColor(clNone).isValid());
    EXPECT_FALSE(TColorToQColor(clInvalid).isValid());
}
