// Charts: the component stream read from fixtures written here, the series
// drawn as vectors from a data source or fixed values, and unreadable
// chart data as an empty frame with one warning.
#include "ReportTestSupport.h"

#include "report/kinds/Chart.h"
#include "report/Export.h"
#include "report/Report.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

// Writes a component stream: objects with typed properties.
class Stream {
public:
    Stream() { b = "TPF0"; }
    Stream& object(const char* cls, const char* name)
    {
        shortString(cls);
        shortString(name);
        return *this;
    }
    Stream& name(const char* n)
    {
        shortString(n);
        return *this;
    }
    Stream& text(const char* n, const QString& v)
    {
        name(n);
        wide(v);
        return *this;
    }
    Stream& ident(const char* n, const char* v)
    {
        name(n);
        b += char(7);
        shortString(v);
        return *this;
    }
    Stream& boolean(const char* n, bool v)
    {
        name(n);
        b += char(v ? 9 : 8);
        return *this;
    }
    Stream& integer(const char* n, qint32 v)
    {
        name(n);
        b += char(4);
        char buf[4];
        qToLittleEndian(v, buf);
        b.append(buf, 4);
        return *this;
    }
    Stream& number(const char* n, double v)
    {
        name(n);
        b += char(21);
        char buf[8];
        qToLittleEndian(v, buf);
        b.append(buf, 8);
        return *this;
    }
    Stream& strings(const char* n, const QStringList& lines)
    {
        name(n);
        b += char(1);
        for (const QString& l : lines)
            wide(l);
        b += char(0);
        return *this;
    }
    // An object behind filer flags (and its position among its parent's
    // children when the flags say so), as inherited forms store them.
    Stream& flagged(quint8 flags, const QByteArray& cls, const char* name)
    {
        b += char(flags);
        if (flags & 0x02)
            b += QByteArray("\x02\x03", 2); // position 3, one byte
        b += char(cls.size());
        b += cls;
        shortString(name);
        return *this;
    }
    Stream& end()
    {
        b += char(0);
        return *this;
    }
    QString hex() const { return QString::fromLatin1(b.toHex().toUpper()); }
    QByteArray b;

private:
    void shortString(const char* s)
    {
        b += char(qstrlen(s));
        b += s;
    }
    void wide(const QString& s)
    {
        b += char(18);
        char buf[4];
        qToLittleEndian(qint32(s.size()), buf);
        b.append(buf, 4);
        for (QChar c : s) {
            char w[2];
            qToLittleEndian(quint16(c.unicode()), w);
            b.append(w, 2);
        }
    }
};

// A chart with the given series (class, title) and no other properties
// than a title and the left axis caption.
QString ChartHex(const QList<std::pair<const char*, QString>>& series, bool legend = true)
{
    Stream s;
    s.object("TChart", "Chart")
        .strings("Title.Text.Strings", {QStringLiteral("Tržby podľa firiem")})
        .boolean("Legend.Visible", legend)
        .text("LeftAxis.Title.Caption", QStringLiteral("EUR"))
        .boolean("View3D", false)
        .end();
    for (const auto& [cls, title] : series) {
        s.object(cls, "Series").text("Title", title).ident("SeriesColor", "clRed").boolean("Marks.Visible", false).end();
        s.end(); // no children
    }
    s.end(); // the chart's children end
    return s.hex();
}

QString ChartView(const QString& hex, const QString& items, double width = 500, double height = 300)
{
    return QStringLiteral(R"(<TfrxChartView Name="Chart1" Left="0" Top="0" Width="%1" Height="%2" Chart="%3">%4</TfrxChartView>)")
        .arg(width)
        .arg(height)
        .arg(hex, items);
}

QList<const Primitive*> Paths(const PreparedPage& page)
{
    QList<const Primitive*> out;
    for (const Primitive& p : page.items)
        if (p.kind == Primitive::Kind::Path && !p.path.isEmpty())
            out << &p;
    return out;
}

} // namespace

