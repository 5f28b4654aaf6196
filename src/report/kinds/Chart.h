#pragma once
// Charts of templates (TfrxChartView). The chart component is stored as a
// hex-encoded component stream (ComponentStream.h); the chart reads the
// properties it needs from it, and the designer writes a new chart's
// stream and changes the kind, title and legend of one it edits. Series
// data comes from the template's series items (a data source with label
// and value expressions, or fixed values). The chart is drawn by our own
// painter code into primitives, so it stays vectors in the PDF.

#include "report/ComponentStream.h"
#include "report/ObjectKind.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace borvik::report {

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

// The points of every series for the current print: fixed values, or the
// rows of the series' data source.
ChartData chartData(const ChartSpec& spec, ObjectReader& r);
// What the designer shows: the fixed values, or three sample points.
ChartData sampleChartData(const ChartSpec& spec);

void chartPrimitives(const ChartSpec& spec, const ChartData& data, const QRectF& rect, QList<Primitive>& out);

// The chart properties the designer edits, read from a chart's hex stream
// (empty when it does not read).
struct ChartDesign {
    QString seriesClass; // of the first series: "TBarSeries", "TPieSeries"...
    QString title;
    bool legend = true;
};
bool readChartDesign(const QString& hex, ChartDesign& out);

// The hex stream of a new chart with one series of the class, or the
// given stream with every series turned into that class and the title and
// legend set. Empty when hex does not read.
QString newChartHex(const QString& seriesClass, const QString& title, const QString& seriesTitle);
QString changedChartHex(const QString& hex, const ChartDesign& design);

const ObjectKind& chartKind();

} // namespace borvik::report
