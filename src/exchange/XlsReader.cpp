// The .xls reader over freexl (BIFF5/BIFF8). freexl gives dates and times
// as ISO texts; they are turned into the client's own spellings here.

#include "exchange/SheetReader.h"

#include <freexl.h>

#include <QDateTime>
#include <QFile>
#include <QtEndian>
#include <QSet>

#include <cstring>
#include <optional>

namespace {

quint32 U32(const QByteArray& B, qint64 At)
{
    quint32 V = 0;
    std::memcpy(&V, B.constData() + At, 4);
    return qFromLittleEndian(V);
}

// freexl trusts a workbook's structure further than a damaged file
// deserves, so the compound file is walked here first and these faults
// never reach it:
// - a directory entry's name longer than the 64 bytes an entry holds:
//   freexl copies it into a fixed buffer on its stack;
// - a sector number beyond the file: freexl computes sector offsets in 32
//   bits, so such a number wraps round onto another sector (and its name);
// - a workbook stream claiming more bytes than the file or its sector chain
//   holds: freexl walks the claim (seconds for a few kilobytes);
// - a second shared-string table: freexl copies the first one's strings
//   past the end of the buffer it reserved for the second.
bool WorkbookIsSafe(const QString& FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        return true;  // freexl reports the unreadable file
    const QByteArray B = F.readAll();
    static const char Magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (B.size() < 512 || std::memcmp(B.constData(), Magic, 8) != 0)
        return true;  // not a compound file: freexl refuses it
    const int Shift = qFromLittleEndian<quint16>(B.constData() + 0x1E);
    if (Shift != 9 && Shift != 12)
        return true;
    const qint64 SectorSize = qint64(1) << Shift;
    // The header fills the first sector; sector 0 follows it.
    const qint64 Sectors = B.size() / SectorSize - 1;
    auto SectorAt = [&](quint32 Id) -> qint64 {
        if (qint64(Id) >= Sectors)
            return -1;
        const qint64 At = SectorSize + qint64(Id) * SectorSize;
        return At + SectorSize <= B.size() ? At : -1;
    };
    // The allocation table's sectors: 109 in the header, the rest in a chain.
    QVector<quint32> FatSectors;
    const quint32 FatCount = U32(B, 0x2C);
    for (int i = 0; i < 109 && quint32(FatSectors.size()) < FatCount; ++i)
        FatSectors << U32(B, 0x4C + 4 * i);
    quint32 Next = U32(B, 0x44);
    QSet<quint32> Seen;
    while (quint32(FatSectors.size()) < FatCount && !Seen.contains(Next)) {
        Seen.insert(Next);
        const qint64 At = SectorAt(Next);
        if (At < 0)
            return false;
        for (qint64 o = 0; o + 4 < SectorSize && quint32(FatSectors.size()) < FatCount; o += 4)
            FatSectors << U32(B, At + o);
        Next = U32(B, At + SectorSize - 4);
    }
    const quint32 EndOfChain = 0xFFFFFFFE, Bad = 0xFFFFFFFF;
    auto NextSector = [&](quint32 Id) -> quint32 {
        const qint64 PerSector = SectorSize / 4;
        const qint64 Index = Id / PerSector;
        if (Index >= FatSectors.size())
            return Bad;
        const qint64 At = SectorAt(FatSectors[Index]);
        return At < 0 ? Bad : U32(B, At + (Id % PerSector) * 4);
    };
    // A stream's bytes along its chain; empty when the chain leaves the file
    // or ends before Size.
    auto ReadChain = [&](quint32 First, qint64 Size) -> std::optional<QByteArray> {
        QByteArray Out;
        QSet<quint32> Visited;
        for (quint32 Id = First; Out.size() < Size; Id = NextSector(Id)) {
            const qint64 At = Visited.contains(Id) ? -1 : SectorAt(Id);
            if (At < 0)
                return std::nullopt;
            Visited.insert(Id);
            Out.append(B.constData() + At, SectorSize);
        }
        Out.truncate(Size);
        return Out;
    };

    quint32 RootStart = EndOfChain, BookStart = EndOfChain;
    qint64 RootSize = 0, BookSize = -1;
    Seen.clear();
    for (quint32 Dir = U32(B, 0x30); Dir != EndOfChain && !Seen.contains(Dir); Dir = NextSector(Dir)) {
        Seen.insert(Dir);
        const qint64 At = SectorAt(Dir);
        if (At < 0)
            return false;
        for (qint64 Entry = At; Entry + 128 <= At + SectorSize; Entry += 128) {
            const quint16 NameBytes = qFromLittleEndian<quint16>(B.constData() + Entry + 0x40);
            if (NameBytes > 64)
                return false;
            const QString Name = QString::fromUtf16(reinterpret_cast<const char16_t*>(B.constData() + Entry),
                                                    qMax(0, NameBytes / 2 - 1));
            const char Type = B.at(Entry + 0x42);
            const quint32 Start = U32(B, Entry + 0x74);
            const qint64 Size = U32(B, Entry + 0x78);
            if (Type == 5) {
                RootStart = Start;
                RootSize = Size;
            } else if (Type == 2 && BookSize < 0 &&
                       (Name == QLatin1String("Workbook") || Name == QLatin1String("Book"))) {
                BookStart = Start;
                BookSize = Size;
            }
        }
    }
    if (BookSize < 0)
        return true;  // no workbook stream: freexl refuses the file
    if (BookSize > B.size())
        return false;

    std::optional<QByteArray> Book;
    if (BookSize >= qint64(U32(B, 0x38))) {
        Book = ReadChain(BookStart, BookSize);
    } else {
        // Small streams live in 64-byte pieces of the root entry's stream,
        // chained through the small allocation table.
        if (RootSize > B.size())
            return false;
        const qint64 PieceSize = qint64(1) << qBound(6, int(qFromLittleEndian<quint16>(B.constData() + 0x20)), 12);
        const std::optional<QByteArray> Pieces = ReadChain(RootStart, RootSize);
        const std::optional<QByteArray> SmallTable =
            ReadChain(U32(B, 0x3C), qint64(U32(B, 0x40)) * SectorSize);
        if (!Pieces || !SmallTable)
            return false;
        QByteArray Out;
        QSet<quint32> Visited;
        for (quint32 Id = BookStart; Out.size() < BookSize; ) {
            const qint64 At = qint64(Id) * PieceSize;
            if (Visited.contains(Id) || At + PieceSize > Pieces->size() || qint64(Id) * 4 + 4 > SmallTable->size())
                return false;
            Visited.insert(Id);
            Out.append(Pieces->constData() + At, PieceSize);
            Id = U32(*SmallTable, qint64(Id) * 4);
        }
        Out.truncate(BookSize);
        Book = Out;
    }
    if (!Book)
        return false;

    // The records: a type and a length, both 16 bits.
    int SharedStringTables = 0;
    for (qint64 At = 0; At + 4 <= Book->size();) {
        const quint16 Type = qFromLittleEndian<quint16>(Book->constData() + At);
        const quint16 Length = qFromLittleEndian<quint16>(Book->constData() + At + 2);
        if (Type == 0x00FC && ++SharedStringTables > 1)
            return false;
        At += 4 + Length;
    }
    return true;
}

QString DateOf(const QString& Iso)
{
    const QDate D = QDate::fromString(Iso.left(10), Qt::ISODate);
    return D.isValid() ? QStringLiteral("%1.%2.%3").arg(D.day()).arg(D.month()).arg(D.year()) : Iso;
}

QString TimeOf(const QString& Iso)
{
    const QTime T = QTime::fromString(Iso.left(8), Qt::ISODate);
    return T.isValid() ? QStringLiteral("%1:%2:%3")
                             .arg(T.hour())
                             .arg(T.minute(), 2, 10, QLatin1Char('0'))
                             .arg(T.second(), 2, 10, QLatin1Char('0'))
                       : Iso;
}

} // namespace

