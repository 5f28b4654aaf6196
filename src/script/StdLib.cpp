/*
 * Implements the dialect's standard routines: number formatting (Format, FormatFloat,
 * FloatToStrF), text-to-number conversion, case mapping and replacement, and TDateTime encoding,
 * decoding, formatting and parsing. Number output is built by numberText and currencyText for
 * fixed, grouped and currency forms, and by sciText and generalText for exponent and general
 * forms, with separators taken from a NumberFormat. Every date routine decodes through split,
 * which rounds to the millisecond and throws on non-finite or far-out values; decodeDate,
 * decodeTime and dayOfWeek each call it separately. Long results are checked with reserveText
 * against kMaxStringLength, and their cost is charged with countScriptWork.
 */
#include "script/StdLib.h"
#include "script/Runtime.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace borvik::script::stdlib {

namespace {

// Subtracting this from a QDate Julian day gives the TDateTime day count, so the next day after
// the epoch gives 1.
constexpr int64_t kJulianOfZero = 2415019; // Julian day of 30.12.1899
// Converts between a day fraction and milliseconds: 0.5 is 43,200,000 ms, which is 12:00.
constexpr double kMsPerDay = 86400000.0;
// Indexed by dayOfWeek() - 1, so index 0 is Sunday.
const char *const kShortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const kLongDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Indexed by month - 1; kLongMonths follows the same rule.
const char *const kShortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const kLongMonths[] = {"January", "February", "March", "April", "May", "June", "July", "August",
                                   "September", "October", "November", "December"};

// Marked noreturn, so callers such as format's bad() can go on as if the check had passed.
[[noreturn]] void convertError(const QString &msg) { throw NativeError(msg, QStringLiteral("EConvertError")); }

// Puts the separator before each full group of three, counted from the right. For "1234567" (n =
// 7) it is inserted before i = 1 and i = 4, giving "1 234 567". The input must be digits only, so
// callers strip the sign first.
QString groupThousands(const QString &digits, const QString &separator = QStringLiteral(" "))
{
    QString out;
    const int n = int(digits.size());
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

// The text of a number written with "." as decimal point in the given form.
QString withDecimal(QString s, const NumberFormat &nf)
{
    // Only '.' is replaced, so the text is expected to hold at most that one point.
    if (nf.decimal != QLatin1String(".")) s.replace(u'.', nf.decimal);
    return s;
}

// Exponent text of the dialect: E+003 style for %e, E-5 style for general.
QString sciText(double v, int digits, bool fixedExp)
{
    // With digits - 1 decimals in 'E' form the mantissa has `digits` significant digits. For
    // example, 1234.5 with 3 digits gives "1.23E+03". Leading zeros of the exponent are then
    // stripped, and the exponent is either padded to three digits ("1.23E+003") or left bare
    // without '+' ("1.23E3", "1.2E-5").
    QString s = QString::number(v, 'E', std::max(0, digits - 1));
    int e = int(s.indexOf(u'E'));
    // Text without an 'E' is returned unchanged.
    if (e < 0) return s;
    QString mant = s.left(e);
    QString exp = s.mid(e + 1);
    // Qt always writes a sign right after the 'E'.
    QChar sign = exp[0];
    QString num = exp.mid(1);
    while (num.size() > 1 && num.startsWith(u'0')) num.remove(0, 1);
    if (fixedExp) {
        while (num.size() < 3) num.prepend(u'0');
        return mant + u'E' + sign + num;
    }
    return mant + u'E' + (sign == u'-' ? QStringLiteral("-") : QString()) + num;
}

QString generalText(double v, int precision)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0) return QStringLiteral("0");
    // A precision outside 1..18 falls back to 15 significant digits.
    if (precision <= 0 || precision > 18) precision = 15;
    // The decimal exponent of the leading digit: 1234.5 gives 3, and 0.00012 gives -4.
    const int exp10 = int(std::floor(std::log10(std::fabs(v))));
    // Scientific form is used when the integer part needs more digits than the precision allows,
    // or when the value is below 1e-5. For example, 1e15 at precision 15 gives "1E15".
    if (exp10 >= precision || exp10 < -5) {
        QString s = sciText(v, precision, false);
        // trim zeros of the mantissa
        int e = int(s.indexOf(u'E'));
        QString mant = s.left(e), rest = s.mid(e);
        if (mant.contains(u'.')) {
            while (mant.endsWith(u'0')) mant.chop(1);
            if (mant.endsWith(u'.')) mant.chop(1);
        }
        return mant + rest;
    }
    // Uses precision - 1 - exp10 decimals so that the total number of significant digits equals
    // precision. For 1234.5 at 15 this is 11 decimals, and trimming trailing zeros leaves
    // "1234.5".
    QString s = QString::number(v, 'f', std::max(0, precision - 1 - exp10));
    if (s.contains(u'.')) {
        while (s.endsWith(u'0')) s.chop(1);
        if (s.endsWith(u'.')) s.chop(1);
    }
    // A negative value whose text rounds to zero is shown without a sign.
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString numberText(double v, int decimals, bool thousands, const NumberFormat &nf = {})
{
    QString s = QString::number(v, 'f', decimals);
    bool neg = s.startsWith(u'-');
    if (neg) s.remove(0, 1);
    int dot = int(s.indexOf(u'.'));
    QString ip = dot < 0 ? s : s.left(dot), fp = dot < 0 ? QString() : nf.decimal + s.mid(dot + 1);
    if (thousands) ip = groupThousands(ip, nf.thousands);
    QString r = ip + fp;
    bool zero = true;
    for (QChar c : r) if (c.isDigit() && c != u'0') zero = false;
    return (neg && !zero ? QStringLiteral("-") : QString()) + r;
}

// Formats the magnitude with grouping, places the currency before or after it with an optional
// blank, and puts the minus in front of the whole. With the defaults, -1234.5 gives "-1 234.50 €".
QString currencyText(double v, int decimals, const NumberFormat &nf)
{
    QString amount = numberText(std::fabs(v), decimals, true, nf);
    const QString gap = nf.currencySpace ? QStringLiteral(" ") : QString();
    QString r = nf.currencyFirst ? nf.currency + gap + amount : amount + gap + nf.currency;
    bool zero = true;
    for (QChar c : amount) if (c.isDigit() && c != u'0') zero = false;
    return v < 0 && !zero ? QStringLiteral("-") + r : r;
}

// Only the Int kind is accepted; a Real is not truncated, so %d or a '*' width given a real number
// is an error.
bool asInteger(const Value &v, int64_t &out)
{
    if (v.k == VK::Int) { out = v.i; return true; }
    return false;
}

bool asReal(const Value &v, double &out)
{
    // A Real is taken as is, and an Int is widened, so %f accepts both kinds.
    if (v.k == VK::Real) { out = v.d; return true; }
    if (v.k == VK::Int) { out = double(v.i); return true; }
    return false;
}

// ok is false for any kind not listed, and format turns that into an EConvertError. Empty and Null
// give an empty text, and Bool gives "True" or "False".
QString asText(const Value &v, bool &ok)
{
    ok = true;
    switch (v.k) {
    case VK::Str: case VK::Char: return v.text();
    case VK::Int: return QString::number(v.i);
    case VK::Real: return floatToStr(v.d);
    case VK::Bool: return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case VK::Empty: case VK::Null: return QString();
    default: ok = false; return QString();
    }
}

} // namespace

