// Exports checked by other programs' readers: poppler for PDF, openpyxl for
// XLSX, xlrd for XLS, unrtf for RTF.
#include "ReportTestSupport.h"

#include "report/Export.h"
#include "report/Renderer.h"
#include "report/Report.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

using namespace borvik::report;
using namespace reporttest;

namespace {

// A company list over several pages: a header (the amount's on grey),
// rows with a number column (red past 1250) whose memo the footer's
// starts inside, "Page i of N" footers and a summary.
class ExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a valid temporary directory every export below would fail for a reason unrelated
        // to the exporters, so the fixture stops here instead.
        ASSERT_TRUE(dir.isValid());
        // The seven arguments fill %1 to %7 in order: H1 and H2 go in the page header, D1 to D3 in
        // the data band, S1 in the summary and F1 in the footer. F1 spans x 500 to 700, so it
        // starts inside D2's span of 400 to 550, which splits the amount's width into two sheet
        // columns.
        const QString bands = QStringLiteral(R"(
    <TfrxPageHeader Name="PageHeader1" Height="24" Top="20" Width="718">%1%2</TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="718" DataSetName="Companies">%3%4%5</TfrxMasterData>
    <TfrxReportSummary Name="Summary1" Height="24" Top="200" Width="718">%6</TfrxReportSummary>
    <TfrxPageFooter Name="PageFooter1" Height="20" Top="300" Width="718">%7</TfrxPageFooter>)")
                                  .arg(Memo(QStringLiteral("H1"), 0, 0, 300, 20, QStringLiteral("Name"),
                                            QStringLiteral(R"(Font.Style="1" Frame.Typ="8")")),
                                       Memo(QStringLiteral("H2"), 400, 0, 150, 20, QStringLiteral("Amount"),
                                            QStringLiteral(R"(Font.Style="1" Fill.BackColor="15790320")")),
                                       Memo(QStringLiteral("D1"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")),
                                       Memo(QStringLiteral("D2"), 400, 0, 150, 20, QStringLiteral("[Companies.\"amount\"]"),
                                            QStringLiteral(R"(HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2f" )"
                                                           R"(Highlight.Font.Color="255" Highlight.Condition="Value &#62; 1250")")),
                                       Memo(QStringLiteral("D3"), 560, 0, 150, 20, QStringLiteral("[Companies.\"city\"]")),
                                       Memo(QStringLiteral("S1"), 0, 0, 300, 20,
                                            QStringLiteral("Total [SUM(<Companies.\"amount\">, MasterData1)]")),
                                       Memo(QStringLiteral("F1"), 500, 0, 200, 20, QStringLiteral("Page [Page#] of [TotalPages#]")));
        // A template that fails to load ends the fixture before any test body runs, so the tests
        // never see a half-built report.
        ASSERT_TRUE(report.loadFromBytes(Fr3(bands)));
        // The C locale keeps a point as the decimal sign, so the readers can look for fixed texts
        // such as "1260.00" and "Total 76230" on any machine.
        report.setLocale(QLocale::c());
        // The report holds a pointer to the companies member. Members are destroyed in reverse
        // order, so report goes before companies and never points at a dead source.
        report.addDataSource(&companies);
        ASSERT_TRUE(report.prepare());
        // At least two pages are needed for the "Page i of N" footers, the row breaks and the
        // sheet-per-page checks to mean anything.
        ASSERT_GE(report.pageCount(), 2);
    }

    // Every exported file is named inside the temporary directory, so it is removed along with the
    // fixture.
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Runs a Python script with the exported file as sys.argv[1] and returns what it prints.
    // Anything on stderr, such as a traceback, is a non-fatal failure, and the output is still
    // returned so the following checks can report what they see.
    QString python(const QString& script, const QString& file)
    {
        QString err;
        // The script goes after "-c", so the file argument after it becomes sys.argv[1] inside the
        // script.
        const QString out = RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file}, &err);
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
        return out;
    }

    // QTemporaryDir replaces the XXXXXX with a unique suffix and deletes the directory and its
    // contents when the fixture is destroyed.
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/reportexport-XXXXXX")};
    // 120 companies are enough for several pages. The expected figures fit an amount of 10.5 per
    // company number: 10.5 × 120 = 1260 is the only amount past 1250, and 10.5 × (1 + … + 120) =
    // 10.5 × 7260 = 76230.
    TableDataSource companies = Companies(120);
    Report report;
};

} // namespace

