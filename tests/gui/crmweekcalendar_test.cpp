#include "gui/CrmWeekCalendar.h"

#include "GuiTestSupport.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

struct Binding : ICrmSearchBinding {
    QList<ICrmSearchControl *> controls;
    void JoinSearchControl(ICrmSearchControl *c) override
    {
        if (!controls.contains(c))
            controls.append(c);
    }
    void LeaveSearchControl(ICrmSearchControl *c) override { controls.removeAll(c); }
};

} // namespace

TEST(CrmWeekCalendar, RangesAndStepsAcrossYearBoundaries)
{
    struct Case { const char *name; TCrmWeekCalendarType type; QDate start, end; int dir; QDate s2, e2; };
    const Case cases[] = {
        {"week forward into January", ctWeek, {2026, 12, 21}, {2026, 12, 27}, 1, {2026, 12, 28}, {2027, 1, 3}},
        {"week back into December", ctWeek, {2027, 1, 4}, {2027, 1, 10}, -1, {2026, 12, 28}, {2027, 1, 3}},
        // Calendar days, not 168 hours: stepping over the change to summer time keeps Mondays.
        {"week over summer time", ctWeek, {2026, 3, 23}, {2026, 3, 29}, 1, {2026, 3, 30}, {2026, 4, 5}},
        {"month back", ctMonth, {2026, 12, 1}, {2026, 12, 31}, -1, {2026, 11, 1}, {2026, 11, 30}},
        {"month back over the year", ctMonth, {2027, 1, 1}, {2027, 1, 31}, -1, {2026, 12, 1}, {2026, 12, 31}},
        {"month forward over the year", ctMonth, {2026, 12, 1}, {2026, 12, 31}, 1, {2027, 1, 1}, {2027, 1, 31}},
        {"month to February of a leap year", ctMonth, {2028, 1, 1}, {2028, 1, 31}, 1, {2028, 2, 1}, {2028, 2, 29}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(StepCalendarRange(c.type, {c.start, c.end}, c.dir), (TDateRange{c.s2, c.e2})) << c.name;

    EXPECT_EQ(CalendarRangeFor(ctWeek, QDate(2026, 12, 9)), (TDateRange{QDate(2026, 12, 7), QDate(2026, 12, 13)}));
    EXPECT_EQ(CalendarRangeFor(ctWeek, QDate(2026, 12, 13)), (TDateRange{QDate(2026, 12, 7), QDate(2026, 12, 13)}))
        << "Sunday belongs to the week that began on Monday";
    EXPECT_EQ(CalendarRangeFor(ctMonth, QDate(2026, 12, 9)), (TDateRange{QDate(2026, 12, 1), QDate(2026, 12, 31)}));
}

TEST(CrmWeekCalendar, LabelsUseSlovakMonthNames)
{
    struct Case { QDate start, end; const char *label; };
    const Case cases[] = {
        {{2026, 12, 7}, {2026, 12, 13}, "7. - 13.december 2026"},
        {{2026, 11, 30}, {2026, 12, 6}, "30.november - 6.december 2026"},
        {{2026, 12, 28}, {2027, 1, 3}, "28.december 2026 - 3.január 2027"},
        {{2026, 2, 1}, {2026, 2, 28}, "1. - 28.február 2026"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalendarRangeLabel({c.start, c.end}), QString::fromUtf8(c.label)) << c.label;
    QStringList names;
    for (int m = 1; m <= 12; ++m)
        names << SlovakMonthName(m);
    EXPECT_EQ(names.join(','), QString::fromUtf8("január,február,marec,apríl,máj,jún,júl,august,september,október,"
                                                 "november,december"));
}

TEST(CrmWeekCalendar, ConditionCoversTheWholeLastDay)
{
    TCrmWeekCalendar cal;
    cal.CrmDataField = "start_date";
    cal.SetCalendarType(ctWeek, QDate(2026, 12, 9));
    EXPECT_EQ(cal.GetSearchSQL(), "start_date >= \"2026-12-07\" AND start_date < \"2026-12-14\"");
    EXPECT_EQ(cal.CrmSearchOperator, "=");
    EXPECT_EQ(cal.Label()->text(), QString::fromUtf8("7. - 13.december 2026"));

    cal.SetCalendarType(ctMonth, QDate(2026, 12, 9));
    EXPECT_EQ(cal.GetSearchSQL(), "start_date >= \"2026-12-01\" AND start_date < \"2027-01-01\"");
}

TEST(CrmWeekCalendar, ButtonsStepAndRaiseTheClickAndTheBindingFollows)
{
    Binding a, b;
    auto *cal = new TCrmWeekCalendar;
    cal->SetCalendarType(ctWeek, QDate(2026, 12, 23));
    cal->show();
    QSignalSpy clicks(cal, &TCrmWeekCalendar::CrmOnClik);
    QTest::mouseClick(cal->NextButton(), Qt::LeftButton);
    EXPECT_EQ(cal->Range(), (TDateRange{QDate(2026, 12, 28), QDate(2027, 1, 3)}));
    EXPECT_EQ(cal->Label()->text(), QString::fromUtf8("28.december 2026 - 3.január 2027"));
    EXPECT_EQ(clicks.count(), 1);
    QTest::mouseClick(cal->PrevButton(), Qt::LeftButton);
    QTest::mouseClick(cal->PrevButton(), Qt::LeftButton);
    EXPECT_EQ(cal->Range().Start, QDate(2026, 12, 14));
    EXPECT_EQ(clicks.count(), 3);
    guitest::Render(*cal, "weekcalendar");

    cal->SetCrmDataSource(&a);
    EXPECT_EQ(a.controls.size(), 1);
    cal->SetCrmDataSource(&b);
    EXPECT_TRUE(a.controls.isEmpty());
    EXPECT_EQ(b.controls.size(), 1);
    delete cal;
    EXPECT_TRUE(b.controls.isEmpty()) << "a freed panel leaves its binding";
}

TEST(CrmMonthCalendar, ConditionWithDefaultAndGivenOperator)
{
    Binding binding;
    {
        TCrmMonthCalendar cal;
        cal.SetCrmDataSource(&binding);
        cal.CrmDataField = "d";
        cal.setSelectedDate(QDate(2026, 3, 5));
        EXPECT_EQ(cal.GetSearchSQL(), " d = \"2026-03-05\"");
        EXPECT_EQ(cal.CrmSearchOperator, "=");
        cal.CrmSearchOperator = ">=";
        EXPECT_EQ(cal.GetSearchSQL(), " d >= \"2026-03-05\"");
        EXPECT_EQ(binding.controls.size(), 1);
        cal.resize(260, 180);
        guitest::Render(cal, "monthcalendar");
    }
    EXPECT_TRUE(binding.controls.isEmpty());
}
