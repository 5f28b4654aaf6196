// The grid definition list against the demo database: who sees which grid,
// the built-ins, and what a failed reload keeps. The shell's record-open hook
// with real rights.

#include "api/CrmApi.h"
#include "forms/AppForm.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "shell/FormMain.h"
#include "shell/MyCrmCore.h"
#include "shell/Navigation.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

using borvik::test::Fault;
using borvik::test::TestServer;

class Navigation : public testing::Test {
protected:
    // Each call creates a new test database, logs in with the login as both user name and
    // password, and copies the user ID the server returns into the core. The request log is
    // cleared last, so request checks in a test see only what the test itself causes and not the
    // login. Calling it again, as the first test does, switches to another user on a new database.
    void LogInAs(const QString& login)
    {
        // Puts the test server's CA file in the environment before the first request the client
        // makes.
        qputenv("BORVIK_CA_FILE", TestServer::caFile().toLocal8Bit());
        db = TestServer::newDatabase("nav");
        ASSERT_FALSE(db.isEmpty());
        api.SetApiURL(TestServer::apiUrl(db));
        api.SetDatabase(db);
        api.UserLogin = login;
        api.UserPassword = login;
        ASSERT_TRUE(api.GetUserInfo());
        core.UserID = api.UserID;
        ASSERT_FALSE(core.UserID.isEmpty());
        TestServer::clearRequests(db);
    }
    void SetUp() override
    {
        // CrmCore and DataForm point at this fixture's members; TearDown clears both before
        // releasing the core globals, so no global is left pointing at a destroyed member.
        InstallCoreGlobals();
        CrmCore = &core;
        DataForm = &data;
    }
    void TearDown() override
    {
        DataForm = nullptr;
        CrmCore = nullptr;
        ReleaseCoreGlobals();
    }
    // The BaseType of every loaded grid in list order, including the two built-ins at its end.
    QStringList baseTypes() const
    {
        QStringList out;
        for (int i = 0; i < api.GridCount(); ++i)
            out << api.GetGrid(i)->BaseType;
        return out;
    }
    // A server fault on the querysql/ endpoint with drop set, so the navigation query gets no
    // answer and LoadNavigation fails.
    static Fault dropQueries()
    {
        Fault f;
        f.endpoint = "querysql/";
        f.drop = true;
        return f;
    }

    TCrmApi api;
    // Declared after api, so it is constructed after the client it is given and destroyed before
    // it.
    ScopedCrmApi scope{&api};
    TMyCrmCore core;
    TDataForm data;
    QString db;
};

// Other demo definitions come and go; these tests look at the navigation's
// own rows (70_workplace.sql) and at the built-ins.
TEST_F(Navigation, EachUserSeesHisGridsInOrderWithTheBuiltInsLast)
{
    LogInAs("novak");
    ASSERT_TRUE(LoadNavigation());
    QStringList types = baseTypes();
    ASSERT_GE(types.size(), 6);
    // The built-in grids come last, forms then grids, after all of the user's own definitions.
    EXPECT_EQ(types.mid(types.size() - 2), QStringList({"sys_forms", "sys_grids"}));
    EXPECT_EQ(api.GetGrid(api.GridCount() - 2)->Name, "Forms");
    EXPECT_EQ(api.GetGrid(api.GridCount() - 1)->Name, "Grids");
    // The built-in grid's SQL separates its lines with carriage returns only: exactly two of them
    // and no line feed.
    EXPECT_EQ(api.GetGrid(api.GridCount() - 1)->SQL.count('\r'), 2);
    EXPECT_FALSE(api.GetGrid(api.GridCount() - 1)->SQL.contains('\n'));
    // sys_grids.order_id order: companies, contacts, products, tasks.
    const qsizetype company = types.indexOf("company"), contact = types.indexOf("contact"),
                    product = types.indexOf("product"), task = types.indexOf("task");
    // company >= 0 proves the grid is listed; the chain of < then proves the relative order even
    // if other grids sit between them. On failure the whole list is printed.
    EXPECT_TRUE(company >= 0 && company < contact && contact < product && product < task) << types.join(",").toStdString();
    // Not his: the administration grid and the administrator's turnover view.
    EXPECT_FALSE(types.contains("user_admin"));
    for (int i = 0; i < api.GridCount(); ++i)
        EXPECT_NE(api.GetGrid(i)->GridType, "company_turnover");
    // The grid of base type "company" is this user's companies grid; its fields show what a grid
    // without a base reports.
    const TApiGrid* first = api.GetGrid(int(company));
    EXPECT_EQ(first->Name, "Firmy");
    EXPECT_EQ(first->BaseName, "Firmy"); // no base: its own name and ID
    EXPECT_EQ(first->BaseID, first->ID);
    EXPECT_TRUE(first->BaseButtons.isEmpty());
    EXPECT_EQ(first->Icon, "building");
    EXPECT_TRUE(first->SQL.contains("\n[%crm_where%]\n"));

    // The administrator also sees the turnover view, filed under its base.
    LogInAs("admin");
    // A second login switches to a new database as the administrator before loading again.
    ASSERT_TRUE(LoadNavigation());
    types = baseTypes();
    EXPECT_TRUE(types.contains("user_admin"));
    const TApiGrid* turnover = nullptr;
    for (int i = 0; i < api.GridCount(); ++i)
        if (api.GetGrid(i)->GridType == "company_turnover")
            turnover = api.GetGrid(i);
    ASSERT_TRUE(turnover);
    EXPECT_EQ(turnover->BaseType, "company");
    EXPECT_EQ(turnover->BaseName, "Firmy");
    // The turnover view's base ID is the ID of the companies grid loaded in this same list.
    EXPECT_EQ(turnover->BaseID, api.GetGrid(int(types.indexOf("company")))->ID);
    EXPECT_EQ(turnover->Icon, "building"); // the base's icon
    EXPECT_TRUE(turnover->BaseButtons.contains("SYS_OPEN"));
}

