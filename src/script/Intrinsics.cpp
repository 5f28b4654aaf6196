#include "script/Parser.h"

namespace borvik::script::parse {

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

ExprP Parser::parseIntrinsic(Intr id, int line, int col)
{
    m_nonConst = true;
    std::unique_ptr<IntrinsicNode> n = id == Intr::Pos ? std::make_unique<PosNode>() : std::make_unique<IntrinsicNode>();
    n->line = line;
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

} // namespace borvik::script::parse
