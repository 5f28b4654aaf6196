// The data tree as the user sees it: columns frozen at the left, the progress
// animation, columns added by hand, and drops reaching the views.

#include "core/CrmGrid.h"

#include "api/CrmDataSet.h"
#include "core/GridPainter.h"

#include "WidgetTestMain.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Events are processed in 10 ms slices until done() holds or ms pass; done() is checked once more
// at the end, so a condition that turns true just at the deadline still counts.
bool waitUntil(const std::function<bool()>& done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// Rows "id" 1..n; every column's text names its row, so a cell shows which
// column and row it belongs to.
QString reply(int n)
{
    // Five string columns; the names match the field attributes of fixedXml.
    QJsonArray header;
    for (const char* name : {"id", "name", "a", "b", "c"})
        header.append(QJsonObject{{"name", name}, {"type", "string"}});
    QJsonArray data;
    for (int i = 1; i <= n; ++i)
        data.append(QJsonObject{{"id", QString::number(i)},
                                {"name", QStringLiteral("Name %1").arg(i)},
                                {"a", QStringLiteral("aaaa %1").arg(i)},
                                {"b", QStringLiteral("bbbb %1").arg(i)},
                                {"c", QStringLiteral("cccc %1").arg(i)}});
    // rowsCount equals n, so the whole result comes in one reply.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{"header", header}, {"data", data}, {"rowsCount", n}}).toJson(QJsonDocument::Compact));
}

// Header columns: 0 lead, 1 A, 2 Name (fixed), 3 B, 4 C.
const QString fixedXml = QStringLiteral(
    "<columnset rowid=\"id\" pagging=\"no\" dropaction=\"importRows\">"
    "<column field=\"a\" width=\"300\">A</column><column field=\"name\" align=\"fixed\" width=\"120\">Name</column>"
    "<column field=\"b\" width=\"300\">B</column><column field=\"c\" width=\"300\">C</column>"
    "</columnset><select>SELECT * FROM t</select>");

QString withoutFixed(QString xml)
{
    // Removing the align attribute leaves the grid with no fixed column, which hides the frozen
    // overlay.
    return xml.replace(QStringLiteral(" align=\"fixed\""), QString());
}

// Wraps a grid whose queries are answered by a stub instead of a server, recording every raised
// action name in actions.
struct Fixture {
    TCrmGrid grid;
    QStringList actions;
    explicit Fixture(const QString& xml = fixedXml, int rows = 60)
    {
        // Messages from the grid are swallowed.
        grid.OnMessage = [](const QString&) {};
        grid.OnActionEvent = [this](TCrmGrid*, const QString& a) { actions << a; };
        // Any SQL containing "slow" sleeps 800 ms before answering, which keeps a query running
        // long enough for the progress tests.
        grid.QueryRunner = [rows](TCrmDataSet& ds, const QString& sql) {
            if (sql.contains(QLatin1String("slow")))
                QThread::msleep(800);
            ds.JSonParse(reply(rows));
        };
        // At 500x300 the grid is narrower than its columns (20+300+120+300+300), so horizontal
        // scrolling is possible.
        grid.SetupFromXML(xml);
        grid.resize(500, 300);
    }
    void showAndOpen()
    {
        grid.show();
        grid.Open();
        // Waits for the load to finish; the processEvents after it lets queued view updates land
        // before the checks.
        ASSERT_TRUE(waitUntil([&] { return !grid.IsLoading(); }));
        QCoreApplication::processEvents();
    }
    QModelIndex at(int row, int column) const { return grid.Model()->index(row, column); }
    // Centre of a cell in grid coordinates, as the given view shows it.
    QPoint centre(QAbstractItemView* view, const QModelIndex& i) const
    {
        // Maps a cell centre from the view's viewport into grid coordinates, so points from the
        // tree and the overlay compare in one frame.
        return view->viewport()->mapTo(&grid, view->visualRect(i).center());
    }
};

// ---- fixed columns -------------------------------------------------------------

TEST(GridFixedColumns, StayInPlaceWhileTheRestScrollsSideways)
{
    Fixture f;
    f.showAndOpen();
    TCrmGridTree* tree = f.grid.Tree();
    TCrmGridTree* frozen = f.grid.FrozenTree();
    ASSERT_FALSE(frozen->isHidden());
    // Logical column 2 (Name) sits at visual position 1, right after the lead column.
    EXPECT_EQ(tree->header()->visualIndex(2), 1) << "the fixed column leads the scrolling ones";
    // The overlay shows only the lead column 0 and the fixed column 2.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(frozen->isColumnHidden(c), c != 0 && c != 2) << "column " << c;
    EXPECT_EQ(frozen->width(), 20 + 120) << "the lead column is 20 pixels wide";

    // What the user sees over the fixed column, before and after scrolling.
    const QRect cells(f.centre(frozen, f.at(0, 2)) - QPoint(50, 10), QSize(100, 60));
    // Snapshot of the area round the first fixed cell, compared after scrolling.
    const QImage before = f.grid.grab(cells).toImage();
    const QPoint fixedBefore = f.centre(frozen, f.at(0, 2));
    const QPoint scrollingBefore = f.centre(tree, f.at(0, 3));
    QScrollBar* sideways = tree->horizontalScrollBar();
    // A maximum over 300 lets the scroll move the B column further than one A column's width.
    ASSERT_GT(sideways->maximum(), 300);
    sideways->setValue(sideways->maximum());
    QCoreApplication::processEvents();

    EXPECT_LT(f.centre(tree, f.at(0, 3)).x(), scrollingBefore.x() - 300) << "the other columns scroll";
    EXPECT_EQ(f.centre(frozen, f.at(0, 2)), fixedBefore);
    EXPECT_EQ(frozen->indexAt(frozen->viewport()->mapFrom(&f.grid, fixedBefore)), f.at(0, 2));
    // The widget under the fixed cell's point must be the overlay or one of its children, so the
    // scrolled tree is covered there.
    QWidget* hit = f.grid.childAt(fixedBefore);
    EXPECT_TRUE(hit && (hit == frozen || frozen->isAncestorOf(hit))) << "the overlay lies over the scrolled tree";
    EXPECT_EQ(f.grid.grab(cells).toImage(), before) << "the fixed cells look the same after scrolling";
}

TEST(GridFixedColumns, OverlayFollowsTheTree)
{
    Fixture f;
    f.showAndOpen();
    TCrmGridTree* tree = f.grid.Tree();
    TCrmGridTree* frozen = f.grid.FrozenTree();

    // One selection: a click on the overlay selects the row in the tree.
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(f.at(3, 2)).center());
    // Row index 3 holds id "4" because the ids start at 1.
    EXPECT_EQ(f.grid.SelectedID(), QStringLiteral("4"));
    EXPECT_TRUE(tree->selectionModel()->isSelected(f.at(3, 3)));
    // Double clicks and header clicks on the overlay act as on the tree.
    int doubleClicks = 0;
    f.grid.OnDblClick = [&](TCrmGrid*) { ++doubleClicks; };
    QTest::mouseDClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(f.at(3, 2)).center());
    EXPECT_EQ(doubleClicks, 1);
    QHeaderView* fh = frozen->header();
    // A click 30 pixels into section 2 of the overlay's header must sort like the tree's header,
    // then reloads, hence the wait below.
    QTest::mouseClick(fh->viewport(), Qt::LeftButton, {}, QPoint(fh->sectionViewportPosition(2) + 30, 10));
    EXPECT_EQ(f.grid.OrderString, QStringLiteral("2 ASC")) << "ordered by the name column";
    ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));

    // Vertical scrolling in either view moves both, row for row.
    ASSERT_GT(tree->verticalScrollBar()->maximum(), 10);
    tree->verticalScrollBar()->setValue(10);
    QCoreApplication::processEvents();
    // Vertical scrolling is mirrored between the two views, and the mirrored row centres line up.
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 10);
    EXPECT_EQ(f.centre(frozen, f.at(12, 2)).y(), f.centre(tree, f.at(12, 3)).y());
    frozen->verticalScrollBar()->setValue(5);
    // No events are processed before this check, so the overlay-to-tree mirroring must happen at
    // once.
    EXPECT_EQ(tree->verticalScrollBar()->value(), 5);

    // Widths go both ways; the overlay is as wide as its columns.
    tree->header()->resizeSection(2, 150);
    // Section widths are mirrored in both directions, and the overlay's width is the 20-pixel lead
    // column plus the fixed column.
    EXPECT_EQ(frozen->header()->sectionSize(2), 150);
    EXPECT_EQ(frozen->width(), 20 + 150);
    frozen->header()->resizeSection(2, 90);
    EXPECT_EQ(tree->header()->sectionSize(2), 90);
    EXPECT_EQ(frozen->width(), 20 + 90);

    // A column dragged in front of the fixed one goes back behind it.
    tree->header()->moveSection(tree->header()->visualIndex(4), 1);
    EXPECT_EQ(tree->header()->visualIndex(2), 1);
    EXPECT_EQ(tree->header()->visualIndex(4), 2);

    // Hiding the lead column narrows the overlay; a grid without fixed
    // columns has none.
    f.grid.SetNumbering(false);
    EXPECT_TRUE(frozen->isColumnHidden(0));
    EXPECT_EQ(frozen->width(), 90);
    // Setting up again from XML without a fixed column hides the overlay on the same grid.
    f.grid.SetupFromXML(withoutFixed(fixedXml));
    EXPECT_TRUE(frozen->isHidden());
}

