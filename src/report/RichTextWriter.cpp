#include "report/RichTextWriter.h"

#include "report/RichText.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>

namespace borvik::report {

QByteArray writeRtf(const QTextDocument& document)
{
    QStringList fonts;
    QList<QColor> colours;
    auto fontIndex = [&](const QString& family) {
        const QString f = family.isEmpty() ? QStringLiteral("Arial") : family;
        qsizetype i = fonts.indexOf(f);
        if (i < 0) {
            fonts << f;
            i = fonts.size() - 1;
        }
        return int(i);
    };
    auto colourIndex = [&](const QColor& c) {
        // Index 0 is the default colour (auto).
        qsizetype i = colours.indexOf(c);
        if (i < 0) {
            colours << c;
            i = colours.size() - 1;
        }
        return int(i) + 1;
    };
    QByteArray body;
    const double defaultSize = document.defaultFont().pointSizeF() > 0 ? document.defaultFont().pointSizeF() : 10;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        body += "\\pard";
        const Qt::Alignment a = block.blockFormat().alignment();
        if (a & Qt::AlignHCenter)
            body += "\\qc";
        else if (a & Qt::AlignRight)
            body += "\\qr";
        else if (a & Qt::AlignJustify)
            body += "\\qj";
        else
            body += "\\ql";
        body += ' ';
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            const QFont font = f.font();
            body += "{\\f" + QByteArray::number(fontIndex(font.family()));
            const double size = f.fontPointSize() > 0 ? f.fontPointSize() : defaultSize;
            body += "\\fs" + QByteArray::number(std::lround(size * 2));
            if (font.bold())
                body += "\\b";
            if (font.italic())
                body += "\\i";
            if (font.underline())
                body += "\\ul";
            if (font.strikeOut())
                body += "\\strike";
            if (f.hasProperty(QTextFormat::ForegroundBrush))
                body += "\\cf" + QByteArray::number(colourIndex(f.foreground().color()));
            body += ' ';
            body += rtfEscaped(fragment.text().replace(QChar::LineSeparator, QLatin1Char('\n')));
            body += '}';
        }
        // The last paragraph ends with the document, not with a break.
        if (block.next().isValid())
            body += "\\par\n";
    }
    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i)
        out += "{\\f" + QByteArray::number(i) + ' ' + rtfEscaped(fonts[i]) + ";}";
    if (fonts.isEmpty())
        out += "{\\f0 Arial;}";
    out += "}{\\colortbl;";
    for (const QColor& c : colours)
        out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue"
               + QByteArray::number(c.blue()) + ';';
    out += "}\n";
    out += body;
    out += '}';
    return out;
}

} // namespace borvik::report
