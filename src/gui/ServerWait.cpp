#include "gui/ServerWait.h"

#include "api/CrmApi.h"
#include "api/OffGuiThread.h"
#include "gui/KeysLater.h"
#include "gui/RequestWaiting.h"
#include "platform/InputEvents.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

const char *const TakesInputProperty = "borvikTakesInputWhileServerWaits";

bool TakesInput(const QObject *Object)
{
    return Object->isWidgetType() && static_cast<const QWidget *>(Object)->window()->property(TakesInputProperty).toBool();
}

class TServerWaitPanel : public QWidget {
public:
    explicit TServerWaitPanel(QWidget *Window)
        : QWidget(Window), FText(TranslateText(QStringLiteral("Čakám na odpoveď servera ...")))
    {
        setObjectName(QStringLiteral("ServerWaitPanel"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(WaitingPanelGeometry(Window, QFontMetrics(font()), FText));
        auto *Turn = new QTimer(this);
        connect(Turn, &QTimer::timeout, this, [this] {
            FAngle = (FAngle + 30) % 360;
            update();
        });
        Turn->start(80);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter P(this);
        PaintWaitingPanel(P, rect(), FText, FAngle);
    }

private:
    QString FText;
    int FAngle = 0;
};

class TServerWaitIndicator : public QObject {
public:
    void Waiting(bool On)
    {
        if (On) {
            if (FDepth++ > 0)
                return;
            qApp->installEventFilter(this);
            QApplication::setOverrideCursor(Qt::BusyCursor);
            FShow.setSingleShot(true);
            FShow.start(TRequestWaiting::ShowDelayMs);
            return;
        }
        if (FDepth == 0 || --FDepth > 0)
            return;
        FShow.stop();
        delete Panel.data();
        qApp->removeEventFilter(this);
        QApplication::restoreOverrideCursor();
        FKeys.Deliver();
    }

    TServerWaitIndicator()
    {
        connect(&FShow, &QTimer::timeout, this, [this] {
            QWidget *Window = QApplication::activeWindow();
            if (!Window || FDepth == 0)
                return;
            Panel = new TServerWaitPanel(Window);
            Panel->show();
            Panel->raise();
        });
    }

    QPointer<QWidget> Panel;

protected:
    bool eventFilter(QObject *Object, QEvent *Event) override
    {
        if (TakesInput(Object))
            return false;
        switch (Event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (!Object->isWidgetType())
                return false;
            FKeys.Keep(Object, Event);
            return true;
        case QEvent::Shortcut:
            FKeys.Keep(Object, Event);
            return true;
        default:
            return Object->isWidgetType() && borvik::IsInputEvent(Event->type());
        }
    }

private:
    int FDepth = 0;
    QTimer FShow;
    TKeysLater FKeys;
};

QPointer<TServerWaitIndicator> Indicator;

} // namespace

void InstallServerWaitIndicator()
{
    if (Indicator || !QCoreApplication::instance())
        return;
    Indicator = new TServerWaitIndicator;
    Indicator->setParent(QCoreApplication::instance());
    SetServerWaitWatcher([](bool On) {
        if (Indicator)
            Indicator->Waiting(On);
    });
}

void TakesInputWhileServerWaits(QWidget *Window)
{
    Window->setProperty(TakesInputProperty, true);
}

QWidget *ServerWaitPanel()
{
    return Indicator && Indicator->Panel && Indicator->Panel->isVisible() ? Indicator->Panel.data() : nullptr;
}
