#include "shell/Quit.h"

#include "gui/WindowBusy.h"
#include "platform/Cancellation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The write end of the pipe the signal handler wakes the GUI thread with:
// write() is all a handler may safely do.
int quitSignalFd = -1;
// The same for the watchdog (below).
int watchdogFd = -1;

// A lock-free atomic store is safe in a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onQuitSignal(int signal)
{
    // The flag first: work that keeps the GUI thread busy (a long report
    // preparation) looks at it and stops, so the loop gets to the wake-up.
    borvik::RequestShutdown();
    const char byte = 1;
    if (quitSignalFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(quitSignalFd, &byte, 1);
    }
    const char which = char(signal);
    if (watchdogFd >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(watchdogFd, &which, 1);
    }
}

// Quitting on a signal is orderly as long as the GUI thread comes back to
// its loop; a call that never returns (a read the kernel restarts, a
// drawing or a native of a script that goes on and on) would hold the
// program for good. The watchdog waits for the signal on a thread of its
// own and, once the orderly quit has had kQuitGrace, ends the process.
// Nothing can be asked about unsaved work after the session's end anyway.
constexpr int kQuitGraceMs = 3000;

void RunWatchdog(int Fd)
{
    char Signal = 0;
    for (;;) {
        const ssize_t N = ::read(Fd, &Signal, 1);
        if (N == 1)
            break;
        if (N < 0 && errno == EINTR)
            continue;
        return; // the pipe is gone: nothing to watch
    }
    for (;;) {
        // Pauses of a few milliseconds: a quit the tests take back
        // (ResetShutdownForTests) disarms the watchdog again.
        for (int Waited = 0; Waited < kQuitGraceMs && borvik::ShutdownRequested(); Waited += 10)
            ::usleep(10000);
        if (borvik::ShutdownRequested())
            ::_exit(128 + Signal);
        // Taken back: wait for the next signal.
        if (::read(Fd, &Signal, 1) != 1)
            return;
    }
}

// Watches the main window: a close, and the hiding an accepted close ends
// with. The hiding is what counts when the close asked questions: a check
// queued by the close event may run inside the loop of such a question,
// while the window is still shown.
class TMainCloseWatcher : public QObject {
public:
    TMainCloseWatcher(QWidget* Main, std::function<void()> Quit) : QObject(Main), FMain(Main), FQuit(std::move(Quit)) {}

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched == FMain && (Event->type() == QEvent::Close || Event->type() == QEvent::Hide)) {
            // After the event has been handled; dropped with the watcher when
            // the window goes.
            QTimer::singleShot(0, this, [this] {
                if (!FDone && FMain && !FMain->isVisible()) {
                    FDone = true;
                    FQuit();
                }
            });
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QPointer<QWidget> FMain;
    std::function<void()> FQuit;
    bool FDone = false;
};

} // namespace

void QuitWhenClosed(QWidget* Main, std::function<void()> Quit)
{
    if (!Main)
        return;
    // It waits for every window's handlers, stopping every script.
    SetClosingEndsProgram(Main);
    Main->installEventFilter(new TMainCloseWatcher(Main, Quit ? std::move(Quit) : std::function<void()>(QuitApplication)));
}

void QuitApplication()
{
    borvik::RequestShutdown();
    // exit(), not quit(): quit() first asks every window to close, and a
    // window that refuses (an upload asking whether to stop) would keep
    // the program running; the main window's close has decided already.
    QCoreApplication::exit(0);
}

void InstallQuitSignals(QObject* Owner)
{
    int fds[2];
    if (quitSignalFd >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    quitSignalFd = fds[1];
    int watch[2];
    if (::pipe2(watch, O_CLOEXEC) == 0) {
        // Blocking reads on the watchdog's side, never a blocking write in
        // the handler.
        ::fcntl(watch[1], F_SETFL, O_NONBLOCK);
        watchdogFd = watch[1];
        std::thread(RunWatchdog, watch[0]).detach();
    }
    auto* notifier = new QSocketNotifier(fds[0], QSocketNotifier::Read, Owner);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = fds[0]] {
        char bytes[16];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        QuitApplication();
    });
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
