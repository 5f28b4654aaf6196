#include "report/Formats.h"

#include "platform/Limits.h"

#include <algorithm>
#include <cmath>

namespace borvik::report {

namespace {

bool allZero(const QString& digits);

QString groupDigits(const QString& digits, const QString& sep)
{
    QString out;
    const int n = digits.size();
    for (int i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += sep;
        out += digits[i];
    }
    return out;
}

QString fixed(double value, int prec, bool group, const NumberSeparators& sep)
{
    QString s = QString::number(std::fabs(value), 'f', std::clamp(prec, 0, 18));
    QString intPart = s, frac;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    if (group)
        intPart = groupDigits(intPart, sep.thousand);
    QString out = intPart;
    if (!frac.isEmpty())
        out += sep.decimal + frac;
    if (value < 0 && !allZero(out))
        out.prepend(QLatin1Char('-'));
    return out;
}

// "-0,00" reads as a fault on a printed total.
bool allZero(const QString& digits)
{
    for (QChar c : digits)
        if (c.isDigit() && c != QLatin1Char('0'))
            return false;
    return true;
}

// One section of a number picture, its quoted literals kept apart from
// the digit placeholders.
QString pictureSection(const QString& f, double value, const NumberSeparators& sep, bool sign)
{
    // The digits' layout: everything between the first and the last
    // placeholder; literals before and after are kept where they stand.
    int minInt = 0, minDec = 0, maxDec = 0, expDigits = 0;
    bool group = false, decimal = false, scientific = false, expSign = false;
    int first = -1, last = -1;
    const int n = f.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = f[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = f.indexOf(c, i + 1);
            i = end < 0 ? n : end;
            continue;
        }
        if ((c == QLatin1Char('E') || c == QLatin1Char('e')) && !scientific && first >= 0 && i + 1 < n
            && (f[i + 1] == QLatin1Char('+') || f[i + 1] == QLatin1Char('-'))) {
            scientific = true;
            expSign = f[i + 1] == QLatin1Char('+');
            int j = i + 2;
            while (j < n && f[j] == QLatin1Char('0'))
                ++j;
            expDigits = j - i - 2;
            last = j - 1;
            i = j - 1;
            continue;
        }
        if (scientific)
            continue;
        if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
            if (decimal) {
                ++maxDec;
                if (c == QLatin1Char('0'))
                    minDec = maxDec;
            } else if (c == QLatin1Char('0')) {
                ++minInt;
            }
        } else if (c == QLatin1Char('.')) {
            decimal = true;
        } else if (c == QLatin1Char(',')) {
            group = true;
        } else {
            continue;
        }
        if (first < 0)
            first = i;
        last = i;
    }
    auto literal = [&](int from, int to) {
        QString out;
        for (int i = from; i < to; ++i) {
            const QChar c = f[i];
            if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
                const int end = f.indexOf(c, i + 1);
                out += f.mid(i + 1, (end < 0 ? n : end) - i - 1);
                i = end < 0 ? n : end;
            } else {
                out += c;
            }
        }
        return out;
    };
    if (first < 0)
        return literal(0, n);
    if (!std::isfinite(value))
        return literal(0, first) + QString::number(value) + literal(last + 1, n);
    maxDec = std::min(maxDec, 18);
    minDec = std::min(minDec, maxDec);
    double v = std::fabs(value);
    QString exponent;
    if (scientific && v >= 1e-300) {
        int e = int(std::floor(std::log10(v)));
        const int intDigits = std::max(1, minInt);
        e -= intDigits - 1;
        v /= std::pow(10.0, e);
        if (std::round(v * std::pow(10.0, maxDec)) >= std::pow(10.0, intDigits + maxDec)) {
            v /= 10;
            ++e;
        }
        exponent = QString::number(std::abs(e)).rightJustified(std::max(expDigits, 1), QLatin1Char('0'));
        exponent.prepend(e < 0 ? QStringLiteral("-") : expSign ? QStringLiteral("+") : QString());
        exponent.prepend(QLatin1Char('E'));
    } else if (scientific) {
        exponent = QStringLiteral("E") + (expSign ? QStringLiteral("+") : QString())
                   + QString(std::max(expDigits, 1), QLatin1Char('0'));
    }
    QString s = QString::number(v, 'f', maxDec);
    const int dot = s.indexOf(QLatin1Char('.'));
    QString ip = dot < 0 ? s : s.left(dot), fp = dot < 0 ? QString() : s.mid(dot + 1);
    while (fp.size() > minDec && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(QLatin1Char('0'));
    if (group)
        ip = groupDigits(ip, sep.thousand);
    QString digits = ip + (fp.isEmpty() ? QString() : sep.decimal + fp) + exponent;
    if (sign && value < 0 && !allZero(ip + fp))
        digits.prepend(QLatin1Char('-'));
    return literal(0, first) + digits + literal(last + 1, n);
}

