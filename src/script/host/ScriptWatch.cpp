#include "script/host/ScriptWatch.h"

#include "api/CrmApi.h"
#include "api/OffGuiThread.h"
#include "gui/KeysLater.h"
#include "gui/ServerWait.h"
#include "gui/WindowBusy.h"
#include "platform/Cancellation.h"
#include "script/Supervision.h"
#include "script/Value.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

using namespace borvik::script;

namespace {

bool OnGuiThread()
{
    auto* App = qobject_cast<QApplication*>(QCoreApplication::instance());
    return App && QThread::currentThread() == App->thread();
}

// The runs of the GUI thread, innermost first.
template <class F>
bool AnyGuiRun(F&& Test)
{
    for (ScriptRun* Run = currentScriptRun(); Run; Run = Run->outer())
        if (Test(*Run))
            return true;
    return false;
}

// Whether Run belongs to Window or a widget in it. Owners are compared,
// never used: a run's owner may be any pointer.
bool OwnedBy(const ScriptRun& Run, QWidget* Window, const QList<QWidget*>& Inside)
{
    const void* Owner = Run.owner();
    return Owner && (Owner == Window || std::any_of(Inside.begin(), Inside.end(), [Owner](QWidget* W) { return W == Owner; }));
}

// Asks the runs of the GUI thread that belong to Window to stop (the runs
// they started end with them); true when there was one.
bool StopRunsOf(QWidget* Window)
{
    if (!currentScriptRun())
        return false;
    const QList<QWidget*> Inside = Window->findChildren<QWidget*>();
    bool Any = false;
    AnyGuiRun([&](ScriptRun& Run) {
        if (OwnedBy(Run, Window, Inside)) {
            Run.requestStop();
            Any = true;
        }
        return false;
    });
    return Any;
}

class TScriptWatchWindow : public QWidget {
public:
    TScriptWatchWindow() : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    {
        setObjectName(QStringLiteral("ScriptWatch"));
        setWindowTitle(QApplication::applicationDisplayName());
        // Its stop ends a wait for the server too: the wait holds back the
        // input of every other window.
        TakesInputWhileServerWaits(this);
        auto* Layout = new QHBoxLayout(this);
        FLabel = new QLabel(this);
        FStop = new QPushButton(TranslateText(QStringLiteral("Zastaviť")), this);
        FStop->setObjectName(QStringLiteral("ScriptStop"));
        Layout->addWidget(FLabel, 1);
        Layout->addWidget(FStop);
        connect(FStop, &QPushButton::clicked, this, [] {
            // Only reachable while a script of this thread waits in the watch.
            if (ScriptRun* Run = currentScriptRun())
                Run->outermost()->requestStop();
        });
    }
    void ShowRun(ScriptRun& Run)
    {
        ScriptRun& Outer = *Run.outermost();
        const auto Seconds = std::chrono::duration_cast<std::chrono::seconds>(ScriptClock::now() - Outer.started()).count();
        const QString Name = Outer.scriptName().isEmpty() ? QStringLiteral("?") : Outer.scriptName();
        FLabel->setText(TranslateText(QStringLiteral("Skript %1 beží %2 s")).arg(Name).arg(Seconds));
        if (!isVisible()) {
            adjustSize();
            PlaceOverWork();
            show();
            raise();
        }
    }

private:
    // Without a parent the window manager puts the watch wherever it likes,
    // often a screen corner far from the window whose script runs: centre it
    // over the window the user works in, as a message box would be.
    void PlaceOverWork()
    {
        QWidget* Over = QApplication::activeWindow();
        if (!Over || Over == this) {
            Over = nullptr;
            for (QWidget* Top : QApplication::topLevelWidgets())
                if (Top != this && Top->isVisible() && !(Top->windowType() == Qt::Popup || Top->windowType() == Qt::ToolTip)) {
                    Over = Top;
                    break;
                }
        }
        if (Over)
            move(Over->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }

protected:
    // Closing the window itself is the stop button.
    void closeEvent(QCloseEvent* Event) override
    {
        Event->ignore();
        if (ScriptRun* Run = currentScriptRun())
            Run->outermost()->requestStop();
    }

private:
    QLabel* FLabel;
    QPushButton* FStop;
};

QPointer<TScriptWatchWindow> Window;

// While the GUI thread waits in the watch: input reaches only the watch
// window, and keys typed meanwhile reach their widgets once the outermost
// run has ended (nothing typed is lost); a window asked to close stops its
// scripts and closes once the outermost run has ended, the window whose
// closing ends the program every script.
class TScriptWatchFilter : public QObject {
public:
    int Pumping = 0;
    std::vector<QPointer<QWidget>> CloseLater;
    TKeysLater KeysLater;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        if (!Pumping)
            return false;
        // A key that matched a shortcut (a window's action) comes as this,
        // to the shortcut's object: kept like a key.
        if (Event->type() == QEvent::Shortcut) {
            KeysLater.Keep(Object, Event);
            return true;
        }
        if (!Object->isWidgetType())
            return false;
        auto* Widget = static_cast<QWidget*>(Object);
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (Window && Widget->window() == Window.data())
                return false;
            KeysLater.Keep(Object, Event);
            return true;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ShortcutOverride:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::Drop:
            return !Window || Widget->window() != Window.data();
        case QEvent::Close:
            // No window goes while a script runs: it may be the script's
            // own, or hold what the script works on. A run that names no
            // window (a report's handler) ends with any window closed.
            if (Widget->isWindow() && Widget != Window.data()) {
                // A window whose own handler runs is the close guard's: it
                // stops that handler's script and closes the window once the
                // handler has returned (gui/WindowBusy.h).
                if (!ClosingEndsProgram(Widget) && WindowBusy(Widget))
                    return false;
                if (ClosingEndsProgram(Widget)) {
                    if (ScriptRun* Run = currentScriptRun())
                        Run->outermost()->requestStop();
                } else if (!StopRunsOf(Widget) && !AnyGuiRun([](const ScriptRun& Run) { return Run.owner() != nullptr; }))
                    if (ScriptRun* Run = currentScriptRun())
                        Run->outermost()->requestStop();
                CloseLater.emplace_back(Widget);
                Event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

TScriptWatchFilter* Filter = nullptr;

void Running(ScriptRun& Run)
{
    if (!OnGuiThread())
        return;
    if (!Filter) {
        Filter = new TScriptWatchFilter;
        Filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(Filter);
    }
    if (!Window)
        Window = new TScriptWatchWindow;
    Window->ShowRun(Run);
    ++Filter->Pumping;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    --Filter->Pumping;
}

void Finished(ScriptRun& Run)
{
    if (!OnGuiThread() || Run.outer())
        return;
    if (Window) {
        Window->hide();
        Window->deleteLater();
        Window = nullptr;
    }
    if (!Filter)
        return;
    // What was typed meanwhile, in its order, where it was typed.
    Filter->KeysLater.Deliver();
    // The windows whose close waited for their script close now, from the
    // event loop, once the script's host has let go of them (and once their
    // own handlers have, gui/WindowBusy.h).
    for (const QPointer<QWidget>& Widget : std::exchange(Filter->CloseLater, {}))
        if (Widget)
            QTimer::singleShot(0, Widget.data(), [W = Widget] {
                if (W)
                    W->close();
            });
}

// How soon after a script's modal window closed another one counts as
// shown again (a loop of message boxes shows the next one at once).
constexpr std::chrono::milliseconds kModalAgain{1000};
std::optional<ScriptClock::time_point> LastModalClosed;

// While a script's dialog is modal, the watch lives under it: a window of
// the dialog's own is not blocked by it, any other would be.
class TWatchOverModal {
public:
    explicit TWatchOverModal(QWidget* Modal)
    {
        if (!Window || !Window->isVisible())
            return;
        for (QWidget* Up = Modal; Up; Up = Up->parentWidget())
            if (Up == Window)
                return; // shown over the watch itself: it is within reach
        FFlags = Window->windowFlags();
        FPos = Window->pos();
        Window->setParent(Modal, FFlags);
        Window->move(FPos);
        Window->show();
        FMoved = true;
    }
    ~TWatchOverModal()
    {
        if (!FMoved || !Window)
            return;
        Window->setParent(nullptr, FFlags);
        Window->move(FPos);
        Window->show();
    }
    TWatchOverModal(const TWatchOverModal&) = delete;
    TWatchOverModal& operator=(const TWatchOverModal&) = delete;

private:
    Qt::WindowFlags FFlags;
    QPoint FPos;
    bool FMoved = false;
};

} // namespace

void ScriptStopPoint()
{
    if (ScriptRun* Run = currentScriptRun())
        Run->checkpoint(0);
}

int ExecScriptModal(QDialog& Dialog)
{
    ScriptRun* Run = OnGuiThread() ? currentScriptRun() : nullptr;
    if (!Run)
        return Dialog.exec();
    if (Run->stopRequested() || borvik::CancelRequested())
        return QDialog::Rejected;
    const bool Again = LastModalClosed && ScriptClock::now() - *LastModalClosed < kModalAgain;
    if (Again) {
        if (auto* Box = qobject_cast<QMessageBox*>(&Dialog)) {
            QPushButton* Stop = Box->addButton(TranslateText(QStringLiteral("Zastaviť skript")), QMessageBox::DestructiveRole);
            Stop->setObjectName(QStringLiteral("ScriptStopButton"));
            QObject::connect(Stop, &QPushButton::clicked, Box, [Run] { Run->outermost()->requestStop(); });
        } else {
            // The watch comes at the next checkpoint; it is this one.
            Run->handToWatch();
            try {
                Run->checkpoint(0);
            } catch (const borvik::script::ScriptException&) {
                // Stopped while the watch showed: the dialog is not shown.
                return QDialog::Rejected;
            }
        }
    }
    // A stop asked while it shows (the watch, a closing window) and quitting
    // close it.
    QTimer Poll;
    QObject::connect(&Poll, &QTimer::timeout, &Dialog, [&Dialog, Run] {
        if (Dialog.isVisible() && (Run->stopRequested() || borvik::CancelRequested()))
            Dialog.done(QDialog::Rejected);
    });
    Poll.start(50);
    int Result;
    {
        const TWatchOverModal Watch(&Dialog);
        Result = Dialog.exec();
    }
    LastModalClosed = ScriptClock::now();
    return Result;
}

void InstallScriptWatch()
{
    setScriptWatch({&Running, &Finished});
    // A script waiting for the server comes to no checkpoint: the wait
    // hands it to the watch, whose stop cancels the wait.
    SetServerWaitTick([] {
        if (ScriptRun* Run = OnGuiThread() ? currentScriptRun() : nullptr)
            Run->waiting();
    });
}

QWidget* ScriptWatchWindow()
{
    return Window && Window->isVisible() ? Window.data() : nullptr;
}