// The same options are exported twice, once as plain PDF and once as PDF/A, and each file is read
// back with poppler's pdfinfo and pdftotext.
TEST_F(ExportTest, PdfHoldsEveryPageTheTextsAndTheMetadata)
{
    PdfOptions o;
    o.title = QStringLiteral("Zoznam firiem");
    o.author = QStringLiteral("Ján Novák");
    o.subject = QStringLiteral("Firmy");
    o.keywords = QStringLiteral("crm, firmy");
    o.creator = QStringLiteral("Borvik CRM");
    for (const bool pdfA : {false, true}) {
        SCOPED_TRACE(pdfA);
        o.pdfA = pdfA;
        // Different names keep both files, so a failure in the second pass cannot be hidden by the
        // first pass's output.
        const QString file = path(pdfA ? "list-a.pdf" : "list.pdf");
        const Status s = exportPdf(report.prepared(), file, o);
        ASSERT_TRUE(s) << s.error.toStdString();
        QString err;
        const QString info = RunTool(QStringLiteral("pdfinfo"), {file}, &err);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        // The trailing \n anchors the count, so a report of 2 pages cannot match a file that says
        // "Pages: 23".
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(report.pageCount()))))
            << info.toStdString();
        // pdfinfo prints A4 as 595 x 842 points. The author check also proves non-ASCII metadata
        // survives in the document info.
        for (const QString& line : {QStringLiteral("Title:\\s+Zoznam firiem"), QStringLiteral("Author:\\s+Ján Novák"),
                                    QStringLiteral("Subject:\\s+Firmy"), QStringLiteral("Keywords:\\s+crm, firmy"),
                                    QStringLiteral("Creator:\\s+Borvik CRM"), QStringLiteral("Page size:\\s+595 x 842 pts")})
            EXPECT_TRUE(info.contains(QRegularExpression(line))) << line.toStdString() << "\n" << info.toStdString();
        // -meta prints the XMP packet. The pdfaid:part entry must appear exactly when PDF/A was
        // asked for, and the author name must appear in the XMP too.
        const QString meta = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), file}, &err);
        EXPECT_EQ(meta.contains(QLatin1String("pdfaid:part")), pdfA);
        EXPECT_TRUE(meta.contains(QStringLiteral("Ján Novák")));

        // -layout keeps each line's texts together in their columns. Pages come out separated by
        // form feeds.
        const QString text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")}, &err);
        ASSERT_TRUE(err.isEmpty()) << err.toStdString();
        // SkipEmptyParts drops the empty piece after the last form feed, so the split yields one
        // piece per page.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        ASSERT_GE(pages.size(), report.pageCount());
        // "Page 1 of N" on the first page proves the total page count was known before the first
        // page was written.
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Page 1 of %1").arg(report.pageCount())));
        EXPECT_TRUE(text.contains(QLatin1String("Company 120")));
        EXPECT_TRUE(text.contains(QStringLiteral("Košice")));
        // "1260.00" comes from the amount memo's numeric format "%2.2f" applied to 1260.
        EXPECT_TRUE(text.contains(QLatin1String("1260.00")));
        // The summary's SUM over MasterData1 adds all 120 amounts.
        EXPECT_TRUE(text.contains(QLatin1String("Total 76230")));
    }
}

// Prints through Qt's own PDF printer instead of the exporter. The checks below show the two
// trailing arguments select page 2 through page 2: its footer is there, page 1's is not, and the
// file has one page.
TEST_F(ExportTest, PrintingOnAPdfPrinterGivesTheSamePages)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString file = path("printed.pdf");
    printer.setOutputFileName(file);
    ASSERT_TRUE(printReport(report.prepared(), printer, 2, 2));
    QString err;
    const QString text = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Page 2 of")));
    EXPECT_FALSE(text.contains(QLatin1String("Page 1 of")));
    // The \n after the 1 keeps a 10- or 12-page file from passing.
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))));

    // An empty prepared report is refused even though the printer itself is usable.
    EXPECT_FALSE(printReport(PreparedReport{}, printer));
}

TEST_F(ExportTest, UnwritableTargetsAreErrors)
{
    // The parent directories do not exist, so opening the target must fail and the exporter must
    // report it.
    const QString bad = QStringLiteral("/nonexistent-dir/x/out");
    EXPECT_FALSE(exportPdf(report.prepared(), bad + QStringLiteral(".pdf")));
    // The path is writable, so this failure comes only from the report having no pages.
    EXPECT_FALSE(exportPdf(PreparedReport{}, path("empty.pdf")));
}

