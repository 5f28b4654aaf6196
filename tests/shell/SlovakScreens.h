#pragma once
// The fixture of the Slovak screen checks: a demo session whose every
// translation lookup is watched, with the windows read offscreen by the rule
// of ShownTexts.h. Modal dialogs and message boxes are read as they appear
// and closed, so the window that opened them goes on.

#include "ShellSession.h"
#include "ShownTexts.h"
#include "admin/AboutForm.h"
#include "core/CrmGrid.h"
#include "logic/CrmMain.h"
#include "designers/Designers.h"
#include "exchange/Exchange.h"
#include "forms/AppForm.h"
#include "gui/CrmCheckBoxEx.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmGroupBox.h"
#include "gui/CrmRibbon.h"
#include "gui/RequestWaiting.h"
#include "gui/CrmToolBar.h"
#include "report/runner/PrintForm.h"
#include "report/runner/ReportActions.h"
#include "dashboard/GridExportForm.h"
#include "exchange/UploadPicture.h"
#include "support/WaitForRequests.h"
#include "platform/HandOver.h"
#include "shell/Startup.h"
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
#include <QThread>
#include <QTimer>

struct ModalReader : QObject {
    TShownTexts* Texts = nullptr;
    QString Where;
    // A check that reads a modal window itself answers true for it; that
    // window is then neither read nor closed here.
    std::function<bool(QDialog*)> Handle;
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() == QEvent::Show) {
            auto* Dialog = qobject_cast<QDialog*>(Watched);
            // Windows of their own beside the program (the report designer)
            // are not modal: the check that reads one is asked for every window.
            if (Texts && Dialog && Dialog->isWindow() && !(Handle && Handle(Dialog)) && Dialog->isModal()) {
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
        // Not DISTINCT: the table's collation takes "Dialog" and "Dialóg" for
        // one text and would give only one of them.
        for (const QJsonValue& Row : TestServer::query(Db, "SELECT s FROM crm_lang_text WHERE language_id <> 1"))
            Sources << Row.toObject().value("s").toString();
        ASSERT_FALSE(Sources.isEmpty());
        Texts = std::make_unique<TShownTexts>(Sources);
        // Workers translate with their copy of the session; their lookups
        // are noted on the GUI thread, before what the worker hands over.
        Api->OnLookup = [this](const QString& T, const QString& S, bool A) {
            if (QThread::currentThread() == qApp->thread())
                Texts->Lookup(T, S, A);
            else
                PostToGuiThread(&Reader, [this, T, S, A] { Texts->Lookup(T, S, A); });
        };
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
            else if (auto* R = qobject_cast<TCrmRibbon*>(W)) {
                for (int i = 0; i < R->TabCount(); ++i) {
                    Result << R->Tab(i)->Caption();
                    for (int j = 0; j < R->Tab(i)->CommandsCount(); ++j)
                        Result << R->Tab(i)->Command(j)->Caption;
                }
            } else if (auto* Waiting = qobject_cast<TRequestWaiting*>(W))
                Result << Waiting->Text();
            else if (auto* N = qobject_cast<TNavigationTree*>(W))
                Result << NavigationCaptions(N->model());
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

        InstallProgramHooks(Data.get());
        CrmAppFolder = BORVIK_PROGRAM_DIR;
        NewLoginForm(); // made again, now that the lookup is watched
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

    // Logs in as the demo's administrator: the login window and its answer
    // to a wrong password are read on the way; the session's own names and
    // Qt's Slovak texts count as data.
    void logInAsAdmin()
    {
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
    }

    // Fails with every text read so far that is not Slovak.
    void expectAllSlovak()
    {
        const QStringList Failures = Texts->Failures();
        EXPECT_TRUE(Failures.isEmpty()) << Failures.size() << " of " << Texts->Count() << " texts are not Slovak:\n"
                                        << Failures.join("\n").toStdString();
    }

    // The captions of a navigation tree: its sections and their entries.
    static QStringList NavigationCaptions(const QAbstractItemModel* M)
    {
        QStringList Result;
        for (int i = 0; i < M->rowCount(); ++i) {
            const QModelIndex Node = M->index(i, 0);
            Result << M->data(Node).toString();
            for (int j = 0; j < M->rowCount(Node); ++j)
                Result << M->data(M->index(j, 0, Node)).toString();
        }
        return Result;
    }

    // Opens each window of the customization menu in turn, reads it and
    // closes it.
    void readCustomizationWindows(int SettleMs)
    {
        for (QAction* Action : Main->CustomizeButton->menu()->actions()) {
            if (Action->isSeparator() || !Action->isEnabled())
                continue;
            const QString Where = QStringLiteral("customization %1").arg(Action->text());
            Reader.Where = Where;
            Action->trigger();
            settle(SettleMs);
            readAll(Where);
            closeOthers();
        }
    }

    // Opens the first navigation entry Match accepts (in a tab of its own
    // with NewTab) and answers its grid once loaded; null when there is none.
    TCrmGrid* openEntryWhere(const std::function<bool(const TNavigationData&)>& Match, bool NewTab)
    {
        const TWorkplace& Workplace = Main->Workplace();
        for (int Node = 0; Node < Workplace.Nodes.size(); ++Node)
            for (int Entry = 0; Entry < Workplace.Nodes[Node].Children.size(); ++Entry)
                if (Match(Workplace.Nodes[Node].Children[Entry])) {
                    Main->OpenEntry(Main->NavigationTree->Model()->EntryIndex(Node, Entry), NewTab);
                    auto* Grid = Main->ActiveItem() ? qobject_cast<TCrmGrid*>(Main->ActiveItem()->Grid.data()) : nullptr;
                    if (!Grid || !QTest::qWaitFor([Grid] { return !Grid->IsLoading(); }, 20000))
                        return nullptr;
                    WaitForRequests(Grid);
                    return Grid;
                }
        return nullptr;
    }

    static void settle(int Ms = 300) { QTest::qWait(Ms); }

    std::unique_ptr<TShownTexts> Texts;
    ModalReader Reader;
};