TEST(ReportCharts, BarsFromADataSourceAreVectorsProportionalToTheValues)
{
    // The rows come from the data source named, or from the data source of
    // the band named; the chart prints after the band went through them.
    for (const bool byBand : {false, true}) {
        SCOPED_TRACE(byBand);
        const QString items = byBand ? QStringLiteral(R"(<TfrxSeriesItem DataType="dtBandData" DataBand="MasterData1" Source1="[Companies.&quot;name&quot;]" Source2="[Companies.&quot;amount&quot;]"/>)")
                                     : QStringLiteral(
                                         R"(<TfrxSeriesItem DataType="dtDBData" DataSet="Companies" DataSetName="Companies" Source1="Companies.&quot;name&quot;" Source2="Companies.&quot;amount&quot;" XType="xtText"/>)");
        const QString bands = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="20" Top="100" DataSetName="Companies">%2</TfrxMasterData><TfrxReportSummary Name="S" Height="320" Top="300">%1</TfrxReportSummary>)")
                                  .arg(ChartView(ChartHex({{"TBarSeries", QStringLiteral("Obrat")}}), items),
                                       Memo(QStringLiteral("N"), 0, 0, 200, 20, QStringLiteral("[Companies.\"name\"]")));
        TableDataSource companies = Companies(4); // amounts 10.5, 21, 31.5, 42
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        EXPECT_TRUE(r.warnings().filter(QStringLiteral("Graf ")).isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
        const PreparedPage& page = r.prepared().pages[0];
        QList<const Primitive*> bars;
        for (const Primitive* p : Paths(page))
            if (p->brush.color() == QColor(255, 0, 0) && p->rect.width() > 20)
                bars << p;
        ASSERT_EQ(bars.size(), 4); // the legend's mark is small
        std::sort(bars.begin(), bars.end(), [](auto* a, auto* b) { return a->rect.left() < b->rect.left(); });
        for (int i = 1; i < 4; ++i) {
            EXPECT_NEAR(bars[i]->rect.height() / bars[0]->rect.height(), i + 1, 0.05);
            EXPECT_NEAR(bars[i]->rect.bottom(), bars[0]->rect.bottom(), 0.01);
        }
        const QStringList texts = Texts(page);
        for (const QString& t : {QStringLiteral("Tržby podľa firiem"), QStringLiteral("Obrat"), QStringLiteral("EUR"),
                                 QStringLiteral("Company 4")})
            EXPECT_TRUE(texts.contains(t)) << t.toStdString();

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        ASSERT_TRUE(exportPdf(r.prepared(), pdf));
        EXPECT_EQ(RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf}).count(QLatin1Char('\n')), 2);
        const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Tržby podľa firiem")));
        EXPECT_TRUE(text.contains(QStringLiteral("Company 3")));
    }
}

