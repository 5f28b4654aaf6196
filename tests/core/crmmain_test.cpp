// Number text, flags and GUID/date text of the core unit (no server needed).

#include "core/CrmCore.h"
#include "core/CrmMain.h"
#include "SessionTestMain.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <stdexcept>

namespace {

// Both locales are passed in explicitly, so the results do not depend on the machine's own locale.
const QLocale Slovak(QLocale::Slovak, QLocale::Slovakia);
const QLocale English(QLocale::English, QLocale::UnitedStates);

// Restores the decimals a test changes.
struct DecimalsGuard {
    // Copies the two globals when built and writes them back in the destructor, so a test that
    // changes them leaves the defaults for the tests that follow.
    int Decimals = CrmDecimals;
    int MaxDecimals = CrmMaxDecimals;
    ~DecimalsGuard()
    {
        CrmDecimals = Decimals;
        CrmMaxDecimals = MaxDecimals;
    }
};

struct DisplayCase {
    double Value;
    const char* Slovak;
    const char* English;
};

TEST(NumberText, FloatToStrShowsBetweenTwoAndFiveDecimalsWithBlankGroups)
{
    // Values are rounded to at most five decimals and trailing zeros are trimmed to no fewer than
    // two: 1.234567 rounds to 1.23457, 12.3456 keeps four decimals, and 999999.999996 rounds to
    // 1000000.00000, trimmed to 1 000 000.00.
    const DisplayCase Cases[] = {
        {1234.5, "1 234,50", "1 234.50"},
        {1.234567, "1,23457", "1.23457"},
        {3, "3,00", "3.00"},
        {-1234567.891, "-1 234 567,891", "-1 234 567.891"},
        {0.1, "0,10", "0.10"},
        {999999.999996, "1 000 000,00", "1 000 000.00"},
        {-0.000001, "0,00", "0.00"},  // rounds to zero: no minus sign
        {12.3456, "12,3456", "12.3456"},
    };
    for (const auto& C : Cases) {
        EXPECT_EQ(FloatToStr(C.Value, Slovak), QString::fromUtf8(C.Slovak)) << C.Value;
        EXPECT_EQ(FloatToStr(C.Value, English), QString::fromUtf8(C.English)) << C.Value;
    }
}

TEST(NumberText, FloatToStrFollowsTheDecimalSettings)
{
    DecimalsGuard Guard;
    // With no fewest decimals, trimming may remove the separator as well, yet 2.5 keeps its one
    // decimal.
    CrmDecimals = 0;
    EXPECT_EQ(FloatToStr(3, Slovak), "3");  // no dangling separator
    EXPECT_EQ(FloatToStr(2.5, Slovak), "2,5");
    CrmDecimals = 3;
    CrmMaxDecimals = 3;  // no trimming when both are equal
    // 2.5 is padded to three decimals and nothing is trimmed.
    EXPECT_EQ(FloatToStr(2.5, English), "2.500");
}

TEST(NumberText, TrimDecimalsKeepsAtLeastTheFewestDecimals)
{
    // TrimDecimals drops trailing zeros after the given separator but stops at two decimals:
    // 1,50000 becomes 1,50 and 1,23450 becomes 1,2345.
    const struct {
        const char* Text;
        const char* Separator;
        const char* Expected;
    } Cases[] = {
        {"1,50000", ",", "1,50"},
        {"1,23450", ",", "1,2345"},
        {"1,5", ",", "1,5"},         // fewer decimals than the fewest: unchanged
        {"1,23456", ",", "1,23456"}, // last decimal not 0: unchanged
        {"12", ",", "12"},           // no separator
        {"1.000", ".", "1.00"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TrimDecimals(C.Text, C.Separator), C.Expected) << C.Text;
}

TEST(NumberText, LocaleTextReadsBackToNumbers)
{
    // StrToFloatDef trims outer blanks, accepts a blank or the locale's own group separator
    // between groups, and returns the default, -1 here, for any text it cannot read, NaN included.
    const struct {
        const char* Text;
        const QLocale* Locale;
        double Expected;
    } Cases[] = {
        {"1 234,5", &Slovak, 1234.5},
        {"1\u00A0234,5", &Slovak, 1234.5},  // the locale's own group separator
        {" -12,25 ", &Slovak, -12.25},
        {"7", &Slovak, 7},
        {"1,234.5", &English, 1234.5},
        {"1 234.5", &English, 1234.5},
        {"abc", &Slovak, -1},
        {"", &Slovak, -1},
        {"1,2,3", &Slovak, -1},
        {"nan", &English, -1},
        {"1.5", &Slovak, -1},  // "." is no decimal separator in Slovak
    };
    for (const auto& C : Cases)
        EXPECT_DOUBLE_EQ(StrToFloatDef(QString::fromUtf8(C.Text), -1, *C.Locale), C.Expected)
            << C.Text << " " << C.Locale->name().toStdString();
}

TEST(NumberText, DatabaseTextUsesAPointInEveryLocale)
{
    // DBStrToFloatDef reads a point as the decimal separator in both locales and skips blank or
    // comma groups; 7 comes back for text that is no number.
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("1234.50", 0, Slovak), 1234.5);
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("1 234.50", 0, Slovak), 1234.5);
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("1,234.50", 0, English), 1234.5);
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("abc", 7, Slovak), 7);
    // NumberTextToSql turns the user's text into point text for SQL, and empty text into 0.
    EXPECT_EQ(NumberTextToSql("", Slovak), "0");
    EXPECT_EQ(NumberTextToSql("1 234,5", Slovak), "1234.5");
    EXPECT_EQ(NumberTextToSql("1,234.5", English), "1234.5");
    EXPECT_EQ(NumberTextToSql("0,1", Slovak), "0.1");
}

