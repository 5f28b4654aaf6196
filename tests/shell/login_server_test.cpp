// The session start against the test server: identification, the three loads
// on one connection, history and desktop settings, and what a failed or
// special login leaves behind.

#include "ShellSession.h"

#include "api/DesktopSettings.h"
#include "core/CrmSelector.h"
#include "logic/CrmRecordList.h"
#include "shell/LoginSession.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QJsonArray>

namespace {

using borvik::test::Fault;
using borvik::test::LoggedRequest;

// Shown before any translation can be read: the client's own Slovak.
const QString WrongLogin = QString::fromUtf8("Prihlásenie zlyhalo, nesprávne meno alebo heslo.");

QJsonObject readJson(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QString endpoint(const LoggedRequest& r)
{
    return r.path.section('/', 3); // "/<db>/api/<endpoint>"
}

class LoginWindow : public ShellSession {};

TEST_F(LoginWindow, GoodLoginLoadsOnOneConnectionAndStartsTheSession)
{
    // Desktop settings saved by an earlier session are read at login.
    {
        CrmApi->SetDatabase(Db);
        TDesktopSettings saved;
        saved.UpdateForm("crm_company", QRect(10, 0, 500, 400));
        QDir().mkpath(QFileInfo(CrmApi->DesktopSettingsFileName()).absolutePath());
        ASSERT_EQ(saved.SaveToFile(CrmApi->DesktopSettingsFileName()), "");
        CrmApi->SetDatabase(QString());
    }
    LogIn(Db, "novak", "novak");

    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_EQ(Main->windowTitle(), "Borvik Demo s.r.o. - CRM Borvik");
    // Qt's own texts and month names follow the language chosen at login.
    EXPECT_EQ(QLocale().language(), QLocale::Slovak);
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "&Yes").remove(u'&'), QString::fromUtf8("Áno"));
    EXPECT_TRUE(Main->isVisible());
    EXPECT_TRUE(Main->SessionStarted);
    EXPECT_EQ(CrmCore->UserName, "Ján Novák");
    EXPECT_EQ(CrmApi->ApiURL(), TestServer::apiUrl(Db));
    EXPECT_GT(CrmRecordList->Count(), 0);
    EXPECT_GT(DataForm->Selector()->SelectorCount(), 0);
    ASSERT_GE(CrmApi->GridCount(), 2);
    EXPECT_EQ(CrmApi->GetGrid(CrmApi->GridCount() - 1)->BaseName, "Grids");
    EXPECT_EQ(CrmApi->GetGrid(CrmApi->GridCount() - 2)->BaseName, "Forms");
    EXPECT_FALSE(Main->WorkplaceXML.isEmpty());
    EXPECT_EQ(Login->ImgDone, 2);

    const QJsonObject history = readJson(HistoryFile());
    EXPECT_EQ(history.value("lastServer").toString(), Db);
    EXPECT_EQ(history.value("lastUserName").toString(), "novak");
    EXPECT_EQ(history.value("activeLanguageID").toInt(), 1);
    EXPECT_EQ(history.value("recentServers").toArray().size(), 1);
    ASSERT_EQ(CrmApi->DesktopSettings()->Count(), 1);
    EXPECT_EQ(CrmApi->DesktopSettings()->Item(0)->Width, 500);

    // The rights list is in: the first window that tests a right asks the
    // server nothing on the GUI thread.
    EXPECT_TRUE(CrmApi->ACLLoaded());
    EXPECT_TRUE(CrmApi->ACLHaveAccess(QStringLiteral("company.view")));

    const QList<LoggedRequest> log = TestServer::requests(Db);
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(endpoint(log[0]), "getuserinfo/");
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ(endpoint(log[i]), "querysql/");
    // The translations of the source language too: it has rows of its own.
    EXPECT_TRUE(log[1].body.contains("FROM crm_lang_text WHERE language_id=1"));
    EXPECT_TRUE(log[2].body.contains("sys_record_type"));
    EXPECT_TRUE(log[3].body.contains("sys_list"));
    EXPECT_TRUE(log[4].body.contains("sys_grids g INNER JOIN sys_acl"));
    EXPECT_TRUE(log[5].body.contains("FROM crm_acl_roles_users"));
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(log[i].peer, log[1].peer);

