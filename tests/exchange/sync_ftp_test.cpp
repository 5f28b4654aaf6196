// The folder synchronisation against the real FTP server (pyftpdlib, started
// by ctest): the cases of a file on both sides, the index byte for byte, a
// failed upload left out of the index, hostile remote names, and runs that
// must stop before any transfer (failed login, unreadable index). Each test
// logs in as a user of its own, so it has a login folder of its own.

#include "ExchangeTestSupport.h"

#include "exchange/FolderSync.h"
#include "exchange/FtpClient.h"
#include "exchange/UploadDirectoryDialog.h"
#include "support/ChildProgram.h"
#include "support/PeakMemory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QRandomGenerator>
#include <QProgressBar>
#include <QTest>

namespace {

// Reads one value that the FTP server fixture leaves in the folder named by BORVIK_FTP_STATE. If
// the file is missing, the test is marked failed but still goes on, and the value comes back
// empty, so a port read this way becomes 0.
QString FtpState(const QString& Name)
{
    QFile F(qEnvironmentVariable("BORVIK_FTP_STATE") + u'/' + Name);
    EXPECT_TRUE(F.open(QIODevice::ReadOnly)) << "the FTP server is not running: " << F.fileName().toStdString();
    return QString::fromUtf8(F.readAll()).trimmed();
}

// One FTP user for each instance, so every test or case gets its own login folder on the server.
// Remote() is that folder as a path on this machine, and tests write the server's side there
// directly rather than through FTP.
struct TFtpAccount {
    // A random 64-bit number in hex after "u". The field width of 0 means the length of the name
    // varies.
    QString User = QStringLiteral("u%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    QString Password = FtpState(QStringLiteral("password"));
    int Port = FtpState(QStringLiteral("port")).toInt();
    QTemporaryDir LocalDir;
    // Members are built in the order they are declared, so LocalDir must stay above Local. The web
    // folder itself is not created here; it only appears once WriteFile makes its parents.
    QString Local = LocalDir.path() + QStringLiteral("/web");

    TFtpAccount()
    {
        // The first login makes the login folder.
        TFtpClient Ftp(QStringLiteral("127.0.0.1"), User, Password, Port);
        // The server creates the login folder at the first login, so Remote() can be written to as
        // soon as the constructor returns.
        EXPECT_TRUE(Ftp.Login()) << Ftp.LastError().toStdString();
    }
    QString Remote() const { return FtpState(QStringLiteral("root")) + u'/' + User; }
    // Each run gets a fresh client and a fresh TFolderSync. An empty Pass means the account's own
    // password, so a test passes another text to force a failed login.
    TSyncReport Run(bool Upload, const QString& Pass = QString())
    {
        TFtpClient Ftp(QStringLiteral("127.0.0.1"), User, Pass.isEmpty() ? Password : Pass, Port);
        TFolderSync Sync(Ftp, Local);
        return Upload ? Sync.SyncToWeb() : Sync.SyncFromWeb();
    }
};

// Creates the parent folders first. With an invalid When, the file keeps the time the write gave
// it. The file is closed when F goes out of scope.
void WriteFile(const QString& Path, const QByteArray& Bytes, const QDateTime& When = QDateTime())
{
    QDir().mkpath(QFileInfo(Path).path());
    QFile F(Path);
    // In a helper that returns void, ASSERT only leaves the helper, not the calling test.
    ASSERT_TRUE(F.open(QIODevice::WriteOnly)) << Path.toStdString();
    F.write(Bytes);
    F.flush(); // a later flush would move the time again
    if (When.isValid())
        F.setFileTime(When, QFileDevice::FileModificationTime);
}

// A missing file reads as "<missing>", so it can never compare equal to an expected empty or short
// content.
QByteArray ReadAll(const QString& Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
}

// Every test time falls on one fixed day. The index writes it as two-digit day, month and year
// plus hours and minutes, so the seconds given here never reach the index.
QDateTime At(int H, int M, int S = 0)
{
    return QDateTime(QDate(2019, 3, 5), QTime(H, M, S));
}

// An index as the server side holds it: lines end in a bare CR and there is no XML declaration. An
// index written by the sync starts with Declaration, so an index that is byte for byte unchanged
// shows that no rewrite took place.
const QByteArray IndexA1407 = "<directory>\r<file n=\"a.png\" d=\"05.03.19 14:07\"/>\r</directory>";
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r";

// What a standard XML reader (Python's) takes from an index: "name|date"
// per file, or the reader's error.
QString ReadWithXmlReader(const QString& Path)
{
    // The timeout is in milliseconds. The child's stdout and stderr are joined into one string, so
    // a parse error shows up in the compared text instead of an empty string. Entries come out in
    // the order the index lists them.
    const borvik::test::ChildResult P = borvik::test::RunChild(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import sys, xml.etree.ElementTree as ET\n"
                        "r = ET.parse(sys.argv[1]).getroot()\n"
                        "sys.stdout.buffer.write('\\n'.join(f.get('n') + '|' + f.get('d') for f in r).encode('utf-8'))\n"),
         Path},
        30000);
    return QString::fromUtf8(P.Out + P.Err);
}

} // namespace

