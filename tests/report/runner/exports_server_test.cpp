// The report window's and the script's exports, read back by programs
// that are not ours.

#include "ReadBack.h"
#include "ReportSession.h"

#include "platform/Cancellation.h"
#include "report/view/PageNavigator.h"
#include "report/runner/PrintPreview.h"
#include "report/view/ReportPreview.h"
#include "support/ChildProgram.h"
#include "support/WaitForRequests.h"

#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Converts to std::string so gtest failure output is readable and EXPECT_EQ can compare against
// plain string literals.
std::string S(const QString& s)
{
    return s.toStdString();
}

// The page set-up of an .xls file's sheet, read from its BIFF records
// through xlrd's compound-file reader: "fit <on>" and "setup paper=<code>
// wide=<pages> tall=<pages> portrait=<0|1>".
QString XlsPageSetup(const QString& File)
{
    // Run passes File to the script as sys.argv[1] and returns its standard output. The script
    // walks the Workbook stream record by record, each a 4-byte type and length header followed by
    // its body. It prints only records that come after a sheet-start record whose type word
    // matches, so the workbook-level records before the first sheet print nothing. The fit line
    // reports bit 8 of its word, and the portrait value is bit 1 of the options word.
    return Run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import sys, struct, xlrd.compdoc
book = xlrd.compdoc.CompDoc(open(sys.argv[1], "rb").read(), logfile=open("/dev/null", "w"))
wb = book.get_named_stream("Workbook")
pos, sheet = 0, False
while pos + 4 <= len(wb):
    rc, ln = struct.unpack("<HH", wb[pos:pos + 4])
    body = wb[pos + 4:pos + 4 + ln]
    pos += 4 + ln
    if rc == 0x0809:
        sheet = struct.unpack("<H", body[2:4])[0] == 0x10
    elif sheet and rc == 0x0081:
        print("fit %d" % ((struct.unpack("<H", body)[0] >> 8) & 1))
    elif sheet and rc == 0x00A1:
        paper, scale, start, wide, tall, opts = struct.unpack("<6H", body[:12])
        print("setup paper=%d wide=%d tall=%d portrait=%d" % (paper, wide, tall, (opts >> 1) & 1))
)"), File});
}

// The company id used by the card reports and by the CompanyName and Ico lookups; it is also the
// first of the two records the preview test shows.
const QString First = QStringLiteral("C0000000-0000-4000-8000-000000000001");

// The expected name is read from the fixture's database rather than written into the test, so the
// checks follow the data. The id is pasted into the SQL text, so it must contain no quote.
QString CompanyName(ReportSession& R, const QString& ID)
{
    return R.F.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(ID))["name"].toString();
}

// The IČO is checked where exported text is cut down, as in unrtf's ASCII-only output, in place of
// the name.
QString Ico(ReportSession& R, const QString& ID)
{
    return R.F.Row(QStringLiteral("SELECT ico FROM crm_company WHERE id = '%1'").arg(ID))["ico"].toString();
}

