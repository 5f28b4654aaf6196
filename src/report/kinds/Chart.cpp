/*
 * Reads chart objects from templates and draws them as primitives. chartSpecOf decodes the chart's
 * binary component stream (hex text, or PropData in older templates) into a ChartSpec of series
 * kinds, titles, legend and axis settings. It then pairs the series items, in order, with those
 * series as fixed lists or data-source expressions. At print time chartData evaluates the
 * expressions row by row, sorts each series and cuts it to its top N, and ChartPainter lays out
 * the title, the legend and either a pie or value/category axes; the designer uses sampleChartData
 * instead. readChartDesign, newChartHex and changedChartHex let the designer's Kind, Title and
 * Legend rows edit the stream directly.
 */
#include "report/kinds/Chart.h"
#include "report/EngineText.h"

#include "platform/Limits.h"
#include "report/DataSource.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace borvik::report {

namespace {

using T = AttributeType;

// The element of a series' data, one per series in the order of the series.
constexpr const char* kSeriesItem = "TfrxSeriesItem";

// The chart's stream, hex-encoded.
constexpr Attribute Stream{"Chart"};

// The series items' attributes.
constexpr Attribute SeriesDataSet{.key = "DataSet",
                                  .type = T::DataSet,
                                  .caption = "Zdroj údajov",
                                  .group = group::Data,
                                  .alias = "DataSetName",
                                  .child = kSeriesItem};
// Series items of older charts name their sources Source1 and Source2.
constexpr Attribute XSource{.key = "XSource",
                            .type = T::Expression,
                            .caption = "Popisy (výraz)",
                            .group = group::Data,
                            .older = "Source1",
                            .child = kSeriesItem};
constexpr Attribute YSource{.key = "YSource",
                            .type = T::Expression,
                            .caption = "Hodnoty (výraz)",
                            .group = group::Data,
                            .older = "Source2",
                            .child = kSeriesItem};
// Series-item attributes read as plain text; any DataType other than dtFixedData is treated as
// data from a source.
constexpr Attribute DataType{"DataType", T::Text, "dtDBData"};
constexpr Attribute DataBand{"DataBand"};
constexpr Attribute SortOrder{"SortOrder", T::Text, "soNone"};
constexpr Attribute TopN{"TopN", T::Integer, "0"};
constexpr Attribute TopNCaption{"TopNCaption"};
constexpr Attribute XType{"XType", T::Text, "xtText"};

// Colours as the chart component writes them: an integer or a name.
QColor chartColor(const Tpf0Value* v)
{
    if (!v)
        return {};
    if (v->type == Tpf0Value::Type::Int)
        return templateColor(QString::number(v->integer), QColor());
    if (v->type != Tpf0Value::Type::Ident)
        return {};
    static const QHash<QString, QColor> names{
        {QStringLiteral("clblack"), QColor(0, 0, 0)},        {QStringLiteral("clmaroon"), QColor(128, 0, 0)},
        {QStringLiteral("clgreen"), QColor(0, 128, 0)},      {QStringLiteral("clolive"), QColor(128, 128, 0)},
        {QStringLiteral("clnavy"), QColor(0, 0, 128)},       {QStringLiteral("clpurple"), QColor(128, 0, 128)},
        {QStringLiteral("clteal"), QColor(0, 128, 128)},     {QStringLiteral("clgray"), QColor(128, 128, 128)},
        {QStringLiteral("clsilver"), QColor(192, 192, 192)}, {QStringLiteral("clred"), QColor(255, 0, 0)},
        {QStringLiteral("cllime"), QColor(0, 255, 0)},       {QStringLiteral("clyellow"), QColor(255, 255, 0)},
        {QStringLiteral("clblue"), QColor(0, 0, 255)},       {QStringLiteral("clfuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("claqua"), QColor(0, 255, 255)},     {QStringLiteral("clwhite"), QColor(255, 255, 255)},
    };
    return names.value(v->text.toLower());
}

// A single string is returned as it is; from a list, only the string items are kept, joined by
// newlines; a null value gives an empty string.
QString joinedStrings(const Tpf0Value* v)
{
    if (!v)
        return {};
    if (v->type == Tpf0Value::Type::String)
        return v->text;
    QStringList lines;
    for (const Tpf0Value& item : v->list)
        if (item.type == Tpf0Value::Type::String)
            lines << item.text;
    return lines.join(QLatin1Char('\n'));
}

// Only a Bool value counts; a missing property or any other type yields the fallback.
bool boolOf(const Tpf0Value* v, bool fallback)
{
    return v && v->type == Tpf0Value::Type::Bool ? v->integer != 0 : fallback;
}

// One pair of brackets around the whole text is removed, so "[Sales.Amount]" becomes
// "Sales.Amount". An empty result gives nullptr, which chartSpecOf uses to mark a series as having
// no data.
std::shared_ptr<Expr> sourceExpression(QString text)
{
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
        text = text.mid(1, text.size() - 2);
    if (text.isEmpty())
        return nullptr;
    return std::shared_ptr<Expr>(parseExpression(text));
}

// Items are trimmed and trailing empties dropped, while empties in the middle stay: "1; 2;3;"
// gives 1, 2, 3 and "1;;3" gives 1, "", 3.
QStringList fixedList(const QString& text)
{
    QStringList out = text.split(QLatin1Char(';'));
    for (QString& s : out)
        s = s.trimmed();
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

const QColor kPalette[] = {QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0), QColor(0, 0, 255),
                           QColor(128, 128, 128), QColor(255, 0, 255), QColor(0, 128, 128), QColor(0, 0, 128),
                           QColor(128, 0, 0), QColor(0, 255, 0), QColor(128, 128, 0), QColor(128, 0, 128),
                           QColor(192, 192, 192), QColor(0, 255, 255)};
// Wraps around the fourteen colours, so index 14 is red again.
QColor paletteColor(int i) { return kPalette[std::size_t(i) % std::size(kPalette)]; }

} // namespace

// ---- the chart's spec -----------------------------------------------------

namespace {

// A value of a component stream as the attribute that stores it in XML.
QString attributeText(const Tpf0Value& v)
{
    // Doubles keep 15 significant digits so that values survive the round trip through text; other
    // types use their text.
    switch (v.type) {
    case Tpf0Value::Type::Int: return QString::number(v.integer);
    case Tpf0Value::Type::Double: return QString::number(v.number, 'g', 15);
    default: return v.text;
    }
}

// Series items written as XML: the items' elements, or the attributes of
// one item without its element.
void seriesItemsOfXml(QByteArray xml, std::vector<std::unique_ptr<TemplateNode>>& out)
{
    // An XML declaration is dropped, bare attributes are wrapped as one item, and everything is
    // put under one <items> root so that several elements parse as a single document. For example,
    // DataType="dtFixedData" becomes <items><item DataType="dtFixedData"/></items>. Each child
    // element's attributes become a new series item whatever its tag; nested elements are ignored,
    // and a parse failure adds nothing.
    xml = xml.trimmed();
    if (xml.startsWith("<?xml"))
        xml = xml.mid(xml.indexOf("?>") + 2).trimmed();
    if (xml.isEmpty())
        return;
    if (!xml.startsWith('<'))
        xml = "<item " + xml + "/>";
    TemplateDocument doc;
    if (!TemplateDocument::parse("<items>" + xml + "</items>", doc) || !doc.root())
        return;
    for (const auto& child : doc.root()->children) {
        auto item = std::make_unique<TemplateNode>(QString::fromLatin1(kSeriesItem));
        for (const auto& [name, value] : child->attributes)
            item->setAttr(name, value);
        out.push_back(std::move(item));
    }
}

// The series items PropData holds: a collection of items, the items'
// elements as XML text, or a list of lists of texts each holding one
// item's attributes.
void seriesItemsOf(const Tpf0Value* data, std::vector<std::unique_ptr<TemplateNode>>& out, int depth = 0)
{
    // Lists are followed at most two levels deep; each leaf is read as a collection, an XML string
    // or PropData bytes.
    if (!data)
        return;
    switch (data->type) {
    case Tpf0Value::Type::Collection:
        for (const auto& props : data->items) {
            auto item = std::make_unique<TemplateNode>(QString::fromLatin1(kSeriesItem));
            for (const Tpf0Property& p : props)
                item->setAttr(p.first, attributeText(p.second));
            out.push_back(std::move(item));
        }
        return;
    case Tpf0Value::Type::List:
        if (depth < 2)
            for (const Tpf0Value& v : data->list)
                seriesItemsOf(&v, out, depth + 1);
        return;
    case Tpf0Value::Type::String: {
        // A text of 8-bit characters holds the bytes as written (UTF-8).
        const QString& t = data->text;
        // When every character fits in one byte, the string is taken to hold the raw UTF-8 bytes
        // as Latin-1 characters, and toLatin1 restores them; otherwise it is real text and is
        // encoded as UTF-8.
        const bool bytes = std::all_of(t.begin(), t.end(), [](QChar c) { return c.unicode() < 0x100; });
        seriesItemsOfXml(bytes ? t.toLatin1() : t.toUtf8(), out);
        return;
    }
    default:
        seriesItemsOfXml(propDataBytes(data), out);
        return;
    }
}


// Never returns null. Failures set spec->error and return early, and the printers and designers
// then draw a frame and no chart. The base font is 11 px.
std::shared_ptr<ChartSpec> chartSpecOf(const TemplateNode& a)
{
    auto spec = std::make_shared<ChartSpec>();
    ObjectFont font;
    font.pixels = 11;
    spec->font = font;

    const QString hex = Stream.text(a).trimmed();
    // Older templates keep the stream and the series in PropData.
    const std::vector<Tpf0Property> propData = hex.isEmpty() ? readPropData(a) : std::vector<Tpf0Property>{};
    // Case-insensitive search by name; the first match wins.
    auto propDataValue = [&propData](QStringView name) -> const Tpf0Value* {
        for (const Tpf0Property& p : propData)
            if (p.first.compare(name, Qt::CaseInsensitive) == 0)
                return &p.second;
        return nullptr;
    };
    QByteArray bytes;
    if (hex.isEmpty()) {
        bytes = propDataBytes(propDataValue(u"Chart"));
        if (bytes.isEmpty()) {
            spec->error = QStringLiteral("the chart has no data");
            return spec;
        }
    } else {
        // The hex must have an even length and only hex digits, and it is capped at
        // limits::ChartStreamBytes decoded bytes before anything is allocated.
        bool hexOk = hex.size() % 2 == 0;
        for (int i = 0; hexOk && i < hex.size(); ++i)
            hexOk = std::isxdigit(static_cast<unsigned char>(hex[i].toLatin1())) != 0;
        if (!hexOk || hex.size() / 2 > limits::ChartStreamBytes) {
            spec->error = QStringLiteral("the chart data is not hexadecimal text");
            return spec;
        }
        bytes = QByteArray::fromHex(hex.toLatin1());
    }
    Tpf0Object chart;
    // The stream reader's own error message becomes the chart's error.
    if (Status s = readTpf0(bytes, chart); !s) {
        spec->error = s.error;
        return spec;
    }
    // Title.Text.Strings takes priority over Title.Text; a hidden title is cleared so that no
    // space is reserved for it.
    spec->title = joinedStrings(chart.property(u"Title.Text.Strings"));
    if (spec->title.isEmpty())
        spec->title = joinedStrings(chart.property(u"Title.Text"));
    if (!boolOf(chart.property(u"Title.Visible"), true))
        spec->title.clear();
    spec->legend = boolOf(chart.property(u"Legend.Visible"), true);
    if (const Tpf0Value* al = chart.property(u"Legend.Alignment"))
        spec->legendBottom = al->text == QLatin1String("laBottom") || al->text == QLatin1String("laTop");
    if (const Tpf0Value* t = chart.property(u"LeftAxis.Title.Caption"))
        spec->leftAxisTitle = t->text;
    if (const Tpf0Value* t = chart.property(u"BottomAxis.Title.Caption"))
        spec->bottomAxisTitle = t->text;
    spec->leftAutomatic = boolOf(chart.property(u"LeftAxis.Automatic"), true);
    // A manual range is kept only when Maximum exceeds Minimum: 0 and 0, or a missing pair, fall
    // back to the automatic range.
    if (!spec->leftAutomatic) {
        if (const Tpf0Value* v = chart.property(u"LeftAxis.Minimum"))
            spec->leftMin = v->toDouble();
        if (const Tpf0Value* v = chart.property(u"LeftAxis.Maximum"))
            spec->leftMax = v->toDouble();
        if (!(spec->leftMax > spec->leftMin))
            spec->leftAutomatic = true;
    }
    spec->background = chartColor(chart.property(u"Color"));

    using K = ChartSeries::Kind;
    // Fast lines draw as lines. Classes not listed here are skipped, so series items pair by
    // position only with the series that are recognised.
    static const QHash<QString, K> kinds{
        {QStringLiteral("TBarSeries"), K::Bar},        {QStringLiteral("THorizBarSeries"), K::HorizBar},
        {QStringLiteral("TLineSeries"), K::Line},      {QStringLiteral("TFastLineSeries"), K::Line},
        {QStringLiteral("TAreaSeries"), K::Area},      {QStringLiteral("TPieSeries"), K::Pie},
        {QStringLiteral("TPointSeries"), K::Point},
    };
    for (const Tpf0Object& child : chart.children) {
        const auto kind = kinds.constFind(child.className);
        if (kind == kinds.constEnd())
            continue;
        ChartSeries s;
        s.kind = *kind;
        if (const Tpf0Value* t = child.property(u"Title"))
            s.title = t->text;
        s.color = chartColor(child.property(u"SeriesColor"));
        // Pies colour each point by default; other kinds use one colour unless the stream says
        // otherwise.
        s.colorEachPoint = boolOf(child.property(u"ColorEachPoint"), s.kind == K::Pie);
        s.showMarks = boolOf(child.property(u"Marks.Visible"), false);
        spec->series.push_back(std::move(s));
    }

    // The series items of the template, in the order of the series: its
    // elements, or those its PropData holds.
    std::vector<const TemplateNode*> items;
    // Item elements in the template win; PropData's SeriesData is read only when there are none.
    // stored keeps ownership of the parsed nodes while items points into it.
    for (const auto& item : a.children)
        if (item->tag == QLatin1String(kSeriesItem))
            items.push_back(item.get());
    std::vector<std::unique_ptr<TemplateNode>> stored;
    if (items.empty())
        seriesItemsOf(propDataValue(u"SeriesData"), stored);
    for (const auto& item : stored)
        items.push_back(item.get());
    // The i-th item configures the i-th series; extra items are ignored, and series without an
    // item keep their defaults.
    std::size_t i = 0;
    for (const TemplateNode* item : items) {
        if (i >= spec->series.size())
            break;
        ChartSeries& s = spec->series[i++];
        const QString type = DataType.text(*item);
        const QString x = XSource.text(*item);
        const QString y = YSource.text(*item);
        if (type == QLatin1String("dtFixedData")) {
            s.data = ChartSeries::Data::Fixed;
            s.fixedLabels = fixedList(x);
            for (const QString& v : fixedList(y))
                s.fixedValues.push_back(templateNumber(v));
            // Labels are cut to the number of values: X "a;b;c" with Y "1;2" gives labels a, b and
            // values 1, 2. Missing labels are added as blanks by chartData.
            s.fixedLabels = s.fixedLabels.mid(0, qsizetype(s.fixedValues.size()));
        } else {
            s.data = ChartSeries::Data::DataSource;
            s.dataSet = SeriesDataSet.text(*item);
            s.dataBand = DataBand.text(*item);
            s.labelExpr = sourceExpression(x);
            s.valueExpr = sourceExpression(y);
            // A series needs a value expression and either a data set or a band; without them it
            // yields no points. The label expression is optional.
            if (!s.valueExpr || (s.dataSet.isEmpty() && s.dataBand.isEmpty()))
                s.data = ChartSeries::Data::None;
        }
        const QString sort = SortOrder.text(*item);
        // Codes the sort as 0 for none, 1 for ascending and 2 for descending, as finish expects.
        s.sortOrder = sort == QLatin1String("soAscending") ? 1 : sort == QLatin1String("soDescending") ? 2 : 0;
        s.topN = std::clamp(int(TopN.number(*item)), 0, 1000);
        s.topNCaption = TopNCaption.text(*item);
    }
    // With no recognised series there is nothing to draw.
    if (spec->series.empty())
        spec->error = engineText(QStringLiteral("graf nemá žiadny rad údajov"));
    return spec;
}

// Reading never warns; chart errors are reported when printing.
void readChart(const TemplateNode& a, TemplateObject& o, QStringList&) { o.spec = chartSpecOf(a); }

} // namespace

// ---- data -------------------------------------------------------------------

namespace {

// Sorting goes through an index vector so that labels follow their values; stable_sort keeps equal
// values in their original order. Top N runs after sorting, so with descending order it keeps the
// largest N: 5, 3, 2, 1 with N = 2 become 5, 3 and a point of 3 under topNCaption.
void finish(const ChartSeries& s, ChartPoints& p)
{
    if (s.sortOrder != 0) {
        std::vector<int> idx(p.values.size());
        std::iota(idx.begin(), idx.end(), 0);
        std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) {
            return s.sortOrder == 1 ? p.values[a] < p.values[b] : p.values[a] > p.values[b];
        });
        ChartPoints sorted;
        for (int i : idx) {
            sorted.labels << p.labels.value(i);
            sorted.values.push_back(p.values[i]);
        }
        p = std::move(sorted);
    }
    if (s.topN > 0 && int(p.values.size()) > s.topN) {
        // The first N points, the rest summed into one.
        double rest = 0;
        for (std::size_t i = std::size_t(s.topN); i < p.values.size(); ++i)
            rest += p.values[i];
        p.values.resize(std::size_t(s.topN));
        p.labels = p.labels.mid(0, s.topN);
        p.values.push_back(rest);
        p.labels << s.topNCaption;
    }
}

} // namespace

