// A slow server (every answer late) as a user meets it: a company form's
// menu action keeps the windows painting while its queries wait, says that
// it waits, takes no click meanwhile and keeps what is typed; quitting with
// unsaved changes asks on the form itself, in front of the main window.

#include "forms/FormSession.h"

#include "core/CrmEdit.h"
#include "gui/ServerWait.h"
#include "shell/FormMain.h"
#include "shell/Startup.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

const QString kCompany = QStringLiteral("C0000000-0000-4000-8000-000000000001");

borvik::test::Fault Late(int Ms, int Count)
{
    borvik::test::Fault f;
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
    QAction* toNote = form->Built().MenuItems.front();  // "Ďalšie › Kontakty do poznámky"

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
    const QWidget* const theForm = form.data();  // gone once it has closed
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
