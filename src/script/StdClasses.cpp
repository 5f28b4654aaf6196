#include "script/StdClasses.h"

#include "platform/BoundedRead.h"
#include "script/Executor.h"
#include "script/Runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cstring>
#include <mutex>
#include <numeric>

namespace borvik::script {

// ---------- TComponent

std::vector<std::shared_ptr<ComponentObject>> ComponentObject::ownedComponents() const
{
    std::vector<std::shared_ptr<ComponentObject>> out;
    for (const auto &weak : components)
        if (auto c = weak.lock(); c && !c->freed) out.push_back(std::move(c));
    return out;
}

void ComponentObject::insertComponent(const std::shared_ptr<ComponentObject> &child)
{
    if (!child || child.get() == this) return;
    if (auto old = child->owner.lock())
        std::erase_if(old->components, [&](const std::weak_ptr<ComponentObject> &w) { return w.lock() == child || w.expired(); });
    std::erase_if(components, [](const std::weak_ptr<ComponentObject> &w) { return w.expired(); });
    components.push_back(child);
    child->owner = std::static_pointer_cast<ComponentObject>(shared_from_this());
}

std::shared_ptr<ComponentObject> ComponentObject::findComponent(const QString &n) const
{
    if (n.isEmpty()) return nullptr;
    for (const auto &weak : components)
        if (auto c = weak.lock(); c && !c->freed && c->name.compare(n, Qt::CaseInsensitive) == 0) return c;
    return nullptr;
}

void ComponentObject::setName(const QString &n)
{
    bool identifier = !n.isEmpty() && (n[0].isLetter() || n[0] == u'_');
    for (QChar c : n) identifier = identifier && c.unicode() < 128 && (c.isLetterOrNumber() || c == u'_');
    if (!n.isEmpty() && !identifier)
        throw NativeError(QStringLiteral("'%1' is not a valid component name").arg(n), QStringLiteral("EComponentError"));
    if (auto o = owner.lock()) {
        const auto other = o->findComponent(n);
        if (other && other.get() != this)
            throw NativeError(QStringLiteral("A component named %1 already exists").arg(n), QStringLiteral("EComponentError"));
    }
    name = n;
}

// ---------- TStringList

int StringListObject::compare(const QString &a, const QString &b) const
{
    return QString::compare(a, b, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

int StringListObject::findSorted(const QString &s, bool &found) const
{
    int lo = 0, hi = int(items.size()) - 1;
    found = false;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = compare(items[mid], s);
        if (c < 0) lo = mid + 1;
        else {
            hi = mid - 1;
            if (c == 0) found = true;
        }
    }
    return lo;
}

int StringListObject::add(const QString &s)
{
    if (!sorted) {
        items.append(s);
        return int(items.size()) - 1;
    }
    bool found = false;
    int at = findSorted(s, found);
    if (found) {
        if (duplicates == 0) return at;
        if (duplicates == 2) throw NativeError(QStringLiteral("String list does not allow duplicates"));
    }
    // Every later item moves up one place.
    if (const int64_t moved = (items.size() - at) >> 10) countScriptWork(moved);
    items.insert(at, s);
    return at;
}

int StringListObject::indexOf(const QString &s) const
{
    if (sorted) {
        bool found = false;
        int at = findSorted(s, found);
        return found ? at : -1;
    }
    WorkMeter meter;
    for (int i = 0; i < int(items.size()); ++i) {
        meter.add(1 + stepsOfChars(std::min(items[i].size(), s.size())));
        if (compare(items[i], s) == 0) return i;
    }
    return -1;
}

namespace {

// A list longer than this takes a good part of a second to sort: its
// comparisons count as work, so a stop reaches the sort inside. A shorter
// one is sorted without counting each (it counts as one piece of work).
constexpr qsizetype kCountedSortItems = qsizetype(1) << 17;

// QString's own order (UTF-16 code units), inline for the short texts
// lists mostly hold.
bool codeUnitsLess(const char16_t *p, qsizetype pn, const char16_t *q, qsizetype qn)
{
    const qsizetype n = std::min(pn, qn);
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != q[i]) return p[i] < q[i];
    return pn < qn;
}

// The key a case-insensitive list sorts by: the folded text; a text of
// ASCII without capitals is its own key, and saying so is a plain scan.
QString foldedKey(const QString &s)
{
    for (const QChar ch : s) {
        const char16_t c = ch.unicode();
        if (c >= 0x80 || (c >= u'A' && c <= u'Z')) return s.toCaseFolded();
    }
    return s;
}

} // namespace

void StringListObject::sort()
{
    // Fold once, then compare plain keys: far cheaper than folding per
    // comparison. Entries of a key's characters and its position are
    // sorted, not the texts: a comparison reads the characters without
    // going through the list, moving an entry is far cheaper than moving a
    // text, and the stable sort keeps equal keys in their order. The keys
    // and the sort's own buffer are taken beside the list; a run stopped
    // inside leaves the list as it was.
    struct Entry {
        const char16_t *chars;
        qsizetype size, index;
    };
    const qsizetype n = items.size();
    const bool counted = n > kCountedSortItems;
    reserveScriptMemory(int64_t(n) * int64_t(2 * sizeof(Entry) + (caseSensitive ? 0 : sizeof(QString) + 64)));
    // A counted sort looks in at the checkpoint, which may run other code:
    // it sorts the lines as they were when it started (a shared copy).
    const QStringList lines = items;
    WorkMeter meter;
    std::vector<QString> folded;
    if (!caseSensitive) {
        folded.reserve(size_t(n));
        for (const QString &s : lines) {
            if (counted) meter.add(1 + stepsOfChars(s.size()));
            folded.push_back(foldedKey(s));
        }
    }
    const QString *keys = caseSensitive ? lines.constData() : folded.data();
    std::vector<Entry> order(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i)
        order[size_t(i)] = Entry{reinterpret_cast<const char16_t *>(keys[i].constData()), keys[i].size(), i};
    const auto less = [](const Entry &a, const Entry &b) { return codeUnitsLess(a.chars, a.size, b.chars, b.size); };
    if (counted) {
        std::stable_sort(order.begin(), order.end(), [&meter, less](const Entry &a, const Entry &b) {
            meter.add(1);
            return less(a, b);
        });
    } else {
        std::stable_sort(order.begin(), order.end(), less);
        countScriptWork(int64_t(n) * 4);
    }
    QStringList sorted;
    sorted.reserve(n);
    for (const Entry &e : order) sorted.append(lines[e.index]);
    items = std::move(sorted);
}

QString StringListObject::text() const
{
    // Measured first: forty lines of 60 million characters are refused
    // before a byte is taken for them.
    // The lines as they are now: the checkpoints inside may run other code.
    const QStringList lines = items;
    int64_t length = 0;
    for (const QString &s : lines) length += s.size() + 2;
    reserveText(length);
    QString r;
    r.reserve(qsizetype(length));
    WorkMeter meter;
    for (const QString &s : lines) {
        meter.add(1 + stepsOfChars(s.size()));
        r += s;
        r += QLatin1String("\r\n");
    }
    return r;
}

namespace {
// What a list of `lines` lines of `chars` characters in all takes: each
// line's cell and block header beside its characters.
int64_t listBytes(int64_t lines, int64_t chars) { return lines * 64 + chars * int64_t(sizeof(QChar)); }
} // namespace

void StringListObject::setText(const QString &t)
{
    const int n = int(t.size());
    if (n > (1 << 20)) reserveScriptMemory(listBytes(t.count(u'\n') + t.count(u'\r') + 1, n));
    items.clear();
    int start = 0;
    WorkMeter meter;
    for (int i = 0; i < n; ++i) {
        if (t[i] == u'\r' || t[i] == u'\n') {
            meter.add(1 + stepsOfChars(i - start));
            items.append(t.mid(start, i - start));
            if (t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) items.append(t.mid(start));
    if (sorted) sort();
}

QString StringListObject::delimitedText(QChar delim) const
{
    // The parts beside the list, then the text they are joined into; a
    // text past the limit is refused as soon as it is known to be.
    const QStringList lines = items;
    int64_t length = 0;
    for (const QString &s : lines) length += s.size() + 1;
    reserveText(std::min(length, kMaxStringLength));
    reserveScriptMemory(listBytes(lines.size(), 2 * length));
    QStringList parts;
    WorkMeter meter;
    int64_t joined = 0;
    for (const QString &s : lines) {
        meter.add(1 + stepsOfChars(s.size()));
        bool quote = s.isEmpty() ? false : s.contains(delim) || s.contains(quoteChar) || (!strictDelimiter && (s.contains(u' ') || s.contains(u'\t')));
        if (quote) {
            QString q = s;
            q.replace(quoteChar, QString(quoteChar) + quoteChar);
            parts << QString(quoteChar) + q + quoteChar;
        } else {
            parts << s;
        }
        if ((joined += parts.last().size() + 1) > kMaxStringLength) reserveText(joined);
    }
    if (lines.size() == 1 && lines[0].isEmpty()) return QString(quoteChar) + quoteChar;
    return parts.join(delim);
}

void StringListObject::setDelimitedText(const QString &t, QChar delim, bool)
{
    const int n = int(t.size());
    if (n > (1 << 20)) reserveScriptMemory(listBytes(t.count(delim) + 1, n));
    items.clear();
    int i = 0;
    WorkMeter meter;
    auto isSep = [&](QChar c) { return c == delim || (!strictDelimiter && c.unicode() <= ' '); };
    while (i < n && !strictDelimiter && t[i].unicode() <= ' ' && t[i] != delim) ++i;
    while (i < n) {
        QString item;
        if (t[i] == quoteChar) {
            ++i;
            while (i < n) {
                if (t[i] == quoteChar) {
                    if (i + 1 < n && t[i + 1] == quoteChar) { item += quoteChar; i += 2; continue; }
                    ++i;
                    break;
                }
                item += t[i++];
            }
            while (i < n && !isSep(t[i])) item += t[i++];
        } else {
            while (i < n && !isSep(t[i])) item += t[i++];
        }
        meter.add(1 + stepsOfChars(item.size()));
        items.append(item);
        // skip blanks, one delimiter, blanks
        while (i < n && !strictDelimiter && t[i].unicode() <= ' ' && t[i] != delim) ++i;
        if (i < n && t[i] == delim) {
            ++i;
            while (i < n && !strictDelimiter && t[i].unicode() <= ' ' && t[i] != delim) ++i;
            if (i >= n) items.append(QString());
        }
    }
    if (sorted) sort();
}

QString StringListObject::name(int i) const
{
    const QString &s = items[i];
    int p = int(s.indexOf(nameValueSeparator));
    return p < 0 ? QString() : s.left(p);
}

int StringListObject::indexOfName(const QString &n) const
{
    WorkMeter meter;
    for (int i = 0; i < int(items.size()); ++i) {
        meter.add(1 + stepsOfChars(std::min(items[i].size(), n.size())));
        int p = int(items[i].indexOf(nameValueSeparator));
        if (p >= 0 && compare(items[i].left(p), n) == 0) return i;
    }
    return -1;
}

QString StringListObject::value(const QString &n) const
{
    int i = indexOfName(n);
    if (i < 0) return QString();
    return items[i].mid(items[i].indexOf(nameValueSeparator) + 1);
}

void StringListObject::setValue(const QString &n, const QString &v)
{
    int i = indexOfName(n);
    if (v.isEmpty()) {
        if (i >= 0) items.removeAt(i);
        return;
    }
    QString line = n + nameValueSeparator + v;
    if (i >= 0) items[i] = line;
    else add(line);
}

void StringListObject::checkIndex(int64_t i) const
{
    if (i < 0 || i >= items.size()) throw NativeError(QStringLiteral("List index out of bounds (%1)").arg(i), QStringLiteral("EListError"));
}

// ---------- streams

namespace {
std::mutex confinedMutex;
ConfinedWrites &confined()
{
    static ConfinedWrites writes;
    return writes;
}

} // namespace

void setConfinedWrites(ConfinedWrites writes)
{
    std::lock_guard<std::mutex> g(confinedMutex);
    confined() = std::move(writes);
}

ConfinedWrites confinedWrites()
{
    std::lock_guard<std::mutex> g(confinedMutex);
    return confined();
}

bool insideFolders(const QString &path, const QStringList &folders)
{
    const QFileInfo file(path);
    // Links resolved: a link inside a folder that points out of it is out.
    QString target;
    if (file.exists() || file.isSymLink()) {
        target = file.canonicalFilePath();
    } else {
        const QString dir = QFileInfo(file.absolutePath()).canonicalFilePath();
        if (!dir.isEmpty()) target = dir + u'/' + file.fileName();
    }
    if (target.isEmpty()) return false;
    for (const QString &folder : folders) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (!root.isEmpty() && target.startsWith(root + u'/')) return true;
    }
    return false;
}

namespace {

enum class WriteResult { Ok, Refused, Failed };

// Writes a file for a script: a regular file only, created when missing,
// its old content replaced (a named pipe or a device would hold the script
// on the write). A confined script's file must also lie inside its
// folders and have no second name: not through a symbolic link, and not
// a hard link, which writes through to a file elsewhere. `error` gets the
// reason of a failure.
WriteResult writeScriptFile(const QString &fileName, const QByteArray &bytes, bool confined, QString &error)
{
    if (confined && !insideFolders(fileName, confinedWrites().folders)) return WriteResult::Refused;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | (confined ? O_NOFOLLOW : 0);
    const int fd = ::open(QFile::encodeName(fileName).constData(), flags, 0666);
    if (fd < 0) {
        if (confined && errno == ELOOP) return WriteResult::Refused;
        error = qt_error_string(errno);
        return WriteResult::Failed;
    }
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || (confined && st.st_nlink > 1)) {
        ::close(fd);
        if (confined) return WriteResult::Refused;
        error = QStringLiteral("Not a regular file");
        return WriteResult::Failed;
    }
    QFile f;
    if (::ftruncate(fd, 0) != 0 || !f.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        error = qt_error_string(errno);
        ::close(fd);
        return WriteResult::Failed;
    }
    if (f.write(bytes) != bytes.size()) {
        error = f.errorString();
        return WriteResult::Failed;
    }
    return WriteResult::Ok;
}

NativeError refusedWrite(const QString &fileName)
{
    const ConfinedWrites writes = confinedWrites();
    return NativeError(writes.refusal ? writes.refusal(fileName) : QStringLiteral("Writing \"%1\" is not allowed").arg(fileName),
                       QStringLiteral("EFCreateError"));
}

// The same for a native, which raises the script's error.
void writeFile(NativeCall &c, const QString &fileName, const QByteArray &bytes)
{
    QString error;
    switch (writeScriptFile(fileName, bytes, c.core().writesConfined.load(std::memory_order_relaxed), error)) {
    case WriteResult::Ok: return;
    case WriteResult::Refused: throw refusedWrite(fileName);
    case WriteResult::Failed:
        throw NativeError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, error), QStringLiteral("EFCreateError"));
    }
}

} // namespace

