#include "exchange/UpdateInstaller.h"

#include "api/HttpClient.h"
#include "platform/BuildConfig.h"

#include "exchange/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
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
    if (LatestVersionBuild > 0)
        return ClientBuild < LatestVersionBuild;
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

TUpdateResult FetchUpdateArchive(const QString& Url, const QString& ArchivePath)
{
    TUpdateResult Result;
    THttpClient Http;
    Http.Http11 = true;
    const THttpResult Reply = Http.Get(Url);
    if (!Reply.Answered || Reply.Status != 200) {
        Result.Error = Reply.Answered ? QStringLiteral("The server answered %1").arg(Reply.Status)
                                            : QStringLiteral("No answer from %1").arg(Url);
        return Result;
    }
    QSaveFile File(ArchivePath);
    if (!File.open(QIODevice::WriteOnly) || File.write(Reply.Body) != Reply.Body.size() || !File.commit()) {
        Result.Error = QStringLiteral("Cannot write %1: %2").arg(ArchivePath, File.errorString());
        return Result;
    }
    Result.Ok = true;
    return Result;
}

TUpdateResult InstallUpdate(const QString& ArchivePath, const QString& ProgramPath)
{
    TUpdateResult Result;
    TZipReader Zip;
    if (!Zip.Open(ArchivePath)) {
        Result.Error = QStringLiteral("The update archive cannot be read");
        return Result;
    }
    const QStringList Names = Zip.Names();
    for (const QString& Name : Names)
        if (Name.startsWith(u'/') || Name.contains(u'\\') || Name.split(u'/').contains(QLatin1String(".."))) {
            Result.Error = QStringLiteral("The update archive holds an unsafe name: %1").arg(Name);
            return Result;
        }
    if (!Names.contains(UpdateEntryName, Qt::CaseInsensitive)) {
        Result.Error = QStringLiteral("The update archive has no %1").arg(UpdateEntryName);
        return Result;
    }
    QByteArray Program;
    if (!Zip.Read(UpdateEntryName, Program, Qt::CaseInsensitive)) {
        Result.Error = QStringLiteral("The update archive is damaged");
        return Result;
    }
    if (!SamePlatform(Program)) {
        Result.Error = QStringLiteral("The update is no program for this computer");
        return Result;
    }
    if (!CanReplaceProgram(ProgramPath)) {
        Result.Error = QStringLiteral("The program folder is not writable");
        return Result;
    }
    const QFileInfo Target(ProgramPath);
    QTemporaryFile Temp(Target.absolutePath() + u'/' + TempPattern);
    if (!Temp.open() || Temp.write(Program) != Program.size() || !Temp.flush()) {
        Result.Error = QStringLiteral("Cannot write the new program: %1").arg(Temp.errorString());
        return Result;
    }
    ::fsync(Temp.handle());
    Temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::ExeOther);
    // One atomic step: the old program stays whole until it is replaced.
    if (std::rename(QFile::encodeName(Temp.fileName()).constData(),
                    QFile::encodeName(Target.absoluteFilePath()).constData()) != 0) {
        Result.Error = QStringLiteral("Cannot replace the program: %1").arg(QString::fromLocal8Bit(strerror(errno)));
        return Result;  // Temp removes itself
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
    for (const QString& Name : Folder.entryList({QStringLiteral(".borvik-update-*")}, QDir::Files | QDir::Hidden))
        Folder.remove(Name);
}
