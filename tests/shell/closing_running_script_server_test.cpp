// Closing a window whose script runs, as a user does: the script of a
// company form (a button, a menu item, its events, a field's change, a grid
// of the form), of the action editor, of the calendar or of a report's
// dialog page runs endlessly; once
// the program shows that it runs, the user closes the window by its title
// bar. The script stops, the window closes once its handler has returned,
// each message box stands alone, "Uložiť zmeny?" comes at most once, and
// nothing typed meanwhile is lost. Closing the main window stops every
// script and ends the program.
//
// The message boxes are the program's own, answered by a user who reads
// them: their modal loops run as they do on a desktop.

#include "forms/FormSession.h"

#include "calendar/CalendarForm.h"
#include "calendar/WeekCalendar.h"
#include "core/CrmEdit.h"
#include "designers/CodeEditor.h"
#include "designers/ActionEditor.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmToolBar.h"
#include "report/runner/PrintForm.h"
#include "report/view/ReportPreview.h"
#include "script/Supervision.h"
#include "script/host/ScriptWatch.h"
#include "shell/FormMain.h"
#include "shell/Quit.h"
#include "shell/Startup.h"
#include "support/WaitForRequests.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <utility>

namespace {

// Stands in front of the screen: answers every message box as it comes
// (OK, and "Uložiť zmeny?" with SaveAnswer), notes how many stood open at
// one time, and acts once when the program shows that a script runs.
class TUser : public QObject {
public:
    QStringList Boxes;
    int MostOpenAtOnce = 0;
    QMessageBox::StandardButton SaveAnswer = QMessageBox::No;
    std::function<void()> WhenAScriptRuns;

    TUser() { startTimer(15); }

protected:
    void timerEvent(QTimerEvent*) override
    {
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            open += qobject_cast<QMessageBox*>(w) && w->isVisible() ? 1 : 0;
        MostOpenAtOnce = std::max(MostOpenAtOnce, open);
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box->isVisible()) {
            Boxes << box->text();
            QAbstractButton* answer = box->text() == QStringLiteral("Uložiť zmeny?") ? box->button(SaveAnswer)
                                                                                     : box->button(QMessageBox::Ok);
            (answer ? answer : box->defaultButton())->click();
            return;
        }
        if (WhenAScriptRuns && ScriptWatchWindow())
            std::exchange(WhenAScriptRuns, {})();
    }
};

// Calls Act when a widget of that name is shown.
class TOnShow : public QObject {
public:
    TOnShow(QString Name, std::function<void()> Act) : FName(std::move(Name)), FAct(std::move(Act))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show && Object->objectName() == FName)
            FAct();
        return false;
    }

private:
    QString FName;
    std::function<void()> FAct;
};

// The title bar's close button: the window system asks the window to close.
void CloseByTitleBar(QWidget* Window)
{
    ASSERT_TRUE(Window && Window->windowHandle());
    Window->windowHandle()->close();
}

// The program as it starts: every hook installed, the real message boxes.
struct Program : FormSession {
    Program()
    {
        InstallProgramHooks(&Data);
        TScriptServices Services = ScriptServices();
        Services.Message = nullptr; // the host's own modal message box
        RealBoxes = std::make_unique<TScopedScriptServices>(Services);
    }
    // An endless loop before a line of the company form's script.
    void LoopBefore(const QString& Line)
    {
        S.Sql(QStringLiteral("UPDATE sys_forms SET form_code = REPLACE(form_code, '%1', 'while True do ; %1') "
                             "WHERE name = 'crm_company'")
                  .arg(QString(Line).replace(u'\'', QStringLiteral("''"))));
    }
    void LoopingAction(const QString& Name, const QString& Before = QString())
    {
        S.Sql(QStringLiteral("UPDATE sys_actions SET script = '%1' WHERE name = '%2'")
                  .arg(QStringLiteral("var I: Integer; begin %1 while True do I := I + 1; end.").arg(Before)
                           .replace(u'\'', QStringLiteral("''")),
                       Name));
    }
    std::unique_ptr<TScopedScriptServices> RealBoxes;
};

const QString kCompany = QStringLiteral("C0000000-0000-4000-8000-000000000001");

TCrmFlatButton* TopButton(TAppForm* Form, const QString& Caption)
{
    for (TCrmFlatButton* b : Form->Built().TopButtons)
        if (b->Caption() == Caption)
            return b;
    return nullptr;
}

