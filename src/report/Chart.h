#pragma once
// Charts of templates. The chart component is stored as a hex-encoded
// component stream ("TPF0": a class name, an object name, typed
// properties, child objects); a small reader takes the properties the
// charts need from it. Series data comes from the template's series items
// (a data source with label and value expressions, or fixed values). The
// chart is drawn by our own painter code into primitives, so it stays
// vectors in the PDF.

#include "report/ReportObjects.h"
#include "report/Status.h"

#include <QByteArray>
#include <QColor>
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
    QString text;       // String, Ident; Bool: "True"/"False"
    QStringList set;    // Set
    QByteArray binary;  // Binary
    std::vector<Tpf0Value> list;                           // List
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

struct ChartSeries {
    enum class Kind { Bar, HorizBar, Line, Area, Pie, Point };
    Kind kind = Kind::Bar;
    QString title;
    QColor color; // invalid: from the palette
    bool colorEachPoint = false;
    bool showMarks = false;
    // Data, from the matching series item.
    enum class Data { Fixed, DataSource, None };
    Data data = Data::None;
    QString dataSet;
    QString dataBand; // the rows of this band's data source, when no data set is named
    std::shared_ptr<Expr> labelExpr, valueExpr;
    QStringList fixedLabels;
    std::vector<double> fixedValues;
    int sortOrder = 0; // 0 none, 1 ascending, 2 descending (by value)
    int topN = 0;
    QString topNCaption;
};

struct ChartSpec : ObjectSpec {
    QString error; // the chart could not be read: an empty frame is printed
    QString title;
    bool legend = true;
    bool legendBottom = false;
    QString leftAxisTitle, bottomAxisTitle;
    bool leftAutomatic = true;
    double leftMin = 0, leftMax = 0;
    QColor background; // invalid: none
    std::vector<ChartSeries> series;
    ObjectFont font;
};

struct ChartPoints {
    QStringList labels;
    std::vector<double> values;
};
using ChartData = std::vector<ChartPoints>; // one per series

std::shared_ptr<ObjectSpec> readChartSpec(const TemplateNode& node, QStringList& warnings);

// The points of every series for the current print: fixed values, or the
// rows of the series' data source.
ChartData chartData(const ChartSpec& spec, ObjectReader& r);
// What the designer shows: the fixed values, or three sample points.
ChartData sampleChartData(const ChartSpec& spec);

void chartPrimitives(const ChartSpec& spec, const ChartData& data, const QRectF& rect, QList<Primitive>& out);

} // namespace borvik::report
