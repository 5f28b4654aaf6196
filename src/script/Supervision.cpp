#include "script/Supervision.h"

#include "platform/Cancellation.h"
#include "platform/Limits.h"
#include "script/Runtime.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace borvik::script {

namespace {

thread_local ScriptRun *innermost = nullptr;
thread_local ScopedScriptPump *pumpOfThread = nullptr;
thread_local ScriptMemoryScope *memoryScopeOfThread = nullptr;

// A run ended at the ceiling: the memory it held is given back to the
// system once its executor has let go of it.
std::atomic<bool> releasePending{false};

// A block smaller than this is left to the checkpoints: reading the
// process's memory costs a system call.
constexpr int64_t kReserveFloor = int64_t(1) << 20;

// Where the ceiling of a new outermost run (or scope) counts from.
int64_t freshMemoryBase()
{
    releaseMemoryAfterCeiling();
    return residentBytes();
}

// Every run in progress, of every thread: a closing window stops its own.
std::mutex runsMutex;
std::vector<ScriptRun *> &allRuns()
{
    static std::vector<ScriptRun *> runs;
    return runs;
}

std::atomic<void (*)(ScriptRun &)> watchRunning{nullptr};
std::atomic<void (*)(ScriptRun &)> watchFinished{nullptr};
std::atomic<int64_t> memoryCeiling{borvik::limits::ScriptMemoryBytes};

// The process's memory is looked at no more often than this: reading it
// costs a system call, and between two looks a script builds at most some
// megabytes (string work is counted by size and brings the checkpoints
// closer).
constexpr std::chrono::milliseconds kMemoryPeriod{1};

[[noreturn]] void endRun(int line, const QString &message, const QString &cls)
{
    ScriptException e;
    e.message = message;
    e.className = cls;
    e.line = line;
    e.fatal = true;
    throw e;
}

} // namespace

ScriptRun::ScriptRun(QString name, const void *owner)
    : m_name(std::move(name)), m_owner(owner), m_outer(innermost), m_started(ScriptClock::now())
{
    m_nextWatch = m_started + kScriptQuietTime;
    // A run started from one the user already sees shows at once: the
    // windows must not freeze again for the quiet time.
    if (m_outer && outermost()->m_watched) m_nextWatch = m_started;
    m_nextMemory = m_started;
    if (!m_outer) m_memoryBase = memoryScopeOfThread ? memoryScopeOfThread->base() : freshMemoryBase();
    innermost = this;
    std::lock_guard<std::mutex> g(runsMutex);
    allRuns().push_back(this);
}

ScriptRun::~ScriptRun()
{
    if (m_watched) {
        if (auto finished = watchFinished.load()) finished(*this);
        // The watch showed a run this one started: it goes when this one
        // (or the outermost) ends.
        if (m_outer) m_outer->m_watched = true;
    }
    innermost = m_outer;
    std::lock_guard<std::mutex> g(runsMutex);
    auto &runs = allRuns();
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
}

ScriptRun *ScriptRun::outermost()
{
    ScriptRun *r = this;
    while (r->m_outer) r = r->m_outer;
    return r;
}

bool ScriptRun::stopRequested() const
{
    for (const ScriptRun *r = this; r; r = r->m_outer)
        if (r->m_stop.load(std::memory_order_relaxed)) return true;
    return false;
}

void ScriptRun::endForMemory(int line)
{
    releasePending.store(true);
    endRun(line, QStringLiteral("Out of memory"), kScriptOutOfMemory);
}

void ScriptRun::checkpoint(int line)
{
    if (line) m_line.store(line, std::memory_order_relaxed);
    if (stopRequested() || CancelRequested())
        endRun(line, QStringLiteral("Script stopped"), kScriptStopped);
    const auto now = ScriptClock::now();
    if (now >= m_nextMemory) {
        m_nextMemory = now + kMemoryPeriod;
        if (const int64_t used = residentBytes()) {
            const int64_t base = outermost()->m_memoryBase;
            if (base && used - base > scriptMemoryCeiling()) endForMemory(line);
        }
    }
    if (ScopedScriptPump *pump = pumpOfThread; pump && !pump->m_busy) {
        if (!pump->m_stopped && now >= pump->m_next) {
            pump->m_busy = true;
            const bool go = [pump] {
                struct Idle {
                    ScopedScriptPump *p;
                    ~Idle() { p->m_busy = false; }
                } idle{pump};
                return pump->m_pump();
            }();
            pump->m_next = ScriptClock::now() + pump->m_period;
            if (!go) pump->m_stopped = true;
        }
        if (pump->m_stopped || stopRequested() || CancelRequested())
            endRun(line, QStringLiteral("Script stopped"), kScriptStopped);
        return;
    }
    if (now >= m_nextWatch) {
        m_nextWatch = now + kScriptWatchPeriod;
        if (auto running = watchRunning.load()) {
            m_watched = true;
            running(*this);
            if (stopRequested() || CancelRequested())
                endRun(line, QStringLiteral("Script stopped"), kScriptStopped);
        }
    }
}