TEST_F(ExportTest, AStoppedExportLeavesTheFileItWouldReplace)
{
    // A stopped export (its Cancel, or the program quitting) used to remove
    // the file of that name: an older export the person had kept.
    const auto stop = [](int done, int) { return done < 2; };
    // A missing file reads as "<missing>", so a deleted file shows as a readable mismatch instead
    // of an empty array.
    const auto kept = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // Each case pairs a file name with a runner. std::function lets the three exporters, each with
    // its own options type, share one loop.
    struct Case {
        const char* name;
        std::function<Status(const QString&)> run;
    } cases[] = {
        {"old.pdf", [&](const QString& f) { PdfOptions o; o.progress = stop; return exportPdf(report.prepared(), f, o); }},
        {"old.xlsx", [&](const QString& f) { SheetOptions o; o.progress = stop; return exportXlsx(report.prepared(), f, o); }},
        {"old.rtf", [&](const QString& f) { RtfOptions o; o.progress = stop; return exportRtf(report.prepared(), f, o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("an export kept from last year");
        }
        // The exporter is given the path of an existing file, which is exactly what a stopped run
        // must leave alone.
        const Status s = c.run(file);
        EXPECT_FALSE(s);
        // The old bytes must be untouched: a stopped export may neither truncate nor remove the
        // file it would have replaced.
        EXPECT_EQ(kept(file), "an export kept from last year");
        QFile::remove(file);
        // With the kept file gone the directory must be empty, hidden entries included, so no
        // partial or temporary file is left beside the target.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
    // A whole export still replaces it.
    const QString file = path("old.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("an export kept from last year");
    }
    // A run that finishes must overwrite the old content.
    ASSERT_TRUE(exportPdf(report.prepared(), file));
    // A PDF begins with "%PDF", so the old text was really replaced.
    EXPECT_TRUE(kept(file).startsWith("%PDF"));
    // Only the target remains, so any temporary file used on the way was renamed or removed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("old.pdf")});
}

// One openpyxl script prints seven lines, and each line is checked once with a sheet per page and
// once with a single sheet.
TEST_F(ExportTest, XlsxReadsLikeTheReportPerPageOrOnOneSheet)
{
    const QString script = QStringLiteral(R"(
import sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
print(len(wb.sheetnames))
print(wb.properties.creator, '|', wb.properties.title)
names = 0; numbers = []; bold = False; pages = []; red = []
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if isinstance(c.value, str) and c.value.startswith('Company '): names += 1
            if isinstance(c.value, (int, float)): numbers.append(c.value)
            if c.value == 'Name' and c.font.b: bold = True
            if isinstance(c.value, str) and c.value.startswith('Page '): pages.append(c.row)
            if c.font.color is not None and c.font.color.rgb == 'FFFF0000': red.append(c.value)
print(names, len(numbers), max(numbers), bold, len(pages), red)
ws = wb.worksheets[0]
print(ws['A2'].value, '|', ws['C2'].value, '|', ws['F2'].value, '|', ws['C2'].number_format)
merged = [str(r) for r in ws.merged_cells.ranges]
print('C2:D2' in merged, round(ws.column_dimensions['C'].width + ws.column_dimensions['D'].width) >= 150 // 7)
print(ws['A1'].border.bottom.style, ws['C1'].fill.fgColor.rgb, ws['C1'].fill.fill_type)
print([b.id for b in ws.row_breaks.brk] == pages[:-1], ws.page_setup.paperSize)
)");
    SheetOptions o;
    o.title = QStringLiteral("Zoznam");
    o.author = QStringLiteral("Ján Novák");
    for (const bool perPage : {true, false}) {
        SCOPED_TRACE(perPage);
        o.sheetPerPage = perPage;
        const QString file = path(perPage ? "pages.xlsx" : "one.xlsx");
        const Status s = exportXlsx(report.prepared(), file, o);
        ASSERT_TRUE(s) << s.error.toStdString();
        // The printed output ends with a newline, so the split also yields an empty last item, and
        // the size check is a lower bound.
        const QStringList lines = python(script, file).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 7);
        // The number of sheets equals the number of pages in per-page mode and is one otherwise.
        EXPECT_EQ(lines[0].toInt(), perPage ? report.pageCount() : 1);
        EXPECT_EQ(lines[1], QStringLiteral("Ján Novák | Zoznam"));
        // Every company once, every amount a number, header bold, every
        // footer, the highlighted amount red.
        EXPECT_EQ(lines[2], QStringLiteral("120 120 1260 True %1 [1260]").arg(report.pageCount()));
        // Row 1 is the page header; the first data row follows, each value
        // in cells as wide as its memo: the amount's two columns (the
        // footer's memo starts in between) are one cell.
        EXPECT_EQ(lines[3], QStringLiteral("Company 1 | 10.5 | Bratislava | 0.00"));
        // C2:D2 must be one merged cell, and columns C and D together must be at least 150 // 7 =
        // 21 characters wide, about the 150-pixel memo.
        EXPECT_EQ(lines[4], QStringLiteral("True True"));
        // The header's frame and fill.
        EXPECT_EQ(lines[5], QStringLiteral("thin FFF0F0F0 solid"));
        // One sheet breaks where the pages did (after each page's footer);
        // A4 paper.
        EXPECT_EQ(lines[6], perPage ? QStringLiteral("False 9") : QStringLiteral("True 9"));
    }
    // A directory that does not exist must give a failing Status, not an empty or partial
    // workbook.
    EXPECT_FALSE(exportXlsx(report.prepared(), QStringLiteral("/nonexistent-dir/x.xlsx")));
}

// The same report is written as a BIFF8 workbook, checked through libmagic's summary information
// and read back with xlrd and its formatting information.
TEST_F(ExportTest, XlsIsABiff8WorkbookThatXlrdReads)
{
    const QString script = QStringLiteral(R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(wb.biff_version, wb.nsheets, wb.sheet_names()[0])
sh = wb.sheet_by_index(0)
names = 0; numbers = 0; bold = False; pages = []; red = []
def look(r, c): return wb.xf_list[sh.cell_xf_index(r, c)]
for s in wb.sheets():
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_TEXT and v.startswith('Company '): names += 1
            if cell.ctype == xlrd.XL_CELL_NUMBER: numbers += 1
            if cell.ctype == xlrd.XL_CELL_TEXT and v.startswith('Page '): pages.append(r)
            if v == 'Name': bold = wb.font_list[look(r, c).font_index].bold == 1
            f = wb.font_list[wb.xf_list[s.cell_xf_index(r, c)].font_index]
            if cell.ctype == xlrd.XL_CELL_NUMBER and wb.colour_map.get(f.colour_index) == (255, 0, 0): red.append(v)
print(names, numbers, len(pages), bold, red)
print(sh.cell_value(1, 0), '|', sh.cell_value(1, 2), '|', sh.cell_value(1, 5), '|', sh.cell_value(sh.nrows - 2, 0))
print((1, 2, 2, 4) in sh.merged_cells, sh.colinfo_map[2].width + sh.colinfo_map[3].width >= 256 * 150 // 7)
print(look(0, 0).border.bottom_line_style, wb.colour_map[look(0, 2).background.pattern_colour_index], look(0, 2).background.fill_pattern)
print([b[0] for b in sh.horizontal_page_breaks] == [r + 1 for r in pages[:-1]])
)");
    SheetOptions o;
    o.title = QStringLiteral("Firmy: zoznam");
    o.author = QStringLiteral("Jan Novak");
    o.comment = QStringLiteral("Made by the CRM");
    o.company = QStringLiteral("Borvik s.r.o.");
    const QString file = path("list.xls");
    const Status s = exportXls(report.prepared(), file, o);
    // Every later check reads this file, so a failed export stops the test here.
    ASSERT_TRUE(s) << s.error.toStdString();
    // libmagic reads the compound file's summary information.
    const QString magic = RunTool(QStringLiteral("file"), {QStringLiteral("-b"), file});
    for (const QString& t : {QStringLiteral("Composite Document File V2"), QStringLiteral("Title: Firmy: zoznam"),
                             QStringLiteral("Author: Jan Novak"), QStringLiteral("Comments: Made by the CRM")})
        EXPECT_TRUE(magic.contains(t)) << t.toStdString() << " in " << magic.toStdString();
    // Each line printed by the script is compared as a whole below.
    const QStringList lines = python(script, file).split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 6);
    // xlrd reports BIFF8 as version 80. The sheet name shows the title's ':' as '_', because a
    // sheet name may not contain ':'.
    EXPECT_EQ(lines[0], QStringLiteral("80 1 Firmy_ zoznam"));
    EXPECT_EQ(lines[1], QStringLiteral("120 120 %1 True [1260.0]").arg(report.pageCount()));
    // Row 1 is the first data row. The row before last holds the summary, and the last row holds
    // the final page's footer.
    EXPECT_EQ(lines[2], QStringLiteral("Company 1 | 10.5 | Bratislava | Total 76230"));
    // xlrd gives merged ranges as half-open (rlo, rhi, clo, chi), so (1, 2, 2, 4) is row 1 with
    // columns 2 and 3, i.e. C2:D2. Widths are in 1/256 of a character: 256 * 150 // 7 = 38400 // 7
    // = 5485.
    EXPECT_EQ(lines[3], QStringLiteral("True True"));
    // xlrd reports the header's thin bottom line as style 1 and its solid fill as pattern 1, with
    // the grey read back as (240, 240, 240).
    EXPECT_EQ(lines[4], QStringLiteral("1 (240, 240, 240) 1"));
    // A break record names the row that starts the next page, which is the row after each footer,
    // hence r + 1 for every page but the last.
    EXPECT_EQ(lines[5], QStringLiteral("True"));

    // Pages not merged: a sheet of each page, named by the page.
    o.sheetPerPage = true;
    // %1 is replaced by the page number, so index 1 (the second sheet) must be named "Strana 2".
    o.pageSheetName = QStringLiteral("Strana %1");
    const QString pages = path("pages.xls");
    ASSERT_TRUE(exportXls(report.prepared(), pages, o));
    const QString perPage = python(QStringLiteral(R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1])
print(wb.nsheets, wb.sheet_names()[1], sum(1 for s in wb.sheets() for r in range(s.nrows) if str(s.cell_value(r, 0)).startswith('Company ')))
)"), pages);
    // Counting company names over all sheets must still give 120: no row is lost or repeated at
    // page edges.
    EXPECT_EQ(perPage.trimmed(), QStringLiteral("%1 Strana 2 120").arg(report.pageCount()));
}

TEST(XlsExport, LongAndManyStringsCrossRecordBoundaries)
{
    // Many distinct long texts make the shared string table continue over
    // several records and the workbook stream need more than one FAT
    // sector; xlrd must still read every text intact.
    PreparedReport r;
    // Eight pages of sixty texts each give 480 rows. The texts contain letters outside Latin-1, so
    // each character takes two bytes. Lengths run from 9 × 40 + 5 to 9 × 99 + 6 characters,
    // averaging about 630, roughly 600 KB in all. That far exceeds one 8224-byte BIFF record, and
    // at 512-byte sectors one FAT sector maps only 128 of them, i.e. 64 KB.
    for (int p = 0; p < 8; ++p) {
        PreparedPage page;
        // 794 × 1123 pixels is about A4 at 96 pixels per inch.
        page.size = QSizeF(794, 1123);
        for (int i = 0; i < 60; ++i) {
            Primitive t;
            // Rows are 18 pixels apart and 18 high, so the 60th ends at y 1090, still inside the
            // page.
            t.rect = QRectF(10, 10 + i * 18, 700, 18);
            t.text = QStringLiteral("%1-%2 ").arg(p).arg(i) + QStringLiteral("Žltý kôň ").repeated(40 + i);
            page.items.push_back(t);
        }
        r.pages.push_back(page);
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("long.xls"));
    // The export runs without options, so all pages go into one sheet and row i holds page i //
    // 60, text i % 60.
    ASSERT_TRUE(exportXls(r, file));
    const QString script = QStringLiteral(R"(
import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
ok = all(sh.cell_value(i, 0) == ('%d-%d ' % (i // 60, i % 60)) + 'Žltý kôň ' * (40 + i % 60) for i in range(sh.nrows))
print(sh.nrows, ok)
)");
    QString err;
    const QString out = RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, file}, &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // 480 rows, each equal to its rebuilt text, shows no string was cut or shifted where the
    // string table or the stream crosses a boundary.
    EXPECT_EQ(out.trimmed(), QStringLiteral("480 True"));
}

// Exports RTF and reads it back with unrtf, first as text and then as HTML.
TEST_F(ExportTest, RtfHoldsTheTextsInTableRowsThatUnrtfReads)
{
    const QString file = path("list.rtf");
    RtfOptions o;
    o.title = QStringLiteral("Zoznam firiem");
    const Status s = exportRtf(report.prepared(), file, o);
    ASSERT_TRUE(s) << s.error.toStdString();
    QString err;
    // unrtf's --text output includes a TITLE line taken from the document information, which is
    // where the title option is checked.
    const QString text = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--text"), file}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // The tab after "Company 1" is the cell separator. It also keeps "Company 10" to "Company 19"
    // from matching.
    for (const QString& t : {QStringLiteral("Company 1\t"), QStringLiteral("Company 120"), QStringLiteral("1260.00"),
                             QStringLiteral("Page 1 of %1").arg(report.pageCount()), QStringLiteral("Total 76230"),
                             QStringLiteral("TITLE: Zoznam firiem")})
        EXPECT_TRUE(text.contains(t)) << t.toStdString();
    // One table row per band: a company's name and amount share a row.
    const QString html = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), file}, &err);
    // unrtf's text mode shows only ASCII; its HTML splits runs into tags.
    EXPECT_TRUE(QString(html).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).contains(QStringLiteral("Ko&scaron;ice")));
    // The second alternative uses a tempered dot that cannot cross a closing </tr>, so it matches
    // only when Company 7 and its amount 73.50 sit in one row.
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<tr>.*Company 7<.*10\\.50?.*</tr>|<tr>(?:(?!</tr>).)*Company 7(?:(?!</tr>).)*73\\.50"),
                                                 QRegularExpression::DotMatchesEverythingOption)));
    // A directory that does not exist must give a failing Status.
    EXPECT_FALSE(exportRtf(report.prepared(), QStringLiteral("/nonexistent-dir/x.rtf")));
}