// One rendered company_list goes through each TPrintForm export in turn. Each SaveAnswers entry is
// the file the stubbed save dialog returns. SaveNames and SaveFilters grow by one per dialog, so
// index 0 is the PDF and index 1 the archive. Five exports write five files, and the two cancelled
// ones at the end must add none.
TEST(ReportExports, WindowCommandsWriteFilesOthersRead)
{
    ReportSession R;
    // Both user fields feed the PDF Author: the plain export carries the full name only, the
    // archive export carries the name and the company.
    R.F.S.Api.UserFullName = QStringLiteral("Ján Novák");
    R.F.S.Api.UserCompanyName = QStringLiteral("Borvik s.r.o.");
    QTemporaryDir dir;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    form.ViewReportButtonClick();
    // The page count is only read after the form's requests have finished.
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    const int pages = form.Preview()->pageCount();
    // At least two pages are needed so that the page footers, the sheets per page and the XLS page
    // breaks can be told apart.
    ASSERT_GT(pages, 1);
    const QString name = CompanyName(R, First);

    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    R.SaveAnswers = {pdf};
    form.ExportPdf();
    // The dialog suggests the report's name in a folder of the person's,
    // not the program's, then in the folder of the last export.
    ASSERT_EQ(R.SaveNames.size(), 1);
    const QFileInfo suggested(R.SaveNames[0]);
    EXPECT_EQ(suggested.fileName(), QStringLiteral("Zoznam firiem.pdf"));
    EXPECT_TRUE(suggested.absoluteDir().exists()) << S(R.SaveNames[0]);
    // The suggested folder must not be the process's current directory.
    EXPECT_NE(suggested.absolutePath(), QDir::currentPath());
    const QString text = PdfText(pdf);
    EXPECT_TRUE(text.contains(name)) << S(text.left(300));
    // The last page's footer shows the total twice; with 3 pages the text must hold "Strana 3 z
    // 3".
    EXPECT_TRUE(text.contains(QStringLiteral("Strana %1 z %1").arg(pages)));
    const QString info = PdfInfo(pdf);
    // \b keeps a count of 3 from matching a file that reports 30 pages.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\b").arg(pages)))) << S(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Author:\\s+Ján Novák")))) << S(info);
    // The plain PDF export opens the file it wrote, once.
    EXPECT_EQ(R.Opened, QStringList{pdf});

    const QString archive = dir.filePath(QStringLiteral("archive.pdf"));
    R.SaveAnswers = {archive};
    form.ExportPdfArchive();
    // The second dialog suggests the report's name again, now in the folder where list.pdf was
    // just saved.
    EXPECT_EQ(R.SaveNames.value(1), dir.filePath(QStringLiteral("Zoznam firiem.pdf")));
    const QString archiveInfo = PdfInfo(archive);
    EXPECT_TRUE(archiveInfo.contains(QRegularExpression(QStringLiteral("Author:\\s+Ján Novák, Borvik s.r.o."))))
        << S(archiveInfo);
    EXPECT_TRUE(archiveInfo.contains(QRegularExpression(QStringLiteral("Title:\\s+Zoznam firiem"))));

    const QString rtf = dir.filePath(QStringLiteral("list.rtf"));
    R.SaveAnswers = {rtf};
    form.ExportWord();
    const QString rtfText = RtfText(rtf);
    // unrtf's text mode shows ASCII only: the page numbers and an IČO.
    EXPECT_TRUE(rtfText.contains(QStringLiteral("Strana 1 z %1").arg(pages))) << S(rtfText.left(400));
    // The IČO is used here because the text mode drops non-ASCII characters from the company
    // names.
    EXPECT_TRUE(rtfText.contains(Ico(R, First)));

    // One sheet per page, named in the user's language (the demo's rows).
    R.F.S.Api.LoadLangTexts();
    const QString xlsx = dir.filePath(QStringLiteral("list.xlsx"));
    R.SaveAnswers = {xlsx};
    form.ExportXlsx();
    EXPECT_TRUE(SheetCells(xlsx).contains(name));
    const QString sheets = ::Run(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, openpyxl\nprint('|'.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))"),
                                  xlsx});
    // There is one sheet per page, so only the first two names are fixed and the rest depend on
    // the page count.
    EXPECT_TRUE(sheets.startsWith(QStringLiteral("Strana 1|Strana 2"))) << S(sheets);
    // The grey header as the report prints it.
    const QString header = ::Run(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, openpyxl\nws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                 "c = [c for r in ws.iter_rows() for c in r if c.value == 'Názov'][0]\n"
                                                 "print(c.fill.fgColor.rgb, c.font.b, c.border.left.style)"),
                                  xlsx});
    // The header cell "Názov" is checked for its ARGB fill, bold font and thin left border. The
    // trailing newline comes from Python's print.
    EXPECT_EQ(S(header), "FFF0F0F0 True thin\n");
    // XLS: the whole report on one sheet, broken where its pages are.
    const QString xls = dir.filePath(QStringLiteral("list.xls"));
    R.SaveAnswers = {xls};
    form.ExportXls();
    // Unlike the other exports, the XLS export issues requests of its own, so the test waits for
    // them before reading the file.
    ASSERT_TRUE(WaitForRequests(&form));
    EXPECT_TRUE(SheetCells(xls).contains(name));
    const QString breaks = ::Run(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, xlrd\nb = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
                                                 "print(b.nsheets, len(b.sheet_by_index(0).horizontal_page_breaks))"),
                                  xls});
    // One sheet with a break between every two pages; for 3 pages the output is "1 2\n".
    EXPECT_EQ(S(breaks), QStringLiteral("1 %1\n").arg(pages - 1).toStdString());
    // No export in the sequence may have raised a message.
    EXPECT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));

    // The save dialogs offered the formats the window names.
    EXPECT_EQ(R.SaveFilters, QStringList({QStringLiteral("Dokument Adobe PDF (*.pdf)"),
                                          QStringLiteral("Dokument Adobe PDF (*.pdf)"),
                                          QStringLiteral("Dokument RTF (*.rtf)"),
                                          QStringLiteral("Dokument MS Excel (*.xlsx)"),
                                          QStringLiteral("Dokument MS Excel (*.xls)")}));
    // A cancelled dialog writes nothing. The PDF filter is looked up whole,
    // as the translation rows have it.
    R.SaveAnswers.clear();
    // With SaveAnswers empty, the stubbed dialog returns no file, which counts as a cancel.
    QStringList answered;
    // Records every translation lookup that mentions Adobe, so the test sees which text the PDF
    // filter was requested under.
    R.F.S.Api.OnLookup = [&](const QString& Text, const QString&, bool) {
        if (Text.contains(u"Adobe"))
            answered << Text;
    };
    form.ExportPdf();
    // The hook is removed before the XLSX export, so only the PDF dialog's lookups are collected.
    R.F.S.Api.OnLookup = nullptr;
    // The filter is looked up as one row in name|pattern form, then offered as "Dokument Adobe PDF
    // (*.pdf)".
    EXPECT_EQ(answered, QStringList{QStringLiteral("Dokument Adobe PDF|*.pdf")});
    form.ExportXlsx();
    EXPECT_EQ(dir.path().isEmpty(), false);
    // list.pdf, archive.pdf, list.rtf, list.xlsx and list.xls; the two cancelled exports left
    // nothing.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 5);
}

