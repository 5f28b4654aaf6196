#pragma once
// Cross-tabs (TfrxDBCrossView over a data source, TfrxCrossView filled by
// the script): the rows of a data source summed into a table whose rows and
// columns are the distinct values of row and column fields, with cell
// aggregates, row and column totals and a grand total. The layout prints
// the table row by row: rows that do not fit continue on the next page,
// columns that do not fit on the next page across, each part with its
// headers.

#include "report/ObjectKind.h"
#include "report/Status.h"

#include <QStringList>
#include <vector>

namespace borvik::report {

// The look of one kind of cross-tab cell, from the template's memos.
struct CrossCellStyle {
    ObjectFont font;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Center;
    QColor fill;
    int frameLines = FrameAll;
    double frameWidth = 1;
    QColor frameColor = Qt::black;
    DisplayFormat format;
    double width = 0, height = 0; // 0: from the text
    QString text;                 // captions of totals and the corner
};

struct CrossTabSpec : ObjectSpec {
    enum class Function { None, Sum, Count, Min, Max, Average };
    bool fromDataSet = false; // TfrxDBCrossView
    QString dataSet;
    QStringList rowFields, columnFields, cellFields;
    std::vector<Function> functions; // one per cell field
    bool showRowTotal = true, showColumnTotal = true;
    bool showRowHeader = true, showColumnHeader = true, showCorner = true;
    // Per level of the row and column fields: 0 none, 1 ascending, 2
    // descending; a level past the list takes its last.
    std::vector<int> rowSort{1}, columnSort{1};
    CrossCellStyle cell, rowHeader, columnHeader, rowTotal, columnTotal, corner;

    // The values the template's script gave a cross-tab without data
    // source (Cross1.AddValue(rows, columns, cells)) for its next print.
    // The spec is the script's own copy of the template.
    struct Added {
        std::vector<Value> rows, columns, cells;
    };
    mutable std::vector<Added> added;
};

struct CrossGrid {
    struct Cell {
        QString text;
        const CrossCellStyle* style = nullptr;
        bool bold = false;
        bool isNumber = false;
        double number = 0;
    };
    int headerRows = 0;
    int headerColumns = 0;
    std::vector<double> columnWidths;
    std::vector<double> rowHeights;
    std::vector<std::vector<Cell>> rows;
};

// Reads the cross-tab's data source from its first row to its end and
// builds the table. A table of more cells than a cross-tab may hold is an
// error.
Status buildCrossGrid(const CrossTabSpec& spec, ObjectReader& r, CrossGrid& out);

// The cells of one row, columns [first, last] after the header columns
// (which are always drawn), placed from origin.
void crossRowPrimitives(const CrossGrid& grid, int row, int first, int last, const QPointF& origin, int band,
                        QList<Primitive>& out);

// The column ranges that fit into width, each drawn after the header
// columns.
std::vector<std::pair<int, int>> crossColumnParts(const CrossGrid& grid, double width);

// A cross-tab of a data source, and one the script fills.
const ObjectKind& dataCrossTabKind();
const ObjectKind& crossTabKind();

} // namespace borvik::report
