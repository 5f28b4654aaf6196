#include "script/Compiler.h"

#include "script/Lexer.h"
#include "script/Nodes.h"

#include <QSet>

namespace borvik::script {

namespace {

constexpr int kMaxNesting = 200;    // parser recursion (statements, expressions, types)
constexpr int kMaxHeight = 1000;    // depth of any expression tree (left-deep chains too)
constexpr int kMaxMessages = 100;

struct CompileError {
    int line, col;
    QString text;
    // Follows from a fault already reported (a name whose declaration
    // failed, an unknown name met again): abandons the statement unheard.
    bool silent = false;
    QString located() const { return QStringLiteral("(%1:%2): %3").arg(line).arg(col).arg(text); }
};
struct TooManyErrors {};

struct Sym {
    enum Kind { Var, Const, TypeSym, Proc } kind = Var;
    const Type *type = nullptr;
    enum Where { Local, Global, RefLocal } where = Global;
    int slot = -1;
    Value val;
    Routine *routine = nullptr;
    bool readOnly = false;
    bool yields = false;  // a host object that gives way to a routine where a value is wanted
};

struct WithEntry {
    int slot;
    const Type *type;
    bool byRef;
};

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
    if (!b->isConst() || a->isConst()) return nullptr;
    const int64_t c = static_cast<ConstNode *>(b.get())->v.i;
    const int h = a->height + 1;
    if (auto *lv = dynamic_cast<VarNode<LocalAcc> *>(a.get())) {
        const int slot = lv->acc.slot;
        auto fill = [&](auto n) -> ExprP { n->slot = slot; n->c = c; n->line = line; n->setType(rt); n->height = h; return n; };
        return cmp ? withCmp<IntCmpLC>(o, fill) : withOp<IntBinLC>(o, fill);
    }
    auto fill = [&](auto n) -> ExprP { n->a = std::move(a); n->c = c; n->line = line; n->setType(rt); n->height = h; return n; };
    return cmp ? withCmp<IntCmpXC>(o, fill) : withOp<IntBinXC>(o, fill);
}

struct IntTag { template <Op X> using N = IntCmp<X>; };
struct RealTag { template <Op X> using N = RealCmp<X>; };
struct StrTag { template <Op X> using N = StrCmp<X>; };

const QHash<QString, Intr> &intrinsicNames()
{
    static const QHash<QString, Intr> m = {
        {"LENGTH", Intr::Length}, {"COPY", Intr::Copy}, {"POS", Intr::Pos}, {"DELETE", Intr::Delete},
        {"INSERT", Intr::Insert}, {"SETLENGTH", Intr::SetLength}, {"HIGH", Intr::High}, {"LOW", Intr::Low},
        {"INC", Intr::Inc}, {"DEC", Intr::Dec}, {"ORD", Intr::Ord}, {"CHR", Intr::Chr}, {"SUCC", Intr::Succ},
        {"PRED", Intr::Pred}, {"ODD", Intr::Odd}, {"ABS", Intr::Abs}, {"SQR", Intr::Sqr}, {"SQRT", Intr::Sqrt},
        {"ROUND", Intr::Round}, {"TRUNC", Intr::Trunc}, {"INT", Intr::Int}, {"FRAC", Intr::Frac},
        {"ASSIGNED", Intr::Assigned}, {"INCLUDE", Intr::Include}, {"EXCLUDE", Intr::Exclude},
        {"RANDOM", Intr::Random}, {"EXCEPTIONMESSAGE", Intr::ExceptionMessage},
        {"GETEXCEPTIONMESSAGE", Intr::ExceptionMessage}, {"STRINGOFCHAR", Intr::StrOfChar},
        {"FREEANDNIL", Intr::FreeObj}, {"EXCEPTIONTYPE", Intr::ExceptionType},
        {"EXCEPTIONPARAM", Intr::ExceptionParam},
    };
    return m;
}

class Parser {
public:
    Parser(const QString &text, Unit *unit, Environment *envBuild, const Environment *env,
           std::vector<CompileMessage> *msgs)
        : m_toks(tokenize(text)), m_unit(unit), m_envBuild(envBuild), m_env(env), m_msgs(msgs),
          m_bt(builtinTypes())
    {
    }

    // ----- entry points
    void compileUnit();
    bool heading(QString &name, Signature &sig, bool &isCtor, QString &err);
    bool property(PropDef &p, bool &readable, bool &writable, QString &err);
    bool declarations(QString &err);
    const Type *typeOnly(QString &err);

private:
    std::vector<Token> m_toks;
    size_t m_p = 0;
    Unit *m_unit;
    Environment *m_envBuild;      // declaration mode: where declarations go
    const Environment *m_env;     // names of natives (may be null)
    std::vector<CompileMessage> *m_msgs;
    const BuiltinTypes &m_bt;
    QHash<QString, Sym> m_globals;
    QHash<QString, Sym> *m_locals = nullptr;
    Routine *m_cur = nullptr;
    std::vector<WithEntry> m_withs;
    QHash<QString, int> m_nativeIndex;
    int m_loops = 0;
    int m_nesting = 0;
    bool m_nonConst = false;
    int m_errors = 0;
    mutable size_t m_lexReported = size_t(-1);  // the lexical fault reported last
    bool m_poisoned = false;     // the current statement holds an unknown name
    QSet<QString> m_broken;      // names whose declaration failed
    QSet<QString> m_unknownHere; // unknown names reported in the current routine
    QStringList m_declaring;     // names of the declaration being parsed
    Routine *m_mainRoutine = nullptr;
    int64_t m_globalCells = 0, m_localCells = 0;
    static int64_t cellsOf(const Type *t)
    {
        if (!t) return 1;
        if (t->kind == TK::Array) return std::min<int64_t>(t->count() * cellsOf(t->elem), int64_t(1) << 40);
        if (t->kind == TK::Record) {
            int64_t n = 1;
            for (const auto &f : t->fields) n = std::min<int64_t>(n + cellsOf(f.type), int64_t(1) << 40);
            return n;
        }
        return 1;
    }
    std::vector<std::pair<int, Value>> m_globalInit;

    TypePool &pool() { return m_unit ? m_unit->pool : m_envBuild->pool(); }

