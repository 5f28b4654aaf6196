#include "exchange/SheetReader.h"

#include "api/CrmApi.h"
#include "platform/Limits.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <cmath>

QStringList TSheetRows::operator[](qsizetype Row) const
{
    QStringList Out;
    const int N = RowSize(Row);
    Out.reserve(N);
    for (int c = 0; c < N; ++c)
        Out << Cell(Row, c);
    return Out;
}

int TSheetRows::RowSize(qsizetype Row) const
{
    if (Row < 0 || Row >= FRowStart.size())
        return 0;
    const qsizetype End = Row + 1 < FRowStart.size() ? qsizetype(FRowStart[Row + 1]) : FCells.size();
    return int(End - FRowStart[Row]);
}

TTextRef TSheetRows::CellRef(qsizetype Row, int Col) const
{
    if (Col < 0 || Col >= RowSize(Row))
        return {};
    return FCells[FRowStart[Row] + Col];
}

QString TSheetRows::Cell(qsizetype Row, int Col) const
{
    return Text(CellRef(Row, Col));
}

QString TSheetRows::Text(TTextRef Ref) const
{
    if (Ref.IsEmpty() || qsizetype(Ref.Offset) + qsizetype(Ref.Length) > FPool.size())
        return QString();
    return QString::fromUtf8(FPool.constData() + Ref.Offset, qsizetype(Ref.Length));
}

bool TSheetRows::AddText(QStringView Text, TTextRef& Ref)
{
    Ref = {};
    if (Text.isEmpty())
        return true;
    const QByteArray Bytes = Text.toUtf8();
    if (FPool.size() + Bytes.size() > borvik::limits::SheetTextBytes)
        return false;
    Ref.Offset = quint32(FPool.size());
    Ref.Length = quint32(Bytes.size());
    FPool.append(Bytes);
    return true;
}

void TSheetRows::TrimLastRow()
{
    if (FRowStart.isEmpty())
        return;
    while (FCells.size() > qsizetype(FRowStart.last()) && FCells.last().IsEmpty())
        FCells.removeLast();
}

void TSheetRows::BeginRow(qsizetype Index)
{
    TrimLastRow();
    while (FRowStart.size() <= Index)
        FRowStart.append(quint32(FCells.size()));
}

bool TSheetRows::SetCell(int Col, TTextRef Ref)
{
    if (FRowStart.isEmpty() || Col < 0)
        return false;
    const qsizetype Start = FRowStart.last();
    const qsizetype At = Start + Col;
    if (At < FCells.size()) {
        FCells[At] = Ref;
        return true;
    }
    if (At + 1 > borvik::limits::SheetCells)
        return false;
    if (Ref.IsEmpty())
        return true; // trailing empty cells are not kept
    FCells.resize(At + 1);
    FCells[At] = Ref;
    return true;
}

void TSheetRows::DropTrailingEmptyRows()
{
    TrimLastRow();
    while (!FRowStart.isEmpty() && qsizetype(FRowStart.last()) == FCells.size())
        FRowStart.removeLast();
}

void TSheetRows::clear()
{
    FPool.clear();
    FCells.clear();
    FRowStart.clear();
}

QString SheetLimitText(const QString& FileName, const QString& What)
{
    return TranslateText(QStringLiteral("Súbor %1 sa nedá načítať: %2")).arg(FileName, What);
}

QString SheetCancelledText(const QString& FileName)
{
    return TranslateText(QStringLiteral("Čítanie súboru %1 bolo zrušené.")).arg(FileName);
}

QString SheetCellName(qsizetype Row, int Col)
{
    QString Letters;
    for (int C = Col + 1; C > 0; C = (C - 1) / 26)
        Letters.prepend(QChar(u'A' + (C - 1) % 26));
    return Letters + QString::number(Row + 1);
}

QString SheetNumberText(double Value)
{
    if (!std::isfinite(Value))
        return QString();
    if (Value == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(Value, 'f', QLocale::FloatingPointShortest);
}

QString SheetDateText(double Serial, bool HasDate, bool HasTime)
{
    if (!std::isfinite(Serial) || Serial < -1e7 || Serial > 1e7)
        return SheetNumberText(Serial);
    // Whole seconds, rounded, so 0.99999999 of a day is the next midnight.
    const long long Seconds = std::llround(Serial * 86400.0);
    long long Days = Seconds / 86400;
    long long InDay = Seconds % 86400;
    if (InDay < 0) {
        InDay += 86400;
        --Days;
    }
    QString Text;
    if (HasDate) {
        const QDate Date = QDate(1899, 12, 30).addDays(Days);
        Text = QStringLiteral("%1.%2.%3").arg(Date.day()).arg(Date.month()).arg(Date.year(), 4, 10, QLatin1Char('0'));
    }
    if (HasTime) {
        if (!Text.isEmpty())
            Text += u' ';
        Text += QStringLiteral("%1:%2:%3")
                    .arg(InDay / 3600)
                    .arg((InDay / 60) % 60, 2, 10, QLatin1Char('0'))
                    .arg(InDay % 60, 2, 10, QLatin1Char('0'));
    }
    return Text;
}

TSheetData ReadSpreadsheet(const QString& FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly)) {
        TSheetData Data;
        Data.Error = TranslateText(QStringLiteral("Súbor %1 sa nedá otvoriť")).arg(FileName);
        return Data;
    }
    const QByteArray Head = File.read(8);
    File.close();
    if (Head.startsWith("PK\x03\x04"))
        return ReadXlsx(FileName);
    if (Head.startsWith("\xD0\xCF\x11\xE0"))
        return ReadXls(FileName);
    TSheetData Data;
    Data.Error = TranslateText(QStringLiteral("Nepodporovaný formát súboru: %1")).arg(FileName);
    return Data;
}
