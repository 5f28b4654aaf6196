// The export progress window: it follows the pages and its Cancel stops
// the export without a failure message.

#include "report/runner/ReportUi.h"

#include <QProgressDialog>
#include <QWidget>

#include <gtest/gtest.h>

TEST(ExportProgress, CancelStopsTheExport)
{
    QWidget parent;
    TExportProgressWindow progress(&parent, QStringLiteral("list.pdf"));
    const auto callback = progress.Callback();
    EXPECT_TRUE(callback(1, 10));
    auto* dialog = parent.findChild<QProgressDialog*>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->maximum(), 10);
    EXPECT_EQ(dialog->value(), 1);
    EXPECT_FALSE(progress.Cancelled());
    dialog->cancel();
    EXPECT_FALSE(callback(2, 10));
    EXPECT_TRUE(progress.Cancelled());
}

TEST(ExportProgress, SaveDialogFilters)
{
    EXPECT_EQ(QtFilter(QStringLiteral("Dokument MS Excel|*.xls")), QStringLiteral("Dokument MS Excel (*.xls)"));
    EXPECT_EQ(QtFilter(QStringLiteral("plain")), QStringLiteral("plain"));
}
