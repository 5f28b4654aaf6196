#include "report/Formats.h"

#include <cmath>

namespace borvik::report {

namespace {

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

QString fixed(double value, int prec, bool group, const QLocale& locale, const QString& decSep)
{
    QString s = QString::number(std::fabs(value), 'f', prec);
    QString intPart = s, frac;
    const int dot = s.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        intPart = s.left(dot);
        frac = s.mid(dot + 1);
    }
    if (group)
        intPart = groupDigits(intPart, locale.groupSeparator());
    QString out = intPart;
    if (!frac.isEmpty())
        out += (decSep.isEmpty() ? locale.decimalPoint() : decSep) + frac;
    // "-0,00" reads as a fault on a printed total.
    bool zero = true;
    for (QChar c : out)
        if (c.isDigit() && c != QLatin1Char('0'))
            zero = false;
    if (value < 0 && !zero)
        out.prepend(QLatin1Char('-'));
    return out;
}

} // namespace

QString formatNumber(const QString& format, double value, const QLocale& locale, const QString& decimalSeparator)
{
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
        int start = j;
        while (j < n && format[j].isDigit())
            ++j;
        if (j > start)
            width = format.mid(start, j - start).toInt();
        if (j < n && format[j] == QLatin1Char('.')) {
            ++j;
            start = j;
            while (j < n && format[j].isDigit())
                ++j;
            prec = format.mid(start, j - start).toInt();
        }
        if (j >= n) {
            out += format.mid(i);
            break;
        }
        const QChar type = format[j].toLower();
        QString piece;
        switch (type.unicode()) {
        case 'd': {
            QString digits = QString::number(std::llabs(qint64(std::llround(value))));
            if (prec > digits.size())
                digits = QString(prec - digits.size(), QLatin1Char('0')) + digits;
            piece = (value < 0 && std::llround(value) != 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'f': piece = fixed(value, prec < 0 ? 2 : prec, false, locale, decimalSeparator); break;
        case 'n':
        case 'm': piece = fixed(value, prec < 0 ? 2 : prec, true, locale, decimalSeparator); break;
        case 'e': piece = QString::number(value, 'e', prec < 0 ? 15 : prec); break;
        case 'g':
        case 's': piece = QString::number(value, 'g', prec < 0 ? 15 : prec); break;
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
            if (k == 1) out += QString::number(d.day());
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
                            format.decimalSeparator);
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
