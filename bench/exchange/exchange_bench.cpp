// Data exchange:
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
    if (RunMs(Python, {Src + QStringLiteral("/tests/exchange/make_sheets.py"), Dir.path(), QStringLiteral("50000"),
                       QStringLiteral("10")}) < 0)
        return 1;
    const QString Big = Dir.filePath(QStringLiteral("big.xlsx"));
    const long RssBefore = MaxRssKb();
    QElapsedTimer T;
    T.start();
    TXLSImportDialog Dialog;
    for (int c = 0; c < 10; ++c)
        Dialog.AddColumn(QStringLiteral("Col%1").arg(c));
    {
        const TSheetData Sheet = ReadSpreadsheet(Big);
        if (!Sheet.Ok()) {
            std::fprintf(stderr, "%s\n", qPrintable(Sheet.Error));
            return 1;
        }
        Dialog.ImportSheet(Sheet, Dialog.DefaultMapping(Sheet));
    }
    const double OursMs = double(T.nsecsElapsed()) / 1e6;
    const long RssAfter = MaxRssKb();
    if (Dialog.Rows() != 49999 || Dialog.Cell(49999, 1) != QStringLiteral("499991.5")) {
        std::fprintf(stderr, "unexpected import: rows %d, cell %s\n", Dialog.Rows(), qPrintable(Dialog.Cell(49999, 1)));
        return 1;
    }
    const double StartMs = RunMs(Python, {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    const double OpenpyxlMs =
        RunMs(Python, {QStringLiteral("-c"),
                       QStringLiteral("import sys, openpyxl\n"
                                      "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
                                      "n = 0\n"
                                      "for row in wb.worksheets[0].iter_rows(values_only=True):\n"
                                      "    n += len(row)\n"),
                       Big}) -
        StartMs;
    const double FileMb = double(QFileInfo(Big).size()) / (1024.0 * 1024.0);
    const double PeakMb = double(RssAfter - RssBefore) / 1024.0;
    std::printf("xlsx import 50000x10: ours %.0f ms, openpyxl read-only %.0f ms (start-up %.0f ms taken off): "
                "ratio %.2f (below 1 is faster)\n",
                OursMs, OpenpyxlMs, StartMs, OursMs / OpenpyxlMs);
    std::printf("xlsx import peak memory added: %.1f MB for a %.1f MB file (%.1fx the file)\n", PeakMb, FileMb,
                PeakMb / FileMb);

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
    QStringList Names;
    for (int i = 0; i < 1000; ++i) {
        const QString Name = QStringLiteral("file%1.txt").arg(i, 4, 10, QLatin1Char('0'));
        QFile F(Local + u'/' + Name);
        F.open(QIODevice::WriteOnly);
        F.write(QByteArray(512, char('a' + i % 26)));
        Names << Name;
    }
    T.restart();
    TFtpClient Client(QStringLiteral("127.0.0.1"), QStringLiteral("ours"), QStringLiteral("bench"), Port);
    TFolderSync Sync(Client, Local);
    const TSyncReport Report = Sync.SyncToWeb();
    const double SyncMs = double(T.nsecsElapsed()) / 1e6;
    if (!Report.Ok() || Report.Transferred.size() != 1000) {
        std::fprintf(stderr, "sync failed: %s\n", qPrintable(Report.Summary()));
        Ftp.kill();
        Ftp.waitForFinished();
        return 1;
    }
    // curl: one call, one connection, the same files.
    QStringList Args{QStringLiteral("-s"), QStringLiteral("--user"), QStringLiteral("theirs:bench")};
    Args << QStringLiteral("-T") << QStringLiteral("{") + Names.join(u',') + QStringLiteral("}");
    Args << QStringLiteral("ftp://127.0.0.1:%1/").arg(Port);
    QProcess Curl;
    Curl.setWorkingDirectory(Local);
    T.restart();
    Curl.start(QStringLiteral("curl"), Args);
    Curl.waitForFinished(600000);
    const double CurlMs = double(T.nsecsElapsed()) / 1e6;
    const int CurlFiles = int(QDir(Dir.filePath(QStringLiteral("ftproot/theirs"))).entryList(QDir::Files).size());
    std::printf("ftp sync of 1000 files: ours %.0f ms (index read and written too), curl %.0f ms (%d files): "
                "ratio %.2f\n",
                SyncMs, CurlMs, CurlFiles, SyncMs / CurlMs);
    Ftp.kill();
    Ftp.waitForFinished();
    return 0;
}
