// The dialect itself: program shapes, lexical forms, operators, statements,
// routines and errors, each a small script with the text it must print.

#include "ScriptRunner.h"

#include "script/ConstDivision.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <random>

using namespace borvik::script;
using namespace borvik::script::test;

namespace {

// Runs one table case and compares what the script printed with what it must print. An expected
// text starting with the compile-error prefix is checked loosely; every other expected text must
// match exactly.
void check(const ScriptCase &c)
{
    // runScript returns the script's whole output as one text: printed lines joined by newlines,
    // or a "compile error: ..." or "runtime error (line N): ..." text, as the tables show.
    const QString got = runScript(QString::fromUtf8(c.source));
    const QString want = QString::fromUtf8(c.expected);
    // Compile errors are matched by content rather than by exact text, so a case only states the
    // part of the message it cares about.
    if (want.startsWith(QLatin1String("compile error: "))) {
        // mid(15) drops the 15-character prefix "compile error: ", so for "compile error: outside
        // a loop" the output must start with the prefix and contain "outside a loop" in any letter
        // case. The remaining text is matched whole, so in "several errors reported" both messages
        // and the separator between them must appear as written.
        EXPECT_TRUE(got.startsWith(QLatin1String("compile error: ")) && got.contains(want.mid(15), Qt::CaseInsensitive))
            << c.name << "\n  got:  " << got.toStdString() << "\n  want: " << want.toStdString();
    } else {
        // Outputs are compared as std::string so that a failure prints both texts; the case name
        // tells which table row failed.
        EXPECT_EQ(got.toStdString(), want.toStdString()) << c.name;
    }
}

// Whole-program forms: with or without a program header, main block, final dot or unit heading. A
// text holding only routines prints nothing, because nothing calls them. A forward declaration
// lets A call B before B's body. Refused forms must yield the quoted compile error.
const ScriptCase kShapes[] = {
    {"empty text", "", ""},
    {"only comments", "{ nothing } (* here *) // at all", ""},
    {"main block", "begin Print(1) end.", "1"},
    {"program header", "program P; begin Print('x'); end.", "x"},
    {"hooks without main block", "procedure A; begin Print('a'); end;", ""},
    {"declarations then main", "var x: Integer; const C = 2; begin x := C * 3; Print(x) end.", "6"},
    {"main without final dot", "begin Print(5) end", "5"},
    {"uses is refused", "uses Classes; begin end.", "compile error: Units cannot be used"},
    {"text after end", "begin end. x", "compile error: Text after the end"},
    {"several errors reported", "begin x := 1; y := 2; end.", "compile error: Unknown identifier 'x' | Unknown identifier 'y'"},
    {"unknown type", "var a: TNothing; begin end.", "compile error: Unknown type 'TNothing'"},
    {"missing semicolon", "begin Print(1) Print(2) end.", "compile error: ';' expected"},
    {"forward declaration", "procedure B; forward; procedure A; begin B; end; procedure B; begin Print('b'); end; begin A; end.", "b"},
    {"forward never defined", "procedure B; forward; begin end.", "compile error: Unsatisfied forward declaration"},
    {"unit form", "unit U; interface implementation procedure P; begin end; end.", ""},
};

// Lexical rules: keywords and identifiers ignore case, '' inside a string is one quote, #n and #$n
// character codes join with adjacent strings, $ starts a hex integer ($FF + $10 = 255 + 16 = 271),
// and nested comments of the other kind do not end the outer one.
const ScriptCase kLexical[] = {
    {"keywords ignore case", "BEGIN pRiNt(1) End.", "1"},
    {"identifiers ignore case", "var Abc: Integer; begin aBC := 4; Print(ABC) end.", "4"},
    {"doubled quote", "begin Print('it''s') end.", "it's"},
    {"char codes glued", "begin Print('a'#13#10'b' = 'a' + Chr(13) + Chr(10) + 'b') end.", "True"},
    {"hex char code", "begin Print(#$41#66) end.", "AB"},
    {"hex integer", "begin Print($FF + $10) end.", "271"},
    {"real literals", "begin Print(1.5e2); Print(2.25) end.", "150\n2.25"},
    {"unicode text", "begin Print('Uložiť zmeny?') end.", "Uložiť zmeny?"},
    {"nested comment kinds", "begin { a (* b *) } Print(1) (* { c } *) end.", "1"},
    {"unterminated string", "begin Print('abc) end.", "compile error: Unterminated string"},
    {"unterminated comment", "begin { Print(1) end.", "compile error: Unterminated comment"},
    {"stray character", "begin Print(1) ? end.", "compile error: Unexpected character"},
};

// Arithmetic and its edge cases. div and mod truncate toward zero (-7 div 2 = -3, -7 mod 2 = -1),
// and a remainder takes the dividend's sign. Each integer type wraps at its own width: Byte 250 +
// 10 = 260 - 256 = 4, Word 3 - 5 = 65534. In "a local sum reads the local before the right side",
// n is read as 5 before Bump sets it to 100, giving 6, then 6 - 1 = 5. The constant-divisor rows
// give INT64_MIN div 7 = -1317624576693539401 with remainder -1, and -17 mod -5 = -2.
const ScriptCase kArithmetic[] = {
    {"precedence", "begin Print(2 + 3 * 4); Print((2 + 3) * 4); Print(-2 * 3 + 1) end.", "14\n20\n-5"},
    {"div and mod truncate toward zero", "begin Print(-7 div 2); Print(-7 mod 2); Print(7 div -2); Print(7 mod -2) end.", "-3\n-1\n-3\n1"},
    {"slash is real", "begin Print(7 / 2); Print(4 / 2) end.", "3.5\n2"},
    {"division by zero", "var z: Integer; begin z := 0; Print(1 div z) end.", "runtime error (line 1): Division by zero"},
    {"real division by zero", "var z: Double; begin Print(1 / z) end.", "runtime error (line 1): Division by zero"},
    {"Round ties to even", "begin Print(Round(2.5)); Print(Round(3.5)); Print(Round(-2.5)); Print(Round(0.5)); Print(Round(1.5000001)) end.", "2\n4\n-2\n0\n2"},
    {"Trunc Int Frac", "begin Print(Trunc(-3.7)); Print(Int(3.7)); Print(Frac(3.75)) end.", "-3\n3\n0.75"},
    {"Integer wraps at 32 bits", "var i: Integer; begin i := 2147483647; i := i + 1; Print(i) end.", "-2147483648"},
    {"Byte wraps", "var b: Byte; begin b := 250; b := b + 10; Print(b) end.", "4"},
    {"local counters wrap at their width",
     "procedure P; var b: Byte; i: Integer; w: Word; begin b := 250; b := b + 10; i := -2147483647; i := i - 2;\n"
     " w := 3; w := w - 5; Print(b); Print(i); Print(w) end; begin P end.",
     "4\n2147483647\n65534"},
    {"a local sum reads the local before the right side",
     "function Bump(var x: Integer): Integer; begin x := 100; Result := 1 end;\n"
     "procedure P; var n: Integer; begin n := 5; n := n + Bump(n); Print(n); n := n - Bump(n); Print(n) end; begin P end.",
     "6\n5"},
    {"a local tested against a constant",
     "procedure P(n: Integer); begin if n < 2 then Print('lt') else Print('ge'); if n = 5 then Print('eq');\n"
     " if n <> 5 then else Print('not ne'); if n >= 5 then Print('ge5') end; begin P(1); P(5) end.",
     "lt\nge\neq\nnot ne\nge5"},
    {"Int64 keeps range", "var i: Int64; begin i := 2147483647; i := i * 4; Print(i) end.", "8589934588"},
    {"mixed int and real", "var i: Integer; r: Double; begin i := 3; r := i + 0.5; Print(r) end.", "3.5"},
    {"real to integer refused", "var i: Integer; begin i := 1.5 end.", "compile error: Incompatible types"},
    {"string to integer refused", "var i: Integer; begin i := 'a' + 'b' end.", "compile error: Incompatible types"},
    {"bitwise and shifts", "begin Print(6 and 3); Print(6 or 3); Print(6 xor 3); Print(1 shl 4); Print(256 shr 4); Print(not 0) end.", "2\n7\n5\n16\n16\n-1"},
    {"comparisons", "begin Print(1 < 2); Print('a' < 'b'); Print('abc' = 'abc'); Print(2.5 >= 2) end.", "True\nTrue\nTrue\nTrue"},
    {"Abs Sqr Sqrt", "begin Print(Abs(-5)); Print(Abs(-2.5)); Print(Sqr(4)); Print(Sqrt(16)) end.", "5\n2.5\n16\n4"},
    {"Sqrt of negative", "begin Print(Sqrt(-1)) end.", "runtime error (line 1): Invalid floating point operation"},
    {"Odd Succ Pred Ord Chr", "begin Print(Odd(3)); Print(Succ(4)); Print(Pred('b')); Print(Ord('A')); Print(Chr(66)) end.", "True\n5\na\n65\nB"},
    {"constant expression folding", "const K = (10 + 2) * 3; L = Chr(65) + 'x'; begin Print(K); Print(L) end.", "36\nAx"},
    {"real edge cases", "begin Print(0.1 + 0.2 = 0.3); Print(FloatToStr(1e-7)); try Print(Trunc(1e30)) except Print('overflow') end; Print(-7.5 / 2.5) end.", "False\n1E-7\noverflow\n-3"},
    {"Int64 extremes wrap without fault", "var i: Int64; begin i := 9223372036854775807; i := i + 1; Print(i < 0); Print(Abs(i) < 0); Print(i div -1 = i) end.", "True\nTrue\nTrue"},
    {"Inc and Dec", "var i: Integer; begin i := 5; Inc(i); Inc(i, 10); Dec(i, 3); Print(i) end.", "13"},
    {"div and mod by constants",
     "procedure P; var x: Int64; i: Integer; begin x := -9223372036854775807 - 1; Print(x div 7); Print(x mod 7);\n"
     " Print(x div -1 = x); Print(x mod -1); Print(x div 1 = x); i := -17; Print(i div 5); Print(i mod 5); Print(i mod -5);\n"
     " Print((i * 3) div 4); Print((i * 3) mod 4); Print(Abs(x + 1) mod 1000000007) end; begin P end.",
     "-1317624576693539401\n-1\nTrue\n0\nTrue\n-3\n-2\n-2\n-12\n-3\n291172003"},
    {"mod by a zero constant fails when it runs",
     "procedure P; var i: Integer; begin i := 5; if i > 10 then Print(i mod 0); Print('fine'); Print(i mod 0) end; begin P end.",
     "fine\nruntime error (line 1): Division by zero"},
    {"a local sum of remainders wraps at its width",
     "procedure P; var i, s: Integer; b: Byte; begin s := 2147483646; b := 250; for i := 1 to 3 do begin s := s + i mod 7;\n"
     " b := b + i mod 5 end; Print(s); Print(b) end; begin P end.",
     "-2147483644\n0"},
    {"type mismatch in operator", "begin Print(1 + True) end.", "compile error: Operator not applicable"},
};

// String handling. Indexing starts at 1 and any index outside 1..Length fails at run time, with
// the bad index shown in the message. Copy clamps its start and count, so Copy('abc', 0, 2) gives
// 'ab' and a negative count gives ''. Copying into one variable must leave its source and any
// earlier copies unchanged. SetLength pads with spaces.
const ScriptCase kStrings[] = {
    {"1-based indexing", "var s: String; begin s := 'abc'; Print(s[1]); Print(s[3]) end.", "a\nc"},
    {"index out of range", "var s: String; begin s := 'abc'; Print(s[4]) end.", "runtime error (line 1): Index out of range (4)"},
    {"index zero", "var s: String; begin s := 'abc'; Print(s[0]) end.", "runtime error (line 1): Index out of range (0)"},
    {"assign a character", "var s: String; begin s := 'abc'; s[2] := 'X'; Print(s) end.", "aXc"},
    {"Length Copy Pos", "var s: String; begin s := 'Hello world'; Print(Length(s)); Print(Copy(s, 7, 5)); Print(Pos('o', s)); Print(Copy(s, 20, 2) = '') end.", "11\nworld\n5\nTrue"},
    {"Copy clamps", "begin Print(Copy('abc', 0, 2)); Print(Copy('abc', 2, 100)); Print(Copy('abc', 2, -1) = '') end.", "ab\nbc\nTrue"},
    {"Copy into a variable leaves every other text as it was",
     "var g: String; procedure Into(var v: String; const s: String); begin v := Copy(s, 3, 2) end;\n"
     "procedure P; var s, t, u: String; i: Integer; begin s := 'abcdefgh'; t := s; t := Copy(s, 2, 3); Print(s + ' ' + t);\n"
     " u := t; t := Copy(s, 5, 10); Print(u + ' ' + t); t := Copy(t, 2, 2); Print(t); t := Copy(s, 9, 1); Print('[' + t + ']');\n"
     " t := Copy(s, 0, 2); Print(t); t := Copy(s + 'ij', 9); Print(t); for i := 1 to 3 do begin g := Copy(s, i, 2); Print(g) end;\n"
     " Into(u, 'vwxyz'); Print(u); Print(s) end; begin P end.",
     "abcdefgh bcd\nbcd efgh\nfg\n[]\nab\nij\nab\nbc\ncd\nxy\nabcdefgh"},
    {"Pos in short and long texts",
     "var s: String; begin s := StringOfChar('a', 100) + 'bab'; Print(Pos('ab', 'xxab')); Print(Pos('b', s)); Print(Pos('bab', s));\n"
     " Print(Pos('abc', 'ab')); Print(Pos('', 'ab')); Print(Pos('ž', 'ťažký')); Print(Pos('ac', 'abababac')); Print(Pos('x', s)) end.",
     "3\n101\n101\n0\n0\n3\n7\n0"},
    {"Delete and Insert", "var s: String; begin s := 'abcdef'; Delete(s, 2, 3); Print(s); Insert('XY', s, 2); Print(s) end.", "aef\naXYef"},
    {"append several parts in place", "var s: String; i: Integer; begin s := 'x'; for i := 1 to 2 do s := s + ',' + IntToStr(i) + ';'; Print(s) end.", "x,1;,2;"},
    {"append in place", "var s: String; i: Integer; begin for i := 1 to 3 do s := s + IntToStr(i); Print(s) end.", "123"},
    {"char plus char is a string", "var c: Char; begin c := 'a'; Print(c + c) end.", "aa"},
    {"SetLength pads", "var s: String; begin s := 'ab'; SetLength(s, 4); Print('[' + s + ']'); SetLength(s, 1); Print(s) end.", "[ab  ]\na"},
    {"string comparison is case-sensitive", "begin Print('a' = 'A') end.", "False"},
    {"StringOfChar", "begin Print(StringOfChar('-', 3)) end.", "---"},
};

// Control statements. In the dangling-else row, else binds to the nearest if, so 2 is printed.
// case labels accept lists, ranges and strings, and else catches the rest. A for loop whose start
// is past its end runs zero times. break outside a loop is a compile error, not a run-time one.
const ScriptCase kStatements[] = {
    {"if else", "var x: Integer; begin x := 3; if x > 2 then Print('big') else Print('small') end.", "big"},
    {"dangling else", "begin if True then if False then Print(1) else Print(2) end.", "2"},
    {"case with ranges and lists", "var i: Integer; begin for i := 0 to 6 do case i of 0: Print('zero'); 1, 2: Print('few'); 3..5: Print('some'); else Print('many'); end; end.", "zero\nfew\nfew\nsome\nsome\nsome\nmany"},
    {"case on strings", "var s: String; begin s := 'b'; case s of 'a': Print(1); 'b', 'c': Print(2); else Print(3) end end.", "2"},
    {"case on chars", "var c: Char; begin c := 'x'; case c of 'a'..'m': Print(1); 'n'..'z': Print(2) end end.", "2"},
    {"for downto", "var i: Integer; begin for i := 3 downto 1 do Print(i) end.", "3\n2\n1"},
    {"for empty range", "var i: Integer; begin for i := 3 to 1 do Print(i); Print('done') end.", "done"},
    {"while with break and continue", "var i: Integer; begin i := 0; while True do begin Inc(i); if i = 2 then continue; if i > 4 then break; Print(i) end end.", "1\n3\n4"},
    {"repeat until", "var i: Integer; begin i := 0; repeat Inc(i) until i >= 3; Print(i) end.", "3"},
    {"break outside loop", "begin break end.", "compile error: outside a loop"},
    {"with record", "type TR = record a, b: Integer; end; var r: TR; begin with r do begin a := 1; b := 2 end; Print(r.a + r.b) end.", "3"},
    {"with object", "var l: TStringList; begin l := TStringList.Create; with l do begin Add('x'); Add('y') end; Print(l.Count); l.Free end.", "2"},
    {"exit leaves procedure", "procedure P; begin Print(1); exit; Print(2) end; begin P; Print(3) end.", "1\n3"},
    {"exit with value", "function F(x: Integer): Integer; begin if x > 0 then Exit(x * 2); Result := -1 end; begin Print(F(4)); Print(F(0)) end.", "8\n-1"},
};

const ScriptCase kExceptions[] = {
    {"finally runs on exit", "procedure P; begin try Print('in'); exit; finally Print('fin') end; Print('no') end; begin P end.", "in\nfin"},
    {"finally runs on break", "var i: Integer; begin for i := 1 to 3 do try if i = 2 then break; Print(i) finally Print('f') end end.", "1\nf\nf"},
    {"finally runs on continue", "var i: Integer; begin for i := 1 to 2 do try continue; Print('no') finally Print(i) end end.", "1\n2"},
    {"finally runs on error", "begin try try raise Exception.Create('boom') finally Print('fin') end except Print(ExceptionMessage) end end.", "fin\nboom"},
    {"except catches run-time errors", "var i: Integer; begin i := 0; try Print(1 div i) except Print('caught: ' + ExceptionMessage) end; Print('after') end.", "caught: Division by zero\nafter"},
    {"native error caught", "begin try StrToInt('x1') except Print(ExceptionMessage) end end.", "'x1' is not a valid integer value"},
    {"native error class", "begin try StrToInt('x1') except on E: EConvertError do Print(E.ClassName + ': ' + E.Message) end end.", "EConvertError: 'x1' is not a valid integer value"},
    {"on E: class handler", "begin try raise EConvertError.Create('bad') except on E: EConvertError do Print('conv ' + E.Message); on E: Exception do Print('other') end end.", "conv bad"},
    {"handler falls to base class", "begin try raise Exception.Create('x') except on E: EConvertError do Print('conv'); on E: Exception do Print('base ' + E.Message) end end.", "base x"},
    {"unmatched handler re-raises", "begin try raise Exception.Create('x') except on E: EConvertError do Print('conv') end end.", "runtime error (line 1): x"},
    {"re-raise", "begin try try raise Exception.Create('inner') except Print('log'); raise end except Print('outer ' + ExceptionMessage) end end.", "log\nouter inner"},
    {"RaiseException", "begin try RaiseException(erCustomError, 'custom') except Print(ExceptionMessage) end end.", "custom"},
    {"uncaught error names its line", "begin\n  Print(1);\n  raise Exception.Create('stop');\n  Print(2)\nend.", "1\nruntime error (line 3): stop"},
    {"raise a text", "begin raise 'plain' end.", "runtime error (line 1): plain"},
};

// Routines and calls: parameter modes, recursion with its depth limit, defaults and fresh locals.
// Value parameters narrow to their declared type: 300 as Byte gives 44 and 128 as ShortInt gives
// -128. A Byte Result of -1 gives 255, and G(4294967297) as Integer gives 1. In Two(T(1), T(2)),
// arguments are evaluated left to right, so 1 is printed before 2 and the result is -1. An error
// caught deep in a recursion must leave later calls, such as G(900), working.
const ScriptCase kRoutines[] = {
    {"var const out parameters", "procedure P(a: Integer; var b: Integer; const c: String; out d: String); begin a := a + 1; b := b + a; d := c + '!' end;\n"
                                 "var x, y: Integer; s: String; begin x := 1; y := 10; P(x, y, 'hi', s); Print(x); Print(y); Print(s) end.", "1\n12\nhi!"},
    {"const parameter is read-only", "procedure P(const a: Integer); begin a := 2 end; begin end.", "compile error: Constant parameters cannot be assigned"},
    {"var parameter needs a variable", "procedure P(var a: Integer); begin end; begin P(1 + 2) end.", "compile error: Variable required"},
    {"recursion", "function Fact(n: Integer): Int64; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end; begin Print(Fact(20)) end.", "2432902008176640000"},
    {"function name as result", "function F: Integer; begin F := 42 end; begin Print(F) end.", "42"},
    {"call without parentheses", "function Two: Integer; begin Result := 2 end; begin Print(Two + Two) end.", "4"},
    {"recursion limit is an error", "procedure R(n: Integer); begin R(n + 1) end; begin R(0) end.", "runtime error (line 1): Stack overflow: too deep recursion"},
    {"recursion limit caught by script", "procedure R(n: Integer); begin R(n + 1) end; begin try R(0) except Print('deep') end end.", "deep"},
    {"default parameter", "function F(a: Integer; b: Integer = 10): Integer; begin Result := a + b end; begin Print(F(1)); Print(F(1, 2)) end.", "11\n3"},
    {"too many arguments", "procedure P(a: Integer); begin end; begin P(1, 2) end.", "compile error: Too many parameters"},
    {"locals are fresh per call", "procedure P; var i: Integer; s: String; begin Print(i); Print('[' + s + ']'); i := 5; s := 'x' end; begin P; P end.", "0\n[]\n0\n[]"},
    {"record parameter is copied", "type R = record v: Integer; end; procedure P(r: R); begin r.v := 9 end; var x: R; begin x.v := 1; P(x); Print(x.v) end.", "1"},
    {"record assignment copies", "type R = record v: Integer; end; var a, b: R; begin a.v := 1; b := a; b.v := 2; Print(a.v); Print(b.v) end.", "1\n2"},
    {"value parameters take their declared width", "procedure P(b: Byte; s: ShortInt; c: Char; r: Real); begin Print(b); Print(s); Print(c); Print(r) end;\n"
                                                  "var i: Integer; begin i := 300; P(i, i - 172, 'z', i div 100) end.", "44\n-128\nz\n3"},
    {"frames after an error in a deep call", "function D(n: Integer): Integer; var t: Integer; begin Result := t; t := 7; if n > 0 then Result := D(n - 1) + Result;\n"
                                             " if n = 5 then raise Exception.Create('deep') end;\n"
                                             "function H(x: Real): Real; begin Result := x / 2 end;\n"
                                             "begin try D(6) except Print(ExceptionMessage) end; Print(D(3)); Print(H(3)) end.", "deep\n0\n1.5"},
    {"nested routines refused", "procedure A; procedure B; begin end; begin end; begin end.", "compile error: Nested routines"},
    {"errors caught deep in recursion leave the stack as it was",
     "function F(n: Integer): Integer; begin if n = 0 then raise Exception.Create('bottom'); Result := F(n - 1) + 1 end;\n"
     "function G(n: Integer): Integer; begin if n = 0 then Result := 0 else Result := G(n - 1) + 1 end;\n"
     "var i, k: Integer; begin for i := 1 to 100 do begin try F(50) except Inc(k) end; try try F(40) finally Inc(k) end except end end;\n"
     " Print(k); Print(G(900)) end.",
     "200\n900"},
    {"a function's Result in every shape",
     "function A(x: Integer): Integer; begin Result := x; if x > 5 then Result := Result * 2 end;\n"
     "function B(x: Integer): Integer; begin if x > 5 then Result := 1 end;\n"
     "function C(x: Integer): Integer; var t: Integer; begin if x < 3 then t := 10 else t := 20; Result := t + x end;\n"
     "function D(x: Integer): Integer; begin Result := 7; if x = 0 then Exit; Result := x end;\n"
     "function E(x: Integer): Byte; begin if x < 0 then Result := x else Result := x + 256 end;\n"
     "function G(x: Int64): Integer; begin Result := x end;\n"
     "function H(x: Integer): Boolean; begin if x = 1 then H := True else H := False end;\n"
     "begin Print(A(3)); Print(A(6)); Print(B(1)); Print(B(9)); Print(C(1)); Print(C(5)); Print(D(0)); Print(D(4));\n"
     " Print(E(-1)); Print(E(1)); Print(G(4294967297)); Print(H(1)); Print(H(2)) end.",
     "3\n12\n0\n1\n11\n25\n7\n4\n255\n1\n1\nTrue\nFalse"},
    {"arguments of calls in every shape",
     "function S3(a: Integer; b: Real; c: Byte): Real; begin Result := a + b + c end;\n"
     "function S4(a, b, c, d: Integer): Integer; begin Result := a * 1000 + b * 100 + c * 10 + d end;\n"
     "function W(b: Byte): Integer; begin Result := b end;\n"
     "function N(i: Integer): Integer; begin Result := i end;\n"
     "function T(x: Integer): Integer; begin Print(x); Result := x end;\n"
     "function Two(a, b: Integer): Integer; begin Result := a - b end;\n"
     "procedure P; var x: Integer; big: Int64; begin x := 5; big := 4294967298; Print(S3(x, 0.5, x - 4)); Print(S4(x - 4, x - 3, x + 1, x));\n"
     " Print(W(x + 255)); Print(N(big)); Print(N(big + 1)); Print(Two(T(1), T(2))) end; begin P end.",
     "6.5\n1265\n4\n2\n3\n1\n2\n-1"},
    {"locals take their initial values on every call",
     "function F: Integer; var k: Integer = 5; begin Result := k; k := 9 end; begin Print(F); Print(F) end.", "5\n5"},
};

// A counting function proves that and/or stop at the first operand that decides.
const ScriptCase kShortCircuit[] = {
    {"and stops at False", "var n: Integer; function T(v: Boolean): Boolean; begin Inc(n); Result := v end;\n"
                           "begin n := 0; if T(False) and T(True) then Print('x'); Print(n) end.", "1"},
    {"or stops at True", "var n: Integer; function T(v: Boolean): Boolean; begin Inc(n); Result := v end;\n"
                         "begin n := 0; if T(True) or T(False) then Print('y'); Print(n) end.", "y\n1"},
    {"both evaluated when needed", "var n: Integer; function T(v: Boolean): Boolean; begin Inc(n); Result := v end;\n"
                                   "begin n := 0; if T(True) and T(False) then Print('x'); Print(n) end.", "2"},
    {"guards a nil object", "var l: TStringList; begin l := nil; if (l <> nil) and (l.Count > 0) then Print('x') else Print('safe') end.", "safe"},
};

// Type system: enumerations, subranges, sets, static and dynamic arrays, open arrays, records,
// Variants, array constants, casts and method pointers. A lone set member stands for the
// one-member set. Out-of-range array access fails at run time. An unassigned Variant acts as an
// empty text next to text and as 0 next to a number: 'a' + u + 'b' gives 'ab' and u + 1 gives 1. A
// procedure called through a variable must start with zeroed local arrays and records on every
// call.
const ScriptCase kTypes[] = {
    {"enumerations", "type TColor = (clRed, clGreen, clBlue); var c: TColor; begin c := clGreen; Print(Ord(c)); if c > clRed then Print('after'); c := Succ(c); Print(c = clBlue) end.", "1\nafter\nTrue"},
    {"enum loop and High", "type T = (a, b, c); var x: T; n: Integer; begin for x := Low(T) to High(T) do Inc(n); Print(n) end.", "3"},
    {"subrange", "type TDigit = 0..9; var d: TDigit; begin d := 7; Print(d); Print(High(TDigit)) end.", "7\n9"},
    {"sets", "type TDay = (Mo, Tu, We); TDays = set of TDay; var s: TDays; begin s := [Mo, We]; Print(Tu in s); Include(s, Tu); Print(Tu in s); Exclude(s, Mo); Print(Mo in s); Print(s = [Tu, We]) end.", "False\nTrue\nFalse\nTrue"},
    {"a member stands for the set of it alone",
     "type TDay = (Mo, Tu, We); TDays = set of TDay; var s: TDays; procedure P(d: TDays); begin Print(We in d) end;\n"
     "begin s := Tu; Print(Tu in s); s := s + We; Print(s = [Tu, We]); s := s - Tu; Print(s = We); P(We); Print(Mo in s);\n"
     " Print(We = s) end.",
     "True\nTrue\nTrue\nTrue\nFalse\nTrue"},
    {"a member of another set type is refused", "type A = (a1); B = (b1); var s: set of A; begin s := b1 end.", "compile error: Incompatible types"},
    {"char sets", "var c: Char; n: Integer; begin for c := 'a' to 'z' do if c in ['a', 'e', 'i'..'k'] then Inc(n); Print(n) end.", "5"},
    {"set operators", "var a, b: set of Byte; begin a := [1, 2, 3]; b := [2, 3, 4]; Print(2 in a * b); Print(1 in a - b); Print(4 in a + b); Print(1 in a * b) end.", "True\nTrue\nTrue\nFalse"},
    {"static arrays", "var a: array[1..3] of Integer; i: Integer; begin for i := 1 to 3 do a[i] := i * i; Print(a[1] + a[2] + a[3]); Print(Low(a)); Print(High(a)); Print(Length(a)) end.", "14\n1\n3\n3"},
    {"static array bounds", "var a: array[1..3] of Integer; i: Integer; begin i := 4; a[i] := 1 end.", "runtime error (line 1): Out of array range"},
    {"two-dimensional arrays", "var m: array[0..1, 0..2] of Integer; begin m[1, 2] := 5; m[0][1] := 3; Print(m[1][2] + m[0, 1]) end.", "8"},
    {"dynamic arrays", "var a: array of String; i: Integer; begin SetLength(a, 3); for i := 0 to High(a) do a[i] := IntToStr(i); SetLength(a, 4); Print(Length(a)); Print(a[2] + '[' + a[3] + ']') end.", "4\n2[]"},
    {"dynamic array bounds", "var a: array of Integer; begin SetLength(a, 2); a[2] := 1 end.", "runtime error (line 1): Out of array range"},
    {"open array parameter", "function Sum(const a: array of Integer): Integer; var i: Integer; begin Result := 0; for i := Low(a) to High(a) do Result := Result + a[i] end; begin Print(Sum([1, 2, 3])) end.", "6"},
    {"array of const", "function Count(const a: array of const): Integer; begin Result := Length(a) end; begin Print(Count([1, 'a', 2.5, True])) end.", "4"},
    {"records nested", "type P = record x, y: Integer; end; TL = record a, b: P; name: String; end; var l: TL; begin l.b.y := 4; l.name := 'n'; Print(l.b.y); Print(l.name) end.", "4\nn"},
    {"array of records", "type P = record x: Integer; end; var a: array of P; begin SetLength(a, 2); a[1].x := 7; Print(a[1].x + a[0].x) end.", "7"},
    {"variants", "var v: Variant; begin v := 1; v := v + 2; Print(v); v := 'a'; v := v + 'b'; Print(v); v := Null; Print(VarIsNull(v)); v := '12'; Print(v + 1) end.", "3\nab\nTrue\n13"},
    {"unassigned variant with a text", "var v, u: Variant; begin Print('a' + u + 'b'); v := u + 'c'; Print(v); Print(u + 1) end.", "ab\nc\n1"},
    {"variant to typed", "var v: Variant; i: Integer; s: String; begin v := '42'; i := v; Print(i + 1); v := 3; s := v; Print(s + '!') end.", "43\n3!"},
    {"variant conversion error", "var v: Variant; i: Integer; begin v := 'abc'; i := v end.", "runtime error (line 1): Could not convert variant of type (String) into type (Integer)"},
    {"array constants", "const Names: array[0..2] of String = ('a', 'b', 'c'); M: array[1..2, 1..2] of Integer = ((1, 2), (3, 4)); begin Print(Names[1] + Names[2]); Print(M[2, 1]) end.", "bc\n3"},
    {"array constant of wrong length", "const A: array[0..2] of Integer = (1, 2); begin end.", "compile error: ',' expected"},
    {"arrays are not Variants", "var a: array of Integer; v: Variant; begin v := a end.", "compile error: Incompatible types"},
    {"TDateTime is a real", "var d: TDateTime; begin d := 1.5; Print(d + 1) end.", "2.5"},
    {"typecasts", "type T = (a, b, c); begin Print(Integer('A')); Print(Char(66)); Print(Ord(T(2))); Print(Byte(300)) end.", "65\nB\n2\n44"},
    {"method pointer to script procedure", "type TProc = procedure(S: String) of object; var p: TProc; procedure Hello(S: String); begin Print('hi ' + S) end; begin p := Hello; p('you'); p := @Hello; p('again'); Print(Assigned(p)) end.", "hi you\nhi again\nTrue"},
    {"nil method pointer call", "type TProc = procedure of object; var p: TProc; begin p := nil; p end.", "runtime error (line 1): Call of an unassigned procedure variable"},
    {"a procedure called through a variable starts with fresh locals",
     "type TProc = procedure of object; TA = array[1..2] of Integer; TR = record v: Integer; end; var p: TProc;\n"
     "procedure Q; var a: TA; r: TR; begin Print(a[1] + r.v); a[1] := 7; r.v := 3 end; begin p := @Q; p; p; Q end.",
     "0\n0\n0"},
};

// `div` and `mod` by a constant run as a multiply: the same results as the
// operators for every divisor it is used for, over the whole 64-bit range.
TEST(Language, ConstantDivisorsGiveTheOperatorsResults)
{
    // Fixed divisors cover small primes, powers of two, values near the 64-bit limits and
    // negatives. ConstDivisor::usable decides which of them are actually tested.
    std::vector<int64_t> divisors = {2, 3, 5, 7, 10, 641, 65536, 100003, 3037000499LL, (int64_t(1) << 62) + 1,
                                     INT64_MAX, INT64_MIN + 1, -2, -3, -7, -1000, -(int64_t(1) << 40)};
    // Fixed dividends include the 32- and 64-bit extremes and their neighbours, where a
    // multiply-based quotient is most likely to differ from the operator's.
    std::vector<int64_t> dividends = {0, 1, -1, 2, -2, 6, -6, 7, -7, INT32_MAX, INT32_MIN, INT64_MAX, INT64_MIN,
                                      INT64_MAX - 1, INT64_MIN + 1};
    // A fixed seed makes the random values the same on every run, so a failure reproduces with the
    // same n and d.
    std::mt19937_64 random(41);
    // Shifting a random 64-bit value right by 0 to 62 bits spreads divisors over every magnitude,
    // from about ±2^63 down to the range -2..1. Since C++17 the left operand of >> is evaluated
    // first, so the two random() calls happen in a fixed order.
    for (int i = 0; i < 200; ++i) divisors.push_back(int64_t(random()) >> (random() % 63));
    // Dividends may be shifted by up to 63 bits, so they also include 0 and -1 besides every
    // magnitude between.
    for (int i = 0; i < 2000; ++i) dividends.push_back(int64_t(random()) >> (random() % 64));
    // Each usable divisor is checked against every dividend, about 200 × 2000 pairs, so ASSERT
    // stops at the first mismatch rather than flooding the log.
    for (const int64_t d : divisors) {
        // Divisors that ConstDivisor rejects are skipped rather than compared, since the test only
        // claims equality where the multiply is used.
        if (!ConstDivisor::usable(d)) continue;
        const ConstDivisor cd(d);
        for (const int64_t n : dividends) {
            // Built-in / on int64_t truncates toward zero, the same rule the script's div follows
            // in the Arithmetic table.
            ASSERT_EQ(cd.quot(n), n / d) << n << " div " << d;
            // The built-in % gives a remainder with the dividend's sign, matching the script's
            // mod.
            ASSERT_EQ(cd.rem(n), n % d) << n << " mod " << d;
        }
    }
}

// Deep nesting must be a compile error, never a crashed stack.
TEST(Language, NestingLimits)
{
    // 5000 opening parentheses around one literal; the parser must refuse the depth with "Nesting
    // too deep" rather than recursing through all of it.
    QString deepParens = QStringLiteral("begin Print(") + QString(5000, u'(') + QStringLiteral("1") + QString(5000, u')') + QStringLiteral(") end.");
    EXPECT_TRUE(runScript(deepParens).startsWith(QLatin1String("compile error: Nesting too deep")));
    // 20000 chained "+ x" terms are flat rather than nested, yet must still be refused as
    // "Expression too complex".
    QString longChain = QStringLiteral("var x: Integer; begin x := 1") + QStringLiteral(" + x").repeated(20000) + QStringLiteral("; end.");
    EXPECT_TRUE(runScript(longChain).startsWith(QLatin1String("compile error: Expression too complex")));
    // 20000 chained "as TObject" casts form a long postfix chain and must fail with the same
    // message as the long sum.
    QString longCasts = QStringLiteral("var o: TObject; begin o := nil; o := o") + QStringLiteral(" as TObject").repeated(20000) + QStringLiteral(" end.");
    EXPECT_TRUE(runScript(longCasts).startsWith(QLatin1String("compile error: Expression too complex")));
    // 3000 nested begin/end blocks test statement nesting separately from expression nesting.
    QString deepBlocks = QStringLiteral("begin ") + QStringLiteral("begin ").repeated(3000) + QStringLiteral("end; ").repeated(3000) + QStringLiteral("end.");
    EXPECT_TRUE(runScript(deepBlocks).startsWith(QLatin1String("compile error: Nesting too deep")));
    // 3000 nested if statements, each the then-branch of the one before, must be refused by the
    // same depth limit as nested blocks.
    QString deepIfs = QStringLiteral("begin ") + QStringLiteral("if True then ").repeated(3000) + QStringLiteral("Print(1) end.");
    EXPECT_TRUE(runScript(deepIfs).startsWith(QLatin1String("compile error: Nesting too deep")));
}

// Inputs the fuzzer once crashed the compiler with: each is a broken
// script and must end in compile errors.
TEST(Language, FuzzFindingsStayFixed)
{
    // The folder path is joined at compile time from the BORVIK_SCRIPT_TEST_DIR macro and a
    // literal by string-literal concatenation.
    QDir dir(QStringLiteral(BORVIK_SCRIPT_TEST_DIR "/fuzz/regressions"));
    // Only regular files ending in .pas are taken; each one is run as a whole script.
    const QStringList files = dir.entryList({QStringLiteral("*.pas")}, QDir::Files);
    // Fails if the folder is missing or empty, so the loop below cannot pass by running nothing.
    ASSERT_FALSE(files.isEmpty());
    for (const QString &name : files) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // The file bytes are read as UTF-8, the same way the table cases turn their source into a
        // QString.
        const QString text = runScript(QString::fromUtf8(f.readAll()));
        // Every file must end in a compile error; a run-time error or normal output also fails,
        // and the file name is printed with the output.
        EXPECT_TRUE(text.startsWith(QLatin1String("compile error: "))) << name.toStdString() << ": " << text.toStdString();
    }
}

