#pragma once
// Reading a whole local file whose size is checked first: a file larger
// than the limit is never read into memory.

#include "platform/Limits.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace borvik {

enum class TReadResult { Ok, CannotOpen, TooLarge, NotRegular };

inline TReadResult ReadWholeFile(QFile& file, QByteArray& bytes, qint64 limit = limits::LocalFileBytes)
{
    bytes.clear();
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly))
        return TReadResult::CannotOpen;
    if (file.size() > limit)
        return TReadResult::TooLarge;
    // A file that grows while it is read still stops at the limit.
    bytes = file.read(limit + 1);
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
