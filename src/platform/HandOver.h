#pragma once
// Hand-overs between a worker and the GUI thread that ThreadSanitizer can
// follow.
//
// Debian's Qt is not built with ThreadSanitizer, so the order that its event
// queue and its thread objects give (a queued call runs after it was posted,
// QThread::wait returns after the thread's work) is invisible to the tool,
// and it would report the data a worker hands over as raced. The hand-overs
// here carry their work through a std::mutex of their own and ask Qt only to
// wake the receiving thread; use them, not QMetaObject::invokeMethod with a
// queued or blocking connection, for every call from a worker.

#include <QObject>

#include <functional>

// Runs `work` on the GUI thread soon, in the order posted, unless `context`
// (an object of the GUI thread) has gone by then. Any thread; `context` must
// be alive when this is called (nullptr: nothing runs).
void PostToGuiThread(QObject* context, std::function<void()> work);

// Runs `work` on the GUI thread and returns when it has run; an exception it
// throws comes out here. In place on the GUI thread, or when there is no
// application object. The GUI thread must be handling events meanwhile (a
// modal window or a local event loop does).
void RunOnGuiThreadAndWait(const std::function<void()>& work);

// Whether the calling thread is the GUI thread (also when there is no
// application object yet: the program's own thread then counts).
bool OnTheGuiThread();