    // ----- tokens
    const Token &tok() const { return m_toks[m_p]; }
    const Token &peek(int n = 1) const { return m_toks[std::min(m_p + size_t(n), m_toks.size() - 1)]; }
    bool at(Tok k) const { return tok().kind == k; }
    void next() { if (m_p + 1 < m_toks.size()) ++m_p; }
    bool accept(Tok k) { if (at(k)) { next(); return true; } return false; }
    // A fault met at a lexical fault is that one.
    [[noreturn]] void fail(const QString &msg) const
    {
        if (at(Tok::Error)) {
            m_lexReported = m_p;
            throw CompileError{tok().line, tok().col, tok().text};
        }
        // The text ended inside a comment or string, which is reported.
        if (at(Tok::End) && m_p > 0 && m_toks[m_p - 1].kind == Tok::Error) failSilently(tok().line, tok().col);
        if (m_poisoned) failSilently(tok().line, tok().col);
        throw CompileError{tok().line, tok().col, msg};
    }
    [[noreturn]] void failAt(int line, int col, const QString &msg) const
    {
        if (m_poisoned) failSilently(line, col);
        throw CompileError{line, col, msg};
    }
    void expect(Tok k)
    {
        if (at(Tok::Error)) fail(tok().text);
        if (!accept(k)) fail(QStringLiteral("%1 expected but %2 found").arg(tokenName(k), describe(tok())));
    }
    static QString describe(const Token &t)
    {
        if (t.kind == Tok::Ident) return QStringLiteral("'%1'").arg(t.text);
        if (t.kind == Tok::Error) return t.text;
        return tokenName(t.kind);
    }
    QString ident()
    {
        if (at(Tok::Error)) fail(tok().text);
        // A few keywords double as names (String is a type name below).
        if (!at(Tok::Ident)) fail(QStringLiteral("Identifier expected but %1 found").arg(describe(tok())));
        QString s = tok().text;
        next();
        return s;
    }
    bool atIdent(const char *word) const
    {
        return at(Tok::Ident) && tok().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    struct Nest {
        Parser &p;
        explicit Nest(Parser &pp) : p(pp)
        {
            if (++p.m_nesting > kMaxNesting) {
                --p.m_nesting;
                p.fail(QStringLiteral("Nesting too deep"));
            }
        }
        ~Nest() { --p.m_nesting; }
    };

    void error(int line, int col, const QString &text)
    {
        if (m_msgs) m_msgs->push_back({CompileMessage::Error, line, col, text});
        if (++m_errors >= kMaxMessages) throw TooManyErrors{};
    }
    void report(const CompileError &e)
    {
        if (!e.silent) error(e.line, e.col, e.text);
    }
    [[noreturn]] void failSilently(int line, int col) const { throw CompileError{line, col, QString(), true}; }
    // A type fault in an expression: reported (unless its statement has
    // one already) and replaced by a constant of the type wanted, so that
    // the statement and the blocks under it are still checked.
    ExprP standIn(int line, int col, const QString &msg, const Type *t)
    {
        if (m_envBuild) failAt(line, col, msg);
        if (!m_poisoned) error(line, col, msg);
        m_poisoned = true;
        return constNode(t->kind == TK::Variant ? Value() : defaultValue(t), t, line);
    }
    // Steps over a token while resynchronising; a lexical fault skipped
    // over is a fault of its own.
    void skipOne()
    {
        if (at(Tok::Error) && m_p != m_lexReported) {
            m_lexReported = m_p;
            error(tok().line, tok().col, tok().text);
        }
        next();
    }
    void skipTo(std::initializer_list<Tok> stops, bool consumeSemi)
    {
        int depth = 0;
        while (!at(Tok::End)) {
            Tok k = tok().kind;
            if (depth == 0) {
                for (Tok s : stops)
                    if (k == s) {
                        if (consumeSemi && k == Tok::Semi) next();
                        return;
                    }
            }
            if (k == Tok::Begin || k == Tok::Case || k == Tok::Try || k == Tok::Record || k == Tok::Repeat) ++depth;
            else if ((k == Tok::EndKw || k == Tok::Until) && depth > 0) --depth;
            skipOne();
        }
    }

    // ----- heights
    template <class N> std::unique_ptr<N> node(int line)
    {
        auto n = std::make_unique<N>();
        n->line = line;
        return n;
    }
    static int height(const Expr *e) { return e ? e->height : 0; }
    void setHeight(Expr *e, std::initializer_list<const Expr *> kids)
    {
        int h = 1;
        for (const Expr *k : kids)
            if (k) h = std::max(h, height(k) + 1);
        if (h > kMaxHeight) fail(QStringLiteral("Expression too complex"));
        e->height = h;
    }
    // A call: one above its highest argument (and the object it is called on).
    void setCallHeight(Expr *e, const std::vector<ExprP> &args, const Expr *self = nullptr)
    {
        int h = self ? height(self) + 1 : 1;
        for (const auto &a : args) h = std::max(h, height(a.get()) + 1);
        if (h > kMaxHeight) fail(QStringLiteral("Expression too complex"));
        e->height = h;
    }

    // ----- scopes
    int newLocal(const Type *t)
    {
        m_cur->slotTypes.push_back(t);
        return m_cur->frameSize++;
    }
    int newGlobal(const QString &name, const Type *t)
    {
        int slot = int(m_unit->globalTypes.size());
        m_unit->globalTypes.push_back(t);
        m_unit->globalByName.insert(name.toUpper(), slot);
        return slot;
    }
    QHash<QString, Sym> &scope() { return m_locals ? *m_locals : m_globals; }
    void declare(const QString &name, const Sym &s, int line, int col)
    {
        QString key = name.toUpper();
        if (scope().contains(key)) failAt(line, col, QStringLiteral("Duplicate identifier '%1'").arg(name));
        scope().insert(key, s);
    }
    const Sym *findSym(const QString &key) const
    {
        if (m_locals) {
            auto it = m_locals->constFind(key);
            if (it != m_locals->cend()) return &*it;
        }
        auto it = m_globals.constFind(key);
        if (it != m_globals.cend()) return &*it;
        return nullptr;
    }
    const Type *findType(const QString &name) const
    {
        QString key = name.toUpper();
        if (const Sym *s = findSym(key); s && s->kind == Sym::TypeSym) return s->type;
        const Environment *env = m_envBuild ? m_envBuild : m_env;
        if (env) {
            if (const Type *t = env->findType(key)) return t;
            if (const ClassDef *c = env->findClass(key)) return c->type;
        }
        return m_bt.byName.value(key, nullptr);
    }
    int nativeIndex(const NativeDef *d)
    {
        auto it = m_nativeIndex.constFind(d->key);
        if (it != m_nativeIndex.cend()) return *it;
        int i = int(m_unit->nativeKeys.size());
        m_unit->nativeKeys.push_back(d->key);
        m_unit->nativeSigs.push_back(d->sig.text());
        m_nativeIndex.insert(d->key, i);
        return i;
    }
    const NativeDef *needNative(const QString &key, int line, int col)
    {
        const NativeDef *d = m_env ? m_env->native(key) : nullptr;
        if (!d) failAt(line, col, QStringLiteral("Member '%1' has no binding").arg(key));
        return d;
    }

    // ----- types
    Type *mk(TK k, const QString &name = QString()) { return pool().make(k, name); }
    const Type *parseType(const QString &declName = QString());
    void parseParams(Signature &sig);
    const Type *procType(bool isFunc);

    // ----- constants
    Value constValue(ExprP &e, int line, int col)
    {
        if (!e->isConst()) failAt(line, col, QStringLiteral("Constant expression expected"));
        return static_cast<ConstNode *>(e.get())->v;
    }
    ExprP constNode(const Value &v, const Type *t, int line)
    {
        auto c = node<ConstNode>(line);
        c->v = v;
        c->setType(t);
        return c;
    }
    ExprP fold(ExprP e)
    {
        // Evaluate a constant sub-tree once at compile time.
        // A text larger than the folding ceiling stays for run time: code
        // that never runs must not take memory when it is compiled.
        if (auto *in = dynamic_cast<IntrinsicNode *>(e.get());
            in && in->id == Intr::StrOfChar && in->args.size() > 1 && in->args[1]->isConst()
            && static_cast<ConstNode *>(in->args[1].get())->v.i > borvik::limits::ScriptFoldChars)
            return e;
        CallStack cs;
        Frame f{nullptr, nullptr, &cs};
        try {
            Value v = e->eval(f);
            if (v.s.size() > borvik::limits::ScriptFoldChars) return e;
            return constNode(v, e->type, e->line);
        } catch (const ScriptException &) {
            return e;  // fails when run, as written
        }
    }

    // ----- declarations
    // "a, b, c": each name with its line and column.
    std::vector<std::pair<QString, std::pair<int, int>>> parseNameList()
    {
        std::vector<std::pair<QString, std::pair<int, int>>> names;
        do {
            int l = tok().line, c = tok().col;
            names.push_back({ident(), {l, c}});
        } while (accept(Tok::Comma));
        return names;
    }
    // One declaration after the other while a name starts one; a faulty one is
    // reported and skipped up to its ';' (rethrown when building an
    // environment, where the first fault ends the build).
    template <class F> void eachDeclaration(F &&parseOne)
    {
        while (at(Tok::Ident)) {
            m_declaring.clear();
            m_poisoned = false;
            try {
                parseOne();
            } catch (const CompileError &e) {
                if (m_envBuild) throw;
                report(e);
                // Uses of what it declared would only repeat the fault.
                for (const QString &n : std::as_const(m_declaring)) m_broken.insert(n.toUpper());
                // A missing ';' must not take the routine's body with it.
                skipTo({Tok::Semi, Tok::Begin, Tok::Procedure, Tok::Function, Tok::Var, Tok::Const, Tok::Type}, true);
            }
            m_declaring.clear();
            m_poisoned = false;
        }
    }
    void parseDeclSections(bool topLevel);
    // Passes the rest of a routine whose heading failed: its local
    // declarations and its block (none when it is a forward declaration).
    void skipRoutineBody()
    {
        while (!at(Tok::End) && !at(Tok::Begin) && !at(Tok::Procedure) && !at(Tok::Function)) {
            if (at(Tok::Forward)) { skipTo({Tok::Semi}, true); return; }
            skipOne();
        }
        if (!at(Tok::Begin)) return;
        skipOne();
        skipTo({Tok::EndKw}, false);
        if (accept(Tok::EndKw)) accept(Tok::Semi);
    }
    static bool startsStatement(Tok k);
    void parseVarSection(bool topLevel);
    void parseConstSection();
    // "(1, 2, 3)" for a static array type (nested for more dimensions).
    Value arrayConst(const Type *t)
    {
        Nest n(*this);
        expect(Tok::LParen);
        auto a = std::make_shared<ArrayObj>();
        for (int64_t i = 0; i < t->count(); ++i) {
            if (i > 0) expect(Tok::Comma);
            int l = tok().line, c = tok().col;
            if (t->elem->kind == TK::Array) {
                a->items.push_back(arrayConst(t->elem));
            } else {
                ExprP e = coerce(parseExpr(), t->elem, l, c);
                a->items.push_back(constValue(e, l, c));
            }
        }
        expect(Tok::RParen);
        Value v;
        v.k = VK::Array;
        v.h = std::move(a);
        return v;
    }
    void parseTypeSection();
    void parseRoutine();
    void finishRoutine(Routine *r);

    // ----- statements
    StmtP parseStatement();
    StmtP parseBlock();   // begin ... end
    void parseStatementList(std::vector<StmtP> &out, std::initializer_list<Tok> enders);
    StmtP parseAssignOrCall();
    StmtP makeAssign(ExprP target, ExprP src, int line, int col);
    StmtP parseIf();
    StmtP parseWhile();
    StmtP parseRepeat();
    StmtP parseFor();
    StmtP parseCase();
    StmtP parseTry();
    StmtP parseRaise();
    StmtP parseWith();
    StmtP parseExit();

    // ----- expressions
    ExprP parseExpr();
    ExprP parseSimple();
    ExprP parseTerm();
    ExprP parseFactor();
    ExprP parseDesignator(bool assignTarget = false);
    ExprP parseName(bool assignTarget);
    bool namesValue(const QString &key) const;
    ExprP selectors(ExprP e);
    ExprP member(ExprP base, const QString &name, int line, int col);
    ExprP classMember(const ClassDef *cls, ExprP self, const QString &name, int line, int col, const Type *resultType);
    ExprP parseIntrinsic(Intr id, int line, int col);
    ExprP callRoutine(Routine *r, int line, int col);
    ExprP routineValue(Routine *r, int line);
    ExprP callNative(const NativeDef *d, ExprP self, int line, int col, const Type *resultType = nullptr);
    void parseArgList(const std::vector<Param> &params, std::vector<ExprP> &args, std::vector<uint8_t> &byRef,
                      std::vector<const Type *> *argTypes, int line, int col, Tok open = Tok::LParen, Tok close = Tok::RParen);
    std::vector<ExprP> parseRawArgs();
    ExprP binary(Tok op, ExprP a, ExprP b, int line, int col);
    // Two sets of one element type (the empty set "[]" takes the other's);
    // the result a set of that type, or `resultType` (a comparison).
    ExprP setBinary(Op o, const Type *resultType, ExprP a, ExprP b, int line, int col);
    // "a is T" or (`cast`) "a as T", the operator being the current token.
    ExprP classTest(ExprP a, bool cast);
    ExprP negate(ExprP t, int l, int c);
    ExprP coerce(ExprP e, const Type *to, int line, int col);
    bool compatible(const Type *from, const Type *to) const;
    bool isVarLike(const Expr *e) const
    {
        return dynamic_cast<const VarNode<LocalAcc> *>(e) || dynamic_cast<const VarNode<GlobalAcc> *>(e)
            || dynamic_cast<const VarNode<RefAcc> *>(e)
            || (dynamic_cast<const FieldNode *>(e) && isVarLike(static_cast<const FieldNode *>(e)->base.get()))
            || (dynamic_cast<const IndexNode *>(e) && (isVarLike(static_cast<const IndexNode *>(e)->base.get())
                    || static_cast<const IndexNode *>(e)->base->type->kind == TK::DynArray));
    }
    ExprP varNode(const Sym &s, int line);
    const Type *setOf(const Type *elem)
    {
        Type *t = mk(TK::Set);
        t->elem = elem;
        return t;
    }
    static const Type *ordBase(const Type *t)
    {
        if (t->kind == TK::Enum && t->enumBase) return t->enumBase;
        return t;
    }
    bool sameOrdinal(const Type *a, const Type *b) const
    {
        if (a->kind != b->kind) return false;
        if (a->kind == TK::Enum) return ordBase(a) == ordBase(b);
        return true;
    }
};

// ===================================================================== types

const Type *Parser::parseType(const QString &declName)
{
    Nest n(*this);
    const int line = tok().line, col = tok().col;
    if (accept(Tok::String)) {
        if (accept(Tok::LBrack)) { parseExpr(); expect(Tok::RBrack); }
        return m_bt.String;
    }
    if (accept(Tok::Packed)) {}
    if (at(Tok::LParen)) {  // enumeration
        next();
        Type *t = mk(TK::Enum, declName);
        int64_t ord = 0;
        do {
            int l = tok().line, c = tok().col;
            QString nm = ident();
            if (accept(Tok::Eq)) {
                ExprP e = parseExpr();
                if (e->type->kind != TK::Integer) failAt(l, c, QStringLiteral("Integer constant expected"));
                ord = constValue(e, l, c).i;
            }
            if (ord < 0 || ord > 65535) failAt(l, c, QStringLiteral("Enumeration value out of range"));
            t->enumNames.resize(size_t(std::max<int64_t>(ord + 1, int64_t(t->enumNames.size()))));
            t->enumNames[size_t(ord)] = nm;
            Sym s; s.kind = Sym::Const; s.type = t; s.val = Value::integer(ord);
            if (m_envBuild) m_envBuild->addConstantValue(nm, t, s.val);
            else declare(nm, s, l, c);
            ++ord;
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        t->lo = 0;
        t->hi = int64_t(t->enumNames.size()) - 1;
        return t;
    }
    if (accept(Tok::Array)) {
        if (accept(Tok::LBrack)) {
            std::vector<std::pair<int64_t, int64_t>> dims;
            std::vector<const Type *> idxTypes;
            do {
                int l = tok().line, c = tok().col;
                // an ordinal type name or a constant range
                if (at(Tok::Ident) && peek().kind != Tok::DotDot) {
                    if (const Type *it = findType(tok().text); it && it->isOrdinal()) {
                        next();
                        if (it->count() > (1 << 24)) failAt(l, c, QStringLiteral("Array too large"));
                        dims.push_back({it->lo, it->hi});
                        idxTypes.push_back(it);
                        continue;
                    }
                }
                ExprP a = parseSimple();
                expect(Tok::DotDot);
                ExprP b = parseSimple();
                int64_t lo = constValue(a, l, c).i, hi = constValue(b, l, c).i;
                if (hi < lo) failAt(l, c, QStringLiteral("Invalid array bounds"));
                if (uint64_t(hi) - uint64_t(lo) >= (1u << 24)) failAt(l, c, QStringLiteral("Array too large"));
                dims.push_back({lo, hi});
                idxTypes.push_back(a->type->isOrdinal() ? a->type : m_bt.Integer);
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
            expect(Tok::Of);
            const Type *elem = parseType();
            int64_t total = 1;
            for (auto &d : dims) {
                total *= (d.second - d.first + 1);
                if (total > (1 << 24)) failAt(line, col, QStringLiteral("Array too large"));
            }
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
        if (accept(Tok::Const)) return m_bt.ArrayOfConst;
        Type *t = mk(TK::DynArray, declName);
        t->elem = parseType();
        return t;
    }
    if (accept(Tok::Record)) {
        Type *t = mk(TK::Record, declName);
        while (!at(Tok::EndKw)) {
            const auto names = parseNameList();
            expect(Tok::Colon);
            const Type *ft = parseType();
            for (auto &nm : names) {
                for (auto &f : t->fields)
                    if (f.name.compare(nm.first, Qt::CaseInsensitive) == 0)
                        failAt(nm.second.first, nm.second.second, QStringLiteral("Duplicate identifier '%1'").arg(nm.first));
                t->fields.push_back({nm.first, ft});
            }
            if (!accept(Tok::Semi)) break;
        }
        expect(Tok::EndKw);
        return t;
    }
    if (accept(Tok::Set)) {
        expect(Tok::Of);
        const Type *e = parseType();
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
        ident();
        fail(QStringLiteral("Pointer types are not supported"));
    }
    if (at(Tok::Ident) && peek().kind != Tok::DotDot) {
        const Type *t = findType(tok().text);
        if (!t && !m_envBuild && m_broken.contains(tok().text.toUpper())) failSilently(tok().line, tok().col);
        if (!t) fail(QStringLiteral("Unknown type '%1'").arg(tok().text));
        next();
        return t;
    }
    // subrange of constants
    ExprP a = parseSimple();
    expect(Tok::DotDot);
    ExprP b = parseSimple();
    Value lo = constValue(a, line, col), hi = constValue(b, line, col);
    if (!a->type->isOrdinal() || !sameOrdinal(a->type, b->type)) failAt(line, col, QStringLiteral("Ordinal constants expected"));
    if (hi.i < lo.i) failAt(line, col, QStringLiteral("Invalid subrange"));
    Type *t = mk(a->type->kind, declName);
    *t = *a->type;
    t->name = declName;
    t->lo = lo.i;
    t->hi = hi.i;
    if (a->type->kind == TK::Enum) t->enumBase = ordBase(a->type);
    return t;
}

const Type *Parser::procType(bool isFunc)
{
    auto sig = std::make_shared<Signature>();
    parseParams(*sig);
    if (isFunc) {
        expect(Tok::Colon);
        sig->result = parseType();
    }
    Type *t = mk(TK::Proc);
    t->sig = sig;
    if (accept(Tok::Of)) {
        expect(Tok::Object);
        t->ofObject = true;
    }
    return t;
}

void Parser::parseParams(Signature &sig)
{
    if (!accept(Tok::LParen)) return;
    if (accept(Tok::RParen)) return;
    do {
        PMode mode = PMode::Value;
        if (accept(Tok::Var)) mode = PMode::Var;
        else if (accept(Tok::Const)) mode = PMode::Const;
        else if (accept(Tok::Out)) mode = PMode::Out;
        std::vector<QString> names;
        do names.push_back(ident()); while (accept(Tok::Comma));
        const Type *t = m_bt.Variant;
        if (accept(Tok::Colon)) {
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
        for (const auto &n : names) m_declaring << n.first;
        expect(Tok::Colon);
        const Type *t = parseType();
        ExprP init;
        int il = tok().line, ic = tok().col;
        if (accept(Tok::Eq)) init = coerce(parseExpr(), t, il, ic);
        expect(Tok::Semi);
        const int64_t cells = cellsOf(t) * int64_t(names.size());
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
        if (accept(Tok::Colon)) t = parseType();
        expect(Tok::Eq);
        int el = tok().line, ec = tok().col;
        ExprP e;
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
    m_declaring = {name};
    Signature sig;
    parseParams(sig);
    if (isFunc) {
        expect(Tok::Colon);
        sig.result = parseType();
    }
    expect(Tok::Semi);
    m_declaring.clear();
    m_unknownHere.clear();
    Routine *r = nullptr;
    QString key = name.toUpper();
    auto it = m_globals.find(key);
    if (it != m_globals.end()) {
        if (it->kind != Sym::Proc || it->routine->defined)
            failAt(line, col, QStringLiteral("Duplicate identifier '%1'").arg(name));
        r = it->routine;
        if (r->sig.text() != sig.text() && !(sig.params.empty() && !sig.result))
            failAt(line, col, QStringLiteral("Declaration of '%1' differs from its forward declaration").arg(name));
        if (sig.params.empty() && !sig.result) sig = r->sig;
    } else {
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
    if (accept(Tok::Forward)) {
        expect(Tok::Semi);
        return;
    }
    // body
    QHash<QString, Sym> locals;
    struct Reset {
        Parser &p;
        ~Reset() { p.m_locals = nullptr; p.m_cur = p.m_mainRoutine; p.m_withs.clear(); p.m_loops = 0; }
    } reset{*this};
    m_locals = &locals;
    m_cur = r;
    r->frameSize = 0;
    r->slotTypes.clear();
    for (size_t i = 0; i < sig.params.size(); ++i) {
        const Param &p = sig.params[i];
        Sym s;
        s.kind = Sym::Var;
        s.type = p.type;
        s.slot = newLocal(p.type);
        s.where = (p.mode == PMode::Var || p.mode == PMode::Out) ? Sym::RefLocal : Sym::Local;
        s.readOnly = p.mode == PMode::Const;
        declare(p.name, s, line, col);
    }
    if (sig.result) {
        Sym s;
        s.kind = Sym::Var;
        s.type = sig.result;
        s.slot = newLocal(sig.result);
        s.where = Sym::Local;
        r->resultSlot = s.slot;
        locals.insert(QStringLiteral("RESULT"), s);
    }
    r->init.clear();
    m_localCells = 0;
    for (const auto &p : sig.params) m_localCells += cellsOf(p.type);
    if (sig.result) m_localCells += cellsOf(sig.result);
    if (m_localCells > kMaxLocalCells) failAt(line, col, QStringLiteral("Local data too large"));
    try {
        parseDeclSections(false);
        r->body = parseBlock();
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
    r->defined = true;
    finishRoutine(r);
}

void Parser::finishRoutine(Routine *r)
{
    std::vector<Value> init(size_t(r->frameSize));
    r->cloneSlots.clear();
    for (int i = 0; i < r->frameSize; ++i) {
        const Type *t = r->slotTypes[size_t(i)];
        if (size_t(i) < r->init.size() && r->init[size_t(i)].k != VK::Empty) init[size_t(i)] = r->init[size_t(i)];
        else init[size_t(i)] = defaultValue(t);
        if (t && (t->kind == TK::Record || t->kind == TK::Array)) r->cloneSlots.push_back(i);
    }
    r->plain.assign(size_t(r->frameSize), 0);
    for (int i = 0; i < r->frameSize; ++i) {
        const Value &v = init[size_t(i)];
        r->plain[size_t(i)] = v.s.isNull() && !v.h && v.k != VK::Ref;
    }
    r->scalarFrame = r->defined && r->body;
    for (int i = 0; i < r->frameSize; ++i) {
        const Type *t = r->slotTypes[size_t(i)];
        const VK k = kindOf(t);
        const bool scalar = k == VK::Int || k == VK::Bool || k == VK::Char || k == VK::Real;
        if (!scalar || !r->plain[size_t(i)]) r->scalarFrame = false;
    }
    r->init = std::move(init);
    if (!r->body) r->body = std::make_unique<Block>();
}

// ===================================================================== statements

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
            if (accept(Tok::Semi)) continue;
            StmtP s = parseStatement();
            m_poisoned = false;
            if (s) out.push_back(std::move(s));
            if (!isEnder()) {
                if (!at(Tok::Semi)) fail(QStringLiteral("';' expected but %1 found").arg(describe(tok())));
                next();
            }
        } catch (const CompileError &e) {
            m_poisoned = false;
            report(e);
            // A lexical fault (an unterminated string takes the rest of its
            // line) resumes at a statement that starts a later line no
            // deeper than the broken one, not at the next ';' after it.
            const bool lexical = at(Tok::Error);
            const int faultLine = tok().line;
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
            accept(Tok::Semi);
        }
    }
}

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
        if (atIdent("break") || atIdent("continue")) {
            if (findSym(tok().text.toUpper()) == nullptr) {
                if (!m_loops) fail(QStringLiteral("%1 outside a loop").arg(tok().text));
                auto j = node<JumpStmt>(tok().line);
                j->flow = atIdent("break") ? Flow::Break : Flow::Continue;
                next();
                return j;
            }
        }
        if (atIdent("exit") && !findSym(QStringLiteral("EXIT"))) return parseExit();
        return parseAssignOrCall();
    case Tok::Inherited: fail(QStringLiteral("inherited is not supported in scripts"));
    default:
        return parseAssignOrCall();
    }
}

StmtP Parser::parseExit()
{
    auto s = node<ExitStmt>(tok().line);
    next();
    if (accept(Tok::LParen)) {
        if (!m_cur || m_cur->resultSlot < 0) fail(QStringLiteral("Exit with a value outside a function"));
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
    if (!dynamic_cast<CallNode *>(d.get()) && !dynamic_cast<NativeNode *>(d.get()) && !dynamic_cast<IntrinsicNode *>(d.get())
        && !dynamic_cast<IndirectCall *>(d.get()))
        failAt(line, col, QStringLiteral("Statement expected"));
    if (auto *nn = dynamic_cast<NativeNode *>(d.get()); nn && nn->prop)
        failAt(line, col, QStringLiteral("Statement expected"));
    auto s = node<ExprStmt>(line);
    s->e = std::move(d);
    return s;
}

StmtP Parser::makeAssign(ExprP target, ExprP src, int line, int col)
{
    // property setter
    if (auto *nn = dynamic_cast<NativeNode *>(target.get()); nn && nn->prop) {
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
        auto s = node<PropAssign>(line);
        s->setter = std::move(setter);
        s->src = coerce(std::move(src), p->type, line, col);
        return s;
    }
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
        if (auto *cat = dynamic_cast<StrConcat *>(src.get()); cat && cat->parts.size() >= 2) {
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
    src = coerce(std::move(src), t, line, col);
    auto s = node<AssignStmt>(line);
    s->ttype = t;
    s->tvk = kindOf(t);
    switch (t->kind) {
    case TK::Integer: case TK::Boolean: case TK::Char: case TK::Enum:
        if (auto *lv = dynamic_cast<VarNode<LocalAcc> *>(s->target.get() ? s->target.get() : target.get())) {
            auto a = node<AssignLocalInt>(line);
            a->slot = lv->acc.slot;
            a->tvk = kindOf(t);
            a->bits = t->kind == TK::Boolean ? 1 : t->kind == TK::Char ? 16 : t->kind == TK::Enum ? 64 : t->bits;
            a->isSigned = t->kind == TK::Integer ? t->isSigned : false;
            a->isBool = a->bits == 1;
            a->shift = uint8_t(a->isBool ? 0 : 64 - a->bits);
            // n := n + x and n := n - x skip the operator node and the read
            // of n (counters and sums in loops).
            if (!a->isBool) {
                auto sameLocal = [&](const ExprP &e) {
                    auto *v = dynamic_cast<const VarNode<LocalAcc> *>(e.get());
                    return v && v->acc.slot == a->slot;
                };
                auto fill = [&](auto n, ExprP rhs) -> StmtP {
                    n->line = line;
                    n->slot = a->slot;
                    n->tvk = a->tvk;
                    n->isSigned = a->isSigned;
                    n->shift = a->shift;
                    n->src = std::move(rhs);
                    return n;
                };
                if (auto *add = dynamic_cast<IntBin<Op::Add> *>(src.get()); add && sameLocal(add->a))
                    return fill(std::make_unique<AddLocalInt<Op::Add>>(), std::move(add->b));
                if (auto *sub = dynamic_cast<IntBin<Op::Sub> *>(src.get()); sub && sameLocal(sub->a))
                    return fill(std::make_unique<AddLocalInt<Op::Sub>>(), std::move(sub->b));
            }
            a->src = std::move(src);
            return a;
        }
        s->kind = StoreKind::Int;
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

StmtP Parser::parseIf()
{
    auto s = node<IfStmt>(tok().line);
    next();
    int l = tok().line, c = tok().col;
    s->cond = coerce(parseExpr(), m_bt.Boolean, l, c);
    expect(Tok::Then);
    if (!at(Tok::Else)) s->then = parseStatement();
    if (accept(Tok::Else)) s->els = parseStatement();
    if (auto *cmp = dynamic_cast<const IntCmpLCBase *>(s->cond.get())) {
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
    ++m_loops;
    s->body = parseStatement();
    --m_loops;
    return s;
}

StmtP Parser::parseRepeat()
{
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
        s->branches.push_back(at(Tok::Semi) || at(Tok::EndKw) || at(Tok::Else) ? nullptr : parseStatement());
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
            QString first = ident();
            QString clsName = first;
            QHash<QString, Sym> *saved = m_locals;
            QHash<QString, Sym> scope;
            struct Restore {
                Parser &p;
                QHash<QString, Sym> *saved;
                ~Restore() { p.m_locals = saved; }
            } restore{*this, saved};
            if (accept(Tok::Colon)) {
                clsName = ident();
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
    if (at(Tok::Semi) || at(Tok::EndKw) || at(Tok::Else) || at(Tok::Until) || at(Tok::End)) return s;
    int l = tok().line, c = tok().col;
    ExprP e = parseExpr();
    if (e->type->kind == TK::Class) s->message = std::move(e);
    else s->message = coerce(std::move(e), m_bt.String, l, c);
    return s;
}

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
            w->byRef = false;  // a record value: work on a copy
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
        m_withs.resize(savedWiths);
        throw;
    }
    m_withs.resize(savedWiths);
    for (size_t i = parts.size(); i-- > 0;) {
        parts[i]->body = std::move(body);
        body = std::move(parts[i]);
    }
    return body;
}

// ===================================================================== expressions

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
        st->elem = elem;  // null for []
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
        if (at(Tok::LParen)) {  // type cast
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

ExprP Parser::callNative(const NativeDef *d, ExprP self, int line, int col, const Type *resultType)
{
    auto n = node<NativeNode>(line);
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
    auto n = node<CallNode>(line);
    n->routine = r;
    n->setType(r->sig.result ? r->sig.result : m_bt.Void);
    parseArgList(r->sig.params, n->args, n->byRef, nullptr, line, col);
    for (size_t i = 0; i < n->args.size(); ++i) {
        const Type *pt = r->sig.params[i].type;
        n->clone.push_back(!n->byRef[i] && pt && (pt->kind == TK::Record || pt->kind == TK::Array));
        CallNode::Pass pass;
        if (!n->byRef[i] && pt) {
            if (pt->kind == TK::Integer || pt->kind == TK::Boolean || pt->kind == TK::Char || pt->kind == TK::Enum) {
                pass.mode = 1;
                pass.vk = kindOf(pt);
                pass.bits = uint8_t(pt->kind == TK::Boolean ? 1 : pt->kind == TK::Char ? 16 : pt->kind == TK::Enum ? 64 : pt->bits);
                pass.isSigned = pt->kind == TK::Integer ? pt->isSigned : false;
                pass.isBool = pass.bits == 1;
                pass.shift = uint8_t(pass.isBool ? 0 : 64 - pass.bits);
            } else if (pt->kind == TK::Real) {
                pass.mode = 2;
            } else if (pt->kind == TK::String) {
                pass.mode = 3;
            }
        }
        n->pass.push_back(pass);
    }
    n->scalarArgs = true;
    n->nArgs = int(n->args.size());
    for (const auto &ps : n->pass) n->scalarArgs = n->scalarArgs && (ps.mode == 1 || ps.mode == 2);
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

ExprP Parser::parseIntrinsic(Intr id, int line, int col)
{
    m_nonConst = true;
    auto n = node<IntrinsicNode>(line);
    n->id = id;
    std::vector<std::pair<ExprP, std::pair<int, int>>> raw;
    // High/Low accept a type name
    const Type *typeArg = nullptr;
    if (accept(Tok::LParen)) {
        if (!at(Tok::RParen)) {
            do {
                int l = tok().line, c = tok().col;
                const Sym *named = at(Tok::Ident) ? findSym(tok().text.toUpper()) : nullptr;
                if ((id == Intr::High || id == Intr::Low) && at(Tok::Ident) && peek().kind == Tok::RParen && (!named || named->kind == Sym::TypeSym)) {
                    if (const Type *t = findType(tok().text)) { typeArg = t; next(); continue; }
                }
                if ((id == Intr::High || id == Intr::Low) && at(Tok::String) && peek().kind == Tok::RParen) fail(QStringLiteral("Ordinal type expected"));
                raw.emplace_back(parseExpr(), std::make_pair(l, c));
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen);
    }
    auto argc = [&](size_t lo, size_t hi) {
        size_t k = raw.size() + (typeArg ? 1 : 0);
        if (k < lo || k > hi) failAt(line, col, QStringLiteral("Wrong number of parameters"));
    };
    auto arg = [&](size_t i) -> ExprP & { return raw[i].first; };
    auto at_ = [&](size_t i) { return raw[i].second; };
    auto conv = [&](size_t i, const Type *t) { return coerce(std::move(raw[i].first), t, at_(i).first, at_(i).second); };
    auto needVar = [&](size_t i) {
        if (!isVarLike(arg(i).get()) || arg(i)->readOnly) failAt(at_(i).first, at_(i).second, QStringLiteral("Variable required"));
    };
    switch (id) {
    case Intr::Length: {
        argc(1, 1);
        TK k = arg(0)->type->kind;
        if (k != TK::String && k != TK::Char && k != TK::Array && k != TK::DynArray && k != TK::OpenArray && k != TK::Variant)
            failAt(line, col, QStringLiteral("String or array expected"));
        if (k == TK::Array) return constNode(Value::integer(arg(0)->type->count()), m_bt.Integer, line);
        n->args.push_back(std::move(arg(0)));
        n->setType(m_bt.Integer);
        break;
    }
    case Intr::Copy:
        argc(2, 3);
        n->args.push_back(conv(0, m_bt.String));
        n->args.push_back(conv(1, m_bt.Int64));
        if (raw.size() > 2) n->args.push_back(conv(2, m_bt.Int64));
        n->setType(m_bt.String);
        break;
    case Intr::Pos:
        argc(2, 2);
        n->args.push_back(conv(0, m_bt.String));
        n->args.push_back(conv(1, m_bt.String));
        n->setType(m_bt.Integer);
        break;
    case Intr::Delete:
        argc(3, 3);
        needVar(0);
        if (arg(0)->type->kind != TK::String) failAt(line, col, QStringLiteral("String variable expected"));
        n->args.push_back(std::move(arg(0)));
        n->args.push_back(conv(1, m_bt.Int64));
        n->args.push_back(conv(2, m_bt.Int64));
        n->setType(m_bt.Void);
        break;
    case Intr::Insert:
        argc(3, 3);
        needVar(1);
        if (arg(1)->type->kind != TK::String) failAt(line, col, QStringLiteral("String variable expected"));
        n->args.push_back(conv(0, m_bt.String));
        n->args.push_back(std::move(arg(1)));
        n->args.push_back(conv(2, m_bt.Int64));
        n->setType(m_bt.Void);
        break;
    case Intr::SetLength:
        argc(2, 2);
        needVar(0);
        if (arg(0)->type->kind != TK::String && arg(0)->type->kind != TK::DynArray) failAt(line, col, QStringLiteral("String or dynamic array variable expected"));
        if (arg(0)->type->kind == TK::DynArray) n->cells = cellsOf(arg(0)->type->elem);
        n->args.push_back(std::move(arg(0)));
        n->args.push_back(conv(1, m_bt.Int64));
        n->setType(m_bt.Void);
        break;
    case Intr::High: case Intr::Low: {
        argc(1, 1);
        const Type *t = typeArg ? typeArg : arg(0)->type;
        if (t->kind == TK::Array) {
            return constNode(typedValue(kindOf(t->indexType ? t->indexType : m_bt.Integer), id == Intr::High ? t->hi : t->lo),
                             t->indexType ? t->indexType : m_bt.Integer, line);
        }
        if (t->isOrdinal()) {
            if (!typeArg && !arg(0)->type) failAt(line, col, QStringLiteral("Ordinal expected"));
            return constNode(typedValue(kindOf(t), id == Intr::High ? t->hi : t->lo), t, line);
        }
        if (typeArg || (t->kind != TK::String && t->kind != TK::DynArray && t->kind != TK::OpenArray))
            failAt(line, col, QStringLiteral("Array, string or ordinal expected"));
        n->args.push_back(std::move(arg(0)));
        n->setType(m_bt.Integer);
        break;
    }
    case Intr::Inc: case Intr::Dec:
        argc(1, 2);
        needVar(0);
        if (!arg(0)->type->isOrdinal()) failAt(line, col, QStringLiteral("Ordinal variable expected"));
        n->args.push_back(std::move(arg(0)));
        if (raw.size() > 1) n->args.push_back(conv(1, m_bt.Int64));
        n->setType(m_bt.Void);
        break;
    case Intr::Ord:
        argc(1, 1);
        if (arg(0)->type->kind == TK::Variant) arg(0) = conv(0, m_bt.Int64);
        if (!arg(0)->type->isOrdinal()) failAt(line, col, QStringLiteral("Ordinal expected"));
        n->args.push_back(std::move(arg(0)));
        n->setType(m_bt.Integer);
        break;
    case Intr::Chr:
        argc(1, 1);
        n->args.push_back(conv(0, m_bt.Int64));
        n->setType(m_bt.Char);
        break;
    case Intr::Succ: case Intr::Pred: case Intr::Odd:
        argc(1, 1);
        if (!arg(0)->type->isOrdinal()) failAt(line, col, QStringLiteral("Ordinal expected"));
        n->setType(id == Intr::Odd ? m_bt.Boolean : arg(0)->type);
        n->args.push_back(std::move(arg(0)));
        break;
    case Intr::Abs: case Intr::Sqr:
        argc(1, 1);
        if (arg(0)->type->kind == TK::Integer) { n->setType(m_bt.Int64); n->args.push_back(std::move(arg(0))); }
        else { n->args.push_back(conv(0, m_bt.Real)); n->setType(m_bt.Real); }
        break;
    case Intr::Sqrt: case Intr::Int: case Intr::Frac:
        argc(1, 1);
        n->args.push_back(conv(0, m_bt.Real));
        n->setType(m_bt.Real);
        break;
    case Intr::Round: case Intr::Trunc:
        argc(1, 1);
        n->args.push_back(conv(0, m_bt.Real));
        n->setType(m_bt.Int64);
        break;
    case Intr::Assigned: {
        argc(1, 1);
        TK k = arg(0)->type->kind;
        if (k != TK::Class && k != TK::Proc && k != TK::DynArray && k != TK::Nil) failAt(line, col, QStringLiteral("Object or procedure expected"));
        n->args.push_back(std::move(arg(0)));
        n->setType(m_bt.Boolean);
        break;
    }
    case Intr::Include: case Intr::Exclude:
        argc(2, 2);
        needVar(0);
        if (arg(0)->type->kind != TK::Set) failAt(line, col, QStringLiteral("Set variable expected"));
        n->args.push_back(std::move(arg(0)));
        n->args.push_back(conv(1, n->args[0]->type->elem));
        n->setType(m_bt.Void);
        break;
    case Intr::Random:
        argc(0, 1);
        if (!raw.empty()) { n->args.push_back(conv(0, m_bt.Int64)); n->setType(m_bt.Integer); }
        else n->setType(m_bt.Real);
        break;
    case Intr::ExceptionMessage:
    case Intr::ExceptionParam:
        argc(0, 0);
        n->setType(m_bt.String);
        break;
    case Intr::ExceptionType: {
        argc(0, 0);
        const Type *t = findType(QStringLiteral("TIFException"));
        if (!t) failAt(line, col, QStringLiteral("Unknown type 'TIFException'"));
        n->setType(t);
        break;
    }
    case Intr::StrOfChar:
        argc(2, 2);
        n->args.push_back(conv(0, m_bt.String));
        n->args.push_back(conv(1, m_bt.Int64));
        n->setType(m_bt.String);
        break;
    case Intr::FreeObj:
        argc(1, 1);
        needVar(0);
        if (arg(0)->type->kind != TK::Class) failAt(line, col, QStringLiteral("Object variable expected"));
        n->args.push_back(std::move(arg(0)));
        n->setType(m_bt.Void);
        break;
    default:
        failAt(line, col, QStringLiteral("Unsupported routine"));
    }
    setCallHeight(n.get(), n->args);
    const bool allConst = std::all_of(n->args.begin(), n->args.end(), [](const ExprP &a) { return a->isConst(); });
    switch (id) {
    case Intr::Length: case Intr::Copy: case Intr::Pos: case Intr::Ord: case Intr::Chr: case Intr::Succ:
    case Intr::Pred: case Intr::Odd: case Intr::Abs: case Intr::Sqr: case Intr::Sqrt: case Intr::Round:
    case Intr::Trunc: case Intr::Int: case Intr::Frac: case Intr::StrOfChar:
        if (allConst && !n->args.empty()) return fold(std::move(n));
        break;
    default: break;
    }
    return n;
}

bool Parser::compatible(const Type *from, const Type *to) const
{
    if (from == to) return true;
    switch (to->kind) {
    // Arrays stay out of Variants: a Variant inside an array of Variants
    // holding that array would be a cycle that is never freed.
    case TK::Variant:
        return from->kind != TK::Void && from->kind != TK::Record && from->kind != TK::Array && from->kind != TK::DynArray
            && from->kind != TK::OpenArray;
    case TK::Integer: return from->kind == TK::Integer || from->kind == TK::Variant;
    case TK::Enum: return (from->kind == TK::Enum && ordBase(from) == ordBase(to)) || from->kind == TK::Variant;
    case TK::Boolean: case TK::Char: return from->kind == to->kind || from->kind == TK::Variant;
    case TK::Real: return from->kind == TK::Real || from->kind == TK::Integer || from->kind == TK::Variant;
    case TK::String: return from->kind == TK::String || from->kind == TK::Char || from->kind == TK::Variant;
    case TK::Class:
        return from->kind == TK::Nil || from->kind == TK::Variant || (from->kind == TK::Class && from->cls->inheritsFrom(to->cls));
    case TK::Proc: return from->kind == TK::Nil || from->kind == TK::Proc;
    case TK::Set: return from->kind == TK::Set;
    case TK::DynArray: return from->kind == TK::Nil || (from->kind == TK::DynArray && from->elem == to->elem) || from->kind == TK::Set;
    case TK::OpenArray: return from->kind == TK::Set || from->kind == TK::DynArray || from->kind == TK::Array || from->kind == TK::OpenArray;
    default: return false;
    }
}

ExprP Parser::coerce(ExprP e, const Type *to, int line, int col)
{
    const Type *from = e->type;
    if (from == to) return e;
    auto mismatch = [&]() -> ExprP {
        return standIn(line, col, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(from)), to);
    };
    if (from->kind == TK::Void) failAt(line, col, QStringLiteral("Expression has no value"));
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
        if (from->kind == TK::Set) {  // a bracket list as a Variant array is not supported
            return mismatch();
        }
        return e;
    case TK::Real:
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
        if (from->kind == TK::String && e->isConst() && static_cast<ConstNode *>(e.get())->v.s.size() == 1)
            return constNode(Value::character(static_cast<ConstNode *>(e.get())->v.s[0].unicode()), m_bt.Char, line);
        return mismatch();
    case TK::Integer:
        if (from->kind == TK::Integer) {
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
        if (from->kind == TK::Nil) { e->setType(to); return e; }
        if (from->kind == TK::Proc) {
            const Signature &a = *from->sig, &b = *to->sig;
            if (a.params.size() != b.params.size() || (a.result == nullptr) != (b.result == nullptr))
                failAt(line, col, QStringLiteral("Procedure of a different declaration"));
            for (size_t i = 0; i < a.params.size(); ++i)
                if (a.params[i].mode != b.params[i].mode && !(a.params[i].mode != PMode::Var && b.params[i].mode != PMode::Var))
                    failAt(line, col, QStringLiteral("Procedure of a different declaration"));
            // a parameterless routine named without () was compiled as a call
            return e;
        }
        if (auto *call = dynamic_cast<CallNode *>(e.get()); call && call->args.empty()) {
            auto m = node<MethodRefNode>(line);
            m->routine = call->routine;
            m->setType(to);
            return m;
        }
        return mismatch();
    case TK::Set: {
        if (from->kind != TK::Set) return mismatch();
        if (auto *sl = dynamic_cast<SetLit *>(e.get())) {
            for (auto &it : sl->items) {
                it.first = coerce(std::move(it.first), to->elem, line, col);
                if (it.second) it.second = coerce(std::move(it.second), to->elem, line, col);
            }
            e->setType(to);
            return e;
        }
        if (from->elem && to->elem && !sameOrdinal(ordBase(from->elem), ordBase(to->elem))) return mismatch();
        return e;
    }
    case TK::DynArray: case TK::OpenArray: {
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
        if (from->kind == TK::Nil && to->kind == TK::DynArray) { e->setType(to); return e; }
        if ((from->kind == TK::DynArray || from->kind == TK::Array || from->kind == TK::OpenArray)
            && (to->arrayOfConst || from->elem == to->elem || (from->elem && to->elem && from->elem->kind == to->elem->kind && from->elem->kind != TK::Record && from->elem->kind != TK::Array)))
            return e;
        return mismatch();
    }
    default:
        return mismatch();
    }
}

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

ExprP Parser::binary(Tok op, ExprP a, ExprP b, int line, int col)
{
    const Type *ta = a->type, *tb = b->type;
    if (ta->kind == TK::Void || tb->kind == TK::Void) failAt(line, col, QStringLiteral("Expression has no value"));
    const bool bothConst = a->isConst() && b->isConst();
    auto done = [&](ExprP r, const Expr *x, const Expr *y) -> ExprP {
        setHeight(r.get(), {x, y});
        if (bothConst && !dynamic_cast<SetLit *>(r.get())) return fold(std::move(r));
        return r;
    };
    auto mk2 = [&](auto nodeProto, const Type *rt) -> ExprP {
        using N = typename decltype(nodeProto)::element_type;
        auto n = node<N>(line);
        n->setType(rt);
        const Expr *x = a.get(), *y = b.get();
        n->a = std::move(a);
        n->b = std::move(b);
        return done(std::move(n), x, y);
    };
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
    const bool va = ta->kind == TK::Variant, vb = tb->kind == TK::Variant;
    const bool ia = ta->kind == TK::Integer, ib = tb->kind == TK::Integer;
    const bool na = ta->isNumeric(), nb = tb->isNumeric();
    const bool sa = ta->isStringLike(), sb = tb->isStringLike();
    auto intType = [&]() { return (ta->bits == 64 || tb->bits == 64) ? m_bt.Int64 : m_bt.Integer; };
    auto toReal = [&](ExprP &e, int l, int c) { e = coerce(std::move(e), m_bt.Real, l, c); };
    switch (op) {
    case Tok::Plus: case Tok::Minus: case Tok::Star: {
        const Op o = op == Tok::Plus ? Op::Add : op == Tok::Minus ? Op::Sub : Op::Mul;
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
        if (na && nb) {
            toReal(a, line, col);
            toReal(b, line, col);
            if (o == Op::Add) return mk2(std::unique_ptr<RealBin<Op::Add>>(), m_bt.Real);
            if (o == Op::Sub) return mk2(std::unique_ptr<RealBin<Op::Sub>>(), m_bt.Real);
            return mk2(std::unique_ptr<RealBin<Op::Mul>>(), m_bt.Real);
        }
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
        if (ta->kind == TK::Set && tb->kind == TK::Set) return setBinary(o, nullptr, std::move(a), std::move(b), line, col);
        return bad();
    }
    case Tok::Slash:
        if (va || vb) { if ((va || na || sa) && (vb || nb || sb)) return variant(Op::Div); return bad(); }
        if (!na || !nb) return bad();
        toReal(a, line, col);
        toReal(b, line, col);
        return mk2(std::unique_ptr<RealBin<Op::Div>>(), m_bt.Real);
    case Tok::Div: case Tok::Mod: case Tok::Shl: case Tok::Shr: {
        const Op o = op == Tok::Div ? Op::IDiv : op == Tok::Mod ? Op::Mod : op == Tok::Shl ? Op::Shl : Op::Shr;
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
        if (va) a = coerce(std::move(a), m_bt.Int64, line, col);
        if (!a->type->isOrdinal()) return bad();
        if (tb->elem && !sameOrdinal(ordBase(a->type), ordBase(tb->elem)) && !(a->type->kind == TK::Integer && tb->elem->kind == TK::Integer))
            return bad();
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
        if (ta->kind == TK::Class || tb->kind == TK::Class || ta->kind == TK::Nil || tb->kind == TK::Nil) return bad();
        if (ta->kind == TK::Set || tb->kind == TK::Set || ta->kind == TK::Record || tb->kind == TK::Record) return bad();
        return variant(o);
    }
    if (ia && ib) {
        if (ExprP r = constRight(o, true, a, b, m_bt.Boolean, line)) return r;
        return cmp(IntTag{});
    }
    if (na && nb) { toReal(a, line, col); toReal(b, line, col); return cmp(RealTag{}); }
    if (ta->kind == TK::Char && tb->kind == TK::Char) return cmp(IntTag{});
    if (sa && sb) return cmp(StrTag{});
    if ((ta->kind == TK::Boolean && tb->kind == TK::Boolean) || (ta->kind == TK::Enum && tb->kind == TK::Enum && ordBase(ta) == ordBase(tb)))
        return cmp(IntTag{});
    if (ta->kind == TK::Set && tb->kind == TK::Set && (o == Op::Eq || o == Op::Ne || o == Op::Le || o == Op::Ge))
        return setBinary(o, m_bt.Boolean, std::move(a), std::move(b), line, col);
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

// ===================================================================== unit

void Parser::compileUnit()
{
    m_unit->main = nullptr;
    auto mainR = std::make_unique<Routine>();
    mainR->name = QStringLiteral("main");
    m_mainRoutine = mainR.get();
    m_cur = m_mainRoutine;
    // host variables are globals of every unit
    if (m_env) {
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
                if (at(Tok::Uses)) fail(QStringLiteral("Units cannot be used: '%1'").arg(peek().text));
                if (accept(Tok::Implementation) || accept(Tok::Interface)) continue;
                parseDeclSections(true);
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
    if (hasMain || m_mainRoutine->frameSize > 0) {
        finishRoutine(m_mainRoutine);
        m_unit->main = std::move(mainR);
        if (!hasMain) m_unit->main->body = nullptr;
    }
    if (m_unit->main && !m_unit->main->body) m_unit->main.reset();
    // initial values of globals
    m_unit->globalInitValues.resize(m_unit->globalTypes.size());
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

} // namespace

bool parseRoutineHeading(Environment &env, const QString &text, QString &name, Signature &sig, bool &isCtor, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.heading(name, sig, isCtor, error);
}

bool parsePropertyDecl(Environment &env, const QString &text, PropDef &prop, bool &readable, bool &writable, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.property(prop, readable, writable, error);
}

bool parseDeclarations(Environment &env, const QString &text, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.declarations(error);
}

const Type *parseTypeName(Environment &env, const QString &text, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.typeOnly(error);
}

CompileResult compile(const QString &source, std::shared_ptr<const Environment> env, const QString &scriptName)
{
    CompileResult res;
    auto unit = std::make_shared<Unit>();
    unit->name = scriptName;
    unit->env = env;
    {
        Parser p(source, unit.get(), nullptr, env.get(), &res.messages);
        p.compileUnit();
    }
    bool failed = false;
    for (const auto &m : res.messages) failed = failed || m.kind == CompileMessage::Error;
    if (!failed) res.unit = std::move(unit);
    return res;
}

QString CompileMessage::toString() const
{
    const char *k = kind == Error ? "Error" : kind == Warning ? "Warning" : "Hint";
    return QStringLiteral("[%1] (%2:%3): %4").arg(QLatin1String(k)).arg(line).arg(col).arg(text);
}

} // namespace borvik::script
