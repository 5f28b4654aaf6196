// Objects that flow over pages: sub-reports (on their parent band or
// flowing) and cross-tabs (rows down the pages, columns across).
#include "ReportTestSupport.h"

#include "report/Report.h"

#include <QHash>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

// Appends a second report page named Page2, with 10 mm margins on every side, holding the given
// bands, so that a sub-report with Page="Page2" can refer to it. QByteArray::replace swaps every
// closing report tag that Fr3 emits, which puts the new page just before the end of the document.
QByteArray WithSecondPage(const QString& bands, const QString& secondPage)
{
    QByteArray xml = Fr3(bands);
    xml.replace("</TfrxReport>", QStringLiteral(R"(<TfrxReportPage Name="Page2" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">%1</TfrxReportPage></TfrxReport>)")
                                     .arg(secondPage)
                                     .toUtf8());
    return xml;
}

// Five rows chosen so each aggregate gives a different result. Západ has two 2024 rows (10 and
// 20), so its sum is 30, count 2, min 10, max 20 and average 15. Stred has only 2024 and Východ
// only 2023, which leaves empty cells in the grid.
TableDataSource Sales()
{
    // Regions by year; the amounts make every aggregate tell apart.
    TableDataSource s(QStringLiteral("Sales"), {QStringLiteral("region"), QStringLiteral("year"), QStringLiteral("amount")});
    // A local anonymous struct that keeps the literal rows readable. Each field is converted to a
    // Value below: the region from UTF-8, the year as qint64 and the amount as double.
    const struct {
        const char* region;
        int year;
        double amount;
    } rows[] = {{"Západ", 2024, 10}, {"Východ", 2023, 5}, {"Západ", 2023, 7}, {"Západ", 2024, 20}, {"Stred", 2024, 1}};
    for (const auto& r : rows)
        s.addRow({Value(QString::fromUtf8(r.region)), Value(qint64(r.year)), Value(r.amount)});
    return s;
}

QString Cross(const QString& attrs)
{
    // A database cross-tab over Sales with region as the row field, year as the column field and
    // amount as the cell field. The encoded CR LF ends each field list entry. The extra attributes
    // go in just before the self-closing "/>", which PrepareCross then relies on.
    return QStringLiteral(R"(<TfrxDBCrossView Name="X" Left="0" Top="0" Width="200" Height="60" DataSet="Sales" DataSetName="Sales" RowFields.Text="region&#13;&#10;" ColumnFields.Text="year&#13;&#10;" CellFields.Text="amount&#13;&#10;" %1/>)")
        .arg(attrs);
}

// Prepares a cross-tab over sales in the report's summary, its cells drawn
// by the given memos.
bool PrepareCross(Report& r, TableDataSource& sales, const QString& attrs, const QString& cellMemos)
{
    QString cross = Cross(attrs);
    // Turns the self-closing element into one with a cellmemos child, so the given memos describe
    // the cells. The replacement assumes the attributes contain no "/>" of their own.
    cross.replace(QStringLiteral("/>"), QStringLiteral("><cellmemos>") + cellMemos + QStringLiteral("</cellmemos></TfrxDBCrossView>"));
    // C locale so that numbers print with a "." decimal point, which the expected strings such as
    // "12.33" assume.
    r.setLocale(QLocale::c());
    if (!r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxReportSummary Name="S" Height="80" Top="100">%1</TfrxReportSummary>)").arg(cross))))
        return false;
    // The report is given a pointer to the caller's source after loading and before prepare, so
    // the source must still exist when prepare runs.
    r.addDataSource(&sales);
    return bool(r.prepare());
}

// The texts of a page as a table: rows by top edge, cells left to right.
QList<QStringList> Rows(const PreparedPage& page)
{
    // Keyed by rounded top, then rounded left, so QMap's ordering yields rows from top to bottom
    // and cells from left to right. Two texts that round to the same spot overwrite each other. An
    // empty string in an expected row therefore stands for a text item with empty text at that
    // position.
    QMap<int, QMap<int, QString>> at;
    for (const Primitive& p : page.items)
        if (p.kind == Primitive::Kind::Text)
            at[int(std::lround(p.rect.top()))][int(std::lround(p.rect.left()))] = p.text;
    QList<QStringList> out;
    for (const auto& row : at)
        out << row.values();
    return out;
}

} // namespace

