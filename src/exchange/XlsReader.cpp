// The .xls reader over freexl (BIFF5/BIFF8). freexl gives dates and times
// as ISO texts; they are turned into the client's own spellings here.
//
// freexl runs in a child process: fuzzing found damaged workbooks that make
// it free a wild pointer, copy past its buffers or keep megabytes for ever,
// and more are likely. A child that crashes, runs away or takes too long
// costs the import, never the client. The structure checks below still
// refuse the known cases before anything is forked.

#include "exchange/SheetReader.h"

#include "api/CrmApi.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"

#include <freexl.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QtEndian>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <optional>
#include <unordered_map>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

quint16 U16(const QByteArray& B, qint64 At)
{
    if (At < 0 || At + 2 > B.size())
        return 0xFFFF;
    return quint16(uchar(B.at(At)) | uchar(B.at(At + 1)) << 8);
}

// Outside B reads as a free sector's mark, which ends every chain.
quint32 U32(const QByteArray& B, qint64 At)
{
    if (At < 0 || At + 4 > B.size())
        return 0xFFFFFFFF;
    return quint32(U16(B, At)) | quint32(U16(B, At + 2)) << 16;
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
//   past the end of the buffer it reserved for the second;
// - a record running past the end of the workbook stream: freexl keeps
//   the megabytes it reserved for the file when it gives up on it.
bool WorkbookIsSafe(const QString& FileName)
{
    QFile F(FileName);
    if (!F.open(QIODevice::ReadOnly))
        return true; // freexl reports the unreadable file
    if (F.size() > borvik::limits::XlsFileBytes)
        return false;
    const QByteArray B = F.read(borvik::limits::XlsFileBytes);
    static const char Magic[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    if (B.size() < 512 || std::memcmp(B.constData(), Magic, 8) != 0)
        return true; // not a compound file: freexl refuses it
    const int Shift = U16(B, 0x1E);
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
            const quint16 NameBytes = U16(B, Entry + 0x40);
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
        return true; // no workbook stream: freexl refuses the file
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
        const qint64 PieceSize = qint64(1) << qBound(6, int(U16(B, 0x20)), 12);
        const std::optional<QByteArray> Pieces = ReadChain(RootStart, RootSize);
        const std::optional<QByteArray> SmallTable =
            ReadChain(U32(B, 0x3C), qint64(U32(B, 0x40)) * SectorSize);
        if (!Pieces || !SmallTable)
            return false;
        QByteArray Out;
        QSet<quint32> Visited;
        for (quint32 Id = BookStart; Out.size() < BookSize;) {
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
        const quint16 Type = U16(*Book, At);
        const quint16 Length = U16(*Book, At + 2);
        if (Type == 0x00FC && ++SharedStringTables > 1)
            return false;
        At += 4 + Length;
        if (At > Book->size())
            return false;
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


namespace {

// What the child tells, in this order: how the workbook opened; the sheet
// titles; whether the first sheet could be read; its size and its cells,
// row by row, each a kind and its value.
enum : quint8 { XlsOpened = 0, XlsUnreadable = 1, XlsNoSheet = 2, XlsPassword = 3 };
// A shared string is told once (CellSharedNew: its number, counted from 0,
// and its text); its other cells name it by number (CellShared), so a sheet
// of one long string in every cell tells that string once.
enum : quint8 { CellEmpty = 0, CellInt, CellDouble, CellText, CellDate, CellDateTime, CellTime, CellSharedNew, CellShared };

// The child's side of the pipe. Nothing of Qt runs in the child: another
// thread of the client may have held one of its locks at the fork.
class TChildWriter {
public:
    explicit TChildWriter(int Fd) : Fd(Fd) {}

    void Bytes(const void* P, size_t N)
    {
        const char* C = static_cast<const char*>(P);
        while (N > 0) {
            if (Used == sizeof Buffer)
                Flush();
            const size_t Part = std::min(N, sizeof Buffer - Used);
            std::memcpy(Buffer + Used, C, Part);
            Used += Part;
            C += Part;
            N -= Part;
        }
    }
    void U8(quint8 V) { Bytes(&V, 1); }
    void U32(quint32 V) { Bytes(&V, 4); }
    void I64(qint64 V) { Bytes(&V, 8); }
    void F64(double V) { Bytes(&V, 8); }
    void Text(const char* T)
    {
        const size_t N = T ? std::strlen(T) : 0;
        U32(quint32(N));
        Bytes(T, N);
    }
    // False when the parent stopped listening.
    bool Flush()
    {
        for (size_t Done = 0; Done < Used && !Failed;) {
            const ssize_t N = ::write(Fd, Buffer + Done, Used - Done);
            if (N > 0)
                Done += size_t(N);
            else if (N < 0 && errno != EINTR)
                Failed = true;
        }
        Used = 0;
        return !Failed;
    }

private:
    int Fd;
    char Buffer[1 << 16];
    size_t Used = 0;
    bool Failed = false;
};

// A ceiling on the child's address space, so that a workbook claiming
// gigabytes makes freexl's allocation fail instead of the machine swap.
// Sanitizer builds reserve terabytes of shadow memory up front: no ceiling.
void LimitChildMemory()
{
#if defined(__SANITIZE_ADDRESS__)
    return;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return;
#endif
#endif
    char Statm[128] = {};
    const int Fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return;
    const ssize_t N = ::read(Fd, Statm, sizeof Statm - 1);
    ::close(Fd);
    if (N <= 0)
        return;
    unsigned long long Pages = 0;
    for (const char* C = Statm; *C >= '0' && *C <= '9'; ++C)
        Pages = Pages * 10 + unsigned(*C - '0');
    const rlim_t Limit = rlim_t(Pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(2) << 30);
    const rlimit R{Limit, Limit};
    ::setrlimit(RLIMIT_AS, &R);
}

[[noreturn]] void ReadInChild(const char* Path, int Fd)
{
    LimitChildMemory();
    TChildWriter Out(Fd);
    const void* Handle = nullptr;
    unsigned int Count = 0, Password = 0;
    if (freexl_open(Path, &Handle) != FREEXL_OK) {
        Out.U8(XlsUnreadable);
    } else if (freexl_get_info(Handle, FREEXL_BIFF_SHEET_COUNT, &Count) != FREEXL_OK || Count == 0) {
        Out.U8(XlsNoSheet);
    } else if (freexl_get_info(Handle, FREEXL_BIFF_PASSWORD, &Password) == FREEXL_OK &&
               Password == FREEXL_BIFF_OBFUSCATED) {
        Out.U8(XlsPassword);
    } else {
        Out.U8(XlsOpened);
        Out.U32(Count);
        for (unsigned int i = 0; i < Count; ++i) {
            const char* Name = nullptr;
            freexl_get_worksheet_name(Handle, static_cast<unsigned short>(i), &Name);
            Out.Text(Name);
        }
        unsigned int Rows = 0;
        unsigned short Cols = 0;
        const bool SheetRead = freexl_select_active_worksheet(Handle, 0) == FREEXL_OK &&
                               freexl_worksheet_dimensions(Handle, &Rows, &Cols) == FREEXL_OK &&
                               // The dimensions are the file's claim: an .xls sheet holds at
                               // most 65536 rows of 256 columns, a larger claim is a damaged
                               // file (and memory and time spent on nothing).
                               Rows <= 65536 && Cols <= 256;
        Out.U8(SheetRead ? 1 : 0);
        std::unordered_map<const char*, quint32> Shared;
        if (SheetRead) {
            Out.U32(Rows);
            Out.U32(Cols);
            for (unsigned int r = 0; r < Rows; ++r)
                for (unsigned short c = 0; c < Cols; ++c) {
                    FreeXL_CellValue Cell;
                    if (freexl_get_cell_value(Handle, r, c, &Cell) != FREEXL_OK) {
                        Out.U8(CellEmpty);
                        continue;
                    }
                    switch (Cell.type) {
                    case FREEXL_CELL_INT: Out.U8(CellInt); Out.I64(Cell.value.int_value); break;
                    case FREEXL_CELL_DOUBLE: Out.U8(CellDouble); Out.F64(Cell.value.double_value); break;
                    case FREEXL_CELL_TEXT: Out.U8(CellText); Out.Text(Cell.value.text_value); break;
                    case FREEXL_CELL_SST_TEXT: {
                        // freexl gives every cell of a shared string the same text.
                        const auto [It, New] = Shared.try_emplace(Cell.value.text_value, quint32(Shared.size()));
                        Out.U8(New ? CellSharedNew : CellShared);
                        Out.U32(It->second);
                        if (New)
                            Out.Text(Cell.value.text_value);
                        break;
                    }
                    case FREEXL_CELL_DATE: Out.U8(CellDate); Out.Text(Cell.value.text_value); break;
                    case FREEXL_CELL_DATETIME: Out.U8(CellDateTime); Out.Text(Cell.value.text_value); break;
                    case FREEXL_CELL_TIME: Out.U8(CellTime); Out.Text(Cell.value.text_value); break;
                    default: Out.U8(CellEmpty); break;
                    }
                }
        }
    }
    // Straight out: no exit handlers, no leak report of freexl's, nothing of
    // the client's state touched.
    ::_exit(Out.Flush() ? 0 : 1);
}

// Runs freexl over Path in a child; false when it could not be started.
bool StartChild(const QByteArray& Path, int& Fd, pid_t& Pid)
{
    int Fds[2];
    if (::pipe2(Fds, O_CLOEXEC) != 0)
        return false;
    Pid = ::fork();
    if (Pid < 0) {
        ::close(Fds[0]);
        ::close(Fds[1]);
        return false;
    }
    if (Pid == 0) {
        ::close(Fds[0]);
        ReadInChild(Path.constData(), Fds[1]);
    }
    ::close(Fds[1]);
    Fd = Fds[0];
    return true;
}

// The parent's side: what the child tells is read as it arrives, each value
// checked against what arrived, and never held beyond the value being read
// (a sheet of gigabytes of text is refused at its limit, not received
// first). The stream breaks when the child dies, tells more than
// limits::XlsReplyBytes, takes longer than a minute, or the read is
// cancelled; the child is killed then.
class TChildReply {
public:
    TChildReply(int Fd, pid_t Pid) : FFd(Fd), FPid(Pid), FDeadline(60000) {}
    ~TChildReply() { End(); }
    bool Bad() const { return FBroken; }
    bool Cancelled() const { return FCancelled; }
    quint8 U8() { quint8 V = 0; Take(&V, 1); return V; }
    quint32 U32() { quint32 V = 0; Take(&V, 4); return V; }
    qint64 I64() { qint64 V = 0; Take(&V, 8); return V; }
    double F64() { double V = 0; Take(&V, 8); return V; }
    // A text of at most MaxBytes of UTF-8; a longer one sets TooLong and
    // breaks the stream before its bytes are read.
    QString Text(qint64 MaxBytes, bool* TooLong = nullptr)
    {
        const quint32 N = U32();
        if (!FBroken && qint64(N) > MaxBytes) {
            if (TooLong)
                *TooLong = true;
            FBroken = true;
        }
        if (FBroken || !Fill(qsizetype(N)))
            return QString();
        const QString T = QString::fromUtf8(FBuf.constData() + FAt, qsizetype(N));
        FAt += N;
        return T;
    }
    // After the last value: the child ended by itself, well, and told
    // nothing more.
    bool Finish()
    {
        if (FBroken || Fill(1) || !FEnd || FCancelled)
            return false; // more told than asked, or no end seen
        int Status = 0;
        while (::waitpid(FPid, &Status, 0) < 0 && errno == EINTR) {
        }
        FPid = -1;
        return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    }

private:
    void Take(void* V, qsizetype N)
    {
        if (FBroken || !Fill(N))
            return;
        std::memcpy(V, FBuf.constData() + FAt, size_t(N));
        FAt += N;
    }
    // At least N bytes unread in the buffer; false (the stream broken) when
    // they never come.
    bool Fill(qsizetype N)
    {
        while (FBuf.size() - FAt < N) {
            if (FAt > 0) {
                FBuf.remove(0, FAt);
                FAt = 0;
            }
            if (FEnd || borvik::CancelRequested() || FDeadline.hasExpired()) {
                FCancelled = !FEnd && borvik::CancelRequested();
                FBroken = true;
                return false;
            }
            pollfd P{FFd, POLLIN, 0};
            const int Ready = ::poll(
                &P, 1, int(qBound(qint64(0), FDeadline.remainingTime(), qint64(borvik::limits::CancelPollMs))));
            if (Ready < 0 && errno != EINTR) {
                FBroken = true;
                return false;
            }
            if (Ready <= 0)
                continue;
            char Chunk[1 << 16];
            const ssize_t Got = ::read(FFd, Chunk, sizeof Chunk);
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got <= 0) {
                FEnd = true;
                continue;
            }
            FReceived += Got;
            if (FReceived > borvik::limits::XlsReplyBytes) {
                FBroken = true;
                return false;
            }
            FBuf.append(Chunk, Got);
        }
        return true;
    }
    void End()
    {
        if (FFd >= 0)
            ::close(FFd);
        FFd = -1;
        if (FPid > 0) {
            ::kill(FPid, SIGKILL);
            while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        FPid = -1;
    }

    int FFd;
    pid_t FPid;
    QDeadlineTimer FDeadline;
    QByteArray FBuf;
    qsizetype FAt = 0;
    qint64 FReceived = 0;
    bool FBroken = false, FEnd = false, FCancelled = false;
};

} // namespace

TSheetData ReadXls(const QString& FileName)
{
    using namespace borvik::limits;
    TSheetData Data;
    const QString Unreadable = TranslateText(QStringLiteral("Súbor %1 nie je čitateľný zošit XLS")).arg(FileName);
    // At most three bytes of UTF-8 for each UTF-16 unit of a cell's text.
    constexpr qint64 CellBytes = 3 * qint64(SheetCellChars);
    auto Fail = [&](const QString& Why) {
        Data = TSheetData();
        Data.Error = Why;
        return Data;
    };
    int Fd = -1;
    pid_t Pid = -1;
    if (!WorkbookIsSafe(FileName) || !StartChild(FileName.toLocal8Bit(), Fd, Pid))
        return Fail(Unreadable);
    TChildReply In(Fd, Pid);
    const auto Broken = [&] { return Fail(In.Cancelled() ? SheetCancelledText(FileName) : Unreadable); };
    const quint8 Opened = In.U8();
    if (In.Bad())
        return Broken();
    switch (Opened) {
    case XlsOpened: break;
    case XlsNoSheet: return Fail(TranslateText(QStringLiteral("Zošit %1 nemá žiadny hárok")).arg(FileName));
    case XlsPassword: return Fail(TranslateText(QStringLiteral("Zošit %1 je chránený heslom")).arg(FileName));
    default: return Fail(Unreadable);
    }
    const quint32 Count = In.U32();
    if (Count > quint32(SheetCount))
        return Fail(Unreadable);
    for (quint32 i = 0; i < Count && !In.Bad(); ++i)
        Data.SheetTitles << In.Text(CellBytes);
    const quint8 SheetRead = In.U8();
    if (In.Bad())
        return Broken();
    if (SheetRead != 1)
        return Fail(TranslateText(QStringLiteral("Prvý hárok zošita %1 sa nedá prečítať")).arg(FileName));
    const quint32 Rows = In.U32(), Cols = In.U32();
    if (In.Bad())
        return Broken();
    if (Rows > 65536 || Cols > 256)
        return Fail(Unreadable);
    const auto TooLong = [&](quint32 r, quint32 c) {
        return Fail(SheetLimitText(FileName, TranslateText(QStringLiteral("bunka %1 má viac ako %2 znakov"))
                                                 .arg(SheetCellName(r, int(c)))
                                                 .arg(SheetCellChars)));
    };
    QVector<TTextRef> Shared;
    for (quint32 r = 0; r < Rows && !In.Bad(); ++r) {
        if ((r & 1023) == 0 && borvik::CancelRequested())
            return Fail(SheetCancelledText(FileName));
        Data.Rows.BeginRow(r);
        for (quint32 c = 0; c < Cols && !In.Bad(); ++c) {
            QString Text;
            bool Long = false;
            TTextRef Ref;
            bool HasRef = false, NewShared = false;
            switch (In.U8()) {
            case CellInt: Text = QString::number(In.I64()); break;
            case CellDouble: Text = SheetNumberText(In.F64()); break;
            case CellText: Text = In.Text(CellBytes, &Long); break;
            case CellDate: Text = DateOf(In.Text(CellBytes, &Long)); break;
            case CellDateTime: {
                const QString Iso = In.Text(CellBytes, &Long);
                Text = DateOf(Iso) + u' ' + TimeOf(Iso.mid(11));
                break;
            }
            case CellTime: Text = TimeOf(In.Text(CellBytes, &Long)); break;
            case CellSharedNew:
                if (In.U32() != quint32(Shared.size()) || Shared.size() >= SheetSharedStrings)
                    return Fail(Unreadable);
                Text = In.Text(CellBytes, &Long);
                NewShared = true;
                break;
            case CellShared: {
                const quint32 Index = In.U32();
                if (Index >= quint32(Shared.size()))
                    return Fail(Unreadable);
                Ref = Shared[Index];
                HasRef = true;
                break;
            }
            default: break;
            }
            if (Long || Text.size() > SheetCellChars)
                return TooLong(r, c);
            if (In.Bad())
                break;
            if (!HasRef && !Data.Rows.AddText(Text, Ref))
                return Fail(SheetLimitText(FileName, TranslateText(QStringLiteral("text hárku je väčší ako %1 MB"))
                                                         .arg(InMiB(SheetTextBytes))));
            if (NewShared)
                Shared << Ref;
            if (!Data.Rows.SetCell(int(c), Ref))
                return Fail(SheetLimitText(FileName, TranslateText(QStringLiteral("hárok má viac ako %1 buniek"))
                                                         .arg(SheetCells)));
        }
    }
    if (In.Bad())
        return Broken();
    if (!In.Finish())
        return Fail(Unreadable);
    Data.Rows.DropTrailingEmptyRows();
    return Data;
}
