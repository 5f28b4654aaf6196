#pragma once
// The peak resident size a piece of work adds to the test process: the
// kernel's high-water mark is reset when the measure starts (Linux,
// /proc/self/clear_refs) and read back at the end.

#include <QByteArray>
#include <QFile>

namespace borvik::test {

// Sanitizer builds keep freed memory in quarantine and pad every block:
// their budgets are this many times larger (still far below what an
// unbounded read takes).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr double MemoryFactor = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr double MemoryFactor = 4;
#else
inline constexpr double MemoryFactor = 1;
#endif
#else
inline constexpr double MemoryFactor = 1;
#endif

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
    // Megabytes above the resident size at the start, at the highest point,
    // in the units of a plain build (divided by MemoryFactor).
    double AddedMb() const { return double(StatusKb("VmHWM:") - FBaseKb) / 1024.0 / MemoryFactor; }

private:
    long long FBaseKb = 0;
};

} // namespace borvik::test
