#pragma once
// A small reader of zip archives on zlib: the central directory, and one
// entry at a time into memory (stored or deflated), its CRC checked.
//
// Every entry's claims are bounded before anything is unpacked: its
// unpacked size (limits::ZipEntryBytes for a stream, MaxBytes for a read
// into memory) and its ratio to the packed size (limits::ZipEntryRatio);
// a stream also ends when it unpacks more than the entry claimed.
//
// Why not QuaZip: libxlsxwriter, which the grid export links, carries its
// own minizip, and QuaZip exports minizip's function names too; in one
// process the two interpose and crash each other.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/Limits.h"

#include <memory>

class TZipReader {
public:
    // False (Error set) when the file is no zip archive.
    bool Open(const QString& FileName);
    QStringList Names() const;
    // The entries that are neither a regular file nor a folder (a symbolic
    // link, a device, a pipe, as the archive's Unix or DOS attributes say):
    // unpacked, they would point elsewhere than their name.
    QStringList SpecialEntries() const;
    // The entry's bytes; false (Error set) when there is none of that name,
    // or it cannot be unpacked, or its CRC differs, or it is larger than
    // MaxBytes unpacked.
    bool Read(const QString& Name, QByteArray& Data, Qt::CaseSensitivity Cs = Qt::CaseSensitive,
              qint64 MaxBytes = borvik::limits::ZipPartBytes);
    QString Error() const { return FError; }
    // The entry as a stream, unpacked while it is read (large sheets never
    // sit in memory whole); null when there is none of that name. A
    // damaged entry or a CRC that differs ends the stream with an error
    // (QIODevice::errorString(), and the property "failed" set true) at the
    // latest when the end is read.
    std::unique_ptr<QIODevice> Stream(const QString& Name, Qt::CaseSensitivity Cs = Qt::CaseSensitive);

private:
    friend class TZipEntryDevice;
    struct TEntry {
        QString Name;
        quint16 Method = 0;
        quint16 MadeBy = 0;
        quint32 Attributes = 0; // external attributes: DOS low, Unix mode high
        quint32 Crc = 0;
        quint64 Compressed = 0, Size = 0, Offset = 0;
    };
    const TEntry* Find(const QString& Name, Qt::CaseSensitivity Cs);
    bool SeekData(const TEntry& Entry, qint64 MaxBytes);
    QFile FFile;
    QVector<TEntry> FEntries;
    QString FError;
};
