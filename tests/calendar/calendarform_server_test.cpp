// The planning calendar window against the test server: what a week shows
// (captions, vacations, business days, activities of the chosen owners),
// moving an activity, dropping companies and tasks from the side grid,
// deleting through the stored action and new activities from a selection;
// activities over more than one day, and the week read again after the
// activity forms opened from it write.

#include "forms/FormSession.h"
#include "support/WaitForRequests.h"

#include "calendar/CalendarForm.h"
#include "calendar/WeekCalendar.h"

#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QTreeWidget>

namespace {

// Owner IDs the tests compare against. Admin is the logged-in user, the owner of a meeting made by
// a drop. Novak is the second owner, chosen through the user filter.
const QString Admin = QStringLiteral("A0000000-0000-4000-8000-000000000001");
const QString Novak = QStringLiteral("A0000000-0000-4000-8000-000000000002");
// The company that meeting J1 belongs to; the week titles that meeting with the company's name.
const QString Company1 = QStringLiteral("C0000000-0000-4000-8000-000000000001");

// One week of July 2019 with what each test looks at.
void AddJulyWeek(const ServerSession& S)
{
    // J1 is a cancelled meeting with a company and a place. J2 is a planned event created on the
    // week's Monday, J3 a call and J4 Novak's task. J5 is a task outside the week that a drop
    // later moves into it. All but J4 belong to Admin.
    S.Sql(QStringLiteral(
              "INSERT INTO crm_activity (id, type_id, subject, body, company_id, owner_id, status_id, place, start_date, end_date, "
              "start_time, end_time, created_date) VALUES "
              "('J1', 'activity_type_meeting_id', 'Zmluva', 'Podpis', '%1', '%2', 'activity_status_canceled_id', 'Trnava', "
              "'2019-07-02', '2019-07-02', '10:00', '11:00', '2019-06-20 10:00:00'),"
              "('J2', 'activity_type_event_id', 'Školenie', 'Sála', NULL, '%2', 'activity_status_planned_id', NULL, "
              "'2019-07-03', '2019-07-03', '13:00', '14:30', '2019-07-01 09:00:00'),"
              "('J3', 'activity_type_call_id', 'Telefonát', NULL, NULL, '%2', NULL, NULL, "
              "'2019-07-03', '2019-07-03', '15:00', '15:30', '2019-06-20 10:00:00'),"
              "('J4', 'activity_type_task_id', 'Úloha novaka', NULL, NULL, '%3', NULL, NULL, "
              "'2019-07-04', '2019-07-04', '08:00', '09:00', '2019-06-20 10:00:00'),"
              "('J5', 'activity_type_task_id', 'Úloha na presun', NULL, NULL, '%2', NULL, NULL, "
              "'2019-07-20', '2019-07-20', '08:00', '09:00', '2019-06-20 10:00:00')")
              .arg(Company1, Admin, Novak));
    // An approved one-day holiday of Novak and a requested business trip of the third user that
    // covers the whole week; both show as items of the week.
    S.Sql(QStringLiteral(
              "INSERT INTO crm_user_vacation (id, user_id, date_from, date_to, work_days, status_id, type_id) VALUES "
              "('JV1', '%1', '2019-07-04', '2019-07-04', 1, 'vacation_status_approved_id', 'vacation_type_holiday_id'),"
              "('JV2', '%2', '2019-06-28', '2019-07-10', 8, 'vacation_status_requested_id', 'vacation_type_business_trip_id')")
              .arg(Novak, QStringLiteral("A0000000-0000-4000-8000-000000000003")));
    // Wednesday has no row; Thursday is a holiday.
    S.Sql(QStringLiteral("INSERT INTO sys_calendar_day (dd, is_business) VALUES ('2019-07-01', 1), ('2019-07-02', 1), "
                         "('2019-07-04', 0), ('2019-07-05', 1)"));
}

// Opens a calendar window on the seeded week of 1 to 5 July 2019. The tests reach items, cells and
// mouse and drag events through its helpers.
struct CalendarSession {
    CalendarSession()
    {
        S.S.Api.UserFullName = QStringLiteral("Administrátor Systému");
        AddJulyWeek(S.S);
        Form = new TCalendarForm;
        // Collecting the texts keeps a refusal from raising a dialog; tests count and compare
        // them.
        Form->ShowMessage = [this](const QString& Text) { Messages << Text; };
        Form->resize(1000, 700);
        Form->show();
        Pump(20);
        Go(QDate(2019, 7, 1));
    }
    // The form is deleted in the body, before the members are destroyed, so it never outlives the
    // session S it uses. QPointer gives null if a test already deleted the form, and deleting null
    // does nothing.
    ~CalendarSession() { delete Form.data(); }

