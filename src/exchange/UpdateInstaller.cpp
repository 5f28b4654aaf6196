#include "exchange/UpdateInstaller.h"

#include "api/CrmApi.h"
#include "api/HttpClient.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"
#include "platform/BuildConfig.h"

#include "exchange/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>

namespace {

const QString TempPattern = QStringLiteral(".borvik-update-XXXXXX");

// The ELF identity bytes that must match the running program: class,
// byte order, and the machine.
bool SamePlatform(const QByteArray& Program)
{
    QFile Self(QStringLiteral("/proc/self/exe"));
    if (!Self.open(QIODevice::ReadOnly))
        return false;
    const QByteArray Own = Self.read(20);
    if (Program.size() < 20 || Own.size() < 20 || !Program.startsWith("\x7F" "ELF"))
        return false;
    return Program[4] == Own[4] && Program[5] == Own[5] && Program.mid(18, 2) == Own.mid(18, 2);
}

} // namespace

QString BuildGuid()
{
    const QString Built = QString::fromLatin1(borvik::build::LatestGuid);
    return Built.isEmpty() ? DefaultBuildGuid : Built;
}

QString UpdateArchiveUrl()
{
    QString Host = qEnvironmentVariable("BORVIK_WEB_HOST");
    if (Host.isEmpty())
        Host = QString::fromLatin1(borvik::build::WebHost);
    return QStringLiteral("https://") + Host + QStringLiteral("/ver/Borvik.Latest.zip");
}

bool UpdateDue(int LatestVersionBuild, int ClientBuild, const QString& LatestGUID, const QString& OwnGuid)
{
    if (LatestVersionBuild > 0 && ClientBuild < LatestVersionBuild)
        return true;
    return !LatestGUID.isEmpty() && LatestGUID != OwnGuid;
}

bool CanReplaceProgram(const QString& ProgramPath)
{
    const QFileInfo Folder(QFileInfo(ProgramPath).absolutePath());
    if (!Folder.isDir() || !Folder.isWritable())
        return false;
    // The owner's write bit counts even for a user whom access() lets write
    // anywhere: a folder made read-only is not ours to change.
    if (Folder.ownerId() == ::getuid() && !Folder.permissions().testFlag(QFileDevice::WriteOwner))
        return false;
    return true;
}

TUpdateResult FetchUpdateArchive(const QString& Url, const QString& ArchivePath, const std::atomic<bool>* Cancel)
{
    TUpdateResult Result;
    // The body goes to disk as it arrives; a temporary name that the next
    // start removes (CleanupOldProgram) should the program die meanwhile.
    QTemporaryFile Temp(QFileInfo(ArchivePath).absolutePath() + u'/' + TempPattern);
    if (!Temp.open()) {
        Result.Error = TranslateText(QStringLiteral("Súbor %1 sa nedá zapísať: %2")).arg(ArchivePath, Temp.errorString());
        return Result;
    }
    THttpClient Http;
    Http.Http11 = true;
    Http.CancelFlag = Cancel;
    Http.MaxBodyBytes = borvik::limits::UpdateArchiveBytes;
    Http.BodyDevice = &Temp;
    const THttpResult Reply = Http.Get(Url);
    if (!Reply.Answered || Reply.Status != 200) {
        if (Reply.TooLarge)
            Result.Error = TranslateText(QStringLiteral("Archív aktualizácie %1 je väčší ako %2 MB."))
                               .arg(Url)
                               .arg(borvik::limits::InMiB(borvik::limits::UpdateArchiveBytes));
        else if (Reply.Answered)
            Result.Error = TranslateText(QStringLiteral("Server odpovedal %1")).arg(Reply.Status);
        else if (Reply.Cancelled)
            Result.Error = TranslateText(QStringLiteral("Sťahovanie aktualizácie %1 bolo zrušené.")).arg(Url);
        else if (Reply.Stalled)
            Result.Error = Reply.Error;
        else
            Result.Error = TranslateText(QStringLiteral("Server %1 neodpovedá")).arg(Url);
        return Result; // the temporary file goes with Temp
    }
    if (!Temp.flush() || std::rename(QFile::encodeName(Temp.fileName()).constData(),
                                     QFile::encodeName(ArchivePath).constData()) != 0) {
        Result.Error = TranslateText(QStringLiteral("Súbor %1 sa nedá zapísať: %2")).arg(ArchivePath, Temp.errorString());
        return Result;
    }
    Temp.setAutoRemove(false);
    Result.Ok = true;
    return Result;
}

