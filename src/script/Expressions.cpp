#include "script/Parser.h"

namespace borvik::script::parse {

ExprP Parser::varNode(const Sym &s, int line)
{
    ExprP e;
    if (s.where == Sym::Local) e = std::make_unique<VarNode<LocalAcc>>(LocalAcc{s.slot});
    else if (s.where == Sym::Global) e = std::make_unique<VarNode<GlobalAcc>>(GlobalAcc{s.slot});
    else e = std::make_unique<VarNode<RefAcc>>(RefAcc{s.slot});
    e->line = line;
    e->setType(s.type);
    e->readOnly = s.readOnly;
    m_nonConst = true;
    return e;
}

ExprP Parser::parseExpr()
{
    Nest n(*this);
    ExprP a = parseSimple();
    for (;;) {
        Tok k = tok().kind;
        if (k == Tok::Eq || k == Tok::Ne || k == Tok::Lt || k == Tok::Le || k == Tok::Gt || k == Tok::Ge || k == Tok::In) {
            int l = tok().line, c = tok().col;
            next();
            ExprP b = parseSimple();
            a = binary(k, std::move(a), std::move(b), l, c);
        } else if (k == Tok::Is) {
            a = classTest(std::move(a), false);
        } else {
            return a;
        }
    }
}

ExprP Parser::classTest(ExprP a, bool cast)
{
    int l = tok().line, c = tok().col;
    next();
    const Type *t = findType(ident());
    if (!t || t->kind != TK::Class || a->type->kind != TK::Class) failAt(l, c, QStringLiteral("Class type expected"));
    auto n = node<IsNode>(l);
    n->setType(cast ? t : m_bt.Boolean);
    n->cls = t->cls;
    n->checked = cast;
    setHeight(n.get(), {a.get()});
    n->a = std::move(a);
    return n;
}

ExprP Parser::negate(ExprP t, int l, int c)
{
    ExprP a;
    if (t->type->kind == TK::Integer) {
        auto u = node<NegInt>(l); u->setType(t->type->bits < 64 ? m_bt.Integer : t->type); u->a = std::move(t); setHeight(u.get(), {u->a.get()}); a = std::move(u);
        if (static_cast<NegInt *>(a.get())->a->isConst()) a = fold(std::move(a));
        if (a->type->kind == TK::Integer && a->isConst() && static_cast<ConstNode *>(a.get())->v.i < INT32_MIN) a->setType(m_bt.Int64);
    } else if (t->type->kind == TK::Real) {
        auto u = node<NegReal>(l); u->setType(m_bt.Real); u->a = std::move(t); setHeight(u.get(), {u->a.get()}); a = std::move(u);
        if (static_cast<NegReal *>(a.get())->a->isConst()) a = fold(std::move(a));
    } else if (t->type->kind == TK::Variant) {
        auto u = node<VariantNeg>(l); u->setType(m_bt.Variant); u->a = std::move(t); setHeight(u.get(), {u->a.get()}); a = std::move(u);
    } else {
        failAt(l, c, QStringLiteral("Numeric operand expected"));
    }
    return a;
}

ExprP Parser::parseSimple()
{
    Nest n(*this);
    int l = tok().line, c = tok().col;
    ExprP a;
    if (accept(Tok::Minus)) {
        a = negate(parseTerm(), l, c);
    } else if (accept(Tok::Plus)) {
        a = parseTerm();
        if (!a->type->isNumeric() && a->type->kind != TK::Variant) failAt(l, c, QStringLiteral("Numeric operand expected"));
    } else {
        a = parseTerm();
    }
    for (;;) {
        Tok k = tok().kind;
        if (k != Tok::Plus && k != Tok::Minus && k != Tok::Or && k != Tok::Xor) return a;
        int ol = tok().line, oc = tok().col;
        next();
        ExprP b = parseTerm();
        a = binary(k, std::move(a), std::move(b), ol, oc);
    }
}

ExprP Parser::parseTerm()
{
    Nest n(*this);
    ExprP a = parseFactor();
    for (;;) {
        Tok k = tok().kind;
        if (k == Tok::As) {
            a = classTest(std::move(a), true);
            continue;
        }
        if (k != Tok::Star && k != Tok::Slash && k != Tok::Div && k != Tok::Mod && k != Tok::And && k != Tok::Shl && k != Tok::Shr)
            return a;
        int l = tok().line, c = tok().col;
        next();
        ExprP b = parseFactor();
        a = binary(k, std::move(a), std::move(b), l, c);
    }
}

ExprP Parser::parseFactor()
{
    Nest n(*this);
    const Token t = tok();
    switch (t.kind) {
    case Tok::IntLit: {
        next();
        return constNode(Value::integer(t.ival), (t.ival >= INT32_MIN && t.ival <= INT32_MAX) ? m_bt.Integer : m_bt.Int64, t.line);
    }
    case Tok::RealLit: next(); return constNode(Value::real(t.rval), m_bt.Real, t.line);
    case Tok::StrLit:
        next();
        if (t.text.size() == 1) return constNode(Value::character(t.text[0].unicode()), m_bt.Char, t.line);
        return constNode(Value::string(t.text), m_bt.String, t.line);
    case Tok::Nil: next(); return constNode(Value(), m_bt.Nil, t.line);
    case Tok::LParen: {
        next();
        ExprP e = parseExpr();
        expect(Tok::RParen);
        return selectors(std::move(e));
    }
    case Tok::Minus: case Tok::Plus: {
        next();
        ExprP a = parseFactor();
        if (t.kind == Tok::Plus) {
            if (!a->type->isNumeric() && a->type->kind != TK::Variant) failAt(t.line, t.col, QStringLiteral("Numeric operand expected"));
            return a;
        }
        return negate(std::move(a), t.line, t.col);
    }
    case Tok::Not: {
        next();
        ExprP a = parseFactor();
        if (a->type->kind == TK::Boolean) {
            auto u = node<NotBool>(t.line); u->setType(m_bt.Boolean); u->a = std::move(a); setHeight(u.get(), {u->a.get()});
            bool c = u->a->isConst();
            ExprP r = std::move(u);
            return c ? fold(std::move(r)) : std::move(r);
        }
        if (a->type->kind == TK::Integer) {
            auto u = node<NotInt>(t.line); u->setType(a->type); u->a = std::move(a); setHeight(u.get(), {u->a.get()});
            bool c = u->a->isConst();
            ExprP r = std::move(u);
            return c ? fold(std::move(r)) : std::move(r);
        }
        if (a->type->kind == TK::Variant) {
            auto u = node<VariantNeg>(t.line); u->setType(m_bt.Variant); u->isNot = true; u->a = std::move(a); setHeight(u.get(), {u->a.get()});
            return u;
        }
        failAt(t.line, t.col, QStringLiteral("Boolean or integer operand expected"));
    }
    case Tok::At: {
        next();
        int l = tok().line, c = tok().col;
        QString nm = ident();
        const Sym *s = findSym(nm.toUpper());
        if (!s || s->kind != Sym::Proc) failAt(l, c, QStringLiteral("Procedure expected after '@'"));
        return routineValue(s->routine, l);
    }
    case Tok::LBrack: {
        next();
        auto s = node<SetLit>(t.line);
        const Type *elem = nullptr;
        if (!at(Tok::RBrack)) {
            do {
                ExprP a = parseExpr();
                ExprP b;
                if (accept(Tok::DotDot)) b = parseExpr();
                if (!elem) elem = a->type;
                s->items.push_back({std::move(a), std::move(b)});
            } while (accept(Tok::Comma));
        }
        expect(Tok::RBrack);
        Type *st = mk(TK::Set);
        st->elem = elem; // null for []
        s->setType(st);
        int h = 1;
        for (auto &it : s->items) h = std::max({h, height(it.first.get()) + 1, it.second ? height(it.second.get()) + 1 : 1});
        if (h > kMaxHeight) fail(QStringLiteral("Expression too complex"));
        s->height = h;
        return s;
    }
    case Tok::String:  // String(x) cast
        next();
        if (accept(Tok::LParen)) {
            int l = tok().line, c = tok().col;
            ExprP e = parseExpr();
            expect(Tok::RParen);
            if (e->type->kind == TK::Integer || e->type->kind == TK::Real || e->type->kind == TK::Boolean) {
                auto cv = node<ConvertNode>(l); cv->setType(m_bt.String); cv->e = std::move(e); return cv;
            }
            return coerce(std::move(e), m_bt.String, l, c);
        }
        fail(QStringLiteral("'(' expected"));
    case Tok::Error: fail(t.text);
    case Tok::Ident: case Tok::Inherited:
        return parseDesignator();
    default:
        fail(QStringLiteral("Expression expected but %1 found").arg(describe(t)));
    }
}

ExprP Parser::parseDesignator(bool assignTarget)
{
    Nest n(*this);
    ExprP e = parseName(assignTarget);
    return selectors(std::move(e));
}

bool Parser::namesValue(const QString &key) const
{
    if (m_env && (m_env->findConstant(key) || m_env->function(key))) return true;
    return intrinsicNames().contains(key) || key == QLatin1String("TRUE") || key == QLatin1String("FALSE")
           || key == QLatin1String("MAXINT");
}

ExprP Parser::parseName(bool assignTarget)
{
    const int line = tok().line, col = tok().col;
    if (at(Tok::Inherited)) fail(QStringLiteral("inherited is not supported in scripts"));
    QString name = ident();
    QString key = name.toUpper();
    // members of `with` subjects, innermost first
    for (size_t i = m_withs.size(); i-- > 0;) {
        const WithEntry &w = m_withs[i];
        bool has = false;
        if (w.type->kind == TK::Record) {
            for (auto &f : w.type->fields) has = has || f.name.compare(name, Qt::CaseInsensitive) == 0;
        } else if (w.type->cls) {
            has = w.type->cls->findMethod(name) || w.type->cls->findProp(name) || key == QLatin1String("FREE") || key == QLatin1String("CLASSNAME");
        }
        if (has) {
            Sym s;
            s.type = w.type;
            s.slot = w.slot;
            s.where = w.byRef ? Sym::RefLocal : Sym::Local;
            return member(varNode(s, line), name, line, col);
        }
    }
    const Sym *s = findSym(key);
    // An object named like a routine or constant is the object only where
    // it is used as one: Date.Text, Date := ...; elsewhere the value.
    if (s && s->yields && !at(Tok::Dot) && !(assignTarget && at(Tok::Assign)) && namesValue(key)) s = nullptr;
    if (s) {
        switch (s->kind) {
        case Sym::Var: return varNode(*s, line);
        case Sym::Const: return constNode(s->val, s->type, line);
        case Sym::Proc:
            // the function's own name as the target of an assignment is its result
            if (assignTarget && m_cur && m_cur == s->routine && m_cur->resultSlot >= 0 && at(Tok::Assign)) {
                Sym rs;
                rs.type = m_cur->sig.result;
                rs.slot = m_cur->resultSlot;
                rs.where = Sym::Local;
                return varNode(rs, line);
            }
            if (m_cur == s->routine && m_cur->resultSlot >= 0 && !at(Tok::LParen) && !s->routine->sig.params.empty()) {
                Sym rs;
                rs.type = m_cur->sig.result;
                rs.slot = m_cur->resultSlot;
                rs.where = Sym::Local;
                return varNode(rs, line);
            }
            return callRoutine(s->routine, line, col);
        case Sym::TypeSym: break;
        }
    }
    if (m_env) {
        if (const Environment::Constant *c = m_env->findConstant(key)) return constNode(c->value, c->type, line);
        if (const NativeDef *d = m_env->function(key)) return callNative(d, nullptr, line, col);
    }
    if (auto it = intrinsicNames().constFind(key); it != intrinsicNames().cend()) return parseIntrinsic(*it, line, col);
    if (key == QLatin1String("TRUE")) return constNode(Value::boolean(true), m_bt.Boolean, line);
    if (key == QLatin1String("FALSE")) return constNode(Value::boolean(false), m_bt.Boolean, line);
    if (key == QLatin1String("MAXINT")) return constNode(Value::integer(INT32_MAX), m_bt.Integer, line);
    if (const Type *t = findType(name)) {
        if (t->kind == TK::Class && at(Tok::Dot)) {
            next();
            int l = tok().line, c = tok().col;
            QString mname = ident();
            const MethodDef *m = t->cls->findMethod(mname);
            if (!m || !m->isConstructor) failAt(l, c, QStringLiteral("Constructor expected: %1.%2").arg(t->cls->name, mname));
            const NativeDef *d = needNative(m->key, l, c);
            return callNative(d, nullptr, l, c, t);
        }
        if (at(Tok::LParen)) { // type cast
            next();
            int l = tok().line, c = tok().col;
            ExprP e = parseExpr();
            expect(Tok::RParen);
            const Type *from = e->type;
            if (t->isOrdinal() && (from->isOrdinal())) {
                auto oc = node<OrdCast>(line); oc->setType(t); oc->e = std::move(e); setHeight(oc.get(), {oc->e.get()});
                bool cst = oc->e->isConst();
                ExprP r = std::move(oc);
                return cst ? fold(std::move(r)) : std::move(r);
            }
            if (t->kind == TK::Class && (from->kind == TK::Class || from->kind == TK::Nil || from->kind == TK::Variant)) {
                auto rt = node<Retype>(line); rt->setType(t); rt->e = std::move(e); return rt;
            }
            if ((t->kind == TK::Real || t->kind == TK::Variant || t->kind == TK::String) || from->kind == TK::Variant) {
                if (t->kind == TK::Real && from->isOrdinal()) return coerce(std::move(e), t, l, c);
                auto cv = node<ConvertNode>(line); cv->setType(t); cv->e = std::move(e); return cv;
            }
            return coerce(std::move(e), t, l, c);
        }
        failAt(line, col, QStringLiteral("Type '%1' used as a value").arg(name));
    }
    if (m_envBuild) failAt(line, col, QStringLiteral("Unknown identifier '%1'").arg(name));
    // Reported once in a routine: its other uses are the same fault. The
    // name stands for a value that fits anywhere, its arguments are still
    // checked, and what its statement fails at after it is not reported.
    if (!m_broken.contains(key) && !m_unknownHere.contains(key)) {
        m_unknownHere.insert(key);
        error(line, col, QStringLiteral("Unknown identifier '%1'").arg(name));
    }
    m_poisoned = true;
    if (accept(Tok::LParen) && !accept(Tok::RParen)) {
        do parseExpr(); while (accept(Tok::Comma));
        expect(Tok::RParen);
    }
    return constNode(Value(), m_bt.Variant, line);
}

ExprP Parser::selectors(ExprP e)
{
    for (;;) {
        const int line = tok().line, col = tok().col;
        if (at(Tok::Dot)) {
            next();
            int l = tok().line, c = tok().col;
            QString nm = ident();
            e = member(std::move(e), nm, l, c);
        } else if (at(Tok::LBrack)) {
            const Type *t = e->type;
            if (t->kind == TK::Class) {
                const PropDef *p = t->cls ? t->cls->defaultProp() : nullptr;
                if (!p) fail(QStringLiteral("Class '%1' has no default property").arg(typeName(t)));
                e = classMember(t->cls, std::move(e), p->name, line, col, nullptr);
                continue;
            }
            next();
            do {
                t = e->type;
                int l = tok().line, c = tok().col;
                ExprP idx = parseExpr();
                if (t->kind == TK::String || t->kind == TK::Char || t->kind == TK::Variant) {
                    auto n = node<StrIndexNode>(line);
                    n->setType(m_bt.Char);
                    n->index = coerce(std::move(idx), m_bt.Int64, l, c);
                    if (t->kind == TK::Variant) e = coerce(std::move(e), m_bt.String, l, c);
                    n->base = std::move(e);
                    setHeight(n.get(), {n->base.get(), n->index.get()});
                    e = std::move(n);
                } else if (t->kind == TK::Array || t->kind == TK::DynArray || t->kind == TK::OpenArray) {
                    auto n = node<IndexNode>(line);
                    n->setType(t->elem);
                    if (t->kind == TK::Array) {
                        n->lo = t->lo;
                        n->index = coerce(std::move(idx), t->indexType && t->indexType->kind != TK::Integer ? t->indexType : m_bt.Int64, l, c);
                    } else {
                        n->index = coerce(std::move(idx), m_bt.Int64, l, c);
                    }
                    n->base = std::move(e);
                    setHeight(n.get(), {n->base.get(), n->index.get()});
                    e = std::move(n);
                } else {
                    failAt(l, c, QStringLiteral("Array or string expected"));
                }
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
        } else if (at(Tok::LParen) && e->type && e->type->kind == TK::Proc) {
            auto c = node<IndirectCall>(line);
            const Signature &sig = *e->type->sig;
            std::vector<uint8_t> byRef;
            parseArgList(sig.params, c->args, byRef, nullptr, line, col);
            c->setType(sig.result ? sig.result : m_bt.Void);
            c->target = std::move(e);
            m_nonConst = true;
            e = std::move(c);
        } else if (at(Tok::Caret)) {
            fail(QStringLiteral("Pointers are not supported"));
        } else {
            return e;
        }
    }
}

ExprP Parser::member(ExprP base, const QString &name, int line, int col)
{
    const Type *t = base->type;
    if (t->kind == TK::Record) {
        for (size_t i = 0; i < t->fields.size(); ++i) {
            if (t->fields[i].name.compare(name, Qt::CaseInsensitive) == 0) {
                auto f = node<FieldNode>(line);
                f->setType(t->fields[i].type);
                f->index = int(i);
                f->base = std::move(base);
                setHeight(f.get(), {f->base.get()});
                f->readOnly = f->base->readOnly;
                return f;
            }
        }
        failAt(line, col, QStringLiteral("Unknown field '%1'").arg(name));
    }
    if (t->kind == TK::Class) return classMember(t->cls, std::move(base), name, line, col, nullptr);
    if (t->kind == TK::Variant) failAt(line, col, QStringLiteral("Members of Variants are not supported"));
    failAt(line, col, QStringLiteral("Record or object expected before '.%1'").arg(name));
}

ExprP Parser::classMember(const ClassDef *cls, ExprP self, const QString &name, int line, int col, const Type *)
{
    QString key = name.toUpper();
    if (key == QLatin1String("FREE") || key == QLatin1String("DESTROY")) {
        auto n = node<NativeNode>(line);
        n->setType(m_bt.Void);
        n->isFree = true;
        n->self = std::move(self);
        if (accept(Tok::LParen)) expect(Tok::RParen);
        m_nonConst = true;
        return n;
    }
    if (key == QLatin1String("CLASSNAME") && !cls->findMethod(name) && !cls->findProp(name)) {
        auto n = node<IntrinsicNode>(line);
        n->id = Intr::ClassName;
        n->setType(m_bt.String);
        n->args.push_back(std::move(self));
        if (accept(Tok::LParen)) expect(Tok::RParen);
        m_nonConst = true;
        return n;
    }
    if (const MethodDef *m = cls->findMethod(name)) {
        const NativeDef *d = needNative(m->key, line, col);
        if (m->isConstructor) failAt(line, col, QStringLiteral("Constructors are called on the class"));
        return callNative(d, std::move(self), line, col);
    }
    if (const PropDef *p = cls->findProp(name)) {
        auto n = node<NativeNode>(line);
        n->setType(p->type);
        if (!p->index.empty()) {
            if (!at(Tok::LBrack)) failAt(line, col, QStringLiteral("'[' expected after indexed property '%1'").arg(p->name));
            parseArgList(p->index, n->args, n->byRef, &n->argTypes, line, col, Tok::LBrack, Tok::RBrack);
        }
        n->self = std::move(self);
        // the getter is bound now; a missing getter (write-only) fails
        // when it is read (see makeAssign for the setter)
        if (!p->getter.isEmpty()) {
            n->native = nativeIndex(needNative(p->getter, line, col));
        } else {
            n->native = -1;
        }
        int h = height(n->self.get()) + 1;
        for (auto &a : n->args) h = std::max(h, height(a.get()) + 1);
        if (h > kMaxHeight) fail(QStringLiteral("Expression too complex"));
        n->height = h;
        n->prop = p;
        m_nonConst = true;
        if (p->getter.isEmpty() && !at(Tok::Assign))
            failAt(line, col, QStringLiteral("Property '%1' is write-only").arg(p->name));
        return n;
    }
    failAt(line, col, QStringLiteral("Unknown member '%1' of class '%2'").arg(name, cls->name));
}

namespace {

// The node of a call's straight path for `count` arguments (0 to 3), or
// the general one for -1.
template <class General, template <int> class Straight> std::unique_ptr<General> byArgCount(int count)
{
    switch (count) {
    case 0: return std::make_unique<Straight<0>>();
    case 1: return std::make_unique<Straight<1>>();
    case 2: return std::make_unique<Straight<2>>();
    case 3: return std::make_unique<Straight<3>>();
    default: return std::make_unique<General>();
    }
}

} // namespace

ExprP Parser::callNative(const NativeDef *d, ExprP self, int line, int col, const Type *resultType)
{
    // A scalar function registered as such is called through its own node.
    std::unique_ptr<NativeNode> n = byArgCount<NativeNode, ScalarNativeNode>(d->scalar && !self ? int(d->sig.params.size()) : -1);
    n->line = line;
    n->native = nativeIndex(d);
    n->setType(resultType ? resultType : (d->sig.result ? d->sig.result : m_bt.Void));
    parseArgList(d->sig.params, n->args, n->byRef, &n->argTypes, line, col);
    n->self = std::move(self);
    n->scalarCall = !n->self && n->args.size() <= NativeNode::kMaxScalarArgs;
    for (size_t i = 0; i < n->args.size(); ++i) {
        const VK k = n->args[i]->vk;
        if (n->byRef[i] || !(k == VK::Int || k == VK::Bool || k == VK::Char || k == VK::Real))
            n->scalarCall = false;
        else if (auto *lv = dynamic_cast<const VarNode<LocalAcc> *>(n->args[i].get());
                 lv && k != VK::Real && i < NativeNode::kMaxScalarArgs)
            n->argSlot[i] = lv->acc.slot;
    }
    if (auto *sn = dynamic_cast<ScalarNativeBase *>(n.get())) {
        for (size_t i = 0; i < sn->args.size(); ++i) sn->real[i] = sn->args[i]->vk == VK::Real;
    }
    setCallHeight(n.get(), n->args, n->self.get());
    m_nonConst = true;
    return n;
}

ExprP Parser::routineValue(Routine *r, int line)
{
    auto m = node<MethodRefNode>(line);
    m->routine = r;
    Type *pt = mk(TK::Proc);
    pt->sig = std::make_shared<Signature>(r->sig);
    pt->ofObject = true;
    m->setType(pt);
    m_nonConst = true;
    return m;
}

ExprP Parser::callRoutine(Routine *r, int line, int col)
{
    // A routine with parameters named without arguments is a routine value
    // (event handler assignment).
    if (!at(Tok::LParen) && !r->sig.params.empty() && !r->sig.params[0].hasDefault) return routineValue(r, line);
    std::vector<ExprP> args;
    std::vector<uint8_t> byRef;
    parseArgList(r->sig.params, args, byRef, nullptr, line, col);
    std::vector<CallNode::Pass> passes;
    for (size_t i = 0; i < args.size(); ++i) {
        const Type *pt = r->sig.params[i].type;
        CallNode::Pass pass;
        if (!byRef[i] && pt) {
            if (pt->isOrdinal()) {
                pass.mode = 1;
                pass.w = wrapSpecOf(pt);
            } else if (pt->kind == TK::Real) {
                pass.mode = 2;
                pass.w.vk = VK::Real;
            } else if (pt->kind == TK::String) {
                pass.mode = 3;
            }
        }
        passes.push_back(pass);
    }
    // A few ordinals and reals take the straight path of their count.
    const int count = int(args.size());
    bool scalar = count <= CallNode::kMaxScalarArgs;
    for (const CallNode::Pass &p : passes) scalar = scalar && (p.mode == 1 || p.mode == 2);
    std::unique_ptr<CallNode> n = byArgCount<CallNode, ScalarCallNode>(scalar ? count : -1);
    n->line = line;
    n->routine = r;
    n->setType(r->sig.result ? r->sig.result : m_bt.Void);
    n->nArgs = count;
    for (int i = 0; i < count; ++i) {
        const Type *pt = r->sig.params[size_t(i)].type;
        n->clone.push_back(!byRef[size_t(i)] && pt && (pt->kind == TK::Record || pt->kind == TK::Array));
        if (!scalar) continue;
        const CallNode::Pass &ps = passes[size_t(i)];
        CallNode::ScalarArg &a = n->sa[i];
        a.real = ps.mode == 2;
        a.w = ps.w;
        // `n`, `n + 1`, `n - 1` of an ordinal local are read in place.
        const Expr *e = args[size_t(i)].get();
        if (ps.mode != 1 || !e->type->isOrdinal()) continue;
        if (auto *v = dynamic_cast<const VarNode<LocalAcc> *>(e)) {
            a.slot = v->acc.slot;
        } else if (auto *add = dynamic_cast<const IntBinLC<Op::Add> *>(e)) {
            a.slot = add->slot;
            a.add = add->c;
        } else if (auto *sub = dynamic_cast<const IntBinLC<Op::Sub> *>(e)) {
            a.slot = sub->slot;
            a.add = isub(0, sub->c);
        }
    }
    n->args = std::move(args);
    n->byRef = std::move(byRef);
    n->pass = std::move(passes);
    setCallHeight(n.get(), n->args);
    m_nonConst = true;
    return n;
}

void Parser::parseArgList(const std::vector<Param> &params, std::vector<ExprP> &args, std::vector<uint8_t> &byRef,
                          std::vector<const Type *> *argTypes, int line, int col, Tok open, Tok close)
{
    std::vector<std::pair<ExprP, std::pair<int, int>>> raw;
    if (accept(open)) {
        if (!at(close)) {
            do {
                int l = tok().line, c = tok().col;
                raw.emplace_back(parseExpr(), std::make_pair(l, c));
            } while (accept(Tok::Comma));
        }
        expect(close);
    }
    if (raw.size() > params.size()) failAt(line, col, QStringLiteral("Too many parameters"));
    for (size_t i = 0; i < params.size(); ++i) {
        const Param &p = params[i];
        if (i >= raw.size()) {
            if (!p.hasDefault) failAt(line, col, QStringLiteral("Not enough parameters"));
            args.push_back(constNode(p.defaultValue, p.type, line));
            byRef.push_back(0);
            if (argTypes) argTypes->push_back(p.type);
            continue;
        }
        ExprP a = std::move(raw[i].first);
        const int l = raw[i].second.first, c = raw[i].second.second;
        if (p.mode == PMode::Var || p.mode == PMode::Out) {
            if (!isVarLike(a.get()) || a->readOnly)
                failAt(l, c, QStringLiteral("Variable required for parameter '%1'").arg(p.name));
            const Type *at = a->type;
            bool ok = p.type->kind == TK::Variant || at == p.type
                      || (at->kind == p.type->kind && at->kind != TK::Record && at->kind != TK::Array && at->kind != TK::Enum)
                      || (at->kind == TK::Enum && ordBase(at) == ordBase(p.type));
            if (at->kind == TK::Class && p.type->kind == TK::Class) ok = at->cls->inheritsFrom(p.type->cls) || p.type->cls->inheritsFrom(at->cls);
            if (!ok) failAt(l, c, QStringLiteral("Types of actual and formal var parameters must be identical"));
            if (argTypes) argTypes->push_back(at);
            args.push_back(std::move(a));
            byRef.push_back(1);
        } else {
            args.push_back(coerce(std::move(a), p.type, l, c));
            byRef.push_back(0);
            if (argTypes) argTypes->push_back(p.type);
        }
    }
}

} // namespace borvik::script::parse
