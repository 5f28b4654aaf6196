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