    // EndDate is Monday plus five days at midnight (Saturday 00:00), which yields Monday to
    // Friday. For 1 July 2019 the caption runs from 1 to 5 July.
    void Go(const QDate& Monday)
    {
        Form->StartDate = QDateTime(Monday, QTime(0, 0));
        Form->EndDate = Form->StartDate.addDays(5);
        Form->ReloadCalendar();
        EXPECT_TRUE(WaitForRequests(Form));
    }
    // Matches by prefix, so renamed titles still match: after "Školenie" becomes "Školenie
    // presunuté" the same lookup finds it, which the check after the delete relies on.
    TCalendarItem* ItemTitled(const QString& Title) const
    {
        for (int i = 0; i < Form->WeekCalendar->ItemCount(); ++i)
            if (Form->WeekCalendar->Item(i)->Title.startsWith(Title))
                return Form->WeekCalendar->Item(i);
        return nullptr;
    }
    // Sorted, so comparisons do not depend on the order the server returned the rows in.
    QStringList Titles() const
    {
        QStringList r;
        for (int i = 0; i < Form->WeekCalendar->ItemCount(); ++i)
            r << Form->WeekCalendar->Item(i)->Title;
        r.sort();
        return r;
    }
    // Each row is half an hour and each column one day from Monday. So CellPos(2, 18) is Wednesday
    // 09:00, CellPos(1, 18) Tuesday 09:00 and row 47 is 23:30. The point lies 10 px into the
    // column past a 65 px left margin and 3 px below the cell's top, less the scroll position, so
    // ScrollToRow has to run first.
    QPoint CellPos(int Col, int Row) const
    {
        const auto& c = Form->WeekCalendar->Layout().Cache();
        return QPoint(65 + Col * c.CellWidth + 10, c.TotalHeaderHeight + Row * c.CellHeight - Form->WeekCalendar->ScrollPos() + 3);
    }
    // sendEvent delivers synchronously, so the calendar has handled the event by the time this
    // returns.
    void Mouse(QEvent::Type Type, QPoint Pos, Qt::MouseButton Button, Qt::MouseButtons Buttons)
    {
        QWidget* vp = Form->WeekCalendar->viewport();
        QMouseEvent e(Type, Pos, vp->mapToGlobal(Pos), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(vp, &e);
    }
    // By is in pixels: one CellHeight moves an item half an hour and one CellWidth one day. The
    // steps follow a real mouse: a move without buttons, a press, a move with the button held,
    // then the release.
    void DragItem(TCalendarItem* Item, QPoint By)
    {
        Form->WeekCalendar->viewport()->grab(); // lays the boxes out on screen
        const QPoint c = Item->ScreenRec.center();
        Mouse(QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, c + By, Qt::NoButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, c + By, Qt::LeftButton, Qt::NoButton);
    }
    // Points the calendar's drop target at a cell, as a drag over it does.
    void DragOver(QPoint Pos)
    {
        QMimeData mime;
        mime.setData(TGridModel::RowsMimeType, "1");
        QDragEnterEvent enter(Pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->WeekCalendar->viewport(), &enter);
        QDragMoveEvent move(Pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(Form->WeekCalendar->viewport(), &move);
    }

    FormSession S;
    QPointer<TCalendarForm> Form;
    QStringList Messages;
};

// Week 27 is the ISO week of 1 July 2019. The week from 31 December 2018 is week 1, and its
// caption names both years.
TEST(CalendarForm, WeekCaptions)
{
    CalendarSession c;
    const QLocale l;
    EXPECT_EQ(c.Form->WeekLabel->text(), QStringLiteral("27.Týždeň"));
    // The caption ends on the last day shown (Friday of a five-day week).
    EXPECT_EQ(c.Form->CaptionLabel->text(), "1. - 5." + l.standaloneMonthName(7) + " 2019");
    c.Go(QDate(2019, 7, 29));
    EXPECT_EQ(c.Form->CaptionLabel->text(), "29." + l.standaloneMonthName(7) + " - 2." + l.standaloneMonthName(8) + " 2019");
    c.Go(QDate(2018, 12, 31));
    EXPECT_EQ(c.Form->CaptionLabel->text(),
              "31." + l.standaloneMonthName(12) + " 2018 - 4." + l.standaloneMonthName(1) + " 2019");
    EXPECT_EQ(c.Form->WeekLabel->text(), QStringLiteral("1.Týždeň"));
    // The day after the week is the first of the next month: still one month.
    c.Go(QDate(2020, 1, 27));
    EXPECT_EQ(c.Form->CaptionLabel->text(), "27. - 31." + l.standaloneMonthName(1) + " 2020");
}

TEST(CalendarForm, WeekShowsVacationsBusinessDaysAndTheOwnersActivities)
{
    CalendarSession c;
    // J1 is cancelled, so it shows struck out in grey, with its company as title and "place -
    // subject" as body. The call J3 and Novak's task J4 are not among the titles.
    const QString company = c.S.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(Company1))["name"].toString();
    EXPECT_EQ(c.Titles(), (QStringList{company, "JN : Dovolenka", "MK : Služobná cesta (28.06.2019 - 10.07.2019)", "Školenie"}));
    TCalendarItem* cancelled = c.ItemTitled(company);
    ASSERT_TRUE(cancelled);
    EXPECT_TRUE(cancelled->StrikeOut);
    EXPECT_EQ(cancelled->Body, "Trnava - Zmluva");
    EXPECT_EQ(cancelled->FormType, "crm_activity_meeting");
    EXPECT_EQ(cancelled->Color.name(), "#999999");
    EXPECT_FALSE(cancelled->DecorationColor.isValid());
    EXPECT_EQ(cancelled->StartDate, QDateTime(QDate(2019, 7, 2), QTime(10, 0)));
    // Created on Monday 09:00, after the week's start + 8 planning hours.
    TCalendarItem* late = c.ItemTitled("Školenie");
    ASSERT_TRUE(late);
    // J2 was created on 2019-07-01 at 09:00, later than Monday 00:00 plus eight hours, so it gets
    // the red decoration. J1, created in June, gets none.
    EXPECT_EQ(late->DecorationColor.name(), "#c10006");
    EXPECT_EQ(late->Body, "Sála");
    EXPECT_EQ(late->FormType, "crm_activity_event");
    EXPECT_TRUE(c.ItemTitled("JN : Dovolenka")->AllDay);

    // Business days by date: the missing Wednesday does not shift Thursday's colour.
    EXPECT_EQ(c.Form->WeekCalendar->ColumnColor(2), QColor(Qt::white));
    // Column 3 is Thursday, the holiday; Wednesday and Friday stay white.
    EXPECT_EQ(c.Form->WeekCalendar->ColumnColor(3).name(), "#ffdff5");
    EXPECT_EQ(c.Form->WeekCalendar->ColumnColor(4), QColor(Qt::white));
}

TEST(CalendarForm, OwnersChooseTheActivityQuery)
{
    CalendarSession c;
    c.Form->UserFilterButtonClick();
    ASSERT_TRUE(WaitForRequests(c.Form));
    QTreeWidget* tree = c.Form->UserListTree;
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Administrátor Systému");
    EXPECT_EQ(tree->topLevelItem(1)->text(0), "Ján Novák");
    EXPECT_EQ(tree->topLevelItem(2)->text(0), "Mária Kováčová");

    c.S.S.ClearLog();
    // Admin is already chosen, and a click toggles an owner. Choosing Novak adds his quoted ID to
    // the list, and the activity query filters by both, bringing in his task J4.
    c.Form->UserListTreeClick(tree->topLevelItem(1));
    ASSERT_TRUE(WaitForRequests(c.Form));
    EXPECT_EQ(c.Form->ActiveUserID, "\"" + Admin + "\",\"" + Novak + "\"");
    EXPECT_EQ(c.S.QueriesWith("(a.owner_id IN  (\"" + Admin + "\",\"" + Novak + "\") ) ORDER BY a.start_date, a.start_time"), 1);
    EXPECT_TRUE(c.ItemTitled("Úloha novaka"));

    // Admin is unchosen first, then Novak too. With no owner left, ActiveUserID is empty, no
    // activity query is sent at all, and only the two vacations remain.
    c.Form->UserListTreeClick(tree->topLevelItem(0));
    ASSERT_TRUE(WaitForRequests(c.Form));
    c.S.S.ClearLog();
    c.Form->UserListTreeClick(tree->topLevelItem(1));
    ASSERT_TRUE(WaitForRequests(c.Form));
    EXPECT_EQ(c.Form->ActiveUserID, "");
    EXPECT_EQ(c.S.QueriesWith("FROM crm_activity a"), 0);
    EXPECT_EQ(c.Titles(), (QStringList{"JN : Dovolenka", "MK : Služobná cesta (28.06.2019 - 10.07.2019)"}));
}

void DropNextWrite(CalendarSession& c)
{
    // Only the endpoint and drop are set, so the next write to execsql/ is left without an answer.
    borvik::test::Fault f;
    f.endpoint = QStringLiteral("execsql/");
    f.drop = true;
    c.S.S.setFault(f);
}

TEST(CalendarForm, MovedActivityIsWrittenOrPutBack)
{
    CalendarSession c;
    // Row 16 (08:00) at the top keeps J2 at 13:00 on screen. A drag by one CellHeight moves it
    // half an hour, from 13:00–14:30 to 13:30–15:00.
    c.Form->WeekCalendar->ScrollToRow(16);
    TCalendarItem* item = c.ItemTitled("Školenie");
    ASSERT_TRUE(item);
    const int ch = c.Form->WeekCalendar->Layout().Cache().CellHeight;
    c.DragItem(item, QPoint(0, ch));
    ASSERT_TRUE(WaitForRequests(c.Form));
    auto row = c.S.Row(QStringLiteral("SELECT start_date, end_date, start_time, end_time FROM crm_activity WHERE id = 'J2'"));
    EXPECT_EQ(row["start_time"].toString(), "13:30:00");
    EXPECT_EQ(row["end_time"].toString(), "15:00:00");
    EXPECT_EQ(row["start_date"].toString(), "2019-07-03");
    EXPECT_TRUE(c.Messages.isEmpty());

    // The server refuses Thursday: the item goes back and the user is told.
    c.S.S.Sql(QStringLiteral("ALTER TABLE crm_activity ADD CONSTRAINT no_thursday CHECK (id <> 'J2' OR start_date <> '2019-07-04')"));
    // The constraint fails J2 only on a Thursday date, so the drag one column right is refused by
    // the server.
    const int cw = c.Form->WeekCalendar->Layout().Cache().CellWidth;
    c.DragItem(item, QPoint(cw, 0));
    ASSERT_TRUE(WaitForRequests(c.Form));
    // After the refusal the item is back at the times last written, and one message has been
    // collected.
    EXPECT_EQ(item->StartDate, QDateTime(QDate(2019, 7, 3), QTime(13, 30)));
    EXPECT_EQ(item->EndDate, QDateTime(QDate(2019, 7, 3), QTime(15, 0)));
    EXPECT_EQ(c.Messages.size(), 1);
    row = c.S.Row(QStringLiteral("SELECT start_date FROM crm_activity WHERE id = 'J2'"));
    EXPECT_EQ(row["start_date"].toString(), "2019-07-03");

    // No answer: put back too, and the week is read again from the server.
    DropNextWrite(c);
    c.S.S.ClearLog();
    // The unanswered write gets a second message, and the week is read again: exactly one activity
    // query follows.
    c.DragItem(item, QPoint(2 * cw, 0));
    ASSERT_TRUE(WaitForRequests(c.Form));
    EXPECT_EQ(c.Messages.size(), 2);
    EXPECT_EQ(c.S.QueriesWith("FROM crm_activity a"), 1);
    ASSERT_TRUE(c.ItemTitled("Školenie"));
    EXPECT_EQ(c.ItemTitled("Školenie")->StartDate, QDateTime(QDate(2019, 7, 3), QTime(13, 30)));
}

TEST(CalendarForm, LongActivityIsShownOnEveryDayAndMovedWhole)
{
    // Wednesday 21:00 to Thursday 23:00, and a one-hour meeting late on Thursday.
    CalendarSession c;
    c.S.S.Sql(QStringLiteral("INSERT INTO crm_activity (id, type_id, subject, owner_id, start_date, end_date, start_time, "
                             "end_time) VALUES ('J6', 'activity_type_event_id', 'Inventúra', '%1', '2019-07-03', "
                             "'2019-07-04', '21:00', '23:00'), ('J7', 'activity_type_meeting_id', 'Neskoro', '%1', "
                             "'2019-07-04', '2019-07-04', '22:00', '23:00')").arg(Admin));
    c.Form->ReloadCalendar();
    ASSERT_TRUE(WaitForRequests(c.Form));
    // Row 40 (20:00) at the top keeps both evening items on screen.
    c.Form->WeekCalendar->ScrollToRow(40);
    TCalendarItem* item = c.ItemTitled("Inventúra");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->StartDate, QDateTime(QDate(2019, 7, 3), QTime(21, 0)));
    EXPECT_EQ(item->EndDate, QDateTime(QDate(2019, 7, 4), QTime(23, 0)));
    const TWeekCalendarLayout& L = c.Form->WeekCalendar->Layout();
    // The item itself sits in its first day's column, Wednesday (2). Each later day gets a piece
    // owned by it, so its pieces list only Thursday (3).
    EXPECT_EQ(item->ColIndex, 2);
    auto piecesOf = [&](const TCalendarItem* Item) {
        c.Form->WeekCalendar->Layout(); // laid out when read
        QList<int> cols;
        for (int i = 0; i < L.PieceCount(); ++i)
            if (L.Piece(i)->Owner == Item)
                cols << L.Piece(i)->ColIndex;
        return cols;
    };
    EXPECT_EQ(piecesOf(item), QList<int>{3});

