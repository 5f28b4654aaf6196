#pragma once

// Reads a multipart/form-data body. Lenient where real clients differ
// (header names in any case, header lines folded onto a following line that
// starts with a blank or TAB, a missing final "--"), strict about the framing
// itself: a body whose boundary never appears gives no parts.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace borvik::testserver {

struct MultipartPart {
    QByteArray name;                      // the "name" parameter, raw bytes
    std::optional<QByteArray> fileName;   // the "filename" parameter when present, raw bytes
    QMap<QByteArray, QByteArray> headers; // part headers, names in lower case, folded lines joined
    QByteArray data;                      // the value's raw bytes
};

// The boundary of a "multipart/form-data; boundary=..." content type, or empty.
QByteArray multipartBoundary(const QByteArray& contentType);

// The parts in order; nullopt when the body is not a multipart body with that boundary.
std::optional<QList<MultipartPart>> parseMultipart(const QByteArray& body, const QByteArray& boundary);

} // namespace borvik::testserver
