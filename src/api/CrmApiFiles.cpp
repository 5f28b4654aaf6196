// Local folders of the server object. Every folder name ends in "/" and is
// created (with its parents) when it is asked for.

#include "api/CrmApi.h"
#include "api/DesktopSettings.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString EnsureFolder(const QString& Folder)
{
    QDir().mkpath(Folder);
    return Folder;
}

QString ProductFolder(QStandardPaths::StandardLocation Location)
{
    const QString Base = QStandardPaths::writableLocation(Location);
    if (Base.isEmpty())
        return QString();
    return EnsureFolder(Base + QStringLiteral("/Borvik/"));
}

// A name that becomes one folder level: it never climbs out of its parent.
QString FolderLevel(QString Name)
{
    Name.replace(QLatin1Char('/'), QLatin1Char('_'));
    Name.replace(QLatin1Char('\\'), QLatin1Char('_'));
    if (Name == QLatin1String(".") || Name == QLatin1String(".."))
        Name.fill(QLatin1Char('_'));
    return Name;
}

} // namespace

QString TCrmApi::AppPath() const
{
    return ProductFolder(QStandardPaths::GenericCacheLocation);
}

QString TCrmApi::AppDataPath() const
{
    return ProductFolder(QStandardPaths::GenericDataLocation);
}

QString TCrmApi::AppDBPath(const QString& path) const
{
    return EnsureFolder(AppDataPath() + QLatin1String(UserDataFolder) + QLatin1Char('/') +
                        FolderLevel(FDatabase) + QLatin1Char('/') + FolderLevel(path) +
                        QLatin1Char('/'));
}

QString TCrmApi::DesktopSettingsFileName() const
{
    return AppDataPath() + QLatin1String(UserDataFolder) + QLatin1Char('/') +
           FolderLevel(FDatabase) + QStringLiteral("/desktop settings");
}
