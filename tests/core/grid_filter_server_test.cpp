// The advanced filter's parts spliced into the demo companies grid's query
// and run on MariaDB: the grid shows exactly the rows the same condition
// selects directly, joined contacts list each company once, and hostile
// typed text neither breaks the query nor widens the result.

#include "ServerSession.h"

#include "core/CrmGrid.h"
#include "core/GridFilter.h"

#include "WidgetTestMain.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

bool waitLoaded(TCrmGrid& grid, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (grid.IsLoading() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !grid.IsLoading();
}

QList<TGridSource> gridSources(const ServerSession& s)
{
    QList<TGridSource> out;
    const QJsonArray rows = s.Sql(QStringLiteral(
        "SELECT g.id, g.name, IF(base.type_id IS NULL, g.type_id, base.type_id) AS base_type, "
        "IFNULL(base.id, '') AS base_id, IFNULL(base.xml_def, '') AS base_xml, IFNULL(g.xml_def, '') AS xml_def, "
        "IFNULL(g.sql_def, '') AS sql_def, IFNULL(g.XML_filter, '') AS xml_filter FROM sys_grids g "
        "LEFT JOIN sys_grids base ON base.id = g.parent_id ORDER BY g.order_id"));
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        out.append({o["id"].toString(), o["name"].toString(), o["base_type"].toString(), o["base_id"].toString(),
                    o["base_xml"].toString(), o["xml_def"].toString(), o["sql_def"].toString(),
                    o["xml_filter"].toString()});
    }
    return out;
}

int count(const ServerSession& s, const QString& sql)
{
    return s.FirstRow(sql)["n"].toString().toInt();
}

TFilterField* field(const TFilter& f, const QString& name)
{
    for (const auto& x : f.Fields())
        if (x->FField == name)
            return x.get();
    for (const auto& g : f.Groups())
        for (const auto& x : g->Fields())
            if (x->FField == name && x->FLineIndex == 0)
                return x.get();
    return nullptr;
}

TEST(GridFilterServer, FilterNarrowsCompanies)
{
    ServerSession s(QStringLiteral("admin"));
    TCrmGrid grid;
    grid.SetupGrid(gridSources(s), QStringLiteral("company"));
    ASSERT_FALSE(grid.XMLFilter.isEmpty()) << "the demo companies grid has a filter";

    TFilter filter;
    filter.LoadXML(grid.XMLFilter);
    TFilterField* city = field(filter, QStringLiteral("crm_company.city"));
    TFilterField* since = field(filter, QStringLiteral("crm_company.created_date"));
    TFilterField* status = field(filter, QStringLiteral("crm_company.status_id"));
    TFilterField* surname = field(filter, QStringLiteral("surname"));
    ASSERT_TRUE(city && since && status && surname);

    auto run = [&]() {
        QString inner, where;
        filter.GetSearchQuery(inner, where);
        grid.FilterInnerPart = inner;
        grid.FilterWherePart = where;
        grid.Open();
        EXPECT_TRUE(waitLoaded(grid));
        return grid.RowsCount();
    };

    // Ungrouped: a text, a date with its operator and a picklist.
    const QString cityValue = s.FirstRow(QStringLiteral("SELECT city FROM crm_company WHERE city IS NOT NULL LIMIT 1"))["city"].toString();
    city->Text = cityValue.left(4);
    since->Text = QStringLiteral("1.1.2019");
    status->Checked = QStringList{QStringLiteral("CS1"), QStringLiteral("CS2")};
    const int expected = count(s, QStringLiteral("SELECT COUNT(*) AS n FROM crm_company WHERE city LIKE '%%1%' "
                                                 "AND created_date >= '2019-01-01' AND status_id IN ('CS1','CS2')")
                                      .arg(cityValue.left(4)));
    ASSERT_GT(expected, 0);
    EXPECT_EQ(run(), expected);

    // A joined contact's surname: each company once.
    city->Text.clear();
    since->Text.clear();
    status->Checked.clear();
    surname->Text = QStringLiteral("Nov");
    const int joined = count(s, QStringLiteral("SELECT COUNT(DISTINCT c.id) AS n FROM crm_company c "
                                               "JOIN crm_contact p ON p.company_id = c.id WHERE p.surname LIKE '%Nov%'"));
    ASSERT_GT(joined, 0);
    EXPECT_EQ(run(), joined);
    EXPECT_EQ(grid.Model()->rowCount(), std::min(joined, 100));

    // Hostile text is a value, not SQL: no error, no rows.
    surname->Text = QStringLiteral("\\\" OR \"\"=\"");
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(grid.FooterText(), QStringLiteral("  1 - 0 z 0"));

    // An empty filter removes the earlier one.
    surname->Text.clear();
    EXPECT_EQ(run(), count(s, QStringLiteral("SELECT COUNT(*) AS n FROM crm_company")));
    WaitForGridWorkers(30000);
}

} // namespace
