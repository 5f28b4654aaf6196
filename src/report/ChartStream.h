#pragma once
// Writing the chart component stream ("TPF0") that charts of templates
// keep hex-encoded: the designer makes the stream of a new chart and
// changes the kind, title and legend of one it edits. Anything it read and
// does not change is written back with the same properties and values.

#include "report/Chart.h"

#include <QByteArray>
#include <QString>

namespace borvik::report {

QByteArray writeTpf0(const Tpf0Object& object);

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

} // namespace borvik::report