// A single page with a picture, a line and a filled, framed ellipse. pdfimages must list the
// picture, and the landscape size must reach the page box.
TEST(PdfExport, PicturesLinesAndShapesReachThePdf)
{
    PreparedReport r;
    PreparedPage page;
    // 297 × 210 mm is landscape A4, which pdfinfo reports as 842 × 595 points.
    page.size = QSizeF(297 * kPixelsPerMm, 210 * kPixelsPerMm); // landscape
    Primitive img;
    img.kind = Primitive::Kind::Image;
    img.rect = QRectF(50, 50, 100, 50);
    // The image is 64 × 32 while its rect is 100 × 50, and the listing expects the source size, so
    // the picture is stored unscaled.
    img.image = QImage(64, 32, QImage::Format_RGB32);
    img.image.fill(Qt::blue);
    page.items.push_back(img);
    Primitive line;
    line.kind = Primitive::Kind::Line;
    // A zero height makes the line horizontal.
    line.rect = QRectF(50, 120, 300, 0);
    page.items.push_back(line);
    Primitive box;
    box.kind = Primitive::Kind::Ellipse;
    box.rect = QRectF(400, 50, 60, 60);
    box.fill = Qt::yellow;
    box.frameLines = FrameAll;
    page.items.push_back(box);
    r.pages.push_back(page);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pic.pdf"));
    ASSERT_TRUE(exportPdf(r, file));
    QString err;
    const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // pdfimages -list prints page, number, type, width and height. The pattern wants page 1
    // holding an image of 64 × 32.
    EXPECT_TRUE(list.contains(QRegularExpression(QStringLiteral(R"(\n\s*1\s+\d+\s+image\s+64\s+32\s)")))) << list.toStdString();
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {file}).contains(QRegularExpression(QStringLiteral(R"(Page size:\s+842 x 595)"))));
}

