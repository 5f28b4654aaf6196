// The data exchange windows and the dialogs of record forms, grids and
// scripts, offscreen with the demo's Slovak translations, each walked as a
// user walks it: the spreadsheet import wizard page by page (with a file it
// cannot read), the update panel in each of its states, the folder
// synchronisation with the lines it writes while it runs, the tag,
// parameter and mass-mail dialogs, the advanced filter of a grid and the
// list selection dialog. Every text shown must be Slovak by the rule of
// ShownTexts.h.

#include "SlovakScreens.h"

#include "exchange/UploadDirectoryDialog.h"
#include "exchange/Updater.h"
#include "designers/LinkDialogs.h"
#include "exchange/XLSImportForm.h"
#include "forms/AdvGridFilter.h"
#include "script/host/ScriptHost.h"
#include "support/ChildProgram.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

QString FtpState(const QString& Name)
{
    QFile F(qEnvironmentVariable("BORVIK_FTP_STATE") + u'/' + Name);
    return F.open(QIODevice::ReadOnly) ? QString::fromUtf8(F.readAll()).trimmed() : QString();
}

class SlovakDialogs : public SlovakScreens {
protected:
    // The grid of the navigation entry named Caption, opened in the main
    // window.
    TCrmGrid* openGrid(const QString& Caption)
    {
        return openEntryWhere([&](const TNavigationData& Entry) { return Entry.Caption == Caption; }, false);
    }

    // Clicks the grid's tool button of that caption.
    static bool clickGridButton(TCrmGrid* Grid, const QString& Caption)
    {
        for (TCrmToolButton* B : Grid->findChildren<TCrmToolButton*>())
            if (B->Caption() == Caption) {
                emit B->OnClick();
                return true;
            }
        return false;
    }

    // Runs Steps on the first modal dialog of class T that opens while Open
    // runs; the dialog stays open for them and is rejected after them.
    template <class T>
    bool walkModal(const std::function<void()>& Open, const std::function<void(T*)>& Steps)
    {
        bool Walked = false;
        Reader.Handle = [](QDialog* D) { return qobject_cast<T*>(D) != nullptr; };
        QTimer Poll;
        Poll.setInterval(50);
        QObject::connect(&Poll, &QTimer::timeout, [&] {
            auto* Dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!Dialog || Walked)
                return;
            Walked = true;
            Poll.stop();
            Steps(Dialog);
            if (Dialog->isVisible())
                static_cast<QDialog*>(Dialog)->reject();
        });
        Poll.start();
        Open();
        Reader.Handle = nullptr;
        return Walked;
    }
};

