#include "shell/MainTabItem.h"

#include "forms/DataForm.h"

#include <QTabBar>

TMainTabItem::TMainTabItem(QTabBar* Tabs, QWidget* TabSheet)
    : TabSheet(TabSheet)
    , FTabs(Tabs)
{
}

int TMainTabItem::tabIndex() const
{
    for (int i = 0; i < FTabs->count(); ++i)
        if (FTabs->tabData(i).value<quintptr>() == quintptr(this))
            return i;
    return -1;
}

void TMainTabItem::fire()
{
    if (OnUpdateAction)
        OnUpdateAction(this);
}

void TMainTabItem::SetCaption(const QString& Value)
{
    FCaption = Value;
    const int i = tabIndex();
    if (i >= 0)
        FTabs->setTabText(i, Value);
    fire();
}

void TMainTabItem::SetPathCaption(const QString& Value)
{
    FPathCaption = Value;
    fire();
}

void TMainTabItem::SetIconChar(const QString& Value)
{
    FIconChar = Value;
    fire();
}

void TMainTabItem::SetIconIndex(int Value)
{
    FIconIndex = Value;
    const int i = tabIndex();
    if (i >= 0)
        FTabs->setTabIcon(i, DataForm ? DataForm->ImageList.Image(Value) : QPixmap());
}

void TMainTabItem::FreeContent()
{
    for (QPointer<QWidget>* content : {&Grid, &DashBoard, &Calendar}) {
        QWidget* w = content->data();
        *content = nullptr;
        delete w;
    }
}
