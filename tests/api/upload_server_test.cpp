// Uploads and web publishing against the test server: the bodies byte for
// byte as the server received them, and what the server stored.

#include "api/Cp1250.h"
#include "api/CrmApi.h"
#include "support/ServerSession.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

using borvik::test::Fault;
using borvik::test::LoggedRequest;
using borvik::test::TestServer;

// The shared session with an empty request log.
struct Session : ServerSession {
    // Clearing the log at construction means Requests() holds only what the test itself sent, so
    // counts such as ASSERT_EQ(Log.size(), 1) are exact.
    Session() : ServerSession(QStringLiteral("novak"), QStringLiteral("upl")) { ClearLog(); }
    QList<LoggedRequest> Requests() const { return TestServer::requests(Db); }
    QJsonObject Row(const QString& Sql) const { return FirstRow(Sql); }
    // Arms a fault on the endpoint for the next request. A nonzero Status goes with the reason
    // text "Internal Server Error" and Status 0 with an empty one. With Drop set, the tests expect
    // no answer to reach the client, so the caller's reply list stays as it was.
    void Fail(const QString& Endpoint, int Status, bool Drop = false) const
    {
        Fault F = borvik::test::faultOn(Endpoint, Status, Status ? "Internal Server Error" : "");
        F.drop = Drop;
        setFault(F);
    }
};

// Bytes that trip naive framing: every byte value, CRLFs and "--" runs.
QByteArray AwkwardBytes()
{
    // The result is 534 bytes: the 256 values upward (NUL included), then 22 bytes of line breaks
    // and boundary-like dashes, then the 256 values downward. A body parser that splits on CRLF,
    // stops at NUL or looks for "--" would cut it short.
    QByteArray Bytes;
    for (int I = 0; I < 256; ++I)
        Bytes += char(I);
    Bytes += "\r\n--\r\n--boundary--\r\n\r\n";
    for (int I = 255; I >= 0; --I)
        Bytes += char(I);
    return Bytes;
}

// mkpath creates the subfolders a relative name such as "obrázky/..." needs. The file closes when
// File goes out of scope, so its bytes are on disk before the path is returned.
QString MakeFile(const QTemporaryDir& Dir, const QString& RelativeName, const QByteArray& Bytes)
{
    const QString Path = Dir.filePath(RelativeName);
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile File(Path);
    File.open(QIODevice::WriteOnly);
    File.write(Bytes);
    return Path;
}

// The boundary the request was framed with, read from its content type.
QByteArray BoundaryOf(const LoggedRequest& Request)
{
    const QByteArray Type = Request.headers.value("content-type");
    const QByteArray Prefix = "multipart/form-data; boundary=";
    EXPECT_TRUE(Type.startsWith(Prefix)) << Type.constData();
    const QByteArray B = Type.mid(Prefix.size());
    // The boundary must be eight characters plus the fixed 17-character suffix, 25 in all. The
    // expected bodies are rebuilt from it, so any other framing fails here first.
    EXPECT_TRUE(B.size() == 8 + 17 && B.endsWith("_Synapse_boundary")) << B.constData();
    return B;
}

QByteArray Md5Hex(const QByteArray& Bytes)
{
    return QCryptographicHash::hash(Bytes, QCryptographicHash::Md5).toHex();
}

