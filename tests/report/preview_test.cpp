// The preview widget, offscreen: pages, zoom bounds, page signals, locking.
#include "ReportTestSupport.h"

#include "report/Report.h"
#include "report/view/ReportPreview.h"

#include <QImage>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

PreparedReport ThreePages()
{
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Companies" StartNewPage="True">%1</TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]"),
                                        QStringLiteral(R"(Fill.BackColor="0")")));
    Report r;
    EXPECT_TRUE(r.loadFromBytes(Fr3(bands)));
    TableDataSource companies = Companies(3);
    r.addDataSource(&companies);
    EXPECT_TRUE(r.prepare());
    return r.prepared();
}

} // namespace

TEST(ReportPreview, ZoomStaysWithinItsBoundsAndPagesSignalTheirChange)
{
    ReportPreview preview;
    preview.resize(800, 600);
    preview.show();
    QSignalSpy pages(&preview, &ReportPreview::pageChanged);
    QSignalSpy zooms(&preview, &ReportPreview::zoomChanged);
    preview.setReport(ThreePages());
    EXPECT_EQ(preview.pageCount(), 3);
    EXPECT_EQ(preview.currentPage(), 0);

    struct Case {
        double in, out;
    };
    for (const Case c : {Case{5.0, 3.0}, Case{0.1, 0.3}, Case{1.5, 1.5}, Case{-1, 0.3}, Case{3.0001, 3.0}}) {
        preview.setZoom(c.in);
        EXPECT_DOUBLE_EQ(preview.zoom(), c.out) << c.in;
    }
    EXPECT_GE(zooms.count(), 4);

    pages.clear();
    // Going to a page shows it: the pages move up, not only the bar.
    const auto* area = preview.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    preview.setCurrentPage(2);
    EXPECT_EQ(preview.currentPage(), 2);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 2);
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
    EXPECT_EQ(area->widget()->y(), -area->verticalScrollBar()->value());
    preview.setCurrentPage(99);
    EXPECT_EQ(preview.currentPage(), 2);
    preview.setCurrentPage(-4);
    EXPECT_EQ(preview.currentPage(), 0);

    preview.setThumbnailsVisible(true);
    EXPECT_TRUE(preview.thumbnailsVisible());
    const auto* thumbs = preview.findChild<QListWidget*>();
    ASSERT_NE(thumbs, nullptr);
    EXPECT_EQ(thumbs->count(), 3);
}

TEST(ReportPreview, PaintsPagesAndLockingHoldsThePictureBack)
{
    ReportPreview preview;
    preview.resize(900, 700);
    preview.setZoom(1.0);
    preview.show();
    preview.setReport(ThreePages());

    auto whitePixels = [&] {
        QImage img(preview.size(), QImage::Format_RGB32);
        preview.render(&img);
        int white = 0;
        for (int y = 0; y < img.height(); y += 4)
            for (int x = 0; x < img.width(); x += 4)
                white += img.pixel(x, y) == qRgb(255, 255, 255);
        return white;
    };
    EXPECT_GT(whitePixels(), 1000); // a page is on screen

    preview.lock();
    preview.setReport(PreparedReport{});
    EXPECT_EQ(whitePixels(), 0);
    EXPECT_EQ(preview.pageCount(), 0);
    preview.setReport(ThreePages());
    preview.unlock();
    EXPECT_FALSE(preview.isLocked());
    EXPECT_GT(whitePixels(), 1000);
    preview.refresh();

    preview.clear();
    EXPECT_EQ(preview.pageCount(), 0);
    EXPECT_FALSE(preview.print()); // nothing to print, no dialog
}
