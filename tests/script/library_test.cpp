// The built-in routine library and the standard classes, one table per
// routine family.

#include "ScriptRunner.h"

#include "script/StdClasses.h"
#include "script/StdLib.h"
#include "support/NamedPipe.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace borvik::script;
using namespace borvik::script::test;

namespace {

void check(const ScriptCase &c)
{
    EXPECT_EQ(runScript(QString::fromUtf8(c.source)).toStdString(), std::string(c.expected)) << c.name;
}

// Each row: Format arguments as script text, expected result.
struct FormatRow { const char *call; const char *expected; };
const FormatRow kFormat[] = {
    {"'%d items', [5]", "5 items"},
    {"'%5d|%-5d|', [42, 42]", "   42|42   |"},
    {"'%.4d', [7]", "0007"},
    {"'%d', [-12]", "-12"},
    {"'%s and %s', ['a', 'b']", "a and b"},
    {"'%.2s', ['abcdef']", "ab"},
    {"'%8.3f', [3.14159]", "   3.142"},
    {"'%f', [2.5]", "2.50"},
    {"'%.0f', [2.5]", "3"},
    {"'%e', [1234.5]", "1.23450000000000E+003"},
    {"'%g', [0.5]", "0.5"},
    {"'%g', [1e20]", "1E20"},
    {"'%n', [1234567.891]", "1 234 567.89"},
    {"'%x', [255]", "FF"},
    {"'%.4x', [255]", "00FF"},
    {"'100%%', []", "100%"},
    {"'%1:s %0:s', ['a', 'b']", "b a"},
    {"'%*d', [4, 7]", "   7"},
    {"'%s', [12]", "12"},
    {"'%d', ['x']", "error: Format '%d' invalid or incompatible with argument"},
    {"'%d %d', [1]", "error: Format '%d %d' invalid or incompatible with argument"},
    {"'%q', [1]", "error: Format '%q' invalid or incompatible with argument"},
};

TEST(Library, Format)
{
    for (const auto &row : kFormat) {
        QString src = QStringLiteral("begin try Print(Format(%1)) except Print('error: ' + ExceptionMessage) end end.").arg(QString::fromUtf8(row.call));
        EXPECT_EQ(runScript(src).toStdString(), std::string(row.expected)) << row.call;
    }
}

struct DateRow { const char *fmt; const char *expected; };
// 5.3.2024 14:07:09.045 (a Tuesday)
const DateRow kFormatDateTime[] = {
    {"d.m.yyyy", "5.3.2024"},
    {"dd.mm.yy", "05.03.24"},
    {"yyyy-mm-dd hh:nn:ss", "2024-03-05 14:07:09"},
    {"h:n:s.zzz", "14:7:9.045"},
    {"hh:mm", "14:07"},
    {"ddd dddd", "Tue Tuesday"},
    {"mmm mmmm", "Mar March"},
    {"h am/pm", "2 pm"},
    {"dd/mm/yyyy", "05.03.2024"},
    {"'day' d", "day 5"},
    {"\"at\" hh", "at 14"},
    {"c", "5.3.2024 14:07:09"},
    {"ddddd", "5.3.2024"},
    {"t", "14:07"},
    {"tt", "14:07:09"},
};

TEST(Library, FormatFloat)
{
    const struct { const char *fmt; double v; const char *expected; } rows[] = {
        {"0.00", 3.14159, "3.14"}, {"#,##0.00", 1234567.5, "1 234 567.50"}, {"0.##", 2.5, "2.5"},
        {"000", 7, "007"}, {"#.#", 0.25, ".3"}, {"0", -2.5, "-3"}, {"0.00;(0.00)", -1.5, "(1.50)"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(stdlib::formatFloat(QString::fromLatin1(r.fmt), r.v).toStdString(), std::string(r.expected)) << r.fmt;
}

TEST(Library, FormatDateTime)
{
    const double dt = stdlib::encodeDate(2024, 3, 5) + stdlib::encodeTime(14, 7, 9, 45);
    for (const auto &row : kFormatDateTime)
        EXPECT_EQ(stdlib::formatDateTime(QString::fromUtf8(row.fmt), dt).toStdString(), std::string(row.expected)) << row.fmt;
    // through a script as well
    EXPECT_EQ(runScript(QStringLiteral("begin Print(FormatDateTime('dd.mm.yyyy hh:nn', EncodeDate(2001, 2, 3) + EncodeTime(4, 5, 0, 0))) end.")).toStdString(),
              "03.02.2001 04:05");
}

struct IntRow { const char *text; const char *expected; };
const IntRow kStrToInt[] = {
    {"42", "42"}, {"-42", "-42"}, {"+7", "7"}, {" 12", "12"}, {"$FF", "255"}, {"0x1F", "31"},
    {"2147483647", "2147483647"}, {"-2147483648", "-2147483648"},
    {"2147483648", "error"}, {"12 ", "error"}, {"", "error"}, {"1.5", "error"}, {"abc", "error"}, {"-", "error"},
    {"$FFFFFFFF", "-1"}, {"99999999999999999999", "error"},
};

TEST(Library, StrToInt)
{
    for (const auto &row : kStrToInt) {
        QString src = QStringLiteral("begin try Print(StrToInt('%1')) except Print('error') end; Print(StrToIntDef('%1', -99)) end.").arg(QString::fromUtf8(row.text));
        QString want = QString::fromUtf8(row.expected);
        want += QLatin1Char('\n') + (want == QLatin1String("error") ? QStringLiteral("-99") : want);
        EXPECT_EQ(runScript(src).toStdString(), want.toStdString()) << "'" << row.text << "'";
    }
}

const ScriptCase kDates[] = {
    {"EncodeDate day numbers", "begin Print(EncodeDate(1899, 12, 30)); Print(EncodeDate(1900, 1, 1)); Print(EncodeDate(2024, 2, 29)) end.", "0\n2\n45351"},
    {"EncodeDate invalid", "begin try EncodeDate(2023, 2, 29) except Print(ExceptionMessage) end end.", "Invalid argument to date encode"},
    {"TryEncodeDate", "var d: TDateTime; begin Print(TryEncodeDate(2023, 2, 29, d)); Print(TryEncodeDate(2023, 3, 1, d)); Print(d) end.", "False\nTrue\n44986"},
    {"DecodeDate", "var y, m, d: Word; begin DecodeDate(45351.75, y, m, d); Print(y); Print(m); Print(d) end.", "2024\n2\n29"},
    {"EncodeTime and DecodeTime", "var h, n, s, ms: Word; begin DecodeTime(EncodeTime(23, 59, 58, 999), h, n, s, ms); Print(h); Print(n); Print(s); Print(ms); Print(EncodeTime(12, 0, 0, 0)) end.", "23\n59\n58\n999\n0.5"},
    {"DayOfWeek", "begin Print(DayOfWeek(EncodeDate(2024, 3, 3))); Print(DayOfWeek(EncodeDate(2024, 3, 9))); Print(DayOfWeek(0)) end.", "1\n7\n7"},
    {"IncDay IncMinute IncMonth", "var d: TDateTime; begin d := EncodeDate(2024, 1, 31); Print(DateToStr(IncDay(d, 1))); Print(DateToStr(IncMonth(d, 1))); Print(FormatDateTime('hh:nn', IncMinute(d, 90))) end.", "1.2.2024\n29.2.2024\n01:30"},
    {"DateToStr and StrToDate", "begin Print(DateToStr(EncodeDate(2024, 3, 5))); Print(StrToDate('5.3.2024') = EncodeDate(2024, 3, 5)); Print(StrToDate('05.03.24') = EncodeDate(2024, 3, 5)) end.", "5.3.2024\nTrue\nTrue"},
    {"StrToDate invalid", "begin try StrToDate('31.2.2024') except Print(ExceptionMessage) end end.", "'31.2.2024' is not a valid date"},
    {"StrToTime", "begin Print(StrToTime('12:00') = 0.5); Print(FormatDateTime('hh:nn:ss', StrToTime('1:02:03'))); try StrToTime('25:00') except Print('bad') end end.", "True\n01:02:03\nbad"},
    {"Unix time", "begin Print(DateTimeToUnix(EncodeDate(1970, 1, 2))); Print(DateToStr(UnixToDateTime(86400 * 365))) end.", "86400\n1.1.1971"},
    {"Now is today", "begin Print(Trunc(Now) = Trunc(Date)); Print((Time >= 0) and (Time < 1)) end.", "True\nTrue"},
};

const ScriptCase kStrings[] = {
    {"case and trimming", "begin Print(UpperCase('aBč')); Print(LowerCase('AbČ')); Print('[' + Trim('  x  ') + ']'); Print('[' + TrimLeft('  x ') + ']'); Print('[' + TrimRight(' x  ') + ']') end.", "ABČ\nabč\n[x]\n[x ]\n[ x]"},
    {"number texts", "begin Print(IntToStr(-5)); Print(FloatToStr(2.5)); Print(FloatToStr(1/3)); Print(StrToFloat('1.25') * 2); Print(IntToHex(255, 4)); Print(IntToHex(-1, 8)) end.", "-5\n2.5\n0.333333333333333\n2.5\n00FF\nFFFFFFFF"},
    {"StrToFloat errors", "begin Print(StrToFloatDef('x', 1.5)); try StrToFloat('1,5') except Print(ExceptionMessage) end end.", "1.5\n'1,5' is not a valid floating point value"},
    {"QuotedStr StringReplace", "begin Print(QuotedStr('it''s')); Print(StringReplace('aXbXc', 'X', '-', [rfReplaceAll])); Print(StringReplace('aXbxc', 'x', '-', [rfReplaceAll, rfIgnoreCase])); Print(StringReplace('aXbX', 'X', '-', [])) end.", "'it''s'\na-b-c\na-b-c\na-bX"},
    {"comparisons", "begin Print(CompareText('abc', 'ABC')); Print(CompareText('a', 'b') < 0); Print(SameText('Ab', 'aB')); Print(CompareStr('a', 'A') > 0) end.", "0\nTrue\nTrue\nTrue"},
    {"variant routines", "var v: Variant; begin Print(VarIsNull(Null)); Print(VarToStr(Null) = ''); v := 2.5; Print(VarToStr(v)); Print(VarIsEmpty(v)) end.", "True\nTrue\n2.5\nFalse"},
    {"math", "begin Print(Power(2, 10)); Print(Max(3, 9)); Print(Min(3, 9)); Print(Floor(-1.5)); Print(Ceil(1.2)); Print(Random(1)) end.", "1024\n9\n3\n-2\n2\n0"},
};

const ScriptCase kExceptions[] = {
    {"no exception", "begin Print(ExceptionType = erNoError); Print('[' + ExceptionParam + ']') end.", "True\n[]"},
    {"a script's own", "begin try RaiseException(erCustomError, 'vlastná') except Print(ExceptionType = erCustomError); Print(ExceptionParam); Print(ExceptionToString(ExceptionType, ExceptionParam)) end end.", "True\nvlastná\nvlastná"},
    {"raised object", "begin try raise Exception.Create('boom') except Print(ExceptionToString(ExceptionType, ExceptionParam)) end end.", "boom"},
    {"division by zero", "var i: Integer; begin i := 0; try Print(1 div i) except Print(ExceptionType = erDivideByZero); Print(ExceptionToString(ExceptionType, ExceptionParam)) end end.", "True\nDivision by zero"},
    {"a failed conversion", "begin try StrToInt('x') except Print(ExceptionType = erException); Print(ExceptionToString(ExceptionType, ExceptionParam)) end end.", "True\nException: 'x' is not a valid integer value"},
    {"nil object", "var l: TStringList; begin try l.Add('a') except Print(ExceptionType = erNullPointerException) end end.", "True"},
    {"kind given to RaiseException", "begin try RaiseException(erOutOfRange, 'idx') except Print(ExceptionType = erOutOfRange); Print(ExceptionToString(erOutOfRange, '')) end end.", "True\nOut Of Range"},
};

const ScriptCase kClasses[] = {
    {"TStringList basics", "var l: TStringList; begin l := TStringList.Create; try l.Add('b'); l.Add('a'); Print(l.Count); Print(l[0]); Print(l.Strings[1]); Print(l.IndexOf('A')); l.Delete(0); Print(l.Text = 'a'#13#10) finally l.Free end end.", "2\nb\na\n1\nTrue"},
    {"sorting", "var l: TStringList; begin l := TStringList.Create; l.Add('pear'); l.Add('Apple'); l.Add('banana'); l.Sort; Print(l.CommaText); l.Sorted := True; l.Add('cherry'); Print(l.CommaText); Print(l.IndexOf('BANANA')); l.Free end.", "Apple,banana,pear\nApple,banana,cherry,pear\n1"},
    {"sorting keeps equal keys in their order",
     "var l: TStringList; begin l := TStringList.Create; l.CommaText := 'b,B,a,ä,A,aa'; l.Sort; Print(l.CommaText);\n"
     " l.CaseSensitive := True; l.CommaText := 'b,B,a,A,aa'; l.Sort; Print(l.CommaText); l.Free end.",
     "a,A,aa,b,B,ä\nA,B,a,aa,b"},
    {"sorted ignores duplicates", "var l: TStringList; begin l := TStringList.Create; l.Sorted := True; l.Add('x'); l.Add('x'); Print(l.Count); l.Free end.", "1"},
    {"CommaText and quoting", "var l: TStringList; begin l := TStringList.Create; l.CommaText := 'a,\"b c\",d'; Print(l.Count); Print(l[1]); l.Add('e f'); Print(l.CommaText); l.Free end.", "3\nb c\na,\"b c\",d,\"e f\""},
    {"DelimitedText", "var l: TStringList; begin l := TStringList.Create; l.Delimiter := ';'; l.StrictDelimiter := True; l.DelimitedText := 'a b;c'; Print(l.Count); Print(l[0]); l.Free end.", "2\na b"},
    {"Values and Names", "var l: TStringList; begin l := TStringList.Create; l.Add('k=v'); l.Values['x'] := '1'; Print(l.Values['K']); Print(l.Names[1]); Print(l.Count); l.Values['x'] := ''; Print(l.Count); l.Free end.", "v\nx\n2\n1"},
    {"Text splits lines", "var l: TStringList; begin l := TStringList.Create; l.Text := 'a'#13#10'b'#10'c'; Print(l.Count); Print(l[2]); l.Free end.", "3\nc"},
    {"index out of bounds", "var l: TStringList; begin l := TStringList.Create; try Print(l[0]) except Print(ExceptionMessage) end; l.Free end.", "List index out of bounds (0)"},
    {"freed object is an error", "var l: TStringList; begin l := TStringList.Create; l.Free; l.Add('x') end.", "runtime error (line 1): Object has been freed"},
    {"nil object is an error", "var l: TStringList; begin l.Add('x') end.", "runtime error (line 1): Access to a nil object"},
    {"ClassName is and as", "var o: TObject; l: TStrings; begin o := TStringList.Create; Print(o.ClassName); Print(o is TStrings); Print(o is TStream); l := o as TStrings; Print(l.Count); try Print((o as TStream).Size) except Print(ExceptionMessage) end; o.Free end.", "TStringList\nTrue\nFalse\n0\nInvalid class typecast"},
    {"plain TObject", "var o: TObject; begin o := TObject.Create; Print(o.ClassName); Print(o is TStrings); o.Free end.", "TObject\nFalse"},
    {"string stream", "var s: TStringStream; begin s := TStringStream.Create('hello'); Print(s.Size); Print(s.ReadString(2)); s.WriteString('XY'); Print(s.DataString); s.Free end.", "5\nhe\nheXYo"},
    {"stream buffers", "var m: TMemoryStream; s: String; n: Integer; begin m := TMemoryStream.Create; Print(m.Write('abcdef', 4)); m.WriteBuffer('xy', 2); Print(m.Size); m.Position := 1; s := '......'; n := m.Read(s, 3); Print(IntToStr(n) + ' ' + s); s := ''; Print(m.Read(s, 10)); Print(s); try m.ReadBuffer(s, 1) except Print(ExceptionMessage) end; m.Free end.", "4\n6\n3 bcd...\n2\nxy\nStream read error"},
    {"memory stream and lists", "var m: TMemoryStream; l, k: TStringList; begin m := TMemoryStream.Create; l := TStringList.Create; k := TStringList.Create; l.Add('a'); l.Add('b'); l.SaveToStream(m); m.Position := 0; k.LoadFromStream(m); Print(k.Count); Print(k[1]); m.Free; l.Free; k.Free end.", "2\nb"},
    {"missing file", "var l: TStringList; begin l := TStringList.Create; try l.LoadFromFile('/nonexistent/x.txt') except Print('cannot open') end; l.Free end.", "cannot open"},
};

TEST(Library, FilesRoundTrip)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.txt"));
    QString src = QStringLiteral("var l: TStringList; f: TFileStream; begin l := TStringList.Create; l.Add('žltý'); l.Add('kôň'); l.SaveToFile('%1'); l.Clear; l.LoadFromFile('%1'); Print(l.Count); Print(l[1]);"
                                 " f := TFileStream.Create('%1', fmOpenRead); Print(f.Size); f.Free; l.Free end.").arg(path);
    EXPECT_EQ(runScript(src).toStdString(), "2\nkôň\n15");
}

TEST(Library, ConfinedScriptsWriteOnlyInsideTheirFolders)
{
    QTemporaryDir home, elsewhere;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("data")));
    const QString data = home.filePath(QStringLiteral("data"));
    QFile logo(elsewhere.filePath(QStringLiteral("logo.txt")));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.write("logo");
    logo.close();
    // A link inside the folder that leads out of it.
    ASSERT_TRUE(QFile::link(elsewhere.path(), data + QStringLiteral("/out")));
    setConfinedWrites({{data}, [](const QString &path) { return QStringLiteral("refused: ") + path; }});

