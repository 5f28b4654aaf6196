#pragma once
// Reading a whole local file whose size is checked first: a file larger
// than the limit is never read into memory, and reading one takes memory for
// the file, not for the limit.

#include "platform/Limits.h"

#include <QByteArray>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace borvik {

enum class TReadResult { Ok, CannotOpen, TooLarge, NotRegular };

// At most limit + 1 bytes of the device from where it stands (one more than
// the limit tells a caller that there were more): as many as the device says
// it holds, then small pieces while it gives more (a file that grows while it
// is read, a pipe). Memory is taken for what is read, not for the limit:
// QIODevice::read(n) takes n bytes before it reads one, and a limit is many
// times the files that come near it.
inline QByteArray ReadAtMost(QIODevice& device, qint64 limit)
{
    constexpr qint64 Piece = 64 * 1024;
    QByteArray bytes;
    if (limit < 0)
        return bytes;
    const qint64 held = device.isSequential() ? Piece : std::max<qint64>(device.size() - device.pos(), 0) + 1;
    qint64 next = std::min(limit + 1, held);
    while (next > 0) {
        const qsizetype at = bytes.size();
        bytes.resize(at + qsizetype(next));
        const qint64 got = device.read(bytes.data() + at, next);
        bytes.resize(at + qsizetype(std::max<qint64>(got, 0)));
        if (got <= 0)
            break;
        next = std::min(limit + 1 - qint64(bytes.size()), Piece);
    }
    return bytes;
}

inline TReadResult ReadWholeFile(QFile& file, QByteArray& bytes, qint64 limit = limits::LocalFileBytes)
{
    bytes.clear();
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return TReadResult::CannotOpen;
    if (file.size() > limit)
        return TReadResult::TooLarge;
    // A file that grows while it is read still stops at the limit.
    bytes = ReadAtMost(file, limit);
    if (bytes.size() > limit) {
        bytes.clear();
        return TReadResult::TooLarge;
    }
    return TReadResult::Ok;
}

// ReadWholeFile of a file that must be a regular one (the files scripts
// and report templates name): a named pipe, a device or a folder is
// refused at once, never waited on (opening a pipe that nobody writes
// blocks for good, and a device never ends). `error` gets the system's
// reason when the file cannot be opened.
inline TReadResult ReadRegularFile(QFile& file, QByteArray& bytes, qint64 limit = limits::LocalFileBytes,
                                   QString* error = nullptr)
{
    bytes.clear();
    const int fd = ::open(QFile::encodeName(file.fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = qt_error_string(errno);
        return TReadResult::CannotOpen;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return TReadResult::NotRegular;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = file.errorString();
        return TReadResult::CannotOpen;
    }
    return ReadWholeFile(file, bytes, limit);
}

// The Slovak message of a file past its limit.
inline QString FileTooLargeText(const QString& fileName, qint64 limit = limits::LocalFileBytes)
{
    return QStringLiteral("Súbor %1 je väčší ako %2 MB.").arg(fileName).arg(limits::InMiB(limit));
}

} // namespace borvik