TEST(NumberText, FloatToDBStrWritesTheShortestExactText)
{
    // FloatToDBStr writes the shortest text that reads back to the same double: 0.00001 stays
    // plain while 1E-6 and -1.5E-7 take an E exponent; 1E18 and 2.5E20 do too, but
    // 123456789012345680 does not. Minus zero writes 0.
    const struct {
        double Value;
        const char* Expected;
    } Cases[] = {
        {1234.5, "1234.5"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-2.5, "-2.5"},
        {0, "0"},
        {-0.0, "0"},
        {100, "100"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-1.5e-7, "-1.5E-7"},
        {123456789012345678.0, "123456789012345680"},
        {1e18, "1E18"},
        {2.5e20, "2.5E20"},
    };
    for (const auto& C : Cases) {
        const QString Text = FloatToDBStr(C.Value);
        EXPECT_EQ(Text, C.Expected) << C.Value;
        bool Ok = false;
        EXPECT_EQ(Text.toDouble(&Ok), C.Value) << C.Expected;  // reads back exactly
        EXPECT_TRUE(Ok);
    }
}

TEST(IntToStrFixed, PadsToTheLengthAndKeepsTheSignInFront)
{
    // Length counts the sign. With 0 as fill the sign stays before the zeros, -0042; with a blank
    // the blanks go before the sign. A number longer than Length is left whole.
    const struct {
        int Value, Length;
        char Fill;
        const char* Expected;
    } Cases[] = {
        {42, 5, '0', "00042"},
        {-42, 5, '0', "-0042"},
        {123456, 3, '0', "123456"},
        {-42, 3, '0', "-42"},
        {7, 3, ' ', "  7"},
        {-7, 4, ' ', "  -7"},
        {0, 0, '0', "0"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(IntToStrFixed(C.Value, C.Length, QLatin1Char(C.Fill)), C.Expected)
            << C.Value << "/" << C.Length;
}

TEST(TextToBool, OnlyExactLowerCaseWordsCount)
{
    // Only true, yes, false and no in lower case are read; an empty text gives the default, and
    // the other texts here give false with a false default.
    const struct {
        const char* Text;
        bool Default;
        bool Expected;
    } Cases[] = {
        {"true", false, true}, {"yes", false, true},  {"false", true, false},
        {"no", true, false},   {"TRUE", false, false}, {"Yes", false, false},
        {"", true, true},      {"1", false, false},   {" true", false, false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TextToBool(C.Text, C.Default), C.Expected) << C.Text;
}

TEST(GuidText, NewGuidsAreUpperCaseWithoutBraces)
{
    // A new GUID prints as 36 upper-case characters with four hyphens and no braces;
    // GuidFromString needs the braced form, and GuidToQuotedString wraps the text in single
    // quotes.
    const QString Text = TGuidEx::ToString(TGuidEx::NewGuid());
    EXPECT_EQ(Text.size(), 36);
    EXPECT_EQ(Text.count(QLatin1Char('-')), 4);
    EXPECT_EQ(Text, Text.toUpper());
    EXPECT_FALSE(Text.contains(QLatin1Char('{')));
    EXPECT_EQ(GuidToQuotedString(GuidFromString("{" + Text + "}")), "'" + Text + "'");

    EXPECT_TRUE(IsEmptyGuid(EmptyGuid()));
    EXPECT_FALSE(IsEmptyGuid(TGuidEx::NewGuid()));
    EXPECT_THROW(GuidFromString(Text), std::invalid_argument);  // braces are required
    EXPECT_THROW(GuidFromString("{not-a-guid}"), std::invalid_argument);
}

TEST(DateText, DayMonthYearWithPoints)
{
    // Dates print as day.month.year without leading zeros; an invalid date prints empty, a
    // two-digit year 19 reads as 2019, and ISO text or a day the month lacks reads as an invalid
    // date.
    EXPECT_EQ(CrmDateToStr(QDate(2019, 7, 1)), "1.7.2019");
    EXPECT_EQ(CrmDateToStr(QDate()), "");
    EXPECT_EQ(CrmStrToDate("1.7.2019"), QDate(2019, 7, 1));
    EXPECT_EQ(CrmStrToDate("01.07.2019"), QDate(2019, 7, 1));
    EXPECT_EQ(CrmStrToDate("1.7.19"), QDate(2019, 7, 1));
    EXPECT_FALSE(CrmStrToDate("2019-07-01").isValid());
    EXPECT_FALSE(CrmStrToDate("31.2.2019").isValid());
}

}  // namespace
