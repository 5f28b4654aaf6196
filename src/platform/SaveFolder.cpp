#include "platform/SaveFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString& LastFolder()
{
    static QString folder;
    return folder;
}

} // namespace

QString SaveFolder()
{
    const QString last = LastFolder();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void RememberSaveFolder(const QString& ChosenFile)
{
    if (!ChosenFile.isEmpty())
        LastFolder() = QFileInfo(ChosenFile).absolutePath();
}

QString FileNameOf(const QString& Title)
{
    QString name = Title.simplified();
    for (QChar& c : name)
        if (c.category() == QChar::Other_Control || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    return name;
}
