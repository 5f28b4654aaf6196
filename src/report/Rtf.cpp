#include "report/Rtf.h"
#include "report/EngineText.h"

#include "platform/Limits.h"

#include <QColor>
#include <QHash>
#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

#include <cmath>
#include <memory>
#include <vector>

namespace borvik::report {

namespace {

enum class Dest { Text, FontTable, ColorTable, Skip };

struct State {
    Dest dest = Dest::Text;
    int font = -1;
    int halfPoints = 24;
    bool bold = false, italic = false, underline = false, strike = false;
    int color = 0;
    int highlight = 0;
    int uc = 1; // characters that follow \uN as its fallback
    Qt::Alignment align = Qt::AlignLeft;
};

struct Font {
    QString name;
    int charset = -1;
};

QString codecForCharset(int charset, const QString& fallback)
{
    switch (charset) {
    case 0: return QStringLiteral("windows-1252");
    case 161: return QStringLiteral("windows-1253");
    case 162: return QStringLiteral("windows-1254");
    case 186: return QStringLiteral("windows-1257");
    case 204: return QStringLiteral("windows-1251");
    case 238: return QStringLiteral("windows-1250");
    default: return fallback;
    }
}

// Destinations whose text is not shown.
bool skippedDestination(const QByteArray& word)
{
    static const char* const names[] = {"info", "stylesheet", "pict", "object", "header", "footer", "headerl",
                                        "headerr", "headerf", "footerl", "footerr", "footerf", "fldinst",
                                        "themedata", "colorschememapping", "datastore", "latentstyles",
                                        "listtable", "listoverridetable", "rsidtbl", "generator", "xmlnstbl",
                                        "mmathPr", "filetbl", "revtbl", "pgdsctbl", "bkmkstart", "bkmkend"};
    for (const char* n : names)
        if (word == n)
            return true;
    return false;
}

class RtfReader {
public:
    RtfReader(const QByteArray& in, QTextDocument& doc) : m_in(in), m_doc(doc), m_cursor(&doc) {}

    Status read()
    {
        if (!m_in.trimmed().startsWith("{\\rtf"))
            return Status::fail(engineText(QStringLiteral("formátovaný text nie je RTF")));
        if (m_in.size() > limits::TemplateTextChars)
            return Status::fail(engineText(QStringLiteral("formátovaný text je väčší ako %1 bajtov")).arg(limits::TemplateTextChars));
        m_doc.clear();
        m_cursor = QTextCursor(&m_doc);
        m_stack.push_back(State{});
        m_codec = QStringLiteral("windows-1250");
        const int n = int(m_in.size());
        int i = 0;
        while (i < n) {
            const char c = m_in[i];
            if (c == '{') {
                if (int(m_stack.size()) > limits::TemplateDepth)
                    return Status::fail(engineText(QStringLiteral("formátovaný text je vnorený hlbšie ako %1 skupín")).arg(limits::TemplateDepth));
                flushBytes();
                m_stack.push_back(m_stack.back());
                ++i;
            } else if (c == '}') {
                flushBytes();
                if (m_stack.size() <= 1)
                    break; // past the document's closing brace
                endGroup();
                ++i;
            } else if (c == '\\') {
                i = controlAt(i);
            } else if (c == '\r' || c == '\n') {
                ++i;
            } else {
                if (m_skipChars > 0) {
                    --m_skipChars;
                } else {
                    m_bytes.append(c);
                }
                ++i;
            }
        }
        flushBytes();
        flushParagraph(false);
        return Status::ok();
    }

private:
    State& st() { return m_stack.back(); }

    void endGroup()
    {
        const State leaving = m_stack.back();
        if (leaving.dest == Dest::FontTable && m_fontNo >= 0) {
            QString name = m_fontName.trimmed();
            if (name.endsWith(QLatin1Char(';')))
                name.chop(1);
            if (!name.isEmpty() || !m_fonts.contains(m_fontNo))
                m_fonts[m_fontNo].name = name;
            m_fontName.clear();
        }
        m_stack.pop_back();
    }

