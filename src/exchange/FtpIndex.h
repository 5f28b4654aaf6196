#pragma once
// The folder index of the FTP synchronisation ("directory.xml"): one entry
// per file with its name and its modification time to the minute. A file
// counts as present on the other side when an entry of the same name and
// the same date text is listed there (compared without regard to case).
//
// Bytes of the index: windows-1250, lines ended by a single CR, no XML
// declaration:
//   <directory>\r<file n="a.png" d="05.03.19 14:07"/>\r...</directory>
// Names are written with "&", "<", ">" and '"' escaped; the reader also
// takes the raw characters older indexes carry.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

struct TMyFile {
    QString FileName;
    QDateTime Date;
    QString DateText;       // as listed: the key's second half
    bool NeedSync = false;  // to be transferred
    QString Key() const { return (FileName + DateText).toLower(); }
};

// "dd.MM.yy hh:mm" (date separator ".", time separator ":").
QString FtpDateText(const QDateTime& When);
// The date text back; invalid when it cannot be read.
QDateTime FtpDateFromText(const QString& Text);

struct TLocalListing {
    QList<TMyFile> Files;  // plain files only (sub-folders are not synchronised)
    bool Ok = false;
    QString Error;
};
// Lists the folder, creating it when missing.
TLocalListing ListLocalFolder(const QString& Folder);

QByteArray BuildFtpIndex(const QList<TMyFile>& Files);

struct TRemoteIndex {
    QList<TMyFile> Files;
    QStringList Refused;  // names that would leave the folder
    bool Ok = false;
    QString Error;
};
// At most limits::FtpIndexEntries entries; more is an error.
TRemoteIndex ParseFtpIndex(const QByteArray& Bytes);

// A name from the server that stays inside the folder: no separators, not
// "." or ".." (names that merely contain dots are fine), no control
// characters.
bool IsSafeRemoteName(const QString& Name);

// Marks (NeedSync) and returns the entries of From whose key is not in To,
// sorted by key.
QList<TMyFile> MissingOn(const QList<TMyFile>& From, const QList<TMyFile>& To);