StreamObject::~StreamObject() { flush(); }

bool StreamObject::flush()
{
    if (fileName.isEmpty() || !dirty) return true;
    QString error;
    const bool ok = writeScriptFile(fileName, data, confined, error) == WriteResult::Ok;
    dirty = !ok;
    return ok;
}

namespace {

// Streams hold their bytes in memory: at most this many.
constexpr int64_t kMaxStreamBytes = borvik::limits::ScriptStreamBytes;

// Makes room for `count` bytes at the stream's position: refused past the
// stream's limit, asked of the memory ceiling before the buffer grows.
void makeRoom(StreamObject &s, int64_t count)
{
    const int64_t end = s.position + count;
    if (end > kMaxStreamBytes) throw NativeError(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    if (end > s.data.size()) {
        // A buffer that moves is held twice while it does.
        reserveScriptMemory(end + (s.data.capacity() < end ? int64_t(s.data.size()) : 0));
        s.data.resize(qsizetype(end));
    }
}

// Writes `count` bytes at the stream's position, in slices that count as
// work: copying a gigabyte is no single step.
void writeBytes(StreamObject &s, const char *bytes, int64_t count)
{
    makeRoom(s, count);
    constexpr int64_t kSlice = int64_t(1) << 24;
    for (int64_t done = 0; done < count;) {
        const int64_t n = std::min(kSlice, count - done);
        std::memcpy(s.data.data() + s.position + done, bytes + done, size_t(n));
        done += n;
        countScriptWork(stepsOfChars(qsizetype(n)));
    }
    s.position += count;
    s.dirty = true;
}

// The text of `count` bytes at the stream's position read as UTF-8 (the
// position moves past them).
QString readUtf8(StreamObject &s, int64_t count)
{
    count = std::clamp<int64_t>(count, 0, s.data.size() - s.position);
    // At least one character for every three bytes.
    if (count / 3 > kMaxStringLength) reserveText(count / 3);
    reserveText(std::min(count, kMaxStringLength));
    countScriptWork(stepsOfChars(qsizetype(count)));
    QString text = QString::fromUtf8(s.data.constData() + s.position, qsizetype(count));
    reserveText(text.size());
    s.position += count;
    return text;
}

// The bytes of a file a script reads: a regular file within the limit of
// local files (a named pipe or a device would hold the script for good).
QByteArray readScriptFile(const QString &fileName)
{
    QFile f(fileName);
    QByteArray b;
    QString error;
    switch (borvik::ReadRegularFile(f, b, borvik::limits::LocalFileBytes, &error)) {
    case borvik::TReadResult::Ok: break;
    case borvik::TReadResult::CannotOpen:
        throw NativeError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, error), QStringLiteral("EFOpenError"));
    case borvik::TReadResult::NotRegular:
        throw NativeError(QStringLiteral("Cannot open file \"%1\". Not a regular file").arg(fileName), QStringLiteral("EFOpenError"));
    case borvik::TReadResult::TooLarge: throw NativeError(borvik::FileTooLargeText(fileName), QStringLiteral("EFOpenError"));
    }
    reserveScriptMemory(int64_t(b.size()) * 3);
    return b;
}