// Builds a single band by hand and reads back how the exported rows of that band are laid out.
TEST(RtfExport, TextsStackedInOneBandGetRowsOfTheirOwn)
{
    // A card's header band: the name with the address below it and, beside
    // them, a date. Stacked texts must not share a table row, where the
    // lower one would get a cell one pixel wide.
    PreparedReport r;
    PreparedPage page;
    page.size = QSizeF(210 * kPixelsPerMm, 297 * kPixelsPerMm);
    auto text = [&](double x, double y, double w, const char* t) {
        Primitive p;
        p.rect = QRectF(x, y, w, 20);
        p.text = QString::fromUtf8(t);
        // All four texts share band 0, so only their vertical positions decide how they are split
        // into rows.
        p.band = 0;
        page.items.push_back(p);
    };
    // The three left texts span y 40–60, 62–82 and 84–104, so none overlap. The date at y 40
    // overlaps only the first, so it joins that row.
    text(40, 40, 400, "Firma Alfa");
    text(40, 62, 400, "Street 1, Town");
    text(40, 84, 400, "ID 123");
    text(500, 40, 150, "2026-12-12");
    r.pages.push_back(page);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("card.rtf"));
    ASSERT_TRUE(exportRtf(r, file));
    QString err;
    const QString html = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), file}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    QStringList rows;
    // The lazy .*? stops at the first </tr>, so each match is exactly one row. Tags are removed
    // and spaces simplified before comparing.
    const QRegularExpression tr(QStringLiteral("<tr>(.*?)</tr>"), QRegularExpression::DotMatchesEverythingOption);
    for (auto m = tr.globalMatch(html); m.hasNext();)
        rows << m.next().captured(1).remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Firma Alfa 2026-12-12"), QStringLiteral("Street 1, Town"),
                                 QStringLiteral("ID 123")}));
    // No cell is narrower than a character.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString rtf = QString::fromLatin1(f.readAll());
    // Splitting on \trowd gives one piece per row definition, and last restarts at 0 so each row's
    // first cell is measured from the left edge.
    for (const QString& row : rtf.split(QStringLiteral("\\trowd"))) {
        int last = 0;
        for (auto m = QRegularExpression(QStringLiteral("\\\\cellx(\\d+)")).globalMatch(row); m.hasNext();) {
            const int x = m.next().captured(1).toInt();
            // \cellx is a cell's right edge in twips, so each difference is a cell width, and
            // every cell must be at least 100 twips wide.
            EXPECT_GE(x - last, 100) << row.toStdString();
            last = x;
        }
    }
}

