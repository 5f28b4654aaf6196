// Values as the format defines them, read back from the PDF: a data set
// walked past its last row, the aggregates' flags, a lone carriage return
// in text a script sets, and the page's own frame.
#include "ReportTestSupport.h"

#include "report/Export.h"
#include "report/Report.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

// The non-empty lines of a PDF's text, trimmed.
QStringList Lines(const QString& pdfText)
{
    QStringList out;
    for (const QString& line : pdfText.split(QRegularExpression(QStringLiteral("[\\n\\f]")), Qt::SkipEmptyParts))
        if (!line.trimmed().isEmpty())
            out << line.simplified();
    return out;
}

QString DataBand(const QString& name, double top, const QString& source, const QString& content,
                 const QString& extra = {})
{
    return Band(QStringLiteral("TfrxMasterData"), name, top, 20, content,
                QStringLiteral(R"(DataSet="%1" DataSetName="%1" %2)").arg(source, extra));
}

} // namespace

TEST(ReportValues, ADataSetWalkedPastItsLastRowShowsThatRow)
{
    // A receipt's summary prints the fields of the rows it follows: the
    // last row's, as the format keeps it, whether or not a footer of the
    // band looked back at it first, and for a detail source too.
    const QString row = Memo(QStringLiteral("Row"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]"));
    const QString last = Memo(QStringLiteral("Last"), 0, 0, 500, 20,
                              QStringLiteral("Last: [Companies.\"name\"] [Companies.\"amount\"]"));
    const QString summary = Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 500, 20, last);
    struct Case {
        const char* what;
        QString bands;
        QString expected;
    };
    const Case cases[] = {
        {"the rows, then the summary", DataBand(QStringLiteral("MasterData1"), 100, QStringLiteral("Companies"), row) + summary,
         QStringLiteral("Last: Company 3 31.5")},
        {"a footer before the summary",
         DataBand(QStringLiteral("MasterData1"), 100, QStringLiteral("Companies"), row)
             + Band(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 200, 20,
                    Memo(QStringLiteral("F"), 0, 0, 300, 20, QStringLiteral("Footer: [Companies.\"name\"]")))
             + summary,
         QStringLiteral("Last: Company 3 31.5")},
        {"a detail source's last row",
         DataBand(QStringLiteral("MasterData1"), 100, QStringLiteral("Companies"), row)
             + Band(QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), 150, 20,
                    Memo(QStringLiteral("D"), 20, 0, 300, 20, QStringLiteral("[Lines.\"name\"]")),
                    QStringLiteral(R"(DataSet="Lines" DataSetName="Lines")"))
             + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 500, 20,
                    Memo(QStringLiteral("L"), 0, 0, 500, 20, QStringLiteral("Last line: [Lines.\"name\"] of [Companies.\"name\"]"))),
         QStringLiteral("Last line: Line 2 of Company 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TableDataSource companies = Companies(3);
        TableDataSource lines(QStringLiteral("Lines"), {QStringLiteral("name")});
        lines.addRow({Value(QStringLiteral("Line 1"))});
        lines.addRow({Value(QStringLiteral("Line 2"))});
        Report r;
        r.setLocale(QLocale::c());
        ASSERT_TRUE(r.loadFromBytes(Fr3(c.bands)));
        r.addDataSource(&companies);
        r.addDataSource(&lines);
        ASSERT_TRUE(r.prepare());
        const QStringList text = Lines(PdfText(r));
        EXPECT_TRUE(text.contains(c.expected)) << text.join(u'|').toStdString();
        EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(u'\n').toStdString();
    }
}

TEST(ReportValues, BandsNestedOverOneSourceEndTogether)
{
    // The bands below walk the rows the master walks: the master's first
    // row, the detail's first, all rows in the sub-detail, and neither the
    // detail nor the master has a row left.
    const QString bands =
        DataBand(QStringLiteral("MasterData1"), 100, QStringLiteral("Companies"),
                 Memo(QStringLiteral("M"), 0, 0, 300, 20, QStringLiteral("Master [Companies.\"name\"]")))
        + Band(QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), 150, 20,
               Memo(QStringLiteral("D"), 20, 0, 300, 20, QStringLiteral("Detail [Companies.\"name\"]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"))
        + Band(QStringLiteral("TfrxSubdetailData"), QStringLiteral("SubdetailData1"), 200, 20,
               Memo(QStringLiteral("S"), 40, 0, 300, 20, QStringLiteral("Sub [Companies.\"name\"]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"));
    TableDataSource companies = Companies(3);
    Report r;
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare()) << r.warnings().join(u'\n').toStdString();
    EXPECT_EQ(Lines(PdfText(r)), QStringList({QStringLiteral("Master Company 1"), QStringLiteral("Detail Company 1"),
                                              QStringLiteral("Sub Company 1"), QStringLiteral("Sub Company 2"),
                                              QStringLiteral("Sub Company 3")}));
}

