#include "script/Environment.h"
#include "script/Executor.h"
#include "script/Runtime.h"
#include "script/StdClasses.h"
#include "script/StdLib.h"
#include "script/Supervision.h"

#include <QRandomGenerator>
#include <cmath>

namespace borvik::script {

namespace {

std::vector<Value> arrayItems(const Value &v)
{
    if (!v.h) return {};
    return static_cast<ArrayObj *>(v.h.get())->items;
}

Value realValue(double d) { return Value::real(d); }

void checkFinite(double d)
{
    if (!std::isfinite(d)) throw NativeError(QStringLiteral("Invalid floating point operation"));
}

} // namespace

void registerStandardRoutines(Environment &env)
{
    namespace sl = stdlib;
    env.addDeclarations(QStringLiteral(
        "type TReplaceFlag = (rfReplaceAll, rfIgnoreCase); TReplaceFlags = set of TReplaceFlag;"
        "type TFloatFormat = (ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency);"
        "type TIFException = (erNoError, erCannotImport, erInvalidType, erInternalError, erInvalidHeader,"
        " erInvalidOpcode, erInvalidOpcodeParameter, erNoMainProc, erOutOfGlobalVarsRange, erOutOfProcRange,"
        " erOutOfRange, erOutOfStackRange, erTypeMismatch, erUnexpectedEof, erVersionError, erDivideByZero,"
        " erMathError, erCouldNotCallProc, erOutofRecordRange, erOutOfMemory, erException, erNullPointerException,"
        " erNullVariantError, erInterfaceNotSupported, erCustomError);"
        "const varEmpty = 0; varNull = 1; varSmallint = 2; varInteger = 3; varSingle = 4; varDouble = 5;"
        " varCurrency = 6; varDate = 7; varOleStr = 8; varBoolean = 11; varVariant = 12; varByte = 17;"
        " varInt64 = 20; varString = 256; varUString = 258;"
        " MinInt = -2147483648; Pi = 3.14159265358979324; HoursPerDay = 24; MinsPerDay = 1440;"
        " SecsPerDay = 86400; MSecsPerDay = 86400000;"));

    // A captureless lambda is registered as a plain function (no std::function).
    auto fn = [&](const char *decl, auto f) { env.addFunction(QString::fromLatin1(decl), std::move(f)); };

    // strings
    fn("function UpperCase(const S: String): String", [](NativeCall &c) { c.setResult(sl::caseMapped(c.strArg(0), true)); });
    fn("function LowerCase(const S: String): String", [](NativeCall &c) { c.setResult(sl::caseMapped(c.strArg(0), false)); });
    fn("function AnsiUpperCase(const S: String): String", [](NativeCall &c) { c.setResult(sl::caseMapped(c.strArg(0), true)); });
    fn("function AnsiLowerCase(const S: String): String", [](NativeCall &c) { c.setResult(sl::caseMapped(c.strArg(0), false)); });
    auto trimmer = [](int mode) {
        return [mode](NativeCall &c) {
            QString s = c.strArg(0);
            int a = 0, b = int(s.size());
            if (mode != 2) while (a < b && s[a].unicode() <= ' ') ++a;
            if (mode != 1) while (b > a && s[b - 1].unicode() <= ' ') --b;
            c.setResult(s.mid(a, b - a));
        };
    };
    fn("function Trim(const S: String): String", trimmer(0));
    fn("function TrimLeft(const S: String): String", trimmer(1));
    fn("function TrimRight(const S: String): String", trimmer(2));
    fn("function IntToStr(Value: Int64): String", [](NativeCall &c) { c.setResult(QString::number(c.intArg(0))); });
    fn("function StrToInt(const S: String): Integer", [](NativeCall &c) { c.setResult(sl::strToInt(c.strArg(0))); });
    fn("function StrToIntDef(const S: String; Default: Integer): Integer", [](NativeCall &c) {
        int64_t v;
        c.setResult(sl::tryStrToInt(c.strArg(0), v) ? v : c.intArg(1));
    });
    fn("function StrToInt64(const S: String): Int64", [](NativeCall &c) {
        int64_t v;
        if (!sl::tryStrToInt(c.strArg(0), v, true)) throw NativeError(QStringLiteral("'%1' is not a valid integer value").arg(c.strArg(0)), QStringLiteral("EConvertError"));
        c.setResult(v);
    });
    fn("function StrToInt64Def(const S: String; Default: Int64): Int64", [](NativeCall &c) {
        int64_t v;
        c.setResult(sl::tryStrToInt(c.strArg(0), v, true) ? v : c.intArg(1));
    });
    fn("function IntToHex(Value: Int64; Digits: Integer): String", [](NativeCall &c) { c.setResult(sl::intToHex(c.intArg(0), int(c.intArg(1)))); });
    fn("function FloatToStr(Value: Extended): String", [](NativeCall &c) { c.setResult(sl::floatToStr(c.realArg(0))); });
    fn("function StrToFloat(const S: String): Extended", [](NativeCall &c) { c.setResult(sl::strToFloat(c.strArg(0))); });
    fn("function StrToFloatDef(const S: String; const Default: Extended): Extended", [](NativeCall &c) {
        double d;
        c.setResult(sl::tryStrToFloat(c.strArg(0), d) ? d : c.realArg(1));
    });
    fn("function FormatFloat(const Format: String; Value: Extended): String", [](NativeCall &c) { c.setResult(sl::formatFloat(c.strArg(0), c.realArg(1))); });
    fn("function FloatToStrF(Value: Extended; Format: TFloatFormat; Precision, Digits: Integer): String", [](NativeCall &c) {
        c.setResult(sl::floatToStrF(c.realArg(0), int(c.intArg(1)), int(c.intArg(2)), int(c.intArg(3))));
    });
    fn("function CurrToStr(Value: Currency): String", [](NativeCall &c) { c.setResult(sl::floatToStrF(c.realArg(0), 0, 15, 0)); });
    fn("function Format(const Fmt: String; const Args: array of const): String", [](NativeCall &c) {
        c.setResult(sl::format(c.strArg(0), arrayItems(c.arg(1))));
    });
    fn("function QuotedStr(const S: String): String", [](NativeCall &c) {
        const QString s = c.strArg(0);
        reserveText(int64_t(s.size()) + s.count(u'\'') + 2);
        c.setResult(QLatin1Char('\'') + QString(s).replace(QLatin1String("'"), QLatin1String("''")) + QLatin1Char('\''));
    });
    fn("function StringReplace(const S, OldPattern, NewPattern: String; Flags: TReplaceFlags): String", [](NativeCall &c) {
        QString s = c.strArg(0), from = c.strArg(1), to = c.strArg(2);
        std::bitset<256> flags = c.arg(3).h ? static_cast<SetObj *>(c.arg(3).h.get())->bits : std::bitset<256>();
        const bool all = flags.test(0);
        const Qt::CaseSensitivity cs = flags.test(1) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        if (from.isEmpty()) { c.setResult(s); return; }
        c.setResult(sl::replaceText(s, from, to, all, cs));
    });
    fn("function CompareText(const S1, S2: String): Integer", [](NativeCall &c) { c.setResult(QString::compare(c.strArg(0), c.strArg(1), Qt::CaseInsensitive)); });
    fn("function CompareStr(const S1, S2: String): Integer", [](NativeCall &c) { c.setResult(QString::compare(c.strArg(0), c.strArg(1), Qt::CaseSensitive)); });
    fn("function AnsiCompareText(const S1, S2: String): Integer", [](NativeCall &c) { c.setResult(QString::compare(c.strArg(0), c.strArg(1), Qt::CaseInsensitive)); });
    fn("function AnsiCompareStr(const S1, S2: String): Integer", [](NativeCall &c) { c.setResult(QString::compare(c.strArg(0), c.strArg(1), Qt::CaseSensitive)); });
    fn("function SameText(const S1, S2: String): Boolean", [](NativeCall &c) { c.setResult(QString::compare(c.strArg(0), c.strArg(1), Qt::CaseInsensitive) == 0); });
    fn("function AnsiSameText(const S1, S2: String): Boolean", [](NativeCall &c) { c.setResult(QString::compare(c.strArg(0), c.strArg(1), Qt::CaseInsensitive) == 0); });
    fn("function AnsiPos(const Substr, S: String): Integer", [](NativeCall &c) {
        QString sub = c.strArg(0);
        c.setResult(sub.isEmpty() ? 0 : int(c.strArg(1).indexOf(sub)) + 1);
    });
    fn("function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): String", [](NativeCall &c) {
        bool b = c.boolArg(0);
        c.setResult(c.boolArg(1) ? (b ? QStringLiteral("True") : QStringLiteral("False")) : (b ? QStringLiteral("-1") : QStringLiteral("0")));
    });
    fn("function StrToBool(const S: String): Boolean", [](NativeCall &c) {
        QString s = c.strArg(0).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { c.setResult(true); return; }
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { c.setResult(false); return; }
        int64_t v;
        if (!sl::tryStrToInt(s, v)) throw NativeError(QStringLiteral("'%1' is not a valid boolean value").arg(c.strArg(0)), QStringLiteral("EConvertError"));
        c.setResult(v != 0);
    });
    fn("function DupeString(const S: String; Count: Integer): String", [](NativeCall &c) {
        int64_t n = c.intArg(1);
        QString s = c.strArg(0);
        if (n <= 0 || s.isEmpty()) { c.setResult(QString()); return; }
        reserveText(n > kMaxStringLength ? n : n * s.size());
        countScriptWork(stepsOfChars(qsizetype(n * s.size())));
        c.setResult(s.repeated(qsizetype(n)));
    });
    fn("function ReverseString(const S: String): String", [](NativeCall &c) {
        QString s = c.strArg(0);
        std::reverse(s.begin(), s.end());
        c.setResult(s);
    });

    // numbers
    fn("function Power(Base, Exponent: Extended): Extended", [](NativeCall &c) { double r = std::pow(c.realArg(0), c.realArg(1)); checkFinite(r); c.setResult(r); });
    fn("function Exp(X: Extended): Extended", [](NativeCall &c) { double r = std::exp(c.realArg(0)); checkFinite(r); c.setResult(r); });
    fn("function Ln(X: Extended): Extended", [](NativeCall &c) { double r = std::log(c.realArg(0)); checkFinite(r); c.setResult(r); });
    fn("function Sin(X: Extended): Extended", [](NativeCall &c) { c.setResult(std::sin(c.realArg(0))); });
    fn("function Cos(X: Extended): Extended", [](NativeCall &c) { c.setResult(std::cos(c.realArg(0))); });
    fn("function ArcTan(X: Extended): Extended", [](NativeCall &c) { c.setResult(std::atan(c.realArg(0))); });
    fn("function Ceil(X: Extended): Integer", [](NativeCall &c) {
        double d = std::ceil(c.realArg(0));
        if (!(std::fabs(d) < 2.2e9)) throw NativeError(QStringLiteral("Invalid floating point operation"));
        c.setResult(int64_t(d));
    });
    fn("function Floor(X: Extended): Integer", [](NativeCall &c) {
        double d = std::floor(c.realArg(0));
        if (!(std::fabs(d) < 2.2e9)) throw NativeError(QStringLiteral("Invalid floating point operation"));
        c.setResult(int64_t(d));
    });
    fn("function Max(A, B: Int64): Int64", [](NativeCall &c) { c.setResult(std::max(c.intArg(0), c.intArg(1))); });
    fn("function Min(A, B: Int64): Int64", [](NativeCall &c) { c.setResult(std::min(c.intArg(0), c.intArg(1))); });
    fn("function MaxFloat(A, B: Extended): Extended", [](NativeCall &c) { c.setResult(std::max(c.realArg(0), c.realArg(1))); });
    fn("function MinFloat(A, B: Extended): Extended", [](NativeCall &c) { c.setResult(std::min(c.realArg(0), c.realArg(1))); });
    fn("procedure Randomize", [](NativeCall &) {});

    // variants
    fn("function Null: Variant", [](NativeCall &c) { c.result = Value::null(); });
    fn("function Unassigned: Variant", [](NativeCall &c) { c.result = Value(); });
    fn("function VarIsNull(const V: Variant): Boolean", [](NativeCall &c) { c.setResult(c.arg(0).k == VK::Null); });
    fn("function VarIsEmpty(const V: Variant): Boolean", [](NativeCall &c) { c.setResult(c.arg(0).k == VK::Empty); });
    fn("function VarToStr(const V: Variant): String", [](NativeCall &c) {
        const Value &v = c.arg(0);
        switch (v.k) {
        case VK::Empty: case VK::Null: c.setResult(QString()); break;
        case VK::Real: c.setResult(sl::floatToStr(v.d)); break;
        default: c.setResult(convertValue(v, builtinTypes().String, 0).s);
        }
    });
    fn("function VarType(const V: Variant): Integer", [](NativeCall &c) {
        switch (c.arg(0).k) {
        case VK::Empty: c.setResult(0); break;
        case VK::Null: c.setResult(1); break;
        case VK::Int: c.setResult(c.arg(0).i >= INT32_MIN && c.arg(0).i <= INT32_MAX ? 3 : 20); break;
        case VK::Real: c.setResult(5); break;
        case VK::Bool: c.setResult(11); break;
        case VK::Str: case VK::Char: c.setResult(258); break;
        default: c.setResult(12); break;
        }
    });

    // exceptions
    fn("procedure RaiseException(Ex: TIFException; const Msg: String)", [](NativeCall &c) {
        throw NativeError(c.strArg(1), exceptionClassOf(c.intArg(0)));
    });
    fn("function ExceptionToString(Er: TIFException; const Param: String): String", [](NativeCall &c) {
        static const char *const texts[] = {
            "No Error", "Cannot Import", "Invalid Type", "Internal error", "Invalid Header", "Invalid Opcode",
            "Invalid Opcode Parameter", "No Main Proc", "Out of Global Vars range", "Out of Proc Range",
            "Out Of Range", "Out Of Stack Range", "Type Mismatch", "Unexpected End Of File", "Version error",
            "Division by zero", "Math error", "Could not call proc", "Out of Record Fields Range", "Out Of Memory",
            "Exception", "Null Pointer Exception", "Null variant error", "Interface not supported"};
        const int64_t er = c.intArg(0);
        const QString param = c.strArg(1);
        if (er < 0 || er >= int64_t(std::size(texts))) { c.setResult(param); return; }  // erCustomError
        const QString text = QLatin1String(texts[er]);
        // The kinds that carry a text of their own name it.
        const bool named = er == 1 || er == 20;
        c.setResult(named && !param.isEmpty() ? text + QStringLiteral(": ") + param : text);
    });
    fn("procedure Abort", [](NativeCall &) {
        ScriptException e;
        e.message = QStringLiteral("Operation aborted");
        e.className = QStringLiteral("EAbort");
        throw e;
    });

    // date and time
    fn("function EncodeDate(Year, Month, Day: Word): TDateTime", [](NativeCall &c) {
        c.setResult(sl::encodeDate(int(c.intArg(0)), int(c.intArg(1)), int(c.intArg(2))));
    });
    fn("function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", [](NativeCall &c) {
        c.setResult(sl::encodeTime(int(c.intArg(0)), int(c.intArg(1)), int(c.intArg(2)), int(c.intArg(3))));
    });
    fn("function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean", [](NativeCall &c) {
        double d;
        bool ok = sl::tryEncodeDate(int(c.intArg(0)), int(c.intArg(1)), int(c.intArg(2)), d);
        if (ok) c.arg(3) = realValue(d);
        c.setResult(ok);
    });
    fn("function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean", [](NativeCall &c) {
        double d;
        bool ok = sl::tryEncodeTime(int(c.intArg(0)), int(c.intArg(1)), int(c.intArg(2)), int(c.intArg(3)), d);
        if (ok) c.arg(4) = realValue(d);
        c.setResult(ok);
    });
    fn("procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word)", [](NativeCall &c) {
        int y, m, d;
        sl::decodeDate(c.realArg(0), y, m, d);
        c.arg(1) = Value::integer(y);
        c.arg(2) = Value::integer(m);
        c.arg(3) = Value::integer(d);
    });
    fn("procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word)", [](NativeCall &c) {
        int h, n, s, ms;
        sl::decodeTime(c.realArg(0), h, n, s, ms);
        c.arg(1) = Value::integer(h);
        c.arg(2) = Value::integer(n);
        c.arg(3) = Value::integer(s);
        c.arg(4) = Value::integer(ms);
    });
    fn("function DayOfWeek(const DateTime: TDateTime): Word", [](NativeCall &c) { c.setResult(int64_t(sl::dayOfWeek(c.realArg(0)))); });
    fn("function Date: TDateTime", [](NativeCall &c) { c.setResult(std::floor(sl::now())); });
    fn("function Time: TDateTime", [](NativeCall &c) { double n = sl::now(); c.setResult(n - std::floor(n)); });
    fn("function Now: TDateTime", [](NativeCall &c) { c.setResult(sl::now()); });
    fn("function DateTimeToUnix(D: TDateTime): Int64", [](NativeCall &c) {
        double s = std::round((c.realArg(0) - 25569.0) * 86400.0);
        if (!(std::fabs(s) < 9e18)) throw NativeError(QStringLiteral("Invalid date value"));
        c.setResult(int64_t(s));
    });
    fn("function UnixToDateTime(U: Int64): TDateTime", [](NativeCall &c) { c.setResult(double(c.intArg(0)) / 86400.0 + 25569.0); });
    fn("function DateToStr(D: TDateTime): String", [](NativeCall &c) { c.setResult(sl::dateToStr(c.realArg(0))); });
    fn("function TimeToStr(D: TDateTime): String", [](NativeCall &c) { c.setResult(sl::timeToStr(c.realArg(0))); });
    fn("function DateTimeToStr(D: TDateTime): String", [](NativeCall &c) { c.setResult(sl::dateTimeToStr(c.realArg(0))); });
    fn("function StrToDate(const S: String): TDateTime", [](NativeCall &c) { c.setResult(sl::strToDate(c.strArg(0))); });
    fn("function StrToTime(const S: String): TDateTime", [](NativeCall &c) { c.setResult(sl::strToTime(c.strArg(0))); });
    fn("function StrToDateTime(const S: String): TDateTime", [](NativeCall &c) { c.setResult(sl::strToDateTime(c.strArg(0))); });
    fn("function FormatDateTime(const Fmt: String; D: TDateTime): String", [](NativeCall &c) { c.setResult(sl::formatDateTime(c.strArg(0), c.realArg(1))); });
    fn("function IncDay(const AValue: TDateTime; const ANumberOfDays: Integer = 1): TDateTime", [](NativeCall &c) { c.setResult(c.realArg(0) + double(c.intArg(1))); });
    fn("function IncHour(const AValue: TDateTime; const ANumberOfHours: Int64 = 1): TDateTime", [](NativeCall &c) { c.setResult(c.realArg(0) + double(c.intArg(1)) / 24.0); });
    fn("function IncMinute(const AValue: TDateTime; const ANumberOfMinutes: Int64 = 1): TDateTime", [](NativeCall &c) { c.setResult(c.realArg(0) + double(c.intArg(1)) / 1440.0); });
    fn("function IncSecond(const AValue: TDateTime; const ANumberOfSeconds: Int64 = 1): TDateTime", [](NativeCall &c) { c.setResult(c.realArg(0) + double(c.intArg(1)) / 86400.0); });
    fn("function IncMonth(const AValue: TDateTime; NumberOfMonths: Integer = 1): TDateTime", [](NativeCall &c) {
        c.setResult(sl::incMonth(c.realArg(0), int(std::clamp<int64_t>(c.intArg(1), -200000, 200000))));
    });
    fn("function IsLeapYear(Year: Word): Boolean", [](NativeCall &c) { c.setResult(QDate::isLeapYear(int(c.intArg(0)))); });
    fn("function DaysBetween(const ANow, AThen: TDateTime): Integer", [](NativeCall &c) {
        double d = std::fabs(c.realArg(0) - c.realArg(1));
        if (!(d < 2e9)) throw NativeError(QStringLiteral("Invalid date value"));
        c.setResult(int64_t(std::trunc(d + 1e-9)));
    });
}

void Environment::addStandardLibrary()
{
    registerStandardClasses(*this);
    registerStandardRoutines(*this);
}

} // namespace borvik::script
