#pragma once

#include "report/Status.h"

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace borvik::report {

// Reads RTF as the rich text objects of templates hold it: paragraphs with
// fonts and sizes, bold, italic, underline, strike-out, colours, alignment,
// line breaks, tabs and the \'hh and \uN characters (windows-1250 by
// default, or the code page of \ansicpg). Pictures, tables and fields are
// left out (their text stays). Text that is not RTF, or RTF nested deeper
// or larger than any rich text object holds, is an error.
Status readRtf(const QByteArray& rtf, QTextDocument& out);

// The RTF of a template's attribute: hex-encoded ("7B5C727466...") or as
// written.
QByteArray decodeRichText(const QString& stored);

// Puts a text into RTF so that it reads back as itself (for values put into
// a rich text's [expressions]).
QByteArray rtfEscaped(const QString& text);

} // namespace borvik::report