// A single report holds a barcode, a check box, a rich text, a chart, a gradient, a cross-tab and
// a sub-report. It is exported to all four formats, and the text each object shows is looked for
// in every reader's output.
TEST(ObjectExport, EveryObjectKindReachesPdfXlsxXlsAndRtf)
{
    // A barcode, a check box, a rich text, a chart, a cross-tab and a
    // sub-report in one report; each reader finds what each shows.
    static const char stream[] = "TPF0\x06TChart\x05" "Chart\x12Title.Text.Strings\x01\x06\x04Graf\x00\x00"
                                 "\x0ATBarSeries\x01S\x00\x00\x00";
    // sizeof minus one drops the terminating null but keeps the embedded zero bytes, which a plain
    // C-string constructor would stop at.
    const QByteArray chart(stream, sizeof(stream) - 1);
    // With the formatting codes dropped, the readers should find the words "Rich text 7".
    const QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 Rich \\b text\\b0  7\\par}";
    TableDataSource sales(QStringLiteral("Sales"), {QStringLiteral("region"), QStringLiteral("year"), QStringLiteral("amount")});
    // Two cells of 30 and 12 give the cross-tab a total of 42, checked at the end.
    sales.addRow({Value(QStringLiteral("West")), Value(qint64(2024)), Value(30.0)});
    sales.addRow({Value(QStringLiteral("East")), Value(qint64(2024)), Value(12.0)});
    // Two rows under the data source name "Items" feed the sub-report. "Item Company 2" proves its
    // second row was printed.
    TableDataSource items = Companies(2, QStringLiteral("Items"));
    const QString bands = QStringLiteral(R"(
    <TfrxReportTitle Name="T" Height="200" Top="10">
      <TfrxBarCodeView Name="B" Left="0" Top="0" Width="200" Height="50" BarType="bcCode39" Text="BC-77" ShowText="False"/>
      <TfrxCheckBoxView Name="C" Left="300" Top="0" Width="20" Height="20" Checked="True"/>
      <TfrxRichView Name="R" Left="400" Top="0" Width="300" Height="30" RichEdit="%1"/>
      <TfrxChartView Name="G" Left="0" Top="60" Width="300" Height="130" Chart="%2"><TfrxSeriesItem DataType="dtFixedData" Source1="a;b" Source2="1;2"/></TfrxChartView>
      <TfrxGradientView Name="Gr" Left="400" Top="60" Width="200" Height="50" BeginColor="255" EndColor="16711680"/>
    </TfrxReportTitle>
    <TfrxMasterData Name="M" Height="60" Top="300" RowCount="1">
      <TfrxDBCrossView Name="X" Left="0" Top="0" Width="200" Height="60" DataSet="Sales" DataSetName="Sales" RowFields.Text="region" ColumnFields.Text="year" CellFields.Text="amount"/>
    </TfrxMasterData>
    <TfrxReportSummary Name="S" Height="30" Top="400">
      <TfrxSubreport Name="Sub" Left="0" Top="0" Width="300" Height="20" Page="Page2"/>
    </TfrxReportSummary>)")
                              .arg(QString::fromLatin1(rtf.toHex()), QString::fromLatin1(chart.toHex()));
    // A second page, Page2, is spliced in before the closing tag, because the sub-report refers to
    // it by that name.
    QByteArray xml = Fr3(bands);
    xml.replace("</TfrxReport>", QStringLiteral(R"(<TfrxReportPage Name="Page2"><TfrxMasterData Name="I" Height="20" Top="10" DataSetName="Items">%1</TfrxMasterData></TfrxReportPage></TfrxReport>)")
                                     .arg(Memo(QStringLiteral("IM"), 0, 0, 200, 20, QStringLiteral("Item [Items.\"name\"]")))
                                     .toUtf8());
    Report report;
    ASSERT_TRUE(report.loadFromBytes(xml));
    report.addDataSource(&sales);
    report.addDataSource(&items);
    ASSERT_TRUE(report.prepare());
    // No warning containing that phrase may be raised while preparing. All warnings are joined
    // into the failure message.
    EXPECT_TRUE(report.warnings().filter(QStringLiteral("sa netlačí")).isEmpty()) << report.warnings().join(QLatin1Char('\n')).toStdString();

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("objects.pdf")), xlsx = dir.filePath(QStringLiteral("objects.xlsx")),
                  xls = dir.filePath(QStringLiteral("objects.xls")), rtfFile = dir.filePath(QStringLiteral("objects.rtf"));
    ASSERT_TRUE(exportPdf(report.prepared(), pdf));
    ASSERT_TRUE(exportXlsx(report.prepared(), xlsx));
    ASSERT_TRUE(exportXls(report.prepared(), xls));
    ASSERT_TRUE(exportRtf(report.prepared(), rtfFile));

    QString err;
    // Each reader's output is flattened to text: the sheets to '|'-joined rows, the RTF to HTML.
    const QString pdfText = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &err);
    const QString xlsxText = RunTool(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("import sys, openpyxl\nfor ws in openpyxl.load_workbook(sys.argv[1]).worksheets:\n"
                                                     "  for row in ws.iter_rows(values_only=True):\n    print('|'.join('' if v is None else str(v) for v in row))"),
                                      xlsx},
                                     &err);
    const QString xlsText = RunTool(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("import sys, xlrd\nsh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                    "for r in range(sh.nrows): print('|'.join(str(v) for v in sh.row_values(r)))"),
                                     xls},
                                    &err);
    const QString rtfText = RunTool(QStringLiteral("unrtf"), {QStringLiteral("--html"), rtfFile}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // An empty pdf string skips the PDF check for that object. The barcode has ShowText="False"
    // and the check box is a glyph, so neither needs a text in the PDF.
    struct Expect {
        const char* what;
        QString pdf, sheet, rtf;
    };
    // The check box is U+2611 in the sheets and &#9745; in unrtf's HTML, the same code point,
    // since 0x2611 = 8192 + 1536 + 16 + 1 = 9745.
    const Expect expects[] = {
        {"barcode", {}, QStringLiteral("BC-77"), QStringLiteral("BC-77")},
        {"check box", {}, QStringLiteral("\u2611"), QStringLiteral("&#9745;")},
        {"rich text", QStringLiteral("Rich text 7"), QStringLiteral("Rich text 7"), QStringLiteral("Rich text 7")},
        {"chart", QStringLiteral("Graf"), QStringLiteral("Graf"), QStringLiteral("Graf")},
        {"cross-tab", QStringLiteral("West"), QStringLiteral("West"), QStringLiteral("West")},
        {"sub-report", QStringLiteral("Item Company 2"), QStringLiteral("Item Company 2"), QStringLiteral("Item Company 2")},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.what);
        if (!e.pdf.isEmpty()) {
            EXPECT_TRUE(pdfText.contains(e.pdf)) << pdfText.toStdString();
        }
        EXPECT_TRUE(xlsxText.contains(e.sheet)) << xlsxText.toStdString();
        EXPECT_TRUE(xlsText.contains(e.sheet)) << xlsText.toStdString();
        EXPECT_TRUE(rtfText.contains(e.rtf)) << rtfText.toStdString();
    }
    // Cross-tab totals are number cells.
    EXPECT_TRUE(xlsxText.contains(QRegularExpression(QStringLiteral("West\\|30(\\.0)?\\|30(\\.0)?")))) << xlsxText.toStdString();
    // 30 + 12 = 42, and it must be a number cell, which xlrd prints as 42.0.
    EXPECT_TRUE(xlsText.contains(QStringLiteral("Total|42.0|42.0"))) << xlsText.toStdString();
}

