#pragma once
// A small reader of zip archives on zlib: the central directory, and one
// entry at a time into memory (stored or deflated), its CRC checked.
//
// Why not QuaZip: libxlsxwriter, which the grid export links, carries its
// own minizip, and QuaZip exports minizip's function names too; in one
// process the two interpose and crash each other.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>

class TZipReader {
public:
    // False (Error set) when the file is no zip archive.
    bool Open(const QString& FileName);
    QStringList Names() const;
    // The entry's bytes; false (Error set) when there is none of that name,
    // or it cannot be unpacked, or its CRC differs.
    bool Read(const QString& Name, QByteArray& Data, Qt::CaseSensitivity Cs = Qt::CaseSensitive);
    QString Error() const { return FError; }

private:
    struct TEntry {
        QString Name;
        quint16 Method = 0;
        quint32 Crc = 0;
        quint64 Compressed = 0, Size = 0, Offset = 0;
    };
    QFile FFile;
    QVector<TEntry> FEntries;
    QString FError;
};
