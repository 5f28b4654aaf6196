// Template reading and layout: what a prepared report holds for templates
// written the way the report designer writes them.
#include "ReportTestSupport.h"

#include "platform/Limits.h"
#include "report/Formats.h"
#include "report/Renderer.h"
#include "report/Report.h"
#include "report/Template.h"
#include "script/Supervision.h"
#include "support/NamedPipe.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <limits>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

// Page header, page footer listed BEFORE the page header, title, data and
// summary: the usual company list.
QString CompanyListBands(double rowHeight = 18.89765)
{
    // The six placeholders are filled in order by the arg call below: %1 the page footer memo, %2
    // the page header memo, %3 the title memo, %4 the two data memos joined, %5 the summary total
    // and %6 the data band's height. A caller can therefore change the row height without touching
    // the layout. Sizes use decimal commas, as the designer writes them. The page footer comes
    // first in the text, so the tests show that a band's kind, not its place in the file, decides
    // where it prints.
    return QStringLiteral(R"(
    <TfrxPageFooter Name="PageFooter1" Height="22,67718" Left="0" Top="400" Width="718,1107">
      %1
    </TfrxPageFooter>
    <TfrxPageHeader Name="PageHeader1" Height="22,67718" Left="0" Top="60" Width="718,1107">
      %2
    </TfrxPageHeader>
    <TfrxReportTitle Name="ReportTitle1" Height="30" Left="0" Top="18,89765" Width="718,1107">
      %3
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="%6" Left="0" Top="120" Width="718,1107" DataSet="Companies" DataSetName="Companies" RowCount="0">
      %4
    </TfrxMasterData>
    <TfrxReportSummary Name="ReportSummary1" Height="22" Left="0" Top="200" Width="718,1107">
      %5
    </TfrxReportSummary>)")
        .arg(Memo(QStringLiteral("Memo5"), 500, 2, 200, 18, QStringLiteral("Page [Page#] of [TotalPages#]")),
             Memo(QStringLiteral("Memo2"), 0, 2, 300, 18, QStringLiteral("[Heading]")),
             Memo(QStringLiteral("Memo1"), 0, 2, 300, 22, QStringLiteral("Company list")),
             Memo(QStringLiteral("Memo3"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]"))
                 + Memo(QStringLiteral("Memo4"), 400, 0, 100, 18, QStringLiteral("[Companies.\"amount\"]"),
                        QStringLiteral(R"(DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric" HAlign="haRight")")),
             Memo(QStringLiteral("Memo6"), 0, 2, 400, 18,
                  QStringLiteral("Total: [SUM(<Companies.\"amount\">, MasterData1)]"),
                  QStringLiteral(R"(DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric")")),
             QString::number(rowHeight));
}

struct Prepared {
    Report report;
    Status status;
};

// Loads the bands over a source and prepares them.
::testing::AssertionResult PrepareOver(Report& r, const QString& bands, TableDataSource& source)
{
    // Each step returns early with the Status error text, so a failing test shows whether loading
    // or preparing broke. The source is handed over by address, so the caller must keep it alive
    // while the report is prepared.
    if (const Status s = r.loadFromBytes(Fr3(bands)); !s)
        return ::testing::AssertionFailure() << s.error.toStdString();
    r.addDataSource(&source);
    if (const Status s = r.prepare(); !s)
        return ::testing::AssertionFailure() << s.error.toStdString();
    return ::testing::AssertionSuccess();
}

} // namespace

// Prepares 100 companies over several pages and checks the band order on each page, the page
// numbering, the row count, the totals, number cells and how repeated preparation behaves.
TEST(ReportLayout, CompanyListPagesHeadersFootersAndTotals)
{
    Report r;
    // The C locale gives a decimal point and comma grouping on any machine, so the expected texts
    // such as 53,025.00 do not depend on the desktop's settings.
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(Fr3(CompanyListBands()))) << "load";
    TableDataSource companies = Companies(100);
    r.addDataSource(&companies);
    const Status s = r.prepare();
    ASSERT_TRUE(s) << s.error.toStdString();
    const int n = r.pageCount();
    // 297 mm page, 10 mm margins: about 50 rows of 18.9 px fit per page.
    ASSERT_GE(n, 2);
    // Counts the data rows over all pages, so rows lost or printed twice at a page break change
    // the total of 100 checked below.
    int rows = 0;
    for (int i = 0; i < n; ++i) {
        const QStringList t = Texts(r.prepared().pages[i]);
        SCOPED_TRACE(i);
        ASSERT_GE(t.size(), 3);
        int first = 0;
        // Only the first page carries the title, and it precedes the page header there. On later
        // pages the header text "Companies" is the first item.
        if (i == 0) {
            EXPECT_EQ(t[0], QStringLiteral("Company list")); // the title comes before the page header
            first = 1;
        }
        EXPECT_EQ(t[first], QStringLiteral("Companies"));
        // [TotalPages#] resolves to the final page count on every page, including pages laid out
        // before the count was known, e.g. "Page 1 of 3" when n is 3.
        EXPECT_EQ(t.last(), QStringLiteral("Page %1 of %2").arg(i + 1).arg(n));
        // Data rows print "Company N". The title "Company list" shares that prefix and is
        // excluded.
        for (const QString& x : t)
            if (x.startsWith(QLatin1String("Company ")) && x != QLatin1String("Company list"))
                ++rows;
        // Nothing runs into the page footer.
        const PreparedPage& p = r.prepared().pages[i];
        // The footer is found by its "Page " text. Every other item's bottom must lie at or above
        // the footer's top, so no row overlaps it.
        double footerTop = 0, lowest = 0;
        for (const Primitive& it : p.items) {
            if (it.text.startsWith(QLatin1String("Page ")))
                footerTop = it.rect.top();
            else
                lowest = std::max(lowest, it.rect.bottom());
        }
        EXPECT_LE(lowest, footerTop);
    }
    EXPECT_EQ(rows, 100);
    const QStringList last = Texts(r.prepared().pages[n - 1]);
    // 10.5 * (1 + ... + 100) = 53025
    EXPECT_TRUE(last.contains(QStringLiteral("Total: 53,025.00"))) << last.join(QLatin1Char('|')).toStdString();
    // The first company's amount is 10.5. The %2.2n format prints it with two decimals in the C
    // locale.
    EXPECT_TRUE(Texts(r.prepared().pages[0]).contains(QStringLiteral("10.50")));

    // Data rows are number cells for the spreadsheets.
    bool sawNumber = false;
    // The second row's amount, 21, must be kept as a number (isNumber with value 21.0) beside its
    // text "21.00", so exporters can write a numeric cell.
    for (const Primitive& it : r.prepared().pages[0].items)
        if (it.text == QLatin1String("21.00"))
            sawNumber = it.isNumber && it.number == 21.0;
    EXPECT_TRUE(sawNumber);

    // Preparing again without clearing appends; with clearing starts over.
    ASSERT_TRUE(r.prepare(false));
    // prepare(false) appends a second run after the first, doubling the count. Page n is the first
    // page of that run, and it reads "Page 1 of n", so page numbers and totals restart with each
    // run.
    EXPECT_EQ(r.pageCount(), 2 * n);
    EXPECT_EQ(Texts(r.prepared().pages[n]).last(), QStringLiteral("Page 1 of %1").arg(n));
    // prepare(true) discards the earlier pages and leaves the count of a single run.
    ASSERT_TRUE(r.prepare(true));
    EXPECT_EQ(r.pageCount(), n);
}

// Checks how a band's object attributes become primitives: paper size and margins, decimal-comma
// geometry, font, colours, frame, alignment and object kinds.
TEST(ReportLayout, TemplateGeometryFontsFramesAndDecimalCommas)
{
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="MasterData1" Height="11,33859" Top="100" Width="718" DataSetName="Companies">
      <TfrxMemoView Name="M" Left="37,7953" Top="1,5" Width="113,3859" Height="9,5" Font.Charset="1" Font.Color="255" Font.Height="-16" Font.Name="Tahoma" Font.Style="3" Frame.Typ="9" Frame.Width="0,5" Fill.BackColor="15790320" HAlign="haCenter" VAlign="vaCenter" WordWrap="False" Text="[Companies.&#34;name&#34;]"/>
      <TfrxLineView Name="L" Left="0" Top="11" Width="718" Height="0" Color="0" Frame.Typ="4" Frame.Width="2"/>
      <TfrxShapeView Name="S" Left="600" Top="0" Width="10" Height="10" Shape="skEllipse"/>
    </TfrxMasterData>)");
    Report r;
    // The margins are given in millimetres. An object's page position is the margin times
    // kPixelsPerMm plus its own offset in pixels inside the band, which starts at the top margin.
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands, QStringLiteral(R"(PaperWidth="297" PaperHeight="210" Orientation="poLandscape" LeftMargin="20" TopMargin="15,5" RightMargin="10" BottomMargin="10")"))));
    TableDataSource companies = Companies(2);
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 1);
    const PreparedPage& p = r.prepared().pages[0];
    EXPECT_NEAR(p.size.width(), 297 * kPixelsPerMm, 0.01);
    EXPECT_NEAR(p.size.height(), 210 * kPixelsPerMm, 0.01);
    EXPECT_TRUE(p.landscape);
    // Two rows, each with a memo, a line and an ellipse, give six items, stored row by row.
    ASSERT_EQ(p.items.size(), 6);
    const Primitive& m = p.items[0];
    EXPECT_EQ(m.kind, Primitive::Kind::Text);
    EXPECT_EQ(m.text, QStringLiteral("Company 1"));
    // Worked: the left margin of 20 mm converted to pixels, plus the memo's Left of 37.7953 px
    // read from "37,7953".
    EXPECT_NEAR(m.rect.left(), 20 * kPixelsPerMm + 37.7953, 0.001);
    EXPECT_NEAR(m.rect.top(), 15.5 * kPixelsPerMm + 1.5, 0.001);
    EXPECT_NEAR(m.rect.width(), 113.3859, 0.001);
    EXPECT_EQ(m.fontFamily, QStringLiteral("Tahoma"));
    // Font.Height -16 becomes a pixel size of 16: only its magnitude is used.
    EXPECT_EQ(m.fontPixels, 16);
    // Font.Style 3 is expected as bold plus italic.
    EXPECT_EQ(m.fontStyle, FontBold | FontItalic);
    EXPECT_EQ(m.textColor, QColor(Qt::red)); // 255 is BGR red
    // Frame.Typ 9 is expected to draw the left and bottom sides only, with the 0,5 width read as
    // 0.5.
    EXPECT_EQ(m.frameLines, FrameLeft | FrameBottom);
    EXPECT_DOUBLE_EQ(m.frameWidth, 0.5);
    // Fill.BackColor 15790320 is expected as the grey (240, 240, 240).
    EXPECT_EQ(m.fill, QColor(0xF0, 0xF0, 0xF0));
    EXPECT_EQ(m.hAlign, HAlign::Center);
    EXPECT_EQ(m.vAlign, VAlign::Center);
    EXPECT_FALSE(m.wordWrap);
    EXPECT_EQ(p.items[1].kind, Primitive::Kind::Line);
    // A line keeps its zero height instead of being given a minimum.
    EXPECT_EQ(p.items[1].rect.height(), 0);
    EXPECT_EQ(p.items[2].kind, Primitive::Kind::Ellipse);
    // The second row starts 11.33859 px below the first.
    EXPECT_NEAR(p.items[3].rect.top() - m.rect.top(), 11.33859, 0.001);
}

