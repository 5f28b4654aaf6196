#include "Api.h"

#include "ServerState.h"
#include "Text.h"

#include <QJsonArray>
#include <QJsonObject>

namespace borvik::testserver {

namespace {

QString withoutSlash(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

// The user of the request's Basic credentials (windows-1250, as the client
// sends them), or nullopt when they are missing or wrong.
std::optional<ApiUser> authenticate(const HttpRequest& request, Database& db)
{
    const std::string auth = request.header("authorization");
    if (auth.size() < 6 || QByteArray::fromStdString(auth.substr(0, 6)).toLower() != "basic ")
        return std::nullopt;
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(auth.substr(6)).trimmed());
    const qsizetype colon = decoded.indexOf(':');
    if (colon < 0)
        return std::nullopt;
    const QByteArray login = db.escape(fromCp1250(decoded.left(colon)).toUtf8());
    const QByteArray password = db.escape(fromCp1250(decoded.mid(colon + 1)).toUtf8());
    const DbResult r = db.run("SELECT id, login_name, full_name, shortcut, is_admin FROM crm_user WHERE login_name = '"
                              + login + "' AND BINARY password = '" + password
                              + "' AND COALESCE(is_active, 1) = 1 AND COALESCE(is_group, 0) = 0 LIMIT 1");
    if (!r.ok || r.rows.empty())
        return std::nullopt;
    const auto& row = r.rows.front();
    ApiUser user;
    user.id = row[0].value_or(QString());
    user.login = row[1].value_or(QString());
    user.fullName = row[2].value_or(QString());
    user.shortcut = row[3].value_or(QString());
    user.isAdmin = row[4].value_or(QString()) == QLatin1String("1");
    return user;
}

QJsonValue jsonValue(const std::optional<QString>& v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

ApiReply errorReply(const QString& message)
{
    return ApiReply::ofJson(QJsonObject{{QStringLiteral("result"), QStringLiteral("ERROR")},
                                        {QStringLiteral("resultText"), message}});
}

ApiReply getUserInfo(ApiContext& c)
{
    const ApiUser& u = *c.user;
    QMap<QString, QString> settings;
    const DbResult s = c.db.run("SELECT name, value FROM api_settings");
    for (const auto& row : s.rows)
        settings[row[0].value_or(QString())] = row[1].value_or(QString());
    // "<name>@<login>" overrides a setting for one user (a build announced to
    // one demo user only).
    const QString own = QLatin1Char('@') + u.login;
    for (const QString& name : settings.keys())
        if (name.endsWith(own, Qt::CaseInsensitive))
            settings[name.left(name.size() - own.size())] = settings.value(name);
    // Per-user workplace and calendar override the database-wide settings.
    const DbResult r = c.db.run("SELECT workplace_xml, calendar_work_days FROM crm_user WHERE id = '"
                                + c.db.escape(u.id.toUtf8()) + "'");
    QString workplace = settings.value(QStringLiteral("workplace_xml"));
    QString workDays = settings.value(QStringLiteral("calendar_work_days"));
    if (r.ok && !r.rows.empty()) {
        if (r.rows[0][0])
            workplace = *r.rows[0][0];
        if (r.rows[0][1])
            workDays = *r.rows[0][1];
    }
    return ApiReply::ofJson(QJsonObject{
        {QStringLiteral("userID"), u.id},
        {QStringLiteral("userIP"), QString::fromStdString(c.http.peerAddress)},
        {QStringLiteral("userShortcut"), u.shortcut},
        {QStringLiteral("userFullName"), u.fullName},
        {QStringLiteral("isAdmin"), u.isAdmin ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("userCompanyName"), settings.value(QStringLiteral("company_name"))},
        {QStringLiteral("workplaceXML"), workplace},
        {QStringLiteral("calendarWorkDays"), workDays},
        {QStringLiteral("ftpServer"), settings.value(QStringLiteral("ftp_server"))},
        {QStringLiteral("ftpUser"), settings.value(QStringLiteral("ftp_user"))},
        {QStringLiteral("ftpPass"), settings.value(QStringLiteral("ftp_pass"))},
        {QStringLiteral("appLatestVersion"), settings.value(QStringLiteral("app_latest_version"))},
        {QStringLiteral("appLatestGUID"), settings.value(QStringLiteral("app_latest_guid"))},
    });
}

ApiReply querySql(ApiContext& c)
{
    const auto query = c.part("query");
    if (!query || query->trimmed().isEmpty())
        return errorReply(QStringLiteral("Missing query"));
    const qint64 start = std::max<qint64>(0, c.part("start").value_or("0").trimmed().toLongLong());
    const qint64 limit = std::max<qint64>(0, c.part("limit").value_or("0").trimmed().toLongLong());
    const DbResult r = c.db.run(*query);
    if (!r.ok)
        return errorReply(r.error);
    QJsonArray header;
    for (const DbColumn& col : r.columns)
        header.append(QJsonObject{{QStringLiteral("name"), col.name}, {QStringLiteral("type"), col.type}});
    // Paging runs on the whole result, so queries with their own ORDER BY or
    // LIMIT page exactly as they would run alone.
    const qint64 total = qint64(r.rows.size());
    const qint64 from = std::min(start, total);
    const qint64 to = limit == 0 ? total : std::min(total, from + limit);
    QJsonArray data;
    for (qint64 i = from; i < to; ++i) {
        QJsonObject row;
        for (size_t col = 0; col < r.columns.size(); ++col)
            row[r.columns[col].name] = jsonValue(r.rows[size_t(i)][col]);
        data.append(row);
    }
    return ApiReply::ofJson(QJsonObject{{QStringLiteral("rowsCount"), total},
                                        {QStringLiteral("header"), header},
                                        {QStringLiteral("data"), data}});
}

ApiReply execSql(ApiContext& c)
{
    const auto query = c.part("query");
    DbResult r;
    if (!query || query->trimmed().isEmpty())
        r.error = QStringLiteral("Query was empty");
    else
        r = c.db.run(*query);
    return ApiReply::ofJson(QJsonObject{
        {QStringLiteral("result"), r.ok ? QStringLiteral("OK") : QStringLiteral("ERROR")},
        {QStringLiteral("resultText"), r.ok ? QString() : r.error},
        {QStringLiteral("lastID"), r.ok ? qint64(r.lastInsertId) : 0},
    });
}

QByteArray encodeReply(const ApiReply& reply, Fault::Encoding encoding)
{
    switch (encoding) {
    case Fault::Encoding::Utf8Bom:
        return "\xEF\xBB\xBF" + reply.text.toUtf8();
    case Fault::Encoding::Utf16LeBom:
        return "\xFF\xFE" + toUtf16Le(reply.text);
    case Fault::Encoding::Cp1250:
        return toCp1250(reply.text);
    case Fault::Encoding::Normal:
        break;
    }
    return reply.json ? asciiEscaped(reply.text) : toCp1250(reply.text);
}

} // namespace

std::optional<QByteArray> ApiContext::part(const QByteArray& name) const
{
    for (const MultipartPart& p : parts)
        if (p.name == name)
            return p.data;
    return std::nullopt;
}

ApiReply ApiReply::ofJson(const QJsonValue& value, int status)
{
    ApiReply r;
    r.status = status;
    r.text = jsonText(value);
    return r;
}

ApiReply ApiReply::ofText(const QString& text, int status)
{
    ApiReply r;
    r.status = status;
    r.text = text;
    r.json = false;
    return r;
}

void ApiRegistry::add(const QString& name, ApiEndpoint endpoint)
{
    endpoints_[withoutSlash(name)] = std::move(endpoint);
}

const ApiEndpoint* ApiRegistry::find(const QString& name) const
{
    const auto it = endpoints_.find(withoutSlash(name));
    return it == endpoints_.end() ? nullptr : &it->second;
}

void registerCoreEndpoints(ApiRegistry& registry)
{
    registry.add(QStringLiteral("getuserinfo"), {true, getUserInfo});
    registry.add(QStringLiteral("querysql"), {true, querySql});
    registry.add(QStringLiteral("execsql"), {true, execSql});
}

HttpResponse dispatchApi(const HttpRequest& request, const QString& database, const QString& endpoint,
                         const ApiRegistry& registry, ServerState& state)
{
    state.log(database, request);
    const std::optional<Fault> fault = state.takeFault(database, endpoint);

    HttpResponse res;
    if (fault && fault->drop) {
        res.drop = true;
        res.delayMs = fault->delayMs;
        return res;
    }

    ApiReply reply;
    Database db;
    const ApiEndpoint* handler = registry.find(endpoint);
    if (!isValidDatabaseName(database) || !db.open(database)) {
        reply = ApiReply::ofText(QStringLiteral("Unknown database"), 404);
    } else if (!handler) {
        reply = ApiReply::ofText(QStringLiteral("Unknown endpoint"), 404);
    } else {
        const QByteArray boundary = multipartBoundary(QByteArray::fromStdString(request.header("content-type")));
        ApiContext ctx{request, database, endpoint, {}, std::nullopt, db};
        if (!boundary.isEmpty())
            ctx.parts = parseMultipart(QByteArray::fromStdString(request.body), boundary).value_or(QList<MultipartPart>());
        bool loginOk = true;
        if (handler->requiresLogin) {
            ctx.user = authenticate(request, db);
            loginOk = ctx.user.has_value();
        }
        if (loginOk) {
            reply = handler->handle(ctx);
        } else if (state.wrongLoginMode(database) == 200) {
            reply = ApiReply::ofJson(QJsonObject{});
        } else if (withoutSlash(endpoint) == QLatin1String("getuserinfo")) {
            reply = ApiReply::ofText(QStringLiteral("Not found"), 404);
        } else {
            reply = ApiReply::ofText(QStringLiteral("Unauthorized"), 401);
            res.headers.emplace("WWW-Authenticate", "Basic realm=\"CRM\"");
        }
    }

    res.status = reply.status;
    res.contentType = reply.json ? "application/json" : "text/plain";
    QByteArray body = encodeReply(reply, fault ? fault->encoding : Fault::Encoding::Normal);
    if (fault) {
        if (fault->status > 0)
            res.status = fault->status;
        if (fault->replaceBody)
            body = fault->body;
        res.delayMs = fault->delayMs;
        res.streamBytes = fault->streamBytes;
        res.declaredLength = fault->declaredLength;
        res.omitLength = fault->omitLength;
        res.trickleMs = fault->trickleMs;
    }
    res.body = body.toStdString();
    return res;
}

} // namespace borvik::testserver