TEST(ReportSubreports, FlowingSubreportsBreakPagesAndTheirPageIsNotPrintedAlone)
{
    // The page header shows the page number on every page. Each company row carries a flowing
    // sub-report (PrintOnParent False) at Left 40. The summary must come out last.
    const QString main = QStringLiteral(R"(
    <TfrxPageHeader Name="PH" Height="20" Top="10">%1</TfrxPageHeader>
    <TfrxMasterData Name="M" Height="60" Top="100" DataSetName="Companies">%2
      <TfrxSubreport Name="Sub1" Left="40" Top="25" Width="400" Height="30" Page="Page2" PrintOnParent="False"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="S" Height="20" Top="300">%3</TfrxReportSummary>)")
                             .arg(Memo(QStringLiteral("H"), 0, 0, 200, 20, QStringLiteral("Hlavička [Page#]")),
                                  Memo(QStringLiteral("N"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")),
                                  Memo(QStringLiteral("E"), 0, 0, 200, 20, QStringLiteral("Koniec")));
    const QString sub = QStringLiteral(R"(<TfrxMasterData Name="Items" Height="20" Top="40" DataSetName="Items">%1</TfrxMasterData>)")
                            .arg(Memo(QStringLiteral("I"), 0, 0, 200, 20, QStringLiteral("Položka [Items.\"name\"]")));
    TableDataSource companies = Companies(3);
    // The items are not linked to the company rows, so each of the 3 companies prints all 30
    // items: 90 item lines in all.
    TableDataSource items = Companies(30, QStringLiteral("Items"));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(WithSecondPage(main, sub)));
    r.addDataSource(&companies);
    r.addDataSource(&items);
    ASSERT_TRUE(r.prepare());
    // 3 x (60 + 30 x 20) px do not fit one page; the sub-report's page
    // prints nowhere else.
    ASSERT_GE(r.pageCount(), 2);
    ASSERT_LE(r.pageCount(), 3);
    QStringList all;
    // The left page margin of 10 mm in pixels. The sub-report's items must print at that margin
    // plus the sub-report's Left of 40.
    const double left = 10 * kPixelsPerMm;
    for (const PreparedPage& page : r.prepared().pages) {
        const QStringList texts = Texts(page);
        // Texts lists a page's texts in order, so the header's text must come first on each page,
        // continuation pages included.
        EXPECT_TRUE(texts.value(0).startsWith(QStringLiteral("Hlavička"))) << "every page has its header";
        all += texts;
        for (const Primitive& p : page.items) {
            if (p.text.startsWith(QStringLiteral("Položka"))) {
                EXPECT_NEAR(p.rect.left(), left + 40, 0.01);
            }
        }
    }
    // "Company 30" is the last item, so it appears once for each of the three companies.
    EXPECT_EQ(all.filter(QStringLiteral("Položka Company 30")).size(), 3);
    EXPECT_EQ(all.filter(QStringLiteral("Položka")).size(), 90);
    // Each company's items follow it, before the next company.
    const int second = int(all.indexOf(QStringLiteral("Company 2")));
    // The last item of the first company comes immediately before the second company's name. This
    // shows the flowing output is inserted in row order and not collected at the end.
    EXPECT_EQ(all.indexOf(QStringLiteral("Položka Company 30")), second - 1);
    EXPECT_EQ(all.last(), QStringLiteral("Koniec"));
}

TEST(ReportSubreports, OnTheParentBandTheyStandSideBySideAndGrowTheBand)
{
    // Two sub-reports on the title band, both on Page2 and both at Top 10, placed at Left 0 and
    // Left 350. Each runs the same four items independently.
    const QString main = QStringLiteral(R"(
    <TfrxReportTitle Name="T" Height="40" Top="10">
      <TfrxSubreport Name="Left" Left="0" Top="10" Width="300" Height="20" Page="Page2" PrintOnParent="True"/>
      <TfrxSubreport Name="Right" Left="350" Top="10" Width="300" Height="20" Page="Page2" PrintOnParent="True"/>
    </TfrxReportTitle>
    <TfrxReportSummary Name="S" Height="20" Top="300">%1</TfrxReportSummary>)")
                             .arg(Memo(QStringLiteral("E"), 0, 0, 200, 20, QStringLiteral("Pod nimi")));
    const QString sub = QStringLiteral(R"(<TfrxMasterData Name="Items" Height="20" Top="40" DataSetName="Items">%1</TfrxMasterData>)")
                            .arg(Memo(QStringLiteral("I"), 0, 0, 200, 20, QStringLiteral("[Items.\"name\"]")));
    TableDataSource items = Companies(4, QStringLiteral("Items"));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(WithSecondPage(main, sub)));
    r.addDataSource(&items);
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 1);
    const double left = 10 * kPixelsPerMm, top = 10 * kPixelsPerMm;
    const QList<QStringList> rows = Rows(r.prepared().pages[0]);
    // Four item rows, each with the same name twice (once per sub-report), plus the summary row.
    // The title band has no text of its own.
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rows[i], (QStringList{QStringLiteral("Company %1").arg(i + 1), QStringLiteral("Company %1").arg(i + 1)}));
    EXPECT_EQ(rows[4], QStringList{QStringLiteral("Pod nimi")});
    for (const Primitive& p : r.prepared().pages[0].items) {
        if (p.text == QLatin1String("Company 1")) {
            EXPECT_NEAR(p.rect.top(), top + 10, 0.01);
            // The Company 1 text appears twice, once at each sub-report's Left, so either position
            // is accepted.
            EXPECT_TRUE(std::abs(p.rect.left() - left) < 0.01 || std::abs(p.rect.left() - left - 350) < 0.01);
        }
        if (p.text == QLatin1String("Pod nimi")) {
            // The title started 40 high but grows to the sub-report's Top of 10 plus 4 x 20 = 80
            // of items, which is 90. The summary follows straight after it.
            EXPECT_NEAR(p.rect.top(), top + 10 + 80, 0.01); // the title grew to its sub-reports
        }
    }
}