TEST(Uploads, ProductImageBodyIsExactAndTheFileArrivesIntact)
{
    Session S;
    QTemporaryDir Dir;
    const QByteArray Bytes = AwkwardBytes();
    // The local name has a subfolder, a space and quotation marks; only the base name is expected
    // on the wire.
    const QString Path = MakeFile(Dir, QString::fromUtf8("obrázky/\"foto\" 1.PNG"), Bytes);
    QStringList Reply;
    ASSERT_TRUE(S.Api.UploadProductImage(QString::fromUtf8("produkty/čaj"), Path, Reply));
    EXPECT_TRUE(Reply.join("").contains("\"OK\"")) << Reply.join("|").toStdString();

    const auto Log = S.Requests();
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].path.endsWith("/api/uploadproductimage")) << Log[0].path.toStdString();
    const QByteArray B = BoundaryOf(Log[0]);
    // The folder goes in the code page, not UTF-8. The file name is only the base name, with its
    // quotation marks doubled inside the quoted value, on a tab-indented continuation line. The
    // type is image/png although the extension is upper case. The body ends with the boundary
    // followed by "--".
    const QByteArray Expected =
        "--" + B + "\r\nContent-Disposition: form-data; name=\"folder\"\r\nContent-Type: text/plain\r\n\r\n" +
        Cp1250Encode(QString::fromUtf8("produkty/čaj")) +
        "\r\n--" + B + "\r\nContent-Disposition: form-data; name=\"file\";\r\n\tfilename=\"\"\"foto\"\" 1.PNG\"\r\n"
        "Content-Type: image/png\r\n\r\n" + Bytes + "\r\n--" + B + "--\r\n";
    EXPECT_EQ(Log[0].body, Expected);
    EXPECT_TRUE(Log[0].headers.value("authorization").startsWith("Basic "));

    // MD5 and LENGTH are computed by the database, so the check covers the bytes the server
    // stored, not only the request log.
    const QJsonObject Stored = S.Row("SELECT folder, file_name, content_type, MD5(data) AS md5, LENGTH(data) AS size FROM test_uploads");
    EXPECT_EQ(Stored.value("folder").toString(), QString::fromUtf8("produkty/čaj"));
    EXPECT_EQ(Stored.value("content_type").toString(), "image/png");
    EXPECT_EQ(Stored.value("md5").toString().toLatin1(), Md5Hex(Bytes));
    EXPECT_EQ(Stored.value("size").toString().toInt(), Bytes.size());
}

TEST(Uploads, ImagesOtherThanPngGoAsJpeg)
{
    Session S;
    QTemporaryDir Dir;
    QStringList Reply;
    // The GIF is also expected as image/jpeg; only PNG keeps its own type.
    ASSERT_TRUE(S.Api.UploadProductImage("p", MakeFile(Dir, "photo.gif", "GIF89a"), Reply));
    ASSERT_TRUE(S.Api.UploadProductImage("p", MakeFile(Dir, "photo.jpeg", "\xFF\xD8"), Reply));
    const QJsonArray Rows = TestServer::query(S.Db, "SELECT file_name, content_type FROM test_uploads ORDER BY id");
    ASSERT_EQ(Rows.size(), 2);
    EXPECT_EQ(Rows[0].toObject().value("file_name").toString(), "photo.gif"); // no local folders
    EXPECT_EQ(Rows[0].toObject().value("content_type").toString(), "image/jpeg");
    EXPECT_EQ(Rows[1].toObject().value("content_type").toString(), "image/jpeg");
}

TEST(Uploads, DocumentGoesUnderItsSlugNameWithTheExactBody)
{
    Session S;
    QTemporaryDir Dir;
    const QByteArray Bytes = AwkwardBytes();
    const QString Path = MakeFile(Dir, QString::fromUtf8("Zmluvy 2019/Návrh zmluvy.final.PDF"), Bytes);
    QStringList Reply;
    // The folder argument plays no part for documents. The name sent is the base name lower-cased,
    // with accents dropped and dots and spaces turned into dashes.
    ASSERT_TRUE(S.Api.UploadDocument("ignored/folder", Path, Reply));

    const auto Log = S.Requests();
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].path.endsWith("/api/uploaddocs"));
    const QByteArray B = BoundaryOf(Log[0]);
    EXPECT_EQ(Log[0].body,
              "--" + B + "\r\ncontent-disposition: form-data; name=\"file\"; filename=\"navrh-zmluvy-final.pdf\"\r\n"
              "Content-Type: Application/octet-string; charset=utf-8\r\n\r\n" + Bytes + "\r\n--" + B + "--\r\n");
    const QJsonObject Stored = S.Row("SELECT file_name, MD5(data) AS md5 FROM test_uploads");
    EXPECT_EQ(Stored.value("file_name").toString(), "navrh-zmluvy-final.pdf");
    EXPECT_EQ(Stored.value("md5").toString().toLatin1(), Md5Hex(Bytes));
}