TCrmEdit* Edit(TAppForm* Form, const QString& Name)
{
    for (TCrmEdit* e : Form->Built().Edits)
        if (e->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return e;
    return nullptr;
}

void TypeInto(TCrmEdit* Edit, const QString& Text)
{
    auto* line = Edit->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    line->setFocus();
    QTest::keyClicks(line, Text);
}

bool StoppedMessage(const QStringList& Boxes, const QString& Script)
{
    for (const QString& b : Boxes)
        if (b.startsWith(QStringLiteral("Skript %1 bol zastavený").arg(Script)))
            return true;
    return false;
}

} // namespace

TEST(ClosingARunningScript, EveryWayAFormRunsOneClosesOnceItHasStopped)
{
    struct Case {
        const char* name;
        const char* script; // named in the stop message
        std::function<void(Program&)> prepare;
        // Opens the form (or finds it open) and starts the script.
        std::function<QPointer<TAppForm>(Program&)> start;
        bool asksToSave;
    };
    const auto openCompany = [](Program&) { return QPointer<TAppForm>(OpenRecordForm("crm_company", {}, {}, {}, kCompany)); };
    const Case cases[] = {
        {"button", "COMPANY.MARKVIP",
         [](Program& p) { p.LoopingAction(QStringLiteral("COMPANY.MARKVIP"), QStringLiteral("form.SetValue('street', 'Nová 1');")); },
         [&](Program& p) {
             QPointer<TAppForm> f = openCompany(p);
             EXPECT_TRUE(QTest::qWaitFor([&] { return f && f->FormStatus == afsOpen; }, 20000));
             TCrmFlatButton* vip = TopButton(f, QStringLiteral("Označiť VIP"));
             EXPECT_TRUE(vip);
             if (vip)
                 QTest::mouseClick(vip, Qt::LeftButton, {}, vip->rect().center());
             return f;
         },
         true},
        {"menu item", "COMPANY.CONTACTSTONOTE",
         [](Program& p) { p.LoopingAction(QStringLiteral("COMPANY.CONTACTSTONOTE")); },
         [&](Program& p) {
             QPointer<TAppForm> f = openCompany(p);
             EXPECT_TRUE(QTest::qWaitFor([&] { return f && f->FormStatus == afsOpen; }, 20000));
             EXPECT_FALSE(f->Built().MenuItems.empty());
             if (!f->Built().MenuItems.empty())
                 f->Built().MenuItems.front()->trigger();
             return f;
         },
         false},
        {"NEW", "crm_company",
         [](Program& p) { p.LoopBefore(QStringLiteral("form.SetValue('country', 'Slovensko');")); },
         [](Program&) { return QPointer<TAppForm>(OpenRecordForm("crm_company", {}, {}, {}, {})); }, false},
        {"opening (UPDATECAPTION)", "crm_company",
         [](Program& p) { p.LoopBefore(QStringLiteral("if form.GetValue('name') <> '' then")); }, openCompany, false},
        {"save (BEFORESAVE)", "crm_company",
         [](Program& p) { p.LoopBefore(QStringLiteral("form.SetValue('name', Trim(form.GetValue('name')));")); },
         [&](Program& p) {
             QPointer<TAppForm> f = openCompany(p);
             EXPECT_TRUE(QTest::qWaitFor([&] { return f && f->FormStatus == afsOpen; }, 20000));
             TypeInto(Edit(f, QStringLiteral("street")), QStringLiteral(" 5"));
             QTest::keyClick(f, Qt::Key_S, Qt::ControlModifier);
             return f;
         },
         // The save goes on once its hook has stopped: nothing is left to ask.
         false},
        {"field change", "crm_company",
         [](Program& p) { p.LoopBefore(QStringLiteral("form.SetValue('c_work_city', '');")); },
         [&](Program& p) {
             QPointer<TAppForm> f = openCompany(p);
             EXPECT_TRUE(QTest::qWaitFor([&] { return f && f->FormStatus == afsOpen; }, 20000));
             TypeInto(Edit(f, QStringLiteral("city")), QStringLiteral("x"));
             return f;
         },
         true},
        {"grid of the form", "CONTACTS.COUNT",
         [](Program& p) { p.LoopingAction(QStringLiteral("CONTACTS.COUNT")); },
         [&](Program& p) {
             QPointer<TAppForm> f = openCompany(p);
             EXPECT_TRUE(QTest::qWaitFor([&] { return f && f->FormStatus == afsOpen; }, 20000));
             TCrmToolButton* count = nullptr;
             for (IFormGrid* g : f->Grids())
                 if (auto* grid = qobject_cast<TCrmGrid*>(g->Widget()); grid && grid->ToolBar())
                     for (TCrmToolButton* b : grid->ToolBar()->Buttons())
                         if (b->ActionName().compare(QStringLiteral("contacts.count"), Qt::CaseInsensitive) == 0)
                             count = b;
             EXPECT_TRUE(count);
             if (count)
                 emit count->OnClick();
             return f;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Program p;
        c.prepare(p);
        TUser user;
        user.WhenAScriptRuns = [] {
            ASSERT_EQ(OpenForms().size(), 1);
            CloseByTitleBar(OpenForms().front());
        };
        const QPointer<TAppForm> form = c.start(p);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form; }, 30000)) << "the form stayed open";
        EXPECT_TRUE(StoppedMessage(user.Boxes, QString::fromUtf8(c.script))) << user.Boxes.join(u'|').toStdString();
        EXPECT_EQ(user.MostOpenAtOnce, 1) << user.Boxes.join(u'|').toStdString();
        EXPECT_EQ(user.Boxes.count(QStringLiteral("Uložiť zmeny?")), c.asksToSave ? 1 : 0)
            << user.Boxes.join(u'|').toStdString();
    }
}