TEST(ReportCharts, EverySeriesKindWithFixedValues)
{
    const QString fixed = QStringLiteral(R"(<TfrxSeriesItem DataType="dtFixedData" Source1="Jan;Feb;Mar" Source2="10;30;20"/>)");
    struct Case {
        const char* cls;
        int paths; // filled or stroked outlines drawn for the data
    };
    const Case cases[] = {{"TBarSeries", 3}, {"THorizBarSeries", 3}, {"TLineSeries", 1}, {"TAreaSeries", 1},
                          {"TPointSeries", 3}, {"TPieSeries", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        const QString bands = QStringLiteral(R"(<TfrxReportTitle Name="T" Height="320" Top="20">%1</TfrxReportTitle>)")
                                  .arg(ChartView(ChartHex({{c.cls, QStringLiteral("Q1")}}, false), fixed));
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        ASSERT_TRUE(r.prepare());
        const PreparedPage& page = r.prepared().pages[0];
        EXPECT_EQ(Paths(page).size(), c.paths);
        const QStringList texts = Texts(page);
        // Category labels on the axis; a pie names them nowhere without a legend.
        if (QLatin1String(c.cls) != QLatin1String("TPieSeries")) {
            EXPECT_TRUE(texts.contains(QStringLiteral("Feb")));
        }
        // Spreadsheets get the chart's title once, not its labels.
        int exported = 0;
        for (const Primitive& p : page.items)
            exported += !exportedText(p).isEmpty();
        EXPECT_EQ(exported, 1);
    }
}

TEST(ReportCharts, UnreadableChartDataIsAnEmptyFrameWithOneWarning)
{
    Stream good;
    good.object("TChart", "Chart").end();
    good.object("TBarSeries", "S").end().end().end();
    const QByteArray ok = good.b;
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    QByteArray hugeString = ok.left(4);
    hugeString += "\x06TChart\x05" "Chart" "\x05Title\x0C";
    hugeString += QByteArray("\xFF\xFF\xFF\x7F", 4);
    QByteArray deep = "TPF0";
    for (int i = 0; i < 200; ++i)
        deep += QByteArray("\x06TChart\x01X\x00", 10);
    const Case cases[] = {
        {"wrong signature", "TPF1" + ok.mid(4)},
        {"truncated", ok.left(ok.size() - 3)},
        {"unknown value type", QByteArray("TPF0\x06TChart\x05" "Chart" "\x01" "A\x63", 20)},
        {"length beyond the data", hugeString},
        {"nested without end", deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tpf0Object o;
        EXPECT_FALSE(readTpf0(c.bytes, o));
        const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="320" Top="20" RowCount="2">%1</TfrxMasterData>)")
                                  .arg(ChartView(QString::fromLatin1(c.bytes.toHex()), QString()));
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        ASSERT_TRUE(r.prepare());
        EXPECT_EQ(r.warnings().filter(QStringLiteral("Graf Chart1 sa netlačí")).size(), 1);
        const PreparedPage& page = r.prepared().pages[0];
        EXPECT_TRUE(Paths(page).isEmpty());
        int frames = 0;
        for (const Primitive& p : page.items)
            frames += p.kind == Primitive::Kind::Text && p.frameLines == FrameAll;
        EXPECT_EQ(frames, 2); // one per row
    }
    Tpf0Object o;
    ASSERT_TRUE(readTpf0(ok, o));
    EXPECT_EQ(o.className, QStringLiteral("TChart"));
    ASSERT_EQ(o.children.size(), 1u);
    EXPECT_EQ(o.children[0].className, QStringLiteral("TBarSeries"));
}

TEST(ReportCharts, WhatTheDesignerWritesBackReadsBackTheSame)
{
    // Children behind filer flags (one with its position, one of no class
    // name) and class names whose length byte looks like filer flags.
    Stream s;
    s.object("TChart", "Chart").boolean("Legend.Visible", true).end();
    s.flagged(0xF2, "TBarSeries", "Positioned").boolean("Marks.Visible", false).end().end();
    s.flagged(0xF1, "", "NoClass").end().end();
    s.flagged(0xF0, QByteArray(240, 'C'), "Long240").end().end();
    s.flagged(0xF4, QByteArray(255, 'D'), "Long255").end().end();
    s.object("TLineSeries", "Last").end().end();
    s.end();
    Tpf0Object read;
    ASSERT_TRUE(readTpf0(s.b, read));
    ASSERT_EQ(read.children.size(), 5u);

    const QByteArray written = writeTpf0(read);
    Tpf0Object again;
    ASSERT_TRUE(readTpf0(written, again)) << readTpf0(written, again).error.toStdString();
    ASSERT_EQ(again.children.size(), read.children.size());
    for (std::size_t i = 0; i < read.children.size(); ++i) {
        SCOPED_TRACE(read.children[i].name.toStdString());
        const Tpf0Object& a = read.children[i];
        const Tpf0Object& b = again.children[i];
        EXPECT_EQ(a.className, b.className);
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.filerFlags, b.filerFlags);
        EXPECT_EQ(a.properties.size(), b.properties.size());
        ASSERT_EQ(bool(a.childPosition), bool(b.childPosition));
        if (a.childPosition) {
            EXPECT_EQ(b.childPosition->integer, 3);
        }
    }
    EXPECT_EQ(again.children[2].className.size(), 240);
    EXPECT_EQ(again.children[3].className.size(), 255);
    EXPECT_EQ(writeTpf0(again), written);
    // The stream as read, byte for byte: nothing was lost or added.
    EXPECT_EQ(written, s.b);

    // The designer's own edit of such a chart keeps every child.
    ChartDesign design;
    const QString hex = QString::fromLatin1(s.b.toHex());
    ASSERT_TRUE(readChartDesign(hex, design));
    design.title = QStringLiteral("Nový názov");
    Tpf0Object edited;
    ASSERT_TRUE(readTpf0(QByteArray::fromHex(changedChartHex(hex, design).toLatin1()), edited));
    EXPECT_EQ(edited.children.size(), 5u);
}

