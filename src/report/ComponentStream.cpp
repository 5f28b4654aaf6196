#include "report/ComponentStream.h"

#include "platform/Limits.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace borvik::report {

// ---- component stream ---------------------------------------------------

const Tpf0Value* Tpf0Object::property(QStringView name) const
{
    for (const auto& [n, v] : properties)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

namespace {

// The value types of the stream.
enum ValueType : quint8 {
    vaNull = 0, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue, vaBinary, vaSet,
    vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString, vaInt64, vaUTF8String, vaDouble
};

class Tpf0Reader {
public:
    explicit Tpf0Reader(const QByteArray& b) : m_b(b) {}

    // Names and values up to the end of the data (an empty name ends them
    // too).
    Status readProperties(std::vector<Tpf0Property>& out)
    {
        if (m_b.size() > limits::ChartStreamBytes)
            return Status::fail(QStringLiteral("the data is larger than %1 bytes").arg(limits::ChartStreamBytes));
        m_pos = 0;
        while (m_pos < m_b.size()) {
            QString name;
            if (!shortString(name))
                return Status::fail(m_error);
            if (name.isEmpty())
                break;
            Tpf0Value v;
            if (!value(v, 0))
                return Status::fail(m_error);
            out.emplace_back(name, std::move(v));
        }
        return Status::ok();
    }

    Status read(Tpf0Object& out)
    {
        if (m_b.size() > limits::ChartStreamBytes)
            return Status::fail(QStringLiteral("the chart data is larger than %1 bytes").arg(limits::ChartStreamBytes));
        if (!m_b.startsWith("TPF0"))
            return Status::fail(QStringLiteral("the chart data is not a component stream"));
        m_pos = 4;
        if (!object(out, 0))
            return Status::fail(m_error.isEmpty() ? QStringLiteral("the chart data is damaged at byte %1").arg(m_pos)
                                                  : m_error);
        return Status::ok();
    }

private:
    bool fail(const QString& why)
    {
        if (m_error.isEmpty())
            m_error = QStringLiteral("the chart data is damaged at byte %1: %2").arg(m_pos).arg(why);
        return false;
    }
    bool need(qint64 n) { return n >= 0 && m_pos + n <= m_b.size() ? true : fail(QStringLiteral("it ends early")); }
    bool byte(quint8& v)
    {
        if (!need(1))
            return false;
        v = quint8(m_b[m_pos++]);
        return true;
    }
    template <class T>
    bool le(T& v)
    {
        if (!need(sizeof(T)))
            return false;
        v = qFromLittleEndian<T>(m_b.constData() + m_pos);
        m_pos += sizeof(T);
        return true;
    }
    bool shortString(QString& s)
    {
        quint8 n;
        if (!byte(n) || !need(n))
            return false;
        s = QString::fromLatin1(m_b.constData() + m_pos, n);
        m_pos += n;
        return true;
    }
    bool longBytes(qint64 n, QByteArray& out)
    {
        if (n < 0 || n > limits::ChartStreamBytes || !need(n))
            return fail(QStringLiteral("a length is out of range"));
        out = m_b.mid(m_pos, n);
        m_pos += n;
        return true;
    }

    bool object(Tpf0Object& o, int depth)
    {
        if (depth > limits::TemplateDepth)
            return fail(QStringLiteral("objects are nested too deeply"));
        quint8 first;
        if (!need(1))
            return false;
        first = quint8(m_b[m_pos]);
        if ((first & 0xF0) == 0xF0) {
            // Filer flags: inherited, child position, inline.
            ++m_pos;
            o.filerFlags = first & 0x0F;
            if (first & 0x02) {
                o.childPosition = std::make_shared<Tpf0Value>();
                if (!value(*o.childPosition, depth))
                    return false;
            }
        }
        if (!shortString(o.className) || !shortString(o.name))
            return false;
        for (;;) {
            QString name;
            if (!shortString(name))
                return false;
            if (name.isEmpty())
                break;
            Tpf0Value v;
            if (!value(v, depth))
                return false;
            o.properties.emplace_back(name, std::move(v));
        }
        for (;;) {
            if (!need(1))
                return false;
            if (m_b[m_pos] == 0) {
                ++m_pos;
                break;
            }
            Tpf0Object child;
            if (!object(child, depth + 1))
                return false;
            o.children.push_back(std::move(child));
        }
        return true;
    }

    bool value(Tpf0Value& v, int depth)
    {
        if (depth > limits::TemplateDepth)
            return fail(QStringLiteral("values are nested too deeply"));
        quint8 t;
        if (!byte(t))
            return false;
        switch (t) {
        case vaNull: v.type = Tpf0Value::Type::Null; return true;
        case vaNil: v.type = Tpf0Value::Type::Nil; return true;
        case vaFalse:
        case vaTrue:
            v.type = Tpf0Value::Type::Bool;
            v.integer = t == vaTrue;
            v.text = t == vaTrue ? QStringLiteral("True") : QStringLiteral("False");
            return true;
        case vaInt8: {
            qint8 x;
            if (!le(x))
                return false;
            v.type = Tpf0Value::Type::Int;
            v.integer = x;
            return true;
        }
        case vaInt16: {
            qint16 x;
            if (!le(x))
                return false;
            v.type = Tpf0Value::Type::Int;
            v.integer = x;
            return true;
        }
        case vaInt32: {
            qint32 x;
            if (!le(x))
                return false;
            v.type = Tpf0Value::Type::Int;
            v.integer = x;
            return true;
        }
        case vaInt64: {
            qint64 x;
            if (!le(x))
                return false;
            v.type = Tpf0Value::Type::Int;
            v.integer = x;
            return true;
        }
        case vaSingle: {
            quint32 x;
            if (!le(x))
                return false;
            float f;
            std::memcpy(&f, &x, 4);
            v.type = Tpf0Value::Type::Double;
            v.number = f;
            return true;
        }
        case vaDouble:
        case vaDate: {
            quint64 x;
            if (!le(x))
                return false;
            double d;
            std::memcpy(&d, &x, 8);
            v.type = Tpf0Value::Type::Double;
            v.number = d;
            return true;
        }
        case vaCurrency: {
            qint64 x;
            if (!le(x))
                return false;
            v.type = Tpf0Value::Type::Double;
            v.number = double(x) / 10000.0;
            return true;
        }
        case vaExtended: {
            // 80-bit: 64-bit mantissa with its integer bit, 15-bit exponent, sign.
            quint64 mantissa;
            quint16 se;
            if (!le(mantissa) || !le(se))
                return false;
            const int exponent = se & 0x7FFF;
            double d = 0;
            if (exponent != 0 || mantissa != 0)
                d = std::ldexp(double(mantissa), exponent - 16383 - 63);
            if (exponent == 0x7FFF)
                return fail(QStringLiteral("a number is not finite"));
            v.type = Tpf0Value::Type::Double;
            v.number = (se & 0x8000) ? -d : d;
            return true;
        }
        case vaString:
        case vaIdent:
            v.type = t == vaIdent ? Tpf0Value::Type::Ident : Tpf0Value::Type::String;
            return shortString(v.text);
        case vaLString:
        case vaUTF8String: {
            qint32 n;
            QByteArray b;
            if (!le(n) || !longBytes(n, b))
                return false;
            v.type = Tpf0Value::Type::String;
            v.text = t == vaUTF8String ? QString::fromUtf8(b) : QString::fromLatin1(b);
            return true;
        }
        case vaWString: {
            qint32 n;
            QByteArray b;
            if (!le(n) || n < 0 || n > limits::ChartStreamBytes / 2 || !longBytes(qint64(n) * 2, b))
                return fail(QStringLiteral("a text length is out of range"));
            v.type = Tpf0Value::Type::String;
            v.text.resize(n);
            for (int i = 0; i < n; ++i)
                v.text[i] = QChar(qFromLittleEndian<quint16>(b.constData() + 2 * i));
            return true;
        }
        case vaBinary: {
            qint32 n;
            if (!le(n) || !longBytes(n, v.binary))
                return false;
            v.type = Tpf0Value::Type::Binary;
            return true;
        }
        case vaSet: {
            v.type = Tpf0Value::Type::Set;
            for (;;) {
                QString s;
                if (!shortString(s))
                    return false;
                if (s.isEmpty())
                    return true;
                v.set << s;
            }
        }
        case vaList: {
            v.type = Tpf0Value::Type::List;
            for (;;) {
                if (!need(1))
                    return false;
                if (m_b[m_pos] == vaNull) {
                    ++m_pos;
                    return true;
                }
                Tpf0Value item;
                if (!value(item, depth + 1))
                    return false;
                v.list.push_back(std::move(item));
            }
        }
        case vaCollection: {
            v.type = Tpf0Value::Type::Collection;
            for (;;) {
                if (!need(1))
                    return false;
                quint8 marker = quint8(m_b[m_pos]);
                if (marker == vaNull) {
                    ++m_pos;
                    return true;
                }
                if (marker == vaInt8 || marker == vaInt16 || marker == vaInt32) {
                    Tpf0Value index; // the item's position, as written
                    if (!value(index, depth + 1))
                        return false;
                    if (!need(1))
                        return false;
                    marker = quint8(m_b[m_pos]);
                }
                if (marker != vaList)
                    return fail(QStringLiteral("a collection item does not start as one"));
                ++m_pos;
                std::vector<Tpf0Property> props;
                for (;;) {
                    QString name;
                    if (!shortString(name))
                        return false;
                    if (name.isEmpty())
                        break;
                    Tpf0Value pv;
                    if (!value(pv, depth + 1))
                        return false;
                    props.emplace_back(name, std::move(pv));
                }
                v.items.push_back(std::move(props));
            }
        }
        default:
            return fail(QStringLiteral("unknown value type %1").arg(t));
        }
    }

    const QByteArray& m_b;
    qint64 m_pos = 0;
    QString m_error;
};

} // namespace

Status readTpf0(const QByteArray& bytes, Tpf0Object& out)
{
    out = Tpf0Object{};
    Tpf0Reader r(bytes);
    Status s = r.read(out);
    if (!s)
        out = Tpf0Object{};
    return s;
}

std::vector<Tpf0Property> readPropData(const TemplateNode& node)
{
    const QString hex = common::PropData.text(node).trimmed();
    std::vector<Tpf0Property> out;
    if (hex.isEmpty() || hex.size() % 2 || hex.size() / 2 > limits::ChartStreamBytes)
        return out;
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    if (bytes.size() * 2 != hex.size())
        return out;
    if (!Tpf0Reader(bytes).readProperties(out))
        out.clear();
    return out;
}

QByteArray propDataBytes(const Tpf0Value* value)
{
    if (!value)
        return {};
    if (value->type == Tpf0Value::Type::Binary)
        return value->binary;
    const QString t = value->text.trimmed();
    const bool hex = !t.isEmpty() && t.size() % 2 == 0
                     && std::all_of(t.begin(), t.end(), [](QChar c) { return std::isxdigit(c.toLatin1()) != 0; });
    return hex ? QByteArray::fromHex(t.toLatin1()) : t.toUtf8();
}

namespace writing {

// The value types of the stream, as its writer numbers them (the
// reader's, as bytes to append).
enum : char {
    vaNull = 0, vaList = 1, vaInt8 = 2, vaInt16 = 3, vaInt32 = 4, vaString = 6, vaIdent = 7, vaFalse = 8,
    vaTrue = 9, vaBinary = 10, vaSet = 11, vaNil = 13, vaCollection = 14, vaWString = 18, vaInt64 = 19, vaDouble = 21
};

class Writer {
public:
    QByteArray out;

    void object(const Tpf0Object& o)
    {
        // A class name whose length byte looks like filer flags (240 to 255
        // characters), or an empty one, which would end the parent's
        // children, goes behind flags of its own.
        const qsizetype classLength = std::min<qsizetype>(o.className.size(), 255);
        if (o.filerFlags >= 0 || classLength == 0 || classLength >= 0xF0) {
            int flags = std::max(0, o.filerFlags) & 0x0F;
            flags = o.childPosition ? flags | 0x02 : flags & ~0x02;
            out += char(0xF0 | flags);
            if (o.childPosition)
                value(*o.childPosition);
        }
        shortString(o.className);
        shortString(o.name);
        for (const auto& [name, value] : o.properties) {
            shortString(name);
            this->value(value);
        }
        out += vaNull;
        for (const Tpf0Object& child : o.children)
            object(child);
        out += vaNull;
    }

private:
    template <class T>
    void le(T v)
    {
        char buf[sizeof(T)];
        qToLittleEndian(v, buf);
        out.append(buf, sizeof(T));
    }
    void shortString(const QString& s)
    {
        const QByteArray b = s.toLatin1().left(255);
        out += char(b.size());
        out += b;
    }
    void value(const Tpf0Value& v)
    {
        using T = Tpf0Value::Type;
        switch (v.type) {
        case T::Null: out += vaNull; return;
        case T::Nil: out += vaNil; return;
        case T::Bool: out += v.integer ? vaTrue : vaFalse; return;
        case T::Int:
            if (v.integer >= -128 && v.integer <= 127) {
                out += vaInt8;
                le(qint8(v.integer));
            } else if (v.integer >= -32768 && v.integer <= 32767) {
                out += vaInt16;
                le(qint16(v.integer));
            } else if (v.integer >= INT32_MIN && v.integer <= INT32_MAX) {
                out += vaInt32;
                le(qint32(v.integer));
            } else {
                out += vaInt64;
                le(qint64(v.integer));
            }
            return;
        case T::Double:
            out += vaDouble;
            le(v.number);
            return;
        case T::String: {
            bool latin = v.text.size() <= 255;
            for (QChar c : v.text)
                latin = latin && c.unicode() < 0x80;
            if (latin) {
                out += vaString;
                shortString(v.text);
            } else {
                out += vaWString;
                le(qint32(v.text.size()));
                for (QChar c : v.text)
                    le(quint16(c.unicode()));
            }
            return;
        }
        case T::Ident:
            out += vaIdent;
            shortString(v.text);
            return;
        case T::Binary:
            out += vaBinary;
            le(qint32(v.binary.size()));
            out += v.binary;
            return;
        case T::Set:
            out += vaSet;
            for (const QString& s : v.set)
                shortString(s);
            out += vaNull;
            return;
        case T::List:
            out += vaList;
            for (const Tpf0Value& item : v.list)
                value(item);
            out += vaNull;
            return;
        case T::Collection:
            out += vaCollection;
            for (const auto& item : v.items) {
                out += vaList;
                for (const auto& [name, pv] : item) {
                    shortString(name);
                    value(pv);
                }
                out += vaNull;
            }
            out += vaNull;
            return;
        }
    }
};

} // namespace writing

QByteArray writeTpf0(const Tpf0Object& object)
{
    writing::Writer w;
    w.out = "TPF0";
    w.object(object);
    return w.out;
}

Tpf0Value tpf0Text(const QString& s)
{
    Tpf0Value v;
    v.type = Tpf0Value::Type::String;
    v.text = s;
    return v;
}

Tpf0Value tpf0Bool(bool b)
{
    Tpf0Value v;
    v.type = Tpf0Value::Type::Bool;
    v.integer = b;
    v.text = b ? QStringLiteral("True") : QStringLiteral("False");
    return v;
}

Tpf0Value tpf0Strings(const QString& s)
{
    Tpf0Value v;
    v.type = Tpf0Value::Type::List;
    v.list.push_back(tpf0Text(s));
    return v;
}

void setTpf0Property(Tpf0Object& o, const QString& name, Tpf0Value v)
{
    for (auto& p : o.properties)
        if (p.first == name) {
            p.second = std::move(v);
            return;
        }
    o.properties.emplace_back(name, std::move(v));
}

void removeTpf0Property(Tpf0Object& o, const QString& name)
{
    o.properties.erase(std::remove_if(o.properties.begin(), o.properties.end(),
                                      [&](const auto& p) { return p.first == name; }),
                       o.properties.end());
}

bool readTpf0Hex(const QString& hex, Tpf0Object& out)
{
    const QString t = hex.trimmed();
    if (t.isEmpty() || t.size() % 2)
        return false;
    const QByteArray bytes = QByteArray::fromHex(t.toLatin1());
    if (bytes.size() * 2 != t.size())
        return false;
    return bool(readTpf0(bytes, out));
}

QString tpf0Hex(const Tpf0Object& o) { return QString::fromLatin1(writeTpf0(o).toHex().toUpper()); }

} // namespace borvik::report