TEST(ClosingARunningScript, TheActionEditorsRunStopsAndTheEditorAsksOnce)
{
    Program p;
    p.S.Api.IsAdmin = true;
    QPointer<TActionEditor> editor = ShowActionEditor();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(WaitForRequests(editor));
    // A stored action, opened and its text changed (not saved yet).
    QTreeWidgetItem* action = nullptr;
    for (int i = 0; i < editor->Tree()->topLevelItemCount(); ++i)
        if (editor->Tree()->topLevelItem(i)->text(0) == QStringLiteral("COMPANY.MARKVIP"))
            action = editor->Tree()->topLevelItem(i);
    ASSERT_TRUE(action);
    editor->Tree()->setCurrentItem(action);
    editor->TreeDblClick();
    editor->ScriptEdit()->SetText(QStringLiteral("var I: Integer;\nbegin\n  while True do I := I + 1;\nend."));
    TCrmFlatButton* run = nullptr;
    for (TCrmFlatButton* b : editor->findChildren<TCrmFlatButton*>())
        if (b->Caption() == QStringLiteral("RUN"))
            run = b;
    ASSERT_TRUE(run);
    TUser user;
    user.WhenAScriptRuns = [&] { CloseByTitleBar(editor); };
    QTest::mouseClick(run, Qt::LeftButton, {}, run->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !editor; }, 30000)) << "the editor stayed open";
    EXPECT_EQ(user.MostOpenAtOnce, 1) << user.Boxes.join(u'|').toStdString();
    EXPECT_EQ(user.Boxes.count(QStringLiteral("Uložiť zmeny?")), 1) << user.Boxes.join(u'|').toStdString();
}

