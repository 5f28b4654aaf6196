#pragma once
// Free routines of the core unit: one-shot SQL runners, number text for display
// and for SQL, and the flag parser of stored definitions.
//
// None of them keeps state between calls or shows anything. The number
// routines take the locale explicitly (the system locale by default) and never
// change the process locale. Colours and drawing live in gui/CrmTheme.h.

#include "api/ApiRoutines.h"  // SafeString: the one quoting routine of the client

#include <QLocale>
#include <QString>

// Fewest and most decimals FloatToStr shows. Written only at start-up and by
// the navigation loader ("decimalPlaces" of the workplace), on the main thread.
extern int CrmDecimals;     // 2
extern int CrmMaxDecimals;  // 5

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
// The client's own number rule ("." decimals, a blank between thousands)
// whatever the desktop's or the interface language's locale: the default
// Locale is C. A caller may pass another locale explicitly.

// Display text: Locale's decimal separator, a blank as thousands separator,
// between CrmDecimals and CrmMaxDecimals decimals (1234.5 -> "1 234,50").
QString FloatToStr(double Value, const QLocale& Locale = QLocale::c());
// Drops trailing "0" decimals of Text, never below CrmDecimals decimals; Text
// unchanged when it has at most CrmDecimals decimals or its last one is not 0.
QString TrimDecimals(const QString& Text, const QString& DecimalSeparator);
// SQL form: "." as decimal separator, no grouping, the shortest text that reads
// back as the same double (1234.5 -> "1234.5", 0.1 -> "0.1", 1e-06 -> "1E-6").
QString FloatToDBStr(double Value);
// Locale number text ("1 234,5") to a number; Default when it is not one.
// Blanks and the locale's group separator before the decimal part are ignored.
double StrToFloatDef(const QString& S, double Default, const QLocale& Locale = QLocale::c());
// As StrToFloatDef with "." as decimal separator (group separators of Locale
// and blanks still dropped from the integer part).
double DBStrToFloatDef(const QString& S, double Default, const QLocale& Locale = QLocale::c());
// StrToFloatDef(Text, 0).
double NumberTextToFloat(const QString& Text, const QLocale& Locale = QLocale::c());
// What a currency edit writes into SQL: FloatToDBStr(StrToFloatDef(Text, 0)).
QString NumberTextToSql(const QString& Text, const QLocale& Locale = QLocale::c());
// Decimal text of Value padded with FillCharacter to NewLength characters;
// longer text comes back unchanged. A "0" fill goes after the minus sign
// (-42, 5, '0' -> "-0042"); any other fill goes in front ("  -42").
QString IntToStrFixed(int Value, int NewLength, QChar FillCharacter);

// ---- Definition attributes -----------------------------------------------

// "true"/"yes" -> true, "false"/"no" -> false (exact case); anything else Default.
bool TextToBool(const QString& Text, bool Default);
