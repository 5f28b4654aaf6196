/*
 * Google Test cases for the CRM grid widget, run under a Qt event loop, covering background
 * loading, actions, header ordering, selection, drops, filters, category trees and painting. Most
 * tests build a Fixture whose grid gets its rows from an in-process QueryRunner that answers with
 * JSON made by reply(). Loads finish asynchronously, so tests poll with waitUntil, which pumps GUI
 * events, and use WaitForGridWorkers to let background workers end before checking what reached
 * the grid. Painting tests show the grid, grab its viewport as an image and probe single pixels,
 * or compare a cell with a hand-drawn copy.
 */
#include "core/CrmGrid.h"

#include "api/CrmDataSet.h"
#include "core/CrmEdit.h"
#include "core/GridPainter.h"
#include "gui/CrmTheme.h"

#include "WidgetTestMain.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTreeWidget>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace {

// Pumps all events in slices of up to 10 ms until the predicate holds or ms milliseconds pass;
// finished loads only reach the grid while events are processed, so a plain sleep would never see
// them.
bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Re-evaluates rather than returning false on timeout, so a condition that became true during
    // the last slice still counts.
    return done();
}

// Rows "id" 1..n with a name, a state, a percentage and a colour; the SQL
// text (as completed by the grid) is echoed in column "sql".
QString reply(int n, const QString& sql, int total = -1, int first = 1)
{
    // Every test reply has the same seven columns; "sql" carries the query text the grid actually
    // sent, and the gridXml columnset has no column for "id", "state_color", "parent_id" or "sql".
    QJsonArray header{QJsonObject{{"name", "id"}, {"type", "int"}}, QJsonObject{{"name", "name"}, {"type", "string"}},
                      QJsonObject{{"name", "pct"}, {"type", "int"}}, QJsonObject{{"name", "state"}, {"type", "string"}},
                      QJsonObject{{"name", "state_color"}, {"type", "string"}},
                      QJsonObject{{"name", "parent_id"}, {"type", "string"}},
                      QJsonObject{{"name", "sql"}, {"type", "string"}}};
    QJsonArray data;
    // Ids run from first to first + n - 1; with the defaults and n = 6 that is 1..6.
    for (int i = first; i < first + n; ++i)
        data.append(QJsonObject{{"id", QString::number(i)},
                                {"name", QStringLiteral("Row %1").arg(i)},
                                {"pct", QString::number(i == 1 ? 50 : 150)},
                                {"state", i % 2 ? "Open" : ""},
                                {"state_color", "#FF0000"},
                                {"parent_id", i > 3 ? "1" : ""},
                                {"sql", sql}});
    // rowsCount defaults to n, the rows actually sent; a larger total models a result with more
    // pages than this reply.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"header", header}, {"data", data},
                                                       {"rowsCount", total < 0 ? n : total}})
                                 .toJson(QJsonDocument::Compact));
}

// Four columns: "nothere" names a field the reply never has, used to check that ordering by it
// starts no query; the select has no [%crm_where%] placeholder, so filters cannot change it.
const QString gridXml = QStringLiteral(
    "<columnset rowid=\"id\" allowreorder=\"yes\" ordertable=\"t\" rowtype=\"company\" dropaction=\"importRows\">"
    "<column field=\"name\" width=\"120\">Name</column><column field=\"pct\" type=\"percentage\" width=\"100\">Pct</column>"
    "<column field=\"state\" type=\"framecolorvalue\" width=\"100\">State</column><column field=\"nothere\">X</column>"
    "</columnset><select>SELECT * FROM t</select>");

// Grid plus recorders: actions collects every action the grid passes on, and queries counts each
// call of the query runner.
struct Fixture {
    TCrmGrid grid;
    QStringList actions;
    // Atomic because the runner is called on worker threads while tests read the count on the GUI
    // thread.
    std::atomic<int> queries{0};
    Fixture(const QString& xml = gridXml, int rows = 6)
    {
        // A no-op message handler, so messages from the grid have a target during tests.
        grid.OnMessage = [](const QString&) {};
        // Captures this, so the Fixture must outlive its grid's callbacks; as a member declared
        // first, the grid is destroyed last, and no action the grid raises while going can reach a
        // dead list.
        grid.OnActionEvent = [this](TCrmGrid*, const QString& a) { actions << a; };
        grid.QueryRunner = [this, rows](TCrmDataSet& ds, const QString& sql) {
            ++queries;
            // Queries containing "slow" sleep 300 ms and return only 2 rows, so a stale slow reply
            // that wrongly wins is seen as a row count of 2 instead of rows.
            const bool slow = sql.contains(QLatin1String("slow"));
            if (slow)
                QThread::msleep(300);
            ds.JSonParse(reply(slow ? 2 : rows, sql));
        };
        // Runs after the callbacks are set, so anything the setup triggers already finds them.
        grid.SetupFromXML(xml);
        // A fixed size keeps column rectangles the same in every run, which the pixel tests depend
        // on.
        grid.resize(700, 400);
    }
    // Gives up with a failed assertion if the load is still running after waitUntil's 5 s default.
    void openAndWait()
    {
        grid.Open();
        ASSERT_TRUE(waitUntil([&] { return !grid.IsLoading(); }));
    }
};

