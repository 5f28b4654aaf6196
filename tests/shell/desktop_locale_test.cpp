// A Slovak desktop: Qt's application object sets the C library's locale from
// it, and every library that prints or reads numbers through the C library
// (libxlsxwriter's cells above all) then writes "17,81". The program's
// start-up takes the C library's numbers back to "C"; the files it writes
// afterwards are read by another program's reader.

#include "api/CrmDataSet.h"
#include "dashboard/GridExport.h"
#include "shell/InterfaceLanguage.h"
#include "support/ChildProgram.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Puts the C library's locale back as the test found it.
class ScopedCLocale {
public:
    ScopedCLocale() : FSaved(std::setlocale(LC_ALL, nullptr)) {}
    ~ScopedCLocale() { std::setlocale(LC_ALL, FSaved.c_str()); }

private:
    std::string FSaved;
};

} // namespace

TEST(SlovakDesktop, StartUpKeepsTheCLibrarysNumbersForTheFilesWritten)
{
    const ScopedCLocale restore;
    // What QApplication's constructor does under LANG=sk_SK.UTF-8.
    ASSERT_NE(std::setlocale(LC_ALL, "sk_SK.UTF-8"), nullptr)
        << "the sk_SK.UTF-8 locale is not generated (scripts/setup.sh generates it)";
    ASSERT_STREQ(std::localeconv()->decimal_point, ",") << "the desktop's own numbers, before the start-up";

    SetupApplication(*qApp);

    char printed[32];
    std::snprintf(printed, sizeof printed, "%.2f", 17.81);
    EXPECT_STREQ(printed, "17.81");
    EXPECT_DOUBLE_EQ(std::strtod("1234.5", nullptr), 1234.5);

    // The grid export's cells, read back by openpyxl.
    QTemporaryDir dir;
    TCrmDataSet rows;
    rows.JSonParse(QString::fromUtf8("{\"rowsCount\":1,\"header\":[{\"name\":\"amount\",\"type\":\"real\"}],"
                                     "\"data\":[{\"amount\":\"17.81\"}]}"));
    ASSERT_FALSE(rows.Failed());
    TGridExportSpec spec;
    spec.Caption = QStringLiteral("Sumy");
    spec.Columns = {{QStringLiteral("Suma"), QStringLiteral("amount"), 80}};
    const QString file = dir.filePath(QStringLiteral("sumy.xlsx"));
    ASSERT_EQ(WriteGridExport(spec, rows, file), QString());
    const borvik::test::ChildResult read = borvik::test::RunChild(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, openpyxl\nc = openpyxl.load_workbook(sys.argv[1]).worksheets[0]['A3']\n"
                        "print(type(c.value).__name__, c.value)"),
         file});
    ASSERT_TRUE(read.Ok()) << read.Err.toStdString();
    EXPECT_EQ(read.Out.trimmed(), QByteArray("float 17.81"));
}
