// The main window's calendar: the navigation entry opens the planning
// calendar in the tab with the entry's side grid, Ctrl+W a free-standing one.

#include "api/CrmApi.h"
#include "calendar/CalendarForm.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "shell/FormMain.h"
#include "shell/MainTabItem.h"
#include "shell/MyCrmCore.h"
#include "shell/NavigationTree.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

class CalendarEntry : public testing::Test {
protected:
    void SetUp() override
    {
        // The globals are installed before CrmCore and DataForm point at this fixture's members.
        // TearDown undoes this in reverse order: it clears both pointers before releasing the
        // globals.
        InstallCoreGlobals();
        CrmCore = &core;
        DataForm = &data;
        // A no-op, so any message the main window shows neither blocks the test nor needs an
        // answer.
        main.ShowMessage = [](const QString&) {};
        // One section with one calendar entry, so the entry index (0, 0) in the test is that
        // calendar, with "companies" as its side grid.
        main.WorkplaceXML = "<workplace><section label=\"Aktivity\"><calendar grid=\"companies\"/></section></workplace>";
    }
    void TearDown() override
    {
        DataForm = nullptr;
        CrmCore = nullptr;
        ReleaseCoreGlobals();
    }

    TCrmApi api;
    // Declared after api, so the scope is built once api exists and is torn down before api is
    // destroyed.
    ScopedCrmApi scope{&api};
    TMyCrmCore core;
    TDataForm data;
    TFormMain main;
};

TEST_F(CalendarEntry, EntryOpensTheCalendarInTheTabAndCtrlWAFreeOne)
{
    main.LoadWorkplace();
    // The false argument opens the entry in the current tab, where the calendar is embedded rather
    // than shown as a window.
    main.OpenEntry(main.NavigationTree->Model()->EntryIndex(0, 0), false);
    TMainTabItem* item = main.ActiveItem();
    ASSERT_TRUE(item);
    auto* calendar = qobject_cast<TCalendarForm*>(item->Calendar.data());
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendar->GridName, "companies");
    EXPECT_FALSE(calendar->isWindow());
    EXPECT_EQ(item->Caption(), "Plánovací kalendár");
    EXPECT_EQ(item->PathCaption(), "Kalendár");
    EXPECT_EQ(item->IconChar(), QString(QChar(0xf073)));

    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QTest::keyClick(&main, Qt::Key_W, Qt::ControlModifier);
    QPointer<TCalendarForm> free;
    // Only a calendar without a parent is found here; the one embedded in the tab's item is not
    // top-level.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<TCalendarForm*>(w))
            free = c;
    ASSERT_TRUE(free);
    EXPECT_TRUE(free->isWindow());
    EXPECT_TRUE(free->isVisible());
    // It takes the side grid of the workplace's calendar entry, so its grid
    // button shows rows, and opens centred within the screen.
    EXPECT_EQ(free->GridName, "companies");
    const QRect room = free->screen()->availableGeometry();
    EXPECT_TRUE(room.contains(free->geometry())) << room.width() << "x" << room.height();
    // The window is at least 1200 wide, or 90% of a narrower screen: a 1920-wide room gives
    // min(1200, 1728) = 1200, and a 1000-wide room gives 900.
    EXPECT_GE(free->width(), std::min(1200, room.width() * 9 / 10));
    free->close();
    // Runs the pending deferred deletions now, so the QPointer is already null when it is checked
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(free);
}

} // namespace

TEST_F(CalendarEntry, CtrlWBelongsToTheMainWindowOnly)
{
    main.LoadWorkplace();
    main.show();
    // Counts only the calendars that stand as windows of their own.
    const auto calendars = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += qobject_cast<TCalendarForm*>(w) && w->isWindow() ? 1 : 0;
        return n;
    };
    // A window of its own without Ctrl+W (a report window), and one whose own
    // Ctrl+W closes it (the report designer).
    QWidget report;
    report.show();
    QWidget designer;
    auto* close = new QAction(&designer);
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    int closed = 0;
    QObject::connect(close, &QAction::triggered, [&] { ++closed; });
    designer.addAction(close);
    designer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&designer));

    // The shortcut is resolved against the active window, so each window is activated and waited
    // for before the key is sent.
    const auto ctrlW = [](QWidget& window) {
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
    };
    ctrlW(report);
    EXPECT_EQ(calendars(), 0) << "the report window opened a calendar";
    ctrlW(designer);
    EXPECT_EQ(closed, 1) << "the designer's own Ctrl+W did not fire";
    EXPECT_EQ(calendars(), 0);
    ctrlW(main);
    EXPECT_EQ(calendars(), 1);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TCalendarForm*>(w))
            w->close();
    // Frees the calendar opened by the main window before the fixture's members are destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
