// From the login window to the main window on the demo database, as a person
// would: the tree of the user's workplace and the first entry open. With
// BORVIK_SHOT_DIR set, both windows are saved there as PNG for a look.

#include "ShellSession.h"

#include "core/CrmGrid.h"
#include "logic/CrmMain.h"
#include "core/GridWorker.h"
#include "shell/MainTabItem.h"
#include "shell/LoginSession.h"
#include "shell/NavigationTree.h"

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QTest>

namespace {

class Session : public ShellSession {
protected:
    void shot(QWidget* w, const QString& name)
    {
        const QPixmap image = w->grab();
        EXPECT_FALSE(image.isNull()) << name.toStdString();
        const QString dir = qEnvironmentVariable("BORVIK_SHOT_DIR");
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            image.save(dir + "/" + name + ".png");
        }
    }
};

TEST_F(Session, AdminGetsHisWorkplaceWithTheFirstGridOpen)
{
    CrmAppFolder = BORVIK_PROGRAM_DIR; // where the program finds its icon sheets
    Login->show();
    Login->ServerEdit->setEditText(Db);
    Login->UserEdit->setText("admin");
    shot(Login, "login");
    LogIn(Db, "admin", "admin");
    ASSERT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->TabCount() > 0; }, 5000));

    const TWorkplace& w = Main->Workplace();
    QStringList shown;
    for (const TNavigationNode& node : w.Nodes)
        if (!node.Hidden)
            shown << QString("%1:%2").arg(node.Data.Caption).arg(node.Children.size());
    EXPECT_EQ(shown, QStringList({"Adresár:2", "Obchod:3", "Aktivity:3", "Administrácia:3"}));
    EXPECT_EQ(CrmDecimals, 2);
    // Icons came from the sheets beside the program (the build draws them).
    EXPECT_GT(DataForm->ImageList.Count(), 0);
    EXPECT_GE(w.Nodes[0].Children[0].ImageIndex, 0);

    ASSERT_EQ(Main->TabCount(), 1);
    EXPECT_EQ(Main->ActiveItem()->PathCaption(), "Adresár");
    EXPECT_EQ(Main->ActiveItem()->Caption(), "Firmy"); // the first view's name
    auto* grid = qobject_cast<TCrmGrid*>(Main->ActiveItem()->Grid.data());
    ASSERT_TRUE(grid);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !grid->IsLoading() && grid->Model()->rowCount() > 0; }, 10000));
    // Every definition of the base type is a view; the turnover view is one.
    QStringList views;
    for (const auto& v : grid->Views())
        views << v.Caption;
    EXPECT_TRUE(views.contains("Firmy podľa obratu")) << views.join(", ").toStdString();
    EXPECT_EQ(Main->NavigationTree->currentIndex(), Main->NavigationTree->Model()->EntryIndex(0, 0));
    Main->resize(1280, 800);
    QTest::qWait(50);
    shot(Main, "main");
}

TEST_F(Session, ClosingATabWhileItsGridLoadsFreesTheGridAndDropsTheReply)
{
    LogIn(Db, "novak", "novak");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->TabCount() > 0; }, 5000));
    // A slow reply keeps the next grid's query running while its tab closes.
    borvik::test::Fault slow;
    slow.endpoint = "querysql/";
    slow.delayMs = 400;
    TestServer::setFault(Db, slow);
    Main->OpenEntry(Main->NavigationTree->Model()->EntryIndex(0, 1), true);
    ASSERT_EQ(Main->TabCount(), 2);
    QPointer<QWidget> grid = Main->ActiveItem()->Grid;
    QPointer<QWidget> page = Main->ActiveItem()->TabSheet;
    ASSERT_TRUE(qobject_cast<TCrmGrid*>(grid.data())->IsLoading());
    Main->CloseTab(1);
    EXPECT_TRUE(grid.isNull());
    EXPECT_TRUE(page.isNull());
    QTest::qWait(700); // the reply arrives and finds nobody
    EXPECT_EQ(Main->TabCount(), 1);
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
}

