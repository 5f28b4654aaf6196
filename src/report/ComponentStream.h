#pragma once
// The component stream ("TPF0") in which templates keep what the format's
// own components store in binary form, hex-encoded: a chart's stream, and
// in templates of older versions of the format an object's PropData (a
// chart's stream and series, a cross-tab's cell memos). A small reader
// takes it apart into typed values; a writer puts an object back so that
// what was read and not changed is written with the same properties and
// values.

#include "report/Status.h"
#include "report/TemplateAttributes.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace borvik::report {

struct Tpf0Property;

// One value of a component stream.
struct Tpf0Value {
    enum class Type { Null, Int, Double, String, Ident, Bool, Binary, Set, List, Collection, Nil };
    Type type = Type::Null;
    qint64 integer = 0;
    double number = 0;
    QString text;                                 // String, Ident; Bool: "True"/"False"
    QStringList set;                              // Set
    QByteArray binary;                            // Binary
    std::vector<Tpf0Value> list;                  // List
    std::vector<std::vector<Tpf0Property>> items; // Collection: each item's properties

    double toDouble() const { return type == Type::Double ? number : double(integer); }
};

// A named value (a pair would hold the value type before it is complete).
struct Tpf0Property {
    Tpf0Property() = default;
    Tpf0Property(QString n, Tpf0Value v) : first(std::move(n)), second(std::move(v)) {}
    QString first;
    Tpf0Value second;
};

struct Tpf0Object {
    // The filer flags the object was stored with (1 inherited, 2 with its
    // position among its parent's children, 4 inline; -1 none) and that
    // position, kept so that a stream written back reads the same.
    int filerFlags = -1;
    std::shared_ptr<Tpf0Value> childPosition;
    QString className;
    QString name;
    std::vector<Tpf0Property> properties; // dotted names as stored ("Title.Text.Strings")
    std::vector<Tpf0Object> children;

    const Tpf0Value* property(QStringView name) const;
};

// Reads a component stream. Anything malformed, truncated, nested deeper
// or larger than a chart ever is, is an error naming the offset.
Status readTpf0(const QByteArray& bytes, Tpf0Object& out);

// Templates of the format's older versions keep what an object stores in
// binary form (a chart's stream and series, a cross-tab's cell memos) in
// its PropData attribute: the hex of names and values as a component
// stream writes properties, up to the end. Empty when there is none or it
// does not read.
std::vector<Tpf0Property> readPropData(const TemplateNode& node);
// The bytes of a binary value, or of a text value (hex digits decoded).
QByteArray propDataBytes(const Tpf0Value* value);

QByteArray writeTpf0(const Tpf0Object& object);

// A stream as hex text (as templates store it), and back; false when the
// text is no stream.
bool readTpf0Hex(const QString& hex, Tpf0Object& out);
QString tpf0Hex(const Tpf0Object& object);

// Values and properties as the designer writes them into a stream.
Tpf0Value tpf0Text(const QString& text);
Tpf0Value tpf0Bool(bool value);
Tpf0Value tpf0Strings(const QString& line); // a list of one string
void setTpf0Property(Tpf0Object& object, const QString& name, Tpf0Value value);
void removeTpf0Property(Tpf0Object& object, const QString& name);

} // namespace borvik::report
