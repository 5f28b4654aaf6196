#include "platform/HostInfo.h"

#include "platform/BuildConfig.h"

#include <QHostAddress>
#include <QHostInfo>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString GetComputerNameText()
{
    char buf[256] = {};
    if (gethostname(buf, sizeof buf - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buf);
}

QString GetWindowsUserName()
{
    // The account of the process, not $USER: it cannot be faked by the
    // environment and exists for services without a login shell too.
    const uid_t uid = geteuid();
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buf(static_cast<size_t>(size));
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(uid, &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_name)
        return QString::fromLocal8Bit(result->pw_name);
    return {};
}

QString GetLocalIPAddress()
{
    const QString name = GetComputerNameText();
    if (!name.isEmpty()) {
        const QHostInfo info = QHostInfo::fromName(name);
        for (const QHostAddress& a : info.addresses()) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol)
                return a.toString();
        }
    }
    return QStringLiteral("No. IP Address");
}

QString GetClientVersionText()
{
    using namespace borvik::build;
    return QStringLiteral("%1.%2.%3.%4")
        .arg(VersionMajor)
        .arg(VersionMinor)
        .arg(VersionRelease)
        .arg(VersionBuild);
}

int GetClientBuildNumber()
{
    return borvik::build::VersionBuild;
}