QString readFileText(const QString &fileName)
{
    QByteArray b = readScriptFile(fileName);
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    return QString::fromUtf8(b);
}

void writeFileText(NativeCall &c, const QString &fileName, const QString &text)
{
    reserveScriptMemory(int64_t(text.size()) * 3);
    writeFile(c, fileName, text.toUtf8());
}

int64_t listIndex(NativeCall &c, int arg)
{
    auto &l = c.self<StringListObject>();
    int64_t i = c.intArg(arg);
    l.checkIndex(i);
    return i;
}

} // namespace

QString windowingDeclarations()
{
    return QStringLiteral(
        "type TColor = Integer; TCursor = Integer; TModalResult = Integer;"
        " TFontStyle = (fsBold, fsItalic, fsUnderline, fsStrikeOut); TFontStyles = set of TFontStyle;"
        " TMouseButton = (mbLeft, mbRight, mbMiddle);"
        " TShiftStateItem = (ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble);"
        " TShiftState = set of TShiftStateItem;"
        "const mrNone = 0; mrOk = 1; mrCancel = 2; mrAbort = 3; mrRetry = 4; mrIgnore = 5; mrYes = 6; mrNo = 7;"
        " mrAll = 8; mrNoToAll = 9; mrYesToAll = 10;"
        " clBlack = 0; clMaroon = 128; clGreen = 32768; clOlive = 32896; clNavy = 8388608; clPurple = 8388736;"
        " clTeal = 8421376; clGray = 8421504; clSilver = 12632256; clRed = 255; clLime = 65280; clYellow = 65535;"
        " clBlue = 16711680; clFuchsia = 16711935; clAqua = 16776960; clWhite = 16777215; clLtGray = 12632256;"
        " clDkGray = 8421504; clMoneyGreen = 12639424; clSkyBlue = 15780518; clCream = 15793151;"
        " clMedGray = 10789024; clNone = 536870911; clDefault = 536870912;"
        " clScrollBar = -16777216; clBackground = -16777215; clActiveCaption = -16777214;"
        " clInactiveCaption = -16777213; clMenu = -16777212; clWindow = -16777211; clWindowFrame = -16777210;"
        " clMenuText = -16777209; clWindowText = -16777208; clCaptionText = -16777207; clActiveBorder = -16777206;"
        " clInactiveBorder = -16777205; clAppWorkSpace = -16777204; clHighlight = -16777203;"
        " clHighlightText = -16777202; clBtnFace = -16777201; clBtnShadow = -16777200; clGrayText = -16777199;"
        " clBtnText = -16777198; clInactiveCaptionText = -16777197; clBtnHighlight = -16777196;"
        " cl3DDkShadow = -16777195; cl3DLight = -16777194; clInfoText = -16777193; clInfoBk = -16777192;"
        " crDefault = 0; crNone = -1; crArrow = -2; crCross = -3; crIBeam = -4; crSizeNESW = -6; crSizeNS = -7;"
        " crSizeNWSE = -8; crSizeWE = -9; crUpArrow = -10; crHourGlass = -11; crDrag = -12; crNoDrop = -13;"
        " crHSplit = -14; crVSplit = -15; crMultiDrag = -16; crSQLWait = -17; crNo = -18; crAppStart = -19;"
        " crHelp = -20; crHandPoint = -21; crSizeAll = -22;"
        " VK_BACK = 8; VK_TAB = 9; VK_RETURN = 13; VK_SHIFT = 16; VK_CONTROL = 17; VK_MENU = 18; VK_PAUSE = 19;"
        " VK_CAPITAL = 20; VK_ESCAPE = 27; VK_SPACE = 32; VK_PRIOR = 33; VK_NEXT = 34; VK_END = 35; VK_HOME = 36;"
        " VK_LEFT = 37; VK_UP = 38; VK_RIGHT = 39; VK_DOWN = 40; VK_INSERT = 45; VK_DELETE = 46;"
        " VK_F1 = 112; VK_F2 = 113; VK_F3 = 114; VK_F4 = 115; VK_F5 = 116; VK_F6 = 117; VK_F7 = 118;"
        " VK_F8 = 119; VK_F9 = 120; VK_F10 = 121; VK_F11 = 122; VK_F12 = 123;");
}