// Exporting XLS from the form builds the spreadsheet from a fresh run of the queries, leaving the
// shown report untouched.
TEST(ReportExports, XlsRunsTheQueriesAgainForTheSpreadsheet)
{
    ReportSession R;
    QTemporaryDir dir;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_card"), First, QString(), true));
    const QString xls = dir.filePath(QStringLiteral("card.xls"));
    R.SaveAnswers = {xls};
    // The query log is cleared here, so the count below covers only the XLS export.
    R.F.S.ClearLog();
    // Both the presence and the value of ExportType are recorded, because the export must restore
    // each of them as they were.
    const bool had = form.Report().hasVariable(QStringLiteral("ExportType"));
    const QString before = form.Report().variable(QStringLiteral("ExportType"));
    form.ExportXls();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    // 'XLS' for the spreadsheet only: the window's report is as it was.
    EXPECT_EQ(form.Report().hasVariable(QStringLiteral("ExportType")), had);
    EXPECT_EQ(form.Report().variable(QStringLiteral("ExportType")), before);
    // The company row is fetched exactly once during the export.
    EXPECT_EQ(R.F.QueriesWith(QStringLiteral("FROM crm_company WHERE id =")), 1);
    EXPECT_TRUE(SheetCells(xls).contains(CompanyName(R, First)));
    EXPECT_EQ(R.SaveFilters, QStringList{QStringLiteral("Dokument MS Excel (*.xls)")});
}

