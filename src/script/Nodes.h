#pragma once
// The executable node classes built by the compiler. Each expression node
// implements the typed evaluator that matches its static type (evalInt for
// ordinals, evalReal, evalStr, evalBool) and `eval` for the general case.

#include "script/ConstDivision.h"
#include "script/Runtime.h"

#include <cmath>

namespace borvik::script {

// ---------- helpers

inline int64_t iadd(int64_t a, int64_t b) { return int64_t(uint64_t(a) + uint64_t(b)); }
inline int64_t isub(int64_t a, int64_t b) { return int64_t(uint64_t(a) - uint64_t(b)); }
inline int64_t imul(int64_t a, int64_t b) { return int64_t(uint64_t(a) * uint64_t(b)); }

Value makeOrdinal(VK k, int64_t v);
inline Value typedValue(VK k, int64_t v) { Value r; r.k = k; r.i = v; return r; }

// ---------- constants and variables

struct ConstNode : Expr {
    Value v;
    Value eval(Frame &) const override { return v; }
    int64_t evalInt(Frame &) const override { return v.i; }
    double evalReal(Frame &) const override { return v.k == VK::Real ? v.d : double(v.i); }
    QString evalStr(Frame &) const override { return v.text(); }
    const QString *peekStr(Frame &) const override { return v.k == VK::Str ? &v.s : nullptr; }
    bool isConst() const override { return true; }
};

struct LocalAcc { int slot; Value *operator()(Frame &f) const { return &f.L[slot]; } };
struct GlobalAcc { int slot; Value *operator()(Frame &f) const { return &f.G[slot]; } };
struct RefAcc { int slot; Value *operator()(Frame &f) const { return f.L[slot].ref; } };

template <class Acc> struct VarNode : Expr {
    Acc acc;
    explicit VarNode(Acc a) : acc(a) {}
    Value eval(Frame &f) const override { return *acc(f); }
    int64_t evalInt(Frame &f) const override { return acc(f)->i; }
    double evalReal(Frame &f) const override { const Value *v = acc(f); return v->k == VK::Real ? v->d : double(v->i); }
    QString evalStr(Frame &f) const override { return acc(f)->text(); }
    const QString *peekStr(Frame &f) const override { const Value *v = acc(f); return v->k == VK::Str ? &v->s : nullptr; }
    const Value *peekValue(Frame &f) const override { return acc(f); }
    Value *ref(Frame &f) const override { return acc(f); }
};

// Field of a record.
struct FieldNode : Expr {
    ExprP base;
    int index = 0;
    Value *ref(Frame &f) const override;
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override { return eval(f).i; }
};

// Element of a static, dynamic or open array (lo: lowest index).
struct IndexNode : Expr {
    ExprP base, index;
    int64_t lo = 0;
    Value *ref(Frame &f) const override;
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override;
    double evalReal(Frame &f) const override { Value v = eval(f); return v.k == VK::Real ? v.d : double(v.i); }
    QString evalStr(Frame &f) const override;
};

// Character of a string (1-based, range checked).
struct StrIndexNode : Expr {
    ExprP base, index;
    Value eval(Frame &f) const override { return Value::character(char16_t(evalInt(f))); }
    int64_t evalInt(Frame &f) const override;
};

// ---------- conversions

struct IntToReal : Expr {
    ExprP e;
    Value eval(Frame &f) const override { return Value::real(evalReal(f)); }
    double evalReal(Frame &f) const override { return double(e->evalInt(f)); }
};
struct CharToStr : Expr {
    ExprP e;
    Value eval(Frame &f) const override { return Value::string(evalStr(f)); }
    QString evalStr(Frame &f) const override { return QString(QChar(char16_t(e->evalInt(f)))); }
};
// Any value to the node's static type (Variants, ordinal casts, results of
// natives); raises a conversion error when impossible.
struct ConvertNode : Expr {
    ExprP e;
    Value eval(Frame &f) const override { return convertValue(e->eval(f), type, line); }
};
// Ordinal type cast (Byte(x), Char(65), TEnum(1)): wraps to the target.
struct OrdCast : Expr {
    ExprP e;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override { return wrapInt(e->evalInt(f), type); }
};
// Value-preserving retyping (class casts).
struct Retype : Expr {
    ExprP e;
    Value eval(Frame &f) const override { return e->eval(f); }
};

// ---------- operators

enum class Op { Add, Sub, Mul, Div, IDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Le, Gt, Ge, In, Is };

template <Op op> inline int64_t intOp(int64_t x, int64_t y, int line)
{
    if constexpr (op == Op::Add) return iadd(x, y);
    else if constexpr (op == Op::Sub) return isub(x, y);
    else if constexpr (op == Op::Mul) return imul(x, y);
    else if constexpr (op == Op::IDiv) {
        if (y == 0) raiseAt(line, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        if (y == -1) return isub(0, x);
        return x / y;
    } else if constexpr (op == Op::Mod) {
        if (y == 0) raiseAt(line, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        if (y == -1) return 0;
        return x % y;
    } else if constexpr (op == Op::And) return x & y;
    else if constexpr (op == Op::Or) return x | y;
    else if constexpr (op == Op::Xor) return x ^ y;
    else if constexpr (op == Op::Shl) return int64_t(uint64_t(x) << (y & 63));
    else if constexpr (op == Op::Shr) return int64_t(uint64_t(x) >> (y & 63));
    else return 0;
}

// The comparison `op` for integers, reals and string compare() results.
template <Op op, class T> inline bool cmpOp(T x, T y)
{
    if constexpr (op == Op::Eq) return x == y;
    else if constexpr (op == Op::Ne) return x != y;
    else if constexpr (op == Op::Lt) return x < y;
    else if constexpr (op == Op::Le) return x <= y;
    else if constexpr (op == Op::Gt) return x > y;
    else return x >= y;
}

template <Op op> struct IntBin : Expr {
    ExprP a, b;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override
    {
        int64_t x = a->evalInt(f);
        return intOp<op>(x, b->evalInt(f), line);
    }
};
// Right operand constant; left operand a local variable or any expression.
template <Op op> struct IntBinLC : Expr {
    int slot = 0;
    int64_t c = 0;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override { return intOp<op>(f.L[slot].i, c, line); }
};
template <Op op> struct IntBinXC : Expr {
    ExprP a;
    int64_t c = 0;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override { return intOp<op>(a->evalInt(f), c, line); }
};

// `div` and `mod` by a constant (ConstDivisor::usable) of a local or of
// any expression: a multiply instead of a divide, no test for 0 or -1.
template <bool Mod> inline int64_t divOp(const ConstDivisor &d, int64_t x) { return Mod ? d.rem(x) : d.quot(x); }
template <bool Mod> struct IntDivLC : Expr {
    int slot = 0;
    ConstDivisor d;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override { return divOp<Mod>(d, f.L[slot].i); }
};
template <bool Mod> struct IntDivXC : Expr {
    ExprP a;
    ConstDivisor d;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override { return divOp<Mod>(d, a->evalInt(f)); }
};

template <Op op> struct IntCmp : Expr {
    ExprP a, b;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override
    {
        int64_t x = a->evalInt(f);
        return cmpOp<op>(x, b->evalInt(f));
    }
};
// What the compiler reads back of a local-and-constant comparison.
struct IntCmpLCBase : Expr {
    int slot = 0;
    int64_t c = 0;
    Op op = Op::Eq;
};
template <Op O> struct IntCmpLC : IntCmpLCBase {
    IntCmpLC() { op = O; }
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override { return cmpOp<O>(f.L[slot].i, c); }
};
template <Op op> struct IntCmpXC : Expr {
    ExprP a;
    int64_t c = 0;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override { return cmpOp<op>(a->evalInt(f), c); }
};

template <Op op> struct RealBin : Expr {
    ExprP a, b;
    Value eval(Frame &f) const override { return Value::real(evalReal(f)); }
    double evalReal(Frame &f) const override
    {
        double x = a->evalReal(f), y = b->evalReal(f);
        if constexpr (op == Op::Add) return x + y;
        else if constexpr (op == Op::Sub) return x - y;
        else if constexpr (op == Op::Mul) return x * y;
        else {
            if (y == 0) raiseAt(line, QStringLiteral("Division by zero"), QStringLiteral("EZeroDivide"));
            return x / y;
        }
    }
};

template <Op op> struct RealCmp : Expr {
    ExprP a, b;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override
    {
        double x = a->evalReal(f);
        return cmpOp<op>(x, b->evalReal(f));
    }
};

template <Op op> struct StrCmp : Expr {
    ExprP a, b;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override
    {
        QString x, y;
        const QString *p = a->peekStr(f);
        if (!p) { x = a->evalStr(f); p = &x; }
        const QString *q = b->peekStr(f);
        if (!q) { y = b->evalStr(f); q = &y; }
        const int c = QString::compare(*p, *q, Qt::CaseSensitive);
        settleVectorState();
        return cmpOp<op>(c, 0);
    }
};

struct StrConcat : Expr {
    std::vector<ExprP> parts;
    Value eval(Frame &f) const override { return Value::string(evalStr(f)); }
    QString evalStr(Frame &f) const override
    {
        if (parts.size() <= kJoined) return joined(f);
        QString r = parts[0]->evalStr(f);
        for (size_t i = 1; i < parts.size(); ++i) {
            if (parts[i]->vk == VK::Char) r += QChar(char16_t(parts[i]->evalInt(f)));
            else r += parts[i]->evalStr(f);
            if (r.size() > kMaxStringLength) raiseAt(line, stringTooLongText(), kStringTooLongClass);
        }
        settleVectorState();
        f.cs->work(stepsOfChars(r.size()));
        return r;
    }
    // A few parts are evaluated first and joined into one text of their
    // whole length: nothing is copied twice or grown step by step.
    static constexpr size_t kJoined = 4;
    QString joined(Frame &f) const;
};

struct AndNode : Expr { // short-circuit Boolean
    ExprP a, b;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override { return a->evalBool(f) && b->evalBool(f); }
};
struct OrNode : Expr {
    ExprP a, b;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override { return a->evalBool(f) || b->evalBool(f); }
};
struct NotBool : Expr {
    ExprP a;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override { return !a->evalBool(f); }
};
struct NotInt : Expr {
    ExprP a;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override { return ~a->evalInt(f); }
};
struct NegInt : Expr {
    ExprP a;
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override { return isub(0, a->evalInt(f)); }
};
struct NegReal : Expr {
    ExprP a;
    Value eval(Frame &f) const override { return Value::real(evalReal(f)); }
    double evalReal(Frame &f) const override { return -a->evalReal(f); }
};

// Operators on Variants and other run-time-typed operands.
struct VariantBin : Expr {
    Op op;
    ExprP a, b;
    Value eval(Frame &f) const override;
};
struct VariantNeg : Expr {
    ExprP a;
    bool isNot = false;
    Value eval(Frame &f) const override;
};

// Sets: literal, membership and the set operators.
struct SetLit : Expr {
    std::vector<std::pair<ExprP, ExprP>> items; // second null: single element
    Value eval(Frame &f) const override;
};
struct InNode : Expr {
    ExprP a, b;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override;
};
struct SetBin : Expr {
    Op op;
    ExprP a, b;
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override { return eval(f).i; }
};
// Object and method-pointer comparison (=, <>) and `is`.
struct RefCmp : Expr {
    ExprP a, b;
    bool ne = false;
    Value eval(Frame &f) const override { return Value::boolean(evalBool(f)); }
    int64_t evalInt(Frame &f) const override { return evalBool(f); }
    bool evalBool(Frame &f) const override;
};
struct IsNode : Expr {
    ExprP a;
    const ClassDef *cls = nullptr;
    bool checked = false; // `as`: raise instead of False
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override { return eval(f).i; }
};

// Array literal for open-array and `array of const` parameters.
struct ArrayLit : Expr {
    std::vector<ExprP> items;
    Value eval(Frame &f) const override;
};

// A script routine used as a value (event handler, @Proc).
struct MethodRefNode : Expr {
    const Routine *routine = nullptr;
    Value eval(Frame &f) const override;
};

// Compiler-known routines that need generic typing or var access.
enum class Intr {
    Length, Copy, Pos, Delete, Insert, SetLength, High, Low, Inc, Dec, Ord, Chr, Succ, Pred, Odd,
    Abs, Sqr, Sqrt, Round, Trunc, Int, Frac, Assigned, Include, Exclude, Random, ExceptionMessage,
    ClassName, FreeObj, StrOfChar, SizeOfArr, ExceptionType, ExceptionParam,
};
struct IntrinsicNode : Expr {
    Intr id;
    int64_t cells = 1; // SetLength: cells of one element
    std::vector<ExprP> args;
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override;
    QString evalStr(Frame &f) const override;
};
// Pos(Sub, S): reads both texts in place, scans a short text itself (the
// library's search costs more to set up than to run on a few characters)
// and counts its work by the texts' size, so a loop of searches through
// long texts still reaches the stop check.
struct PosNode final : IntrinsicNode {
    Value eval(Frame &f) const override { return typedValue(vk, evalInt(f)); }
    int64_t evalInt(Frame &f) const override;
};

// t := Copy(s, i, n) into a string variable other than s: the characters
// go into the variable's own buffer when it holds it alone and it is large
// enough, so a loop of such copies allocates nothing.
struct AssignCopy : Stmt {
    ExprP target;            // a variable
    ExprP src, index, count; // count null: to the end
    Flow exec(Frame &f) const override;
};

// ---------- statements

struct ExprStmt : Stmt {
    ExprP e;
    Flow exec(Frame &f) const override { e->eval(f); return Flow::Normal; }
};
struct Block : Stmt {
    std::vector<StmtP> list;
    Flow exec(Frame &f) const override
    {
        for (const auto &s : list) {
            Flow fl = s->exec(f);
            if (fl != Flow::Normal) return fl;
        }
        return Flow::Normal;
    }
    int64_t execInt(Frame &f, int resultSlot) const override
    {
        if (list.empty()) return f.L[resultSlot].i;
        for (size_t i = 0; i + 1 < list.size(); ++i)
            if (list[i]->exec(f) != Flow::Normal) return f.L[resultSlot].i;
        return list.back()->execInt(f, resultSlot);
    }
};

enum class StoreKind { Int, Real, Str, Generic, Clone };
struct AssignStmt : Stmt {
    ExprP target, src;
    StoreKind kind = StoreKind::Generic;
    const Type *ttype = nullptr;
    VK tvk = VK::Empty;
    bool wrap = false;
    Flow exec(Frame &f) const override;
};
// local ordinal := expression. The compiler reads the base back when it
// fuses statements.
struct AssignLocalIntBase : Stmt {
    int slot = 0;
    ExprP src;
    WrapSpec w;
};
template <Wrap W> struct AssignLocalInt : AssignLocalIntBase {
    Flow exec(Frame &f) const override
    {
        // The cell is found after the call: less to keep across it.
        const int64_t x = wrapTo<W>(src->evalInt(f), w);
        Value &v = f.L[slot];
        v.i = x;
        v.k = w.vk;
        return Flow::Normal;
    }
    int64_t execInt(Frame &f, int resultSlot) const override
    {
        if (slot != resultSlot) return AssignLocalIntBase::execInt(f, resultSlot);
        return wrapTo<W>(src->evalInt(f), w); // the last act: no store
    }
};
// local ordinal := the same local + or - expression: the local is read
// first, as the binary operator would, then the expression.
template <Op op, Wrap W> struct AddLocalInt : Stmt {
    int slot = 0;
    ExprP src;
    WrapSpec w;
    Flow exec(Frame &f) const override
    {
        Value &v = f.L[slot];
        const int64_t x = v.i;
        const int64_t y = src->evalInt(f);
        v.i = wrapTo<W>(op == Op::Add ? iadd(x, y) : isub(x, y), w);
        v.k = w.vk;
        return Flow::Normal;
    }
};
// s := s + i mod c on ordinal locals, c a usable constant divisor: the
// sum of remainders of counting loops in one node.
template <Wrap W> struct AddLocalModC : Stmt {
    int slot = 0, other = 0;
    ConstDivisor d;
    WrapSpec w;
    Flow exec(Frame &f) const override
    {
        Value &v = f.L[slot];
        v.i = wrapTo<W>(iadd(v.i, d.rem(f.L[other].i)), w);
        v.k = w.vk;
        return Flow::Normal;
    }
};
struct AppendStmt : Stmt { // s := s + x
    ExprP target, src;
    Flow exec(Frame &f) const override
    {
        if (src->vk == VK::Char) { // no temporary text for one character
            const char16_t c = char16_t(src->evalInt(f));
            Value *p = target->ref(f);
            if (p->s.size() >= kMaxStringLength) raiseAt(line, stringTooLongText(), kStringTooLongClass);
            p->s += QChar(c);
            p->k = VK::Str;
            return Flow::Normal;
        }
        QString add = src->evalStr(f);
        Value *p = target->ref(f);
        if (p->s.size() + add.size() > kMaxStringLength) raiseAt(line, stringTooLongText(), kStringTooLongClass);
        f.cs->work(stepsOfChars(add.size()));
        p->s += add;
        p->k = VK::Str;
        settleVectorState();
        return Flow::Normal;
    }
};
struct CharAssign : Stmt { // s[i] := c
    ExprP str, index, src;
    Flow exec(Frame &f) const override;
};
struct IfStmt : Stmt {
    ExprP cond;
    StmtP then, els;
    Flow exec(Frame &f) const override
    {
        if (cond->evalBool(f)) return then ? then->exec(f) : Flow::Normal;
        return els ? els->exec(f) : Flow::Normal;
    }
    int64_t execInt(Frame &f, int resultSlot) const override
    {
        const Stmt *s = cond->evalBool(f) ? then.get() : els.get();
        return s ? s->execInt(f, resultSlot) : f.L[resultSlot].i;
    }
};
// `if local <op> constant then ... else ...` on an ordinal local: the test
// reads the local itself (the common guard of recursive functions and loop
// bodies).
template <Op op> struct IfLocalCmp : Stmt {
    int slot = 0;
    int64_t c = 0;
    StmtP then, els;
    Flow exec(Frame &f) const override
    {
        if (cmpOp<op>(f.L[slot].i, c)) return then ? then->exec(f) : Flow::Normal;
        return els ? els->exec(f) : Flow::Normal;
    }
    int64_t execInt(Frame &f, int resultSlot) const override
    {
        const Stmt *s = cmpOp<op>(f.L[slot].i, c) ? then.get() : els.get();
        return s ? s->execInt(f, resultSlot) : f.L[resultSlot].i;
    }
};
// `if local <op> constant then x := a else x := b` on ordinal locals (a
// function's `Result := ...` in both branches above all): one node.
template <Op op, Wrap W> struct IfLocalCmpAssign : Stmt {
    int slot = 0, target = 0;
    int64_t c = 0;
    ExprP a, b;
    int aSlot = -1, bSlot = -1; // a branch that assigns an ordinal local, read in place
    WrapSpec w;
    int64_t value(Frame &f) const
    {
        const bool first = cmpOp<op>(f.L[slot].i, c);
        const int from = first ? aSlot : bSlot;
        return wrapTo<W>(from >= 0 ? f.L[from].i : (first ? a : b)->evalInt(f), w);
    }
    Flow exec(Frame &f) const override
    {
        const int64_t x = value(f);
        Value &v = f.L[target];
        v.i = x;
        v.k = w.vk;
        return Flow::Normal;
    }
    int64_t execInt(Frame &f, int resultSlot) const override
    {
        if (target != resultSlot) return Stmt::execInt(f, resultSlot);
        return value(f);
    }
};
struct WhileStmt : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Frame &f) const override;
};
struct RepeatStmt : Stmt {
    ExprP cond;
    StmtP body;
    Flow exec(Frame &f) const override;
};
struct ForStmt : Stmt {
    ExprP var, from, to;
    StmtP body;
    bool down = false;
    VK vk = VK::Int;
    Flow exec(Frame &f) const override;
};
struct CaseStmt : Stmt {
    ExprP sel;
    bool isString = false;
    struct Label { int64_t lo, hi; QString s; int branch; };
    std::vector<Label> labels;
    std::vector<StmtP> branches;
    StmtP els;
    Flow exec(Frame &f) const override;
};
struct TryFinally : Stmt {
    StmtP body, fin;
    Flow exec(Frame &f) const override;
};
struct TryExcept : Stmt {
    StmtP body;
    struct Handler { const ClassDef *cls; QString className; int slot; StmtP body; };
    std::vector<Handler> handlers;   // `on E: Class do`; empty: plain except
    StmtP handler;                   // plain except part, or the `else` of the handlers
    Flow exec(Frame &f) const override;
};
struct RaiseStmt : Stmt {
    ExprP message; // null: re-raise the exception being handled
    ExprP className;
    Flow exec(Frame &f) const override;
};
struct ExitStmt : Stmt {
    StmtP setResult;
    Flow exec(Frame &f) const override
    {
        if (setResult) setResult->exec(f);
        return Flow::Exit;
    }
};
struct JumpStmt : Stmt {
    Flow flow;
    Flow exec(Frame &) const override { return flow; }
};
struct WithStmt : Stmt {
    int slot = 0;
    ExprP subject;
    bool byRef = false;
    StmtP body;
    Flow exec(Frame &f) const override;
};

} // namespace borvik::script
