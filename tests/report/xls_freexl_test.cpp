// A second, stricter reader of our XLS files: FreeXL (the C library the
// spreadsheet import uses).
#include "ReportTestSupport.h"

#include "report/Export.h"

#include <QFile>
#include <QTemporaryDir>
#include <freexl.h>
#include <gtest/gtest.h>

using namespace borvik::report;

TEST(XlsFreexl, ReadsTheSheetTextsAndNumbers)
{
    PreparedReport r;
    for (int p = 0; p < 2; ++p) {
        PreparedPage page;
        page.size = QSizeF(794, 1123);
        for (int i = 0; i < 40; ++i) {
            Primitive name;
            name.rect = QRectF(40, 40 + i * 20, 200, 20);
            name.text = QStringLiteral("Žilina %1").arg(p * 40 + i);
            page.items.push_back(name);
            Primitive amount = name;
            amount.rect.moveLeft(300);
            amount.text = QStringLiteral("%1.50").arg(i);
            amount.isNumber = true;
            amount.number = i + 0.5;
            page.items.push_back(amount);
        }
        r.pages.push_back(page);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.xls"));
    ASSERT_TRUE(exportXls(r, file));

    const void* h = nullptr;
    ASSERT_EQ(freexl_open(QFile::encodeName(file).constData(), &h), FREEXL_OK);
    unsigned int info = 0;
    EXPECT_EQ(freexl_get_info(h, FREEXL_BIFF_VERSION, &info), FREEXL_OK);
    EXPECT_EQ(info, unsigned(FREEXL_BIFF_VER_8));
    EXPECT_EQ(freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &info), FREEXL_OK);
    EXPECT_EQ(info, 1u);
    ASSERT_EQ(freexl_select_active_worksheet(h, 0), FREEXL_OK);
    unsigned int rows = 0;
    unsigned short cols = 0;
    ASSERT_EQ(freexl_worksheet_dimensions(h, &rows, &cols), FREEXL_OK);
    EXPECT_EQ(rows, 80u);
    // The names' columns, the gap to the amounts', the amounts'.
    EXPECT_EQ(cols, 3);
    for (unsigned int row : {0u, 41u, 79u}) {
        FreeXL_CellValue v;
        ASSERT_EQ(freexl_get_cell_value(h, row, 0, &v), FREEXL_OK);
        ASSERT_EQ(v.type, FREEXL_CELL_SST_TEXT);
        EXPECT_EQ(QString::fromUtf8(v.value.text_value), QStringLiteral("Žilina %1").arg(row));
        ASSERT_EQ(freexl_get_cell_value(h, row, 2, &v), FREEXL_OK);
        ASSERT_EQ(v.type, FREEXL_CELL_DOUBLE);
        EXPECT_DOUBLE_EQ(v.value.double_value, (row % 40) + 0.5);
    }
    freexl_close(h);
}