TEST_F(Navigation, FailedReloadKeepsTheListAndAFailedFirstLoadStillHasTheBuiltIns)
{
    LogInAs("kovacova");
    TestServer::setFault(db, dropQueries());
    // The first load fails, yet the list is not empty: the two built-in grids are still there.
    EXPECT_FALSE(LoadNavigation());
    EXPECT_EQ(baseTypes(), QStringList({"sys_forms", "sys_grids"}));

    ASSERT_TRUE(LoadNavigation());
    const QStringList loaded = baseTypes();
    EXPECT_GT(loaded.size(), 2);
    EXPECT_TRUE(loaded.contains("company"));
    // Kept to compare pointers after the failed reload below.
    const TApiGrid* first = api.GetGrid(0);

    TestServer::setFault(db, dropQueries());
    EXPECT_FALSE(LoadNavigation());
    // A failed reload leaves the loaded list as it was, in content and, checked next, in identity
    // of its objects.
    EXPECT_EQ(baseTypes(), loaded);
    EXPECT_EQ(api.GetGrid(0), first); // the same objects: open grids keep theirs
}

TEST_F(Navigation, GearButtonReloadsGridsAndListsAndReportsAFailure)
{
    LogInAs("novak");
    TFormMain main;
    QStringList messages;
    main.ShowMessage = [&](const QString& text) { messages << text; };
    // The main window loads the list first, so the gear click below is a reload.
    ASSERT_TRUE(main.LoadNavigation(nullptr, nullptr));
    TestServer::clearRequests(db);
    // One gear click must send exactly two requests, the grids query and then the lists query,
    // both from the same peer, and report nothing on success.
    main.Panel4Click();
    EXPECT_TRUE(messages.isEmpty());
    const auto log = TestServer::requests(db);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[0].body.contains("sys_grids"));
    EXPECT_TRUE(log[1].body.contains("sys_list"));
    EXPECT_EQ(log[0].peer, log[1].peer);

    const QStringList before = baseTypes();
    TestServer::setFault(db, dropQueries());
    // With queries dropped the click shows one message, and the grids loaded before stay as they
    // were.
    main.Panel4Click();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(baseTypes(), before);
}

TEST_F(Navigation, UserIdIsQuotedInTheQuery)
{
    // A double quote inside the user ID is doubled within the double-quoted literal: A"B becomes
    // "A""B", so the ID cannot end the literal early.
    EXPECT_TRUE(NavigationSQL("A\"B").contains("acl.user_id = \"A\"\"B\"")) << NavigationSQL("A\"B").toStdString();
    // The %s placeholder of the query text is always filled in.
    EXPECT_FALSE(NavigationSQL("X").contains("%s"));
    EXPECT_TRUE(NavigationSQL("X").contains("as \"base_type\",\tg.xml_def"));
}

TEST_F(Navigation, OpenRecordHookChecksTheViewRightAndNeverOpensUsers)
{
    LogInAs("admin");
    QStringList opened, messages;
    core.ShowMessage = [&](const QString& text) { messages << text; };
    // Records each request as "form:guid" and reports success, so the test sees which record forms
    // the hook asked for.
    core.OpenRecordForm = [&](const QString& form, const QString& guid) {
        opened << form + ":" + guid;
        return true;
    };
    core.OnOpenGUID("company", "C1");
    core.OnOpenGUID("user", "U1");
    // A company opens as the crm_company form; a user record is never opened and gets the refusal
    // message instead.
    EXPECT_EQ(opened, QStringList{"crm_company:C1"});
    EXPECT_EQ(messages, QStringList{"Nemáte oprávnenie na prezeranie záznamu"});

    // Without a record form to open, an allowed record is refused with a message.
    core.OpenRecordForm = nullptr;
    messages.clear();
    core.OnOpenGUID("contact", "K1");
    ASSERT_EQ(messages.size(), 1);
    // The refusal names the form it could not open, crm_contact for the type contact.
    EXPECT_TRUE(messages[0].contains("crm_contact"));

    // The real hook opens the record form "crm_" + type on the record.
    const QString id = TestServer::query(db, "SELECT id FROM crm_company ORDER BY name LIMIT 1")
                           .first().toObject().value("id").toString();
    // A second core that keeps its own OpenRecordForm; only ShowMessage is replaced, to collect
    // messages.
    TMyCrmCore real;
    real.ShowMessage = core.ShowMessage;
    messages.clear();
    real.OnOpenGUID("company", id);
    EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
    // The opened form is found among the visible top-level widgets; if several were visible the
    // last one listed would be kept.
    TAppForm* form = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TAppForm*>(w); f && f->isVisible())
            form = f;
    ASSERT_TRUE(form);
    EXPECT_EQ(form->OpenID, id);
    delete form; // not closed: closing may ask about the record's changes
}

} // namespace