TEST(ClosingARunningScript, TheCalendarsActionStopsAndTheCalendarCloses)
{
    Program p;
    // Monday of the week the calendar opens on.
    const QDate today = QDate::currentDate().addDays(1 - QDate::currentDate().dayOfWeek());
    p.S.Sql(QStringLiteral("INSERT INTO crm_activity (id, type_id, subject, owner_id, start_date, end_date, start_time, "
                           "end_time) VALUES ('K1', 'activity_type_task_id', 'Dnešná úloha', '%1', '%2', '%2', '10:00', "
                           "'11:00')")
                .arg(p.S.Api.UserID, today.toString(Qt::ISODate)));
    p.LoopingAction(QStringLiteral("Activity.Delete"));
    QPointer<TCalendarForm> calendar = new TCalendarForm;
    calendar->resize(1000, 700);
    calendar->show();
    calendar->ReloadCalendar();
    ASSERT_TRUE(WaitForRequests(calendar));
    TCalendarItem* item = nullptr;
    for (int i = 0; i < calendar->WeekCalendar->ItemCount(); ++i)
        if (calendar->WeekCalendar->Item(i)->ID == QStringLiteral("K1"))
            item = calendar->WeekCalendar->Item(i);
    ASSERT_TRUE(item);
    calendar->WeekCalendar->SetSelectedItem(item);
    TCrmToolButton* remove = nullptr;
    for (TCrmToolButton* b : calendar->ToolBar->Buttons())
        if (b->Caption() == QStringLiteral("Vymazať"))
            remove = b;
    ASSERT_TRUE(remove);
    TUser user;
    user.WhenAScriptRuns = [&] { CloseByTitleBar(calendar); };
    // Reached only when the button (and the window) outlived the click's
    // handler: a window freed under it stops the signal there.
    bool handlerReturned = false;
    QObject::connect(remove, &TCrmToolButton::OnClick, [&] { handlerReturned = true; });
    QTest::mouseClick(remove, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(handlerReturned);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calendar; }, 30000)) << "the calendar stayed open";
    EXPECT_TRUE(StoppedMessage(user.Boxes, QStringLiteral("Activity.Delete"))) << user.Boxes.join(u'|').toStdString();
    EXPECT_EQ(user.MostOpenAtOnce, 1) << user.Boxes.join(u'|').toStdString();
}

TEST(ClosingARunningScript, KeysTypedMeanwhileReachTheirWindowAfterwards)
{
    Program p;
    p.LoopingAction(QStringLiteral("COMPANY.MARKVIP"));
    // Another window with a text field: the main window's search.
    QWidget other;
    auto* search = new QLineEdit(&other);
    other.show();
    QPointer<TAppForm> form = OpenRecordForm("crm_company", {}, {}, {}, kCompany);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->FormStatus == afsOpen; }, 20000));
    TCrmFlatButton* vip = TopButton(form, QStringLiteral("Označiť VIP"));
    ASSERT_TRUE(vip);
    TUser user;
    user.WhenAScriptRuns = [&] {
        QTest::keyClicks(search, QStringLiteral("Hor"));
        // Then stops the script as the watch's button does.
        CloseByTitleBar(form);
    };
    QTest::mouseClick(vip, Qt::LeftButton, {}, vip->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form; }, 30000));
    QTest::qWait(50);
    EXPECT_EQ(search->text(), QStringLiteral("Hor"));
}

TEST(ClosingARunningScript, ClosingTheMainWindowStopsAFormsScriptAsksOnceAndEnds)
{
    Program p;
    p.LoopingAction(QStringLiteral("COMPANY.MARKVIP"), QStringLiteral("form.SetValue('street', 'Nová 1');"));
    QPointer<TFormMain> main = new TFormMain;
    main->show();
    bool ended = false;
    QuitWhenClosed(main, [&] { ended = true; });
    QPointer<TAppForm> form = OpenRecordForm("crm_company", {}, {}, {}, kCompany);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->FormStatus == afsOpen; }, 20000));
    TCrmFlatButton* vip = TopButton(form, QStringLiteral("Označiť VIP"));
    ASSERT_TRUE(vip);
    TUser user;
    user.WhenAScriptRuns = [&] { CloseByTitleBar(main); };
    QTest::mouseClick(vip, Qt::LeftButton, {}, vip->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 30000)) << user.Boxes.join(u'|').toStdString();
    EXPECT_FALSE(form);
    EXPECT_TRUE(StoppedMessage(user.Boxes, QStringLiteral("COMPANY.MARKVIP"))) << user.Boxes.join(u'|').toStdString();
    EXPECT_EQ(user.Boxes.count(QStringLiteral("Uložiť zmeny?")), 1) << user.Boxes.join(u'|').toStdString();
    EXPECT_EQ(user.MostOpenAtOnce, 1);
    delete main.data();
}

