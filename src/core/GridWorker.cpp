#include "core/GridWorker.h"

#include "api/CrmDataSet.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// The hand-over: a worker files its result under a std::mutex and posts an
// empty event; the GUI thread's receiver drains the list. No payload travels
// inside the event itself, so the whole hand-over is ordered by the mutex.
class THandOver : public QObject {
public:
    static constexpr QEvent::Type Arrived = QEvent::Type(QEvent::User + 731);

    using Result = std::pair<std::shared_ptr<TGridJob>, std::shared_ptr<TGridRowStore>>;

    using Pending = std::pair<std::shared_ptr<TGridJob>, QEvent*>;

    std::mutex mutex;
    std::condition_variable idle;    // running dropped to 0
    std::condition_variable work;    // a job was queued, or stop
    int running = 0;                 // jobs queued or in progress
    bool stop = false;
    std::deque<Pending> queue;
    std::deque<Result> results;
    std::vector<std::thread> threads;
    int waiting = 0;                 // threads waiting for work

    ~THandOver() override
    {
        // The application goes: no worker may outlive what it reads. Jobs
        // in progress finish their request; the threads are joined.
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        work.notify_all();
        for (std::thread& t : threads)
            t.join();
        for (Pending& p : queue)
            delete p.second;
    }

protected:
    bool event(QEvent* e) override
    {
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
            if (job.Cancelled.load() || !job.Deliver)
                continue;
            auto deliver = std::move(job.Deliver);
            job.Deliver = nullptr;
            deliver(std::move(r.second));
        }
        return true;
    }
};

// Created on the GUI thread with the first job; goes with the application.
QPointer<THandOver>& handOver()
{
    static QPointer<THandOver> instance;
    return instance;
}

THandOver* ensureHandOver()
{
    QPointer<THandOver>& h = handOver();
    if (!h)
        h = new THandOver;
    if (!h->parent() && QCoreApplication::instance())
        h->setParent(QCoreApplication::instance());
    return h;
}

// `wake` is made on the GUI thread before the job is queued, so the only
// thing that crosses over in the event queue is a pointer the GUI thread
// already owned.
void runJob(const std::shared_ptr<TGridJob>& job, THandOver* target, QEvent* wake)
{
    std::shared_ptr<TGridRowStore> store;
    if (!job->Cancelled.load()) {
        TCrmDataSet ds;
        if (job->PageLimit != -1) {
            ds.SetStart(job->PageStart);
            ds.SetLimit(job->PageLimit);
        }
        if (job->RunQuery)
            job->RunQuery(ds, job->SQL);
        else
            ds.Query(job->SQL);
        if (!job->Cancelled.load())
            store = BuildGridRows(ds, job->Spec);
    }
    std::lock_guard lock(target->mutex);
    if (store) {
        target->results.emplace_back(job, std::move(store));
        QCoreApplication::postEvent(target, wake);
    } else {
        delete wake;
    }
    if (--target->running == 0)
        target->idle.notify_all();
}

// A few long-lived worker threads: their memory arenas stay warm from one
// load to the next.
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

void StartGridJob(const std::shared_ptr<TGridJob>& job)
{
    THandOver* target = ensureHandOver();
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

bool WaitForGridWorkers(int msecs)
{
    THandOver* target = handOver();
    if (!target)
        return true;
    std::unique_lock lock(target->mutex);
    const auto done = [target] { return target->running == 0; };
    if (msecs < 0) {
        target->idle.wait(lock, done);
        return true;
    }
    return target->idle.wait_for(lock, std::chrono::milliseconds(msecs), done);
}
