// The bound edit's rules without a window: key filter, tidying of dates,
// times and amounts, SQL fragments, search conditions and report values.

#include "logic/CrmEditLogic.h"
#include "logic/CrmMain.h"

#include <gtest/gtest.h>

#include <QDate>

namespace {

const QDate kToday(2026, 4, 17);

TCrmEditLogic Edit(TEditKind kind, const QString& text, TCrmWriteType wt = wtData)
{
    TCrmEditLogic e;
    e.Kind = kind;
    e.WriteType = wt;
    e.DataField = kind == ekLookup ? QStringLiteral("company_id") : QStringLiteral("col");
    e.DataTextField = QStringLiteral("company_name");
    e.HasDataSource = true;
    e.IDFieldName = QStringLiteral("id");
    e.Text = text;
    return e;
}

} // namespace

TEST(EditNormalize, Dates)
{
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"5", "5.4.2026"},                            // day only
        {"0503", "5.3.2026"},                         // day and month
        {"050319", "5.3.2019"},                       // two-digit year
        {"5,3,19", "5.3.2019"},                       // commas
        {"31.4.2019", "30.4.2019"},                   // past the month's end: its last day
        {"1.13.2019", "1.12.2019"},                   // month past 12
        {"0.2.2024", "29.2.2024"},                    // day 0: the month's last day
        {"05.03.2019", "5.3.2019"},                   // a read value loses its zeros
        {"05.03.2019 10:30:00", "5.3.2019 10:30:00"}, // a date-time keeps its year and time
        {"5.3.19 7:05", "5.3.2019 07:05:00"},
        {"5.3.2019 25:00", "5.3.2019"}, // no such time: the date alone
        {"x.3.2019", "17.3.2019"},      // unreadable day keeps today's
        {"", ""},
        // Dates that cannot form read as empty, never as some other day.
        {"5.0.2019", ""},
        {"00.00.0000", ""},
        {"1.1.-1", ""}, // wraps to 65535
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TCrmEditLogic::NormalizeDate(QString::fromUtf8(c.typed), kToday),
                  QString::fromUtf8(c.expected));
    }
}

