// The preview widget, offscreen: pages, zoom bounds, page signals, locking.
#include "ReportTestSupport.h"

#include "platform/Cancellation.h"
#include "report/Report.h"
#include "report/view/PreparationProgress.h"
#include "report/view/ReportPreview.h"

#include <QImage>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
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

TEST(ReportPreview, ThePageKeysGoPageByPage)
{
    // The keys the report window and the designer's preview share.
    ReportPreview preview;
    preview.resize(800, 600);
    preview.show();
    preview.setReport(ThreePages());
    auto* area = preview.findChild<QScrollArea*>();
    ASSERT_NE(area, nullptr);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int page;
    } steps[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 1},  {Qt::Key_PageDown, Qt::NoModifier, 2},
        {Qt::Key_PageDown, Qt::NoModifier, 2},  {Qt::Key_Home, Qt::NoModifier, 0},
        {Qt::Key_End, Qt::ControlModifier, 2},  {Qt::Key_PageUp, Qt::NoModifier, 1},
        {Qt::Key_Home, Qt::ControlModifier, 0}, {Qt::Key_End, Qt::NoModifier, 2},
    };
    for (const auto& s : steps) {
        QTest::keyClick(area, s.key, s.mods);
        EXPECT_EQ(preview.currentPage(), s.page) << s.key << " " << int(s.mods);
    }
    EXPECT_GT(area->verticalScrollBar()->value(), 0);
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

namespace {

// Rows that take many seconds to prepare (each runs a handler) and print
// nothing; cancelled, they end at once.
QByteArray LongReport()
{
    return ScriptedFr3(QStringLiteral(R"(
procedure RowOnBeforePrint(Sender: TfrxComponent);
var i, x: Integer;
begin
  x := 0;
  for i := 1 to 2000 do
    x := x + i;
end;

begin
end.)"),
                       QStringLiteral(R"(<TfrxMasterData Name="Row" Height="0" Top="100" Width="700" RowCount="900000" OnBeforePrint="RowOnBeforePrint"/>)"));
}

} // namespace

TEST(ReportPreparation, EscAndClosingTheWindowCancelItAndTheCloseIsDoneAfterwards)
{
    enum class Ask { Esc, Close, CancelButton, Quit };
    for (const Ask ask : {Ask::Esc, Ask::Close, Ask::CancelButton, Ask::Quit}) {
        SCOPED_TRACE(int(ask));
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Zobraziť"), &window);
        int clicks = 0;
        QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
        window.show();
        Report r;
        ASSERT_TRUE(r.loadFromBytes(LongReport()));
        bool closed = false;
        {
            PreparationProgress progress(&window, r, QStringLiteral("strana %1"), QStringLiteral("Zrušiť"));
            // What the person does while the report is being prepared: a
            // click in the window that prepares does nothing.
            QTimer::singleShot(0, [&] {
                QTest::mouseClick(button, Qt::LeftButton);
                switch (ask) {
                case Ask::Esc: QTest::keyClick(&window, Qt::Key_Escape); break;
                case Ask::Close: window.close(); break;
                case Ask::CancelButton: break;
                case Ask::Quit: borvik::RequestShutdown(); break;
                }
            });
            // The progress window appears after a while: cancelled then.
            QTimer cancelButton;
            cancelButton.setInterval(20);
            QObject::connect(&cancelButton, &QTimer::timeout, [&window] {
                if (auto* d = window.findChild<QProgressDialog*>())
                    d->cancel();
            });
            if (ask == Ask::CancelButton)
                cancelButton.start();
            const Status s = r.prepare();
            borvik::ResetShutdownForTests();
            EXPECT_FALSE(s);
            if (ask == Ask::Quit) {
                EXPECT_TRUE(s.error.contains(QStringLiteral("ukončuje"))) << s.error.toStdString();
            } else {
                EXPECT_TRUE(progress.cancelled());
                EXPECT_TRUE(r.wasInterrupted());
            }
            EXPECT_EQ(progress.closeRequested(), ask == Ask::Close);
            EXPECT_TRUE(window.isVisible());
            closed = progress.closeRequested();
        }
        EXPECT_EQ(clicks, 0);
        EXPECT_FALSE(r.progress()); // the report's callback is put back
        QCoreApplication::processEvents();
        EXPECT_EQ(window.isVisible(), !closed);
    }
}
