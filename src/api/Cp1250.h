#pragma once

// The system's 8-bit code page (windows-1250, Central European). It appears
// only at the edges that need it: server replies without a byte-order mark,
// Basic credentials, multipart headers and the values of uploads.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// Characters that windows-1250 lacks become '?'. The five byte values the
// code page leaves undefined decode to the control character of the same
// value, so decoding never loses a byte.
QByteArray Cp1250Encode(QStringView text);
QString Cp1250Decode(QByteArrayView bytes);
// Decodes into dest, which holds at least bytes.size() characters.
void Cp1250DecodeInto(QByteArrayView bytes, char16_t* dest);