// Returns exactly one ChartPoints per series, in order, including empty ones for series without
// data; chartPrimitives depends on that count.
ChartData chartData(const ChartSpec& spec, ObjectReader& r)
{
    ChartData data;
    for (const ChartSeries& s : spec.series) {
        ChartPoints p;
        if (s.data == ChartSeries::Data::Fixed) {
            p.labels = s.fixedLabels;
            p.values = s.fixedValues;
        } else if (s.data == ChartSeries::Data::DataSource) {
            // Without a named data set, the band's data set is used.
            const QString source = s.dataSet.isEmpty() ? r.bandDataSet(s.dataBand) : s.dataSet;
            const bool known = r.forEachRow(source, [&] {
                // Rows past limits::ChartPoints are still visited but ignored.
                if (int(p.values.size()) >= limits::ChartPoints)
                    return;
                const Value v = evaluate(*s.valueExpr, r.context());
                p.values.push_back(v.toDouble());
                p.labels << (s.labelExpr ? plainText(evaluate(*s.labelExpr, r.context()), r.locale()) : QString());
            });
            // forEachRow returns false for an unknown source; the warning names the band when
            // there is no source name.
            if (!known)
                r.warn(engineText(QStringLiteral("Zdroj dát %1 grafu nie je známy")).arg(source.isEmpty() ? s.dataBand : source));
        }
        // Labels are padded with blanks to the number of values so that finish and the painter can
        // index them together.
        while (p.labels.size() < qsizetype(p.values.size()))
            p.labels << QString();
        finish(s, p);
        data.push_back(std::move(p));
    }
    return data;
}

