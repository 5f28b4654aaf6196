// The advanced filter pop-up over the demo companies grid: built from the
// grid's filter XML (section, group section with "Pridaj", picklist over a
// lookup list), owned by the grid's window, narrowing the grid on "Filtruj";
// one pop-up at a time, freed when closed; a filter in force shown on the
// grid's filter button and by the reopened pop-up, and removed by an empty one.

#include "core/CrmGrid.h"
#include "core/CrmSelector.h"
#include "core/GridWorker.h"
#include "forms/AdvGridFilter.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "support/ServerSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

void Flush()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

bool waitLoaded(TCrmGrid& grid)
{
    QElapsedTimer t;
    t.start();
    while (grid.IsLoading() && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return !grid.IsLoading();
}

TEST(AdvGridFilter, CellsOfFullSizeFieldsAndOfAddedGroupRows)
{
    QWidget window;
    auto* popup = new TAdvGridFilter(&window);
    popup->FilterXML = QStringLiteral(
        "<section title=\"A\"><edit field=\"e1\"/><edit field=\"e2\"/><edit field=\"e3\"/>"
        "<date field=\"full1\" fullSize=\"true\"/><edit field=\"full2\" fullSize=\"yes\"/><edit field=\"e4\"/></section>"
        "<groupSection title=\"G\" table=\"crm_contact\" joinRule=\"table.company_id = crm_company.id\">"
        "<edit field=\"g1\"/><date field=\"gd\"/><edit field=\"g2\"/></groupSection>");
    popup->Build();
    popup->resize(700, 500);
    popup->show();
    QCoreApplication::processEvents();
    auto at = [&](const QString& field, int i = 0) {
        const QList<QLineEdit*> edits = popup->findChildren<QLineEdit*>(field);
        return i < edits.size() ? edits[i]->mapTo(popup, QPoint(0, 0)) : QPoint(-1, -1);
    };
    // A full-size field takes the free second cell of the current row; one
    // that starts a row keeps the row, so the next field starts another.
    EXPECT_EQ(at("full1").y(), at("e3").y());
    EXPECT_GT(at("full1").x(), at("e3").x());
    EXPECT_GT(at("full2").y(), at("full1").y());
    EXPECT_GT(at("e4").y(), at("full2").y());
    EXPECT_EQ(at("e4").x(), at("e3").x());

    // A row added with "Pridaj" leaves the date's cell empty: the copied
    // edit stands under its own field of the first row.
    for (QPushButton* b : popup->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Pridaj"))
            b->click();
    QCoreApplication::processEvents();
    ASSERT_EQ(popup->findChildren<QLineEdit*>(QStringLiteral("g2")).size(), 2);
    EXPECT_EQ(popup->findChildren<QLineEdit*>(QStringLiteral("gd")).size(), 1);
    EXPECT_EQ(at("g2", 1).x(), at("g2", 0).x());
    EXPECT_EQ(at("g1", 1).x(), at("g1", 0).x());
    EXPECT_GT(at("g2", 1).y(), at("g2", 0).y());
}

TEST(AdvGridFilter, PopupNarrowsTheCompaniesGrid)
{
    ServerSession s(QStringLiteral("admin"), QStringLiteral("advfilter"));
    TDataForm data;
    DataForm = &data;
    ASSERT_TRUE(data.Selector()->LoadList());
    data.ShowAdvancedFilter = [](TCrmGrid* grid, QWidget* owner, const QPoint& at) {
        TAdvGridFilter::ShowFor(grid, owner, at, DataForm->Selector());
    };

    const QJsonObject def = s.FirstRow(QStringLiteral(
        "SELECT id, name, type_id, xml_def, sql_def, XML_filter FROM sys_grids WHERE id = 'G7000000-0000-4000-8000-000000000001'"));
    QWidget window;
    auto* grid = new TCrmGrid(&window);
    ConnectGridToDataModule(grid);
    grid->SetupGrid({TGridSource{def["id"].toString(), def["name"].toString(), QStringLiteral("company"), QString(),
                                 QString(), def["xml_def"].toString(), def["sql_def"].toString(),
                                 def["XML_filter"].toString()}},
                    QStringLiteral("company"));
    window.resize(900, 600);
    window.show();

    data.GridFilterClickAction(grid, QPoint(40, 40));
    QPointer<TAdvGridFilter> popup = TAdvGridFilter::Current();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parentWidget(), &window);
    EXPECT_TRUE(popup->isVisible());

    auto edit = [&](const QString& field) { return popup->findChildren<QLineEdit*>(field); };
    ASSERT_EQ(edit(QStringLiteral("crm_company.city")).size(), 1);
    ASSERT_EQ(edit(QStringLiteral("crm_company.created_date")).size(), 1);
    ASSERT_EQ(edit(QStringLiteral("surname")).size(), 1);
    auto* status = popup->findChild<TCheckComboBox*>(QStringLiteral("crm_company.status_id"));
    ASSERT_NE(status, nullptr);
    ASSERT_EQ(status->count(), 4) << "the company_status lookup list";

    // "Pridaj" repeats the group's edits in a new row.
    QPushButton* add = nullptr;
    for (QPushButton* b : popup->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Pridaj"))
            add = b;
    ASSERT_NE(add, nullptr);
    add->click();
    ASSERT_EQ(edit(QStringLiteral("surname")).size(), 2);
    ASSERT_EQ(edit(QStringLiteral("position")).size(), 2);
    EXPECT_TRUE(edit(QStringLiteral("surname"))[1]->isVisible()) << "the new row shows in the open pop-up";

    edit(QStringLiteral("crm_company.created_date"))[0]->setText(QStringLiteral("not a date"));
    status->SetChecked(0, true);
    status->SetChecked(1, true);
    EXPECT_EQ(status->CheckedText(), QStringLiteral("Potenciálny zákazník, Zákazník"));
    edit(QStringLiteral("surname"))[1]->setText(QStringLiteral("Nov"));
    popup->FilterButton->click();
    EXPECT_EQ(grid->FilterWherePart, QStringLiteral("(crm_company.status_id IN (\"CS1\",\"CS2\"))"))
        << "an unreadable date filters nothing";
    EXPECT_EQ(grid->FilterInnerPart,
              QStringLiteral("\r\nINNER JOIN crm_contact ft1 ON (ft1.company_id = crm_company.id) AND  "
                             "(ft1.surname LIKE \"%Nov%\")"));
    ASSERT_TRUE(waitLoaded(*grid));
    const int expected = s.FirstRow(QStringLiteral(
        "SELECT COUNT(DISTINCT c.id) AS n FROM crm_company c JOIN crm_contact p ON p.company_id = c.id "
        "WHERE p.surname LIKE '%Nov%' AND c.status_id IN ('CS1','CS2')"))["n"].toString().toInt();
    ASSERT_GT(expected, 0);
    EXPECT_EQ(grid->RowsCount(), expected);
    EXPECT_TRUE(popup->isVisible()) << "the pop-up stays open after filtering";

    // A second click replaces the pop-up; closing frees it.
    data.GridFilterClickAction(grid, QPoint(40, 40));
    Flush();
    EXPECT_FALSE(popup);
    QPointer<TAdvGridFilter> second = TAdvGridFilter::Current();
    ASSERT_TRUE(second);
    EXPECT_EQ(window.findChildren<TAdvGridFilter*>().size(), 1);
    second->CloseButton->click();
    Flush();
    EXPECT_FALSE(second);
    EXPECT_EQ(TAdvGridFilter::Current(), nullptr);

    WaitForGridWorkers(30000);
    delete grid;
    DataForm = nullptr;
}

TEST(AdvGridFilter, AFilterInForceShowsOnTheButtonAndInTheReopenedPopup)
{
    ServerSession s(QStringLiteral("admin"), QStringLiteral("advfilterstate"));
    TDataForm data;
    DataForm = &data;
    ASSERT_TRUE(data.Selector()->LoadList());
    data.ShowAdvancedFilter = [](TCrmGrid* grid, QWidget* owner, const QPoint& at) {
        TAdvGridFilter::ShowFor(grid, owner, at, DataForm->Selector());
    };
    const QJsonObject def = s.FirstRow(QStringLiteral(
        "SELECT id, name, xml_def, sql_def, XML_filter FROM sys_grids WHERE id = 'G7000000-0000-4000-8000-000000000001'"));
    QWidget window;
    auto* grid = new TCrmGrid(&window);
    ConnectGridToDataModule(grid);
    grid->SetupGrid({TGridSource{def["id"].toString(), def["name"].toString(), QStringLiteral("company"), QString(),
                                 QString(), def["xml_def"].toString(), def["sql_def"].toString(),
                                 def["XML_filter"].toString()}},
                    QStringLiteral("company"));
    window.resize(900, 600);
    window.show();
    grid->Open();
    ASSERT_TRUE(waitLoaded(*grid));
    const int all = grid->RowsCount();
    EXPECT_FALSE(grid->FilterButton()->Highlighted());
    EXPECT_TRUE(grid->FilterButton()->toolTip().isEmpty());

    auto open = [&] {
        data.GridFilterClickAction(grid, QPoint(40, 40));
        return QPointer<TAdvGridFilter>(TAdvGridFilter::Current());
    };
    auto edits = [](TAdvGridFilter* p, const char* field) { return p->findChildren<QLineEdit*>(QString::fromUtf8(field)); };

    // A city, a status and a contact in the group's second row.
    QPointer<TAdvGridFilter> popup = open();
    ASSERT_TRUE(popup);
    edits(popup, "crm_company.city")[0]->setText(QStringLiteral("Bratislava"));
    auto* status = popup->findChild<TCheckComboBox*>(QStringLiteral("crm_company.status_id"));
    ASSERT_TRUE(status);
    status->SetChecked(1, true);
    const QString statusText = status->itemText(1);
    for (QPushButton* b : popup->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Pridaj"))
            b->click();
    ASSERT_EQ(edits(popup, "surname").size(), 2);
    edits(popup, "surname")[1]->setText(QStringLiteral("a"));
    popup->FilterButton->click();
    ASSERT_TRUE(waitLoaded(*grid));
    EXPECT_LT(grid->RowsCount(), all);
    popup->CloseButton->click();
    Flush();

    // The button shows the filter in force, in words.
    EXPECT_TRUE(grid->FilterActive());
    EXPECT_TRUE(grid->FilterButton()->Highlighted());
    const QString tip = grid->FilterButton()->toolTip();
    EXPECT_EQ(tip, QStringLiteral("Filter je aktívny:\nMesto: Bratislava\nStav: %1\nKontaktné osoby – Priezvisko: a")
                       .arg(statusText));

    // Reopened, the pop-up shows the inputs in force; filtering again with
    // them changes nothing.
    const QString inner = grid->FilterInnerPart, where = grid->FilterWherePart;
    popup = open();
    ASSERT_TRUE(popup);
    EXPECT_EQ(edits(popup, "crm_company.city")[0]->text(), QStringLiteral("Bratislava"));
    status = popup->findChild<TCheckComboBox*>(QStringLiteral("crm_company.status_id"));
    EXPECT_EQ(status->CheckedIDs(), QStringList{status->ItemID(1)});
    ASSERT_EQ(edits(popup, "surname").size(), 2);
    EXPECT_EQ(edits(popup, "surname")[0]->text(), QString());
    EXPECT_EQ(edits(popup, "surname")[1]->text(), QStringLiteral("a"));
    EXPECT_TRUE(edits(popup, "surname")[1]->isVisible());
    popup->FilterButton->click();
    EXPECT_EQ(grid->FilterInnerPart, inner);
    EXPECT_EQ(grid->FilterWherePart, where);
    ASSERT_TRUE(waitLoaded(*grid));

    // "Filtruj" with every input empty removes the filter.
    edits(popup, "crm_company.city")[0]->clear();
    status->SetChecked(1, false);
    edits(popup, "surname")[1]->clear();
    popup->FilterButton->click();
    ASSERT_TRUE(waitLoaded(*grid));
    EXPECT_EQ(grid->RowsCount(), all);
    EXPECT_FALSE(grid->FilterActive());
    EXPECT_FALSE(grid->FilterButton()->Highlighted());
    EXPECT_TRUE(grid->FilterButton()->toolTip().isEmpty());
    popup->CloseButton->click();
    Flush();
    popup = open();
    ASSERT_TRUE(popup);
    EXPECT_EQ(edits(popup, "crm_company.city")[0]->text(), QString());
    EXPECT_EQ(edits(popup, "surname").size(), 1);
    popup->CloseButton->click();
    Flush();

    WaitForGridWorkers(30000);
    delete grid;
    DataForm = nullptr;
}

} // namespace