TEST(Language, CompileMessagesCarryPosition)
{
    // Environment::standard() is used here; the two tests below use testEnvironment instead.
    CompileResult r = compile(QStringLiteral("begin\n  x := 1;\nend."), Environment::standard(), QStringLiteral("t"));
    ASSERT_FALSE(r.ok());
    // One unknown identifier must give exactly one message, not one per use.
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].line, 2);
    EXPECT_EQ(r.messages[0].col, 3);
    EXPECT_EQ(r.messages[0].kind, CompileMessage::Error);
    // toString formats a message as "[Kind] (line:col): text".
    EXPECT_EQ(r.messages[0].toString().toStdString(), "[Error] (2:3): Unknown identifier 'x'");
}

// A broken script lists every fault with its line, once: each case is a
// script and the (line, message) list it must give.
struct ErrorsCase {
    // Case label printed with any failure.
    const char *name;
    // Script text, usually multi-line, so that the expected line numbers differ.
    const char *source;
    // Expected errors in the order they must be reported, each as its line and its exact message
    // text.
    std::vector<std::pair<int, const char *>> errors;
};

// Checks that the compiler recovers after each fault and keeps checking the rest, and that one
// mistake produces one message, not a chain of consequences.
TEST(Language, EveryErrorListedOnce)
{
    // Each row pairs a broken script with every error it must give. The unknown-type rows expect
    // nothing for later uses of that variable or routine, and "unknown routine" expects Bar in its
    // argument list to be reported too.
    const ErrorsCase cases[] = {
        {"syntax errors in two routines",
         "procedure A;\nbegin\n  Print(1)\n  Print(2);\nend;\nprocedure B;\nvar i: Integer;\nbegin\n  i := (1 + ;\nend;\n"
         "begin\n  A;\n  B;\nend.",
         {{4, "';' expected but 'Print' found"}, {9, "Expression expected but ';' found"}}},
        {"unknown identifier and a type error",
         "var i: Integer;\nbegin\n  i := Foo;\n  i := 'text';\nend.",
         {{3, "Unknown identifier 'Foo'"}, {4, "Incompatible types: 'Integer' and 'String'"}}},
        {"error inside a nested block, then one after it",
         "var i: Integer;\nbegin\n  for i := 1 to 3 do\n  begin\n    if i > 1 then\n    begin\n      Print(i +);\n"
         "    end;\n  end;\n  Print(Bar);\nend.",
         {{7, "Expression expected but ')' found"}, {10, "Unknown identifier 'Bar'"}}},
        {"unterminated string, the next line still checked",
         "begin\n  Print('abc);\n  Print(Nope);\nend.",
         {{2, "Unterminated string"}, {3, "Unknown identifier 'Nope'"}}},
        {"stray character, the next line still checked",
         "begin\n  Print(1 ? 2);\n  Print(X);\nend.",
         {{2, "Unexpected character '?'"}, {3, "Unknown identifier 'X'"}}},
        {"missing end.", "begin\n  Print(1);\n", {{3, "'end' expected but end of text found"}}},
        {"wrong parameter count, no value, wrong type",
         "procedure P(a: Integer); begin end;\nvar s: String;\nbegin\n  P(1, 2);\n  s := P(1) + 'a';\n  s := 1;\nend.",
         {{4, "Too many parameters"}, {5, "Expression has no value"}, {6, "Incompatible types: 'String' and 'Integer'"}}},
        // One mistake, one message: its consequences are not listed.
        {"variable of an unknown type used later",
         "var x: TNothing;\nbegin\n  x := 1;\n  Print(x + 2);\nend.", {{1, "Unknown type 'TNothing'"}}},
        {"unknown name used twice in a routine",
         "var i: Integer;\nbegin\n  i := Length(Foo) + 1 * 2;\n  Print(Foo + i);\nend.", {{3, "Unknown identifier 'Foo'"}}},
        {"routine with a broken heading called later",
         "procedure P(a: TNothing);\nbegin\nend;\nbegin\n  P(1);\n  Print(Q);\nend.",
         {{1, "Unknown type 'TNothing'"}, {6, "Unknown identifier 'Q'"}}},
        {"broken routine body, main block still checked",
         "procedure A;\nvar k: Integer\nbegin\n  k := 1;\nend;\nbegin\n  Print(Zz);\nend.",
         {{3, "';' expected but 'begin' found"}, {7, "Unknown identifier 'Zz'"}}},
        {"unknown name in a condition, the block under it still checked",
         "var i: Integer;\nbegin\n  if Foo > 1 then\n  begin\n    i := 'xy';\n  end;\n  while Foo do Print(i + True);\nend.",
         {{3, "Unknown identifier 'Foo'"}, {5, "Incompatible types: 'Integer' and 'String'"},
          {7, "Operator not applicable to 'Integer' and 'Boolean'"}}},
        {"type errors in a condition and an assignment, the block under them still checked",
         "var i: Integer; s: String;\nbegin\n  if i = 'ab' then\n  begin\n    s := i + 1;\n    i := s + 1 + Zz;\n  end;\nend.",
         {{3, "Operator not applicable to 'Integer' and 'String'"}, {5, "Incompatible types: 'String' and 'Integer'"},
          {6, "Operator not applicable to 'String' and 'Integer'"}, {6, "Unknown identifier 'Zz'"}}},
        {"unknown routine, its arguments still checked",
         "begin\n  UnknownProc(1, Bar);\n  UnknownProc(2).Field := 3;\nend.",
         {{2, "Unknown identifier 'UnknownProc'"}, {2, "Unknown identifier 'Bar'"}}},
        {"unterminated comment ends the text", "begin\n  Print(Y);\n  { note\nend.",
         {{2, "Unknown identifier 'Y'"}, {3, "Unterminated comment"}}},
    };
    // Each case compiles on its own; EXPECT is used so that every case is reported even after one
    // fails.
    for (const ErrorsCase &c : cases) {
        QStringList out;
        // testEnvironment is given the address of a fresh list for each case.
        const CompileResult r = compile(QString::fromUtf8(c.source), testEnvironment(&out), QStringLiteral("t"));
        EXPECT_FALSE(r.ok()) << c.name;
        // Both sides become vectors of (line, std::string), so operator== checks count, order,
        // lines and texts at once, and gtest prints both lists when they differ.
        std::vector<std::pair<int, std::string>> got, want;
        // r.errors() gives the error messages taken from the result.
        for (const CompileMessage &m : r.errors()) got.push_back({m.line, m.text.toStdString()});
        // The const char* texts are copied into std::string, so the comparison is by content
        // rather than by pointer.
        for (const auto &[line, text] : c.errors) want.push_back({line, text});
        EXPECT_EQ(got, want) << c.name;
    }
}