namespace {

// The PropData of an older template: names and values as a component
// stream writes properties.
class PropData {
public:
    PropData& binary(const char* name, const QByteArray& bytes)
    {
        shortString(name);
        b += char(10);
        char buf[4];
        qToLittleEndian(qint32(bytes.size()), buf);
        b.append(buf, 4);
        b += bytes;
        return *this;
    }
    PropData& text(const char* name, const QByteArray& value)
    {
        shortString(name);
        text(value);
        return *this;
    }
    // One collection of items, each given as (name, ident or text) pairs.
    PropData& collection(const char* name, const QList<QList<std::pair<const char*, QByteArray>>>& items)
    {
        shortString(name);
        b += char(14);
        for (const auto& item : items) {
            b += char(1);
            for (const auto& [n, v] : item) {
                shortString(n);
                b += char(n == QByteArrayLiteral("DataType") ? 7 : 6);
                b += char(v.size());
                b += v;
            }
            b += char(0);
        }
        b += char(0);
        return *this;
    }
    // A list of lists of texts, as older writers keep series data: each
    // text the attributes of one item.
    PropData& lists(const char* name, const QList<QByteArray>& texts)
    {
        shortString(name);
        b += char(1);
        for (const QByteArray& t : texts) {
            b += char(1);
            text(t);
            b += char(0);
        }
        b += char(0);
        return *this;
    }
    QString hex() const { return QString::fromLatin1(b.toHex().toUpper()); }

private:
    void text(const QByteArray& value)
    {
        b += char(12); // a long string
        char buf[4];
        qToLittleEndian(qint32(value.size()), buf);
        b.append(buf, 4);
        b += value;
    }
    void shortString(const char* s)
    {
        b += char(qstrlen(s));
        b += s;
    }
    QByteArray b;
};

} // namespace

TEST(ReportCharts, OlderTemplatesKeepTheChartAndItsSeriesInPropData)
{
    const QByteArray stream = QByteArray::fromHex(ChartHex({{"TBarSeries", QStringLiteral("Q1")}}, false).toLatin1());
    const QString asCollection =
        PropData()
            .binary("Chart", stream)
            .collection("SeriesData", {{{"DataType", "dtFixedData"}, {"XSource", "Jan;Feb;Mar"}, {"YSource", "10;30;20"}}})
            .hex();
    const QString asXml =
        PropData()
            .binary("Chart", stream)
            .text("SeriesData", R"(<item DataType="dtFixedData" Source1="Jan;Feb;Mar" Source2="10;30;20"/>)")
            .hex();
    const QString asLists =
        PropData()
            .binary("Chart", stream)
            .lists("SeriesData", {R"( DataType="dtFixedData" Source1="Jan;Feb;Mar" Source2="10;30;20" )"})
            .hex();
    for (const QString& propData : {asCollection, asXml, asLists}) {
        const QString chart = QStringLiteral(R"(<TfrxChartView Name="Chart1" Left="0" Top="0" Width="500" Height="300" PropData="%1"/>)")
                                  .arg(propData);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxReportTitle Name="T" Height="320" Top="20">%1</TfrxReportTitle>)").arg(chart))));
        ASSERT_TRUE(r.prepare());
        EXPECT_TRUE(r.warnings().filter(QStringLiteral("Chart")).isEmpty()) << r.warnings().join(u'\n').toStdString();
        const PreparedPage& page = r.prepared().pages[0];
        EXPECT_EQ(Paths(page).size(), 3);
        EXPECT_TRUE(Texts(page).contains(QStringLiteral("Feb")));
    }
}

