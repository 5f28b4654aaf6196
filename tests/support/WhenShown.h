#pragma once
// Acting on a modal dialog from a test: the dialog's own event loop runs the
// action once a person could work in the dialog.

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

// Whether a person could work in a window now: it is shown and active. Keys
// for shortcuts and focus changes reach only the active window, and on a
// loaded machine the activation comes a little after the showing; a
// platform that never activates gets the window five seconds after it was
// first seen.
class TReadyForInput {
public:
    bool operator()(QWidget* W)
    {
        if (!W || !W->isVisible())
            return false;
        if (W != FSeen) {
            FSeen = W;
            FSince.start();
        }
        return W->isActiveWindow() || FSince.elapsed() >= 5000;
    }

private:
    QPointer<QWidget> FSeen;
    QElapsedTimer FSince;
};

// Runs Act on the first modal dialog of type D once it is ready for input.
// The polling timer frees itself after acting.
template <class D>
void WhenShown(std::function<void(D&)> Act)
{
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, Act, Ready = TReadyForInput()]() mutable {
        auto* w = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!Ready(w))
            return;
        poll->stop();
        poll->deleteLater();
        Act(*w);
    });
    poll->start();
}
