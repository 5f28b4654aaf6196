// Grid export of a 100,000-row, 12-column result to .xlsx:
//  (a) reply -> file (parse the reply, convert and write every cell), as a
//      ratio to libxlsxwriter writing the same cells from memory (already
//      converted values, same formats, same constant-memory mode);
//  (b) the peak memory the export adds;
//  (c) the longest stretch the GUI thread is blocked while the export window
//      runs the export on its worker.

#include "api/CrmDataSet.h"
#include "core/CrmGrid.h"
#include "dashboard/GridExport.h"
#include "dashboard/GridExportForm.h"

#include "support/Goals.h"
#include "support/GridReply.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int Rows = bench::GridReplyRows;
constexpr int Cols = bench::GridReplyCols;

QString makeReply()
{
    return bench::MakeGridReply();
}

const char* kColumnsXml =
    "<columnset rowid=\"f0\" pagging=\"no\">"
    "<column field=\"f0\">ID</column><column field=\"f1\" width=\"200\">Názov</column><column field=\"f2\">Mesto</column>"
    "<column field=\"f3\">Počet</column><column field=\"f4\">Obrat</column>"
    "<column field=\"f5\">Dátum</column><column field=\"f6\">Ulica</column><column field=\"f7\">E-mail</column>"
    "<column field=\"f8\">Zmena</column><column field=\"f9\">Aktívna</column>"
    "<column field=\"f10\">Poznámka</column><column field=\"f11\">Zľava</column></columnset>";

TGridExportSpec spec()
{
    TGridExportSpec s;
    s.Caption = QStringLiteral("Firmy");
    for (int c = 0; c < Cols; ++c)
        s.Columns.append({QStringLiteral("Stĺpec %1").arg(c), QStringLiteral("f%1").arg(c), 100});
    s.SQL = QStringLiteral("SELECT bench");
    return s;
}

// The same cells, converted beforehand, written straight with libxlsxwriter.
struct Memory {
    std::vector<QByteArray> text; // Rows x Cols, empty where a number/date
    std::vector<double> number;
    std::vector<lxw_datetime> date;
};

Memory toMemory(const QString& reply)
{
    Memory m;
    m.text.resize(size_t(Rows) * Cols);
    m.number.resize(size_t(Rows) * Cols);
    m.date.resize(size_t(Rows) * Cols);
    TCrmDataSet ds;
    ds.JSonParse(reply);
    for (int r = 0; r < Rows; ++r) {
        ds.Seek(r);
        for (int c = 0; c < Cols; ++c) {
            const size_t i = size_t(r) * Cols + c;
            const QString t = ds.AsString(c);
            if (c == 4 || c == 11)
                m.number[i] = t.toDouble();
            else if (c == 5 || c == 8)
                m.date[i] = lxw_datetime{t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt(),
                                         c == 8 ? t.mid(11, 2).toInt() : 0, c == 8 ? t.mid(14, 2).toInt() : 0, 0};
            else
                m.text[i] = t.toUtf8();
        }
    }
    return m;
}

void writeFromMemory(const Memory& m, const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    const QByteArray tmp = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options o{};
    o.constant_memory = LXW_TRUE;
    o.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* wb = workbook_new_opt(path.constData(), &o);
    lxw_format* text = workbook_add_format(wb);
    format_set_font_size(text, 9);
    lxw_format* num = workbook_add_format(wb);
    format_set_font_size(num, 9);
    format_set_num_format(num, "#,##0.00");
    lxw_format* date = workbook_add_format(wb);
    format_set_font_size(date, 9);
    format_set_num_format(date, "d.m.yyyy");
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Firmy");
    for (int c = 0; c < Cols; ++c)
        worksheet_write_string(ws, 1, lxw_col_t(c), "Stĺpec", text);
    for (int r = 0; r < Rows; ++r)
        for (int c = 0; c < Cols; ++c) {
            const size_t i = size_t(r) * Cols + c;
            if (c == 4 || c == 11)
                worksheet_write_number(ws, lxw_row_t(r + 2), lxw_col_t(c), m.number[i], num);
            else if (c == 5 || c == 8)
                { lxw_datetime d = m.date[i]; worksheet_write_datetime(ws, lxw_row_t(r + 2), lxw_col_t(c), &d, date); }
            else
                worksheet_write_string(ws, lxw_row_t(r + 2), lxw_col_t(c), m.text[i].constData(), text);
        }
    workbook_close(wb);
}

