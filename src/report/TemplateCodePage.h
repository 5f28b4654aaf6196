#pragma once
// The bytes of a template file and its text. Templates come as UTF-8, as
// UTF-16 with a byte-order mark, or from older writers in an 8-bit code
// page while their declaration says UTF-8 (some mix both in one file: a
// style name in the writer's code page beside UTF-8 headings). The code
// page is chosen from the evidence in the file: the letters each candidate
// page would make of the 8-bit bytes (words of one script, no symbols
// inside words, the letters its languages use most), the letters of the
// file's valid UTF-8 text that the page can hold, then the character sets
// its fonts name (Font.Charset); windows-1250 when nothing decides. A
// declaration naming a code page decides by itself: that is how a person
// makes the program read a file in another one.

#include <QByteArray>
#include <QString>

namespace borvik::report {

// How a template's text was stored, so that a changed template is written
// back the same way.
struct TemplateEncoding {
    enum class Kind { Utf8, Utf16LE, Utf16BE, CodePage };
    Kind kind = Kind::Utf8;
    QByteArray codePage; // Kind::CodePage: the page's name ("windows-1251", "GBK")
    bool byteOrderMark = false;
};

// A template's bytes as UTF-8 for the XML reader (the declaration then
// says utf-8), or an error when the text grew past limit bytes.
struct TemplateText {
    QByteArray utf8; // UTF-16 input stays as it is (the reader decodes it)
    TemplateEncoding encoding;
    bool tooLarge = false;
};

TemplateText readTemplateText(const QByteArray& xml, qint64 limit);

// The code page of a template's 8-bit bytes; empty when it has none (it is
// UTF-8 or UTF-16 throughout).
QByteArray templateCodePage(const QByteArray& xml);

// The text of a template written as encoding gives it: in a code page,
// every character the page lacks becomes a character reference, so text
// must be XML whose non-ASCII characters stand only in attribute values
// and element text.
QByteArray encodeTemplateText(const QString& text, const TemplateEncoding& encoding);

} // namespace borvik::report
