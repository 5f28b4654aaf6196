#include "core/GridWorker.h"

#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "platform/Cancellation.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// The hand-over: a worker files its result under a std::mutex and posts an
// empty event; the GUI thread's receiver drains the list. No payload travels
// inside the event itself, so the whole hand-over is ordered by the mutex.
// One per grid, a child of the application object: a grid that goes while
// its jobs run leaves it behind until they end (it then deletes itself), and
// the application's end joins whatever is left.
class THandOver : public QObject {
public:
    static constexpr QEvent::Type Arrived = QEvent::Type(QEvent::User + 731);
    static constexpr QEvent::Type Drained = QEvent::Type(QEvent::User + 732);

    using Result = std::pair<std::shared_ptr<TGridJob>, std::shared_ptr<TGridRowStore>>;

    using Pending = std::pair<std::shared_ptr<TGridJob>, QEvent*>;

    std::mutex mutex;
    std::condition_variable idle; // running dropped to 0
    std::condition_variable work; // a job was queued, or stop
    int running = 0;              // jobs queued or in progress
    bool stop = false;
    std::deque<Pending> queue;
    std::deque<Result> results;
    std::vector<std::thread> threads;
    int waiting = 0;           // threads waiting for work
    QEvent* drained = nullptr; // posted when the last job of a released hand-over ends

    ~THandOver() override
    {
        // No worker may outlive what it reads. Jobs in progress finish their
        // request; the threads are joined.
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        work.notify_all();
        for (std::thread& t : threads)
            t.join();
        for (Pending& p : queue)
            delete p.second;
        delete drained;
    }

    // Its grid goes: it goes now when idle, else when its last job ends.
    void release()
    {
        {
            std::lock_guard lock(mutex);
            for (Pending& p : queue) {
                p.first->Stop();
                delete p.second;
                --running;
            }
            queue.clear();
            if (running > 0 && parent()) {
                drained = new QEvent(Drained);
                return;
            }
        }
        delete this;
    }

    bool wait(int msecs)
    {
        std::unique_lock lock(mutex);
        const auto done = [this] { return running == 0; };
        if (msecs < 0) {
            idle.wait(lock, done);
            return true;
        }
        return idle.wait_for(lock, std::chrono::milliseconds(msecs), done);
    }

protected:
    bool event(QEvent* e) override
    {
        if (e->type() == Drained) {
            deleteLater();
            return true;
        }
        if (e->type() != Arrived)
            return QObject::event(e);
        std::deque<Result> ready;
        {
            std::lock_guard lock(mutex);
            ready.swap(results);
        }
        for (Result& r : ready) {
            // Decided here, on the GUI thread, when the hand-over runs.
            TGridJob& job = *r.first;
            if (job.Cancelled.load() || (job.Session && job.Session->Ended()) || !job.Deliver)
                continue;
            auto deliver = std::move(job.Deliver);
            job.Deliver = nullptr;
            deliver(std::move(r.second));
        }
        return true;
    }
};

namespace {

// `wake` is made on the GUI thread before the job is queued, so the only
// thing that crosses over in the event queue is a pointer the GUI thread
// already owned.
void runJob(const std::shared_ptr<TGridJob>& job, THandOver* target, QEvent* wake)
{
    job->Discard.reset();
    std::shared_ptr<TGridRowStore> store;
    // The parsed reply outlives the hand-over: the rows reach the GUI thread
    // first, its memory is freed after.
    std::unique_ptr<TCrmDataSet> ds;
    const auto stopped = [&job] { return job->Cancelled.load() || (job->Session && job->Session->Ended()); };
    if (!job->DiscardOnly && !stopped()) {
        const TWorkerScope scope(job->Session);
        // A stopped job's request ends too, instead of running to its end.
        const borvik::TCancelScope cancel(&job->Cancelled);
        ds = std::make_unique<TCrmDataSet>();
        if (job->PageLimit != -1) {
            ds->SetStart(job->PageStart);
            ds->SetLimit(job->PageLimit);
        }
        if (job->RunQuery)
            job->RunQuery(*ds, job->SQL);
        else
            ds->Query(job->SQL);
        if (!stopped())
            store = BuildGridRows(*ds, job->Spec);
    }
    std::lock_guard lock(target->mutex);
    if (store) {
        target->results.emplace_back(job, std::move(store));
        QCoreApplication::postEvent(target, wake);
    } else {
        delete wake;
    }
    if (--target->running == 0) {
        target->idle.notify_all();
        if (target->drained) {
            QCoreApplication::postEvent(target, target->drained);
            target->drained = nullptr;
        }
    }
}

void workerLoop(THandOver* target)
{
    for (;;) {
        THandOver::Pending next;
        {
            std::unique_lock lock(target->mutex);
            ++target->waiting;
            target->work.wait(lock, [target] { return target->stop || !target->queue.empty(); });
            --target->waiting;
            if (target->queue.empty())
                return; // stop
            next = target->queue.front();
            target->queue.pop_front();
        }
        runJob(next.first, target, next.second);
    }
}

} // namespace

TGridWorkers::~TGridWorkers()
{
    if (FHandOver)
        FHandOver->release();
}

void TGridWorkers::Start(const std::shared_ptr<TGridJob>& job)
{
    if (!job->Session)
        job->Session = JobSession();
    if (!FHandOver)
        FHandOver = new THandOver;
    THandOver* target = FHandOver;
    if (!target->parent() && QCoreApplication::instance())
        target->setParent(QCoreApplication::instance());
    {
        std::lock_guard lock(target->mutex);
        ++target->running;
        target->queue.emplace_back(job, new QEvent(THandOver::Arrived));
        // A new thread only when none is free; a stopped job leaves its
        // thread quickly, so a handful is enough.
        if (target->waiting == 0 && target->threads.size() < 8)
            target->threads.emplace_back(workerLoop, target);
    }
    target->work.notify_one();
}

void TGridWorkers::Discard(std::shared_ptr<TGridRowStore> rows)
{
    if (!rows || rows->Rows.empty())
        return;
    auto job = std::make_shared<TGridJob>();
    job->Discard = std::move(rows);
    job->DiscardOnly = true;
    Start(job);
}

bool TGridWorkers::Wait(int msecs)
{
    return !FHandOver || FHandOver->wait(msecs);
}

bool WaitForGridWorkers(int msecs)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return true;
    QElapsedTimer timer;
    timer.start();
    for (QObject* child : app->children()) {
        auto* h = dynamic_cast<THandOver*>(child);
        if (!h)
            continue;
        const int left = msecs < 0 ? -1 : int(std::max<qint64>(0, msecs - timer.elapsed()));
        if (!h->wait(left))
            return false;
    }
    return true;
}