TEST(ReportCharts, OlderCrossTabsKeepTheirCellStylesInPropData)
{
    const QByteArray memos = R"(<cellmemos><TfrxMemoView Name="C" Font.Height="-20" Font.Style="1" HAlign="haRight"/></cellmemos>)";
    TableDataSource sales(QStringLiteral("Sales"), {QStringLiteral("region"), QStringLiteral("year"), QStringLiteral("amount")});
    sales.addRow({Value(QStringLiteral("Západ")), Value(qint64(2024)), Value(7.0)});
    for (const QString& propData : {PropData().binary("Memos", memos).hex(), PropData().text("Memos", memos.toHex()).hex()}) {
        const QString cross = QStringLiteral(R"(<TfrxDBCrossView Name="X" Left="0" Top="0" Width="200" Height="60" DataSet="Sales" DataSetName="Sales" RowFields.Text="region" ColumnFields.Text="year" CellFields.Text="amount" PropData="%1"/>)")
                                  .arg(propData);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxReportTitle Name="T" Height="80" Top="20">%1</TfrxReportTitle>)").arg(cross))));
        r.addDataSource(&sales);
        ASSERT_TRUE(r.prepare());
        EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(u'\n').toStdString();
        const Primitive* cell = nullptr;
        for (const Primitive& p : r.prepared().pages[0].items)
            if (p.kind == Primitive::Kind::Text && p.text == QLatin1String("7") && !cell)
                cell = &p;
        ASSERT_TRUE(cell);
        EXPECT_NEAR(cell->fontPixels, 20, 0.5);
        EXPECT_TRUE(cell->fontStyle & FontBold);
        EXPECT_EQ(cell->hAlign, HAlign::Right);
    }
}