// The digits of a width or precision from `j` on: past the bound they
// count as the bound (the rest of the number is read all the same).
int boundedDigits(const QString& format, int& j)
{
    int v = 0;
    for (; j < format.size() && format[j].isDigit(); ++j)
        v = std::min(v * 10 + format[j].digitValue(), borvik::limits::NumberFormatChars);
    return v;
}

} // namespace

DisplayFormat displayFormat(const QString& kind, const QString& format, const QString& decimalSeparator,
                            const QString& thousandSeparator)
{
    DisplayFormat f;
    f.kind = kind == QLatin1String("fkNumeric")    ? DisplayFormat::Kind::Numeric
             : kind == QLatin1String("fkDateTime") ? DisplayFormat::Kind::DateTime
             : kind == QLatin1String("fkBoolean")  ? DisplayFormat::Kind::Boolean
                                                   : DisplayFormat::Kind::Text;
    f.format = format;
    f.decimalSeparator = decimalSeparator;
    f.thousandSeparator = thousandSeparator;
    return f;
}

bool splitFormatSuffix(const QString& text, QString& expression, DisplayFormat& format)
{
    // The suffix starts at the last '#' outside quotes that is followed by
    // its kind letter; "Page#" and "Line#" end in a '#' of their own.
    QChar quote;
    int at = -1;
    const int n = text.size();
    for (int i = 0; i + 1 < n; ++i) {
        const QChar c = text[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            continue;
        }
        if (c != QLatin1Char('#') || i == 0)
            continue;
        const QChar kind = text[i + 1].toLower();
        if (kind == QLatin1Char('n') || kind == QLatin1Char('d') || kind == QLatin1Char('b'))
            at = i;
    }
    if (at < 0 || text.left(at).trimmed().isEmpty())
        return false;
    const QChar kind = text[at + 1].toLower();
    format = DisplayFormat{};
    format.kind = kind == QLatin1Char('n')   ? DisplayFormat::Kind::Numeric
                  : kind == QLatin1Char('d') ? DisplayFormat::Kind::DateTime
                                             : DisplayFormat::Kind::Boolean;
    format.format = text.mid(at + 2);
    expression = text.left(at).trimmed();
    return true;
}

NumberSeparators numberSeparators(const QLocale& locale, const QString& decimal, const QString& thousand)
{
    NumberSeparators s{decimal.isEmpty() ? locale.decimalPoint() : decimal,
                       thousand.isEmpty() ? locale.groupSeparator() : thousand};
    if (s.thousand == s.decimal)
        s.thousand = s.decimal == QLatin1String(",") ? QStringLiteral("\u00A0") : QStringLiteral(",");
    return s;
}

QChar dateSeparator(const QLocale& locale)
{
    for (QChar c : locale.dateFormat(QLocale::ShortFormat))
        if (!c.isLetter() && !c.isSpace())
            return c;
    return QLatin1Char('.');
}

