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
    QString decimalSeparator; // empty: the locale's
};

// Printf-like number format as templates write it: %d, %f, %n (with
// thousand separators), %m, %e, %g, %s, with width and precision
// ("%2.2n"). Text around the directive is kept.
QString formatNumber(const QString& format, double value, const QLocale& locale, const QString& decimalSeparator = {});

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
