#pragma once

#include "report/ReportValue.h"

#include <QLocale>
#include <QString>

namespace borvik::report {

// Display formats of template memos (DisplayFormat.Kind / FormatStr).
struct DisplayFormat {
    enum class Kind { Text, Numeric, DateTime, Boolean };
    Kind kind = Kind::Text;
    QString format;
    QString decimalSeparator;    // empty: the locale's
    QString thousandSeparator{}; // empty: the locale's
};

// A display format as templates store it: DisplayFormat.Kind (fkNumeric,
// fkDateTime, fkBoolean, anything else text), FormatStr and the separators.
DisplayFormat displayFormat(const QString& kind, const QString& format, const QString& decimalSeparator,
                            const QString& thousandSeparator);

// The format suffix of an expression ("Date #dd.mm.yyyy", "Sum #n%2,2f",
// "Paid #bNo,Yes"): the expression without it and its format; false when
// the text has none.
bool splitFormatSuffix(const QString& text, QString& expression, DisplayFormat& format);

// The separators a report prints numbers with: the format's own where it
// sets them, else the locale's; the thousands separator is never the
// decimal one.
struct NumberSeparators {
    QString decimal;
    QString thousand;
};
NumberSeparators numberSeparators(const QLocale& locale, const QString& decimal = {}, const QString& thousand = {});

// Number pictures ("#,##0.00", "0.0##;(0.0##);'nil'", "0.00E+00"): 0 and #
// digits, "." the decimal separator, "," grouping, sections for positive,
// negative and zero, quoted literals.
QString formatPicture(const QString& picture, double value, const NumberSeparators& separators);

// The date separator of the locale's short date ("/" in a date format
// prints it).
QChar dateSeparator(const QLocale& locale);

// Printf-like number format as templates write it: %d, %f, %n (with
// thousand separators), %m, %e, %g, %s, with width and precision
// ("%2.2n"). Text around the directive is kept.
QString formatNumber(const QString& format, double value, const QLocale& locale, const QString& decimalSeparator = {},
                     const QString& thousandSeparator = {});

// Date format as templates write it: d dd ddd dddd m mm mmm mmmm yy yyyy
// h hh n nn s ss am/pm, 'quoted' text; "c" is the short date and time.
QString formatDateTime(const QString& format, const QDateTime& value, const QLocale& locale);

// A value without display format: computed fractions with the locale's
// decimal mark, everything else as Value::toString.
QString plainText(const Value& value, const QLocale& locale);

// Applies a display format to a value; a value that does not fit the
// format's kind is shown as plain text.
QString applyFormat(const DisplayFormat& format, const Value& value, const QLocale& locale);

} // namespace borvik::report
