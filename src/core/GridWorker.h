#pragma once

// The worker that runs one grid query off the GUI thread: its own row set
// (and so its own HTTP client) sends the statement, parses the reply and
// builds the row store; the store reaches the GUI thread by a queued call.
//
// Stopping: TGridJob::Stop() (GUI thread) marks the job cancelled and drops
// its link to the receiver. The worker checks the flag before and after the
// request, and the hand-over checks it again on the GUI thread when it runs,
// so a stopped job delivers nothing even when its hand-over was already
// queued. A request in flight ends within a fraction of a second (the flag
// is the worker's cancel scope); the worker frees its row set and ends, and
// never touches the grid that let it go. A job whose session ended counts
// as stopped, and its request in flight is broken off the same way.
//
// The worker reads only the job: the session it carries is a copy taken on
// the GUI thread, never the live server object.

#include "api/CrmSession.h"
#include "core/GridRows.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class TCrmDataSet;

struct TGridJob {
    // Read by the worker; written before Start and never after.
    QString SQL;
    int PageStart = 0;
    int PageLimit = -1; // -1: the whole result
    TGridBuildSpec Spec;
    quint64 Generation = 0;
    // The session the request belongs to; Start takes CrmApi's when none
    // was given. A job of an ended session delivers nothing.
    std::optional<TCrmSession> Session;
    // Test seam: replaces the server request (runs on the worker thread).
    std::function<void(TCrmDataSet&, const QString&)> RunQuery;

    // GUI thread only: receives the rows unless the job was stopped.
    std::function<void(std::shared_ptr<TGridRowStore>)> Deliver;

    // Rows the grid let go of: the worker frees them before it starts, so
    // the GUI thread never spends a frame on a large result's blocks. A job
    // that only frees them asks nothing.
    std::shared_ptr<TGridRowStore> Discard;
    bool DiscardOnly = false;

    std::atomic<bool> Cancelled{false};

    void Stop()
    {
        Cancelled.store(true);
        Deliver = nullptr;
    }
};

class THandOver;

// One per grid: its worker threads (a handful, long-lived, so their memory
// arenas stay warm from one load to the next) and the hand-over of their
// results to the GUI thread. Made and used on the GUI thread. When it goes
// (with its grid), jobs still running finish their request and deliver
// nothing; their threads end and are joined then, or with the application
// object at the latest.
class TGridWorkers {
public:
    TGridWorkers() = default;
    ~TGridWorkers();
    TGridWorkers(const TGridWorkers&) = delete;
    TGridWorkers& operator=(const TGridWorkers&) = delete;

    // Queues the job for one of this grid's workers.
    void Start(const std::shared_ptr<TGridJob>& job);
    // Has one of them free rows the grid no longer shows.
    void Discard(std::shared_ptr<TGridRowStore> rows);
    // Waits until this grid's jobs have ended; false on timeout. A worker's
    // hand-over still needs the GUI thread's event loop to run.
    bool Wait(int msecs = -1);

private:
    THandOver* FHandOver = nullptr; // owned by the application object
};

// Waits until the jobs of every grid, gone ones included, have ended
// (shutdown and tests; GUI thread); false on timeout.
bool WaitForGridWorkers(int msecs = -1);
