#pragma once
// The parser of the Pascal dialect as one class whose work is spread over
// several files: declarations and the unit (Parser.cpp), statements
// (Statements.cpp), expressions and names (Expressions.cpp), type checking
// and operators (TypeCheck.cpp), the built-in routines (Intrinsics.cpp).
// Only the compiler's own files include it; hosts use Compiler.h.

#include "script/Compiler.h"
#include "script/Lexer.h"
#include "script/CallNodes.h"

#include <QSet>

namespace borvik::script::parse {

constexpr int kMaxNesting = 200; // parser recursion (statements, expressions, types)
constexpr int kMaxHeight = 1000; // depth of any expression tree (left-deep chains too)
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
    bool yields = false; // a host object that gives way to a routine where a value is wanted
};

struct WithEntry {
    int slot;
    const Type *type;
    bool byRef;
};

// Upper-case names of the routines the parser builds itself.
const QHash<QString, Intr> &intrinsicNames();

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
    Environment *m_envBuild;  // declaration mode: where declarations go
    const Environment *m_env; // names of natives (may be null)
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
    mutable size_t m_lexReported = size_t(-1); // the lexical fault reported last
    bool m_poisoned = false;                   // the current statement holds an unknown name
    QSet<QString> m_broken;                    // names whose declaration failed
    QSet<QString> m_unknownHere;               // unknown names reported in the current routine
    QStringList m_declaring;                   // names of the declaration being parsed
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
            return e; // fails when run, as written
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
    StmtP parseBlock(); // begin ... end
    void parseStatementList(std::vector<StmtP> &out, std::initializer_list<Tok> enders);
    StmtP parseAssignOrCall();
    StmtP makeAssign(ExprP target, ExprP src, int line, int col);
    StmtP assignLocalInt(int slot, const WrapSpec &w, ExprP src, int line);
    template <Op O> StmtP ifAssign(const IntCmpLCBase &cmp, AssignLocalIntBase &a, AssignLocalIntBase &b, int line);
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
    // Whether a value of `t` is a member of the set type `set`, and that
    // value as the set of it alone.
    bool isMemberOf(const Type *t, const Type *set) const;
    ExprP singletonSet(ExprP e, const Type *set, int line);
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

} // namespace borvik::script::parse