// A report's dialog page whose button keeps showing a message; the person
// closes the page by its title bar while the handler runs: once while a
// message shows (it has come again, the program offers to stop the
// script), once between two messages while the script watch keeps the
// windows painting. The handler stops (no message after the close), the
// page goes once the handler has unwound, and the report is not prepared:
// the button's OK does not count after the close.
TEST(ClosingARunningScript, AReportsDialogPageStopsItsHandlerThenCloses)
{
    Program p;
    QFile file(p.S.Api.AppDBPath(QStringLiteral("Reports")) + QStringLiteral("asking.fr3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15" ScriptLanguage="PascalScript" ScriptText.Text="procedure GoClick(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  while True do ShowMessage('Ešte raz');&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxDialogPage Name="Ask" Caption="Výber" ClientWidth="280" ClientHeight="120">
    <TfrxButtonControl Name="Go" Left="100" Top="80" Width="75" Height="25" Caption="OK" ModalResult="1" OnClick="GoClick"/>
  </TfrxDialogPage>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="M" Height="20" Top="20" DataSetName="Company">
      <TfrxMemoView Name="N" Left="0" Top="0" Width="300" Height="20" Text="[Company.&#34;name&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)");
    file.close();
    p.S.Sql(QStringLiteral("INSERT INTO sys_print (id, id_name, name, filename, query_data) VALUES "
                           "('R0000000-0000-4000-8000-00000000C105', 'asking', 'Opýtaná', 'asking', "
                           "'<query name=\"Company\">SELECT name FROM crm_company ORDER BY name LIMIT 3</query>')"));
    const QString again = QStringLiteral("Ešte raz");
    const QString cancelled = QStringLiteral("Zostava nebola pripravená: jej dialóg bol zrušený.");
    for (const bool betweenMessages : {false, true}) {
        SCOPED_TRACE(betweenMessages ? "between two messages" : "while a message shows");
        TPrintForm report;
        ASSERT_TRUE(report.SetupReport(QStringLiteral("asking"), QString(), QString(), false));
        report.show();
        QStringList boxes;
        QPointer<QDialog> page;
        QPointer<QMessageBox> leftOpen; // the box shown when the page was closed
        bool clicked = false, freedUnderHandler = false, unstopped = false;
        int waitedForStop = 0, boxesAtClose = -1;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->isVisible()) {
                // The stop is to close it; one the stop never reached is
                // answered after a while, so that the test ends either way.
                if (box == leftOpen && ++waitedForStop < 400)
                    return;
                if (box == leftOpen)
                    unstopped = true;
                boxes << box->text();
                auto* stop = box->findChild<QPushButton*>(QStringLiteral("ScriptStopButton"));
                if (!betweenMessages && stop && page && !leftOpen) {
                    leftOpen = box;
                    boxesAtClose = int(boxes.size());
                    CloseByTitleBar(page);
                    return;
                }
                if (stop && boxes.size() > 2000) {
                    stop->click(); // the close did nothing: end the loop all the same
                    return;
                }
                for (QAbstractButton* b : box->buttons())
                    if (box->buttonRole(b) == QMessageBox::AcceptRole) {
                        b->click();
                        break;
                    }
                return;
            }
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog || dialog->objectName() != u"Ask" || clicked)
                return;
            page = dialog;
            QObject::connect(dialog, &QObject::destroyed,
                             [&] { freedUnderHandler = freedUnderHandler || borvik::script::currentScriptRun(); });
            clicked = true;
            // Posted: the handler's message loops must not run inside this tick.
            QTimer::singleShot(0, dialog, [dialog] {
                auto* go = dialog->findChild<QPushButton*>(QStringLiteral("Go"));
                QTest::mouseClick(go, Qt::LeftButton, {}, go->rect().center());
            });
        });
        // The watch comes between two messages, and the windows it keeps
        // painting take the close then.
        TOnShow watchShown(QStringLiteral("ScriptWatch"), [&] {
            if (betweenMessages && page && boxesAtClose < 0)
                QTimer::singleShot(0, page.data(), [&] {
                    boxesAtClose = int(boxes.size());
                    CloseByTitleBar(page);
                });
        });
        user.start(15);
        report.ViewReportButtonClick();
        ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.contains(cancelled) || boxes.size() > 2002; }, 60000))
            << boxes.size();
        user.stop();
        EXPECT_TRUE(clicked);
        EXPECT_FALSE(unstopped) << "closing the page did not stop its handler";
        ASSERT_GT(boxesAtClose, 0);
        EXPECT_EQ(boxes.mid(boxesAtClose), QStringList{cancelled}) << "a message after the close";
        EXPECT_TRUE(boxes.contains(cancelled)) << boxes.mid(boxesAtClose).join(u'|').toStdString();
        EXPECT_FALSE(page);
        EXPECT_FALSE(freedUnderHandler);
        EXPECT_EQ(report.Preview()->pageCount(), 0);
    }
}