namespace {

// The file's outline (title and level, in order), viewer preferences and
// page mode as qpdf's JSON shows them, one per line.
const char* kPdfStructure = R"(
import json, subprocess, sys
doc = json.loads(subprocess.run(["qpdf", "--json=2", "--json-key=outlines", "--json-key=qpdf", sys.argv[1]],
                                check=True, capture_output=True).stdout)
def walk(items, level):
    for i in items:
        print("outline %d %s" % (level, i["title"]))
        walk(i["kids"], level + 1)
walk(doc["outlines"], 0)
objects = doc["qpdf"][1]
root = objects["obj:" + objects["trailer"]["value"]["/Root"]]["value"]
prefs = root.get("/ViewerPreferences", {})
if isinstance(prefs, str):
    prefs = objects["obj:" + prefs]["value"]
for k in sorted(prefs):
    print("pref %s %s" % (k, prefs[k]))
print("mode %s" % root.get("/PageMode", ""))
)";

} // namespace

// Builds a two-level outline from groups and data bands, checks it on the prepared pages, then
// exports the same pages twice and compares outline, viewer preferences, permissions and picture
// encoding.
TEST(PdfExport, OutlineViewerPreferencesPrintQualityAndPermissions)
{
    // Cities as groups, their companies below them in the outline.
    const QString bands = QStringLiteral(R"(
    <TfrxGroupHeader Name="G" Height="20" Top="60" Width="718" Condition="Companies.&#34;city&#34;" OutlineText="Companies.&#34;city&#34;">%1</TfrxGroupHeader>
    <TfrxMasterData Name="M" Height="450" Top="100" Width="718" DataSetName="Companies" OutlineText="Companies.&#34;name&#34;">%2</TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("C"), 0, 0, 300, 20, QStringLiteral("[Companies.\"city\"]")),
                                   Memo(QStringLiteral("N"), 0, 0, 300, 20, QStringLiteral("[Companies.\"name\"]")));
    Report report;
    ASSERT_TRUE(report.loadFromBytes(Fr3(bands)));
    TableDataSource companies = Companies(4);
    report.addDataSource(&companies);
    // Each data band is 450 high, so only a few fit on a page and the later companies move to the
    // next page.
    ASSERT_TRUE(report.prepare());
    const PreparedReport& prepared = report.prepared();
    QStringList entries;
    for (const PreparedPage& p : prepared.pages)
        for (const OutlineEntry& e : p.outline)
            entries << QStringLiteral("%1 %2").arg(e.level).arg(e.text);
    const QStringList expected{QStringLiteral("0 Bratislava"), QStringLiteral("1 Company 1"), QStringLiteral("1 Company 2"),
                               QStringLiteral("0 Košice"), QStringLiteral("1 Company 3"), QStringLiteral("1 Company 4")};
    // Cities are level 0 and companies level 1, in the order the bands were printed.
    EXPECT_EQ(entries, expected);
    // Each entry is on the page its band went to.
    ASSERT_GE(prepared.pageCount(), 2);
    // value(0) gives a default entry on an empty list, so a missing entry fails the check instead
    // of crashing.
    EXPECT_EQ(prepared.pages[1].outline.value(0).text, QStringLiteral("Company 3"));

    // A noisy picture, which a lossy writer would store as JPEG.
    PreparedReport pictured = prepared;
    Primitive img;
    img.kind = Primitive::Kind::Image;
    img.rect = QRectF(400, 50, 128, 128);
    img.image = QImage(128, 128, QImage::Format_RGB32);
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x)
            img.image.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (x ^ y) * 2 % 256));
    pictured.pages.front().items.push_back(img);

    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    const QString print = dir.filePath(QStringLiteral("print.pdf"));
    PdfOptions o;
    o.pdfA = true;
    ASSERT_TRUE(exportPdf(pictured, plain, o));
    // The second file adds the viewer preferences, print optimisation and protection on top of
    // PDF/A.
    o.fitWindow = o.centerWindow = o.printOptimized = o.protect = true;
    ASSERT_TRUE(exportPdf(pictured, print, o));

    QString err;
    const QString outline = QStringLiteral("outline 0 Bratislava\noutline 1 Company 1\noutline 1 Company 2\n"
                                           "outline 0 Košice\noutline 1 Company 3\noutline 1 Company 4\n");
    const QString plainShape = RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPdfStructure), plain}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // Without preferences set, the file only asks to open with the outline pane.
    EXPECT_EQ(plainShape, outline + QStringLiteral("mode /UseOutlines\n"));
    const QString printShape = RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPdfStructure), print}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    // The script sorts the preference keys, so CenterWindow is printed before FitWindow.
    EXPECT_EQ(printShape, outline + QStringLiteral("pref /CenterWindow True\npref /FitWindow True\nmode /UseOutlines\n"));

    // Permissions: opens without a password; print, copy and annotate.
    const QString info = RunTool(QStringLiteral("pdfinfo"), {print});
    // The file is encrypted but opens without a password. It allows printing, copying and adding
    // notes, and forbids changes.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral(R"(Encrypted:\s+yes \(print:yes copy:yes change:no addNotes:yes)"))))
        << info.toStdString();
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {plain}).contains(QRegularExpression(QStringLiteral(R"(Encrypted:\s+no)"))));
    const QString perms = RunTool(QStringLiteral("qpdf"), {QStringLiteral("--show-encryption"), print});
    for (const char* line : {"print high resolution: allowed", "extract for any purpose: allowed",
                             "modify annotations: allowed", "modify other: not allowed"})
        EXPECT_TRUE(perms.contains(QString::fromLatin1(line))) << line << "\n" << perms.toStdString();
    // Print-optimised: the picture is stored lossless.
    auto pictureEncoding = [](const QString& file) {
        const QString list = RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), file});
        const auto m = QRegularExpression(QStringLiteral(R"(\n\s*1\s+\d+\s+\w+\s+128\s+128\s+\w+\s+\d+\s+\d+\s+(\w+))")).match(list);
        // With no match the whole listing is returned, so the failed comparison shows what
        // pdfimages printed.
        return m.hasMatch() ? m.captured(1) : list;
    };
    // The picked column is pdfimages' enc field: "jpeg" in the plain file, "image" (stored without
    // loss) in the print-optimised one.
    EXPECT_EQ(pictureEncoding(plain).toStdString(), "jpeg");
    EXPECT_EQ(pictureEncoding(print).toStdString(), "image");
    // The texts read back through the encryption.
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {print, QStringLiteral("-")}).contains(QStringLiteral("Company 3")));
}