// Groups by city, with a group header before each city and a group footer after it. The footer's
// own count and sum cover only that group's rows.
TEST(ReportLayout, GroupHeadersAndFootersWithTheirOwnTotals)
{
    // The group header's Condition is the city field, so a new group starts whenever the city
    // changes between consecutive rows.
    const QString bands = QStringLiteral(R"(
    <TfrxGroupFooter Name="GroupFooter1" Height="20" Top="300" Width="700">
      %3
    </TfrxGroupFooter>
    <TfrxMasterData Name="MasterData1" Height="20" Top="200" Width="700" DataSetName="Companies">
      %2
    </TfrxMasterData>
    <TfrxGroupHeader Name="GroupHeader1" FillType="ftBrush" FillGap.Top="0" FillGap.Left="0" Frame.Typ="0" Height="20" Left="0" Top="100" Width="700" OnAfterPrint="GroupHeader1OnAfterPrint" Condition="Companies.&#34;city&#34;">
      %1
    </TfrxGroupHeader>
    <TfrxReportSummary Name="S" Height="20" Top="400" Width="700">%4</TfrxReportSummary>)")
                              .arg(Memo(QStringLiteral("G"), 0, 0, 300, 20, QStringLiteral("City: [Companies.\"city\"]")),
                                   Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("[Line#]. [Companies.\"name\"]")),
                                   Memo(QStringLiteral("F"), 0, 0, 300, 20,
                                        QStringLiteral("[Companies.\"city\"]: [COUNT(MasterData1)] rows, [SUM(<Companies.\"amount\">, MasterData1)]")),
                                   Memo(QStringLiteral("T"), 0, 0, 300, 20, QStringLiteral("All: [COUNT(MasterData1)]")));
    Report r;
    r.setLocale(QLocale::c()); // the totals' decimal point on any desktop
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    TableDataSource companies = Companies(4); // 2 in Bratislava, 2 in Košice
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 1);
    // Worked: Bratislava sums 10.5 + 21 = 31.5 and Košice sums 31.5 + 42 = 73.5. [Line#] keeps
    // counting across groups (3., 4.). The summary's COUNT covers all four rows.
    const QStringList expected{
        QStringLiteral("City: Bratislava"), QStringLiteral("1. Company 1"), QStringLiteral("2. Company 2"),
        QStringLiteral("Bratislava: 2 rows, 31.5"), QStringLiteral("City: Košice"), QStringLiteral("3. Company 3"),
        QStringLiteral("4. Company 4"), QStringLiteral("Košice: 2 rows, 73.5"), QStringLiteral("All: 4")};
    EXPECT_EQ(Texts(r.prepared().pages[0]), expected);
}

TEST(ReportLayout, AnAggregateCountsTheRowsUpToTheBandThatPrintsIt)
{
    // In a data band it is a running total that includes the row printed;
    // it once lagged a row behind (0 on the first).
    struct Case {
        const char* band;
        QStringList expected;
    };
    // The prices are 10.5, 10.5 and 1.0, with kinds a, a and b. In the data band the total runs
    // 10.5, 21, 22. Each group footer shows its own group's sum, 21 and then 1. The page footer
    // and summary show the whole 22.
    const std::vector<Case> cases{
        {"MasterData1", {QStringLiteral("10.5"), QStringLiteral("21"), QStringLiteral("22")}},
        {"GroupFooter1", {QStringLiteral("21"), QStringLiteral("1")}},
        {"PageFooter1", {QStringLiteral("22")}},
        {"ReportSummary1", {QStringLiteral("22")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.band);
        const QString total = Memo(QStringLiteral("Total"), 400, 0, 200, 20,
                                   QStringLiteral("[SUM(<Items.\"price\">, MasterData1)]"));
        // Puts the total memo only into the band named by the current case and leaves every other
        // band empty, so each run prints just that band's totals.
        const auto in = [&](const char* band) { return QLatin1String(band) == QLatin1String(k.band) ? total : QString(); };
        // A group on the kind field, the data band, the group footer, the summary and the page
        // footer, at increasing tops. Only the bands of the current case hold a memo.
        const QString bands =
            Band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 100, 20, QString(),
                 QStringLiteral(R"(Condition="Items.&#34;kind&#34;")"))
            + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 200, 20, in("MasterData1"),
                   QStringLiteral(R"(DataSetName="Items")"))
            + Band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), 300, 20, in("GroupFooter1"))
            + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("ReportSummary1"), 400, 20, in("ReportSummary1"))
            + Band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 500, 20, in("PageFooter1"));
        Report r;
        r.setLocale(QLocale::c()); // the totals' decimal point on any desktop
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        TableDataSource items(QStringLiteral("Items"), {QStringLiteral("kind"), QStringLiteral("price")});
        items.addRow({Value(QStringLiteral("a")), Value(10.5)});
        items.addRow({Value(QStringLiteral("a")), Value(10.5)});
        items.addRow({Value(QStringLiteral("b")), Value(1.0)});
        r.addDataSource(&items);
        ASSERT_TRUE(r.prepare());
        ASSERT_EQ(r.pageCount(), 1);
        EXPECT_EQ(Texts(r.prepared().pages[0]), k.expected);
    }
}

namespace {

// A detail source that finds its rows by the master's current company id,
// the way the program's row-set source does.
class Contacts : public DataSource {
public:
    // Holds a reference to the master source, so the master must outlive this object. Rows are
    // (company id, name) pairs kept in the given order, which need not be grouped by company.
    Contacts(const DataSource& master, std::vector<std::pair<int, QString>> rows)
        : m_master(master), m_rows(std::move(rows))
    {
    }
    QString name() const override { return QStringLiteral("Contacts"); }
    QStringList fieldNames() const override { return {QStringLiteral("company_id"), QStringLiteral("name")}; }
    // Restarts at the top and moves to the first row whose id matches the master's current id. For
    // a master without contacts this ends at eof straight away.
    void first() override
    {
        m_pos = 0;
        skip();
    }
    void next() override
    {
        // Steps one row past the current one before skipping, so rows of one company may be
        // scattered. With ids 3, 1, 3, 1 and master id 1, the rows visited are those at index 1
        // and 3.
        ++m_pos;
        skip();
    }
    bool eof() const override { return m_pos >= int(m_rows.size()); }
    Value value(const QString& f) const override
    {
        // Past the end, every field reads as an empty Value.
        if (eof())
            return {};
        // Any field name other than "name" yields the company id, widened to qint64.
        return f == QLatin1String("name") ? Value(m_rows[m_pos].second) : Value(qint64(m_rows[m_pos].first));
    }
    QString displayText(const QString& f) const override { return value(f).toString(); }

private:
    void skip()
    {
        // The master's "id" is read anew on each call, so the filter follows whichever row the
        // master is on when the detail is restarted.
        const qint64 id = m_master.value(QStringLiteral("id")).toInt();
        while (m_pos < int(m_rows.size()) && m_rows[m_pos].first != id)
            ++m_pos;
    }
    const DataSource& m_master;
    std::vector<std::pair<int, QString>> m_rows;
    int m_pos = 0;
};

} // namespace

