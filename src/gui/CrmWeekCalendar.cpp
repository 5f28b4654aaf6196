/*
 * Date filters that turn a week, a month or a day into an SQL condition for a grid search. Free
 * functions work out a range: CalendarRangeFor finds the week or month holding a date,
 * StepCalendarRange moves it, and CalendarRangeLabel and CalendarRangeSQL render it.
 * TCrmWeekCalendar keeps the current range, steps it with its previous and next buttons, rewrites
 * its label and emits CrmOnClik. Its GetSearchSQL gives the range as a date condition whose end is
 * exclusive, or nothing before a range exists. TCrmMonthCalendar compares the field with its
 * selected day.
 */
#include "gui/CrmWeekCalendar.h"

#include "gui/CrmTheme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace {

// Wraps the ISO day in double quotes: 7 December 2026 gives "2026-12-07".
QString quotedDay(const QDate &d) { return QLatin1Char('"') + d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('"'); }

// The month name follows the dot with no space, and the year comes after a space: 7 December 2026
// gives "7." or "7.december 2026".
QString dayMonthYear(const QDate &d, bool month, bool year)
{
    QString s = QString::number(d.day()) + QLatin1Char('.');
    if (month)
        s += SlovakMonthName(d.month());
    if (year)
        s += QLatin1Char(' ') + QString::number(d.year());
    return s;
}

const QColor kCaptionColour(0x79, 0x7C, 0x80);

} // namespace

TDateRange CalendarRangeFor(TCrmWeekCalendarType type, const QDate &today)
{
    if (type == ctWeek) {
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so Thursday 10 December 2026 moves
        // back 3 days to Monday 7 December and ends on Sunday 13 December.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        return {monday, monday.addDays(6)};
    }
    const QDate first(today.year(), today.month(), 1);
    // A month runs from its first to the day before the next first: December 2026 is 1 to 31
    // December.
    return {first, first.addMonths(1).addDays(-1)};
}

TDateRange StepCalendarRange(TCrmWeekCalendarType type, const TDateRange &range, int direction)
{
    if (type == ctWeek)
        return {range.Start.addDays(7 * direction), range.End.addDays(7 * direction)};
    // Months restart from the first of Start's month, so the result is always a whole month even
    // from a mid-month start: a range starting 31 January 2026 stepped forward gives 1 to 28
    // February.
    const QDate first = QDate(range.Start.year(), range.Start.month(), 1).addMonths(direction);
    return {first, first.addMonths(1).addDays(-1)};
}

QString SlovakMonthName(int month)
{
    static const char16_t *const names[] = {u"január", u"február", u"marec", u"apríl", u"máj", u"jún",
                                            u"júl", u"august", u"september", u"október", u"november", u"december"};
    // A month outside 1..12 gives an empty string.
    return month >= 1 && month <= 12 ? QString::fromUtf16(names[month - 1]) : QString();
}

QString CalendarRangeLabel(const TDateRange &range)
{
    // Different years also count as different months, so the start then carries its month and
    // maybe its year, while the end always carries both: 30 November to 6 December 2026 gives
    // "30.november - 6.december 2026".
    const bool otherMonth = range.Start.month() != range.End.month() || range.Start.year() != range.End.year();
    const bool otherYear = range.Start.year() != range.End.year();
    return dayMonthYear(range.Start, otherMonth, otherYear) + QStringLiteral(" - ") + dayMonthYear(range.End, true, true);
}

QString CalendarRangeSQL(const QString &field, const TDateRange &range)
{
    // The upper bound is the day after the last day and is exclusive: 7 to 13 December 2026 gives
    // field >= "2026-12-07" AND field < "2026-12-14".
    return field + QStringLiteral(" >= ") + quotedDay(range.Start) + QStringLiteral(" AND ") + field
           + QStringLiteral(" < ") + quotedDay(range.End.addDays(1));
}

QString MonthCalendarSQL(const QString &field, const QString &op, const QDate &date)
{
    // Field d, operator <= and 7 December 2026 give a blank followed by d <= "2026-12-07".
    return QLatin1Char(' ') + field + QLatin1Char(' ') + op + QLatin1Char(' ') + quotedDay(date);
}

