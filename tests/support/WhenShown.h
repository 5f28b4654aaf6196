#pragma once
// Acting on a modal dialog from a test: the dialog's own event loop runs the
// action once the dialog is shown.

#include <QApplication>
#include <QTimer>

#include <functional>

// Runs Act on the first modal dialog of type D once it is shown. The polling
// timer frees itself after acting.
template <class D>
void WhenShown(std::function<void(D&)> Act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, Act] {
        auto* w = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!w || !w->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        Act(*w);
    });
    poll->start();
}