    // Dragged to Friday by its Thursday: the whole activity moves a day.
    c.Form->WeekCalendar->viewport()->grab();
    const TCalendarItem* thursday = nullptr;
    for (int i = 0; i < L.PieceCount(); ++i)
        if (L.Piece(i)->Owner == item)
            thursday = L.Piece(i);
    ASSERT_TRUE(thursday && !thursday->ScreenRec.isNull());
    // The press is on the Thursday piece, yet the whole activity moves by one day: both dates
    // shift and both times stay.
    const QPoint from = thursday->ScreenRec.topLeft() + QPoint(10, 5);
    const int cw = L.Cache().CellWidth;
    c.Mouse(QEvent::MouseMove, from, Qt::NoButton, Qt::NoButton);
    c.Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    c.Mouse(QEvent::MouseMove, from + QPoint(cw, 0), Qt::NoButton, Qt::LeftButton);
    c.Mouse(QEvent::MouseButtonRelease, from + QPoint(cw, 0), Qt::LeftButton, Qt::NoButton);
    ASSERT_TRUE(WaitForRequests(c.Form));
    auto row = c.S.Row(QStringLiteral("SELECT start_date, end_date, start_time, end_time FROM crm_activity WHERE id = 'J6'"));
    EXPECT_EQ(row["start_date"].toString(), "2019-07-04");
    EXPECT_EQ(row["end_date"].toString(), "2019-07-05");
    EXPECT_EQ(row["start_time"].toString(), "21:00:00");
    EXPECT_EQ(row["end_time"].toString(), "23:00:00");