// The preview window is shown modally; OnModal runs while it is up, so every check on the window
// happens inside the lambda. The written files are checked after PreviewReport returns.
TEST(ReportExports, PreviewWindowExportsThePagesItShows)
{
    ReportSession R;
    R.F.S.Api.LoadLangTexts();
    QTemporaryDir dir;
    const QString Second = QStringLiteral("C0000000-0000-4000-8000-000000000002");
    const QString xls = dir.filePath(QStringLiteral("two.xls"));
    const QString pdf = dir.filePath(QStringLiteral("two.pdf"));
    const QString rtf = dir.filePath(QStringLiteral("two.rtf"));
    const QString xlsx = dir.filePath(QStringLiteral("two.xlsx"));
    R.OnModal = [&](QDialog* D) {
        auto* preview = qobject_cast<TPrintPreview*>(D);
        ASSERT_TRUE(preview);
        // The page buttons and the counter follow the preview.
        TPageNavigator* pages = preview->PageNavigator();
        ASSERT_TRUE(pages);
        // The counter is 1-based as "current / total", while currentPage is 0-based. After Next,
        // currentPage is 1 and the counter reads "2 / 2".
        EXPECT_EQ(S(pages->Counter()->text()), "1 / 2");
        EXPECT_FALSE(pages->FirstButton()->isEnabled());
        EXPECT_FALSE(pages->PriorButton()->isEnabled());
        pages->NextButton()->click();
        EXPECT_EQ(preview->Preview()->currentPage(), 1);
        EXPECT_EQ(S(pages->Counter()->text()), "2 / 2");
        EXPECT_FALSE(pages->NextButton()->isEnabled());
        EXPECT_FALSE(pages->LastButton()->isEnabled());
        pages->FirstButton()->click();
        EXPECT_EQ(S(pages->Counter()->text()), "1 / 2");
        pages->LastButton()->click();
        // Last goes to index 1, and Prior brings it back to 0.
        pages->PriorButton()->click();
        EXPECT_EQ(preview->Preview()->currentPage(), 0);

        // The XLS export shows its progress, whose stop (here: quitting)
        // writes nothing and says nothing.
        borvik::RequestShutdown();
        R.SaveAnswers = {xls};
        preview->XLSExportActionExecute();
        borvik::ResetShutdownForTests();
        EXPECT_FALSE(QFile::exists(xls));
        EXPECT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));

        R.F.S.ClearLog();
        // The four answers are used in order by the four exports below.
        R.SaveAnswers = {xls, pdf, rtf, xlsx};
        preview->XLSExportActionExecute();
        preview->PDFExportActionExecute();
        preview->WordExportActionExecute();
        // Excel 2007 + as in the report window.
        preview->XLSXExportActionExecute();
        // The data sources are gone: nothing is asked of the server.
        EXPECT_EQ(R.F.S.Queries().size(), 0);
        EXPECT_EQ(preview->Preview()->pageCount(), 2);
    };
    // Several record ids are passed as one '|'-joined string.
    ScriptServices().PreviewReport(QStringLiteral("company_card"), First + u'|' + Second);
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    const QString cells = SheetCells(xls);
    EXPECT_TRUE(cells.contains(CompanyName(R, First)));
    EXPECT_TRUE(cells.contains(CompanyName(R, Second)));
    const QString xlsxCells = SheetCells(xlsx);
    EXPECT_TRUE(xlsxCells.contains(CompanyName(R, First))) << S(xlsxCells.left(400));
    EXPECT_TRUE(xlsxCells.contains(CompanyName(R, Second)));
    // Both records on one sheet, named in the user's language.
    const QString sheets = ::Run(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, openpyxl\nprint('|'.join(openpyxl.load_workbook(sys.argv[1]).sheetnames))"),
                                  xlsx});
    // The preview's XLSX puts both records on a single sheet, unlike the form's sheet-per-page
    // XLSX.
    EXPECT_EQ(S(sheets), "Hárok1\n");
    // Printed, the sheet keeps to the report's two A4 pages.
    EXPECT_EQ(S(XlsPageSetup(xls)), "fit 1\nsetup paper=9 wide=1 tall=2 portrait=1\n");
    const QString info = PdfInfo(pdf);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\b")))) << S(info);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Subject:\\s+CRM Borvik generator")))) << S(info);
    // Titled with the report's name, not the window's caption.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Karta firmy\\n")))) << S(info);
    // Opens without a password; print, copy and annotate only.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+yes \\(print:yes copy:yes change:no addNotes:yes"))))
        << S(info);
    // Opened fitted and centred (the catalogue's viewer preferences).
    const QString objects = ::Run(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), pdf});
    EXPECT_TRUE(objects.contains(u"\"/FitWindow\": true")) << S(objects.left(2000));
    EXPECT_TRUE(objects.contains(u"\"/CenterWindow\": true"));
    // The card's band names its company in the outline.
    const QString outline = ::Run(QStringLiteral("qpdf"), {QStringLiteral("--json=2"), QStringLiteral("--json-key=outlines"), pdf});
    // Each record's band adds an outline entry titled with that company's name.
    for (const QString& id : {First, Second})
        EXPECT_TRUE(outline.contains(QStringLiteral("\"title\": \"%1\"").arg(CompanyName(R, id)))) << S(outline);
    EXPECT_EQ(R.Opened, QStringList{pdf});
    const QString rtfText = RtfText(rtf);
    EXPECT_TRUE(rtfText.contains(Ico(R, Second))) << S(rtfText.left(400));
    EXPECT_TRUE(rtfText.contains(Ico(R, First)));
}