// Upper or lower case of a text. A long one is mapped in slices that count
// as work, so a stop reaches it inside (60 million characters take a good
// part of a second); a slice never ends between the halves of a pair.
QString caseMapped(const QString &s, bool upper)
{
    // Slices are 2^20 characters long.
    constexpr qsizetype kSlice = qsizetype(1) << 20;
    // A text of one slice or less is mapped in a single call, and no work is charged for it.
    if (s.size() <= kSlice) return upper ? s.toUpper() : s.toLower();
    // The source length is checked against the text limit before any output is built.
    reserveText(s.size());
    QString out;
    out.reserve(s.size());
    for (qsizetype at = 0; at < s.size();) {
        qsizetype n = std::min(kSlice, s.size() - at);
        // When a slice would end on a high surrogate, it is extended by one so the pair is mapped
        // together; the last slice needs no such check.
        if (at + n < s.size() && s[at + n - 1].isHighSurrogate()) ++n;
        const QStringView slice = QStringView(s).mid(at, n);
        out += upper ? slice.toString().toUpper() : slice.toString().toLower();
        // Case mapping can lengthen text (ß becomes SS in upper case), so the output length is
        // checked again.
        if (out.size() > kMaxStringLength) reserveText(out.size());
        at += n;
        // Each slice is charged four times its character steps.
        countScriptWork(stepsOfChars(n) * 4);
    }
    return out;
}