void registerStandardClasses(Environment &env)
{
    env.addClass(QStringLiteral("TObject"), QString())
        .method(QStringLiteral("constructor Create"), [](NativeCall &c) { c.construct(std::make_shared<ComponentObject>(QStringLiteral("TObject"))); });
    env.addClass(QStringLiteral("TPersistent"), QStringLiteral("TObject"));
    env.addDeclarations(QStringLiteral(
        "type TDuplicates = (dupIgnore, dupAccept, dupError);"
        "type TSeekOrigin = (soBeginning, soCurrent, soEnd);"
        "const fmCreate = $FF00; fmOpenRead = 0; fmOpenWrite = 1; fmOpenReadWrite = 2;"
        " fmShareCompat = 0; fmShareExclusive = $10; fmShareDenyWrite = $20; fmShareDenyRead = $30; fmShareDenyNone = $40;"
        " soFromBeginning = 0; soFromCurrent = 1; soFromEnd = 2;"));

    // exceptions
    const char *const exceptionClasses[] = {"EConvertError", "EDivByZero", "EZeroDivide", "ERangeError", "EVariantError",
                                            "EAccessViolation", "EStackOverflow", "EInvalidOp", "EInvalidCast",
                                            "EOutOfMemory", "EListError", "EFOpenError", "EAbort"};
    auto exc = env.addClass(QStringLiteral("Exception"), QStringLiteral("TObject"));
    auto ctorFor = [](QString cls) {
        return [cls](NativeCall &c) { c.construct(std::make_shared<ExceptionObject>(cls, c.strArg(0))); };
    };
    exc.method(QStringLiteral("constructor Create(const Msg: String)"), ctorFor(QStringLiteral("Exception")));
    exc.property(QStringLiteral("property Message: String read write"),
                 [](NativeCall &c) { c.setResult(c.self<ExceptionObject>().message); },
                 [](NativeCall &c) { c.self<ExceptionObject>().message = c.strArg(0); });
    for (const char *name : exceptionClasses) {
        QString n = QString::fromLatin1(name);
        env.addClass(n, QStringLiteral("Exception"))
            .method(QStringLiteral("constructor Create(const Msg: String)"), ctorFor(n));
    }

    auto comp = env.addClass(QStringLiteral("TComponent"), QStringLiteral("TPersistent"));
    comp.method(QStringLiteral("constructor Create(AOwner: TComponent)"), [](NativeCall &c) {
        auto made = std::make_shared<ComponentObject>();
        if (auto *owner = c.objArg<ComponentObject>(0)) owner->insertComponent(made);
        c.construct(std::move(made));
    });
    comp.property(QStringLiteral("property Name: String read write"),
                  [](NativeCall &c) { c.setResult(c.self<ComponentObject>().name); },
                  [](NativeCall &c) { c.self<ComponentObject>().setName(c.strArg(0)); });
    comp.property(QStringLiteral("property Owner: TComponent read"), [](NativeCall &c) {
        auto o = c.self<ComponentObject>().owner.lock();
        c.result = objectValue(o);
    });
    comp.property(QStringLiteral("property ComponentCount: Integer read"),
                  [](NativeCall &c) { c.setResult(int64_t(c.self<ComponentObject>().ownedComponents().size())); });
    comp.property(QStringLiteral("property Components[Index: Integer]: TComponent read"), [](NativeCall &c) {
        const auto list = c.self<ComponentObject>().ownedComponents();
        const int64_t i = c.intArg(0);
        if (i < 0 || i >= int64_t(list.size())) throw NativeError(QStringLiteral("List index out of bounds (%1)").arg(i), QStringLiteral("EListError"));
        c.result = objectValue(list[size_t(i)]);
    });
    comp.property(QStringLiteral("property ComponentIndex: Integer read"), [](NativeCall &c) {
        auto &self = c.self<ComponentObject>();
        int64_t index = -1;
        if (auto o = self.owner.lock()) {
            const auto list = o->ownedComponents();
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == &self) index = int64_t(i);
        }
        c.setResult(index);
    });
    comp.method(QStringLiteral("function FindComponent(const AName: String): TComponent"),
                [](NativeCall &c) { c.result = objectValue(c.self<ComponentObject>().findComponent(c.strArg(0))); });
    comp.property(QStringLiteral("property Tag: Integer read write"),
                  [](NativeCall &c) { c.setResult(c.self<ComponentObject>().tag); },
                  [](NativeCall &c) { c.self<ComponentObject>().tag = c.intArg(0); });

    // TStrings carries the members; TStringList adds sorting and the constructor.
    auto strs = env.addClass(QStringLiteral("TStrings"), QStringLiteral("TPersistent"));
    using L = StringListObject;
    strs.method(QStringLiteral("function Add(const S: String): Integer"), [](NativeCall &c) { c.setResult(c.self<L>().add(c.strArg(0))); });
    strs.method(QStringLiteral("procedure Append(const S: String)"), [](NativeCall &c) { c.self<L>().add(c.strArg(0)); });
    strs.method(QStringLiteral("procedure Insert(Index: Integer; const S: String)"), [](NativeCall &c) {
        auto &l = c.self<L>();
        if (l.sorted) throw NativeError(QStringLiteral("Operation not allowed on sorted list"));
        int64_t i = c.intArg(0);
        if (i < 0 || i > l.items.size()) throw NativeError(QStringLiteral("List index out of bounds (%1)").arg(i), QStringLiteral("EListError"));
        l.items.insert(qsizetype(i), c.strArg(1));
    });
    strs.method(QStringLiteral("procedure Delete(Index: Integer)"), [](NativeCall &c) { c.self<L>().items.removeAt(qsizetype(listIndex(c, 0))); });
    strs.method(QStringLiteral("procedure Clear"), [](NativeCall &c) { c.self<L>().items.clear(); });
    strs.method(QStringLiteral("function IndexOf(const S: String): Integer"), [](NativeCall &c) { c.setResult(c.self<L>().indexOf(c.strArg(0))); });
    strs.method(QStringLiteral("function IndexOfName(const Name: String): Integer"), [](NativeCall &c) { c.setResult(c.self<L>().indexOfName(c.strArg(0))); });
    strs.method(QStringLiteral("procedure Exchange(Index1, Index2: Integer)"), [](NativeCall &c) {
        auto &l = c.self<L>();
        l.checkIndex(c.intArg(0));
        l.checkIndex(c.intArg(1));
        l.items.swapItemsAt(qsizetype(c.intArg(0)), qsizetype(c.intArg(1)));
    });
    strs.method(QStringLiteral("procedure Move(CurIndex, NewIndex: Integer)"), [](NativeCall &c) {
        auto &l = c.self<L>();
        l.checkIndex(c.intArg(0));
        l.checkIndex(c.intArg(1));
        l.items.move(qsizetype(c.intArg(0)), qsizetype(c.intArg(1)));
    });
    strs.method(QStringLiteral("procedure AddStrings(Strings: TStrings)"), [](NativeCall &c) {
        auto &l = c.self<L>();
        if (auto *o = c.objArg<L>(0)) {
            // The list grows once, beside its old cells (a list added to
            // itself doubles): the ceiling is asked for both first.
            const QStringList copy = o->items;
            const int64_t grown = int64_t(l.items.size()) + copy.size();
            reserveScriptMemory(2 * grown * int64_t(sizeof(QString)));
            if (!l.sorted) l.items.reserve(qsizetype(grown));
            WorkMeter meter;
            for (const QString &s : copy) {
                meter.add(1);
                l.add(s);
            }
        }
    });
    strs.method(QStringLiteral("procedure Assign(Source: TPersistent)"), [](NativeCall &c) {
        auto &l = c.self<L>();
        auto *o = c.objArg<L>(0);
        l.items = o ? o->items : QStringList();
    });
    strs.method(QStringLiteral("procedure BeginUpdate"), [](NativeCall &) {});
    strs.method(QStringLiteral("procedure EndUpdate"), [](NativeCall &) {});
    strs.method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [](NativeCall &c) { c.self<L>().setText(readFileText(c.strArg(0))); });
    strs.method(QStringLiteral("procedure SaveToFile(const FileName: String)"), [](NativeCall &c) { writeFileText(c, c.strArg(0), c.self<L>().text()); });
    strs.property(QStringLiteral("property Count: Integer read"), [](NativeCall &c) { c.setResult(int64_t(c.self<L>().items.size())); });
    strs.property(QStringLiteral("property Strings[Index: Integer]: String read write; default"),
                  [](NativeCall &c) { c.setResult(c.self<L>().items[qsizetype(listIndex(c, 0))]); },
                  [](NativeCall &c) {
                      auto &l = c.self<L>();
                      if (l.sorted) throw NativeError(QStringLiteral("Operation not allowed on sorted list"));
                      l.items[qsizetype(listIndex(c, 0))] = c.strArg(1);
                  });
    strs.property(QStringLiteral("property Text: String read write"),
                  [](NativeCall &c) { c.setResult(c.self<L>().text()); },
                  [](NativeCall &c) { c.self<L>().setText(c.strArg(0)); });
    strs.property(QStringLiteral("property CommaText: String read write"),
                  [](NativeCall &c) {
                      auto &l = c.self<L>();
                      bool strict = l.strictDelimiter;
                      l.strictDelimiter = false;
                      QString r = l.delimitedText(u',');
                      l.strictDelimiter = strict;
                      c.setResult(r);
                  },
                  [](NativeCall &c) {
                      auto &l = c.self<L>();
                      bool strict = l.strictDelimiter;
                      l.strictDelimiter = false;
                      l.setDelimitedText(c.strArg(0), u',', true);
                      l.strictDelimiter = strict;
                  });
    strs.property(QStringLiteral("property DelimitedText: String read write"),
                  [](NativeCall &c) { c.setResult(c.self<L>().delimitedText(c.self<L>().delimiter)); },
                  [](NativeCall &c) { c.self<L>().setDelimitedText(c.strArg(0), c.self<L>().delimiter, false); });
    strs.property(QStringLiteral("property Delimiter: Char read write"),
                  [](NativeCall &c) { c.result = Value::character(c.self<L>().delimiter.unicode()); },
                  [](NativeCall &c) { c.self<L>().delimiter = QChar(char16_t(c.intArg(0))); });
    strs.property(QStringLiteral("property QuoteChar: Char read write"),
                  [](NativeCall &c) { c.result = Value::character(c.self<L>().quoteChar.unicode()); },
                  [](NativeCall &c) { c.self<L>().quoteChar = QChar(char16_t(c.intArg(0))); });
    strs.property(QStringLiteral("property NameValueSeparator: Char read write"),
                  [](NativeCall &c) { c.result = Value::character(c.self<L>().nameValueSeparator.unicode()); },
                  [](NativeCall &c) { c.self<L>().nameValueSeparator = QChar(char16_t(c.intArg(0))); });
    strs.property(QStringLiteral("property StrictDelimiter: Boolean read write"),
                  [](NativeCall &c) { c.setResult(c.self<L>().strictDelimiter); },
                  [](NativeCall &c) { c.self<L>().strictDelimiter = c.boolArg(0); });
    strs.property(QStringLiteral("property Names[Index: Integer]: String read"),
                  [](NativeCall &c) { c.setResult(c.self<L>().name(int(listIndex(c, 0)))); });
    strs.property(QStringLiteral("property Values[const Name: String]: String read write"),
                  [](NativeCall &c) { c.setResult(c.self<L>().value(c.strArg(0))); },
                  [](NativeCall &c) { c.self<L>().setValue(c.strArg(0), c.strArg(1)); });
    strs.property(QStringLiteral("property ValueFromIndex[Index: Integer]: String read"),
                  [](NativeCall &c) {
                      auto &l = c.self<L>();
                      const QString &s = l.items[qsizetype(listIndex(c, 0))];
                      int p = int(s.indexOf(l.nameValueSeparator));
                      c.setResult(p < 0 ? QString() : s.mid(p + 1));
                  });

    auto sl = env.addClass(QStringLiteral("TStringList"), QStringLiteral("TStrings"));
    sl.method(QStringLiteral("constructor Create"), [](NativeCall &c) { c.construct(std::make_shared<L>()); });
    sl.method(QStringLiteral("procedure Sort"), [](NativeCall &c) { c.self<L>().sort(); });
    sl.method(QStringLiteral("function Find(const S: String; var Index: Integer): Boolean"), [](NativeCall &c) {
        auto &l = c.self<L>();
        int i = l.indexOf(c.strArg(0));
        c.arg(1) = Value::integer(i < 0 ? 0 : i);
        c.setResult(i >= 0);
    });
    sl.property(QStringLiteral("property Sorted: Boolean read write"),
                [](NativeCall &c) { c.setResult(c.self<L>().sorted); },
                [](NativeCall &c) {
                    auto &l = c.self<L>();
                    bool v = c.boolArg(0);
                    if (v && !l.sorted) l.sort();
                    l.sorted = v;
                });
    sl.property(QStringLiteral("property CaseSensitive: Boolean read write"),
                [](NativeCall &c) { c.setResult(c.self<L>().caseSensitive); },
                [](NativeCall &c) {
                    auto &l = c.self<L>();
                    l.caseSensitive = c.boolArg(0);
                    if (l.sorted) l.sort();
                });
    sl.property(QStringLiteral("property Duplicates: TDuplicates read write"),
                [](NativeCall &c) { c.setResult(int64_t(c.self<L>().duplicates)); },
                [](NativeCall &c) { c.self<L>().duplicates = int(c.intArg(0)); });

    // streams
    using S = StreamObject;
    auto st = env.addClass(QStringLiteral("TStream"), QStringLiteral("TObject"));
    st.property(QStringLiteral("property Position: Int64 read write"),
                [](NativeCall &c) { c.setResult(c.self<S>().position); },
                [](NativeCall &c) { auto &s = c.self<S>(); s.position = std::clamp<int64_t>(c.intArg(0), 0, s.data.size()); });
    st.property(QStringLiteral("property Size: Int64 read write"),
                [](NativeCall &c) { c.setResult(int64_t(c.self<S>().data.size())); },
                [](NativeCall &c) {
                    auto &s = c.self<S>();
                    int64_t n = c.intArg(0);
                    if (n < 0 || n > kMaxStreamBytes) throw NativeError(QStringLiteral("Invalid stream size"));
                    if (n > s.data.size()) reserveScriptMemory(n);
                    s.data.resize(qsizetype(n));
                    s.position = std::min<int64_t>(s.position, n);
                    s.dirty = true;
                });
    st.method(QStringLiteral("function Seek(Offset: Int64; Origin: Integer): Int64"), [](NativeCall &c) {
        auto &s = c.self<S>();
        int64_t base = c.intArg(1) == 1 ? s.position : c.intArg(1) == 2 ? int64_t(s.data.size()) : 0;
        const int64_t offset = std::clamp<int64_t>(c.intArg(0), -(int64_t(1) << 40), int64_t(1) << 40);
        s.position = std::clamp<int64_t>(base + offset, 0, s.data.size());
        c.setResult(s.position);
    });
    st.method(QStringLiteral("function ReadString(Count: Integer): String"), [](NativeCall &c) {
        c.setResult(readUtf8(c.self<S>(), c.intArg(0)));
    });
    st.method(QStringLiteral("procedure WriteString(const S: String)"), [](NativeCall &c) {
        auto &s = c.self<S>();
        const QString text = c.strArg(0);
        reserveScriptMemory(int64_t(text.size()) * 3);
        const QByteArray b = text.toUtf8();
        writeBytes(s, b.constData(), b.size());
    });
    // Buffer methods: a string buffer holds one byte per character.
    auto readInto = [](NativeCall &c) -> int64_t {
        auto &s = c.self<S>();
        const int64_t n = std::clamp<int64_t>(c.intArg(1), 0, s.data.size() - s.position);
        reserveText(n);
        const QString bytes = QString::fromLatin1(s.data.mid(qsizetype(s.position), qsizetype(n)));
        s.position += n;
        QString buffer = c.strArg(0);
        if (buffer.size() > bytes.size()) buffer.replace(0, bytes.size(), bytes);
        else buffer = bytes;
        c.arg(0) = Value::string(buffer);
        return n;
    };
    auto writeFrom = [](NativeCall &c) -> int64_t {
        auto &s = c.self<S>();
        const QString buffer = c.strArg(0);
        const int64_t n = std::clamp<int64_t>(c.intArg(1), 0, buffer.size());
        makeRoom(s, n);
        const QByteArray b = buffer.left(qsizetype(n)).toLatin1();
        writeBytes(s, b.constData(), b.size());
        return n;
    };
    st.method(QStringLiteral("function Read(var Buffer: String; Count: Longint): Longint"),
              [readInto](NativeCall &c) { c.setResult(readInto(c)); });
    st.method(QStringLiteral("function Write(const Buffer: String; Count: Longint): Longint"),
              [writeFrom](NativeCall &c) { c.setResult(writeFrom(c)); });
    st.method(QStringLiteral("procedure ReadBuffer(var Buffer: String; Count: Longint)"), [readInto](NativeCall &c) {
        if (readInto(c) != c.intArg(1)) throw NativeError(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
    });
    st.method(QStringLiteral("procedure WriteBuffer(const Buffer: String; Count: Longint)"), [writeFrom](NativeCall &c) {
        if (writeFrom(c) != c.intArg(1)) throw NativeError(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    });
    st.method(QStringLiteral("function CopyFrom(Source: TStream; Count: Int64): Int64"), [](NativeCall &c) {
        auto &s = c.self<S>();
        auto *src = c.objArg<S>(0);
        if (!src) throw NativeError(QStringLiteral("Access to a nil object"));
        int64_t n = c.intArg(1);
        if (n == 0) { src->position = 0; n = src->data.size(); }
        n = std::clamp<int64_t>(n, 0, src->data.size() - src->position);
        const int64_t from = src->position;
        src->position += n;
        if (src == &s) {
            // Copied into itself: the bytes are taken apart first, as the
            // buffer they come from may move when it grows.
            makeRoom(s, n);
            reserveScriptMemory(n);
            const QByteArray b = s.data.mid(qsizetype(from), qsizetype(n));
            writeBytes(s, b.constData(), n);
        } else {
            writeBytes(s, src->data.constData() + from, n);
        }
        c.setResult(n);
    });
    auto ms = env.addClass(QStringLiteral("TMemoryStream"), QStringLiteral("TStream"));
    ms.method(QStringLiteral("constructor Create"), [](NativeCall &c) { c.construct(std::make_shared<S>(QStringLiteral("TMemoryStream"))); });
    ms.method(QStringLiteral("procedure Clear"), [](NativeCall &c) { auto &s = c.self<S>(); s.data.clear(); s.position = 0; });
    ms.method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [](NativeCall &c) {
        QByteArray data = readScriptFile(c.strArg(0));
        auto &s = c.self<S>();
        s.data = std::move(data);
        s.position = 0;
    });
    ms.method(QStringLiteral("procedure SaveToFile(const FileName: String)"), [](NativeCall &c) {
        writeFile(c, c.strArg(0), c.self<S>().data);
    });
    auto ss = env.addClass(QStringLiteral("TStringStream"), QStringLiteral("TStream"));
    ss.method(QStringLiteral("constructor Create(const AString: String)"), [](NativeCall &c) {
        auto s = std::make_shared<S>(QStringLiteral("TStringStream"));
        const QString text = c.strArg(0);
        reserveScriptMemory(int64_t(text.size()) * 3);
        s->data = text.toUtf8();
        c.construct(s);
    });
    ss.property(QStringLiteral("property DataString: String read"), [](NativeCall &c) {
        auto &s = c.self<S>();
        const int64_t at = s.position;
        s.position = 0;
        const QString text = readUtf8(s, s.data.size());
        s.position = at;
        c.setResult(text);
    });
    auto fs = env.addClass(QStringLiteral("TFileStream"), QStringLiteral("TStream"));
    fs.method(QStringLiteral("constructor Create(const FileName: String; Mode: Integer)"), [](NativeCall &c) {
        auto s = std::make_shared<S>(QStringLiteral("TFileStream"));
        const QString name = c.strArg(0);
        const int64_t mode = c.intArg(1);
        const bool writes = (mode & 3) != 0 || (mode & 0xFF00) == 0xFF00;
        // Created (emptied) at once; written when the stream is freed.
        if ((mode & 0xFF00) == 0xFF00) writeFile(c, name, QByteArray());
        else if (writes && c.core().writesConfined.load(std::memory_order_relaxed) && !insideFolders(name, confinedWrites().folders))
            throw refusedWrite(name);
        if ((mode & 0xFF00) != 0xFF00) s->data = readScriptFile(name);
        if (writes) {
            s->fileName = name;
            s->confined = c.core().writesConfined.load(std::memory_order_relaxed);
        }
        c.construct(s);
    });

    strs.method(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [](NativeCall &c) {
        auto *s = c.objArg<S>(0);
        if (!s) throw NativeError(QStringLiteral("Access to a nil object"));
        c.self<L>().setText(readUtf8(*s, s->data.size() - s->position));
    });
    strs.method(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [](NativeCall &c) {
        auto *s = c.objArg<S>(0);
        if (!s) throw NativeError(QStringLiteral("Access to a nil object"));
        const QString text = c.self<L>().text();
        reserveScriptMemory(int64_t(text.size()) * 3);
        const QByteArray b = text.toUtf8();
        writeBytes(*s, b.constData(), b.size());
    });
}

} // namespace borvik::script
