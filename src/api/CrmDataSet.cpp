/*
 * Loads SQL results from the CRM server into a cursor-style data set and reads them back as typed
 * fields. Query fetches a reply through either the current request scope's session or CrmApi.
 * ParseReply or JSonParse hands the reply to TCrmRowParser, which fills the set's column names,
 * per-row cell array and arena, and Finish then resets the cursor. Cells hold only an offset, a
 * length, a kind and an arena flag, so every read (TCrmDataField, AsStringView, RowViews,
 * IntegerOfCell) goes back to the reply kept in FJsonBytes or FJsonData, and that reply must
 * outlive the cells. First, Step and Next move FRowPosition, and each accessor finds the current
 * row through CellOf. ExecSQL is separate: it reads a status object with QJsonDocument and leaves
 * the rows untouched.
 */
#include "api/CrmDataSet.h"
#include "api/OffGuiThread.h"
#include "platform/HandOver.h"

#include "api/ApiRequest.h"
#include "api/ApiRoutines.h"
#include "api/Cp1250.h"
#include "api/CrmApi.h"
#include "api/CrmSession.h"
#include "api/HttpClient.h"
#include "platform/Limits.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Maps a header column's type name to a field type; "blob" is read as a string. Header passes an
// empty name when a column has no "type" key, and that name, like any other unlisted one, gives
// dftUnknown.
TCrmDataFieldType CrmFieldTypeFromName(const QString& typeName)
{
    if (typeName == QLatin1String("string") || typeName == QLatin1String("blob"))
        return dftString;
    if (typeName == QLatin1String("int"))
        return dftInteger;
    if (typeName == QLatin1String("real"))
        return dftFloat;
    if (typeName == QLatin1String("date"))
        return dftDate;
    if (typeName == QLatin1String("datetime"))
        return dftDateTime;
    return dftUnknown;
}

// ---------------------------------------------------------------------------
// Parser of row-set replies. It reads the reply in place, either the bytes as
// they came over the wire (UTF-8 after its byte-order mark, or windows-1250)
// or a UTF-16 text: a value without escapes is kept as a span of the reply
// and decoded only when read; a string with escapes (or raw line breaks,
// which the reply's line rule rewrites) is decoded once into the set's arena.
// Rows are stored as one cell per header column (keys mapped to columns once
// per key, usually by header order); keys the header does not list are kept
// as extra cells of their row. Any syntax error makes the whole reply
// unreadable, so a truncated reply never shows half its rows.
// ---------------------------------------------------------------------------

template <class Ch>
class TCrmRowParser {
public:
    using Cell = TCrmDataSet::Cell;
    using Kind = TCrmDataSet::CellKind;

    // FBase is the origin of every cell offset. In bytes, ParseReply passes the first byte after
    // the UTF-8 mark, the same pointer it stores in FByteBase, so ByteView finds the spans again.
    TCrmRowParser(TCrmDataSet& ds, const Ch* begin, const Ch* end)
        : FDs(ds), FBase(begin), FEnd(end), FP(begin)
    {
    }

    bool Run();

private:
    // Chooses at compile time between the byte paths (decoding, line-break rewriting, SSE2 byte
    // scan) and the UTF-16 paths.
    static constexpr bool kBytes = sizeof(Ch) == 1;
    // Depth counts nesting from the reply object: top-level values are read at depth 1, row values
    // at 2, and SkipComposite refuses to enter a level at or beyond this limit.
    static constexpr int kMaxDepth = borvik::limits::RowSetDepth;
    // A span or decoded string longer than this fails the whole reply, because a cell's length
    // field must describe it exactly.
    static constexpr std::uint32_t kMaxLength = std::uint32_t(borvik::limits::RowSetValueChars);

    // Bytes go through unsigned char, so 0x80–0xFF become units 0x0080–0x00FF rather than
    // sign-extended values; only ASCII comparisons rely on this.
    static char16_t U(Ch c)
    {
        if constexpr (kBytes)
            return char16_t(static_cast<unsigned char>(c));
        else
            return c;
    }
    // Only the four whitespace characters JSON allows; anything else stops the skip.
    void Ws()
    {
        while (FP < FEnd && (*FP == Ch(' ') || *FP == Ch('\n') || *FP == Ch('\r') || *FP == Ch('\t')))
            ++FP;
    }
    // Consumes c only on a match; on a mismatch FP stays after the skipped whitespace, so the
    // caller can try another character.
    bool Expect(char c)
    {
        Ws();
        if (FP < FEnd && *FP == Ch(c)) {
            ++FP;
            return true;
        }
        return false;
    }
    // Like Expect but leaves FP on the character, for String, which wants to start on the opening
    // quote.
    bool Peek(char c)
    {
        Ws();
        return FP < FEnd && *FP == Ch(c);
    }
    std::uint32_t Pos(const Ch* p) const { return std::uint32_t(p - FBase); }
    // Points the cell at [begin, end) of the reply; false when the span is
    // longer than a cell can describe.
    bool InPlace(Cell& out, const Ch* begin, const Ch* end, Kind kind) const
    {
        // The check comes before the narrowing stores below, so a span is never stored with a
        // truncated length.
        if (std::uint32_t(end - begin) > kMaxLength)
            return false;
        out.Offset = Pos(begin);
        out.Length = std::uint32_t(end - begin);
        out.InArena = 0;
        out.Kind = std::uint32_t(kind);
        return true;
    }
    // Appends reply characters to the arena, decoded.
    void AppendRun(QString& arena, const Ch* begin, const Ch* end) const
    {
        // In bytes, AppendDecoded picks UTF-8 or windows-1250 from the set's text kind.
        if constexpr (kBytes)
            FDs.AppendDecoded(arena, QByteArrayView(begin, end - begin));
        else
            arena.append(QStringView(begin, end - begin));
    }
    // The place of the first quote, backslash or (bytes) line break from p.
    const Ch* ScanString(const Ch* p) const;

    bool String(Cell& out);
    bool Number(Cell& out);
    bool Literal(const char* word, int len, Kind kind, Cell& out);
    bool Value(Cell& out, int depth);
    bool SkipComposite(int depth);
    bool Header(const Ch* begin, const Ch* end);
    bool Data();
    bool Row(std::uint32_t row);
    int ColumnOf(const Cell& key, int& hint) const;

    // The parser writes the set's private members (cells, arena, columns) directly. Run must be
    // the only writer while it works.
    TCrmDataSet& FDs;
    // Per column: its name can be matched against the reply's characters as
    // they stand (no quote or backslash; in bytes, ASCII only).
    std::vector<bool> FPlainName;
    // A key being looked up, decoded from bytes: one buffer for all keys.
    mutable QString FKeyScratch;
    // FEnd is narrowed for a while by Header and restored afterwards; FP is the read position that
    // every helper advances.
    const Ch* FBase;
    const Ch* FEnd;
    const Ch* FP;
};

