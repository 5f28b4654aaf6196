/*
 * Runs one-shot SQL requests and converts numbers between doubles, display text and SQL text. Each
 * SQL runner builds a fresh TCrmDataSet for its one statement and reads the first cell, every
 * cell, or the status. Display text goes from FixedDigits through GroupWithBlanks to TrimDecimals,
 * bounded by CrmDecimals and CrmMaxDecimals. Every reader goes through ReadNumber, which checks
 * the grouping and rebuilds the text in C-locale form before converting it. The only shared state
 * is the user's number locale, a function-local QLocale guarded by NumberLocaleLock, which the
 * header's defaulted Locale arguments read.
 */
#include "logic/CrmMain.h"

#include "api/CrmDataSet.h"

#include <QMutex>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

// FloatToStr first lays a value out with CrmMaxDecimals places, then trims trailing zeros but
// keeps at least CrmDecimals; the defaults are 2 and 5.
int CrmDecimals = 2;
int CrmMaxDecimals = 5;

// ---- SQL runners -----------------------------------------------------------

QString SQL(const QString& Select)
{
    TCrmDataSet Data;
    Data.Query(Select);
    // A reply with no row and a failed Step both answer an empty string, so a caller cannot tell
    // them apart.
    if (!Data.Step())
        return QString();
    return Data.AsString(0);
}

QString Select(const QString& Select)
{
    TCrmDataSet Data;
    Data.Query(Select);
    QString Result;
    // Rows are not marked: two rows a,b and c,d give "a|b|c|d|", so a caller splits by the column
    // count it expects.
    while (Data.Step()) {
        for (int I = 0; I < Data.FieldCount(); ++I) {
            Result += Data.AsString(I);
            Result += QLatin1Char('|');
        }
    }
    return Result;
}

QString ExecSQL(const QString& Statement)
{
    TCrmDataSet Data;
    Data.ExecSQL(Statement);
    return Data.Status();
}

QString RunSQL(const QString& Statement)
{
    TCrmDataSet Data;
    Data.ExecSQL(Statement);
    return Data.StatusText();
}

// ---- Number text -------------------------------------------------------------

