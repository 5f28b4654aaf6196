#pragma once

// Text conversions of the replies.

#include <QByteArray>
#include <QJsonValue>
#include <QString>

namespace borvik::testserver {

// Compact JSON text with real (non-escaped) characters.
QString jsonText(const QJsonValue& value);

// The text as pure ASCII: every character outside ASCII becomes a \u escape
// (characters beyond the BMP as a surrogate pair). The client reads replies
// without a byte-order mark in its 8-bit code page, so this is the only
// encoding of non-ASCII text that survives it. Only valid for JSON text, where
// such characters can only stand inside strings.
QByteArray asciiEscaped(const QString& jsonText);

// windows-1250 bytes; characters the code page lacks become "?".
QByteArray toCp1250(const QString& text);
// windows-1250 bytes to text (used for Basic credentials).
QString fromCp1250(const QByteArray& bytes);

// UTF-16LE bytes without byte-order mark.
QByteArray toUtf16Le(const QString& text);

} // namespace borvik::testserver