template <class Ch>
const Ch* TCrmRowParser<Ch>::ScanString(const Ch* p) const
{
#if defined(__SSE2__)
    // SSE2 scan of 16 bytes at a time. Each matching byte sets one bit of the movemask, and the
    // lowest set bit gives the first stop character in the block.
    if constexpr (kBytes) {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i slash = _mm_set1_epi8('\\');
        const __m128i cr = _mm_set1_epi8('\r');
        const __m128i lf = _mm_set1_epi8('\n');
        // Only full blocks are loaded, so the unaligned load never reads past FEnd; the scalar
        // loop below finishes the tail.
        while (FEnd - p >= 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const int mask = _mm_movemask_epi8(_mm_or_si128(
                _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, slash)),
                _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf))));
            if (mask)
                return p + __builtin_ctz(unsigned(mask));
            p += 16;
        }
    } else {
        // UTF-16 text stops only on a quote or backslash: raw line breaks are rewritten only in
        // the byte form.
        const __m128i quote = _mm_set1_epi16(u'"');
        const __m128i slash = _mm_set1_epi16(u'\\');
        while (FEnd - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // A 16-bit compare sets both bytes of a matching unit, so each unit gives two mask
            // bits. With a quote in unit 3, bits 6 and 7 are set, ctz is 6, and 6 / 2 gives unit
            // 3.
            const int mask = _mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, slash)));
            if (mask)
                return p + __builtin_ctz(unsigned(mask)) / 2;
            p += 8;
        }
    }
#endif
    // Scalar tail, and the whole scan on builds without SSE2.
    while (p < FEnd && *p != Ch('"') && *p != Ch('\\') && (!kBytes || (*p != Ch('\r') && *p != Ch('\n'))))
        ++p;
    return p;
}

template <class Ch>
bool TCrmRowParser<Ch>::String(Cell& out)
{
    // FP is on the opening quote.
    ++FP;
    const Ch* start = FP;
    const Ch* p = ScanString(FP);
    // The reply ended inside the string: an unterminated string fails the reply.
    if (p >= FEnd)
        return false;
    // Fast path: no escape and no raw line break, so the cell points at the reply and is decoded
    // only when read.
    if (*p == Ch('"')) {
        if (!InPlace(out, start, p, Kind::String))
            return false;
        FP = p + 1;
        return true;
    }
    // Escapes (or raw line breaks in bytes): decode the whole string into
    // the arena.
    QString& arena = FDs.FArena;
    // The string's place in the arena, kept before any text is appended, so the cell can point at
    // it afterwards.
    const qsizetype arenaStart = arena.size();
    // Copies the plain run that came before the first escape or line break.
    AppendRun(arena, start, p);
    while (true) {
        if (p >= FEnd)
            return false;
        const Ch c = *p;
        if (c == Ch('"'))
            break;
        // A CR LF pair, a lone CR and a lone LF each become one CR LF. Raw bytes a, LF, b
        // therefore store "a\r\nb", four units.
        if (kBytes && (c == Ch('\r') || c == Ch('\n'))) {
            // The text form of a reply has every line break as CR LF.
            if (c == Ch('\r') && FEnd - p >= 2 && p[1] == Ch('\n'))
                ++p;
            ++p;
            arena.append(QStringLiteral("\r\n"));
            continue;
        }
        // A plain run after an escape: scan ahead to the next stop character and copy the run in
        // one step.
        if (c != Ch('\\')) {
            const Ch* run = p;
            p = ScanString(p);
            AppendRun(arena, run, p);
            continue;
        }
        // A backslash as the last character has no escape letter, so the reply fails.
        if (FEnd - p < 2)
            return false;
        const char16_t e = U(p[1]);
        p += 2;
        switch (e) {
        case u'"': arena.append(QChar(u'"')); break;
        case u'\\': arena.append(QChar(u'\\')); break;
        case u'/': arena.append(QChar(u'/')); break;
        case u'b': arena.append(QChar(u'\b')); break;
        case u'f': arena.append(QChar(u'\f')); break;
        case u'n': arena.append(QChar(u'\n')); break;
        case u'r': arena.append(QChar(u'\r')); break;
        case u't': arena.append(QChar(u'\t')); break;
        // Exactly four hex digits of either case, shifted in one at a time: "00e9" builds 0x0,
        // 0x00, 0x00e, then 0x00e9. Any other character fails the reply.
        case u'u': {
            if (FEnd - p < 4)
                return false;
            char16_t v = 0;
            for (int i = 0; i < 4; ++i) {
                const char16_t h = U(p[i]);
                v = char16_t(v << 4);
                if (h >= u'0' && h <= u'9')
                    v = char16_t(v | (h - u'0'));
                else if (h >= u'a' && h <= u'f')
                    v = char16_t(v | (h - u'a' + 10));
                else if (h >= u'A' && h <= u'F')
                    v = char16_t(v | (h - u'A' + 10));
                else
                    return false;
            }
            // UTF-16 units go straight into the UTF-16 text; a pair of
            // escapes forms its surrogate pair by itself.
            arena.append(QChar(v));
            p += 4;
            break;
        }
        // An unknown escape letter fails the whole reply rather than keeping the character.
        default:
            return false;
        }
    }
    // Both the length and the arena offset must fit the cell's 32-bit fields.
    const qsizetype len = arena.size() - arenaStart;
    if (len > qsizetype(kMaxLength) || arenaStart > qsizetype(std::numeric_limits<std::uint32_t>::max()))
        return false;
    out.Offset = std::uint32_t(arenaStart);
    out.Length = std::uint32_t(len);
    out.InArena = 1;
    out.Kind = std::uint32_t(Kind::String);
    // Moves past the closing quote that ended the loop.
    FP = p + 1;
    return true;
}

// Checks JSON number syntax without converting: an optional minus, then either a single 0 or a run
// of digits, an optional fraction and an optional exponent. The text is kept as a span and
// converted only by IntegerOf. A leading '+' or "012" stops after the sign or the 0, so the
// caller's next Expect fails and the reply is rejected.
template <class Ch>
bool TCrmRowParser<Ch>::Number(Cell& out)
{
    const Ch* p = FP;
    auto digit = [&](const Ch* q) { return q < FEnd && *q >= Ch('0') && *q <= Ch('9'); };
    // A minus with no digit after it fails below.
    if (p < FEnd && *p == Ch('-'))
        ++p;
    if (!digit(p))
        return false;
    if (*p == Ch('0'))
        ++p;
    else
        while (digit(p))
            ++p;
    if (p < FEnd && *p == Ch('.')) {
        ++p;
        if (!digit(p))
            return false;
        while (digit(p))
            ++p;
    }
    if (p < FEnd && (*p == Ch('e') || *p == Ch('E'))) {
        ++p;
        if (p < FEnd && (*p == Ch('+') || *p == Ch('-')))
            ++p;
        if (!digit(p))
            return false;
        while (digit(p))
            ++p;
    }
    if (!InPlace(out, FP, p, Kind::Number))
        return false;
    FP = p;
    return true;
}

