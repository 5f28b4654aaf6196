// The demo dashboard "default" on the test server, offscreen: its grids in
// their cells, each with rows; a grid the user may not see leaves an empty grid in its cell; the
// dashboard's name reaches the server quoted.

#include "api/CrmApi.h"
#include "logic/CrmCore.h"
#include "core/CrmGrid.h"
#include "core/GridWorker.h"
#include "api/RequestRunner.h"
#include "dashboard/DashBoardForm.h"
#include "dashboard/GridExportForm.h"
#include "forms/AdvGridFilter.h"
#include "shell/FormMain.h"
#include "shell/GridHooks.h"
#include "forms/DataForm.h"
#include "shell/Navigation.h"
#include "support/ServerSession.h"
#include "support/QtTestMain.h"
#include "support/WaitForRequests.h"
#include "support/WhenShown.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class Dashboard : public testing::Test {
protected:
    void LogInAs(const QString& login)
    {
        s = std::make_unique<ServerSession>(login, QStringLiteral("dash"));
        s->Api.SetDatabase(s->Db);
        ASSERT_TRUE(s->Api.GetUserInfo());
        core.UserID = s->Api.UserID;
        ASSERT_TRUE(LoadNavigation());
        s->ClearLog();
    }
    void SetUp() override
    {
        InstallCoreGlobals();
        CrmCore = &core;
        DataForm = &data;
    }
    void TearDown() override
    {
        WaitForGridWorkers(30000);
        DataForm = nullptr;
        CrmCore = nullptr;
        ReleaseCoreGlobals();
    }
    static bool loaded(const TDashBoardForm& form)
    {
        if (!WaitForRequests(&form))
            return false;
        QElapsedTimer t;
        t.start();
        auto busy = [&] {
            if (form.IsBuilding())
                return true;
            for (TCrmGrid* g : form.Grids())
                if (g->IsLoading())
                    return true;
            return false;
        };
        while (busy() && t.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !busy();
    }
    static TCrmGrid* gridOf(const TDashBoardForm& form, const QString& baseType)
    {
        for (TCrmGrid* g : form.Grids())
            if (g->BaseType == baseType)
                return g;
        return nullptr;
    }

    TCrmCore core;
    TDataForm data;
    std::unique_ptr<ServerSession> s;
};

TEST_F(Dashboard, AdminSeesFourGridsInTheirCells)
{
    LogInAs(QStringLiteral("admin"));
    TDashBoardForm form;
    form.resize(1200, 800);
    form.show();
    form.LoadDashboard(QStringLiteral("default"));
    ASSERT_TRUE(loaded(form));
    ASSERT_EQ(form.Grids().size(), 4);
    EXPECT_EQ(form.Placement().Columns, 2);
    EXPECT_EQ(form.Placement().Rows, 3) << "the fourth grid adds a row";
    const struct {
        const char* type;
        QList<int> cell;
    } expected[] = {{"company", {0, 0, 1, 1}}, {"task", {0, 1, 2, 1}}, {"product", {1, 0, 1, 1}}, {"user_admin", {2, 0, 1, 1}}};
    for (const auto& e : expected) {
        TCrmGrid* g = gridOf(form, QString::fromUtf8(e.type));
        ASSERT_NE(g, nullptr) << e.type;
        EXPECT_EQ(form.CellOf(g), e.cell) << e.type;
        EXPECT_TRUE(g->isVisible()) << e.type;
        EXPECT_TRUE(g->ToolBar()->isHidden()) << e.type;
        EXPECT_GT(g->Model()->rowCount(), 0) << e.type;
    }
    // The task grid spans both rows: it is as high as the two grids beside it.
    EXPECT_GT(gridOf(form, "task")->height(), gridOf(form, "company")->height() * 3 / 2);

    // Loading again replaces the grids, it does not add to them.
    form.LoadDashboard(QStringLiteral("default"));
    ASSERT_TRUE(loaded(form));
    EXPECT_EQ(form.Grids().size(), 4);
}