TEST(GridFixedColumns, GroupedRowsExpandInBothViews)
{
    // Caption rows from "sys_row_text" hold the rows naming them in "parent_id".
    Fixture f(QString(fixedXml).replace(QStringLiteral("pagging"), QStringLiteral("groupbyparent=\"yes\" pagging")));
    // The runner is replaced after construction but before the first open, so only this reply is
    // used.
    f.grid.QueryRunner = [](TCrmDataSet& ds, const QString&) {
        ds.JSonParse(QStringLiteral(
            R"({"header":[{"name":"id","type":"string"},{"name":"name","type":"string"},{"name":"parent_id","type":"string"},)"
            R"({"name":"sys_row_text","type":"string"}],"data":[{"id":"g","name":"","parent_id":"","sys_row_text":"Group"},)"
            R"({"id":"1","name":"One","parent_id":"g","sys_row_text":""}],"rowsCount":2})"));
    };
    f.showAndOpen();
    TCrmGridTree* tree = f.grid.Tree();
    TCrmGridTree* frozen = f.grid.FrozenTree();
    // Row 0 is caption g, holding row "1" as its only child.
    const QModelIndex group = f.at(0, 0);
    ASSERT_EQ(f.grid.Model()->rowCount(group), 1);
    // The group is open in the overlay after loading, and collapse or expand in either view is
    // mirrored in the other.
    EXPECT_TRUE(frozen->isExpanded(group));
    frozen->collapse(group);
    EXPECT_FALSE(tree->isExpanded(group));
    tree->expand(group);
    EXPECT_TRUE(frozen->isExpanded(group));
}