// Matches the word character by character without looking at what follows. "nullx" is accepted
// here, and the caller then fails on the x when it expects a comma or a closing bracket.
template <class Ch>
bool TCrmRowParser<Ch>::Literal(const char* word, int len, Kind kind, Cell& out)
{
    if (FEnd - FP < len)
        return false;
    for (int i = 0; i < len; ++i) {
        if (FP[i] != Ch(word[i]))
            return false;
    }
    InPlace(out, FP, FP + len, kind);
    FP += len;
    return true;
}

// Chooses the value's form by its first character. Any character not listed goes to Number, which
// refuses anything that is not a digit or a minus.
template <class Ch>
bool TCrmRowParser<Ch>::Value(Cell& out, int depth)
{
    Ws();
    if (FP >= FEnd)
        return false;
    switch (U(*FP)) {
    case u'"':
        return String(out);
    case u'{':
    case u'[': {
        const Ch* begin = FP;
        if (!SkipComposite(depth))
            return false;
        // A nested object or array is stored as the raw span from its opening to its closing
        // bracket, never as decoded parts.
        return InPlace(out, begin, FP, Kind::Composite);
    }
    case u't':
        return Literal("true", 4, Kind::True, out);
    case u'f':
        return Literal("false", 5, Kind::False, out);
    case u'n':
        return Literal("null", 4, Kind::Null, out);
    default:
        return Number(out);
    }
}

// Validates a nested object or array and moves past it. Strings met on the
// way may be decoded into the arena; that space is simply left unused.
template <class Ch>
bool TCrmRowParser<Ch>::SkipComposite(int depth)
{
    // Each nesting level adds one to depth, so this limit bounds recursion for deeply nested
    // input.
    if (depth >= kMaxDepth)
        return false;
    const Ch open = *FP++;
    const char close = open == Ch('{') ? '}' : ']';
    // Strings met inside are decoded only to check them. Cutting the arena back to this mark on
    // success drops that text, because the composite is kept only as a raw span.
    const qsizetype arenaMark = FDs.FArena.size();
    Cell scratch;
    // An empty object or array.
    if (Expect(close)) {
        FDs.FArena.truncate(arenaMark);
        return true;
    }
    while (true) {
        // Object members need a string key and a colon before their value; array elements are
        // values only.
        if (open == Ch('{')) {
            if (!Peek('"') || !String(scratch) || !Expect(':'))
                return false;
        }
        if (!Value(scratch, depth + 1))
            return false;
        if (Expect(','))
            continue;
        if (Expect(close))
            break;
        return false;
    }
    FDs.FArena.truncate(arenaMark);
    return true;
}

template <class Ch>
int TCrmRowParser<Ch>::ColumnOf(const Cell& key, int& hint) const
{
    // Tries the hinted column first, the one after the last match, since rows usually list keys in
    // header order. A hit returns that column's canonical cell slot and moves the hint on;
    // otherwise the full index lookup runs and the hint continues after what it found. An unknown
    // key gives -1.
    const int count = int(FDs.FColumnNames.size());
    const QStringView k = FDs.KeyText(key, FKeyScratch);
    if (hint < count && FDs.FColumnIndex.NameIs(hint, k))
        return FDs.FCanonical[size_t(hint++)];
    const int first = FDs.FColumnIndex.Find(k);
    if (first >= 0)
        hint = first + 1;
    return first;
}

template <class Ch>
bool TCrmRowParser<Ch>::Row(std::uint32_t row)
{
    // Every row gets exactly fc cells before its keys are read, so row r's cells start at r * fc.
    // Columns the row does not name keep the default cell.
    const size_t fc = FDs.FColumnNames.size();
    FDs.FCells.resize(FDs.FCells.size() + fc);
    Ws();
    if (FP >= FEnd)
        return false;
    // A non-object row is still checked and counted, and its cells stay empty.
    if (*FP != Ch('{')) {
        // A row that is not an object has no keys.
        Cell ignored;
        return Value(ignored, 1);
    }
    ++FP;
    if (Expect('}'))
        return true;
    int hint = 0;
    const std::vector<QString>& names = FDs.FColumnNames;
    while (true) {
        Cell key;
        Cell value;
        if (!Peek('"'))
            return false;
        // Fast path: the key is the expected column's name, written without
        // escapes (names holding a quote or backslash never take it).
        int col = -1;
        // The fast path compares the reply's characters with the expected column name directly,
        // without making a key cell. Requiring a quote right after the name stops a longer key
        // such as "name2" from matching "name", and FEnd - k > len keeps that read inside the
        // reply.
        if (size_t(hint) < fc && FPlainName[size_t(hint)]) {
            const QString& name = names[size_t(hint)];
            const Ch* k = FP + 1;
            const qsizetype len = name.size();
            const char16_t* n = reinterpret_cast<const char16_t*>(name.utf16());
            bool match = FEnd - k > len && k[len] == Ch('"');
            for (qsizetype i = 0; match && i < len; ++i)
                match = U(k[i]) == n[i];
            if (match) {
                // Maps the header position to its cell slot and moves the hint to the next column.
                col = FDs.FCanonical[size_t(hint++)];
                FP = k + len + 1;
            }
        }
        // Slow path: decode the key (escapes, non-ASCII bytes, out-of-order keys) and look it up.
        if (col < 0) {
            if (!String(key))
                return false;
            col = ColumnOf(key, hint);
        }
        if (!Expect(':') || !Value(value, 2))
            return false;
        if (col >= 0)
            FDs.FCells[row * fc + size_t(col)] = value; // a repeated key: the last wins
        else
            FDs.FExtras.push_back({row, key, value});
        if (Expect(','))
            continue;
        if (Expect('}'))
            return true;
        return false;
    }
}

template <class Ch>
bool TCrmRowParser<Ch>::Data()
{
    // FP is on '['.
    ++FP;
    // Recomputed on each read of the rows, because a later header may change the columns.
    FPlainName.assign(FDs.FColumnNames.size(), false);
    for (size_t i = 0; i < FDs.FColumnNames.size(); ++i) {
        const QString& n = FDs.FColumnNames[i];
        bool plain = !n.contains(u'"') && !n.contains(u'\\');
        // In bytes a non-ASCII name is excluded, because the fast path compares single bytes with
        // UTF-16 units and a multi-byte or windows-1250 character would never match.
        if (kBytes)
            for (QChar c : n)
                plain = plain && c.unicode() < 0x80;
        FPlainName[i] = plain;
    }
    std::uint32_t rows = 0;
    if (Expect(']')) {
        FDs.FRowsCount = 0;
        return true;
    }
    const Ch* firstRow = FP;
    while (true) {
        // Stops before the row counter could wrap.
        if (rows == std::numeric_limits<std::uint32_t>::max())
            return false;
        if (!Row(rows))
            return false;
        ++rows;
        if (rows == 1) {
            // Rows of one reply are alike: size the cell store from the
            // first row and the text left, instead of growing it by copies.
            const qsizetype rowChars = std::max<qsizetype>(FP - firstRow, 1);
            const size_t left = size_t(FEnd - FP);
            size_t cells = (left / size_t(rowChars) + 2) * FDs.FColumnNames.size();
            // A misleading first row never reserves more than the reply itself.
            cells = std::min(cells, left * sizeof(Ch) / sizeof(Cell));
            FDs.FCells.reserve(cells);
        }
        if (Expect(','))
            continue;
        if (Expect(']'))
            break;
        return false;
    }
    // The count is set only after the closing bracket, so a failed read never keeps a partial
    // count.
    FDs.FRowsCount = rows;
    return true;
}

