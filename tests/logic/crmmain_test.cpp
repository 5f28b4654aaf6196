// Number text, flags and GUID/date text of the core unit (no server needed).

#include "logic/CrmCore.h"
#include "logic/CrmMain.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace {

const QLocale Slovak(QLocale::Slovak, QLocale::Slovakia);
const QLocale English(QLocale::English, QLocale::UnitedStates);

// Restores the decimals a test changes.
struct DecimalsGuard {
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
    const DisplayCase Cases[] = {
        {1234.5, "1 234,50", "1 234.50"},
        {1.234567, "1,23457", "1.23457"},
        {3, "3,00", "3.00"},
        {-1234567.891, "-1 234 567,891", "-1 234 567.891"},
        {0.1, "0,10", "0.10"},
        {999999.999996, "1 000 000,00", "1 000 000.00"},
        {-0.000001, "0,00", "0.00"}, // rounds to zero: no minus sign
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
    CrmDecimals = 0;
    EXPECT_EQ(FloatToStr(3, Slovak), "3"); // no dangling separator
    EXPECT_EQ(FloatToStr(2.5, Slovak), "2,5");
    CrmDecimals = 3;
    CrmMaxDecimals = 3; // no trimming when both are equal
    EXPECT_EQ(FloatToStr(2.5, English), "2.500");
}

TEST(NumberText, TrimDecimalsKeepsAtLeastTheFewestDecimals)
{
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

TEST(NumberText, TextIsReadAsItsOwnNumberOrNotAtAll)
{
    // Each text in four settings: Slovak ("," decimals, blank groups),
    // English ("." decimals, "," groups), German ("," decimals, "." groups)
    // and C. A text is never read as another number: a separator that is
    // neither the decimal one nor a correct grouping makes it no number.
    const QLocale German(QLocale::German, QLocale::Germany);
    const QLocale C = QLocale::c();
    const QLocale* Locales[] = {&Slovak, &English, &German, &C};
    const double No = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* Text;
        double Expected[4]; // Slovak, English, German, C
    } Cases[] = {
        {"1,5", {1.5, No, 1.5, No}},
        {"1.5", {No, 1.5, No, 1.5}},
        {"1 234,50", {1234.5, No, 1234.5, No}},
        {"1,234.50", {No, 1234.5, No, 1234.5}},
        {"1.234,50", {No, No, 1234.5, No}},
        {"1,2,3", {No, No, No, No}},
        {"12a", {No, No, No, No}},
        {"-0,5", {-0.5, No, -0.5, No}},
        {" 7 ", {7, 7, 7, 7}},
        {"1\u00A0234,5", {1234.5, No, 1234.5, No}}, // a no-break blank groups too
        {"1 2345", {No, No, No, No}},               // a group of four digits
        {"12 34", {No, No, No, No}},
        {"1  234", {No, No, No, No}}, // two separators in a row
        {"1 234 567", {1234567, 1234567, 1234567, 1234567}},
        {",5", {0.5, No, 0.5, No}},
        {"5,", {5, No, 5, No}},
        {"+3", {3, 3, 3, 3}},
        {"1e3", {1000, 1000, 1000, 1000}},
        {"", {No, No, No, No}},
        {"-", {No, No, No, No}},
        {"nan", {No, No, No, No}},
        {"inf", {No, No, No, No}},
    };
    for (const auto& Case : Cases) {
        const QString Text = QString::fromUtf8(Case.Text);
        for (int L = 0; L < 4; ++L) {
            SCOPED_TRACE(Locales[L]->name().toStdString() + " \"" + Text.toStdString() + "\"");
            double Read = -42;
            const bool Ok = TryStrToFloat(Text, Read, *Locales[L]);
            if (std::isnan(Case.Expected[L])) {
                EXPECT_FALSE(Ok) << Read;
                EXPECT_DOUBLE_EQ(StrToFloatDef(Text, -1, *Locales[L]), -1);
            } else {
                EXPECT_TRUE(Ok);
                EXPECT_DOUBLE_EQ(Read, Case.Expected[L]);
                EXPECT_DOUBLE_EQ(StrToFloatDef(Text, -1, *Locales[L]), Case.Expected[L]);
            }
        }
    }
}

TEST(NumberText, TheUserSettingsComeFromTheDesktopElseTheLanguage)
{
    const QLocale Czech(QLocale::Czech, QLocale::CzechRepublic);
    const struct {
        const char* LcAll;
        const char* LcNumeric;
        const char* Lang;
        const char* Expected;
    } Cases[] = {
        {"", "", "", "cs_CZ"},        // nothing set: the language's
        {"", "", "C.UTF-8", "cs_CZ"}, // C names no locale
        {"", "", "en_US.UTF-8", "en_US"},
        {"", "de_DE.UTF-8", "en_US.UTF-8", "de_DE"},            // LC_NUMERIC before LANG
        {"en_US.UTF-8", "de_DE.UTF-8", "sk_SK.UTF-8", "en_US"}, // LC_ALL before both
        {"POSIX", "de_DE.UTF-8", "", "cs_CZ"},                  // LC_ALL overrides, naming none
        {"", "sk_SK@euro", "", "sk_SK"},
        {"", "", "xx_QQ", "cs_CZ"}, // no locale Qt knows
    };
    for (const auto& C : Cases)
        EXPECT_EQ(NumberLocaleOfEnvironment(QString::fromUtf8(C.LcAll), QString::fromUtf8(C.LcNumeric),
                                            QString::fromUtf8(C.Lang), Czech)
                      .name(),
                  QString::fromUtf8(C.Expected))
            << C.LcAll << "|" << C.LcNumeric << "|" << C.Lang;
}

TEST(NumberText, TheUserSettingsAreTheDefaultOfEveryRoutine)
{
    const QLocale Before = UserNumberLocale();
    SetUserNumberLocale(Slovak);
    EXPECT_EQ(FloatToStr(1234.5), QString::fromUtf8("1 234,50"));
    EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", 0), 1.5);
    EXPECT_DOUBLE_EQ(StrToFloatDef("1.5", -1), -1);
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("149.900", 0), 149.9) << "server text keeps its point";
    EXPECT_EQ(NumberTextToSql("1 234,5"), "1234.5") << "SQL keeps its point";
    SetUserNumberLocale(English);
    EXPECT_EQ(FloatToStr(1234.5), "1 234.50");
    EXPECT_DOUBLE_EQ(StrToFloatDef("1,5", -1), -1) << "never 15";
    SetUserNumberLocale(Before);
}

