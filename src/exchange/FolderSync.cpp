/*
 * Runs one direction of a folder synchronisation and turns its outcome into a status line. Both
 * directions go through LoadBothSides first (local listing, then FTP login and remote index) and
 * end with an aborted report when either fails. They then transfer the files one side lacks,
 * calling OnStatus and OnProgress as they go and checking Cancel before each file. Only the upload
 * direction writes the index back.
 */
#include "exchange/FolderSync.h"

#include "api/CrmApi.h"
#include "exchange/FtpClient.h"

#include "platform/Limits.h"

#include <QFile>
#include <QSet>

QString SyncNameList(const QStringList& Names)
{
    // With a limit of 3 and five names, the line reads the first three joined by commas, then "a
    // ďalšie (2)".
    const int Shown = borvik::limits::StatusNames;
    if (Names.size() <= Shown)
        return Names.join(QStringLiteral(", "));
    // A run with thousands of failures names a few, not a megabyte of them.
    return TranslateText(QStringLiteral("%1 a ďalšie (%2)"))
        .arg(QStringList(Names.mid(0, Shown)).join(QStringLiteral(", ")), QString::number(Names.size() - Shown));
}

QString TSyncReport::Summary() const
{
    // An aborted run reports only its Error; Failed and Refused names are not listed.
    if (Aborted)
        return TranslateText(QStringLiteral("Failed: %1")).arg(Error);
    QStringList Parts;
    if (!Failed.isEmpty())
        Parts << TranslateText(QStringLiteral("Súbory, ktoré sa nepreniesli (%1): %2")).arg(Failed.size()).arg(SyncNameList(Failed));
    if (!Refused.isEmpty())
        Parts << TranslateText(QStringLiteral("Odmietnuté názvy (%1): %2")).arg(Refused.size()).arg(SyncNameList(Refused));
    if (!Error.isEmpty())
        Parts << Error;
    return Parts.isEmpty() ? TranslateText(QStringLiteral("Finished"))
                           : TranslateText(QStringLiteral("Dokončené s chybami: %1")).arg(Parts.join(QStringLiteral("; ")));
}

// The FTP client says why in its own words (a cancelled transfer in the
// client's Slovak): said in the run's language here, where the run's lines
// are made.
QString TFolderSync::FtpReason() const
{
    return TranslateText(FFtp.LastError());
}

void TFolderSync::Status(const QString& Text)
{
    if (OnStatus)
        OnStatus(Text);
}

bool TFolderSync::LoadBothSides(TLocalListing& Local, TRemoteIndex& Remote, TSyncReport& Report)
{
    Status(TranslateText(QStringLiteral("Loading local cache...")));
    Local = ListLocalFolder(FLocal);
    if (!Local.Ok) {
        Report.Aborted = true;
        Report.Error = Local.Error;
        return false;
    }
    if (!LoadRemote(Remote, Report))
        return false;
    Status(TranslateText(QStringLiteral("Processing ...")));
    return true;
}

bool TFolderSync::LoadRemote(TRemoteIndex& Remote, TSyncReport& Report)
{
    Status(TranslateText(QStringLiteral("Loading remote status ...")));
    if (!FFtp.Login()) {
        Report.Aborted = true;
        Report.Error = TranslateText(QStringLiteral("Prihlásenie na FTP server zlyhalo: %1")).arg(FtpReason());
        return false;
    }
    QByteArray Bytes;
    bool NotFound = false;
    // A missing index is not an error: Bytes stays empty and stands for an empty index, so every
    // local file counts as missing on the server.
    if (!FFtp.Get(IndexName, Bytes, &NotFound) && !NotFound) {
        Report.Aborted = true;
        Report.Error = TranslateText(QStringLiteral("Súbor %1 sa nedá prečítať: %2")).arg(IndexName, FtpReason());
        return false;
    }
    Remote = ParseFtpIndex(Bytes);
    if (!Remote.Ok) {
        Report.Aborted = true;
        Report.Error = TranslateText(QStringLiteral("Súbor %1 sa nedá prečítať: %2")).arg(IndexName, Remote.Error);
        return false;
    }
    // Refused names do not stop the run, but they make Ok() false and appear in the summary.
    Report.Refused = Remote.Refused;
    return true;
}

