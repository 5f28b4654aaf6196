#include "exchange/SheetReader.h"

#include <QDate>
#include <QFile>
#include <QLocale>

#include <cmath>

QString SheetNumberText(double Value)
{
    if (!std::isfinite(Value))
        return QString();
    if (Value == 0)
        return QStringLiteral("0");  // no "-0"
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
        Data.Error = QStringLiteral("Cannot open file %1").arg(FileName);
        return Data;
    }
    const QByteArray Head = File.read(8);
    File.close();
    if (Head.startsWith("PK\x03\x04"))
        return ReadXlsx(FileName);
    if (Head.startsWith("\xD0\xCF\x11\xE0"))
        return ReadXls(FileName);
    TSheetData Data;
    Data.Error = QStringLiteral("Unsupported file format: %1").arg(FileName);
    return Data;
}
