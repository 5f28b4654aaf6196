#pragma once

// The dashboard's table of cells, without widgets: the dashboard XML read
// into a size and a list of grids, and the cell each grid takes.
//
//   <dashboard columns="2" rows="2">
//     <grid name="company"/>                          next free cell
//     <grid name="task" col="1" row="0" rowspan="2"/> this cell and the one below
//   </dashboard>
//
// Grids with a position (row or col given) are placed first, so an auto-
// placed grid never takes a cell that one names; a named cell already taken
// makes its grid auto-placed. The others fill the free cells left to right,
// top to bottom, adding rows when the table is full. All columns share the
// width equally, all rows the height.

#include <QList>
#include <QString>

struct TDashboardGrid {
    QString Name; // grid base type; empty: an empty grid
    bool HasRow = false, HasCol = false;
    int Row = 0, Col = 0; // as read (unreadable: 0)
    int RowSpan = 1, ColSpan = 1;
};

struct TDashboardDefinition {
    bool HasTable = false; // a dashboard start tag was read
    int Columns = 0, Rows = 0;
    QList<TDashboardGrid> Grids;
};

struct TDashboardCell {
    int Grid = -1; // index into the placed list
    int Row = 0, Col = 0, RowSpan = 1, ColSpan = 1;
};

struct TDashboardPlacement {
    int Columns = 0, Rows = 0;
    QList<TDashboardCell> Cells; // one per placed grid, in the list's order
};

#include "platform/Limits.h"

inline constexpr int DashboardMaxCells = borvik::limits::DashboardCells;

// Columns and rows: unreadable gives 2, then clamped to 1 .. DashboardMaxCells.
// Grids count only inside the dashboard element. Malformed XML keeps what
// was read before the fault; empty XML gives no table and no grids.
TDashboardDefinition ReadDashboardXml(const QString& xml);

// The cells of grids (usually Definition.Grids, perhaps filtered) in a table
// of columns x rows; spans are clamped to the table's width.
TDashboardPlacement PlaceDashboardGrids(int columns, int rows, const QList<TDashboardGrid>& grids);
