// A 10,000-row company list (page header, "Page i of N" footer, four
// columns, a summary total) from its data source to a PDF file, as a ratio to
// drawing the same strings at the same positions with the same fonts
// straight into a QPdfWriter in the same run; the memory the prepared pages
// hold per page; and the time from the data to page 1 painted in the preview
// as a ratio to preparing the pages alone (the preview paints on demand).

#include "report/DataSource.h"
#include "report/Export.h"
#include "report/Report.h"
#include "report/view/ReportPreview.h"
#include "support/Goals.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace borvik::report;

namespace {

const int kRows = bench::Size(10000, 2000);
const int kRuns = bench::Rounds(5);

QString MemoXml(const QString& name, double left, double width, const QString& text, const QString& extra = {})
{
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="2" Width="%3" Height="18" Font.Height="-12" Font.Name="Arial" %5 Text="%4"/>)")
        .arg(name)
        .arg(left)
        .arg(width)
        .arg(text.toHtmlEscaped(), extra);
}

QByteArray CompanyListTemplate()
{
    const QString number = QStringLiteral(R"(HAlign="haRight" DisplayFormat.Kind="fkNumeric" DisplayFormat.FormatStr="%2.2n")");
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.9">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxPageFooter Name="PF" Height="22" Top="400" Width="718">%1</TfrxPageFooter>
<TfrxPageHeader Name="PH" Height="24" Top="20" Width="718">%2%3%4%5</TfrxPageHeader>
<TfrxMasterData Name="MasterData1" Height="22" Top="100" Width="718" DataSetName="Companies">%6%7%8%9</TfrxMasterData>
<TfrxReportSummary Name="S" Height="24" Top="300" Width="718">@SUMMARY@</TfrxReportSummary>
</TfrxReportPage>
</TfrxReport>)")
        .arg(MemoXml(QStringLiteral("F"), 500, 210, QStringLiteral("Page [Page#] of [TotalPages#]"), QStringLiteral(R"(HAlign="haRight")")),
             MemoXml(QStringLiteral("H1"), 0, 60, QStringLiteral("ID"), QStringLiteral(R"(Font.Style="1" Frame.Typ="8")")),
             MemoXml(QStringLiteral("H2"), 60, 300, QStringLiteral("Company"), QStringLiteral(R"(Font.Style="1" Frame.Typ="8")")),
             MemoXml(QStringLiteral("H3"), 360, 200, QStringLiteral("City"), QStringLiteral(R"(Font.Style="1" Frame.Typ="8")")),
             MemoXml(QStringLiteral("H4"), 560, 150, QStringLiteral("Turnover"), QStringLiteral(R"(Font.Style="1" Frame.Typ="8" HAlign="haRight")")),
             MemoXml(QStringLiteral("D1"), 0, 60, QStringLiteral("[Companies.\"id\"]")),
             MemoXml(QStringLiteral("D2"), 60, 300, QStringLiteral("[Companies.\"name\"]")),
             MemoXml(QStringLiteral("D3"), 360, 200, QStringLiteral("[Companies.\"city\"]")),
             MemoXml(QStringLiteral("D4"), 560, 150, QStringLiteral("[Companies.\"turnover\"]"), number))
        .replace(QStringLiteral("@SUMMARY@"),
                 MemoXml(QStringLiteral("T"), 360, 350, QStringLiteral("Total: [SUM(<Companies.\"turnover\">, MasterData1)]"),
                         number))
        .toUtf8();
}

// The same list with a template script: a handler on the data band sums the
// turnover, and the city column is printed through a function of the
// script.
QByteArray ScriptedListTemplate()
{
    const QString script = QStringLiteral(
        "var Total: Extended;&#13;&#10;"
        "function CityName(const S: String): String;&#13;&#10;begin&#13;&#10;  Result := Trim(S);&#13;&#10;end;&#13;&#10;"
        "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;"
        "  Total := Total + &lt;Companies.&quot;turnover&quot;&gt;;&#13;&#10;end;&#13;&#10;"
        "begin&#13;&#10;end.");
    QByteArray xml = CompanyListTemplate();
    xml.replace("<TfrxReport Version=\"4.9\">",
                QStringLiteral("<TfrxReport Version=\"4.9\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"%1\">")
                    .arg(script)
                    .toUtf8());
    xml.replace("DataSetName=\"Companies\">",
                "DataSetName=\"Companies\" OnBeforePrint=\"MasterData1OnBeforePrint\">");
    xml.replace("[Companies.&quot;city&quot;]", "[CityName(&lt;Companies.&quot;city&quot;&gt;)]");
    return xml;
}

TableDataSource Companies()
{
    TableDataSource s(QStringLiteral("Companies"),
                      {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("city"), QStringLiteral("turnover")});
    const QStringList cities{QStringLiteral("Bratislava"), QStringLiteral("Košice"), QStringLiteral("Žilina"),
                             QStringLiteral("Nitra"), QStringLiteral("Prešov")};
    for (int i = 1; i <= kRows; ++i)
        s.addRow({Value(qint64(i)), Value(QStringLiteral("Firma %1 s.r.o.").arg(i)), Value(cities[i % cities.size()]),
                  Value(i * 123.45)});
    return s;
}