    // The late meeting three rows down ends at 00:30 on Friday.
    TCalendarItem* late = c.ItemTitled("Neskoro");
    ASSERT_TRUE(late);
    // Three rows are 90 minutes, so 22:00–23:00 becomes 23:30–00:30. The end date moves to Friday
    // while the start date stays on Thursday.
    c.DragItem(late, QPoint(0, 3 * L.Cache().CellHeight));
    ASSERT_TRUE(WaitForRequests(c.Form));
    row = c.S.Row(QStringLiteral("SELECT start_date, end_date, start_time, end_time FROM crm_activity WHERE id = 'J7'"));
    EXPECT_EQ(row["start_date"].toString(), "2019-07-04");
    EXPECT_EQ(row["end_date"].toString(), "2019-07-05");
    EXPECT_EQ(row["start_time"].toString(), "23:30:00");
    EXPECT_EQ(row["end_time"].toString(), "00:30:00");
    EXPECT_TRUE(c.Messages.isEmpty());

    // Read back, both are where they were moved, drawn on both their days.
    c.Form->ReloadCalendar();
    ASSERT_TRUE(WaitForRequests(c.Form));
    item = c.ItemTitled("Inventúra");
    late = c.ItemTitled("Neskoro");
    ASSERT_TRUE(item && late) << c.Titles().join(" | ").toStdString();
    EXPECT_EQ(item->StartDate, QDateTime(QDate(2019, 7, 4), QTime(21, 0)));
    EXPECT_EQ(item->EndDate, QDateTime(QDate(2019, 7, 5), QTime(23, 0)));
    EXPECT_EQ(late->EndDate, QDateTime(QDate(2019, 7, 5), QTime(0, 30)));
    // Read back, each has one piece on Friday (4): J6 now runs from Thursday to Friday, and J7
    // ends at 00:30 on Friday.
    EXPECT_EQ(piecesOf(item), QList<int>{4});
    EXPECT_EQ(piecesOf(late), QList<int>{4});

