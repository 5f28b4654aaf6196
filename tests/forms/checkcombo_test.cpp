// The tick list of the advanced filter: clicks in the open list tick items;
// the release of the click that opened the list (which lands on an item,
// the list being shown over the box) ticks nothing.

#include "forms/AdvGridFilter.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QStyle>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

void Send(QWidget* Target, QEvent::Type Type, QPoint At)
{
    QMouseEvent E(Type, At, Target->mapToGlobal(At), Qt::LeftButton,
                  Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Target, &E);
}

} // namespace

TEST(CheckComboBox, OnlyAClickInsideTheOpenListTicks)
{
    QWidget Window;
    TCheckComboBox Box(&Window);
    Box.AddItem(QStringLiteral("Potenciálny zákazník"), QStringLiteral("CS0"));
    Box.AddItem(QStringLiteral("Zákazník"), QStringLiteral("CS1"));
    Window.show();
    Box.showPopup();
    QWidget* List = Box.view()->viewport();
    const QPoint First = Box.view()->visualRect(Box.model()->index(0, 0)).center();
    const QPoint Second = Box.view()->visualRect(Box.model()->index(1, 0)).center();

    // The opening click's release: nothing ticked.
    Send(List, QEvent::MouseButtonRelease, First);
    EXPECT_FALSE(Box.IsChecked(0));
    // A click in the list ticks and a second one unticks.
    Send(List, QEvent::MouseButtonPress, Second);
    Send(List, QEvent::MouseButtonRelease, Second);
    EXPECT_EQ(Box.CheckedIDs(), QStringList{QStringLiteral("CS1")});
    Send(List, QEvent::MouseButtonPress, First);
    Send(List, QEvent::MouseButtonRelease, First);
    EXPECT_EQ(Box.CheckedIDs(), (QStringList{QStringLiteral("CS0"), QStringLiteral("CS1")}));
    Send(List, QEvent::MouseButtonPress, Second);
    Send(List, QEvent::MouseButtonRelease, Second);
    EXPECT_EQ(Box.CheckedIDs(), QStringList{QStringLiteral("CS0")});
    Box.hidePopup();
}

TEST(CheckComboBox, TheOpenListShowsItemsWiderThanTheBox)
{
    QWidget Window;
    TCheckComboBox Box(&Window);
    const QString Longest = QStringLiteral("Potenciálny zákazník");
    Box.AddItem(Longest, QStringLiteral("CS0"));
    Box.AddItem(QStringLiteral("Kľúčový zákazník"), QStringLiteral("CS2"));
    Box.setFixedWidth(60);
    Window.show();
    Box.showPopup();
    QAbstractItemView* List = Box.view();
    // An item asks for room for its text and its tick box, and the open list
    // gives it that room: nothing is elided.
    EXPECT_GE(List->sizeHintForColumn(0),
              List->fontMetrics().horizontalAdvance(Longest) + List->style()->pixelMetric(QStyle::PM_IndicatorWidth));
    EXPECT_GE(List->viewport()->width(), List->sizeHintForColumn(0));
    Box.hidePopup();
}
