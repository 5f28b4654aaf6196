// The data grid end to end against MariaDB through the test server: the demo
// companies paged, searched (a quote in the search text), ordered by a header
// click, filtered by a date and a picklist; a saved row order; the product
// category tree saved and loaded again.

#include "GridServerHelpers.h"
#include "ServerSession.h"

#include "core/CrmComboBox.h"
#include "core/CrmEdit.h"
#include "core/CrmGrid.h"
#include "core/CrmSelector.h"

#include "WidgetTestMain.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

int count(const ServerSession& s, const QString& where)
{
    return s.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM crm_company c ") + where)["n"].toString().toInt();
}

struct GridSession {
    ServerSession s{QStringLiteral("admin")};
    TCrmMultiSelector lists;
    TCrmGrid grid;
    QStringList messages;
    GridSession(const QString& baseType, int view)
    {
        lists.LoadList();
        grid.SetSelector(&lists);
        grid.OnMessage = [this](const QString& m) { messages << m; };
        grid.SetupGrid(gridSources(s), baseType);
        grid.ApplyView(view);
        grid.resize(900, 500);
    }
    ~GridSession() { WaitForGridWorkers(30000); }
};

TEST(GridServer, CompaniesPageSearchAndOrder)
{
    GridSession g(QStringLiteral("company"), 0);
    ASSERT_EQ(g.grid.Views().size(), 3);
    const int total = count(g.s, QString());
    ASSERT_GE(total, 250);

    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.Model()->rowCount(), 100);
    EXPECT_EQ(g.grid.FooterText(), QStringLiteral("  1 - 100 z %1").arg(total));
    const int lastPage = (total - 1) / 100;
    g.grid.SetPage(lastPage);
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.Model()->rowCount(), total - lastPage * 100);
    EXPECT_FALSE(g.grid.Pager().NextEnabled);

    // A search text with a double quote and a backslash reaches the server intact.
    const int quoted = count(g.s, QStringLiteral("WHERE name LIKE '%\"%'"));
    ASSERT_GT(quoted, 0) << "the demo has names with quotes";
    g.grid.SetSearchButtonText(QStringLiteral("\""));
    g.grid.Search();
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.Page(), 0);
    EXPECT_EQ(g.grid.RowsCount(), quoted);
    EXPECT_EQ(g.grid.SelectedID(), g.grid.Model()->RowAt(g.grid.Model()->index(0, 0))->ID);
    // A refresh on a page the result no longer reaches shows that page empty;
    // the first-page and previous-page buttons lead back.
    g.grid.SetPage(3);
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.Page(), 3);
    EXPECT_EQ(g.grid.Model()->rowCount(), 0);
    EXPECT_EQ(g.grid.FooterText(), QStringLiteral("  301 - %1 z %1").arg(quoted));
    EXPECT_TRUE(g.grid.Pager().FirstEnabled && g.grid.Pager().PriorEnabled);
    EXPECT_FALSE(g.grid.Pager().NextEnabled || g.grid.Pager().LastEnabled);
    g.grid.SetSearchButtonText(QStringLiteral("\\\" OR \"\"=\""));
    g.grid.Search();
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.RowsCount(), 0) << "no injection, no SQL error";
    EXPECT_EQ(g.grid.FooterText(), QStringLiteral("  1 - 0 z 0"));

    // Header clicks order by the column's position; the query's own ORDER BY goes.
    g.grid.SetSearchButtonText(QString());
    g.grid.SetPage(0);
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    g.grid.HeaderClicked(2); // Mesto
    ASSERT_TRUE(waitLoaded(g.grid));
    g.grid.HeaderClicked(2);
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.OrderString, QStringLiteral("3 DESC"));
    const QString sql = g.s.Queries().last();
    EXPECT_FALSE(sql.contains(QLatin1String("ORDER BY name"))) << sql.toStdString();
    const QString maxCity = g.s.FirstRow(QStringLiteral("SELECT MAX(city) AS c FROM crm_company"))["c"].toString();
    EXPECT_EQ(g.grid.Model()->index(0, 2).data().toString(), maxCity);
}

