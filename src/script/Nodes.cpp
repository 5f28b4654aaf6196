/*
 * Evaluates and executes the script's syntax tree. Expression nodes compute values through eval
 * and the typed shortcuts evalInt, evalStr and evalBool; statement nodes return a Flow that loops,
 * try blocks and callers use for break and exit. Addressable expressions also offer ref, a pointer
 * to the live Value, which assignments and intrinsics write through, and most writers evaluate
 * their operands before taking that pointer. Errors leave as ScriptException carrying a message,
 * class name and line. Try statements save and restore the CallStack and keep a stack of
 * exceptions being handled, which the exception intrinsics and a bare raise read. Text and loop
 * work is charged to the CallStack through work and tick, and convertValue, wrapInt and the
 * variant operators hold the rules for mixing kinds.
 */
#include "script/Nodes.h"

#include "script/StdClasses.h"

#include <QRandomGenerator>

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace borvik::script {

#if defined(__x86_64__) || defined(__i386__)
namespace {
// Clears the upper halves of the AVX registers. It is compiled for AVX on its own, so the rest of
// the file needs no AVX target.
__attribute__((target("avx"))) void zeroUpper() { _mm256_zeroupper(); }
// Tested once when the program starts, so the instruction only runs on processors that have it;
// elsewhere it would be an illegal instruction.
const bool kHasAvx = __builtin_cpu_supports("avx");
} // namespace
// Called after bulk text copies and searches so that the code running next does not start with
// dirty upper AVX state, which on many x86 processors slows following SSE instructions.
void settleVectorState()
{
    if (kHasAvx) zeroUpper();
}
#else
// Without x86 there is no such register state to settle.
void settleVectorState() {}
#endif

// Every script error leaves through here. The line lets the error report where it happened, and
// the class is the name that try/except handlers match against.
void raiseAt(int line, const QString &msg, const QString &cls)
{
    ScriptException e;
    e.message = msg;
    e.className = cls;
    e.line = line;
    throw e;
}

// Maps a static type to the kind of Value that holds it: enums share Int, nil shares Object, and
// all three array forms share Array. A null type, or any kind not listed, gives Empty.
VK kindOf(const Type *t)
{
    if (!t) return VK::Empty;
    switch (t->kind) {
    case TK::Integer: case TK::Enum: return VK::Int;
    case TK::Boolean: return VK::Bool;
    case TK::Char: return VK::Char;
    case TK::Real: return VK::Real;
    case TK::String: return VK::Str;
    case TK::Class: case TK::Nil: return VK::Object;
    case TK::Array: case TK::DynArray: case TK::OpenArray: return VK::Array;
    case TK::Record: return VK::Record;
    case TK::Set: return VK::Set;
    case TK::Proc: return VK::Method;
    default: return VK::Empty;
    }
}

namespace {
// Codes that the ExceptionType intrinsic reports through exceptionTypeOf.
enum : int64_t { erOutOfRange = 10, erTypeMismatch = 12, erDivideByZero = 15, erMathError = 16,
                 erOutOfMemory = 19, erException = 20, erNullPointerException = 21, erCustomError = 24 };
// Several class names share a code. The order matters, because exceptionClassOf returns the first
// name listed for a code.
const struct { int64_t type; const char *cls; } kExceptionKinds[] = {
    {erCustomError, "Exception"},         {erDivideByZero, "EDivByZero"},
    {erDivideByZero, "EZeroDivide"},      {erMathError, "EMathError"},
    {erMathError, "EInvalidOp"},          {erMathError, "EOverflow"},
    {erOutOfRange, "ERangeError"},        {erTypeMismatch, "EInvalidCast"},
    {erTypeMismatch, "EVariantTypeCastError"}, {erOutOfMemory, "EOutOfMemory"},
    {erNullPointerException, "EAccessViolation"},
};
} // namespace

// Matches case-insensitively and the first match wins, so "ezerodivide" gives erDivideByZero. Any
// name not in the table, user classes included, gives erException.
int64_t exceptionTypeOf(const QString &className)
{
    for (const auto &k : kExceptionKinds)
        if (className.compare(QLatin1String(k.cls), Qt::CaseInsensitive) == 0) return k.type;
    return erException;
}

// Looks up the same table in reverse: erMathError gives "EMathError". erException, which is in no
// entry, falls back to "Exception", as does any unknown code.
QString exceptionClassOf(int64_t type)
{
    for (const auto &k : kExceptionKinds)
        if (k.type == type) return QLatin1String(k.cls);
    return QStringLiteral("Exception");
}

Value makeOrdinal(VK k, int64_t v) { return typedValue(k, v); }

// Precomputes how a store to type t is narrowed; t must not be null. Boolean counts as 1 bit, Char
// as 16 and Enum as 64. A signed 8-bit Integer gives shift 56 and Wrap::Shift, a signed 32-bit one
// gives Wrap::Int32 with shift 32, Boolean gives shift 0 with isBool set, and 64-bit types give
// Wrap::None.
WrapSpec wrapSpecOf(const Type *t)
{
    WrapSpec w;
    w.vk = kindOf(t);
    const int bits = t->kind == TK::Boolean ? 1 : t->kind == TK::Char ? 16 : t->kind == TK::Enum ? 64 : t->bits;
    w.isSigned = t->kind == TK::Integer && t->isSigned;
    w.isBool = bits == 1;
    w.shift = uint8_t(w.isBool ? 0 : 64 - bits);
    w.kind = bits == 64 ? Wrap::None : (bits == 32 && w.isSigned) ? Wrap::Int32 : Wrap::Shift;
    return w;
}

// Narrows v to the range of t by C++ integer conversion. 300 into an unsigned 8-bit type gives 44,
// 200 into a signed one gives -56, 65601 into Char gives 65, and any nonzero value into Boolean
// gives 1. Enums and 64-bit or other sizes pass through unchanged; t must not be null.
int64_t wrapInt(int64_t v, const Type *t)
{
    if (t->kind == TK::Boolean) return v != 0;
    if (t->kind == TK::Char) return int64_t(uint16_t(v));
    if (t->kind != TK::Integer) return v;
    switch (t->bits) {
    case 8: return t->isSigned ? int64_t(int8_t(v)) : int64_t(uint8_t(v));
    case 16: return t->isSigned ? int64_t(int16_t(v)) : int64_t(uint16_t(v));
    case 32: return t->isSigned ? int64_t(int32_t(v)) : int64_t(uint32_t(v));
    default: return v;
    }
}

namespace {

// Names for the kinds as they appear in conversion error messages.
QString kindName(VK k)
{
    switch (k) {
    case VK::Empty: return QStringLiteral("Unassigned");
    case VK::Null: return QStringLiteral("Null");
    case VK::Int: return QStringLiteral("Integer");
    case VK::Bool: return QStringLiteral("Boolean");
    case VK::Char: return QStringLiteral("Char");
    case VK::Real: return QStringLiteral("Double");
    case VK::Str: return QStringLiteral("String");
    case VK::Object: return QStringLiteral("Object");
    case VK::Array: return QStringLiteral("Array");
    case VK::Record: return QStringLiteral("Record");
    case VK::Set: return QStringLiteral("Set");
    case VK::Method: return QStringLiteral("Method");
    default: return QStringLiteral("Value");
    }
}

// Never returns: it raises EVariantError naming both the value's kind and the target type.
[[noreturn]] void convError(const Value &v, const Type *to, int line)
{
    raiseAt(line, QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(kindName(v.k), typeName(to)),
            QStringLiteral("EVariantError"));
}

// Accepts surrounding blanks, then either a '$' or case-insensitive "0x" prefix for hex, or signed
// decimal. Hex goes through an unsigned parse and is reinterpreted, so "$FFFFFFFFFFFFFFFF" gives
// -1. A bare "$" fails, since the text after it is empty.
bool parseInt(const QString &text, int64_t &out)
{
    QString s = text.trimmed();
    bool ok = false;
    if (s.startsWith(u'$')) {
        out = int64_t(s.mid(1).toULongLong(&ok, 16));
        return ok;
    }
    if (s.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        out = int64_t(s.mid(2).toULongLong(&ok, 16));
        return ok;
    }
    out = s.toLongLong(&ok, 10);
    return ok;
}

} // namespace

// Converts to the static type `to`, raising EVariantError when no rule applies; a null target or
// Variant returns v as is. Ordinal targets first collect an integer and then narrow it with
// wrapInt, so "300" converted to an unsigned 8-bit type ends as 44.
Value convertValue(const Value &v, const Type *to, int line)
{
    if (!to) return v;
    switch (to->kind) {
    case TK::Variant:
        return v;
    case TK::Integer: case TK::Enum: case TK::Boolean: case TK::Char: {
        int64_t r = 0;
        switch (v.k) {
        case VK::Int: case VK::Bool: case VK::Char: r = v.i; break;
        case VK::Real:
            // The negated test also rejects NaN, since any comparison with NaN is false.
            if (!(std::fabs(v.d) < 9.2e18)) convError(v, to, line);
            // Under the default rounding mode, halves go to even: 2.5 gives 2 and 3.5 gives 4.
            r = int64_t(std::nearbyint(v.d));
            break;
        case VK::Str:
            // A one-character text becomes that character's UTF-16 code; longer texts are parsed
            // as numbers below.
            if (to->kind == TK::Char && v.s.size() == 1) { r = v.s[0].unicode(); break; }
            if (to->kind == TK::Boolean) {
                if (v.s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { r = 1; break; }
                if (v.s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { r = 0; break; }
            }
            if (!parseInt(v.s, r)) convError(v, to, line);
            break;
        // An unassigned value converts to zero.
        case VK::Empty: r = 0; break;
        default: convError(v, to, line);
        }
        return typedValue(kindOf(to), wrapInt(r, to));
    }
    case TK::Real:
        switch (v.k) {
        case VK::Real: return v;
        case VK::Int: case VK::Bool: return Value::real(double(v.i));
        case VK::Empty: return Value::real(0);
        case VK::Str: {
            bool ok = false;
            double d = v.s.trimmed().toDouble(&ok);
            if (!ok) convError(v, to, line);
            return Value::real(d);
        }
        default: convError(v, to, line);
        }
    case TK::String:
        switch (v.k) {
        case VK::Str: return v;
        // A Char holds no QString of its own, so its text is built through text().
        case VK::Char: return Value::string(v.text());
        case VK::Int: return Value::string(QString::number(v.i));
        case VK::Bool: return Value::string(v.i ? QStringLiteral("True") : QStringLiteral("False"));
        // Uses fifteen significant digits in shortest form, so 0.1 gives "0.1" and 1e20 gives
        // "1e+20".
        case VK::Real: return Value::string(QString::number(v.d, 'g', 15));
        case VK::Empty: return Value::string(QString());
        default: convError(v, to, line);
        }
    default:
        // Matching kinds, and any object for any class target, pass unchanged; no class check is
        // made here.
        if (v.k == kindOf(to) || (to->kind == TK::Class && v.k == VK::Object)) return v;
        // An unassigned value becomes a nil object or method: the right kind, with no handle.
        if (v.k == VK::Empty && (to->kind == TK::Class || to->kind == TK::Proc)) { Value r; r.k = kindOf(to); return r; }
        convError(v, to, line);
    }
}

// ---------- variables

Value *FieldNode::ref(Frame &f) const
{
    // Returns null when the base has no storage, so that eval can fall back to a temporary.
    // Otherwise it points into the record object that the base's handle holds.
    Value *b = base->ref(f);
    if (!b) return nullptr;
    auto *r = static_cast<RecordObj *>(b->h.get());
    if (!r || index >= int(r->fields.size())) raiseAt(line, QStringLiteral("Invalid record access"));
    return &r->fields[index];
}

Value FieldNode::eval(Frame &f) const
{
    // An addressable base is read in place; otherwise the base is evaluated and the field is read
    // from that temporary.
    if (Value *p = ref(f)) return *p;
    Value b = base->eval(f);
    auto *r = static_cast<RecordObj *>(b.h.get());
    if (!r || index >= int(r->fields.size())) raiseAt(line, QStringLiteral("Invalid record access"));
    return r->fields[index];
}

namespace {
// Maps a script index with lower bound lo to a slot. The subtraction is done unsigned, so an index
// below lo wraps to a huge number and one check catches both ends: with lo 1, index 0 gives k =
// 2^64-1. A missing array counts as empty, so any index on it raises ERangeError.
Value *element(const Value &arr, int64_t i, int64_t lo, int line)
{
    auto *a = static_cast<ArrayObj *>(arr.h.get());
    const uint64_t n = a ? uint64_t(a->items.size()) : 0;
    const uint64_t k = uint64_t(i) - uint64_t(lo);
    if (k >= n) raiseAt(line, QStringLiteral("Out of array range"), QStringLiteral("ERangeError"));
    return &a->items[size_t(k)];
}
} // namespace

Value *IndexNode::ref(Frame &f) const
{
    // The index is evaluated before the base is located, so nothing the index expression runs can
    // move the storage that the returned pointer points into.
    int64_t i = index->evalInt(f);
    Value *b = base->ref(f);
    if (!b) return nullptr;
    return element(*b, i, lo, line);
}

Value IndexNode::eval(Frame &f) const
{
    int64_t i = index->evalInt(f);
    // Reads in place when the base is addressable; otherwise reads from a temporary evaluation of
    // the base.
    if (Value *b = base->ref(f)) return *element(*b, i, lo, line);
    Value b = base->eval(f);
    return *element(b, i, lo, line);
}

int64_t IndexNode::evalInt(Frame &f) const
{
    int64_t i = index->evalInt(f);
    if (Value *b = base->ref(f)) return element(*b, i, lo, line)->i;
    Value b = base->eval(f);
    return element(b, i, lo, line)->i;
}

QString IndexNode::evalStr(Frame &f) const
{
    int64_t i = index->evalInt(f);
    if (Value *b = base->ref(f)) return element(*b, i, lo, line)->text();
    Value b = base->eval(f);
    return element(b, i, lo, line)->text();
}

int64_t StrIndexNode::evalInt(Frame &f) const
{
    int64_t i = index->evalInt(f);
    if (Value *p = base->ref(f)) {
        if (p->k == VK::Char) {
            // A Char variable stands for a one-character text, so only index 1 is valid.
            if (i != 1) raiseAt(line, QStringLiteral("Index out of range (%1)").arg(i), QStringLiteral("ERangeError"));
            return p->i;
        }
        // Strings are 1-based: index 1 reads the first QChar.
        if (i < 1 || i > p->s.size()) raiseAt(line, QStringLiteral("Index out of range (%1)").arg(i), QStringLiteral("ERangeError"));
        return p->s[qsizetype(i - 1)].unicode();
    }
    // When the base is not addressable, the whole text is evaluated instead.
    QString s = base->evalStr(f);
    if (i < 1 || i > s.size()) raiseAt(line, QStringLiteral("Index out of range (%1)").arg(i), QStringLiteral("ERangeError"));
    return s[qsizetype(i - 1)].unicode();
}

QString StrConcat::joined(Frame &f) const
{
    // These are fixed buffers of kJoined entries, so the node must not have more parts than that.
    QString texts[kJoined];
    char16_t chars[kJoined];
    const size_t n = parts.size();
    qsizetype total = 0;
    // The first pass evaluates each part once, in order, and sums the lengths. It checks the
    // ceiling after each part, so an oversize result raises before any buffer is allocated.
    for (size_t i = 0; i < n; ++i) {
        if (parts[i]->vk == VK::Char) {
            // Char parts are taken as integers, so no one-character QString is made.
            chars[i] = char16_t(parts[i]->evalInt(f));
            total += 1;
        } else {
            texts[i] = parts[i]->evalStr(f);
            total += texts[i].size();
        }
        if (total > kMaxStringLength) raiseAt(line, QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory"));
    }
    // The second pass fills one buffer of the exact total length, so the join costs a single
    // allocation whatever the number of parts.
    QString r(total, Qt::Uninitialized);
    QChar *out = r.data();
    for (size_t i = 0; i < n; ++i) {
        if (parts[i]->vk == VK::Char) {
            *out++ = QChar(chars[i]);
        } else if (const qsizetype k = texts[i].size()) {
            std::memcpy(out, texts[i].constData(), size_t(k) * sizeof(QChar));
            out += k;
        }
    }
    settleVectorState();
    // Work is charged for the characters produced, not per part.
    f.cs->work(stepsOfChars(total));
    return r;
}

// ---------- variant operators

namespace {

bool isTextKind(VK k) { return k == VK::Str || k == VK::Char; }

// Returns -1, 0 or 1. Two texts compare by QString::compare, which is ordinal and case-sensitive.
// A text against a number compares numerically when the text parses: "10" against 9 gives 1,
// though "10" sorts before "9" as text. If the text does not parse, both sides are converted to
// String and compared as text. Otherwise a Real on either side makes both compare as doubles, and
// all other pairs compare by their integer fields.
int compareValues(const Value &a, const Value &b, int line)
{
    if (isTextKind(a.k) && isTextKind(b.k)) return QString::compare(a.text(), b.text());
    if (isTextKind(a.k) || isTextKind(b.k)) {
        // A number against a text: compare as numbers when the text is one.
        const Value &t = isTextKind(a.k) ? a : b;
        bool ok = false;
        double dt = t.text().trimmed().toDouble(&ok);
        if (!ok) return QString::compare(convertValue(a, builtinTypes().String, line).s, convertValue(b, builtinTypes().String, line).s);
        double x = isTextKind(a.k) ? dt : (a.k == VK::Real ? a.d : double(a.i));
        double y = isTextKind(b.k) ? dt : (b.k == VK::Real ? b.d : double(b.i));
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.k == VK::Real || b.k == VK::Real) {
        double x = a.k == VK::Real ? a.d : double(a.i), y = b.k == VK::Real ? b.d : double(b.i);
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
}

// Empty counts as numeric, so an unassigned Variant can take part in arithmetic.
bool numericKind(VK k) { return k == VK::Int || k == VK::Bool || k == VK::Real || k == VK::Empty; }

} // namespace

// Applies a binary operator to two Variants, choosing the rule by the operand kinds at run time.
Value VariantBin::eval(Frame &f) const
{
    Value x = a->eval(f);
    // Short-circuiting applies only to a Boolean left side; an Integer left side evaluates both
    // operands for the bitwise meaning of and/or.
    if ((op == Op::And || op == Op::Or) && x.k == VK::Bool) {
        if (op == Op::And && !x.i) return Value::boolean(false);
        if (op == Op::Or && x.i) return Value::boolean(true);
    }
    Value y = b->eval(f);
    const bool cmp = op >= Op::Eq && op <= Op::Ge;
    // Null propagates. Null = Null is true, and Null <> x is true unless both are Null. Other
    // comparisons with Null are false, and arithmetic with it yields Null.
    if (x.k == VK::Null || y.k == VK::Null) {
        if (op == Op::Eq) return Value::boolean(x.k == y.k);
        if (op == Op::Ne) return Value::boolean(x.k != y.k);
        if (cmp) return Value::boolean(false);
        return Value::null();
    }
    if (cmp) {
        // Only texts, numbers, Booleans and Empty may be compared; objects, arrays, sets and the
        // other kinds raise.
        if (!((isTextKind(x.k) || numericKind(x.k) || x.k == VK::Char) && (isTextKind(y.k) || numericKind(y.k))))
            raiseAt(line, QStringLiteral("Invalid variant operation"), QStringLiteral("EVariantError"));
        int c = compareValues(x, y, line);
        switch (op) {
        case Op::Eq: return Value::boolean(c == 0);
        case Op::Ne: return Value::boolean(c != 0);
        case Op::Lt: return Value::boolean(c < 0);
        case Op::Le: return Value::boolean(c <= 0);
        case Op::Gt: return Value::boolean(c > 0);
        default: return Value::boolean(c >= 0);
        }
    }
    // Adding texts concatenates. "a" + 1 does not match here and goes on to the arithmetic below,
    // where "a" fails to convert.
    if (op == Op::Add && (isTextKind(x.k) || isTextKind(y.k)) && !(numericKind(x.k) && numericKind(y.k))) {
        // An unassigned Variant joins a text as the empty text.
        if ((isTextKind(x.k) || x.k == VK::Empty) && (isTextKind(y.k) || y.k == VK::Empty))
            return Value::string(x.text() + y.text());
    }
    if (!(numericKind(x.k) || isTextKind(x.k)) || !(numericKind(y.k) || isTextKind(y.k)))
        raiseAt(line, QStringLiteral("Invalid variant operation"), QStringLiteral("EVariantError"));
    // Text operands of arithmetic convert to numbers.
    auto num = [&](const Value &v) {
        if (isTextKind(v.k)) return convertValue(v, builtinTypes().Real, line);
        return v;
    };
    // A whole-valued text becomes an Integer so that integer operators still apply. "4" gives
    // Integer 4 and "2.5" stays Real 2.5, so "2" + 3 takes the integer path while "2.5" + 1 gives
    // Real 3.5.
    if (isTextKind(x.k)) { Value t = num(x); double d = t.d; x = (d == std::floor(d) && std::fabs(d) < 9e18) ? Value::integer(int64_t(d)) : t; }
    if (isTextKind(y.k)) { Value t = num(y); double d = t.d; y = (d == std::floor(d) && std::fabs(d) < 9e18) ? Value::integer(int64_t(d)) : t; }
    // The / operator always yields a Real: 7 / 2 is 3.5.
    const bool real = x.k == VK::Real || y.k == VK::Real || op == Op::Div;
    if (real) {
        double p = x.k == VK::Real ? x.d : double(x.i), q = y.k == VK::Real ? y.d : double(y.i);
        switch (op) {
        case Op::Add: return Value::real(p + q);
        case Op::Sub: return Value::real(p - q);
        case Op::Mul: return Value::real(p * q);
        case Op::Div:
            if (q == 0) raiseAt(line, QStringLiteral("Division by zero"), QStringLiteral("EZeroDivide"));
            return Value::real(p / q);
        default: raiseAt(line, QStringLiteral("Invalid variant operation"), QStringLiteral("EVariantError"));
        }
    }
    // This is the integer path. Add, Sub and Mul of two Booleans still give an Integer, while
    // and/or/xor of two Booleans give a Boolean.
    const int64_t p = x.i, q = y.i;
    const bool boolean = x.k == VK::Bool && y.k == VK::Bool;
    auto res = [&](int64_t v) { return boolean ? Value::boolean(v != 0) : Value::integer(v); };
    switch (op) {
    case Op::Add: return Value::integer(iadd(p, q));
    case Op::Sub: return Value::integer(isub(p, q));
    case Op::Mul: return Value::integer(imul(p, q));
    case Op::IDiv: case Op::Mod:
        if (q == 0) raiseAt(line, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        // Division by -1 is done as negation, since INT64_MIN / -1 overflows in C++. The remainder
        // by -1 is always 0.
        if (q == -1) return Value::integer(op == Op::IDiv ? isub(0, p) : 0);
        return Value::integer(op == Op::IDiv ? p / q : p % q);
    case Op::And: return res(p & q);
    case Op::Or: return res(p | q);
    case Op::Xor: return res(p ^ q);
    // The shift count is masked to 0..63, so a shift by 64 acts as a shift by 0. Shifts go through
    // unsigned, so shr is logical: -1 shr 60 gives 15.
    case Op::Shl: return Value::integer(int64_t(uint64_t(p) << (q & 63)));
    case Op::Shr: return Value::integer(int64_t(uint64_t(p) >> (q & 63)));
    default: raiseAt(line, QStringLiteral("Invalid variant operation"), QStringLiteral("EVariantError"));
    }
}

Value VariantNeg::eval(Frame &f) const
{
    // Null passes through unchanged. `not` is logical on a Boolean and bitwise on an Integer (not
    // 5 gives -6). Negating a text yields a Real even for whole numbers, so -"3" is -3.0.
    Value x = a->eval(f);
    if (x.k == VK::Null) return x;
    if (isNot) {
        if (x.k == VK::Bool) return Value::boolean(!x.i);
        if (x.k == VK::Int) return Value::integer(~x.i);
    } else {
        if (x.k == VK::Int) return Value::integer(isub(0, x.i));
        if (x.k == VK::Real) return Value::real(-x.d);
        if (isTextKind(x.k)) return Value::real(-convertValue(x, builtinTypes().Real, line).d);
    }
    raiseAt(line, QStringLiteral("Invalid variant operation"), QStringLiteral("EVariantError"));
}

// ---------- sets

Value SetLit::eval(Frame &f) const
{
    // Builds a fresh 256-bit set. Each item is one element or an inclusive range, so [1, 3..5]
    // sets bits 1, 3, 4 and 5. A range whose high end is below its low end adds nothing.
    auto s = std::make_shared<SetObj>();
    for (const auto &[lo, hi] : items) {
        int64_t a = lo->evalInt(f);
        int64_t b = hi ? hi->evalInt(f) : a;
        if (a < 0 || b > 255) raiseAt(line, QStringLiteral("Set element out of range"), QStringLiteral("ERangeError"));
        for (int64_t i = a; i <= b; ++i) s->bits.set(size_t(i));
    }
    Value v;
    v.k = VK::Set;
    v.h = std::move(s);
    return v;
}

bool InNode::evalBool(Frame &f) const
{
    int64_t e = a->evalInt(f);
    Value s = b->eval(f);
    // An out-of-range element or a nil set gives false instead of an error.
    if (e < 0 || e > 255 || !s.h) return false;
    return static_cast<SetObj *>(s.h.get())->bits.test(size_t(e));
}

Value SetBin::eval(Frame &f) const
{
    Value x = a->eval(f), y = b->eval(f);
    // A value with no handle reads as the empty set.
    std::bitset<256> p = x.h ? static_cast<SetObj *>(x.h.get())->bits : std::bitset<256>();
    std::bitset<256> q = y.h ? static_cast<SetObj *>(y.h.get())->bits : std::bitset<256>();
    switch (op) {
    case Op::Eq: return Value::boolean(p == q);
    case Op::Ne: return Value::boolean(p != q);
    // This is the subset test: no element of p lies outside q. Ge is the same test with the sides
    // swapped.
    case Op::Le: return Value::boolean((p & ~q).none());
    case Op::Ge: return Value::boolean((q & ~p).none());
    default: break;
    }
    auto r = std::make_shared<SetObj>();
    // Produces the union, the difference, or otherwise the intersection. The result is a new
    // SetObj, so neither operand's set object changes.
    r->bits = op == Op::Add ? (p | q) : op == Op::Sub ? (p & ~q) : (p & q);
    Value v;
    v.k = VK::Set;
    v.h = std::move(r);
    return v;
}

bool RefCmp::evalBool(Frame &f) const
{
    Value x = a->eval(f), y = b->eval(f);
    const void *p = nullptr, *q = nullptr;
    // Picks the identity used for the comparison. A live object gives its address, and a freed one
    // gives null, so a freed reference equals nil. A method gives its routine, so two method
    // values naming one routine compare equal. Any other handle gives its own address.
    auto id = [](const Value &v) -> const void * {
        if (!v.h) return nullptr;
        if (v.k == VK::Object) return static_cast<ObjBox *>(v.h.get())->obj.lock().get();
        if (v.k == VK::Method) return static_cast<MethodBox *>(v.h.get())->routine;
        return v.h.get();
    };
    p = id(x);
    q = id(y);
    return ne ? p != q : p == q;
}

Value IsNode::eval(Frame &f) const
{
    Value x = a->eval(f);
    // Only a still-live object is tested. Its class is looked up by the object's script class
    // name, and its ancestry is checked by name.
    std::shared_ptr<ScriptObject> o = x.h ? static_cast<ObjBox *>(x.h.get())->obj.lock() : nullptr;
    bool ok = false;
    if (o) {
        const ClassDef *c = f.cs->core->env ? f.cs->core->env->findClass(o->scriptClassName()) : nullptr;
        ok = c && c->inheritsFrom(cls->name);
    }
    // Plain `is` stops here with true or false; a nil or freed object gives false.
    if (!checked) return Value::boolean(ok);
    if (!x.h) return x; // nil as anything is nil
    // In the checked form, a value whose object was freed raises here, before the class test.
    if (!o) raiseAt(line, QStringLiteral("Object has been freed"));
    if (!ok) raiseAt(line, QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
    return x;
}

Value ArrayLit::eval(Frame &f) const
{
    auto a = std::make_shared<ArrayObj>();
    a->items.reserve(items.size());
    // Elements are evaluated left to right into a new array.
    for (const auto &e : items) a->items.push_back(e->eval(f));
    Value v;
    v.k = VK::Array;
    v.h = std::move(a);
    return v;
}

Value MethodRefNode::eval(Frame &f) const
{
    auto m = std::make_shared<MethodBox>();
    // The method value keeps only a weak reference to the executor, so it does not extend the
    // executor's lifetime.
    m->exec = f.cs->core->weak_from_this();
    m->routine = routine;
    Value v;
    v.k = VK::Method;
    v.h = std::move(m);
    return v;
}

// ---------- intrinsics

namespace {

// nearbyint under the default rounding mode rounds ties to even: 2.5 gives 2 and -1.5 gives -2.
double roundHalfEven(double x) { return std::nearbyint(x); }

int64_t checkedTrunc(double d, int line)
{
    // The bounds are about ±2^63, and the negated test also rejects NaN. In range, the value
    // truncates toward zero, so -2.7 gives -2.
    if (!(d > -9.2233720368547758e18 && d < 9.2233720368547758e18))
        raiseAt(line, QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
    return int64_t(d);
}

} // namespace

// Handles the integer-valued intrinsics; any intrinsic not handled here falls back to eval.
int64_t IntrinsicNode::evalInt(Frame &f) const
{
    switch (id) {
    case Intr::Length: {
        const Type *t = args[0]->type;
        // Texts, chars and Variants are measured in place when addressable, without evaluating to
        // a temporary. A Variant may hold an array, in which case its items are counted.
        if (t->kind == TK::String || t->kind == TK::Char || t->kind == TK::Variant) {
            if (Value *p = args[0]->ref(f)) return p->k == VK::Char ? 1 : (p->k == VK::Array ? (p->h ? int64_t(static_cast<ArrayObj *>(p->h.get())->items.size()) : 0) : p->s.size());
            Value v = args[0]->eval(f);
            if (v.k == VK::Array) return v.h ? int64_t(static_cast<ArrayObj *>(v.h.get())->items.size()) : 0;
            return v.text().size();
        }
        // Other types are arrays; a nil array has length 0.
        Value v = args[0]->eval(f);
        return v.h ? int64_t(static_cast<ArrayObj *>(v.h.get())->items.size()) : 0;
    }
    case Intr::Ord: case Intr::Odd: {
        int64_t v = args[0]->evalInt(f);
        return id == Intr::Odd ? (v & 1) != 0 : v;
    }
    // Keeps the low 16 bits: Chr(65601) gives 65.
    case Intr::Chr: return int64_t(uint16_t(args[0]->evalInt(f)));
    // The result is narrowed with wrapInt to the node's result type, so for an unsigned 8-bit
    // result 256 becomes 0.
    case Intr::Succ: return wrapInt(iadd(args[0]->evalInt(f), 1), type);
    case Intr::Pred: return wrapInt(isub(args[0]->evalInt(f), 1), type);
    case Intr::Round: return checkedTrunc(roundHalfEven(args[0]->evalReal(f)), line);
    case Intr::Trunc: return checkedTrunc(args[0]->evalReal(f), line);
    case Intr::Abs: {
        int64_t v = args[0]->evalInt(f);
        return v < 0 ? isub(0, v) : v;
    }
    case Intr::Sqr: {
        int64_t v = args[0]->evalInt(f);
        return imul(v, v);
    }
    case Intr::ExceptionType:
        // Gives the code of the innermost exception being handled, or 0 outside any handler.
        return f.cs->handling.empty() ? 0 : exceptionTypeOf(f.cs->handling.back().className);
    case Intr::Random: {
        int64_t n = args[0]->evalInt(f);
        if (n <= 0) return 0;
        // Returns a uniform value in 0..n-1; a non-positive bound gives 0.
        return int64_t(QRandomGenerator::global()->bounded(quint64(n)));
    }
    case Intr::Assigned: {
        Value v = args[0]->eval(f);
        if (!v.h) return 0;
        // A handle to a freed object counts as unassigned.
        if (v.k == VK::Object) return !static_cast<ObjBox *>(v.h.get())->obj.expired();
        return 1;
    }
    case Intr::High: case Intr::Low: case Intr::SizeOfArr: {
        Value v = args[0]->eval(f);
        // Strings run from 1 to their length and arrays from 0 to count-1, so an empty array has
        // High -1.
        if (v.k == VK::Str || v.k == VK::Char) return id == Intr::Low ? 1 : v.text().size();
        int64_t n = v.h ? int64_t(static_cast<ArrayObj *>(v.h.get())->items.size()) : 0;
        return id == Intr::Low ? 0 : n - 1;
    }
    default:
        return eval(f).i;
    }
}

namespace {

// The first place of `sub` in `s`, 1-based; 0 for none or an empty `sub`.
int64_t findText(const QString &sub, const QString &s)
{
    // Texts over 64 characters use the library search and then settle the vector state; shorter
    // ones use the direct scan below. For example, "lo" in "hello" matches at i 3 and returns 4.
    const qsizetype m = sub.size(), n = s.size();
    if (m == 0 || m > n) return 0;
    if (n > 64) {
        // indexOf gives -1 when the text is absent, which becomes 0.
        const int64_t at = QStringView(s).indexOf(QStringView(sub)) + 1;
        settleVectorState();
        return at;
    }
    const char16_t *p = reinterpret_cast<const char16_t *>(s.constData());
    const char16_t *q = reinterpret_cast<const char16_t *>(sub.constData());
    const char16_t first = q[0];
    for (qsizetype i = 0, last = n - m; i <= last; ++i) {
        if (p[i] != first) continue;
        qsizetype k = 1;
        while (k < m && p[i + k] == q[k]) ++k;
        if (k == m) return i + 1;
    }
    return 0;
}

} // namespace

int64_t PosNode::evalInt(Frame &f) const
{
    QString subCopy, sCopy;
    // peekStr gives the existing text without copying when it can. Otherwise the text is evaluated
    // into a local that lives until the search ends.
    const QString *sub = args[0]->peekStr(f);
    if (!sub) { subCopy = args[0]->evalStr(f); sub = &subCopy; }
    const QString *s = args[1]->peekStr(f);
    if (!s) { sCopy = args[1]->evalStr(f); s = &sCopy; }
    const int64_t at = findText(*sub, *s);
    // Work is charged for both lengths. When that drives the countdown below zero, the checkpoint
    // runs now, at this line.
    if (const int64_t steps = stepsOfChars(s->size() + sub->size())) {
        CallStack &cs = *f.cs;
        cs.work(steps);
        if (cs.countdown < 0) cs.checkpoint(line);
    }
    return at;
}

// Runs t := Copy(src, index, count) in place, writing the result into the target's existing
// string.
Flow AssignCopy::exec(Frame &f) const
{
    // Index, count and source are all evaluated before the target is located, so their evaluation
    // cannot move the pointer's storage.
    const int64_t idx = index->evalInt(f);
    const int64_t cnt = count ? count->evalInt(f) : INT32_MAX;
    QString temp;
    const QString *from = src->peekStr(f);
    if (!from) {
        temp = src->evalStr(f);
        from = &temp;
    }
    Value *p = target->ref(f);
    // An index below 1 counts as 1, and the count is cut at the end of the text. Copy('abcdef', 0,
    // 3) gives "abc" and Copy('abcdef', 3, 10) gives "cdef". A start past the end, or a count of 0
    // or less, gives "".
    const int64_t start = std::max<int64_t>(idx, 1) - 1;
    const qsizetype len = start >= from->size() || cnt <= 0 ? 0 : qsizetype(std::min<int64_t>(cnt, from->size() - start));
    QString &t = p->s;
    if (len == 0) {
        t = QString();
    } else if (from == &t) {
        t = QString(from->constData() + start, len);
    } else {
        // A buffer t shares is detached first; the text copied from stays
        // where it is, held by its own variable.
        const QChar *chars = from->constData() + start;
        t.resize(len);
        std::memcpy(t.data(), chars, size_t(len) * sizeof(QChar));
    }
    p->k = VK::Str;
    f.cs->work(stepsOfChars(len));
    settleVectorState();
    return Flow::Normal;
}

QString IntrinsicNode::evalStr(Frame &f) const
{
    switch (id) {
    // Clamps the same way as AssignCopy: an index below 1 counts as 1, the count stops at the end,
    // and a missing count takes the rest of the text.
    case Intr::Copy: {
        int64_t idx = args[1]->evalInt(f);
        int64_t cnt = args.size() > 2 ? args[2]->evalInt(f) : INT32_MAX;
        auto cut = [&](const QString &s) {
            int64_t start = std::max<int64_t>(idx, 1) - 1;
            if (start >= s.size() || cnt <= 0) return QString();
            int64_t len = std::min<int64_t>(cnt, s.size() - start);
            return QString(s.constData() + start, qsizetype(len));
        };
        if (const QString *p = args[0]->peekStr(f)) return cut(*p);
        return cut(args[0]->evalStr(f));
    }
    case Intr::Chr: return QString(QChar(char16_t(args[0]->evalInt(f))));
    case Intr::ExceptionMessage:
    // Both give the message of the innermost exception being handled, or an empty text outside a
    // handler.
    case Intr::ExceptionParam: return f.cs->handling.empty() ? QString() : f.cs->handling.back().message;
    case Intr::StrOfChar: {
        QString c = args[0]->evalStr(f);
        int64_t n = args[1]->evalInt(f);
        // Only the first character of c is repeated. An empty c, or a count of 0 or less, gives
        // "".
        if (n <= 0 || c.isEmpty()) return QString();
        // The length limit is checked, and memory reserved with the run, before the string is
        // allocated.
        if (n > kMaxStringLength) raiseAt(line, stringTooLongText(), kStringTooLongClass);
        if (f.cs->run) f.cs->run->reserveMemory(n * int64_t(sizeof(QChar)), line);
        f.cs->work(stepsOfChars(qsizetype(n)));
        return QString(qsizetype(n), c[0]);
    }
    case Intr::ClassName: {
        Value v = args[0]->eval(f);
        auto o = v.h ? static_cast<ObjBox *>(v.h.get())->obj.lock() : nullptr;
        // A nil or freed object raises.
        if (!o) raiseAt(line, QStringLiteral("Access to a nil object"), QStringLiteral("EAccessViolation"));
        return o->scriptClassName();
    }
    default:
        return eval(f).text();
    }
}

// This is the general evaluator. Ordinal and text intrinsics are boxed from evalInt and evalStr,
// and the rest are computed here. Procedure-like intrinsics change their variable argument and
// return an empty Value.
Value IntrinsicNode::eval(Frame &f) const
{
    switch (id) {
    case Intr::Length: case Intr::Pos: case Intr::Ord: case Intr::Succ: case Intr::Pred:
    case Intr::Round: case Intr::Trunc: case Intr::High: case Intr::Low: case Intr::SizeOfArr:
        return typedValue(vk, evalInt(f));
    case Intr::Odd: case Intr::Assigned:
        return Value::boolean(evalInt(f));
    case Intr::Chr:
        return Value::character(char16_t(evalInt(f)));
    case Intr::Copy: case Intr::ExceptionMessage: case Intr::StrOfChar: case Intr::ClassName:
    case Intr::ExceptionParam:
        return Value::string(evalStr(f));
    case Intr::ExceptionType:
        return typedValue(vk, evalInt(f));
    case Intr::Abs: case Intr::Sqr:
        // The result type decides: a Real result uses doubles, and any other uses the integer path
        // of evalInt.
        if (type->kind == TK::Real) {
            double d = args[0]->evalReal(f);
            return Value::real(id == Intr::Abs ? std::fabs(d) : d * d);
        }
        return Value::integer(evalInt(f));
    case Intr::Sqrt: {
        double d = args[0]->evalReal(f);
        if (d < 0) raiseAt(line, QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
        return Value::real(std::sqrt(d));
    }
    // Int truncates toward zero but stays Real: Int(-2.7) is -2.0, and Frac(-2.7) is -0.7.
    case Intr::Int: return Value::real(std::trunc(args[0]->evalReal(f)));
    case Intr::Frac: { double d = args[0]->evalReal(f); return Value::real(d - std::trunc(d)); }
    case Intr::Random:
        // Without an argument, gives a Real in [0, 1).
        if (args.empty()) return Value::real(QRandomGenerator::global()->generateDouble());
        return Value::integer(evalInt(f));
    case Intr::Inc: case Intr::Dec: {
        // The step is evaluated before the variable is located. The new value is narrowed with
        // wrapInt to the variable's type, so 256 in an unsigned 8-bit variable becomes 0, and the
        // kind is reset to the variable's.
        int64_t by = args.size() > 1 ? args[1]->evalInt(f) : 1;
        Value *p = args[0]->ref(f);
        if (!p) raiseAt(line, QStringLiteral("Variable required"));
        p->i = wrapInt(id == Intr::Inc ? iadd(p->i, by) : isub(p->i, by), args[0]->type);
        p->k = args[0]->vk;
        return Value();
    }
    case Intr::Delete: {
        int64_t idx = args[1]->evalInt(f), cnt = args[2]->evalInt(f);
        Value *p = args[0]->ref(f);
        if (!p) raiseAt(line, QStringLiteral("Variable required"));
        // An index outside the text, or a count of 0 or less, leaves the text unchanged. The count
        // stops at the end, so Delete(s, 5, 10) on 'abcdef' removes "ef".
        if (idx >= 1 && idx <= p->s.size() && cnt > 0)
            p->s.remove(qsizetype(idx - 1), qsizetype(std::min<int64_t>(cnt, p->s.size() - idx + 1)));
        return Value();
    }
    case Intr::Insert: {
        QString what = args[0]->evalStr(f);
        int64_t idx = args[2]->evalInt(f);
        Value *p = args[1]->ref(f);
        if (!p) raiseAt(line, QStringLiteral("Variable required"));
        // A Char variable becomes a one-character String before the insert.
        if (p->k == VK::Char) { p->s = p->text(); }
        p->k = VK::Str;
        if (p->s.size() + what.size() > kMaxStringLength) raiseAt(line, stringTooLongText(), kStringTooLongClass);
        if (f.cs->run) f.cs->run->reserveMemory((p->s.size() + what.size()) * int64_t(sizeof(QChar)), line);
        // The index is clamped to 1..length+1, so 0 inserts at the front and any larger index
        // appends.
        idx = std::clamp<int64_t>(idx, 1, p->s.size() + 1);
        f.cs->work(stepsOfChars(p->s.size()));
        p->s.insert(qsizetype(idx - 1), what);
        return Value();
    }
    case Intr::SetLength: {
        int64_t n = args[1]->evalInt(f);
        Value *p = args[0]->ref(f);
        if (!p) raiseAt(line, QStringLiteral("Variable required"));
        // A negative length counts as 0. For arrays, the limit and the memory reserved scale with
        // cells, counted as at least 1.
        if (n < 0) n = 0;
        const bool text = args[0]->type->kind == TK::String;
        if (n > (text ? kMaxStringLength : kMaxArrayLength / std::max<int64_t>(cells, 1)))
            raiseAt(line, text ? stringTooLongText() : QStringLiteral("Out of memory"), QStringLiteral("EOutOfMemory"));
        if (f.cs->run) f.cs->run->reserveMemory(text ? n * int64_t(sizeof(QChar)) : n * std::max<int64_t>(cells, 1) * int64_t(sizeof(Value)), line);
        f.cs->work(text ? stepsOfChars(qsizetype(n)) : n * std::max<int64_t>(cells, 1) / 4);
        if (args[0]->type->kind == TK::String) {
            // A string grows by padding with spaces, or is cut when shrinking.
            p->s.resize(qsizetype(n), QChar(u' '));
            p->k = VK::Str;
            return Value();
        }
        // Arrays are rebuilt as a new ArrayObj: old items are kept up to n, and new ones take the
        // element type's default. The old array object itself is not modified.
        auto a = std::make_shared<ArrayObj>();
        auto *old = static_cast<ArrayObj *>(p->h.get());
        const Type *et = args[0]->type->elem;
        a->items.reserve(size_t(n));
        for (int64_t i = 0; i < n; ++i)
            a->items.push_back(old && i < int64_t(old->items.size()) ? old->items[size_t(i)] : defaultValue(et));
        p->k = VK::Array;
        p->h = std::move(a);
        return Value();
    }
    case Intr::Include: case Intr::Exclude: {
        int64_t e = args[1]->evalInt(f);
        Value *p = args[0]->ref(f);
        if (!p) raiseAt(line, QStringLiteral("Variable required"));
        if (e < 0 || e > 255) raiseAt(line, QStringLiteral("Set element out of range"), QStringLiteral("ERangeError"));
        // The set is copied before one bit changes, so the old set object is not modified.
        auto s = std::make_shared<SetObj>();
        if (p->h) s->bits = static_cast<SetObj *>(p->h.get())->bits;
        s->bits.set(size_t(e), id == Intr::Include);
        p->k = VK::Set;
        p->h = std::move(s);
        return Value();
    }
    case Intr::FreeObj: {
        Value *p = args[0]->ref(f);
        if (p && p->h) {
            // A live object is released through the core. Whenever there is a handle, the variable
            // is then left nil.
            if (auto o = static_cast<ObjBox *>(p->h.get())->obj.lock()) f.cs->core->release(o.get());
            p->h.reset();
        }
        return Value();
    }
    }
    return Value();
}

// ---------- statements

Flow AssignStmt::exec(Frame &f) const
{
    // Each kind evaluates its source before locating the target, so the source's evaluation cannot
    // move the storage being written. The kind tag is then set to match the stored field.
    switch (kind) {
    case StoreKind::Int: {
        int64_t v = src->evalInt(f);
        Value *p = target->ref(f);
        // Narrowing is applied only when the node's wrap flag asks for it.
        p->i = wrap ? wrapInt(v, ttype) : v;
        p->k = tvk;
        break;
    }
    case StoreKind::Real: {
        double v = src->evalReal(f);
        Value *p = target->ref(f);
        p->d = v;
        p->k = VK::Real;
        break;
    }
    case StoreKind::Str: {
        QString v = src->evalStr(f);
        // The vector state is settled after building the text and before the store.
        settleVectorState();
        Value *p = target->ref(f);
        p->s = std::move(v);
        p->k = VK::Str;
        break;
    }
    case StoreKind::Generic: {
        Value v = src->eval(f);
        *target->ref(f) = std::move(v);
        break;
    }
    case StoreKind::Clone: {
        // Stores a copy made by cloneValue for the target type, not the evaluated value itself.
        Value v = cloneValue(src->eval(f), ttype);
        *target->ref(f) = std::move(v);
        break;
    }
    }
    return Flow::Normal;
}

Flow CharAssign::exec(Frame &f) const
{
    // The character and index are evaluated before the string is located. The index is 1-based and
    // checked against the current length.
    int64_t c = src->evalInt(f);
    int64_t i = index->evalInt(f);
    Value *p = str->ref(f);
    if (i < 1 || i > p->s.size()) raiseAt(line, QStringLiteral("Index out of range (%1)").arg(i), QStringLiteral("ERangeError"));
    p->s[qsizetype(i - 1)] = QChar(char16_t(c));
    return Flow::Normal;
}

// The loops keep what they read of themselves in locals: the body's
// virtual call would make the compiler read it again on every turn.
Flow WhileStmt::exec(Frame &f) const
{
    // Ticks once per turn before the body. Break ends the loop normally, Exit is passed up, and
    // any other flow goes on to the next turn.
    CallStack &cs = *f.cs;
    const Expr *c = cond.get();
    const Stmt *b = body.get();
    const int ln = line;
    while (c->evalBool(f)) {
        cs.tick(ln);
        const Flow fl = b ? b->exec(f) : Flow::Normal;
        if (fl != Flow::Normal) [[unlikely]] {
            if (fl == Flow::Break) break;
            if (fl == Flow::Exit) return fl;
        }
    }
    return Flow::Normal;
}

Flow RepeatStmt::exec(Frame &f) const
{
    CallStack &cs = *f.cs;
    const Expr *c = cond.get();
    const Stmt *b = body.get();
    const int ln = line;
    // The body always runs at least once, and the loop stops when the condition becomes true.
    do {
        cs.tick(ln);
        const Flow fl = b ? b->exec(f) : Flow::Normal;
        if (fl != Flow::Normal) [[unlikely]] {
            if (fl == Flow::Break) break;
            if (fl == Flow::Exit) return fl;
        }
    } while (!c->evalBool(f));
    return Flow::Normal;
}

Flow ForStmt::exec(Frame &f) const
{
    CallStack &cs = *f.cs;
    // Both bounds are evaluated once, before the first turn; an empty range leaves the variable
    // untouched.
    const int64_t a = from->evalInt(f), b = to->evalInt(f);
    if (down ? a < b : a > b) return Flow::Normal;
    Value *p = var->ref(f);
    const Stmt *s = body.get();
    const VK k = vk;
    const int ln = line;
    const int64_t step = down ? -1 : 1;
    for (int64_t i = a;; i += step) {
        // The variable is rewritten from the local counter on each turn, so changes the body makes
        // to it do not alter the count.
        p->i = i;
        p->k = k;
        cs.tick(ln);
        if (s) {
            const Flow fl = s->exec(f);
            if (fl != Flow::Normal) [[unlikely]] {
                if (fl == Flow::Break) break;
                if (fl == Flow::Exit) return fl;
            }
        }
        // The end test checks equality after the body rather than i <= b, so a bound of INT64_MAX
        // ends the loop instead of overflowing i. For 1 to 3, the body runs with 1, 2 and 3, and
        // the variable is left at 3.
        if (i == b) break;
    }
    return Flow::Normal;
}

Flow CaseStmt::exec(Frame &f) const
{
    // Labels are tried in order and the first match wins. String selectors need an exact,
    // case-sensitive match; ordinal labels are inclusive ranges lo..hi.
    int branch = -1;
    if (isString) {
        QString s = sel->evalStr(f);
        for (const auto &l : labels)
            if (l.s == s) { branch = l.branch; break; }
    } else {
        int64_t v = sel->evalInt(f);
        for (const auto &l : labels)
            if (v >= l.lo && v <= l.hi) { branch = l.branch; break; }
    }
    // A matched branch with no statement does nothing. With no match, the else part runs if there
    // is one.
    if (branch >= 0) return branches[size_t(branch)] ? branches[size_t(branch)]->exec(f) : Flow::Normal;
    return els ? els->exec(f) : Flow::Normal;
}

Flow TryFinally::exec(Frame &f) const
{
    Flow fl;
    // The state is saved before the body so it can be restored before the finally block runs after
    // an exception.
    const CallStack::Saved saved = f.cs->save();
    try {
        fl = body ? body->exec(f) : Flow::Normal;
    } catch (ScriptException &e) {
        f.cs->restore(saved);
        // A stop or the memory ceiling stays the run's end: a `raise` (or
        // any error) in the finally block does not replace it.
        if (fin && e.fatal) {
            try {
                fin->exec(f);
            } catch (ScriptException &) {
            }
        } else if (fin) {
            // For an ordinary error, an exception thrown by the finally block leaves in place of
            // the original.
            fin->exec(f);
        }
        // Rethrows the original exception object.
        throw;
    }
    if (fin) {
        // On normal completion, a finally block that ends with Break or Exit overrides the body's
        // flow.
        Flow ff = fin->exec(f);
        if (ff != Flow::Normal) return ff;
    }
    return fl;
}

namespace {
// Keeps the caught exception on the CallStack's handling stack while a handler runs, so that
// ExceptionMessage, ExceptionType and a bare raise can reach it. The destructor pops it on every
// way out, throws included.
struct Handling {
    CallStack &cs;
    Handling(CallStack &c, ScriptException e) : cs(c) { cs.handling.push_back(std::move(e)); }
    ~Handling() { cs.handling.pop_back(); }
};
} // namespace

Flow TryExcept::exec(Frame &f) const
{
    ScriptException caught;
    const CallStack::Saved saved = f.cs->save();
    try {
        return body ? body->exec(f) : Flow::Normal;
    } catch (ScriptException &e) {
        // Fatal exceptions go straight up; no except block handles them.
        if (e.fatal) throw;
        caught = e;
    }
    // The state is restored after leaving the catch clause, so the handler runs from the state
    // saved before the body.
    f.cs->restore(saved);
    if (f.cs->depth > f.cs->maxDepth) throw caught; // never swallow a stack overflow mid-recursion
    Handling h(*f.cs, caught);
    if (!handlers.empty()) {
        // A class name not found in the environment matches only a handler for Exception.
        // Otherwise a handler matches when the raised class inherits from the handler's class.
        const ClassDef *ecls = f.cs->core->env ? f.cs->core->env->findClass(caught.className) : nullptr;
        for (const auto &hd : handlers) {
            bool match = ecls ? ecls->inheritsFrom(hd.className) : hd.className.compare(QLatin1String("Exception"), Qt::CaseInsensitive) == 0;
            if (!match) continue;
            // A handler with a variable receives a new ExceptionObject, adopted by the core,
            // carrying the class name and message.
            if (hd.slot >= 0) {
                auto obj = std::make_shared<ExceptionObject>(caught.className, caught.message);
                f.L[hd.slot] = f.cs->core->adopt(obj);
            }
            return hd.body ? hd.body->exec(f) : Flow::Normal;
        }
        // When no handler matched, the else part runs if present; otherwise the exception is
        // raised again.
        if (handler) return handler->exec(f);
        throw caught;
    }
    // With no on-handlers, the plain handler catches everything; with no handler at all, the
    // exception is swallowed.
    return handler ? handler->exec(f) : Flow::Normal;
}

Flow RaiseStmt::exec(Frame &f) const
{
    if (!message) {
        // A bare raise rethrows the exception currently being handled.
        if (f.cs->handling.empty()) raiseAt(line, QStringLiteral("Re-raise outside an exception handler"));
        throw f.cs->handling.back();
    }
    // Raising an object requires a live ExceptionObject, whose message and class are raised as a
    // new exception.
    if (message->type && message->type->kind == TK::Class) {
        Value v = message->eval(f);
        auto o = v.h ? static_cast<ObjBox *>(v.h.get())->obj.lock() : nullptr;
        auto *ex = dynamic_cast<ExceptionObject *>(o.get());
        if (!ex) raiseAt(line, QStringLiteral("Exception object expected"));
        raiseAt(line, ex->message, ex->className);
    }
    // The class name is evaluated before the message; without one, the class is Exception.
    QString cls = className ? className->evalStr(f) : QStringLiteral("Exception");
    raiseAt(line, message->evalStr(f), cls);
}

Flow WithStmt::exec(Frame &f) const
{
    if (byRef) {
        Value *p = subject->ref(f);
        // By reference, the slot holds a pointer to the subject, so the body's writes reach it.
        // Otherwise the slot holds the subject's value.
        f.L[slot].k = VK::Ref;
        f.L[slot].ref = p;
    } else {
        f.L[slot] = subject->eval(f);
    }
    return body ? body->exec(f) : Flow::Normal;
}

} // namespace borvik::script