// Runs a master band over three companies with a detail band over their contacts, with and without
// printing masters that have no details.
TEST(ReportLayout, MasterDetailPrintsEachMastersRows)
{
    const QString bands = QStringLiteral(R"(
    <TfrxDetailData Name="DetailData1" Height="20" Top="200" Width="700" DataSetName="Contacts">%2</TfrxDetailData>
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Companies" %5>%1</TfrxMasterData>
    <TfrxFooter Name="Footer1" Height="20" Top="300" Width="700">%3</TfrxFooter>
    <TfrxFooter Name="Footer2" Height="20" Top="400" Width="700">%4</TfrxFooter>)");
    // The master memo numbers its rows with [Line#]. The detail memo reads the contact name, F
    // counts the detail rows, and G prints a company name when the master's footer comes.
    const QStringList memos{Memo(QStringLiteral("M"), 0, 0, 300, 20, QStringLiteral("<[Line#]. [Companies.\"name\"]>")),
                            Memo(QStringLiteral("D"), 20, 0, 300, 20, QStringLiteral("- [<Contacts.\"name\">]")),
                            Memo(QStringLiteral("F"), 0, 0, 300, 20, QStringLiteral("[COUNT(DetailData1)] contacts")),
                            Memo(QStringLiteral("G"), 0, 0, 300, 20, QStringLiteral("Last: [Companies.\"name\"]"))};
    // The footer right below the detail is the detail's, the next one the
    // master's. A company without contacts is left out, as the designer's
    // engine does, unless the master band asks to print it.
    const QStringList withoutEmpty{QStringLiteral("<1. Company 1>"), QStringLiteral("- Anna"), QStringLiteral("- Adam"),
                                   QStringLiteral("2 contacts"), QStringLiteral("<2. Company 3>"), QStringLiteral("- Cyril"),
                                   QStringLiteral("- Cecil"), QStringLiteral("2 contacts"), QStringLiteral("Last: Company 3")};
    // Built from the first list: the entry at index 4 becomes "<3. Company 3>", then "<2. Company
    // 2>" is inserted before it. Printing Company 2 shifts Company 3's [Line#] from 2 to 3. No
    // contacts footer follows Company 2.
    QStringList withEmpty = withoutEmpty;
    withEmpty[4] = QStringLiteral("<3. Company 3>");
    withEmpty.insert(4, QStringLiteral("<2. Company 2>"));
    struct Case {
        const char* attr;
        QStringList expected;
    };
    // The fifth placeholder adds either nothing or PrintIfDetailEmpty to the master band's
    // attributes.
    for (const Case& c : {Case{"", withoutEmpty}, Case{R"(PrintIfDetailEmpty="True")", withEmpty}}) {
        SCOPED_TRACE(c.attr);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands.arg(memos[0], memos[1], memos[2], memos[3], QString::fromLatin1(c.attr)))));
        TableDataSource companies = Companies(3);
        // The contacts of companies 1 and 3 are interleaved and company 2 has none, so each detail
        // run depends on Contacts filtering by the master's id.
        Contacts contacts(companies, {{3, QStringLiteral("Cyril")}, {1, QStringLiteral("Anna")},
                                      {3, QStringLiteral("Cecil")}, {1, QStringLiteral("Adam")}});
        r.addDataSource(&companies);
        r.addDataSource(&contacts);
        ASSERT_TRUE(r.prepare());
        EXPECT_EQ(Texts(r.prepared().pages[0]), c.expected);
    }
}

TEST(ReportLayout, WordWrapStretchesOnlyStretchedBands)
{
    // Sixty words of "word" make about 300 characters, far more than one line of a 150 px memo.
    const QString longText = QStringLiteral("word ").repeated(60).trimmed();
    // RowCount="2" without a data set prints the band twice, giving two rows to compare.
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" RowCount="2" Stretched="%1">
      %2
    </TfrxMasterData>)");
    for (const bool stretched : {true, false}) {
        SCOPED_TRACE(stretched);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands.arg(stretched ? QStringLiteral("True") : QStringLiteral("False"))
                                            .arg(Memo(QStringLiteral("W"), 0, 0, 150, 20, longText,
                                                      QStringLiteral(R"(StretchMode="smActualHeight")"))))));
        ASSERT_TRUE(r.prepare());
        const auto& items = r.prepared().pages[0].items;
        ASSERT_EQ(items.size(), 2);
        // The distance between the two rows' tops shows how tall the first printed band turned
        // out.
        const double step = items[1].rect.top() - items[0].rect.top();
        if (stretched) {
            // With Stretched="True" the memo grows to fit its wrapped lines (smActualHeight), and
            // the band grows with it. The next row starts right under it.
            EXPECT_GT(items[0].rect.height(), 60); // several lines
            EXPECT_DOUBLE_EQ(step, items[0].rect.height());
        } else {
            // Without stretching the memo keeps its 20 px and the rows stay 20 px apart, while
            // word wrap stays on.
            EXPECT_DOUBLE_EQ(items[0].rect.height(), 20);
            EXPECT_DOUBLE_EQ(step, 20);
        }
        EXPECT_TRUE(items[0].wordWrap);
    }
}

