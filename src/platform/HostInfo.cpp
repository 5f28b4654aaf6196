#include "platform/HostInfo.h"

#include "platform/BuildConfig.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/socket.h>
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
    // The resolver's own order, first IPv4 address (plain getaddrinfo: the
    // network library is not loaded for one lookup).
    const QString name = GetComputerNameText();
    if (!name.isEmpty()) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (getaddrinfo(name.toLocal8Bit().constData(), nullptr, &hints, &found) == 0) {
            QString text;
            char buf[INET_ADDRSTRLEN] = {};
            if (found && found->ai_family == AF_INET
                && inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr, buf, sizeof buf))
                text = QString::fromLatin1(buf);
            freeaddrinfo(found);
            if (!text.isEmpty())
                return text;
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
