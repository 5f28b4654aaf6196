#pragma once
// Acting on a modal dialog from a test: the dialog's own event loop runs the
// action once the dialog is shown.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>

// Runs Act on the first modal dialog of type D once it is shown and active
// (keys and focus reach only the active window; on a loaded machine the
// activation comes a little after the showing, and a platform that never
// activates gets the dialog after five seconds). The polling timer frees
// itself after acting.
template <class D>
void WhenShown(std::function<void(D&)> Act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    auto seen = std::make_shared<QElapsedTimer>();
    QObject::connect(poll, &QTimer::timeout, [poll, Act, seen] {
        auto* w = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        if (!seen->isValid())
            seen->start();
        if (!w->isActiveWindow() && seen->elapsed() < 5000)
            return;
        poll->stop();
        poll->deleteLater();
        Act(*w);
    });
    poll->start();
}