// The second Open replaces the first; the slow query's 2-row reply, arriving later, must not
// overwrite the fast query's 6 rows.
TEST(GridWorker, SecondOpenWinsAndStaleRepliesAreDropped)
{
    Fixture f;
    f.grid.SetSQL(QStringLiteral("SELECT slow"));
    f.grid.Open();
    f.grid.SetSQL(QStringLiteral("SELECT fast"));
    f.grid.Open();
    ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));
    // The slow query (if it started at all) ends last; its reply is dropped.
    ASSERT_TRUE(WaitForGridWorkers(5000));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.grid.Model()->rowCount(), 6);
    EXPECT_FALSE(f.grid.IsLoading());
}

// Each pass swaps in a copy of the loaded store whose deleter records its thread, then makes the
// grid drop it by a new load or by a refresh.
TEST(GridWorker, RowsTheGridLetsGoOfAreFreedOffTheGuiThread)
{
    // A large result is hundreds of thousands of blocks: neither a new load
    // nor a refresh spends the GUI thread's frames freeing the rows it drops.
    for (const bool refresh : {false, true}) {
        Fixture f;
        f.openAndWait();
        const int rows = f.grid.Model()->rowCount();
        ASSERT_GT(rows, 0);
        std::atomic<bool> freed{false};
        std::thread::id freedOn;
        // The copy has the same rows, so only who frees it changes; the deleter sets freed last,
        // after freedOn is written, so a waiter that sees freed also sees the thread id.
        std::shared_ptr<TGridRowStore> shown(new TGridRowStore(*f.grid.Model()->Store()), [&](TGridRowStore* s) {
            freedOn = std::this_thread::get_id();
            delete s;
            freed = true;
        });
        f.grid.Model()->SetStore(std::move(shown));
        if (refresh)
            f.grid.RefreshPage();
        else
            f.grid.Open();
        // Waits for both the old store's release and the new load; either may come first.
        ASSERT_TRUE(waitUntil([&] { return freed.load() && !f.grid.IsLoading(); })) << "refresh " << refresh;
        EXPECT_NE(freedOn, std::this_thread::get_id()) << "refresh " << refresh;
        // The runner answers the same way each time, so the new load must show the same row count
        // as the first.
        EXPECT_EQ(f.grid.Model()->rowCount(), rows) << "refresh " << refresh;
    }
}

// A finished worker's hand-over sits in the event queue while the grid is reopened and then
// cleared; when the queue is finally processed, nothing may reappear.
TEST(GridWorker, HandOverQueuedBeforeStopDeliversNothing)
{
    Fixture f;
    f.grid.SetSQL(QStringLiteral("SELECT a"));
    f.grid.Open();
    // The worker ends and queues its hand-over while the GUI thread is busy.
    WaitForGridWorkers();
    f.grid.Open([] {});
    f.grid.SetSQL(QString());
    // Empty SQL clears the model and starts no worker, so after it nothing should be loading.
    f.grid.Open(); // empty SQL: clears and starts nothing
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // Zero rows proves neither the queued first load nor the second Open delivered anything.
    EXPECT_EQ(f.grid.Model()->rowCount(), 0);
    EXPECT_FALSE(f.grid.IsLoading());
}

// Both fixtures share one process-wide worker set; gone's slow 2-row reply must not land in kept,
// whose count stays 6 before and after the late reply.
TEST(GridWorker, EachGridHandsOverItsOwnRows)
{
    // Two grids load at once; one goes while its query runs. The other gets
    // its rows; the gone one's late reply reaches nobody.
    Fixture kept;
    auto* gone = new Fixture;
    gone->grid.SetSQL(QStringLiteral("SELECT slow"));
    gone->grid.Open();
    kept.grid.Open();
    // 20 ms is short against the 300 ms sleep, so gone is deleted while its query is still
    // running.
    QThread::msleep(20);
    delete gone;
    ASSERT_TRUE(waitUntil([&] { return !kept.grid.IsLoading(); }));
    EXPECT_EQ(kept.grid.Model()->rowCount(), 6);
    ASSERT_TRUE(WaitForGridWorkers(5000));
    QCoreApplication::processEvents();
    EXPECT_EQ(kept.grid.Model()->rowCount(), 6);
}

// The grid is deleted 20 ms into a 200 ms query; the runner still completes once, and nothing it
// delivers afterwards reaches the deleted grid.
TEST(GridWorker, DestroyingTheGridWhileItsQueryRuns)
{
    std::atomic<int> finished{0};
    {
        auto* grid = new TCrmGrid;
        grid->QueryRunner = [&finished](TCrmDataSet& ds, const QString& sql) {
            QThread::msleep(200);
            ds.JSonParse(reply(3, sql));
            ++finished;
        };
        grid->SetupFromXML(gridXml);
        grid->Open();
        QThread::msleep(20);
        delete grid;
    }
    // The worker finishes its request, frees itself and reaches nothing.
    ASSERT_TRUE(WaitForGridWorkers(5000));
    QCoreApplication::processEvents();
    // Exactly one completion: the request is neither cut off nor repeated.
    EXPECT_EQ(finished, 1);
}