// A "CACHE:" name is resolved into the cache folder, and the returned path equals
// CacheExportFileName for the same name.
TEST(ReportExports, ScriptExportIntoTheCacheFolder)
{
    ReportSession R;
    const QString file = ExportReport(QStringLiteral("company_card"), First, QStringLiteral("pdf"),
                                      QStringLiteral("CACHE:karta.pdf"), false, true);
    ASSERT_FALSE(file.isEmpty()) << S(R.Messages.join(u';'));
    EXPECT_EQ(file, CacheExportFileName(QStringLiteral("CACHE:karta.pdf")));
    EXPECT_TRUE(PdfText(file).contains(CompanyName(R, First)));
    EXPECT_EQ(R.Opened, QStringList{file});

    // "xls" through the dialog: the chosen file, a workbook others read.
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("karta.xls"));
    R.SaveAnswers = {xls};
    // With the other flag values, the call asks the stubbed dialog and returns its answer instead
    // of the cache path.
    EXPECT_EQ(ExportReport(QStringLiteral("company_card"), First, QStringLiteral("xls"), QStringLiteral("CACHE:karta.xls"),
                           true, false),
              xls);
    // The script's dialog offers its own filter text, not the window's "Dokument MS Excel"
    // wording.
    EXPECT_EQ(R.SaveFilters.last(), QStringLiteral("Microsoft Excel (*.xls)"));
    EXPECT_TRUE(SheetCells(xls).contains(CompanyName(R, First)));
    EXPECT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
}

TEST(ReportExports, PreviewXlsPreparesTheSpreadsheetLayoutAgainForEveryRecord)
{
    // The template leaves its letterhead out where ExportType is 'XLS'.
    // The preview's XLS prepares both records again from the data they
    // fetched; the preview keeps showing and printing the letterhead.
    ReportSession R;
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("cities.xls"));
    const QString pdf = dir.filePath(QStringLiteral("cities.pdf"));
    // The page count the preview showed is captured so the checks outside the lambda can compare
    // against it.
    int shownPages = 0;
    R.OnModal = [&](QDialog* D) {
        auto* preview = qobject_cast<TPrintPreview*>(D);
        ASSERT_TRUE(preview);
        shownPages = preview->Preview()->pageCount();
        R.F.S.ClearLog();
        R.SaveAnswers = {xls, pdf};
        preview->XLSExportActionExecute();
        // The XLS export prepares again from the data the preview already fetched, so there are no
        // queries and the shown page count stays the same.
        EXPECT_EQ(R.F.S.Queries().size(), 0);
        EXPECT_EQ(preview->Preview()->pageCount(), shownPages);
        preview->PDFExportActionExecute();
    };
    ScriptServices().PreviewReport(QStringLiteral("turnover_by_city"), QStringLiteral("1|2"));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    ASSERT_GE(shownPages, 2);
    const QString cells = SheetCells(xls);
    EXPECT_FALSE(cells.contains(QStringLiteral("Obrat podľa miest"))) << S(cells.left(300));
    // One total line per record, both records on the sheet.
    EXPECT_EQ(cells.count(QStringLiteral("Celkom ")), 2) << S(cells.right(300));
    // The PDF still prints the letterhead on every shown page.
    EXPECT_EQ(PdfText(pdf).count(QStringLiteral("Obrat podľa miest")), shownPages);
}