TEST(ReportCharts, OlderSeriesListsDrawTheirDataSetInAnyBand)
{
    // The series list older writers keep: one text of the item's
    // attributes, the field names quoted as entities. The bars and the
    // categories print wherever the chart sits.
    const QByteArray stream = QByteArray::fromHex(ChartHex({{"TBarSeries", QStringLiteral("Obrat")}}, false).toLatin1());
    const QString propData =
        PropData()
            .binary("Chart", stream)
            .lists("SeriesData",
                   {R"( DataType="dtDBData" DataSet="frxSales" DataSetName="Sales" TopN="0" XType="xtText" Source1="Sales.&#34;month&#34;" Source2="Sales.&#34;amount&#34;" XSource="Sales.&#34;month&#34;" YSource="Sales.&#34;amount&#34;" )"})
            .hex();
    const QString chart =
        QStringLiteral(R"(<TfrxChartView Name="Chart1" Left="0" Top="0" Width="500" Height="300" PropData="%1"/>)").arg(propData);
    for (const char* band : {"TfrxReportTitle", "TfrxPageHeader", "TfrxReportSummary"}) {
        SCOPED_TRACE(band);
        TableDataSource sales(QStringLiteral("Sales"), {QStringLiteral("month"), QStringLiteral("amount")});
        for (const auto& [month, amount] : {std::pair{"Jan", 10.0}, std::pair{"Feb", 30.0}, std::pair{"Mar", 20.0}})
            sales.addRow({Value(QLatin1String(month)), Value(amount)});
        Report r;
        ASSERT_TRUE(r.loadFromBytes(
            Fr3(QStringLiteral(R"(<%1 Name="B" Height="320" Top="20">%2</%1>)").arg(QLatin1String(band), chart))));
        r.addDataSource(&sales);
        ASSERT_TRUE(r.prepare());
        EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(u'\n').toStdString();
        const PreparedPage& page = r.prepared().pages[0];
        ASSERT_EQ(Paths(page).size(), 3);
        // The tallest bar is Feb's, the lowest Jan's.
        QList<double> heights;
        for (const Primitive* p : Paths(page))
            heights << p->path.boundingRect().height();
        EXPECT_GT(heights[1], heights[2]);
        EXPECT_GT(heights[2], heights[0]);
        const QString text = PdfText(r);
        for (const char* month : {"Jan", "Feb", "Mar"})
            EXPECT_TRUE(text.contains(QLatin1String(month))) << text.toStdString();
    }
}

TEST(ReportCharts, OlderCrossTabMemosKeepTheirFunctionsAndSortOrders)
{
    // The memos as their writer puts them: the lists of functions and sort
    // orders hold <item 5/> entries, which no XML reader takes. Count per
    // cell, rows descending, columns in the order the data brings them.
    const QByteArray memos =
        R"(<?xml version="1.0" encoding="utf-8"?><cross><cellmemos><TfrxMemoView Name="C" Font.Height="-20" Font.Style="1" HAlign="haRight"/></cellmemos>)"
        R"(<cellfunctions><item 5/></cellfunctions><columnsort><item 2/></columnsort><rowsort><item 1/></rowsort></cross>)";
    TableDataSource sales(QStringLiteral("Sales"), {QStringLiteral("region"), QStringLiteral("year"), QStringLiteral("amount")});
    sales.addRow({Value(QStringLiteral("East")), Value(qint64(2024)), Value(3.0)});
    sales.addRow({Value(QStringLiteral("West")), Value(qint64(2024)), Value(7.0)});
    sales.addRow({Value(QStringLiteral("West")), Value(qint64(2024)), Value(5.0)});
    sales.addRow({Value(QStringLiteral("West")), Value(qint64(2023)), Value(1.0)});
    const QString cross =
        QStringLiteral(R"(<TfrxDBCrossView Name="X" Left="0" Top="0" Width="200" Height="60" DataSet="Sales" DataSetName="Sales" RowFields.Text="region" ColumnFields.Text="year" CellFields.Text="amount" PropData="%1"/>)")
            .arg(PropData().binary("Memos", memos).hex());
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxReportTitle Name="T" Height="80" Top="20">%1</TfrxReportTitle>)").arg(cross))));
    r.addDataSource(&sales);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(u'\n').toStdString();
    QStringList rows;
    for (const QString& line : PdfText(r).split(u'\n'))
        if (!line.trimmed().isEmpty())
            rows << line.simplified();
    ASSERT_GE(rows.size(), 4) << rows.join(u'|').toStdString();
    EXPECT_EQ(rows.mid(0, 4), QStringList({QStringLiteral("region 2024 2023 Total"), QStringLiteral("West 2 1 3"),
                                           QStringLiteral("East 1 1"), QStringLiteral("Total 3 1 4")}));
    const Primitive* cell = nullptr;
    for (const Primitive& p : r.prepared().pages[0].items)
        if (p.kind == Primitive::Kind::Text && p.text == QLatin1String("2") && !cell)
            cell = &p;
    ASSERT_TRUE(cell);
    EXPECT_NEAR(cell->fontPixels, 20, 0.5);
    EXPECT_TRUE(cell->fontStyle & FontBold);

    // Regions as the data brings them, the cities of each ascending: a
    // region's rows stay together.
    const QByteArray levels = R"(<cross><cellfunctions><item 1/></cellfunctions><rowsort><item 2/><item 0/></rowsort></cross>)";
    TableDataSource shops(QStringLiteral("Shops"), {QStringLiteral("region"), QStringLiteral("city"), QStringLiteral("amount")});
    shops.addRow({Value(QStringLiteral("West")), Value(QStringLiteral("Senec")), Value(1.0)});
    shops.addRow({Value(QStringLiteral("East")), Value(QStringLiteral("Bardejov")), Value(2.0)});
    shops.addRow({Value(QStringLiteral("West")), Value(QStringLiteral("Malacky")), Value(4.0)});
    Report two;
    ASSERT_TRUE(two.loadFromBytes(Fr3(
        QStringLiteral(R"(<TfrxReportTitle Name="T" Height="80" Top="20"><TfrxDBCrossView Name="X" Left="0" Top="0" Width="200" Height="60" DataSet="Shops" DataSetName="Shops" RowFields.Text="region&#13;&#10;city" ColumnFields.Text="" CellFields.Text="amount" ShowColumnHeader="False" ShowRowTotal="False" ShowColumnTotal="False" ShowCorner="False" PropData="%1"/></TfrxReportTitle>)")
            .arg(PropData().binary("Memos", levels).hex()))));
    two.addDataSource(&shops);
    ASSERT_TRUE(two.prepare());
    EXPECT_TRUE(two.warnings().isEmpty()) << two.warnings().join(u'\n').toStdString();
    const QString text = PdfText(two).simplified();
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("West.*Malacky 4.*Senec 1.*East.*Bardejov 2"))))
        << text.toStdString();
}