TEST(FolderSyncFtp, CasesOfOneFileOnBothSides)
{
    // Each case puts one local file against an index listing a.png at 14:07. Local times of
    // 14:07:30 and 14:07:59 fall in the listed minute, so neither direction transfers anything. At
    // 14:08 the upload sends the file and rewrites the index, while the download replaces the
    // local bytes.
    struct Case {
        const char* Name;
        bool Upload;
        const char* LocalName;
        QDateTime LocalTime;
        QByteArray RemoteIndex;
        QStringList ExpectTransferred;
        // An empty value means the index must keep exactly its old bytes.
        QByteArray ExpectIndex; // empty: as before
        QByteArray ExpectLocal; // content of the local file afterwards
    } Cases[] = {
        {"same minute, to web", true, "a.png", At(14, 7, 30), IndexA1407, {}, {}, "local"},
        {"same minute, from web", false, "a.png", At(14, 7, 59), IndexA1407, {}, {}, "local"},
        {"touched locally, to web", true, "a.png", At(14, 8), IndexA1407, {QStringLiteral("a.png")},
         Declaration + "<directory>\r<file n=\"a.png\" d=\"05.03.19 14:08\"/>\r</directory>", "local"},
        {"touched locally, from web", false, "a.png", At(14, 8), IndexA1407, {QStringLiteral("a.png")}, {}, "remote"},
        {"names differing in case", true, "A.PNG", At(14, 7), IndexA1407, {}, {}, "local"},
        {"server-only entry dropped from the index", true, "new.txt", At(9, 0),
         IndexA1407, {QStringLiteral("new.txt")},
         Declaration + "<directory>\r<file n=\"new.txt\" d=\"05.03.19 09:00\"/>\r</directory>", "local"},
    };
    // The A.PNG case transfers nothing and leaves the index as it was, so a name that differs only
    // in case counts as the listed a.png.
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TFtpAccount Ftp;
        WriteFile(Ftp.Local + u'/' + QString::fromLatin1(C.LocalName), "local", C.LocalTime);
        WriteFile(Ftp.Remote() + QStringLiteral("/directory.xml"), C.RemoteIndex);
        // Remote and local contents differ, so ExpectLocal shows which side's bytes ended up in
        // the local file.
        WriteFile(Ftp.Remote() + QStringLiteral("/a.png"), "remote");
        // A file on the server the index does not list is never downloaded.
        WriteFile(Ftp.Remote() + QStringLiteral("/unlisted.png"), "x");
        const TSyncReport R = Ftp.Run(C.Upload);
        EXPECT_TRUE(R.Ok()) << R.Summary().toStdString();
        EXPECT_EQ(R.Summary(), QStringLiteral("Finished"));
        EXPECT_EQ(R.Transferred, C.ExpectTransferred);
        EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/directory.xml")),
                  C.ExpectIndex.isEmpty() ? C.RemoteIndex : C.ExpectIndex);
        EXPECT_EQ(ReadAll(Ftp.Local + u'/' + QString::fromLatin1(C.LocalName)), C.ExpectLocal);
        EXPECT_FALSE(QFile::exists(Ftp.Local + QStringLiteral("/unlisted.png")));
        EXPECT_TRUE(QFile::exists(Ftp.Remote() + QStringLiteral("/a.png"))); // nothing deleted on the server
        // A downloaded file takes the minute listed in the index, 14:07, and not the local 14:08
        // it replaced.
        if (!C.Upload && !C.ExpectTransferred.isEmpty()) {                   // downloaded: the listed time
            EXPECT_EQ(QFileInfo(Ftp.Local + QStringLiteral("/a.png")).lastModified(), At(14, 7));
        }
    }
}