// Fixed series show their real values; all others get categories A, B and C with values that shift
// by series index so that the series differ: 3, 5, 4, then 4, 4, 4, then 5, 3, 4.
ChartData sampleChartData(const ChartSpec& spec)
{
    ChartData data;
    int n = 0;
    for (const ChartSeries& s : spec.series) {
        ChartPoints p;
        if (s.data == ChartSeries::Data::Fixed) {
            p.labels = s.fixedLabels;
            p.values = s.fixedValues;
        } else {
            p.labels = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
            p.values = {3.0 + n, 5.0 - n, 4.0};
        }
        ++n;
        data.push_back(std::move(p));
    }
    return data;
}

// ---- drawing ----------------------------------------------------------------

namespace {

// Without a GUI application there are no font metrics, so widths are estimated at 0.55 of the
// pixel size per character: ten characters at 11 px give 60.5.
double textWidth(const ObjectFont& f, const QString& s)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return s.size() * f.pixels * 0.55;
    QFont font(f.family);
    font.setPixelSize(std::max(1, int(std::lround(f.pixels))));
    font.setBold(f.style & FontBold);
    return QFontMetricsF(font).horizontalAdvance(s);
}

// A round step for about n ticks over [lo, hi].
double niceStep(double lo, double hi, int n)
{
    const double span = std::max(1e-12, hi - lo);
    const double raw = span / std::max(1, n);
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    const double nice = f <= 1 ? 1 : f <= 2 ? 2 : f <= 5 ? 5 : 10;
    return nice * mag;
}