    QStringList out;
    auto env = testEnvironment(&out);
    auto run = [&](const QString &src, bool confined) {
        out.clear();
        CompileResult c = compile(src, env);
        EXPECT_TRUE(c.ok());
        Executor ex(c.unit);
        ex.setWritesConfined(confined);
        RunResult r = ex.runMain();
        if (!r.ok()) out << r.error.message;
        return out.join(u'\n');
    };
    const QString save = QStringLiteral("var l: TStringList; begin l := TStringList.Create; l.Add('x'); l.SaveToFile('%1'); l.Free; Print('saved') end.");
    const QString stream = QStringLiteral("var f: TFileStream; begin f := TFileStream.Create('%1', fmCreate); f.Free; Print('created') end.");
    const QString memory = QStringLiteral("var m: TMemoryStream; begin m := TMemoryStream.Create; m.SaveToFile('%1'); m.Free; Print('saved') end.");
    const struct {
        QString path;
        bool allowed;
    } cases[] = {
        {data + QStringLiteral("/report.txt"), true},
        {elsewhere.filePath(QStringLiteral("report.txt")), false},
        {data + QStringLiteral("/../report.txt"), false},
        {data + QStringLiteral("/out/report.txt"), false},
        {data + QStringLiteral("/missing/report.txt"), false},
    };
    for (const auto &c : cases) {
        for (const QString &src : {save, stream, memory}) {
            QFile::remove(c.path);
            const QString got = run(src.arg(c.path), true);
            EXPECT_EQ(got.startsWith(QLatin1String("refused: ")), !c.allowed) << c.path.toStdString() << ": " << got.toStdString();
            EXPECT_EQ(QFile::exists(c.path), c.allowed) << c.path.toStdString();
        }
    }
    // Reading stays open (a logo beside the template), and scripts that
    // are not confined (forms, actions) keep their rights.
    EXPECT_EQ(run(QStringLiteral("var l: TStringList; begin l := TStringList.Create; l.LoadFromFile('%1'); Print(l[0]); l.Free end.")
                      .arg(logo.fileName()),
                  true),
              QStringLiteral("logo"));
    EXPECT_EQ(run(save.arg(elsewhere.filePath(QStringLiteral("form.txt"))), false), QStringLiteral("saved"));
    setConfinedWrites({});
}

