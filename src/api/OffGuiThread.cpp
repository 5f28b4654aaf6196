#include "api/OffGuiThread.h"

#include "api/CrmApi.h"
#include "platform/Cancellation.h"
#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <optional>
#include <thread>

void RunOffGuiThread(const std::function<void()>& work)
{
    if (!QCoreApplication::instance() || !OnTheGuiThread()) {
        work();
        return;
    }
    // The work's requests run on a copy of the session taken now: the
    // GUI thread may change the live object while it waits.
    const std::optional<TCrmSession> session = JobSession();
    // What cancels the caller (a script's stop, its window's) ends the work's
    // transfer at once, not when the server answers.
    const borvik::TCancelScopes cancels = borvik::CurrentCancelScopes();
    QEventLoop loop;
    std::atomic<bool> done{false};
    // A std::thread, joined: the join orders everything the work wrote
    // before the caller reads it, for ThreadSanitizer too.
    std::thread worker([&] {
        {
            const borvik::TAdoptedCancelScopes adopted(cancels);
            const TWorkerScope scope(session);
            work();
        }
        done.store(true, std::memory_order_release);
        PostToGuiThread(&loop, [&loop] { loop.quit(); });
    });
    // The application quitting ends every local loop at once; the work still
    // has to finish before its caller's data may be touched again.
    while (!done.load(std::memory_order_acquire))
        loop.exec();
    worker.join();
}

namespace {

thread_local int ServerWaitScopes = 0;

std::function<void(bool)>& ServerWaitWatcher()
{
    static std::function<void(bool)> Watcher;
    return Watcher;
}

std::function<void()>& ServerWaitTick()
{
    static std::function<void()> Tick;
    return Tick;
}

// As often as a running script's watch looks in.
constexpr int ServerWaitTickMs = 30;

} // namespace

TServerWaitScope::TServerWaitScope()
{
    ++ServerWaitScopes;
}

TServerWaitScope::~TServerWaitScope()
{
    --ServerWaitScopes;
}

bool TServerWaitScope::Active()
{
    return ServerWaitScopes > 0;
}

void SetServerWaitWatcher(std::function<void(bool Waiting)> Watcher)
{
    ServerWaitWatcher() = std::move(Watcher);
}

void SetServerWaitTick(std::function<void()> Tick)
{
    ServerWaitTick() = std::move(Tick);
}

void WaitForServer(const std::function<void()>& Work)
{
    const std::function<void(bool)> Watcher = ServerWaitWatcher();
    if (Watcher)
        Watcher(true);
    struct Done {
        const std::function<void(bool)>& W;
        ~Done()
        {
            if (W)
                W(false);
        }
    } done{Watcher};
    QTimer Tick;
    if (const std::function<void()> OnTick = ServerWaitTick()) {
        QObject::connect(&Tick, &QTimer::timeout, OnTick);
        Tick.start(ServerWaitTickMs);
    }
    RunOffGuiThread(Work);
}