TEST(ReportValues, TheAggregatesFlagsCountHiddenRowsAndRunOn)
{
    // Two groups (1 + 2, then 30): flag 1 counts the rows of a band that is
    // not printed, flag 2 keeps the total running from group to group.
    struct Case {
        const char* what;
        QString flags;     // ", 1"...
        QString bandAttrs; // how the data band is hidden, if it is
        QStringList expected;
    };
    const QString hidden = QStringLiteral(R"(Visible="False")");
    const QString hiddenByScript = QStringLiteral(R"(OnBeforePrint="MasterData1OnBeforePrint")");
    const Case cases[] = {
        {"no flags", QString(), QString(), {QStringLiteral("3 of 2"), QStringLiteral("30 of 1")}},
        {"running", QStringLiteral(", 2"), QString(), {QStringLiteral("3 of 2"), QStringLiteral("33 of 3")}},
        {"hidden band without flags", QString(), hidden, {QStringLiteral("0 of 0"), QStringLiteral("0 of 0")}},
        {"hidden band, flag 1", QStringLiteral(", 1"), hidden, {QStringLiteral("3 of 2"), QStringLiteral("30 of 1")}},
        {"hidden band, flags 3", QStringLiteral(", 3"), hidden, {QStringLiteral("3 of 2"), QStringLiteral("33 of 3")}},
        {"hidden by the script, no flags", QString(), hiddenByScript,
         {QStringLiteral("3 of 2"), QStringLiteral("0 of 0")}},
        {"hidden by the script, flag 1", QStringLiteral(", 1"), hiddenByScript,
         {QStringLiteral("3 of 2"), QStringLiteral("30 of 1")}},
    };
    const QString script = QStringLiteral(R"(procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  MasterData1.Visible := <Items."kind"> = 'a';
end;

begin
end.)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString total =
            QStringLiteral("[SUM(<Items.\"price\">, MasterData1%1)] of [COUNT(MasterData1%1)]").arg(c.flags);
        const QString bands =
            Band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 100, 20,
                 Memo(QStringLiteral("G"), 0, 0, 300, 20, QStringLiteral("Kind [Items.\"kind\"]")),
                 QStringLiteral(R"(Condition="Items.&#34;kind&#34;")"))
            + DataBand(QStringLiteral("MasterData1"), 200, QStringLiteral("Items"),
                       Memo(QStringLiteral("D"), 0, 0, 300, 20, QStringLiteral("Row [Items.\"price\"]")), c.bandAttrs)
            + Band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), 300, 20,
                   Memo(QStringLiteral("F"), 0, 0, 300, 20, total));
        TableDataSource items(QStringLiteral("Items"), {QStringLiteral("kind"), QStringLiteral("price")});
        items.addRow({Value(QStringLiteral("a")), Value(1.0)});
        items.addRow({Value(QStringLiteral("a")), Value(2.0)});
        items.addRow({Value(QStringLiteral("b")), Value(30.0)});
        Report r;
        r.setLocale(QLocale::c());
        ASSERT_TRUE(r.loadFromBytes(c.bandAttrs == hiddenByScript ? ScriptedFr3(script, bands) : Fr3(bands)));
        r.addDataSource(&items);
        ASSERT_TRUE(r.prepare());
        EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
        QStringList totals;
        for (const QString& line : Lines(PdfText(r)))
            if (line.contains(QLatin1String(" of ")))
                totals << line;
        EXPECT_EQ(totals, c.expected);
    }
    // A flag that is no number is an unreadable expression, said as such.
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(DataBand(QStringLiteral("MasterData1"), 100, QStringLiteral("Companies"), QString())
                                    + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("S"), 200, 20,
                                           Memo(QStringLiteral("T"), 0, 0, 300, 20,
                                                QStringLiteral("[SUM(<Companies.\"amount\">, MasterData1, 'x')]"))))));
    EXPECT_EQ(r.warnings().filter(QStringLiteral("príznakov")).size(), 1) << r.warnings().join(u'\n').toStdString();
}

