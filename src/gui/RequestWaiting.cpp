/*
 * Shows a small spinner panel in the bottom-right corner of a window while any watched request
 * runner is busy, and guards the window meanwhile. Each BusyChanged updates the text, a busy
 * cursor and an application-wide input filter, and shows the panel after a delay or hides it.
 * While busy, Esc in the window cancels reads; during a write, all input to the window and its
 * children is dropped. Closing during a read cancels it. Closing during a write is retried once
 * the runners are idle.
 */
#include "gui/RequestWaiting.h"

#include "api/CrmApi.h"
#include "api/RequestRunner.h"
#include "gui/CrmTheme.h"
#include "platform/InputEvents.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace {

constexpr int SpinnerSize = 16;
constexpr int Margin = 8;

} // namespace

QRect WaitingPanelGeometry(const QWidget *Window, const QFontMetrics &Metrics, const QString &Text)
{
    // Text 200 wide with a font 14 high gives 240 by 32, placed at (552, 560) in an 800 by 600
    // window.
    const int w = SpinnerSize + 3 * Margin + Metrics.horizontalAdvance(Text);
    const int h = std::max(SpinnerSize, Metrics.height()) + 2 * Margin;
    return QRect(Window->width() - w - Margin, Window->height() - h - Margin, w, h);
}

void PaintWaitingPanel(QPainter &P, const QRect &Rect, const QString &Text, int Angle)
{
    P.setRenderHint(QPainter::Antialiasing);
    P.setPen(CrmColorBorder);
    P.setBrush(CrmColorFace);
    // Shrinking by one pixel keeps the border line inside the widget.
    P.drawRoundedRect(Rect.adjusted(0, 0, -1, -1), 3, 3);
    const QRect spin(Rect.left() + Margin, Rect.top() + (Rect.height() - SpinnerSize) / 2, SpinnerSize, SpinnerSize);
    P.setPen(QPen(CrmColorFocusFrame, 2));
    P.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree with positive anticlockwise, so a negative start
    // turns the 270-degree arc clockwise as Angle grows.
    P.drawArc(spin.adjusted(2, 2, -2, -2), -Angle * 16, 270 * 16);
    P.setPen(CrmColorText);
    P.drawText(Rect.adjusted(SpinnerSize + 2 * Margin, 0, -Margin, 0), Qt::AlignVCenter | Qt::AlignLeft, Text);
}

TRequestWaiting::TRequestWaiting(QWidget *Window, TRequestRunner *Requests) : QWidget(Window), FWindow(Window)
{
    // Clicks pass through the panel to the controls beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    FShowTimer.setSingleShot(true);
    FShowTimer.setInterval(ShowDelayMs);
    connect(&FShowTimer, &QTimer::timeout, this, [this] {
        // Busy is checked again because the runners may have finished during the delay; requests
        // shorter than the delay never show the panel.
        if (!Busy())
            return;
        Place();
        raise();
        show();
        FTurnTimer.start();
    });
    FTurnTimer.setInterval(80);
    connect(&FTurnTimer, &QTimer::timeout, this, [this] {
        // 30 degrees every 80 ms makes one full turn in 12 ticks, just under a second.
        FAngle = (FAngle + 30) % 360;
        update();
    });
    // The window's close and resize events come through eventFilter.
    Window->installEventFilter(this);
    Watch(Requests);
}

TRequestWaiting::~TRequestWaiting()
{
    // The application filter is installed only while busy.
    if (FWatchingInput)
        qApp->removeEventFilter(this);
}

void TRequestWaiting::Watch(TRequestRunner *Requests)
{
    if (!Requests)
        return;
    FRunners.emplace_back(Requests);
    connect(Requests, &TRequestRunner::BusyChanged, this, &TRequestWaiting::BusyChanged);
    // Reads the new runner's state at once, in case it is already busy.
    BusyChanged();
}

bool TRequestWaiting::Busy() const
{
    for (const auto &r : FRunners)
        if (r && r->Busy())
            return true;
    return false;
}

bool TRequestWaiting::Writing() const
{
    for (const auto &r : FRunners)
        if (r && r->Writing())
            return true;
    return false;
}

void TRequestWaiting::CancelReads()
{
    for (const auto &r : FRunners)
        if (r)
            r->Cancel();
}

void TRequestWaiting::BusyChanged()
{
    const bool busy = Busy();
    FText = Writing() ? TranslateText(QStringLiteral("Čakám na odpoveď servera ..."))
                      : TranslateText(QStringLiteral("Čakám na server ... (Esc zruší čakanie)"));
    if (busy && isVisible()) {
        // A visible panel is placed again because its width follows the new text.
        Place();
        update();
    }
    // Keys anywhere in the window (Esc, and all input during a write) are
    // seen before the focused control takes them.
    if (busy != FWatchingInput) {
        FWatchingInput = busy;
        if (busy)
            qApp->installEventFilter(this);
        else
            qApp->removeEventFilter(this);
    }
    if (FWindow) {
        if (busy && !FOwnCursor) {
            // The busy cursor is set only when the window has no cursor of its own, and FOwnCursor
            // records this so that only that cursor is unset later.
            FOwnCursor = !FWindow->testAttribute(Qt::WA_SetCursor);
            if (FOwnCursor)
                FWindow->setCursor(Qt::BusyCursor);
        } else if (!busy && FOwnCursor) {
            FOwnCursor = false;
            FWindow->unsetCursor();
        }
    }
    if (busy) {
        if (!isVisible() && !FShowTimer.isActive())
            FShowTimer.start();
        return;
    }
    FShowTimer.stop();
    FTurnTimer.stop();
    hide();
    if (FCloseWhenDone) {
        FCloseWhenDone = false;
        // After what the window does with the answer (a failed save keeps
        // it open and says why, and then it is asked again).
        QTimer::singleShot(0, this, [w = FWindow] {
            if (w && w->isVisible())
                w->close();
        });
    }
}

void TRequestWaiting::Place()
{
    if (!FWindow)
        return;
    setGeometry(WaitingPanelGeometry(FWindow, QFontMetrics(font()), FText));
}

bool TRequestWaiting::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FWindow) {
        if (Event->type() == QEvent::Close && Busy()) {
            if (Writing()) {
                // The write's answer decides; the window closes after it.
                FCloseWhenDone = true;
                // Ignoring and consuming the close keeps the window open until BusyChanged retries
                // it.
                Event->ignore();
                return true;
            }
            // During reads only, the runners are cancelled and the close goes ahead.
            CancelReads();
            return false;
        }
        if (Event->type() == QEvent::Resize && isVisible())
            Place();
    }
    if (!FWatchingInput || !borvik::IsInputEvent(Event->type()))
        return false;
    // The window's own controls only (a window may sit inside another, as
    // the calendar in a tab of the main window).
    auto *widget = qobject_cast<QWidget *>(Watched);
    // Events for widgets outside this window pass untouched.
    if (!widget || !FWindow || (widget != FWindow && !FWindow->isAncestorOf(widget)))
        return false;
    const bool writing = Writing();
    if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Escape) {
        if (!writing)
            CancelReads();
        // Esc is always swallowed while busy; during a write it does nothing.
        return true;
    }
    if (Event->type() == QEvent::ShortcutOverride && writing) {
        // Taken by "the control" so that no shortcut of the window fires;
        // the key press that follows is dropped below.
        Event->accept();
        return true;
    }
    // Other input passes during reads and is dropped during writes.
    return writing;
}

void TRequestWaiting::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    PaintWaitingPanel(p, rect(), FText, FAngle);
}
