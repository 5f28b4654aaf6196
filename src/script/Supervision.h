#pragma once
// Keeping every script under the user's control: form, action and report
// scripts alike.
//
// Each entry into an executor is a ScriptRun on the thread that runs it.
// The interpreter counts loop turns and calls (native work by its size)
// and every few thousand of them looks in at a checkpoint: the program
// quitting, a stop asked for the run or for one it was started from, and
// the memory the process has taken since the outermost run began end the
// run at that statement with an error no `try ... except` catches. A run
// that has gone on for a while is handed to the installed watch (the
// program's start-up installs one that shows the run with a stop button
// and keeps the windows painted).
//
// Natives take part: one that works through a large list or text counts
// that work as it goes (countScriptWork), so the checkpoint comes inside
// it, and one about to take a large block of memory asks first whether
// the ceiling has room for it (reserveScriptMemory): a single call never
// grows the process unseen.
//
// The checkpoint is cheap (a countdown per loop turn and call, the clock
// only at a checkpoint), so the interpreter's speed is not what pays for it.

#include "platform/Cancellation.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace borvik::script {

using ScriptClock = std::chrono::steady_clock;
struct CallStack;

class ScriptRun {
public:
    ScriptRun(QString name, const void *owner);
    ~ScriptRun();
    ScriptRun(const ScriptRun &) = delete;
    ScriptRun &operator=(const ScriptRun &) = delete;

    const QString &scriptName() const { return m_name; }
    // The window the script belongs to (hosts name it); null for none.
    const void *owner() const { return m_owner; }
    // The run this one was started from on the same thread; null for the
    // outermost.
    ScriptRun *outer() const { return m_outer; }
    ScriptRun *outermost();
    ScriptClock::time_point started() const { return m_started; }
    // The process's resident size the memory ceiling counts from (the
    // outermost run's).
    int64_t memoryBase() const { return m_memoryBase; }
    // The line of the last checkpoint.
    int line() const { return m_line.load(std::memory_order_relaxed); }

    // Any thread: the run ends at its next checkpoint, and so does every
    // run started from it. What the run waits for meanwhile (a transfer, a
    // read, a server's answer waited for off the thread) is cancelled: a
    // run is a cancel scope of its thread (platform/Cancellation.h).
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    // Asked of this run or of one it was started from.
    bool stopRequested() const;
    // Whether the watch has been handed this run (it then hears of its end).
    bool watched() const { return m_watched; }

    // Called by the interpreter at a checkpoint of this run's thread;
    // throws the run's end (stop, quitting, memory ceiling). Line 0 keeps
    // the last line (the native in progress names its own).
    void checkpoint(int line);
    // The next checkpoint hands the run to the watch, however short it has
    // run: a script that keeps the person busy (a box shown again and
    // again) is shown with its stop button at once.
    void handToWatch();
    // Called on the run's thread while it waits outside the interpreter
    // (for a server's answer), where no checkpoint comes: the watch is
    // handed the run when it is due, as at a checkpoint, so that its stop
    // is within reach. The run does not end here: its stop cancels the wait,
    // and the native that waited ends it.
    void waiting();

    // The interpreter's value stack of this entry (Runtime.h), whose
    // countdown native work counts down.
    void setCallStack(CallStack *stack) { m_stack = stack; }
    // Natives on this run's thread: `steps` of work (a loop turn's worth
    // each) done inside the call in progress; the checkpoint comes when it
    // is due, so a long native can be stopped inside.
    void work(int64_t steps);
    // Natives on this run's thread, about to take `bytes` at once: ends the
    // run with the memory ceiling's error when that is more than the
    // ceiling has left, before the memory is taken. Blocks below a
    // mebibyte are left to the checkpoints. `line`: where (0 in a native,
    // whose call names its line).
    void reserveMemory(int64_t bytes, int line = 0);

private:
    [[noreturn]] void endForMemory(int line);

    QString m_name;
    const void *m_owner;
    ScriptRun *m_outer;
    CallStack *m_stack = nullptr;
    ScriptClock::time_point m_started;
    ScriptClock::time_point m_nextWatch;
    ScriptClock::time_point m_nextMemory;
    // The process's resident size the ceiling counts from (outermost run).
    int64_t m_memoryBase = 0;
    std::atomic<int> m_line{0};
    std::atomic<bool> m_stop{false};
    // After m_stop, whose address it holds.
    borvik::TCancelScope m_cancels{&m_stop};
    bool m_watched = false;
};

