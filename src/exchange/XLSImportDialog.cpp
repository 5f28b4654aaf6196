/*
 * Stores the imported cells and maps target columns for the import dialog. TCellArray keeps each
 * cell as an offset and length into one of two byte pools: the sheet's shared UTF-8 pool, set by
 * SharePool after Resize, or its own pool, marked by OwnBit in the length. Set appends to the own
 * pool, and Compact rewrites it. ImportSheet clears and sizes the array, shares the sheet's pool
 * and fills cells by reference. CheckStop tracks the row in progress, so a stop takes effect only
 * when the row changes.
 */
#include "exchange/XLSImportDialog.h"

#include "api/CrmApi.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"

void TCellArray::Resize(int Rows, int Cols)
{
    // Negative sizes become zero, and the cell count is computed in qsizetype so a large Rows*Cols
    // does not overflow int.
    FRows = qMax(0, Rows);
    FCols = qMax(0, Cols);
    // Both pools and the live count are dropped here, so SharePool must come after Resize, which
    // is the order ImportSheet keeps.
    FShared.clear();
    FOwn.clear();
    FOwnLive = 0;
    FCells = QVector<TCell>(qsizetype(FRows) * FCols);
}

QString TCellArray::Get(int Row, int Col) const
{
    if (!Contains(Row, Col))
        return QString();
    const TCell& C = FCells[qsizetype(Row) * FCols + Col];
    // The top bit of Length selects the pool; e.g. Length 0x80000005 reads 5 bytes from FOwn.
    const QByteArray& Pool = (C.Length & OwnBit) ? FOwn : FShared;
    const quint32 Length = C.Length & ~OwnBit;
    // A zero length, or a reference that runs past the end of its pool, reads as empty text.
    if (Length == 0 || qsizetype(C.Offset) + Length > Pool.size())
        return QString();
    return QString::fromUtf8(Pool.constData() + C.Offset, qsizetype(Length));
}

bool TCellArray::IsEmpty(int Row, int Col) const
{
    return !Contains(Row, Col) || (FCells[qsizetype(Row) * FCols + Col].Length & ~OwnBit) == 0;
}

void TCellArray::Set(int Row, int Col, QStringView Text)
{
    if (!Contains(Row, Col))
        return;
    TCell& C = FCells[qsizetype(Row) * FCols + Col];
    // The old own text becomes dead bytes; FOwnLive counts only the bytes that cells still point
    // to, and Compact sizes its copy from it.
    if (C.Length & OwnBit)
        FOwnLive -= C.Length & ~OwnBit;
    C = TCell();
    if (Text.isEmpty())
        return;
    const QByteArray Bytes = Text.toUtf8();
    // If the pool would pass the limit, compacting first drops the dead bytes, and the second
    // check decides whether the text fits.
    if (FOwn.size() + Bytes.size() > borvik::limits::SheetTextBytes)
        Compact();
    if (FOwn.size() + Bytes.size() > borvik::limits::SheetTextBytes)
        return; // more live text than a sheet may hold: the write is lost, memory is not
    C.Offset = quint32(FOwn.size());
    C.Length = quint32(Bytes.size()) | OwnBit;
    FOwn.append(Bytes);
    FOwnLive += Bytes.size();
    // Compacts once the pool passes 32 MiB and more than half of it is dead; e.g. a 40 MiB pool
    // with 15 MiB live.
    if (FOwn.size() > (qint64(32) << 20) && FOwn.size() > 2 * FOwnLive)
        Compact();
}

void TCellArray::SetShared(int Row, int Col, TTextRef Ref)
{
    if (!Contains(Row, Col))
        return;
    TCell& C = FCells[qsizetype(Row) * FCols + Col];
    if (C.Length & OwnBit)
        FOwnLive -= C.Length & ~OwnBit;
    C.Offset = Ref.Offset;
    // OwnBit is masked off, so the cell always reads from the shared pool.
    C.Length = Ref.Length & ~OwnBit;
}

void TCellArray::Compact()
{
    QByteArray Own;
    Own.reserve(FOwnLive);
    // Shared cells keep their offsets; only own cells are copied, in cell order, and re-pointed to
    // their new offset.
    for (TCell& C : FCells) {
        if (!(C.Length & OwnBit))
            continue;
        const quint32 Length = C.Length & ~OwnBit;
        const quint32 At = quint32(Own.size());
        Own.append(FOwn.constData() + C.Offset, Length);
        C.Offset = At;
    }
    FOwn = Own;
}

TXLSImportDialog::TXLSImportDialog(const QString& Caption) : FCaption(Caption) {}

int TXLSImportDialog::AddColumn(const QString& Caption)
{
    FColumnList << Caption;
    const int Index = int(FColumnList.size()) - 1;
    // The caption becomes a name only if no earlier column took it, so the first registration
    // wins; the index is returned either way.
    if (!FColumnNameList.contains(Caption.toUpper()))
        FColumnNameList.insert(Caption.toUpper(), Index);
    return Index;
}

