#include "exchange/ZipReader.h"

#include <QtEndian>

#include <zlib.h>

namespace {

quint16 U16(const char* P)
{
    return qFromLittleEndian<quint16>(P);
}

quint32 U32(const char* P)
{
    return qFromLittleEndian<quint32>(P);
}

// Entries larger than this are refused (a zip bomb must not fill memory).
constexpr quint64 MaxEntrySize = quint64(1) << 31;

} // namespace

bool TZipReader::Open(const QString& FileName)
{
    FEntries.clear();
    FFile.setFileName(FileName);
    if (!FFile.open(QIODevice::ReadOnly)) {
        FError = FFile.errorString();
        return false;
    }
    // The end-of-central-directory record is in the last 64 KiB + 22 bytes.
    const qint64 Size = FFile.size();
    const qint64 Tail = qMin<qint64>(Size, 65536 + 22);
    FFile.seek(Size - Tail);
    const QByteArray End = FFile.read(Tail);
    const qsizetype At = End.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (At < 0 || End.size() - At < 22) {
        FError = QStringLiteral("not a zip archive");
        return false;
    }
    const char* E = End.constData() + At;
    const quint16 Count = U16(E + 10);
    const quint32 DirSize = U32(E + 12), DirOffset = U32(E + 16);
    if (qint64(DirOffset) + DirSize > Size) {
        FError = QStringLiteral("damaged zip archive");
        return false;
    }
    FFile.seek(DirOffset);
    const QByteArray Dir = FFile.read(DirSize);
    qsizetype Pos = 0;
    for (int i = 0; i < Count; ++i) {
        if (Dir.size() - Pos < 46 || U32(Dir.constData() + Pos) != 0x02014b50) {
            FError = QStringLiteral("damaged zip archive");
            return false;
        }
        const char* H = Dir.constData() + Pos;
        TEntry Entry;
        const quint16 Flags = U16(H + 8);
        Entry.Method = U16(H + 10);
        Entry.Crc = U32(H + 16);
        Entry.Compressed = U32(H + 20);
        Entry.Size = U32(H + 24);
        const quint16 NameLen = U16(H + 28), ExtraLen = U16(H + 30), CommentLen = U16(H + 32);
        Entry.Offset = U32(H + 42);
        if (Dir.size() - Pos < 46 + NameLen + ExtraLen + CommentLen) {
            FError = QStringLiteral("damaged zip archive");
            return false;
        }
        const QByteArray RawName(H + 46, NameLen);
        Entry.Name = (Flags & 0x800) ? QString::fromUtf8(RawName) : QString::fromLatin1(RawName);
        FEntries << Entry;
        Pos += 46 + NameLen + ExtraLen + CommentLen;
    }
    return true;
}

QStringList TZipReader::Names() const
{
    QStringList Result;
    for (const TEntry& E : FEntries)
        Result << E.Name;
    return Result;
}

bool TZipReader::Read(const QString& Name, QByteArray& Data, Qt::CaseSensitivity Cs)
{
    Data.clear();
    const TEntry* Entry = nullptr;
    for (const TEntry& E : FEntries)
        if (E.Name.compare(Name, Cs) == 0) {
            Entry = &E;
            break;
        }
    if (!Entry) {
        FError = QStringLiteral("no entry %1").arg(Name);
        return false;
    }
    if (Entry->Size > MaxEntrySize || Entry->Compressed > MaxEntrySize) {
        FError = QStringLiteral("entry %1 too large").arg(Name);
        return false;
    }
    FFile.seek(qint64(Entry->Offset));
    const QByteArray Local = FFile.read(30);
    if (Local.size() < 30 || U32(Local.constData()) != 0x04034b50) {
        FError = QStringLiteral("damaged zip archive");
        return false;
    }
    FFile.seek(qint64(Entry->Offset) + 30 + U16(Local.constData() + 26) + U16(Local.constData() + 28));
    const QByteArray Packed = FFile.read(qint64(Entry->Compressed));
    if (quint64(Packed.size()) != Entry->Compressed) {
        FError = QStringLiteral("damaged zip archive");
        return false;
    }
    if (Entry->Method == 0) {
        Data = Packed;
    } else if (Entry->Method == 8) {
        Data.resize(qsizetype(Entry->Size));
        z_stream Z{};
        if (inflateInit2(&Z, -MAX_WBITS) != Z_OK) {
            FError = QStringLiteral("cannot unpack %1").arg(Name);
            return false;
        }
        Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.constData()));
        Z.avail_in = uInt(Packed.size());
        Z.next_out = reinterpret_cast<Bytef*>(Data.data());
        Z.avail_out = uInt(Data.size());
        const int Rc = inflate(&Z, Z_FINISH);
        const bool Whole = Rc == Z_STREAM_END && Z.total_out == Entry->Size;
        inflateEnd(&Z);
        if (!Whole) {
            Data.clear();
            FError = QStringLiteral("damaged entry %1").arg(Name);
            return false;
        }
    } else {
        FError = QStringLiteral("unsupported compression of %1").arg(Name);
        return false;
    }
    const quint32 Crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Data.constData()),
                                      uInt(Data.size())));
    if (Crc != Entry->Crc || quint64(Data.size()) != Entry->Size) {
        Data.clear();
        FError = QStringLiteral("damaged entry %1").arg(Name);
        return false;
    }
    return true;
}