// StringReplace: the result's length is known (and refused past the text
// limit) before it is built, and the search counts its work as it goes.
QString replaceText(const QString &s, const QString &from, const QString &to, bool all, Qt::CaseSensitivity cs)
{
    // The meter gathers the search work of both passes below.
    WorkMeter meter;
    qsizetype count = 0;
    // The first pass only counts matches. They do not overlap, because each search resumes after
    // the previous match, and with !all the pass stops after the first one.
    for (qsizetype at = s.indexOf(from, 0, cs); at >= 0; at = s.indexOf(from, at + from.size(), cs)) {
        ++count;
        meter.add(1 + stepsOfChars(from.size()));
        if (!all) break;
    }
    // The scan of the whole text is charged once, even when nothing matches.
    countScriptWork(stepsOfChars(s.size()));
    if (!count) return s;
    // Computed in 64 bits so that many matches cannot overflow. Replacing "a" with "xyz" in "aaa"
    // gives 3 + 3 * 2 = 9.
    const int64_t length = int64_t(s.size()) + int64_t(count) * (int64_t(to.size()) - from.size());
    reserveText(length);
    QString out;
    out.reserve(qsizetype(length));
    qsizetype last = 0;
    // The second pass walks the same matches, and count limits it to as many as the first pass
    // found, so a single replacement stops after one. Each search resumes at `last`, just past the
    // previous match.
    for (qsizetype at = s.indexOf(from, 0, cs); at >= 0 && count > 0; at = s.indexOf(from, last, cs), --count) {
        meter.add(1 + stepsOfChars(at - last + to.size()));
        out.append(QStringView(s).mid(last, at - last));
        out.append(to);
        last = at + from.size();
    }
    // Copies the text after the last match.
    out.append(QStringView(s).mid(last));
    return out;
}

// Each directive has the form %[index:][-][width][.prec]type. Arguments are taken in order; an
// "index:" moves the position, and later directives continue from there.
QString format(const QString &fmt, const std::vector<Value> &args, const NumberFormat &nf)
{
    QString out;
    size_t argIndex = 0;
    const int n = int(fmt.size());
    // Throws with the whole format text, whatever part failed.
    auto bad = [&]() { convertError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt)); };
    for (int i = 0; i < n; ++i) {
        QChar c = fmt[i];
        if (c != u'%') { out += c; continue; }
        // A '%' at the very end is an error.
        if (++i >= n) bad();
        if (fmt[i] == u'%') { out += u'%'; continue; }
        // [index:] [-] [width] [.prec] type
        auto readNum = [&](int &val) -> bool {
            if (i < n && fmt[i] == u'*') {
                if (argIndex >= args.size()) bad();
                int64_t w;
                if (!asInteger(args[argIndex++], w)) bad();
                val = int(std::clamp<int64_t>(w, -100000, 100000));
                ++i;
                return true;
            }
            if (i >= n || !fmt[i].isDigit()) return false;
            int64_t v = 0;
            while (i < n && fmt[i].isDigit()) { v = std::min<int64_t>(v * 10 + fmt[i].digitValue(), 100000); ++i; }
            val = int(v);
            return true;
        };
        int num = -1;
        bool left = false;
        int width = -1, prec = -1;
        {
            // Tentatively reads digits as an argument index. If they are not followed by ':', it
            // rewinds so they are read as the width: "%1:s" uses args[1], while "%10s" means width
            // 10.
            int save = i;
            int64_t v = 0;
            bool digits = false;
            while (i < n && fmt[i].isDigit()) { v = std::min<int64_t>(v * 10 + fmt[i].digitValue(), 100000); ++i; digits = true; }
            if (digits && i < n && fmt[i] == u':') { argIndex = size_t(v); ++i; }
            else { i = save; }
            Q_UNUSED(num);
        }
        // A '-' pads on the right instead of the left.
        if (i < n && fmt[i] == u'-') { left = true; ++i; }
        // A negative width from '*' never exceeds the piece's size, so it adds no padding.
        readNum(width);
        // A '.' with no number after it means precision 0.
        if (i < n && fmt[i] == u'.') { ++i; if (!readNum(prec)) prec = 0; }
        if (i >= n) bad();
        // The type letter is matched in lower case, so %D behaves like %d.
        const QChar type = fmt[i].toLower();
        if (argIndex >= args.size()) bad();
        const Value &a = args[argIndex++];
        QString piece;
        switch (type.unicode()) {
        case 'd': case 'u': {
            int64_t v;
            if (!asInteger(a, v)) bad();
            // With 'u', a negative value is read as its low 32 bits unsigned, so -1 prints as
            // 4294967295.
            if (type == u'u' && v < 0) v = int64_t(uint32_t(v));
            // The magnitude is formed by unsigned subtraction, so INT64_MIN negates without
            // overflow.
            const uint64_t mag = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
            QString digits = QString::number(mag);
            // The precision is a minimum digit count, with the sign kept outside: %.4d of -7 gives
            // "-0007".
            if (prec > 0) while (digits.size() < prec) digits.prepend(u'0');
            piece = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            int64_t v;
            if (!asInteger(a, v)) bad();
            piece = intToHex(v, std::max(prec, 0));
            break;
        }
        case 'p': {
            int64_t v;
            // %p accepts any kind; a non-Int prints as zero, and there are always at least 8
            // digits.
            if (!asInteger(a, v)) v = 0;
            piece = intToHex(v, 8);
            break;
        }
        case 'e': case 'f': case 'g': case 'n': case 'm': {
            double v;
            if (!asReal(a, v)) bad();
            // Defaults when no precision is given: %e uses 15 digits (clamped to 1..18), %f and %n
            // use 2 decimals, %m uses nf.currencyDecimals, and %g uses 15 digits. %.3e of 1234.5
            // gives "1.23E+003".
            if (type == u'e') piece = withDecimal(sciText(v, prec < 0 ? 15 : std::clamp(prec, 1, 18), true), nf);
            else if (type == u'f') piece = numberText(v, prec < 0 ? 2 : std::min(prec, 18), false, nf);
            else if (type == u'n') piece = numberText(v, prec < 0 ? 2 : std::min(prec, 18), true, nf);
            else if (type == u'm') piece = currencyText(v, prec < 0 ? nf.currencyDecimals : std::min(prec, 18), nf);
            else piece = withDecimal(generalText(v, prec < 0 ? 15 : prec), nf);
            break;
        }
        case 's': {
            bool ok;
            piece = asText(a, ok);
            if (!ok) bad();
            // For %s the precision is a maximum length.
            if (prec >= 0 && piece.size() > prec) piece.truncate(prec);
            break;
        }
        default:
            bad();
        }
        // The width is a minimum: blanks fill up to it, and a longer piece is never cut.
        if (width > piece.size()) {
            QString pad(width - piece.size(), u' ');
            piece = left ? piece + pad : pad + piece;
        }
        out += piece;
        // Many wide directives add up: the text is refused at the limit.
        if (out.size() > kMaxStringLength) reserveText(out.size());
        countScriptWork(stepsOfChars(piece.size()));
    }
    return out;
}

