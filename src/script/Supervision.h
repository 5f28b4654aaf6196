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
// The checkpoint is cheap (a countdown per loop turn and call, the clock
// only at a checkpoint), so the interpreter's speed is not what pays for it.

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

namespace borvik::script {

using ScriptClock = std::chrono::steady_clock;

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
    // The line of the last checkpoint.
    int line() const { return m_line.load(std::memory_order_relaxed); }

    // Any thread: the run ends at its next checkpoint, and so does every
    // run started from it.
    void requestStop() { m_stop.store(true, std::memory_order_relaxed); }
    // Asked of this run or of one it was started from.
    bool stopRequested() const;
    // Whether the watch has been handed this run (it then hears of its end).
    bool watched() const { return m_watched; }

    // Called by the interpreter at a checkpoint of this run's thread;
    // throws the run's end (stop, quitting, memory ceiling).
    void checkpoint(int line);

private:
    QString m_name;
    const void *m_owner;
    ScriptRun *m_outer;
    ScriptClock::time_point m_started;
    ScriptClock::time_point m_nextWatch;
    ScriptClock::time_point m_nextMemory;
    int64_t m_memoryBase = 0;
    std::atomic<int> m_line{0};
    std::atomic<bool> m_stop{false};
    bool m_watched = false;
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

// Class names of the errors that end a run for good; `try ... except` in
// the script does not catch them.
inline const QString kScriptStopped = QStringLiteral("EScriptStopped");
inline const QString kScriptOutOfMemory = QStringLiteral("EScriptOutOfMemory");

} // namespace borvik::script