TEST(ReportCrossTabs, RowsColumnsAggregatesAndTotals)
{
    // One expected grid per cell function. Totals come from the raw values, not from the cells.
    // For cfAvg the grand total is (10+5+7+20+1)/5 = 8.6, and Západ's total is (7+10+20)/3 =
    // 12.33, not the mean of 7 and 15.
    struct Case {
        const char* function;
        QList<QStringList> body; // the rows below the header
    };
    const QString t = QStringLiteral("Total");
    const Case cases[] = {
        {"cfSum",
         {{"Stred", "", "1", "1"}, {"Východ", "5", "", "5"}, {"Západ", "7", "30", "37"}, {"Total", "12", "31", "43"}}},
        {"cfCount",
         {{"Stred", "", "1", "1"}, {"Východ", "1", "", "1"}, {"Západ", "1", "2", "3"}, {"Total", "2", "3", "5"}}},
        {"cfMin",
         {{"Stred", "", "1", "1"}, {"Východ", "5", "", "5"}, {"Západ", "7", "10", "7"}, {"Total", "5", "1", "1"}}},
        {"cfMax",
         {{"Stred", "", "1", "1"}, {"Východ", "5", "", "5"}, {"Západ", "7", "20", "20"}, {"Total", "7", "20", "20"}}},
        {"cfAvg",
         {{"Stred", "", "1", "1"}, {"Východ", "5", "", "5"}, {"Západ", "7", "15", "12.33"}, {"Total", "6", "10.33", "8.6"}}},
    };
    // Each case builds its own source and report, so nothing carries over between cell functions.
    // SCOPED_TRACE labels any failure with the function's name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.function);
        TableDataSource sales = Sales();
        Report r;
        // The cell memo formats numbers with "%g" and right-aligns them. The function name is the
        // only attribute that varies between cases.
        ASSERT_TRUE(PrepareCross(r, sales, QStringLiteral(R"(CellFunctions="%1")").arg(QLatin1String(c.function)),
                                 QStringLiteral(R"(<TfrxMemoView Name="C" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%g" HAlign="haRight"/>)")));
        const QList<QStringList> rows = Rows(r.prepared().pages[0]);
        ASSERT_EQ(rows.size(), 5);
        // The corner shows the row field's name. Years are in ascending order, followed by the
        // Total column. Rows below are sorted Stred, Východ, Západ, then Total.
        EXPECT_EQ(rows[0], (QStringList{QStringLiteral("region"), QStringLiteral("2023"), QStringLiteral("2024"), t}));
        for (int i = 0; i < 4; ++i) {
            QStringList expected;
            for (const QString& s : c.body[i])
                expected << s;
            QStringList got = rows[i + 1];
            // Values containing a decimal point are reduced to 4 significant digits, so 12.3333
            // reads "12.33" while "8.6" stays the same. Whole numbers are compared exactly as
            // printed.
            for (QString& g : got)
                if (g.contains(QLatin1Char('.')))
                    g = QString::number(g.toDouble(), 'g', 4);
            EXPECT_EQ(got, expected) << i;
        }
    }
}

TEST(ReportCrossTabs, CellsReadTheirFontAndAlignmentAsMemosDo)
{
    // A style set beyond bold and italic, and justified text, as a memo of
    // a band reads them.
    TableDataSource sales = Sales();
    Report r;
    ASSERT_TRUE(PrepareCross(r, sales, QString(),
                             QStringLiteral(R"(<TfrxMemoView Name="C" Font.Style="[fsBold,fsUnderline]" HAlign="haBlock" VAlign="vaBottom"/>)")));
    bool seen = false;
    for (const Primitive& p : r.prepared().pages[0].items) {
        // 37 is Západ's total under the default function (seen as sum here), and it is the only
        // cell with that value.
        if (p.kind != Primitive::Kind::Text || p.text != QStringLiteral("37"))
            continue;
        seen = true;
        EXPECT_EQ(p.fontStyle, FontBold | FontUnderline);
        EXPECT_EQ(p.hAlign, HAlign::Block);
        EXPECT_EQ(p.vAlign, VAlign::Bottom);
    }
    EXPECT_TRUE(seen);

    // Both separators a cell memo names are used.
    TableDataSource large(QStringLiteral("Sales"), {QStringLiteral("region"), QStringLiteral("year"), QStringLiteral("amount")});
    // A single cell of 1234567.5. PrepareCross sets the C locale, so the "." grouping and ","
    // decimal separators can only come from the memo's DisplayFormat.
    large.addRow({Value(QStringLiteral("Západ")), Value(qint64(2024)), Value(1234567.5)});
    Report formatted;
    ASSERT_TRUE(PrepareCross(formatted, large, QString(),
                             QStringLiteral(R"(<TfrxMemoView Name="C" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n" DisplayFormat.DecimalSeparator="," DisplayFormat.ThousandSeparator="."/>)")));
    QStringList texts;
    for (const Primitive& p : formatted.prepared().pages[0].items)
        if (p.kind == Primitive::Kind::Text)
            texts << p.text;
    // The joined texts are printed on failure to show what was rendered instead.
    EXPECT_TRUE(texts.contains(QStringLiteral("1.234.567,50"))) << texts.join(u'|').toStdString();
}

TEST(ReportCrossTabs, ALargeTableContinuesDownAndAcrossWithItsHeaders)
{
    // 60 regions by 40 years: more rows than a page holds and more
    // columns than it is wide.
    TableDataSource big(QStringLiteral("Sales"), {QStringLiteral("region"), QStringLiteral("year"), QStringLiteral("amount")});
    // Zero-padded region numbers ("Región 01" to "Región 60") make the sorted order match the
    // numeric order. Each of the 2400 cells holds 1.0.
    for (int r = 1; r <= 60; ++r)
        for (int y = 0; y < 40; ++y)
            big.addRow({Value(QStringLiteral("Región %1").arg(r, 2, 10, QLatin1Char('0'))), Value(qint64(1990 + y)), Value(1.0)});
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(R"(<TfrxReportTitle Name="T" Height="80" Top="20">%1</TfrxReportTitle>)").arg(Cross(QString())))));
    r.addDataSource(&big);
    ASSERT_TRUE(r.prepare());
    const int pages = r.pageCount();
    // The grid is split both down and across the page, which needs at least 2 x 2 pages.
    ASSERT_GE(pages, 4);
    QSet<QString> regions, years;
    int across = 0;
    for (const PreparedPage& page : r.prepared().pages) {
        const QList<QStringList> rows = Rows(page);
        ASSERT_FALSE(rows.isEmpty());
        // Every page starts with the column headers and every row with its
        // region.
        EXPECT_EQ(rows[0].value(0), QStringLiteral("region"));
        // Only pages of the first column slice show 1990, so this counts the pages down one slice.
        // The bool adds as 0 or 1.
        across += rows[0].contains(QStringLiteral("1990"));
        // mid(1) skips the corner header; the rest are year headers or Total.
        for (const QString& y : rows[0].mid(1))
            years.insert(y);
        for (int i = 1; i < rows.size(); ++i) {
            // Row headers repeat on every slice, so the first cell of each body row is always a
            // region or the totals row.
            EXPECT_TRUE(rows[i][0].startsWith(QStringLiteral("Región")) || rows[i][0] == QLatin1String("Total")) << rows[i][0].toStdString();
            regions.insert(rows[i][0]);
        }
        for (const Primitive& p : page.items)
            EXPECT_LE(p.rect.right(), page.size.width() - 10 * kPixelsPerMm + 0.5);
    }
    EXPECT_EQ(regions.size(), 61); // with the totals row
    EXPECT_EQ(years.size(), 41);   // with the total column
    // If every column slice runs the same number of pages down, the page count is a multiple of
    // the pages counted in the first slice.
    EXPECT_EQ(pages % across, 0);  // every column part has the same pages down
}

