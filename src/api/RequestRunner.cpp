#include "api/RequestRunner.h"

#include "api/CrmApi.h"
#include "api/CrmSession.h"
#include "api/HttpClient.h"
#include "platform/Cancellation.h"
#include "platform/HandOver.h"

#include <QPointer>


#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

struct TRequestRunner::TJob {
    TKind Kind = TKind::Read;
    quint64 Generation = 0;
    TCrmSession Session;
    // Set from the GUI thread; the job's client reads it while it waits.
    std::atomic<bool> Cancelled{false};
    // Run and then released on the worker: it holds copies only.
    std::function<void()> Work;
    // Run and released on the GUI thread only: it may hold the window.
    std::function<void()> Done;
};

// Where a worker posts its end: the runner while it lives, null after.
// Workers read it under the lock, so a runner being freed is never posted to.
struct TRequestRunner::TMailbox {
    std::mutex Lock;
    TRequestRunner* Receiver = nullptr;
};

namespace {

// Every worker of the process, so that the program's end can cut them and
// wait for them. The object is never destroyed before its workers have
// ended: its destructor (the process's end, when no one called StopAll)
// cuts and waits too.
struct TWorkers {
    std::mutex Lock;
    std::condition_variable Ended;
    std::vector<std::atomic<bool>*> Flags; // the cancel flags of running workers

    ~TWorkers() { CutAndWait(); }

    void CutAndWait()
    {
        std::unique_lock<std::mutex> l(Lock);
        for (std::atomic<bool>* f : Flags)
            f->store(true);
        Ended.wait(l, [this] { return Flags.empty(); });
    }
};

TWorkers& Workers()
{
    static TWorkers w;
    return w;
}

} // namespace

TRequestRunner::TRequestRunner(QObject* Owner) : QObject(Owner), FMailbox(std::make_shared<TMailbox>())
{
    FMailbox->Receiver = this;
}

TRequestRunner::~TRequestRunner()
{
    {
        std::lock_guard<std::mutex> l(FMailbox->Lock);
        FMailbox->Receiver = nullptr;
    }
    // No signal from a runner being freed: its window is going.
    const QSignalBlocker quiet(this);
    Drop(FWaiting, false);
    if (FRunning)
        Drop(FRunning, FRunning->Kind == TKind::Read);
}

bool TRequestRunner::Writing() const
{
    return (FRunning && FRunning->Kind == TKind::Write) || (FWaiting && FWaiting->Kind == TKind::Write);
}

void TRequestRunner::Drop(std::shared_ptr<TJob>& Job, bool Cut)
{
    if (!Job)
        return;
    if (Cut)
        Job->Cancelled = true;
    Job->Done = nullptr; // released here, on the GUI thread
    Job.reset();
}

void TRequestRunner::NotifyBusy(bool Was)
{
    if (Was != Busy())
        emit BusyChanged(Busy());
}

bool TRequestRunner::Cancel()
{
    const bool was = Busy();
    Drop(FWaiting, false);
    const bool writing = FRunning && FRunning->Kind == TKind::Write;
    if (!writing)
        Drop(FRunning, true);
    NotifyBusy(was);
    return !writing;
}

void TRequestRunner::Interrupt()
{
    const bool was = Busy();
    Drop(FWaiting, false);
    if (FRunning)
        FRunning->Cancelled = true;
    NotifyBusy(was);
}

void TRequestRunner::StartJob(TKind Kind, std::function<void()> Work, std::function<void()> Done)
{
    const bool was = Busy();
    auto job = std::make_shared<TJob>();
    job->Kind = Kind;
    job->Generation = ++FGeneration;
    job->Work = std::move(Work);
    job->Done = std::move(Done);
    if (FRunning && FRunning->Kind == TKind::Write) {
        Drop(FWaiting, false);
        FWaiting = std::move(job);
    } else {
        Drop(FRunning, true);
        Launch(std::move(job));
    }
    NotifyBusy(was);
}

void TRequestRunner::Launch(std::shared_ptr<TJob> Job)
{
    // What the requests need of the session, taken here on the GUI thread.
    if (CrmApi)
        Job->Session = CrmApi->Session();
    FRunning = Job;
    TWorkers& workers = Workers();
    {
        std::lock_guard<std::mutex> l(workers.Lock);
        workers.Flags.push_back(&Job->Cancelled);
    }
    std::thread([Job, Mailbox = FMailbox, &workers]() mutable {
        {
            THttpClient http;
            Job->Session.SetupHttp(http);
            http.CancelFlag = &Job->Cancelled;
            const TRequestScope scope(Job->Session, http);
            // File reads and exports of the work stop with the job too.
            const borvik::TCancelScope cancel(&Job->Cancelled);
            try {
                if (!Job->Cancelled)
                    Job->Work();
            } catch (...) {
                // A work that throws answers nothing; its window stops waiting.
            }
            Job->Work = nullptr;
        }
        {
            std::lock_guard<std::mutex> l(Mailbox->Lock);
            if (TRequestRunner* receiver = Mailbox->Receiver)
                PostToGuiThread(receiver, [receiver, Job] { receiver->Finish(Job); });
        }
        std::atomic<bool>* flag = &Job->Cancelled;
        // The job may now be freed on the GUI thread; this worker keeps its
        // own reference until it is off the list.
        {
            std::lock_guard<std::mutex> l(workers.Lock);
            auto& f = workers.Flags;
            f.erase(std::find(f.begin(), f.end(), flag));
            // OpenSSL's per-thread state goes before the thread counts as
            // ended: a program ending right after would leave it behind.
            EndHttpThread();
            Job.reset();
            workers.Ended.notify_all();
        }
    }).detach();
}

void TRequestRunner::Finish(const std::shared_ptr<TJob>& Job)
{
    if (Job != FRunning)
        return; // replaced or cancelled meanwhile: stale
    const bool was = Busy();
    std::function<void()> done = std::move(Job->Done);
    Job->Done = nullptr;
    FRunning.reset();
    // A job whose session ended meanwhile (a new login) shows nothing.
    if (Job->Session.Ended())
        done = nullptr;
    const QPointer<TRequestRunner> self(this);
    if (done)
        done();
    if (!self)
        return;
    // Done may have started a job of its own, which comes first.
    if (!FRunning && FWaiting) {
        std::shared_ptr<TJob> next = std::move(FWaiting);
        FWaiting.reset();
        Launch(std::move(next));
    }
    NotifyBusy(was);
}

void TRequestRunner::StopAll()
{
    Workers().CutAndWait();
}

int TRequestRunner::RunningWorkers()
{
    TWorkers& w = Workers();
    std::lock_guard<std::mutex> l(w.Lock);
    return int(w.Flags.size());
}
