#pragma once

// A window's waits for the server, kept off the GUI thread: the one way a
// window asks the server without freezing.
//
//   Requests->Read([sql] { TCrmDataSet ds; ds.Query(sql); return Rows(ds); },
//                  [this](TRows& rows) { Show(rows); });
//
// The work runs on a worker of its own inside a request scope (CrmSession.h):
// a copy of the session taken when the job starts and one HTTP client for
// all of the job's requests, whose cancel flag the runner sets. Row sets and
// the one-shot helpers (SQL, ExecSQL) made in the work use both without
// being told. The work captures copies only (SQL text, IDs, the values to
// write) and never touches a widget or the window; what it answers reaches
// the window through Done, on the GUI thread, by a queued call to the
// runner.
//
// Done runs only while the runner lives (a child of its window: closing and
// freeing the window drops every answer still under way) and only for the
// runner's current job: a job replaced by a later one, or cancelled, is
// stale and its answer is dropped, so a slow old answer never overwrites a
// newer one. A job whose session ended (a new login) is cut and answers
// nothing either.
//
// Two kinds of job. A read may be cut at any moment: cutting it changes
// nothing on the server. A write is never cut by the window, only by the
// program's end: its answer is what tells the window whether the server
// holds the change, and a write cut half-way would leave that unknown.
// - A read started while a read runs replaces it (the running one is cut).
// - A job started while a write runs waits for the write's end; it replaces
//   a job that already waited.
// - Cancel (Esc, closing the window) cuts a running read and drops a
//   waiting job; a running write goes on. Interrupt cuts a write too, when
//   the user chose to, and still tells the window.
// - Freeing the runner cuts its read and drops every answer; a running
//   write goes on to its end on its worker, unseen.
//
// GUI thread only, apart from the work itself.

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

class TRequestRunner : public QObject {
    Q_OBJECT
public:
    enum class TKind { Read, Write };

    explicit TRequestRunner(QObject* Owner = nullptr);
    ~TRequestRunner() override;

    // Runs Work (a callable answering a value) on a worker and then Done
    // (called with a reference to that value) on the GUI thread.
    template <class Work, class Done>
    void Start(TKind Kind, Work W, Done D)
    {
        using R = std::decay_t<std::invoke_result_t<Work&>>;
        auto Result = std::make_shared<std::optional<R>>();
        StartJob(
            Kind, [W = std::move(W), Result]() mutable { Result->emplace(W()); },
            [D = std::move(D), Result]() mutable {
                if (Result->has_value())
                    D(**Result);
            });
    }
    template <class Work, class Done>
    void Read(Work W, Done D)
    {
        Start(TKind::Read, std::move(W), std::move(D));
    }
    template <class Work, class Done>
    void Write(Work W, Done D)
    {
        Start(TKind::Write, std::move(W), std::move(D));
    }

    // A job runs or waits.
    bool Busy() const { return FRunning || FWaiting; }
    // A write runs or waits: the window holds back its input meanwhile.
    bool Writing() const;
    // Cuts a running read and drops a waiting job; false when a write runs
    // (it goes on), true otherwise.
    bool Cancel();
    // Cuts the requests of the running job, a write too, and drops a
    // waiting job; the running job's Done still comes, with the requests
    // that were cut answered as not answered. For a window whose user chose
    // to stop a write (an upload) and that says what became of it.
    void Interrupt();
    // Counts the jobs started: a window may tell whether an answer it waits
    // for is still the latest.
    quint64 Generation() const { return FGeneration; }

    // The program's end: every job of the process is cut, writes too, and
    // their workers have ended when this returns (before the server object
    // and the application go).
    static void StopAll();
    // Workers of the process still running (tests).
    static int RunningWorkers();

signals:
    // Busy() changed.
    void BusyChanged(bool Busy);

private:
    struct TJob;
    struct TMailbox;
    void StartJob(TKind Kind, std::function<void()> Work, std::function<void()> Done);
    void Launch(std::shared_ptr<TJob> Job);
    void Finish(const std::shared_ptr<TJob>& Job);
    void Drop(std::shared_ptr<TJob>& Job, bool Cut);
    void NotifyBusy(bool Was);

    std::shared_ptr<TMailbox> FMailbox;
    std::shared_ptr<TJob> FRunning;
    std::shared_ptr<TJob> FWaiting;
    quint64 FGeneration = 0;
};
