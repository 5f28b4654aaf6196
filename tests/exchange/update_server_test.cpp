// Self-update: the due rule, the download of the archive from the test
// server's web host path (200, 404, 500, no answer), and the install over a
// program in a temporary folder for every archive variant the server keeps.

#include "ExchangeTestSupport.h"

#include "exchange/UpdateInstaller.h"
#include "exchange/Updater.h"
#include "support/PeakMemory.h"
#include "support/ServerSession.h"
#include "support/TestServer.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <QElapsedTimer>

using borvik::test::TestServer;

namespace {

// Joins the test server's base URL, an optional variant folder and the archive path. An empty
// variant gives base + "ver/Borvik.Latest.zip", and "good" gives base +
// "good/ver/Borvik.Latest.zip". The variant picks which archive or which failing answer the server
// gives.
QString ArchiveUrl(const QString& Variant)
{
    return TestServer::baseUrl() + (Variant.isEmpty() ? QString() : Variant + u'/') +
           QStringLiteral("ver/Borvik.Latest.zip");
}

// An unreadable file yields "<missing>" instead of an empty array, so a comparison with the
// expected bytes fails visibly.
QByteArray ReadAll(const QString& Path)
{
    QFile F(Path);
    return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray("<missing>");
}

// A temporary folder holding an executable "borvik" whose content is "old program", which the
// install tests compare against afterwards. Each instance also points BORVIK_CA_FILE at the test
// server's CA file before any fetch runs.
struct TProgramFolder {
    QTemporaryDir Dir;
    // Members are initialised in declaration order, so Dir must stay declared above Program for
    // Dir.path() to be valid here.
    QString Program = Dir.path() + QStringLiteral("/borvik");
    TProgramFolder()
    {
        qputenv("BORVIK_CA_FILE", TestServer::caFile().toLocal8Bit());
        QFile F(Program);
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("old program");
        F.close();
        // The owner execute bit is added to the existing permissions, so the old program is
        // runnable just as an installed one must be.
        F.setPermissions(F.permissions() | QFileDevice::ExeOwner);
    }
};

} // namespace

TEST(UpdateRule, DueOnANewerBuildAndOtherwiseOnAnotherIdentifier)
{
    const QString Own = QStringLiteral("CD9D850C-EE2D-4DC5-9352-EB3FFE8BA896");
    struct Case {
        int Latest, Client;
        const char* Guid;
        bool Due;
    } Cases[] = {
        {0, 5, "CD9D850C-EE2D-4DC5-9352-EB3FFE8BA896", false},
        {0, 5, "", false},
        {0, 5, "11111111-2222-3333-4444-555555555555", true},
        {6, 5, "CD9D850C-EE2D-4DC5-9352-EB3FFE8BA896", true},
        {6, 5, "", true},
        // A build rebuilt under the same number, and the build the server
        // names in place of a newer one: the identifier says which to run.
        {5, 5, "11111111-2222-3333-4444-555555555555", true},
        {4, 5, "11111111-2222-3333-4444-555555555555", true},
        {5, 5, "CD9D850C-EE2D-4DC5-9352-EB3FFE8BA896", false},
        {4, 5, "", false},
    };
    // Read from the table: a higher Latest is always due. Otherwise an update is due only when the
    // announced GUID is non-empty and differs from Own. For example {4, 5, "", false}: an older
    // build with no identifier never triggers, while {4, 5, other GUID} does.
    for (const Case& C : Cases)
        EXPECT_EQ(UpdateDue(C.Latest, C.Client, QString::fromLatin1(C.Guid), Own), C.Due)
            << C.Latest << " " << C.Client << " " << C.Guid;
}

TEST(UpdateServer, FetchCountsOnlyA200Answer)
{
    TProgramFolder F;
    const QString Archive = F.Dir.filePath(QStringLiteral("Update.zip"));
    const TUpdateResult Good = FetchUpdateArchive(ArchiveUrl(QString()), Archive);
    EXPECT_TRUE(Good.Ok) << Good.Error.toStdString();
    // "PK" opens every zip local header, so the saved file is a real archive and not an error
    // page.
    EXPECT_TRUE(ReadAll(Archive).startsWith("PK"));
    // Removing the good archive lets the loop below prove that each failing fetch leaves no file
    // of its own.
    QFile::remove(Archive);
    for (const QString& Url : {ArchiveUrl(QStringLiteral("nothere")), ArchiveUrl(QStringLiteral("e500")),
                               QStringLiteral("https://127.0.0.1:1/ver/Borvik.Latest.zip")}) {
        const TUpdateResult R = FetchUpdateArchive(Url, Archive);
        EXPECT_FALSE(R.Ok) << Url.toStdString();
        EXPECT_FALSE(R.Error.isEmpty());
        EXPECT_FALSE(QFile::exists(Archive)) << Url.toStdString();
    }
    // A cancelled fetch says so in the user's words, naming what it fetched.
    const std::atomic<bool> Cancel{true};
    const QString Url = ArchiveUrl(QStringLiteral("trickle"));
    // The flag is already set before the call, so the fetch must return the cancelled error
    // without waiting for the trickling server.
    const TUpdateResult Cancelled = FetchUpdateArchive(Url, Archive, &Cancel);
    EXPECT_FALSE(Cancelled.Ok);
    EXPECT_EQ(Cancelled.Error, QStringLiteral("Sťahovanie aktualizácie %1 bolo zrušené.").arg(Url));
    EXPECT_FALSE(QFile::exists(Archive));
}

