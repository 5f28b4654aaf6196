#pragma once
// Network waits kept off the GUI thread.

#include <functional>

// Runs `work` on a worker thread and returns when it is done. Called on the
// GUI thread, that thread keeps handling its events meanwhile (painting, keys,
// timers) in a local event loop, so a slow or far server never freezes a
// window; called anywhere else, or before the application object exists, it
// runs `work` in place.
//
// `work` must touch nothing the GUI thread may use at the same time: in
// practice it runs queries into row sets the caller reads afterwards. Its
// requests and translations use a copy of the session taken when the call
// starts (a request scope, CrmSession.h), never the live server object. The
// caller guards against being entered again while it waits.
void RunOffGuiThread(const std::function<void()>& work);

// A window's handler that asks the server on the GUI thread (a script it
// runs, the record read back after a form's action) opens this scope: while
// it lives, the row sets asked on the GUI thread (TCrmDataSet's Query and
// ExecSQL) wait for their answer as RunOffGuiThread does, so the windows
// keep painting, and the installed watcher shows the wait and holds back
// the user's input meanwhile. Scopes nest; GUI thread only.
class TServerWaitScope {
public:
    TServerWaitScope();
    ~TServerWaitScope();
    TServerWaitScope(const TServerWaitScope&) = delete;
    TServerWaitScope& operator=(const TServerWaitScope&) = delete;
    // Whether a scope lives on the calling thread.
    static bool Active();
};

// What the program does while a request of such a scope waits: called with
// true before the wait and false after it, on the GUI thread. Installed by
// the program's start-up; none shows nothing.
void SetServerWaitWatcher(std::function<void(bool Waiting)> Watcher);

// What else the program does while such a wait lasts, every few hundredths
// of a second on the GUI thread: the script watch shows a script that waits
// long, so that its stop, which cancels the wait's transfer (the worker
// honours the waiting thread's cancel scopes), is within reach. Installed by
// the program's start-up; none does nothing.
void SetServerWaitTick(std::function<void()> Tick);

// Runs Work (a request of the calling row set) as such a wait.
void WaitForServer(const std::function<void()>& Work);