TEST(ReportLayout, StartNewPageAndPageHeaderNotOnFirstPage)
{
    const QString bands = QStringLiteral(R"(
    <TfrxPageHeader Name="PH" Height="20" Top="10" Width="700" PrintOnFirstPage="False">%1</TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Companies" StartNewPage="True">%2</TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("H"), 0, 0, 300, 20, QStringLiteral("Header [Page#]")),
                                   Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    TableDataSource companies = Companies(3);
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    // StartNewPage puts each of the three companies on its own page.
    ASSERT_EQ(r.pageCount(), 3);
    // PrintOnFirstPage="False" leaves page 1 without the header.
    EXPECT_EQ(Texts(r.prepared().pages[0]), QStringList{QStringLiteral("Company 1")});
    // From page 2 on the header prints, and [Page#] gives that page's number.
    EXPECT_EQ(Texts(r.prepared().pages[2]), (QStringList{QStringLiteral("Header 3"), QStringLiteral("Company 3")}));
}

TEST(ReportLayout, ExpressionsVariablesAndUnknownParts)
{
    struct Case {
        const char* text;
        const char* expected;
    };
    // Each case fills one memo over a single company. Unknown names, unknown functions and broken
    // brackets print as empty text, while text outside the brackets stays. "no [bracket" has no
    // closing bracket and so prints as it is.
    const Case cases[] = {
        {"[Heading]", "Companies"},
        {"[Title] / [Nobody]", "It's / "},
        {"[IIF(<Companies.\"amount\"> > 15, 'big', 'small')]", "small"},
        {"[IIF(Companies.\"id\" = 1, 'first', 'other')]", "first"},
        {"['a' + 'b' + <Companies.\"name\">]", "abCompany 1"},
        {"[ImagePath + 'logo.png']", "/tmp/cache/logo.png"},
        {"[1 + 2 * 3] [(1 + 2) * 3] [7 div 2] [7 mod 2] [-4 + 1]", "7 9 3 1 -3"},
        {"[MyScriptFunction(<Companies.\"name\">)]x[Companies.\"id\"]", "x1"},
        {"Broken [<Companies.\"name\"] end", "Broken  end"},
        {"no [bracket", "no [bracket"},
        {"[Companies.\"created\"]", "2.1.2024"},
        {"[Companies.\"missing\"]|[Nowhere.\"x\"]", "|"},
        // Data source names with blanks, bare and inside expressions.
        {"[SQL Master.\"name\"]/[<SQL Master.\"id\">]/[IIF(1 = 1 and SQL Master.\"id\" = 1, 'y', 'n')]", "Company 1/1/y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString bands = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Companies">%1</TfrxMasterData>)")
                                  .arg(Memo(QStringLiteral("M"), 0, 0, 700, 20, QString::fromUtf8(c.text)));
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        TableDataSource companies = Companies(1);
        // A second source whose name contains a blank, to check that such names are read both bare
        // and inside expressions.
        TableDataSource master = Companies(1, QStringLiteral("SQL Master"));
        r.addDataSource(&companies);
        r.addDataSource(&master);
        // Variable values are expressions, not plain text. The literal 'It''s' uses a doubled
        // quote and yields It's. ImagePath ends in a slash, so "+ 'logo.png'" builds a full path.
        r.setVariable(QStringLiteral("Title"), QStringLiteral("'It''s'"));
        r.setVariable(QStringLiteral("ImagePath"), QStringLiteral("'/tmp/cache/'"));
        ASSERT_TRUE(r.prepare());
        const QStringList t = Texts(r.prepared().pages[0]);
        // value(0) returns an empty string when the page holds no text, so an empty result still
        // compares instead of failing on an index.
        EXPECT_EQ(t.value(0), QString::fromUtf8(c.expected));
    }
}

// Puts objects that cannot be drawn next to a memo and checks that the memo still prints while
// each unsupported kind is reported once.
TEST(ReportLayout, UnsupportedObjectsAreSkippedWithOneLinePerKind)
{
    // OLE objects and maps have nothing to draw them with here; a chart
    // whose data cannot be read is an empty frame, told once for all rows.
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" RowCount="3" OnBeforePrint="MasterData1OnBeforePrint">
      <TfrxOLEView Name="Ole1" Left="0" Top="0" Width="100" Height="100"/>
      <TfrxOLEView Name="Ole2" Left="0" Top="0" Width="100" Height="100"/>
      <TfrxMapView Name="Map1" Left="0" Top="0" Width="100" Height="20"/>
      <TfrxChartView Name="Chart1" Left="400" Top="0" Width="100" Height="100" Chart="5450463000"/>
      %1
    </TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("M"), 0, 0, 300, 20, QStringLiteral("kept"),
                                        QStringLiteral(R"(OnBeforePrint="M1OnBeforePrint")")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    ASSERT_TRUE(r.prepare());
    // RowCount="3" without a data set prints the band three times. The unsupported objects in it
    // do not stop the memo from printing each time.
    EXPECT_EQ(Texts(r.prepared().pages[0]).filter(QStringLiteral("kept")).size(), 3);
    int frames = 0;
    // An unreadable chart is expected as an empty text item framed on all sides. Its left edge
    // lies past 400 px because the chart's Left of 400 is shifted by the page margin.
    for (const Primitive& p : r.prepared().pages[0].items)
        frames += p.kind == Primitive::Kind::Text && p.text.isEmpty() && p.frameLines == FrameAll && p.rect.left() > 400;
    EXPECT_EQ(frames, 3);
    const QStringList w = r.warnings();
    // The two OLE views share one warning line. The chart's warning is found by "Graf Chart1", and
    // it is given once although three rows print the chart.
    for (const char* kind : {"TfrxOLEView", "TfrxMapView", "Graf Chart1"})
        EXPECT_EQ(w.filter(QString::fromLatin1(kind)).size(), 1) << kind << " in " << w.join(QLatin1Char('\n')).toStdString();
}

TEST(ReportLayout, BadTemplatesAreErrorsAndKeepNothing)
{
    // The cases are empty bytes, a band element that is never closed, an XML document without a
    // report, and a report with no page.
    const char* bad[] = {
        "",
        "<TfrxReport><TfrxReportPage Name=\"P\"><TfrxMasterData Name=\"M\" Height=\"20\"></TfrxReport>",
        "<?xml version=\"1.0\"?><html><body/></html>",
        "<TfrxReport/>",
    };
    for (const char* xml : bad) {
        SCOPED_TRACE(xml);
        Report r;
        const Status s = r.loadFromBytes(QByteArray(xml));
        EXPECT_FALSE(s);
        EXPECT_FALSE(s.error.isEmpty());
        // A failed load leaves no template behind, so the following prepare fails and no pages
        // exist.
        EXPECT_FALSE(r.hasTemplate());
        EXPECT_FALSE(r.prepare());
        EXPECT_EQ(r.pageCount(), 0);
    }
    Report r;
    const Status s = r.loadFromFile(QStringLiteral("/nonexistent/dir/company_list.fr3"));
    EXPECT_FALSE(s);
    // The error names the file that could not be read.
    EXPECT_TRUE(s.error.contains(QLatin1String("company_list"))) << s.error.toStdString();
}

TEST(ReportFormats, NumbersDatesAndBooleans)
{
    const QLocale c = QLocale::c();
    const QLocale sk(QLocale::Slovak, QLocale::Slovakia);
    struct Case {
        DisplayFormat::Kind kind;
        const char* format;
        Value value;
        QLocale locale;
        QString expected;
    };
    // Each case pairs a display format kind and format string with a value and a locale. Numeric
    // formats follow the printf-like %w.pn/%f/%d style, date formats the dd/mm/yyyy/hh/nn style. A
    // Boolean format lists the false and true texts separated by a comma.
    const Case cases[] = {
        {DisplayFormat::Kind::Numeric, "%2.2n", Value(1234567.891), c, QStringLiteral("1,234,567.89")},
        {DisplayFormat::Kind::Numeric, "%2.2n", Value(1234.5), sk, QStringLiteral("1") + sk.groupSeparator() + QStringLiteral("234,50")},
        {DisplayFormat::Kind::Numeric, "%2.2f", Value(-0.001), c, QStringLiteral("0.00")},
        {DisplayFormat::Kind::Numeric, "%2.0f", Value(2.5), c, QStringLiteral(" 3")},
        {DisplayFormat::Kind::Numeric, "%d ks", Value(qint64(42)), c, QStringLiteral("42 ks")},
        {DisplayFormat::Kind::Numeric, "%2.2n", Value(QStringLiteral("12,5")), c, QStringLiteral("12.50")},
        {DisplayFormat::Kind::Numeric, "%2.2n", Value(QStringLiteral("n/a")), c, QStringLiteral("n/a")},
        {DisplayFormat::Kind::Numeric, "%2.2n", Value(), c, QString()},
        {DisplayFormat::Kind::DateTime, "dd.mm.yyyy", Value(QDate(2024, 3, 5)), c, QStringLiteral("05.03.2024")},
        {DisplayFormat::Kind::DateTime, "d.m.yy hh:nn", Value(QDateTime(QDate(2024, 3, 5), QTime(7, 8))), c, QStringLiteral("5.3.24 07:08")},
        {DisplayFormat::Kind::DateTime, "hh:mm", Value(QDateTime(QDate(2024, 3, 5), QTime(7, 8))), c, QStringLiteral("07:08")},
        {DisplayFormat::Kind::DateTime, "yyyy-mm-dd", Value(QStringLiteral("2024-12-31")), c, QStringLiteral("2024-12-31")},
        {DisplayFormat::Kind::DateTime, "dd.mm.yyyy", Value(QStringLiteral("")), c, QString()},
        {DisplayFormat::Kind::Boolean, "Nie,Áno", Value(true), c, QStringLiteral("Áno")},
        {DisplayFormat::Kind::Text, "", Value(2.5), c, QStringLiteral("2.5")},
        {DisplayFormat::Kind::Text, "", Value(2.5), sk, QStringLiteral("2,5")},
        {DisplayFormat::Kind::Text, "", Value(qint64(1234)), sk, QStringLiteral("1234")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        DisplayFormat f;
        f.kind = k.kind;
        f.format = QString::fromUtf8(k.format);
        EXPECT_EQ(applyFormat(f, k.value, k.locale), k.expected);
    }
    // The third member is a decimal separator of the format's own. It replaces the C locale's
    // point, so 3.14159 prints as 3,14.
    DisplayFormat f{DisplayFormat::Kind::Numeric, QStringLiteral("%2.2f"), QStringLiteral(",")};
    EXPECT_EQ(applyFormat(f, Value(3.14159), c), QStringLiteral("3,14"));
}

namespace {

// A one-colour logo.png in the folder.
bool SaveLogo(const QTemporaryDir& dir, QSize size, Qt::GlobalColor colour)
{
    // Returns the result of save, so callers can assert that the picture exists before the report
    // looks for it.
    QImage logo(size, QImage::Format_RGB32);
    logo.fill(colour);
    return logo.save(dir.filePath(QStringLiteral("logo.png")));
}

} // namespace

// Loads pictures through FileLink expressions and through a data field, and checks which of them
// end up as images on the page.
TEST(ReportLayout, PicturesFromAFileExpressionAndFromADataField)
{
    QTemporaryDir dir;
    ASSERT_TRUE(SaveLogo(dir, QSize(40, 20), Qt::red));
    const QString bands = QStringLiteral(R"(
    <TfrxReportTitle Name="T" Height="40" Top="10" Width="700">
      <TfrxPictureView Name="P1" Left="0" Top="0" Width="80" Height="40" FileLink="[ImagePath] + 'logo.png'"/>
      <TfrxPictureView Name="P2" Left="100" Top="0" Width="80" Height="40" FileLink="[ImagePath]logo.png"/>
      <TfrxPictureView Name="P3" Left="200" Top="0" Width="80" Height="40" FileLink="[ImagePath] + 'missing.png'"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="40" Top="100" Width="700" DataSetName="Files">
      <TfrxPictureView Name="P4" Left="0" Top="0" Width="40" Height="40" DataSet="Files" DataField="path"/>
    </TfrxMasterData>)");
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    // ImagePath is a quoted literal ending in the folder path and a slash. Both "[ImagePath] +
    // 'logo.png'" and "[ImagePath]logo.png" then name the saved logo.
    r.setVariable(QStringLiteral("ImagePath"), QStringLiteral("'%1/'").arg(dir.path()));
    TableDataSource files(QStringLiteral("Files"), {QStringLiteral("path")});
    files.addRow({Value(dir.filePath(QStringLiteral("logo.png")))});
    // The second row's path is empty, so that row's picture draws nothing.
    files.addRow({Value(QString())});
    r.addDataSource(&files);
    ASSERT_TRUE(r.prepare());
    std::vector<const Primitive*> images;
    for (const Primitive& p : r.prepared().pages[0].items)
        if (p.kind == Primitive::Kind::Image)
            images.push_back(&p);
    // The missing file and the empty field draw nothing.
    ASSERT_EQ(images.size(), 3u);
    for (const Primitive* p : images) {
        // Each image keeps the file's own 40×20 pixels, not the 80×40 or 40×40 frame, and its
        // pixels come from the red logo.
        EXPECT_EQ(p->image.size(), QSize(40, 20));
        EXPECT_EQ(QColor(p->image.pixel(5, 5)), QColor(Qt::red));
    }
    // The missing file is reported once, by name.
    EXPECT_EQ(r.warnings().filter(QStringLiteral("missing.png")).size(), 1);
}

TEST(ReportLayout, APlainFileLinkIsAFileBesideTheTemplate)
{
    // Real templates name their logo as "logo.png"; read as an expression it
    // was an unknown function and the logo was missing.
    QTemporaryDir dir;
    ASSERT_TRUE(SaveLogo(dir, QSize(8, 4), Qt::blue));
    const QString bands = QStringLiteral(R"(
    <TfrxReportTitle Name="T" Height="40" Top="10" Width="700">
      <TfrxPictureView Name="P1" Left="0" Top="0" Width="80" Height="40" FileLink="logo.png"/>
      <TfrxPictureView Name="P2" Left="100" Top="0" Width="80" Height="40" FileLink=" logo.png "/>
    </TfrxReportTitle>
    <TfrxMasterData Name="MasterData1" Height="40" Top="100" Width="700" DataSetName="Files">
      <TfrxPictureView Name="P3" Left="0" Top="0" Width="40" Height="40" FileLink="[&lt;Files.&quot;name&quot;&gt;]"/>
    </TfrxMasterData>)");
    // The template is written into the same temporary folder, so the bare "logo.png" links resolve
    // next to it.
    const QString file = dir.filePath(QStringLiteral("list.fr3"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Fr3(bands));
    }
    Report r;
    ASSERT_TRUE(r.loadFromFile(file));
    TableDataSource files(QStringLiteral("Files"), {QStringLiteral("name")});
    files.addRow({Value(QStringLiteral("logo.png"))});
    r.addDataSource(&files);
    ASSERT_TRUE(r.prepare());
    int images = 0;
    for (const Primitive& p : r.prepared().pages[0].items)
        if (p.kind == Primitive::Kind::Image) {
            ++images;
            EXPECT_EQ(QColor(p.image.pixel(1, 1)), QColor(Qt::blue));
        }
    // Three images come from three sources: the bare name, the name with surrounding blanks
    // trimmed, and the bracketed data field that yields "logo.png".
    EXPECT_EQ(images, 3);
    // None of the three links gives a warning.
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
}

TEST(ReportLayout, APictureIsReadFromARegularFileOnly)
{
    // A link naming a named pipe held the preparation for good (and the
    // program with it); a folder or a pipe is no picture.
    QTemporaryDir dir;
    ASSERT_TRUE(SaveLogo(dir, QSize(8, 4), Qt::blue));
    // Creates pipe.png in the folder as a named pipe. Made() must confirm it exists before the
    // template refers to it.
    const borvik::test::TNamedPipe pipe(dir.filePath(QStringLiteral("pipe.png")));
    ASSERT_TRUE(pipe.Made());
    // A folder named like a picture, to check that directories are refused too.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    const QString bands = QStringLiteral(R"(
    <TfrxReportTitle Name="T" Height="40" Top="10" Width="700">
      <TfrxPictureView Name="P1" Left="0" Top="0" Width="80" Height="40" FileLink="pipe.png"/>
      <TfrxPictureView Name="P2" Left="100" Top="0" Width="80" Height="40" FileLink="folder.png"/>
      <TfrxPictureView Name="P3" Left="200" Top="0" Width="80" Height="40" FileLink="logo.png"/>
    </TfrxReportTitle>)");
    const QString file = dir.filePath(QStringLiteral("list.fr3"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Fr3(bands));
    }
    Report r;
    ASSERT_TRUE(r.loadFromFile(file));
    // Preparing must return at all, with the pipe named by P1. Released() is expected to stay
    // false afterwards.
    ASSERT_TRUE(r.prepare());
    EXPECT_FALSE(pipe.Released());
    int images = 0;
    for (const Primitive& p : r.prepared().pages[0].items)
        images += p.kind == Primitive::Kind::Image;
    // Only the real logo.png becomes an image. The pipe and the folder each get one warning naming
    // them.
    EXPECT_EQ(images, 1);
    EXPECT_EQ(r.warnings().filter(QStringLiteral("pipe.png")).size(), 1) << r.warnings().join(u'\n').toStdString();
    EXPECT_EQ(r.warnings().filter(QStringLiteral("folder.png")).size(), 1);
}

TEST(ReportLayout, DamagedTemplatesNeverCrash)
{
    // Every cut of a real-looking template, and hostile expressions: each
    // either loads and prepares or is refused with a reason.
    const QByteArray full = Fr3(CompanyListBands());
    TableDataSource companies = Companies(30);
    for (int cut = 0; cut < full.size(); cut += 7) {
        Report r;
        const Status s = r.loadFromBytes(full.left(cut));
        // A refusal must carry a reason in the error text.
        if (!s) {
            EXPECT_FALSE(s.error.isEmpty());
            continue;
        }
        r.addDataSource(&companies);
        EXPECT_TRUE(r.prepare());
    }
    // An expression nested 5000 brackets deep, to check deep nesting is survived.
    const QString deep = QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')'));
    // Unbalanced calls, empty operands, lone quotes, nested brackets and a self-referring
    // variable. Each is wrapped in "a" and "b" in the memo text.
    for (const QString& text : {QStringLiteral("[") + deep + QStringLiteral("]"), QStringLiteral("[IIF(]"),
                                QStringLiteral("[SUM()]"), QStringLiteral("[<>]"), QStringLiteral("[''''']"),
                                QStringLiteral("[Loop]"), QStringLiteral("[[[[]]]]")}) {
        SCOPED_TRACE(text.left(40).toStdString());
        const QString bands = QStringLiteral(R"(<TfrxReportTitle Name="T" Height="20" Top="0" Width="700">%1</TfrxReportTitle>)")
                                  .arg(Memo(QStringLiteral("M"), 0, 0, 300, 20, QStringLiteral("a") + text + QStringLiteral("b")));
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
        // Loop refers to itself, so evaluating it never reaches a plain value.
        r.setVariable(QStringLiteral("Loop"), QStringLiteral("Loop + 'x'"));
        ASSERT_TRUE(r.prepare());
        // Whatever the expression does, the memo still prints its literal leading "a".
        EXPECT_TRUE(Texts(r.prepared().pages[0]).value(0).startsWith(QLatin1Char('a')));
    }
}

