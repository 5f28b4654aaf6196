// Uploads of product images and documents, web publishing and URL slugs.

#include "api/ApiRequest.h"
#include "api/Cp1250.h"
#include "api/CrmApi.h"
#include "api/CrmSession.h"
#include "api/HttpClient.h"

#include <QFile>
#include <QFileInfo>

using borvik::api::FrameTextParts;
using borvik::api::NewBoundary;

namespace {

const QByteArray CRLF = QByteArrayLiteral("\r\n");

// The file goes into the request whole: its size is held to the upload
// limit before it is read.
bool ReadFile(const QString& FileName, QByteArray& Bytes)
{
    QFile File(FileName);
    if (!QFileInfo(FileName).isFile() || !File.open(QIODevice::ReadOnly) ||
        File.size() > borvik::limits::UploadFileBytes)
        return false;
    Bytes = File.read(borvik::limits::UploadFileBytes);
    return true;
}

// Characters of the 8-bit code page that have no ASCII letter of their own
// but a near one (the best-fit step of the slug).
QString BestFitAscii(QChar C)
{
    switch (C.unicode()) {
    case 0x0141: return QStringLiteral("L");  // Ł
    case 0x0142: return QStringLiteral("l");  // ł
    case 0x0110: return QStringLiteral("D");  // Đ
    case 0x0111: return QStringLiteral("d");  // đ
    case 0x00DF: return QStringLiteral("ss"); // ß
    case 0x00A0: return QStringLiteral("-");  // no-break space: a blank
    case 0x2013:
    case 0x2014: return QStringLiteral("-"); // dashes
    case 0x201A:
    case 0x2018:
    case 0x2019: return QStringLiteral("'");
    case 0x201E:
    case 0x201C:
    case 0x201D: return QStringLiteral("\"");
    default: break;
    }
    if (C.unicode() < 0x80)
        return QString(C);
    // Letters with diacritics: the base letter of the canonical decomposition.
    const QString Decomposed = C.decomposition();
    if (C.decompositionTag() == QChar::Canonical && !Decomposed.isEmpty() &&
        Decomposed[0].unicode() < 0x80)
        return QString(Decomposed[0]);
    return QStringLiteral("?");
}

} // namespace

QString TCrmApi::URLCreate(const QString& value, bool trimResult)
{
    QString Text = value;
    Text.replace(QLatin1Char(' '), QLatin1Char('-'));

    // Through the 8-bit code page to ASCII: what the code page lacks, and what
    // has no ASCII counterpart, becomes "?" (removed below).
    QString Ascii;
    Ascii.reserve(Text.size());
    for (const QChar C : Text) {
        const bool InCodePage = C == QLatin1Char('?') || Cp1250Encode(QStringView(&C, 1)) != "?";
        Ascii += InCodePage ? BestFitAscii(C) : QStringLiteral("?");
    }

    QString Slug;
    Slug.reserve(Ascii.size());
    for (const QChar C : Ascii) {
        switch (C.unicode()) {
        case u'?':
        case u'"':
        case u'\'':
            break;
        case u'.':
        case u',':
        case u'(':
        case u')':
        case u'_':
        case u'#':
        case u'/':
            Slug += QLatin1Char('-');
            break;
        default:
            Slug += C.toLower();
        }
    }
    qsizetype Lead = 0;
    while (Lead < Slug.size() && Slug[Lead] == QLatin1Char('-'))
        ++Lead;
    Slug.remove(0, Lead);
    if (trimResult) {
        while (Slug.endsWith(QLatin1Char('-')))
            Slug.chop(1);
        QString Single;
        Single.reserve(Slug.size());
        for (const QChar C : Slug)
            if (!(C == QLatin1Char('-') && Single.endsWith(QLatin1Char('-'))))
                Single += C;
        Slug = Single;
    }
    return Slug;
}

bool TCrmApi::UploadProductImage(const QString& serverPath, const QString& fileName,
                                 QStringList& resultData) const
{
    return UploadProductImage(RequestSession(), *NewClient(), serverPath, fileName, resultData);
}

bool TCrmApi::UploadProductImage(const TCrmSession& session, THttpClient& http, const QString& serverPath,
                                 const QString& fileName, QStringList& resultData)
{
    QByteArray Bytes;
    if (!ReadFile(fileName, Bytes))
        return false;
    const QFileInfo Info(fileName);
    const QByteArray ContentType = Info.suffix().toLower() == QLatin1String("png")
                                       ? QByteArrayLiteral("Content-Type: image/png")
                                       : QByteArrayLiteral("Content-Type: image/jpeg");
    // The server files the image under the name it is given: the file's own
    // name, never the local folders it came from.
    QString SentName = Info.fileName();
    SentName.replace(QLatin1Char('"'), QLatin1String("\"\""));

    const QByteArray B = NewBoundary();
    QByteArray Body;
    Body += "--" + B + CRLF + "Content-Disposition: form-data; name=\"folder\"" + CRLF +
            "Content-Type: text/plain" + CRLF + CRLF + Cp1250Encode(serverPath);
    Body += CRLF + "--" + B + CRLF + "Content-Disposition: form-data; name=\"file\";" + CRLF +
            "\tfilename=\"" + Cp1250Encode(SentName) + "\"" + CRLF + ContentType + CRLF + CRLF;
    Body += Bytes;
    Body += CRLF + "--" + B + "--" + CRLF;

    return session.PostFramed(http, QStringLiteral("uploadproductimage"), B, Body, &resultData);
}

bool TCrmApi::UploadDocument(const QString& serverPath, const QString& fileName,
                             QStringList& resultData) const
{
    return UploadDocument(RequestSession(), *NewClient(), serverPath, fileName, resultData);
}

bool TCrmApi::UploadDocument(const TCrmSession& session, THttpClient& http, const QString& /*serverPath*/,
                             const QString& fileName, QStringList& resultData)
{
    QByteArray Bytes;
    if (!ReadFile(fileName, Bytes))
        return false;
    const QFileInfo Info(fileName);
    const QString Name = Info.fileName();
    const qsizetype Dot = Name.lastIndexOf(QLatin1Char('.'));
    const QString Stem = Dot < 0 ? Name : Name.left(Dot);
    const QString Extension = Dot < 0 ? QString() : Name.mid(Dot).toLower();
    const QString SentName = URLCreate(Stem, true) + Extension;

    const QByteArray B = NewBoundary();
    QByteArray Body;
    Body += "--" + B + CRLF + "content-disposition: form-data; name=\"file\"; filename=\"" +
            Cp1250Encode(SentName) + "\"" + CRLF +
            "Content-Type: Application/octet-string; charset=utf-8" + CRLF + CRLF;
    Body += Bytes;
    Body += CRLF + "--" + B + "--" + CRLF;

    return session.PostFramed(http, QStringLiteral("uploaddocs"), B, Body, &resultData);
}

bool TCrmApi::SaveToWeb(const QString& category, const QString& id) const
{
    if (id.isEmpty())
        return false;
    const QByteArray B = NewBoundary();
    const QByteArray Body = FrameTextParts(
        B, {{QByteArrayLiteral("type"), Cp1250Encode(category)},
            {QByteArrayLiteral("id"), Cp1250Encode(id)}});
    return RequestSession().PostFramed(*NewClient(), QStringLiteral("saveweb"), B, Body);
}