    int controlAt(int i)
    {
        const int n = int(m_in.size());
        ++i; // the backslash
        if (i >= n)
            return i;
        const char c = m_in[i];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            // Control symbols.
            if (c == '\'') {
                if (i + 2 < n) {
                    bool ok = false;
                    const int v = m_in.mid(i + 1, 2).toInt(&ok, 16);
                    if (ok) {
                        if (m_skipChars > 0)
                            --m_skipChars;
                        else
                            m_bytes.append(char(v));
                    }
                }
                return i + 3;
            }
            if (c == '*') {
                if (st().dest == Dest::Text)
                    st().dest = Dest::Skip;
                return i + 1;
            }
            flushBytes();
            if (c == '~')
                text(QString(QChar(0xA0)));
            else if (c == '_')
                text(QStringLiteral("-"));
            else if (c == '\\' || c == '{' || c == '}')
                m_bytes.append(c);
            else if (c == '\n' || c == '\r')
                paragraph();
            return i + 1;
        }
        int j = i;
        while (j < n && std::isalpha(static_cast<unsigned char>(m_in[j])))
            ++j;
        const QByteArray word = m_in.mid(i, j - i);
        bool hasArg = false;
        int arg = 0;
        int k = j;
        if (k < n && (m_in[k] == '-' || std::isdigit(static_cast<unsigned char>(m_in[k])))) {
            int e = k + 1;
            while (e < n && e - k < 10 && std::isdigit(static_cast<unsigned char>(m_in[e])))
                ++e;
            arg = m_in.mid(k, e - k).toInt(&hasArg);
            k = e;
        }
        if (k < n && m_in[k] == ' ')
            ++k;
        control(word, hasArg, arg);
        return k;
    }

    void control(const QByteArray& w, bool hasArg, int arg)
    {
        State& s = st();
        if (w == "u") {
            flushBytes();
            if (s.dest == Dest::Text || s.dest == Dest::FontTable)
                text(QString(QChar(char16_t(arg < 0 ? arg + 65536 : arg))));
            m_skipChars = s.uc;
            return;
        }
        m_skipChars = 0;
        if (w == "uc") {
            s.uc = std::max(0, arg);
        } else if (w == "ansicpg" && hasArg) {
            m_codec = QStringLiteral("windows-%1").arg(arg);
        } else if (w == "fonttbl") {
            s.dest = Dest::FontTable;
        } else if (w == "colortbl") {
            flushBytes();
            s.dest = Dest::ColorTable;
            m_colors.clear();
            m_colors.push_back(QColor()); // 0: automatic
            m_pending = QColor(0, 0, 0);
        } else if (skippedDestination(w)) {
            flushBytes();
            s.dest = Dest::Skip;
        } else if (s.dest == Dest::ColorTable) {
            if (w == "red")
                m_pending.setRed(std::clamp(arg, 0, 255));
            else if (w == "green")
                m_pending.setGreen(std::clamp(arg, 0, 255));
            else if (w == "blue")
                m_pending.setBlue(std::clamp(arg, 0, 255));
        } else if (w == "f") {
            flushBytes();
            if (s.dest == Dest::FontTable) {
                m_fontNo = arg;
                m_fontName.clear();
            }
            s.font = arg;
        } else if (w == "fcharset" && s.dest == Dest::FontTable) {
            m_fonts[m_fontNo].charset = arg;
        } else if (s.dest != Dest::Text) {
            return;
        } else if (w == "par") {
            flushBytes();
            paragraph();
        } else if (w == "line") {
            flushBytes();
            text(QString(QChar::LineSeparator));
        } else if (w == "tab") {
            flushBytes();
            text(QStringLiteral("\t"));
        } else if (w == "emdash" || w == "endash") {
            flushBytes();
            text(QString(QChar(w == "emdash" ? 0x2014 : 0x2013)));
        } else if (w == "bullet") {
            flushBytes();
            text(QString(QChar(0x2022)));
        } else {
            flushBytes();
            const bool on = !hasArg || arg != 0;
            if (w == "b")
                s.bold = on;
            else if (w == "i")
                s.italic = on;
            else if (w == "ul")
                s.underline = on;
            else if (w == "ulnone")
                s.underline = false;
            else if (w == "strike")
                s.strike = on;
            else if (w == "fs" && hasArg)
                s.halfPoints = std::clamp(arg, 2, 2000);
            else if (w == "cf")
                s.color = arg;
            else if (w == "highlight" || w == "cb")
                s.highlight = arg;
            else if (w == "plain") {
                s.bold = s.italic = s.underline = s.strike = false;
                s.halfPoints = 24;
                s.color = 0;
                s.highlight = 0;
            } else if (w == "pard")
                s.align = Qt::AlignLeft;
            else if (w == "ql")
                s.align = Qt::AlignLeft;
            else if (w == "qr")
                s.align = Qt::AlignRight;
            else if (w == "qc")
                s.align = Qt::AlignHCenter;
            else if (w == "qj")
                s.align = Qt::AlignJustify;
        }
    }