TEST(ReportLayout, PageFooterTotalsCountTheRowsOfTheirPage)
{
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="MasterData1" Height="100" Top="100" Width="700" DataSetName="Companies">%1</TfrxMasterData>
    <TfrxPageFooter Name="PF" Height="20" Top="300" Width="700">%2</TfrxPageFooter>)")
                              .arg(Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("[Companies.\"id\"]")),
                                   Memo(QStringLiteral("F"), 0, 0, 300, 20,
                                        QStringLiteral("[COUNT(MasterData1)] rows, ids [SUM(<Companies.\"id\">, MasterData1)]")));
    Report r;
    // 60 mm high paper, 10 mm margins: 151 px for rows above the footer.
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands, QStringLiteral(R"(PaperWidth="210" PaperHeight="60" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10")"))));
    TableDataSource companies = Companies(3);
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    // Rows are 100 px high and 151 px are free above the footer, so two rows (200 px) never fit.
    // Each company takes its own page.
    ASSERT_EQ(r.pageCount(), 3);
    // COUNT and SUM in the page footer restart with each page. Page i shows one row and the id i.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Texts(r.prepared().pages[i]), (QStringList{QString::number(i + 1), QStringLiteral("1 rows, ids %1").arg(i + 1)}));
}

namespace {
// A faulty data source that never reaches its end.
class Endless : public DataSource {
public:
    // Its position never moves, eof is always false and every field reads "again".
    QString name() const override { return QStringLiteral("Companies"); }
    QStringList fieldNames() const override { return {QStringLiteral("name")}; }
    void first() override {}
    void next() override {}
    bool eof() const override { return false; }
    Value value(const QString&) const override { return Value(QStringLiteral("again")); }
    QString displayText(const QString&) const override { return QStringLiteral("again"); }
};
} // namespace

