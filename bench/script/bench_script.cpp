// Five workloads timed in our interpreter and in Lua 5.4 in the same run.
// Lua runs as a subprocess and times itself with os.clock, so its start-up
// is not counted; our side is timed around the call (compiling excluded).
// Both sides count the processor time of their process (os.clock is
// clock()), so a busy machine that keeps either waiting for a processor
// does not tilt the ratio. Each workload prints its goal (a ratio to Lua)
// and marks a miss.
//
//   bench_script                  all workloads, against Lua
//   bench_script fib --once       one run of the matching workloads, no Lua
//                                 (for counting instructions under callgrind)

#include "script/Executor.h"
#include "support/Goals.h"
#include "support/Goals.h"

#include <QProcess>
#include <QTemporaryFile>
#include <cstdio>
#include <ctime>
#include <string>

using namespace borvik::script;

namespace {

struct Workload {
    const char *name;
    const char *pascal; // procedure Run
    const char *lua;    // body timed by os.clock
    double goal;        // the largest ratio to Lua that meets the goal
};

const Workload kWorkloads[] = {
    {"integer loop",
     "procedure Run; var i, s: Integer; begin s := 0; for i := 1 to 30000000 do s := s + i mod 7; Check(s) end;",
     "local s = 0 for i = 1, 30000000 do s = s + i % 7 end assert(s > 0)", 0.6},
    {"recursive fib(30)",
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2) end;\n"
     "procedure Run; begin Check(Fib(30)) end;",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end assert(fib(30) == 832040)", 0.7},
    {"string build + Copy/Pos",
     "procedure Run; var s, t: String; i, n: Integer; begin s := '';\n"
     " for i := 1 to 300000 do s := s + Chr(97 + i mod 3);\n"
     " n := 0; for i := 1 to 300000 do begin t := Copy(s, i, 8); if Pos('cab', t) > 0 then n := n + 1 end; Check(n) end;",
     "local parts = {} for i = 1, 300000 do parts[#parts + 1] = string.char(97 + i % 3) end local s = table.concat(parts)\n"
     "local n = 0 local sub, find = string.sub, string.find for i = 1, 300000 do local t = sub(s, i, i + 7) if find(t, 'cab', 1, true) then n = n + 1 end end assert(n > 0)", 0.4},
    {"TStringList 100k sorted",
     "procedure Run; var l: TStringList; i: Integer; begin l := TStringList.Create;\n"
     " for i := 1 to 100000 do l.Add('item' + IntToStr((i * 7919) mod 100003));\n"
     " l.Sort; Check(l.Count); l.Free end;",
     "local t = {} for i = 1, 100000 do t[#t + 1] = 'item' .. tostring((i * 7919) % 100003) end table.sort(t) assert(#t == 100000)", 0.45},
    {"1M native calls",
     "procedure Run; var i: Integer; s: Int64; begin s := 0; for i := 1 to 1000000 do s := s + Twice(i); Check(s) end;",
     "local abs = math.abs local s = 0 for i = 1, 1000000 do s = s + abs(i) end assert(s > 0)", 0.6},
};

// Processor time of this process, as Lua's os.clock counts its own.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double luaSeconds(const char *body)
{
    QTemporaryFile f;
    if (!f.open()) return -1;
    QByteArray src = QByteArray("local t0 = os.clock()\n") + body + "\nio.write(string.format('%.6f', os.clock() - t0))\n";
    f.write(src);
    f.flush();
    QProcess p;
    p.start(QStringLiteral(LUA_BINARY), {f.fileName()});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        std::fprintf(stderr, "lua failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return p.readAllStandardOutput().trimmed().toDouble();
}

} // namespace

int main(int argc, char **argv)
{
    const QString only = argc > 1 && argv[1][0] != '-' ? QString::fromLocal8Bit(argv[1]) : QString();
    bool once = false;
    for (int i = 1; i < argc; ++i) once = once || QByteArray(argv[i]) == "--once";
    auto env = Environment::standard();
    // A host function of scalars, registered as such (Environment::addFunction).
    env->addFunction(QStringLiteral("function Twice(X: Integer): Integer"), [](int64_t x) -> int64_t { return x * 2; });
    env->addFunction(QStringLiteral("procedure Check(X: Int64)"), [](NativeCall &c) {
        if (c.intArg(0) <= 0) throw NativeError(QStringLiteral("bad result"));
    });
    if (!once) std::printf("scripts against Lua 5.4, processor time; each ratio the median of its pairs' own ratios\n");
    bool allOk = true;
    for (const auto &w : kWorkloads) {
        if (!only.isEmpty() && !QString::fromLatin1(w.name).contains(only)) continue;
        CompileResult c = compile(QString::fromUtf8(w.pascal), env, QString::fromLatin1(w.name));
        if (!c.ok()) {
            std::printf("%s: compile error: %s\n", w.name, c.messages[0].toString().toUtf8().constData());
            allOk = false;
            continue;
        }
        bool failed = false;
        const auto ours = [&] {
            if (failed) return 0.0;
            Executor ex(c.unit);
            const double t0 = cpuSeconds();
            RunResult r = ex.call(QStringLiteral("Run"));
            const double s = cpuSeconds() - t0;
            if (!r.ok()) {
                std::printf("%s: run error: %s\n", w.name, r.error.toString().toUtf8().constData());
                failed = true;
            }
            return s;
        };
        if (once) {
            ours();
            allOk = allOk && !failed;
            continue;
        }
        // Lua, then ours, seven times: each pair sees the same load.
        const bench::TPaired pairs = bench::Interleave(bench::Rounds(7), [&] { return failed ? 0.0 : luaSeconds(w.lua); }, ours);
        if (failed || bench::Min(pairs.Reference) <= 0) {
            if (!failed) std::printf("%s: Lua did not run\n", w.name);
            allOk = false;
            continue;
        }
        bench::Figure(std::string(w.name) + ": ours, median", bench::Median(pairs.Ours), " s");
        bench::Figure(std::string(w.name) + ": Lua 5.4, median", bench::Median(pairs.Reference), " s");
        bench::RatioAtMost(std::string("scripts: ") + w.name + " / Lua 5.4", pairs, w.goal);
    }
    return allOk ? 0 : 1;
}
