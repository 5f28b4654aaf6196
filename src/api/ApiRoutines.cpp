#include "api/ApiRoutines.h"

#include <QDate>
#include <QTime>

QString GetPipe(QString& ss, const QString& pipe)
{
    const qsizetype at = pipe.isEmpty() ? -1 : ss.indexOf(pipe);
    if (at < 0) {
        QString all = ss;
        ss.clear();
        return all;
    }
    const QString head = ss.left(at);
    ss.remove(0, at + pipe.size());
    return head;
}

QString SafeString(const QString& value)
{
    QString out = value;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return out;
}

QString SafeLikeString(const QString& value)
{
    QString pattern = value;
    pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return SafeString(pattern);
}

QString SqlQuoted(const QString& value)
{
    return QLatin1Char('"') + SafeString(value) + QLatin1Char('"');
}

namespace {

// Exactly `count` decimal digits from `from`; false otherwise.
bool fieldAt(QStringView text, qsizetype from, qsizetype count, int& value)
{
    if (text.size() < from + count)
        return false;
    value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// One to `most` decimal digits from `at`, moving `at` past them.
bool digitsFrom(QStringView text, qsizetype& at, int most, int& value)
{
    const qsizetype start = at;
    value = 0;
    while (at < text.size() && at - start < most && text[at] >= u'0' && text[at] <= u'9')
        value = value * 10 + (text[at++].unicode() - u'0');
    return at > start;
}

} // namespace

bool ReadServerDate(QStringView text, QDate& date, QTime* time)
{
    int y, m, d;
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-' || !fieldAt(text, 0, 4, y)
        || !fieldAt(text, 5, 2, m) || !fieldAt(text, 8, 2, d) || !QDate::isValid(y, m, d))
        return false;
    if (time) {
        int h, n, s;
        if (text.size() < 19 || text[10] != u' ' || text[13] != u':' || text[16] != u':'
            || !fieldAt(text, 11, 2, h) || !fieldAt(text, 14, 2, n) || !fieldAt(text, 17, 2, s)
            || !QTime::isValid(h, n, s))
            return false;
        *time = QTime(h, n, s);
    }
    date = QDate(y, m, d);
    return true;
}

std::optional<QTime> ParseDisplayTime(QStringView text)
{
    text = text.trimmed();
    qsizetype at = 0;
    int h, n, s = 0;
    if (!digitsFrom(text, at, 2, h) || at >= text.size() || text[at++] != u':' || !fieldAt(text, at, 2, n))
        return std::nullopt;
    at += 2;
    if (at < text.size() && (text[at++] != u':' || !fieldAt(text, at, 2, s) || at + 2 != text.size()))
        return std::nullopt;
    if (!QTime::isValid(h, n, s))
        return std::nullopt;
    return QTime(h, n, s);
}

std::optional<TDisplayDate> ParseDisplayDate(QStringView text)
{
    text = text.trimmed();
    qsizetype at = 0;
    int d, m, y;
    if (!digitsFrom(text, at, 2, d) || at >= text.size() || text[at++] != CrmDateSeparator
        || !digitsFrom(text, at, 2, m) || at >= text.size() || text[at++] != CrmDateSeparator
        || !digitsFrom(text, at, 4, y))
        return std::nullopt;
    if (y < 100)
        y += 2000;
    TDisplayDate out;
    out.Date = QDate(y, m, d);
    if (!out.Date.isValid())
        return std::nullopt;
    if (at == text.size())
        return out;
    if (text[at] != u' ')
        return std::nullopt;
    const auto time = ParseDisplayTime(text.mid(at));
    if (!time)
        return std::nullopt;
    out.Time = *time;
    return out;
}

QString DisplayDateText(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return {};
    QString text = QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year());
    if (time.isValid())
        text += QLatin1Char(' ') + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

QDateTime DbTextToDate(const QString& text)
{
    if (text.size() < 10)
        return QDateTime::currentDateTime();
    QDate date;
    return ReadServerDate(text, date) ? QDateTime(date, QTime(0, 0)) : QDateTime();
}

QDateTime DbTextToDateTime(const QString& text)
{
    if (text.size() < 10)
        return QDateTime::currentDateTime();
    QDate date;
    QTime time;
    return ReadServerDate(text, date, &time) ? QDateTime(date, time) : QDateTime();
}

double DbTextToFloatDef(const QString& text, double defaultValue)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    QString before = dot < 0 ? text : text.left(dot);
    const QString after = dot < 0 ? QString() : text.mid(dot);
    before.remove(QLatin1Char(' '));
    const QString joined = before + after;
    // Only plain decimal notation: sign, digits, one ".", an exponent.
    for (const QChar c : joined) {
        if (!(c.isDigit() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'+'
            && c != u'e' && c != u'E')
            return defaultValue;
    }
    bool ok = false;
    const double v = joined.toDouble(&ok); // QString::toDouble is locale-independent (C)
    return ok ? v : defaultValue;
}

QUuid TGuidEx::NewGuid()
{
    return QUuid::createUuid();
}

QString TGuidEx::ToString(const QUuid& guid)
{
    return guid.toString(QUuid::WithoutBraces).toUpper();
}