    // Bytes of the current run are decoded in the code page of its font.
    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = m_bytes;
        m_bytes.clear();
        QString codec = m_codec;
        const auto f = m_fonts.constFind(st().font);
        if (f != m_fonts.constEnd())
            codec = codecForCharset(f->charset, m_codec);
        QStringDecoder dec(codec.toLatin1().constData());
        const QString s = dec.isValid() ? QString(dec.decode(bytes)) : QString::fromLatin1(bytes);
        text(s);
    }

    void text(const QString& s)
    {
        State& st = this->st();
        if (st.dest == Dest::FontTable) {
            m_fontName += s;
            return;
        }
        if (st.dest == Dest::ColorTable) {
            for (QChar c : s)
                if (c == QLatin1Char(';')) {
                    m_colors.push_back(m_pending);
                    m_pending = QColor(0, 0, 0);
                }
            return;
        }
        if (st.dest != Dest::Text || s.isEmpty())
            return;
        QTextCharFormat f;
        const auto font = m_fonts.constFind(st.font);
        if (font != m_fonts.constEnd() && !font->name.isEmpty())
            f.setFontFamilies({font->name});
        f.setFontPointSize(st.halfPoints / 2.0);
        f.setFontWeight(st.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(st.italic);
        f.setFontUnderline(st.underline);
        f.setFontStrikeOut(st.strike);
        if (st.color > 0 && st.color < int(m_colors.size()) && m_colors[st.color].isValid())
            f.setForeground(m_colors[st.color]);
        if (st.highlight > 0 && st.highlight < int(m_colors.size()) && m_colors[st.highlight].isValid())
            f.setBackground(m_colors[st.highlight]);
        if (m_doc.characterCount() > limits::TemplateTextChars)
            return;
        m_cursor.insertText(s, f);
        m_paragraphHasText = true;
        m_align = st.align;
    }

    void paragraph() { flushParagraph(true); }

    void flushParagraph(bool more)
    {
        QTextBlockFormat b = m_cursor.blockFormat();
        b.setAlignment(m_paragraphHasText ? m_align : st().align);
        m_cursor.setBlockFormat(b);
        if (more)
            m_cursor.insertBlock();
        m_paragraphHasText = false;
    }

    const QByteArray& m_in;
    QTextDocument& m_doc;
    QTextCursor m_cursor;
    std::vector<State> m_stack;
    QString m_codec;
    QHash<int, Font> m_fonts;
    int m_fontNo = -1;
    QString m_fontName;
    std::vector<QColor> m_colors{QColor()};
    QColor m_pending;
    QByteArray m_bytes;
    int m_skipChars = 0;
    bool m_paragraphHasText = false;
    Qt::Alignment m_align = Qt::AlignLeft;
};

} // namespace

Status readRtf(const QByteArray& rtf, QTextDocument& out)
{
    RtfReader r(rtf, out);
    return r.read();
}

QByteArray decodeRichText(const QString& stored)
{
    const QString t = stored.trimmed();
    bool hex = t.size() >= 4 && t.size() % 2 == 0 && t.startsWith(QLatin1String("7B"), Qt::CaseInsensitive);
    for (int i = 0; hex && i < t.size(); ++i) {
        const QChar c = t[i];
        hex = c.isDigit() || (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f'));
    }
    if (hex)
        return QByteArray::fromHex(t.toLatin1());
    // RTF is 7-bit; characters beyond are written as \uN.
    QByteArray out;
    out.reserve(t.size());
    for (QChar c : t) {
        if (c.unicode() < 0x80)
            out.append(char(c.unicode()));
        else
            out += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    }
    return out;
}

QByteArray rtfEscaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const ushort u = text[i].unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\r') {
            // CR LF is one line break, and so is a CR alone.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n'))
                continue;
            out += "\\line ";
        } else if (u == '\n') {
            out += "\\line ";
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            // \uN with a '?' for readers without Unicode; N is signed 16-bit.
            // The group keeps readers that mishandle the fallback from
            // eating the following text.
            out += "{\\u" + QByteArray::number(qint16(u)) + "?}";
        }
    }
    return out;
}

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