void ScriptRun::handToWatch()
{
    m_nextWatch = m_started;
}

void ScriptRun::waiting()
{
    const auto now = ScriptClock::now();
    if (now < m_nextWatch || stopRequested()) return;
    m_nextWatch = now + kScriptWatchPeriod;
    if (auto running = watchRunning.load()) {
        m_watched = true;
        running(*this);
    }
}

void ScriptRun::work(int64_t steps)
{
    if (!m_stack) return;
    m_stack->work(steps);
    if (m_stack->countdown < 0) m_stack->checkpoint(0);
}

void ScriptRun::reserveMemory(int64_t bytes, int line)
{
    if (bytes < kReserveFloor) return;
    const int64_t used = residentBytes();
    const int64_t base = outermost()->m_memoryBase;
    if (used && base && used - base + bytes > scriptMemoryCeiling()) endForMemory(line);
}

void countScriptWork(int64_t steps)
{
    if (ScriptRun *run = innermost) run->work(steps);
}

void reserveScriptMemory(int64_t bytes)
{
    if (ScriptRun *run = innermost) run->reserveMemory(bytes);
}

ScriptMemoryScope::ScriptMemoryScope() : m_outer(memoryScopeOfThread)
{
    if (innermost) m_base = innermost->outermost()->memoryBase();
    else if (m_outer) m_base = m_outer->m_base;
    else m_base = freshMemoryBase();
    memoryScopeOfThread = this;
}

ScriptMemoryScope::~ScriptMemoryScope()
{
    memoryScopeOfThread = m_outer;
}

void releaseMemoryAfterCeiling()
{
    if (releasePending.exchange(false)) ::malloc_trim(0);
}

ScopedScriptPump::ScopedScriptPump(std::function<bool()> pump, std::chrono::milliseconds period)
    : m_pump(std::move(pump)), m_period(period), m_outer(pumpOfThread), m_next(ScriptClock::now() + period)
{
    pumpOfThread = this;
}

ScopedScriptPump::~ScopedScriptPump()
{
    pumpOfThread = m_outer;
}

ScriptRun *currentScriptRun()
{
    return innermost;
}

bool stopScriptsOwnedBy(const void *owner)
{
    if (!owner) return false;
    bool any = false;
    std::lock_guard<std::mutex> g(runsMutex);
    for (ScriptRun *r : allRuns()) {
        if (r->owner() == owner) {
            r->requestStop();
            any = true;
        }
    }
    return any;
}

bool scriptRunsOwnedBy(const void *owner)
{
    if (!owner) return false;
    std::lock_guard<std::mutex> g(runsMutex);
    const auto &runs = allRuns();
    return std::any_of(runs.begin(), runs.end(), [owner](const ScriptRun *r) { return r->owner() == owner; });
}

void setScriptWatch(ScriptWatch watch)
{
    watchRunning.store(watch.running);
    watchFinished.store(watch.finished);
}

ScriptWatch scriptWatch()
{
    return {watchRunning.load(), watchFinished.load()};
}

void setScriptMemoryCeiling(int64_t bytes)
{
    memoryCeiling.store(bytes > 0 ? bytes : borvik::limits::ScriptMemoryBytes);
}

int64_t scriptMemoryCeiling()
{
    return memoryCeiling.load(std::memory_order_relaxed);
}

int64_t residentBytes()
{
    static const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    static const long page = ::sysconf(_SC_PAGESIZE);
    if (fd < 0 || page <= 0) return 0;
    char buf[128];
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0) return 0;
    buf[n] = 0;
    // "size resident shared ...", in pages
    char *end = nullptr;
    std::strtoll(buf, &end, 10);
    const long long resident = std::strtoll(end, nullptr, 10);
    return resident > 0 ? int64_t(resident) * page : 0;
}

// ---- the interpreter's side

void CallStack::checkpoint(int line)
{
    const int64_t used = period - countdown;
    if (limited) {
        budget -= used;
        if (budget < 0) {
            ScriptException e;
            e.message = QStringLiteral("Script ran out of its instruction budget");
            e.line = line;
            throw e;
        }
    }
    // Reset first: a run ended here leaves a sane counter behind.
    period = limited ? std::min(kCheckpointSteps, budget) : kCheckpointSteps;
    countdown = period;
    if (run) run->checkpoint(line);
}

} // namespace borvik::script
