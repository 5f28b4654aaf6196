#pragma once
// Free routines of the core unit: one-shot SQL runners, number text for display
// and for SQL, and the flag parser of stored definitions.
//
// None of them keeps state between calls or shows anything. The number
// routines take the locale explicitly (the system locale by default) and never
// change the process locale. Colour values live in logic/ColorValues.h,
// drawing in gui/CrmTheme.h.

#include "api/ApiRoutines.h" // SafeString: the one quoting routine of the client

#include <QLocale>
#include <QString>

// Fewest and most decimals FloatToStr shows. Written only at start-up and by
// the navigation loader ("decimalPlaces" of the workplace), on the main thread.
extern int CrmDecimals;    // 2
extern int CrmMaxDecimals; // 5

// ---- SQL runners -------------------------------------------------------
// Each uses its own row set for the one request. Statement text is sent as
// given: values inside it must already have gone through SafeString.

// Column 0 of the first row; empty when the reply has no row (or failed).
QString SQL(const QString& Select);
// Every value of every row in row and column order, each followed by "|";
// empty when there is no row.
QString Select(const QString& Select);
// Runs a write and answers its status: "OK" on success, "ERROR" without answer.
QString ExecSQL(const QString& Statement);
// As ExecSQL but answers the server's result text (empty without answer).
QString RunSQL(const QString& Statement);

// ---- Number text ---------------------------------------------------------
// Numbers are shown and read by the user's number settings (UserNumberLocale)
// in edits, grids, reports and scripts alike; SQL text always has "." decimals
// and no grouping. A caller may pass another locale explicitly.
//
// Reading is strict: an optional sign, digits that may be grouped by blanks
// (also no-break ones) or the locale's group separator, each group after the
// first of exactly three digits, at most one decimal separator, an optional
// exponent. Any other character, or a wrong grouping, makes the text no
// number ("1,5" with "." decimals is not 15, "1.234,50" in Slovak is not 1.234).

// The user's number settings, the C locale until start-up applies them.
// Any thread may read them.
QLocale UserNumberLocale();
void SetUserNumberLocale(const QLocale& Locale);
// The number locale the desktop sets: the first non-empty of LC_ALL,
// LC_NUMERIC and LANG (the order in which they override each other); a value
// that names no locale ("C", "POSIX", "C.UTF-8"), or none set, gives Fallback,
// the interface language's locale.
QLocale NumberLocaleOfEnvironment(const QString& LcAll, const QString& LcNumeric, const QString& Lang,
                                  const QLocale& Fallback);
// The same over this process's environment.
QLocale DesktopNumberLocale(const QLocale& Fallback);

// Display text: Locale's decimal separator, a blank as thousands separator,
// between CrmDecimals and CrmMaxDecimals decimals (1234.5 -> "1 234,50").
QString FloatToStr(double Value, const QLocale& Locale = UserNumberLocale());
// Drops trailing "0" decimals of Text, never below CrmDecimals decimals; Text
// unchanged when it has at most CrmDecimals decimals or its last one is not 0.
QString TrimDecimals(const QString& Text, const QString& DecimalSeparator);
// SQL form: "." as decimal separator, no grouping, the shortest text that reads
// back as the same double (1234.5 -> "1234.5", 0.1 -> "0.1", 1e-06 -> "1E-6").
QString FloatToDBStr(double Value);
// Reads number text with Locale's decimal separator; false (Value untouched)
// when it is no number by the rule above.
bool TryStrToFloat(const QString& S, double& Value, const QLocale& Locale = UserNumberLocale());
// Locale number text ("1 234,5") to a number; Default when it is not one.
double StrToFloatDef(const QString& S, double Default, const QLocale& Locale = UserNumberLocale());
// As StrToFloatDef with "." as decimal separator (blanks and the group
// separator of Locale, when it is not ".", may still group the digits).
double DBStrToFloatDef(const QString& S, double Default, const QLocale& Locale = UserNumberLocale());
// StrToFloatDef(Text, 0).
double NumberTextToFloat(const QString& Text, const QLocale& Locale = UserNumberLocale());
// What a currency edit writes into SQL: FloatToDBStr(StrToFloatDef(Text, 0)).
QString NumberTextToSql(const QString& Text, const QLocale& Locale = UserNumberLocale());
// Decimal text of Value padded with FillCharacter to NewLength characters;
// longer text comes back unchanged. A "0" fill goes after the minus sign
// (-42, 5, '0' -> "-0042"); any other fill goes in front ("  -42").
QString IntToStrFixed(int Value, int NewLength, QChar FillCharacter);

// ---- Definition attributes -----------------------------------------------

// "true"/"yes" -> true, "false"/"no" -> false (exact case); anything else Default.
bool TextToBool(const QString& Text, bool Default);