TEST(NumberText, DatabaseTextUsesAPointInEveryLocale)
{
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("1234.50", 0, Slovak), 1234.5);
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("1 234.50", 0, Slovak), 1234.5);
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("1,234.50", 0, English), 1234.5);
    EXPECT_DOUBLE_EQ(DBStrToFloatDef("abc", 7, Slovak), 7);
    EXPECT_EQ(NumberTextToSql("", Slovak), "0");
    EXPECT_EQ(NumberTextToSql("1 234,5", Slovak), "1234.5");
    EXPECT_EQ(NumberTextToSql("1,234.5", English), "1234.5");
    EXPECT_EQ(NumberTextToSql("0,1", Slovak), "0.1");
}

TEST(NumberText, FloatToDBStrWritesTheShortestExactText)
{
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
        EXPECT_EQ(Text.toDouble(&Ok), C.Value) << C.Expected; // reads back exactly
        EXPECT_TRUE(Ok);
    }
}

TEST(IntToStrFixed, PadsToTheLengthAndKeepsTheSignInFront)
{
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
    const QString Text = TGuidEx::ToString(TGuidEx::NewGuid());
    EXPECT_EQ(Text.size(), 36);
    EXPECT_EQ(Text.count(QLatin1Char('-')), 4);
    EXPECT_EQ(Text, Text.toUpper());
    EXPECT_FALSE(Text.contains(QLatin1Char('{')));
    EXPECT_EQ(GuidToQuotedString(GuidFromString("{" + Text + "}")), "'" + Text + "'");

    EXPECT_TRUE(IsEmptyGuid(EmptyGuid()));
    EXPECT_FALSE(IsEmptyGuid(TGuidEx::NewGuid()));
    EXPECT_THROW(GuidFromString(Text), std::invalid_argument); // braces are required
    EXPECT_THROW(GuidFromString("{not-a-guid}"), std::invalid_argument);
}

TEST(DateText, DayMonthYearWithPoints)
{
    EXPECT_EQ(CrmDateToStr(QDate(2019, 7, 1)), "1.7.2019");
    EXPECT_EQ(CrmDateToStr(QDate()), "");
    EXPECT_EQ(CrmStrToDate("1.7.2019"), QDate(2019, 7, 1));
    EXPECT_EQ(CrmStrToDate("01.07.2019"), QDate(2019, 7, 1));
    EXPECT_EQ(CrmStrToDate("1.7.19"), QDate(2019, 7, 1));
    EXPECT_FALSE(CrmStrToDate("2019-07-01").isValid());
    EXPECT_FALSE(CrmStrToDate("31.2.2019").isValid());
}

} // namespace