template <class Ch>
bool TCrmRowParser<Ch>::Header(const Ch* begin, const Ch* end)
{
    // The span was validated by the first reading; read it again for names.
    const Ch* savedP = FP;
    const Ch* savedEnd = FEnd;
    FP = begin;
    FEnd = end;
    std::vector<QString> names;
    std::vector<TCrmDataFieldType> types;
    ++FP; // '['
    bool ok = true;
    if (!Expect(']')) {
        while (ok) {
            QString name;
            QString type;
            Ws();
            // A column entry is an object whose "name" and "type" values are read as text, and if
            // a key repeats, the last value is kept. A non-object entry still makes a column, with
            // an empty name and unknown type.
            if (FP < FEnd && *FP == Ch('{')) {
                ++FP;
                if (!Expect('}')) {
                    while (true) {
                        Cell key;
                        Cell value;
                        if (!Peek('"') || !String(key) || !Expect(':') || !Value(value, 2)) {
                            ok = false;
                            break;
                        }
                        if (FDs.KeyIs(key, u"name"))
                            name = FDs.Text(value, false);
                        else if (FDs.KeyIs(key, u"type"))
                            type = FDs.Text(value, false);
                        if (Expect(','))
                            continue;
                        if (!Expect('}'))
                            ok = false;
                        break;
                    }
                }
            } else {
                Cell ignored;
                ok = Value(ignored, 1);
            }
            if (!ok)
                break;
            names.push_back(name);
            types.push_back(CrmFieldTypeFromName(type));
            if (Expect(','))
                continue;
            ok = Expect(']');
            break;
        }
    }
    FP = savedP;
    FEnd = savedEnd;
    if (!ok)
        return false;
    // The new columns replace the old ones only after the whole header has parsed.
    FDs.FColumnNames = std::move(names);
    FDs.FColumnTypes = std::move(types);
    // Rebuilds the name index and the canonical slot map, then one field object per column, each
    // copying its name and type when it is created.
    FDs.FColumnIndex.Build(FDs.FColumnNames, FDs.FCanonical);
    FDs.FFields.clear();
    for (size_t i = 0; i < FDs.FColumnNames.size(); ++i)
        FDs.FFields.push_back(std::make_unique<TCrmDataField>(&FDs, int(i)));
    return true;
}

template <class Ch>
bool TCrmRowParser<Ch>::Run()
{
    // The reply must be one object. Its keys may come in any order, and keys other than header,
    // data and rowsCount are checked and skipped.
    if (!Expect('{'))
        return false;
    const Ch* dataBegin = nullptr;
    bool dataParsed = false;      // rows read against the header seen so far
    bool headerAfterData = false; // a header (again) after the rows: read rows again
    bool haveData = false;
    Cell rowsCount;
    if (!Expect('}')) {
        while (true) {
            Cell key;
            if (!Peek('"') || !String(key) || !Expect(':'))
                return false;
            Ws();
            // A header that comes after the rows means those rows were mapped against the old,
            // possibly empty, columns; the flag makes them be read again below.
            if (FDs.KeyIs(key, u"header")) {
                const Ch* begin = FP;
                Cell v;
                if (!Value(v, 1))
                    return false;
                if (v.Kind == std::uint32_t(Kind::Composite) && *begin == Ch('[')) {
                    if (!Header(begin, FP))
                        return false;
                } else {
                    // Not an array: no columns.
                    FDs.FColumnNames.clear();
                    FDs.FColumnTypes.clear();
                    FDs.FCanonical.clear();
                    FDs.FColumnIndex.Clear();
                    FDs.FFields.clear();
                }
                if (haveData)
                    headerAfterData = true;
            } else if (FDs.KeyIs(key, u"data")) {
                const Ch* begin = FP;
                // A repeated "data" key replaces the earlier rows, so the cells are cleared before
                // reading.
                FDs.FCells.clear();
                FDs.FExtras.clear();
                FDs.FRowsCount = 0;
                haveData = false;
                dataBegin = nullptr;
                // Data that is not an array gives no rows, and haveData stays false, so FFailed
                // ends up true although the reply parsed.
                if (FP < FEnd && *FP == Ch('[')) {
                    if (!Data())
                        return false;
                    dataBegin = begin;
                    haveData = true;
                    dataParsed = true;
                    headerAfterData = false;
                } else {
                    Cell v;
                    if (!Value(v, 1))
                        return false;
                }
            } else if (FDs.KeyIs(key, u"rowsCount")) {
                // rowsCount is kept as a cell and converted only at the end. When it is missing,
                // the default cell falls to IntegerOf's zero branch.
                if (!Value(rowsCount, 1))
                    return false;
            } else {
                Cell v;
                if (!Value(v, 1))
                    return false;
            }
            if (Expect(','))
                continue;
            if (Expect('}'))
                break;
            return false;
        }
    }
    // Anything but whitespace after the closing brace rejects the reply.
    Ws();
    if (FP != FEnd)
        return false;
    // Example: {"data":[{"a":1}],"header":[{"name":"a"}]}. The first read has no columns, so "a"
    // goes to the extras; the header then sets the flag, and the rows are read again from
    // dataBegin against the new column "a".
    if (haveData && dataParsed && headerAfterData) {
        // The columns changed after the rows were read: map the rows again.
        FDs.FCells.clear();
        FDs.FExtras.clear();
        FP = dataBegin;
        if (!Data())
            return false;
    }
    // The total from the server is kept separately from the number of rows read, and is narrowed
    // to 32 bits.
    FDs.FTotalRowsCount = quint32(FDs.IntegerOfCell(rowsCount));
    FDs.FFailed = !haveData;
    return true;
}

// ---------------------------------------------------------------------------

TCrmDataField::TCrmDataField(TCrmDataSet* dataSet, int fieldIndex)
    : FDataSet(dataSet), FIndex(fieldIndex)
{
    // An out-of-range index or a null set leaves the name and type at their defaults.
    if (dataSet && fieldIndex >= 0 && size_t(fieldIndex) < dataSet->FColumnNames.size()) {
        FName = dataSet->FColumnNames[size_t(fieldIndex)];
        FDataType = dataSet->FColumnTypes[size_t(fieldIndex)];
    }
}