// ---- progress animation ----------------------------------------------------------

TEST(GridProgress, AnimatesOnlyWhileAQueryRuns)
{
    Fixture f;
    // The spinner is found inside the progress panel; no query has run yet, so it must be idle.
    auto* spinner = f.grid.ProgressPanel()->findChild<TGridSpinner*>();
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(spinner->IsRunning());
    // "slow" makes the stub sleep 800 ms, so the query is still running while the frames are
    // checked.
    f.grid.SetSQL(QStringLiteral("SELECT slow"));
    f.grid.Open();
    EXPECT_TRUE(spinner->IsRunning());
    const int first = spinner->Frame();
    // The frame must change within 600 ms, well before the 800 ms query ends.
    EXPECT_TRUE(waitUntil([&] { return spinner->Frame() != first; }, 600)) << "the spokes turn";
    // A pixel counts as ink when it is not fully transparent and its red part is below 200.
    auto inked = [](const QImage& img) {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) > 0 && qRed(img.pixel(x, y)) < 200)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked(spinner->grab().toImage()));
    ASSERT_TRUE(waitUntil([&] { return !f.grid.IsLoading(); }));
    // Once loading ends the spinner stops, the panel hides and the spinner draws nothing.
    EXPECT_FALSE(spinner->IsRunning());
    EXPECT_TRUE(f.grid.ProgressPanel()->isHidden());
    EXPECT_FALSE(inked(spinner->grab().toImage())) << "stopped, it shows nothing";
}

// ---- columns by hand --------------------------------------------------------------

TEST(GridColumns, AddColumnAndActive)
{
    TCrmGrid grid;
    // No query runs here; the columns come from the XML alone.
    grid.SetupFromXML(withoutFixed(fixedXml));
    ASSERT_EQ(grid.ColumnsCount(), 4);
    EXPECT_TRUE(grid.FrozenTree()->isHidden());

    // AddColumn returns the new column's index after the four from the XML; caption "_" is stored
    // empty, "Fixed" marks the column fixed, and "wide" gives width 75.
    EXPECT_EQ(grid.AddColumn(QStringLiteral("_"), QStringLiteral("Fixed"), QStringLiteral("wide")), 4);
    const TGridColumn* c = grid.GetColumn(4);
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->Caption.isEmpty());
    EXPECT_TRUE(c->Fixed);
    EXPECT_EQ(c->Width, 75);
    // The model has one more column than the grid, the lead column at 0, so column 4 is model and
    // header section 5.
    EXPECT_EQ(grid.Model()->columnCount(), 6);
    EXPECT_EQ(grid.Tree()->header()->sectionSize(5), 75);
    EXPECT_FALSE(grid.FrozenTree()->isHidden()) << "a fixed column added by hand freezes too";

    EXPECT_EQ(grid.AddColumn(QStringLiteral("Sum"), QStringLiteral("right"), QStringLiteral("60")), 5);
    // "right" maps to Qt::AlignRight without making the column fixed.
    EXPECT_EQ(grid.GetColumn(5)->Align, Qt::AlignRight);
    EXPECT_FALSE(grid.GetColumn(5)->Fixed);
    EXPECT_EQ(grid.Model()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Sum"));

    // The grid is not active yet, so this first SetActive(false) changes nothing.
    grid.SetActive(false);
    EXPECT_EQ(grid.ColumnsCount(), 6) << "only switching from true to false clears";
    grid.SetActive(true);
    grid.SetActive(false);
    EXPECT_EQ(grid.ColumnsCount(), 0);
    // After the clear the model keeps only the lead column, and the overlay hides with the fixed
    // column gone.
    EXPECT_EQ(grid.Model()->columnCount(), 1) << "the header keeps no data columns";
    EXPECT_TRUE(grid.FrozenTree()->isHidden());
}

