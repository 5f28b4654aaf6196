// A grid opened on an unpaged 100,000-row, 12-column result:
//  (a) reply arrival -> rows in the model, against the plain row-set ingest
//      (parse + read every cell) measured in the same run;
//  (b) the longest stretch the GUI thread is blocked during the whole load;
//  (c) memory held per cell by the row store.

#include "api/CrmDataSet.h"
#include "core/CrmGrid.h"
#include "core/GridRows.h"

#include "support/Goals.h"
#include "support/GridReply.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int Rows = bench::GridReplyRows;
constexpr int Cols = bench::GridReplyCols;

QString makeReply()
{
    return bench::MakeGridReply();
}

const char* columnsXml()
{
    return "<columnset rowid=\"f0\" pagging=\"no\">"
           "<column field=\"f1\" width=\"200\">Názov</column><column field=\"f2\">Mesto</column>"
           "<column field=\"f3\">Počet</column><column field=\"f4\" type=\"currency\">Obrat</column>"
           "<column field=\"f5\">Dátum</column><column field=\"f6\">Ulica</column><column field=\"f7\">E-mail</column>"
           "<column field=\"f8\">Zmena</column><column field=\"f9\" type=\"check\">Aktívna</column>"
           "<column field=\"f10\">Poznámka</column><column field=\"f11\" type=\"percentage\">Zľava</column>"
           "<column field=\"f0\">ID</column></columnset><select>SELECT bench</select>";
}

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLong() * 4 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString reply = makeReply();
    std::printf("reply: %d rows x %d columns, %.1f MB of text\n", Rows, Cols, reply.size() * 2 / 1e6);

    // The reference: parse and read every cell. On a thread that was asleep
    // until then, as the grid's worker is: a busy machine's scheduler runs a
    // thread that just woke ahead of one that has been running (the GUI
    // thread), which would favour whichever side ran on the woken thread.
    auto ingest = [&] {
        qsizetype chars = 0;
        double ms = 0;
        std::thread worker([&] {
            ms = bench::TimeMs([&] {
                TCrmDataSet ds;
                ds.JSonParse(reply);
                while (ds.Step())
                    for (int c = 0; c < Cols; ++c)
                        chars += ds.AsString(c).size();
            });
        });
        worker.join();
        if (chars == 0)
            std::exit(1);
        return ms;
    };

    // The grid: parse + build on the worker, swap into the model on the GUI
    // thread, measured from the reply's arrival to the rows in the model.
    TCrmGrid grid;
    grid.resize(1000, 600);
    grid.show();
    grid.SetupFromXML(QString::fromUtf8(columnsXml()));
    QElapsedTimer arrival;
    grid.QueryRunner = [&](TCrmDataSet& ds, const QString&) {
        arrival.start(); // the reply has arrived
        ds.JSonParse(reply);
    };
    std::vector<double> blocks;
    auto open = [&] {
        QElapsedTimer tick;
        qint64 maxGap = 0;
        QTimer probe;
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            maxGap = std::max(maxGap, tick.nsecsElapsed());
            tick.restart();
        });
        bool done = false;
        tick.start();
        probe.start();
        grid.Open([&] { done = true; });
        // The GUI thread sleeps between events, as in the program: polling
        // would take a core from the worker on a busy machine.
        while (!done)
            app.processEvents(QEventLoop::WaitForMoreEvents);
        const double ms = double(arrival.nsecsElapsed()) / 1e6;
        // Let the view lay out and paint the new rows too.
        for (int k = 0; k < 20; ++k)
            app.processEvents(QEventLoop::AllEvents, 5);
        probe.stop();
        blocks.push_back(double(maxGap) / 1e6);
        if (grid.Model()->rowCount() != Rows) {
            std::printf("wrong row count %d\n", grid.Model()->rowCount());
            std::exit(1);
        }
        return ms;
    };
    // An ingest just before each open: both sides of a pair see the same load.
    const bench::TPaired pairs = bench::Interleave(bench::Rounds(7), ingest, open);
    bench::Figure("plain ingest (parse + read every cell), median", bench::Median(pairs.Reference), " ms");
    bench::Figure("grid: reply arrival -> rows in the model, median", bench::Median(pairs.Ours), " ms");
    bench::RatioAtMost("grid: reply -> rows in the model / plain ingest", pairs, 1.2);
    bench::Under("grid: longest GUI-thread block during the load (median)", bench::Median(blocks), 50);

    // Memory held per cell by a store.
    grid.SetupFromXML(QString::fromUtf8(columnsXml()));
    app.processEvents();
    TGridBuildSpec spec;
    for (int c = 0; c < Cols; ++c) {
        TGridColumn col;
        col.Field = QStringLiteral("f%1").arg(c);
        spec.Columns.append(col);
    }
    std::shared_ptr<TGridRowStore> store;
    long before = 0, after = 0;
    {
        TCrmDataSet ds;
        ds.JSonParse(reply);
        before = rssKb();
        store = BuildGridRows(ds, spec);
        after = rssKb();
    }
    qsizetype heap = 0;
    for (const TGridRow& r : store->Rows) {
        heap += qsizetype(sizeof(TGridRow)) + qsizetype(r.Cells.capacity() * sizeof(TGridCell));
        if (!r.Texts.isEmpty())
            heap += 16 + ((r.Texts.size() + 1) * 2 + 7) / 8 * 8;
    }
    const double cells = double(Rows) * Cols;
    std::printf("memory per cell: %.1f bytes counted (cell %zu bytes + its share of the row text), %.1f bytes by RSS growth\n",
                double(heap) / cells, sizeof(TGridCell), double(after - before) * 1024 / cells);
    return 0;
}
