// Data exchange (each against its reference in alternating rounds):
//  (a) import of a 50,000-row x 10-column .xlsx into the import dialog's
//      cell array (read the sheet, map, fill), as a ratio to openpyxl's
//      read-only load of the same file reading every cell (python start-up
//      measured apart and taken off);
//  (b) the peak memory the import adds, against the file's size;
//  (c) the folder synchronisation of 1,000 small files to the local FTP
//      server (pyftpdlib), as a ratio to the curl command line uploading the
//      same files in one call.

#include "exchange/FolderSync.h"
#include "exchange/FtpClient.h"
#include "exchange/SheetReader.h"
#include "exchange/XLSImportDialog.h"
#include "support/Goals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const QString Python = QStringLiteral("/usr/bin/python3");

long MaxRssKb()
{
    rusage U{};
    getrusage(RUSAGE_SELF, &U);
    return U.ru_maxrss;
}

double RunMs(const QString& Program, const QStringList& Args)
{
    QElapsedTimer T;
    T.start();
    QProcess P;
    P.start(Program, Args);
    if (!P.waitForFinished(600000) || P.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(Program), P.readAllStandardError().constData());
        return -1;
    }
    return double(T.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication App(argc, argv);
    QTemporaryDir Dir;
    const QString Src = QStringLiteral(BORVIK_SOURCE_DIR);

    // ---- (a), (b) import -----------------------------------------------------
    const int Rows = bench::Size(50000, 5000);
    if (RunMs(Python, {Src + QStringLiteral("/tests/exchange/make_sheets.py"), Dir.path(), QString::number(Rows),
                       QStringLiteral("10")}) < 0)
        return 1;
    const QString Big = Dir.filePath(QStringLiteral("big.xlsx"));
    const long RssBefore = MaxRssKb();
    // Ours: read the sheet, map, fill the dialog's cells.
    auto Ours = [&] {
        QElapsedTimer T;
        T.start();
        TXLSImportDialog Dialog;
        for (int c = 0; c < 10; ++c)
            Dialog.AddColumn(QStringLiteral("Col%1").arg(c));
        {
            const TSheetData Sheet = ReadSpreadsheet(Big);
            if (!Sheet.Ok()) {
                std::fprintf(stderr, "%s\n", qPrintable(Sheet.Error));
                std::exit(1);
            }
            Dialog.ImportSheet(Sheet, Dialog.DefaultMapping(Sheet));
        }
        const double Ms = double(T.nsecsElapsed()) / 1e6;
        const QString Last = QString::number((Rows - 1) * 10 + 1) + QStringLiteral(".5");
        if (Dialog.Rows() != Rows - 1 || Dialog.Cell(Rows - 1, 1) != Last) {
            std::fprintf(stderr, "unexpected import: rows %d, cell %s\n", Dialog.Rows(),
                         qPrintable(Dialog.Cell(Rows - 1, 1)));
            std::exit(1);
        }
        return Ms;
    };
    // Theirs: openpyxl's read-only load reading every cell, its start-up
    // (measured beside it) taken off.
    std::vector<double> StartMs;
    auto Theirs = [&] {
        StartMs.push_back(RunMs(Python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")}));
        const double Ms = RunMs(Python, {QStringLiteral("-c"),
                                         QStringLiteral("import sys, openpyxl\n"
                                                        "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                                        "n = 0\n"
                                                        "for row in wb.worksheets[0].iter_rows(values_only=True):\n"
                                                        "    n += len(row)\n"),
                                         Big});
        if (Ms < 0 || StartMs.back() < 0)
            std::exit(1);
        return Ms - StartMs.back();
    };
    const bench::TPaired Import = bench::Interleave(bench::Rounds(3), Theirs, Ours);
    const long RssAfter = MaxRssKb();
    const double FileMb = double(QFileInfo(Big).size()) / (1024.0 * 1024.0);
    const double PeakMb = double(RssAfter - RssBefore) / 1024.0;
    std::printf("xlsx import %dx10\n", Rows);
    bench::Figure("ours (read the sheet, map, fill), median", bench::Median(Import.Ours), " ms");
    bench::Figure("openpyxl read-only, start-up taken off, median", bench::Median(Import.Reference), " ms",
                  "start-up " + std::to_string(int(bench::Median(StartMs))) + " ms");
    bench::Figure("  ours / openpyxl, median of pairs (below 1 is faster)", Import.Ratio(), "x");
    bench::Figure("peak memory added", PeakMb, " MB");
    bench::Figure("  against the file's size", PeakMb / FileMb, "x");

    // ---- (c) FTP synchronisation ----------------------------------------------
    QDir().mkpath(Dir.filePath(QStringLiteral("ftproot")));
    const QString PortFile = Dir.filePath(QStringLiteral("ftpport"));
    QProcess Ftp;
    // The server logs every command: unread pipes would fill and stall it.
    Ftp.setStandardOutputFile(QProcess::nullDevice());
    Ftp.setStandardErrorFile(QProcess::nullDevice());
    Ftp.start(Python, {Src + QStringLiteral("/tests/server/ftp_server.py"), Dir.filePath(QStringLiteral("ftproot")),
                       PortFile, QStringLiteral("bench")});
    QElapsedTimer Wait;
    Wait.start();
    while (!QFile::exists(PortFile) && Wait.elapsed() < 10000)
        QThread::msleep(20);
    QFile PF(PortFile);
    if (!PF.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "the FTP server did not start\n");
        return 1;
    }
    const int Port = PF.readAll().trimmed().toInt();
    const QString Local = Dir.filePath(QStringLiteral("files"));
    QDir().mkpath(Local);
    const int Files = bench::Size(1000, 100);
    QStringList Names;
    for (int i = 0; i < Files; ++i) {
        const QString Name = QStringLiteral("file%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        QFile F(Local + u'/' + Name);
        F.open(QIODevice::WriteOnly);
        F.write(QByteArray(512, char('a' + i % 26)));
        Names << Name;
    }
    // Each round has fresh login folders on the server (one per user name):
    // curl's, then ours.
    int Round = 0;
    bool Failed = false;
    auto Curl = [&] {
        QStringList Args{QStringLiteral("-s"), QStringLiteral("--user"), QStringLiteral("theirs%1:bench").arg(Round)};
        Args << QStringLiteral("-T") << QStringLiteral("{") + Names.join(u',') + QStringLiteral("}");
        Args << QStringLiteral("ftp://127.0.0.1:%1/").arg(Port);
        QProcess P;
        P.setWorkingDirectory(Local);
        QElapsedTimer T;
        T.start();
        P.start(QStringLiteral("curl"), Args);
        P.waitForFinished(600000);
        const double Ms = double(T.nsecsElapsed()) / 1e6;
        const auto Sent = QDir(Dir.filePath(QStringLiteral("ftproot/theirs%1").arg(Round))).entryList(QDir::Files).size();
        if (Sent != Files) {
            std::fprintf(stderr, "curl sent %d files of %d\n", int(Sent), Files);
            Failed = true;
        }
        return Ms;
    };
    auto Sync = [&] {
        QElapsedTimer T;
        T.start();
        TFtpClient Client(QStringLiteral("127.0.0.1"), QStringLiteral("ours%1").arg(Round), QStringLiteral("bench"), Port);
        TFolderSync Sync(Client, Local);
        const TSyncReport Report = Sync.SyncToWeb();
        const double Ms = double(T.nsecsElapsed()) / 1e6;
        if (!Report.Ok() || Report.Transferred.size() != Files) {
            std::fprintf(stderr, "sync failed: %s\n", qPrintable(Report.Summary()));
            Failed = true;
        }
        ++Round;
        return Ms;
    };
    const bench::TPaired SyncPairs = bench::Interleave(bench::Rounds(3), Curl, Sync);
    if (Failed) {
        Ftp.kill();
        Ftp.waitForFinished();
        return 1;
    }
    std::printf("ftp sync of %d files\n", Files);
    bench::Figure("ours (index read and written too), median", bench::Median(SyncPairs.Ours), " ms");
    bench::Figure("curl, one call, median", bench::Median(SyncPairs.Reference), " ms");
    bench::Figure("  ours / curl, median of pairs", SyncPairs.Ratio(), "x");
    Ftp.kill();
    Ftp.waitForFinished();
    return 0;
}