TEST(FolderSyncFtp, IndexBytesAndARoundTrip)
{
    TFtpAccount Ftp;
    WriteFile(Ftp.Local + QStringLiteral("/a.png"), "A", At(14, 7));
    WriteFile(Ftp.Local + QStringLiteral("/čaj & \"x\" <y>.txt"), "tea", QDateTime(QDate(2020, 12, 31), QTime(23, 59)));
    // Sub-folders are synchronised too, down to any depth.
    WriteFile(Ftp.Local + QStringLiteral("/sub/nový produkt.png"), "inner", At(9, 30));
    WriteFile(Ftp.Local + QStringLiteral("/sub/deeper/z.txt"), "z", At(9, 31));
    const TSyncReport Up = Ftp.Run(true);
    EXPECT_TRUE(Up.Ok()) << Up.Summary().toStdString();
    EXPECT_EQ(Up.Transferred.size(), 4);
    // Entries are sorted by their path relative to the folder, which puts the name starting with a
    // non-ASCII letter last. Non-ASCII letters are single bytes in the declared windows-1250. In
    // the attribute, &, quote, < and > are escaped.
    const QByteArray Expected = Declaration +
                                "<directory>\r<file n=\"a.png\" d=\"05.03.19 14:07\"/>\r"
                                "<file n=\"sub/deeper/z.txt\" d=\"05.03.19 09:31\"/>\r"
                                "<file n=\"sub/nov\xFD produkt.png\" d=\"05.03.19 09:30\"/>\r"
                                "<file n=\"\xE8" "aj &amp; &quot;x&quot; &lt;y&gt;.txt\" d=\"31.12.20 23:59\"/>\r</directory>";
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/directory.xml")), Expected);
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/čaj & \"x\" <y>.txt")), "tea");
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/sub/nový produkt.png")), "inner");
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/sub/deeper/z.txt")), "z");
    // A standard XML reader takes the index as it is.
    EXPECT_EQ(ReadWithXmlReader(Ftp.Remote() + QStringLiteral("/directory.xml")),
              QStringLiteral("a.png|05.03.19 14:07\nsub/deeper/z.txt|05.03.19 09:31\n"
                             "sub/nový produkt.png|05.03.19 09:30\nčaj & \"x\" <y>.txt|31.12.20 23:59"));

    // Back into an empty folder: the same files with the same times.
    QDir(Ftp.Local).removeRecursively();
    // The download into the emptied folder recreates the nested folders and sets each file's time
    // from the index.
    const TSyncReport Down = Ftp.Run(false);
    EXPECT_TRUE(Down.Ok()) << Down.Summary().toStdString();
    EXPECT_EQ(ReadAll(Ftp.Local + QStringLiteral("/čaj & \"x\" <y>.txt")), "tea");
    EXPECT_EQ(QFileInfo(Ftp.Local + QStringLiteral("/a.png")).lastModified(), At(14, 7));
    EXPECT_EQ(ReadAll(Ftp.Local + QStringLiteral("/sub/deeper/z.txt")), "z");
    EXPECT_EQ(QFileInfo(Ftp.Local + QStringLiteral("/sub/nový produkt.png")).lastModified(), At(9, 30));
    // Now in step both ways.
    EXPECT_TRUE(Ftp.Run(true).Transferred.isEmpty());
    // Neither direction transfers anything, because the round trip kept the times to the minute
    // that the index compares.
    EXPECT_TRUE(Ftp.Run(false).Transferred.isEmpty());
}

TEST(FolderSyncFtp, AFailedUploadIsReportedAndNotListed)
{
    TFtpAccount Ftp;
    WriteFile(Ftp.Local + QStringLiteral("/good.txt"), "g", At(10, 0));
    WriteFile(Ftp.Local + QStringLiteral("/bad.txt"), "b", At(10, 0));
    // A folder takes the place of bad.txt on the server, so storing that file fails.
    QDir().mkpath(Ftp.Remote() + QStringLiteral("/bad.txt")); // the server cannot store it
    const TSyncReport R = Ftp.Run(true);
    EXPECT_FALSE(R.Ok());
    EXPECT_EQ(R.Failed, QStringList{QStringLiteral("bad.txt")});
    EXPECT_TRUE(R.Summary().startsWith(QStringLiteral("Dokončené s chybami: Súbory, ktoré sa nepreniesli (1): bad.txt")))
        << R.Summary().toStdString();
    // The failed file is left out of the rewritten index, while the file that did transfer is
    // listed.
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/directory.xml")),
              Declaration + "<directory>\r<file n=\"good.txt\" d=\"05.03.19 10:00\"/>\r</directory>");
}

