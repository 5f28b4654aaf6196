// Quitting while transfers run: the session's end (SIGTERM) quits the
// message loop, the stand-alone upload window stops its request in flight
// when the loop ends, and the update download stops when the main window's
// updater goes, as main() tears the program down. Nothing waits for the
// server, and no partial file is left beside the program.

#include "exchange/UploadPicture.h"
#include "exchange/Updater.h"
#include "platform/Cancellation.h"
#include "report/DataSource.h"
#include "report/Report.h"
#include "shell/Quit.h"
#include "support/ServerSession.h"
#include "support/TestServer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using borvik::test::TestServer;

TEST(Quit, TheSessionEndingQuitsAtOnceWhileTransfersRun)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("quit"));
    QTemporaryDir Dir;
    const QString Program = Dir.filePath(QStringLiteral("borvik"));
    {
        QFile F(Program);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("old program");
    }
    QFile Document(Dir.filePath(QStringLiteral("zmluva.pdf")));
    ASSERT_TRUE(Document.open(QIODevice::WriteOnly));
    Document.write("%PDF-1.4 a contract");
    Document.close();

    // One byte a second: twelve days for the archive.
    auto* Updater = new TUpdater(nullptr);
    Updater->ProgramPath = Program;
    Updater->ArchiveUrl = TestServer::baseUrl() + QStringLiteral("trickle/ver/Borvik.Latest.zip");
    Updater->UpdateButtonClick();
    // A server that answers the upload after a minute.
    Session.setFault(borvik::test::dropOn(QStringLiteral("uploaddocs"), 60000));
    auto* Upload = new TDialogUploadPicture;
    Upload->IsDocument = true;
    Upload->FileList = {Document.fileName()};
    Upload->show();
    Upload->OkButtonClick();

    InstallQuitSignals(qApp);
    QElapsedTimer SinceSignal;
    bool BothRan = false;
    // The signal comes once the upload's request is in flight (or after half
    // a minute, which fails below), however slow the machine.
    QElapsedTimer Waiting;
    Waiting.start();
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        BothRan = Upload->WorkerRunning() && Updater->Running();
        const bool InFlight = Session.Statements(QStringLiteral("uploaddocs")).size() == 1;
        if (!(BothRan && InFlight) && Waiting.elapsed() < 30000)
            return;
        Poll.stop();
        SinceSignal.start();
        ::kill(::getpid(), SIGTERM);
    });
    Poll.start(100);
    qApp->exec(); // ends with the signal
    EXPECT_TRUE(BothRan);
    EXPECT_EQ(Session.Statements(QStringLiteral("uploaddocs")).size(), 1); // the request was in flight
    EXPECT_TRUE(borvik::ShutdownRequested());
    // The request in flight was cut when the loop ended; its answer (none)
    // comes back at once, far before the server's minute.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Upload->WorkerRunning(); }, 5000));
    delete Updater; // as the main window takes it along
    // Far below the minute and the days the server would have taken.
    EXPECT_LT(SinceSignal.elapsed(), 10000);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("borvik"), QStringLiteral("zmluva.pdf")}));
    QFile Old(Program);
    ASSERT_TRUE(Old.open(QIODevice::ReadOnly));
    EXPECT_EQ(Old.readAll(), "old program");
    delete Upload;
    borvik::ResetShutdownForTests();
}

namespace {
// Rows without end, as a data source that never reaches its end; the
// session ends (SIGTERM) at the thousandth row.
class TEndlessRows : public borvik::report::DataSource {
public:
    int Rows = 0;
    QString name() const override { return QStringLiteral("Companies"); }
    QStringList fieldNames() const override { return {QStringLiteral("name")}; }
    void first() override {}
    void next() override
    {
        if (++Rows == 1000)
            ::kill(::getpid(), SIGTERM);
    }
    bool eof() const override { return false; }
    borvik::report::Value value(const QString&) const override { return borvik::report::Value(QStringLiteral("again")); }
    QString displayText(const QString&) const override { return QStringLiteral("again"); }
};
} // namespace

TEST(Quit, TheSessionEndingStopsAReportTheGuiThreadPrepares)
{
    // Twenty rows a page: the page limit lies 400,000 rows away.
    const QByteArray Template = QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
  <Datasets><item DataSet="Companies" DataSetName="Companies"/></Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Height="50" Top="100" Width="700" DataSet="Companies" DataSetName="Companies">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="300" Height="20" Text="[Companies.&#34;name&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)");
    TEndlessRows Rows; // outlives the report that reads it
    borvik::report::Report Report;
    ASSERT_TRUE(Report.loadFromBytes(Template));
    Report.addDataSource(&Rows);

    InstallQuitSignals(qApp);
    borvik::report::Status Prepared = borvik::report::Status::ok();
    QElapsedTimer Running;
    QTimer::singleShot(0, [&] {
        Running.start();
        Prepared = Report.prepare();
    });
    qApp->exec(); // ends with the signal, once the preparation has let go
    EXPECT_FALSE(Prepared);
    EXPECT_TRUE(Prepared.error.contains(QStringLiteral("ukončuje"))) << Prepared.error.toStdString();
    EXPECT_LT(Rows.Rows, 1100);
    EXPECT_EQ(Report.pageCount(), 0); // no half report
    EXPECT_LT(Running.elapsed(), 10000);
    borvik::ResetShutdownForTests();
}