TEST(EditNormalize, Times)
{
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"930", "09:30"}, {"1745", "17:45"}, {"25:70", "23:00"}, {"8", "08:00"},
        {":15", "12:15"}, {"7:5", "07:05"}, {"10:20:30", "10:20"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(TCrmEditLogic::NormalizeTime(QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(EditNormalize, CurrencyAndUntouchedKinds)
{
    EXPECT_EQ(TCrmEditLogic::NormalizeCurrency(QString()), QStringLiteral("0.00"));
    EXPECT_EQ(TCrmEditLogic::NormalizeCurrency(QStringLiteral("1234.5")), QStringLiteral("1 234.50"));
    EXPECT_EQ(TCrmEditLogic::NormalizeCurrency(QStringLiteral("1 234.567")), QStringLiteral("1 234.567"));
    for (TEditKind k : {ekText, ekNumber, ekLookup, ekMemo})
        EXPECT_EQ(TCrmEditLogic::Normalize(k, QStringLiteral(" 05.3 "), kToday), QStringLiteral(" 05.3 "));
}

TEST(EditNormalize, CurrencyFollowsTheUserSettingsAndKeepsWhatIsNoNumber)
{
    const QLocale before = UserNumberLocale();
    SetUserNumberLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    EXPECT_EQ(TCrmEditLogic::FilterKey(ekCurrency, u'.', QString(), false), QChar(u','));
    EXPECT_EQ(TCrmEditLogic::FilterKey(ekCurrency, u',', QStringLiteral("1,5"), false), std::nullopt);
    EXPECT_EQ(TCrmEditLogic::NormalizeCurrency(QStringLiteral("1,5")), QStringLiteral("1,50"));
    EXPECT_EQ(TCrmEditLogic::NormalizeCurrency(QStringLiteral("1 234,5")), QStringLiteral("1 234,50"));
    // Text that is no number stays for the user to mend, and is never written.
    for (const char* text : {"1.234,50", "1,2,3", "12a"}) {
        EXPECT_EQ(TCrmEditLogic::NormalizeCurrency(QString::fromUtf8(text)), QString::fromUtf8(text));
        EXPECT_FALSE(TCrmEditLogic::IsNumberTextOk(ekCurrency, QString::fromUtf8(text))) << text;
        EXPECT_TRUE(TCrmEditLogic::IsNumberTextOk(ekText, QString::fromUtf8(text))) << text;
    }
    EXPECT_TRUE(TCrmEditLogic::IsNumberTextOk(ekCurrency, QString()));
    TCrmEditLogic logic = Edit(ekCurrency, QStringLiteral("1,5"));
    EXPECT_EQ(logic.GetUpdateSQL(kToday), QStringLiteral(" col=1.5"));
    SetUserNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    logic.Text = QStringLiteral("1,5");
    EXPECT_FALSE(logic.IsValueOk()) << "never 15";
    SetUserNumberLocale(before);
}

TEST(EditKeys, FilterPerKind)
{
    struct Case {
        TEditKind kind;
        const char* text;
        char16_t key;
        char16_t expected; // 0: dropped
        bool disabled = false;
    } cases[] = {
        {ekCurrency, "", u'5', u'5'},
        {ekCurrency, "", u',', u'.'}, // comma becomes the decimal separator
        {ekCurrency, "1.5", u',', 0}, // a second separator is dropped
        {ekCurrency, "1.5", u'.', 0},
        {ekCurrency, "", u'a', 0},
        {ekNumber, "", u'-', u'-'},
        {ekNumber, "", u'.', 0},
        {ekDate, "", u'/', u'.'},
        {ekDate, "", u' ', u'.'},
        {ekDate, "", u',', u'.'},
        {ekDate, "", u'a', 0},
        {ekTime, "", u'.', u':'},
        {ekTime, "", u'x', 0},
        {ekText, "", u'\u010D', u'\u010D'}, // Slovak letters pass in text kinds
        {ekMemo, "", u'"', u'"'},
        {ekLookup, "", u'\\', u'\\'},
        {ekNumber, "", u'\u0665', 0}, // digits of other scripts are not ours
        {ekNumber, "", 8, 8},         // backspace passes every filter
        {ekCurrency, "", 22, 22},     // paste too
        {ekText, "", u'a', 0, true},  // disabled: only copy
        {ekText, "", 3, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 key %2").arg(int(c.kind)).arg(int(c.key)).toStdString());
        const auto got = TCrmEditLogic::FilterKey(c.kind, QChar(c.key), QString::fromUtf8(c.text), c.disabled);
        if (c.expected == 0)
            EXPECT_FALSE(got.has_value());
        else
            EXPECT_EQ(got.value_or(QChar(0)), QChar(c.expected));
    }
}

TEST(EditFragments, PlainKinds)
{
    struct Case {
        TEditKind kind;
        const char* text;
        const char* insert;
        const char* update;
    } cases[] = {
        {ekText, "A", "\"A\"", " col=\"A\""},
        {ekText, "", "NULL", " col=NULL"},
        {ekText, "a\"b\\c", "\"a\"\"b\\\\c\"", " col=\"a\"\"b\\\\c\""},
        {ekMemo, "line1\nline2", "\"line1\nline2\"", " col=\"line1\nline2\""},
        {ekCurrency, "1 234.50", "1234.5", " col=1234.5"},
        {ekCurrency, "", "NULL", " col=NULL"},
        {ekNumber, "42", "42", " col=42"},
        {ekNumber, "-3.5", "-3.5", " col=-3.5"},
        // Pasted text that is no number is quoted, never written bare.
        {ekNumber, "12abc", "\"12abc\"", " col=\"12abc\""},
        {ekNumber, "1; DROP TABLE x", "\"1; DROP TABLE x\"", " col=\"1; DROP TABLE x\""},
        {ekNumber, "", "NULL", " col=NULL"},
        {ekDate, "05.03.2019", "\"2019-3-5\"", " col=\"2019-3-5\""},
        // Typed and saved without leaving the edit: saved as typed.
        {ekDate, "050319", "\"2019-3-5\"", " col=\"2019-3-5\""},
        {ekDate, "", "NULL", " col=NULL"},
        {ekDate, "0.0.0", "NULL", " col=NULL"},
        {ekTime, "930", "\"09:30\"", " col=\"09:30\""},
        {ekTime, "", "NULL", " col=NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 text %2").arg(int(c.kind)).arg(QString::fromUtf8(c.text)).toStdString());
        const TCrmEditLogic e = Edit(c.kind, QString::fromUtf8(c.text));
        EXPECT_EQ(e.GetBeginInsertSQL(kToday), QStringLiteral("col"));
        EXPECT_EQ(e.GetEndInsertSQL(kToday), QString::fromUtf8(c.insert));
        EXPECT_EQ(e.GetUpdateSQL(kToday), QString::fromUtf8(c.update));
    }
}

TEST(EditFragments, LookupWriteTypes)
{
    struct Case {
        TCrmWriteType wt;
        const char* data;
        const char* text;
        const char* names;
        const char* values;
        const char* update;
    } cases[] = {
        {wtData, "17", "Acme", "company_id", "\"17\"", " company_id=\"17\""},
        {wtData, "", "Acme", "company_id", "NULL", " company_id=NULL"},
        {wtData, "7\" OR \"1", "", "company_id", "\"7\"\" OR \"\"1\"", " company_id=\"7\"\" OR \"\"1\""},
        {wtText, "17", "O'Neil \"Bros\"", "company_name", "\"O'Neil \"\"Bros\"\"\"",
         " company_name=\"O'Neil \"\"Bros\"\"\""},
        {wtText, "17", "", "company_name", "NULL", " company_name=NULL"},
        {wtBoth, "17", "Acme", "company_id , company_name", "\"17\", \"Acme\"",
         "company_id=\"17\", company_name=\"Acme\""},
        // The empty quoted ID in INSERT is kept; UPDATE writes NULL.
        {wtBoth, "", "", "company_id , company_name", "\"\", \"\"",
         "company_id=NULL, company_name=NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("wt %1 data %2").arg(int(c.wt)).arg(QString::fromUtf8(c.data)).toStdString());
        TCrmEditLogic e = Edit(ekLookup, QString::fromUtf8(c.text), c.wt);
        e.DataValue = QString::fromUtf8(c.data);
        EXPECT_EQ(e.GetBeginInsertSQL(kToday), QString::fromUtf8(c.names));
        EXPECT_EQ(e.GetEndInsertSQL(kToday), QString::fromUtf8(c.values));
        EXPECT_EQ(e.GetUpdateSQL(kToday), QString::fromUtf8(c.update));
    }
}

TEST(EditFragments, WhoContributes)
{
    // Bound to the ID column: no insert name or value, but an update piece.
    TCrmEditLogic id = Edit(ekText, QStringLiteral("5"));
    id.DataField = QStringLiteral("id");
    EXPECT_EQ(id.GetBeginInsertSQL(), QString());
    EXPECT_EQ(id.GetEndInsertSQL(), QString());
    EXPECT_EQ(id.GetUpdateSQL(), QStringLiteral(" id=\"5\""));

    TCrmEditLogic readOnly = Edit(ekText, QStringLiteral("x"));
    readOnly.ReadOnly = true;
    TCrmEditLogic readOnlyLookup = Edit(ekLookup, QStringLiteral("x"));
    readOnlyLookup.ReadOnly = true;
    TCrmEditLogic noField = Edit(ekText, QStringLiteral("x"));
    noField.DataField.clear();
    TCrmEditLogic lookupNoField = Edit(ekLookup, QStringLiteral("x"));
    lookupNoField.DataField.clear();
    for (const TCrmEditLogic* e : {&readOnly, &readOnlyLookup, &noField, &lookupNoField}) {
        EXPECT_EQ(e->GetBeginInsertSQL(), QString());
        EXPECT_EQ(e->GetEndInsertSQL(), QString());
        EXPECT_EQ(e->GetUpdateSQL(), QString());
    }
    // Without a binding there is no update piece.
    TCrmEditLogic unbound = Edit(ekText, QStringLiteral("x"));
    unbound.HasDataSource = false;
    EXPECT_EQ(unbound.GetUpdateSQL(), QString());
}

TEST(EditSearch, Conditions)
{
    struct Case {
        TEditKind kind;
        const char* op;
        const char* text;
        const char* expected;
    } cases[] = {
        {ekText, "", "abc", " col = \"%abc%\""},
        {ekText, "like", "a%c", " col like \"a%c\""},
        {ekText, "like", "x\"; DROP TABLE t; --", " col like \"%x\"\"; DROP TABLE t; --%\""},
        {ekText, "", "", ""},
        {ekDate, ">=", "050319", " col >= \"2019-3-5\""},
        {ekDate, "", "5.0.2019", ""}, // no date forms: no condition
        {ekDate, "", "..", ""},       // nothing readable: no condition, never today
        {ekNumber, "", "5", ""},      // other kinds give none
        {ekLookup, "", "Acme", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCrmEditLogic e = Edit(c.kind, QString::fromUtf8(c.text));
        e.SearchOperator = QString::fromUtf8(c.op);
        EXPECT_EQ(e.GetSearchSQL(kToday), QString::fromUtf8(c.expected));
        EXPECT_FALSE(e.SearchOperator.isEmpty());
    }
}

TEST(EditReportValue, PerKind)
{
    struct Case {
        TEditKind kind;
        const char* text;
        const char* data;
        bool useData;
        const char* expected;
    } cases[] = {
        {ekText, "O'Neil\\x", "", false, "'O''Neil\\\\x'"},
        {ekText, "", "", false, ""},
        {ekMemo, "a", "", false, "'a'"},
        {ekNumber, "42", "", false, "42"},
        {ekNumber, "1 OR 1=1", "", false, "'1 OR 1=1'"},
        {ekLookup, "Acme", "17", true, "'17'"},
        {ekLookup, "Acme", "17", false, "'Acme'"},
        {ekLookup, "", "", true, "''"},
        {ekDate, "050319", "", false, "'2019-3-5'"},
        {ekDate, "", "", false, ""},
        {ekCurrency, "5.00", "", false, ""},
        {ekTime, "10:00", "", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TCrmEditLogic e = Edit(c.kind, QString::fromUtf8(c.text));
        e.DataValue = QString::fromUtf8(c.data);
        e.UseDataValue = c.useData;
        EXPECT_EQ(e.GetSQLValue(kToday), QString::fromUtf8(c.expected));
    }
}

TEST(EditTracking, ChangeFocusAndRequired)
{
    // Which values count, per write type.
    struct Case {
        TEditKind kind;
        TCrmWriteType wt;
        bool textChanged, dataChanged;
        bool changed;
    } cases[] = {
        {ekText, wtData, true, false, true},
        {ekText, wtData, false, true, false},
        {ekLookup, wtData, true, false, false},
        {ekLookup, wtData, false, true, true},
        {ekLookup, wtText, true, false, true},
        {ekLookup, wtText, false, true, false},
        {ekLookup, wtBoth, false, true, true},
        {ekLookup, wtBoth, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("kind %1 wt %2").arg(int(c.kind)).arg(int(c.wt)).toStdString());
        TCrmEditLogic e = Edit(c.kind, QStringLiteral("t"), c.wt);
        e.DataValue = QStringLiteral("d");
        e.SaveChanges();
        e.TakeFocusValues();
        EXPECT_FALSE(e.IsChanged());
        if (c.textChanged)
            e.Text = QStringLiteral("t2");
        if (c.dataChanged)
            e.DataValue = QStringLiteral("d2");
        EXPECT_EQ(e.IsChanged(), c.changed);
        // Leaving the edit looks at the data value or the text, by write type.
        const bool byType = c.kind == ekLookup && c.wt != wtBoth;
        EXPECT_EQ(e.DiffersFromFocus(), byType ? c.changed : c.textChanged || c.dataChanged);
    }

    TCrmEditLogic required = Edit(ekLookup, QStringLiteral("Acme"), wtData);
    required.Required = true;
    EXPECT_FALSE(required.IsRequiredOk()); // the text alone does not do
    required.DataValue = QStringLiteral("17");
    EXPECT_TRUE(required.IsRequiredOk());
    required.WriteType = wtBoth;
    required.Text.clear();
    EXPECT_FALSE(required.IsRequiredOk());
    TCrmEditLogic text = Edit(ekText, QString());
    text.Required = true;
    EXPECT_FALSE(text.IsRequiredOk());
}
