#pragma once
// One tab of the main window: its page and what the page shows (a data grid,
// the dashboard or the activity calendar), and the texts of the header row.
// The main window owns the page and the content; the item only points at them.

#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class QTabBar;

class TMainTabItem {
public:
    TMainTabItem(QTabBar* Tabs, QWidget* TabSheet);

    QWidget* TabSheet;           // the page of the content area
    QPointer<QWidget> Grid;      // the grid shown in the page, or null
    QPointer<QWidget> DashBoard; // the dashboard, or null
    QPointer<QWidget> Calendar;  // the calendar, or null
    // The navigation entry the page shows (invalid when it shows none): the
    // navigation marks it while the tab is the active one.
    QPersistentModelIndex NavigationEntry;

    // Fired after Caption, PathCaption or IconChar changed.
    std::function<void(TMainTabItem* Sender)> OnUpdateAction;

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value); // also the tab's caption
    QString PathCaption() const { return FPathCaption; }
    void SetPathCaption(const QString& Value);
    QString IconChar() const { return FIconChar; }
    void SetIconChar(const QString& Value);
    int IconIndex() const { return FIconIndex; }
    void SetIconIndex(int Value); // also the tab's image; fires nothing

    // Frees the grid, dashboard and calendar (each cleared first); a grid's
    // running query is stopped by the grid's own destruction.
    void FreeContent();

private:
    int tabIndex() const;
    void fire();

    QTabBar* FTabs;
    QString FCaption;
    QString FPathCaption;
    QString FIconChar;
    int FIconIndex = -1;
};
