#include "script/StdClasses.h"

#include "platform/BoundedRead.h"
#include "script/Executor.h"
#include "script/Runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <mutex>
#include <algorithm>
#include <numeric>

namespace borvik::script {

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
    for (int i = 0; i < int(items.size()); ++i)
        if (compare(items[i], s) == 0) return i;
    return -1;
}

namespace {

// QString's own order (UTF-16 code units), inline for the short texts
// lists mostly hold.
bool codeUnitsLess(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const char16_t *p = reinterpret_cast<const char16_t *>(a.constData());
    const char16_t *q = reinterpret_cast<const char16_t *>(b.constData());
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] != q[i]) return p[i] < q[i];
    return a.size() < b.size();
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
    // comparison. The positions are sorted, not the texts: moving one is
    // far cheaper, and the stable sort keeps equal keys in their order.
    std::vector<QString> folded;
    if (!caseSensitive) {
        folded.reserve(size_t(items.size()));
        for (const QString &s : std::as_const(items)) folded.push_back(foldedKey(s));
    }
    const QString *keys = caseSensitive ? items.constData() : folded.data();
    std::vector<qsizetype> order(size_t(items.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [keys](qsizetype a, qsizetype b) { return codeUnitsLess(keys[a], keys[b]); });
    QStringList sorted;
    sorted.reserve(items.size());
    for (const qsizetype i : order) sorted.append(std::move(items[i]));
    items = std::move(sorted);
}

QString StringListObject::text() const
{
    QString r;
    for (const QString &s : items) {
        r += s;
        r += QLatin1String("\r\n");
    }
    return r;
}