// Three rows give the footer "  1 - 3 z 3"; action names are passed on upper-cased, and an empty
// action and a double click each go by the default button's action.
TEST(GridActions, RoutingAndPaging)
{
    Fixture f(gridXml, 3);
    f.grid.SetupButtonsXML(QStringLiteral("<buttons><button action=\"sys_Open\" default=\"1\">O</button></buttons>"));
    f.openAndWait();
    EXPECT_EQ(f.grid.FooterText(), QStringLiteral("  1 - 3 z 3"));
    f.grid.RunGridAction(QStringLiteral("sys_new"));
    f.grid.RunGridAction(QString());
    f.grid.DoubleClicked();
    // Three calls leave two entries, so of the empty action and the double click only one passes
    // SYS_OPEN on.
    EXPECT_EQ(f.actions, (QStringList{"SYS_NEW", "SYS_OPEN"}));
    const int before = f.queries;
    // Turning the page limit off reloads at once: one more query, and nothing passed to
    // OnActionEvent.
    f.grid.RunGridAction(QStringLiteral("sys_disablelimit"));
    EXPECT_FALSE(f.grid.Pagging());
    ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));
    EXPECT_EQ(f.queries, before + 1);
    // The refresh is matched without regard to case and re-queries; the action list still holds
    // only the two from before.
    f.grid.RunGridAction(QStringLiteral("SYS_GRIDREFRESH"));
    ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));
    EXPECT_EQ(f.queries, before + 2);
    EXPECT_EQ(f.actions.size(), 2) << "built-in actions are not passed on";
}

// A reply that is not JSON must put an error text in the footer instead of an empty "1 - 0 z 0"
// pager.
TEST(GridActions, FailedRequestShowsAnError)
{
    Fixture f;
    f.grid.QueryRunner = [](TCrmDataSet& ds, const QString&) { ds.JSonParse(QStringLiteral("<html>")); };
    f.openAndWait();
    EXPECT_NE(f.grid.FooterText(), QStringLiteral("  1 - 0 z 0"));
    EXPECT_TRUE(f.grid.FooterText().contains(QStringLiteral("Chyba")));
}

// Repeated clicks on one header section flip the order ASC, DESC, ASC; the order names the column
// by its number, so section 2 orders by 3.
TEST(GridActions, HeaderClicksOrderByPosition)
{
    Fixture f;
    f.openAndWait();
    QStringList orders;
    for (int i = 0; i < 3; ++i) {
        f.grid.HeaderClicked(2);
        orders << f.grid.OrderString;
        ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));
    }
    EXPECT_EQ(orders, (QStringList{"3 ASC", "3 DESC", "3 ASC"}));
    // The order is appended to the prepared query as "ORDER BY 3 ASC" followed by CRLF.
    EXPECT_TRUE(f.grid.PrepareQuery().endsWith(QStringLiteral("ORDER BY 3 ASC\r\n")));
    const int queries = f.queries;
    // Section 4 is the "nothere" column: the sort glyph moves there but the order and the query
    // stay as they were.
    f.grid.HeaderClicked(4); // "nothere": only the glyph changes
    EXPECT_EQ(f.grid.OrderString, QStringLiteral("3 ASC"));
    f.grid.HeaderClicked(0);
    f.grid.HeaderClicked(5);
    // Sections 0 and 5 start no query either, and leave the glyph on section 4.
    EXPECT_EQ(f.queries, queries);
    EXPECT_EQ(f.grid.Tree()->header()->sortIndicatorSection(), 4);
}

// The same through real clicks on the header: the header's own handling of a
// click must not turn the order a second time.
TEST(GridActions, MouseClicksOnTheHeaderOrderAscendingDescendingAscending)
{
    // Shown, so the header is visible and takes real mouse events.
    Fixture f;
    f.grid.show();
    f.openAndWait();
    QHeaderView* h = f.grid.Tree()->header();
    ASSERT_TRUE(h->isVisible());
    // Middle of section 2, in viewport coordinates, as mouseClick expects.
    const QPoint at(h->sectionViewportPosition(2) + h->sectionSize(2) / 2, h->height() / 2);
    QStringList orders;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        orders << f.grid.OrderString;
        ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));
    }
    EXPECT_EQ(orders, (QStringList{"3 ASC", "3 DESC", "3 ASC"}));
    // After three clicks the header's own glyph agrees with the grid's ASC order.
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
}