TEST(ReportSubreports, APageInsideItselfIsSkippedWithAWarning)
{
    // Page1 -> Page2 -> Page3 -> Page2 again.
    auto page = [](const char* name, const char* sub, const char* text) {
        // A page whose master data prints 2 rows. Each row shows the given text and then runs a
        // sub-report on the named page.
        return QStringLiteral(R"(<TfrxReportPage Name="%1"><TfrxMasterData Name="M%1" Height="40" Top="10" RowCount="2">%2<TfrxSubreport Name="S%1" Left="0" Top="20" Width="300" Height="20" Page="%3"/></TfrxMasterData></TfrxReportPage>)")
            .arg(QLatin1String(name), Memo(QStringLiteral("T%1").arg(QLatin1String(name)), 0, 0, 200, 20, QString::fromUtf8(text)),
                 QLatin1String(sub));
    };
    // The first page prints one row and runs Page2. Page2 runs Page3, and Page3 names Page2 again.
    QByteArray xml = Fr3(QStringLiteral(R"(<TfrxMasterData Name="M" Height="40" Top="10" RowCount="1"><TfrxSubreport Name="S" Left="0" Top="0" Width="300" Height="20" Page="Page2"/></TfrxMasterData>)"));
    // Both pages are placed before the report's closing tag, so they follow Page1 in the template.
    xml.replace("</TfrxReport>", (page("Page2", "Page3", "dva") + page("Page3", "Page2", "tri") + QStringLiteral("</TfrxReport>")).toUtf8());
    Report r;
    ASSERT_TRUE(r.loadFromBytes(xml));
    ASSERT_TRUE(r.prepare());
    // Each of Page3's rows tries to enter Page2, but the test expects a single warning, not one
    // per attempt.
    EXPECT_EQ(r.warnings().filter(QStringLiteral("vnútri seba samej")).size(), 1);
    QStringList all;
    for (const PreparedPage& p : r.prepared().pages)
        all += Texts(p);
    // Page2 runs once with 2 rows. Each of those runs Page3 with 2 rows, giving 4 "tri". The
    // nested Page2 inside Page3 prints nothing, so "dva" stays at 2.
    EXPECT_EQ(all.count(QStringLiteral("dva")), 2);
    EXPECT_EQ(all.count(QStringLiteral("tri")), 4);
}

