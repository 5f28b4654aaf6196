#pragma once

// Small text, date, number and GUID routines shared by the whole client.
// All are pure (no state) and safe on any thread. Reading server text never
// throws: what cannot be read comes back invalid or as the given default.

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <optional>

// Process-wide text formats; the process locale is never changed.
inline constexpr const char* CrmShortDateFormat = "d.m.yyyy"; // display form
inline constexpr QChar CrmDateSeparator = u'.';
inline constexpr QChar CrmDecimalSeparator = u'.';

// Returns the part of ss before the first occurrence of pipe and leaves the
// rest after it in ss; without an occurrence (or with an empty pipe) returns
// ss whole and empties it.
QString GetPipe(QString& ss, const QString& pipe);

// Doubles every backslash, then every double quote, so the value can stand
// inside a double-quoted SQL string literal. Every value put into SQL text
// goes through here.
QString SafeString(const QString& value);

// A value for a LIKE pattern inside a double-quoted SQL string: LIKE takes
// a backslash as its escape character, so each one is doubled for LIKE
// before SafeString (a typed "Back\" finds "Back\Slash" instead of turning
// the closing "%" into a plain character). "%" and "_" keep their meaning.
QString SafeLikeString(const QString& value);

// The value through SafeString, in double quotes: a whole SQL string literal.
QString SqlQuoted(const QString& value);

// The one reader of the server's date texts. Reads "yyyy-mm-dd" at the start
// of text and, when time is given, " hh:nn:ss" right after it; answers false
// (leaving date and time alone) unless they name a real date and time, so the
// zero date "0000-00-00" reads as nothing. What follows is not looked at.
bool ReadServerDate(QStringView text, QDate& date, QTime* time = nullptr);

// A date as the user reads and types it. Time is null when none was given.
struct TDisplayDate {
    QDate Date;
    QTime Time;
};

// The one parser of displayed dates: "d.m.yyyy" (day and month of one or two
// digits, a year of one to four digits, a year below 100 meaning 2000 + year),
// optionally followed by blanks and a time "h:nn" or "h:nn:ss". Surrounding
// blanks are ignored. Nothing when the text names no real date and time.
std::optional<TDisplayDate> ParseDisplayDate(QStringView text);
// The time part of a displayed date: "h:nn" or "h:nn:ss", blanks around it
// ignored; nothing when it names no real time.
std::optional<QTime> ParseDisplayTime(QStringView text);

// The display form "d.m.yyyy", followed by " hh:nn:ss" when time is valid.
QString DisplayDateText(const QDate& date, const QTime& time = QTime());

// Server date text "yyyy-mm-dd" to that date at midnight (local time).
// Text shorter than 10 characters gives the current local date and time.
// The zero date and text whose fields are not a valid date give an invalid
// QDateTime.
QDateTime DbTextToDate(const QString& text);

// Server date-time text "yyyy-mm-dd hh:nn:ss" (milliseconds 0). Shorter
// than 10 characters: the current local date and time. A zero, incomplete
// or invalid text gives an invalid QDateTime.
QDateTime DbTextToDateTime(const QString& text);

// Number text with "." as decimal separator; blanks before the last "."
// (thousand separators) are ignored. Default when it is not a number.
double DbTextToFloatDef(const QString& text, double defaultValue);

// GUID text without braces.
class TGuidEx {
public:
    static QUuid NewGuid();
    // 36 upper-case hex characters in groups 8-4-4-4-12 joined by "-".
    static QString ToString(const QUuid& guid);
};
