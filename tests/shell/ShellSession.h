#pragma once
// The program's start-up objects for one test, against a private copy of the
// demo database on the test server: server object, core globals and core
// object, data module, hidden main window and a login window. Header-only:
// only the tests that talk to the test server include it.

#include "api/CrmApi.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "shell/FormMain.h"
#include "shell/LoginForm.h"
#include "shell/MyCrmCore.h"
#include "support/TestServer.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <memory>

class ShellSession : public testing::Test {
protected:
    using TestServer = borvik::test::TestServer;

    void SetUp() override
    {
        qputenv("BORVIK_CA_FILE", TestServer::caFile().toLocal8Bit());
        qputenv("BORVIK_API_HOST", TestServer::host().toLocal8Bit());
        qputenv("BORVIK_FALLBACK_HOST", TestServer::host().toLocal8Bit());
        // Every test starts without history or desktop settings.
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Borvik").removeRecursively();
        Db = TestServer::newDatabase(QStringLiteral("login"));
        ASSERT_FALSE(Db.isEmpty());

        Api = std::make_unique<TCrmApi>();
        Scope = std::make_unique<ScopedCrmApi>(Api.get());
        InstallCoreGlobals();
        CrmCore = &Core;
        Data = std::make_unique<TDataForm>();
        DataForm = Data.get();
        Main = new TFormMain;
        FormMain = Main;
        Main->ShowMessage = [this](const QString& text) { Messages << text; };
        NewLoginForm();
    }

    void TearDown() override
    {
        delete Login.data();
        delete Main.data();
        FormMain = nullptr;
        DataForm = nullptr;
        Data.reset();
        CrmCore = nullptr;
        ReleaseCoreGlobals();
        Scope.reset();
        Api.reset();
    }

    void NewLoginForm()
    {
        delete Login.data();
        Login = new TLoginForm(Main);
        Login->ShowMessage = [this](const QString& text) { Messages << text; };
        Login->KeyboardModifiers = [this] { return Modifiers; };
    }

    // Types the entries and presses the login button.
    void LogIn(const QString& Server, const QString& User, const QString& Password, int Language = 0)
    {
        Login->show();
        Login->ServerEdit->setEditText(Server);
        Login->UserEdit->setText(User);
        Login->PasswordEdit->setText(Password);
        Login->LanguageBox->setCurrentIndex(Language);
        Login->LoginButtonClick();
    }

    QString HistoryFile() const { return CrmApi->AppDataPath() + "USER DATA/Recent Servers"; }

    QString Db;
    std::unique_ptr<TCrmApi> Api;
    std::unique_ptr<ScopedCrmApi> Scope;
    TMyCrmCore Core;
    std::unique_ptr<TDataForm> Data;
    QPointer<TFormMain> Main;
    QPointer<TLoginForm> Login;
    Qt::KeyboardModifiers Modifiers = Qt::NoModifier;
    QStringList Messages;
};
