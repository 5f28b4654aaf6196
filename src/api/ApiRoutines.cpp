#include "api/ApiRoutines.h"

#include "api/CrmApi.h"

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

QString SqlQuoted(const QString& value)
{
    return QLatin1Char('"') + SafeString(value) + QLatin1Char('"');
}

namespace {

// Exactly `count` decimal digits from `from`; false otherwise.
bool fieldAt(const QString& text, int from, int count, int& value)
{
    if (text.size() < from + count)
        return false;
    value = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    return true;
}

} // namespace

QDateTime DbTextToDate(const QString& text)
{
    if (text.size() < 10)
        return QDateTime::currentDateTime();
    int y, m, d;
    if (!fieldAt(text, 0, 4, y) || !fieldAt(text, 5, 2, m) || !fieldAt(text, 8, 2, d))
        return {};
    const QDate date(y, m, d);
    if (!date.isValid())
        return {};
    return QDateTime(date, QTime(0, 0));
}

QDateTime DbTextToDateTime(const QString& text)
{
    if (text.size() < 10)
        return QDateTime::currentDateTime();
    const QDateTime date = DbTextToDate(text.left(10));
    int h, n, s;
    if (!date.isValid() || !fieldAt(text, 11, 2, h) || !fieldAt(text, 14, 2, n)
        || !fieldAt(text, 17, 2, s))
        return {};
    const QTime time(h, n, s);
    if (!time.isValid())
        return {};
    return QDateTime(date.date(), time);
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
    const double v = joined.toDouble(&ok);  // QString::toDouble is locale-independent (C)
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
