#include "api/ApiRequest.h"

#include "api/Cp1250.h"

#include <QRandomGenerator>

#include <cstring>

namespace borvik::api {

QByteArray NewBoundary()
{
    const quint32 n = QRandomGenerator::global()->bounded(2147483647u);
    return QByteArray::number(n, 16).toUpper().rightJustified(8, '0') + "_Synapse_boundary";
}

QByteArray MultipartContentType(const QByteArray& boundary)
{
    return "multipart/form-data; boundary=" + boundary;
}

QByteArray FrameTextParts(const QByteArray& boundary,
                          const QList<QPair<QByteArray, QByteArray>>& parts)
{
    QByteArray body;
    bool first = true;
    for (const auto& [name, value] : parts) {
        if (!first)
            body += "\r\n";
        first = false;
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: form-data; name=\"" + name + "\"\r\n";
        body += "Content-Type: text/plain\r\n\r\n";
        body += value;
    }
    body += "\r\n--" + boundary + "--\r\n";
    return body;
}

namespace {

// Rewrites the line breaks of decoded text as CRLF and ends the last line
// with one, in one pass that allocates once.
QString normalizeLines(QStringView text)
{
    const qsizetype n = text.size();
    if (n == 0)
        return {};
    const char16_t* s = reinterpret_cast<const char16_t*>(text.data());
    qsizetype extra = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (s[i] == u'\r') {
            if (i + 1 < n && s[i + 1] == u'\n')
                ++i;
            else
                ++extra;
        } else if (s[i] == u'\n') {
            ++extra;
        }
    }
    const bool endsWithBreak = s[n - 1] == u'\r' || s[n - 1] == u'\n';
    QString out(n + extra + (endsWithBreak ? 0 : 2), Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == u'\r' || c == u'\n') {
            *d++ = u'\r';
            *d++ = u'\n';
            if (c == u'\r' && i + 1 < n && s[i + 1] == u'\n')
                ++i;
        } else {
            *d++ = c;
        }
    }
    if (!endsWithBreak) {
        *d++ = u'\r';
        *d++ = u'\n';
    }
    return out;
}

// windows-1250 decoding and line normalisation fused: replies are large and
// usually hold no line break at all.
QString decodeCp1250Lines(const QByteArray& body)
{
    const qsizetype n = body.size();
    const char* s = body.constData();
    bool plain = true;
    if (std::memchr(s, '\r', size_t(n)) || std::memchr(s, '\n', size_t(n)))
        plain = false;
    if (!plain)
        return normalizeLines(Cp1250Decode(body));
    QString out(n + 2, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    Cp1250DecodeInto(body, d);
    d[n] = u'\r';
    d[n + 1] = u'\n';
    return out;
}

QString decodeUtf16(const char* data, qsizetype bytes, bool bigEndian)
{
    const qsizetype n = bytes / 2;
    QString out(n, Qt::Uninitialized);
    char16_t* d = reinterpret_cast<char16_t*>(out.data());
    const auto* u = reinterpret_cast<const unsigned char*>(data);
    for (qsizetype i = 0; i < n; ++i) {
        d[i] = bigEndian ? char16_t((u[2 * i] << 8) | u[2 * i + 1])
                         : char16_t(u[2 * i] | (u[2 * i + 1] << 8));
    }
    return out;
}

} // namespace

qsizetype Utf8MarkBytes(const QByteArray& body)
{
    qsizetype at = 0;
    while (QByteArrayView(body).sliced(at).startsWith("\xEF\xBB\xBF"))
        at += 3;
    return at;
}

QString DecodeReply(const QByteArray& body)
{
    if (body.isEmpty())
        return {};
    if (const qsizetype marks = Utf8MarkBytes(body))
        return normalizeLines(QString::fromUtf8(body.constData() + marks, body.size() - marks));
    const auto utf16 = [&body](bool bigEndian) {
        QString text = decodeUtf16(body.constData() + 2, body.size() - 2, bigEndian);
        qsizetype marks = 0;
        while (marks < text.size() && text[marks] == QChar(0xFEFF))
            ++marks;
        return normalizeLines(text.remove(0, marks));
    };
    if (body.startsWith("\xFF\xFE"))
        return utf16(false);
    if (body.startsWith("\xFE\xFF"))
        return utf16(true);
    return decodeCp1250Lines(body);
}

} // namespace borvik::api