TEST(ReportSubreports, ASubReportNamingItsOwnPageSaysItIncludesItself)
{
    // The page exists: it is the sub-report's own, which used to be told as
    // a page the template does not have.
    Report r;
    // The sub-report sits on Page1 and names Page1 itself. prepare still succeeds.
    ASSERT_TRUE(r.loadFromBytes(Fr3(QStringLiteral(
        R"(<TfrxMasterData Name="M" Height="40" Top="10" RowCount="1"><TfrxSubreport Name="S" Left="0" Top="0" Width="300" Height="20" Page="Page1"/></TfrxMasterData>)"))));
    ASSERT_TRUE(r.prepare());
    // The warning list must hold exactly this one message, naming the sub-report S and its page.
    EXPECT_EQ(r.warnings(), QStringList{QStringLiteral("Podzostava S vkladá svoju vlastnú stranu Page1; vynecháva sa")});
}

TEST(ReportCrossTabs, TheScriptFillsACrossTabWithoutDataSource)
{
    // The values are added while the band prints, row by row of a source
    // the cross-tab does not read itself; each print shows its own values.
    const QString script = QStringLiteral(
        "procedure CrossBefore(Sender: TfrxComponent);\n"
        "begin\n"
        "  X.AddValue(['Západ'], [2024], [10]);\n"
        "  X.AddValue(['Západ'], [2023], [7]);\n"
        "  X.AddValue(['Východ'], [2024], [5]);\n"
        "  X.AddValue(['Západ'], [2024], [<Companies.\"id\">]);\n"
        "end;\n"
        "begin\nend.");
    // A cross-tab with one row, column and cell level and no dataset. Its values come only from
    // the OnBeforePrint handler, which runs once for each company row.
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="M" Height="40" Top="100" DataSetName="Companies"><TfrxCrossView Name="X" Left="0" Top="0" Width="200" Height="40" RowLevels="1" ColumnLevels="1" CellLevels="1" OnBeforePrint="CrossBefore"/></TfrxMasterData>)");
    TableDataSource companies = Companies(2);
    Report r;
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    r.addDataSource(&companies);
    // The handler's last AddValue adds the company's id to Západ 2024. The first print shows 10+1
    // = 11 (total 18) and the second 10+2 = 12 (total 19), so values do not build up across
    // prints.
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    const QList<QStringList> rows = Rows(r.prepared().pages[0]);
    // Two prints of header, two regions and totals.
    ASSERT_EQ(rows.size(), 8) << r.warnings().join(QLatin1Char('\n')).toStdString();
    // Without field names the corner is empty. Each print takes 4 rows: header, Východ, Západ and
    // Total.
    EXPECT_EQ(rows[0], (QStringList{QString(), QStringLiteral("2023"), QStringLiteral("2024"), QStringLiteral("Total")}));
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Východ"), QString(), QStringLiteral("5"), QStringLiteral("5")}));
    EXPECT_EQ(rows[2], (QStringList{QStringLiteral("Západ"), QStringLiteral("7"), QStringLiteral("11"), QStringLiteral("18")}));
    EXPECT_EQ(rows[6], (QStringList{QStringLiteral("Západ"), QStringLiteral("7"), QStringLiteral("12"), QStringLiteral("19")}));
    // The second print's totals: 2023 has 7, 2024 has 5+12 = 17, and the grand total is 24.
    EXPECT_EQ(rows[7], (QStringList{QStringLiteral("Total"), QStringLiteral("7"), QStringLiteral("17"), QStringLiteral("24")}));
}

