#pragma once

// What tests configure and read back, kept per database name so that tests
// running in parallel on their own database copies never disturb each other:
// the request log, pending faults and the wrong-login mode.

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace borvik::testserver {

struct HttpRequest;

struct Fault {
    enum class Encoding { Normal, Utf8Bom, Utf16LeBom, Cp1250 };
    QString endpoint;      // without a trailing "/"; empty = every endpoint
    int count = 1;
    int status = 0; // 0 = the normal status
    bool replaceBody = false;
    QByteArray body;
    Encoding encoding = Encoding::Normal;
    int delayMs = 0;
    bool drop = false;
    unsigned long long streamBytes = 0; // filler after the body (HttpResponse)
    long long declaredLength = -1;
    bool omitLength = false;
    int trickleMs = 0;
};

class ServerState {
public:
    // Appends a fault; a fault with count 0 or less clears every pending fault of the database.
    void addFault(const QString& db, const Fault& fault);
    // The first pending fault that applies to the endpoint, counted as used.
    std::optional<Fault> takeFault(const QString& db, const QString& endpoint);

    void setWrongLoginMode(const QString& db, int mode);
    int wrongLoginMode(const QString& db);

    void log(const QString& db, const HttpRequest& request);
    // [{"method","path","headers":{name: value},"body": base64,"peer"}], oldest first;
    // header values are Latin-1 text of the raw bytes.
    QJsonArray logJson(const QString& db);
    void clearLog(const QString& db);

private:
    struct Entry {
        QString method, path, peer;
        std::vector<std::pair<QString, QByteArray>> headers;
        QByteArray body;
    };
    struct PerDb {
        std::list<Fault> faults;
        int wrongLoginMode = 404;
        std::vector<Entry> log;
    };
    std::mutex mutex_;
    std::map<QString, PerDb> dbs_;
};

} // namespace borvik::testserver