// The script's XLS export is given the path directly, with no dialog, and writes one sheet per
// page.
TEST(ReportExports, TheScriptsXlsKeepsEveryPageOnASheetOfItsOwn)
{
    ReportSession R;
    R.F.S.Api.LoadLangTexts();
    QTemporaryDir dir;
    const QString xls = dir.filePath(QStringLiteral("list.xls"));
    ASSERT_EQ(ExportReport(QStringLiteral("company_list"), QString(), QStringLiteral("xls"), xls, false, false), xls)
        << S(R.Messages.join(u';'));
    const QString sheets = ::Run(QStringLiteral("/usr/bin/python3"),
                                 {QStringLiteral("-c"),
                                  QStringLiteral("import sys, xlrd\nprint('|'.join(xlrd.open_workbook(sys.argv[1]).sheet_names()))"), xls});
    // A trailing '|' requires at least a third sheet name after the first two.
    EXPECT_TRUE(sheets.startsWith(QStringLiteral("Strana 1|Strana 2|"))) << S(sheets);
    EXPECT_TRUE(SheetCells(xls).contains(CompanyName(R, First)));
}

} // namespace

TEST(ReportExports, DemoOverviewPrintsItsChartCodesSubreportAndCrossTab)
{
    // The demo's overview from the server's companies: the first page
    // scans back to the largest company's IČO and e-mail, its contacts
    // follow it, the cross-tab's totals close the report.
    ReportSession R;
    // The active company with the largest turnover is the one the overview's first page shows.
    const auto top = R.F.Row(QStringLiteral("SELECT id, name, ico, email FROM crm_company WHERE turnover IS NOT NULL AND is_active = 1 "
                                            "ORDER BY turnover DESC LIMIT 1"));
    // The alphabetically first contact may not exist, so the checks that use it are guarded by an
    // empty-surname test.
    const auto contact = R.F.Row(QStringLiteral("SELECT surname FROM crm_contact WHERE company_id = '%1' ORDER BY surname LIMIT 1")
                                     .arg(top["id"].toString()));
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_overview"), QString(), QString(), false)) << S(R.Messages.join(u';'));
    // Its dialog asks for a note under the heading and whether to list
    // the contacts.
    bool contacts = true;
    // The lambda reads contacts by reference, so setting it to false later changes what the second
    // run's dialog answers.
    R.OnModal = [&](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("Note"))->setText(QStringLiteral("Pre vedenie"));
        d->findChild<QCheckBox*>(QStringLiteral("ShowContacts"))->setChecked(contacts);
        d->findChild<QPushButton*>(QStringLiteral("OkButton"))->click();
    };
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    // No warning containing this phrase may appear for any object of the template.
    EXPECT_TRUE(form.Report().warnings().filter(QStringLiteral("sa netlačí")).isEmpty())
        << S(form.Report().warnings().join(u'\n'));
    ASSERT_GE(form.Report().pageCount(), 3);

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("overview.pdf"));
    R.SaveAnswers = {pdf};
    form.ExportPdf();
    const QString text = PdfText(pdf);
    for (const QString& t : {QStringLiteral("Obrat najväčších firiem"), top["name"].toString(), QStringLiteral("Spolu"),
                             QStringLiteral("250 a viac"), QStringLiteral("Pre vedenie")})
        EXPECT_TRUE(text.contains(t)) << S(t);
    if (!contact["surname"].toString().isEmpty()) {
        EXPECT_TRUE(text.indexOf(contact["surname"].toString()) > text.indexOf(top["name"].toString()));
    }
    // pdftoppm with -singlefile renders page 1 at 200 dpi to page1.png, adding the extension
    // itself.
    const QString png = dir.filePath(QStringLiteral("page1"));
    ::Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"), QStringLiteral("-f"),
                                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf, png});
    // zbarimg -q prints one "TYPE:data" line per code it finds.
    const QString codes = ::Run(QStringLiteral("zbarimg"), {QStringLiteral("-q"), png + QStringLiteral(".png")});
    EXPECT_TRUE(codes.contains(QStringLiteral("CODE-128:") + top["ico"].toString())) << S(codes);
    EXPECT_TRUE(codes.contains(QStringLiteral("QR-Code:mailto:") + top["email"].toString())) << S(codes);

    // The spreadsheet: the codes' texts, the check boxes and the cross-tab.
    const QString xlsx = dir.filePath(QStringLiteral("overview.xlsx"));
    R.SaveAnswers = {xlsx};
    form.ExportXlsx();
    const QString cells = SheetCells(xlsx);
    EXPECT_TRUE(cells.contains(top["ico"].toString()));
    // Either box glyph counts, since the check box's state depends on the data.
    EXPECT_TRUE(cells.contains(QStringLiteral("\u2611")) || cells.contains(QStringLiteral("\u2610")));
    // One "Spolu" for each of the two totals the cross-tab prints.
    EXPECT_EQ(cells.count(QStringLiteral("Spolu")), 2);

    // Without the contacts the script hides the sub-report.
    contacts = false;
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    const QString pdf2 = dir.filePath(QStringLiteral("overview2.pdf"));
    R.SaveAnswers = {pdf2};
    form.ExportPdf();
    const QString text2 = PdfText(pdf2);
    EXPECT_TRUE(text2.contains(top["name"].toString()));
    if (!contact["surname"].toString().isEmpty()) {
        EXPECT_FALSE(text2.contains(contact["surname"].toString()));
    }
}

