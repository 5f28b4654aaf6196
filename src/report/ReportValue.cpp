#include "report/ReportValue.h"

namespace borvik::report {

qint64 Value::toInt() const
{
    switch (type()) {
    case Type::Int: return std::get<qint64>(m_v);
    case Type::Double: return qint64(std::get<double>(m_v));
    case Type::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case Type::Text: return std::get<QString>(m_v).trimmed().toLongLong();
    default: return 0;
    }
}

double Value::toDouble() const
{
    switch (type()) {
    case Type::Int: return double(std::get<qint64>(m_v));
    case Type::Double: return std::get<double>(m_v);
    case Type::Bool: return std::get<bool>(m_v) ? 1 : 0;
    case Type::Text: {
        QString t = std::get<QString>(m_v).trimmed();
        t.replace(QLatin1Char(','), QLatin1Char('.'));
        return t.toDouble();
    }
    case Type::Date: return double(QDate(1899, 12, 30).daysTo(std::get<QDate>(m_v)));
    default: return 0;
    }
}

bool Value::toBool() const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_v);
    case Type::Int: return std::get<qint64>(m_v) != 0;
    case Type::Double: return std::get<double>(m_v) != 0;
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed().toLower();
        return t == QLatin1String("true") || t == QLatin1String("1");
    }
    case Type::Null: return false;
    default: return true;
    }
}

QDate Value::toDate() const
{
    switch (type()) {
    case Type::Date: return std::get<QDate>(m_v);
    case Type::DateTime: return std::get<QDateTime>(m_v).date();
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
        if (!d.isValid())
            d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
        return d;
    }
    default: return {};
    }
}

QDateTime Value::toDateTime() const
{
    switch (type()) {
    case Type::DateTime: return std::get<QDateTime>(m_v);
    case Type::Date: return QDateTime(std::get<QDate>(m_v), QTime(0, 0));
    case Type::Text: {
        const QString t = std::get<QString>(m_v).trimmed();
        QDateTime d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!d.isValid())
            d = QDateTime(toDate(), QTime(0, 0));
        return d;
    }
    default: return {};
    }
}

QString Value::toString() const
{
    switch (type()) {
    case Type::Null: return {};
    case Type::Int: return QString::number(std::get<qint64>(m_v));
    case Type::Double: return QString::number(std::get<double>(m_v), 'g', 15);
    case Type::Bool: return std::get<bool>(m_v) ? QStringLiteral("True") : QStringLiteral("False");
    case Type::Date: return std::get<QDate>(m_v).toString(QStringLiteral("d.M.yyyy"));
    case Type::DateTime: {
        const QDateTime& d = std::get<QDateTime>(m_v);
        return d.toString(QStringLiteral("d.M.yyyy H:mm:ss"));
    }
    case Type::Text: return std::get<QString>(m_v);
    }
    return {};
}

bool Value::operator==(const Value& o) const
{
    if (isNumber() && o.isNumber())
        return toDouble() == o.toDouble();
    if (isNull() || o.isNull())
        return isNull() && o.isNull();
    if ((type() == Type::Date || type() == Type::DateTime) && (o.type() == Type::Date || o.type() == Type::DateTime))
        return toDateTime() == o.toDateTime();
    return toString() == o.toString();
}

} // namespace borvik::report
