// Every window a user reaches in the demo, offscreen with the demo's Slovak
// translations: each text shown (titles, labels, buttons, menus, tabs,
// headers, tool tips, message boxes) must be Slovak by the rule of
// ShownTexts.h. A failure lists each text that is not, with where it was.

#include "ShellSession.h"
#include "ShownTexts.h"

#include "admin/AboutForm.h"
#include "core/CrmGrid.h"
#include "core/CrmMain.h"
#include "designers/Designers.h"
#include "exchange/Exchange.h"
#include "forms/AppForm.h"
#include "gui/CrmCheckBoxEx.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmGroupBox.h"
#include "gui/CrmToolBar.h"
#include "report/runner/PrintForm.h"
#include "report/runner/ReportActions.h"
#include "dashboard/GridExportForm.h"
#include "exchange/UploadPicture.h"
#include "support/WaitForRequests.h"
#include "shell/GridHooks.h"
#include "shell/MainTabItem.h"
#include "shell/NavigationTree.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

namespace {

// Modal dialogs and message boxes are read when they appear and closed, so
// that the window that opened them goes on.
struct ModalReader : QObject {
    TShownTexts* Texts = nullptr;
    QString Where;
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            auto* Dialog = qobject_cast<QDialog*>(Watched);
            if (Texts && Dialog && Dialog->isWindow() && Dialog->isModal()) {
                if (auto* Box = qobject_cast<QMessageBox*>(Dialog))
                    Texts->AddMessageBox(Box, Where);
                else
                    Texts->AddWindow(Dialog, Where);
                QTimer::singleShot(0, Dialog, [Dialog] { Dialog->reject(); });
            }
        }
        return QObject::eventFilter(Watched, Event);
    }
};

class SlovakScreens : public ShellSession {
protected:
    void SetUp() override
    {
        ShellSession::SetUp();
        QStringList Sources;
        for (const QJsonValue& Row : TestServer::query(Db, "SELECT DISTINCT s FROM crm_lang_text WHERE language_id <> 1"))
            Sources << Row.toObject().value("s").toString();
        ASSERT_FALSE(Sources.isEmpty());
        Texts = std::make_unique<TShownTexts>(Sources);
        Api->OnLookup = [this](const QString& T, const QString& S, bool A) { Texts->Lookup(T, S, A); };
        Texts->ExtraTexts = [](QWidget* W) {
            QStringList Result;
            if (auto* B = qobject_cast<TCrmFlatButton*>(W))
                Result << B->Caption();
            else if (auto* G = qobject_cast<TCrmCustomGroupBox*>(W))
                Result << G->Text();
            else if (auto* T = qobject_cast<TCrmToolButton*>(W))
                Result << T->Caption();
            else if (auto* C = qobject_cast<TCrmCheckBoxEx*>(W))
                Result << C->Caption();
            else if (auto* N = qobject_cast<TNavigationTree*>(W)) {
                const QAbstractItemModel* M = N->model();
                for (int i = 0; i < M->rowCount(); ++i) {
                    const QModelIndex Node = M->index(i, 0);
                    Result << M->data(Node).toString();
                    for (int j = 0; j < M->rowCount(Node); ++j)
                        Result << M->data(M->index(j, 0, Node)).toString();
                }
            }
            return Result;
        };
        // Month and day names of dates are data too.
        const QLocale Slovak(QLocale::Slovak, QLocale::Slovakia);
        for (int i = 1; i <= 12; ++i)
            for (const auto Format : {QLocale::LongFormat, QLocale::ShortFormat, QLocale::NarrowFormat}) {
                if (i <= 7) {
                    Texts->AddData(Slovak.dayName(i, Format));
                    Texts->AddData(Slovak.standaloneDayName(i, Format));
                }
                Texts->AddData(Slovak.monthName(i, Format));
                Texts->AddData(Slovak.standaloneMonthName(i, Format));
            }
        Reader.Texts = Texts.get();
        qApp->installEventFilter(&Reader);

        InstallReportActions(Data.get());
        InstallGridHooks(Data.get());
        InstallDesigners(Data.get());
        InstallExchange();
        CrmAppFolder = BORVIK_PROGRAM_DIR;
        NewLoginForm();  // made again, now that the lookup is watched
    }

    void TearDown() override
    {
        qApp->removeEventFilter(&Reader);
        closeOthers();
        ShellSession::TearDown();
    }

    // Reads every visible window.
    void readAll(const QString& Where)
    {
        Reader.Where = Where;
        for (const QString& M : std::as_const(Messages))
            Texts->Add(M, Where + QStringLiteral(" message"));
        Messages.clear();
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W->isVisible())
                Texts->AddWindow(W, Where);
    }

    // Closes every window but the main and login windows.
    void closeOthers()
    {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W->isVisible() && W != Main.data() && W != Login.data() && !qobject_cast<QMenu*>(W))
                W->close();
        QCoreApplication::processEvents();
    }

    static void settle(int Ms = 300) { QTest::qWait(Ms); }

    std::unique_ptr<TShownTexts> Texts;
    ModalReader Reader;
};