QString TCrmDataField::AsString() const
{
    // CellOf gives null when the cursor is not on a row, which yields an empty string. A null cell
    // reads "(NULL)" only when FNullSupport is set.
    const TCrmDataSet::Cell* c = FDataSet->CellOf(FIndex);
    return c ? FDataSet->Text(*c, FDataSet->FNullSupport) : QString();
}

qint64 TCrmDataField::AsInteger() const
{
    const TCrmDataSet::Cell* c = FDataSet->CellOf(FIndex);
    // -1 when there is no row or column; a cell that cannot be read as a number gives
    // IntegerOfCell's 0 instead.
    if (!c)
        return -1;
    return FDataSet->IntegerOfCell(*c);
}

bool TCrmDataField::TryAsInteger(qint64& value) const
{
    const TCrmDataSet::Cell* c = FDataSet->CellOf(FIndex);
    if (!c)
        return false;
    bool inRange = true;
    const qint64 v = FDataSet->IntegerOfCell(*c, &inRange);
    // Out of range leaves value untouched and returns false, while IntegerOfCell's saturated
    // result is dropped.
    if (inRange)
        value = v;
    return inRange;
}

namespace {

// Two decimal digits at s[i], or -1.
int TwoDigits(const char16_t* s)
{
    // Unsigned subtraction wraps characters below '0' to large values, so one "< 10" check rejects
    // both sides of the digit range.
    const unsigned a = unsigned(s[0]) - u'0', b = unsigned(s[1]) - u'0';
    return a < 10 && b < 10 ? int(a * 10 + b) : -1;
}

} // namespace

// Accepts exactly "YYYY-MM-DD" (10 units) or "YYYY-MM-DD hh:mm:ss" (19 units). It writes
// "DD.MM.YYYY" plus the untouched time part into out, which needs room for 19 units, and returns
// the units written or -1.
qsizetype WriteDisplayDate(char16_t* out, QStringView text, bool withTime)
{
    // Read as ReadServerDate reads it, without a QDate per cell: a grid
    // shows hundreds of thousands of them. The calendar is Qt's proleptic
    // Gregorian one, which has no year 0.
    if (text.size() != (withTime ? 19 : 10))
        return -1;
    const char16_t* s = text.utf16();
    const int hi = TwoDigits(s), lo = TwoDigits(s + 2), m = TwoDigits(s + 5), d = TwoDigits(s + 8);
    if (hi < 0 || lo < 0 || m < 1 || m > 12 || d < 1 || s[4] != u'-' || s[7] != u'-')
        return -1;
    const int y = hi * 100 + lo;
    static constexpr unsigned char days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Example: 1900 is divisible by 100 but not by 400, so it is not a leap year and February
    // allows 28 days; 2000 allows 29.
    const bool leap = y % 4 == 0 && (y % 100 != 0 || y % 400 == 0);
    // Year 0 is refused because the calendar has none; the string "0000-..." always fails here.
    if (y == 0 || d > days[m - 1] + (m == 2 && leap))
        return -1;
    if (withTime) {
        const int h = TwoDigits(s + 11), n = TwoDigits(s + 14), sec = TwoDigits(s + 17);
        if (s[10] != u' ' || s[13] != u':' || s[16] != u':' || h < 0 || h > 23 || n < 0 || n > 59 || sec < 0
            || sec > 59)
            return -1;
    }
    // Day, month and year digits are copied as they stand, keeping their leading zeros.
    const char16_t display[10] = {s[8], s[9], u'.', s[5], s[6], u'.', s[0], s[1], s[2], s[3]};
    std::copy(display, display + 10, out);
    if (withTime)
        std::copy(s + 10, s + 19, out + 10);
    return text.size();
}

bool AppendDisplayDate(QString& out, QStringView s, bool withTime)
{
    char16_t display[19];
    // Anything longer than the stack buffer is refused before WriteDisplayDate could write past
    // it.
    const qsizetype n = s.size() <= 19 ? WriteDisplayDate(display, s, withTime) : -1;
    if (n < 0)
        return false;
    out.append(QStringView(display, n));
    return true;
}

QString TCrmDataField::AsHumanString() const
{
    const QString text = AsString();
    // Only date and datetime columns are reformatted; empty text and other types come back
    // unchanged.
    if (text.isEmpty() || (FDataType != dftDate && FDataType != dftDateTime))
        return text;
    // The server's zero datetime shows as "-". A zero date of a date column fails the month check
    // and comes back as it stands.
    if (FDataType == dftDateTime && text == QLatin1String("0000-00-00 00:00:00"))
        return QStringLiteral("-");
    QString out;
    // A date that does not parse is shown as the server sent it.
    return AppendDisplayDate(out, text, FDataType == dftDateTime) ? out : text;
}

bool TCrmDataField::IsNull() const
{
    const TCrmDataSet::Cell* c = FDataSet->CellOf(FIndex);
    // False off a row. Missing keys and non-null values are not null.
    return c && TCrmDataSet::CellKind(c->Kind) == TCrmDataSet::CellKind::Null;
}

// ---------------------------------------------------------------------------

TCrmDataSet::TCrmDataSet() : FHTTP(std::make_unique<THttpClient>()) {}

TCrmDataSet::~TCrmDataSet() = default;

// Clears everything the parser fills. The reply text, its text kind and FByteBase are set by the
// caller before this, and FFailed is left for Finish to decide.
void TCrmDataSet::Reset()
{
    FArena.clear();
    FScratch.clear();
    FScratchSpans.clear();
    // -1 matches no row, so the first AsStringView after a new reply rebuilds the byte scratch.
    FScratchRow = -1;
    FColumnNames.clear();
    FColumnTypes.clear();
    FCanonical.clear();
    FColumnIndex.Clear();
    FCells.clear();
    FExtras.clear();
    FFields.clear();
    FTotalRowsCount = 0;
    FRowsCount = 0;
}

THttpClient* TCrmDataSet::HTTP() const
{
    // A client set from outside takes precedence over the set's own client.
    return FCustomHTTP ? FCustomHTTP : FHTTP.get();
}

