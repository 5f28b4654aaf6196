// From starting the program to its login window painted, against a minimal
// Qt Widgets program (one small window) started and painted the same way,
// in alternating rounds: wall time (goal: at most 1.6x the minimal window)
// and the peak memory at that moment (goal: at most 32 MiB); the processor
// time each used until then is shown beside.
//
// Both programs run as they are, as child processes with a private home
// folder; a probe plugin loaded by Qt itself (probe/PaintProbe.cpp) reports
// the moment the first window has painted, with the process's processor
// time and memory, and ends the process there.

#include "support/ChildProgram.h"
#include "support/Goals.h"
#include "support/PrivateHome.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

struct TStart {
    double WallMs = 0; // spawn -> first window painted
    double CpuMs = 0;  // the child's processor time until then
    double PeakMiB = 0;
    double RssMiB = 0;
    QByteArray Window; // class of the window painted
};

qint64 MonotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TStart Start(const char* program)
{
    const qint64 spawned = MonotonicNs();
    const borvik::test::ChildResult r = borvik::test::RunChild(QString::fromLocal8Bit(program), {}, 60000);
    TStart s;
    for (const QByteArray& line : r.Out.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 6 && f[0] == "paint-probe") {
            s.WallMs = double(f[1].toLongLong() - spawned) / 1e6;
            s.CpuMs = double(f[2].toLongLong()) / 1e6;
            s.PeakMiB = double(f[3].toLong()) / 1024;
            s.RssMiB = double(f[4].toLong()) / 1024;
            s.Window = f[5];
        }
    }
    if (!r.Ok() || s.Window.isEmpty()) {
        std::fprintf(stderr, "bench_startup: %s painted no window (exit %d)\n%s\n", program, r.ExitCode,
                     r.Err.right(2000).constData());
        std::exit(1);
    }
    return s;
}

std::vector<double> Of(const std::vector<TStart>& starts, double TStart::*member)
{
    std::vector<double> v;
    for (const TStart& s : starts)
        v.push_back(s.*member);
    return v;
}

} // namespace

int main()
{
    // Login history, desktop settings and caches in a folder of its own.
    borvik::test::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const QByteArray plugins = qgetenv("QT_PLUGIN_PATH");
    qputenv("QT_PLUGIN_PATH", QByteArray(BORVIK_PROBE_DIR) + (plugins.isEmpty() ? "" : ":" + plugins));
    qputenv("QT_QPA_GENERIC_PLUGINS", "borvikpaintprobe");

    // Both once unmeasured: the libraries come from the page cache after.
    Start(BORVIK_MINIMAL_WINDOW);
    Start(BORVIK_PROGRAM);
    std::vector<TStart> minimal, program;
    for (int round = 0; round < bench::Rounds(9); ++round) {
        minimal.push_back(Start(BORVIK_MINIMAL_WINDOW));
        program.push_back(Start(BORVIK_PROGRAM));
        if (program.back().Window != "TLoginForm") {
            std::fprintf(stderr, "bench_startup: the program painted %s first, not the login window\n",
                         program.back().Window.constData());
            return 1;
        }
    }
    const bench::TPaired wall(Of(minimal, &TStart::WallMs), Of(program, &TStart::WallMs));
    const bench::TPaired cpu(Of(minimal, &TStart::CpuMs), Of(program, &TStart::CpuMs));
    std::printf("start to the first window painted, %s platform\n", qgetenv("QT_QPA_PLATFORM").constData());
    bench::Figure("minimal Qt Widgets window: wall, median", bench::Median(wall.Reference), " ms");
    bench::Figure("login window: wall, median", bench::Median(wall.Ours), " ms");
    bench::RatioAtMost("start to the login window painted / a minimal window", wall, 1.6);
    bench::Figure("minimal window: processor time, median", bench::Median(cpu.Reference), " ms");
    bench::Figure("login window: processor time, median", bench::Median(cpu.Ours), " ms");
    bench::Figure("  processor time against the minimal window, median of pairs", cpu.Ratio(), "x");
    bench::Figure("minimal window: peak memory, median", bench::Median(Of(minimal, &TStart::PeakMiB)), " MiB");
    bench::AtMost("login window painted: peak memory (median)", bench::Median(Of(program, &TStart::PeakMiB)), 32,
                  " MiB");
    bench::Figure("  resident then, median", bench::Median(Of(program, &TStart::RssMiB)), " MiB");
    return 0;
}