TEST(ReportCharts, OlderRichTextPrintsTheRtfOfItsPropData)
{
    // The RTF as the rich edit streamed it, its terminating zero included,
    // with an expression filled in from the data.
    const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\r\n"
                           "\\pard\\f0\\fs20 Obdobie: [Companies.\"name\"]\\par\r\n}\r\n";
    const QString rich = QStringLiteral(R"(<TfrxRichView Name="Rich1" Left="0" Top="0" Width="400" Height="30" GapX="2" GapY="1" PropData="%1"/>)")
                             .arg(PropData().binary("RichEdit", rtf + '\0').hex());
    TableDataSource companies = Companies(2);
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxMasterData Name="M" Height="40" Top="100" DataSet="Companies" DataSetName="Companies">%1</TfrxMasterData>)").arg(rich))));
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(u'\n').toStdString();
    const QString text = PdfText(r);
    EXPECT_TRUE(text.contains(QLatin1String("Obdobie: Company 1"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Obdobie: Company 2"))) << text.toStdString();
}

TEST(ReportCharts, CategoryNamesThatDoNotFitAreThinnedNotRunTogether)
{
    ChartSpec spec;
    ChartSeries bars;
    bars.kind = ChartSeries::Kind::Bar;
    spec.series.push_back(bars);
    spec.legend = false;
    ChartPoints points;
    for (int i = 0; i < 24; ++i) {
        points.labels << QStringLiteral("Spoločnosť%1").arg(i);
        points.values.push_back(10 + i);
    }
    struct Case {
        const char* name;
        double width;
        bool thinned;
    };
    for (const Case& c : {Case{"wide enough", 2400, false}, Case{"narrow", 360, true}}) {
        SCOPED_TRACE(c.name);
        QList<Primitive> out;
        chartPrimitives(spec, {points}, QRectF(0, 0, c.width, 240), out);
        QList<QRectF> shown;
        QStringList names;
        for (const Primitive& p : out)
            if (p.kind == Primitive::Kind::Text && points.labels.contains(p.text)) {
                shown << p.rect;
                names << p.text;
            }
        ASSERT_GE(shown.size(), 2);
        EXPECT_EQ(names.front(), points.labels.front());
        EXPECT_EQ(shown.size() < points.labels.size(), c.thinned) << shown.size();
        // Each name fits its place, and no two places overlap.
        QFont font(spec.font.family);
        font.setPixelSize(int(spec.font.pixels));
        const QFontMetricsF fm(font);
        for (int i = 0; i < shown.size(); ++i) {
            EXPECT_LE(fm.horizontalAdvance(names[i]), shown[i].width() + 0.5) << names[i].toStdString();
            if (i > 0) {
                EXPECT_LE(shown[i - 1].right(), shown[i].left() + 0.5) << i;
            }
        }
    }
}