// Writes five numbers to XLS and XLSX and reads them back to check they come out as the values
// shown, not with the noise of their binary form.
TEST(SheetExport, NumbersAreWrittenWithoutTheNoiseOfTheirSums)
{
    // A sum's binary noise past the 15 digits a spreadsheet holds reads
    // back as the number shown, in XLS and in XLSX.
    const double noisy = std::nextafter(1078155482.1, 2e9);
    ASSERT_NE(QByteArray::number(noisy, 'g', 17), QByteArrayLiteral("1078155482.1"));
    PreparedReport r;
    PreparedPage page;
    page.size = QSizeF(794, 1123);
    int row = 0;
    // 0.1 + 0.2 is 0.30000000000000004 in binary. Held to 15 significant digits it must read back
    // as 0.3.
    for (const double v : {noisy, 0.1 + 0.2, 9.95, -2.5e-7, 42.0}) {
        Primitive t;
        t.rect = QRectF(10, 10 + 20 * row++, 200, 18);
        // The cell's text is only a label. isNumber and number carry the value the sheet writers
        // use.
        t.text = QString::number(v, 'g', 12);
        t.isNumber = true;
        t.number = v;
        page.items.push_back(t);
    }
    r.pages.push_back(page);
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("n.xls")), xlsx = dir.filePath(QStringLiteral("n.xlsx"));
    ASSERT_TRUE(exportXls(r, xls));
    ASSERT_TRUE(exportXlsx(r, xlsx));
    // Python's repr of each value read back: 42 shows as 42.0 and -2.5e-7 as -2.5e-07.
    const QString expected = QStringLiteral("1078155482.1 0.3 9.95 -2.5e-07 42.0");
    QString err;
    const QString fromXls = RunTool(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"),
                                     QStringLiteral("import sys, xlrd\nsh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                    "print(' '.join(repr(sh.cell_value(r, 0)) for r in range(sh.nrows)))\n"),
                                     xls},
                                    &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(fromXls.trimmed(), expected);
    const QString fromXlsx = RunTool(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"),
                                      QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                     "print(' '.join(repr(float(c.value)) for c in ws['A'] if c.value is not None))\n"),
                                      xlsx},
                                     &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(fromXlsx.trimmed(), expected);
}

// Writes one plain date, one with the template's date format and one date-time, and reads back
// from XLS and XLSX whether each is a date cell, its value and its number format.
TEST(SheetExport, DatesAreDateCellsInTheReportsDateFormat)
{
    // A date field shown plainly, one with the template's date format,
    // one with a time: date cells in XLS and XLSX, in the format the
    // report prints them in.
    TableDataSource rows(QStringLiteral("Rows"), {QStringLiteral("day"), QStringLiteral("at")});
    // The day and the time share one date, so only the time part tells the third cell apart.
    rows.addRow({Value(QDate(2024, 3, 5)), Value(QDateTime(QDate(2024, 3, 5), QTime(14, 30, 0)))});
    const QString bands = QStringLiteral(R"(
    <TfrxMasterData Name="M" Height="20" Top="20" Width="718" DataSetName="Rows">%1%2%3</TfrxMasterData>)")
                              .arg(Memo(QStringLiteral("A"), 0, 0, 150, 20, QStringLiteral("[Rows.\"day\"]")),
                                   Memo(QStringLiteral("B"), 200, 0, 150, 20, QStringLiteral("[Rows.\"day\"]"),
                                        QStringLiteral(R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd.mm.yyyy")")),
                                   Memo(QStringLiteral("C"), 400, 0, 200, 20, QStringLiteral("[Rows.\"at\"]"),
                                        QStringLiteral(R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="d.m.yyyy hh:nn")")));
    Report report;
    ASSERT_TRUE(report.loadFromBytes(Fr3(bands)));
    // The C locale fixes the default format that the plain date gets.
    report.setLocale(QLocale::c());
    report.addDataSource(&rows);
    ASSERT_TRUE(report.prepare());
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("d.xls")), xlsx = dir.filePath(QStringLiteral("d.xlsx"));
    ASSERT_TRUE(exportXls(report.prepared(), xls));
    ASSERT_TRUE(exportXlsx(report.prepared(), xlsx));
    QString err;
    const QString fromXls = RunTool(QStringLiteral("/usr/bin/python3"),
                                    {QStringLiteral("-c"), QStringLiteral(R"(
import sys, xlrd
wb = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = wb.sheet_by_index(0)
for r in range(sh.nrows):
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY: continue
        fmt = wb.format_map[wb.xf_list[cell.xf_index].format_key].format_str
        print(cell.ctype == xlrd.XL_CELL_DATE, xlrd.xldate_as_datetime(cell.value, wb.datemode).isoformat(), fmt)
)"), xls},
                                    &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // The unformatted date gets d.m.yyyy, and the template's "nn" minutes come out as the sheet
    // format's "mm".
    EXPECT_EQ(fromXls.trimmed().split(u'\n'),
              (QStringList{"True 2024-03-05T00:00:00 d.m.yyyy", "True 2024-03-05T00:00:00 dd.mm.yyyy",
                           "True 2024-03-05T14:30:00 d.m.yyyy hh:mm"}));
    const QString fromXlsx = RunTool(QStringLiteral("/usr/bin/python3"),
                                     {QStringLiteral("-c"), QStringLiteral(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for row in ws.iter_rows():
    for c in row:
        if c.value is not None: print(c.is_date, c.value.isoformat(), c.number_format)
)"), xlsx},
                                     &err);
    EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    // openpyxl must agree with xlrd on every cell: date type, value and format.
    EXPECT_EQ(fromXlsx.trimmed().split(u'\n'),
              (QStringList{"True 2024-03-05T00:00:00 d.m.yyyy", "True 2024-03-05T00:00:00 dd.mm.yyyy",
                           "True 2024-03-05T14:30:00 d.m.yyyy hh:mm"}));
}
