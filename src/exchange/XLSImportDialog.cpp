#include "exchange/XLSImportDialog.h"

TXLSImportDialog::TXLSImportDialog(const QString& Caption) : FCaption(Caption) {}

int TXLSImportDialog::AddColumn(const QString& Caption)
{
    FColumnList << Caption;
    const int Index = int(FColumnList.size()) - 1;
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
    if (Row < 0 || Row >= FCellArray.size() || Col < 0 || Col >= FCellArray[Row].size())
        return QStringLiteral("Wrong cell");
    return FCellArray[Row][Col];
}

void TXLSImportDialog::SetCell(int Row, int Col, const QString& Value)
{
    if (Row < 0 || Row >= FCellArray.size() || Col < 0 || Col >= FCellArray[Row].size())
        return;
    QString& Target = FCellArray[Row][Col];
    if (CellWriteMode == TCellWriteMode::cwmAppend && !Target.isEmpty())
        Target += u'|' + Value;
    else
        Target = Value;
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
    FCellArray = TCellArray(qMax(0, Rows), QStringList(qMax(0, Cols), QString()).toVector());
}

QStringList TXLSImportDialog::DefaultMapping(const TSheetData& Sheet) const
{
    QStringList Mapping;
    if (Sheet.Rows.isEmpty())
        return Mapping;
    for (qsizetype i = 0; i < Sheet.Rows.first().size(); ++i)
        Mapping << (i < FColumnList.size() ? FColumnList[i] : QStringLiteral("--"));
    return Mapping;
}

void TXLSImportDialog::ImportSheet(const TSheetData& Sheet, const QStringList& Mapping)
{
    ColsIndex.clear();
    for (const QString& Target : Mapping) {
        int Index = -1;
        for (qsizetype i = 0; i < FColumnList.size(); ++i)
            if (FColumnList[i].compare(Target, Qt::CaseInsensitive) == 0) {
                Index = int(i);
                break;
            }
        ColsIndex << Index;
    }
    FCellArray.clear();
    FCurrentRow = -1;
    if (Sheet.Rows.isEmpty())
        return;
    SetCellSize(int(FColumnList.size()), int(Sheet.Rows.size()) - 1);
    CellWriteMode = TCellWriteMode::cwmAppend;
    for (qsizetype r = 1; r < Sheet.Rows.size(); ++r) {
        const QStringList& Row = Sheet.Rows[r];
        for (qsizetype i = 0; i < Row.size() && i < ColsIndex.size(); ++i)
            if (ColsIndex[i] != -1)
                SetCell(int(r - 1), ColsIndex[i], Row[i]);
    }
    CellWriteMode = TCellWriteMode::cwmNormal;
}

bool TXLSImportDialog::CheckStop(int Row)
{
    if (StopRequested.load() && FCurrentRow >= 0 && Row != FCurrentRow)
        return true;
    FCurrentRow = Row;
    return false;
}
