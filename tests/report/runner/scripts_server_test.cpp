// Template scripts in the report window, over the demo database: a stored
// report whose totals only its script computes, read back from the
// preview, the PDF (pdftotext) and the XLS export (xlrd); and a template
// whose script does not compile, which the window reports once while it
// still shows the report.

#include "ReportSession.h"

#include "report/Formats.h"
#include "report/Report.h"
#include "script/Supervision.h"
#include "support/ChildProgram.h"
#include "support/WaitForRequests.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

QString RunTool(const QString& Program, const QStringList& Args)
{
    const borvik::test::ChildResult p = borvik::test::RunChild(Program, Args);
    if (!p.Ok()) {
        ADD_FAILURE() << S(Program) << " failed: " << p.Err.toStdString();
        return QString();
    }
    return QString::fromUtf8(p.Out);
}

QStringList PreparedTexts(const borvik::report::Report& R)
{
    QStringList out;
    for (const auto& page : R.prepared().pages)
        for (const auto& item : page.items)
            if (item.kind == borvik::report::Primitive::Kind::Text)
                out << item.text;
    return out;
}

// The script's FormatFloat prints with the report's separators, as its
// display formats do.
QString Money(double V, const QLocale& Locale)
{
    return borvik::report::formatPicture(QStringLiteral("#,##0.00"), V, borvik::report::numberSeparators(Locale));
}

// The company list's template with its (empty) script replaced by the
// given one, written as the template stores it.
void ReplaceCompanyListScript(ReportSession& R, const QByteArray& Script)
{
    const QString file = R.F.S.Api.AppDBPath(QStringLiteral("Reports")) + QStringLiteral("company_list.fr3");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray xml = f.readAll();
    f.close();
    ASSERT_TRUE(xml.contains("ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\""));
    xml.replace("ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\"", "ScriptText.Text=\"" + Script + "\"");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(xml);
}

} // namespace

TEST(ReportScripts, DemoTotalsComeFromTheTemplateScript)
{
    ReportSession R;
    const QString where = QStringLiteral("FROM crm_company WHERE is_active = 1 AND city IS NOT NULL");
    const auto all = R.F.Row(QStringLiteral("SELECT COUNT(*) AS n, COUNT(DISTINCT city) AS cities, SUM(turnover) AS total, MAX(turnover) AS largest ") + where);
    const auto first = R.F.Row(QStringLiteral("SELECT city, COUNT(*) AS n, SUM(turnover) AS total ") + where
                               + QStringLiteral(" GROUP BY city ORDER BY city LIMIT 1"));
    const auto big = R.F.Row(QStringLiteral("SELECT name ") + where + QStringLiteral(" AND turnover >= 1000000 LIMIT 1"));
    ASSERT_FALSE(first["city"].toString().isEmpty());

    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("turnover_by_city"), QString(), QString(), false)) << S(R.Messages.join(u';'));
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    const int pages = form.Report().pageCount();
    ASSERT_GT(pages, 1);
    const QStringList texts = PreparedTexts(form.Report());
    const QString grand = QStringLiteral("Celkom %1 miest, %2 firiem: %3")
                              .arg(all["cities"].toVariant().toString(), all["n"].toVariant().toString(),
                                   Money(all["total"].toVariant().toDouble(), form.Report().locale()));
    const QString city = QStringLiteral("Spolu %1 (%2): %3")
                             .arg(first["city"].toString(), first["n"].toVariant().toString(),
                                  Money(first["total"].toVariant().toDouble(), form.Report().locale()));
    EXPECT_TRUE(texts.contains(grand)) << S(grand);
    EXPECT_TRUE(texts.contains(city)) << S(city);
    // The script's own MAX over the data band's rows.
    const QString largest = QStringLiteral("Najväčší obrat: ") + Money(all["largest"].toVariant().toDouble(), form.Report().locale());
    EXPECT_TRUE(texts.contains(largest)) << S(largest);
    // Two passes: the page header knows the page count on page 1.
    EXPECT_TRUE(texts.contains(QStringLiteral("Strana 1 z %1").arg(pages)));
    // Large turnovers are bold: the script set the memo's font per row.
    if (!big.isEmpty()) {
        bool boldSeen = false;
        for (const auto& page : form.Report().prepared().pages)
            for (const auto& item : page.items)
                boldSeen = boldSeen || (item.isNumber && item.number >= 1000000 && (item.fontStyle & 1));
        EXPECT_TRUE(boldSeen);
    }

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("turnover.pdf"));
    R.SaveAnswers = {pdf};
    form.ExportPdf();
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(grand)) << S(text.right(400));
    EXPECT_TRUE(text.contains(QStringLiteral("Obrat podľa miest")));

    // The spreadsheet leaves the letterhead out ("ExportType" is 'XLS'
    // there) and keeps the totals.
    const QString xls = dir.filePath(QStringLiteral("turnover.xls"));
    R.SaveAnswers = {xls};
    form.ExportXls();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    const QString cells = RunTool(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"), QStringLiteral("import sys, xlrd\n"
                                                                        "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                                        "for r in range(s.nrows):\n"
                                                                        "    for c in s.row_values(r):\n"
                                                                        "        if c != '': print(c)\n"),
                                   xls});
    EXPECT_FALSE(cells.contains(QStringLiteral("Obrat podľa miest")));
    EXPECT_FALSE(cells.contains(QStringLiteral("Strana 1 z")));
    EXPECT_TRUE(cells.contains(grand)) << S(cells.right(400));
    EXPECT_TRUE(cells.contains(city));

    // The window still shows and prints the report as it prints: a PDF
    // made after the spreadsheet has its letterhead.
    QStringList shown;
    for (const auto& item : form.Report().prepared().pages.front().items)
        shown << item.text;
    EXPECT_TRUE(shown.contains(QStringLiteral("Strana 1 z %1").arg(pages)));
    const QString after = dir.filePath(QStringLiteral("after.pdf"));
    R.SaveAnswers = {after};
    form.ExportPdf();
    const QString again = RunTool(QStringLiteral("pdftotext"), {after, QStringLiteral("-")});
    EXPECT_TRUE(again.contains(QStringLiteral("Strana 1 z"))) << S(again.left(400));
    EXPECT_TRUE(again.contains(grand));
}