    QCoreApplication::processEvents(); // the window frees itself
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Login.isNull());
}

TEST_F(LoginWindow, AFailedLoginSpeaksTheChosenLanguage)
{
    // Slovenský, Česky, Deutsch, Magyar, English: nothing can be read from
    // the server with a wrong password.
    const char* const Said[] = {
        "Prihlásenie zlyhalo, nesprávne meno alebo heslo.", "Přihlášení selhalo, nesprávné jméno nebo heslo.",
        "Anmeldung fehlgeschlagen, falscher Benutzername oder falsches Passwort.",
        "Sikertelen bejelentkezés, hibás felhasználónév vagy jelszó.", "Can't logon, wrong user name or password."};
    for (int Language = 0; Language < 5; ++Language) {
        SCOPED_TRACE(Language);
        Messages.clear();
        LogIn(Db, "novak", "wrong", Language);
        EXPECT_EQ(Messages, QStringList{QString::fromUtf8(Said[Language])});
    }
}

TEST_F(LoginWindow, WrongPasswordSavesNothingAndLeavesTheWindowReady)
{
    LogIn(Db, "novak", "wrong");
    EXPECT_EQ(Messages, QStringList{WrongLogin});
    ASSERT_FALSE(Login.isNull());
    EXPECT_TRUE(Login->LoginButton->isEnabled());
    EXPECT_EQ(Login->focusWidget(), Login->PasswordEdit);
    EXPECT_EQ(Login->PasswordEdit->displayText(), QStringLiteral("*****")); // "wrong", masked with "*"
    EXPECT_FALSE(Main->isVisible());
    EXPECT_FALSE(QFile::exists(HistoryFile()));
    EXPECT_EQ(CrmApi->GridCount(), 0);
    // Only the identification (and its second try) went out.
    for (const LoggedRequest& r : TestServer::requests(Db))
        EXPECT_EQ(endpoint(r), "getuserinfo/");

    // The same window logs in on the next try.
    Messages.clear();
    Login->PasswordEdit->setText("novak");
    Login->LoginButtonClick();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_TRUE(Main->isVisible());
}

TEST_F(LoginWindow, FirstHostAnswering404TriesTheFallbackHostOnce)
{
    qputenv("BORVIK_API_HOST", ("localhost:" + TestServer::host().section(':', 1)).toLocal8Bit());
    Fault f;
    f.endpoint = "getuserinfo/";
    f.status = 404;
    TestServer::setFault(Db, f);
    LogIn(Db, "novak", "novak");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_EQ(CrmApi->ApiURL(), TestServer::apiUrl(Db)); // the fallback's URL stays
    const QList<LoggedRequest> log = TestServer::requests(Db);
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(endpoint(log[0]), "getuserinfo/");
    EXPECT_TRUE(log[0].headers.value("host").startsWith("localhost")) << log[0].headers.value("host").toStdString();
    EXPECT_EQ(endpoint(log[1]), "getuserinfo/");
    EXPECT_TRUE(log[1].headers.value("host").startsWith("127.0.0.1"));
}

TEST_F(LoginWindow, ShiftHeldKeepsHistoryAndDesktopSettingsUntouched)
{
    Modifiers = Qt::ShiftModifier;
    LogIn(Db, "novak", "novak");
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_TRUE(Main->IgnoreSettings);
    EXPECT_TRUE(Main->isVisible());
    EXPECT_FALSE(QFile::exists(HistoryFile()));
    Main->close();
    EXPECT_FALSE(QFile::exists(CrmApi->DesktopSettingsFileName()));
}

TEST_F(LoginWindow, ClosingTheMainWindowWritesTheDesktopSettingsWhereTheLoginReadsThem)
{
    LogIn(Db, "novak", "novak");
    CrmApi->DesktopSettings()->UpdateForm("crm_contact", QRect(0, 0, 640, 480));
    Main->close();
    TDesktopSettings back;
    ASSERT_TRUE(back.LoadFromFile(CrmApi->DesktopSettingsFileName()));
    ASSERT_EQ(back.Count(), 1);
    EXPECT_EQ(back.Item(0)->Width, 640);
}