TCrmDataSet& TCrmDataSet::Query(const QString& sql)
{
    // Asked by a window's handler on the GUI thread: the answer is waited
    // for off it (the worker's own call takes the path below).
    if (TServerWaitScope::Active() && !TRequestScope::Current() && OnTheGuiThread()) {
        WaitForServer([this, &sql] { Query(sql); });
        return *this;
    }
    // The reply is parsed even when nothing came back: an empty body fails Expect('{'), so Finish
    // resets the set and sets FFailed.
    bool answered = false;
    QByteArray reply;
    THttpClient* http = nullptr;
    // A job's worker asks on its own copy of the session, never CrmApi.
    if (const TRequestScope* scope = TRequestScope::Current()) {
        http = FCustomHTTP ? FCustomHTTP : &scope->Http;
        reply = scope->Session.QuerySQLReply(sql, FStart, FLimit, *http, &answered);
    } else if (CrmApi) {
        http = HTTP();
        reply = CrmApi->QuerySQLReply(sql, FStart, FLimit, http, &answered);
    }
    // Parsing comes before the failure check because Finish sets FFailed itself; only the later
    // assignment can mark a parsed but unanswered request as failed.
    ParseReply(reply);
    FFailureText.clear();
    if (!answered) {
        FFailed = true;
        if (http)
            FFailureText = http->LastResult().Error;
    }
    return *this;
}

TCrmDataSet& TCrmDataSet::ExecSQL(const QString& sql)
{
    if (TServerWaitScope::Active() && !TRequestScope::Current() && OnTheGuiThread()) {
        WaitForServer([this, &sql] { ExecSQL(sql); });
        return *this;
    }
    QString reply;
    if (const TRequestScope* scope = TRequestScope::Current())
        reply = scope->Session.ExecSQL(sql, scope->Http.CancelFlag);
    else if (CrmApi)
        reply = CrmApi->ExecSQL(sql);
    const QJsonDocument doc = QJsonDocument::fromJson(reply.toUtf8());
    // An empty or non-object reply records "ERROR" with an unknown outcome and keeps the previous
    // FLastID.
    if (reply.isEmpty() || !doc.isObject()) {
        FStatus = QStringLiteral("ERROR");
        FStatusText.clear();
        FWriteOutcome = TWriteOutcome::Unknown;
    } else {
        const QJsonObject o = doc.object();
        auto text = [](const QJsonValue& v) -> QString {
            if (v.isString())
                return v.toString();
            if (v.isDouble())
                return QString::number(v.toDouble(), 'g', 17);
            if (v.isBool())
                return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            return {};
        };
        const QJsonValue result = o.value(QLatin1String("result"));
        FStatus = text(result);
        // Only a readable result says what the server did; an object without
        // one (a proxy's or framework's error object) says nothing.
        FWriteOutcome = !result.isString()               ? TWriteOutcome::Unknown
                        : FStatus == QLatin1String("OK") ? TWriteOutcome::Done
                                                         : TWriteOutcome::Refused;
        FStatusText = text(o.value(QLatin1String("resultText")));
        const QJsonValue id = o.value(QLatin1String("lastID"));
        qint64 last = 0;
        if (id.isDouble())
            last = IntegerOf(CellKind::Number, QString::number(id.toDouble(), 'f', 0));
        else if (id.isString())
            last = IntegerOf(CellKind::String, id.toString());
        else if (id.isBool())
            last = id.toBool() ? 1 : 0;
        // Keeps the low 32 bits read as signed: 4294967297 gives 1, 2147483648 gives -2147483648.
        FLastID = int(std::int32_t(std::uint32_t(quint64(last))));
    }
    // The next Step stays on the current row instead of advancing.
    FFirstDone = false;
    return *this;
}

TCrmDataSet& TCrmDataSet::JSonParse(const QString& json)
{
    // Cells point into FJsonData, so the text is stored before parsing and must stay unchanged
    // while the rows are read.
    FJsonData = json;
    FJsonBytes.clear();
    // The text kind is set before Reset, which does not touch it, so the parser's decoding follows
    // it.
    FTextKind = TextKind::Utf16;
    Reset();
    const auto* text = reinterpret_cast<const char16_t*>(FJsonData.constData());
    TCrmRowParser<char16_t> parser(*this, text, text + FJsonData.size());
    Finish(parser.Run());
    return *this;
}

TCrmDataSet& TCrmDataSet::ParseReply(const QByteArray& body)
{
    // UTF-16 replies are rare: they go through their text.
    if (body.startsWith("\xFF\xFE") || body.startsWith("\xFE\xFF"))
        return JSonParse(borvik::api::DecodeReply(body));
    FJsonData.clear();
    FJsonBytes = body;
    // Every leading mark, as the reply's text has none of them.
    const qsizetype skip = borvik::api::Utf8MarkBytes(body);
    // Any UTF-8 mark means UTF-8; a reply without one is read as windows-1250.
    FTextKind = skip ? TextKind::Utf8 : TextKind::Cp1250;
    Reset();
    // Cells keep offsets from the first byte after the mark.
    const char* bytes = FJsonBytes.constData() + skip;
    FByteBase = bytes;
    TCrmRowParser<char> parser(*this, bytes, FJsonBytes.constData() + FJsonBytes.size());
    Finish(parser.Run());
    return *this;
}

void TCrmDataSet::Finish(bool parsed)
{
    // A reply that fails anywhere leaves no columns or rows, never part of them.
    if (!parsed) {
        Reset();
        FFailed = true;
    }
    // Gives back reserve that was more than a quarter too large: size 1000 with capacity 1300
    // shrinks, capacity 1200 is kept.
    if (FCells.capacity() > FCells.size() + FCells.size() / 4)
        FCells.shrink_to_fit();
    FRowPosition = 0;
    FFirstDone = false;
}

QString TCrmDataSet::JSONData() const
{
    // Bytes are decoded again on each call; only a UTF-16 reply is kept as text.
    return FTextKind == TextKind::Utf16 ? FJsonData : borvik::api::DecodeReply(FJsonBytes);
}

TCrmDataSet& TCrmDataSet::SetStart(int value)
{
    // Used as the starting offset of the next Query; stored only.
    FStart = value;
    return *this;
}

TCrmDataSet& TCrmDataSet::SetLimit(int value)
{
    // Used as the row limit of the next Query; stored only.
    FLimit = value;
    return *this;
}

TCrmDataSet& TCrmDataSet::First()
{
    FRowPosition = 0;
    FFirstDone = false;
    return *this;
}

TCrmDataSet& TCrmDataSet::Next()
{
    // No bounds check here; Eof and every accessor test the position through OnRow.
    ++FRowPosition;
    return *this;
}

TCrmDataSet& TCrmDataSet::Prior()
{
    --FRowPosition;
    return *this;
}

TCrmDataSet& TCrmDataSet::Seek(int position)
{
    // A position at or past the row count leaves the cursor where it was.
    if (qint64(position) < qint64(FRowsCount))
        FRowPosition = position;
    return *this;
}

bool TCrmDataSet::Step()
{
    // Typical use is First() followed by while (Step()): the first call reads row 0, each later
    // call moves one row on, and the loop ends at Eof.
    if (FFirstDone)
        ++FRowPosition;
    else
        FFirstDone = true;
    return !Eof();
}

bool TCrmDataSet::Eof() const
{
    return !OnRow();
}

int TCrmDataSet::FieldCount() const
{
    return int(FFields.size());
}