TEST_F(SlovakDialogs, DataExchangeAndDialogsSpeakSlovak)
{
    // The folder synchronisation's FTP account, as the demo sets it up.
    const QString FtpUser = QStringLiteral("sk%1").arg(QRandomGenerator::global()->generate(), 0, 16);
    TestServer::query(Db, QStringLiteral("UPDATE api_settings SET value = CASE name WHEN 'ftp_server' THEN '127.0.0.1' "
                                         "WHEN 'ftp_user' THEN '%1' WHEN 'ftp_pass' THEN '%2' ELSE value END")
                              .arg(FtpUser, FtpState(QStringLiteral("password"))));
    qputenv("BORVIK_FTP_PORT", FtpState(QStringLiteral("port")).toLatin1());
    logInAsAdmin();
    Texts->AddData(FtpUser);
    qApp->setApplicationName(QStringLiteral("CRM Borvik")); // as the program names itself

    // ---- The spreadsheet import wizard, from the companies grid ----------
    TCrmGrid* Companies = openGrid(QStringLiteral("Firmy"));
    ASSERT_TRUE(Companies);
    QTemporaryDir Files;
    const QString Workbook = Files.filePath(QStringLiteral("firmy.xlsx"));
    const QString Unreadable = Files.filePath(QStringLiteral("poskodeny.xlsx"));
    {
        QFile F(Unreadable);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("toto nie je zošit");
    }
    // Two sheets: the mapping page notes that only the first is read.
    const borvik::test::ChildResult Made = borvik::test::RunChild(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, openpyxl\n"
                        "wb = openpyxl.Workbook()\n"
                        "ws = wb.active\n"
                        "ws.title = 'Firmy'\n"
                        "ws.append(['Názov firmy', 'Mesto', 'IČO'])\n"
                        "ws.append(['Drevák s.r.o.', 'Zvolen', '47111111'])\n"
                        "wb.create_sheet('Poznámky')\n"
                        "wb.save(sys.argv[1])\n"),
         Workbook},
        60000);
    ASSERT_EQ(Made.ExitCode, 0) << Made.Err.toStdString();
    for (const char* Data : {"Firmy", "Import firiem", "Importované firmy: 1"})
        Texts->AddData(QString::fromUtf8(Data)); // the sheet's and the stored script's own texts
    Texts->AddData(Files.path());
    // A wizard that is told of a missing and of an unreadable file (which
    // leaves it on an empty mapping page), and one that imports.
    Reader.Where = "import, file page";
    EXPECT_TRUE(walkModal<TXLSImportForm>(
        [&] { clickGridButton(Companies, QStringLiteral("Import")); },
        [&](TXLSImportForm* Wizard) {
            readAll("import, file page");
            Reader.Where = "import, no file";
            Wizard->FileNameEdit->setText(Files.filePath(QStringLiteral("nie.xlsx")));
            Wizard->NextButtonClick();
            EXPECT_EQ(Wizard->PageControl1->currentIndex(), 0);
            Reader.Where = "import, unreadable file";
            Wizard->FileNameEdit->setText(Unreadable);
            Wizard->NextButtonClick();
            settle();
            readAll("import, unreadable file");
        }));
    bool Finished = false;
    Reader.Where = "import, file page";
    EXPECT_TRUE(walkModal<TXLSImportForm>(
        [&] { clickGridButton(Companies, QStringLiteral("Import")); },
        [&](TXLSImportForm* Wizard) {
            Reader.Where = "import, mapping page";
            Wizard->FileNameEdit->setText(Workbook);
            Wizard->NextButtonClick();
            settle();
            EXPECT_EQ(Wizard->ImportGrid->rowCount(), 3);
            EXPECT_FALSE(Wizard->InfoMemo->toPlainText().isEmpty());
            readAll("import, mapping page");
            Texts->Add(Wizard->InfoMemo->toPlainText(), QStringLiteral("import, mapping page / sheet note"));
            Reader.Where = "import, running";
            Wizard->NextButtonClick();
            readAll("import, running");
            Finished = QTest::qWaitFor([Wizard] { return Wizard->Finished(); }, 60000);
            settle();
            readAll("import, finished");
            EXPECT_EQ(Wizard->ResultMemo->toPlainText(), QStringLiteral("Importované firmy: 1"));
        }));
    EXPECT_TRUE(Finished);
    closeOthers();

    // ---- The update panel: available, downloading, installed, failed -----
    {
        QTemporaryDir Folder;
        const QString Program = Folder.filePath(QStringLiteral("borvik"));
        {
            QFile F(Program);
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write("old program");
        }
        struct {
            const char* Variant;
            const char* Where;
        } States[] = {{"trickle", "update, downloading"}, {"", "update, installed"}, {"nothere", "update, failed"}};
        for (const auto& State : States) {
            Reader.Where = State.Where;
            TUpdater Updater(Main);
            Updater.ProgramPath = Program;
            const QString Variant = QString::fromLatin1(State.Variant);
            Updater.ArchiveUrl =
                TestServer::baseUrl() + (Variant.isEmpty() ? QString() : Variant + u'/') + QStringLiteral("ver/Borvik.Latest.zip");
            Updater.Check(2, 1, QString());
            readAll("update, available");
            Updater.UpdateButtonClick();
            if (Variant == u"trickle") {
                settle(1000);
                EXPECT_TRUE(Updater.Running());
            } else {
                EXPECT_TRUE(QTest::qWaitFor([&] { return !Updater.Running(); }, 60000));
            }
            settle();
            readAll(State.Where);
            Main->statusBar()->removeWidget(Updater.StatusLabel);
            Main->statusBar()->removeWidget(Updater.UpdatePanel);
        }
        Texts->AddData(TestServer::baseUrl());
    }

    // ---- Folder synchronisation, both ways, from the products grid -------
    {
        const QString Web = CrmApi->AppPath() + QStringLiteral("Cache/web");
        QDir().mkpath(Web);
        for (const char* Name : {"logo.png", "cennik.pdf"}) {
            QFile F(Web + u'/' + QString::fromLatin1(Name));
            ASSERT_TRUE(F.open(QIODevice::WriteOnly));
            F.write(Name);
            Texts->AddData(QString::fromLatin1(Name));
        }
        TCrmGrid* Products = openGrid(QStringLiteral("Produkty"));
        ASSERT_TRUE(Products);
        struct {
            const char* Button;
            const char* Password; // null: the account's
            int Transferred;
            const char* End; // null: "Finished" in Slovak
        } Runs[] = {
            {"Sync na web", nullptr, 2, nullptr},
            {"Sync z webu", nullptr, 1, nullptr},
            {"Sync z webu", "zle", 0, "Zlyhalo: Prihlásenie na FTP server zlyhalo: server odmietol meno alebo heslo"},
        };
        for (const auto& Run : Runs) {
            const QString Button = QString::fromUtf8(Run.Button);
            const QString Where = QStringLiteral("folder sync %1%2").arg(Button, Run.Password ? ", wrong password" : "");
            Reader.Where = Where;
            if (Run.Password)
                CrmApi->FTPPassword = QString::fromLatin1(Run.Password);
            else if (Button == u"Sync z webu")
                QFile::remove(Web + QStringLiteral("/logo.png")); // brought back from the web
            ASSERT_TRUE(clickGridButton(Products, Button));
            QPointer<TUploadDirectoryDialog> Sync;
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* D = qobject_cast<TUploadDirectoryDialog*>(W); D && D->isVisible())
                    Sync = D;
            ASSERT_TRUE(Sync);
            // The lines it writes while it runs, each as it shows it.
            QStringList Lines{Sync->InfoLabel->text()};
            QObject::connect(Sync, &TUploadDirectoryDialog::StatusChanged, Sync, [&Lines](const QString& Line) { Lines << Line; });
            readAll(Where);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !Sync || !Sync->Running(); }, 60000));
            settle();
            ASSERT_TRUE(Sync);
            EXPECT_EQ(Sync->Report().Ok(), !Run.End) << Sync->InfoLabel->text().toStdString();
            EXPECT_EQ(Sync->Report().Transferred.size(), Run.Transferred);
            EXPECT_EQ(Sync->InfoLabel->text(), Run.End ? QString::fromUtf8(Run.End) : TranslateText(QStringLiteral("Finished")));
            readAll(Where + QStringLiteral(", finished"));
            for (const QString& Line : std::as_const(Lines))
                Texts->Add(Line, Where + QStringLiteral(" / line while it ran"));
            // Processing, the two loads, processing, each transfer, the end.
            if (!Run.End) {
                EXPECT_GE(Lines.size(), 5) << Lines.join(" | ").toStdString();
            }
            Sync->close();
            settle();
        }
    }

    // ---- The advanced filter of the companies grid -----------------------
    {
        Companies = openGrid(QStringLiteral("Firmy"));
        ASSERT_TRUE(Companies);
        Reader.Where = "advanced filter";
        Data->GridFilterClickAction(Companies, Companies->mapToGlobal(QPoint(20, 20)));
        settle();
        auto* Filter = Companies->window()->findChild<TAdvGridFilter*>();
        ASSERT_TRUE(Filter);
        readAll("advanced filter");
        // The date field's calendar and the pick list's items.
        for (QToolButton* B : Filter->findChildren<QToolButton*>())
            if (B->text() == QStringLiteral("…")) {
                B->click();
                settle();
                readAll("advanced filter, calendar");
                for (QWidget* W : QApplication::topLevelWidgets())
                    if (qobject_cast<QCalendarWidget*>(W))
                        W->close();
            }
        for (TCheckComboBox* C : Filter->findChildren<TCheckComboBox*>()) {
            C->showPopup();
            settle();
            readAll("advanced filter, pick list");
            C->hidePopup();
        }
        Filter->close();
    }

    // ---- Tags and parameters from record forms ---------------------------
    for (const char* Form : {"crm_contact", "crm_product"}) {
        const QString Where = QStringLiteral("form %1").arg(QString::fromLatin1(Form));
        Reader.Where = Where;
        const QJsonArray Rows = TestServer::query(Db, QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QString::fromLatin1(Form)));
        ASSERT_FALSE(Rows.isEmpty()) << Form;
        for (const QJsonValue& Value : Rows.first().toObject())
            if (Value.isString() && Value.toString().size() > 2)
                Texts->AddData(Value.toString());
        QPointer<TAppForm> Record =
            OpenRecordForm(Form, QString(), QString(), QString(), Rows.first().toObject().value("id").toString());
        ASSERT_TRUE(Record);
        WaitForRequests(Record);
        settle();
        TCrmFlatButton* Button = QByteArray(Form) == "crm_contact" ? Record->EmailTagsButton() : nullptr;
        if (!Button)
            for (TCrmFlatButton* B : Record->findChildren<TCrmFlatButton*>())
                if (B->Caption() == TranslateText(QStringLiteral("Parametre")))
                    Button = B;
        ASSERT_TRUE(Button && Button->isVisible()) << Form;
        EXPECT_TRUE(walkModal<TCheckTreeDialog>([&] { emit Button->OnClick(); },
                                                [&](TCheckTreeDialog* Dialog) {
                                                    WaitForRequests(Dialog);
                                                    settle();
                                                    readAll(Where + QStringLiteral(", dialog"));
                                                }))
            << Form;
        closeOthers();
    }

    // ---- Stored actions that open the mass-mail and list selection dialogs
    Texts->AddData(QStringLiteral("Formát exportu")); // the stored scripts' own texts
    Texts->AddData(QStringLiteral("Vyberte formát, do ktorého sa záznamy vyexportujú."));
    Texts->AddData(QStringLiteral("Priorita"));
    Texts->AddData(QStringLiteral("Vyberte prioritu požiadavky."));
    for (const char* Action : {"DEMO.MASSMAILTAGS", "DEMO.SELECTDIALOG", "DEMO.RUNSELECTDIALOG"}) {
        const QString Where = QStringLiteral("action %1").arg(QString::fromLatin1(Action));
        Reader.Where = Where;
        EXPECT_TRUE(walkModal<QDialog>(
            [&] {
                TCompiler Host;
                ASSERT_TRUE(Host.LoadSystemAction(QString::fromLatin1(Action)));
                ASSERT_TRUE(Host.CompileCode());
                Host.RunCode();
            },
            [&](QDialog* Dialog) {
                WaitForRequests(Dialog);
                settle();
                readAll(Where);
            }))
            << Action;
        closeOthers();
    }

    expectAllSlovak();
}

} // namespace
