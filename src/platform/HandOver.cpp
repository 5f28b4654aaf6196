#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace {

// The receiver of every hand-over, on the GUI thread. A worker files its
// call under the mutex and asks Qt, by name, to run drain(): the only thing
// that travels in Qt's event queue is that request, made and freed inside Qt.
class THandOverHub : public QObject {
    Q_OBJECT
public:
    struct Call {
        QPointer<QObject> Context;
        bool HasContext = false;
        std::function<void()> Work;
    };

    void post(Call call)
    {
        bool wake = false;
        {
            std::lock_guard lock(FMutex);
            FCalls.push_back(std::move(call));
            wake = !FWakePending;
            FWakePending = true;
        }
        if (wake)
            QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

    Q_INVOKABLE void drain()
    {
        std::deque<Call> calls;
        {
            std::lock_guard lock(FMutex);
            calls.swap(FCalls);
            FWakePending = false;
        }
        for (Call& call : calls)
            if (!call.HasContext || call.Context)
                call.Work();
    }

private:
    std::mutex FMutex;
    std::deque<Call> FCalls;
    bool FWakePending = false;
};

// Made on the GUI thread as the application object starts (a worker never
// makes it: Qt reads the object when it delivers the first request, and
// that first read would not be ordered after a worker's making of it). It
// lives as long as the process: workers may still post while it ends.
THandOverHub* gHub = nullptr;

void makeHub()
{
    if (!gHub)
        gHub = new THandOverHub;
}

THandOverHub* hub()
{
    // Without an application object (tools, some tests) the first caller
    // makes it.
    if (!gHub)
        makeHub();
    return gHub;
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(makeHub)

bool OnTheGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void PostToGuiThread(QObject* context, std::function<void()> work)
{
    if (!context)
        return; // a receiver gone already gets nothing
    THandOverHub::Call call;
    call.Context = context;
    call.HasContext = true;
    call.Work = std::move(work);
    hub()->post(std::move(call));
}

void RunOnGuiThreadAndWait(const std::function<void()>& work)
{
    if (OnTheGuiThread()) {
        work();
        return;
    }
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::exception_ptr error;
    hub()->post({{}, false, [&] {
                     try {
                         work();
                     } catch (...) {
                         error = std::current_exception();
                     }
                     std::lock_guard lock(mutex);
                     done = true;
                     doneChanged.notify_all();
                 }});
    std::unique_lock lock(mutex);
    doneChanged.wait(lock, [&] { return done; });
    if (error)
        std::rethrow_exception(error);
}

#include "HandOver.moc"