TEST(GridServer, CompanyFiltersSumsAndSavedOrder)
{
    GridSession g(QStringLiteral("company"), 2); // "Firmy – prehľad"
    const QList<TCrmEdit*> edits = g.grid.FilterStrip()->findChildren<TCrmEdit*>();
    const QList<TCrmComboBox*> combos = g.grid.FilterStrip()->findChildren<TCrmComboBox*>();
    ASSERT_EQ(edits.size(), 1);
    ASSERT_EQ(combos.size(), 1);
    // The date edit is 8 pixels for each character of its width (10), and a
    // whole date shows in it; the next control starts 32 pixels after it.
    TCrmEdit* date = edits[0];
    g.grid.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(date->width(), 80);
    const QLineEdit* line = date->findChild<QLineEdit*>();
    ASSERT_TRUE(line);
    // A frameless line edit keeps 2 pixels free on each side of its text.
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(QStringLiteral("28.12.2024")),
              line->width() - 4 - line->textMargins().left() - line->textMargins().right());
    // The next filter's label: the first label right of the date.
    int next = INT_MAX;
    for (QWidget* w : g.grid.FilterStrip()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && w->x() > date->x())
            next = std::min(next, w->x());
    EXPECT_EQ(next - (date->x() + date->width()), 32);
    EXPECT_GT(combos[0]->count(), 0) << "the picklist finds its list";

    // A date that leaves some of the key customers out.
    const QDate from = QDate::fromString(
        g.s.FirstRow(QStringLiteral("SELECT DATE(created_date) AS d FROM crm_company WHERE status_id = 'CS3' "
                                    "ORDER BY created_date LIMIT 1 OFFSET 5"))["d"].toString(),
        Qt::ISODate);
    ASSERT_TRUE(from.isValid());
    combos[0]->SetCrmDataValue(QStringLiteral("CS3"));
    edits[0]->SetText(from.toString(QStringLiteral("d.M.yyyy")));
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    const QString where = QStringLiteral("WHERE status_id = 'CS3' AND created_date >= '%1'").arg(from.toString(Qt::ISODate));
    const int expected = count(g.s, where);
    EXPECT_LT(expected, count(g.s, QStringLiteral("WHERE status_id = 'CS3'")));
    EXPECT_EQ(g.grid.RowsCount(), expected) << g.s.Queries().last().toStdString();
    // The picklist's empty first entry takes the status condition back out.
    combos[0]->setCurrentIndex(0);
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.RowsCount(), count(g.s, QStringLiteral("WHERE created_date >= '%1'").arg(from.toString(Qt::ISODate))))
        << g.s.Queries().last().toStdString();
    combos[0]->SetCrmDataValue(QStringLiteral("CS3"));
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    const TGridRowStore* store = g.grid.Model()->Store();
    ASSERT_GT(store->DataRows, 0);
    EXPECT_TRUE(store->Rows.back().IsSummary);
    const double sum = g.s.FirstRow(QStringLiteral(
        "SELECT SUM(t.turnover) AS s FROM (SELECT turnover FROM crm_company ") + where +
        QStringLiteral(" ORDER BY order_id, name LIMIT 100) t"))["s"].toString().toDouble();
    EXPECT_NEAR(store->Sums[2], sum, 0.01);
    EXPECT_EQ(g.grid.GetColumn(4)->ColType, ctNumber) << "an integer text column counts";
    EXPECT_EQ(g.grid.GetColumn(5)->ColType, ctCheck) << "a check column stays a check column";

    // Reorder: the last shown row first, then save.
    const QString lastId = g.grid.Model()->RowAt(g.grid.Model()->index(store->DataRows - 1, 0))->ID;
    g.grid.Tree()->selectionModel()->select(g.grid.Model()->index(store->DataRows - 1, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ASSERT_TRUE(g.grid.DropRows(g.grid.Model()->index(0, 0), TCrmGrid::DropPosition::Above));
    EXPECT_TRUE(g.grid.SaveOrder());
    EXPECT_EQ(g.s.FirstRow(QStringLiteral("SELECT order_id FROM crm_company WHERE id = '%1'").arg(lastId))["order_id"]
                  .toString(),
              QStringLiteral("1"));
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.Model()->RowAt(g.grid.Model()->index(0, 0))->ID, lastId);

    // A refused write is reported, not taken for success.
    borvik::test::Fault refused;
    refused.endpoint = QStringLiteral("execsql/");
    refused.count = 5;
    refused.drop = true;
    g.s.setFault(refused);
    EXPECT_FALSE(g.grid.SaveOrder());
    EXPECT_EQ(g.messages, QStringList{QStringLiteral("Can't save order")});
}

TEST(GridServer, EveryDemoGridOpens)
{
    ServerSession s{QStringLiteral("admin")};
    const QList<TGridSource> sources = gridSources(s);
    QStringList types;
    for (const TGridSource& g : sources)
        if (!types.contains(g.BaseType))
            types << g.BaseType;
    for (const QString& type : types) {
        TCrmGrid grid;
        grid.OnMessage = [](const QString&) {};
        grid.ParentID = QStringLiteral("C0000000-0000-4000-8000-000000000001");
        grid.SetupGrid(sources, type);
        for (int v = 0; v < grid.Views().size(); ++v) {
            grid.ApplyView(v);
            EXPECT_TRUE(grid.Definition().Error.isEmpty()) << type.toStdString() << " " << v;
            grid.Open();
            ASSERT_TRUE(waitLoaded(grid));
            EXPECT_FALSE(grid.Model()->Store()->Failed)
                << grid.Views()[v].Caption.toStdString() << ": " << s.Queries().last().toStdString();
        }
    }
    WaitForGridWorkers(30000);
}

