#pragma once
// The main window: the top bar with the tab strip, the navigation tree on the
// left and the pages of the tabs. Created hidden at start, shown by the login;
// closing it ends the program, once every other window has agreed to close.
//
// What a tab shows is made by the Create* hooks, so the windows that fill a
// tab (grid, dashboard, calendar) plug in without this window knowing them.

#include "shell/Workplace.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QTabBar>

#include <functional>

class QLabel;
class QStackedWidget;
class QToolButton;
class TCrmScrollBar;
class THttpClient;
class TMainTabItem;
class TNavigationTree;

// Closes every visible window but Except (record forms, designers, editors,
// report windows), each through its own close, so that each may ask about
// its unsaved changes; false as soon as one stays open (then in KeptOpen).
bool CloseOtherWindows(const QWidget* Except, QWidget** KeptOpen = nullptr);

// The tab strip of the top bar, drawn in the window's colours.
class TMainTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TMainTabBar(QWidget* Parent = nullptr);

protected:
    void paintEvent(QPaintEvent* Event) override;
    QSize tabSizeHint(int Index) const override;
};

class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFormMain(QWidget* Parent = nullptr);
    ~TFormMain() override;

    // Shift was held on the login button: the desktop settings are neither
    // read nor written in this run.
    bool IgnoreSettings = false;
    // The user's workplace XML, set by the login.
    QString WorkplaceXML;
    // Set by a successful login; only a started session writes the desktop
    // settings on close.
    bool SessionStarted = false;

    TNavigationTree* NavigationTree = nullptr;
    TCrmScrollBar* NavigationScrollBar = nullptr;
    QWidget* LeftPanel = nullptr;
    TMainTabBar* MainTabs = nullptr;
    QStackedWidget* PageControl = nullptr;
    QLabel* IconLabel = nullptr;
    QLabel* PathLabel = nullptr;
    QLabel* GridLabel = nullptr;
    QLabel* DatabaseLabel = nullptr;
    QLabel* DBLabel = nullptr;
    QToolButton* SideMenuButton = nullptr;
    QToolButton* CustomizeButton = nullptr; // the designers; administrators only
    QToolButton* Panel4 = nullptr;          // the gear button

    // --- content makers; each returns a widget the window then owns ---
    // A grid for the entry; it is to set the item's Caption and PathCaption
    // once its view is applied (RootCaption is the section's caption).
    std::function<QWidget*(TFormMain* Main, const TNavigationData& Entry, const QString& RootCaption, TMainTabItem* Item)>
        CreateGrid;
    std::function<QWidget*(TFormMain* Main)> CreateDashboard;
    std::function<QWidget*(TFormMain* Main, const QString& GridName)> CreateCalendar;

    // Shows a message to the user (a modal box unless replaced, e.g. by tests).
    std::function<void(const QString& Text)> ShowMessage;

    // Rebuilds the grid definition list (over Http when given); false when its
    // request failed (the old list stays).
    bool LoadNavigation(QObject* Sender, THttpClient* Http);
    // Rebuilds the navigation tree from WorkplaceXML; may set CrmDecimals.
    void LoadWorkplace();
    // After the window has appeared (once): maximise, build the tree, open
    // the first entry, check for an update. Showing the window runs these
    // steps each on its own turn of the event loop; a call runs at once what
    // is left of them.
    void PostShowInit();
    // The customization menu's "Show Forms" / "Show Grids": the active tab's
    // grid is closed, set up again on BaseType and opened; nothing when the
    // active tab shows no grid.
    void ShowSystemGrid(const QString& BaseType);

    // Opens the entry of the node in the active tab, or in a new one when there
    // is no tab or NewTabRequested is true.
    void OpenEntry(const QModelIndex& Index, bool NewTabRequested);
    TMainTabItem* NewTab();
    // Removes a tab and frees its page and content.
    void CloseTab(int Index);
    TMainTabItem* ActiveItem() const;
    TMainTabItem* Item(int Index) const;
    int TabCount() const;

    void Panel4Click();
    // Ctrl+W: a free-standing activity calendar window (owned by the
    // application, freed when closed).
    QWidget* ShowCalendarActionExecute();
    void SideMenuButtonClick();
    // The workplace read by the last LoadWorkplace (errors included).
    const TWorkplace& Workplace() const { return FWorkplace; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void buildWindow();
    // Runs the next step after the first show; false when none is left (or
    // one is running).
    bool postShowStep();
    void continuePostShow();
    void navigationTreeChange();
    // Marks the active tab's entry in the navigation (nothing when it shows none).
    void syncNavigation();
    // The first grid entry of the navigation that shows BaseType.
    QModelIndex entryOfBaseType(const QString& BaseType) const;
    bool FSyncingNavigation = false;
    void mainTabsActiveTabChanged(int Index);
    void tabUpdate(TMainTabItem* Sender);
    void checkForUpdate();
    // The program's end goes on once Window, which was told to save first,
    // has saved and closed.
    void endAfterSave(QWidget* Window);

    TWorkplace FWorkplace;
    QList<TMainTabItem*> FItems; // owned; in no particular order
    QWidget* FContentPanel = nullptr;
    bool FPostShowPosted = false;
    bool FReloading = false;    // the gear button's reload is running
    int FPostShowStep = 0;      // the next step after the first show
    bool FPostShowBusy = false; // a step is running
};

// The main window of the running program; null before it is created.
extern TFormMain* FormMain;