TEST(Library, ScriptsReadAndWriteRegularFilesOnly)
{
    // A named pipe nobody writes held a script (and the program) for good;
    // a folder is no file either. Each is refused with a script error.
    QTemporaryDir dir;
    const QString pipePath = dir.filePath(QStringLiteral("pipe"));
    const borvik::test::TNamedPipe pipe(pipePath);
    ASSERT_TRUE(pipe.Made());
    const QString folder = dir.path();
    QStringList out;
    auto env = testEnvironment(&out);
    const char *calls[] = {
        "var l: TStringList; begin l := TStringList.Create; l.LoadFromFile('%1'); end.",
        "var m: TMemoryStream; begin m := TMemoryStream.Create; m.LoadFromFile('%1'); end.",
        "var f: TFileStream; begin f := TFileStream.Create('%1', fmOpenRead); end.",
        "var f: TFileStream; begin f := TFileStream.Create('%1', fmOpenReadWrite); end.",
        "var l: TStringList; begin l := TStringList.Create; l.Add('x'); l.SaveToFile('%1'); end.",
        "var m: TMemoryStream; begin m := TMemoryStream.Create; m.SaveToFile('%1'); end.",
    };
    for (const char *call : calls) {
        for (const QString &path : {pipePath, folder}) {
            SCOPED_TRACE(std::string(call) + " " + path.toStdString());
            CompileResult c = compile(QString::fromLatin1(call).arg(path), env);
            ASSERT_TRUE(c.ok());
            Executor ex(c.unit);
            const RunResult r = ex.runMain();
            EXPECT_EQ(r.status, RunResult::Error);
            EXPECT_TRUE(r.error.message.startsWith(QStringLiteral("Cannot "))) << r.error.message.toStdString();
            EXPECT_TRUE(r.error.message.contains(path)) << r.error.message.toStdString();
        }
    }
    EXPECT_FALSE(pipe.Released());
}

} // namespace

TEST(Library, Dates) { for (const auto &c : kDates) check(c); }
TEST(Library, Strings) { for (const auto &c : kStrings) check(c); }
TEST(Library, Classes) { for (const auto &c : kClasses) check(c); }
TEST(Library, Exceptions) { for (const auto &c : kExceptions) check(c); }
