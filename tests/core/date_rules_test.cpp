// The date rules of the client in one place: how the server's date texts
// read (row set, grid, bound edit), how displayed dates parse (bound edit,
// core unit), and that what an edit shows writes back the stored value.

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/GridRows.h"
#include "logic/CrmCore.h"
#include "logic/CrmEditLogic.h"

#include "WidgetTestMain.h"

#include <gtest/gtest.h>

namespace {

struct ServerCase {
    const char* stored;
    const char* type;   // header type of the column
    const char* shown;  // row set display text, also the grid cell
    const char* edited; // what a date edit shows (its normal form)
    const char* sql;    // what that edit writes back
};

const ServerCase kServer[] = {
    {"2019-07-01", "date", "01.07.2019", "1.7.2019", "\"2019-7-1\""},
    {"2019-07-01 08:05:09", "datetime", "01.07.2019 08:05:09", "1.7.2019 08:05:09", "\"2019-7-1 08:05:09\""},
    {"2019-12-31 00:00:00", "datetime", "31.12.2019 00:00:00", "31.12.2019 00:00:00", "\"2019-12-31 00:00:00\""},
    {"0000-00-00", "date", "0000-00-00", "", "NULL"}, // the zero date reads as empty
    {"0000-00-00 00:00:00", "datetime", "-", "", "NULL"},
    {"2019-02-30", "date", "2019-02-30", "", "NULL"},                   // no such day: shown as sent
    {"2019-07-01", "string", "2019-07-01", "1.7.2019", "\"2019-7-1\""}, // a column typed as text
    {"01.07.2019", "string", "01.07.2019", "1.7.2019", "\"2019-7-1\""}, // already in display form
    {"", "date", "", "", "NULL"},
};

} // namespace

TEST(DateRules, ServerTextsReadAlikeInRowSetGridAndEdit)
{
    for (const ServerCase& c : kServer) {
        SCOPED_TRACE(std::string(c.stored) + " as " + c.type);
        const QString json = QStringLiteral(R"({"rowsCount":1,"header":[{"name":"d","type":"%1"}],"data":[{"d":"%2"}]})")
                                 .arg(QString::fromUtf8(c.type), QString::fromUtf8(c.stored));
        TCrmDataSet ds;
        ds.JSonParse(json);
        ASSERT_TRUE(ds.Step());
        EXPECT_EQ(ds.AsHumanString(0), QString::fromUtf8(c.shown));

        TGridBuildSpec spec;
        TGridColumn column;
        column.Field = QStringLiteral("d");
        spec.Columns = {column};
        const auto rows = BuildGridRows(ds, spec);
        ASSERT_EQ(rows->Rows.size(), 1u);
        EXPECT_EQ(rows->Rows[0].CellText(0).toString(), QString::fromUtf8(c.shown));

        TCrmData data;
        data.Table = QStringLiteral("t");
        TCrmEdit edit;
        edit.SetCrmKind(ekDate);
        edit.SetCrmDataField(QStringLiteral("d"));
        edit.SetCrmDataSource(&data);
        ds.First();
        ASSERT_TRUE(ds.Step());
        data.FillControls(&ds, false);
        EXPECT_EQ(edit.Text(), QString::fromUtf8(c.edited));
        // Its normal form already: leaving the edit changes nothing.
        EXPECT_EQ(TCrmEditLogic::NormalizeDate(edit.Text(), QDate(2026, 4, 17)), edit.Text());
        EXPECT_EQ(edit.GetUpdateSQL(), QStringLiteral(" d=") + QString::fromUtf8(c.sql));
    }
}

TEST(DateRules, DisplayedDatesParseByOneRule)
{
    struct Case {
        const char* text;
        QDate date; // invalid: not a date
        QTime time; // null: none given
    } cases[] = {
        {"1.7.2019", QDate(2019, 7, 1), QTime()},
        {"01.07.2019", QDate(2019, 7, 1), QTime()},
        {" 1.7.2019 ", QDate(2019, 7, 1), QTime()},
        {"1.7.19", QDate(2019, 7, 1), QTime()}, // a year below 100 is 2000 + year
        {"1.7.49", QDate(2049, 7, 1), QTime()},
        {"1.7.50", QDate(2050, 7, 1), QTime()}, // the same rule past 49
        {"1.7.0", QDate(2000, 7, 1), QTime()},
        {"1.7.2019 8:05", QDate(2019, 7, 1), QTime(8, 5)},
        {"1.7.2019  08:05:09", QDate(2019, 7, 1), QTime(8, 5, 9)},
        {"29.2.2024", QDate(2024, 2, 29), QTime()},
        {"29.2.2023", QDate(), QTime()}, // parsing repairs nothing
        {"31.4.2019", QDate(), QTime()},
        {"1.7.2019 24:00", QDate(), QTime()},
        {"1.7.2019 8", QDate(), QTime()},
        {"1.7.2019x", QDate(), QTime()},
        {"2019-07-01", QDate(), QTime()}, // server text is not display text
        {"1.7.", QDate(), QTime()},
        {"1/7/2019", QDate(), QTime()},
        {"", QDate(), QTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const auto read = ParseDisplayDate(text);
        EXPECT_EQ(read.has_value(), c.date.isValid());
        if (read) {
            EXPECT_EQ(read->Date, c.date);
            EXPECT_EQ(read->Time, c.time);
        }
        // The core unit and the bound edit read dates by the same rule.
        EXPECT_EQ(CrmStrToDate(text), c.date);
        EXPECT_EQ(TCrmEditLogic::DateFromText(text), c.date);
        if (c.date.isValid()) {
            EXPECT_EQ(CrmStrToDate(CrmDateToStr(c.date)), c.date);
            EXPECT_EQ(ParseDisplayDate(DisplayDateText(c.date, c.time))->Time, c.time);
        }
    }
}

TEST(DateRules, ServerReaderTakesOnlyRealDates)
{
    struct Case {
        const char* text;
        bool withTime;
        QDateTime expected; // invalid: not read
    } cases[] = {
        {"2019-07-01", false, QDateTime(QDate(2019, 7, 1), QTime(0, 0))},
        {"2019-07-01 08:05:09", true, QDateTime(QDate(2019, 7, 1), QTime(8, 5, 9))},
        {"2019-07-01 08:05:09", false, QDateTime(QDate(2019, 7, 1), QTime(0, 0))}, // the date of a date-time
        {"2019-07-01", true, QDateTime()},                                         // a date-time needs its time
        {"0000-00-00", false, QDateTime()},
        {"2019-13-01", false, QDateTime()},
        {"2019/07/01", false, QDateTime()},
        {"2019-07-01 24:00:00", true, QDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.withTime ? DbTextToDateTime(text) : DbTextToDate(text), c.expected);
    }
}