TEST(FolderSyncFtp, HostileRemoteNamesAreRefused)
{
    // Entries that climb out with .. or give an absolute path are refused. Refused lists them in
    // index order, ok.txt is still downloaded, and the refusals alone make Ok() false.
    TFtpAccount Ftp;
    WriteFile(Ftp.Remote() + QStringLiteral("/directory.xml"),
              "<directory>\r<file n=\"../evil.txt\" d=\"05.03.19 10:00\"/>\r<file n=\"sub/../../x.txt\" d=\"05.03.19 10:00\"/>\r"
              "<file n=\"/etc/x.txt\" d=\"05.03.19 10:00\"/>\r<file n=\"ok.txt\" d=\"05.03.19 10:00\"/>\r</directory>");
    WriteFile(Ftp.Remote() + QStringLiteral("/ok.txt"), "ok");
    const TSyncReport R = Ftp.Run(false);
    EXPECT_EQ(R.Refused, QStringList({QStringLiteral("../evil.txt"), QStringLiteral("sub/../../x.txt"),
                                      QStringLiteral("/etc/x.txt")}));
    EXPECT_EQ(R.Transferred, QStringList{QStringLiteral("ok.txt")});
    // Seen from the web folder, ../evil.txt would land in LocalDir, one level above it.
    EXPECT_FALSE(QFile::exists(Ftp.LocalDir.path() + QStringLiteral("/evil.txt")));
    EXPECT_FALSE(R.Ok());
}

TEST(FolderSyncFtp, NamesWithDotsInsideAreFilesLikeAnyOther)
{
    TFtpAccount Ftp;
    WriteFile(Ftp.Remote() + QStringLiteral("/directory.xml"),
              "<directory>\r<file n=\"x..y.png\" d=\"05.03.19 10:00\"/>\r<file n=\"..hidden\" d=\"05.03.19 10:00\"/>\r"
              "</directory>");
    WriteFile(Ftp.Remote() + QStringLiteral("/x..y.png"), "xy");
    WriteFile(Ftp.Remote() + QStringLiteral("/..hidden"), "h");
    const TSyncReport R = Ftp.Run(false);
    EXPECT_TRUE(R.Ok()) << R.Summary().toStdString();
    // The report lists the transfers sorted by name, not in index order: ..hidden comes first
    // although the index names x..y.png first.
    EXPECT_EQ(R.Transferred, QStringList({QStringLiteral("..hidden"), QStringLiteral("x..y.png")}));
    EXPECT_EQ(ReadAll(Ftp.Local + QStringLiteral("/x..y.png")), "xy");
    EXPECT_EQ(ReadAll(Ftp.Local + QStringLiteral("/..hidden")), "h");
}

TEST(FolderSyncFtp, AnIndexLargerThanItsLimitStopsTheRunWhileItArrives)
{
    // A 200 MB index took 1.6 GB and 14 s; the download now stops at 16 MB.
    TFtpAccount Ftp;
    {
        QFile F(Ftp.Remote() + QStringLiteral("/directory.xml"));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("<directory>\r");
        const QByteArray Line = "<file n=\"a.png\" d=\"05.03.19 14:07\"/>\r";
        // Integer division keeps each block just under 1 MiB. Forty of them make an index of
        // nearly 40 MiB, well above the 16 MB limit.
        const QByteArray Block = Line.repeated((1 << 20) / Line.size());
        for (int i = 0; i < 40; ++i)
            F.write(Block);
        F.write("</directory>");
    }
    const borvik::test::TPeakMemory Peak;
    const TSyncReport R = Ftp.Run(false);
    EXPECT_TRUE(R.Aborted);
    EXPECT_EQ(R.Error, QStringLiteral("Súbor directory.xml sa nedá prečítať: Súbor directory.xml na serveri 127.0.0.1 je väčší ako 16 MB."));
    EXPECT_LT(Peak.AddedMb(), 64);
}

