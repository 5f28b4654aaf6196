#pragma once
// The peak resident size a piece of work adds to the test process: the
// kernel's high-water mark is reset when the measure starts (Linux,
// /proc/self/clear_refs) and read back at the end.

#include <QByteArray>
#include <QFile>

namespace borvik::test {

inline long long StatusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

class TPeakMemory {
public:
    TPeakMemory()
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        FBaseKb = StatusKb("VmRSS:");
    }
    // Megabytes above the resident size at the start, at the highest point.
    double AddedMb() const { return double(StatusKb("VmHWM:") - FBaseKb) / 1024.0; }

private:
    long long FBaseKb = 0;
};

} // namespace borvik::test
