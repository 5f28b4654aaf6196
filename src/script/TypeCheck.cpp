/*
 * Type checks binary operators and implicit conversions for the Parser, and builds the typed
 * expression nodes the interpreter runs. `binary` picks a node family from the kinds of both
 * operands and converts each operand with `coerce`. `coerce` follows the same rules that
 * `compatible` answers yes or no to, and wraps conversion nodes or retypes literals where needed.
 * Integer operations with a constant right operand go through `constRight` to fused nodes, and
 * results with two constant operands are folded. A mismatch becomes a `standIn` result carrying a
 * message that names both types, while some errors call `failAt`/`fail` directly.
 */
#include "script/Parser.h"

namespace borvik::script::parse {

namespace {

// Turns a run-time `Op` into the node template `N` made for that operator and hands the fresh node
// to `fill`. Any operator outside these ten gives nullptr, which `constRight` returns as it is, so
// `binary` builds its general node instead.
template <template <Op> class N, class Fill> ExprP withOp(Op o, Fill fill)
{
    switch (o) {
    case Op::Add: return fill(std::make_unique<N<Op::Add>>());
    case Op::Sub: return fill(std::make_unique<N<Op::Sub>>());
    case Op::Mul: return fill(std::make_unique<N<Op::Mul>>());
    case Op::IDiv: return fill(std::make_unique<N<Op::IDiv>>());
    case Op::Mod: return fill(std::make_unique<N<Op::Mod>>());
    case Op::And: return fill(std::make_unique<N<Op::And>>());
    case Op::Or: return fill(std::make_unique<N<Op::Or>>());
    case Op::Xor: return fill(std::make_unique<N<Op::Xor>>());
    case Op::Shl: return fill(std::make_unique<N<Op::Shl>>());
    case Op::Shr: return fill(std::make_unique<N<Op::Shr>>());
    default: return nullptr;
    }
}

// Same as `withOp` for the six comparisons; any other operator gives nullptr.
template <template <Op> class N, class Fill> ExprP withCmp(Op o, Fill fill)
{
    switch (o) {
    case Op::Eq: return fill(std::make_unique<N<Op::Eq>>());
    case Op::Ne: return fill(std::make_unique<N<Op::Ne>>());
    case Op::Lt: return fill(std::make_unique<N<Op::Lt>>());
    case Op::Le: return fill(std::make_unique<N<Op::Le>>());
    case Op::Gt: return fill(std::make_unique<N<Op::Gt>>());
    case Op::Ge: return fill(std::make_unique<N<Op::Ge>>());
    default: return nullptr;
    }
}

// Integer operation with a constant right operand: the common `n - 1`,
// `i mod 7`, `n < 2` shapes skip one node (and the variable read when the
// left operand is a local).
ExprP constRight(Op o, bool cmp, ExprP &a, ExprP &b, const Type *rt, int line)
{
    // Only a constant right with a non-constant left qualifies: two constants are folded by
    // `binary` instead, and a constant left keeps the general node.
    if (!b->isConst() || a->isConst()) return nullptr;
    // Only integer operands reach here (`binary` calls this when both are Integer), so the
    // constant's integer field is the one to read.
    const int64_t c = static_cast<ConstNode *>(b.get())->v.i;
    // The constant is held inside the node rather than as a child, so the node is one level above
    // its left operand only.
    const int h = a->height + 1;
    // `div` and `mod` by a constant take a precomputed `ConstDivisor` when `ConstDivisor::usable`
    // accepts the constant; otherwise they fall through to the plain fused nodes below.
    if (!cmp && (o == Op::Mod || o == Op::IDiv) && ConstDivisor::usable(c)) {
        auto divide = [&](auto n) -> ExprP {
            n->d = ConstDivisor(c);
            n->line = line;
            n->setType(rt);
            n->height = h;
            return n;
        };
        // Null unless the left operand is a plain local read. The local forms store its slot and
        // leave `a` unmoved, so that VarNode is dropped with `binary`'s parameter.
        auto *lv = dynamic_cast<VarNode<LocalAcc> *>(a.get());
        auto local = [&](auto n) { n->slot = lv->acc.slot; return divide(std::move(n)); };
        auto any = [&](auto n) { n->a = std::move(a); return divide(std::move(n)); };
        // The template flag picks remainder (true) or quotient (false). `i mod 7` with `i` a local
        // becomes one `IntDivLC<true>` node.
        if (o == Op::Mod) return lv ? local(std::make_unique<IntDivLC<true>>()) : any(std::make_unique<IntDivXC<true>>());
        return lv ? local(std::make_unique<IntDivLC<false>>()) : any(std::make_unique<IntDivXC<false>>());
    }
    // Other operators on a local: for example, `n - 1` becomes an `IntBinLC<Sub>` holding slot and
    // 1, with no variable-read node.
    if (auto *lv = dynamic_cast<VarNode<LocalAcc> *>(a.get())) {
        const int slot = lv->acc.slot;
        auto fill = [&](auto n) -> ExprP { n->slot = slot; n->c = c; n->line = line; n->setType(rt); n->height = h; return n; };
        return cmp ? withCmp<IntCmpLC>(o, fill) : withOp<IntBinLC>(o, fill);
    }
    // Any other left expression is kept as the child `a`, and the constant is still held in the
    // node.
    auto fill = [&](auto n) -> ExprP { n->a = std::move(a); n->c = c; n->line = line; n->setType(rt); n->height = h; return n; };
    return cmp ? withCmp<IntCmpXC>(o, fill) : withOp<IntBinXC>(o, fill);
}

// Each tag maps an operator to one comparison family, so the `cmp` lambda in `binary` needs only
// one switch for integers, reals and strings.
struct IntTag { template <Op X> using N = IntCmp<X>; };
struct RealTag { template <Op X> using N = RealCmp<X>; };
struct StrTag { template <Op X> using N = StrCmp<X>; };

} // namespace

// Answers whether a value of `from` may be assigned to `to`; identical type pointers always match.
// Integer widens to Real, Char to String and Nil to Class, Proc or DynArray, and any kind reaching
// this switch narrows from Variant only where its case lists Variant.
bool Parser::compatible(const Type *from, const Type *to) const
{
    if (from == to) return true;
    switch (to->kind) {
        // Arrays stay out of Variants: a Variant inside an array of Variants
        // holding that array would be a cycle that is never freed.
    case TK::Variant:
        return from->kind != TK::Void && from->kind != TK::Record && from->kind != TK::Array && from->kind != TK::DynArray
            && from->kind != TK::OpenArray;
    // Any integer type is accepted whatever its range; `coerce` checks constant values against
    // subrange bounds.
    case TK::Integer: return from->kind == TK::Integer || from->kind == TK::Variant;
    // Enums must share their ordinal base, so a subrange of an enum mixes with that enum but two
    // different enums never do.
    case TK::Enum: return (from->kind == TK::Enum && ordBase(from) == ordBase(to)) || from->kind == TK::Variant;
    case TK::Boolean: case TK::Char: return from->kind == to->kind || from->kind == TK::Variant;
    case TK::Real: return from->kind == TK::Real || from->kind == TK::Integer || from->kind == TK::Variant;
    case TK::String: return from->kind == TK::String || from->kind == TK::Char || from->kind == TK::Variant;
    case TK::Class:
        return from->kind == TK::Nil || from->kind == TK::Variant || (from->kind == TK::Class && from->cls->inheritsFrom(to->cls));
    case TK::Proc: return from->kind == TK::Nil || from->kind == TK::Proc;
    case TK::Set: return from->kind == TK::Set;
    // A dynamic array needs the very same element type object; a Set is accepted because a bracket
    // list is parsed as a set literal, which `coerce` rebuilds as an array constructor.
    case TK::DynArray: return from->kind == TK::Nil || (from->kind == TK::DynArray && from->elem == to->elem) || from->kind == TK::Set;
    case TK::OpenArray: return from->kind == TK::Set || from->kind == TK::DynArray || from->kind == TK::Array || from->kind == TK::OpenArray;
    default: return false;
    }
}

// Returns `e` converted to `to`, either unchanged, retyped in place, or wrapped in a conversion
// node. It takes ownership of `e` and returns the new root; the caller must use the result.
ExprP Parser::coerce(ExprP e, const Type *to, int line, int col)
{
    const Type *from = e->type;
    if (from == to) return e;
    auto mismatch = [&]() -> ExprP {
        return standIn(line, col, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(from)), to);
    };
    // A void expression is rejected before any kind is looked at.
    if (from->kind == TK::Void) failAt(line, col, QStringLiteral("Expression has no value"));
    // Leaving a Variant is checked at run time by a `ConvertNode`; only record, static array and
    // set targets are refused here.
    if (from->kind == TK::Variant && to->kind != TK::Variant) {
        if (to->kind == TK::Record || to->kind == TK::Array || to->kind == TK::Set) return mismatch();
        auto c = node<ConvertNode>(line);
        c->setType(to);
        c->e = std::move(e);
        return c;
    }
    switch (to->kind) {
    case TK::Variant:
        if (!compatible(from, to)) return mismatch();
        if (from->kind == TK::Set) { // a bracket list as a Variant array is not supported
            return mismatch();
        }
        return e;
    case TK::Real:
        // Integer into Real gets an `IntToReal` wrapper, folded at once when constant: the literal
        // 2 assigned to a Real ends as a single real constant.
        if (from->kind == TK::Integer) {
            auto c = node<IntToReal>(line);
            c->setType(m_bt.Real);
            bool cst = e->isConst();
            c->e = std::move(e);
            ExprP r = std::move(c);
            return cst ? fold(std::move(r)) : std::move(r);
        }
        if (from->kind == TK::Real) return e;
        return mismatch();
    case TK::String:
        // A constant Char becomes a String constant directly; anything else is converted at run
        // time by `CharToStr`.
        if (from->kind == TK::Char) {
            if (e->isConst()) return constNode(Value::string(static_cast<ConstNode *>(e.get())->v.text()), m_bt.String, line);
            auto c = node<CharToStr>(line);
            c->setType(m_bt.String);
            c->e = std::move(e);
            return c;
        }
        if (from->kind == TK::String) return e;
        return mismatch();
    case TK::Char:
        if (from->kind == TK::Char) return e;
        // Only a constant one-character string becomes a Char: `'a'` qualifies, `'ab'` or a String
        // variable is a mismatch.
        if (from->kind == TK::String && e->isConst() && static_cast<ConstNode *>(e.get())->v.s.size() == 1)
            return constNode(Value::character(static_cast<ConstNode *>(e.get())->v.s[0].unicode()), m_bt.Char, line);
        return mismatch();
    case TK::Integer:
        if (from->kind == TK::Integer) {
            // Constants are checked against the target's bounds only when it is narrower than 64
            // bits: with bounds 0..255, the constant 300 fails and 255 passes. Non-constant values
            // pass unchecked.
            if (e->isConst() && to->bits < 64) {
                int64_t v = static_cast<ConstNode *>(e.get())->v.i;
                if (v < to->lo || v > to->hi) failAt(line, col, QStringLiteral("Constant expression violates subrange bounds"));
            }
            return e;
        }
        return mismatch();
    case TK::Boolean:
        if (from->kind == TK::Boolean) return e;
        return mismatch();
    case TK::Enum:
        if (from->kind == TK::Enum && ordBase(from) == ordBase(to)) return e;
        return mismatch();
    case TK::Class:
        if (from->kind == TK::Nil || (from->kind == TK::Class && from->cls->inheritsFrom(to->cls))) return e;
        return mismatch();
    case TK::Proc:
        // `nil` simply takes on the procedural type of the target.
        if (from->kind == TK::Nil) { e->setType(to); return e; }
        if (from->kind == TK::Proc) {
            const Signature &a = *from->sig, &b = *to->sig;
            // Procedural types must agree in parameter count and in having a result or not.
            // Parameter modes must be equal only where either side is `var`, and parameter types
            // are not compared.
            if (a.params.size() != b.params.size() || (a.result == nullptr) != (b.result == nullptr))
                failAt(line, col, QStringLiteral("Procedure of a different declaration"));
            for (size_t i = 0; i < a.params.size(); ++i)
                if (a.params[i].mode != b.params[i].mode && !(a.params[i].mode != PMode::Var && b.params[i].mode != PMode::Var))
                    failAt(line, col, QStringLiteral("Procedure of a different declaration"));
            // a parameterless routine named without () was compiled as a call
            return e;
        }
        // The parameterless call is turned back into a reference to its routine, typed as the
        // target; the call node itself is dropped.
        if (auto *call = dynamic_cast<CallNode *>(e.get()); call && call->args.empty()) {
            auto m = node<MethodRefNode>(line);
            m->routine = call->routine;
            m->setType(to);
            return m;
        }
        return mismatch();
    case TK::Set: {
        // A member stands for the set of it alone, as the format's scripts
        // write it: `Font.Style := fsBold`.
        if (isMemberOf(from, to)) return singletonSet(std::move(e), to, line);
        if (from->kind != TK::Set) return mismatch();
        // In a set literal, every item and range end is converted to the target's element type,
        // then the literal is retyped as the target set.
        if (auto *sl = dynamic_cast<SetLit *>(e.get())) {
            for (auto &it : sl->items) {
                it.first = coerce(std::move(it.first), to->elem, line, col);
                if (it.second) it.second = coerce(std::move(it.second), to->elem, line, col);
            }
            e->setType(to);
            return e;
        }
        // Other sets need element types of the same ordinal base; when either side has no element
        // type, this check lets it through.
        if (from->elem && to->elem && !sameOrdinal(ordBase(from->elem), ordBase(to->elem))) return mismatch();
        return e;
    }
    case TK::DynArray: case TK::OpenArray: {
        // A bracket list becomes an `ArrayLit`: its items are converted to the element type, or to
        // Variant for an array of const, and ranges such as `[1..3]` are refused.
        if (auto *sl = dynamic_cast<SetLit *>(e.get())) {
            auto al = node<ArrayLit>(line);
            const Type *et = to->arrayOfConst ? m_bt.Variant : to->elem;
            for (auto &it : sl->items) {
                if (it.second) failAt(line, col, QStringLiteral("Ranges are not allowed in an array constructor"));
                al->items.push_back(coerce(std::move(it.first), et, line, col));
            }
            al->setType(to);
            return al;
        }
        // `nil` is accepted only for dynamic arrays, never for open arrays.
        if (from->kind == TK::Nil && to->kind == TK::DynArray) { e->setType(to); return e; }
        // An array passes when the target is an array of const, the element types are the same
        // object, or both element kinds match and are neither records nor arrays: an array of
        // Integer fits an open array of Integer.
        if ((from->kind == TK::DynArray || from->kind == TK::Array || from->kind == TK::OpenArray)
            && (to->arrayOfConst || from->elem == to->elem || (from->elem && to->elem && from->elem->kind == to->elem->kind && from->elem->kind != TK::Record && from->elem->kind != TK::Array)))
            return e;
        return mismatch();
    }
    default:
        return mismatch();
    }
}