QString formatFloat(const QString &fmt, double v, const NumberFormat &nf)
{
    // The usual picture subset: "0", "#", ".", "," (grouping) and literals.
    if (fmt.isEmpty()) return floatToStr(v);
    QString f = fmt;
    // Sections separated by ';' are positive;negative;zero. The negative section formats the
    // magnitude without adding a minus. The zero section is used only for an exact 0. An empty
    // section falls back to the first one.
    int sc = int(f.indexOf(u';'));
    if (sc >= 0) {
        QStringList parts = f.split(u';');
        if (v < 0 && parts.size() > 1 && !parts[1].isEmpty()) { f = parts[1]; v = -v; }
        else if (v == 0 && parts.size() > 2 && !parts[2].isEmpty()) f = parts[2];
        else f = parts[0];
    }
    // Only the characters 0 # . , count as placeholders. Literal text before the first one and
    // after the last one is kept as prefix and suffix.
    auto isPh = [](QChar c) { return c == u'0' || c == u'#' || c == u'.' || c == u','; };
    int first = 0, last = int(f.size()) - 1;
    while (first < f.size() && !isPh(f[first])) ++first;
    while (last >= first && !isPh(f[last])) --last;
    const QString prefix = f.left(first), suffix = f.mid(last + 1);
    f = f.mid(first, last - first + 1);
    int dot = int(f.indexOf(u'.'));
    QString ipic = dot < 0 ? f : f.left(dot), fpic = dot < 0 ? QString() : f.mid(dot + 1);
    int minDec = 0, maxDec = 0;
    // minDec counts the '0's after the point and maxDec counts the '0's and '#'s. The value is
    // rounded to maxDec decimals, then trailing zeros are trimmed down to minDec. With "0.0#", 3.1
    // gives "3.1" and 3 gives "3.0".
    for (QChar c : fpic) { if (c == u'0') { ++minDec; ++maxDec; } else if (c == u'#') ++maxDec; }
    int minInt = 0;
    for (QChar c : ipic) if (c == u'0') ++minInt;
    const bool group = ipic.contains(u',');
    QString s = QString::number(std::fabs(v), 'f', maxDec);
    int p = int(s.indexOf(u'.'));
    QString ip = p < 0 ? s : s.left(p), fp = p < 0 ? QString() : s.mid(p + 1);
    while (fp.size() > minDec && fp.endsWith(u'0')) fp.chop(1);
    // With no '0' before the point, a zero integer part is dropped, so "#.##" of 0.5 gives ".5".
    if (ip == QLatin1String("0") && minInt == 0) ip.clear();
    while (ip.size() < minInt) ip.prepend(u'0');
    if (group) ip = groupThousands(ip, nf.thousands);
    QString r = ip + (fp.isEmpty() ? QString() : nf.decimal + fp);
    bool zero = true;
    for (QChar c : r) if (c.isDigit() && c != u'0') zero = false;
    // A minus is added only when the picture has no ';' section and a nonzero digit is shown.
    if (v < 0 && !zero && sc < 0) r.prepend(u'-');
    return prefix + r + suffix;
}

// Uses the general form with 15 significant digits and '.' as the decimal point.
QString floatToStr(double v) { return generalText(v, 15); }