TEST_F(Session, ASecondLoginEndsTheGridLoadsOfTheFirst)
{
    LogIn(Db, "novak", "novak");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->TabCount() > 0; }, 5000));
    auto* first = qobject_cast<TCrmGrid*>(Main->ActiveItem()->Grid.data());
    ASSERT_TRUE(first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->IsLoading(); }, 10000));
    // The next grid's reply would come half a minute late.
    borvik::test::Fault slow;
    slow.endpoint = "querysql/";
    slow.delayMs = 30000;
    TestServer::setFault(Db, slow);
    TestServer::clearRequests(Db);
    Main->OpenEntry(Main->NavigationTree->Model()->EntryIndex(0, 1), true);
    auto* loading = qobject_cast<TCrmGrid*>(Main->ActiveItem()->Grid.data());
    ASSERT_TRUE(loading && loading->IsLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !TestServer::requests(Db).isEmpty(); }, 10000));

    // Another login, in another language, while that query runs: the
    // worker goes on with its own copy of the first session (nothing it
    // reads changes under it), its request is broken off, and its grid
    // gets nothing from the ended session.
    TLoginSession second;
    TLoginRequest request;
    request.ServerText = Db;
    request.UserName = "admin";
    request.Password = "admin";
    request.LanguageIndex = 2;
    request.IgnoreSettings = true;
    EXPECT_EQ(second.Run(request).Outcome, TLoginOutcome::LoggedIn);
    EXPECT_EQ(CrmApi->ActiveLanguageID(), 3);
    EXPECT_TRUE(WaitForGridWorkers(20000));
    QCoreApplication::processEvents();
    EXPECT_EQ(loading->Model()->rowCount(), 0);
    EXPECT_EQ(CrmApi->UserLogin, "admin");
}

TEST_F(Session, ServiceUserGetsThreeDecimalPlaces)
{
    LogIn(Db, "kovacova", "kovacova");
    ASSERT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->TabCount() > 0; }, 5000));
    EXPECT_EQ(CrmDecimals, 3);
    CrmDecimals = 2;
}

TEST_F(Session, ShowFormsAndShowGridsTurnTheActiveTabsGridIntoTheStoredDefinitions)
{
    LogIn(Db, "admin", "admin");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Main->TabCount() > 0; }, 5000));
    auto* grid = qobject_cast<TCrmGrid*>(Main->ActiveItem()->Grid.data());
    ASSERT_TRUE(grid);
    const QPersistentModelIndex companies = Main->ActiveItem()->NavigationEntry;
    const QString companiesType = grid->BaseType;
    QMenu* menu = Main->CustomizeButton->menu();
    ASSERT_TRUE(menu);
    auto trigger = [&](const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == QString::fromUtf8(caption.toUtf8()))
                a->trigger();
    };
    struct Case {
        const char* Item; // in Slovak after the login (the demo's rows)
        const char* BaseType;
        const char* Table;
    };
    for (const Case& c : {Case{"Zobraziť zoznamy", "sys_grids", "FROM sys_grids"},
                          Case{"Zobraziť formuláre", "sys_forms", "FROM sys_forms"}}) {
        SCOPED_TRACE(c.Item);
        trigger(c.Item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->IsLoading() && grid->Model()->rowCount() > 0; }, 10000));
        // Still the tab's own grid, now on the stored definitions.
        EXPECT_EQ(Main->TabCount(), 1);
        EXPECT_EQ(Main->ActiveItem()->Grid.data(), grid);
        EXPECT_EQ(grid->BaseType, c.BaseType);
        EXPECT_TRUE(grid->SQL().contains(c.Table, Qt::CaseInsensitive)) << grid->SQL().toStdString();
        EXPECT_EQ(Main->ActiveItem()->Caption(), grid->Caption());
        // The breadcrumb and the navigation's mark name the list's own entry.
        EXPECT_EQ(Main->PathLabel->text(), "Administrácia");
        const QModelIndexList marked = Main->NavigationTree->selectionModel()->selectedIndexes();
        ASSERT_EQ(marked.size(), 1);
        EXPECT_EQ(Main->NavigationTree->Model()->Data(marked.first())->BaseType, c.BaseType);
    }
    // "Firmy" opens again with a click, whatever was marked before.
    ASSERT_TRUE(companies.isValid());
    Main->NavigationTree->scrollTo(companies);
    QTest::mouseClick(Main->NavigationTree->viewport(), Qt::LeftButton, {},
                      Main->NavigationTree->visualRect(companies).center());
    auto* shown = qobject_cast<TCrmGrid*>(Main->ActiveItem()->Grid.data());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->BaseType, companiesType);
    EXPECT_EQ(Main->PathLabel->text(), "Adresár");
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
}

} // namespace