void StringListObject::setText(const QString &t)
{
    items.clear();
    int start = 0;
    const int n = int(t.size());
    for (int i = 0; i < n; ++i) {
        if (t[i] == u'\r' || t[i] == u'\n') {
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
    QStringList parts;
    for (const QString &s : items) {
        bool quote = s.isEmpty() ? false : s.contains(delim) || s.contains(quoteChar) || (!strictDelimiter && (s.contains(u' ') || s.contains(u'\t')));
        if (quote) {
            QString q = s;
            q.replace(quoteChar, QString(quoteChar) + quoteChar);
            parts << QString(quoteChar) + q + quoteChar;
        } else {
            parts << s;
        }
    }
    if (items.size() == 1 && items[0].isEmpty()) return QString(quoteChar) + quoteChar;
    return parts.join(delim);
}

void StringListObject::setDelimitedText(const QString &t, QChar delim, bool)
{
    items.clear();
    const int n = int(t.size());
    int i = 0;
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
    for (int i = 0; i < int(items.size()); ++i) {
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

StreamObject::~StreamObject() { flush(); }

bool StreamObject::flush()
{
    if (fileName.isEmpty() || !dirty) return true;
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    bool ok = f.write(data) == data.size();
    dirty = !ok;
    return ok;
}

namespace {

QString readFileText(const QString &fileName)
{
    QFile f(fileName);
    QByteArray b;
    const borvik::TReadResult r = borvik::ReadWholeFile(f, b);
    if (r == borvik::TReadResult::CannotOpen) throw NativeError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()), QStringLiteral("EFOpenError"));
    if (r == borvik::TReadResult::TooLarge) throw NativeError(borvik::FileTooLargeText(fileName), QStringLiteral("EFOpenError"));
    if (b.startsWith("\xEF\xBB\xBF")) b.remove(0, 3);
    return QString::fromUtf8(b);
}

// A file a script is about to create or write: refused for a confined
// script outside its folders.
void checkWrite(NativeCall &c, const QString &fileName)
{
    if (!c.core().writesConfined.load(std::memory_order_relaxed)) return;
    const ConfinedWrites writes = confinedWrites();
    if (insideFolders(fileName, writes.folders)) return;
    throw NativeError(writes.refusal ? writes.refusal(fileName) : QStringLiteral("Writing \"%1\" is not allowed").arg(fileName),
                      QStringLiteral("EFCreateError"));
}

void writeFileText(NativeCall &c, const QString &fileName, const QString &text)
{
    checkWrite(c, fileName);
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw NativeError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    QByteArray b = text.toUtf8();
    if (f.write(b) != b.size()) throw NativeError(QStringLiteral("Cannot write file \"%1\"").arg(fileName));
}

int64_t listIndex(NativeCall &c, int arg)
{
    auto &l = c.self<StringListObject>();
    int64_t i = c.intArg(arg);
    l.checkIndex(i);
    return i;
}

} // namespace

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
    comp.method(QStringLiteral("constructor Create(AOwner: TComponent)"),
                [](NativeCall &c) { c.construct(std::make_shared<ComponentObject>()); });
    comp.property(QStringLiteral("property Name: String read write"),
                  [](NativeCall &c) { c.setResult(c.self<ComponentObject>().name); },
                  [](NativeCall &c) { c.self<ComponentObject>().name = c.strArg(0); });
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
            QStringList copy = o->items;
            for (const QString &s : copy) l.add(s);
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
                    if (n < 0 || n > (int64_t(1) << 30)) throw NativeError(QStringLiteral("Invalid stream size"));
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
        auto &s = c.self<S>();
        int64_t n = std::clamp<int64_t>(c.intArg(0), 0, s.data.size() - s.position);
        c.setResult(QString::fromUtf8(s.data.mid(qsizetype(s.position), qsizetype(n))));
        s.position += n;
    });
    st.method(QStringLiteral("procedure WriteString(const S: String)"), [](NativeCall &c) {
        auto &s = c.self<S>();
        QByteArray b = c.strArg(0).toUtf8();
        if (s.position + b.size() > s.data.size()) s.data.resize(qsizetype(s.position + b.size()));
        std::copy(b.begin(), b.end(), s.data.begin() + s.position);
        s.position += b.size();
        s.dirty = true;
    });
    // Buffer methods: a string buffer holds one byte per character.
    auto readInto = [](NativeCall &c) -> int64_t {
        auto &s = c.self<S>();
        const int64_t n = std::clamp<int64_t>(c.intArg(1), 0, s.data.size() - s.position);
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
        if (s.position + n > (int64_t(1) << 30)) throw NativeError(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
        const QByteArray b = buffer.left(qsizetype(n)).toLatin1();
        if (s.position + b.size() > s.data.size()) s.data.resize(qsizetype(s.position + b.size()));
        std::copy(b.begin(), b.end(), s.data.begin() + s.position);
        s.position += b.size();
        s.dirty = true;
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
        QByteArray b = src->data.mid(qsizetype(src->position), qsizetype(n));
        src->position += n;
        if (s.position + b.size() > s.data.size()) s.data.resize(qsizetype(s.position + b.size()));
        std::copy(b.begin(), b.end(), s.data.begin() + s.position);
        s.position += b.size();
        s.dirty = true;
        c.setResult(n);
    });
    auto ms = env.addClass(QStringLiteral("TMemoryStream"), QStringLiteral("TStream"));
    ms.method(QStringLiteral("constructor Create"), [](NativeCall &c) { c.construct(std::make_shared<S>(QStringLiteral("TMemoryStream"))); });
    ms.method(QStringLiteral("procedure Clear"), [](NativeCall &c) { auto &s = c.self<S>(); s.data.clear(); s.position = 0; });
    ms.method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), [](NativeCall &c) {
        QFile f(c.strArg(0));
        QByteArray data;
        const borvik::TReadResult r = borvik::ReadWholeFile(f, data);
        if (r == borvik::TReadResult::CannotOpen) throw NativeError(QStringLiteral("Cannot open file \"%1\". %2").arg(c.strArg(0), f.errorString()));
        if (r == borvik::TReadResult::TooLarge) throw NativeError(borvik::FileTooLargeText(c.strArg(0)));
        auto &s = c.self<S>();
        s.data = data;
        s.position = 0;
    });
    ms.method(QStringLiteral("procedure SaveToFile(const FileName: String)"), [](NativeCall &c) {
        checkWrite(c, c.strArg(0));
        QFile f(c.strArg(0));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(c.self<S>().data) != c.self<S>().data.size())
            throw NativeError(QStringLiteral("Cannot create file \"%1\". %2").arg(c.strArg(0), f.errorString()));
    });
    auto ss = env.addClass(QStringLiteral("TStringStream"), QStringLiteral("TStream"));
    ss.method(QStringLiteral("constructor Create(const AString: String)"), [](NativeCall &c) {
        auto s = std::make_shared<S>(QStringLiteral("TStringStream"));
        s->data = c.strArg(0).toUtf8();
        c.construct(s);
    });
    ss.property(QStringLiteral("property DataString: String read"), [](NativeCall &c) { c.setResult(QString::fromUtf8(c.self<S>().data)); });
    auto fs = env.addClass(QStringLiteral("TFileStream"), QStringLiteral("TStream"));
    fs.method(QStringLiteral("constructor Create(const FileName: String; Mode: Integer)"), [](NativeCall &c) {
        auto s = std::make_shared<S>(QStringLiteral("TFileStream"));
        const QString name = c.strArg(0);
        const int64_t mode = c.intArg(1);
        QFile f(name);
        if ((mode & 3) != 0 || (mode & 0xFF00) == 0xFF00) checkWrite(c, name);
        if ((mode & 0xFF00) == 0xFF00) {
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw NativeError(QStringLiteral("Cannot create file \"%1\". %2").arg(name, f.errorString()));
        } else {
            const borvik::TReadResult r = borvik::ReadWholeFile(f, s->data);
            if (r == borvik::TReadResult::CannotOpen) throw NativeError(QStringLiteral("Cannot open file \"%1\". %2").arg(name, f.errorString()));
            if (r == borvik::TReadResult::TooLarge) throw NativeError(borvik::FileTooLargeText(name));
        }
        if ((mode & 3) != 0 || (mode & 0xFF00) == 0xFF00) s->fileName = name;
        c.construct(s);
    });

    strs.method(QStringLiteral("procedure LoadFromStream(Stream: TStream)"), [](NativeCall &c) {
        auto *s = c.objArg<S>(0);
        if (!s) throw NativeError(QStringLiteral("Access to a nil object"));
        c.self<L>().setText(QString::fromUtf8(s->data.mid(qsizetype(s->position))));
        s->position = s->data.size();
    });
    strs.method(QStringLiteral("procedure SaveToStream(Stream: TStream)"), [](NativeCall &c) {
        auto *s = c.objArg<S>(0);
        if (!s) throw NativeError(QStringLiteral("Access to a nil object"));
        QByteArray b = c.self<L>().text().toUtf8();
        if (s->position + b.size() > s->data.size()) s->data.resize(qsizetype(s->position + b.size()));
        std::copy(b.begin(), b.end(), s->data.begin() + s->position);
        s->position += b.size();
        s->dirty = true;
    });
}

} // namespace borvik::script