void TCrmDataSet::RowViews(const int* columns, qsizetype count, QStringView* out) const
{
    const size_t fc = FColumnNames.size();
    // Off a row, or with byte replies, each column goes through AsStringView, which decodes bytes
    // into the row's scratch text. Off a row that gives empty views.
    if (!OnRow() || (FTextKind != TextKind::Utf16)) {
        // Bytes decode per row into the scratch text, as AsStringView does.
        for (qsizetype i = 0; i < count; ++i)
            out[i] = columns[i] >= 0 ? AsStringView(columns[i]) : QStringView();
        return;
    }
    const Cell* row = &FCells[size_t(FRowPosition) * fc];
    // View's two texts, looked up once for the row: a grid calls this for
    // every row of a result of hundreds of thousands.
    const QChar* const texts[2] = {FJsonData.constData(), FArena.constData()};
    const int* canonical = FCanonical.data();
    for (qsizetype i = 0; i < count; ++i) {
        const int column = columns[i];
        // An unknown column gives an empty view rather than failing the whole row.
        if (column < 0 || size_t(column) >= fc) {
            out[i] = QStringView();
            continue;
        }
        const Cell& c = row[size_t(canonical[size_t(column)])];
        switch (CellKind(c.Kind)) {
        case CellKind::Missing:
            out[i] = QStringView();
            break;
        case CellKind::Null:
            out[i] = FNullSupport ? QStringView(u"(NULL)") : QStringView();
            break;
        default:
            out[i] = QStringView(texts[c.InArena] + c.Offset, qsizetype(c.Length));
        }
    }
}

TCrmDataField* TCrmDataSet::GetField(int index) const
{
    // Null for any index outside the columns of the last parsed header.
    if (index < 0 || index >= int(FFields.size()))
        return nullptr;
    return FFields[size_t(index)].get();
}

TCrmDataField* TCrmDataSet::FindField(const QString& fieldName) const
{
    // The index is shared with the parser. An unknown name gives null.
    const int column = FColumnIndex.Find(fieldName);
    return column >= 0 && size_t(column) < FFields.size() ? FFields[size_t(column)].get() : nullptr;
}

TCrmDataFieldType TCrmDataSet::FieldType(int index) const
{
    const TCrmDataField* f = GetField(index);
    return f ? f->DataType() : dftUnknown;
}

TCrmDataFieldType TCrmDataSet::FieldTypeByName(const QString& fieldName) const
{
    const TCrmDataField* f = FindField(fieldName);
    return f ? f->DataType() : dftUnknown;
}

QString TCrmDataSet::AsString(int index) const
{
    const TCrmDataField* f = GetField(index);
    return f ? f->AsString() : QString();
}

QStringView TCrmDataSet::AsStringView(int index) const
{
    const TCrmDataField* f = GetField(index);
    const Cell* c = f ? CellOf(f->Index()) : nullptr;
    if (!c)
        return {};
    switch (CellKind(c->Kind)) {
    case CellKind::Missing:
        return {};
    case CellKind::Null:
        return FNullSupport ? QStringView(u"(NULL)") : QStringView();
    default:
        break;
    }
    // Arena and UTF-16 cells are already text and are viewed where they are.
    if (c->InArena || FTextKind == TextKind::Utf16)
        return View(*c);
    // Bytes are decoded into the row's scratch text, once per column; the
    // scratch is sized for the whole row first, so earlier views stay put.
    const size_t fc = FColumnNames.size();
    // A new row drops the old scratch; views returned for the earlier row are no longer valid
    // after this.
    if (FScratchRow != FRowPosition) {
        FScratchRow = FRowPosition;
        FScratch.clear();
        // {0, -1} marks a column that has not been decoded for this row yet.
        FScratchSpans.assign(fc, {0, -1});
        qsizetype bytes = 0;
        const Cell* row = &FCells[size_t(FRowPosition) * fc];
        // Adds up only the cells still in the reply, since arena cells are never decoded here.
        for (size_t i = 0; i < fc; ++i)
            if (!row[i].InArena)
                bytes += row[i].Length;
        // Each byte decodes to at most one UTF-16 unit.
        FScratch.reserve(bytes);
    }
    // Scratch spans are kept per cell slot, the same slot CellOf reads.
    const size_t col = size_t(FCanonical[size_t(f->Index())]);
    auto& span = FScratchSpans[col];
    if (span.second < 0) {
        span.first = FScratch.size();
        AppendDecoded(FScratch, ByteView(*c));
        span.second = FScratch.size() - span.first;
    }
    return QStringView(FScratch.constData() + span.first, span.second);
}

QString TCrmDataSet::AsStringByName(const QString& fieldName) const
{
    if (FRowPosition >= qint64(FRowsCount))
        return QStringLiteral("xxx");
    // Looks beyond the header to the row's extra keys as well, and shows null as empty whatever
    // FNullSupport says.
    const Cell* c = CellByKey(fieldName);
    return c ? Text(*c, false) : QString();
}

int TCrmDataSet::AsInteger(int index) const
{
    const TCrmDataField* f = GetField(index);
    // Keeps the low 32 bits read as signed, so 4294967295 becomes -1; a missing field also gives
    // -1.
    return f ? int(std::int32_t(std::uint32_t(quint64(f->AsInteger())))) : -1;
}

int TCrmDataSet::AsIntegerByName(const QString& fieldName) const
{
    const TCrmDataField* f = FindField(fieldName);
    return f ? int(std::int32_t(std::uint32_t(quint64(f->AsInteger())))) : -1;
}

QString TCrmDataSet::AsHumanString(int index) const
{
    const TCrmDataField* f = GetField(index);
    return f ? f->AsHumanString() : QString();
}

QString TCrmDataSet::AsHumanStringByName(const QString& fieldName) const
{
    const TCrmDataField* f = FindField(fieldName);
    return f ? f->AsHumanString() : QString();
}

bool TCrmDataSet::IsNull(int index) const
{
    const TCrmDataField* f = GetField(index);
    return f && f->IsNull();
}

bool TCrmDataSet::IsNullByName(const QString& fieldName) const
{
    const TCrmDataField* f = FindField(fieldName);
    return f && f->IsNull();
}

// --- cell access -----------------------------------------------------------

const TCrmDataSet::Cell* TCrmDataSet::CellOf(int column) const
{
    if (!OnRow() || column < 0 || size_t(column) >= FColumnNames.size())
        return nullptr;
    // Row r's cells start at r times the column count, and the column goes through FCanonical to
    // its cell slot.
    return &FCells[size_t(FRowPosition) * FColumnNames.size() + size_t(FCanonical[size_t(column)])];
}

