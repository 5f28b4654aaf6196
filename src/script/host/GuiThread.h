#pragma once
// Scripts may run on a worker (an import's row handler), but the windows
// they reach live on the GUI thread.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <type_traits>

// Runs Work on the GUI thread and waits for its result; in place when
// already there or when no application exists. The GUI thread must keep
// handling events meanwhile (a modal window does).
template <class F>
auto OnGuiThread(F&& Work) -> decltype(Work())
{
    QCoreApplication* App = QCoreApplication::instance();
    if (!App || QThread::currentThread() == App->thread())
        return Work();
    using Result = decltype(Work());
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(App, [&Work] { Work(); }, Qt::BlockingQueuedConnection);
    } else {
        Result Out{};
        QMetaObject::invokeMethod(App, [&Work, &Out] { Out = Work(); }, Qt::BlockingQueuedConnection);
        return Out;
    }
}
