// The .xls reader over freexl (BIFF5/BIFF8). freexl gives dates and times
// as ISO texts; they are turned into the client's own spellings here.

#include "exchange/SheetReader.h"

#include <freexl.h>

#include <QDateTime>

namespace {

QString DateOf(const QString& Iso)
{
    const QDate D = QDate::fromString(Iso.left(10), Qt::ISODate);
    return D.isValid() ? QStringLiteral("%1.%2.%3").arg(D.day()).arg(D.month()).arg(D.year()) : Iso;
}

QString TimeOf(const QString& Iso)
{
    const QTime T = QTime::fromString(Iso.left(8), Qt::ISODate);
    return T.isValid() ? QStringLiteral("%1:%2:%3")
                             .arg(T.hour())
                             .arg(T.minute(), 2, 10, QLatin1Char('0'))
                             .arg(T.second(), 2, 10, QLatin1Char('0'))
                       : Iso;
}

} // namespace

TSheetData ReadXls(const QString& FileName)
{
    TSheetData Data;
    const void* Handle = nullptr;
    const QByteArray Path = FileName.toLocal8Bit();
    if (freexl_open(Path.constData(), &Handle) != FREEXL_OK) {
        if (Handle)
            freexl_close(Handle);
        Data.Error = QStringLiteral("Not a readable XLS file: %1").arg(FileName);
        return Data;
    }
    struct TClose {
        const void* H;
        ~TClose() { freexl_close(H); }
    } Close{Handle};

    unsigned int Count = 0;
    if (freexl_get_info(Handle, FREEXL_BIFF_SHEET_COUNT, &Count) != FREEXL_OK || Count == 0) {
        Data.Error = QStringLiteral("The workbook has no sheet: %1").arg(FileName);
        return Data;
    }
    unsigned int Password = 0;
    if (freexl_get_info(Handle, FREEXL_BIFF_PASSWORD, &Password) == FREEXL_OK && Password == FREEXL_BIFF_OBFUSCATED) {
        Data.Error = QStringLiteral("The workbook is protected by a password: %1").arg(FileName);
        return Data;
    }
    for (unsigned short i = 0; i < Count; ++i) {
        const char* Name = nullptr;
        freexl_get_worksheet_name(Handle, i, &Name);
        Data.SheetTitles << QString::fromUtf8(Name ? Name : "");
    }
    unsigned int Rows = 0;
    unsigned short Cols = 0;
    if (freexl_select_active_worksheet(Handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(Handle, &Rows, &Cols) != FREEXL_OK) {
        Data = TSheetData();
        Data.Error = QStringLiteral("The first sheet cannot be read: %1").arg(FileName);
        return Data;
    }
    Data.Rows.reserve(int(Rows));
    for (unsigned int r = 0; r < Rows; ++r) {
        QStringList Row;
        for (unsigned short c = 0; c < Cols; ++c) {
            FreeXL_CellValue Cell;
            QString Text;
            if (freexl_get_cell_value(Handle, r, c, &Cell) == FREEXL_OK) {
                switch (Cell.type) {
                case FREEXL_CELL_INT: Text = QString::number(Cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: Text = SheetNumberText(Cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: Text = QString::fromUtf8(Cell.value.text_value); break;
                case FREEXL_CELL_DATE: Text = DateOf(QString::fromUtf8(Cell.value.text_value)); break;
                case FREEXL_CELL_DATETIME: {
                    const QString Iso = QString::fromUtf8(Cell.value.text_value);
                    Text = DateOf(Iso) + u' ' + TimeOf(Iso.mid(11));
                    break;
                }
                case FREEXL_CELL_TIME: Text = TimeOf(QString::fromUtf8(Cell.value.text_value)); break;
                default: break;
                }
            }
            Row << Text;
        }
        while (!Row.isEmpty() && Row.last().isEmpty())
            Row.removeLast();
        Data.Rows.append(Row);
    }
    while (!Data.Rows.isEmpty() && Data.Rows.last().isEmpty())
        Data.Rows.removeLast();
    return Data;
}
