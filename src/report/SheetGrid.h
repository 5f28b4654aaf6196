#pragma once

#include "report/PreparedPage.h"

#include <QColor>
#include <QString>
#include <vector>

namespace borvik::report {

// Prepared pages as a table for the spreadsheet exports, laid out so that
// the sheet reads like the printed report. Every left and right edge of a
// text is a column edge, so each text's cell range is exactly as wide as
// its memo; a text spanning several columns (or rows) gets them merged.
// Rows start at the texts' top edges, page by page. Edges closer than the
// tolerance are one edge. A text keeps the memo's font, colours, fill and
// frame; an empty memo with a fill or a frame is a styled blank cell (a
// table's empty value) unless a text lies in its range.

// A border line as the spreadsheet formats name them.
enum class SheetLine { None, Thin, Medium, Thick, Dashed, MediumDashed, Dotted, DashDot, DashDotDot };

// The line's code in both spreadsheet formats (BIFF8's and OOXML's
// numbering of border styles is the same).
inline int sheetLineCode(SheetLine line)
{
    switch (line) {
    case SheetLine::None: return 0;
    case SheetLine::Thin: return 1;
    case SheetLine::Medium: return 2;
    case SheetLine::Dashed: return 3;
    case SheetLine::Dotted: return 4;
    case SheetLine::Thick: return 5;
    case SheetLine::MediumDashed: return 8;
    case SheetLine::DashDot: return 9;
    case SheetLine::DashDotDot: return 11;
    }
    return 0;
}

struct SheetBorder {
    SheetLine line = SheetLine::None;
    QColor color; // invalid: automatic
    bool operator==(const SheetBorder&) const = default;
};

struct SheetStyle {
    QString fontName;      // empty: the sheet's default font
    double fontPoints = 0; // 0: the default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor textColor; // invalid: automatic (black)
    QColor fill;      // invalid: none
    SheetBorder left, right, top, bottom;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wrap = false; // the text has line breaks
    // Built-in number format matching the text: "", "0", "0.00", "#,##0",
    // "#,##0.00"...; a date's format ("d.m.yyyy"...) for a date cell.
    QString numberFormat;
    bool operator==(const SheetStyle&) const = default;
};

struct SheetStyleHash {
    std::size_t operator()(const SheetStyle& s) const noexcept;
};

struct SheetCell {
    int row = 0;
    int col = 0;
    // The far corner of the cell's merged range (row, col for one cell).
    int lastRow = 0;
    int lastCol = 0;
    QString text; // empty: a styled blank
    bool isNumber = false;
    double number = 0; // a date cell: its day serial
    int style = 0;     // index into SheetGrid::styles
    bool merged() const { return lastRow > row || lastCol > col; }
};

struct SheetGrid {
    std::vector<double> columnWidths; // pixels
    std::vector<double> rowHeights;   // pixels
    std::vector<SheetStyle> styles;   // style 0: no style of its own
    std::vector<SheetCell> cells;     // in row, then column order
    // The first row of every page after the first: where the printed sheet
    // breaks to a new page.
    std::vector<int> pageBreaks;
};

// The paper a page is printed on, as the formats number it (0: none of the
// standard papers: the printer's own), and whether it lies across.
struct SheetPaper {
    int code = 0;
    bool landscape = false;
};
SheetPaper sheetPaper(const PreparedPage& page);

// A worksheet's name as the formats take it: at most 31 characters, none
// of []:*?/\\, and none the workbook has already (taken, compared without
// regard to case).
QString sheetNameOf(const QString& wanted, const QStringList& taken);

// Pages [first, last] on one sheet, one page below the other.
SheetGrid buildSheetGrid(const std::vector<PreparedPage>& pages, int first, int last, double tolerancePx);

} // namespace borvik::report