// The reference: the same strings, positions and fonts, drawn directly.
void DrawDirect(const PreparedReport& r, const QString& file)
{
    QPdfWriter w(file);
    w.setResolution(96);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p(&w);
    QString family;
    int style = -1;
    for (int i = 0; i < r.pageCount(); ++i) {
        if (i > 0)
            w.newPage();
        for (const Primitive& it : r.pages[i].items) {
            if (it.kind != Primitive::Kind::Text)
                continue;
            if (it.fontFamily != family || it.fontStyle != style) {
                QFont f(it.fontFamily);
                f.setPixelSize(int(it.fontPixels));
                f.setBold(it.fontStyle & FontBold);
                p.setFont(f);
                family = it.fontFamily;
                style = it.fontStyle;
            }
            p.drawText(it.rect.adjusted(2, 1, -2, -1), it.hAlign == HAlign::Right ? Qt::AlignRight : Qt::AlignLeft,
                       it.text);
        }
    }
}

using bench::Median;

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    TableDataSource companies = Companies();
    const QByteArray xml = CompanyListTemplate();

    const QByteArray scriptedXml = ScriptedListTemplate();
    std::vector<double> engine, direct, prepareOnly, preview, scripted;
    // The longest the scripted list's preparation keeps the GUI thread from
    // its events: the stretches between calls of the progress callback.
    qint64 longestStretch = 0;
    int pages = 0;
    double perPage = 0;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer t;
        t.start();
        Report report;
        report.loadFromBytes(xml);
        report.addDataSource(&companies);
        if (!report.prepare()) {
            std::fprintf(stderr, "prepare failed\n");
            return 1;
        }
        const Status s = exportPdf(report.prepared(), dir.filePath(QStringLiteral("engine.pdf")));
        engine.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!s) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(s.error));
            return 1;
        }
        pages = report.pageCount();
        perPage = double(report.prepared().memoryBytes()) / pages;

        t.restart();
        DrawDirect(report.prepared(), dir.filePath(QStringLiteral("direct.pdf")));
        direct.push_back(double(t.nsecsElapsed()) / 1e6);

        t.restart();
        Report again;
        again.loadFromBytes(xml);
        again.addDataSource(&companies);
        again.prepare();
        prepareOnly.push_back(double(t.nsecsElapsed()) / 1e6);

        // The scripted list, prepared and written the same way.
        t.restart();
        Report withScript;
        withScript.loadFromBytes(scriptedXml);
        withScript.addDataSource(&companies);
        QElapsedTimer stretch;
        stretch.start();
        withScript.setProgress([&](int) {
            longestStretch = std::max(longestStretch, stretch.elapsed());
            stretch.restart();
            return true;
        });
        const bool prepared = bool(withScript.prepare());
        longestStretch = std::max(longestStretch, stretch.elapsed());
        if (!prepared || !withScript.scriptMessages().empty() || withScript.pageCount() != pages) {
            std::fprintf(stderr, "the scripted list did not prepare as the plain one\n");
            return 1;
        }
        if (!exportPdf(withScript.prepared(), dir.filePath(QStringLiteral("scripted.pdf")))) {
            std::fprintf(stderr, "scripted export failed\n");
            return 1;
        }
        scripted.push_back(double(t.nsecsElapsed()) / 1e6);

        // Data to page 1 painted in the preview: prepare, hand over, paint.
        t.restart();
        Report shown;
        shown.loadFromBytes(xml);
        shown.addDataSource(&companies);
        shown.prepare();
        ReportPreview view;
        view.resize(1000, 800);
        view.setReport(shown.prepared());
        view.show();
        QImage screen(view.size(), QImage::Format_RGB32);
        view.render(&screen);
        preview.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("report list to PDF: %d rows, %d pages; each ratio the median of its runs' own ratios\n", kRows, pages);
    bench::Figure("engine (prepare + PDF), median", Median(engine), " ms");
    bench::Figure("direct QPdfWriter, median", Median(direct), " ms");
    bench::RatioAtMost("engine / drawing the same strings straight into a PDF", bench::TPaired(direct, engine), 1.0);
    bench::Figure("prepared memory per page", perPage / 1024.0, " KiB");
    bench::Figure("template script (handler per row, function per memo)", Median(scripted), " ms");
    bench::RatioAtMost("the list with its script / without", bench::TPaired(engine, scripted), 1.5);
    bench::AtMost("longest stretch of the scripted list without events", double(longestStretch), 16, " ms");
    bench::Figure("preview, data to page 1, median", Median(preview), " ms");
    bench::Figure("preparing alone, median", Median(prepareOnly), " ms");
    bench::RatioAtMost("preview: data to page 1 / preparing alone", bench::TPaired(prepareOnly, preview), 1.2);
    return 0;
}