TEST(ReportSubreports, HiddenSubreportsAndCrossTabsPrintNothingOfTheirOwn)
{
    // The band's handler hides the flowing sub-report for the second row
    // and shows the cross-tab and the sub-report on the parent band only
    // for the third; a cross-tab hidden in the template never prints.
    const QString script = QStringLiteral(
        "procedure MBefore(Sender: TfrxComponent);\n"
        "begin\n"
        "  Flowing.Visible := <Companies.\"id\"> <> 2;\n"
        "  X.Visible := <Companies.\"id\"> = 3;\n"
        "  Inside.Visible := <Companies.\"id\"> = 3;\n"
        "end;\n"
        "begin\nend.");
    // Flowing prints for companies 1 and 3. Inside and X print only for company 3. Y is hidden in
    // the template and so never prints.
    const QString bands =
        QStringLiteral(R"(<TfrxMasterData Name="M" Height="60" Top="100" DataSetName="Companies" OnBeforePrint="MBefore">%1
      <TfrxSubreport Name="Flowing" Left="0" Top="20" Width="300" Height="20" Page="Page2"/>
      <TfrxSubreport Name="Inside" Left="350" Top="20" Width="300" Height="20" Page="Page3" PrintOnParent="True"/>
      <TfrxDBCrossView Name="X" Left="0" Top="40" Width="200" Height="20" DataSet="Sales" DataSetName="Sales" RowFields.Text="region" ColumnFields.Text="year" CellFields.Text="amount"/>
      <TfrxDBCrossView Name="Y" Left="0" Top="40" Width="200" Height="20" Visible="False" DataSet="Sales" DataSetName="Sales" RowFields.Text="region" ColumnFields.Text="year" CellFields.Text="amount"/>
    </TfrxMasterData>)")
            .arg(Memo(QStringLiteral("N"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")));
    // Each extra page lists the two Items rows with a distinct prefix, so the two sub-reports'
    // output can be told apart.
    auto page = [](const QString& name, const QString& text) {
        return QStringLiteral(R"(<TfrxReportPage Name="%1"><TfrxMasterData Name="D%1" Height="20" Top="10" DataSetName="Items">%2</TfrxMasterData></TfrxReportPage>)")
            .arg(name, Memo(QStringLiteral("T%1").arg(name), 0, 0, 250, 20, text));
    };
    QByteArray xml = ScriptedFr3(script, bands);
    xml.replace("</TfrxReport>", (page(QStringLiteral("Page2"), QStringLiteral("Pod [Items.\"name\"]"))
                                  + page(QStringLiteral("Page3"), QStringLiteral("Vnútri [Items.\"name\"]"))
                                  + QStringLiteral("</TfrxReport>"))
                                     .toUtf8());
    TableDataSource companies = Companies(3);
    TableDataSource items = Companies(2, QStringLiteral("Items"));
    TableDataSource sales = Sales();
    Report r;
    ASSERT_TRUE(r.loadFromBytes(xml));
    r.addDataSource(&companies);
    r.addDataSource(&items);
    r.addDataSource(&sales);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    QStringList all;
    for (const PreparedPage& p : r.prepared().pages)
        all += Texts(p);
    const auto between = [&](const QString& from, const QString& to) {
        // Takes the texts from one company's name up to the next one's, or to the end when the
        // second name is empty.
        const qsizetype a = all.indexOf(from), b = to.isEmpty() ? all.size() : all.indexOf(to);
        return all.mid(a, b - a);
    };
    const QStringList first = between(QStringLiteral("Company 1"), QStringLiteral("Company 2"));
    const QStringList second = between(QStringLiteral("Company 2"), QStringLiteral("Company 3"));
    const QStringList third = between(QStringLiteral("Company 3"), QString());
    // Company 1 gets only the flowing sub-report's two items. The hidden cross-tab and the hidden
    // parent-band sub-report add nothing.
    EXPECT_EQ(first, (QStringList{QStringLiteral("Company 1"), QStringLiteral("Pod Company 1"), QStringLiteral("Pod Company 2")}));
    // For company 2 the flowing sub-report is hidden too, leaving just the name.
    EXPECT_EQ(second, QStringList{QStringLiteral("Company 2")});
    EXPECT_EQ(third.filter(QStringLiteral("Pod ")).size(), 2);
    EXPECT_EQ(third.filter(QStringLiteral("Vnútri ")).size(), 2);
    // Západ is a row header once per printed cross-tab. One occurrence means X printed only for
    // company 3 and Y never printed.
    EXPECT_EQ(all.count(QStringLiteral("Západ")), 1) << all.join(QLatin1Char('|')).toStdString();
}

namespace {

// A detail source as the program's are: its rows are those of the master's
// current row (one tax line per company here).
class TaxLines : public DataSource {
public:
    // Holds the master by reference, so the master source must outlive this object.
    explicit TaxLines(DataSource& master) : m_master(master) {}
    QString name() const override { return QStringLiteral("Tax"); }
    QStringList fieldNames() const override { return {QStringLiteral("line")}; }
    void first() override
    {
        m_pos = 0;
        // Takes the master's current name when first() runs. A master already at its end gives an
        // empty name, which means no rows.
        m_of = m_master.eof() ? QString() : m_master.value(QStringLiteral("name")).toString();
    }
    void next() override { ++m_pos; }
    // Yields at most one row per master row: it ends after one next(), or at once when no name was
    // captured.
    bool eof() const override { return m_of.isEmpty() || m_pos > 0; }
    // The field name is ignored; every field reads the tax line built from the captured name.
    Value value(const QString&) const override { return Value(QStringLiteral("DIČ ") + m_of); }
    QString displayText(const QString& field) const override { return value(field).toString(); }

private:
    DataSource& m_master;
    QString m_of;
    int m_pos = 0;
};

} // namespace

TEST(ReportSubreports, AGroupFooterAndItsSubreportSeeTheGroupThatEnded)
{
    // Companies 1-2 in Bratislava, 3-4 in Košice: each footer, its
    // sub-report's linked source and its aggregate belong to its own city,
    // the last one included.
    const QString main = QStringLiteral(R"(
    <TfrxGroupHeader Name="GH" Height="20" Top="60" Condition="Companies.&#34;city&#34;">%1</TfrxGroupHeader>
    <TfrxMasterData Name="M" Height="20" Top="100" DataSetName="Companies">%2</TfrxMasterData>
    <TfrxGroupFooter Name="GF" Height="60" Top="140">%3
      <TfrxSubreport Name="Receipt" Left="0" Top="20" Width="400" Height="30" Page="Page2" PrintOnParent="True"/>
    </TfrxGroupFooter>
    <TfrxFooter Name="F" Height="20" Top="220">%4</TfrxFooter>)")
                             .arg(Memo(QStringLiteral("C"), 0, 0, 200, 20, QStringLiteral("[Companies.\"city\"]")),
                                  Memo(QStringLiteral("N"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")),
                                  Memo(QStringLiteral("T"), 0, 0, 400, 20,
                                       QStringLiteral("Koniec [Companies.\"city\"] [SUM(<Companies.\"amount\">, M)]")),
                                  Memo(QStringLiteral("L"), 0, 0, 400, 20, QStringLiteral("Posledná [Companies.\"name\"]")));
    // The sub-report's line shows both the Tax row and the company name, so both are read from the
    // master's row at the moment the footer prints.
    const QString sub = QStringLiteral(R"(<TfrxMasterData Name="TaxRow" Height="20" Top="40" DataSetName="Tax">%1</TfrxMasterData>)")
                            .arg(Memo(QStringLiteral("X"), 0, 0, 400, 20, QStringLiteral("[Tax.\"line\"] / [Companies.\"name\"]")));
    TableDataSource companies = Companies(4);
    // Linked to companies, so each first() on the tax source reads whichever company row is
    // current then.
    TaxLines tax(companies);
    Report r;
    r.setLocale(QLocale::c()); // the totals' decimal point on any desktop
    ASSERT_TRUE(r.loadFromBytes(WithSecondPage(main, sub)));
    r.addDataSource(&companies);
    r.addDataSource(&tax);
    ASSERT_TRUE(r.prepare());
    QStringList all;
    for (const PreparedPage& page : r.prepared().pages)
        all += Texts(page);
    // Each footer's city, sum and tax line belong to the group's last company (2, then 4), not to
    // the next group's first row. The last footer does the same after the data has run out.
    EXPECT_EQ(all, (QStringList{QStringLiteral("Bratislava"), QStringLiteral("Company 1"), QStringLiteral("Company 2"),
                                QStringLiteral("Koniec Bratislava 31.5"), QStringLiteral("DIČ Company 2 / Company 2"),
                                QStringLiteral("Košice"), QStringLiteral("Company 3"), QStringLiteral("Company 4"),
                                QStringLiteral("Koniec Košice 73.5"), QStringLiteral("DIČ Company 4 / Company 4"),
                                QStringLiteral("Posledná Company 4")}))
        << all.join(QLatin1Char('|')).toStdString();
}