// What natives call, for the innermost run of the calling thread (nothing
// happens outside scripts): see ScriptRun::work and reserveMemory.
void countScriptWork(int64_t steps);
void reserveScriptMemory(int64_t bytes);

// Counts the work of a native's loop in batches: a call per item would
// cost more than the little work it counts.
class WorkMeter {
public:
    void add(int64_t steps)
    {
        m_pending += steps;
        if (m_pending >= kBatch) {
            const int64_t done = m_pending;
            m_pending = 0;
            countScriptWork(done);
        }
    }

private:
    static constexpr int64_t kBatch = 256;
    int64_t m_pending = 0;
};

// The innermost run on the calling thread (null outside scripts).
ScriptRun *currentScriptRun();
// Any thread: asks every run whose owner is `owner` to stop. True when
// there was one.
bool stopScriptsOwnedBy(const void *owner);
// Whether a run of `owner` is in progress on any thread.
bool scriptRunsOwnedBy(const void *owner);

// How long a run goes on before the watch is handed it, and how often it
// is handed it again afterwards.
inline constexpr std::chrono::milliseconds kScriptQuietTime{2000};
inline constexpr std::chrono::milliseconds kScriptWatchPeriod{30};

// What the program does with a run that goes on (called on the run's own
// thread, between two statements): `running` every kScriptWatchPeriod
// after kScriptQuietTime, `finished` once for a run that `running` saw.
struct ScriptWatch {
    void (*running)(ScriptRun &run) = nullptr;
    void (*finished)(ScriptRun &run) = nullptr;
};
void setScriptWatch(ScriptWatch watch);
ScriptWatch scriptWatch();

// Work on the calling thread that shows its own progress (a report being
// prepared) keeps serving it while one of its scripts runs long: while
// this lives, the checkpoints of the thread's runs call `pump` every
// `period` in place of the watch; false stops those runs as the watch's
// stop button does. A run started inside the pump's own call is left to
// the watch.
class ScopedScriptPump {
public:
    ScopedScriptPump(std::function<bool()> pump, std::chrono::milliseconds period);
    ~ScopedScriptPump();
    ScopedScriptPump(const ScopedScriptPump &) = delete;
    ScopedScriptPump &operator=(const ScopedScriptPump &) = delete;

private:
    friend class ScriptRun;
    std::function<bool()> m_pump;
    std::chrono::milliseconds m_period;
    ScopedScriptPump *m_outer;
    ScriptClock::time_point m_next;
    bool m_busy = false;
    bool m_stopped = false;
};

// The memory the process may take while a script runs, counted from the
// start of the outermost run of its thread (default: the limit of
// platform/Limits.h). Tests lower it to keep their machines' memory.
void setScriptMemoryCeiling(int64_t bytes);
int64_t scriptMemoryCeiling();
// The process's resident memory in bytes (0 when it cannot be read).
int64_t residentBytes();

// Work that runs many scripts as one (a report calls its template's
// handlers row by row, each an outermost run): while this lives, the
// ceiling of every run on the thread counts from the scope's start, so
// what the handlers keep adds up. Opened inside a script (a report run
// from an action), the scope counts from that script's start.
class ScriptMemoryScope {
public:
    ScriptMemoryScope();
    ~ScriptMemoryScope();
    ScriptMemoryScope(const ScriptMemoryScope &) = delete;
    ScriptMemoryScope &operator=(const ScriptMemoryScope &) = delete;
    int64_t base() const { return m_base; }

private:
    int64_t m_base;
    ScriptMemoryScope *m_outer;
};

// After a run ended at the ceiling, what it held goes back to the system
// once its executor is gone (the allocator keeps freed blocks otherwise),
// so that the next run starts from where the process stood before.
void releaseMemoryAfterCeiling();

// Class names of the errors that end a run for good; `try ... except` in
// the script does not catch them.
inline const QString kScriptStopped = QStringLiteral("EScriptStopped");
inline const QString kScriptOutOfMemory = QStringLiteral("EScriptOutOfMemory");

} // namespace borvik::script
