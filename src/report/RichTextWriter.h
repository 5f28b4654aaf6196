#pragma once
// Writes a rich text document as the RTF that rich text objects of
// templates hold: paragraphs with their alignment, and runs with font,
// size, bold, italic, underline, strike-out and colour. What readRtf reads
// back is the same document (the designer's rich text editor saves
// through it).

#include <QByteArray>

class QTextDocument;

namespace borvik::report {

QByteArray writeRtf(const QTextDocument& document);

} // namespace borvik::report