QString formatPicture(const QString& picture, double value, const NumberSeparators& separators)
{
    // Sections: positive;negative;zero. A negative section prints the
    // number without its sign.
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : picture) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    if (value == 0 && sections.size() > 2 && !sections[2].isEmpty())
        return pictureSection(sections[2], value, separators, false);
    if (value < 0 && sections.size() > 1 && !sections[1].isEmpty())
        return pictureSection(sections[1], value, separators, false);
    return pictureSection(sections[0], value, separators, true);
}

QString formatNumber(const QString& format, double value, const QLocale& locale, const QString& decimalSeparator,
                     const QString& thousandSeparator)
{
    const NumberSeparators sep = numberSeparators(locale, decimalSeparator, thousandSeparator);
    if (!format.contains(QLatin1Char('%')))
        return formatPicture(format, value, sep);
    QString out;
    int i = 0;
    const int n = format.size();
    bool done = false;
    while (i < n) {
        const QChar c = format[i];
        if (c != QLatin1Char('%') || done) {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            i += 2;
            continue;
        }
        int j = i + 1;
        bool left = false;
        if (j < n && format[j] == QLatin1Char('-')) {
            left = true;
            ++j;
        }
        int width = -1, prec = -1;
        if (j < n && format[j].isDigit())
            width = boundedDigits(format, j);
        // "%2,2f" as some templates write it: the precision all the same.
        if (j < n && (format[j] == QLatin1Char('.') || format[j] == QLatin1Char(','))) {
            ++j;
            prec = boundedDigits(format, j);
        }
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar type = format[j].toLower();
        QString piece;
        switch (type.unicode()) {
        case 'd': {
            // Beyond the 64-bit range (and for infinities) the digits of the
            // rounded double: no integer conversion out of its range.
            const double rounded = std::round(value);
            QString digits = std::fabs(rounded) < 9.2e18 ? QString::number(std::llabs(std::llround(value)))
                                                         : QString::number(std::fabs(rounded), 'f', 0);
            if (prec > digits.size())
                digits = QString(prec - digits.size(), QLatin1Char('0')) + digits;
            piece = (rounded < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'f': piece = fixed(value, prec < 0 ? 2 : prec, false, sep); break;
        case 'n':
        case 'm': piece = fixed(value, prec < 0 ? 2 : prec, true, sep); break;
        case 'e': piece = QString::number(value, 'e', prec < 0 ? 15 : prec).replace(QLatin1Char('.'), sep.decimal); break;
        case 'g':
        case 's': piece = QString::number(value, 'g', prec < 0 ? 15 : prec).replace(QLatin1Char('.'), sep.decimal); break;
        default: piece = format.mid(i, j - i + 1); break;
        }
        if (width > piece.size())
            piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
        i = j + 1;
        done = true;
    }
    return out;
}

QString formatDateTime(const QString& format, const QDateTime& value, const QLocale& locale)
{
    const QDate d = value.date();
    const QTime t = value.time();
    if (format.isEmpty() || format.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0) {
        QString s = d.toString(QStringLiteral("d.M.yyyy"));
        if (t != QTime(0, 0))
            s += QLatin1Char(' ') + t.toString(QStringLiteral("H:mm:ss"));
        return s;
    }
    QString out;
    const int n = format.size();
    bool lastWasHour = false;
    bool ampm = format.contains(QLatin1String("am/pm"), Qt::CaseInsensitive);
    auto run = [&](int i) {
        int j = i;
        while (j < n && format[j].toLower() == format[i].toLower())
            ++j;
        return j - i;
    };
    int i = 0;
    while (i < n) {
        const QChar c = format[i];
        const QChar lc = c.toLower();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int end = format.indexOf(c, i + 1);
            out += format.mid(i + 1, (end < 0 ? n : end) - i - 1);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            i += 5;
            continue;
        }
        const int k = run(i);
        switch (lc.unicode()) {
        case 'd':
            if (k == 5) out += locale.toString(d, QLocale::ShortFormat);
            else if (k >= 6) out += locale.toString(d, QLocale::LongFormat);
            else if (k == 1) out += QString::number(d.day());
            else if (k == 2) out += QString::asprintf("%02d", d.day());
            else if (k == 3) out += locale.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else out += locale.dayName(d.dayOfWeek(), QLocale::LongFormat);
            lastWasHour = false;
            break;
        case 'm':
            if (lastWasHour && k <= 2) {
                out += k == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            } else if (k == 1) out += QString::number(d.month());
            else if (k == 2) out += QString::asprintf("%02d", d.month());
            else if (k == 3) out += locale.monthName(d.month(), QLocale::ShortFormat);
            else out += locale.standaloneMonthName(d.month(), QLocale::LongFormat);
            lastWasHour = false;
            break;
        case 'y':
            out += k <= 2 ? QString::asprintf("%02d", d.year() % 100) : QString::number(d.year());
            lastWasHour = false;
            break;
        case 'h': {
            int h = t.hour();
            if (ampm) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += k == 1 ? QString::number(h) : QString::asprintf("%02d", h);
            lastWasHour = true;
            break;
        }
        case 'n':
            out += k == 1 ? QString::number(t.minute()) : QString::asprintf("%02d", t.minute());
            lastWasHour = false;
            break;
        case 's':
            out += k == 1 ? QString::number(t.second()) : QString::asprintf("%02d", t.second());
            lastWasHour = false;
            break;
        case 'z':
            out += QString::asprintf("%03d", t.msec());
            break;
        case '/':
            out += QString(k, dateSeparator(locale));
            break;
        default:
            out += format.mid(i, k);
            i += k;
            continue;
        }
        i += k;
    }
    return out;
}

QString plainText(const Value& value, const QLocale& locale)
{
    if (value.type() != Value::Type::Double)
        return value.toString();
    QString s = QString::number(value.toDouble(), 'g', 15);
    return s.replace(QLatin1Char('.'), locale.decimalPoint());
}

QString applyFormat(const DisplayFormat& format, const Value& value, const QLocale& locale)
{
    switch (format.kind) {
    case DisplayFormat::Kind::Text: return plainText(value, locale);
    case DisplayFormat::Kind::Numeric: {
        if (value.isNull())
            return {};
        bool ok = value.isNumber() || value.type() == Value::Type::Bool;
        if (!ok && value.type() == Value::Type::Text) {
            QString t = value.toString().trimmed();
            t.replace(QLatin1Char(','), QLatin1Char('.'));
            t.toDouble(&ok);
        }
        if (!ok)
            return plainText(value, locale);
        return formatNumber(format.format.isEmpty() ? QStringLiteral("%g") : format.format, value.toDouble(), locale,
                            format.decimalSeparator, format.thousandSeparator);
    }
    case DisplayFormat::Kind::DateTime: {
        QDateTime dt = value.toDateTime();
        if (!dt.isValid() && value.isNumber()) {
            // A date a script computed: days since 30.12.1899, the time
            // of day as the fraction.
            const double serial = value.toDouble();
            if (std::isfinite(serial) && serial > -657434 && serial < 2958466) {
                const double days = std::floor(serial);
                const qint64 ms = std::llround((serial - days) * 86400000.0);
                dt = QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addMSecs(ms);
            }
        }
        if (!dt.isValid())
            return value.toString();
        return formatDateTime(format.format, dt, locale);
    }
    case DisplayFormat::Kind::Boolean: {
        if (value.isNull())
            return {};
        const QStringList parts = format.format.split(QLatin1Char(','));
        if (parts.size() != 2)
            return value.toString();
        return value.toBool() ? parts[1] : parts[0];
    }
    }
    return value.toString();
}

} // namespace borvik::report
