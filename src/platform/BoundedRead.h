#pragma once
// Reading a whole local file whose size is checked first: a file larger
// than the limit is never read into memory.

#include "platform/Limits.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace borvik {

enum class TReadResult { Ok, CannotOpen, TooLarge };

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

// The Slovak message of a file past its limit.
inline QString FileTooLargeText(const QString& fileName, qint64 limit = limits::LocalFileBytes)
{
    return QStringLiteral("Súbor %1 je väčší ako %2 MB.").arg(fileName).arg(limits::InMiB(limit));
}

} // namespace borvik
