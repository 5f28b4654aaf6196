#include "script/Lexer.h"

#include <QHash>
#include <cmath>

namespace borvik::script {

namespace {

struct Keyword { const char *name; Tok tok; };
const Keyword kKeywords[] = {
    {"and", Tok::And}, {"array", Tok::Array}, {"as", Tok::As}, {"begin", Tok::Begin},
    {"case", Tok::Case}, {"class", Tok::Class}, {"const", Tok::Const},
    {"constructor", Tok::Constructor}, {"destructor", Tok::Destructor}, {"div", Tok::Div},
    {"do", Tok::Do}, {"downto", Tok::Downto}, {"else", Tok::Else}, {"end", Tok::EndKw},
    {"except", Tok::Except}, {"finally", Tok::Finally}, {"for", Tok::For},
    {"forward", Tok::Forward}, {"function", Tok::Function}, {"goto", Tok::Goto}, {"if", Tok::If},
    {"implementation", Tok::Implementation}, {"in", Tok::In}, {"inherited", Tok::Inherited},
    {"interface", Tok::Interface}, {"is", Tok::Is}, {"label", Tok::Label}, {"mod", Tok::Mod},
    {"nil", Tok::Nil}, {"not", Tok::Not}, {"object", Tok::Object}, {"of", Tok::Of},
    {"on", Tok::On}, {"or", Tok::Or}, {"out", Tok::Out}, {"packed", Tok::Packed},
    {"procedure", Tok::Procedure}, {"program", Tok::Program}, {"property", Tok::Property},
    {"raise", Tok::Raise}, {"record", Tok::Record}, {"repeat", Tok::Repeat}, {"set", Tok::Set},
    {"shl", Tok::Shl}, {"shr", Tok::Shr}, {"string", Tok::String}, {"then", Tok::Then},
    {"to", Tok::To}, {"try", Tok::Try}, {"type", Tok::Type}, {"unit", Tok::Unit},
    {"until", Tok::Until}, {"uses", Tok::Uses}, {"var", Tok::Var}, {"while", Tok::While},
    {"with", Tok::With}, {"xor", Tok::Xor},
};

Tok keywordOf(const QString &lower)
{
    for (const auto &k : kKeywords)
        if (lower == QLatin1String(k.name))
            return k.tok;
    return Tok::Ident;
}

int hexVal(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

bool isIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
bool isIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

} // namespace

QString tokenName(Tok t)
{
    switch (t) {
    case Tok::End: return QStringLiteral("end of text");
    case Tok::Ident: return QStringLiteral("identifier");
    case Tok::IntLit: case Tok::RealLit: return QStringLiteral("number");
    case Tok::StrLit: return QStringLiteral("string");
    case Tok::Plus: return QStringLiteral("'+'");
    case Tok::Minus: return QStringLiteral("'-'");
    case Tok::Star: return QStringLiteral("'*'");
    case Tok::Slash: return QStringLiteral("'/'");
    case Tok::Eq: return QStringLiteral("'='");
    case Tok::Ne: return QStringLiteral("'<>'");
    case Tok::Lt: return QStringLiteral("'<'");
    case Tok::Le: return QStringLiteral("'<='");
    case Tok::Gt: return QStringLiteral("'>'");
    case Tok::Ge: return QStringLiteral("'>='");
    case Tok::LParen: return QStringLiteral("'('");
    case Tok::RParen: return QStringLiteral("')'");
    case Tok::LBrack: return QStringLiteral("'['");
    case Tok::RBrack: return QStringLiteral("']'");
    case Tok::Comma: return QStringLiteral("','");
    case Tok::Semi: return QStringLiteral("';'");
    case Tok::Colon: return QStringLiteral("':'");
    case Tok::Assign: return QStringLiteral("':='");
    case Tok::Dot: return QStringLiteral("'.'");
    case Tok::DotDot: return QStringLiteral("'..'");
    case Tok::Caret: return QStringLiteral("'^'");
    case Tok::At: return QStringLiteral("'@'");
    case Tok::Error: return QStringLiteral("invalid text");
    default: break;
    }
    for (const auto &k : kKeywords)
        if (k.tok == t)
            return QStringLiteral("'%1'").arg(QLatin1String(k.name));
    return QStringLiteral("token");
}

std::vector<Token> tokenize(const QString &src)
{
    std::vector<Token> out;
    const int n = int(src.size());
    int pos = 0, line = 1, lineStart = 0;
    auto col = [&](int p) { return p - lineStart + 1; };
    // The text goes on after a fault, so that the parser can report what
    // follows it too.
    auto error = [&](int p, int l, int c, const QString &msg) {
        Token t; t.kind = Tok::Error; t.text = msg; t.line = l; t.col = c;
        Q_UNUSED(p);
        out.push_back(t);
    };
    auto newline = [&](int p) { ++line; lineStart = p + 1; };

    while (pos < n) {
        QChar c = src[pos];
        if (c == u'\n') { newline(pos); ++pos; continue; }
        if (c.isSpace()) { ++pos; continue; }
        const int tl = line, tc = col(pos);
        // comments
        if (c == u'/' && pos + 1 < n && src[pos + 1] == u'/') {
            while (pos < n && src[pos] != u'\n') ++pos;
            continue;
        }
        if (c == u'{' || (c == u'(' && pos + 1 < n && src[pos + 1] == u'*')) {
            const bool brace = c == u'{';
            pos += brace ? 1 : 2;
            bool closed = false;
            while (pos < n) {
                if (src[pos] == u'\n') newline(pos);
                if (brace && src[pos] == u'}') { ++pos; closed = true; break; }
                if (!brace && src[pos] == u'*' && pos + 1 < n && src[pos + 1] == u')') { pos += 2; closed = true; break; }
                ++pos;
            }
            if (!closed) {
                error(pos, tl, tc, QStringLiteral("Unterminated comment"));
                break; // it took the rest of the text
            }
            continue;
        }
        Token t; t.line = tl; t.col = tc;
        if (isIdentStart(c)) {
            int s = pos;
            while (pos < n && isIdentPart(src[pos])) ++pos;
            t.text = src.mid(s, pos - s);
            t.kind = keywordOf(t.text.toLower());
            out.push_back(t);
            continue;
        }
        if (c.isDigit() || (c == u'$' && pos + 1 < n && hexVal(src[pos + 1]) >= 0)) {
            int s = pos;
            if (c == u'$') {
                ++pos;
                uint64_t v = 0; bool overflow = false;
                while (pos < n && hexVal(src[pos]) >= 0) {
                    if (v >> 60) overflow = true;
                    v = v * 16 + uint64_t(hexVal(src[pos]));
                    ++pos;
                }
                if (overflow) { error(s, tl, tc, QStringLiteral("Number too large")); continue; }
                t.kind = Tok::IntLit; t.ival = int64_t(v); t.text = src.mid(s, pos - s);
                out.push_back(t);
                continue;
            }
            while (pos < n && src[pos].isDigit()) ++pos;
            bool real = false;
            if (pos + 1 < n && src[pos] == u'.' && src[pos + 1].isDigit()) {
                real = true; ++pos;
                while (pos < n && src[pos].isDigit()) ++pos;
            }
            if (pos < n && (src[pos] == u'e' || src[pos] == u'E')) {
                int save = pos; ++pos;
                if (pos < n && (src[pos] == u'+' || src[pos] == u'-')) ++pos;
                if (pos < n && src[pos].isDigit()) {
                    real = true;
                    while (pos < n && src[pos].isDigit()) ++pos;
                } else pos = save;
            }
            t.text = src.mid(s, pos - s);
            bool ok = false;
            if (real) {
                t.kind = Tok::RealLit; t.rval = t.text.toDouble(&ok);
            } else {
                t.kind = Tok::IntLit; t.ival = t.text.toLongLong(&ok);
                if (!ok) { t.kind = Tok::RealLit; t.rval = t.text.toDouble(&ok); }
            }
            if (!ok || (t.kind == Tok::RealLit && !std::isfinite(t.rval))) { error(s, tl, tc, QStringLiteral("Invalid number")); continue; }
            out.push_back(t);
            continue;
        }
        if (c == u'\'' || c == u'#') {
            QString v;
            bool any = false, bad = false;
            while (pos < n && (src[pos] == u'\'' || src[pos] == u'#')) {
                if (src[pos] == u'\'') {
                    ++pos;
                    bool closed = false;
                    while (pos < n) {
                        if (src[pos] == u'\'') {
                            if (pos + 1 < n && src[pos + 1] == u'\'') { v += u'\''; pos += 2; continue; }
                            ++pos; closed = true; break;
                        }
                        if (src[pos] == u'\n') break;
                        v += src[pos++];
                    }
                    if (!closed) { error(pos, tl, tc, QStringLiteral("Unterminated string")); bad = true; break; }
                } else {
                    ++pos;
                    uint32_t code = 0; int digits = 0;
                    if (pos < n && src[pos] == u'$') {
                        ++pos;
                        while (pos < n && hexVal(src[pos]) >= 0) {
                            code = code * 16 + uint32_t(hexVal(src[pos])); ++pos; ++digits;
                            if (code > 0xFFFF) break;
                        }
                    } else {
                        while (pos < n && src[pos] >= u'0' && src[pos] <= u'9') {
                            code = code * 10 + uint32_t(src[pos].unicode() - '0'); ++pos; ++digits;
                            if (code > 0xFFFF) break;
                        }
                    }
                    if (!digits || code > 0xFFFF) { error(pos, tl, tc, QStringLiteral("Invalid character code")); bad = true; break; }
                    v += QChar(char16_t(code));
                }
                any = true;
            }
            Q_UNUSED(any);
            if (bad) continue;
            t.kind = Tok::StrLit; t.text = v;
            out.push_back(t);
            continue;
        }
        ++pos;
        auto two = [&](QChar next) { if (pos < n && src[pos] == next) { ++pos; return true; } return false; };
        switch (c.unicode()) {
        case '+': t.kind = Tok::Plus; break;
        case '-': t.kind = Tok::Minus; break;
        case '*': t.kind = Tok::Star; break;
        case '/': t.kind = Tok::Slash; break;
        case '=': t.kind = Tok::Eq; break;
        case '<': t.kind = two(u'>') ? Tok::Ne : (two(u'=') ? Tok::Le : Tok::Lt); break;
        case '>': t.kind = two(u'=') ? Tok::Ge : Tok::Gt; break;
        case '(': t.kind = Tok::LParen; break;
        case ')': t.kind = Tok::RParen; break;
        case '[': t.kind = Tok::LBrack; break;
        case ']': t.kind = Tok::RBrack; break;
        case ',': t.kind = Tok::Comma; break;
        case ';': t.kind = Tok::Semi; break;
        case ':': t.kind = two(u'=') ? Tok::Assign : Tok::Colon; break;
        case '.': t.kind = two(u'.') ? Tok::DotDot : Tok::Dot; break;
        case '^': t.kind = Tok::Caret; break;
        case '@': t.kind = Tok::At; break;
        default:
            error(pos, tl, tc, QStringLiteral("Unexpected character '%1'").arg(c));
            continue;
        }
        out.push_back(t);
    }
    Token e; e.kind = Tok::End; e.line = line; e.col = col(pos);
    out.push_back(e);
    return out;
}

} // namespace borvik::script