TEST(ReportScripts, AScriptThatDoesNotCompileIsReportedOnceAndTheReportShows)
{
    ReportSession R;
    R.F.S.Api.LoadLangTexts();
    // The company list, its script spoiled in its fourth line.
    ReplaceCompanyListScript(R, "var&#13;&#10;  X: Integer;&#13;&#10;begin&#13;&#10;  X := Nonsense(1);&#13;&#10;end.");

    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_EQ(R.Messages.size(), 1) << S(R.Messages.join(u';'));
    // The interpreter's words in the user's language, as the designer shows them.
    EXPECT_EQ(S(R.Messages[0]), "Skript šablóny má chybu na riadku 4: Neznámy identifikátor 'Nonsense'\n"
                                "Zostava sa pripravila bez skriptu.");
    EXPECT_GT(form.Report().pageCount(), 1);
}

// A script that a limit ends is told in the user's language, the reason
// included: the interpreter's English words have their Slovak rows.
TEST(ReportScripts, AScriptALimitEndsIsToldInTheUsersLanguage)
{
    const struct {
        const char* Script; // lines
        const char* Told;
    } Cases[] = {
        {"begin|  while True do ;|end.",
         "Chyba skriptu šablóny v begin ... end. (riadok 2): Skript vyčerpal povolený počet krokov"},
        {"var|  L: TStringList;|begin|  L := TStringList.Create;|  while True do L.Add(StringOfChar('x', 1000000 + L.Count));|end.",
         "Chyba skriptu šablóny v begin ... end. (riadok 5): Nedostatok pamäte"},
        {"var|  S: String;|begin|  S := DupeString('ab', 40000000);|end.",
         "Chyba skriptu šablóny v begin ... end. (riadok 4): Reťazec dlhší ako 64 M znakov"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Script);
        ReportSession R;
        R.F.S.Api.LoadLangTexts();
        ReplaceCompanyListScript(R, QByteArray(C.Script).replace("'", "&#39;").replace("|", "&#13;&#10;"));

        borvik::script::setScriptMemoryCeiling(int64_t(256) << 20);
        TPrintForm form;
        ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
        form.ViewReportButtonClick();
        ASSERT_TRUE(WaitForRequests(&form));
        borvik::script::setScriptMemoryCeiling(0);
        ASSERT_EQ(R.Messages.size(), 1) << S(R.Messages.join(u';'));
        EXPECT_EQ(S(R.Messages[0]), C.Told);
        EXPECT_GT(form.Report().pageCount(), 1);
    }
}