const TCrmDataSet::Cell* TCrmDataSet::CellByKey(const QString& key) const
{
    if (!OnRow())
        return nullptr;
    // Header columns are tried first; only a key the header lacks is looked for among the row's
    // extras.
    const int column = FColumnIndex.Find(key);
    if (column >= 0)
        return CellOf(column);
    const std::uint32_t row = std::uint32_t(FRowPosition);
    // FExtras is ordered by row, so the binary search lands on this row's first extra.
    auto it = std::lower_bound(FExtras.begin(), FExtras.end(), row,
                               [](const ExtraCell& e, std::uint32_t r) { return e.Row < r; });
    const Cell* found = nullptr;
    for (; it != FExtras.end() && it->Row == row; ++it) {
        if (KeyIs(it->Key, key))
            found = &it->Value; // a repeated key: the last wins
    }
    return found;
}

QStringView TCrmDataSet::View(const Cell& c) const
{
    // Only arena cells and UTF-16 replies are text; a byte cell must go through ByteView instead.
    const QString& src = c.InArena ? FArena : FJsonData;
    return QStringView(src.constData() + c.Offset, qsizetype(c.Length));
}

QByteArrayView TCrmDataSet::ByteView(const Cell& c) const
{
    // Offsets count from the first byte after any UTF-8 mark, where the parser started.
    return QByteArrayView(FByteBase + c.Offset, qsizetype(c.Length));
}

void TCrmDataSet::AppendDecoded(QString& out, QByteArrayView bytes) const
{
    if (bytes.isEmpty())
        return;
    // A UTF-8 span that is all ASCII goes through the windows-1250 decoder, which maps ASCII
    // unchanged; one byte at or above 0x80 sends the whole span to the UTF-8 decoder.
    if (FTextKind == TextKind::Utf8) {
        // ASCII reads the same in both byte encodings: only UTF-8 past it
        // needs the UTF-8 decoder.
        for (const char b : bytes) {
            if (static_cast<unsigned char>(b) >= 0x80) {
                out.append(QString::fromUtf8(bytes));
                return;
            }
        }
    }
    const qsizetype at = out.size();
    // Grows by one unit per byte and decodes in place, since windows-1250 maps each byte to
    // exactly one unit.
    out.resize(at + bytes.size());
    Cp1250DecodeInto(bytes, reinterpret_cast<char16_t*>(out.data()) + at);
}

bool TCrmDataSet::KeyIs(const Cell& c, QStringView key) const
{
    if (c.InArena || FTextKind == TextKind::Utf16)
        return View(c) == key;
    const QByteArrayView bytes = ByteView(c);
    // In windows-1250 one byte is one character, so a size difference is a mismatch. In UTF-8
    // fewer bytes than characters is impossible, but more bytes may match after decoding, as with
    // é, which is two bytes and one character.
    if (bytes.size() != key.size()) {
        // Only a UTF-8 key can be longer in bytes than in characters.
        if (FTextKind != TextKind::Utf8 || bytes.size() < key.size())
            return false;
        return Text(c, false) == key;
    }
    // ASCII bytes compare unit by unit without decoding; the first non-ASCII byte falls back to
    // comparing the decoded text.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b >= 0x80)
            return Text(c, false) == key;
        if (char16_t(b) != key[i].unicode())
            return false;
    }
    return true;
}

qint64 TCrmDataSet::IntegerOfCell(const Cell& c, bool* inRange) const
{
    const CellKind kind = CellKind(c.Kind);
    // True, False, Null, Composite and Missing cells need no text: IntegerOf gives 1 for True and
    // 0 for the rest.
    if (kind != CellKind::Number && kind != CellKind::String)
        return IntegerOf(kind, {}, inRange);
    if (c.InArena || FTextKind == TextKind::Utf16)
        return IntegerOf(kind, View(c), inRange);
    // Whole numbers are short: decode them on the stack.
    const QByteArrayView bytes = ByteView(c);
    // Up to 64 bytes are decoded on the stack. A UTF-8 span with any non-ASCII byte is decoded in
    // full instead, because the byte decoder would map it wrongly.
    if (bytes.size() <= 64) {
        char16_t buf[64];
        if (FTextKind == TextKind::Utf8)
            for (qsizetype i = 0; i < bytes.size(); ++i)
                if (static_cast<unsigned char>(bytes[i]) >= 0x80)
                    return IntegerOf(kind, Text(c, false), inRange);
        Cp1250DecodeInto(bytes, buf);
        return IntegerOf(kind, QStringView(buf, bytes.size()), inRange);
    }
    return IntegerOf(kind, Text(c, false), inRange);
}

QStringView TCrmDataSet::KeyText(const Cell& c, QString& scratch) const
{
    // A byte cell is decoded into the caller's scratch, so the view is valid only until that
    // scratch is next cleared.
    if (c.InArena || FTextKind == TextKind::Utf16)
        return View(c);
    scratch.clear();
    AppendDecoded(scratch, ByteView(c));
    return scratch;
}

QString TCrmDataSet::Text(const Cell& c, bool nullSupport) const
{
    switch (CellKind(c.Kind)) {
    case CellKind::Missing:
        return {};
    case CellKind::Null:
        return nullSupport ? QStringLiteral("(NULL)") : QString();
    default:
        break;
    }
    // Same decoding as AsStringView, but into an owned string, so the result does not depend on
    // the row's scratch.
    if (c.InArena || FTextKind == TextKind::Utf16)
        return View(c).toString();
    QString out;
    AppendDecoded(out, ByteView(c));
    return out;
}

qint64 TCrmDataSet::IntegerOf(CellKind kind, QStringView text, bool* inRange)
{
    if (inRange)
        *inRange = true;
    switch (kind) {
    case CellKind::True:
        return 1;
    case CellKind::Number: {
        bool ok = false;
        // Whole numbers convert directly. Anything else goes through a double: "1.5" rounds to 2,
        // "2.5" to 2, and "1e3" gives 1000.
        const qint64 n = text.toLongLong(&ok);
        if (ok)
            return n;
        const double d = text.toDouble(&ok);
        if (!ok || std::isnan(d))
            return 0;
        const double r = std::nearbyint(d); // default rounding: halves to even
        // At or beyond ±2^63 the value saturates to the qint64 limit and reports that it is out of
        // range.
        if (r >= 9.2233720368547758e18 || r < -9.2233720368547758e18) {
            if (inRange)
                *inRange = false;
            return r > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
        }
        return qint64(r);
    }
    case CellKind::String: {
        // A whole decimal number, optionally signed; anything else is 0.
        qsizetype i = 0;
        // "+12" gives 12, while "", "-", "12.0" and " 12" give 0 and still count as in range.
        if (!text.isEmpty() && (text[0] == u'-' || text[0] == u'+'))
            i = 1;
        if (i >= text.size())
            return 0;
        for (qsizetype j = i; j < text.size(); ++j) {
            if (text[j] < u'0' || text[j] > u'9')
                return 0;
        }
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        // Only overflow, such as twenty nines, reports out of range; the result is then 0, not
        // saturated.
        if (!ok && inRange)
            *inRange = false; // a whole number beyond 64 bits
        return ok ? n : 0;
    }
    default:
        return 0;
    }
}
