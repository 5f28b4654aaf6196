/*
 * Parses the statements of a script routine into the executable tree from Runtime.h.
 * parseStatement dispatches on the first token to one parser per construct, and these parsers
 * recurse back into it for nested bodies. Assignments go through makeAssign, which picks a
 * specialised store node where the pattern allows (append in place, Copy into a variable, ordinal
 * locals with their wrap fixed at compile time, fused compare-and-assign). parseStatementList
 * reports a compile error, skips to a resumption point and goes on, so one pass can report several
 * faults. Parsing state shared across these methods includes m_loops (the enclosing loop count),
 * m_withs (the stack of with subjects) and m_locals (swapped for exception handler variables).
 */
#include "script/Parser.h"

namespace borvik::script::parse {

StmtP Parser::parseBlock()
{
    Nest n(*this);
    const int line = tok().line;
    expect(Tok::Begin);
    auto b = node<Block>(line);
    parseStatementList(b->list, {Tok::EndKw});
    expect(Tok::EndKw);
    return b;
}

// Collects statements until one of `enders` or the end of input. Stray semicolons are dropped, and
// a separator is needed only between statements, so both `a; b end` and `a; b; end` are accepted.
void Parser::parseStatementList(std::vector<StmtP> &out, std::initializer_list<Tok> enders)
{
    auto isEnder = [&]() {
        for (Tok t : enders)
            if (at(t)) return true;
        return at(Tok::End);
    };
    while (!isEnder()) {
        const int stmtCol = tok().col;
        try {
            // An empty statement makes no node, so `begin ; ; end` gives an empty list.
            if (accept(Tok::Semi)) continue;
            StmtP s = parseStatement();
            m_poisoned = false;
            // parseStatement returns null for an empty statement (a ';' or 'end' in statement
            // position), which adds nothing to the list.
            if (s) out.push_back(std::move(s));
            if (!isEnder()) {
                if (!at(Tok::Semi)) fail(QStringLiteral("';' expected but %1 found").arg(describe(tok())));
                next();
            }
        } catch (const CompileError &e) {
            m_poisoned = false;
            // The error is recorded rather than rethrown, so parsing resumes and later faults in
            // the same routine are reported too.
            report(e);
            // A lexical fault (an unterminated string takes the rest of its
            // line) resumes at a statement that starts a later line no
            // deeper than the broken one, not at the next ';' after it.
            const bool lexical = at(Tok::Error);
            const int faultLine = tok().line;
            // Counts the begin/case/try/repeat blocks entered while skipping, so a ';' or ender
            // inside them does not stop recovery. For example, after a fault in `x y begin a; b
            // end; c`, the whole begin..end is skipped and parsing resumes at `c`.
            int depth = 0;
            while (!at(Tok::End)) {
                Tok k = tok().kind;
                if (depth == 0) {
                    bool stop = k == Tok::Semi;
                    for (Tok t : enders) stop = stop || k == t;
                    if (stop) break;
                    if (lexical && tok().line > faultLine && tok().col <= stmtCol && startsStatement(k)) break;
                }
                if (k == Tok::Begin || k == Tok::Case || k == Tok::Try || k == Tok::Repeat) ++depth;
                else if ((k == Tok::EndKw || k == Tok::Until) && depth > 0) --depth;
                skipOne();
            }
            // Takes the ';' where skipping stopped, so the loop goes on with the next statement;
            // if it stopped at an ender, the loop ends instead.
            accept(Tok::Semi);
        }
    }
}

// The tokens lexical recovery accepts as the start of a new statement.
bool Parser::startsStatement(Tok k)
{
    switch (k) {
    case Tok::Ident: case Tok::Begin: case Tok::If: case Tok::While: case Tok::For: case Tok::Repeat:
    case Tok::Case: case Tok::Try: case Tok::With: case Tok::Raise: case Tok::Exit_: case Tok::Inherited:
        return true;
    default:
        return false;
    }
}

// Turns one statement into a node, or into null for an empty statement; a construct the language
// refuses raises a compile error.
StmtP Parser::parseStatement()
{
    Nest n(*this);
    m_poisoned = false;
    switch (tok().kind) {
    case Tok::Begin: return parseBlock();
    case Tok::If: return parseIf();
    case Tok::While: return parseWhile();
    case Tok::Repeat: return parseRepeat();
    case Tok::For: return parseFor();
    case Tok::Case: return parseCase();
    case Tok::Try: return parseTry();
    case Tok::Raise: return parseRaise();
    case Tok::With: return parseWith();
    case Tok::Exit_: return parseExit();
    case Tok::Semi: case Tok::EndKw: return nullptr;
    case Tok::Goto: fail(QStringLiteral("goto is not supported"));
    case Tok::Ident:
        // 'break' and 'continue' are plain identifiers here: they become jumps only while no
        // symbol of that name is declared, so a script variable called Break still works.
        if (atIdent("break") || atIdent("continue")) {
            if (findSym(tok().text.toUpper()) == nullptr) {
                // m_loops is above zero only inside the body of a while, repeat or for.
                if (!m_loops) fail(QStringLiteral("%1 outside a loop").arg(tok().text));
                auto j = node<JumpStmt>(tok().line);
                j->flow = atIdent("break") ? Flow::Break : Flow::Continue;
                next();
                return j;
            }
        }
        // An identifier spelled exit works like the Exit token unless a symbol EXIT shadows it.
        if (atIdent("exit") && !findSym(QStringLiteral("EXIT"))) return parseExit();
        return parseAssignOrCall();
    case Tok::Inherited: fail(QStringLiteral("inherited is not supported in scripts"));
    default:
        return parseAssignOrCall();
    }
}

// `Exit` alone leaves the routine. `Exit(v)` is allowed only in a function, and is turned into an
// assignment to the function's Result slot, built by makeAssign, so it gets the same coercion and
// specialised store as `Result := v`.
StmtP Parser::parseExit()
{
    auto s = node<ExitStmt>(tok().line);
    next();
    if (accept(Tok::LParen)) {
        if (!m_cur || m_cur->resultSlot < 0) fail(QStringLiteral("Exit with a value outside a function"));
        // The value's position is passed to makeAssign for errors raised while coercing it.
        int l = tok().line, c = tok().col;
        ExprP v = parseExpr();
        expect(Tok::RParen);
        Sym rs;
        rs.kind = Sym::Var;
        rs.type = m_cur->sig.result;
        rs.slot = m_cur->resultSlot;
        rs.where = Sym::Local;
        StmtP a = makeAssign(varNode(rs, l), std::move(v), l, c);
        s->setResult = std::move(a);
    }
    return s;
}

// Parses a statement that starts with a designator: it is either an assignment or a call standing
// alone.
StmtP Parser::parseAssignOrCall()
{
    const int line = tok().line, col = tok().col;
    ExprP d = parseDesignator(true);
    if (at(Tok::Assign)) {
        next();
        int l = tok().line, c = tok().col;
        ExprP src = parseExpr();
        Q_UNUSED(l); Q_UNUSED(c);
        return makeAssign(std::move(d), std::move(src), line, col);
    }
    // '=' in this position gets its own message instead of the generic 'Statement expected'.
    if (at(Tok::Eq)) fail(QStringLiteral("':=' expected but '=' found"));
    // A procedure-typed variable alone calls it.
    if (d->type && d->type->kind == TK::Proc && !dynamic_cast<MethodRefNode *>(d.get())) {
        auto c = node<IndirectCall>(line);
        c->setType(d->type->sig->result ? d->type->sig->result : m_bt.Void);
        c->target = std::move(d);
        auto s = node<ExprStmt>(line);
        s->e = std::move(c);
        return s;
    }
    // Only a call of some kind may stand alone as a statement; a bare variable or a value such as
    // `x + 1` is rejected at the statement's start.
    if (!dynamic_cast<CallNode *>(d.get()) && !dynamic_cast<NativeNode *>(d.get()) && !dynamic_cast<IntrinsicNode *>(d.get())
        && !dynamic_cast<IndirectCall *>(d.get()))
        failAt(line, col, QStringLiteral("Statement expected"));
    // A property read is a NativeNode too, but reading a property alone is no statement.
    if (auto *nn = dynamic_cast<NativeNode *>(d.get()); nn && nn->prop)
        failAt(line, col, QStringLiteral("Statement expected"));
    auto s = node<ExprStmt>(line);
    s->e = std::move(d);
    return s;
}

// Chooses the store node by the target. A property setter is tried first, then a character of a
// string; after that the target must be an assignable, non-const variable, and strings are tried
// for append or Copy before the general store by type kind.
StmtP Parser::makeAssign(ExprP target, ExprP src, int line, int col)
{
    // property setter
    if (auto *nn = dynamic_cast<NativeNode *>(target.get()); nn && nn->prop) {
        // The property's read node is rebuilt as a call of its setter, with the same object and
        // index arguments moved over; the value itself is evaluated by PropAssign or LinesAssign.
        const PropDef *p = nn->prop;
        if (p->setter.isEmpty()) failAt(line, col, QStringLiteral("Property '%1' is read-only").arg(p->name));
        const NativeDef *d = needNative(p->setter, line, col);
        auto setter = std::make_unique<NativeNode>();
        setter->line = line;
        setter->native = nativeIndex(d);
        setter->self = std::move(nn->self);
        setter->args = std::move(nn->args);
        setter->argTypes = nn->argTypes;
        setter->byRef = nn->byRef;
        setter->setType(m_bt.Void);
        // A text for a property of lines stands for its lines, as templates
        // write Memo1.Memo := <DS."Address">.
        const TK from = src->type->kind;
        // Only for a TStrings-derived property fed by a String, Char or Variant; any other source
        // is coerced to the property type below.
        if (p->type->kind == TK::Class && p->type->cls->inheritsFrom(QStringLiteral("TStrings"))
            && (from == TK::String || from == TK::Char || from == TK::Variant)) {
            auto l = node<LinesAssign>(line);
            l->setter = std::move(setter);
            l->src = std::move(src);
            l->type = p->type;
            l->text = m_bt.String;
            return l;
        }
        auto s = node<PropAssign>(line);
        s->setter = std::move(setter);
        s->src = coerce(std::move(src), p->type, line, col);
        return s;
    }
    // `s[i] := c`: the string itself must be assignable, and the source is coerced to Char.
    if (auto *si = dynamic_cast<StrIndexNode *>(target.get())) {
        if (!isVarLike(si->base.get())) failAt(line, col, QStringLiteral("Left side cannot be assigned to"));
        auto s = node<CharAssign>(line);
        s->src = coerce(std::move(src), m_bt.Char, line, col);
        s->str = std::move(si->base);
        s->index = std::move(si->index);
        return s;
    }
    if (!isVarLike(target.get())) failAt(line, col, QStringLiteral("Left side cannot be assigned to"));
    if (target->readOnly) failAt(line, col, QStringLiteral("Constant parameters cannot be assigned to"));
    const Type *t = target->type;
    // s := s + x appends in place
    if (t->kind == TK::String) {
        // Requires the first part of the concatenation to be the target variable itself. For
        // example, `s := s + a` appends `a`, and `s := s + a + b` drops the first part and appends
        // `a + b` as one concatenation.
        if (auto *cat = dynamic_cast<StrConcat *>(src.get()); cat && cat->parts.size() >= 2) {
            // Only plain variable nodes of the same access kind and slot match; fields and
            // elements never do, so they take the general path.
            auto same = [&](const Expr *a, const Expr *b) {
                auto la = dynamic_cast<const VarNode<LocalAcc> *>(a), lb = dynamic_cast<const VarNode<LocalAcc> *>(b);
                if (la && lb) return la->acc.slot == lb->acc.slot;
                auto ga = dynamic_cast<const VarNode<GlobalAcc> *>(a), gb = dynamic_cast<const VarNode<GlobalAcc> *>(b);
                if (ga && gb) return ga->acc.slot == gb->acc.slot;
                auto ra = dynamic_cast<const VarNode<RefAcc> *>(a), rb = dynamic_cast<const VarNode<RefAcc> *>(b);
                return ra && rb && ra->acc.slot == rb->acc.slot;
            };
            if (same(target.get(), cat->parts[0].get())) {
                auto s = node<AppendStmt>(line);
                if (cat->parts.size() == 2) {
                    s->src = std::move(cat->parts[1]);
                } else {
                    cat->parts.erase(cat->parts.begin());
                    s->src = std::move(src);
                }
                s->target = std::move(target);
                return s;
            }
        }
    }
    // `s := Copy(x, i[, n])` into a plain string variable becomes one node that evaluates Copy's
    // arguments itself; count stays unset when Copy had two arguments.
    if (t->kind == TK::String && (dynamic_cast<const VarNode<LocalAcc> *>(target.get()) || dynamic_cast<const VarNode<GlobalAcc> *>(target.get())
                                  || dynamic_cast<const VarNode<RefAcc> *>(target.get()))) {
        if (auto *copy = dynamic_cast<IntrinsicNode *>(src.get()); copy && copy->id == Intr::Copy) {
            auto s = node<AssignCopy>(line);
            s->target = std::move(target);
            s->src = std::move(copy->args[0]);
            s->index = std::move(copy->args[1]);
            if (copy->args.size() > 2) s->count = std::move(copy->args[2]);
            return s;
        }
    }
    src = coerce(std::move(src), t, line, col);
    auto s = node<AssignStmt>(line);
    s->ttype = t;
    s->tvk = kindOf(t);
    switch (t->kind) {
    case TK::Integer: case TK::Boolean: case TK::Char: case TK::Enum:
        // An ordinal local skips AssignStmt and gets a node specialised for its slot and wrap.
        if (auto *lv = dynamic_cast<VarNode<LocalAcc> *>(target.get())) return assignLocalInt(lv->acc.slot, wrapSpecOf(t), std::move(src), line);
        s->kind = StoreKind::Int;
        // No wrap for 64-bit Integer and for enumerations; the narrower integers, Boolean and Char
        // store with wrap set.
        s->wrap = !(t->kind == TK::Integer && t->bits == 64) && t->kind != TK::Enum;
        break;
    case TK::Real: s->kind = StoreKind::Real; break;
    case TK::String: s->kind = StoreKind::Str; break;
    case TK::Record: case TK::Array: s->kind = StoreKind::Clone; break;
    default: s->kind = StoreKind::Generic; break;
    }
    s->target = std::move(target);
    s->src = std::move(src);
    return s;
}

// withWrap turns the run-time wrap kind into the template argument W, so each node built here
// carries its wrap at compile time instead of branching on it per store.
StmtP Parser::assignLocalInt(int slot, const WrapSpec &w, ExprP src, int line)
{
    return withWrap(w.kind, [&](auto wrap) -> StmtP {
        constexpr Wrap W = decltype(wrap)::value;
        auto fill = [&](auto n) {
            n->line = line;
            n->slot = slot;
            n->w = w;
            return n;
        };
        auto sameLocal = [slot](const ExprP &e) {
            auto *v = dynamic_cast<const VarNode<LocalAcc> *>(e.get());
            return v && v->acc.slot == slot;
        };
        // n := n + x and n := n - x skip the operator node and the read of
        // n (counters and sums in loops); s := s + i mod c is one node.
        if (!w.isBool) {
            if (auto *add = dynamic_cast<IntBin<Op::Add> *>(src.get()); add && sameLocal(add->a)) {
                // The mod node is consumed here: only its other slot and divisor are kept, and the
                // node goes away with src.
                if (auto *m = dynamic_cast<const IntDivLC<true> *>(add->b.get())) {
                    auto n = fill(node<AddLocalModC<W>>(line));
                    n->other = m->slot;
                    n->d = m->d;
                    return n;
                }
                auto n = fill(node<AddLocalInt<Op::Add, W>>(line));
                n->src = std::move(add->b);
                return n;
            }
            if (auto *sub = dynamic_cast<IntBin<Op::Sub> *>(src.get()); sub && sameLocal(sub->a)) {
                auto n = fill(node<AddLocalInt<Op::Sub, W>>(line));
                n->src = std::move(sub->b);
                return n;
            }
        }
        auto n = fill(node<AssignLocalInt<W>>(line));
        n->src = std::move(src);
        return n;
    });
}

// `if local <op> c then x := a else x := b` on ordinal locals as one node.
template <Op O> StmtP Parser::ifAssign(const IntCmpLCBase &cmp, AssignLocalIntBase &a, AssignLocalIntBase &b, int line)
{
    // Both branches assign the same ordinal local; the node takes its wrap from the then-branch.
    return withWrap(a.w.kind, [&](auto wrap) -> StmtP {
        auto n = node<IfLocalCmpAssign<O, decltype(wrap)::value>>(line);
        n->slot = cmp.slot;
        n->c = cmp.c;
        n->target = a.slot;
        n->w = a.w;
        // A branch whose source is a plain ordinal local keeps its slot, so the node can read it
        // directly; otherwise -1 and the expression is evaluated.
        auto local = [](const ExprP &e) {
            auto *v = dynamic_cast<const VarNode<LocalAcc> *>(e.get());
            return v && e->type->isOrdinal() ? v->acc.slot : -1;
        };
        n->aSlot = local(a.src);
        n->bSlot = local(b.src);
        n->a = std::move(a.src);
        n->b = std::move(b.src);
        return n;
    });
}

// `if c then else s` is allowed: then stays null. An inner if takes a following else first, so
// else binds to the nearest if.
StmtP Parser::parseIf()
{
    auto s = node<IfStmt>(tok().line);
    next();
    int l = tok().line, c = tok().col;
    s->cond = coerce(parseExpr(), m_bt.Boolean, l, c);
    expect(Tok::Then);
    if (!at(Tok::Else)) s->then = parseStatement();
    if (accept(Tok::Else)) s->els = parseStatement();
    // A condition that compares a local with a constant is fused: into IfLocalCmpAssign when both
    // branches assign the same ordinal local, otherwise into IfLocalCmp, which takes the branches
    // as they are (either may be null).
    if (auto *cmp = dynamic_cast<const IntCmpLCBase *>(s->cond.get())) {
        auto *a = dynamic_cast<AssignLocalIntBase *>(s->then.get());
        auto *b = dynamic_cast<AssignLocalIntBase *>(s->els.get());
        // Both branches must exist, so an if without else never takes the assignment form.
        if (a && b && a->slot == b->slot) {
            switch (cmp->op) {
            case Op::Eq: return ifAssign<Op::Eq>(*cmp, *a, *b, s->line);
            case Op::Ne: return ifAssign<Op::Ne>(*cmp, *a, *b, s->line);
            case Op::Lt: return ifAssign<Op::Lt>(*cmp, *a, *b, s->line);
            case Op::Le: return ifAssign<Op::Le>(*cmp, *a, *b, s->line);
            case Op::Gt: return ifAssign<Op::Gt>(*cmp, *a, *b, s->line);
            case Op::Ge: return ifAssign<Op::Ge>(*cmp, *a, *b, s->line);
            default: break;
            }
        }
        auto fill = [&](auto n) -> StmtP {
            n->line = s->line;
            n->slot = cmp->slot;
            n->c = cmp->c;
            n->then = std::move(s->then);
            n->els = std::move(s->els);
            return n;
        };
        switch (cmp->op) {
        case Op::Eq: return fill(std::make_unique<IfLocalCmp<Op::Eq>>());
        case Op::Ne: return fill(std::make_unique<IfLocalCmp<Op::Ne>>());
        case Op::Lt: return fill(std::make_unique<IfLocalCmp<Op::Lt>>());
        case Op::Le: return fill(std::make_unique<IfLocalCmp<Op::Le>>());
        case Op::Gt: return fill(std::make_unique<IfLocalCmp<Op::Gt>>());
        case Op::Ge: return fill(std::make_unique<IfLocalCmp<Op::Ge>>());
        default: break;
        }
    }
    return s;
}

StmtP Parser::parseWhile()
{
    auto s = node<WhileStmt>(tok().line);
    next();
    int l = tok().line, c = tok().col;
    s->cond = coerce(parseExpr(), m_bt.Boolean, l, c);
    expect(Tok::Do);
    // Only the body counts as inside the loop; the condition is parsed before.
    ++m_loops;
    s->body = parseStatement();
    --m_loops;
    return s;
}

StmtP Parser::parseRepeat()
{
    // The body between repeat and until is a statement list wrapped in one Block. The condition
    // follows the until and is parsed outside the loop count.
    auto s = node<RepeatStmt>(tok().line);
    next();
    auto b = node<Block>(s->line);
    ++m_loops;
    parseStatementList(b->list, {Tok::Until});
    --m_loops;
    expect(Tok::Until);
    s->body = std::move(b);
    int l = tok().line, c = tok().col;
    s->cond = coerce(parseExpr(), m_bt.Boolean, l, c);
    return s;
}

StmtP Parser::parseFor()
{
    auto s = node<ForStmt>(tok().line);
    next();
    int l = tok().line, c = tok().col;
    s->var = parseDesignator();
    // The control variable must be assignable and ordinal; both bounds are coerced to its type,
    // and `downto` sets down.
    if (!isVarLike(s->var.get()) || !s->var->type->isOrdinal()) failAt(l, c, QStringLiteral("Ordinal variable expected"));
    s->vk = kindOf(s->var->type);
    expect(Tok::Assign);
    l = tok().line; c = tok().col;
    s->from = coerce(parseExpr(), s->var->type, l, c);
    if (accept(Tok::Downto)) s->down = true;
    else expect(Tok::To);
    l = tok().line; c = tok().col;
    s->to = coerce(parseExpr(), s->var->type, l, c);
    expect(Tok::Do);
    ++m_loops;
    s->body = parseStatement();
    --m_loops;
    return s;
}

StmtP Parser::parseCase()
{
    // A Variant selector is coerced to String, so its labels compare as text. Labels must be
    // constants. An ordinal label is a range lo..hi, with lo = hi for a single value; every label
    // records the index of the branch it selects, so comma-separated labels share one branch.
    auto s = node<CaseStmt>(tok().line);
    next();
    int l = tok().line, c = tok().col;
    s->sel = parseExpr();
    const Type *st = s->sel->type;
    if (st->kind == TK::Variant) { st = m_bt.String; s->sel = coerce(std::move(s->sel), st, l, c); }
    s->isString = st->kind == TK::String;
    if (!s->isString && !st->isOrdinal()) failAt(l, c, QStringLiteral("Ordinal or string expression expected"));
    expect(Tok::Of);
    while (!at(Tok::Else) && !at(Tok::EndKw)) {
        int branch = int(s->branches.size());
        do {
            int ll = tok().line, lc = tok().col;
            ExprP a = parseExpr();
            if (s->isString) {
                a = coerce(std::move(a), m_bt.String, ll, lc);
                // String labels leave lo and hi at zero and keep their text.
                s->labels.push_back({0, 0, constValue(a, ll, lc).text(), branch});
            } else {
                a = coerce(std::move(a), st, ll, lc);
                int64_t lo = constValue(a, ll, lc).i, hi = lo;
                if (accept(Tok::DotDot)) {
                    ExprP b = coerce(parseExpr(), st, ll, lc);
                    hi = constValue(b, ll, lc).i;
                }
                s->labels.push_back({lo, hi, QString(), branch});
            }
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        // A label with no statement after it gives a null branch.
        s->branches.push_back(at(Tok::Semi) || at(Tok::EndKw) || at(Tok::Else) ? nullptr : parseStatement());
        // A branch not followed by ';' must be the last; an else or end must come next.
        if (!accept(Tok::Semi)) break;
    }
    if (accept(Tok::Else)) {
        auto b = node<Block>(tok().line);
        parseStatementList(b->list, {Tok::EndKw});
        s->els = std::move(b);
    }
    expect(Tok::EndKw);
    return s;
}

// Parses try..finally, or try..except. With `on` clauses the except part holds typed handlers and
// an optional else block; without them it is one statement list run for any exception.
StmtP Parser::parseTry()
{
    const int line = tok().line;
    next();
    auto body = node<Block>(line);
    parseStatementList(body->list, {Tok::Except, Tok::Finally});
    if (accept(Tok::Finally)) {
        auto s = node<TryFinally>(line);
        s->body = std::move(body);
        auto fin = node<Block>(tok().line);
        parseStatementList(fin->list, {Tok::EndKw});
        expect(Tok::EndKw);
        s->fin = std::move(fin);
        return s;
    }
    expect(Tok::Except);
    auto s = node<TryExcept>(line);
    s->body = std::move(body);
    if (at(Tok::On)) {
        while (accept(Tok::On)) {
            TryExcept::Handler h;
            h.slot = -1;
            int l = tok().line, c = tok().col;
            // The first name is the class, unless a ':' follows, in which case it names the
            // handler's variable.
            QString first = ident();
            QString clsName = first;
            QHash<QString, Sym> *saved = m_locals;
            QHash<QString, Sym> scope;
            // m_locals may point at the local `scope` below; the guard puts it back even when
            // parsing the handler throws.
            struct Restore {
                Parser &p;
                QHash<QString, Sym> *saved;
                ~Restore() { p.m_locals = saved; }
            } restore{*this, saved};
            if (accept(Tok::Colon)) {
                clsName = ident();
                // The slot is made untyped and gets its type once the class is resolved.
                h.slot = newLocal(nullptr);
            }
            const Type *ct = findType(clsName);
            if (!ct || ct->kind != TK::Class) failAt(l, c, QStringLiteral("Exception class expected"));
            h.cls = ct->cls;
            h.className = ct->cls->name;
            if (h.slot >= 0) {
                m_cur->slotTypes[size_t(h.slot)] = ct;
                // the handler variable is visible in its handler only
                if (saved) scope = *saved;
                Sym sv;
                sv.kind = Sym::Var;
                sv.type = ct;
                sv.slot = h.slot;
                sv.where = Sym::Local;
                scope.insert(first.toUpper(), sv);
                m_locals = &scope;
            }
            expect(Tok::Do);
            // `on E do ;` gives a null body.
            h.body = at(Tok::Semi) ? nullptr : parseStatement();
            m_locals = saved;
            s->handlers.push_back(std::move(h));
            accept(Tok::Semi);
        }
        if (accept(Tok::Else)) {
            auto b = node<Block>(tok().line);
            parseStatementList(b->list, {Tok::EndKw});
            s->handler = std::move(b);
        }
    } else {
        auto b = node<Block>(tok().line);
        parseStatementList(b->list, {Tok::EndKw});
        s->handler = std::move(b);
    }
    expect(Tok::EndKw);
    return s;
}

StmtP Parser::parseRaise()
{
    auto s = node<RaiseStmt>(tok().line);
    next();
    // Nothing after raise: a token that ends the statement leaves message null.
    if (at(Tok::Semi) || at(Tok::EndKw) || at(Tok::Else) || at(Tok::Until) || at(Tok::End)) return s;
    int l = tok().line, c = tok().col;
    ExprP e = parseExpr();
    // A class-typed expression is kept as an object to raise; anything else becomes the text of
    // the message.
    if (e->type->kind == TK::Class) s->message = std::move(e);
    else s->message = coerce(std::move(e), m_bt.String, l, c);
    return s;
}

// `with a, b do s` becomes nested WithStmt nodes, each holding its subject in its own local slot.
// An assignable record is used by reference through an untyped slot; a record value or an object
// is held in a slot of its type. The m_withs entries resolve names inside the body.
StmtP Parser::parseWith()
{
    const int line = tok().line;
    next();
    std::vector<std::unique_ptr<WithStmt>> parts;
    const size_t savedWiths = m_withs.size();
    do {
        int l = tok().line, c = tok().col;
        ExprP subj = parseExpr();
        const Type *t = subj->type;
        if (t->kind != TK::Record && t->kind != TK::Class) failAt(l, c, QStringLiteral("Record or object expected"));
        auto w = node<WithStmt>(line);
        w->byRef = t->kind == TK::Record;
        if (w->byRef && !isVarLike(subj.get())) {
            w->byRef = false; // a record value: work on a copy
        }
        w->slot = newLocal(w->byRef ? nullptr : t);
        w->subject = std::move(subj);
        m_withs.push_back({w->slot, t, w->byRef});
        parts.push_back(std::move(w));
    } while (accept(Tok::Comma));
    expect(Tok::Do);
    StmtP body;
    try {
        body = parseStatement();
    } catch (...) {
        // The with stack is cut back on failure too, so later statements never resolve names
        // against these subjects.
        m_withs.resize(savedWiths);
        throw;
    }
    m_withs.resize(savedWiths);
    // The nodes are linked from the last subject outward: `with a, b do s` becomes With(a, With(b,
    // s)).
    for (size_t i = parts.size(); i-- > 0;) {
        parts[i]->body = std::move(body);
        body = std::move(parts[i]);
    }
    return body;
}

} // namespace borvik::script::parse
