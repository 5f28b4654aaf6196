#pragma once
// One run of the folder synchronisation between a local folder and the
// login folder of an FTP account, in one direction.
//
// To the web: the local files the index lacks are uploaded first; the
// index is written last and lists the local files that were already there
// plus the uploads that succeeded (never a file the server lacks). With
// nothing to upload the index is left alone.
// From the web: the listed files the local folder lacks are downloaded
// (into a temporary file renamed into place) and get the listed time.
// A failed login or an index that cannot be read ends the run before any
// transfer; a missing index on a working login is an empty one.
//
// Its status lines and messages pass the translation lookup where they are
// made: a run on a worker needs a request scope (CrmSession.h) for that.

#include "exchange/FtpIndex.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TFtpClient;

// Names for a status line: the first limits::StatusNames of them, then
// how many more.
QString SyncNameList(const QStringList& Names);

struct TSyncReport {
    bool Aborted = false; // nothing transferred: Error says why
    QString Error;
    QStringList Transferred;
    QStringList Failed;  // transfers that did not succeed
    QStringList Refused; // remote names that would leave the folder
    bool IndexWritten = false;
    bool Ok() const { return !Aborted && Failed.isEmpty() && Refused.isEmpty() && Error.isEmpty(); }
    // "Finished", or what went wrong, in the session's language.
    QString Summary() const;
};

class TFolderSync {
public:
    TFolderSync(TFtpClient& Ftp, const QString& LocalFolder) : FFtp(Ftp), FLocal(LocalFolder) {}

    std::function<void(const QString& Status)> OnStatus;
    std::function<void(int Done, int Total)> OnProgress;
    const std::atomic<bool>* Cancel = nullptr;

    TSyncReport SyncToWeb();
    TSyncReport SyncFromWeb();

    static inline const QString IndexName = QStringLiteral("directory.xml");

private:
    bool LoadRemote(TRemoteIndex& Remote, TSyncReport& Report);
    // The local folder's listing, then the remote index; false (the report
    // says why) when either cannot be read.
    bool LoadBothSides(TLocalListing& Local, TRemoteIndex& Remote, TSyncReport& Report);
    void Status(const QString& Text);
    QString FtpReason() const;

    TFtpClient& FFtp;
    QString FLocal;
};
