#pragma once
// Reads the first sheet of a spreadsheet file as rows of cell texts: .xlsx
// (zip + XML) and .xls (BIFF, through freexl). The format is told by the
// file's first bytes, not by its name.
//
// Cell texts: dates "d.m.yyyy", times "h:nn:ss", date and time together
// "d.m.yyyy h:nn:ss", numbers as their shortest text with "." (1234.5,
// 42), formulas as their cached value, booleans "TRUE"/"FALSE". Rows keep
// their sheet position (an empty sheet row is an empty list); a row's
// cells keep their column position (gaps are empty texts).
//
// Bounded: the sheet is read as a stream and its cells are kept compact
// (TSheetRows), so memory grows with the cells kept, not with the file's
// XML; rows, columns, one cell's text, the cells and text of the sheet and
// its shared strings are held to borvik::limits, and a file past them
// gives a Slovak error naming the file. The program's shutdown or the
// thread's cancel scope (platform/Cancellation.h) ends a read early.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

// Where one cell's text lies in a pool of UTF-8 text (empty: length 0).
struct TTextRef {
    quint32 Offset = 0;
    quint32 Length = 0;
    bool IsEmpty() const { return Length == 0; }
};
Q_DECLARE_TYPEINFO(TTextRef, Q_PRIMITIVE_TYPE);

// The rows of a sheet. Every text lies once in one UTF-8 pool; a cell is a
// reference into it (the cells of one shared string share its text), and a
// row is a run of cells. Reads give QStrings; the pool itself can be shared
// with the import's cell array without a copy.
class TSheetRows {
public:
    qsizetype size() const { return FRowStart.size(); }
    bool isEmpty() const { return FRowStart.isEmpty(); }
    // A row's texts, trailing empty cells left out; empty outside the rows.
    QStringList operator[](qsizetype Row) const;
    QStringList first() const { return (*this)[0]; }
    int RowSize(qsizetype Row) const;
    // Empty outside the row's cells.
    QString Cell(qsizetype Row, int Col) const;
    TTextRef CellRef(qsizetype Row, int Col) const;
    QString Text(TTextRef Ref) const;

    const QByteArray& Pool() const { return FPool; }
    qint64 CellCount() const { return FCells.size(); }

    // --- building, row by row ---
    // Puts Text into the pool; false when that would pass the sheet's text
    // limit (nothing is added then).
    bool AddText(QStringView Text, TTextRef& Ref);
    // Starts the row at Index (>= size()); the rows between stay empty.
    void BeginRow(qsizetype Index);
    // Sets a cell of the row begun last; the gap before it stays empty.
    // False when that would pass the sheet's cell limit.
    bool SetCell(int Col, TTextRef Ref);
    void DropTrailingEmptyRows();
    void clear();

private:
    void TrimLastRow();
    QByteArray FPool;
    QVector<TTextRef> FCells;
    QVector<quint32> FRowStart; // index of each row's first cell in FCells
};

struct TSheetData {
    QStringList SheetTitles; // every sheet of the workbook, in order
    TSheetRows Rows;         // the first sheet
    QString Error;           // non-empty when the file could not be read
    bool Ok() const { return Error.isEmpty(); }
};

// Reads FileName; on failure Error says why and Rows is empty.
TSheetData ReadSpreadsheet(const QString& FileName);
TSheetData ReadXlsx(const QString& FileName);
TSheetData ReadXls(const QString& FileName);

// The texts a cell gets (also used by the tests' tables).
QString SheetNumberText(double Value);
// Serial day number (days since 30.12.1899, fraction = time of day).
QString SheetDateText(double Serial, bool HasDate, bool HasTime);

// The Slovak messages of the readers: a limit passed, a read cancelled.
QString SheetLimitText(const QString& FileName, const QString& What);
QString SheetCancelledText(const QString& FileName);
// "B7" for row 6, column 1 (both from 0).
QString SheetCellName(qsizetype Row, int Col);