// Every export must report that there are no pages before any save dialog opens: four commands
// from the form, four from the preview, eight messages in all.
TEST(ReportExports, AReportWithoutPagesSaysSoBeforeAskingForAFile)
{
    ReportSession R;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    // Nothing shown yet: nothing to export, said before any file dialog.
    for (auto command : {&TPrintForm::ExportPdf, &TPrintForm::ExportPdfArchive, &TPrintForm::ExportXlsx, &TPrintForm::ExportWord})
        (form.*command)();
    // An empty preview (no record) likewise, its XLS prepared again first.
    bool shown = false;
    R.OnModal = [&](QDialog* D) {
        auto* preview = qobject_cast<TPrintPreview*>(D);
        ASSERT_TRUE(preview);
        for (auto command : {&TPrintPreview::PDFExportActionExecute, &TPrintPreview::XLSExportActionExecute,
                             &TPrintPreview::XLSXExportActionExecute, &TPrintPreview::WordExportActionExecute})
            (preview->*command)();
        shown = true;
    };
    // An empty id list leaves the card with no record, so the preview has no pages.
    ScriptServices().PreviewReport(QStringLiteral("company_card"), QString());
    ASSERT_TRUE(shown);
    // No save dialog was opened, so no filter was recorded.
    EXPECT_TRUE(R.SaveFilters.isEmpty()) << S(R.SaveFilters.join(u';'));
    EXPECT_EQ(R.Messages, QStringList(8, QStringLiteral("Nie sú žiadne strany na export")));

    // A file that cannot be written is said with no progress window over
    // the message: left open, it would come up over it, modal.
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    R.Messages.clear();
    int progressWindows = -1;
    // Counts the progress dialogs that still exist at the moment the message is shown.
    ReportUi().ShowMessage = [&](QWidget*, const QString& Text) {
        R.Messages << Text;
        progressWindows = 0;
        for (QWidget* w : QApplication::allWidgets())
            if (qobject_cast<QProgressDialog*>(w))
                ++progressWindows;
    };
    // The folder does not exist, so the PDF cannot be written.
    R.SaveAnswers = {QStringLiteral("/nonexistent-dir/list.pdf")};
    form.ExportPdf();
    ASSERT_EQ(R.Messages.size(), 1);
    EXPECT_TRUE(R.Messages[0].contains(u"/nonexistent-dir/list.pdf")) << S(R.Messages[0]);
    EXPECT_EQ(progressWindows, 0);
    // A failed write opens nothing.
    EXPECT_TRUE(R.Opened.isEmpty());
}
