#pragma once

// The API endpoints under /<database>/api/<endpoint>. Each endpoint is one
// entry of an ApiRegistry; main() registers the groups explicitly:
//
//     registerCoreEndpoints(registry);      // getuserinfo, querysql, execsql
//     registerUploadEndpoints(registry);    // (another file) ...
//
// A handler gets the parsed request, the logged-in user (when the endpoint
// asks for a login) and an open connection to the request's database, and
// returns a reply. Logging, faults and the wrong-login answer are applied
// around every handler by the dispatcher, so handlers need not care.

#include "Database.h"
#include "HttpServer.h"
#include "Multipart.h"

#include <QJsonValue>
#include <QMap>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace borvik::testserver {

class ServerState;

struct ApiUser {
    QString id, login, fullName, shortcut;
    bool isAdmin = false;
};

struct ApiContext {
    const HttpRequest& http;
    QString database;            // the database of the path
    QString endpoint;            // the endpoint name as in the path, e.g. "querysql/"
    QList<MultipartPart> parts;  // empty when the body is not multipart
    std::optional<ApiUser> user; // set when the endpoint requires a login
    Database& db;                // open on `database`

    // The first part of that name, or nullopt.
    std::optional<QByteArray> part(const QByteArray& name) const;
};

struct ApiReply {
    int status = 200;
    // JSON replies are sent ASCII-only (non-ASCII as \u escapes); a text reply
    // (json = false) is sent in windows-1250, as the hosted server does.
    QString text;
    bool json = true;

    static ApiReply ofJson(const QJsonValue& value, int status = 200);
    static ApiReply ofText(const QString& text, int status = 200);
};

struct ApiEndpoint {
    bool requiresLogin = true;
    std::function<ApiReply(ApiContext&)> handle;
};

class ApiRegistry {
public:
    // `name` without a trailing "/"; requests match with or without one.
    void add(const QString& name, ApiEndpoint endpoint);
    const ApiEndpoint* find(const QString& name) const;

private:
    std::map<QString, ApiEndpoint> endpoints_;
};

void registerCoreEndpoints(ApiRegistry& registry);

// Handles a request whose path is /<database>/api/...: logs it, checks the
// database and the login, applies pending faults, runs the endpoint.
HttpResponse dispatchApi(const HttpRequest& request, const QString& database, const QString& endpoint,
                         const ApiRegistry& registry, ServerState& state);

} // namespace borvik::testserver