TEST(ReportValues, ALoneCarriageReturnAScriptWritesBreaksTheLine)
{
    // 'alfa' #13 'beta' #13#10 'gama': three lines, whether the script sets
    // the text before the data is filled in, after it, or line by line.
    const QString script = QStringLiteral(R"(procedure Title1OnBeforePrint(Sender: TfrxComponent);
begin
  Before.Text := 'alfa' + #13 + 'beta' + #13#10 + 'gama';
  ByLines.Lines.Clear;
  ByLines.Lines.Add('alfa' + #13 + 'beta');
  ByLines.Lines.Add('gama');
end;

procedure AfterOnAfterData(Sender: TfrxComponent);
begin
  After.Text := 'alfa' + #13 + 'beta' + #13#10 + 'gama';
end;

begin
end.)");
    const QString tall = QStringLiteral("StretchMode=\"smActualHeight\"");
    const QString bands =
        Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 20, 80,
             Memo(QStringLiteral("Before"), 0, 0, 200, 20, QStringLiteral("x"), tall),
             QStringLiteral(R"(OnBeforePrint="Title1OnBeforePrint" Stretched="True")"))
        + Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("Header1"), 120, 80,
               Memo(QStringLiteral("After"), 0, 0, 200, 20, QStringLiteral("[Heading]"),
                    tall + QStringLiteral(R"( OnAfterData="AfterOnAfterData")")),
               QStringLiteral(R"(Stretched="True")"))
        + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 220, 80,
               Memo(QStringLiteral("ByLines"), 0, 0, 200, 20, QStringLiteral("y"), tall), QStringLiteral(R"(Stretched="True")"));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
    const QStringList lines = Lines(PdfText(r));
    const QStringList three{QStringLiteral("alfa"), QStringLiteral("beta"), QStringLiteral("gama")};
    EXPECT_EQ(lines, three + three + three);
}

TEST(ReportValues, ThePageDrawsItsOwnFrameOnEveryPage)
{
    // A red frame, 3 px, on the left and at the top of the page's margins
    // (10 mm: 37.8 px at 96 dpi); 60 rows fill two pages.
    const QString framed = QStringLiteral(
        R"(PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" Frame.Typ="[ftLeft,ftTop]" Frame.Color="255" Frame.Width="3")");
    const QString bands = DataBand(QStringLiteral("MasterData1"), 100, QStringLiteral("Companies"),
                                   Memo(QStringLiteral("N"), 20, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands, framed)));
    TableDataSource companies = Companies(60);
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 2);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("framed.pdf"));
    ASSERT_TRUE(exportPdf(r.prepared(), pdf));
    QString err;
    RunTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), pdf,
                                         dir.filePath(QStringLiteral("page"))},
            &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    const auto red = [](QRgb c) { return qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80; };
    const auto white = [](QRgb c) { return qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240; };
    for (const char* file : {"page-1.png", "page-2.png"}) {
        SCOPED_TRACE(file);
        const QImage page(dir.filePath(QLatin1String(file)));
        ASSERT_EQ(page.width(), 794);
        const int mid = page.height() / 2;
        EXPECT_TRUE(red(page.pixel(38, mid)));                  // left
        EXPECT_TRUE(red(page.pixel(page.width() / 2, 38)));     // top
        EXPECT_TRUE(white(page.pixel(page.width() - 38, mid))); // right: not asked for
        EXPECT_TRUE(white(page.pixel(page.width() / 2, page.height() - 38)));
        EXPECT_TRUE(white(page.pixel(30, mid))); // outside the margin
    }

    // The spreadsheet reads the same with and without the frame: it holds
    // no cell of its own.
    auto sheetOf = [&](const QByteArray& fr3, const char* name) {
        Report s;
        EXPECT_TRUE(s.loadFromBytes(fr3));
        s.addDataSource(&companies);
        EXPECT_TRUE(s.prepare());
        const QString file = dir.filePath(QLatin1String(name));
        EXPECT_TRUE(exportXlsx(s.prepared(), file));
        return RunTool(QStringLiteral("/usr/bin/python3"),
                       {QStringLiteral("-c"), QStringLiteral(R"(import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print(ws.max_row, ws.max_column, sorted(str(m) for m in ws.merged_cells.ranges))
print([[c.value for c in r] for r in ws.iter_rows()][:3]))"),
                        file});
    };
    const QString plain = sheetOf(Fr3(bands), "plain.xlsx");
    EXPECT_TRUE(plain.contains(QLatin1String("Company 1"))) << plain.toStdString();
    EXPECT_EQ(sheetOf(Fr3(bands, framed), "framed.xlsx"), plain);
}