TEST(GridServer, DetailGridGroupsByParent)
{
    GridSession g(QStringLiteral("company_activity"), 0);
    g.grid.ParentID = QStringLiteral("C0000000-0000-4000-8000-000000000002");
    g.grid.Open();
    ASSERT_TRUE(waitLoaded(g.grid));
    const TGridRowStore* store = g.grid.Model()->Store();
    ASSERT_GT(store->Top.size(), 0u);
    int details = 0;
    for (int top : store->Top) {
        EXPECT_TRUE(store->Rows[size_t(top)].IsCaption);
        details += int(store->Rows[size_t(top)].Children.size());
    }
    const int expected = g.s.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM crm_activity WHERE company_id = "
                                                     "'C0000000-0000-4000-8000-000000000002'"))["n"].toString().toInt();
    EXPECT_EQ(details, expected);
}

TEST(GridServer, CategoryTreeSavesAndReloads)
{
    GridSession g(QStringLiteral("product"), 1); // "Produkty podľa kategórií"
    ASSERT_TRUE(g.grid.TreeVisible());
    TCategoryTree& tree = g.grid.Categories();
    ASSERT_FALSE(tree.LoadFailed());
    ASSERT_NE(tree.FindByID(QStringLiteral("K121")), nullptr);
    EXPECT_EQ(tree.FindByID(QStringLiteral("K121"))->Parent->Parent->ID, QStringLiteral("K1")) << "three levels";

    // A double click on a category filters from the first page.
    g.grid.SetPage(3);
    g.grid.SelectCategory(QStringLiteral("K12"));
    g.grid.CategoryDoubleClicked();
    EXPECT_EQ(g.grid.Page(), 0);
    ASSERT_TRUE(waitLoaded(g.grid));
    EXPECT_EQ(g.grid.RowsCount(), 4) << "Nábytok with its sub-categories";

    // A category added in the browser meanwhile survives our save.
    g.s.Sql(QStringLiteral("INSERT INTO crm_product_category VALUES ('KX', NULL, 'Iný používateľ', 30, 31)"));
    TCategoryNode* k31 = tree.FindByID(QStringLiteral("K31"));
    ASSERT_TRUE(tree.Move(k31, tree.FindByID(QStringLiteral("K1")), TCategoryTree::DropMode::Inside));
    TCategoryNode* added = tree.AddCategory(tree.FindByID(QStringLiteral("K2")), QStringLiteral("Školenia \"IT\""));
    const QString addedId = added->ID;
    g.grid.SetTreeEditMode(true);
    ASSERT_TRUE(g.grid.SaveTree());
    EXPECT_TRUE(g.messages.isEmpty());
    EXPECT_EQ(g.s.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM crm_product_category WHERE id = 'KX'"))["n"]
                  .toString(),
              QStringLiteral("1"));
    const QJsonObject k1 = g.s.FirstRow(QStringLiteral("SELECT parent_id, lft, rgt FROM crm_product_category WHERE id = 'K1'"));
    EXPECT_TRUE(k1["parent_id"].isNull()) << "a top-level parent is NULL, not the text NULL";

    g.grid.LoadTree();
    EXPECT_EQ(tree.FindByID(QStringLiteral("K31"))->Parent->ID, QStringLiteral("K1"));
    ASSERT_NE(tree.FindByID(addedId), nullptr);
    EXPECT_EQ(tree.FindByID(addedId)->Caption, QStringLiteral("Školenia \"IT\""));
    EXPECT_EQ(tree.FindByID(addedId)->Parent->ID, QStringLiteral("K2"));

    // A tree whose load failed cannot be saved.
    borvik::test::Fault failed;
    failed.endpoint = QStringLiteral("querysql/");
    failed.drop = true;
    g.s.setFault(failed);
    g.grid.LoadTree();
    EXPECT_TRUE(tree.LoadFailed());
    EXPECT_FALSE(g.grid.SaveTree());
    EXPECT_EQ(g.messages, QStringList{QStringLiteral("Can't save tree")});
    EXPECT_EQ(g.s.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM crm_product_category"))["n"].toString(),
              QStringLiteral("12"));
}

} // namespace
