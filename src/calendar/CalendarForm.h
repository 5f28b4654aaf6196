#pragma once
// The planning calendar: one week of the chosen owners' activities
// (meetings, events, tasks) as timed items, every user's vacations as
// all-day items and the server's business days as column colours. From it
// the user creates activities for the selected cells, opens one by double
// click, moves one by dragging (written to the server at once), deletes the
// selected one through the stored action "Activity.Delete", chooses whose
// calendars to show, and drops rows of the side grid onto the calendar: a
// company row becomes a one-hour meeting, a task row is moved there. The
// week is read again after its own changes, also when an activity's form
// opened from here saves.
//
// Every value put into the window's SQL goes through SafeString. Its own
// writes need the rights of the record type "activity": a move ".edit", a
// dropped company row ".create", a dropped task ".edit", "Vymazať"
// ".delete"; a refusal is told and writes nothing.

#include "gui/CrmToolBar.h"

#include <QDateTime>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QMenu;
class QAction;
class QMimeData;
class QTreeWidget;
class QTreeWidgetItem;
class QSplitter;
class TAppForm;
class TCalendarItem;
class TCrmCustomGroupBox;
class TCrmFlatButton;
class TCrmDataSet;
class TCrmGrid;
class TRequestRunner;
class TWeekCalendar;

class TCalendarForm : public QWidget, public ICrmActionTarget {
    Q_OBJECT
public:
    explicit TCalendarForm(QWidget* Parent = nullptr);
    ~TCalendarForm() override;

    // Base type of the grid definitions of the side grid (set by the opener
    // before the window is shown).
    QString GridName;

    TWeekCalendar* WeekCalendar = nullptr;
    TCrmGrid* TopGrid = nullptr;
    TCrmCustomGroupBox* Container = nullptr;
    QLabel* CaptionLabel = nullptr;
    QLabel* WeekLabel = nullptr;
    QLabel* UsersLabel = nullptr;
    TCrmFlatButton* LeftButton = nullptr;
    TCrmFlatButton* RightButton = nullptr;
    TCrmFlatButton* UserFilterButton = nullptr;
    TCrmFlatButton* CompanyButton = nullptr;
    TCrmToolBar* ToolBar = nullptr;
    TCrmCustomGroupBox* UserFilterGroup = nullptr;
    QTreeWidget* UserListTree = nullptr;
    QMenu* AddPopupMenu = nullptr;
    QAction* NewMeetingMenuItem = nullptr;
    QAction* NewEventMenuItem = nullptr;
    QAction* NewCallMenuItem = nullptr;
    QAction* NewTaskMenuItem = nullptr;

    bool UsersLoaded = false;
    // The chosen owners' IDs, each in double quotes, comma-separated.
    QString ActiveUserID;
    int DaysInCalendar = 5;
    int WeekStep = 7;
    QDateTime StartDate, EndDate; // first shown day (Monday 00:00) and the day after the last

    // Reloads the whole week from the server, off the GUI thread (the week
    // is empty until the answer is in; a newer reload replaces one still
    // waiting).
    void ReloadCalendar();
    // Adds a calendar item for every row of an activity query's reply.
    void AddActivities(TCrmDataSet& ds);
    void LeftButtonClick();
    void RightButtonClick();
    // Loads the owner list (once, off the GUI thread) and shows or hides it.
    void UserFilterButtonClick();
    void LoadCalendarUsers();
    // Toggles the owner of a node and reloads.
    void UserListTreeClick(QTreeWidgetItem* Node);
    // Shows or hides the side grid.
    void GridShowButtonClick();
    // A new activity record form ("crm_activity_meeting" ...) filled with the
    // selected cells' day and times.
    TAppForm* NewActivity(const QString& FormName);
    void OpenActivity(TCalendarItem* Item);
    // Writes a moved item's new times (off the GUI thread, the calendar
    // taking no input meanwhile); puts it back when the write fails.
    void SaveMovedActivity(TCalendarItem* Item);
    void DeleteActivity();
    // Every open calendar window but Except reads its week again: a write
    // from one shows in all at once.
    static void ReloadOpenCalendars(const TCalendarForm* Except = nullptr);
    bool AcceptGridRows(QObject* Source, const QMimeData* Data) const;
    // A drop from a data grid's tree on the calendar's drop target.
    void DropOnCalendar(QObject* Source);

    // The selected cells as form values: "StartDate", "EndDate" (dd.MM.yyyy),
    // "StartTime", "EndTime" (HH:mm); a selection that ends in the last half
    // hour ends at 00:00 of the next day.
    QList<std::pair<QString, QString>> NewActivityValues() const;

    // How the window tells the user something (a message box unless replaced).
    std::function<void(const QString& Text)> ShowMessage;
    // Runs a stored action with a record ID (CallAction unless replaced).
    std::function<void(const QString& ActionName, const QString& ID)> RunAction;

    void RunGridAction(const QString& ActionName) override;

    // "%s" placeholders filled in order.
    static QString FormatSql(const QString& Text, const QStringList& Values);

    TRequestRunner* Requests() const { return FRequests; }

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void buildWindow();
    // The week follows what a record form opened from here writes.
    void ReloadAfterWrites(TAppForm* Form);
    void ReloadEveryCalendar() { ReloadOpenCalendars(); }
    void goToCurrentWeek();
    void BuildActiveUserID();
    void FillNewActivity(TAppForm* Form);

    bool FShown = false;
    TRequestRunner* FRequests = nullptr;
};