// ---- drops ------------------------------------------------------------------------

// Sends enter, move and drop of mime to a viewport; true when the drop was taken.
bool dropOn(QWidget* viewport, const QPoint& at, const QMimeData& mime)
{
    // Copy and move are both offered.
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, {});
    // Each event is ignored before sending, so its accepted flag afterwards shows only what the
    // viewport decided.
    enter.ignore();
    QCoreApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, &mime, Qt::LeftButton, {});
    move.ignore();
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(at, actions, &mime, Qt::LeftButton, {});
    drop.ignore();
    QCoreApplication::sendEvent(viewport, &drop);
    // Enter, move and drop must all agree, so a drag is never shown as accepted and then refused
    // at the drop.
    EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
    EXPECT_EQ(move.isAccepted(), drop.isAccepted());
    return drop.isAccepted();
}

TEST(GridDrops, TextFromOutsideRaisesTheDropAction)
{
    QMimeData text;
    // Tab and CRLF separated text; each separator becomes "|", and a final "|" closes the last
    // value, giving "a|b|c|".
    text.setText(QStringLiteral("a\tb\r\nc"));
    QMimeData other;
    other.setData(QStringLiteral("application/x-other"), "a");

    Fixture f;
    f.showAndOpen();
    const QPoint onRow = f.grid.Tree()->visualRect(f.at(1, 3)).center();
    // Data that is not text is refused and raises no action.
    EXPECT_FALSE(dropOn(f.grid.Tree()->viewport(), onRow, other));
    EXPECT_TRUE(f.actions.isEmpty());
    EXPECT_TRUE(dropOn(f.grid.Tree()->viewport(), onRow, text));
    EXPECT_EQ(f.grid.DropData(), QStringLiteral("a|b|c|"));
    EXPECT_EQ(f.actions, QStringList{QStringLiteral("importRows")});
    // The text drop only raises the drop action; row 1 still holds id 2.
    EXPECT_EQ(f.grid.Model()->RowAt(f.at(1, 0))->ID, QStringLiteral("2")) << "no row moves";

    // The fixed columns' overlay takes drops like the tree.
    QMimeData more;
    more.setText(QStringLiteral("x"));
    // Text dropped on the overlay replaces DropData and raises the action a second time.
    EXPECT_TRUE(dropOn(f.grid.FrozenTree()->viewport(), f.grid.FrozenTree()->visualRect(f.at(1, 2)).center(), more));
    EXPECT_EQ(f.grid.DropData(), QStringLiteral("x|"));
    EXPECT_EQ(f.actions.size(), 2);

    // Without a drop action the grid takes no text.
    Fixture quiet(QString(fixedXml).remove(QStringLiteral(" dropaction=\"importRows\"")));
    quiet.showAndOpen();
    EXPECT_FALSE(dropOn(quiet.grid.Tree()->viewport(), onRow, text));
    EXPECT_TRUE(quiet.grid.DropData().isEmpty());
    EXPECT_TRUE(quiet.actions.isEmpty());
}

TEST(GridDrops, CategoryTreeRefusesDropsFromOutside)
{
    Fixture f;
    // Tree edit mode brings up the category tree, which must refuse outside text even though the
    // grid has a drop action.
    f.grid.SetTreeEditMode(true);
    f.grid.show();
    QMimeData text;
    text.setText(QStringLiteral("K1"));
    EXPECT_FALSE(dropOn(f.grid.NavTree()->viewport(), QPoint(5, 5), text));
    EXPECT_TRUE(f.actions.isEmpty()) << "only rows of a grid go to a category";
}

} // namespace
