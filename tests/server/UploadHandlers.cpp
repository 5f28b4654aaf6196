#include "UploadHandlers.h"

#include "Api.h"
#include "Text.h"

#include <QJsonObject>

namespace borvik::testserver {

namespace {

ApiReply failure(const QString& text, int status = 400)
{
    return ApiReply::ofJson(QJsonObject{{QStringLiteral("result"), QStringLiteral("ERROR")},
                                        {QStringLiteral("resultText"), text}},
                            status);
}

QByteArray quoted(Database& db, const QString& text)
{
    return "'" + db.escape(text.toUtf8()) + "'";
}

// Stores the file part of the request; the reply names what was stored.
ApiReply storeFile(ApiContext& c, const QString& endpoint, const std::optional<QString>& folder)
{
    const MultipartPart* file = nullptr;
    for (const MultipartPart& p : c.parts)
        if (p.name == "file" && p.fileName)
            file = &p;
    if (!file)
        return failure(QStringLiteral("Missing file"));
    const QString fileName = fromCp1250(*file->fileName);
    const QString contentType = QString::fromLatin1(file->headers.value("content-type"));
    const QByteArray sql = "INSERT INTO test_uploads (endpoint, folder, file_name, content_type, data) VALUES ("
                           + quoted(c.db, endpoint) + ", " + (folder ? quoted(c.db, *folder) : QByteArray("NULL")) + ", "
                           + quoted(c.db, fileName) + ", " + quoted(c.db, contentType) + ", "
                           + (file->data.isEmpty() ? QByteArray("''") : "X'" + file->data.toHex() + "'") + ")";
    const DbResult r = c.db.run(sql);
    if (!r.ok)
        return failure(r.error, 500);
    QJsonObject reply{{QStringLiteral("result"), QStringLiteral("OK")},
                      {QStringLiteral("fileName"), fileName},
                      {QStringLiteral("size"), qint64(file->data.size())}};
    if (folder)
        reply.insert(QStringLiteral("folder"), *folder);
    return ApiReply::ofJson(reply);
}

ApiReply uploadProductImage(ApiContext& c)
{
    const auto folder = c.part("folder");
    return storeFile(c, QStringLiteral("uploadproductimage"),
                     fromCp1250(folder.value_or(QByteArray())));
}

ApiReply uploadDocs(ApiContext& c)
{
    return storeFile(c, QStringLiteral("uploaddocs"), std::nullopt);
}

ApiReply saveWeb(ApiContext& c)
{
    const auto type = c.part("type");
    const auto id = c.part("id");
    if (!type || !id || id->isEmpty())
        return failure(QStringLiteral("Missing type or id"));
    const DbResult r = c.db.run("INSERT INTO test_web_publish (type, record_id) VALUES ("
                                + quoted(c.db, fromCp1250(*type)) + ", " + quoted(c.db, fromCp1250(*id)) + ")");
    if (!r.ok)
        return failure(r.error, 500);
    return ApiReply::ofJson(QJsonObject{{QStringLiteral("result"), QStringLiteral("OK")}});
}

} // namespace

void registerUploadEndpoints(ApiRegistry& registry)
{
    registry.add(QStringLiteral("uploadproductimage"), {true, uploadProductImage});
    registry.add(QStringLiteral("uploaddocs"), {true, uploadDocs});
    registry.add(QStringLiteral("saveweb"), {true, saveWeb});
}

} // namespace borvik::testserver