TEST(ReportLayout, ASourceThatNeverEndsStopsWithAnError)
{
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="500" Top="100" Width="700" DataSetName="Companies">%1</TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    Endless endless;
    r.addDataSource(&endless);
    // The run must stop with an error whose text names 20000 instead of looping.
    const Status s = r.prepare();
    EXPECT_FALSE(s);
    EXPECT_TRUE(s.error.contains(QLatin1String("20000"))) << s.error.toStdString();
    EXPECT_EQ(r.pageCount(), 0); // no half report
}

TEST(ReportLayout, HeadersRepeatOnNewPagesWhenAsked)
{
    const QString bands = QStringLiteral(R"(
    <TfrxColumnHeader Name="CH" Height="20" Top="20" Width="700">%1</TfrxColumnHeader>
    <TfrxHeader Name="H" Height="20" Top="60" Width="700" ReprintOnNewPage="%4">%2</TfrxHeader>
    <TfrxMasterData Name="MasterData1" Height="50" Top="100" Width="700" DataSetName="Companies">%3</TfrxMasterData>)");
    // ReprintOnNewPage decides whether the header repeats on the second page. The column header
    // prints on every page either way.
    for (const bool reprint : {true, false}) {
        SCOPED_TRACE(reprint);
        Report r;
        const QString filled = bands.arg(Memo(QStringLiteral("C"), 0, 0, 300, 20, QStringLiteral("Columns")),
                                         Memo(QStringLiteral("H"), 0, 0, 300, 20, QStringLiteral("Header")),
                                         Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("[Companies.\"id\"]")),
                                         reprint ? QStringLiteral("True") : QStringLiteral("False"));
        const QString paper = QStringLiteral(R"(PaperWidth="210" PaperHeight="60" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10")");
        ASSERT_TRUE(r.loadFromBytes(Fr3(filled, paper)));
        TableDataSource companies = Companies(4);
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        // 151 px per page: column header, header (when repeated) and two rows.
        ASSERT_EQ(r.pageCount(), 2);
        // Worked: 20 + 20 + 50 + 50 = 140 px fits in 151, while a third row would need 190. On
        // page 2, without the header, the column header and two rows use 120 px.
        EXPECT_EQ(Texts(r.prepared().pages[0]),
                  (QStringList{QStringLiteral("Columns"), QStringLiteral("Header"), QStringLiteral("1"), QStringLiteral("2")}));
        QStringList second{QStringLiteral("Columns")};
        if (reprint)
            second << QStringLiteral("Header");
        second << QStringLiteral("3") << QStringLiteral("4");
        EXPECT_EQ(Texts(r.prepared().pages[1]), second);
    }
}

namespace {

// A template of tests/fixtures/hostile prepared over the companies: the
// texts of its one page (none when it has another count).
QStringList OnePageOfHostile(Report& r, TableDataSource& companies, const char* name)
{
    // Uses EXPECT rather than ASSERT because gtest ASSERT needs a void function. When the page
    // count differs it returns an empty list, so the caller's checks fail instead of reading a
    // missing page.
    EXPECT_TRUE(r.loadFromFile(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/") + QLatin1String(name)));
    r.addDataSource(&companies);
    EXPECT_TRUE(r.prepare());
    EXPECT_EQ(r.pageCount(), 1);
    return r.pageCount() == 1 ? Texts(r.prepared().pages[0]) : QStringList();
}

} // namespace

TEST(ReportLayout, ACrossTabWithoutCellFieldsCountsTheRows)
{
    TableDataSource companies = Companies(4);
    Report r;
    // Four companies in two cities, one row each: the grand total counts four.
    const QStringList texts = OnePageOfHostile(r, companies, "crosstab-no-cell-fields.fr3");
    EXPECT_TRUE(texts.contains(QStringLiteral("Company 1"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("4"))) << texts.join(u'|').toStdString();
}

TEST(ReportLayout, ANumberFormatPrintsAtMostAsWideAsANumberNeeds)
{
    // A width of two billion in a memo's format took 3.8 GB and then the
    // drawing; the page now prints the number in the bounded width.
    TableDataSource companies = Companies(1);
    Report r;
    const QStringList texts = OnePageOfHostile(r, companies, "memo-format-width.fr3");
    ASSERT_EQ(texts.size(), 1);
    // The printed number takes exactly NumberFormatChars characters and, trimmed, is the 1.
    EXPECT_EQ(texts[0].size(), borvik::limits::NumberFormatChars);
    EXPECT_EQ(texts[0].trimmed(), QStringLiteral("1"));
    // Drawing the page onto an image must complete with that text.
    QImage image(r.prepared().pages[0].size.toSize(), QImage::Format_RGB32);
    QPainter painter(&image);
    renderPage(painter, r.prepared().pages[0]);

    // Width and precision alike, in the memo's text and in its display
    // format; digits past any int read as the bound too.
    const QLocale c = QLocale::c();
    // Each case gives a format, a value, the expected length and the expected start and end. A
    // huge width pads to 400 characters. A left-justified width pads on the right before the "|".
    // Precision on %d zero-fills the digits after the sign. Precision on %f stops at 20 characters
    // for 0.25. %12.3d gives three digits in twelve places. %d of ±1e300 prints all 301 digits of
    // the double's exact value, with the sign adding one more.
    const struct {
        const char* format;
        double value;
        int length;
        const char* starts;
        const char* ends;
    } cases[] = {
        {"%1000000000.2f", 1.5, 400, " ", " 1.50"},
        {"%99999999999999999999d", 7, 400, " ", " 7"},
        {"%-2000000000d|", 7, 401, "7 ", " |"},
        {"%.2000000000d", -7, 401, "-000", "0007"},
        {"%.2000000000f", 0.25, 20, "0.25000", "000"},
        {"%12.3d", 5, 12, "         005", "005"},
        {"%d", 1e300, 301, "1000000000000000052504", "0"},
        {"%d", -1e300, 302, "-1000000000000000052504", "0"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.format);
        const QString text = formatNumber(QString::fromLatin1(k.format), k.value, c);
        EXPECT_EQ(text.size(), k.length);
        EXPECT_TRUE(text.startsWith(QLatin1String(k.starts)) && text.endsWith(QLatin1String(k.ends))) << text.toStdString();
        const DisplayFormat display{DisplayFormat::Kind::Numeric, QString::fromLatin1(k.format), {}, {}};
        // A Numeric display format with the same string must give exactly what formatNumber gives.
        EXPECT_EQ(applyFormat(display, Value(k.value), c), text);
    }
    const QString e = formatNumber(QStringLiteral("%.2000000000e"), 1.0, c);
    // Worked: "1." plus the bounded count of digits plus the four characters of "e+00".
    EXPECT_EQ(e.size(), 2 + borvik::limits::NumberFormatChars + 4) << e.toStdString();
    EXPECT_TRUE(e.startsWith(QStringLiteral("1.000")));
}

TEST(ReportLayout, BandsThatFillNoPageStopAtTheBandLimit)
{
    // A band of no height (or less) never fills a page: printed two billion
    // times, it made no new page and took all memory. (Empty here, to keep
    // the test small: the bands count, whatever they hold.)
    const QString rows = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="%1" Top="100" Width="700" RowCount="2000000000"/>)");
    // A zero, a negative and a tiny positive height, the last written with a decimal comma. All
    // three let two billion rows pile up without filling a page.
    for (const char* height : {"0", "-5", "0,00001"}) {
        SCOPED_TRACE(height);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(rows.arg(QLatin1String(height)))));
        const Status s = r.prepare();
        EXPECT_FALSE(s);
        // The run stops with an error naming 1000000 and keeps no pages.
        EXPECT_TRUE(s.error.contains(QLatin1String("1000000"))) << s.error.toStdString();
        EXPECT_EQ(r.pageCount(), 0);
    }
    // The same band shown from the script, again and again.
    const QString script = QStringLiteral(R"(
procedure TitleOnBeforePrint(Sender: TfrxComponent);
var i: Integer;
begin
  for i := 1 to 3000000 do
    Engine.ShowBand(Flat);
end;

begin
end.)");
    // The title's handler shows the zero-height child band three million times, so the same limit
    // must stop bands shown from a script.
    const QString bands = QStringLiteral(R"(
    <TfrxReportTitle Name="Title" Height="20" Top="0" Width="700" OnBeforePrint="TitleOnBeforePrint"/>
    <TfrxChild Name="Flat" Height="0" Top="40" Width="700"/>)");
    Report r;
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    const Status s = r.prepare();
    EXPECT_FALSE(s);
    EXPECT_TRUE(s.error.contains(QLatin1String("1000000"))) << s.error.toStdString();
    EXPECT_EQ(r.pageCount(), 0);
}

