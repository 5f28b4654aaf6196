#pragma once
// Tokenizer of the Pascal dialect: case-insensitive keywords, the three
// comment forms, strings glued from quoted parts and #nn / #$hh codes,
// integers (decimal and $hex) and reals.

#include <QString>
#include <vector>

namespace borvik::script {

enum class Tok {
    End, Ident, IntLit, RealLit, StrLit,
    // punctuation
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Le, Gt, Ge, LParen, RParen, LBrack, RBrack,
    Comma, Semi, Colon, Assign, Dot, DotDot, Caret, At,
    // keywords
    And, Array, As, Begin, Case, Class, Const, Constructor, Destructor, Div, Do, Downto, Else,
    EndKw, Except, Exit_, Finally, For, Forward, Function, Goto, If, Implementation, In, Inherited,
    Interface, Is, Label, Mod, Nil, Not, Object, Of, On, Or, Out, Packed, Procedure, Program,
    Property, Raise, Record, Repeat, Set, Shl, Shr, String, Then, To, Try, Type, Unit, Until,
    Uses, Var, While, With, Xor,
    Error,
};

struct Token {
    Tok kind = Tok::End;
    QString text; // identifier as written / literal text / error text
    int64_t ival = 0;
    double rval = 0;
    int line = 1;
    int col = 1;
};

// Splits the whole text into tokens up front; an unterminated comment or
// string or a stray character yields a `Tok::Error` token carrying the
// message, so the parser reports it with its position, and the tokens
// after it follow (an unterminated string ends at its line's end, an
// unterminated comment takes the rest of the text).
std::vector<Token> tokenize(const QString &text);

QString tokenName(Tok t);

} // namespace borvik::script
