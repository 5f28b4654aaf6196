#include "report/Export.h"
#include "report/EngineText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstdio>

namespace borvik::report {

QString ExportPartName(const QString& fileName)
{
    // A name of our own beside the target (so the rename stays on one file
    // system); the writers open it again themselves.
    const QFileInfo target(fileName);
    QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!probe.open())
        return QString();
    return probe.fileName();
}

Status FinishExportPart(const Status& written, const QString& part, const QString& fileName)
{
    if (!written) {
        QFile::remove(part);
        return written;
    }
    // rename(2) replaces an existing file in one step.
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(part);
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    }
    return Status::ok();
}

} // namespace borvik::report