QString floatToStrF(double v, int floatFormat, int precision, int digits, const NumberFormat &nf)
{
    if (std::isnan(v)) return QStringLiteral("NAN");
    if (std::isinf(v)) return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // The precision is held to 1..18 significant digits.
    precision = std::clamp(precision, 1, 18);
    switch (floatFormat) {
    case 1: {
        // d.ddd E+xx: Precision digits, the exponent with at least Digits.
        QString s = QString::number(v, 'E', precision - 1);
        const int e = int(s.indexOf(u'E'));
        // The exponent digits start after the sign. Leading zeros are dropped, and the exponent is
        // then padded to Digits (clamped to 0..4). For 1500 at precision 2 and Digits 4 this gives
        // "1.5E+0003".
        QString exp = s.mid(e + 2);
        while (exp.size() > 1 && exp.startsWith(u'0')) exp.remove(0, 1);
        while (exp.size() < std::clamp(digits, 0, 4)) exp.prepend(u'0');
        return withDecimal(s.left(e), nf) + u'E' + s[e + 1] + exp;
    }
    // In the fixed, number and currency forms, Digits is the count of decimals (clamped to 0..18).
    case 2: return numberText(v, std::clamp(digits, 0, 18), false, nf);
    case 3: return numberText(v, std::clamp(digits, 0, 18), true, nf);
    case 4: return currencyText(v, std::clamp(digits, 0, 18), nf);
    default: return withDecimal(generalText(v, precision), nf);
    }
}

// The text is trimmed, then only digits, '.', signs and 'e'/'E' are allowed. Thousands separators
// and words such as "INF" are therefore rejected. '.' is the only decimal point accepted, and a
// non-finite result such as "1e999" fails.
bool tryStrToFloat(const QString &text, double &out)
{
    QString s = text.trimmed();
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (!(c.isDigit() || c == u'.' || c == u'-' || c == u'+' || c == u'e' || c == u'E')) return false;
    bool ok = false;
    out = s.toDouble(&ok);
    return ok && std::isfinite(out);
}

// Throws EConvertError when tryStrToFloat rejects the text.
double strToFloat(const QString &s)
{
    double d;
    if (!tryStrToFloat(s, d)) convertError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
    return d;
}

