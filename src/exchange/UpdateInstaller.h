#pragma once
// Self-update without widgets: whether an update is due, the download of
// the archive, and its install over the running program.
//
// Linux: the archive's entry UpdateEntryName is the new program. It is
// written to a temporary file in the program's folder, checked (the
// archive's CRC, an executable of this platform) and renamed over the
// program's own path in one step; the running process keeps its file. Any
// failure leaves the old program as it was.

#include <QString>

#include <atomic>

// The archive entry that holds the program.
inline const QString UpdateEntryName = QStringLiteral("borvik");
// The identifier of this build when the build gives none.
inline const QString DefaultBuildGuid = QStringLiteral("CD9D850C-EE2D-4DC5-9352-EB3FFE8BA896");

QString BuildGuid();
// "https://" + the web host (BORVIK_WEB_HOST or the build's) + the path.
QString UpdateArchiveUrl();

// Due on a newer build number, and otherwise on another identifier than
// this build's: a build rebuilt under the same number is offered too. The
// build's identifier must therefore be the one the server announces for
// it, or each start installs the announced build again.
bool UpdateDue(int LatestVersionBuild, int ClientBuild, const QString& LatestGUID, const QString& OwnGuid);

// Whether the user may replace the program in its folder (a system
// package's folder only announces updates).
bool CanReplaceProgram(const QString& ProgramPath);

struct TUpdateResult {
    bool Ok = false;
    QString Error; // in the language of the calling thread's session
};

// GET Url into ArchivePath; only a 200 answer counts (nothing is written
// otherwise). The body streams into a temporary file beside ArchivePath,
// renamed into place when whole; its declared and received sizes are held
// to limits::UpdateArchiveBytes while it arrives. Cancel (or the program's
// shutdown) ends it within a fraction of a second, leaving no file.
TUpdateResult FetchUpdateArchive(const QString& Url, const QString& ArchivePath,
                                 const std::atomic<bool>* Cancel = nullptr);
// Installs the program of the archive over ProgramPath, unpacked in chunks
// straight into a temporary file beside it; Cancel ends it between chunks.
TUpdateResult InstallUpdate(const QString& ArchivePath, const QString& ProgramPath,
                            const std::atomic<bool>* Cancel = nullptr);
// Removes what an earlier update left beside the program (its ".old" copy,
// temporary files of an interrupted install).
void CleanupOldProgram(const QString& ProgramPath);
