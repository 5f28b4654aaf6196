#pragma once
// The login history "Recent Servers": one line of JSON (non-ASCII characters
// as \u escapes) and CRLF, in the folder AppDataPath + "USER DATA":
//   {"recentServers":["demo","firma"],"activeLanguageID":1,
//    "lastServer":"demo","lastUserName":"novak"}
// "recentServers" is left out when the list is empty; every key is optional
// when reading.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

struct TRecentServers {
    QStringList RecentServers;
    std::optional<int> ActiveLanguageID;
    std::optional<QString> LastServer;
    std::optional<QString> LastUserName;
};

// False when the text is not a JSON object (History is then left empty).
// Non-string entries of "recentServers" are taken as their JSON text.
bool ParseRecentServers(const QByteArray& Text, TRecentServers& History);
// The file's bytes, CRLF included.
QByteArray FormatRecentServers(const TRecentServers& History);

// The login window's fields as the history sets them.
struct TLoginFields {
    QStringList ServerItems;
    int ServerIndex = -1; // selected server item; -1 none
    QString UserName;
    int LanguageIndex = 0; // position in the language list
};

// The number of interface languages of the login window's list.
inline constexpr int LoginLanguageCount = 5;

// Applies a read history to the fields: the server items, the login name, the
// last server when it is among the items (any case), else the first item; the
// language "activeLanguageID" - 1 when it names an entry of the list, else
// the first language.
TLoginFields ApplyRecentServers(const TRecentServers& History, const TLoginFields& Before);

// AppDataPath + "USER DATA/Recent Servers".
QString RecentServersFile();
