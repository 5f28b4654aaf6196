// A 10,000-row company list (the demo's template, about 250 pages) in the
// report window, with the data already fetched:
//  (a) from "Zobraziť" to page 1 painted on screen (preparation, handing
//      the pages to the preview, painting what the window shows), against
//      preparing the pages alone (layout, both passes), measured in the
//      same run. The preview paints pages on demand, so the goal is 1.2x,
//      not the cost of painting every page;
//  (b) memory the prepared pages hold, per page.

#include "report/runner/FrCrmDataSet.h"
#include "report/runner/PrintForm.h"
#include "report/view/ReportPreview.h"
#include "support/Goals.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int Rows = 10000;
const int Runs = bench::Rounds(9);

QString makeReply()
{
    QString s = QStringLiteral(
                    "{\"rowsCount\":%1,\"header\":[{\"name\":\"name\",\"type\":\"string\"},{\"name\":\"city\",\"type\":\"string\"},"
                    "{\"name\":\"ico\",\"type\":\"string\"},{\"name\":\"turnover\",\"type\":\"real\"}],\"data\":[")
                    .arg(Rows);
    for (int r = 0; r < Rows; ++r) {
        s += r ? QStringLiteral(",") : QString();
        s += QStringLiteral("{\"name\":\"Firma č. %1 s.r.o.\",\"city\":\"%2\",\"ico\":\"%3\",\"turnover\":\"%4.50\"}")
                 .arg(r)
                 .arg(r % 3 ? QStringLiteral("Bratislava") : QStringLiteral("Košice"))
                 .arg(31000000 + r)
                 .arg((r * 7919) % 1000000);
    }
    return s + QStringLiteral("]}");
}

using bench::Median;

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);

    TfrCrmDataSet company(QStringLiteral("Company"));
    if (!company.LoadReply(makeReply()).isOk()) {
        std::fprintf(stderr, "bench_report_view: the reply did not read\n");
        return 1;
    }
    TPrintForm form;
    form.resize(1280, 900);
    const auto loaded =
        form.Report().loadFromFile(QStringLiteral(BORVIK_SOURCE_DIR "/tests/server/demo/reports/company_list.fr3"));
    if (!loaded.isOk()) {
        std::fprintf(stderr, "bench_report_view: %s\n", qPrintable(loaded.error));
        return 1;
    }
    form.Report().addDataSource(&company);
    form.show();
    QApplication::processEvents();

    std::vector<double> prepareMs, viewMs, showMs, paintMs;
    int pages = 0;
    for (int run = 0; run < Runs; ++run) {
        QElapsedTimer t;
        t.start();
        const auto s = form.Report().prepare(true);
        prepareMs.push_back(t.nsecsElapsed() / 1e6);
        if (!s.isOk()) {
            std::fprintf(stderr, "bench_report_view: %s\n", qPrintable(s.error));
            return 1;
        }
        pages = form.Report().pageCount();

        form.Preview()->clear();
        QApplication::processEvents();
        t.restart();
        // The view path after the fetch: prepare, hand over, paint page 1.
        form.Report().prepare(true);
        const double a = t.nsecsElapsed() / 1e6;
        form.ShowPrepared();
        const double b = t.nsecsElapsed() / 1e6;
        form.repaint();
        viewMs.push_back(t.nsecsElapsed() / 1e6);
        showMs.push_back(b - a);
        paintMs.push_back(viewMs.back() - b);
    }
    const std::size_t bytes = form.Report().prepared().memoryBytes();
    const bench::TPaired pairs(prepareMs, viewMs);
    std::printf("report view: %d rows, %d pages\n", Rows, pages);
    bench::Figure("prepare (layout, both passes), median", Median(prepareMs), " ms");
    bench::Figure("Zobrazit -> page 1 painted, median", Median(viewMs), " ms");
    bench::RatioAtMost("Zobrazit -> page 1 painted / preparing alone", pairs, 1.2);
    bench::Figure("  of which pages to the preview", Median(showMs), " ms");
    bench::Figure("  of which painting page 1", Median(paintMs), " ms");
    bench::Figure("prepared pages memory per page", pages ? double(bytes) / pages / 1024.0 : 0.0, " KiB");
    return 0;
}