TEST_F(Dashboard, NovakDoesNotGetTheUsersGrid)
{
    LogInAs(QStringLiteral("novak"));
    TDashBoardForm form;
    form.resize(1000, 700);
    form.show();
    form.LoadDashboard(QStringLiteral("default"));
    ASSERT_TRUE(loaded(form));
    // The grid he may not see is an empty grid in its cell: the page keeps
    // the layout the administrator sees.
    ASSERT_EQ(form.Grids().size(), 4);
    EXPECT_EQ(form.Placement().Rows, 3);
    TCrmGrid* users = form.Grids().last();
    EXPECT_TRUE(users->Views().isEmpty());
    EXPECT_EQ(users->Model()->rowCount(), 0);
    EXPECT_EQ(form.CellOf(users), (QList<int>{2, 0, 1, 1}));
    EXPECT_TRUE(users->isVisible());
    for (const char* type : {"company", "task", "product"})
        EXPECT_GT(gridOf(form, QString::fromUtf8(type))->Model()->rowCount(), 0) << type;
    for (const QString& q : s->Queries())
        EXPECT_FALSE(q.contains(QStringLiteral("crm_user WHERE is_group"))) << q.toStdString();
}

TEST_F(Dashboard, UnknownOrHostileNameGivesAnEmptyPage)
{
    LogInAs(QStringLiteral("admin"));
    TDashBoardForm form;
    form.LoadDashboard(QStringLiteral("default"));
    ASSERT_TRUE(loaded(form));
    s->ClearLog();
    form.LoadDashboard(QStringLiteral("x\" OR \"\"=\""));
    ASSERT_TRUE(WaitForRequests(&form));
    EXPECT_TRUE(form.Grids().isEmpty());
    const QStringList q = s->Queries();
    ASSERT_EQ(q.size(), 1);
    EXPECT_EQ(q[0], QStringLiteral("SELECT XML FROM sys_dashboard WHERE name =\"x\"\" OR \"\"\"\"=\"\"\""));
    form.LoadDashboard(QStringLiteral("none"));
    ASSERT_TRUE(WaitForRequests(&form));
    EXPECT_TRUE(form.Grids().isEmpty());
}

TEST_F(Dashboard, EscWhileTheDefinitionIsOnItsWayLeavesThePageEmpty)
{
    LogInAs(QStringLiteral("admin"));
    borvik::test::Fault late;
    late.endpoint = QStringLiteral("querysql/");
    late.delayMs = 1500;
    s->setFault(late);
    TDashBoardForm form;
    form.show();
    form.LoadDashboard(QStringLiteral("default"));
    EXPECT_TRUE(form.Requests()->Busy());
    // The page has no control with the focus: Esc goes to the page itself.
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_FALSE(form.Requests()->Busy());
    QTest::qWait(2000); // the cut answer would be in by now
    EXPECT_TRUE(form.Grids().isEmpty());
}

TEST_F(Dashboard, MainWindowTabAndGridHooks)
{
    LogInAs(QStringLiteral("admin"));
    InstallGridHooks(&data);
    TFormMain main;
    std::unique_ptr<QWidget> page(main.CreateDashboard(&main));
    auto* dash = qobject_cast<TDashBoardForm*>(page.get());
    ASSERT_NE(dash, nullptr) << "the dashboard tab shows the dashboard \"default\"";
    page->resize(1000, 700);
    page->show();
    ASSERT_TRUE(loaded(*dash));
    ASSERT_EQ(dash->Grids().size(), 4);
    TCrmGrid* company = gridOf(*dash, "company");

    // The filter button opens the pop-up, owned by the window holding the grid.
    company->OnFilterClick(company, QPoint(20, 20));
    QPointer<TAdvGridFilter> popup = TAdvGridFilter::Current();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parentWidget(), company->window());
    popup->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(popup);

    // The export action opens the export window modally over the grid's columns.
    int offered = -1;
    WhenShown<TGridExportForm>([&offered](TGridExportForm& form) {
        offered = form.ListBox->count();
        form.close();
    });
    company->OnActionEvent(company, QStringLiteral("SYS_EXPORT"));
    EXPECT_EQ(offered, company->ColumnsCount());
    EXPECT_GT(offered, 0);
}

} // namespace

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
