#include "Multipart.h"

namespace borvik::testserver {

namespace {

// The value of parameter `key` in a header like `form-data; name="a"; filename="b"`.
// Quoted values may contain a doubled quote for a quote.
std::optional<QByteArray> headerParam(const QByteArray& header, const QByteArray& key)
{
    qsizetype pos = 0;
    while (pos < header.size()) {
        qsizetype semi = pos;
        // Find the next parameter start: after ';' outside quotes.
        bool quoted = false;
        for (; semi < header.size(); ++semi) {
            if (header[semi] == '"')
                quoted = !quoted;
            else if (header[semi] == ';' && !quoted)
                break;
        }
        const QByteArray param = header.mid(pos, semi - pos).trimmed();
        pos = semi + 1;
        const qsizetype eq = param.indexOf('=');
        if (eq < 0 || param.left(eq).trimmed().toLower() != key)
            continue;
        QByteArray value = param.mid(eq + 1).trimmed();
        if (value.startsWith('"')) {
            QByteArray out;
            for (qsizetype i = 1; i < value.size(); ++i) {
                if (value[i] == '"') {
                    if (i + 1 < value.size() && value[i + 1] == '"') {
                        out += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                out += value[i];
            }
            return out;
        }
        return value;
    }
    return std::nullopt;
}

} // namespace

QByteArray multipartBoundary(const QByteArray& contentType)
{
    if (!contentType.trimmed().toLower().startsWith("multipart/"))
        return {};
    return headerParam(contentType, "boundary").value_or(QByteArray());
}

std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& body, const QByteArray& boundary)
{
    if (boundary.isEmpty())
        return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0)
        return std::nullopt;
    QList<MultipartPart> parts;
    for (;;) {
        pos += delimiter.size();
        if (body.mid(pos, 2) == "--")
            break; // final delimiter
        // The rest of the delimiter line.
        const qsizetype lineEnd = body.indexOf('\n', pos);
        if (lineEnd < 0)
            break;
        pos = lineEnd + 1;
        // A part without headers starts with the blank line at once.
        const qsizetype headEnd = body.mid(pos, 2) == "\r\n" ? pos - 2 : body.indexOf("\r\n\r\n", pos);
        if (headEnd < 0)
            return std::nullopt;
        MultipartPart part;
        QList<QByteArray> lines;
        const QByteArray head = headEnd > pos ? body.mid(pos, headEnd - pos) : QByteArray();
        for (const QByteArray& line : head.split('\n')) {
            QByteArray l = line;
            if (l.endsWith('\r'))
                l.chop(1);
            if ((l.startsWith(' ') || l.startsWith('\t')) && !lines.isEmpty())
                lines.back() += ' ' + l.trimmed();
            else if (!l.isEmpty())
                lines.append(l);
        }
        for (const QByteArray& l : lines) {
            const qsizetype colon = l.indexOf(':');
            if (colon > 0)
                part.headers.insert(l.left(colon).trimmed().toLower(), l.mid(colon + 1).trimmed());
        }
        const QByteArray disposition = part.headers.value("content-disposition");
        part.name = headerParam(disposition, "name").value_or(QByteArray());
        part.fileName = headerParam(disposition, "filename");
        const qsizetype dataStart = headEnd + 4;
        // The CRLF before the next delimiter belongs to the delimiter.
        // A delimiter is only one when the line ends after it (or "--" closes the body).
        qsizetype next = dataStart;
        for (;;) {
            next = body.indexOf("\r\n" + delimiter, next);
            if (next < 0)
                break;
            const QByteArray after = body.mid(next + 2 + delimiter.size(), 2);
            if (after.isEmpty() || after == "--" || after.startsWith('\r') || after.startsWith('\n')
                || after.startsWith(' ') || after.startsWith('\t'))
                break;
            ++next;
        }
        if (next < 0) {
            // Tolerate a last part without the closing delimiter.
            part.data = body.mid(dataStart);
            parts.append(part);
            break;
        }
        part.data = body.mid(dataStart, next - dataStart);
        parts.append(part);
        pos = next + 2;
    }
    return parts;
}

} // namespace borvik::testserver
