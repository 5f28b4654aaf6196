/*
 * Keeps per-database test state (pending faults, the wrong-login mode and the request log) in one
 * map guarded by a single mutex. Every method holds the lock for its whole access to the map,
 * which serializes calls from concurrent connection threads. Writers create a database's entry on
 * first use, while readers return defaults for unknown databases without creating one.
 */
#include "ServerState.h"

#include "HttpServer.h"

#include <QJsonObject>

namespace borvik::testserver {

namespace {

// Strips every trailing '/': "/api//" becomes "/api", and "/" becomes empty, which then matches
// every endpoint.
QString withoutSlash(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

} // namespace

void ServerState::addFault(const QString& db, const Fault& fault)
{
    std::lock_guard lock(mutex_);
    auto& d = dbs_[db];
    // This branch still creates the database entry through operator[].
    if (fault.count <= 0) {
        d.faults.clear();
        return;
    }
    Fault f = fault;
    f.endpoint = withoutSlash(f.endpoint);
    d.faults.push_back(f);
}

std::optional<Fault> ServerState::takeFault(const QString& db, const QString& endpoint)
{
    std::lock_guard lock(mutex_);
    auto it = dbs_.find(db);
    if (it == dbs_.end())
        return std::nullopt;
    const QString name = withoutSlash(endpoint);
    auto& faults = it->second.faults;
    // Faults are checked in insertion order; the first one that is empty or equal to the endpoint
    // wins.
    for (auto f = faults.begin(); f != faults.end(); ++f) {
        if (!f->endpoint.isEmpty() && f->endpoint != name)
            continue;
        // The returned copy carries the count before the decrement. A fault with count 2 is
        // returned with 2 and kept with 1, then returned with 1 and erased.
        Fault result = *f;
        if (--f->count <= 0)
            faults.erase(f);
        return result;
    }
    return std::nullopt;
}

void ServerState::setWrongLoginMode(const QString& db, int mode)
{
    std::lock_guard lock(mutex_);
    dbs_[db].wrongLoginMode = mode;
}

int ServerState::wrongLoginMode(const QString& db)
{
    std::lock_guard lock(mutex_);
    const auto it = dbs_.find(db);
    // An unknown database reports 404, the same as PerDb's default.
    return it == dbs_.end() ? 404 : it->second.wrongLoginMode;
}

void ServerState::log(const QString& db, const HttpRequest& request)
{
    // The entry is built before locking, so the conversions run outside the critical section.
    // Latin-1 maps each target byte to one character.
    Entry e;
    e.method = QString::fromStdString(request.method);
    e.path = QString::fromLatin1(request.target.data(), qsizetype(request.target.size()));
    e.peer = QString::fromStdString(request.peer());
    for (const auto& [name, value] : request.headers)
        e.headers.emplace_back(QString::fromLatin1(name.data(), qsizetype(name.size())),
                               QByteArray(value.data(), qsizetype(value.size())));
    e.body = QByteArray(request.body.data(), qsizetype(request.body.size()));
    std::lock_guard lock(mutex_);
    dbs_[db].log.push_back(std::move(e));
}

QJsonArray ServerState::logJson(const QString& db)
{
    std::lock_guard lock(mutex_);
    QJsonArray out;
    const auto it = dbs_.find(db);
    if (it == dbs_.end())
        return out;
    for (const Entry& e : it->second.log) {
        QJsonObject headers;
        for (const auto& [name, value] : e.headers) {
            // A repeated header reads as its values joined, as HTTP allows.
            const QString text = QString::fromLatin1(value);
            // Repeated values are joined with ", ", for example "a, b". The body is base64-encoded
            // so binary bytes survive JSON.
            headers[name] = headers.contains(name) ? headers[name].toString() + QStringLiteral(", ") + text : text;
        }
        out.append(QJsonObject{
            {QStringLiteral("method"), e.method},
            {QStringLiteral("path"), e.path},
            {QStringLiteral("headers"), headers},
            {QStringLiteral("body"), QString::fromLatin1(e.body.toBase64())},
            {QStringLiteral("peer"), e.peer},
        });
    }
    return out;
}

void ServerState::clearLog(const QString& db)
{
    std::lock_guard lock(mutex_);
    dbs_[db].log.clear();
}

} // namespace borvik::testserver
