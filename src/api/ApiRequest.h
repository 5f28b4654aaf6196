#pragma once

// The framing shared by every request to the server's API: hand-built
// multipart bodies and the decoding of reply bodies. Used by TCrmApi's
// request operations (queries, writes, user information, uploads).

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace borvik::api {

// A fresh boundary: 8 upper-case hex digits of a random number in
// 0 .. 2147483646, then "_Synapse_boundary".
QByteArray NewBoundary();

// "multipart/form-data; boundary=" + boundary
QByteArray MultipartContentType(const QByteArray& boundary);

// One text part per (name, value), values already encoded by the caller:
// "--B" CRLF "Content-Disposition: form-data; name="<name>"" CRLF
// "Content-Type: text/plain" CRLF CRLF <value>, further parts preceded by
// CRLF, and CRLF "--B--" CRLF at the end.
QByteArray FrameTextParts(const QByteArray& boundary,
                          const QList<QPair<QByteArray, QByteArray>>& parts);

// Reply body to text: by its byte-order mark (UTF-8, UTF-16 LE/BE), else
// windows-1250. Line breaks (CRLF, CR or LF) become CRLF and a non-empty
// text ends with CRLF. Marks repeated after the first (a server script
// that includes a file saved with one) are no part of the text: every
// reader of replies, of their text or of their bytes, skips them alike.
QString DecodeReply(const QByteArray& body);
// The bytes of a reply's leading UTF-8 byte-order marks, repeated ones
// included (0 when it has none).
qsizetype Utf8MarkBytes(const QByteArray& body);

} // namespace borvik::api