TEST_F(SlovakScreens, EveryWindowSpeaksSlovak)
{
    // The login window, and its answer to a wrong password.
    Login->show();
    readAll("login");
    LogIn(Db, "admin", "wrong");
    readAll("login, wrong password");
    LogIn(Db, "admin", "admin");
    ASSERT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->TabCount() > 0; }, 10000));
    Texts->AddData(CrmApi->UserFullName);
    Texts->AddData(CrmApi->UserCompanyName);
    Texts->AddData(CrmCore->UserName);
    Texts->AddData(Db);
    // Qt's own texts the windows show, from its Slovak catalogue.
    const std::pair<const char*, const char*> QtTexts[] = {
        {"CloseButton", "Close Tab"}, {"QPlatformTheme", "OK"},    {"QPlatformTheme", "Cancel"},
        {"QPlatformTheme", "Yes"},    {"QPlatformTheme", "No"},    {"QPlatformTheme", "Close"},
        {"QPlatformTheme", "Save"},   {"QPlatformTheme", "Apply"}, {"QPlatformTheme", "Discard"},
    };
    for (const auto& [Context, Source] : QtTexts)
        if (const QString T = QCoreApplication::translate(Context, Source); T != QLatin1String(Source))
            Texts->AddQtSlovak(T);
    settle();
    readAll("main window");

    // Every entry of the navigation, each in the main window's tab.
    const TWorkplace& Workplace = Main->Workplace();
    for (int Node = 0; Node < Workplace.Nodes.size(); ++Node) {
        if (Workplace.Nodes[Node].Hidden)
            continue;
        for (int Entry = 0; Entry < Workplace.Nodes[Node].Children.size(); ++Entry) {
            const QString Where = QStringLiteral("entry %1").arg(Workplace.Nodes[Node].Children[Entry].Caption);
            Reader.Where = Where;
            Main->OpenEntry(Main->NavigationTree->Model()->EntryIndex(Node, Entry), false);
            settle(600);
            readAll(Where);
        }
    }

    // The customization menu's windows.
    for (QAction* Action : Main->CustomizeButton->menu()->actions()) {
        if (Action->isSeparator() || !Action->isEnabled())
            continue;
        const QString Where = QStringLiteral("customization %1").arg(Action->text());
        Reader.Where = Where;
        Action->trigger();
        settle(600);
        readAll(Where);
        closeOthers();
    }

    // A record form of each demo record type.
    for (const char* Form : {"crm_company", "crm_contact", "crm_product"}) {
        const QString Where = QStringLiteral("form %1").arg(Form);
        Reader.Where = Where;
        const QJsonArray Rows = TestServer::query(Db, QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QString::fromLatin1(Form)));
        ASSERT_FALSE(Rows.isEmpty()) << Form;
        const QJsonObject Record = Rows.first().toObject();
        for (const QJsonValue& Value : Record)
            if (Value.isString() && Value.toString().size() > 2)
                Texts->AddData(Value.toString());
        const QString ID = Record.value("id").toString();
        OpenRecordForm(Form, QString(), QString(), QString(), ID);
        settle(800);
        readAll(Where);
        closeOthers();
    }

    // The report window of each demo report, its prepared preview and its
    // designer (modal: read as it appears).
    {
        const QString Reports = CrmApi->AppDBPath(QStringLiteral("Reports"));
        QDir().mkpath(Reports);
        const QDir Source(QStringLiteral(BORVIK_DEMO_REPORTS));
        for (const QString& Name : Source.entryList({QStringLiteral("*.fr3")}, QDir::Files)) {
            QFile::remove(Reports + Name);
            QFile::copy(Source.filePath(Name), Reports + Name);
        }
    }
    for (const QJsonValue& Row : TestServer::query(Db, "SELECT filename FROM sys_print"))
        Texts->AddData(Row.toObject().value("filename").toString());  // named in messages
    for (const QJsonValue& Row : TestServer::query(Db, "SELECT id, id_name FROM sys_print ORDER BY id")) {
        const QString Where = QStringLiteral("report %1").arg(Row.toObject().value("id_name").toString());
        Reader.Where = Where;
        QPointer<TPrintForm> Form = RunReportById(Row.toObject().value("id").toString());
        ASSERT_TRUE(Form);
        WaitForRequests(Form);
        settle(300);
        readAll(Where);
        if (Form) {
            Form->ViewReportButtonClick();
            WaitForRequests(Form);
            settle(300);
            readAll(Where + QStringLiteral(" preview"));
        }
        closeOthers();
    }

    // The upload window (its file dialog is read and cancelled) and the grid
    // export window.
    Reader.Where = "upload";
    ShowUploadFiles(false);
    settle(300);
    readAll("upload");
    closeOthers();
    {
        TGridExportForm Export(nullptr);
        Export.show();
        readAll("grid export");
    }

    // The activity calendar on its own, and About.
    Reader.Where = "calendar";
    Main->ShowCalendarActionExecute();
    settle(600);
    readAll("calendar");
    closeOthers();
    {
        TAboutForm About(nullptr);
        About.show();
        readAll("About");
    }

    const QStringList Failures = Texts->Failures();
    EXPECT_TRUE(Failures.isEmpty()) << Failures.size() << " of " << Texts->Count() << " texts are not Slovak:\n"
                                    << Failures.join("\n").toStdString();
}

}  // namespace