TEST(ReportLayout, TheProgressCallbackFollowsAndCancelsThePreparation)
{
    // Zero-height rows, 900000 of them, keep the run busy long enough for the callback to be asked
    // several times.
    const QString rows = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="0" Top="100" Width="700" RowCount="900000">%1</TfrxMasterData>)")
                             .arg(Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("[Line#]")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(rows)));
    int calls = 0;
    // The callback receives the page count so far and returns whether to go on. It returns true on
    // the first two calls and false on the third.
    r.setProgress([&calls](int pages) {
        EXPECT_GE(pages, 1);
        return ++calls < 3;
    });
    const Status s = r.prepare();
    EXPECT_FALSE(s);
    EXPECT_TRUE(r.wasInterrupted());
    // A stop by the callback counts as interrupted, not as cancelled, and leaves no pages.
    EXPECT_FALSE(r.wasCancelled());
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(r.pageCount(), 0);

    // A callback that lets it go on changes nothing.
    TableDataSource companies = Companies(3);
    // The same Report object is loaded and prepared again after the interrupted run.
    ASSERT_TRUE(r.loadFromBytes(Fr3(CompanyListBands())));
    r.addDataSource(&companies);
    r.setProgress([](int) { return true; });
    ASSERT_TRUE(r.prepare());
    EXPECT_FALSE(r.wasInterrupted());
    // An always-true callback does not change the result: three companies still fit on one page.
    EXPECT_EQ(r.pageCount(), 1);
}

TEST(ReportLayout, AHandlerThatRunsLongStillAsksTheProgressCallbackAndIsCancelledByIt)
{
    // The handler would run to the end of its instruction budget: the
    // callback is asked from inside it, and its "no" ends the handler and
    // the preparation with it.
    const QString script = QStringLiteral(R"(procedure Title1OnBeforePrint(Sender: TfrxComponent);
var I: Integer;
begin
  I := 0;
  while True do I := I + 1;
end;

begin
end.)");
    const QString bands = Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 20, 40,
                               Memo(QStringLiteral("T"), 0, 0, 300, 20, QStringLiteral("Title")),
                               QStringLiteral(R"(OnBeforePrint="Title1OnBeforePrint")"));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    int calls = 0;
    int inHandler = 0;
    // currentScriptRun() is non-null while a script handler runs. It shows whether the callback
    // was asked from inside the endless loop.
    r.setProgress([&](int) {
        if (borvik::script::currentScriptRun())
            ++inHandler;
        // The fourth call returns false, which stops the handler and then the preparation.
        return ++calls < 4;
    });
    const Status s = r.prepare();
    EXPECT_FALSE(s);
    EXPECT_TRUE(r.wasInterrupted());
    EXPECT_EQ(calls, 4);
    // All four calls came from inside the handler, since the title's handler never returns on its
    // own.
    EXPECT_EQ(inHandler, 4);
    EXPECT_EQ(r.pageCount(), 0);
    const QString messages = ScriptMessages(r);
    // The stop is reported as "Script stopped", with no mention of the instruction budget.
    EXPECT_TRUE(messages.contains(QStringLiteral("Script stopped"))) << messages.toStdString();
    EXPECT_FALSE(messages.contains(QStringLiteral("budget"))) << messages.toStdString();

    // Without a callback the same handler ends at its budget, and the
    // report is prepared without the script.
    r.setProgress({});
    ASSERT_TRUE(r.prepare());
    // The handler now ends at its budget, which is reported. The report still prepares its one
    // page.
    EXPECT_TRUE(ScriptMessages(r).contains(QStringLiteral("budget"))) << ScriptMessages(r).toStdString();
    EXPECT_EQ(r.pageCount(), 1);
}

TEST(ReportFormats, PicturesAndSeparatorsThatNeverClash)
{
    const QLocale c = QLocale::c();
    const QLocale sk(QLocale::Slovak, QLocale::Slovakia);
    // A no-break space, which the two comma-decimal cases below expect as the thousands separator.
    const QString nb = QStringLiteral("\u00A0");
    struct Case {
        const char* format;
        const char* decimal;
        double value;
        QLocale locale;
        QString expected;
    };
    const Case cases[] = {
        // The float-pattern kind prints the number, not its pattern.
        {"#,###,###,##0.00", "", 3581.06, c, QStringLiteral("3,581.06")},
        {"#,###,###,##0.00", "", 70370803.28, sk, QStringLiteral("70") + sk.groupSeparator() + QStringLiteral("370")
                                                      + sk.groupSeparator() + QStringLiteral("803,28")},
        {"#,##0.00 'Sk'", "", -1234.5, c, QStringLiteral("-1,234.50 Sk")},
        {"0.0#", "", 2.0, c, QStringLiteral("2.0")},
        {"#.##", "", 0.5, c, QStringLiteral(".5")},
        {"0.00;(0.00);'nula'", "", -5, c, QStringLiteral("(5.00)")},
        {"0.00;(0.00);'nula'", "", 0, c, QStringLiteral("nula")},
        {"0.00E+00", "", 12345, c, QStringLiteral("1.23E+04")},
        {"000", "", 7, c, QStringLiteral("007")},
        {"0.00E+00", "", 0, c, QStringLiteral("0.00E+00")},
        {"#,##0.00 Sk", "", std::numeric_limits<double>::infinity(), c, QStringLiteral("inf Sk")},
        // A decimal comma of the format's own with a locale grouping by
        // commas: the thousands take another separator.
        {"%2.2n", ",", 178200, c, QStringLiteral("178") + nb + QStringLiteral("200,00")},
        {"#,##0.00", ",", 178200, c, QStringLiteral("178") + nb + QStringLiteral("200,00")},
        {"%2,2f", "", 3.14159, c, QStringLiteral("3.14")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.format);
        // Builds the format from the designer's strings: the kind name, the format, the decimal
        // separator and a last empty argument.
        const DisplayFormat f = displayFormat(QStringLiteral("fkNumeric"), QString::fromUtf8(k.format),
                                              QString::fromUtf8(k.decimal), QString());
        EXPECT_EQ(applyFormat(f, Value(k.value), k.locale), k.expected);
    }
}

