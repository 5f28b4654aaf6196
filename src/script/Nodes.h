#pragma once
// The executable node classes built by the compiler. Each expression node
// implements the typed evaluator that matches its static type (evalInt for
// ordinals, evalReal, evalStr, evalBool) and `eval` for the general case.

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
};

struct AndNode : Expr {  // short-circuit Boolean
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
    std::vector<std::pair<ExprP, ExprP>> items;  // second null: single element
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
    bool checked = false;  // `as`: raise instead of False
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

// ---------- calls

struct CallNode : Expr {
    const Routine *routine = nullptr;
    std::vector<ExprP> args;
    std::vector<uint8_t> byRef;    // var/out: pass the storage
    std::vector<uint8_t> clone;    // aggregate value parameters
    // How each value argument is passed: 0 any value, 1 ordinal, 2 real, 3 string.
    struct Pass {
        uint8_t mode = 0;
        VK vk = VK::Empty;
        uint8_t bits = 64;
        bool isSigned = true;
        bool isBool = false;
        uint8_t shift = 0;  // 64 - bits
    };
    std::vector<Pass> pass;
    bool scalarArgs = false;  // every argument passed as mode 1 or 2
    int nArgs = 0;
    template <class Take> auto invoke(Frame &f, Take take) const;
    Value call(Frame &f) const;
    Value eval(Frame &f) const override { return call(f); }
    int64_t evalInt(Frame &f) const override;
    double evalReal(Frame &f) const override;
    QString evalStr(Frame &f) const override;
};

// Native function, method, constructor or property accessor.
struct NativeNode : Expr {
    int native = 0;
    ExprP self;                    // methods and properties
    std::vector<ExprP> args;
    std::vector<const Type *> argTypes;
    std::vector<uint8_t> byRef;
    bool isFree = false;           // TObject.Free
    const PropDef *prop = nullptr; // property read (an assignment turns it into the setter)
    // A function call (no object) whose arguments are at most kMaxScalarArgs
    // ordinals and reals, none of them var: set by the compiler, it takes
    // the lean path that host functions called in loops need.
    static constexpr size_t kMaxScalarArgs = 4;
    bool scalarCall = false;
    // Of a scalar call: the local slot of each argument that is an ordinal
    // local variable, read in place; -1 for any other argument.
    int argSlot[kMaxScalarArgs] = {-1, -1, -1, -1};
    Value call(Frame &f, const Value *extra = nullptr) const;  // extra: a setter's new value
    Value eval(Frame &f) const override { return call(f); }
    int64_t evalInt(Frame &f) const override;
    double evalReal(Frame &f) const override;
    template <class Take> auto invoke(Frame &f, const Value *extra, Take take) const;
    template <class Take> auto invokeScalar(Frame &f, Take take) const;
    template <class Take> auto finish(NativeCall &call, Take take) const;
};

// Calls a method pointer held in a variable.
struct IndirectCall : Expr {
    ExprP target;
    std::vector<ExprP> args;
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
    int64_t cells = 1;  // SetLength: cells of one element
    std::vector<ExprP> args;
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override;
    QString evalStr(Frame &f) const override;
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
struct AssignLocalInt : Stmt {  // local ordinal := expression
    int slot = 0;
    ExprP src;
    VK tvk = VK::Int;
    int bits = 64;
    bool isSigned = true;
    bool isBool = false;
    uint8_t shift = 0;  // 64 - bits
    Flow exec(Frame &f) const override
    {
        // The cell is found after the call: less to keep across it.
        const int64_t x = src->evalInt(f);
        Value &v = f.L[slot];
        v.i = wrapShift(x, shift, isSigned, isBool);
        v.k = tvk;
        return Flow::Normal;
    }
};
// local ordinal := the same local + or - expression: the local is read
// first, as the binary operator would, then the expression.
template <Op op> struct AddLocalInt : Stmt {
    int slot = 0;
    ExprP src;
    VK tvk = VK::Int;
    bool isSigned = true;
    uint8_t shift = 0;  // 64 - bits
    Flow exec(Frame &f) const override
    {
        Value &v = f.L[slot];
        const int64_t x = v.i;
        const int64_t y = src->evalInt(f);
        v.i = wrapShift(op == Op::Add ? iadd(x, y) : isub(x, y), shift, isSigned, false);
        v.k = tvk;
        return Flow::Normal;
    }
};
struct AppendStmt : Stmt {  // s := s + x
    ExprP target, src;
    Flow exec(Frame &f) const override
    {
        if (src->vk == VK::Char) {  // no temporary text for one character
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
struct CharAssign : Stmt {  // s[i] := c
    ExprP str, index, src;
    Flow exec(Frame &f) const override;
};
struct PropAssign : Stmt {
    std::unique_ptr<NativeNode> setter;
    ExprP src;
    Flow exec(Frame &f) const override
    {
        Value v = src->eval(f);
        setter->call(f, &v);
        return Flow::Normal;
    }
};
struct IfStmt : Stmt {
    ExprP cond;
    StmtP then, els;
    Flow exec(Frame &f) const override
    {
        if (cond->evalBool(f)) return then ? then->exec(f) : Flow::Normal;
        return els ? els->exec(f) : Flow::Normal;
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
    ExprP message;   // null: re-raise the exception being handled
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
