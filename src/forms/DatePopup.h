#pragma once

// The date pop-up: a borderless month calendar under a date field. Choosing
// a date writes it into the edit as "d.m.yyyy", runs the edit's modify event
// and closes the pop-up; a click elsewhere closes it without a change. The
// pop-up deletes itself when it closes: every click on a date button makes
// a new one, and closed ones kept hidden until their owner goes would pile
// up, one calendar per click, on a form or report window open all day.

#include <QDate>
#include <QPointer>
#include <QWidget>

class QCalendarWidget;
class TCrmEdit;

class TDatePickerPopup : public QWidget {
    Q_OBJECT
public:
    // The owner must be a window; anything else throws
    // std::invalid_argument("Owner should be TForm").
    explicit TDatePickerPopup(QWidget* AOwner);

    QPointer<TCrmEdit> Edit;
    void SetDate(const QDate& Date);
    QCalendarWidget* Calendar() const { return FCalendar; }
    // What a chosen date does (the calendar's click and Enter).
    void Choose(const QDate& Date);

    QSize sizeHint() const override;

private:
    QCalendarWidget* FCalendar;
};