TEST_F(LoginWindow, LanguageEntriesSetInterfaceLanguages1To5)
{
    for (int entry = 0; entry < 5; ++entry) {
        SCOPED_TRACE(entry);
        CrmApi->SetActiveLanguageID(1);
        Main->SessionStarted = false;
        NewLoginForm();
        TestServer::clearRequests(Db);
        LogIn(Db, "novak", "novak", entry);
        EXPECT_EQ(CrmApi->ActiveLanguageID(), entry + 1);
        EXPECT_EQ(readJson(HistoryFile()).value("activeLanguageID").toInt(), entry + 1);
        // Every language reads its rows, Slovak too (its English source texts).
        int translations = 0;
        for (const LoggedRequest& r : TestServer::requests(Db))
            translations += r.body.contains(QStringLiteral("crm_lang_text WHERE language_id=%1").arg(entry + 1).toUtf8());
        EXPECT_EQ(translations, 1);
    }
    // The record languages are registered once, in their own numbering.
    ASSERT_EQ(CrmApi->LanguageCount(), 4);
    EXPECT_EQ(CrmApi->GetLanguage(1)->LangID, "5");
    EXPECT_EQ(CrmApi->GetLanguage(1)->LangName, "Czech");
}

TEST_F(LoginWindow, BlanksAndCaseOfTheServerTextAreDropped)
{
    // The database as typed with blanks around and inside, in upper case.
    QString typed = " " + Db.toUpper();
    typed.insert(3, "  ");
    typed += " ";
    LogIn(typed, "novak", "novak");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_EQ(CrmApi->Database(), Db);
    EXPECT_EQ(CrmApi->ApiURL(), TestServer::apiUrl(Db));
    // The history keeps the text as typed.
    EXPECT_EQ(readJson(HistoryFile()).value("lastServer").toString(), typed);
    EXPECT_EQ(DatabaseName(" My Base "), "mybase");
}

TEST_F(LoginWindow, TypedCharactersCannotChangeTheUrlStructure)
{
    LogIn(Db + "/../x?y#z", "novak", "novak");
    EXPECT_EQ(Messages, QStringList{WrongLogin});
    const QString url = CrmApi->ApiURL();
    EXPECT_TRUE(url.endsWith("/api/")) << url.toStdString();
    EXPECT_FALSE(url.contains("?") || url.contains("#") || url.contains("/../")) << url.toStdString();
}

TEST_F(LoginWindow, ServerAlreadyInTheHistoryIsNotAddedTwice)
{
    LogIn(Db, "novak", "novak");
    NewLoginForm(); // reads the history just written
    EXPECT_EQ(Login->ServerEdit->count(), 1);
    EXPECT_EQ(Login->ServerEdit->currentText(), Db);
    EXPECT_EQ(Login->UserEdit->text(), "novak");
    Main->SessionStarted = false;
    LogIn(Db.toUpper(), "novak", "novak");
    EXPECT_EQ(readJson(HistoryFile()).value("recentServers").toArray().size(), 1);
}

TEST_F(LoginWindow, FailedLoadAfterIdentificationIsShownAndTheButtonWorksAgain)
{
    Fault f;
    f.endpoint = "querysql/";
    f.drop = true;
    f.count = 2; // the translations and the record types: the message is the client's own Slovak
    TestServer::setFault(Db, f);
    LogIn(Db, "novak", "novak");
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_EQ(Messages[0], QString::fromUtf8("Zo servera sa nepodarilo načítať typy záznamov. Skúste to znova."));
    ASSERT_FALSE(Login.isNull());
    EXPECT_TRUE(Login->LoginButton->isEnabled());
    EXPECT_FALSE(Main->isVisible());
    EXPECT_FALSE(QFile::exists(HistoryFile()));

    Messages.clear();
    Login->LoginButtonClick();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_TRUE(Main->isVisible());
}