// Skips only leading blanks, then an optional sign, then a '$' or "0x" hex prefix. Each remaining
// character is checked as a digit of the chosen base before toULongLong runs.
bool tryStrToInt(const QString &text, int64_t &out, bool int64Range)
{
    QString s = text;
    int i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    s = s.mid(i);
    if (s.isEmpty()) return false;
    bool neg = false;
    if (s[0] == u'-' || s[0] == u'+') { neg = s[0] == u'-'; s.remove(0, 1); }
    int base = 10;
    if (s.startsWith(u'$')) { base = 16; s.remove(0, 1); }
    else if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) { base = 16; s.remove(0, 2); }
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        const char16_t u = c.unicode();
        const bool digit = (u >= '0' && u <= '9') || (base == 16 && ((u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F')));
        if (!digit) return false;
    }
    bool ok = false;
    uint64_t v = s.toULongLong(&ok, base);
    if (!ok) return false;
    // In Integer mode, a hex value up to 32 bits is read as a signed 32-bit number: "$FFFFFFFF"
    // gives -1 and "$80000000" gives -2147483648.
    if (base == 16 && !int64Range && v <= 0xFFFFFFFFull) {
        // $FFFFFFFF reads as -1 like a 32-bit Integer
        int64_t r = int64_t(int32_t(uint32_t(v)));
        out = neg ? -r : r;
        return true;
    }
    if (neg) {
        // A negative magnitude may reach 2^63, which maps exactly to INT64_MIN.
        if (v > uint64_t(INT64_MAX) + 1) return false;
        out = v == uint64_t(INT64_MAX) + 1 ? INT64_MIN : -int64_t(v);
    } else {
        if (v > uint64_t(INT64_MAX)) return false;
        out = int64_t(v);
    }
    // Outside int64 mode, decimal values must fit Integer, so "3000000000" fails.
    if (!int64Range && (out < INT32_MIN || out > INT32_MAX)) return false;
    return true;
}

// Throws EConvertError when tryStrToInt rejects the text, which is read in Integer range.
int64_t strToInt(const QString &s)
{
    int64_t v;
    if (!tryStrToInt(s, v)) convertError(QStringLiteral("'%1' is not a valid integer value").arg(s));
    return v;
}

QString intToHex(int64_t v, int digits)
{
    // A negative value within 32-bit range prints as 32-bit two's complement (-1 gives
    // "FFFFFFFF"); smaller values print as 64-bit. The digit count is a minimum, capped at 32.
    uint64_t u = (v < 0 && v >= INT32_MIN) ? uint64_t(uint32_t(v)) : uint64_t(v);
    QString s = QString::number(u, 16).toUpper();
    digits = std::min(digits, 32);
    while (s.size() < digits) s.prepend(u'0');
    return s;
}

bool tryEncodeDate(int y, int m, int d, double &out)
{
    // Years are limited to 1..9999, and QDate then rejects impossible days such as 31.2. The
    // result counts days from the epoch, so 1.1.1900 gives 2.
    if (y < 1 || y > 9999 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    QDate q(y, m, d);
    if (!q.isValid()) return false;
    out = double(q.toJulianDay() - kJulianOfZero);
    return true;
}

double encodeDate(int y, int m, int d)
{
    double r;
    if (!tryEncodeDate(y, m, d, r)) convertError(QStringLiteral("Invalid argument to date encode"));
    return r;
}

bool tryEncodeTime(int h, int n, int s, int ms, double &out)
{
    if (h < 0 || h > 23 || n < 0 || n > 59 || s < 0 || s > 59 || ms < 0 || ms > 999) return false;
    // The result is the fraction of a day: 6:00 gives 0.25.
    out = (double(h) * 3600000.0 + double(n) * 60000.0 + double(s) * 1000.0 + double(ms)) / kMsPerDay;
    return true;
}

double encodeTime(int h, int n, int s, int ms)
{
    double r;
    if (!tryEncodeTime(h, n, s, ms, r)) convertError(QStringLiteral("Invalid argument to time encode"));
    return r;
}

namespace {
// Splits a date-time into whole days and milliseconds of the day, rounding
// to the millisecond as the dialect does.
void split(double dt, int64_t &days, int64_t &ms)
{
    // Values beyond ±3e6 days are refused. The day is truncated toward zero, and the time is taken
    // from the absolute fraction. So -1.25 is day -1 (29.12.1899) at 6:00. A fraction that rounds
    // up to a full day carries one day away from zero.
    if (!std::isfinite(dt) || std::fabs(dt) > 3e6) convertError(QStringLiteral("Invalid date value"));
    double whole = std::trunc(dt);
    int64_t t = int64_t(std::llround(std::fabs(dt - whole) * kMsPerDay));
    days = int64_t(whole);
    if (t >= int64_t(kMsPerDay)) { t -= int64_t(kMsPerDay); days += dt < 0 ? -1 : 1; }
    ms = t;
}
} // namespace

void decodeDate(double dt, int &y, int &m, int &d)
{
    int64_t days, ms;
    split(dt, days, ms);
    // Converts the day count back to a calendar date through the Julian day.
    QDate q = QDate::fromJulianDay(days + kJulianOfZero);
    y = q.year(); m = q.month(); d = q.day();
}

void decodeTime(double dt, int &h, int &n, int &s, int &ms)
{
    int64_t days, t;
    split(dt, days, t);
    // Milliseconds are split down through hours, minutes and seconds.
    h = int(t / 3600000); t %= 3600000;
    n = int(t / 60000); t %= 60000;
    s = int(t / 1000);
    ms = int(t % 1000);
}

int dayOfWeek(double dt)
{
    int64_t days, ms;
    split(dt, days, ms);
    // Day 0 (30.12.1899) gives 7, which is Saturday. The double modulo keeps negative days in
    // range: day -1 gives 6, which is Friday.
    return int(((days + 6) % 7 + 7) % 7) + 1;
}

double fromQDate(const QDate &d) { return double(d.toJulianDay() - kJulianOfZero); }

double now()
{
    QDateTime n = QDateTime::currentDateTime();
    QTime t = n.time();
    // Uses local time: the date's day count plus the elapsed part of the day.
    return fromQDate(n.date()) + (t.msecsSinceStartOfDay()) / kMsPerDay;
}

double incMonth(double dt, int months)
{
    int y, m, d;
    decodeDate(dt, y, m, d);
    // Months are counted as y * 12 + (m - 1). The day is then clamped to the new month's length,
    // so 31.1.2024 plus one month gives 29.2.2024, and the time fraction is kept.
    int64_t total = int64_t(y) * 12 + (m - 1) + months;
    int ny = int(total / 12), nm = int(total % 12) + 1;
    if (ny < 1 || ny > 9999) convertError(QStringLiteral("Invalid date value"));
    int dim = QDate(ny, nm, 1).daysInMonth();
    double frac = dt - std::trunc(dt);
    return encodeDate(ny, nm, std::min(d, dim)) + frac;
}

QString formatDateTime(const QString &fmt, double dt)
{
    int y, mo, d, h, n, s, ms;
    decodeDate(dt, y, mo, d);
    decodeTime(dt, h, n, s, ms);
    const int dow = dayOfWeek(dt) - 1;
    QString out;
    const int len = int(fmt.size());
    bool lastWasHour = false;
    // am/pm anywhere switches the hours to 12-hour form
    const bool twelve = fmt.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) || fmt.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
                        || fmt.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    for (int i = 0; i < len;) {
        QChar c = fmt[i];
        QChar lc = c.toLower();
        int run = 1;
        while (i + run < len && fmt[i + run].toLower() == lc) ++run;
        if (c == u'"' || c == u'\'') {
            int j = i + 1;
            while (j < len && fmt[j] != c) out += fmt[j++];
            i = j + 1;
            continue;
        }
        switch (lc.unicode()) {
        case 'y':
            // One or two y's give a two-digit year; three or more give four digits.
            out += run <= 2 ? two(y % 100) : QString::number(y).rightJustified(4, u'0');
            i += run; lastWasHour = false; continue;
        case 'm':
            // After an h token, m or mm means minutes. The flag is cleared only by y, m, d, n and
            // s tokens, so literals such as ':' keep it set and "h:mm" prints minutes.
            if (lastWasHour && run <= 2) {
                out += run == 1 ? QString::number(n) : two(n);
            } else if (run == 1) out += QString::number(mo);
            else if (run == 2) out += two(mo);
            else if (run == 3) out += QLatin1String(kShortMonths[mo - 1]);
            else out += QLatin1String(kLongMonths[mo - 1]);
            i += run; lastWasHour = false; continue;
        case 'd':
            if (run == 1) out += QString::number(d);
            else if (run == 2) out += two(d);
            else if (run == 3) out += QLatin1String(kShortDays[dow]);
            else if (run == 4) out += QLatin1String(kLongDays[dow]);
            else if (run == 5) out += dateToStr(dt);
            else out += QStringLiteral("%1. %2 %3").arg(d).arg(QLatin1String(kLongMonths[mo - 1])).arg(y);
            i += run; lastWasHour = false; continue;
        case 'h': {
            int hh = h;
            // In 12-hour form, 0 becomes 12 and 13 becomes 1.
            if (twelve) { hh = h % 12; if (hh == 0) hh = 12; }
            out += run == 1 ? QString::number(hh) : two(hh);
            i += run;
            lastWasHour = true; continue;
        }
        case 'n': out += run == 1 ? QString::number(n) : two(n); i += run; lastWasHour = false; continue;
        case 's': out += run == 1 ? QString::number(s) : two(s); i += run; lastWasHour = false; continue;
        case 'z': out += run >= 3 ? QString::number(ms).rightJustified(3, u'0') : QString::number(ms); i += run; continue;
        case 't':
            // A single t gives a short "h:nn" time that ignores the 12-hour setting; tt gives the
            // full timeToStr text.
            out += run == 1 ? QStringLiteral("%1:%2").arg(h).arg(two(n)) : timeToStr(dt);
            i += run; continue;
        case 'c':
            out += dateTimeToStr(dt);
            i += run; continue;
        case 'a':
            // Case-insensitive match. The first letter sets the case of the output: "AM/PM" writes
            // "AM", while "am/pm" writes "am".
            if (fmt.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
                QString t = h < 12 ? QStringLiteral("am") : QStringLiteral("pm");
                if (fmt[i].isUpper()) t = t.toUpper();
                out += t; i += 5; continue;
            }
            if (fmt.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
                QString t = h < 12 ? QStringLiteral("a") : QStringLiteral("p");
                if (fmt[i].isUpper()) t = t.toUpper();
                out += t; i += 3; continue;
            }
            if (fmt.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
                // "ampm" always writes upper case.
                out += h < 12 ? QStringLiteral("AM") : QStringLiteral("PM"); i += 4; continue;
            }
            out += c; ++i; continue;
        // '/' becomes '.', the fixed date separator.
        case '/': out += u'.'; ++i; continue;
        default: out += c; ++i; continue;
        }
    }
    return out;
}

QString dateToStr(double dt)
{
    int y, m, d;
    decodeDate(dt, y, m, d);
    // Gives d.m.yyyy with no leading zeros on day and month, and the year padded to 4 digits, as
    // in 5.3.2024.
    return QStringLiteral("%1.%2.%3").arg(d).arg(m).arg(y, 4, 10, QLatin1Char('0'));
}

QString timeToStr(double dt)
{
    int h, n, s, ms;
    decodeTime(dt, h, n, s, ms);
    // Gives h:nn:ss, with only the hour left unpadded.
    return QStringLiteral("%1:%2:%3").arg(h).arg(n, 2, 10, QLatin1Char('0')).arg(s, 2, 10, QLatin1Char('0'));
}

QString dateTimeToStr(double dt)
{
    int h, n, s, ms;
    decodeTime(dt, h, n, s, ms);
    // The time part is left out only when the rounded time is exactly midnight.
    if (h == 0 && n == 0 && s == 0 && ms == 0) return dateToStr(dt);
    return dateToStr(dt) + u' ' + timeToStr(dt);
}

namespace {
// Reads numbers of ASCII digits separated by blanks and at most one '.', '/', '-' or ':' between
// numbers. A digit run longer than 6 is split into several numbers. Reading stops at any other
// character, and whatever follows is returned in rest.
bool parseNumbers(const QString &s, QList<int> &nums, QString &rest)
{
    nums.clear();
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        while (i < n && s[i] == u' ') ++i;
        if (i >= n) break;
        // isDigit also accepts digits of other scripts, so they are rejected here.
        if (!s[i].isDigit() || s[i].unicode() > 127) break;
        int v = 0, digits = 0;
        while (i < n && s[i].isDigit() && s[i].unicode() < 128 && digits < 6) { v = v * 10 + (s[i].unicode() - '0'); ++i; ++digits; }
        nums << v;
        while (i < n && s[i] == u' ') ++i;
        if (i < n && (s[i] == u'.' || s[i] == u'/' || s[i] == u'-' || s[i] == u':')) ++i;
    }
    rest = s.mid(i).trimmed();
    return !nums.isEmpty();
}
} // namespace