// True when `t` is an ordinal that fits the set's element type: same ordinal base, or both
// integers of any range.
bool Parser::isMemberOf(const Type *t, const Type *set) const
{
    return t->isOrdinal() && set->kind == TK::Set && set->elem
           && (sameOrdinal(ordBase(t), ordBase(set->elem)) || (t->kind == TK::Integer && set->elem->kind == TK::Integer));
}

// Wraps `e` as a one-item set literal of type `set`, a height above `e`, with no range end.
ExprP Parser::singletonSet(ExprP e, const Type *set, int line)
{
    auto sl = node<SetLit>(line);
    sl->setType(set);
    setHeight(sl.get(), {e.get()});
    sl->items.push_back({std::move(e), nullptr});
    return sl;
}

// The set type is taken from the first operand that has an element type, so `[] + s` takes the
// type of `s`. `resultType` is Boolean for comparisons; when null, the result has the set type.
// Heights are read from pointers saved before the operands are moved.
ExprP Parser::setBinary(Op o, const Type *resultType, ExprP a, ExprP b, int line, int col)
{
    auto n = node<SetBin>(line);
    n->op = o;
    const Type *st = a->type->elem ? a->type : b->type;
    n->setType(resultType ? resultType : st);
    const Expr *x = a.get(), *y = b.get();
    n->a = coerce(std::move(a), st, line, col);
    n->b = coerce(std::move(b), st, line, col);
    setHeight(n.get(), {x, y});
    return n;
}

