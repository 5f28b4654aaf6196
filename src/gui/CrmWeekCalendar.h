#pragma once

// Date filters of a grid's filter bar: TCrmWeekCalendar shows the current week
// or month with previous and next buttons; TCrmMonthCalendar is a month
// calendar on which the user picks one day. Both join the grid's search
// binding and give it their condition.

#include "gui/CrmSearchControl.h"

#include <QCalendarWidget>
#include <QDate>
#include <QWidget>

class QLabel;
class QToolButton;

enum TCrmWeekCalendarType { ctMonth, ctWeek };

struct TDateRange {
    QDate Start;
    QDate End; // the last day, included
    bool operator==(const TDateRange &o) const { return Start == o.Start && End == o.End; }
};

// The week (Monday to Sunday) or month that holds Today.
TDateRange CalendarRangeFor(TCrmWeekCalendarType type, const QDate &today);
// One step back (-1) or forward (+1): weeks by seven calendar days, months to
// the first of the previous/next month and its last day.
TDateRange StepCalendarRange(TCrmWeekCalendarType type, const TDateRange &range, int direction);
// The label: "7. - 13.december 2026", "30.november - 6.december 2026",
// "28.december 2026 - 3.január 2027" (Slovak month names).
QString CalendarRangeLabel(const TDateRange &range);
// The Slovak name of month 1..12 ("január" ... "december").
QString SlovakMonthName(int month);
// Field >= "start" AND field < "day after end": the whole last day, also on
// DATETIME columns.
QString CalendarRangeSQL(const QString &field, const TDateRange &range);

class TCrmWeekCalendar : public QWidget, public ICrmSearchControl {
    Q_OBJECT
public:
    explicit TCrmWeekCalendar(QWidget *parent = nullptr);
    ~TCrmWeekCalendar() override;

    TCrmWeekCalendarType CalendarType() const { return FCalendarType; }
    // Sets the type and resets the range to the week or month of Today;
    // CrmOnClik is not raised.
    void SetCalendarType(TCrmWeekCalendarType value, const QDate &today = QDate::currentDate());
    ICrmSearchBinding *CrmDataSource() const { return FDataSource.Binding(); }
    // Leaves the old binding's control list and joins the new one.
    void SetCrmDataSource(ICrmSearchBinding *value) { FDataSource.Join(value); }
    QString CrmDataField;
    QString CrmSearchOperator;

    TDateRange Range() const { return FRange; }
    QString GetSearchSQL() override;
    // Rewrites the label from the range.
    void UpdateDate();
    // The two buttons' actions.
    void StepBack() { Step(-1); }
    void StepForward() { Step(1); }

    QToolButton *PrevButton() const { return FPrev; }
    QToolButton *NextButton() const { return FNext; }
    QLabel *Label() const { return FLabel; }

signals:
    void CrmOnClik(QObject *sender);
    void CrmOnChanged(QObject *sender);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Step(int direction);

    TCrmWeekCalendarType FCalendarType = ctWeek;
    TCrmSearchLink FDataSource{this};
    TDateRange FRange;
    QToolButton *FPrev;
    QToolButton *FNext;
    QLabel *FLabel;
};

// " field op "yyyy-mm-dd"": the month calendar's condition (leading blank).
QString MonthCalendarSQL(const QString &field, const QString &op, const QDate &date);

class TCrmMonthCalendar : public QCalendarWidget, public ICrmSearchControl {
    Q_OBJECT
public:
    explicit TCrmMonthCalendar(QWidget *parent = nullptr);
    ~TCrmMonthCalendar() override;

    ICrmSearchBinding *CrmDataSource() const { return FDataSource.Binding(); }
    void SetCrmDataSource(ICrmSearchBinding *value) { FDataSource.Join(value); }
    QString CrmDataField;
    QString CrmSearchOperator;

    // Sets the operator to "=" when empty (it stays so).
    QString GetSearchSQL() override;

signals:
    void OnClick(QObject *sender);
    void CrmOnChanged(QObject *sender);

private:
    TCrmSearchLink FDataSource{this};
};
