/*
 * Parses type expressions, declaration sections, routines and whole scripts, building Type objects
 * from the pool and Sym entries in the global or local scope. When m_envBuild is set, declared
 * constants and types go to that environment rather than into a scope. parseRoutine points
 * m_locals and m_cur at the routine while its body is parsed, and finishRoutine then turns its
 * slots into a full initial frame. compileUnit drives a script, reports each CompileError and
 * resynchronises, and stops at once on TooManyErrors. heading, property, declarations and typeOnly
 * each parse one construct up to the end of the text and return a fault as an error string.
 */
#include "script/Parser.h"

namespace borvik::script::parse {

const Type *Parser::parseType(const QString &declName)
{
    // Counts this call against kMaxNesting, so a deeply nested type fails with 'Nesting too deep'.
    Nest n(*this);
    // Position of the type's first token, used for faults found only after whole sub-parts have
    // been read.
    const int line = tok().line, col = tok().col;
    if (accept(Tok::String)) {
        // "string[N]": the length is parsed and dropped, so every string type is the one built-in
        // String.
        if (accept(Tok::LBrack)) { parseExpr(); expect(Tok::RBrack); }
        return m_bt.String;
    }
    // 'packed' is accepted and has no effect.
    if (accept(Tok::Packed)) {}
    if (at(Tok::LParen)) { // enumeration
        next();
        // declName names the type only when it comes straight from a type declaration; nested
        // types stay anonymous.
        Type *t = mk(TK::Enum, declName);
        // Ordinals count on from the previous value: "(a, b = 5, c)" gives a=0, b=5, c=6.
        int64_t ord = 0;
        do {
            int l = tok().line, c = tok().col;
            QString nm = ident();
            if (accept(Tok::Eq)) {
                ExprP e = parseExpr();
                if (e->type->kind != TK::Integer) failAt(l, c, QStringLiteral("Integer constant expected"));
                ord = constValue(e, l, c).i;
            }
            // The range check comes before the resize, so enumNames never grows past 65536
            // entries.
            if (ord < 0 || ord > 65535) failAt(l, c, QStringLiteral("Enumeration value out of range"));
            // The vector grows to the largest ordinal seen and never shrinks: "(x = 3, y = 1)"
            // leaves four entries, with y at 1, x at 3 and empty names at 0 and 2.
            t->enumNames.resize(size_t(std::max<int64_t>(ord + 1, int64_t(t->enumNames.size()))));
            t->enumNames[size_t(ord)] = nm;
            Sym s; s.kind = Sym::Const; s.type = t; s.val = Value::integer(ord);
            // In declaration mode the names go to the environment as constants; otherwise they
            // enter the current scope, where a repeated name is a duplicate.
            if (m_envBuild) m_envBuild->addConstantValue(nm, t, s.val);
            else declare(nm, s, l, c);
            ++ord;
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        t->lo = 0;
        // hi is the largest ordinal used, not the count of names (3 in the example above).
        t->hi = int64_t(t->enumNames.size()) - 1;
        return t;
    }
    if (accept(Tok::Array)) {
        if (accept(Tok::LBrack)) {
            // Parallel vectors, one entry per dimension in written order.
            std::vector<std::pair<int64_t, int64_t>> dims;
            std::vector<const Type *> idxTypes;
            do {
                int l = tok().line, c = tok().col;
                // an ordinal type name or a constant range
                if (at(Tok::Ident) && peek().kind != Tok::DotDot) {
                    // Only a name that resolves to an ordinal type is a whole dimension; any other
                    // name falls through and is parsed as a constant range.
                    if (const Type *it = findType(tok().text); it && it->isOrdinal()) {
                        next();
                        if (it->count() > (1 << 24)) failAt(l, c, QStringLiteral("Array too large"));
                        dims.push_back({it->lo, it->hi});
                        idxTypes.push_back(it);
                        continue;
                    }
                }
                // A name followed by '..' also arrives here as the first bound of a range.
                ExprP a = parseSimple();
                expect(Tok::DotDot);
                ExprP b = parseSimple();
                int64_t lo = constValue(a, l, c).i, hi = constValue(b, l, c).i;
                if (hi < lo) failAt(l, c, QStringLiteral("Invalid array bounds"));
                // Unsigned subtraction avoids signed overflow on extreme bounds; 0..16777215
                // passes, 0..16777216 fails.
                if (uint64_t(hi) - uint64_t(lo) >= (1u << 24)) failAt(l, c, QStringLiteral("Array too large"));
                dims.push_back({lo, hi});
                // A bound whose type is not ordinal gets Integer as its index type.
                idxTypes.push_back(a->type->isOrdinal() ? a->type : m_bt.Integer);
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
            expect(Tok::Of);
            const Type *elem = parseType();
            // Each factor is at most 2^24 and the running product is checked after every step, so
            // it stays within int64: [0..999, 0..99999] gives 100000000 and fails.
            int64_t total = 1;
            for (auto &d : dims) {
                total *= (d.second - d.first + 1);
                if (total > (1 << 24)) failAt(line, col, QStringLiteral("Array too large"));
            }
            // Built from the last dimension outward: array[1..2, 0..4] of T becomes array 1..2 of
            // (array 0..4 of T). Only the outermost level gets declName.
            for (size_t i = dims.size(); i-- > 0;) {
                Type *t = mk(TK::Array, i == 0 ? declName : QString());
                t->lo = dims[i].first;
                t->hi = dims[i].second;
                t->indexType = idxTypes[i];
                t->elem = elem;
                elem = t;
            }
            return elem;
        }
        expect(Tok::Of);
        // "array of const" outside a parameter list is the shared built-in type.
        if (accept(Tok::Const)) return m_bt.ArrayOfConst;
        Type *t = mk(TK::DynArray, declName);
        t->elem = parseType();
        return t;
    }
    if (accept(Tok::Record)) {
        Type *t = mk(TK::Record, declName);
        // Fields are read up to 'end'; a ';' after the last field is optional.
        while (!at(Tok::EndKw)) {
            const auto names = parseNameList();
            expect(Tok::Colon);
            const Type *ft = parseType();
            for (auto &nm : names) {
                // Names are compared case-insensitively with fields already added, including
                // earlier names of the same list, so "a, A: Integer" fails at A.
                for (auto &f : t->fields)
                    if (f.name.compare(nm.first, Qt::CaseInsensitive) == 0)
                        failAt(nm.second.first, nm.second.second, QStringLiteral("Duplicate identifier '%1'").arg(nm.first));
                t->fields.push_back({nm.first, ft});
            }
            // Without a ';' the field list ends and 'end' must follow.
            if (!accept(Tok::Semi)) break;
        }
        expect(Tok::EndKw);
        return t;
    }
    if (accept(Tok::Set)) {
        expect(Tok::Of);
        const Type *e = parseType();
        // The element type must be ordinal with bounds inside 0..255; anything else fails at the
        // type's start.
        if (!e->isOrdinal() || e->lo < 0 || e->hi > 255) failAt(line, col, QStringLiteral("Sets may have at most 256 elements"));
        Type *t = mk(TK::Set, declName);
        t->elem = e;
        return t;
    }
    if (at(Tok::Procedure) || at(Tok::Function)) {
        bool isFunc = at(Tok::Function);
        next();
        return procType(isFunc);
    }
    if (accept(Tok::Caret)) {
        // The target name is read before refusing, so a missing name is reported as the fault
        // instead.
        ident();
        fail(QStringLiteral("Pointer types are not supported"));
    }
    // A name followed by '..' is a constant opening a subrange, handled below.
    if (at(Tok::Ident) && peek().kind != Tok::DotDot) {
        const Type *t = findType(tok().text);
        // A name whose declaration failed earlier is thrown silently instead of being reported
        // again as unknown; this does not apply in declaration mode.
        if (!t && !m_envBuild && m_broken.contains(tok().text.toUpper())) failSilently(tok().line, tok().col);
        if (!t) fail(QStringLiteral("Unknown type '%1'").arg(tok().text));
        next();
        return t;
    }
    // subrange of constants
    ExprP a = parseSimple();
    expect(Tok::DotDot);
    ExprP b = parseSimple();
    // Both bounds must fold to constants; this is checked before their types.
    Value lo = constValue(a, line, col), hi = constValue(b, line, col);
    // The bounds must be of the same ordinal kind, and for enumerations of the same root
    // enumeration.
    if (!a->type->isOrdinal() || !sameOrdinal(a->type, b->type)) failAt(line, col, QStringLiteral("Ordinal constants expected"));
    if (hi.i < lo.i) failAt(line, col, QStringLiteral("Invalid subrange"));
    // Copies the whole bound type, then overrides its name and bounds: "2..5" of integers gives a
    // copy of that type with lo 2, hi 5.
    Type *t = mk(a->type->kind, declName);
    *t = *a->type;
    t->name = declName;
    t->lo = lo.i;
    t->hi = hi.i;
    // enumBase is set to the root enumeration, so subranges of subranges still match it in
    // sameOrdinal.
    if (a->type->kind == TK::Enum) t->enumBase = ordBase(a->type);
    return t;
}

const Type *Parser::procType(bool isFunc)
{
    // Builds an anonymous Proc type whose signature object is held through a shared pointer.
    auto sig = std::make_shared<Signature>();
    parseParams(*sig);
    if (isFunc) {
        expect(Tok::Colon);
        sig->result = parseType();
    }
    Type *t = mk(TK::Proc);
    t->sig = sig;
    // "procedure ... of object" sets ofObject.
    if (accept(Tok::Of)) {
        expect(Tok::Object);
        t->ofObject = true;
    }
    return t;
}

void Parser::parseParams(Signature &sig)
{
    // No '(' or an empty "()" leaves params empty.
    if (!accept(Tok::LParen)) return;
    if (accept(Tok::RParen)) return;
    do {
        PMode mode = PMode::Value;
        if (accept(Tok::Var)) mode = PMode::Var;
        else if (accept(Tok::Const)) mode = PMode::Const;
        else if (accept(Tok::Out)) mode = PMode::Out;
        std::vector<QString> names;
        do names.push_back(ident()); while (accept(Tok::Comma));
        // A parameter without ':' is a Variant, which is allowed only for var, const and out
        // parameters.
        const Type *t = m_bt.Variant;
        if (accept(Tok::Colon)) {
            // "array of T" in a parameter list is an OpenArray, separate from a DynArray type;
            // "array of const" is the shared built-in.
            if (accept(Tok::Array)) {
                expect(Tok::Of);
                if (accept(Tok::Const)) t = m_bt.ArrayOfConst;
                else {
                    Type *oa = mk(TK::OpenArray);
                    oa->elem = parseType();
                    t = oa;
                }
            } else {
                t = parseType();
            }
        } else if (mode == PMode::Value) {
            fail(QStringLiteral("':' expected"));
        }
        Param proto;
        proto.type = t;
        proto.mode = mode;
        // A default is coerced to the parameter type and must fold to a constant; it applies to
        // each name of the group, so "a, b: Integer = 1" gives both the default 1.
        if (accept(Tok::Eq)) {
            int l = tok().line, c = tok().col;
            ExprP e = coerce(parseExpr(), t, l, c);
            proto.hasDefault = true;
            proto.defaultValue = constValue(e, l, c);
        }
        for (auto &n : names) {
            Param p = proto;
            p.name = n;
            sig.params.push_back(p);
        }
    } while (accept(Tok::Semi));
    expect(Tok::RParen);
}

// ===================================================================== declarations

void Parser::parseDeclSections(bool topLevel)
{
    for (;;) {
        // Sections may come in any order and may repeat; the loop returns at the first token that
        // starts none of them. Label sections are skipped up to their ';'.
        if (at(Tok::Var)) { next(); parseVarSection(topLevel); }
        else if (at(Tok::Const)) { next(); parseConstSection(); }
        else if (at(Tok::Type)) { next(); parseTypeSection(); }
        else if (at(Tok::Label)) { next(); skipTo({Tok::Semi}, true); }
        else if (topLevel && (at(Tok::Procedure) || at(Tok::Function) || at(Tok::Constructor))) parseRoutine();
        else if (!topLevel && (at(Tok::Procedure) || at(Tok::Function))) fail(QStringLiteral("Nested routines are not supported"));
        else return;
    }
}

void Parser::parseVarSection(bool topLevel)
{
    eachDeclaration([&] {
        const auto names = parseNameList();
        // The names are recorded so that if this declaration fails, eachDeclaration marks them as
        // broken.
        for (const auto &n : names) m_declaring << n.first;
        expect(Tok::Colon);
        const Type *t = parseType();
        ExprP init;
        int il = tok().line, ic = tok().col;
        // The initializer is coerced to the declared type, and its constant value is taken once
        // per name below.
        if (accept(Tok::Eq)) init = coerce(parseExpr(), t, il, ic);
        expect(Tok::Semi);
        // Each name takes cellsOf(t) cells: "a, b: array[1..10] of Integer" adds 20.
        const int64_t cells = cellsOf(t) * int64_t(names.size());
        // Outside any routine's local scope the variables are globals; otherwise they count
        // against the current routine's local budget.
        if (topLevel && !m_locals) {
            m_globalCells += cells;
            if (m_globalCells > kMaxGlobalCells) failAt(names[0].second.first, names[0].second.second, QStringLiteral("Data too large"));
        } else {
            m_localCells += cells;
            if (m_localCells > kMaxLocalCells) failAt(names[0].second.first, names[0].second.second, QStringLiteral("Local data too large"));
        }
        for (auto &n : names) {
            Sym s;
            s.kind = Sym::Var;
            s.type = t;
            if (topLevel && !m_locals) {
                s.where = Sym::Global;
                s.slot = newGlobal(n.first, t);
            } else {
                s.where = Sym::Local;
                s.slot = newLocal(t);
            }
            declare(n.first, s, n.second.first, n.second.second);
            if (init) {
                Value v = constValue(init, il, ic);
                // Locals get their initial value in the routine's init vector, resized to the
                // frame's current size because slots are handed out as declared. Globals' initial
                // values wait in m_globalInit until compileUnit applies them.
                if (s.where == Sym::Local) m_cur->init.resize(size_t(m_cur->frameSize)), m_cur->init[size_t(s.slot)] = v;
                else m_globalInit.push_back({s.slot, v});
            }
        }
    });
}

void Parser::parseConstSection()
{
    eachDeclaration([&] {
        int l = tok().line, c = tok().col;
        QString name = ident();
        m_declaring << name;
        const Type *t = nullptr;
        // The type is optional; without it the constant takes the type of its expression.
        if (accept(Tok::Colon)) t = parseType();
        expect(Tok::Eq);
        int el = tok().line, ec = tok().col;
        ExprP e;
        // A typed array constant written with '(' is read element by element by arrayConst;
        // anything else is an expression.
        if (t && t->kind == TK::Array && at(Tok::LParen)) e = constNode(arrayConst(t), t, el);
        else e = parseExpr();
        if (t) e = coerce(std::move(e), t, el, ec);
        Value v = constValue(e, el, ec);
        expect(Tok::Semi);
        if (m_envBuild) {
            m_envBuild->addConstantValue(name, e->type, v);
        } else {
            Sym s;
            s.kind = Sym::Const;
            s.type = e->type;
            s.val = v;
            declare(name, s, l, c);
        }
    });
}

void Parser::parseTypeSection()
{
    eachDeclaration([&] {
        int l = tok().line, c = tok().col;
        QString name = ident();
        m_declaring << name;
        expect(Tok::Eq);
        // "T = type X" is accepted; the extra 'type' has no effect.
        accept(Tok::Type);
        const Type *t = parseType(name);
        expect(Tok::Semi);
        if (m_envBuild) {
            m_envBuild->addTypeName(name, t);
        } else {
            Sym s;
            s.kind = Sym::TypeSym;
            s.type = t;
            declare(name, s, l, c);
        }
    });
}

void Parser::parseRoutine()
{
    const bool isFunc = at(Tok::Function);
    next();
    const int line = tok().line, col = tok().col;
    QString name = ident();
    // While the heading is parsed, m_declaring holds only the routine's name. It is cleared once
    // the heading succeeds, so a fault in the body does not mark the routine as broken.
    m_declaring = {name};
    Signature sig;
    parseParams(sig);
    if (isFunc) {
        expect(Tok::Colon);
        sig.result = parseType();
    }
    expect(Tok::Semi);
    m_declaring.clear();
    // Unknown names are reported once per routine.
    m_unknownHere.clear();
    Routine *r = nullptr;
    QString key = name.toUpper();
    auto it = m_globals.find(key);
    // An existing name may be reused only by a routine that was declared forward and is not yet
    // defined.
    if (it != m_globals.end()) {
        if (it->kind != Sym::Proc || it->routine->defined)
            failAt(line, col, QStringLiteral("Duplicate identifier '%1'").arg(name));
        r = it->routine;
        // The heading must match the forward one's signature text. The exception is a heading with
        // no parameters and no result, which takes the forward signature: "procedure P(x:
        // Integer); forward;" may later read "procedure P; begin ... end;".
        if (r->sig.text() != sig.text() && !(sig.params.empty() && !sig.result))
            failAt(line, col, QStringLiteral("Declaration of '%1' differs from its forward declaration").arg(name));
        if (sig.params.empty() && !sig.result) sig = r->sig;
    } else {
        // A new routine is owned by the unit and registered under its upper-case name in both
        // m_globals and routineByName.
        m_unit->routines.push_back(std::make_unique<Routine>());
        r = m_unit->routines.back().get();
        r->name = name;
        r->sig = sig;
        r->line = line;
        Sym s;
        s.kind = Sym::Proc;
        s.routine = r;
        m_globals.insert(key, s);
        m_unit->routineByName.insert(key, r);
    }
    // A forward declaration stops here with defined left false; compileUnit reports it if no body
    // follows.
    if (accept(Tok::Forward)) {
        expect(Tok::Semi);
        return;
    }
    // body
    QHash<QString, Sym> locals;
    // Declared after locals, so it is destroyed first. On every exit, including a TooManyErrors
    // thrown past the catch below, it clears m_locals before the hash it points to is destroyed,
    // and returns to the main routine with no with-entries and loop depth zero.
    struct Reset {
        Parser &p;
        ~Reset() { p.m_locals = nullptr; p.m_cur = p.m_mainRoutine; p.m_withs.clear(); p.m_loops = 0; }
    } reset{*this};
    m_locals = &locals;
    m_cur = r;
    // The frame is rebuilt from zero: parameters take slots 0 upward in order, then the result,
    // then local variables.
    r->frameSize = 0;
    r->slotTypes.clear();
    for (size_t i = 0; i < sig.params.size(); ++i) {
        const Param &p = sig.params[i];
        Sym s;
        s.kind = Sym::Var;
        s.type = p.type;
        s.slot = newLocal(p.type);
        // var and out parameters are reference slots; const ones are read-only.
        s.where = (p.mode == PMode::Var || p.mode == PMode::Out) ? Sym::RefLocal : Sym::Local;
        s.readOnly = p.mode == PMode::Const;
        // Parameters are declared in the local scope, so a repeated parameter name fails at the
        // routine name's position.
        declare(p.name, s, line, col);
    }
    if (sig.result) {
        Sym s;
        s.kind = Sym::Var;
        s.type = sig.result;
        s.slot = newLocal(sig.result);
        s.where = Sym::Local;
        r->resultSlot = s.slot;
        // The result is reachable only as Result. It is inserted directly rather than through
        // declare, so no duplicate check runs for it.
        locals.insert(QStringLiteral("RESULT"), s);
    }
    r->init.clear();
    // The local budget starts with the parameters' and the result's cells; variable sections add
    // to it.
    m_localCells = 0;
    for (const auto &p : sig.params) m_localCells += cellsOf(p.type);
    if (sig.result) m_localCells += cellsOf(sig.result);
    if (m_localCells > kMaxLocalCells) failAt(line, col, QStringLiteral("Local data too large"));
    try {
        parseDeclSections(false);
        r->body = parseBlock();
        // A body of a single statement is replaced by that statement.
        if (auto *b = static_cast<Block *>(r->body.get()); b->list.size() == 1) {
            StmtP only = std::move(b->list[0]);
            r->body = std::move(only);
        }
        expect(Tok::Semi);
    } catch (const CompileError &e) {
        report(e);
        // Resynchronise at the next routine or at the main block (a
        // 'begin' at the start of a line after a ';').
        while (!at(Tok::End) && !at(Tok::Procedure) && !at(Tok::Function) && !at(Tok::Constructor)
               && !(at(Tok::Begin) && tok().col == 1 && m_p > 0 && m_toks[m_p - 1].kind == Tok::Semi))
            skipOne();
    }
    // The routine counts as defined and is finished even after a fault, so calls to it still
    // compile and no forward fault follows.
    r->defined = true;
    finishRoutine(r);
}

void Parser::finishRoutine(Routine *r)
{
    // Full initial frame: the explicit value where one was given, otherwise defaultValue of the
    // slot's type.
    std::vector<Value> init(size_t(r->frameSize));
    r->cloneSlots.clear();
    for (int i = 0; i < r->frameSize; ++i) {
        const Type *t = r->slotTypes[size_t(i)];
        // An init entry of kind Empty counts as no explicit value.
        if (size_t(i) < r->init.size() && r->init[size_t(i)].k != VK::Empty) init[size_t(i)] = r->init[size_t(i)];
        else init[size_t(i)] = defaultValue(t);
        // Record and array slots are listed in cloneSlots.
        if (t && (t->kind == TK::Record || t->kind == TK::Array)) r->cloneSlots.push_back(i);
    }
    r->plain.assign(size_t(r->frameSize), 0);
    for (int i = 0; i < r->frameSize; ++i) {
        const Value &v = init[size_t(i)];
        // A slot is plain when its initial value has no string, no heap object and is not a
        // reference.
        r->plain[size_t(i)] = v.s.isNull() && !v.h && v.k != VK::Ref;
    }
    // scalarFrame holds only for a routine with a body whose every slot is of kind Int, Bool, Char
    // or Real with a plain initial value.
    r->scalarFrame = r->defined && r->body;
    for (int i = 0; i < r->frameSize; ++i) {
        const Type *t = r->slotTypes[size_t(i)];
        const VK k = kindOf(t);
        const bool scalar = k == VK::Int || k == VK::Bool || k == VK::Char || k == VK::Real;
        if (!scalar || !r->plain[size_t(i)]) r->scalarFrame = false;
    }
    r->init = std::move(init);
    // A routine with no body gets an empty Block; this happens after scalarFrame has been decided.
    if (!r->body) r->body = std::make_unique<Block>();
}



void Parser::compileUnit()
{
    m_unit->main = nullptr;
    // The main routine is current before anything is parsed, which is why its frame size is
    // checked at the end.
    auto mainR = std::make_unique<Routine>();
    mainR->name = QStringLiteral("main");
    m_mainRoutine = mainR.get();
    m_cur = m_mainRoutine;
    // host variables are globals of every unit
    if (m_env) {
        // Each host variable takes a global slot ahead of the script's own, in the environment's
        // order, and keeps its yields flag.
        for (const auto &v : m_env->variables()) {
            Sym s;
            s.kind = Sym::Var;
            s.type = v.type;
            s.where = Sym::Global;
            s.slot = newGlobal(v.name, v.type);
            s.yields = v.yields;
            m_globals.insert(v.name.toUpper(), s);
        }
    }
    bool hasMain = false;
    try {
        // An optional "program X;" or "unit X;" heading comes first. A fault in it is reported and
        // skipped to ';'. For a unit, an 'interface' keyword right after is accepted.
        if (at(Tok::Program) || at(Tok::Unit)) {
            const bool isUnit = at(Tok::Unit);
            next();
            try {
                ident();
                expect(Tok::Semi);
            } catch (const CompileError &e) {
                report(e);
                skipTo({Tok::Semi}, true);
            }
            if (isUnit) accept(Tok::Interface);
        }
        for (;;) {
            try {
                // Any uses clause is refused; the catch below skips it to its ';'.
                if (at(Tok::Uses)) fail(QStringLiteral("Units cannot be used: '%1'").arg(peek().text));
                // Interface and implementation keywords are passed over.
                if (accept(Tok::Implementation) || accept(Tok::Interface)) continue;
                parseDeclSections(true);
                // After the main block only an optional '.' and then the end of the text may
                // follow.
                if (at(Tok::Begin)) {
                    m_cur = m_mainRoutine;
                    m_unknownHere.clear();
                    auto b = parseBlock();
                    m_mainRoutine->body = std::move(b);
                    hasMain = true;
                    if (!at(Tok::End)) {
                        if (!accept(Tok::Dot)) fail(QStringLiteral("'.' expected"));
                    }
                    if (!at(Tok::End)) fail(QStringLiteral("Text after the end of the script"));
                    break;
                }
                if (at(Tok::EndKw) && peek().kind == Tok::Dot) {  // "end." closing a unit
                    next(); next();
                    if (!at(Tok::End)) fail(QStringLiteral("Text after the end of the script"));
                    break;
                }
                // A text with declarations only and no main block ends here without a fault.
                if (at(Tok::End)) break;
                fail(QStringLiteral("Declaration or 'begin' expected but %1 found").arg(describe(tok())));
            } catch (const CompileError &e) {
                report(e);
                if (!m_declaring.isEmpty()) {
                    // A routine whose heading failed: its calls are not more
                    // faults, and its body is not the main block.
                    for (const QString &n : std::as_const(m_declaring)) m_broken.insert(n.toUpper());
                    m_declaring.clear();
                    skipRoutineBody();
                    continue;
                }
                if (at(Tok::Uses)) { skipTo({Tok::Semi}, true); continue; }
                // skip to the next declaration keyword
                skipOne();
                while (!at(Tok::End) && !at(Tok::Procedure) && !at(Tok::Function) && !at(Tok::Var) && !at(Tok::Const)
                       && !at(Tok::Type) && !at(Tok::Begin))
                    skipOne();
            }
        }
    } catch (const TooManyErrors &) {
        // Too many messages stop compilation at once, leaving main unset and the global initial
        // values unfilled.
        return;
    }
    try {
        for (auto &r : m_unit->routines) {
            if (!r->defined)
                error(r->line, 1, QStringLiteral("Unsatisfied forward declaration: '%1'").arg(r->name));
        }
    } catch (const TooManyErrors &) {
        return;
    }
    // Without a main block, the main routine is finished and then dropped by the next step, so a
    // script without a main block ends with no main routine.
    if (hasMain || m_mainRoutine->frameSize > 0) {
        finishRoutine(m_mainRoutine);
        m_unit->main = std::move(mainR);
        if (!hasMain) m_unit->main->body = nullptr;
    }
    if (m_unit->main && !m_unit->main->body) m_unit->main.reset();
    // initial values of globals
    m_unit->globalInitValues.resize(m_unit->globalTypes.size());
    // Every global, host ones included, starts from its type's default; declared initial values
    // then override their slots.
    for (size_t i = 0; i < m_unit->globalTypes.size(); ++i) m_unit->globalInitValues[i] = defaultValue(m_unit->globalTypes[i]);
    for (auto &[slot, v] : m_globalInit) m_unit->globalInitValues[size_t(slot)] = v;
}

bool Parser::heading(QString &name, Signature &sig, bool &isCtor, QString &err)
{
    try {
        isCtor = at(Tok::Constructor);
        const bool isFunc = at(Tok::Function);
        if (!at(Tok::Procedure) && !at(Tok::Function) && !at(Tok::Constructor)) fail(QStringLiteral("'procedure', 'function' or 'constructor' expected"));
        next();
        name = ident();
        parseParams(sig);
        if (isFunc) {
            expect(Tok::Colon);
            sig.result = parseType();
        }
        accept(Tok::Semi);
        if (!at(Tok::End)) fail(QStringLiteral("Unexpected text after the declaration"));
        return true;
    } catch (const CompileError &e) {
        err = e.located();
        return false;
    }
}

bool Parser::property(PropDef &p, bool &readable, bool &writable, QString &err)
{
    try {
        expect(Tok::Property);
        p.name = ident();
        if (accept(Tok::LBrack)) {
            do {
                accept(Tok::Const);
                std::vector<QString> names;
                do names.push_back(ident()); while (accept(Tok::Comma));
                expect(Tok::Colon);
                const Type *t = parseType();
                for (auto &n : names) {
                    Param prm;
                    prm.name = n;
                    prm.type = t;
                    p.index.push_back(prm);
                }
            } while (accept(Tok::Semi));
            expect(Tok::RBrack);
        }
        expect(Tok::Colon);
        p.type = parseType();
        readable = writable = false;
        for (;;) {
            if (atIdent("read")) { next(); readable = true; }
            else if (atIdent("write")) { next(); writable = true; }
            else break;
        }
        if (!readable && !writable) readable = writable = true;
        accept(Tok::Semi);
        if (atIdent("default")) { next(); p.isDefault = true; accept(Tok::Semi); }
        if (!at(Tok::End)) fail(QStringLiteral("Unexpected text after the declaration"));
        return true;
    } catch (const CompileError &e) {
        err = e.located();
        return false;
    }
}

bool Parser::declarations(QString &err)
{
    try {
        for (;;) {
            if (accept(Tok::Type)) parseTypeSection();
            else if (accept(Tok::Const)) parseConstSection();
            else if (at(Tok::End)) return true;
            else fail(QStringLiteral("'type' or 'const' expected"));
        }
    } catch (const CompileError &e) {
        err = e.located();
        return false;
    }
}

const Type *Parser::typeOnly(QString &err)
{
    try {
        const Type *t = parseType();
        if (!at(Tok::End)) fail(QStringLiteral("Unexpected text after the type"));
        return t;
    } catch (const CompileError &e) {
        err = e.text;
        return nullptr;
    }
}

} // namespace borvik::script::parse