TSyncReport TFolderSync::SyncToWeb()
{
    TSyncReport Report;
    TLocalListing Local;
    TRemoteIndex Remote;
    if (!LoadBothSides(Local, Remote, Report))
        return Report;
    const QList<TMyFile> Upload = MissingOn(Local.Files, Remote.Files);
    // With nothing to upload, the index is not rewritten; the summary is still shown.
    if (Upload.isEmpty()) {
        Status(Report.Summary());
        return Report;
    }
    QSet<QString> FailedKeys;
    int Done = 0;
    if (OnProgress)
        OnProgress(0, int(Upload.size()));
    for (const TMyFile& File : Upload) {
        // After a cancel, each remaining file is counted as failed without a transfer or a
        // progress step, so the index leaves it out.
        if (Cancel && Cancel->load()) {
            FailedKeys.insert(File.Key());
            Report.Failed << File.FileName;
            continue;
        }
        Status(TranslateText(QStringLiteral("Uploading %1 ...")).arg(File.FileName));
        if (FFtp.PutFile(FLocal + u'/' + File.FileName, File.FileName)) {
            Report.Transferred << File.FileName;
        } else {
            FailedKeys.insert(File.Key());
            Report.Failed << File.FileName;
        }
        if (OnProgress)
            OnProgress(++Done, int(Upload.size()));
    }
    // The index lists every local file whose upload did not fail: with 10 local files, 3 to upload
    // and 1 failing, 9 are listed.
    QList<TMyFile> Listed;
    for (const TMyFile& File : Local.Files)
        if (!FailedKeys.contains(File.Key()))
            Listed << File;
    Status(TranslateText(QStringLiteral("Ukladám stav na serveri ...")));
    // A failed index write keeps the uploads but sets Error, so the summary reports the run as
    // finished with errors.
    if (FFtp.PutData(IndexName, BuildFtpIndex(Listed)))
        Report.IndexWritten = true;
    else
        Report.Error = TranslateText(QStringLiteral("Súbor %1 sa nedá uložiť: %2")).arg(IndexName, FtpReason());
    Status(Report.Summary());
    return Report;
}

TSyncReport TFolderSync::SyncFromWeb()
{
    TSyncReport Report;
    TLocalListing Local;
    TRemoteIndex Remote;
    if (!LoadBothSides(Local, Remote, Report))
        return Report;
    // The listed files the local folder lacks; in this direction, no index is written back.
    const QList<TMyFile> Download = MissingOn(Remote.Files, Local.Files);
    int Done = 0;
    // Progress starts only when there is something to download.
    if (OnProgress && !Download.isEmpty())
        OnProgress(0, int(Download.size()));
    for (const TMyFile& File : Download) {
        if (Cancel && Cancel->load()) {
            Report.Failed << File.FileName;
            continue;
        }
        Status(TranslateText(QStringLiteral("Downloading %1 ...")).arg(File.FileName));
        const QString Path = FLocal + u'/' + File.FileName;
        if (FFtp.GetToFile(File.FileName, Path)) {
            QFile Written(Path);
            // The file is opened only to set its modification time to the index's date. If it
            // cannot be opened, it keeps the download time and still counts as transferred.
            if (Written.open(QIODevice::ReadWrite))
                Written.setFileTime(File.Date, QFileDevice::FileModificationTime);
            Report.Transferred << File.FileName;
        } else {
            Report.Failed << File.FileName;
        }
        if (OnProgress)
            OnProgress(++Done, int(Download.size()));
    }
    Status(Report.Summary());
    return Report;
}