namespace {

// Digits of |Value| rounded to Decimals places, "." as decimal point, no sign.
QString FixedDigits(double Value, int Decimals)
{
    // The C locale makes the point always "." with no grouping, whatever the user's locale; the
    // sign is dropped so FloatToStr can decide it after rounding.
    return QLocale::c().toString(std::fabs(Value), 'f', Decimals);
}

// "1234567" -> "1 234 567"
QString GroupWithBlanks(const QString& IntegerPart)
{
    QString Result;
    const int N = int(IntegerPart.size());
    for (int I = 0; I < N; ++I) {
        // A blank goes before each position whose remaining digit count is a multiple of three:
        // for N = 7 that is I = 1 and I = 4, giving "1 234 567"; I = 0 is excluded, so "123" gets
        // none.
        if (I > 0 && (N - I) % 3 == 0)
            Result += QLatin1Char(' ');
        Result += IntegerPart[I];
    }
    return Result;
}

bool IsBlank(QChar C)
{
    return C == QLatin1Char(' ') || C == QChar(0x00A0) || C == QChar(0x202F);
}

bool IsDigit(QChar C)
{
    return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}

// The strict reading of CrmMain.h: Text is trimmed by the caller.
bool ReadNumber(const QString& Text, const QString& DecimalSeparator, const QLocale& Locale, double& Value)
{
    // When the group separator equals the decimal separator (DBStrToFloatDef passes "." under a
    // locale that groups with "."), grouping by it is switched off so the character reads only as
    // the decimal point.
    QString Group = Locale.groupSeparator();
    if (Group == DecimalSeparator)
        Group.clear();
    auto IsGroup = [&](qsizetype I) {
        // Blanks always group, whatever the locale; the locale's separator is matched as a whole
        // string and may be longer than one character.
        return IsBlank(Text[I]) || (!Group.isEmpty() && QStringView(Text).mid(I).startsWith(Group));
    };
    const qsizetype N = Text.size();
    qsizetype I = 0;
    // C collects the number in C-locale form (sign, digits, "." point, "e" exponent) for the final
    // conversion.
    std::string C;
    if (I < N && (Text[I] == QLatin1Char('-') || Text[I] == QLatin1Char('+')))
        C += char(Text[I++].unicode());
    // Integer part: runs of digits between single group separators.
    int Runs = 0;
    int RunLength = 0;
    int Digits = 0;
    bool AfterGroup = false;
    while (I < N) {
        if (IsDigit(Text[I])) {
            C += char(Text[I++].unicode());
            ++RunLength;
            ++Digits;
            AfterGroup = false;
            continue;
        }
        if (!DecimalSeparator.isEmpty() && QStringView(Text).mid(I).startsWith(DecimalSeparator))
            break;
        // A group separator before any digit ends the loop, and such text then fails the I != N
        // check below.
        if (!IsGroup(I) || RunLength == 0)
            break;
        // A group ends: the first of one to three digits, every later one of three.
        if ((Runs == 0 && RunLength > 3) || (Runs > 0 && RunLength != 3))
            return false;
        ++Runs;
        RunLength = 0;
        AfterGroup = true;
        I += IsBlank(Text[I]) ? 1 : Group.size();
    }
    // This rejects a separator right before the decimal point, as well as a short last group:
    // "1,5" with "." decimals and "," grouping leaves Runs 1 and RunLength 1, so it is no number
    // rather than 15.
    if (AfterGroup || (Runs > 0 && RunLength != 3))
        return false;
    // A bare decimal point is allowed if a digit stands on either side: ".5" and "5." both read,
    // while "." alone fails the Digits check.
    if (I < N && QStringView(Text).mid(I).startsWith(DecimalSeparator)) {
        I += DecimalSeparator.size();
        C += '.';
        while (I < N && IsDigit(Text[I])) {
            C += char(Text[I++].unicode());
            ++Digits;
        }
    }
    if (Digits == 0)
        return false;
    // The exponent needs at least one digit, so "1e" and "1e+" are no numbers.
    if (I < N && (Text[I] == QLatin1Char('e') || Text[I] == QLatin1Char('E'))) {
        C += 'e';
        ++I;
        if (I < N && (Text[I] == QLatin1Char('-') || Text[I] == QLatin1Char('+')))
            C += char(Text[I++].unicode());
        const qsizetype ExponentStart = I;
        while (I < N && IsDigit(Text[I]))
            C += char(Text[I++].unicode());
        if (I == ExponentStart)
            return false;
    }
    // Anything left over, such as a currency sign or a second decimal point, makes the whole text
    // no number.
    if (I != N)
        return false;
    bool Ok = false;
    const double Read = QLocale::c().toDouble(QLatin1String(C.data(), qsizetype(C.size())), &Ok);
    // Overflowing text such as "1e999" is rejected here; Value is written only on full success and
    // keeps its earlier content otherwise.
    if (!Ok || !std::isfinite(Read))
        return false;
    Value = Read;
    return true;
}

double LocaleTextToFloat(const QString& Text, double Default, const QString& DecimalSeparator,
                         const QLocale& Locale)
{
    double Value = Default;
    return ReadNumber(Text.trimmed(), DecimalSeparator, Locale, Value) ? Value : Default;
}

QMutex NumberLocaleLock;
QLocale& NumberLocaleStore()
{
    // The store is a function-local static, so the C locale is built on first use; every access
    // goes through NumberLocaleLock because any thread may read it while start-up assigns it.
    static QLocale Locale = QLocale::c();
    return Locale;
}

// "sk_SK.UTF-8@euro" -> "sk_SK"; empty for the names of no locale.
QString LocaleNameOf(const QString& Value)
{
    // The codeset after "." and the modifier after "@" are cut off, so "C.UTF-8" becomes "C" and
    // then counts as no locale.
    QString Name = Value.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0).trimmed();
    if (Name.isEmpty() || Name == QLatin1String("C") || Name == QLatin1String("POSIX"))
        return QString();
    return Name;
}

} // namespace

