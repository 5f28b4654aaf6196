/*
 * Keeps a busy window open until its handlers return: one application-wide event filter refuses
 * the Close event of a marked top-level window, calls the stop callback and queues the window,
 * while each TWindowBusy adds one to its window's count and takes it back when destroyed. Every
 * mark taken back reruns the queue, and each queued window that is no longer held gets a fresh
 * close from a zero-delay timer, which then passes the filter. Until InstallWindowCloseGuard runs,
 * Guard is null and every function returns early or false.
 */
#include "gui/WindowBusy.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHash>
#include <QTimer>

#include <vector>

namespace {

class TCloseGuard : public QObject {
public:
    explicit TCloseGuard(TStopWindowWork Stop) : FStop(std::move(Stop)) {}

    // Handlers running, by window.
    QHash<const QWidget *, int> Busy;
    QPointer<QWidget> ProgramWindow;

    bool Holds(const QWidget *Window) const
    {
        // Counts are erased at zero, so a key means at least one running handler; the program
        // window is held while any window, itself included, has one.
        return Window == ProgramWindow.data() ? !Busy.isEmpty() : Busy.contains(Window);
    }

    bool Waits(const QWidget *Window) const
    {
        for (const QPointer<QWidget> &W : FPending)
            if (W == Window)
                return true;
        return false;
    }

    // A mark went: the closes that waited for it go now, from the event loop
    // (the handler that let go is still returning).
    void Release()
    {
        // Entries whose window was destroyed are dropped; windows still held stay queued for a
        // later release.
        for (auto it = FPending.begin(); it != FPending.end();) {
            if (!*it) {
                it = FPending.erase(it);
                continue;
            }
            if (Holds(it->data())) {
                ++it;
                continue;
            }
            // The window is the timer's context, so a window destroyed before the timer fires is
            // not called.
            QTimer::singleShot(0, it->data(), [W = *it] {
                // A window that closed meanwhile (the program's end closed
                // it) is not asked again.
                if (W && W->isVisible())
                    W->close();
            });
            it = FPending.erase(it);
        }
    }

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (Event->type() != QEvent::Close || !Object->isWidgetType())
            return false;
        auto *Window = static_cast<QWidget *>(Object);
        if (!Window->isWindow() || !Holds(Window))
            return false;
        // Stopped first; the window goes once its handlers have let go.
        if (FStop)
            FStop(Window == ProgramWindow.data() ? nullptr : Window);
        if (!Waits(Window))
            FPending.emplace_back(Window);
        // Ignoring the event keeps the window open; the queued close later sends a new Close
        // event.
        Event->ignore();
        return true;
    }

private:
    TStopWindowWork FStop;
    std::vector<QPointer<QWidget>> FPending;
};

QPointer<TCloseGuard> Guard;

} // namespace

TWindowBusy::TWindowBusy(const QWidget *Inside)
{
    if (!Inside || !Guard)
        return;
    FWindow = const_cast<QWidget *>(Inside->window());
    FKey = FWindow.data();
    ++Guard->Busy[FKey];
}

TWindowBusy::~TWindowBusy()
{
    if (!FKey || !Guard)
        return;
    const auto it = Guard->Busy.find(FKey);
    if (it == Guard->Busy.end())
        return;
    // Two nested marks on one window count 2: the first destructor leaves 1 and the key, the
    // second erases it.
    if (--it.value() <= 0)
        Guard->Busy.erase(it);
    Guard->Release();
}

bool WindowBusy(const QWidget *Window)
{
    return Guard && Window && Guard->Busy.contains(Window);
}

bool WindowCloseWaits(const QWidget *Window)
{
    return Guard && Window && Guard->Waits(Window);
}

void InstallWindowCloseGuard(TStopWindowWork Stop)
{
    if (Guard || !QCoreApplication::instance())
        return;
    Guard = new TCloseGuard(std::move(Stop));
    Guard->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(Guard);
}

void SetClosingEndsProgram(QWidget *Main)
{
    if (Guard)
        Guard->ProgramWindow = Main;
}

bool ClosingEndsProgram(const QWidget *Window)
{
    return Guard && Window && Window == Guard->ProgramWindow.data();
}