int TXLSImportDialog::AddColumnWithName(const QString& ACaption, const QString& AName)
{
    const int Index = AddColumn(ACaption);
    if (!FColumnNameList.contains(AName.toUpper()))
        FColumnNameList.insert(AName.toUpper(), Index);
    return Index;
}

QString TXLSImportDialog::Cell(int Row, int Col) const
{
    if (!FCellArray.Contains(Row, Col))
        return QStringLiteral("Wrong cell");
    return FCellArray.Get(Row, Col);
}

void TXLSImportDialog::SetCell(int Row, int Col, const QString& Value)
{
    if (!FCellArray.Contains(Row, Col))
        return;
    // In append mode an existing "A" plus "B" stores "A|B" in the own pool.
    if (CellWriteMode == TCellWriteMode::cwmAppend && !FCellArray.IsEmpty(Row, Col))
        FCellArray.Set(Row, Col, FCellArray.Get(Row, Col) + u'|' + Value);
    else
        FCellArray.Set(Row, Col, Value);
}

int TXLSImportDialog::ColumnOfName(const QString& Name) const
{
    return FColumnNameList.value(Name.toUpper(), -1);
}

QString TXLSImportDialog::CellByName(int Row, const QString& Name) const
{
    const int Col = ColumnOfName(Name);
    return Col < 0 ? QString() : Cell(Row, Col);
}

void TXLSImportDialog::SetCellByName(int Row, const QString& Name, const QString& Value)
{
    const int Col = ColumnOfName(Name);
    if (Col >= 0)
        SetCell(Row, Col, Value);
}

void TXLSImportDialog::SetCellSize(int Cols, int Rows)
{
    FCellArray.Resize(Rows, Cols);
}

QStringList TXLSImportDialog::DefaultMapping(const TSheetData& Sheet) const
{
    QStringList Mapping;
    if (Sheet.Rows.isEmpty())
        return Mapping;
    // There is one entry per cell of the header row; positions beyond the registered columns map
    // to "--".
    for (qsizetype i = 0; i < Sheet.Rows.RowSize(0); ++i)
        Mapping << (i < FColumnList.size() ? FColumnList[i] : QStringLiteral("--"));
    return Mapping;
}

bool TXLSImportDialog::ImportSheet(const TSheetData& Sheet, const QStringList& Mapping, QString* Error)
{
    ColsIndex.clear();
    // Each mapping text picks the first column whose caption matches without regard to case; "--"
    // or an unknown text gives -1.
    for (const QString& Target : Mapping) {
        int Index = -1;
        for (qsizetype i = 0; i < FColumnList.size(); ++i)
            if (FColumnList[i].compare(Target, Qt::CaseInsensitive) == 0) {
                Index = int(i);
                break;
            }
        ColsIndex << Index;
    }
    // The array and the stop row are reset before the size check, so a failed import leaves the
    // array empty.
    FCellArray.Clear();
    FCurrentRow = -1;
    if (Sheet.Rows.isEmpty())
        return true;
    // Sheet row 0 is the header, so there is one data row fewer; the product is 64-bit for the
    // comparison with the cell limit.
    const qint64 Rows = Sheet.Rows.size() - 1;
    if (Rows * FColumnList.size() > borvik::limits::SheetCells) {
        if (Error)
            *Error = TranslateText(QStringLiteral("Import by mal viac ako %1 buniek.")).arg(borvik::limits::SheetCells);
        return false;
    }
    SetCellSize(int(FColumnList.size()), int(Rows));
    // The sheet's texts are shared, not copied; only texts joined by append
    // mode are new.
    FCellArray.SharePool(Sheet.Rows.Pool());
    // Append mode makes a second sheet column mapped to the same target join its text with "|"
    // instead of overwriting.
    CellWriteMode = TCellWriteMode::cwmAppend;
    for (qsizetype r = 1; r < Sheet.Rows.size(); ++r) {
        const int Cells = Sheet.Rows.RowSize(r);
        for (int i = 0; i < Cells && i < ColsIndex.size(); ++i) {
            const int Target = ColsIndex[i];
            if (Target == -1)
                continue;
            // A cell's first text is a reference into the shared pool; only later texts for the
            // same cell cost a copy.
            if (FCellArray.IsEmpty(int(r - 1), Target))
                FCellArray.SetShared(int(r - 1), Target, Sheet.Rows.CellRef(r, i));
            else
                SetCell(int(r - 1), Target, Sheet.Rows.Cell(r, i));
        }
    }
    CellWriteMode = TCellWriteMode::cwmNormal;
    return true;
}

bool TXLSImportDialog::CheckStop(int Row)
{
    // A stop fires only on a row other than the one in progress, and never on the first access,
    // because FCurrentRow starts at -1.
    if ((StopRequested.load() || borvik::ShutdownRequested()) && FCurrentRow >= 0 && Row != FCurrentRow)
        return true;
    FCurrentRow = Row;
    return false;
}
