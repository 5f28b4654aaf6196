#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <variant>

namespace borvik::report {

// One typed value of a data source field or of an expression. The engine
// formats and compares by the type; display text comes from the source.
class Value {
public:
    enum class Type { Null, Int, Double, Date, DateTime, Text, Bool };

    Value() = default;
    Value(qint64 v) : m_v(v) {}
    Value(int v) : m_v(qint64(v)) {}
    Value(double v) : m_v(v) {}
    Value(bool v) : m_v(v) {}
    Value(const QDate& v) : m_v(v) {}
    Value(const QDateTime& v) : m_v(v) {}
    Value(const QString& v) : m_v(v) {}
    Value(const char* v) : m_v(QString::fromUtf8(v)) {}

    Type type() const { return Type(m_v.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isNumber() const { return type() == Type::Int || type() == Type::Double; }

    qint64 toInt() const;
    double toDouble() const;
    bool toBool() const;
    QDate toDate() const;
    QDateTime toDateTime() const;
    // Plain text of the value: numbers with '.', dates as d.M.yyyy.
    QString toString() const;

    bool operator==(const Value& o) const;

private:
    // Order matches Type.
    std::variant<std::monostate, qint64, double, QDate, QDateTime, QString, bool> m_v;
};

} // namespace borvik::report