// Builds the node for `a op b`, converting operands as the chosen node needs. Constant pairs are
// folded.
ExprP Parser::binary(Tok op, ExprP a, ExprP b, int line, int col)
{
    const Type *ta = a->type, *tb = b->type;
    if (ta->kind == TK::Void || tb->kind == TK::Void) failAt(line, col, QStringLiteral("Expression has no value"));
    // Taken before any conversion, since `coerce` moves and may replace the operands.
    const bool bothConst = a->isConst() && b->isConst();
    // Results that are set literals are never folded, even when both operands are constant.
    auto done = [&](ExprP r, const Expr *x, const Expr *y) -> ExprP {
        setHeight(r.get(), {x, y});
        if (bothConst && !dynamic_cast<SetLit *>(r.get())) return fold(std::move(r));
        return r;
    };
    // The null unique_ptr only carries the node type to build; its value is never used.
    auto mk2 = [&](auto nodeProto, const Type *rt) -> ExprP {
        using N = typename decltype(nodeProto)::element_type;
        auto n = node<N>(line);
        n->setType(rt);
        const Expr *x = a.get(), *y = b.get();
        n->a = std::move(a);
        n->b = std::move(b);
        return done(std::move(n), x, y);
    };
    // Variant operations are resolved at run time and never folded; comparisons are typed Boolean
    // and everything else Variant.
    auto variant = [&](Op o) -> ExprP {
        auto n = node<VariantBin>(line);
        n->op = o;
        n->setType(o >= Op::Eq && o <= Op::Ge ? m_bt.Boolean : m_bt.Variant);
        const Expr *x = a.get(), *y = b.get();
        n->a = std::move(a);
        n->b = std::move(b);
        setHeight(n.get(), {x, y});
        return n;
    };
    auto bad = [&]() -> ExprP {
        return standIn(line, col, QStringLiteral("Operator not applicable to '%1' and '%2'").arg(typeName(ta), typeName(tb)),
                       m_bt.Variant);
    };
    // A set and one of its members: the member as the set of it alone
    // (`Font.Style + fsBold`, `Font.Style = fsBold`).
    if (op != Tok::In && ta->kind == TK::Set && isMemberOf(tb, ta)) return binary(op, std::move(a), singletonSet(std::move(b), ta, line), line, col);
    // Mirror of the case before it, with the member on the left. `in` is excluded since `x in s`
    // already takes a member on its left. The recursion re-enters with two sets.
    if (op != Tok::In && tb->kind == TK::Set && isMemberOf(ta, tb)) return binary(op, singletonSet(std::move(a), tb, line), std::move(b), line, col);
    const bool va = ta->kind == TK::Variant, vb = tb->kind == TK::Variant;
    const bool ia = ta->kind == TK::Integer, ib = tb->kind == TK::Integer;
    const bool na = ta->isNumeric(), nb = tb->isNumeric();
    const bool sa = ta->isStringLike(), sb = tb->isStringLike();
    // The result is Int64 when either operand is 64 bits wide: Integer + Int64 gives Int64, and
    // two Integers give Integer.
    auto intType = [&]() { return (ta->bits == 64 || tb->bits == 64) ? m_bt.Int64 : m_bt.Integer; };
    auto toReal = [&](ExprP &e, int l, int c) { e = coerce(std::move(e), m_bt.Real, l, c); };
    switch (op) {
    case Tok::Plus: case Tok::Minus: case Tok::Star: {
        const Op o = op == Tok::Plus ? Op::Add : op == Tok::Minus ? Op::Sub : Op::Mul;
        // A Variant combines with a number, a string or another Variant; anything else, such as a
        // class, is refused.
        if (va || vb) {
            if ((va || na || sa) && (vb || nb || sb)) return variant(o);
            return bad();
        }
        if (ia && ib) {
            if (ExprP r = constRight(o, false, a, b, intType(), line)) return r;
            if (o == Op::Add) return mk2(std::unique_ptr<IntBin<Op::Add>>(), intType());
            if (o == Op::Sub) return mk2(std::unique_ptr<IntBin<Op::Sub>>(), intType());
            return mk2(std::unique_ptr<IntBin<Op::Mul>>(), intType());
        }
        // Mixed Integer and Real operands are both converted to Real, so `1 + 0.5` is a Real
        // addition.
        if (na && nb) {
            toReal(a, line, col);
            toReal(b, line, col);
            if (o == Op::Add) return mk2(std::unique_ptr<RealBin<Op::Add>>(), m_bt.Real);
            if (o == Op::Sub) return mk2(std::unique_ptr<RealBin<Op::Sub>>(), m_bt.Real);
            return mk2(std::unique_ptr<RealBin<Op::Mul>>(), m_bt.Real);
        }
        // The parts of any operand that is itself a concatenation are absorbed: `a + b + c`
        // becomes one `StrConcat` with three parts. Its height is one above the tallest part and
        // may not exceed `kMaxHeight`.
        if (o == Op::Add && sa && sb) {
            // flatten chains of concatenations
            auto n = node<StrConcat>(line);
            n->setType(m_bt.String);
            int h = 1;
            auto addPart = [&](ExprP e) {
                if (auto *c = dynamic_cast<StrConcat *>(e.get())) {
                    for (auto &p : c->parts) { h = std::max(h, height(p.get()) + 1); n->parts.push_back(std::move(p)); }
                } else {
                    h = std::max(h, height(e.get()) + 1);
                    n->parts.push_back(std::move(e));
                }
            };
            addPart(std::move(a));
            addPart(std::move(b));
            if (h > kMaxHeight) fail(QStringLiteral("Expression too complex"));
            n->height = h;
            if (bothConst) return fold(std::move(n));
            return n;
        }
        // Two sets use `+`, `-` and `*` as set operations through `setBinary`.
        if (ta->kind == TK::Set && tb->kind == TK::Set) return setBinary(o, nullptr, std::move(a), std::move(b), line, col);
        return bad();
    }
    case Tok::Slash:
        // `/` always divides as reals, even for integers: `7 / 2` gives 3.5.
        if (va || vb) { if ((va || na || sa) && (vb || nb || sb)) return variant(Op::Div); return bad(); }
        if (!na || !nb) return bad();
        toReal(a, line, col);
        toReal(b, line, col);
        return mk2(std::unique_ptr<RealBin<Op::Div>>(), m_bt.Real);
    case Tok::Div: case Tok::Mod: case Tok::Shl: case Tok::Shr: {
        const Op o = op == Tok::Div ? Op::IDiv : op == Tok::Mod ? Op::Mod : op == Tok::Shl ? Op::Shl : Op::Shr;
        // `div`, `mod`, `shl` and `shr` accept only integers, or Variants alongside integers.
        if (va || vb) { if ((va || ia) && (vb || ib)) return variant(o); return bad(); }
        if (!ia || !ib) return bad();
        if (ExprP r = constRight(o, false, a, b, intType(), line)) return r;
        if (o == Op::IDiv) return mk2(std::unique_ptr<IntBin<Op::IDiv>>(), intType());
        if (o == Op::Mod) return mk2(std::unique_ptr<IntBin<Op::Mod>>(), intType());
        if (o == Op::Shl) return mk2(std::unique_ptr<IntBin<Op::Shl>>(), intType());
        return mk2(std::unique_ptr<IntBin<Op::Shr>>(), intType());
    }
    case Tok::And: case Tok::Or: case Tok::Xor: {
        const Op o = op == Tok::And ? Op::And : op == Tok::Or ? Op::Or : Op::Xor;
        // Boolean `xor` is built as inequality: true xor false is `true <> false`, which is true.
        if (ta->kind == TK::Boolean && tb->kind == TK::Boolean) {
            if (o == Op::And) return mk2(std::unique_ptr<AndNode>(), m_bt.Boolean);
            if (o == Op::Or) return mk2(std::unique_ptr<OrNode>(), m_bt.Boolean);
            return mk2(std::unique_ptr<IntCmp<Op::Ne>>(), m_bt.Boolean);
        }
        if (va || vb) {
            if ((va || ia || ta->kind == TK::Boolean) && (vb || ib || tb->kind == TK::Boolean)) return variant(o);
            return bad();
        }
        if (ia && ib) {
            if (o == Op::And) return mk2(std::unique_ptr<IntBin<Op::And>>(), intType());
            if (o == Op::Or) return mk2(std::unique_ptr<IntBin<Op::Or>>(), intType());
            return mk2(std::unique_ptr<IntBin<Op::Xor>>(), intType());
        }
        return bad();
    }
    case Tok::In: {
        if (tb->kind != TK::Set) return bad();
        // A Variant left operand is converted to Int64 first, so its conversion is checked at run
        // time.
        if (va) a = coerce(std::move(a), m_bt.Int64, line, col);
        if (!a->type->isOrdinal()) return bad();
        // The left operand must share the set's ordinal base, though integers of any range test
        // against an integer set.
        if (tb->elem && !sameOrdinal(ordBase(a->type), ordBase(tb->elem)) && !(a->type->kind == TK::Integer && tb->elem->kind == TK::Integer))
            return bad();
        // Each item of a literal set on the right must match the left operand's ordinal base too.
        if (auto *sl = dynamic_cast<SetLit *>(b.get())) {
            for (auto &it : sl->items) {
                if (!sameOrdinal(ordBase(it.first->type), ordBase(a->type))) return bad();
            }
        }
        return mk2(std::unique_ptr<InNode>(), m_bt.Boolean);
    }
    default: break;
    }
    // comparisons
    const Op o = op == Tok::Eq ? Op::Eq : op == Tok::Ne ? Op::Ne : op == Tok::Lt ? Op::Lt : op == Tok::Le ? Op::Le : op == Tok::Gt ? Op::Gt : Op::Ge;
    auto cmp = [&](auto tag) -> ExprP {
        using Tag = decltype(tag);
        switch (o) {
        case Op::Eq: return mk2(std::unique_ptr<typename Tag::template N<Op::Eq>>(), m_bt.Boolean);
        case Op::Ne: return mk2(std::unique_ptr<typename Tag::template N<Op::Ne>>(), m_bt.Boolean);
        case Op::Lt: return mk2(std::unique_ptr<typename Tag::template N<Op::Lt>>(), m_bt.Boolean);
        case Op::Le: return mk2(std::unique_ptr<typename Tag::template N<Op::Le>>(), m_bt.Boolean);
        case Op::Gt: return mk2(std::unique_ptr<typename Tag::template N<Op::Gt>>(), m_bt.Boolean);
        default: return mk2(std::unique_ptr<typename Tag::template N<Op::Ge>>(), m_bt.Boolean);
        }
    };
    if (va || vb) {
        // Comparisons with a Variant refuse class, nil, set and record operands; all other pairs
        // are compared at run time.
        if (ta->kind == TK::Class || tb->kind == TK::Class || ta->kind == TK::Nil || tb->kind == TK::Nil) return bad();
        if (ta->kind == TK::Set || tb->kind == TK::Set || ta->kind == TK::Record || tb->kind == TK::Record) return bad();
        return variant(o);
    }
    if (ia && ib) {
        // An integer comparison with a constant right, such as `n < 2`, first tries the fused
        // forms of `constRight`.
        if (ExprP r = constRight(o, true, a, b, m_bt.Boolean, line)) return r;
        return cmp(IntTag{});
    }
    if (na && nb) { toReal(a, line, col); toReal(b, line, col); return cmp(RealTag{}); }
    // Chars compare by code through the integer nodes.
    if (ta->kind == TK::Char && tb->kind == TK::Char) return cmp(IntTag{});
    if (sa && sb) return cmp(StrTag{});
    // Booleans and enums of the same base compare by their ordinal values.
    if ((ta->kind == TK::Boolean && tb->kind == TK::Boolean) || (ta->kind == TK::Enum && tb->kind == TK::Enum && ordBase(ta) == ordBase(tb)))
        return cmp(IntTag{});
    // For sets only `=`, `<>`, `<=` and `>=` are accepted; `<` and `>` on sets fall through to the
    // error below.
    if (ta->kind == TK::Set && tb->kind == TK::Set && (o == Op::Eq || o == Op::Ne || o == Op::Le || o == Op::Ge))
        return setBinary(o, m_bt.Boolean, std::move(a), std::move(b), line, col);
    // Class, nil, procedural and dynamic-array values compare only for equality, through one
    // `RefCmp` whose `ne` flag turns `=` into `<>`.
    const bool refA = ta->kind == TK::Class || ta->kind == TK::Nil || ta->kind == TK::Proc || ta->kind == TK::DynArray;
    const bool refB = tb->kind == TK::Class || tb->kind == TK::Nil || tb->kind == TK::Proc || tb->kind == TK::DynArray;
    if (refA && refB && (o == Op::Eq || o == Op::Ne)) {
        auto n = node<RefCmp>(line);
        n->ne = o == Op::Ne;
        n->setType(m_bt.Boolean);
        const Expr *x = a.get(), *y = b.get();
        n->a = std::move(a);
        n->b = std::move(b);
        setHeight(n.get(), {x, y});
        return n;
    }
    return bad();
}

} // namespace borvik::script::parse