// The list stops at 100 messages, however broken the text.
TEST(Language, ErrorListIsCapped)
{
    // 500 lines, each naming a different unknown identifier, so each gives its own error and none
    // is merged as a repeat of another.
    QString src = QStringLiteral("begin\n");
    for (int i = 0; i < 500; ++i) src += QStringLiteral("  Print(Unknown%1);\n").arg(i);
    src += QStringLiteral("end.");
    QStringList out;
    const CompileResult r = compile(src, testEnvironment(&out), QStringLiteral("t"));
    EXPECT_FALSE(r.ok());
    // ASSERT stops here if the count is wrong, so the front() and back() calls below always have
    // 100 items to read.
    ASSERT_EQ(r.errors().size(), 100u);
    EXPECT_EQ(r.errors().front().line, 2);
    EXPECT_EQ(r.errors().back().line, 101);
}

} // namespace

// Defines one gtest per table, named Language.<Suite>, which runs check on each row; EXPECT inside
// check lets every row of a table be reported in one run.
#define SCRIPT_TABLE(Suite, table)            \
    TEST(Language, Suite)                     \
    {                                         \
        for (const auto &c : table) check(c); \
    }

// Each table gets its own test, so failures are grouped by area and one area can be run alone with
// a gtest filter.
SCRIPT_TABLE(ProgramShapes, kShapes)
SCRIPT_TABLE(Lexical, kLexical)
SCRIPT_TABLE(Arithmetic, kArithmetic)
SCRIPT_TABLE(Strings, kStrings)
SCRIPT_TABLE(Statements, kStatements)
SCRIPT_TABLE(Exceptions, kExceptions)
SCRIPT_TABLE(Routines, kRoutines)
SCRIPT_TABLE(ShortCircuit, kShortCircuit)
SCRIPT_TABLE(Types, kTypes)