double strToDate(const QString &s)
{
    QList<int> nums;
    QString rest;
    double r;
    // Requires two or three numbers (day, month, optional year) and nothing left over.
    if (!parseNumbers(s.trimmed(), nums, rest) || !rest.isEmpty() || nums.size() < 2 || nums.size() > 3)
        convertError(QStringLiteral("'%1' is not a valid date").arg(s));
    int d = nums[0], m = nums[1];
    // A missing year is filled with the current year.
    int y = nums.size() == 3 ? nums[2] : QDate::currentDate().year();
    // Whether the year was written with two digits is judged from the text after the second
    // separator. "5.3.24" gives 2024 and "5.3.75" gives 1975, while "5.3.0024" stays 24.
    if (nums.size() == 3 && s.trimmed().section(QRegularExpression(QStringLiteral("[./-]")), 2).trimmed().size() <= 2)
        y += y < 50 ? 2000 : 1900;
    if (!tryEncodeDate(y, m, d, r)) convertError(QStringLiteral("'%1' is not a valid date").arg(s));
    return r;
}

double strToTime(const QString &text)
{
    QString s = text.trimmed();
    bool pm = false, am = false;
    // An am/pm suffix is removed before splitting, so "1:05 pm" reads as 13:05 and "12:00 am" as
    // 0:00.
    if (s.endsWith(QLatin1String("pm"), Qt::CaseInsensitive)) { pm = true; s.chop(2); }
    else if (s.endsWith(QLatin1String("am"), Qt::CaseInsensitive)) { am = true; s.chop(2); }
    s = s.trimmed();
    QStringList parts = s.split(u':');
    if (parts.size() < 2 || parts.size() > 3) convertError(QStringLiteral("'%1' is not a valid time").arg(text));
    int vals[4] = {0, 0, 0, 0};
    for (int i = 0; i < int(parts.size()); ++i) {
        QString p = parts[i].trimmed();
        // Only the third part may carry ".ms" after the seconds.
        if (i == 2 && p.contains(u'.')) {
            QString msPart = p.section(u'.', 1);
            p = p.section(u'.', 0, 0);
            bool ok;
            vals[3] = msPart.toInt(&ok);
            if (!ok) convertError(QStringLiteral("'%1' is not a valid time").arg(text));
        }
        bool ok;
        vals[i] = p.toInt(&ok);
        // toInt accepts signs, so they are refused here explicitly.
        if (!ok || p.isEmpty() || p.startsWith(u'-') || p.startsWith(u'+')) convertError(QStringLiteral("'%1' is not a valid time").arg(text));
    }
    if (pm && vals[0] < 12) vals[0] += 12;
    if (am && vals[0] == 12) vals[0] = 0;
    double r;
    // Ranges are checked only here, so "25:00" fails in tryEncodeTime.
    if (!tryEncodeTime(vals[0], vals[1], vals[2], vals[3], r)) convertError(QStringLiteral("'%1' is not a valid time").arg(text));
    return r;
}

double strToDateTime(const QString &text)
{
    QString s = text.trimmed();
    int sp = int(s.indexOf(u' '));
    // "d.m.yyyy h:nn:ss": the time starts after the last blank that is
    // followed by a text holding ':'
    int cut = -1;
    // Searches from the end. In "5.3.2024 1:05 pm" the blank before "pm" is skipped because "pm"
    // holds no ':', and the cut falls before "1:05 pm".
    for (int i = int(s.size()) - 1; i >= 0; --i)
        if (s[i] == u' ' && s.mid(i + 1).contains(u':')) { cut = i; break; }
    Q_UNUSED(sp);
    // With no such blank, the text is a time alone if it holds ':', and a date alone otherwise.
    if (cut < 0) {
        if (s.contains(u':')) return strToTime(s);
        return strToDate(s);
    }
    // The date gives whole days and the time gives the fraction, so their sum is the date-time.
    return strToDate(s.left(cut)) + strToTime(s.mid(cut + 1));
}

} // namespace borvik::script::stdlib