TUpdateResult InstallUpdate(const QString& ArchivePath, const QString& ProgramPath, const std::atomic<bool>* Cancel)
{
    TUpdateResult Result;
    TZipReader Zip;
    if (!Zip.Open(ArchivePath)) {
        Result.Error = TranslateText(QStringLiteral("Archív aktualizácie sa nedá prečítať"));
        return Result;
    }
    const QStringList Names = Zip.Names();
    for (const QString& Name : Names)
        if (Name.startsWith(u'/') || Name.contains(u'\\') || Name.split(u'/').contains(QLatin1String(".."))) {
            Result.Error = TranslateText(QStringLiteral("Archív aktualizácie obsahuje nebezpečný názov: %1")).arg(Name);
            return Result;
        }
    // A link would make the install write, or the archive stand for, a file
    // other than the one it names: the whole archive is refused.
    const QStringList Special = Zip.SpecialEntries();
    if (!Special.isEmpty()) {
        Result.Error = TranslateText(QStringLiteral("Archív aktualizácie obsahuje položku, ktorá nie je súbor ani priečinok: %1"))
                           .arg(Special.first());
        return Result;
    }
    if (!Names.contains(UpdateEntryName, Qt::CaseInsensitive)) {
        Result.Error = TranslateText(QStringLiteral("V archíve aktualizácie chýba %1")).arg(UpdateEntryName);
        return Result;
    }
    // Unpacked in chunks straight into the new program's file: the program
    // is never held in memory whole.
    const std::unique_ptr<QIODevice> Entry = Zip.Stream(UpdateEntryName, Qt::CaseInsensitive);
    if (!Entry) {
        Result.Error = Zip.Error().isEmpty() ? TranslateText(QStringLiteral("Archív aktualizácie je poškodený")) : Zip.Error();
        return Result;
    }
    constexpr qint64 Chunk = 256 * 1024;
    QByteArray Buffer(Chunk, Qt::Uninitialized);
    qint64 Got = Entry->read(Buffer.data(), Chunk);
    if (Got < 0) {
        Result.Error = TranslateText(QStringLiteral("Archív aktualizácie je poškodený"));
        return Result;
    }
    if (!SamePlatform(Buffer.left(Got))) {
        Result.Error = TranslateText(QStringLiteral("Aktualizácia nie je program pre tento počítač"));
        return Result;
    }
    if (!CanReplaceProgram(ProgramPath)) {
        Result.Error = TranslateText(QStringLiteral("Do priečinka programu sa nedá zapisovať"));
        return Result;
    }
    const QFileInfo Target(ProgramPath);
    QTemporaryFile Temp(Target.absolutePath() + u'/' + TempPattern);
    if (!Temp.open()) {
        Result.Error = TranslateText(QStringLiteral("Nový program sa nedá zapísať: %1")).arg(Temp.errorString());
        return Result;
    }
    while (Got > 0) {
        if (borvik::CancelRequested(Cancel)) {
            Result.Error = TranslateText(QStringLiteral("Inštalácia aktualizácie bola zrušená."));
            return Result; // Temp removes itself
        }
        if (Temp.write(Buffer.constData(), Got) != Got) {
            Result.Error = TranslateText(QStringLiteral("Nový program sa nedá zapísať: %1")).arg(Temp.errorString());
            return Result;
        }
        Got = Entry->read(Buffer.data(), Chunk);
    }
    // The end of the stream checks the entry's size and CRC.
    if (Got < 0 || Entry->property("failed").toBool()) {
        Result.Error = TranslateText(QStringLiteral("Archív aktualizácie je poškodený"));
        return Result;
    }
    if (!Temp.flush()) {
        Result.Error = TranslateText(QStringLiteral("Nový program sa nedá zapísať: %1")).arg(Temp.errorString());
        return Result;
    }
    ::fsync(Temp.handle());
    Temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    // One atomic step: the old program stays whole until it is replaced.
    if (std::rename(QFile::encodeName(Temp.fileName()).constData(),
                    QFile::encodeName(Target.absoluteFilePath()).constData()) != 0) {
        Result.Error = TranslateText(QStringLiteral("Program sa nedá nahradiť: %1")).arg(QString::fromLocal8Bit(strerror(errno)));
        return Result; // Temp removes itself
    }
    Temp.setAutoRemove(false);
    Result.Ok = true;
    return Result;
}

void CleanupOldProgram(const QString& ProgramPath)
{
    const QFileInfo Program(ProgramPath);
    QFile::remove(Program.absolutePath() + u'/' + Program.completeBaseName() + QStringLiteral(".old"));
    QFile::remove(ProgramPath + QStringLiteral(".old"));
    QDir Folder(Program.absolutePath());
    // Compared by hand: a name filter is a regular expression, and this
    // runs at start, before the login window is painted.
    for (const QString& Name : Folder.entryList(QDir::Files | QDir::Hidden))
        if (Name.startsWith(QLatin1String(".borvik-update-"), Qt::CaseInsensitive))
            Folder.remove(Name);
}
