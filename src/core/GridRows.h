#pragma once

// The rows of a grid: built from a row set in one pass, off the GUI thread
// (a grid's worker builds the store, the GUI thread only swaps it in), then
// grouped. The store is a plain value: it refers to nothing of the grid.
//
// Thread contract: BuildGridRows and the grouping functions may run on any
// thread; a built store is handed to the GUI thread whole and is then read
// and changed there only.

#include "logic/GridDefinition.h"

#include <QImage>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TCrmDataSet;

// One cell: 16 bytes. Its text lives in the row's one text buffer, so a row
// costs one allocation for all its texts. A currency cell keeps the value
// text as the server sent it (its display text is formatted when shown).
struct TGridCell {
    quint32 Offset = 0; // of the display text (AsHumanString) in TGridRow::Texts
    quint32 Length = 0;
    qint32 Icon = -1; // index into TGridRowStore::IconNames; -1 none
    QRgb Color = 0;   // colour kinds: the "<field>_color" colour; alpha 0 = none
};
static_assert(sizeof(TGridCell) == 16);

struct TGridRow {
    bool IsSummary = false;
    bool IsCaption = false; // "sys_row_text" non-empty, or a generated group row
    bool IsGroup = false;   // a generated group row (no cells)
    QString ID;
    QString ParentID;
    QString RowText;
    QString RowType;
    TGridFontStyle FontStyle;
    int FontSize = 0;
    QRgb FontColor = 0;           // alpha 0 = unchanged
    int Height = 0;               // 0 = the default row height
    std::vector<TGridCell> Cells; // one per column; empty for group rows
    QString Texts;                // the cells' texts, one after the other
    std::vector<QImage> Thumbs;   // per column: picture columns only, else empty

    // Text of cell c; empty outside the cells.
    QStringView CellText(int c) const
    {
        if (c < 0 || size_t(c) >= Cells.size())
            return QStringView();
        return QStringView(Texts).mid(Cells[size_t(c)].Offset, Cells[size_t(c)].Length);
    }
    void SetCellText(int c, const QString& text)
    {
        Cells[size_t(c)].Offset = quint32(Texts.size());
        Cells[size_t(c)].Length = quint32(text.size());
        Texts += text;
    }

    // tree links (indices into TGridRowStore::Rows)
    int Parent = -1;
    std::vector<int> Children;
};

// What a build needs of the grid's definition: a copy, so a worker reads
// nothing that the grid may change meanwhile.
struct TGridBuildSpec {
    QList<TGridColumn> Columns;
    QList<TGridRowStyle> RowStyles;
    QString RowIDField, RowTypeField, ColorField;
    bool ShowSummaryRow = false;
    TGridGroupType GroupType = gtNone;
    int GroupColumnIndex = -1; // header index
    QString ThumbFolder;       // folder of product pictures; empty: no thumbnails
    int ThumbSize = 35;
};

struct TGridRowStore {
    std::vector<TGridRow> Rows;
    std::vector<int> Top;         // top-level rows in order
    QList<TGridColumnType> Kinds; // per column, after inference
    QList<int> FieldIndex;        // per column: position in the row set, -1 absent
    QList<double> Sums;           // per column, over the data rows
    QStringList IconNames;        // names that cells' Icon refer to
    int RowsCount = 0;            // the whole result's count (server's rowsCount)
    int DataRows = 0;             // rows read from the row set
    bool Failed = false;
    QString FailureText; // why, when the transfer says                 // the request failed (not an empty result)
    int MainColumn = 1;  // header column that shows captions and tree lines
    bool Grouped = false;

    // Rows in tree order (depth first).
    std::vector<int> TreeOrder() const;
    bool IsAncestor(int ancestor, int row) const;
    // Moves row under newParent (-1: top level) before position `before` among
    // its new siblings (-1: at the end). Refused (false) when newParent is
    // the row itself or inside its subtree. The row's ParentID becomes the
    // new parent's ID (empty at the top level).
    bool MoveRow(int row, int newParent, int before);
    // Moves row next to target (before it, or after it), under target's
    // parent; refused like MoveRow.
    bool MoveRowBeside(int row, int target, bool after);
    int ChildCount(int parent) const; // parent -1: top level
    int ChildAt(int parent, int i) const;
    int PositionOf(int row) const;
};

// Reads every row of ds (from its first row) into a new store: identity,
// colours and styles, one cell per column, kinds inferred from the row-set
// column types (text columns only), sums, the sum row, thumbnails, then the
// grouping of the spec.
std::shared_ptr<TGridRowStore> BuildGridRows(TCrmDataSet& ds, const TGridBuildSpec& spec);

// What a group row shows after its text: the number of its rows, "(5)".
// When the store holds a part of the result only (one page of a paged
// grid), the number says that it counts the rows loaded: "(5 na tejto
// strane)". GUI thread (the translation lookup).
QString GroupCountText(const TGridRowStore& store, const TGridRow& row);

// The two groupings (each does nothing unless the spec asks for it).
void GroupGridByParent(TGridRowStore& store);
void GroupGridByColumn(TGridRowStore& store, const TGridBuildSpec& spec);

// Text a data or sum row shows in header column c (>= 1): percentage gets
// " %", picture nothing, currency its number text; empty text is " ".
QString GridCellText(const TGridRowStore& store, const TGridRow& row, int headerColumn);

// A thumbnail of at most size x size pixels (the longer side scaled to size,
// halves rounded to even); a null image for a missing or unreadable file or a
// name that would leave folder.
QImage LoadGridThumb(const QString& folder, const QString& name, int size = 35);
QSize GridThumbSize(const QSize& picture, int size = 35);