// Values within 1e-9 of an integer print without decimals (20.0000000001 gives "20"); others use
// six significant digits (3.14159265 gives "3.14159").
QString numberText(double v)
{
    if (std::fabs(v - std::round(v)) < 1e-9)
        return QString::number(qint64(std::llround(v)));
    return QString::number(v, 'g', 6);
}

// Holds references to the spec, the data and the output list, so it must not outlive them;
// chartPrimitives uses it as a temporary. paint shrinks the area step by step: margin, title,
// legend, then the plot.
class ChartPainter {
public:
    ChartPainter(const ChartSpec& s, const ChartData& d, QList<Primitive>& out) : m_s(s), m_d(d), m_out(out)
    {
        m_font = s.font;
    }

    void paint(QRectF area)
    {
        if (m_s.background.isValid()) {
            Primitive bg;
            bg.kind = Primitive::Kind::Rect;
            bg.rect = area;
            bg.fill = m_s.background;
            m_out.append(bg);
        }
        // The frame carries what spreadsheets show of a chart: its title,
        // or its series' names.
        Primitive sheet = fillPrimitive(QPainterPath(), Qt::NoBrush);
        sheet.rect = area;
        QStringList names;
        for (const ChartSeries& s : m_s.series)
            if (!s.title.isEmpty())
                names << s.title;
        sheet.sheetText = m_s.title.isEmpty() ? names.join(QStringLiteral(", ")) : m_s.title;
        m_out.append(sheet);

        area = area.adjusted(4, 4, -4, -4);
        if (!m_s.title.isEmpty()) {
            ObjectFont tf = m_font;
            tf.pixels = m_font.pixels * 1.3;
            tf.style |= FontBold;
            // The title font is 1.3 times the base and bold, and each line takes 1.5 times that:
            // two lines at 11 px take 14.3 × 1.5 × 2 = 42.9 px.
            const double h = tf.pixels * 1.5 * (m_s.title.count(QLatin1Char('\n')) + 1);
            label(m_s.title, QRectF(area.left(), area.top(), area.width(), h), tf, HAlign::Center, VAlign::Center);
            area.setTop(area.top() + h);
        }
        // A single pie series turns the whole chart into a pie of the first pie series, with no
        // axes.
        const bool pie = std::any_of(m_s.series.begin(), m_s.series.end(),
                                     [](const ChartSeries& s) { return s.kind == ChartSeries::Kind::Pie; });
        area = legend(area, pie);
        // An area under 10 px in either direction draws nothing more.
        if (area.width() < 10 || area.height() < 10)
            return;
        if (pie)
            drawPie(area);
        else
            drawAxes(area);
    }

private:
    // Labels skip spreadsheet export, because the frame primitive from paint already carries the
    // chart's text.
    void label(const QString& text, const QRectF& r, const ObjectFont& f, HAlign h, VAlign v)
    {
        Primitive p = textPrimitive(text, r, f, h, v);
        p.wordWrap = false;
        p.sheetSkip = true;
        m_out.append(p);
    }

    // Legend marks and bars get an outline a shade darker than their fill.
    void box(const QRectF& r, const QColor& c)
    {
        QPainterPath path;
        path.addRect(r);
        Primitive p = fillPrimitive(path, QBrush(c));
        p.frameLines = FrameAll;
        p.frameColor = c.darker(140);
        p.frameWidth = 0.5;
        m_out.append(p);
    }

    // A series' own colour, or else the palette colour at the series' index.
    QColor seriesColor(int s) const
    {
        const QColor c = m_s.series[std::size_t(s)].color;
        return c.isValid() ? c : paletteColor(s);
    }

