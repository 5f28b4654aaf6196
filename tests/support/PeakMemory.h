#pragma once
// The peak resident size a piece of work adds to the test process: the
// kernel's high-water mark is reset when the measure starts (Linux,
// /proc/self/clear_refs) and read back at the end.

#include <QByteArray>
#include <QFile>

namespace borvik::test {

// Sanitizer builds keep up to 256 MB of freed memory in quarantine, pad
// every block with red zones and map shadow memory beside it: what they
// measure says more about the sanitizer than about the code. There the
// work still runs through all its paths for the sanitizer's checks, and the
// plain build's suite measures the memory.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool PeakMeasured = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool PeakMeasured = false;
#else
inline constexpr bool PeakMeasured = true;
#endif
#else
inline constexpr bool PeakMeasured = true;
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
    // Megabytes above the resident size at the start, at the highest point
    // (0 where the peak is not measured).
    double AddedMb() const
    {
        if constexpr (!PeakMeasured)
            return 0;
        return double(StatusKb("VmHWM:") - FBaseKb) / 1024.0;
    }

private:
    long long FBaseKb = 0;
};

} // namespace borvik::test
