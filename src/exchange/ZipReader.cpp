/*
 * Parses a ZIP file's central directory by hand from a QFile and unpacks entries with zlib, either
 * whole into memory or as a streaming device. Open fills FEntries from the directory. Read and
 * Stream both look the name up with Find, then let SeekData apply the size and ratio bounds and
 * place the file just past the entry's local header, and unpack from there. Every stream reads
 * from the reader's own QFile at its current position, so the reader must stay alive and untouched
 * while a stream is read. Failures leave a translated message in FError.
 */
#include "exchange/ZipReader.h"

#include "api/CrmApi.h"

#include <QVariant>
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
    // The end record is 22 bytes plus a comment of up to 65535 bytes, so it lies in this tail, and
    // the last signature found is taken. A 100-byte file is read whole from offset 0.
    const qint64 Tail = qMin<qint64>(Size, 65536 + 22);
    FFile.seek(Size - Tail);
    const QByteArray End = FFile.read(Tail);
    const qsizetype At = End.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (At < 0 || End.size() - At < 22) {
        FError = TranslateText(QStringLiteral("nie je archív zip"));
        return false;
    }
    const char* E = End.constData() + At;
    const quint16 Count = U16(E + 10);
    const quint32 DirSize = U32(E + 12), DirOffset = U32(E + 16);
    if (qint64(DirOffset) + DirSize > Size) {
        FError = TranslateText(QStringLiteral("poškodený archív zip"));
        return false;
    }
    FFile.seek(DirOffset);
    const QByteArray Dir = FFile.read(DirSize);
    qsizetype Pos = 0;
    for (int i = 0; i < Count; ++i) {
        // Each central header has 46 fixed bytes beginning with its signature. The fixed part is
        // checked before any field is read, and the variable part is checked below before the name
        // is copied.
        if (Dir.size() - Pos < 46 || U32(Dir.constData() + Pos) != 0x02014b50) {
            FError = TranslateText(QStringLiteral("poškodený archív zip"));
            return false;
        }
        const char* H = Dir.constData() + Pos;
        TEntry Entry;
        const quint16 Flags = U16(H + 8);
        Entry.MadeBy = U16(H + 4);
        Entry.Method = U16(H + 10);
        Entry.Attributes = U32(H + 38);
        Entry.Crc = U32(H + 16);
        Entry.Compressed = U32(H + 20);
        Entry.Size = U32(H + 24);
        const quint16 NameLen = U16(H + 28), ExtraLen = U16(H + 30), CommentLen = U16(H + 32);
        Entry.Offset = U32(H + 42);
        if (Dir.size() - Pos < 46 + NameLen + ExtraLen + CommentLen) {
            FError = TranslateText(QStringLiteral("poškodený archív zip"));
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

QStringList TZipReader::SpecialEntries() const
{
    constexpr quint32 TypeMask = 0170000, RegularFile = 0100000, Folder = 0040000;
    constexpr quint32 DosDevice = 0x40, DosReparsePoint = 0x400; // a link on Windows
    QStringList Result;
    for (const TEntry& E : FEntries) {
        // The high byte of version-made-by is the host. Hosts 3 (Unix) and 19 (OS X) keep a Unix
        // mode in the high 16 bits of the attributes, so a symbolic link, type 0120000, is listed.
        // A type of 0 means no mode was stored. The DOS bits are tested for every host.
        const quint8 Host = quint8(E.MadeBy >> 8);
        const quint32 Type = (E.Attributes >> 16) & TypeMask;
        const bool UnixSpecial = (Host == 3 || Host == 19) && Type != 0 && Type != RegularFile && Type != Folder;
        if (UnixSpecial || (E.Attributes & (DosDevice | DosReparsePoint)))
            Result << E.Name;
    }
    return Result;
}

const TZipReader::TEntry* TZipReader::Find(const QString& Name, Qt::CaseSensitivity Cs)
{
    // The search is linear and returns the first match in directory order, so of two entries
    // sharing a name the later one is never found.
    for (const TEntry& E : FEntries)
        if (E.Name.compare(Name, Cs) == 0)
            return &E;
    FError = TranslateText(QStringLiteral("chýba v ňom časť %1")).arg(Name);
    return nullptr;
}

bool TZipReader::SeekData(const TEntry& Entry, qint64 MaxBytes)
{
    using namespace borvik::limits;
    const QString File = FFile.fileName();
    // A packed size larger than the whole file is refused here as well.
    if (Entry.Size > quint64(MaxBytes) || Entry.Compressed > quint64(FFile.size())) {
        FError = TranslateText(QStringLiteral("Súbor %1 sa nedá načítať: časť %2 má po rozbalení viac ako %3 MB"))
                     .arg(File, Entry.Name)
                     .arg(InMiB(MaxBytes));
        return false;
    }
    // A bomb packs gigabytes into kilobytes; real parts stay far below the
    // ratio. The claim is what the stream holds the entry to.
    if (Entry.Size > quint64(ZipRatioFloorBytes) && Entry.Size / qMax<quint64>(Entry.Compressed, 1) > quint64(ZipEntryRatio)) {
        FError = TranslateText(QStringLiteral("Súbor %1 sa nedá načítať: časť %2 sa rozbaľuje viac ako %3-násobne"))
                     .arg(File, Entry.Name)
                     .arg(ZipEntryRatio);
        return false;
    }
    FFile.seek(qint64(Entry.Offset));
    const QByteArray Local = FFile.read(30);
    // The local header's own name and extra lengths, at offsets 26 and 28, decide where the data
    // starts after its 30 fixed bytes, since they may differ from the central directory's.
    if (Local.size() < 30 || U32(Local.constData()) != 0x04034b50) {
        FError = TranslateText(QStringLiteral("poškodený archív zip"));
        return false;
    }
    return FFile.seek(qint64(Entry.Offset) + 30 + U16(Local.constData() + 26) + U16(Local.constData() + 28));
}

// Unpacks one entry while it is read.
class TZipEntryDevice : public QIODevice {
public:
    TZipEntryDevice(QFile& File, quint16 Method, quint64 Compressed, quint64 Size, quint32 Crc)
        : FFile(File), FMethod(Method), FLeftIn(Compressed), FSize(Size), FCrc(Crc)
    {
        // Method 8 is raw deflate (negative window bits, no zlib header) and method 0 is stored
        // bytes. Any other method leaves FOk false, so every read answers -1. FInit records
        // whether inflateEnd is owed.
        FRunning = quint32(crc32(0L, Z_NULL, 0));
        if (FMethod == 8)
            FOk = inflateInit2(&FZ, -MAX_WBITS) == Z_OK;
        else
            FOk = FMethod == 0;
        FInit = FMethod == 8 && FOk;
        open(QIODevice::ReadOnly);
        if (!FOk)
            setErrorString(TranslateText(QStringLiteral("nepodporovaná kompresia")));
    }
    ~TZipEntryDevice() override
    {
        if (FInit)
            inflateEnd(&FZ);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 writeData(const char*, qint64) override { return -1; }
    qint64 readData(char* Out, qint64 Max) override
    {
        if (!FOk)
            return -1;
        if (Max <= 0)
            return 0;
        qint64 Got = 0;
        if (FMethod == 0) {
            // For stored data at most FLeftIn bytes are read. A read of 0 while bytes remain means
            // the file is truncated.
            const qint64 Want = qMin<qint64>(Max, qint64(FLeftIn));
            Got = Want > 0 ? FFile.read(Out, Want) : 0;
            if (Got < 0 || (Want > 0 && Got == 0))
                return Fail(TranslateText(QStringLiteral("poškodený archív zip")));
            FLeftIn -= quint64(Got);
        } else {
            FZ.next_out = reinterpret_cast<Bytef*>(Out);
            // avail_out is a zlib uInt, so one call fills at most 1 GiB. Input is refilled in
            // blocks of up to 256 KiB held in FBuffer, which next_in points into until it is
            // consumed.
            FZ.avail_out = uInt(qMin<qint64>(Max, 1 << 30));
            while (FZ.avail_out > 0 && !FEnd) {
                if (FZ.avail_in == 0 && FLeftIn > 0) {
                    FBuffer = FFile.read(qMin<qint64>(qint64(FLeftIn), 256 * 1024));
                    if (FBuffer.isEmpty())
                        return Fail(TranslateText(QStringLiteral("poškodený archív zip")));
                    FLeftIn -= quint64(FBuffer.size());
                    FZ.next_in = reinterpret_cast<Bytef*>(FBuffer.data());
                    FZ.avail_in = uInt(FBuffer.size());
                }
                const int Rc = inflate(&FZ, Z_NO_FLUSH);
                // Any Z_BUF_ERROR ends in Fail through one of the two branches. The loop therefore
                // continues only after Z_OK and stops at Z_STREAM_END or a full output buffer.
                if (Rc == Z_STREAM_END)
                    FEnd = true;
                else if (Rc != Z_OK && !(Rc == Z_BUF_ERROR && FZ.avail_in == 0 && FLeftIn == 0))
                    return Fail(TranslateText(QStringLiteral("poškodený archív zip")));
                else if (Rc == Z_BUF_ERROR)
                    return Fail(TranslateText(QStringLiteral("poškodený archív zip")));
            }
            Got = qint64(FZ.next_out - reinterpret_cast<Bytef*>(Out));
        }
        FRunning = quint32(crc32(FRunning, reinterpret_cast<const Bytef*>(Out), uInt(Got)));
        FDone += quint64(Got);
        // Producing more than the claimed size fails at once rather than at the end, so a stream
        // never unpacks past its claim.
        if (FDone > FSize)
            return Fail(TranslateText(QStringLiteral("poškodený archív zip")));
        const bool AtEnd = FMethod == 0 ? FLeftIn == 0 : FEnd;
        // Integrity is judged on the read that returns 0. The input must be exhausted or the
        // deflate stream ended, and both the total and the running CRC must equal the directory's.
        // Earlier reads of a damaged entry can still yield data.
        if (Got == 0 && (!AtEnd || FDone != FSize || FRunning != FCrc))
            return Fail(TranslateText(QStringLiteral("poškodený archív zip")));
        return Got;
    }

private:
    // The "failed" property lets a caller holding only a QIODevice tell damage from a normal end,
    // and clearing FOk makes every later read return -1.
    qint64 Fail(const QString& Why)
    {
        FOk = false;
        setProperty("failed", QVariant(true));
        setErrorString(Why);
        return -1;
    }

    QFile& FFile;
    quint16 FMethod;
    quint64 FLeftIn, FSize, FDone = 0;
    quint32 FCrc, FRunning;
    z_stream FZ{};
    QByteArray FBuffer;
    bool FOk = true, FInit = false, FEnd = false;
};

std::unique_ptr<QIODevice> TZipReader::Stream(const QString& Name, Qt::CaseSensitivity Cs)
{
    const TEntry* Entry = Find(Name, Cs);
    // Streams are bounded by ZipEntryBytes. The device keeps a reference to FFile, so the reader
    // must outlive it.
    if (!Entry || !SeekData(*Entry, borvik::limits::ZipEntryBytes))
        return nullptr;
    return std::make_unique<TZipEntryDevice>(FFile, Entry->Method, Entry->Compressed, Entry->Size, Entry->Crc);
}

bool TZipReader::Read(const QString& Name, QByteArray& Data, Qt::CaseSensitivity Cs, qint64 MaxBytes)
{
    Data.clear();
    const TEntry* Entry = Find(Name, Cs);
    if (!Entry || !SeekData(*Entry, MaxBytes))
        return false;
    // Checked against the file before reading: a read reserves what it is
    // asked for.
    const qint64 Left = FFile.size() - FFile.pos();
    const QByteArray Packed = Left >= 0 && Entry->Compressed <= quint64(Left) ? FFile.read(qint64(Entry->Compressed)) : QByteArray();
    if (quint64(Packed.size()) != Entry->Compressed) {
        FError = TranslateText(QStringLiteral("poškodený archív zip"));
        return false;
    }
    if (Entry->Method == 0) {
        Data = Packed;
    } else if (Entry->Method == 8) {
        // The size is the archive's claim: deflate packs at most 1032:1, so a
        // larger claim is a damaged (or hostile) entry, not memory to reserve.
        if (Entry->Size > Entry->Compressed * 1032 + 1024) {
            // For example, 1,000 packed bytes allow a claim of at most 1,033,024.
            FError = TranslateText(QStringLiteral("poškodená časť %1")).arg(Name);
            return false;
        }
        Data.resize(qsizetype(Entry->Size));
        z_stream Z{};
        if (inflateInit2(&Z, -MAX_WBITS) != Z_OK) {
            FError = TranslateText(QStringLiteral("časť %1 sa nedá rozbaliť")).arg(Name);
            return false;
        }
        Z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Packed.constData()));
        Z.avail_in = uInt(Packed.size());
        Z.next_out = reinterpret_cast<Bytef*>(Data.data());
        Z.avail_out = uInt(Data.size());
        // A single Z_FINISH call fills output sized to the claim. More data than claimed leaves
        // the stream unfinished, and less leaves total_out short, so either way Whole is false.
        const int Rc = inflate(&Z, Z_FINISH);
        const bool Whole = Rc == Z_STREAM_END && Z.total_out == Entry->Size;
        inflateEnd(&Z);
        if (!Whole) {
            Data.clear();
            FError = TranslateText(QStringLiteral("poškodená časť %1")).arg(Name);
            return false;
        }
    } else {
        FError = TranslateText(QStringLiteral("nepodporovaná kompresia časti %1")).arg(Name);
        return false;
    }
    const quint32 Crc = quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(Data.constData()),
                                      uInt(Data.size())));
    // The size is compared here too because stored entries skip the inflate check.
    if (Crc != Entry->Crc || quint64(Data.size()) != Entry->Size) {
        Data.clear();
        FError = TranslateText(QStringLiteral("poškodená časť %1")).arg(Name);
        return false;
    }
    return true;
}
