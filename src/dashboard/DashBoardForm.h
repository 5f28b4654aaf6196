#pragma once

// TDashBoardForm: a page of data grids laid out in a table of equal cells,
// defined by a row of "sys_dashboard" (see DashboardLayout). The grids are
// ordinary data grids connected to the data module (actions, filter pop-up,
// icons) and owned by this window.
//
// A grid whose base type has no definition the user may see is left out, so
// nothing of it shows; a grid without a name stays an empty grid.
//
// GUI thread only.

#include "dashboard/DashboardLayout.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QPushButton;
class TCrmGrid;
class TRequestRunner;

class TDashBoardForm : public QWidget {
    Q_OBJECT
public:
    explicit TDashBoardForm(QWidget* parent = nullptr);
    ~TDashBoardForm() override;

    // Builds the dashboard named ID once its definition has come (read off
    // the GUI thread; the page shows it waits); an unknown name or empty XML
    // leaves the page empty, without a message.
    void LoadDashboard(const QString& ID);
    // Builds from dashboard XML (what LoadDashboard reads): the layout at
    // once, the grids one per turn of the event loop, each opened as it is
    // made.
    void LoadDashboardXml(const QString& xml);
    // Grids of the definition are still to be made.
    bool IsBuilding() const;

    QWidget* GridPanel = nullptr;
    QWidget* TopPanel = nullptr;
    QComboBox* DashboardBox = nullptr;
    QPushButton* EditButton = nullptr;
    QPushButton* NewButton = nullptr;

    QList<TCrmGrid*> Grids() const;
    // The cell of a grid as laid out (row, column, row span, column span);
    // all -1 for a grid that is not in the panel.
    QList<int> CellOf(TCrmGrid* grid) const;
    const TDashboardPlacement& Placement() const { return FPlacement; }
    TRequestRunner* Requests() const { return FRequests; }

private:
    void clearPanel();
    void buildNextGrid();

    QGridLayout* FLayout = nullptr;
    QList<QPointer<TCrmGrid>> FGrids;
    TDashboardPlacement FPlacement;
    QList<TDashboardGrid> FToBuild; // the definition's grids, cell i for grid i
    int FBuilt = 0;                 // of them made so far
    quint64 FBuildGeneration = 0;   // a later definition drops the rest of an earlier one
    TRequestRunner* FRequests = nullptr;
};
