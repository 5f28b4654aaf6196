#pragma once
// The writer of the client's local JSON files (desktop settings, login
// history): one line of compact JSON in which every character outside
// printable ASCII is a \u escape with four lower-case hexadecimal digits, "/"
// is written "\/" and the usual short escapes (\" \\ \b \t \n \f \r) are used.
// Characters outside the Basic Multilingual Plane become two \u escapes (their
// UTF-16 halves). Keys of an object come out in QJsonObject order (sorted);
// readers give the order no meaning. Pure functions, safe on any thread.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// A JSON string literal, quotes included.
QByteArray JsonEscapedString(const QString& Text);
// The value as one line of escaped JSON (no line end).
QByteArray JsonWriteEscaped(const QJsonValue& Value);
// JsonWriteEscaped followed by CRLF: the content of a local JSON file.
QByteArray JsonEscapedLine(const QJsonValue& Value);
