#include "Control.h"

#include "Database.h"
#include "ServerState.h"
#include "Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

namespace borvik::testserver {

namespace {

const QString kTemplate = QStringLiteral("demo");

HttpResponse reply(int status, const QByteArray& body, const std::string& type = "text/plain")
{
    HttpResponse r;
    r.status = status;
    r.contentType = type;
    r.body = body.toStdString();
    return r;
}

HttpResponse jsonReply(const QJsonArray& value)
{
    return reply(200, QJsonDocument(value).toJson(QJsonDocument::Compact), "application/json");
}

QString param(const HttpRequest& request, const char* name)
{
    const auto it = request.query.find(name);
    return it == request.query.end() ? QString() : QString::fromStdString(it->second);
}

// Copies every table (structure and rows) and view of the template.
HttpResponse newDatabase(const QString& prefix)
{
    if (prefix.size() > 40 || !isValidDatabaseName(prefix))
        return reply(400, "prefix must be 1-40 letters, digits or _");
    Database db;
    if (!db.open(QString()))
        return reply(500, db.error().toUtf8());
    const QString name = prefix.toLower() + QStringLiteral("_")
                         + QString::number(QRandomGenerator::global()->generate64() & 0xffffffffffULL, 16);
    const QByteArray n = name.toUtf8();
    const DbResult tables = db.run(
        "SELECT table_name, table_type FROM information_schema.tables WHERE table_schema = 'demo' ORDER BY table_name");
    if (!tables.ok)
        return reply(500, tables.error.toUtf8());
    QByteArray batch = "CREATE DATABASE `" + n + "` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci;"
                                                 "SET SESSION foreign_key_checks = 0;";
    for (const auto& row : tables.rows) {
        if (row[1].value_or(QString()) != QLatin1String("BASE TABLE"))
            continue;
        const QByteArray t = row[0].value_or(QString()).toUtf8();
        batch += "CREATE TABLE `" + n + "`.`" + t + "` LIKE `demo`.`" + t + "`;"
                 "INSERT INTO `" + n + "`.`" + t + "` SELECT * FROM `demo`.`" + t + "`;";
    }
    const DbResult created = db.run(batch);
    if (!created.ok)
        return reply(500, created.error.toUtf8());

    // Views may build on each other: create what can be created until nothing moves.
    const DbResult views = db.run(
        "SELECT table_name, view_definition FROM information_schema.views WHERE table_schema = 'demo'");
    std::vector<std::pair<QByteArray, QByteArray>> pending;
    for (const auto& row : views.rows) {
        QByteArray def = row[1].value_or(QString()).toUtf8();
        def.replace("`demo`.", "`" + n + "`.");
        pending.emplace_back(row[0].value_or(QString()).toUtf8(), def);
    }
    QString lastError;
    while (!pending.empty()) {
        const size_t before = pending.size();
        for (auto it = pending.begin(); it != pending.end();) {
            const DbResult v = db.run("CREATE VIEW `" + n + "`.`" + it->first + "` AS " + it->second);
            if (v.ok) {
                it = pending.erase(it);
            } else {
                lastError = v.error;
                ++it;
            }
        }
        if (pending.size() == before)
            return reply(500, ("cannot copy the views: " + lastError).toUtf8());
    }
    return reply(200, n);
}

std::optional<Fault> parseFault(const QByteArray& body, QString& error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &pe);
    if (!doc.isObject()) {
        error = QStringLiteral("fault: not a JSON object: ") + pe.errorString();
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    Fault f;
    f.endpoint = o.value(QStringLiteral("endpoint")).toString();
    f.count = o.value(QStringLiteral("count")).toInt(1);
    f.status = o.value(QStringLiteral("status")).toInt(0);
    if (o.contains(QStringLiteral("body"))) {
        f.replaceBody = true;
        f.body = QByteArray::fromBase64(o.value(QStringLiteral("body")).toString().toLatin1());
    }
    const QString enc = o.value(QStringLiteral("encoding")).toString(QStringLiteral("normal")).toLower();
    if (enc == QLatin1String("normal"))
        f.encoding = Fault::Encoding::Normal;
    else if (enc == QLatin1String("utf8bom"))
        f.encoding = Fault::Encoding::Utf8Bom;
    else if (enc == QLatin1String("utf16lebom"))
        f.encoding = Fault::Encoding::Utf16LeBom;
    else if (enc == QLatin1String("cp1250"))
        f.encoding = Fault::Encoding::Cp1250;
    else {
        error = QStringLiteral("fault: unknown encoding ") + enc;
        return std::nullopt;
    }
    f.delayMs = o.value(QStringLiteral("delayMs")).toInt(0);
    f.drop = o.value(QStringLiteral("drop")).toBool(false);
    f.streamBytes = static_cast<unsigned long long>(o.value(QStringLiteral("streamBytes")).toDouble(0));
    f.declaredLength = static_cast<long long>(o.value(QStringLiteral("declaredLength")).toDouble(-1));
    f.omitLength = o.value(QStringLiteral("omitLength")).toBool(false);
    f.trickleMs = o.value(QStringLiteral("trickleMs")).toInt(0);
    return f;
}

} // namespace

HttpResponse handleControl(const HttpRequest& request, ServerState& state)
{
    const std::string what = request.path.substr(std::string("/_control/").size());
    const QString db = param(request, "db");
    const bool post = request.method == "POST";

    if (what == "ping")
        return reply(200, "ok");
    if (what == "newdb" && post)
        return newDatabase(param(request, "prefix").isEmpty() ? QStringLiteral("t") : param(request, "prefix"));

    if (!isValidDatabaseName(db))
        return reply(400, "missing or invalid db parameter");

    if (what == "fault" && post) {
        QString error;
        const auto fault = parseFault(QByteArray::fromStdString(request.body), error);
        if (!fault)
            return reply(400, error.toUtf8());
        state.addFault(db, *fault);
        return reply(200, "ok");
    }
    if (what == "wronglogin" && post) {
        const int mode = param(request, "mode").toInt();
        if (mode != 404 && mode != 200)
            return reply(400, "mode must be 404 or 200");
        state.setWrongLoginMode(db, mode);
        return reply(200, "ok");
    }
    if (what == "log")
        return jsonReply(state.logJson(db));
    if (what == "clearlog" && post) {
        state.clearLog(db);
        return reply(200, "ok");
    }
    if (what == "sql" && post) {
        Database conn;
        if (!conn.open(db))
            return reply(404, conn.error().toUtf8());
        const DbResult r = conn.run(QByteArray::fromStdString(request.body));
        if (!r.ok)
            return reply(400, r.error.toUtf8());
        QJsonArray rows;
        for (const auto& row : r.rows) {
            QJsonObject o;
            for (size_t i = 0; i < r.columns.size(); ++i)
                o[r.columns[i].name] = row[i] ? QJsonValue(*row[i]) : QJsonValue(QJsonValue::Null);
            rows.append(o);
        }
        return jsonReply(rows);
    }
    return reply(404, "unknown control request");
}

} // namespace borvik::testserver
