// The advanced filter's parts spliced into the demo companies grid's query
// and run on MariaDB: the grid shows exactly the rows the same condition
// selects directly, joined contacts list each company once, and hostile
// typed text neither breaks the query nor widens the result.

#include "GridServerHelpers.h"
#include "ServerSession.h"

#include "core/CrmGrid.h"
#include "logic/GridFilter.h"

#include "WidgetTestMain.h"

#include <QElapsedTimer>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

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

    // A backslash is a letter like any other (LIKE's escape character must
    // not eat the pattern's closing "%").
    surname->Text = QStringLiteral("Back\\");
    EXPECT_EQ(run(), 1);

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