long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return 0;
}


} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString reply = makeReply();
    std::printf("reply: %d rows x %d columns, %.1f MB of text\n", Rows, Cols, reply.size() * 2 / 1e6);
    const auto runner = [&reply](TCrmDataSet& ds, const QString&) { ds.JSonParse(reply); };

    // (b) peak memory added by one export (the reply text itself excluded).
    const long before = statusKb("VmRSS:");
    std::atomic<bool> running{true};
    std::atomic<long> peak{before};
    std::thread sampler([&]() {
        while (running) {
            peak = std::max(peak.load(), statusKb("VmRSS:"));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
    RunGridExport(spec(), dir.filePath(QStringLiteral("export2.xlsx")), {}, runner);
    running = false;
    sampler.join();
    bench::Figure("(b) peak memory added by the export", (peak - before) / 1024.0, " MB",
                  "the reply text held by the caller: " + std::to_string(int(reply.size() * 2 / 1048576.0)) + " MB");

    // (a) the reference just before each export.
    const Memory memory = toMemory(reply);
    auto reference = [&] {
        return bench::TimeMs([&] { writeFromMemory(memory, dir.filePath(QStringLiteral("ref.xlsx"))); });
    };
    auto exportOnce = [&] {
        QString error;
        const double ms = bench::TimeMs(
            [&] { error = RunGridExport(spec(), dir.filePath(QStringLiteral("export.xlsx")), {}, runner); });
        if (!error.isEmpty()) {
            std::fprintf(stderr, "export failed: %s\n", qPrintable(error));
            std::exit(1);
        }
        return ms;
    };
    const bench::TPaired pairs = bench::Interleave(bench::Rounds(5), reference, exportOnce);
    bench::Figure("(a) reply -> file, median", bench::Median(pairs.Ours), " ms");
    bench::Figure("    libxlsxwriter from memory, median", bench::Median(pairs.Reference), " ms");
    bench::RatioAtMost("(a) reply -> file / libxlsxwriter from memory", pairs, 1.2);
    bench::Figure("    file", QFileInfo(dir.filePath(QStringLiteral("export.xlsx"))).size() / 1e6, " MB");

    // (c) the export window: the longest gap between GUI-thread ticks.
    TCrmGrid grid;
    grid.SetupFromXML(QString::fromUtf8(kColumnsXml));
    TGridExportForm form;
    form.Grid = &grid;
    form.QueryRunner = runner;
    const QString file = dir.filePath(QStringLiteral("window.xlsx"));
    form.AskFileName = [file]() { return file; };
    bool done = false;
    QString finishedWith = QStringLiteral("(not finished)");
    form.OnFinished = [&](const QString& error) {
        done = true;
        finishedWith = error;
    };
    // The note where the file went: printed, not a box that waits for a click.
    QString note;
    form.OnMessage = [&note](const QString& text) { note = text; };
    form.show();
    form.AllCheckbox->click();
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0, longest = 0, longestAt = 0;
    QTimer tick;
    tick.setInterval(2);
    QObject::connect(&tick, &QTimer::timeout, [&]() {
        const qint64 now = clock.elapsed();
        if (now - last > longest) {
            longest = now - last;
            longestAt = now;
        }
        last = now;
    });
    tick.start();
    // Reference: the same ticks with nothing running, as long as an export.
    last = clock.elapsed();
    while (clock.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 idleLongest = longest;
    longest = 0;
    last = clock.elapsed();
    const qint64 start = last;
    form.SaveButtonClick();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!finishedWith.isEmpty() || !note.contains(file) || QFileInfo(file).size() == 0) {
        std::fprintf(stderr, "the export window did not write %s: %s %s\n", qPrintable(file), qPrintable(finishedWith),
                     qPrintable(note));
        return 1;
    }
    bench::Figure("(c) export window, start to finish", double(clock.elapsed() - start), " ms",
                  "idle GUI thread's longest block in the same run " + std::to_string(idleLongest) + " ms");
    bench::Under("(c) export window: longest GUI-thread block", double(longest), 50);
    bench::Figure("    it ended, after the start", double(longestAt - start), " ms");
    return 0;
}
