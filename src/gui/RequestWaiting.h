#pragma once

// What a window shows and does while its requests wait for the server
// (api/RequestRunner.h). Made once per window, after the window's runners:
//
//   FRequests = new TRequestRunner(this);
//   new TRequestWaiting(this, FRequests);
//
// - The window's cursor turns busy at once; when the wait lasts longer than
//   ShowDelayMs, a small panel in the window's lower right corner says the
//   window waits for the server, with a turning circle. Both go when the
//   last job has ended. The window keeps painting throughout.
// - Esc cancels a read: the window stays as it was before the request.
//   Esc during a write does nothing (a write is never cut).
// - Closing the window during a read cancels it, and the window closes as
//   it would have. Closing during a write waits for the write's answer, and
//   the window closes then, unless what it does with the answer keeps it
//   open (a failed save asks or says why).
// - While a write runs, the window takes no mouse, key or shortcut input,
//   so nothing typed meanwhile can be taken for what was saved.
//
// "Window" is any widget that asks the server for itself: a top-level
// window, or a page inside one (a calendar in a tab of the main window),
// whose own controls are the ones held back. A child of it; GUI thread
// only.

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

class QPainter;
class TRequestRunner;

// The panel's place in a window (its lower right corner) and its drawing,
// shared by every wait the program shows (gui/ServerWait.h).
QRect WaitingPanelGeometry(const QWidget *Window, const QFontMetrics &Metrics, const QString &Text);
void PaintWaitingPanel(QPainter &P, const QRect &Rect, const QString &Text, int Angle);

class TRequestWaiting : public QWidget {
    Q_OBJECT
public:
    static constexpr int ShowDelayMs = 200;

    TRequestWaiting(QWidget *Window, TRequestRunner *Requests);
    ~TRequestWaiting() override;

    // A further runner of the same window.
    void Watch(TRequestRunner *Requests);

    // A job of the window runs or waits.
    bool Busy() const;
    // A write of the window runs or waits.
    bool Writing() const;
    // Whether the window closes once its write has answered.
    bool CloseWhenDone() const { return FCloseWhenDone; }
    // The panel's text.
    QString Text() const { return FText; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void paintEvent(QPaintEvent *Event) override;

private:
    void BusyChanged();
    void Place();
    void CancelReads();

    QPointer<QWidget> FWindow;
    std::vector<QPointer<TRequestRunner>> FRunners;
    QTimer FShowTimer;
    QTimer FTurnTimer;
    QString FText;
    int FAngle = 0;
    bool FWatchingInput = false;
    bool FCloseWhenDone = false;
    bool FOwnCursor = false;
};
