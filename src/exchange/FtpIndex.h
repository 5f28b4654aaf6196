#pragma once
// The folder index of the FTP synchronisation ("directory.xml"): one entry
// per file with its name and its modification time to the minute. A file
// counts as present on the other side when an entry of the same name and
// the same date text is listed there (compared without regard to case).
//
// Bytes of the index: windows-1250 with the declaration that says so, lines
// ended by a single CR:
//   <?xml version="1.0" encoding="windows-1250"?>\r<directory>\r
//   <file n="a.png" d="05.03.19 14:07"/>\r<file n="fotky/b.png" .../>\r...</directory>
// Files of sub-folders are named by their path with "/". Names are written
// with "&", "<", ">" and '"' escaped; the reader also takes the raw
// characters and the missing declaration of older indexes, and a UTF-8
// index that declares itself so.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TMyFile {
    QString FileName;
    QDateTime Date;
    QString DateText;      // as listed: the key's second half
    bool NeedSync = false; // to be transferred
    QString Key() const { return (FileName + DateText).toLower(); }
};

// "dd.MM.yy hh:mm" (date separator ".", time separator ":").
QString FtpDateText(const QDateTime& When);
// The date text back; invalid when it cannot be read.
QDateTime FtpDateFromText(const QString& Text);

struct TLocalListing {
    QList<TMyFile> Files; // files of the folder and its sub-folders, by path
    bool Ok = false;
    QString Error;
};
// Lists the folder, creating it when missing.
TLocalListing ListLocalFolder(const QString& Folder);

QByteArray BuildFtpIndex(const QList<TMyFile>& Files);

struct TRemoteIndex {
    QList<TMyFile> Files;
    QStringList Refused; // names that would leave the folder
    bool Ok = false;
    QString Error;
};
// At most limits::FtpIndexEntries entries; more is an error.
TRemoteIndex ParseFtpIndex(const QByteArray& Bytes);

// A name from the server that stays inside the folder: a relative path
// with "/" whose parts are not empty, "." or ".." (names that merely
// contain dots are fine), no backslash, no control characters.
bool IsSafeRemoteName(const QString& Name);

// Marks (NeedSync) and returns the entries of From whose key is not in To,
// sorted by key.
QList<TMyFile> MissingOn(const QList<TMyFile>& From, const QList<TMyFile>& To);
