#include "shell/RecentServers.h"

#include "api/CrmApi.h"
#include "api/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool ParseRecentServers(const QByteArray& Text, TRecentServers& History)
{
    History = {};
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(Text, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject o = doc.object();
    for (const QJsonValue& v : o.value(QLatin1String("recentServers")).toArray()) {
        if (v.isString())
            History.RecentServers.append(v.toString());
        else if (v.isDouble())
            History.RecentServers.append(QString::number(v.toDouble()));
        else if (v.isBool())
            History.RecentServers.append(v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    }
    const QJsonValue lang = o.value(QLatin1String("activeLanguageID"));
    if (lang.isDouble())
        History.ActiveLanguageID = lang.toInt();
    else if (lang.isString()) {
        bool ok = false;
        const int id = lang.toString().toInt(&ok);
        if (ok)
            History.ActiveLanguageID = id;
    }
    if (o.contains(QLatin1String("lastServer")))
        History.LastServer = o.value(QLatin1String("lastServer")).toVariant().toString();
    if (o.contains(QLatin1String("lastUserName")))
        History.LastUserName = o.value(QLatin1String("lastUserName")).toVariant().toString();
    return true;
}

TLoginFields ApplyRecentServers(const TRecentServers& History, const TLoginFields& Before)
{
    TLoginFields f = Before;
    f.ServerItems = History.RecentServers;
    f.ServerIndex = -1;
    if (History.LastUserName)
        f.UserName = *History.LastUserName;
    if (History.LastServer) {
        for (int i = 0; i < f.ServerItems.size(); ++i) {
            if (f.ServerItems[i].compare(*History.LastServer, Qt::CaseInsensitive) == 0) {
                f.ServerIndex = i;
                break;
            }
        }
    }
    // Only a language of the list is taken: 0 or an unknown number would
    // make the session's interface language one that does not exist.
    if (History.ActiveLanguageID) {
        const int id = *History.ActiveLanguageID;
        f.LanguageIndex = id >= 1 && id <= LoginLanguageCount ? id - 1 : 0;
    }
    if (!f.ServerItems.isEmpty() && f.ServerIndex < 0)
        f.ServerIndex = 0;
    return f;
}

QByteArray FormatRecentServers(const TRecentServers& History)
{
    QJsonObject o;
    if (!History.RecentServers.isEmpty())
        o.insert(QLatin1String("recentServers"), QJsonArray::fromStringList(History.RecentServers));
    if (History.ActiveLanguageID)
        o.insert(QLatin1String("activeLanguageID"), *History.ActiveLanguageID);
    if (History.LastServer)
        o.insert(QLatin1String("lastServer"), *History.LastServer);
    if (History.LastUserName)
        o.insert(QLatin1String("lastUserName"), *History.LastUserName);
    return JsonEscapedLine(o);
}

QString RecentServersFile()
{
    return CrmApi->AppDataPath() + QLatin1String(TCrmApi::UserDataFolder) + QStringLiteral("/Recent Servers");
}
