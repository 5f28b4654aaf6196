#pragma once
// The import dialog scripts create: the target columns, the cell array the
// wizard fills from the first sheet, and the result lines the script
// writes. Plain data; the wizard (XLSImportForm.h) and the script class
// (XLSImportScript.h) work on it.
//
// Threads: the wizard fills the cells on the GUI thread before the worker
// starts; from then on only the worker (the script's OnAction) reads and
// writes them, until the wizard has seen the worker end.

#include "exchange/SheetReader.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

enum class TCellWriteMode { cwmNormal, cwmAppend };

// The imported cells: a rectangle of texts, kept compact. A text taken
// from the sheet stays in the sheet's text pool, shared and never copied;
// a text the script writes goes to a pool of the array's own, which is
// compacted when most of it is overwritten.
class TCellArray {
public:
    // Rows x Cols empty cells; the texts of an earlier import go.
    void Resize(int Rows, int Cols);
    // The pool that SetShared refers to (a TSheetRows' pool).
    void SharePool(const QByteArray& Pool) { FShared = Pool; }
    int Rows() const { return FRows; }
    int Cols() const { return FCols; }
    bool Contains(int Row, int Col) const { return Row >= 0 && Row < FRows && Col >= 0 && Col < FCols; }
    QString Get(int Row, int Col) const;
    bool IsEmpty(int Row, int Col) const;
    void Set(int Row, int Col, QStringView Text);
    void SetShared(int Row, int Col, TTextRef Ref);
    void Clear() { Resize(0, 0); }

private:
    struct TCell {
        quint32 Offset = 0;
        quint32 Length = 0; // top bit: the text is in the own pool
    };
    static constexpr quint32 OwnBit = 0x80000000u;
    void Compact();
    QByteArray FShared, FOwn;
    QVector<TCell> FCells;
    int FRows = 0, FCols = 0;
    qint64 FOwnLive = 0; // bytes of the own pool that cells still use
};

class TXLSImportDialog {
public:
    explicit TXLSImportDialog(const QString& Caption = QString());

    QString Caption() const { return FCaption; }
    const QStringList& Columns() const { return FColumnList; }
    int AddColumn(const QString& Caption);
    int AddColumnWithName(const QString& ACaption, const QString& AName);

    // "Wrong cell" outside the array.
    QString Cell(int Row, int Col) const;
    // Outside the array nothing happens; append mode joins with "|".
    void SetCell(int Row, int Col, const QString& Value);
    // By a registered name, in any letter case; an unknown name reads as
    // empty text and ignores writes.
    QString CellByName(int Row, const QString& Name) const;
    void SetCellByName(int Row, const QString& Name, const QString& Value);
    // The highest row index (-1 when nothing was imported).
    int Rows() const { return FCellArray.Rows() - 1; }
    void SetCellSize(int Cols, int Rows);
    TCellWriteMode CellWriteMode = TCellWriteMode::cwmNormal;

    // For each sheet column, the target column index (-1 for none).
    QVector<int> ColsIndex;
    QStringList ResultList;

    // The mapping page's first guess: one row per cell of the sheet's first
    // row, the target column of the same position or "--".
    QStringList DefaultMapping(const TSheetData& Sheet) const;
    // Fills ColsIndex from the mapping texts (target captions without
    // regard to case; "--" or anything else is -1) and the cell array from
    // the sheet's rows after the first. False (Error says why, the array
    // stays empty) when the array would pass limits::SheetCells.
    bool ImportSheet(const TSheetData& Sheet, const QStringList& Mapping, QString* Error = nullptr);

    // Set while the wizard is stopping the import: a read of a row other
    // than the one in progress ends the script's handler there.
    std::atomic<bool> StopRequested{false};
    // Called by the script class on every cell access (the row in use).
    bool CheckStop(int Row);

private:
    int ColumnOfName(const QString& Name) const;

    QString FCaption;
    QStringList FColumnList;
    QMap<QString, int> FColumnNameList; // upper-case name -> column; first registration wins
    TCellArray FCellArray;
    int FCurrentRow = -1;
};
