#pragma once
// A window is never closed, and so never freed, while a handler of its own
// runs. A handler that may run a script or wait in a message box (a form's
// events, its buttons and menus, an action run, a calendar action) marks
// its window busy for as long as it runs. Closing a busy window (its X, Esc,
// a script's own Close, the main window ending the program) stops what
// runs in it first, as the script watch's "Zastaviť" does, and closes the
// window once its last handler has returned: the close then runs as any
// other, asking about unsaved changes once.
//
// The window whose closing ends the program waits for the handlers of every
// window and stops every script.
//
// GUI thread only. The program's start-up installs the guard
// (InstallWindowCloseGuard); without it marks change nothing.

#include <QPointer>
#include <QWidget>

#include <functional>

class TWindowBusy {
public:
    // Marks the window of Inside (Inside itself when it is a window); null
    // marks nothing.
    explicit TWindowBusy(const QWidget *Inside);
    ~TWindowBusy();
    TWindowBusy(const TWindowBusy &) = delete;
    TWindowBusy &operator=(const TWindowBusy &) = delete;

private:
    QPointer<QWidget> FWindow;
    // Kept apart: a window freed under the mark by its owner still has its
    // count taken back.
    const QWidget *FKey = nullptr;
};

// Whether a handler of Window runs.
bool WindowBusy(const QWidget *Window);
// Whether Window was asked to close while a handler of its own ran: it
// closes once they have returned, and what they meant to do with the window
// on their way out (close it with a result of their own) is not done.
bool WindowCloseWaits(const QWidget *Window);

// What stops the work of a window asked to close (its scripts); given the
// window, or null for every window (the program ends).
using TStopWindowWork = std::function<void(QWidget *Window)>;

// Installs the guard over every window's close. Call once, on the GUI
// thread, after the application object exists.
void InstallWindowCloseGuard(TStopWindowWork Stop);

// Closing Main ends the program: it waits for the handlers of every window.
void SetClosingEndsProgram(QWidget *Main);
bool ClosingEndsProgram(const QWidget *Window);