    // An activity begun in the week before still shows on the days it covers.
    c.Go(QDate(2019, 7, 8));
    c.S.S.Sql(QStringLiteral("UPDATE crm_activity SET end_date = '2019-07-08' WHERE id = 'J6'"));
    c.Form->ReloadCalendar();
    ASSERT_TRUE(WaitForRequests(c.Form));
    item = c.ItemTitled("Inventúra");
    ASSERT_TRUE(item) << c.Titles().join(" | ").toStdString();
    EXPECT_EQ(piecesOf(item), QList<int>{0});
    EXPECT_EQ(item->ColIndex, -1);
}

TEST(CalendarForm, WeekFollowsTheActivityFormsOpenedFromIt)
{
    CalendarSession c;
    // The stored action deletes the activity whose ID the form holds in crm.FormID. The opened
    // activity form runs it later by name.
    c.S.S.Sql(QStringLiteral("INSERT INTO sys_actions (id, name, script) VALUES (UUID(), 'test.deleteactivity', "
                             "'begin ExecSQL(''DELETE FROM crm_activity WHERE id = \"'' + SafeString(crm.FormID) + ''\"''); end.')"));
    c.Form->WeekCalendar->ScrollToRow(16);
    c.Form->WeekCalendar->viewport()->grab();

    // A second calendar window (Ctrl+W) on the same week.
    QPointer<TCalendarForm> other = new TCalendarForm;
    other->ShowMessage = [](const QString&) {};
    other->StartDate = c.Form->StartDate;
    other->EndDate = c.Form->EndDate;
    other->ReloadCalendar();
    ASSERT_TRUE(WaitForRequests(other));
    auto otherTitles = [&other] {
        QStringList r;
        for (int i = 0; i < other->WeekCalendar->ItemCount(); ++i)
            r << other->WeekCalendar->Item(i)->Title;
        return r;
    };

    // A meeting made from a selection shows once saved, in both windows, and
    // its box takes the place of the grey cells.
    c.Mouse(QEvent::MouseButtonPress, c.CellPos(2, 18), Qt::LeftButton, Qt::LeftButton);
    c.Mouse(QEvent::MouseButtonRelease, c.CellPos(2, 18), Qt::LeftButton, Qt::NoButton);
    QPointer<TAppForm> form = c.Form->NewActivity(QStringLiteral("crm_activity_meeting"));
    ASSERT_TRUE(form);
    Pump(300);
    form->CrmData()->SetValue(QStringLiteral("subject"), QStringLiteral("Nové stretnutie z výberu"));
    form->SaveCloseButtonClick();
    Pump(100);
    ASSERT_TRUE(WaitForRequests(c.Form));
    // SaveCloseButtonClick closes the form, so the QPointer has gone null.
    EXPECT_TRUE(form.isNull());
    TCalendarItem* made = c.ItemTitled("Nové stretnutie z výberu");
    ASSERT_TRUE(made) << c.Titles().join(" | ").toStdString();
    EXPECT_EQ(made->StartDate, QDateTime(QDate(2019, 7, 3), QTime(9, 0)));
    // Once the saved meeting is shown, the grey cells of the selection are no longer drawn.
    EXPECT_FALSE(c.Form->WeekCalendar->SelectionVisible());
    ASSERT_TRUE(WaitForRequests(other));
    EXPECT_TRUE(otherTitles().contains("Nové stretnutie z výberu")) << otherTitles().join(" | ").toStdString();
    delete other.data();

    // An activity opened by a double click: its change shows once saved,
    // and it is gone once its form's action deleted it.
    TCalendarItem* item = c.ItemTitled("Školenie");
    ASSERT_TRUE(item);
    c.Form->OpenActivity(item);
    Pump(300);
    // The double click opens exactly one activity form. SaveRecord keeps it open for the action
    // that follows.
    QList<TAppForm*> forms = OpenForms();
    ASSERT_EQ(forms.size(), 1);
    form = forms.first();
    form->CrmData()->SetValue(QStringLiteral("subject"), QStringLiteral("Školenie presunuté"));
    ASSERT_TRUE(form->SaveRecord());
    Pump(100);
    ASSERT_TRUE(WaitForRequests(c.Form));
    EXPECT_TRUE(c.ItemTitled("Školenie presunuté")) << c.Titles().join(" | ").toStdString();
    // The action deletes J2 on the server. Because ItemTitled matches by prefix, the check covers
    // both the old and the new title.
    form->OnButtonAction(QStringLiteral("test.deleteactivity"));
    Pump(100);
    ASSERT_TRUE(WaitForRequests(c.Form));
    EXPECT_FALSE(c.ItemTitled("Školenie")) << c.Titles().join(" | ").toStdString();
    EXPECT_TRUE(c.S.Row(QStringLiteral("SELECT id FROM crm_activity WHERE id = 'J2'")).isEmpty());
}

TEST(CalendarForm, CompanyDropMakesAMeetingAndTaskDropMovesTheTask)
{
    CalendarSession c;
    c.Form->GridName = QStringLiteral("companies");
    c.Form->GridShowButtonClick();
    ASSERT_TRUE(WaitLoaded(c.Form->TopGrid));
    TCrmGrid* grid = c.Form->TopGrid;
    ASSERT_GT(grid->RowsCount(), 0);
    // Column 1 of row 0 is made current, so SelectedID reads the first company.
    grid->Tree()->setCurrentIndex(grid->Model()->index(0, 1));
    const QString company = grid->SelectedID();
    ASSERT_FALSE(company.isEmpty());
    c.Form->WeekCalendar->ScrollToRow(16);
    // The calendar has to accept rows from this grid before any drop.
    EXPECT_TRUE(c.Form->AcceptGridRows(grid->Tree(), nullptr));
    c.DragOver(c.CellPos(1, 18)); // Tuesday 09:00
    c.Form->DropOnCalendar(grid->Tree());
    ASSERT_TRUE(WaitForRequests(c.Form));
    // The meeting is found by company and Tuesday's date. Its place has to equal the company's
    // work city, or its city where that is null.
    const auto row = c.S.Row(QStringLiteral("SELECT a.type_id, a.start_date, a.start_time, a.end_date, a.end_time, a.owner_id, "
                                            "a.place, COALESCE(c.c_work_city, c.city) AS city FROM crm_activity a "
                                            "JOIN crm_company c ON c.id = a.company_id WHERE a.company_id = '%1' "
                                            "AND a.start_date = '2019-07-02'").arg(company));
    EXPECT_EQ(row["type_id"].toString(), "activity_type_meeting_id");
    EXPECT_EQ(row["start_time"].toString(), "09:00:00");
    EXPECT_EQ(row["end_time"].toString(), "10:00:00");
    EXPECT_EQ(row["end_date"].toString(), "2019-07-02");
    EXPECT_EQ(row["owner_id"].toString(), Admin);
    EXPECT_EQ(row["place"].toString(), row["city"].toString());
    EXPECT_FALSE(c.Form->WeekCalendar->DragInfo().Active);

    // A drop on the header writes nothing.
    c.S.S.ClearLog();
    // y = 10 lies within the header, above the first row, so no cell is the target and no
    // statement reaches execsql/.
    c.DragOver(QPoint(c.CellPos(1, 0).x(), 10));
    c.Form->DropOnCalendar(grid->Tree());
    ASSERT_TRUE(WaitForRequests(c.Form));
    EXPECT_TRUE(c.S.S.Statements(QStringLiteral("execsql/")).isEmpty());

    // A task row is moved; in the last half hour it ends on the next day.
    TCrmGrid tasks;
    ConnectGridToDataModule(&tasks);
    tasks.SetupGrid(QStringLiteral("tasks"));
    tasks.Open();
    ASSERT_TRUE(WaitLoaded(&tasks));
    // Rows are made current one by one until J5 is selected, since its position in the grid is not
    // fixed.
    for (int r = 0; r < tasks.RowsCount(); ++r) {
        tasks.Tree()->setCurrentIndex(tasks.Model()->index(r, 1));
        if (tasks.SelectedID() == u"J5")
            break;
    }
    ASSERT_EQ(tasks.SelectedID(), "J5");
    c.Form->WeekCalendar->ScrollToRow(40);
    // Row 47 on Wednesday is 23:30. J5 keeps its one hour, so it ends at 00:30 on Thursday.
    c.DragOver(c.CellPos(2, 47));
    c.Form->DropOnCalendar(tasks.Tree());
    ASSERT_TRUE(WaitForRequests(c.Form));
    const auto task = c.S.Row(QStringLiteral("SELECT start_date, end_date, start_time, end_time FROM crm_activity WHERE id = 'J5'"));
    EXPECT_EQ(task["start_date"].toString(), "2019-07-03");
    EXPECT_EQ(task["start_time"].toString(), "23:30:00");
    EXPECT_EQ(task["end_date"].toString(), "2019-07-04");
    EXPECT_EQ(task["end_time"].toString(), "00:30:00");
    EXPECT_TRUE(c.ItemTitled("Úloha na presun")) << c.Titles().join(" | ").toStdString();
}

TEST(CalendarForm, ItsOwnWritesNeedTheActivityRights)
{
    CalendarSession c;
    // A role of the test denies the administrator every write of activities.
    c.S.S.Sql(QStringLiteral("INSERT INTO crm_acl_role (id, name) VALUES ('RT', 'Test')"));
    // Each of the three rights is bound to the activity record type at level 1 and joined to the
    // role, and the role is given to Admin.
    for (const char* Action : {"edit", "create", "delete"}) {
        c.S.S.Sql(QStringLiteral("INSERT INTO sys_acl_action (id, name, record_type_id) VALUES ('XT-%1', '%1', 'activity')")
                      .arg(QLatin1String(Action)));
        c.S.S.Sql(QStringLiteral("INSERT INTO crm_acl_roles_actions (role_id, action_id, level) VALUES ('RT', 'XT-%1', 1)")
                      .arg(QLatin1String(Action)));
    }
    c.S.S.Sql(QStringLiteral("INSERT INTO crm_acl_roles_users (role_id, user_id) VALUES ('RT', '%1')").arg(Admin));
    // LoadACL has to run again, or the client would keep the rights it loaded before these rows.
    c.S.S.Api.LoadACL();
    // A snapshot of every activity from the week on, to prove at the end that none of the three
    // attempts wrote anything.
    const auto Week = [&c] {
        QStringList r;
        for (const QJsonValue& v : c.S.S.Sql(QStringLiteral(
                 "SELECT id, start_date, start_time, end_time FROM crm_activity WHERE start_date >= '2019-07-01' ORDER BY id")))
            r << v.toObject()["id"].toString() + u' ' + v.toObject()["start_date"].toString() + u' '
                     + v.toObject()["start_time"].toString() + u' ' + v.toObject()["end_time"].toString();
        return r;
    };
    const QStringList Before = Week();

    // A move is put back.
    c.Form->WeekCalendar->ScrollToRow(16);
    TCalendarItem* item = c.ItemTitled("Školenie");
    ASSERT_TRUE(item);
    c.DragItem(item, QPoint(0, c.Form->WeekCalendar->Layout().Cache().CellHeight));
    // Checked right after the drag, with no wait for requests, and the item is already back at
    // 13:00.
    EXPECT_EQ(item->StartDate, QDateTime(QDate(2019, 7, 3), QTime(13, 0)));
    // A company row dropped makes no meeting.
    c.Form->GridName = QStringLiteral("companies");
    c.Form->GridShowButtonClick();
    ASSERT_TRUE(WaitLoaded(c.Form->TopGrid));
    c.Form->TopGrid->Tree()->setCurrentIndex(c.Form->TopGrid->Model()->index(0, 1));
    ASSERT_FALSE(c.Form->TopGrid->SelectedID().isEmpty());
    c.Form->WeekCalendar->ScrollToRow(16);
    c.DragOver(c.CellPos(1, 18));
    c.Form->DropOnCalendar(c.Form->TopGrid->Tree());
    // "Vymazať" deletes nothing and asks nothing.
    c.Form->WeekCalendar->SetSelectedItem(item);
    c.S.Messages.clear();
    c.Form->DeleteActivity();
    EXPECT_TRUE(c.S.Messages.isEmpty());

    // One refusal per attempt, in order: the move, the company drop and the delete.
    EXPECT_EQ(c.Messages, (QStringList{"Nemáte oprávnenie na úpravu záznamu", "Nemáte oprávnenie pridať novú kartu",
                                       "Nemáte oprávnenie vymazať záznam"}));
    EXPECT_EQ(Week(), Before);
}

TEST(CalendarForm, DeleteAsksThenRunsTheStoredActionAndReloads)
{
    struct Case {
        const char* name;
        // The answer given to the confirmation the stored action asks; S.Answers hands it over
        // when the question comes.
        TScriptAnswer answer;
        bool deleted;
    } cases[] = {
        {"no keeps the activity", TScriptAnswer::No, false},
        {"yes deletes it", TScriptAnswer::Yes, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        CalendarSession c;
        c.Form->WeekCalendar->ScrollToRow(16);
        TCalendarItem* item = c.ItemTitled("Školenie");
        ASSERT_TRUE(item);
        c.Form->WeekCalendar->SetSelectedItem(item);
        QStringList captions;
        TCrmToolButton* del = nullptr;
        for (TCrmToolButton* b : c.Form->ToolBar->Buttons()) {
            captions << (b->Style() == tbsSeparator ? QStringLiteral("|") : b->Caption());
            if (b->Caption() == u"Vymazať")
                del = b;
        }
        // The toolbar holds the four new-activity buttons, then the delete button and one more
        // button, with separators between them.
        EXPECT_EQ(captions,
                  (QStringList{"Stretnutie", "Udalosť", "Telefonát", "Úloha", "|", "Vymazať", "|", QString(QChar(0xF021))}));
        ASSERT_TRUE(del);
        c.S.Messages.clear();
        c.S.Answers = {k.answer};
        QTest::mouseClick(del, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        ASSERT_TRUE(WaitForRequests(c.Form));
        // The demo's stored action asks first.
        EXPECT_EQ(c.S.Messages, QStringList{"Naozaj vymazať aktivitu?\nŠkolenie"});
        EXPECT_EQ(c.S.Row(QStringLiteral("SELECT id FROM crm_activity WHERE id = 'J2'")).isEmpty(), k.deleted);
        // Only on Yes is J2 gone, both on the server and, after the reload, from the week.
        EXPECT_EQ(c.ItemTitled("Školenie") == nullptr, k.deleted);
    }
}

TEST(CalendarForm, NewActivityTakesTheSelectedCells)
{
    CalendarSession c;
    c.Form->WeekCalendar->ScrollToRow(16);
    c.Form->WeekCalendar->viewport()->grab();
    // Wednesday morning is free (a press on Tuesday's 10:00 meeting would take the meeting).
    c.Mouse(QEvent::MouseButtonPress, c.CellPos(2, 20), Qt::LeftButton, Qt::LeftButton);
    c.Mouse(QEvent::MouseMove, c.CellPos(2, 18), Qt::NoButton, Qt::LeftButton);
    c.Mouse(QEvent::MouseButtonRelease, c.CellPos(2, 18), Qt::LeftButton, Qt::NoButton);
    using V = QList<std::pair<QString, QString>>;
    EXPECT_EQ(c.Form->NewActivityValues(), (V{{"StartDate", "03.07.2019"}, {"EndDate", "03.07.2019"},
                                              {"StartTime", "09:00"}, {"EndTime", "10:30"}}));
    TAppForm* form = c.Form->NewActivity(QStringLiteral("crm_activity_meeting"));
    ASSERT_TRUE(form);
    Pump(300);
    // The form's times may carry seconds, so only the first five characters are compared.
    EXPECT_EQ(form->CrmData()->GetValue(QStringLiteral("StartTime")).left(5), "09:00");
    EXPECT_EQ(form->CrmData()->GetValue(QStringLiteral("EndTime")).left(5), "10:30");

    c.Form->WeekCalendar->ScrollToRow(40);
    // A single cell at 23:30 on Friday ends at midnight, so the end date is the next day, 6 July.
    c.Mouse(QEvent::MouseButtonPress, c.CellPos(4, 47), Qt::LeftButton, Qt::LeftButton);
    c.Mouse(QEvent::MouseButtonRelease, c.CellPos(4, 47), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(c.Form->NewActivityValues(), (V{{"StartDate", "05.07.2019"}, {"EndDate", "06.07.2019"},
                                              {"StartTime", "23:30"}, {"EndTime", "00:00"}}));
}

} // namespace

namespace {

// The demo's own week, as a new user sees it: the current week opens.
TEST(CalendarForm, DemoOpensTheCurrentWeek)
{
    // Unlike CalendarSession, this one seeds no week and chooses none. The form loads when shown,
    // and WaitForRequests waits for that first load.
    FormSession s;
    s.S.Api.UserFullName = QStringLiteral("Administrátor Systému");
    TCalendarForm form;
    form.ShowMessage = [](const QString&) {};
    form.resize(1000, 700);
    form.show();
    ASSERT_TRUE(WaitForRequests(&form));
    const QDate today = QDate::currentDate();
    // Monday of the current week: a Wednesday has dayOfWeek 3, so addDays(1 - 3) goes back two
    // days.
    EXPECT_EQ(form.StartDate, QDateTime(today.addDays(1 - today.dayOfWeek()), QTime(0, 0)));
    EXPECT_EQ(form.WeekLabel->text(), QString::number(form.StartDate.date().weekNumber()) + ".Týždeň");
    TWeekCalendar* cal = form.WeekCalendar;
    auto find = [&](const QString& Title) -> const TCalendarItem* {
        for (int i = 0; i < cal->ItemCount(); ++i)
            if (cal->Item(i)->Title == Title)
                return cal->Item(i);
        return nullptr;
    };
    // The three overlapping Tuesday items share the column at half width.
    const TCalendarItem* a = find("Porada obchodu");
    const TCalendarItem* c = find("Školenie CRM");
    ASSERT_TRUE(a && c);
    cal->Layout();
    // Both Tuesday items are expected on floor 0 of a single floor, in column 1.
    EXPECT_EQ(a->Floor, 0);
    EXPECT_EQ(c->Floor, 0);
    EXPECT_EQ(a->FloorsCount, 1);
    EXPECT_EQ(a->ColIndex, 1);
    EXPECT_TRUE(find("Reklamácia monitora") && find("Reklamácia monitora")->DecorationColor.isValid());
    EXPECT_TRUE(find("Inventúra skladu"));
    EXPECT_FALSE(find("Telefonát o faktúre"));
    EXPECT_FALSE(find("Obhliadka pobočky")); // novak's, not chosen
    EXPECT_TRUE(find("JN : Dovolenka"));
    EXPECT_EQ(cal->ColumnColor(2).name(), "#ffdff5"); // the Wednesday holiday
}

} // namespace