TEST(UpdateServer, InstallReplacesTheProgramOnlyFromASoundArchive)
{
    // The "good" archive's borvik entry is expected to match /bin/true byte for byte.
    const QByteArray NewProgram = ReadAll(QStringLiteral("/bin/true"));
    struct Case {
        const char* Variant;
        bool Ok;
        const char* Error;
    } Cases[] = {
        {"good", true, ""},
        {"noentry", false, "V archíve aktualizácie chýba borvik"},
        {"corrupt", false, "Archív aktualizácie je poškodený"},
        {"dotdot", false, "Archív aktualizácie obsahuje nebezpečný názov: ../borvik"},
        {"notelf", false, "Aktualizácia nie je program pre tento počítač"},
        // Links: beside a sound program, and the program's own entry.
        {"link", false, "Archív aktualizácie obsahuje položku, ktorá nie je súbor ani priečinok: lib"},
        {"linkprog", false, "Archív aktualizácie obsahuje položku, ktorá nie je súbor ani priečinok: borvik"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Variant);
        TProgramFolder F;
        const QString Archive = F.Dir.filePath(QStringLiteral("Update.zip"));
        // ASSERT here ensures every failure counted below comes from InstallUpdate and not from
        // the download.
        ASSERT_TRUE(FetchUpdateArchive(ArchiveUrl(QString::fromLatin1(C.Variant)), Archive).Ok);
        const TUpdateResult R = InstallUpdate(Archive, F.Program);
        EXPECT_EQ(R.Ok, C.Ok);
        EXPECT_EQ(R.Error, QString::fromUtf8(C.Error));
        // On any refusal the old program must be untouched, not partly overwritten.
        EXPECT_EQ(ReadAll(F.Program), C.Ok ? NewProgram : QByteArray("old program"));
        if (C.Ok) {
            EXPECT_TRUE(QFileInfo(F.Program).isExecutable());
            EXPECT_FALSE(QFile::exists(F.Dir.filePath(QStringLiteral("../borvik"))));
        }
        // No temporary file is left beside the program.
        EXPECT_EQ(QDir(F.Dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase),
                  QStringList({QStringLiteral("borvik"), QStringLiteral("Update.zip")}));
    }
}