TEST(FolderSyncFtp, ACancelledTransferEndsAtOnceAndLeavesNoFile)
{
    TFtpAccount Account;
    WriteFile(Account.Remote() + QStringLiteral("/big.bin"), QByteArray(4 << 20, 'b'));
    std::atomic<bool> Cancel{true};
    // A client of its own, so the test can point its Cancel flag at a value that is already set.
    // Cancel is declared before the client, so it outlives it.
    TFtpClient Ftp(QStringLiteral("127.0.0.1"), Account.User, Account.Password, Account.Port);
    Ftp.Cancel = &Cancel;
    const QString Target = Account.LocalDir.filePath(QStringLiteral("big.bin"));
    EXPECT_FALSE(Ftp.GetToFile(QStringLiteral("big.bin"), Target));
    EXPECT_EQ(Ftp.LastError(), QString::fromUtf8("Prenos bol zrušený."));
    // Hidden files are listed too, so neither a partial target nor a leftover temporary file may
    // remain.
    EXPECT_EQ(QDir(Account.LocalDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    QByteArray Bytes;
    EXPECT_FALSE(Ftp.Get(QStringLiteral("big.bin"), Bytes));
    EXPECT_TRUE(Bytes.isEmpty());
}

TEST(FolderSyncFtp, FailedLoginOrUnreadableIndexStopsBeforeAnyTransfer)
{
    TFtpAccount Ftp;
    WriteFile(Ftp.Local + QStringLiteral("/a.png"), "A", At(14, 8));
    WriteFile(Ftp.Remote() + QStringLiteral("/directory.xml"), IndexA1407);
    // A wrong password aborts both directions before any transfer. The local a.png at 14:08 is
    // newer than the listed 14:07, yet it is not uploaded and the index is not changed.
    for (bool Upload : {true, false}) {
        const TSyncReport R = Ftp.Run(Upload, QStringLiteral("wrong"));
        EXPECT_TRUE(R.Aborted);
        EXPECT_TRUE(R.Summary().startsWith(QStringLiteral("Failed: Prihlásenie na FTP server zlyhalo"))) << R.Summary().toStdString();
    }
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/directory.xml")), IndexA1407);
    EXPECT_FALSE(QFile::exists(Ftp.Remote() + QStringLiteral("/a.png")));

    // An index that cannot be parsed also aborts the upload, and the server keeps its unreadable
    // bytes instead of being overwritten.
    WriteFile(Ftp.Remote() + QStringLiteral("/directory.xml"), "\x89PNG not an index");
    const TSyncReport R = Ftp.Run(true);
    EXPECT_TRUE(R.Aborted);
    EXPECT_FALSE(QFile::exists(Ftp.Remote() + QStringLiteral("/a.png")));
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/directory.xml")), "\x89PNG not an index");
}

TEST(FolderSyncFtp, WindowRunsOnAWorkerAndShowsTheOutcome)
{
    TFtpAccount Ftp;
    WriteFile(Ftp.Local + QStringLiteral("/a.png"), "A", At(14, 7));
    TUploadDirectoryDialog W;
    W.FTPServer = QStringLiteral("127.0.0.1");
    W.FTPUser = Ftp.User;
    W.FTPPassword = Ftp.Password;
    W.FTPPort = Ftp.Port;
    W.LocalFolder = Ftp.Local;
    W.show();
    // SyncToWeb returns while the worker is still running. The loop waits with qWait so that the
    // event loop delivers the worker's updates, and gives up after 15 s.
    W.SyncToWeb();
    EXPECT_EQ(W.windowTitle(), QStringLiteral("Sync to web"));
    QElapsedTimer T;
    T.start();
    while (W.Running() && T.elapsed() < 15000)
        QTest::qWait(10);
    EXPECT_FALSE(W.Running());
    EXPECT_EQ(W.InfoLabel->text(), QStringLiteral("Finished"));
    // The index the upload writes is the declaration followed by exactly the IndexA1407 bytes.
    EXPECT_EQ(ReadAll(Ftp.Remote() + QStringLiteral("/directory.xml")), Declaration + IndexA1407);

    // Nothing left to transfer: finished, and the bar says so too.
    W.SyncFromWeb();
    T.restart();
    while (W.Running() && T.elapsed() < 15000)
        QTest::qWait(10);
    EXPECT_EQ(W.InfoLabel->text(), QStringLiteral("Finished"));
    EXPECT_GT(W.ProgressBar->maximum(), 0);
    // Even with zero files to transfer, the bar gets a positive maximum and ends full.
    EXPECT_EQ(W.ProgressBar->value(), W.ProgressBar->maximum());
}