// ---- TCrmWeekCalendar -------------------------------------------------------------

TCrmWeekCalendar::TCrmWeekCalendar(QWidget *parent) : QWidget(parent)
{
    setFont(CrmFont());
    resize(width(), 27);
    // Both step buttons share this flat look: an icon-font glyph in the caption colour, with a
    // hand cursor.
    auto makeButton = [this](QChar glyph) {
        auto *b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setFixedSize(22, 20);
        b->setFont(IconFont(12));
        b->setText(QString(glyph));
        QPalette pal = b->palette();
        pal.setColor(QPalette::ButtonText, kCaptionColour);
        b->setPalette(pal);
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    FPrev = makeButton(QChar(0xF0D9));
    FNext = makeButton(QChar(0xF0DA));
    FLabel = new QLabel(this);
    QFont labelFont = font();
    labelFont.setPointSize(14);
    FLabel->setFont(labelFont);
    QPalette pal = FLabel->palette();
    pal.setColor(QPalette::WindowText, kCaptionColour);
    FLabel->setPalette(pal);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);
    layout->addWidget(FPrev);
    layout->addSpacing(10 - 3);
    layout->addWidget(FNext);
    layout->addWidget(FLabel);
    layout->addStretch(1);
    // The widget's minimum size follows the layout, so the buttons and label are not squeezed.
    layout->setSizeConstraint(QLayout::SetMinimumSize);

    connect(FPrev, &QToolButton::clicked, this, &TCrmWeekCalendar::StepBack);
    connect(FNext, &QToolButton::clicked, this, &TCrmWeekCalendar::StepForward);
}

TCrmWeekCalendar::~TCrmWeekCalendar() = default;

void TCrmWeekCalendar::SetCalendarType(TCrmWeekCalendarType value, const QDate &today)
{
    FCalendarType = value;
    FRange = CalendarRangeFor(value, today);
    UpdateDate();
}

QString TCrmWeekCalendar::GetSearchSQL()
{
    if (CrmSearchOperator.isEmpty())
        CrmSearchOperator = QStringLiteral("=");
    if (!FRange.Start.isValid())
        return QString();
    return CalendarRangeSQL(CrmDataField, FRange);
}

void TCrmWeekCalendar::UpdateDate()
{
    FLabel->setText(FRange.Start.isValid() ? CalendarRangeLabel(FRange) : QString());
}

void TCrmWeekCalendar::Step(int direction)
{
    // A calendar with no range starts from the period holding the current date, so the first click
    // already moves one period from it.
    if (!FRange.Start.isValid())
        FRange = CalendarRangeFor(FCalendarType, QDate::currentDate());
    FRange = StepCalendarRange(FCalendarType, FRange, direction);
    UpdateDate();
    // Emitted after the label update, so handlers reading Range or GetSearchSQL see the new
    // period.
    emit CrmOnClik(this);
}

void TCrmWeekCalendar::paintEvent(QPaintEvent *)
{
    // The panel takes its parent's colour.
    QPainter p(this);
    const QWidget *parent = parentWidget();
    // Without a parent, the widget's own window colour is used.
    p.fillRect(rect(), (parent ? parent->palette() : palette()).color(QPalette::Window));
}

// ---- TCrmMonthCalendar ----------------------------------------------------------------

TCrmMonthCalendar::TCrmMonthCalendar(QWidget *parent) : QCalendarWidget(parent)
{
    setFont(CrmFont());
    setFirstDayOfWeek(Qt::Monday);
    setLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Only a mouse click on a valid day emits OnClick, with the calendar as sender.
    connect(this, &QCalendarWidget::clicked, this, [this] { emit OnClick(this); });
}

TCrmMonthCalendar::~TCrmMonthCalendar() = default;

QString TCrmMonthCalendar::GetSearchSQL()
{
    if (CrmSearchOperator.isEmpty())
        CrmSearchOperator = QStringLiteral("=");
    // QCalendarWidget selects the current date until the user picks one, so a condition is given
    // even before any click.
    return MonthCalendarSQL(CrmDataField, CrmSearchOperator, selectedDate());
}
