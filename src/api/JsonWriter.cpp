#include "api/JsonWriter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cmath>

namespace {

void AppendNumber(QByteArray& Out, double Value)
{
    if (!std::isfinite(Value)) {
        Out += "null"; // JSON has no spelling for these
        return;
    }
    if (Value == std::trunc(Value) && std::fabs(Value) < 9007199254740992.0) {
        Out += QByteArray::number(qint64(Value));
        return;
    }
    char Buffer[64];
    const auto Res = std::to_chars(Buffer, Buffer + sizeof Buffer, Value);
    Out.append(Buffer, Res.ptr - Buffer);
}

void Append(QByteArray& Out, const QJsonValue& Value)
{
    switch (Value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        Out += "null";
        break;
    case QJsonValue::Bool:
        Out += Value.toBool() ? "true" : "false";
        break;
    case QJsonValue::Double:
        AppendNumber(Out, Value.toDouble());
        break;
    case QJsonValue::String:
        Out += JsonEscapedString(Value.toString());
        break;
    case QJsonValue::Array: {
        Out += '[';
        bool First = true;
        for (const QJsonValue& Item : Value.toArray()) {
            if (!First)
                Out += ',';
            First = false;
            Append(Out, Item);
        }
        Out += ']';
        break;
    }
    case QJsonValue::Object: {
        Out += '{';
        const QJsonObject Object = Value.toObject();
        bool First = true;
        for (auto It = Object.begin(); It != Object.end(); ++It) {
            if (!First)
                Out += ',';
            First = false;
            Out += JsonEscapedString(It.key());
            Out += ':';
            Append(Out, It.value());
        }
        Out += '}';
        break;
    }
    }
}

} // namespace

QByteArray JsonEscapedString(const QString& Text)
{
    static const char Hex[] = "0123456789abcdef";
    QByteArray Out;
    Out.reserve(Text.size() + 2);
    Out += '"';
    for (const QChar C : Text) {
        const char16_t U = C.unicode();
        switch (U) {
        case u'"': Out += "\\\""; continue;
        case u'\\': Out += "\\\\"; continue;
        case u'/': Out += "\\/"; continue;
        case u'\b': Out += "\\b"; continue;
        case u'\t': Out += "\\t"; continue;
        case u'\n': Out += "\\n"; continue;
        case u'\f': Out += "\\f"; continue;
        case u'\r': Out += "\\r"; continue;
        default: break;
        }
        if (U >= 0x20 && U < 0x7F) {
            Out += char(U);
        } else {
            Out += "\\u";
            Out += Hex[(U >> 12) & 0xF];
            Out += Hex[(U >> 8) & 0xF];
            Out += Hex[(U >> 4) & 0xF];
            Out += Hex[U & 0xF];
        }
    }
    Out += '"';
    return Out;
}

QByteArray JsonWriteEscaped(const QJsonValue& Value)
{
    QByteArray Out;
    Append(Out, Value);
    return Out;
}

QByteArray JsonEscapedLine(const QJsonValue& Value)
{
    return JsonWriteEscaped(Value) + "\r\n";
}