TEST_F(LoginWindow, EnterInAnyFieldLogsIn)
{
    Login->show();
    Login->ServerEdit->setEditText(Db);
    Login->UserEdit->setText("novak");
    Login->PasswordEdit->setText("wrong");
    QTest::keyClick(Login->PasswordEdit, Qt::Key_Return);
    EXPECT_EQ(Messages, QStringList{WrongLogin});

    Messages.clear();
    Login->PasswordEdit->setText("novak");
    QTest::keyClick(Login->ServerEdit->lineEdit(), Qt::Key_Enter);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_TRUE(Main->isVisible());
}

// A slow server must not freeze the window: the waits for the server run off
// the GUI thread, so its timers, painting and keys go on meanwhile.
TEST_F(LoginWindow, SlowServerLeavesTheWindowResponsive)
{
    // The first grid of a session queries too: the load of the record types
    // is slowed before any session has started.
    for (const char* slow : {"querysql/", "getuserinfo/"}) {
        SCOPED_TRACE(slow);
        if (!Login)
            NewLoginForm();
        Fault late;
        late.endpoint = slow;
        late.delayMs = 2000;
        TestServer::setFault(Db, late);
        bool ranDuringLogin = false;
        QTimer::singleShot(300, Login, [&] {
            ranDuringLogin = Login && Login->isVisible() && !Login->LoginButton->isEnabled();
            Login->repaint();
        });
        LogIn(Db, "novak", "novak");
        EXPECT_TRUE(ranDuringLogin);
        EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
        EXPECT_TRUE(Main->isVisible());
        Main->hide();
        Main->SessionStarted = false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(LoginWindow, EscapeWhileTheServerIsSlowEndsTheLogin)
{
    Main->show(); // stands for the hidden main window being alive
    TestServer::setFault(Db, borvik::test::dropOn("querysql/", 5000));
    QTimer::singleShot(300, Login, [&] { QTest::keyClick(Login->PasswordEdit, Qt::Key_Escape); });
    QElapsedTimer clock;
    clock.start();
    LogIn(Db, "novak", "novak");
    // The request was stopped, not waited out.
    EXPECT_LT(clock.elapsed(), 4000);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Login.isNull());
    EXPECT_FALSE(Main->isVisible());
    EXPECT_FALSE(Main->SessionStarted);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
}

TEST_F(LoginWindow, CancelAndEscapeCloseBothWindows)
{
    Login->show();
    Main->show(); // stands for the hidden main window being alive
    Login->CancelButtonClick();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Login.isNull());
    EXPECT_FALSE(Main->isVisible());

    NewLoginForm();
    Login->show();
    Main->show();
    QTest::keyClick(Login->PasswordEdit, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Login.isNull());
    EXPECT_FALSE(Main->isVisible());

    // Enter on the focused cancel button cancels; it does not log in.
    NewLoginForm();
    Login->show();
    Main->show();
    Login->ServerEdit->setEditText(Db);
    Login->UserEdit->setText("novak");
    Login->PasswordEdit->setText("novak");
    QTest::keyClick(Login->CancelButton, Qt::Key_Return);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Login.isNull());
    EXPECT_FALSE(Main->isVisible());
    EXPECT_FALSE(Main->SessionStarted);
}

} // namespace

// The program's own login window builds the main window only after it has
// painted; a click that comes first builds it then and logs in as before.
TEST_F(LoginWindow, AClickBeforeTheMainWindowIsBuiltBuildsItAndLogsIn)
{
    delete Login.data();
    delete Main.data();
    int Built = 0;
    Login = new TLoginForm([this, &Built] {
        ++Built;
        Main = new TFormMain;
        Main->ShowMessage = [this](const QString& text) { Messages << text; };
        return Main.data();
    });
    Login->ShowMessage = [this](const QString& text) { Messages << text; };
    Login->KeyboardModifiers = [this] { return Modifiers; };
    // Shown and clicked at once: no event has painted the window yet.
    LogIn(Db, "novak", "novak");

    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    EXPECT_EQ(Built, 1);
    ASSERT_TRUE(Main);
    EXPECT_TRUE(Main->isVisible());
    EXPECT_EQ(Main->windowTitle(), "Borvik Demo s.r.o. - CRM Borvik");
    // The paint queued after the click builds no second window.
    QTest::qWait(50);
    EXPECT_EQ(Built, 1);
}