TEST(Uploads, EmptyFilesTravelToo)
{
    Session S;
    QTemporaryDir Dir;
    QStringList Reply;
    ASSERT_TRUE(S.Api.UploadDocument("", MakeFile(Dir, "empty.txt", ""), Reply));
    EXPECT_EQ(S.Row("SELECT LENGTH(data) AS n FROM test_uploads").value("n").toString(), "0");
}

TEST(Uploads, NothingIsSentWithoutAFileOrAnID)
{
    Session S;
    QTemporaryDir Dir;
    QStringList Reply{"untouched"};
    EXPECT_FALSE(S.Api.UploadProductImage("p", Dir.filePath("missing.png"), Reply));
    EXPECT_FALSE(S.Api.UploadDocument("p", Dir.filePath("missing.pdf"), Reply));
    // A directory path exists but is no file, and SaveToWeb with an empty ID is refused too. None
    // of the four calls may send a request or touch Reply.
    EXPECT_FALSE(S.Api.UploadDocument("p", Dir.path(), Reply)); // a folder is no file
    EXPECT_FALSE(S.Api.SaveToWeb("product", ""));
    EXPECT_EQ(S.Requests().size(), 0);
    EXPECT_EQ(Reply, QStringList{"untouched"});
}

TEST(Uploads, OnlyASuccessfulAnswerCountsAsSent)
{
    Session S;
    QTemporaryDir Dir;
    const QString Path = MakeFile(Dir, "a.pdf", "%PDF-1.4");
    QStringList Reply;
    // A 500 still yields false, though the server's reason text is handed back in Reply.
    S.Fail("uploaddocs", 500);
    EXPECT_FALSE(S.Api.UploadDocument("", Path, Reply));
    EXPECT_EQ(Reply, QStringList{"Internal Server Error"}); // the answer is still handed over
    // With the connection dropped there is no answer at all, so Reply keeps what it held before.
    S.Fail("uploadproductimage", 0, true);
    Reply = QStringList{"untouched"};
    EXPECT_FALSE(S.Api.UploadProductImage("p", MakeFile(Dir, "b.png", "png"), Reply));
    EXPECT_EQ(Reply, QStringList{"untouched"});
    S.Fail("saveweb", 503);
    EXPECT_FALSE(S.Api.SaveToWeb("product", "P-1"));
    // The server's own refusal (a login it does not know) is no success either.
    S.Api.UserPassword = "wrong";
    EXPECT_FALSE(S.Api.UploadDocument("", Path, Reply));
}

TEST(WebPublishing, SendsTypeAndIDInTheCodePage)
{
    Session S;
    ASSERT_TRUE(S.Api.SaveToWeb(QString::fromUtf8("kategória"), "P-1"));
    const auto Log = S.Requests();
    ASSERT_EQ(Log.size(), 1);
    EXPECT_TRUE(Log[0].path.endsWith("/api/saveweb"));
    const QByteArray B = BoundaryOf(Log[0]);
    // The accented letter of the type travels as a single byte of the code page, one byte per
    // character, while the server stores the text decoded back.
    EXPECT_EQ(Log[0].body,
              "--" + B + "\r\nContent-Disposition: form-data; name=\"type\"\r\nContent-Type: text/plain\r\n\r\n" +
              QByteArray("kateg\xF3ria") + "\r\n--" + B +
              "\r\nContent-Disposition: form-data; name=\"id\"\r\nContent-Type: text/plain\r\n\r\nP-1\r\n--" + B + "--\r\n");
    const QJsonObject Stored = S.Row("SELECT type, record_id FROM test_web_publish");
    EXPECT_EQ(Stored.value("type").toString(), QString::fromUtf8("kategória"));
    EXPECT_EQ(Stored.value("record_id").toString(), "P-1");
}

} // namespace