QString TrimDecimals(const QString& Text, const QString& DecimalSeparator)
{
    // Text without the separator, or an empty separator, has no decimals to trim.
    const qsizetype P = DecimalSeparator.isEmpty() ? -1 : Text.indexOf(DecimalSeparator);
    if (P < 0)
        return Text;
    const QString IntegerPart = Text.left(P);
    QString Decimals = Text.mid(P + DecimalSeparator.size());
    const int Fewest = qMax(0, CrmDecimals);
    // With CrmDecimals 2, "1 234,50000" loses three zeros and becomes "1 234,50", while "1,5" (one
    // decimal) and "1,23457" (last digit not 0) come back unchanged.
    if (Decimals.size() <= Fewest || !Decimals.endsWith(QLatin1Char('0')))
        return Text;
    while (Decimals.size() > Fewest && Decimals.endsWith(QLatin1Char('0')))
        Decimals.chop(1);
    // With no decimals left the separator would dangle ("3,").
    if (Decimals.isEmpty())
        return IntegerPart;
    return IntegerPart + DecimalSeparator + Decimals;
}

QString FloatToStr(double Value, const QLocale& Locale)
{
    if (!std::isfinite(Value))
        return QString();
    const int Fewest = qMax(0, CrmDecimals);
    // Most is never below Fewest, so a CrmMaxDecimals smaller than CrmDecimals shows exactly
    // CrmDecimals decimals.
    const int Most = qMax(Fewest, CrmMaxDecimals);
    // For 1234.5 with 2 to 5 decimals and a "," locale, the digits are "1234.50000", grouped as "1
    // 234", joined as "1 234,50000" and trimmed to "1 234,50".
    const QString Digits = FixedDigits(Value, Most);
    const qsizetype Point = Digits.indexOf(QLatin1Char('.'));
    const QString IntegerPart = Point < 0 ? Digits : Digits.left(Point);
    const QString DecimalPart = Point < 0 ? QString() : Digits.mid(Point + 1);
    const QString DecimalSeparator = Locale.decimalPoint();

    // The thousands separator is always a blank here; only the decimal separator comes from
    // Locale.
    QString Text = GroupWithBlanks(IntegerPart);
    if (!DecimalPart.isEmpty())
        Text += DecimalSeparator + DecimalPart;
    // A value that rounds to zero shows no minus sign.
    bool AllZero = true;
    // For example, -0.000001 at 5 decimals gives "0.00000", which is all zeros, so no minus is
    // added and the text trims to "0,00".
    for (const QChar C : Digits)
        AllZero = AllZero && (C == QLatin1Char('0') || C == QLatin1Char('.'));
    if (Value < 0 && !AllZero)
        Text.prepend(QLatin1Char('-'));
    // When Most equals Fewest there can be no surplus decimals, so the trim is skipped.
    if (Most > Fewest)
        Text = TrimDecimals(Text, DecimalSeparator);
    return Text;
}

QString FloatToDBStr(double Value)
{
    // Infinite and NaN values are written as SQL NULL.
    if (!std::isfinite(Value))
        return QStringLiteral("NULL");
    // This also catches -0.0, which compares equal to 0, so SQL never gets "-0".
    if (Value == 0)
        return QStringLiteral("0");
    // Shortest digits that read back to the same double, then laid out like
    // a general format with 18 significant digits: fixed notation unless the
    // value is below 1E-5 in size or needs more than 18 integer digits.
    char Buffer[64];
    // With no precision given, to_chars writes the shortest scientific text that reads back the
    // same, e.g. "1.2345e+03" for 1234.5, which gives Digits "12345" and Exponent 3.
    const auto Res = std::to_chars(Buffer, Buffer + sizeof Buffer, std::fabs(Value),
                                   std::chars_format::scientific);
    const std::string Sci(Buffer, Res.ptr);
    const auto EPos = Sci.find('e');
    std::string Digits = Sci.substr(0, EPos);
    Digits.erase(std::remove(Digits.begin(), Digits.end(), '.'), Digits.end());
    const int Exponent = std::stoi(Sci.substr(EPos + 1));
    while (Digits.size() > 1 && Digits.back() == '0')
        Digits.pop_back();

    std::string Out;
    // 1e-06 has Exponent -6 and becomes "1E-6"; 1e18 has Exponent 18 and becomes "1E18".
    if (Exponent < -5 || Exponent >= 18) {
        Out = Digits.substr(0, 1);
        if (Digits.size() > 1) {
            Out += '.';
            Out.append(Digits, 1, std::string::npos);
        }
        Out += 'E';
        Out += std::to_string(Exponent);
    } else if (Exponent < 0) {
        // For 0.00123, Exponent -3 puts two zeros after "0.", which gives "0.00123".
        Out = "0." + std::string(size_t(-Exponent - 1), '0') + Digits;
    } else {
        const size_t IntDigits = size_t(Exponent) + 1;
        // 100 comes in as Digits "1" with Exponent 2 and is padded to "100"; 1234.5 is split after
        // four digits into "1234.5".
        if (Digits.size() <= IntDigits) {
            Out = Digits + std::string(IntDigits - Digits.size(), '0');
        } else {
            Out = Digits.substr(0, IntDigits) + "." + Digits.substr(IntDigits);
        }
    }
    if (Value < 0)
        Out.insert(Out.begin(), '-');
    return QString::fromLatin1(Out.data(), qsizetype(Out.size()));
}