TEST(ReportFormats, ExpressionSuffixesAndScriptFunctionsFollowTheReportsSettings)
{
    // One page: expression suffixes, a display format and the script's
    // number and date functions, printed with the report's locale.
    const QString script = QStringLiteral("function Formatted(N: Integer): String;\nbegin\n"
                                          "  Result := Format('%d: %.2n %s %5.1f%%', [N, 1234.5, 'x', 2.26]);\nend;\n"
                                          "begin\nend.");
    // The bracket suffixes choose the format inline. #n takes a number format, #d a date format
    // (here dd/mm/yyyy) and #b the false and true texts. The script functions are called from the
    // same memo.
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Companies">%1</TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("M"), 0, 0, 700, 20,
                                        QStringLiteral("[<Companies.\"amount\"> #n%2,2f]|[<Companies.\"created\"> #ddd/mm/yyyy]|"
                                                       "[<Companies.\"id\"> = 1 #bNie,Áno]|[Companies.\"id\" #n%3.1n]|"
                                                       "[FormatFloat('#,##0.00', 11041.27)]|[FloatToStr(2.5)]|"
                                                       "[FormatDateTime('dd/mm/yyyy', EncodeDate(2024, 3, 5))]|"
                                                       "[Formatted(7)]"))
                                   + Memo(QStringLiteral("N"), 0, 30, 700, 20, QStringLiteral("[<Companies.\"amount\"> * 341]"),
                                          QStringLiteral(R"(DisplayFormat.FormatStr="#,##0.00" DisplayFormat.Kind="fkNumeric")")));
    // Runs under Slovak and under C, so every separator in the output must come from the report's
    // locale.
    for (const QLocale& locale : {QLocale(QLocale::Slovak, QLocale::Slovakia), QLocale::c()}) {
        SCOPED_TRACE(locale.name().toStdString());
        Report r;
        r.setLocale(locale);
        ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
        TableDataSource companies = Companies(1);
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        // Turns the placeholders D, G and S into the locale's decimal point, its thousands
        // separator from numberSeparators and its date separator. The expected texts contain these
        // letters nowhere else.
        const auto expected = [&](QString text) {
            return text.replace(QLatin1Char('D'), locale.decimalPoint())
                .replace(QLatin1Char('G'), numberSeparators(locale).thousand)
                .replace(QLatin1Char('S'), dateSeparator(locale));
        };
        // Worked: amount 10.5 gives 10D50, the created date gives 02S01S2024, id 1 = 1 gives Áno,
        // and %3.1n of id 1 gives 1D0. Format's %5.1f of 2.26 gives "  2D3" in five places, and %%
        // is a literal %.
        EXPECT_EQ(Texts(r.prepared().pages[0]).value(0), expected(QStringLiteral("10D50|02S01S2024|Áno|1D0|11G041D27|2D5|05S03S2024|7: 1G234D50 x   2D3%")))
            << r.warnings().join(QLatin1Char('\n')).toStdString();
        // 10.5 × 341 = 3580.5, printed with #,##0.00 as 3G580D50.
        EXPECT_EQ(Texts(r.prepared().pages[0]).value(1), expected(QStringLiteral("3G580D50")));
    }
}

TEST(ReportLayout, HighlightsColourTheRowsTheirConditionHolds)
{
    // The older single highlight in attributes and the newer elements:
    // the first whose condition holds gives font, fill or hides the memo.
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Companies">
      <TfrxMemoView Name="Old" Left="0" Top="0" Width="100" Height="20" Text="[Companies.&#34;amount&#34;]"
        Highlight.Font.Color="255" Highlight.Font.Height="-13" Highlight.Font.Name="Arial" Highlight.Font.Style="1"
        Highlight.Color="65535" Highlight.Condition="Value &#62; 20"/>
      <TfrxMemoView Name="OldFillOnly" Left="400" Top="0" Width="100" Height="20" Text="No [Companies.&#34;id&#34;]"
        Highlight.ApplyFont="False" Highlight.Font.Color="255" Highlight.Font.Height="-20" Highlight.Font.Style="1"
        Highlight.Fill.BackColor="65535" Highlight.Condition="&#60;Line&#62; mod 2 = 0"/>
      <TfrxMemoView Name="New" Left="200" Top="0" Width="100" Height="20" Text="[Companies.&#34;id&#34;]">
        <TfrxHighlight ApplyFont="False" Fill.BackColor="16711680" Condition="&#60;Companies.&#34;id&#34;&#62; = 1"/>
        <TfrxHighlight Visible="False" Condition="&#60;Companies.&#34;id&#34;&#62; = 2"/>
        <TfrxHighlight Font.Color="32768" Fill.BackColor="16711680" Condition="&#60;Companies.&#34;id&#34;&#62; &#62; 1"/>
      </TfrxMemoView>
    </TfrxMasterData>)");
    Report r;
    TableDataSource companies = Companies(3);
    ASSERT_TRUE(PrepareOver(r, bands, companies));
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    // Maps each text to the last item carrying it. The three memos never print the same text, so
    // each key stands for one memo's row.
    QMap<QString, const Primitive*> byText;
    for (const Primitive& p : r.prepared().pages[0].items)
        byText[p.text] = &p;
    // amount 10.5, 21, 31.5: red bold on yellow from 21 on.
    ASSERT_TRUE(byText.contains(QStringLiteral("10.5")) && byText.contains(QStringLiteral("21")));
    // 10.5 fails "Value > 20", so that row keeps the default black text and no fill.
    EXPECT_EQ(byText[QStringLiteral("10.5")]->textColor, QColor(Qt::black));
    EXPECT_FALSE(byText[QStringLiteral("10.5")]->fill.isValid());
    // 21 passes, so the highlight's colour 255 gives red, style 1 gives bold, and 65535 gives a
    // yellow fill.
    EXPECT_EQ(byText[QStringLiteral("21")]->textColor, QColor(255, 0, 0));
    EXPECT_EQ(byText[QStringLiteral("21")]->fontStyle, 1);
    EXPECT_EQ(byText[QStringLiteral("21")]->fill, QColor(255, 255, 0));
    // id 1 blue without the font, 2 hidden, 3 green on blue.
    ASSERT_TRUE(byText.contains(QStringLiteral("1")) && byText.contains(QStringLiteral("3")));
    // Row 2 fails the first element and matches the Visible="False" element, which hides the memo.
    // The third element is never reached for it.
    EXPECT_FALSE(byText.contains(QStringLiteral("2")));
    // Row 1 matches the first element, which has ApplyFont="False": blue fill, but the text stays
    // black.
    EXPECT_EQ(byText[QStringLiteral("1")]->fill, QColor(0, 0, 255));
    EXPECT_EQ(byText[QStringLiteral("1")]->textColor, QColor(Qt::black));
    // Row 3 skips the first two elements and matches the third, which gives green text.
    EXPECT_EQ(byText[QStringLiteral("3")]->textColor, QColor(0, 128, 0));
    // An older highlight that keeps the font: every second row only on yellow.
    ASSERT_TRUE(byText.contains(QStringLiteral("No 1")) && byText.contains(QStringLiteral("No 2")));
    EXPECT_FALSE(byText[QStringLiteral("No 1")]->fill.isValid());
    EXPECT_EQ(byText[QStringLiteral("No 2")]->fill, QColor(255, 255, 0));
    EXPECT_EQ(byText[QStringLiteral("No 2")]->textColor, byText[QStringLiteral("No 1")]->textColor);
    EXPECT_EQ(byText[QStringLiteral("No 2")]->fontStyle, byText[QStringLiteral("No 1")]->fontStyle);
    EXPECT_EQ(byText[QStringLiteral("No 2")]->fontPixels, byText[QStringLiteral("No 1")]->fontPixels);
}

TEST(ReportLayout, ObjectsOnThePageItselfPrintOnEveryPage)
{
    // A memo and a shape placed on the page outside any band stand where
    // they were put, on every page, under the bands' content.
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="MasterData1" Height="30" Top="100" Width="700" DataSetName="Companies">%1</TfrxMasterData>
    %2
    <TfrxShapeView Name="Box" Left="600" Top="0" Width="50" Height="50"/>)")
                              .arg(Memo(QStringLiteral("N"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")),
                                   Memo(QStringLiteral("Stamp"), 400, 950, 300, 20, QStringLiteral("Strana [Page#] z [TotalPages#]")));
    Report r;
    TableDataSource companies = Companies(60);
    ASSERT_TRUE(PrepareOver(r, bands, companies));
    EXPECT_TRUE(r.warnings().filter(QStringLiteral("not supported")).isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    ASSERT_GE(r.pageCount(), 2);
    // Objects placed on the page itself are offset by the 10 mm margins, like the bands.
    const double top = 10 * kPixelsPerMm, left = 10 * kPixelsPerMm;
    for (int i = 0; i < r.pageCount(); ++i) {
        SCOPED_TRACE(i);
        const QString stamp = QStringLiteral("Strana %1 z %2").arg(i + 1).arg(r.pageCount());
        const Primitive* found = nullptr;
        int boxes = 0;
        for (const Primitive& p : r.prepared().pages[i].items) {
            if (p.text == stamp)
                found = &p;
            // The shape prints as a Rect at its own place, once per page, never repeated with the
            // rows.
            boxes += p.kind == Primitive::Kind::Rect && std::abs(p.rect.left() - (left + 600)) < 0.01
                     && std::abs(p.rect.top() - top) < 0.01;
        }
        ASSERT_NE(found, nullptr);
        // The stamp stands 950 px below the top margin on every page, wherever the rows end.
        EXPECT_NEAR(found->rect.top(), top + 950, 0.01);
        EXPECT_NEAR(found->rect.left(), left + 400, 0.01);
        EXPECT_EQ(boxes, 1);
    }
}

TEST(ReportLayout, WhatTheReportDoesNotHavePrintsNothingAndIsSaid)
{
    // No zero total over a band that is not there, no silent empty field:
    // each missing name is said once, in the program's words.
    const QString bands = QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Companies">%1</TfrxMasterData>
    <TfrxReportSummary Name="S" Height="20" Top="200" Width="700">%2%3</TfrxReportSummary>
    <TfrxFooter Name="F" Height="20" Top="150" Width="700" DataSetName="Nowhere"/>)")
                              .arg(Memo(QStringLiteral("M"), 0, 0, 700, 20,
                                        QStringLiteral("<[Companies.\"nope\"]|[Nobody]|[Nowhere.\"x\"]|[Companies.\"name\"]>")),
                                   Memo(QStringLiteral("T"), 0, 0, 300, 20, QStringLiteral("[SUM(<Companies.\"amount\">, MasterDataX)]"),
                                        QStringLiteral(R"(DisplayFormat.FormatStr="%2.2n" DisplayFormat.Kind="fkNumeric")")),
                                   // Read after the last row: the source is there, the field is not.
                                   Memo(QStringLiteral("G"), 300, 0, 300, 20, QStringLiteral("[Companies.\"gone\"]")));
    Report r;
    TableDataSource companies = Companies(3);
    ASSERT_TRUE(PrepareOver(r, bands, companies));
    const QStringList t = Texts(r.prepared().pages[0]);
    // Every missing field, variable and source prints as empty text, and the existing name still
    // prints between them.
    EXPECT_EQ(t, (QStringList{QStringLiteral("<|||Company 1>"), QStringLiteral("<|||Company 2>"), QStringLiteral("<|||Company 3>")}));
    // With an empty lookup the messages come in Slovak. Each missing name appears once, although
    // the memo prints on three rows and Nowhere is named both in the memo and by the footer.
    const QStringList said = r.missingTexts({});
    EXPECT_EQ(said, (QStringList{QStringLiteral("Zostava nemá pás MasterDataX"), QStringLiteral("Zdroj údajov Companies nemá pole nope"),
                                 QStringLiteral("Zostava nemá premennú Nobody"), QStringLiteral("Zostava nemá zdroj údajov Nowhere"),
                                 QStringLiteral("Zdroj údajov Companies nemá pole gone")}))
        << said.join(QLatin1Char('\n')).toStdString();
    // Missing names are reported only through missingTexts, never as warnings.
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    // Through the program's lookup.
    EXPECT_EQ(r.missingTexts([](const QString& s) { return s == QStringLiteral("Zostava nemá pás %1") ? QStringLiteral("No band %1") : s; })
                  .value(0),
              QStringLiteral("No band MasterDataX"));
}
