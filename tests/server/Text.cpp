#include "Text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iconv.h>

namespace borvik::testserver {

namespace {

// Converts with iconv; an unconvertible or invalid input unit becomes `bad`.
QByteArray convert(const char* to, const char* from, const QByteArray& in, int unitSize, const QByteArray& bad)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return {};
    QByteArray out;
    char buf[4096];
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    while (srcLeft > 0) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf, qsizetype(dst - buf));
        if (r == size_t(-1) && errno != E2BIG) {
            // Skip one input unit (a whole UTF-16 surrogate pair counts as two).
            const size_t skip = std::min(srcLeft, size_t(unitSize));
            src += skip;
            srcLeft -= skip;
            out.append(bad);
        }
    }
    iconv_close(cd);
    return out;
}

} // namespace

QString jsonText(const QJsonValue& value)
{
    QJsonDocument doc;
    if (value.isArray())
        doc = QJsonDocument(value.toArray());
    else if (value.isObject())
        doc = QJsonDocument(value.toObject());
    else
        return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

QByteArray asciiEscaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            out += char(u);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", unsigned(u));
            out += esc;
        }
    }
    return out;
}

QByteArray toCp1250(const QString& text)
{
    return convert("WINDOWS-1250", "UTF-16LE", toUtf16Le(text), 2, "?");
}

QString fromCp1250(const QByteArray& bytes)
{
    const QByteArray u8 = convert("UTF-8", "WINDOWS-1250", bytes, 1, "?");
    return QString::fromUtf8(u8);
}

QByteArray toUtf16Le(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        out += char(c.unicode() & 0xff);
        out += char(c.unicode() >> 8);
    }
    return out;
}

} // namespace borvik::testserver