TSheetData ReadXls(const QString& FileName)
{
    TSheetData Data;
    const void* Handle = nullptr;
    const QByteArray Path = FileName.toLocal8Bit();
    if (!WorkbookIsSafe(FileName) || freexl_open(Path.constData(), &Handle) != FREEXL_OK) {
        if (Handle)
            freexl_close(Handle);
        Data.Error = QStringLiteral("Not a readable XLS file: %1").arg(FileName);
        return Data;
    }
    struct TClose {
        const void* H;
        ~TClose() { freexl_close(H); }
    } Close{Handle};

    unsigned int Count = 0;
    if (freexl_get_info(Handle, FREEXL_BIFF_SHEET_COUNT, &Count) != FREEXL_OK || Count == 0) {
        Data.Error = QStringLiteral("The workbook has no sheet: %1").arg(FileName);
        return Data;
    }
    unsigned int Password = 0;
    if (freexl_get_info(Handle, FREEXL_BIFF_PASSWORD, &Password) == FREEXL_OK && Password == FREEXL_BIFF_OBFUSCATED) {
        Data.Error = QStringLiteral("The workbook is protected by a password: %1").arg(FileName);
        return Data;
    }
    for (unsigned short i = 0; i < Count; ++i) {
        const char* Name = nullptr;
        freexl_get_worksheet_name(Handle, i, &Name);
        Data.SheetTitles << QString::fromUtf8(Name ? Name : "");
    }
    unsigned int Rows = 0;
    unsigned short Cols = 0;
    if (freexl_select_active_worksheet(Handle, 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(Handle, &Rows, &Cols) != FREEXL_OK ||
        // The dimensions are the file's claim: an .xls sheet holds at most
        // 65536 rows of 256 columns, a larger claim is a damaged file (and
        // memory and time spent on nothing).
        Rows > 65536 || Cols > 256) {
        Data = TSheetData();
        Data.Error = QStringLiteral("The first sheet cannot be read: %1").arg(FileName);
        return Data;
    }
    Data.Rows.reserve(int(Rows));
    for (unsigned int r = 0; r < Rows; ++r) {
        QStringList Row;
        for (unsigned short c = 0; c < Cols; ++c) {
            FreeXL_CellValue Cell;
            QString Text;
            if (freexl_get_cell_value(Handle, r, c, &Cell) == FREEXL_OK) {
                switch (Cell.type) {
                case FREEXL_CELL_INT: Text = QString::number(Cell.value.int_value); break;
                case FREEXL_CELL_DOUBLE: Text = SheetNumberText(Cell.value.double_value); break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT: Text = QString::fromUtf8(Cell.value.text_value); break;
                case FREEXL_CELL_DATE: Text = DateOf(QString::fromUtf8(Cell.value.text_value)); break;
                case FREEXL_CELL_DATETIME: {
                    const QString Iso = QString::fromUtf8(Cell.value.text_value);
                    Text = DateOf(Iso) + u' ' + TimeOf(Iso.mid(11));
                    break;
                }
                case FREEXL_CELL_TIME: Text = TimeOf(QString::fromUtf8(Cell.value.text_value)); break;
                default: break;
                }
            }
            Row << Text;
        }
        while (!Row.isEmpty() && Row.last().isEmpty())
            Row.removeLast();
        Data.Rows.append(Row);
    }
    while (!Data.Rows.isEmpty() && Data.Rows.last().isEmpty())
        Data.Rows.removeLast();
    return Data;
}
