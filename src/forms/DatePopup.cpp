#include "forms/DatePopup.h"

#include "api/ApiRoutines.h"
#include "core/CrmEdit.h"
#include "logic/CrmCore.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
QWidget* CheckedOwner(QWidget* Owner)
{
    if (!Owner || !Owner->isWindow())
        throw std::invalid_argument("Owner should be TForm");
    return Owner;
}
} // namespace

TDatePickerPopup::TDatePickerPopup(QWidget* AOwner)
    : QWidget(CheckedOwner(AOwner), Qt::Popup)
    , FCalendar(new QCalendarWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FCalendar);
    FCalendar->setGridVisible(false);
    connect(FCalendar, &QCalendarWidget::clicked, this, &TDatePickerPopup::Choose);
    connect(FCalendar, &QCalendarWidget::activated, this, &TDatePickerPopup::Choose);
    resize(sizeHint());
}

QSize TDatePickerPopup::sizeHint() const
{
    const QSize calendar = FCalendar->sizeHint();
    return calendar.isValid() ? calendar : QSize(198, 201);
}

void TDatePickerPopup::SetDate(const QDate& Date)
{
    if (Date.isValid())
        FCalendar->setSelectedDate(Date);
}

void TDatePickerPopup::Choose(const QDate& Date)
{
    if (!Edit) {
        FCalendar->setSelectedDate(Date);
        return;
    }
    // An edit that shows a date with its time (a date-time column) keeps
    // the time: choosing a day does not move the stored hour to midnight.
    const auto shown = ParseDisplayDate(Edit->Text());
    Edit->SetText(DisplayDateText(Date, shown ? shown->Time : QTime()));
    Edit->DoOnModify();
    close();
}