    // For a pie, the legend lists the first pie series' point labels in palette order, matching
    // drawPie's slice colours. Otherwise there is one entry per series, and untitled ones are
    // called Series1, Series2 and so on by position. Returns the area left for the chart.
    QRectF legend(QRectF area, bool pie)
    {
        if (!m_s.legend)
            return area;
        QStringList names;
        std::vector<QColor> colors;
        if (pie) {
            for (int s = 0; s < int(m_s.series.size()); ++s) {
                if (m_s.series[std::size_t(s)].kind != ChartSeries::Kind::Pie)
                    continue;
                const ChartPoints& p = m_d[std::size_t(s)];
                for (int i = 0; i < int(p.values.size()); ++i) {
                    names << p.labels.value(i);
                    colors.push_back(paletteColor(i));
                }
                break;
            }
        } else {
            for (int s = 0; s < int(m_s.series.size()); ++s) {
                names << (m_s.series[std::size_t(s)].title.isEmpty() ? QStringLiteral("Series%1").arg(s + 1)
                                                                     : m_s.series[std::size_t(s)].title);
                colors.push_back(seriesColor(s));
            }
        }
        if (names.isEmpty())
            return area;
        const double line = m_font.pixels * 1.5;
        const double mark = m_font.pixels * 0.8;
        // Bottom legend: entries run left to right, each a mark, its text and a 16 px gap, in one
        // line of height line + 4; the chart loses that height plus 4 px.
        if (m_s.legendBottom) {
            const double h = line + 4;
            double x = area.left();
            for (int i = 0; i < names.size(); ++i) {
                const double w = textWidth(m_font, names[i]);
                box(QRectF(x, area.bottom() - h + (line - mark) / 2, mark, mark), colors[std::size_t(i)]);
                label(names[i], QRectF(x + mark + 3, area.bottom() - h, w + 4, line), m_font, HAlign::Left, VAlign::Center);
                x += mark + w + 16;
            }
            area.setBottom(area.bottom() - h - 4);
            return area;
        }
        // Side legend: as wide as the widest name plus mark and padding, but at most a third of
        // the area. Entries stop once the next would pass the bottom, and the chart ends 8 px left
        // of the column.
        double w = 0;
        for (const QString& n : names)
            w = std::max(w, textWidth(m_font, n));
        w = std::min(w + mark + 12, area.width() / 3);
        double y = area.top() + 4;
        const double x = area.right() - w;
        for (int i = 0; i < names.size() && y + line <= area.bottom(); ++i) {
            box(QRectF(x, y + (line - mark) / 2, mark, mark), colors[std::size_t(i)]);
            label(names[i], QRectF(x + mark + 4, y, w - mark - 4, line), m_font, HAlign::Left, VAlign::Center);
            y += line;
        }
        area.setRight(x - 8);
        return area;
    }

