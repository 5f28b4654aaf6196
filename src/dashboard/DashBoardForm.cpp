#include "dashboard/DashBoardForm.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/RequestRunner.h"
#include "core/CrmGrid.h"
#include "forms/DataForm.h"
#include "gui/CrmTheme.h"
#include "gui/RequestWaiting.h"
#include "logic/CrmMain.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TDashBoardForm::TDashBoardForm(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DashBoardForm"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CrmColorBackground);
    setPalette(pal);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    // Kept hidden: a choice of dashboards that has no function yet.
    TopPanel = new QWidget(this);
    auto* top = new QHBoxLayout(TopPanel);
    top->addWidget(new QLabel(TranslateText(QStringLiteral("Dashboard:")), TopPanel));
    DashboardBox = new QComboBox(TopPanel);
    DashboardBox->addItem(TranslateText(QStringLiteral("Obchodníci")));
    top->addWidget(DashboardBox);
    EditButton = new QPushButton(TranslateText(QStringLiteral("Edit")), TopPanel);
    NewButton = new QPushButton(TranslateText(QStringLiteral("New")), TopPanel);
    top->addWidget(EditButton);
    top->addWidget(NewButton);
    top->addStretch(1);
    TopPanel->hide();
    v->addWidget(TopPanel);

    GridPanel = new QWidget(this);
    GridPanel->setObjectName(QStringLiteral("GridPanel"));
    FLayout = new QGridLayout(GridPanel);
    // Each grid keeps 3 pixels free at its right and bottom.
    FLayout->setContentsMargins(0, 0, 3, 3);
    FLayout->setSpacing(3);
    v->addWidget(GridPanel, 1);
    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);
}

TDashBoardForm::~TDashBoardForm() = default;

QList<TCrmGrid*> TDashBoardForm::Grids() const
{
    QList<TCrmGrid*> out;
    for (const auto& g : FGrids)
        if (g)
            out << g.data();
    return out;
}

QList<int> TDashBoardForm::CellOf(TCrmGrid* grid) const
{
    const int i = FLayout->indexOf(grid);
    if (i < 0)
        return {-1, -1, -1, -1};
    int r, c, rs, cs;
    FLayout->getItemPosition(i, &r, &c, &rs, &cs);
    return {r, c, rs, cs};
}

void TDashBoardForm::clearPanel()
{
    // Grids still to be made of an earlier definition are not made.
    ++FBuildGeneration;
    FToBuild.clear();
    FBuilt = 0;
    for (const auto& g : FGrids)
        delete g.data();
    FGrids.clear();
    for (int i = 0; i < FLayout->columnCount(); ++i)
        FLayout->setColumnStretch(i, 0);
    for (int i = 0; i < FLayout->rowCount(); ++i)
        FLayout->setRowStretch(i, 0);
    FPlacement = {};
}

void TDashBoardForm::LoadDashboard(const QString& ID)
{
    clearPanel();
    FRequests->Read(
        [query = QStringLiteral("SELECT XML FROM sys_dashboard WHERE name =\"") + SafeString(ID) + QStringLiteral("\"")] {
            return SQL(query);
        },
        [this](QString& xml) { LoadDashboardXml(xml); });
}

void TDashBoardForm::LoadDashboardXml(const QString& xml)
{
    clearPanel();
    if (xml.isEmpty())
        return;
    const TDashboardDefinition d = ReadDashboardXml(xml);
    if (!d.HasTable)
        return;
    FPlacement = PlaceDashboardGrids(d.Columns, d.Rows, d.Grids);
    for (int c = 0; c < FPlacement.Columns; ++c)
        FLayout->setColumnStretch(c, 1);
    for (int r = 0; r < FPlacement.Rows; ++r)
        FLayout->setRowStretch(r, 1);
    FToBuild = d.Grids;
    buildNextGrid();
}

bool TDashBoardForm::IsBuilding() const
{
    return FBuilt < FToBuild.size();
}

void TDashBoardForm::buildNextGrid()
{
    if (!IsBuilding())
        return;
    const int i = FBuilt++;
    const TDashboardGrid& def = FToBuild[i];
    const TDashboardCell& cell = FPlacement.Cells[i];
    auto* grid = new TCrmGrid(GridPanel);
    ConnectGridToDataModule(grid);
    grid->ToolBar()->hide();
    grid->SetHeaderVisible(true);
    grid->SetBorderColor(CrmColorBorder);
    // A grid the user may not see stays as an empty grid in its cell,
    // so the page keeps its layout whatever the user's rights.
    if (!def.Name.isEmpty())
        grid->SetupGrid(def.Name);
    FLayout->addWidget(grid, cell.Row, cell.Col, cell.RowSpan, cell.ColSpan);
    FGrids << grid;
    grid->show();
    if (!grid->Views().isEmpty()) {
        grid->SetPage(0);
        grid->Open();
    }
    // One grid per turn of the event loop: making them all at once kept the
    // GUI thread from its events for longer than a frame.
    if (IsBuilding())
        QMetaObject::invokeMethod(
            this,
            [this, generation = FBuildGeneration] {
                if (generation == FBuildGeneration)
                    buildNextGrid();
            },
            Qt::QueuedConnection);
}
