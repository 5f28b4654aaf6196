// The export writer without a server: an unreadable number keeps its text,
// a zero date is an empty cell, an existing file is replaced whole, and a
// file that cannot be written is reported without leaving anything behind.

#include "XlsxReader.h"

#include "api/CrmDataSet.h"
#include "dashboard/GridExport.h"
#include "platform/Cancellation.h"

#include "support/QtTestMain.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace {

TGridExportSpec spec()
{
    TGridExportSpec s;
    s.Caption = QStringLiteral("Čísla");
    s.Columns = {{QStringLiteral("Suma"), QStringLiteral("amount"), 80}, {QStringLiteral("Dňa"), QStringLiteral("day"), 80}};
    return s;
}

const char* kReply =
    "{\"rowsCount\":3,\"header\":[{\"name\":\"amount\",\"type\":\"real\"},{\"name\":\"day\",\"type\":\"date\"}],"
    "\"data\":[{\"amount\":\"1 234.5\",\"day\":\"2024-02-29\"},{\"amount\":\"n/a\",\"day\":\"0000-00-00\"},"
    "{\"amount\":\"-0.004\",\"day\":\"2024-13-01\"}]}";

TEST(GridExportCells, TypedValuesAndFiles)
{
    QTemporaryDir dir;
    TCrmDataSet ds;
    ds.JSonParse(QString::fromUtf8(kReply));
    ASSERT_FALSE(ds.Failed());
    const QString file = dir.filePath(QStringLiteral("cisla.xlsx"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    ASSERT_EQ(WriteGridExport(spec(), ds, file), QString());

    const QJsonObject x = ReadXlsx(file);
    ASSERT_FALSE(x.contains("error")) << x["error"].toString().toStdString();
    const QJsonArray rows = x["rows"].toArray();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(x["merged"].toArray(), QJsonArray{"A1:B1"});
    auto cell = [&](int r, int c) { return rows[r].toArray()[c].toObject(); };
    EXPECT_DOUBLE_EQ(cell(2, 0)["v"].toDouble(), 1234.5);
    EXPECT_EQ(cell(2, 1)["v"].toString(), QStringLiteral("2024-02-29T00:00:00"));
    EXPECT_EQ(cell(3, 0)["v"].toString(), QStringLiteral("n/a")) << "an unreadable number keeps its text";
    EXPECT_EQ(cell(3, 1)["t"].toString(), QStringLiteral("NoneType")) << "the zero date is empty";
    EXPECT_DOUBLE_EQ(cell(4, 0)["v"].toDouble(), -0.004);
    EXPECT_EQ(cell(4, 1)["t"].toString(), QStringLiteral("NoneType")) << "month 13 is no date";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cisla.xlsx")});

    // A folder that does not exist: an error, nothing written.
    const QString missing = dir.filePath(QStringLiteral("nie/je/tu.xlsx"));
    EXPECT_FALSE(WriteGridExport(spec(), ds, missing).isEmpty());
    EXPECT_FALSE(QFile::exists(missing));

    // A single column: the title is one cell, not a merge.
    TGridExportSpec one = spec();
    one.Columns.removeLast();
    const QString single = dir.filePath(QStringLiteral("jeden.xlsx"));
    ASSERT_EQ(WriteGridExport(one, ds, single), QString());
    const QJsonObject y = ReadXlsx(single);
    EXPECT_TRUE(y["merged"].toArray().isEmpty());
    EXPECT_EQ(y["autofilter"].toString(), QStringLiteral("A2:A5"));
}

TEST(GridExportCells, AStoppedExportLeavesTheOldFileAndNoPartOfTheNew)
{
    // Closing the export window or quitting stops the writer between rows.
    QTemporaryDir dir;
    TCrmDataSet ds;
    ds.JSonParse(QString::fromUtf8(kReply));
    const QString file = dir.filePath(QStringLiteral("cisla.xlsx"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older file");
    }
    std::atomic<bool> stop{true};
    {
        const borvik::TCancelScope scope(&stop);
        EXPECT_EQ(WriteGridExport(spec(), ds, file), QStringLiteral("Export bol zrušený."));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("cisla.xlsx")});
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "an older file");
}

} // namespace

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}
