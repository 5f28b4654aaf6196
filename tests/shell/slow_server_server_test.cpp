// A slow server (every answer late) as a user meets it: a company form's
// menu action keeps the windows painting while its queries wait, says that
// it waits, takes no click meanwhile and keeps what is typed; a script that
// waits long can be stopped from the watch in the middle of its wait;
// quitting with unsaved changes asks on the form itself, in front of the
// main window.

#include "forms/FormSession.h"

#include "core/CrmEdit.h"
#include "gui/CrmFlatButton.h"
#include "gui/ServerWait.h"
#include "script/host/ScriptWatch.h"
#include "shell/FormMain.h"
#include "shell/Startup.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kCompany = QStringLiteral("C0000000-0000-4000-8000-000000000001");

borvik::test::Fault Late(int Ms, int Count, const QString& Endpoint = {})
{
    borvik::test::Fault f;
    f.endpoint = Endpoint;
    f.delayMs = Ms;
    f.count = Count;
    return f;
}

} // namespace

TEST(SlowServer, AFormsActionKeepsTheWindowsPaintingAndSaysItWaits)
{
    FormSession s;
    InstallProgramHooks(&s.Data);
    QPointer<TAppForm> form = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, kCompany);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->FormStatus == afsOpen; }, 20000));
    ASSERT_FALSE(form->Built().MenuItems.empty());
    QAction* toNote = form->Built().MenuItems.front(); // "Ďalšie › Kontakty do poznámky"

    // Another window: a button and the search field of the main window.
    QWidget other;
    auto* button = new QPushButton(QStringLiteral("Obnoviť"), &other);
    auto* search = new QLineEdit(&other);
    search->move(0, 40);
    other.show();
    int clicked = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicked; });

    // The user works in the form.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Every answer of the action comes late.
    s.S.setFault(Late(700, 20));
    int ticks = 0;
    bool panelSeen = false, busyCursor = false, tried = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        ++ticks;
        if (QWidget* panel = ServerWaitPanel()) {
            panelSeen = panelSeen || panel->window() == form.data();
            busyCursor = busyCursor
                         || (QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::BusyCursor);
            if (!tried) {
                tried = true;
                QTest::mouseClick(button, Qt::LeftButton);
                QTest::keyClicks(search, QStringLiteral("Mar"));
            }
        }
    });
    watch.start(20);
    toNote->trigger();
    watch.stop();
    s.S.setFault(borvik::test::Fault{});

    EXPECT_GT(ticks, 20) << "the GUI thread stood still while the server was slow";
    EXPECT_TRUE(panelSeen) << "the form did not say that it waits";
    EXPECT_TRUE(busyCursor);
    EXPECT_EQ(ServerWaitPanel(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(clicked, 0) << "a click went through in the middle of the action";
    QTest::qWait(50);
    EXPECT_EQ(search->text(), QStringLiteral("Mar")) << "what was typed meanwhile is lost";
    // The action did its work: the note holds the contacts.
    EXPECT_FALSE(s.Row(QStringLiteral("SELECT note FROM crm_company WHERE id = '%1'").arg(kCompany))["note"]
                     .toString()
                     .isEmpty());
}

// Every query of the script is answered 3 s late. While the first one waits,
// the watch shows the script; its "Zastaviť" is clicked: the query's
// transfer ends at once, the script stops there with its message and
// nothing after it reaches the server (neither the next queries nor the
// write).
TEST(SlowServer, TheWatchStopsAScriptInTheMiddleOfItsQuery)
{
    FormSession s;
    InstallProgramHooks(&s.Data);
    s.S.Sql(QStringLiteral(
                "UPDATE sys_actions SET script = 'var Q: TCrmDataSet; I: Integer; begin Q := TCrmDataSet.Create; "
                "for I := 1 to 3 do Q.Query(''SELECT COUNT(*) AS pomaly FROM crm_company''); "
                "ExecSQL(''UPDATE crm_company SET note = po dopytoch WHERE id = %1''); end.' "
                "WHERE name = 'COMPANY.MARKVIP'")
                .arg(kCompany));
    const QString noteBefore =
        s.Row(QStringLiteral("SELECT IFNULL(note, '') AS note FROM crm_company WHERE id = '%1'").arg(kCompany))["note"].toString();
    QPointer<TAppForm> form = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, kCompany);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->FormStatus == afsOpen; }, 20000));
    TCrmFlatButton* vip = nullptr;
    for (TCrmFlatButton* b : form->Built().TopButtons)
        if (b->Caption() == QStringLiteral("Označiť VIP"))
            vip = b;
    ASSERT_TRUE(vip);

    s.S.ClearLog();
    s.S.setFault(Late(3000, 10, QStringLiteral("querysql/")));
    bool stopClicked = false, waitShown = false;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* watch = ScriptWatchWindow();
        if (!watch || stopClicked || s.QueriesWith(QStringLiteral("pomaly")) == 0)
            return;
        waitShown = ServerWaitPanel() != nullptr;
        auto* stop = watch->findChild<QPushButton*>(QStringLiteral("ScriptStop"));
        ASSERT_TRUE(stop);
        stopClicked = true;
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    user.start(20);
    QTest::mouseClick(vip, Qt::LeftButton, {}, vip->rect().center());
    user.stop();
    s.S.setFault(borvik::test::Fault{});

    EXPECT_TRUE(stopClicked) << "the watch never showed while the script waited";
    EXPECT_TRUE(waitShown) << "the form did not say that it waits";
    EXPECT_EQ(s.QueriesWith(QStringLiteral("pomaly")), 1) << "the script went on after its stop";
    EXPECT_TRUE(s.S.Statements(QStringLiteral("execsql/")).isEmpty());
    EXPECT_EQ(
        s.Row(QStringLiteral("SELECT IFNULL(note, '') AS note FROM crm_company WHERE id = '%1'").arg(kCompany))["note"].toString(),
        noteBefore);
    bool said = false;
    for (const QString& m : s.Messages)
        said = said || m.startsWith(QStringLiteral("Skript COMPANY.MARKVIP bol zastavený na riadku 1"));
    EXPECT_TRUE(said) << s.Messages.join(u'|').toStdString();
    EXPECT_EQ(ScriptWatchWindow(), nullptr);
    EXPECT_EQ(ServerWaitPanel(), nullptr);
}

TEST(SlowServer, QuittingAsksOnTheChangedFormInFrontOfTheMainWindow)
{
    FormSession s;
    InstallProgramHooks(&s.Data);
    QPointer<TAppForm> form = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, kCompany);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form && form->FormStatus == afsOpen; }, 20000));
    form->findChild<TCrmEdit*>(QStringLiteral("street"))->SetText(QStringLiteral("Ulica pri odchode 1"));
    TFormMain main;
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    QWidget* inFront = nullptr;
    const QWidget* const theForm = form.data(); // gone once it has closed
    s.Recorder.Answers = {TScriptAnswer::Yes};
    s.Recorder.WhileAsked = [&] {
        // As the question's box waits for the answer, the window system
        // has done what it was asked.
        QTest::qWait(100);
        inFront = QApplication::activeWindow();
    };
    s.S.setFault(Late(300, 5));
    main.close();
    Pump(50);
    EXPECT_EQ(s.Messages.count(QStringLiteral("Uložiť zmeny?")), 1);
    EXPECT_EQ(inFront, theForm) << "the question came behind the main window";
    EXPECT_EQ(s.Row(QStringLiteral("SELECT street FROM crm_company WHERE id = '%1'").arg(kCompany))["street"].toString(),
              QStringLiteral("Ulica pri odchode 1"));
}