QLocale UserNumberLocale()
{
    QMutexLocker Lock(&NumberLocaleLock);
    // The copy is taken under the lock, so a caller never holds a reference into the shared store.
    return NumberLocaleStore();
}

void SetUserNumberLocale(const QLocale& Locale)
{
    QMutexLocker Lock(&NumberLocaleLock);
    NumberLocaleStore() = Locale;
}

QLocale NumberLocaleOfEnvironment(const QString& LcAll, const QString& LcNumeric, const QString& Lang,
                                  const QLocale& Fallback)
{
    // Only the first non-empty variable is used: if it names no locale the answer is Fallback,
    // even when a later variable would name one.
    for (const QString* Value : {&LcAll, &LcNumeric, &Lang}) {
        if (Value->trimmed().isEmpty())
            continue;
        const QString Name = LocaleNameOf(*Value);
        if (Name.isEmpty())
            return Fallback;
        const QLocale Locale(Name);
        // A name Qt does not know comes back as the C locale: none set.
        return Locale.language() == QLocale::C ? Fallback : Locale;
    }
    return Fallback;
}

QLocale DesktopNumberLocale(const QLocale& Fallback)
{
    return NumberLocaleOfEnvironment(qEnvironmentVariable("LC_ALL"), qEnvironmentVariable("LC_NUMERIC"),
                                     qEnvironmentVariable("LANG"), Fallback);
}

bool TryStrToFloat(const QString& S, double& Value, const QLocale& Locale)
{
    // Value is written only when ReadNumber succeeds.
    return ReadNumber(S.trimmed(), Locale.decimalPoint(), Locale, Value);
}

double StrToFloatDef(const QString& S, double Default, const QLocale& Locale)
{
    return LocaleTextToFloat(S, Default, Locale.decimalPoint(), Locale);
}

double DBStrToFloatDef(const QString& S, double Default, const QLocale& Locale)
{
    // Only the decimal separator is fixed to "."; Locale still supplies the group separator unless
    // that is "." as well.
    return LocaleTextToFloat(S, Default, QStringLiteral("."), Locale);
}

double NumberTextToFloat(const QString& Text, const QLocale& Locale)
{
    return StrToFloatDef(Text, 0, Locale);
}

QString NumberTextToSql(const QString& Text, const QLocale& Locale)
{
    // Text that is no number becomes "0" in SQL, not NULL.
    return FloatToDBStr(StrToFloatDef(Text, 0, Locale));
}

QString IntToStrFixed(int Value, int NewLength, QChar FillCharacter)
{
    // NewLength counts the minus sign: -42 padded to 5 with "0" takes two fill characters and
    // gives "-0042".
    QString Text = QString::number(Value);
    if (Text.size() >= NewLength)
        return Text;
    const QString Fill(NewLength - Text.size(), FillCharacter);
    if (Value < 0 && FillCharacter == QLatin1Char('0'))
        return QLatin1Char('-') + Fill + Text.mid(1);
    return Fill + Text;
}

bool TextToBool(const QString& Text, bool Default)
{
    // Only these exact lower-case words count; "True", "1" and empty text all give Default.
    if (Text == QLatin1String("false") || Text == QLatin1String("no"))
        return false;
    if (Text == QLatin1String("true") || Text == QLatin1String("yes"))
        return true;
    return Default;
}
