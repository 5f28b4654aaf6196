// A spreadsheet file: the input written to a temporary file and read by the
// .xlsx and the .xls reader (each must refuse what is not its format with an
// error, never crash).

#include "exchange/SheetReader.h"

#include "FuzzInput.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzApplication<QCoreApplication>();
    static QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("input"));
    {
        QFile f(name);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(FuzzBytes(data, size));
    }
    for (const TSheetData& sheet : {ReadXlsx(name), ReadXls(name)}) {
        if (!sheet.Ok() && !sheet.Rows.isEmpty())
            __builtin_trap(); // a failed read hands back no rows
    }
    return 0;
}
