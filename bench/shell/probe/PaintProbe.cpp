// A generic Qt plugin that a start-up benchmark loads into the program it
// starts (QT_PLUGIN_PATH + QT_QPA_GENERIC_PLUGINS): once the first top-level
// window has painted, it writes one line to standard output and ends the
// process at once:
//     paint-probe <monotonic ns> <process cpu ns> <peak RSS KiB> <RSS KiB> <window class>
// Nothing of the program measured is changed or asked: the same probe rides
// in the program and in the minimal window it is compared with.

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGenericPlugin>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

qint64 Ns(clockid_t clock)
{
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

long StatusKb(const QByteArray& status, const char* key)
{
    for (const QByteArray& line : status.split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').first().toLong();
    return -1;
}

class TProbe : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (FArmed || event->type() != QEvent::Paint || !object->isWidgetType()
            || !static_cast<QWidget*>(object)->isWindow())
            return false;
        FArmed = true;
        FWindow = object->metaObject()->className();
        // Queued: runs once the paint that started here, and the flush of the
        // window's backing store after it, have ended.
        QMetaObject::invokeMethod(this, [this] { Report(); }, Qt::QueuedConnection);
        return false;
    }

private:
    void Report()
    {
        const qint64 now = Ns(CLOCK_MONOTONIC), cpu = Ns(CLOCK_PROCESS_CPUTIME_ID);
        QFile f(QStringLiteral("/proc/self/status"));
        const QByteArray status = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        std::printf("paint-probe %lld %lld %ld %ld %s\n", static_cast<long long>(now), static_cast<long long>(cpu),
                    StatusKb(status, "VmHWM:"), StatusKb(status, "VmRSS:"), FWindow.constData());
        std::fflush(stdout);
        // The measured program's shut-down is not the figure.
        ::_exit(0);
    }

    bool FArmed = false;
    QByteArray FWindow;
};

} // namespace

class TPaintProbePlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "paintprobe.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        auto* probe = new TProbe;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "PaintProbe.moc"
