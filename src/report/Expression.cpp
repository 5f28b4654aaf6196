#include "report/Expression.h"
#include "report/EngineText.h"

#include "platform/Limits.h"

#include <QRegularExpression>

namespace borvik::report {

namespace {

struct Token {
    enum Type { End, Number, String, Ident, Field, Op, LParen, RParen, Comma } type = End;
    QString text;
    QString source; // Field
    Value number;
};

bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

bool isKeyword(const QString& w)
{
    const QString low = w.toLower();
    return low == QLatin1String("and") || low == QLatin1String("or") || low == QLatin1String("not")
           || low == QLatin1String("mod") || low == QLatin1String("div");
}

class Lexer {
public:
    explicit Lexer(const QString& s) : m_s(s) {}

    bool next(Token& t, QString& error)
    {
        skipBlanks();
        t = Token{};
        if (m_i >= m_s.size())
            return true;
        const QChar c = m_s[m_i];
        if (c.isDigit()) {
            const int start = m_i;
            while (m_i < m_s.size() && m_s[m_i].isDigit())
                ++m_i;
            bool isDouble = false;
            if (m_i + 1 < m_s.size() && m_s[m_i] == QLatin1Char('.') && m_s[m_i + 1].isDigit()) {
                isDouble = true;
                ++m_i;
                while (m_i < m_s.size() && m_s[m_i].isDigit())
                    ++m_i;
            }
            const QString num = m_s.mid(start, m_i - start);
            t.type = Token::Number;
            t.number = isDouble ? Value(num.toDouble()) : Value(num.toLongLong());
            return true;
        }
        if (c == QLatin1Char('\'')) {
            ++m_i;
            QString v;
            for (;;) {
                if (m_i >= m_s.size()) {
                    error = engineText(QStringLiteral("neukončený text"));
                    return false;
                }
                if (m_s[m_i] == QLatin1Char('\'')) {
                    if (m_i + 1 < m_s.size() && m_s[m_i + 1] == QLatin1Char('\'')) {
                        v += QLatin1Char('\'');
                        m_i += 2;
                        continue;
                    }
                    ++m_i;
                    break;
                }
                v += m_s[m_i++];
            }
            t.type = Token::String;
            t.text = v;
            return true;
        }
        // <DS."field"> or <Name> is a reference; any other '<' an operator.
        if (c == QLatin1Char('<') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('<') ? QLatin1Char('>') : QLatin1Char(']');
            const int end = m_s.indexOf(close, m_i + 1);
            if (end > m_i) {
                const QString inner = m_s.mid(m_i + 1, end - m_i - 1).trimmed();
                if (reference(inner, t, c == QLatin1Char('['))) {
                    m_i = end + 1;
                    return true;
                }
            }
            if (c == QLatin1Char('[')) {
                error = engineText(QStringLiteral("nečakaná „[“"));
                return false;
            }
        }
        if (isIdentStart(c)) {
            const int start = m_i;
            while (m_i < m_s.size() && isIdentChar(m_s[m_i]))
                ++m_i;
            QString id = m_s.mid(start, m_i - start);
            // Data source names may hold blanks: SQL Master."field".
            if (!isKeyword(id)) {
                int j = m_i;
                while (j < m_s.size() && (isIdentChar(m_s[j]) || m_s[j] == QLatin1Char(' ')))
                    ++j;
                if (j > m_i && j + 1 < m_s.size() && m_s[j] == QLatin1Char('.') && m_s[j + 1] == QLatin1Char('"')) {
                    const QString longer = m_s.mid(start, j - start).trimmed();
                    bool plain = true;
                    for (const QString& w : longer.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                        plain = plain && !isKeyword(w);
                    if (plain) {
                        id = longer;
                        m_i = j;
                    }
                }
            }
            // An object's member: Memo1.Text, Memo1.Font.Size.
            while (m_i + 1 < m_s.size() && m_s[m_i] == QLatin1Char('.') && isIdentStart(m_s[m_i + 1])
                   && !isKeyword(id)) {
                const int start2 = ++m_i;
                while (m_i < m_s.size() && isIdentChar(m_s[m_i]))
                    ++m_i;
                id += QLatin1Char('.') + m_s.mid(start2, m_i - start2);
            }
            // DS."field"
            int j = m_i;
            while (j < m_s.size() && m_s[j].isSpace())
                ++j;
            if (j + 1 < m_s.size() && m_s[j] == QLatin1Char('.') && m_s[j + 1] == QLatin1Char('"')) {
                const int end = m_s.indexOf(QLatin1Char('"'), j + 2);
                if (end < 0) {
                    error = engineText(QStringLiteral("neukončený názov poľa"));
                    return false;
                }
                t.type = Token::Field;
                t.source = id;
                t.text = m_s.mid(j + 2, end - j - 2);
                m_i = end + 1;
                return true;
            }
            if (isKeyword(id)) {
                t.type = Token::Op;
                t.text = id.toLower();
                return true;
            }
            t.type = Token::Ident;
            t.text = id;
            return true;
        }
        ++m_i;
        switch (c.unicode()) {
        case '(': t.type = Token::LParen; return true;
        case ')': t.type = Token::RParen; return true;
        case ',': t.type = Token::Comma; return true;
        case '+': case '-': case '*': case '/': case '=':
            t.type = Token::Op;
            t.text = c;
            return true;
        case '<':
            t.type = Token::Op;
            if (m_i < m_s.size() && (m_s[m_i] == QLatin1Char('>') || m_s[m_i] == QLatin1Char('='))) {
                t.text = QString(c) + m_s[m_i++];
            } else {
                t.text = c;
            }
            return true;
        case '>':
            t.type = Token::Op;
            if (m_i < m_s.size() && m_s[m_i] == QLatin1Char('=')) {
                t.text = QStringLiteral(">=");
                ++m_i;
            } else {
                t.text = c;
            }
            return true;
        default:
            error = engineText(QStringLiteral("nečakaný znak „%1“")).arg(c);
            return false;
        }
    }

private:
    void skipBlanks()
    {
        while (m_i < m_s.size() && m_s[m_i].isSpace())
            ++m_i;
    }

    // Inside [...] a variable name may hold blanks; inside <...> it may
    // not, so "a < b and c > d" stays a comparison.
    static bool reference(const QString& inner, Token& t, bool blanks)
    {
        static const QRegularExpression field(QStringLiteral(R"re(^([\p{L}_][\w ]*?)\s*\.\s*"([^"]*)"$)re"),
                                              QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression name(QStringLiteral(R"re(^[\p{L}_][\w ]*#?$)re"),
                                             QRegularExpression::UseUnicodePropertiesOption);
        static const QRegularExpression tightName(QStringLiteral(R"re(^[\p{L}_]\w*#?$)re"),
                                                  QRegularExpression::UseUnicodePropertiesOption);
        const auto m = field.match(inner);
        if (m.hasMatch()) {
            t.type = Token::Field;
            t.source = m.captured(1).trimmed();
            t.text = m.captured(2);
            return true;
        }
        if ((blanks ? name : tightName).match(inner).hasMatch()) {
            t.type = Token::Ident;
            t.text = inner;
            return true;
        }
        return false;
    }

    const QString& m_s;
    int m_i = 0;
};

class Parser {
public:
    explicit Parser(const QString& s) : m_lex(s) {}

    std::unique_ptr<Expr> parse(QString& error)
    {
        if (!advance())
            return fail(error);
        auto e = orExpr();
        if (!e)
            return fail(error);
        if (m_tok.type != Token::End) {
            m_error = engineText(QStringLiteral("nečakaný text za výrazom"));
            return fail(error);
        }
        return e;
    }

private:
    std::unique_ptr<Expr> fail(QString& error)
    {
        error = m_error.isEmpty() ? QStringLiteral("cannot read the expression") : m_error;
        return nullptr;
    }

    bool advance() { return m_lex.next(m_tok, m_error); }

    bool isOp(const char* op) const { return m_tok.type == Token::Op && m_tok.text == QLatin1String(op); }

    static std::unique_ptr<Expr> binary(const QString& op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b)
    {
        auto e = std::make_unique<Expr>();
        e->kind = Expr::Kind::Binary;
        e->name = op;
        e->args.push_back(std::move(a));
        e->args.push_back(std::move(b));
        return e;
    }

    std::unique_ptr<Expr> orExpr()
    {
        auto a = andExpr();
        while (a && isOp("or")) {
            if (!advance())
                return nullptr;
            auto b = andExpr();
            if (!b)
                return nullptr;
            a = binary(QStringLiteral("or"), std::move(a), std::move(b));
        }
        return a;
    }

    std::unique_ptr<Expr> andExpr()
    {
        auto a = compare();
        while (a && isOp("and")) {
            if (!advance())
                return nullptr;
            auto b = compare();
            if (!b)
                return nullptr;
            a = binary(QStringLiteral("and"), std::move(a), std::move(b));
        }
        return a;
    }

    std::unique_ptr<Expr> compare()
    {
        auto a = additive();
        while (a && m_tok.type == Token::Op
               && (isOp("=") || isOp("<>") || isOp("<") || isOp(">") || isOp("<=") || isOp(">="))) {
            const QString op = m_tok.text;
            if (!advance())
                return nullptr;
            auto b = additive();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }

    std::unique_ptr<Expr> additive()
    {
        auto a = term();
        while (a && (isOp("+") || isOp("-"))) {
            const QString op = m_tok.text;
            if (!advance())
                return nullptr;
            auto b = term();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }

    std::unique_ptr<Expr> term()
    {
        auto a = unary();
        while (a && (isOp("*") || isOp("/") || isOp("mod") || isOp("div"))) {
            const QString op = m_tok.text;
            if (!advance())
                return nullptr;
            auto b = unary();
            if (!b)
                return nullptr;
            a = binary(op, std::move(a), std::move(b));
        }
        return a;
    }

    std::unique_ptr<Expr> unary()
    {
        // Deep nesting in a hostile template must not exhaust the stack.
        if (++m_depth > kMaxDepth) {
            m_error = engineText(QStringLiteral("výraz je vnorený príliš hlboko"));
            return nullptr;
        }
        auto e = unaryInner();
        --m_depth;
        return e;
    }

    std::unique_ptr<Expr> unaryInner()
    {
        if (isOp("-") || isOp("not") || isOp("+")) {
            const QString op = m_tok.text;
            if (!advance())
                return nullptr;
            auto a = unary();
            if (!a)
                return nullptr;
            auto e = std::make_unique<Expr>();
            e->kind = Expr::Kind::Unary;
            e->name = op;
            e->args.push_back(std::move(a));
            return e;
        }
        return primary();
    }

    std::unique_ptr<Expr> primary()
    {
        auto e = std::make_unique<Expr>();
        switch (m_tok.type) {
        case Token::Number:
            e->literal = m_tok.number;
            return advance() ? std::move(e) : nullptr;
        case Token::String:
            e->literal = Value(m_tok.text);
            return advance() ? std::move(e) : nullptr;
        case Token::Field:
            e->kind = Expr::Kind::Field;
            e->source = m_tok.source;
            e->name = m_tok.text;
            return advance() ? std::move(e) : nullptr;
        case Token::LParen: {
            if (!advance())
                return nullptr;
            auto inner = orExpr();
            if (!inner)
                return nullptr;
            if (m_tok.type != Token::RParen) {
                m_error = engineText(QStringLiteral("očakáva sa „)“"));
                return nullptr;
            }
            return advance() ? std::move(inner) : nullptr;
        }
        case Token::Ident: {
            const QString id = m_tok.text;
            if (!advance())
                return nullptr;
            if (m_tok.type != Token::LParen) {
                const QString low = id.toLower();
                if (low == QLatin1String("true") || low == QLatin1String("false")) {
                    e->literal = Value(low == QLatin1String("true"));
                    return e;
                }
                e->kind = id.contains(QLatin1Char('.')) ? Expr::Kind::Member : Expr::Kind::Name;
                e->name = id;
                return e;
            }
            if (!advance())
                return nullptr;
            std::vector<std::unique_ptr<Expr>> args;
            if (m_tok.type != Token::RParen) {
                for (;;) {
                    auto a = orExpr();
                    if (!a)
                        return nullptr;
                    args.push_back(std::move(a));
                    if (m_tok.type == Token::Comma) {
                        if (!advance())
                            return nullptr;
                        continue;
                    }
                    break;
                }
            }
            if (m_tok.type != Token::RParen) {
                m_error = engineText(QStringLiteral("očakáva sa „)“"));
                return nullptr;
            }
            if (!advance())
                return nullptr;
            return call(id, std::move(args));
        }
        default:
            m_error = engineText(QStringLiteral("očakáva sa hodnota"));
            return nullptr;
        }
    }

    std::unique_ptr<Expr> call(const QString& id, std::vector<std::unique_ptr<Expr>> args)
    {
        auto e = std::make_unique<Expr>();
        const QString up = id.toUpper();
        if (up == QLatin1String("IIF")) {
            if (args.size() != 3) {
                m_error = engineText(QStringLiteral("IIF potrebuje tri argumenty"));
                return nullptr;
            }
            e->kind = Expr::Kind::Iif;
            e->args = std::move(args);
            return e;
        }
        // MAX and MIN of two plain values are the functions (Max(2, 7)); with
        // a band as the second argument, or over one value (a data field),
        // they are the aggregates.
        const bool minMax = up == QLatin1String("MIN") || up == QLatin1String("MAX");
        const bool twoValues = minMax && args.size() == 2 && args[1]->kind != Expr::Kind::Name;
        if (!twoValues
            && (minMax || up == QLatin1String("SUM") || up == QLatin1String("AVG") || up == QLatin1String("COUNT"))) {
            // COUNT(Band) counts rows; the others read (expr, Band).
            e->kind = Expr::Kind::Aggregate;
            e->name = up;
            std::size_t bandArg = 1;
            if (up == QLatin1String("COUNT")) {
                bandArg = 0;
            } else if (args.empty()) {
                m_error = engineText(QStringLiteral("%1 potrebuje hodnotu")).arg(up);
                return nullptr;
            } else {
                e->args.push_back(std::move(args[0]));
            }
            if (args.size() > bandArg) {
                const Expr& b = *args[bandArg];
                if (b.kind != Expr::Kind::Name) {
                    m_error = engineText(QStringLiteral("%1 potrebuje názov pásma")).arg(up);
                    return nullptr;
                }
                e->source = b.name;
            }
            // SUM(expr, Band, 3), COUNT(Band, 1): the flags, a number.
            if (args.size() > bandArg + 1) {
                const Expr& f = *args[bandArg + 1];
                if (args.size() > bandArg + 2 || f.kind != Expr::Kind::Literal || !f.literal.isNumber()) {
                    m_error = engineText(QStringLiteral("%1 má za názvom pásma len číslo príznakov")).arg(up);
                    return nullptr;
                }
                e->aggregateFlags = int(f.literal.toDouble()) & (AggregateHiddenRows | AggregateRunning);
            }
            return e;
        }
        // A function of the template's script or of its function library:
        // the context calls it (an unknown one prints nothing).
        e->kind = Expr::Kind::Unknown;
        e->name = id;
        e->args = std::move(args);
        return e;
    }

    static constexpr int kMaxDepth = borvik::limits::ReportExpressionDepth;
    Lexer m_lex;
    Token m_tok;
    QString m_error;
    int m_depth = 0;
};

bool isText(const Value& v) { return v.type() == Value::Type::Text; }

int compareValues(const Value& a, const Value& b)
{
    if ((a.isNumber() || a.type() == Value::Type::Bool) && (b.isNumber() || b.type() == Value::Type::Bool)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    const bool ad = a.type() == Value::Type::Date || a.type() == Value::Type::DateTime;
    const bool bd = b.type() == Value::Type::Date || b.type() == Value::Type::DateTime;
    if (ad && bd) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.isNull() && b.isNull())
        return 0;
    return QString::compare(a.toString(), b.toString());
}

} // namespace

Value ExprContext::call(const QString& name, const std::vector<Value>&)
{
    unknownFunction(name);
    return {};
}

Value ExprContext::member(const QString& path)
{
    unknownFunction(path);
    return {};
}

std::unique_ptr<Expr> parseExpression(const QString& text, QString* error)
{
    QString err;
    Parser p(text);
    auto e = p.parse(err);
    if (!e && error)
        *error = err;
    return e;
}

Value evaluate(const Expr& e, ExprContext& ctx)
{
    switch (e.kind) {
    case Expr::Kind::Literal: return e.literal;
    case Expr::Kind::Field: return ctx.field(e.source, e.name);
    case Expr::Kind::Name: return ctx.name(e.name);
    case Expr::Kind::Aggregate: return ctx.aggregate(e);
    case Expr::Kind::Unknown: {
        std::vector<Value> args;
        args.reserve(e.args.size());
        for (const auto& a : e.args)
            args.push_back(evaluate(*a, ctx));
        return ctx.call(e.name, args);
    }
    case Expr::Kind::Member: return ctx.member(e.name);
    case Expr::Kind::Iif:
        return evaluate(*e.args[0], ctx).toBool() ? evaluate(*e.args[1], ctx) : evaluate(*e.args[2], ctx);
    case Expr::Kind::Unary: {
        const Value a = evaluate(*e.args[0], ctx);
        if (e.name == QLatin1String("not"))
            return Value(!a.toBool());
        if (e.name == QLatin1String("-")) {
            if (a.type() == Value::Type::Int)
                return Value(-a.toInt());
            return Value(-a.toDouble());
        }
        return a;
    }
    case Expr::Kind::Binary: {
        const QString& op = e.name;
        if (op == QLatin1String("and")) {
            return Value(evaluate(*e.args[0], ctx).toBool() && evaluate(*e.args[1], ctx).toBool());
        }
        if (op == QLatin1String("or")) {
            return Value(evaluate(*e.args[0], ctx).toBool() || evaluate(*e.args[1], ctx).toBool());
        }
        const Value a = evaluate(*e.args[0], ctx);
        const Value b = evaluate(*e.args[1], ctx);
        if (op == QLatin1String("+")) {
            if (isText(a) || isText(b) || a.isNull() || b.isNull()
                || a.type() == Value::Type::Date || a.type() == Value::Type::DateTime)
                return Value(a.toString() + b.toString());
            if (a.type() == Value::Type::Int && b.type() == Value::Type::Int)
                return Value(a.toInt() + b.toInt());
            return Value(a.toDouble() + b.toDouble());
        }
        if (op == QLatin1String("-")) {
            if (a.type() == Value::Type::Int && b.type() == Value::Type::Int)
                return Value(a.toInt() - b.toInt());
            return Value(a.toDouble() - b.toDouble());
        }
        if (op == QLatin1String("*")) {
            if (a.type() == Value::Type::Int && b.type() == Value::Type::Int)
                return Value(a.toInt() * b.toInt());
            return Value(a.toDouble() * b.toDouble());
        }
        if (op == QLatin1String("/")) {
            const double d = b.toDouble();
            return d == 0 ? Value() : Value(a.toDouble() / d);
        }
        if (op == QLatin1String("div") || op == QLatin1String("mod")) {
            const qint64 d = b.toInt();
            if (d == 0)
                return {};
            return Value(op == QLatin1String("div") ? a.toInt() / d : a.toInt() % d);
        }
        const int c = compareValues(a, b);
        if (op == QLatin1String("="))
            return Value(c == 0);
        if (op == QLatin1String("<>"))
            return Value(c != 0);
        if (op == QLatin1String("<"))
            return Value(c < 0);
        if (op == QLatin1String(">"))
            return Value(c > 0);
        if (op == QLatin1String("<="))
            return Value(c <= 0);
        if (op == QLatin1String(">="))
            return Value(c >= 0);
        return {};
    }
    }
    return {};
}

} // namespace borvik::report
