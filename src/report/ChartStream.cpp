#include "report/ChartStream.h"

#include <QtEndian>

#include <algorithm>

namespace borvik::report {

namespace {

// The value types of the stream, as its writer numbers them.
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

Tpf0Value text(const QString& s)
{
    Tpf0Value v;
    v.type = Tpf0Value::Type::String;
    v.text = s;
    return v;
}

Tpf0Value boolean(bool b)
{
    Tpf0Value v;
    v.type = Tpf0Value::Type::Bool;
    v.integer = b;
    v.text = b ? QStringLiteral("True") : QStringLiteral("False");
    return v;
}

Tpf0Value strings(const QString& s)
{
    Tpf0Value v;
    v.type = Tpf0Value::Type::List;
    v.list.push_back(text(s));
    return v;
}

void setProperty(Tpf0Object& o, const QString& name, Tpf0Value v)
{
    for (auto& p : o.properties)
        if (p.first == name) {
            p.second = std::move(v);
            return;
        }
    o.properties.emplace_back(name, std::move(v));
}

void removeProperty(Tpf0Object& o, const QString& name)
{
    o.properties.erase(std::remove_if(o.properties.begin(), o.properties.end(),
                                      [&](const auto& p) { return p.first == name; }),
                       o.properties.end());
}

bool isSeries(const Tpf0Object& o) { return o.className.endsWith(u"Series"); }

bool readHex(const QString& hex, Tpf0Object& out)
{
    const QString t = hex.trimmed();
    if (t.isEmpty() || t.size() % 2)
        return false;
    const QByteArray bytes = QByteArray::fromHex(t.toLatin1());
    if (bytes.size() * 2 != t.size())
        return false;
    return bool(readTpf0(bytes, out));
}

QString toHex(const Tpf0Object& o) { return QString::fromLatin1(writeTpf0(o).toHex().toUpper()); }

} // namespace

QByteArray writeTpf0(const Tpf0Object& object)
{
    Writer w;
    w.out = "TPF0";
    w.object(object);
    return w.out;
}

bool readChartDesign(const QString& hex, ChartDesign& out)
{
    out = ChartDesign{};
    Tpf0Object chart;
    if (!readHex(hex, chart))
        return false;
    for (const Tpf0Object& c : chart.children)
        if (isSeries(c)) {
            out.seriesClass = c.className;
            break;
        }
    const Tpf0Value* title = chart.property(u"Title.Text.Strings");
    if (!title)
        title = chart.property(u"Title.Text");
    if (title && title->type == Tpf0Value::Type::List) {
        QStringList lines;
        for (const Tpf0Value& l : title->list)
            lines << l.text;
        out.title = lines.join(QLatin1Char(' '));
    } else if (title) {
        out.title = title->text;
    }
    if (const Tpf0Value* legend = chart.property(u"Legend.Visible"))
        out.legend = legend->type != Tpf0Value::Type::Bool || legend->integer != 0;
    return true;
}

QString newChartHex(const QString& seriesClass, const QString& title, const QString& seriesTitle)
{
    Tpf0Object chart;
    chart.className = QStringLiteral("TChart");
    chart.name = QStringLiteral("Chart");
    setProperty(chart, QStringLiteral("Title.Text.Strings"), strings(title));
    setProperty(chart, QStringLiteral("Legend.Visible"), boolean(true));
    setProperty(chart, QStringLiteral("View3D"), boolean(false));
    Tpf0Object series;
    series.className = seriesClass;
    series.name = QStringLiteral("Series1");
    setProperty(series, QStringLiteral("Title"), text(seriesTitle));
    setProperty(series, QStringLiteral("Marks.Visible"), boolean(false));
    chart.children.push_back(std::move(series));
    return toHex(chart);
}

QString changedChartHex(const QString& hex, const ChartDesign& design)
{
    Tpf0Object chart;
    if (!readHex(hex, chart))
        return {};
    for (Tpf0Object& c : chart.children)
        if (isSeries(c) && !design.seriesClass.isEmpty())
            c.className = design.seriesClass;
    removeProperty(chart, QStringLiteral("Title.Text"));
    setProperty(chart, QStringLiteral("Title.Text.Strings"), strings(design.title));
    setProperty(chart, QStringLiteral("Legend.Visible"), boolean(design.legend));
    return toHex(chart);
}

} // namespace borvik::report
