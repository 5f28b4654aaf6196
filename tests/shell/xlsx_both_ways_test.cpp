// The program writes spreadsheets (grid export) and reads them (import) in
// one process: both ZIP users must reach their own code. A reader library
// that brings its own copy of the ZIP functions once took over the writer's
// calls and crashed every export.

#include "api/CrmDataSet.h"
#include "dashboard/GridExport.h"
#include "exchange/SheetReader.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(SpreadsheetsBothWays, AnExportedGridReadsBackInTheSameProgram)
{
    QTemporaryDir dir;
    TCrmDataSet rows;
    rows.JSonParse(QString::fromUtf8(
        "{\"rowsCount\":2,\"header\":[{\"name\":\"name\",\"type\":\"string\"},{\"name\":\"n\",\"type\":\"int\"}],"
        "\"data\":[{\"name\":\"Žilina s.r.o.\",\"n\":\"7\"},{\"name\":\"Alfa\",\"n\":\"12\"}]}"));
    ASSERT_FALSE(rows.Failed());
    TGridExportSpec spec;
    spec.Caption = QStringLiteral("Firmy");
    spec.Columns = {{QStringLiteral("Názov"), QStringLiteral("name"), 120}, {QStringLiteral("Počet"), QStringLiteral("n"), 60}};
    const QString file = dir.filePath(QStringLiteral("firmy.xlsx"));
    ASSERT_EQ(WriteGridExport(spec, rows, file), QString());

    const TSheetData sheet = ReadXlsx(file);
    ASSERT_TRUE(sheet.Ok()) << sheet.Error.toStdString();
    ASSERT_EQ(sheet.Rows.size(), 4); // title, header, two rows
    EXPECT_EQ(sheet.Rows[0].value(0).trimmed(), QStringLiteral("Firmy"));
    EXPECT_EQ(sheet.Rows[1], (QStringList{QStringLiteral("Názov"), QStringLiteral("Počet")}));
    EXPECT_EQ(sheet.Rows[2], (QStringList{QStringLiteral("Žilina s.r.o."), QStringLiteral("7")}));
    EXPECT_EQ(sheet.Rows[3], (QStringList{QStringLiteral("Alfa"), QStringLiteral("12")}));
}