TEST(UpdateServer, ReadOnlyFolderKeepsTheOldProgramAndOnlyAnnounces)
{
    TProgramFolder F;
    // The archive lies beside the folder, not inside it. It can therefore be fetched and read
    // while the folder itself is read-only, and it must be removed by hand at the end.
    const QString Archive = F.Dir.path() + QStringLiteral("-Update.zip");
    ASSERT_TRUE(FetchUpdateArchive(ArchiveUrl(QString()), Archive).Ok);
    QFile::setPermissions(F.Dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const TUpdateResult R = InstallUpdate(Archive, F.Program);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Error, QStringLiteral("Do priečinka programu sa nedá zapisovať"));
    EXPECT_EQ(ReadAll(F.Program), "old program");

    TUpdater Updater(nullptr);
    Updater.ProgramPath = F.Program;
    // Build 9 against client 1 is due, but the folder cannot be written. The updater therefore
    // only shows the status text and starts no timer.
    Updater.Check(9, 1, QString());
    EXPECT_EQ(Updater.StatusLabel->text(), QStringLiteral("K dispozícii je aktualizácia."));
    EXPECT_FALSE(Updater.UpdateTimer->isActive());
    // Write permission is restored so that QTemporaryDir can delete the folder's content when it
    // is destroyed.
    QFile::setPermissions(F.Dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFile::remove(Archive);
}

TEST(UpdateServer, UpdaterDownloadsInstallsAndShowsTheResult)
{
    // The empty variant serves a sound archive, while "nothere" answers 404. The same steps must
    // report success or the server's status.
    for (const QString& Variant : {QString(), QStringLiteral("nothere")}) {
        TProgramFolder F;
        TUpdater Updater(nullptr);
        Updater.ProgramPath = F.Program;
        Updater.ArchiveUrl = ArchiveUrl(Variant);
        Updater.Check(0, 1, QString()); // nothing announced: nothing happens
        EXPECT_FALSE(Updater.UpdateTimer->isActive());
        // Build 2 against client 1 is due, which starts the 30-second update timer.
        // UpdateButtonClick then starts the work at once instead of waiting for it.
        Updater.Check(2, 1, QString());
        EXPECT_TRUE(Updater.UpdateTimer->isActive());
        EXPECT_EQ(Updater.UpdateTimer->interval(), 30000);
        QSignalSpy Done(&Updater, &TUpdater::Finished);
        Updater.UpdateButtonClick();
        ASSERT_TRUE(Done.wait(15000));
        const bool Ok = Variant.isEmpty();
        // Finished carries the outcome as its first argument.
        EXPECT_EQ(Done.first().first().toBool(), Ok);
        EXPECT_EQ(Updater.UpdatePanelLabel->text(),
                  Ok ? QStringLiteral("Aktualizácia nainštalovaná. Na jej použitie reštartujte program.")
                     : QStringLiteral("Update failed: Server odpovedal 404"));
        // Once installed the update is no longer "available".
        EXPECT_EQ(Updater.StatusLabel->isHidden(), Ok);
        EXPECT_EQ(ReadAll(F.Program) == "old program", !Ok);
        // A click on the panel runs the main window's reload.
        int Reloads = 0;
        Updater.OnPanelClick = [&] { ++Reloads; };
        QTest::mouseClick(Updater.UpdatePanelLabel, Qt::LeftButton);
        EXPECT_EQ(Reloads, 1);
        // The downloaded archive is gone after success and after failure alike.
        EXPECT_FALSE(QFile::exists(F.Dir.filePath(QStringLiteral("Update.zip"))));
    }
}

TEST(UpdateServer, OversizedArchiveIsRefusedWhileItArrivesAndLeavesNoFile)
{
    // A 6 GiB reply used to abort the client, a 1 GB one took 2 GB of
    // memory: the archive streams to disk and stops at its limit, whether
    // the server declares the size or only sends it.
    struct Case {
        const char* Variant;
        // The limit applies to growth measured from Peak, which is constructed right before the
        // fetch so the setup is not counted.
        double MaxMb; // peak memory the fetch may add
    } Cases[] = {{"huge", 48}, {"endless", 48}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Variant);
        TProgramFolder F;
        const QString Archive = F.Dir.filePath(QStringLiteral("Update.zip"));
        const borvik::test::TPeakMemory Peak;
        const TUpdateResult R = FetchUpdateArchive(ArchiveUrl(QString::fromLatin1(C.Variant)), Archive);
        EXPECT_FALSE(R.Ok);
        EXPECT_EQ(R.Error, QStringLiteral("Archív aktualizácie %1 je väčší ako 512 MB.")
                               .arg(ArchiveUrl(QString::fromLatin1(C.Variant))));
        EXPECT_LT(Peak.AddedMb(), C.MaxMb);
        // Only the program remains, so the part of the archive already written to disk is deleted
        // on refusal.
        EXPECT_EQ(QDir(F.Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("borvik")});
    }
}

TEST(UpdateServer, DestroyingTheUpdaterCancelsATricklingDownload)
{
    // One byte a second used to hold the program's exit until the whole
    // archive had trickled in.
    TProgramFolder F;
    QElapsedTimer T;
    {
        // The updater lives in an inner scope so that its destructor runs while the download is
        // still trickling.
        TUpdater Updater(nullptr);
        Updater.ProgramPath = F.Program;
        Updater.ArchiveUrl = ArchiveUrl(QStringLiteral("trickle"));
        Updater.UpdateButtonClick();
        EXPECT_TRUE(Updater.Running());
        // The wait lets some bytes reach disk, so the final listing also proves that a partial
        // archive is removed.
        QTest::qWait(1500); // some bytes are on disk by now
        // Starting the timer as the last statement of the scope makes elapsed cover the TUpdater
        // destructor alone.
        T.start();
    }
    // The server would trickle for twelve days.
    EXPECT_LT(T.elapsed(), 10000);
    EXPECT_EQ(ReadAll(F.Program), "old program");
    EXPECT_EQ(QDir(F.Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("borvik")});
}

TEST(UpdateCleanup, LeftoversOfAnEarlierUpdateAreRemoved)
{
    QTemporaryDir Dir;
    const QString Program = Dir.filePath(QStringLiteral("borvik"));
    for (const QString& Name : {QStringLiteral("borvik"), QStringLiteral("borvik.old"), QStringLiteral(".borvik-update-abc123")}) {
        QFile F(Dir.filePath(Name));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    // The program's own file is kept, while "borvik.old" and the dot-named update leftover go.
    // That is why the listing includes hidden files.
    CleanupOldProgram(Program);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("borvik")});
}

TEST(UpdateServer, OneDemoUserIsToldOfANewerBuild)
{
    for (const char* Login : {"kovacova", "novak"}) {
        ServerSession Session(QString::fromLatin1(Login), QStringLiteral("ann"));
        ASSERT_TRUE(Session.Api.GetUserInfo());
        const bool Told = QByteArray(Login) == "kovacova";
        // Of the two demo logins, only kovacova is announced a build (999). novak gets 0 and must
        // not be due with the real client build and GUID.
        EXPECT_EQ(Session.Api.LatestVersionBuild, Told ? 999 : 0) << Login;
        EXPECT_EQ(UpdateDue(Session.Api.LatestVersionBuild, Session.Api.ClientBuild(), Session.Api.LatestGUID, BuildGuid()),
                  Told)
            << Login;
    }
}
