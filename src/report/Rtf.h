#pragma once
// The RTF of rich text objects: read into a rich text document, written
// from one, and text put into it so that it reads back as itself. The rich
// text kind, the designer's rich text editor and the RTF export all go
// through these.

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

// Puts a text into RTF so that it reads back as itself: braces and
// backslashes escaped, line breaks (LF, CR LF, a CR alone) as \line, tabs as
// \tab, characters beyond ASCII as \uN.
QByteArray rtfEscaped(const QString& text);

// Writes a rich text document as the RTF that rich text objects of
// templates hold: paragraphs with their alignment, and runs with font,
// size, bold, italic, underline, strike-out and colour. What readRtf reads
// back is the same document (the designer's rich text editor saves
// through it).
QByteArray writeRtf(const QTextDocument& document);

} // namespace borvik::report