// With nothing selected every query is empty; after selecting rows 3 and 1 (ids 4 and 2) the ids
// come back in tree order.
TEST(GridActions, SelectionQueries)
{
    Fixture f;
    f.openAndWait();
    EXPECT_EQ(f.grid.SelectedIDs(), QString());
    EXPECT_EQ(f.grid.GetSelectedIDsList(), QString());
    auto* sel = f.grid.Tree()->selectionModel();
    sel->select(f.grid.Model()->index(3, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    sel->select(f.grid.Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    EXPECT_EQ(f.grid.SelectedID(), QStringLiteral("2")) << "tree order, not selection order";
    // SelectedIDs joins ids with "|"; GetSelectedIDsList quotes each and joins with commas.
    EXPECT_EQ(f.grid.SelectedIDs(), QStringLiteral("2|4"));
    EXPECT_EQ(f.grid.GetSelectedIDsList(), QStringLiteral("\"2\",\"4\""));
    // Takes the field from the first selected row in tree order; an unknown field yields an empty
    // string.
    EXPECT_EQ(GetGridSelectedValue(&f.grid, QStringLiteral("name")), QStringLiteral("Row 2"));
    EXPECT_EQ(GetGridSelectedValue(&f.grid, QStringLiteral("none")), QString());
}

TEST(GridActions, DroppedText)
{
    // Tabs and line breaks each end a field with "|": "a\tb\r\nc" becomes "a|b|c|"; two tabs keep
    // an empty field, blank lines vanish, and a trailing tab adds no empty field.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"a\tb\r\nc", "a|b|c|"}, {"a\t\tb", "a||b|"}, {"\r\n\r\nx\n", "x|"}, {"", ""}, {"a\t", "a|"}};
    for (const auto& c : cases)
        EXPECT_EQ(TCrmGrid::DropTextToData(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
    Fixture f;
    // Each drop replaces the stored data and passes the columnset's dropaction on unchanged, not
    // upper-cased.
    f.grid.AcceptDroppedText(QStringLiteral("a\tb"));
    f.grid.AcceptDroppedText(QStringLiteral("c"));
    EXPECT_EQ(f.grid.DropData(), QStringLiteral("c|")) << "the last drop only";
    EXPECT_EQ(f.actions, (QStringList{"importRows", "importRows"})) << "the drop action passes as written";
}

TEST(GridActions, DraggingRowsAndOwnSubtree)
{
    // Inserts groupbyparent ahead of allowreorder, so rows 4..6 hang under row 1.
    const QString grouped = QString(gridXml).replace(QStringLiteral("allowreorder"), QStringLiteral("groupbyparent=\"yes\" allowreorder"));
    Fixture f(grouped);
    f.openAndWait();
    TGridModel* m = f.grid.Model();
    auto* sel = f.grid.Tree()->selectionModel();
    // Finds a row's index by id in store order, since grouping moves rows away from their plain
    // positions.
    auto indexOf = [&](const QString& id) {
        for (int r = 0; r < int(m->Store()->Rows.size()); ++r)
            if (m->Store()->Rows[size_t(r)].ID == id)
                return m->IndexOfRow(r);
        return QModelIndex();
    };
    sel->select(indexOf(QStringLiteral("2")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Dropping row 2 on row 3 makes 3 its parent.
    EXPECT_TRUE(f.grid.DropRows(indexOf(QStringLiteral("3")), TCrmGrid::DropPosition::On));
    EXPECT_EQ(m->RowAt(indexOf(QStringLiteral("2")))->ParentID, QStringLiteral("3"));
    sel->select(indexOf(QStringLiteral("3")), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Row 2 is now inside row 3's subtree, so moving 3 on or below 2 is refused.
    EXPECT_FALSE(f.grid.DropRows(indexOf(QStringLiteral("2")), TCrmGrid::DropPosition::On)) << "own subtree";
    EXPECT_FALSE(f.grid.DropRows(indexOf(QStringLiteral("2")), TCrmGrid::DropPosition::Below)) << "own subtree";
    // Placing 3 above row 1 makes it the first top-level row.
    EXPECT_TRUE(f.grid.DropRows(indexOf(QStringLiteral("1")), TCrmGrid::DropPosition::Above));
    EXPECT_EQ(m->Store()->Top.front(), m->RowIndex(indexOf(QStringLiteral("3"))));

    Fixture flat;
    flat.openAndWait();
    flat.grid.Tree()->selectionModel()->select(flat.grid.Model()->index(0, 0),
                                               QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Without grouping, a drop on a row cannot reparent, so it is refused.
    EXPECT_FALSE(flat.grid.DropRows(flat.grid.Model()->index(2, 0), TCrmGrid::DropPosition::On))
        << "no grouping: a drop on a row moves nothing";
    // Moving row 0 below row 2 turns ids 1,2,3 into 2,3,1, so index 2 now holds id 1.
    EXPECT_TRUE(flat.grid.DropRows(flat.grid.Model()->index(2, 0), TCrmGrid::DropPosition::Below));
    EXPECT_EQ(flat.grid.Model()->RowAt(flat.grid.Model()->index(2, 0))->ID, QStringLiteral("1"));
}

TEST(GridActions, QuickSearchIsSafeAndStartsAtFirstPage)
{
    Fixture f(gridXml + QStringLiteral("<filter field=\"c.name\"></filter>"));
    f.grid.SetSQL(QStringLiteral("SELECT * FROM t [%crm_where%]"));
    f.grid.SetPage(2);
    f.grid.SetSearchButtonText(QStringLiteral("O\"Brien\\"));
    EXPECT_EQ(f.grid.PrepareQuery(), QStringLiteral("SELECT * FROM t  WHERE  c.name LIKE \"%O\"\"Brien\\\\\\\\%\""));
    f.grid.Search();
    EXPECT_EQ(f.grid.Page(), 0);
    ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));
    // After the search's load the first row, id 1, is selected.
    EXPECT_EQ(f.grid.SelectedID(), QStringLiteral("1"));
}

TEST(GridActions, FilterControlsJoinTheQueryAndGoWithTheGrid)
{
    // Held by pointer so the grid with its filter controls is destroyed explicitly at the end.
    auto* f = new Fixture(gridXml + QStringLiteral(
        "<filter field=\"c.name\"><calendar type=\"week\" field=\"a.d\"/><date field=\"a.x\" label=\"Od\"/>"
        "<picklist field=\"a.s\" list=\"none\" label=\"Stav\"/></filter>"));
    f->grid.SetSQL(QStringLiteral("SELECT * FROM a [%crm_where%]"));
    EXPECT_FALSE(f->grid.FilterStrip()->isHidden());
    const QString sql = f->grid.PrepareQuery();
    // The calendar's field joins the prepared query through the placeholder.
    EXPECT_TRUE(sql.contains(QLatin1String("a.d"))) << sql.toStdString();
    // The date edit's button, beside the edit, covers neither the next label
    // nor the pick list.
    f->grid.show();
    QCoreApplication::processEvents();
    const auto* date = f->grid.FilterStrip()->findChild<TCrmEdit*>();
    ASSERT_TRUE(date && date->Button() && date->Button()->isVisible());
    // Only controls right of the date edit are checked; each visible one must not overlap its
    // button.
    for (QWidget* w : f->grid.FilterStrip()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w != date->Button() && w->isVisible() && w->x() > date->x()) {
            EXPECT_FALSE(w->geometry().intersects(date->Button()->geometry())) << w->metaObject()->className();
        }
    }
    // Setting up again without a filter removes the old controls, hides the strip and leaves
    // gridXml's plain select.
    f->grid.SetupFromXML(gridXml); // the controls of the previous reading go
    EXPECT_TRUE(f->grid.FilterStrip()->isHidden());
    EXPECT_EQ(f->grid.PrepareQuery(), QStringLiteral("SELECT * FROM t"));
    f->grid.SetupFromXML(gridXml + QStringLiteral("<filter><calendar type=\"month\" field=\"a.d\"/></filter>"));
    delete f;
}

// Two views: the first gives the caption; choosing the second resets page and order and loads its
// SQL.
TEST(GridActions, ViewsAndCategoryDrops)
{
    Fixture f;
    const QList<TGridSource> grids = {{"1", "A", "t", "", "", gridXml, "SELECT 1", ""},
                                      {"2", "B", "t", "", "", QStringLiteral("<select>SELECT 2</select>"), "", ""}};
    f.grid.SetupGrid(grids, QStringLiteral("t"));
    EXPECT_EQ(f.grid.Caption(), QStringLiteral("A"));
    f.grid.OrderString = QStringLiteral("2 ASC");
    f.grid.SetPage(4);
    ASSERT_EQ(f.grid.ViewMenu()->actions().size(), 2);
    f.grid.ViewMenu()->actions()[1]->trigger();
    EXPECT_EQ(f.grid.ActiveViewIndex(), 1);
    EXPECT_EQ(f.grid.Page(), 0);
    EXPECT_TRUE(f.grid.OrderString.isEmpty());
    EXPECT_EQ(f.grid.SQL(), QStringLiteral("SELECT 2"));
    // The second view has no columnset, so options from the first, such as reordering, remain.
    EXPECT_TRUE(f.grid.Definition().AllowChangeOrder) << "a view without columnset keeps the options";
    ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));

    // Outside tree edit mode a drop on a category raises nothing; in edit mode it raises
    // ProductDragToCategory and clears DragTargetID, even for an empty category id.
    f.grid.RowsDroppedOnCategory(QStringLiteral("K1"));
    EXPECT_TRUE(f.actions.isEmpty()) << "outside edit mode nothing happens";
    f.grid.SetTreeEditMode(true);
    f.grid.RowsDroppedOnCategory(QString());
    EXPECT_EQ(f.actions, QStringList{QStringLiteral("ProductDragToCategory")});
    EXPECT_TRUE(f.grid.DragTargetID.isEmpty());
}

TEST(GridCategories, TreeFiltersTheQuery)
{
    Fixture f;
    // Queries naming "category" get a nested-set tree: A spans lft 2..5 and holds B at 3..4; every
    // other query gets three rows.
    f.grid.QueryRunner = [](TCrmDataSet& ds, const QString& sql) {
        if (sql.contains(QLatin1String("category")))
            ds.JSonParse(QStringLiteral(
                "{\"header\":[{\"name\":\"id\",\"type\":\"string\"},{\"name\":\"name\",\"type\":\"string\"},"
                "{\"name\":\"parent_id\",\"type\":\"string\"},{\"name\":\"lft\",\"type\":\"int\"},"
                "{\"name\":\"rgt\",\"type\":\"int\"}],\"data\":[{\"id\":\"1\",\"name\":\"A\",\"parent_id\":null,"
                "\"lft\":2,\"rgt\":5},{\"id\":\"2\",\"name\":\"B\",\"parent_id\":\"1\",\"lft\":3,\"rgt\":4}]}"));
        else
            ds.JSonParse(reply(3, sql));
    };
    // showRoot adds an "All" item above the categories.
    f.grid.SetupFromXML(gridXml + QStringLiteral("<tree showRoot=\"yes\" rootCaption=\"All\">SELECT * FROM category</tree>"));
    f.grid.SetSQL(QStringLiteral("SELECT * FROM t [%crm_where%]"));
    ASSERT_TRUE(f.grid.TreeVisible());
    QTreeWidget* nav = f.grid.NavTree();
    ASSERT_EQ(nav->topLevelItemCount(), 1);
    QTreeWidgetItem* all = nav->topLevelItem(0);
    EXPECT_EQ(all->text(0), QStringLiteral("All"));
    ASSERT_EQ(all->childCount(), 1);
    EXPECT_TRUE(all->child(0)->font(0).bold()) << "a node with children is bold";
    EXPECT_FALSE(all->child(0)->child(0)->font(0).bold());
    // As loaded, the root caption is open and the categories folded.
    EXPECT_TRUE(all->isExpanded());
    EXPECT_FALSE(all->child(0)->isExpanded());
    EXPECT_EQ(f.grid.TreeSelectedID(), QString());
    // With no category chosen the placeholder becomes empty, leaving a trailing space.
    EXPECT_EQ(f.grid.PrepareQuery(), QStringLiteral("SELECT * FROM t "));
    f.grid.SelectCategory(QStringLiteral("2"));
    EXPECT_EQ(f.grid.TreeSelectedID(), QStringLiteral("2"));
    EXPECT_TRUE(all->child(0)->isExpanded()) << "a chosen category is shown";
    // Choosing B limits rows to its span: lft 3 and rgt 4 give lft>=3 AND lft<4.
    EXPECT_EQ(f.grid.PrepareQuery(), QStringLiteral("SELECT * FROM t  WHERE ((lft>=3) AND (lft<4))"));

    // The tree menu has five entries; entry 0 adds a category and is enabled only in edit mode,
    // and entry 3's text follows the mode.
    QList<QAction*> items = f.grid.TreeMenu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_FALSE(items[0]->isEnabled());
    f.grid.SetTreeEditMode(true);
    EXPECT_TRUE(items[0]->isEnabled() && items[2]->isEnabled());
    EXPECT_EQ(items[3]->text(), QStringLiteral("Ukonči editáciu"));
    items[0]->trigger(); // a new category under the selected one
    EXPECT_EQ(f.grid.Categories().FindByID(QStringLiteral("2"))->Children.size(), 1u);
    EXPECT_TRUE(nav->topLevelItem(0)->isExpanded() && nav->topLevelItem(0)->child(0)->child(0)->isExpanded())
        << "the tree keeps what was open and opens to the new category";
    f.grid.SetTreeEditMode(false);
    EXPECT_EQ(items[3]->text(), QStringLiteral("Edituj strom"));

    // Setting up without a tree hides it and forgets the chosen category.
    f.grid.SetupFromXML(gridXml);
    EXPECT_FALSE(f.grid.TreeVisible());
    EXPECT_EQ(f.grid.TreeSelectedID(), QString());
}

// ---- painting -------------------------------------------------------------------

TEST(GridPainting, PercentageBarGeometry)
{
    // A 100 px content starting at x 10: value 50 gives a bar from 11 to 60, 50 px wide after a 1
    // px inset; values over 100 clamp to 100, whose right edge 108 is one inside content's right
    // edge 109; negative values draw nothing.
    const QRect content(10, 0, 100, 25);
    EXPECT_EQ(GridPercentageBar(content, 50), QRect(QPoint(11, 3), QPoint(60, 21)));
    EXPECT_EQ(GridPercentageBar(content, 150), GridPercentageBar(content, 100));
    EXPECT_EQ(GridPercentageBar(content, 100).right(), 108) << "at most content right - 1";
    EXPECT_TRUE(GridPercentageBar(content, -20).isEmpty());
}

TEST(GridPainting, PixelProbes)
{
    // Six rows with the default widths; columns 1, 2 and 3 are name, pct and state.
    Fixture f;
    f.grid.show();
    f.openAndWait();
    QCoreApplication::processEvents();
    QTreeView* tree = f.grid.Tree();
    const QImage img = tree->viewport()->grab().toImage();
    auto px = [&](int x, int y) { return QColor(img.pixel(x, y)); };
    const QRect row0 = tree->visualRect(f.grid.Model()->index(0, 1));
    const QRect row1 = tree->visualRect(f.grid.Model()->index(1, 1));
    // Zebra: the second row is tinted, the first is not; a line closes each cell.
    EXPECT_EQ(px(row1.right() - 2, row1.top() + 1), QColor(0xF9, 0xF9, 0xF9));
    EXPECT_EQ(px(row0.right() - 2, row0.top() + 1), QColor(Qt::white));
    // The cell's bottom line has the separator colour.
    EXPECT_EQ(px(row0.right() - 2, row0.bottom()), QColor(0xE4, 0xE7, 0xE9));
    // Percentage 50 in a 100 px column: bar to 51 px; 150 fills to the end.
    const QRect pct0 = tree->visualRect(f.grid.Model()->index(0, 2));
    const QRect pct1 = tree->visualRect(f.grid.Model()->index(1, 2));
    ASSERT_EQ(pct0.width(), 100);
    // Row 0 holds 50%, so the bar ends near x 51: 45 is inside, 55 past it; row 1 holds 150 and
    // fills to x 95.
    EXPECT_EQ(px(pct0.left() + 1, pct0.top() + 12), QColor(0xE2, 0xC2, 0x5F)) << "bar outline";
    EXPECT_EQ(px(pct0.left() + 2, pct0.top() + 12), QColor(Qt::white)) << "inner white outline";
    EXPECT_EQ(px(pct0.left() + 45, pct0.top() + 5), QColor(0xF6, 0xE0, 0x7B));
    EXPECT_EQ(px(pct0.left() + 55, pct0.top() + 5), QColor(Qt::white)) << "past the bar";
    EXPECT_EQ(px(pct1.left() + 95, pct1.top() + 5), QColor(0xF6, 0xE0, 0x7B)) << "150 is drawn as 100";
    // Badge: red with softened corners; an empty text draws none.
    const QRect badge = tree->visualRect(f.grid.Model()->index(0, 3));
    EXPECT_EQ(px(badge.left() + 6, badge.top() + 4), QColor(Qt::red));
    // The badge's corner pixel is an even mix of red and white, which rounds it; 6,4 lies inside
    // the fill.
    EXPECT_EQ(px(badge.left() + 5, badge.top() + 3), BlendColors(Qt::red, Qt::white, 50));
    const QRect noBadge = tree->visualRect(f.grid.Model()->index(1, 3));
    // Row 1 has an empty state, so its cell shows only the zebra tint.
    EXPECT_EQ(px(noBadge.left() + 6, noBadge.top() + 4), QColor(0xF9, 0xF9, 0xF9));
    // A selected row replaces the zebra.
    tree->selectionModel()->select(f.grid.Model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    const QImage sel = tree->viewport()->grab().toImage();
    // The selection colour replaces the zebra tint in the selected row.
    EXPECT_EQ(QColor(sel.pixel(row1.right() - 2, row1.top() + 1)), QColor(0xD3, 0xE5, 0xFB));
}

// A column paints in its own look: its background over the zebra, its text
// colour and its alignment; the other columns keep the plain look.
TEST(GridPainting, AColumnPaintsInItsOwnLook)
{
    // Gives the name column right alignment, red text and a green background by editing its column
    // tag.
    Fixture f(QString(gridXml).replace(
        QStringLiteral("<column field=\"name\" width=\"120\">"),
        QStringLiteral("<column field=\"name\" width=\"120\" align=\"right\" color=\"#FF0000\" backcolor=\"#C0FFC0\">")));
    f.grid.show();
    f.openAndWait();
    QCoreApplication::processEvents();
    QTreeView* tree = f.grid.Tree();
    const QImage img = tree->viewport()->grab().toImage();
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QRect cell = tree->visualRect(f.grid.Model()->index(row, 1));
        EXPECT_EQ(QColor(img.pixel(cell.left() + 2, cell.top() + 1)), QColor(0xC0, 0xFF, 0xC0));
        int redLeft = 0, redRight = 0;
        // Counts strongly red pixels on each side of the cell's centre; red text only on the right
        // shows both the colour and the alignment.
        for (int y = cell.top(); y < cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x) {
                const QColor c(img.pixel(x, y));
                if (c.red() > 200 && c.green() < 120 && c.blue() < 120)
                    ++(x < cell.center().x() ? redLeft : redRight);
            }
        EXPECT_GT(redRight, 0) << "red text";
        EXPECT_EQ(redLeft, 0) << "at the right";
    }
    const QRect plain = tree->visualRect(f.grid.Model()->index(1, 3));
    // Another column in the same row keeps the zebra tint.
    EXPECT_EQ(QColor(img.pixel(plain.right() - 2, plain.top() + 1)), QColor(0xF9, 0xF9, 0xF9));
}

TEST(GridPainting, TheSumRowKeepsItsLookWhenSelected)
{
    // showSummary adds a sum row at the end of the model.
    Fixture f(QString(gridXml).replace(QStringLiteral("<columnset "), QStringLiteral("<columnset showSummary=\"yes\" ")));
    f.grid.show();
    f.openAndWait();
    QCoreApplication::processEvents();
    QTreeView* tree = f.grid.Tree();
    const QModelIndex sum = f.grid.Model()->index(f.grid.Model()->rowCount() - 1, 0);
    ASSERT_TRUE(f.grid.Model()->RowAt(sum)->IsSummary);
    tree->selectionModel()->select(sum, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCoreApplication::processEvents();
    const QImage img = tree->viewport()->grab().toImage();
    const QRect cell = tree->visualRect(f.grid.Model()->index(sum.row(), 1));
    // Selected, the sum row still draws its blue top line and no selection fill below it.
    EXPECT_EQ(QColor(img.pixel(cell.right() - 2, cell.top())), QColor(0x00, 0x72, 0xCC)) << "the sum line";
    EXPECT_EQ(QColor(img.pixel(cell.right() - 2, cell.top() + 3)), QColor(Qt::white)) << "no fill";
}

TEST(GridPainting, TextThatDoesNotFitEndsInAnEllipsis)
{
    // Fixed family and size so text widths are known for each case.
    QFont font(QStringLiteral("DejaVu Sans"), 8);
    const QFontMetrics fm(font);
    struct Case {
        const char* text;
        int spare; // pixels more (+) or fewer (-) than the whole text needs
        bool whole;
    } cases[] = {
        {"09.03.2018 14:27:05", 0, true},
        {"09.03.2018 14:27:05", -3, false},
        {"Cestovná kancelária Babiak spol. s r.o.", -40, false},
        {"System forms", -20, false},
        {"", -5, true},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        // spare sets the width relative to the full text: 0 exactly fits, negative values cut.
        const int width = fm.horizontalAdvance(text) + c.spare;
        const QString shown = GridFittedText(font, text, width);
        // The result must fit; max(width, 0) covers the empty text at -5.
        EXPECT_LE(fm.horizontalAdvance(shown), std::max(width, 0));
        if (c.whole) {
            EXPECT_EQ(shown, text);
        } else {
            EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
            // A cut result is a prefix of the text followed by the ellipsis character.
            EXPECT_TRUE(text.startsWith(shown.chopped(1)));
        }
    }
}

TEST(GridPainting, NarrowCellDrawsItsTextCutWithAnEllipsis)
{
    Fixture f;
    f.grid.show();
    f.openAndWait();
    QTreeView* tree = f.grid.Tree();
    // 34 px less 4 px padding per side leaves 26 px for text.
    tree->setColumnWidth(1, 34);
    QCoreApplication::processEvents();
    const QRect cell = tree->visualRect(f.grid.Model()->index(0, 1));
    ASSERT_EQ(cell.width(), 34);
    const QString text = f.grid.Model()->index(0, 1).data().toString();
    const QFont font = tree->font();
    ASSERT_GT(QFontMetrics(font).horizontalAdvance(text), cell.width() - 8) << "the text must not fit";
    // The last pixel row is left out because it holds the cell's bottom line, which the hand-made
    // copy does not draw.
    const QImage shown = tree->viewport()->grab(cell.adjusted(0, 0, 0, -1)).toImage();
    // The same cell drawn with the cut text "Ro…".
    QImage expected(shown.size(), shown.format());
    expected.fill(Qt::white);
    QPainter p(&expected);
    p.setFont(font);
    p.setPen(CrmColorTextDark);
    // Content inset 4 px each side, matching the padding the grid uses.
    const QRect content(4, 0, cell.width() - 8, cell.height());
    p.drawText(content, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
               GridFittedText(font, text, content.width()));
    p.end();
    EXPECT_TRUE(GridFittedText(font, text, content.width()).endsWith(QChar(0x2026)));
    // Pixel-for-pixel equality shows the grid draws exactly the cut text, not a clipped full text.
    EXPECT_EQ(shown, expected);
}

// WCAG contrast ratio of two opaque colours.
double Contrast(const QColor& a, const QColor& b)
{
    // Each channel is linearised and weighted; luminance 1 for white and 0 for black gives (1 +
    // 0.05) / (0 + 0.05) = 21, the highest ratio.
    const auto lum = [](const QColor& c) {
        const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double la = lum(a), lb = lum(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(GridPainting, PagerTextIsReadableOnTheFooter)
{
    // A footer alone, without a grid.
    TGridFooter footer;
    footer.resize(400, 27);
    footer.SetLabelText(QStringLiteral("1 - 100 z 2 345"));
    const QImage img = footer.grab().toImage();
    // The darkest pixel of the text against the footer's face.
    QColor darkest = CrmColorFace;
    // Scans the text's area for its darkest pixel, starting from the face colour so no text leaves
    // the face itself.
    for (int y = 4; y < 26; ++y)
        for (int x = 5; x < 150; ++x)
            if (QColor(img.pixel(x, y)).lightness() < darkest.lightness())
                darkest = QColor(img.pixel(x, y));
    // A point right of the text shows the plain face colour.
    EXPECT_EQ(QColor(img.pixel(200, 20)), CrmColorFace);
    // 4.5 is the threshold the test demands for normal text.
    EXPECT_GE(Contrast(darkest, CrmColorFace), 4.5) << darkest.name().toStdString();
}

// A row style that makes the text larger and bold widens the badge with it:
// white text past the badge's end would vanish on the white cell.
TEST(GridPainting, BadgeFitsTheTextInTheRowStyleFont)
{
    QString xml = gridXml;
    // A style rule makes rows whose state is "Open" bold at 16 pt.
    xml.replace(QStringLiteral("<select>"),
                QStringLiteral("<style fontStyle=\"bold\" fontSize=\"16\"><rule field=\"state\" operator=\"=\" "
                               "value=\"Open\"/></style><select>"));
    Fixture f(xml);
    f.grid.show();
    f.openAndWait();
    QCoreApplication::processEvents();
    QTreeView* tree = f.grid.Tree();
    QFont styled = tree->font();
    styled.setBold(true);
    styled.setPointSize(16);
    const int plain = QFontMetrics(tree->font()).horizontalAdvance(QStringLiteral("Open"));
    const int wide = QFontMetrics(styled).horizontalAdvance(QStringLiteral("Open"));
    // The styled word must be clearly wider, or the probes could not tell the fonts apart.
    ASSERT_GT(wide, plain + 4);
    const QRect cell = tree->visualRect(f.grid.Model()->index(0, 3));
    ASSERT_GT(cell.width(), wide + 14);
    const QImage img = tree->viewport()->grab().toImage();
    // Red 11 px past the styled text width shows the badge widened with the font; 14 px past lies
    // beyond it.
    EXPECT_EQ(QColor(img.pixel(cell.left() + wide + 11, cell.top() + 5)), QColor(Qt::red)) << "inside the badge";
    EXPECT_NE(QColor(img.pixel(cell.left() + wide + 14, cell.top() + 5)), QColor(Qt::red)) << "past its end";
}

} // namespace