    // paint calls this only when a pie series exists, so the search stops. Negative values count
    // as zero, and the pie is a square of the smaller side minus 8.
    void drawPie(const QRectF& area)
    {
        int s = 0;
        while (m_s.series[std::size_t(s)].kind != ChartSeries::Kind::Pie)
            ++s;
        const ChartPoints& p = m_d[std::size_t(s)];
        double total = 0;
        for (double v : p.values)
            total += std::max(0.0, v);
        const double side = std::min(area.width(), area.height()) - 8;
        if (total <= 0 || side <= 0)
            return;
        const QRectF circle(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        // Qt angles run counter-clockwise from three o'clock, so 90 is the top, and the negative
        // sweep below runs clockwise. Values 1, 1 and 2 give slices of 90°, 90° and 180°.
        double angle = 90; // from the top, clockwise
        for (int i = 0; i < int(p.values.size()); ++i) {
            const double sweep = 360.0 * std::max(0.0, p.values[std::size_t(i)]) / total;
            if (sweep <= 0)
                continue;
            QPainterPath slice;
            slice.moveTo(circle.center());
            slice.arcTo(circle, angle, -sweep);
            slice.closeSubpath();
            Primitive prim = fillPrimitive(slice, QBrush(paletteColor(i)));
            prim.frameLines = FrameAll;
            prim.frameColor = Qt::white;
            prim.frameWidth = 1;
            m_out.append(prim);
            if (m_s.series[std::size_t(s)].showMarks) {
                // Value labels sit a third of the side out along each slice's middle angle; y is
                // subtracted because screen y grows downward.
                const double mid = (angle - sweep / 2) * M_PI / 180;
                const QPointF at(circle.center().x() + std::cos(mid) * side * 0.33,
                                 circle.center().y() - std::sin(mid) * side * 0.33);
                label(numberText(p.values[std::size_t(i)]), QRectF(at.x() - 30, at.y() - 8, 60, 16), m_font,
                      HAlign::Center, VAlign::Center);
            }
            angle -= sweep;
        }
    }

    // The categories are the labels of the series with the most labels; with no labels at all,
    // nothing is drawn.
    void drawAxes(QRectF area)
    {
        // Categories: the labels of the longest series, in order.
        QStringList categories;
        for (const ChartPoints& p : m_d)
            if (p.labels.size() > categories.size())
                categories = p.labels;
        const int n = int(categories.size());
        if (n == 0)
            return;
        // The automatic range always includes zero: values 3, 5, 4 give 0..5, and -2, 7 give
        // -2..7.
        double lo = 0, hi = 0;
        bool any = false;
        for (const ChartPoints& p : m_d)
            for (double v : p.values) {
                lo = any ? std::min(lo, v) : std::min(0.0, v);
                hi = any ? std::max(hi, v) : std::max(0.0, v);
                any = true;
            }
        if (!m_s.leftAutomatic) {
            lo = m_s.leftMin;
            hi = m_s.leftMax;
        }
        // A flat range such as all zeros becomes 0..1.
        if (hi <= lo)
            hi = lo + 1;
        // Both ends are widened to whole steps: 0..87 becomes 0..100 with step 20, and -2..7 (step
        // 2) becomes -2..8.
        const double step = niceStep(lo, hi, 5);
        lo = std::floor(lo / step) * step;
        hi = std::ceil(hi / step) * step;

        // The chart is horizontal only when every series is a horizontal bar; any mix draws
        // upright.
        const bool horizontal = std::all_of(m_s.series.begin(), m_s.series.end(), [](const ChartSeries& s) {
            return s.kind == ChartSeries::Kind::HorizBar;
        });
        const double lineH = m_font.pixels * 1.4;
        double valueLabelW = 0;
        // The half-step tolerance lets the last tick be reached despite floating-point
        // accumulation; the same bound is used for the grid below.
        for (double v = lo; v <= hi + step / 2; v += step)
            valueLabelW = std::max(valueLabelW, textWidth(m_font, numberText(v)));
        double categoryW = 0;
        for (const QString& c : categories)
            categoryW = std::max(categoryW, textWidth(m_font, c));

        // Each axis title takes one line: the bottom title at the foot, the left title as a line
        // across the top.
        if (!m_s.bottomAxisTitle.isEmpty()) {
            label(m_s.bottomAxisTitle, QRectF(area.left(), area.bottom() - lineH, area.width(), lineH), m_font,
                  HAlign::Center, VAlign::Center);
            area.setBottom(area.bottom() - lineH);
        }
        if (!m_s.leftAxisTitle.isEmpty()) {
            label(m_s.leftAxisTitle, QRectF(area.left(), area.top(), area.width(), lineH), m_font, HAlign::Left,
                  VAlign::Center);
            area.setTop(area.top() + lineH);
        }
        QRectF plot = area;
        // Horizontal charts reserve room on the left for category names (at most a third of the
        // width) and a line for value labels. Upright charts reserve the value-label width plus 10
        // and one or two lines for category names, depending on whether the widest name fits its
        // slot.
        if (horizontal) {
            plot.setLeft(area.left() + std::min(categoryW + 6, area.width() / 3));
            plot.setBottom(area.bottom() - lineH);
        } else {
            plot.setLeft(area.left() + valueLabelW + 10);
            const double slotW = (area.right() - plot.left()) / n;
            plot.setBottom(area.bottom() - (categoryW > slotW - 2 ? 2 * lineH : lineH));
        }
        // The half font height at the top keeps the highest value label inside the area.
        plot.setRight(plot.right() - 4);
        plot.setTop(plot.top() + m_font.pixels / 2);
        if (plot.width() < 4 || plot.height() < 4)
            return;

        // Linear mapping with lo at the left or bottom: with plot bottom 200, height 100 and a
        // range of 0..100, the value 25 lands at y = 175.
        auto valuePos = [&](double v) {
            const double f = (v - lo) / (hi - lo);
            return horizontal ? plot.left() + f * plot.width() : plot.bottom() - f * plot.height();
        };
        // Grid lines and value labels.
        for (double v = lo; v <= hi + step / 2; v += step) {
            const double at = valuePos(v);
            Primitive g;
            g.kind = Primitive::Kind::Line;
            g.frameColor = QColor(0xD0, 0xD0, 0xD0);
            g.frameWidth = 0.5;
            if (horizontal) {
                g.rect = QRectF(QPointF(at, plot.top()), QPointF(at, plot.bottom()));
                label(numberText(v), QRectF(at - 30, plot.bottom() + 1, 60, lineH), m_font, HAlign::Center, VAlign::Top);
            } else {
                g.rect = QRectF(QPointF(plot.left(), at), QPointF(plot.right(), at));
                label(numberText(v), QRectF(area.left(), at - lineH / 2, valueLabelW + 6, lineH), m_font,
                      HAlign::Right, VAlign::Center);
            }
            m_out.append(g);
        }
        // Axes.
        for (const QLineF& l : {QLineF(plot.bottomLeft(), plot.bottomRight()), QLineF(plot.topLeft(), plot.bottomLeft())}) {
            Primitive a;
            a.kind = Primitive::Kind::Line;
            a.rect = QRectF(l.p1(), l.p2());
            a.frameColor = Qt::black;
            a.frameWidth = 1;
            m_out.append(a);
        }
        // The space each category gets along the category axis.
        const double slot = (horizontal ? plot.height() : plot.width()) / n;
        // Names that do not fit their place are thinned: every k-th one is
        // named, over k places, so no two run into each other.
        int every = 1;
        // Horizontal names need one line each: lineH 15.4 in 6 px slots gives every third name.
        // Upright names may wrap onto two lines, so each needs the larger of its longest word and
        // half its width, plus 4.
        if (horizontal) {
            every = std::max(1, int(std::ceil(lineH / std::max(slot, 1e-6))));
        } else {
            double needed = 0;
            for (const QString& c : categories) {
                // On two lines at most: half its width, or its longest word.
                double word = 0;
                for (const QString& w : c.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    word = std::max(word, textWidth(m_font, w));
                needed = std::max(needed, std::max(word, textWidth(m_font, c) / 2) + 4);
            }
            every = std::max(1, int(std::ceil(needed / std::max(slot, 1e-6))));
        }
        double taken = -1e18; // the right edge of the last name placed
        for (int i = 0; i < n; i += every) {
            if (horizontal) {
                label(categories[i],
                      QRectF(area.left(), plot.top() + slot * (i + 0.5) - slot * every / 2.0, plot.left() - area.left() - 4,
                             slot * every),
                      m_font, HAlign::Right, VAlign::Center);
            } else {
                // Names wider than their place wrap onto a second line.
                const double w = slot * every;
                // The name is centred on its slot group and then pushed inside the area, which is
                // why the overlap test against taken follows.
                QRectF r(plot.left() + slot * (i + 0.5) - w / 2, plot.bottom() + 1, w, lineH * 2);
                if (r.left() < area.left())
                    r.moveLeft(area.left());
                if (r.right() > area.right())
                    r.moveRight(area.right());
                // Kept inside the chart, a name at its edge may reach its
                // neighbour's place: then it is left out as well.
                if (r.left() < taken - 0.5)
                    continue;
                taken = r.right();
                Primitive p = textPrimitive(categories[i], r, m_font, HAlign::Center, VAlign::Top);
                p.sheetSkip = true;
                m_out.append(p);
            }
        }

        // Bar series share each slot: 70% of it is split equally between them, and only bar series
        // advance the bar index. Two bar series in a 50 px slot give 17.5 px bars starting at 7.5
        // and 25.
        int bars = 0;
        for (const ChartSeries& s : m_s.series)
            if (s.kind == ChartSeries::Kind::Bar || s.kind == ChartSeries::Kind::HorizBar)
                ++bars;
        int bar = 0;
        // The bars' baseline is zero, or the nearest end of the range when zero lies outside it: a
        // manual 10..50 axis starts bars at 10.
        const double zero = valuePos(std::clamp(0.0, lo, hi));
        for (int si = 0; si < int(m_s.series.size()); ++si) {
            const ChartSeries& s = m_s.series[std::size_t(si)];
            const ChartPoints& p = m_d[std::size_t(si)];
            const QColor color = seriesColor(si);
            // A series with more values than there are categories draws only the first n.
            const int count = std::min(n, int(p.values.size()));
            if (s.kind == ChartSeries::Kind::Bar || s.kind == ChartSeries::Kind::HorizBar) {
                const double groupW = slot * 0.7;
                const double w = groupW / std::max(1, bars);
                for (int i = 0; i < count; ++i) {
                    // Values are clamped to the range so that bars and points stay inside the
                    // plot.
                    const double v = valuePos(std::clamp(p.values[std::size_t(i)], lo, hi));
                    const double start = slot * i + (slot - groupW) / 2 + w * bar;
                    const QRectF r = horizontal ? QRectF(QPointF(std::min(zero, v), plot.top() + start),
                                                         QPointF(std::max(zero, v), plot.top() + start + w))
                                                : QRectF(QPointF(plot.left() + start, std::min(zero, v)),
                                                         QPointF(plot.left() + start + w, std::max(zero, v)));
                    box(r, s.colorEachPoint ? paletteColor(i) : color);
                    if (s.showMarks)
                        mark(p.values[std::size_t(i)], horizontal ? QPointF(r.right() + 20, r.center().y())
                                                                  : QPointF(r.center().x(), r.top() - 8));
                }
                ++bar;
                continue;
            }
            // Lines, areas and points at the middle of each category.
            QPolygonF pts;
            for (int i = 0; i < count; ++i) {
                const double v = valuePos(std::clamp(p.values[std::size_t(i)], lo, hi));
                const double c = slot * (i + 0.5);
                pts << (horizontal ? QPointF(v, plot.top() + c) : QPointF(plot.left() + c, v));
            }
            if (pts.isEmpty())
                continue;
            // The area runs from the baseline under the first point, along the points, and back
            // down to the baseline under the last.
            if (s.kind == ChartSeries::Kind::Area) {
                QPainterPath path;
                path.moveTo(horizontal ? QPointF(zero, pts.first().y()) : QPointF(pts.first().x(), zero));
                for (const QPointF& pt : pts)
                    path.lineTo(pt);
                path.lineTo(horizontal ? QPointF(zero, pts.last().y()) : QPointF(pts.last().x(), zero));
                path.closeSubpath();
                Primitive prim = fillPrimitive(path, QBrush(color));
                prim.frameLines = FrameAll;
                prim.frameColor = color.darker(140);
                prim.frameWidth = 1;
                m_out.append(prim);
            } else if (s.kind == ChartSeries::Kind::Line) {
                QPainterPath path;
                path.addPolygon(pts);
                // Lines are an unfilled path whose 2 px frame does the drawing.
                Primitive prim = fillPrimitive(path, Qt::NoBrush);
                prim.frameLines = FrameAll;
                prim.frameColor = color;
                prim.frameWidth = 2;
                m_out.append(prim);
            } else {
                for (int i = 0; i < pts.size(); ++i) {
                    QPainterPath dot;
                    dot.addEllipse(pts[i], 3.5, 3.5);
                    Primitive prim = fillPrimitive(dot, QBrush(s.colorEachPoint ? paletteColor(i) : color));
                    m_out.append(prim);
                }
            }
            if (s.showMarks)
                for (int i = 0; i < pts.size(); ++i)
                    mark(p.values[std::size_t(i)], pts[i] - QPointF(0, 10));
        }
    }

    // A 60×16 label centred on the point.
    void mark(double v, const QPointF& at)
    {
        label(numberText(v), QRectF(at.x() - 30, at.y() - 8, 60, 16), m_font, HAlign::Center, VAlign::Center);
    }

    const ChartSpec& m_s;
    const ChartData& m_d;
    QList<Primitive>& m_out;
    ObjectFont m_font;
};

} // namespace

// Draws nothing unless there is one data entry per series; chartData and sampleChartData both keep
// to that.
void chartPrimitives(const ChartSpec& spec, const ChartData& data, const QRectF& rect, QList<Primitive>& out)
{
    if (data.size() != spec.series.size())
        return;
    ChartPainter(spec, data, out).paint(rect);
}


namespace {

// Any class whose name ends in "Series" counts, more than the kinds chartSpecOf draws.
bool isSeries(const Tpf0Object& o) { return o.className.endsWith(u"Series"); }

} // namespace

// out is reset before reading, so a failed read leaves defaults. The first series gives the kind,
// and title lines are joined with spaces for the single-line designer row. A Legend.Visible that
// is not a Bool counts as shown.
bool readChartDesign(const QString& hex, ChartDesign& out)
{
    out = ChartDesign{};
    Tpf0Object chart;
    if (!readTpf0Hex(hex, chart))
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

// The smallest stream the reader accepts: a chart with the given title, legend on, 3D off and one
// series of the given class with marks off.
QString newChartHex(const QString& seriesClass, const QString& title, const QString& seriesTitle)
{
    Tpf0Object chart;
    chart.className = QStringLiteral("TChart");
    chart.name = QStringLiteral("Chart");
    setTpf0Property(chart, QStringLiteral("Title.Text.Strings"), tpf0Strings(title));
    setTpf0Property(chart, QStringLiteral("Legend.Visible"), tpf0Bool(true));
    setTpf0Property(chart, QStringLiteral("View3D"), tpf0Bool(false));
    Tpf0Object series;
    series.className = seriesClass;
    series.name = QStringLiteral("Series1");
    setTpf0Property(series, QStringLiteral("Title"), tpf0Text(seriesTitle));
    setTpf0Property(series, QStringLiteral("Marks.Visible"), tpf0Bool(false));
    chart.children.push_back(std::move(series));
    return tpf0Hex(chart);
}

// When a class is given, every series takes it, not only the first. Title.Text is removed so that
// Title.Text.Strings is the only title. An unreadable stream gives an empty string.
QString changedChartHex(const QString& hex, const ChartDesign& design)
{
    Tpf0Object chart;
    if (!readTpf0Hex(hex, chart))
        return {};
    for (Tpf0Object& c : chart.children)
        if (isSeries(c) && !design.seriesClass.isEmpty())
            c.className = design.seriesClass;
    removeTpf0Property(chart, QStringLiteral("Title.Text"));
    setTpf0Property(chart, QStringLiteral("Title.Text.Strings"), tpf0Strings(design.title));
    setTpf0Property(chart, QStringLiteral("Legend.Visible"), tpf0Bool(design.legend));
    return tpf0Hex(chart);
}


namespace {

// The background comes first and the frame after the chart. A chart with an error is reported and,
// if the object has no frame lines of its own, gets a bare framed rectangle so that its place
// stays visible.
void printChart(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    const auto& s = static_cast<const ChartSpec&>(*o.spec);
    objectBackground(o, rect, out);
    if (s.error.isEmpty())
        chartPrimitives(s, chartData(s, r), rect, out);
    else
        r.warn(engineText(QStringLiteral("Graf %1 sa netlačí: %2")).arg(o.name, s.error));
    objectFrame(o, rect, band, out);
    if (!s.error.isEmpty() && !o.frameLines) {
        // Unreadable chart data: an empty frame.
        Primitive p;
        p.kind = Primitive::Kind::Text;
        p.rect = rect;
        p.frameLines = FrameAll;
        out.append(p);
    }
}

// The designer shows sample data; a chart with an error shows a frame labelled with the object's
// name.
void designChart(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    const auto& s = static_cast<const ChartSpec&>(*o.spec);
    objectBackground(o, rect, out);
    if (s.error.isEmpty())
        chartPrimitives(s, sampleChartData(s), rect, out);
    else
        labelledFrame(o.name, rect, out);
    objectFrame(o, rect, -1, out);
}

void drawChart(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawFromSpec(o, c, box, out, designChart, printChart);
}

// ---- the designer's rows ------------------------------------------------------

// The chart's kind (of its first series), title and legend stand in its
// stream.
constexpr AttributeChoice kSeriesKinds[] = {{"TBarSeries", "Stĺpcový"}, {"THorizBarSeries", "Pruhový"},
                                            {"TLineSeries", "Čiarový"},  {"TAreaSeries", "Plošný"},
                                            {"TPieSeries", "Koláčový"},  {"TPointSeries", "Bodový"}};

// Declared ahead because the Kind, Title and Legend attributes below refer to them.
QString readDesign(const TemplateNode& node, const Attribute& a);
AttributeList writeDesign(const TemplateNode& node, const Attribute& a, const QString& value);

// These three rows are not stored as XML attributes: readDesign and writeDesign take their values
// from the chart stream and write them back into it.
constexpr Attribute Kind{.key = "Chart.Kind",
                         .type = T::Choice,
                         .fallback = "TBarSeries",
                         .caption = "Druh grafu",
                         .group = group::General,
                         .choices = kSeriesKinds,
                         .readValue = readDesign,
                         .writeValue = writeDesign};
constexpr Attribute Title{.key = "Chart.Title",
                          .type = T::Text,
                          .caption = "Nadpis",
                          .group = group::General,
                          .readValue = readDesign,
                          .writeValue = writeDesign};
constexpr Attribute Legend{.key = "Chart.Legend",
                           .type = T::Bool,
                           .fallback = "True",
                           .caption = "Legenda",
                           .group = group::General,
                           .readValue = readDesign,
                           .writeValue = writeDesign};

constexpr const char* kNewSeriesTitle = "Séria 1";

// The row is recognised by its address. When the stream does not read, the row shows its fallback;
// an empty series class shows the fallback kind.
QString readDesign(const TemplateNode& node, const Attribute& a)
{
    ChartDesign chart;
    if (!readChartDesign(Stream.text(node), chart))
        return QString::fromUtf8(a.fallback);
    if (&a == &Kind)
        return chart.seriesClass.isEmpty() ? QString::fromUtf8(a.fallback) : chart.seriesClass;
    if (&a == &Title)
        return chart.title;
    return chart.legend ? QStringLiteral("True") : QStringLiteral("False");
}

// Reads the stream, applies the single changed row and writes it back; the result replaces the
// Chart attribute with the new hex.
AttributeList writeDesign(const TemplateNode& node, const Attribute& a, const QString& value)
{
    ChartDesign chart;
    const bool read = readChartDesign(Stream.text(node), chart);
    if (&a == &Kind)
        chart.seriesClass = value;
    else if (&a == &Title)
        chart.title = value;
    else
        chart.legend = value.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    // A chart whose stream does not read gets a new one of one series.
    const QString hex = read ? changedChartHex(Stream.text(node), chart)
                             : newChartHex(chart.seriesClass.isEmpty() ? QString::fromLatin1(Kind.fallback)
                                                                       : chart.seriesClass,
                                           chart.title, QString::fromUtf8(kNewSeriesTitle));
    return {Stream(hex)};
}

constexpr const Attribute* kRows[] = {&Kind, &Title, &Legend, &SeriesDataSet,
                                      &XSource, &YSource, &common::FrameLines, &common::FrameWidth,
                                      &common::FrameColor, &common::Fill};

// A new chart is a bar chart with one series and a title.
AttributeList newChart()
{
    return {Stream(newChartHex(QString::fromLatin1(Kind.fallback), QStringLiteral("Graf"), QString::fromUtf8(kNewSeriesTitle)))};
}

// A new series item has no data set under either of its names and empty sources, so the series
// yields no points until they are filled in.
NewChildren newSeries()
{
    return {{QString::fromLatin1(kSeriesItem),
             AttributeList{DataType.initial(), SeriesDataSet(QString()), {QString::fromLatin1(SeriesDataSet.alias), QString()},
                           SortOrder.initial(), TopN.initial(), XType.initial(), XSource(QString()), YSource(QString())}}};
}

} // namespace

// Built once on first call; newSeries supplies the series-item child that the designer adds to a
// new chart.
const ObjectKind& chartKind()
{
    static const ObjectKind kind{.tag = "TfrxChartView",
                                 .read = readChart,
                                 .draw = drawChart,
                                 .rows = kRows,
                                 .caption = "Graf",
                                 .glyph = 0xf080,
                                 .namePrefix = "Chart",
                                 .size = {300, 200},
                                 .newAttributes = newChart,
                                 .newChildren = newSeries};
    return kind;
}

} // namespace borvik::report
