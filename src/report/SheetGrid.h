#pragma once

#include "report/PreparedPage.h"

#include <QString>
#include <vector>

namespace borvik::report {

// Prepared pages as a table for the spreadsheet exports: each text goes to
// the cell whose column starts at its left edge and whose row starts at its
// top edge; edges closer than the tolerance share a column or row.
struct SheetCell {
    int row = 0;
    int col = 0;
    QString text;
    bool isNumber = false;
    double number = 0;
    // Built-in number format matching the text: "", "0", "0.00", "#,##0", "#,##0.00"...;
    // a date's format ("d.m.yyyy"...) for a date cell (number: its day serial).
    QString numberFormat;
    bool bold = false;
    bool italic = false;
    HAlign hAlign = HAlign::Left;
};

struct SheetGrid {
    std::vector<double> columnWidths; // pixels
    std::vector<double> rowHeights;   // pixels
    std::vector<SheetCell> cells;     // in row, then column order
};

// Pages [first, last] on one sheet, one page below the other.
SheetGrid buildSheetGrid(const std::vector<PreparedPage>& pages, int first, int last, double tolerancePx);

} // namespace borvik::report
