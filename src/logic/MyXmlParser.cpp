#include "logic/MyXmlParser.h"

namespace {

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u':';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u':' || c == u'-' || c == u'.';
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

TMyXmlParser::TMyXmlParser(const QString& text)
    : m_text(text)
{
}

void TMyXmlParser::LoadFromString(const QString& text)
{
    m_text = text;
    StartScan();
}

void TMyXmlParser::StartScan()
{
    m_pos = 0;
    m_stack.clear();
    m_partType = TXmlPartType::None;
    m_name.clear();
    m_content.clear();
    m_rawContent.clear();
    m_attrs.clear();
    m_error.clear();
    m_errorLine = 0;
}

QString TMyXmlParser::Attr(const QString& name) const
{
    for (const auto& a : m_attrs)
        if (a.first == name)
            return a.second;
    return QString();
}

bool TMyXmlParser::HasAttr(const QString& name) const
{
    for (const auto& a : m_attrs)
        if (a.first == name)
            return true;
    return false;
}

bool TMyXmlParser::fail(const QString& what, qsizetype at)
{
    m_errorLine = 1 + int(QStringView(m_text).left(at).count(u'\n'));
    m_error = QStringLiteral("%1 at line %2").arg(what).arg(m_errorLine);
    m_partType = TXmlPartType::None;
    m_pos = m_text.size();
    return false;
}

void TMyXmlParser::setPart(TXmlPartType type)
{
    m_partType = type;
    if (type == TXmlPartType::Content || type == TXmlPartType::CData) {
        if (m_stack.isEmpty()) {
            m_name.clear();
            m_attrs.clear();
        } else {
            m_name = m_stack.last().name;
            m_attrs = m_stack.last().attrs;
        }
    }
}

bool TMyXmlParser::Scan()
{
    while (m_error.isEmpty() && m_pos < m_text.size()) {
        if (m_text.at(m_pos) == u'<') {
            const int r = scanTag();
            if (r > 0)
                return true;
            if (r < 0)
                return false;
        }
        // Text, possibly beginning with a '<' that starts no markup.
        if (scanText())
            return true;
    }
    m_partType = TXmlPartType::None;
    return false;
}

bool TMyXmlParser::scanText()
{
    const qsizetype start = m_pos;
    qsizetype p = m_pos;
    if (p < m_text.size() && m_text.at(p) == u'<')
        ++p; // a '<' that scanTag() refused as markup
    const qsizetype n = m_text.size();
    while (p < n) {
        if (m_text.at(p) == u'<') {
            // Stop only where real markup may begin; scanTag() decides.
            const QChar next = p + 1 < n ? m_text.at(p + 1) : QChar();
            if ((isNameStart(next) || next == u'/' || next == u'!' || next == u'?') && isMarkupAt(p))
                break;
        }
        ++p;
    }
    m_pos = p;
    const QString raw = m_text.mid(start, p - start);
    m_rawContent = DecodeEntities(raw);
    m_content = Normalize ? NormalizeSpace(m_rawContent) : m_rawContent;
    if (Normalize && m_content.isEmpty())
        return false;
    setPart(TXmlPartType::Content);
    return true;
}

bool TMyXmlParser::isMarkupAt(qsizetype p)
{
    // Try the tag on a scratch copy: a '<' that reads as no tag stays inside
    // the text, so "a<b AND c" is one content part.
    TMyXmlParser probe;
    probe.m_text = m_text;
    probe.m_pos = p;
    return probe.scanTag() != 0;
}

bool TMyXmlParser::scanUntil(const QString& terminator, qsizetype from, TXmlPartType type, const QString& what)
{
    const qsizetype end = m_text.indexOf(terminator, from);
    if (end < 0)
        return fail(QStringLiteral("Unterminated %1").arg(what), m_pos);
    m_content = m_text.mid(from, end - from);
    m_rawContent = m_content;
    m_pos = end + terminator.size();
    if (type == TXmlPartType::CData) {
        setPart(type);
    } else {
        m_partType = type;
        m_name.clear();
        m_attrs.clear();
    }
    return true;
}

bool TMyXmlParser::scanDeclaration()
{
    // <!DOCTYPE ...> with an optional internal subset in brackets.
    qsizetype p = m_pos + 2;
    int depth = 0;
    QChar quote;
    for (; p < m_text.size(); ++p) {
        const QChar c = m_text.at(p);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'[') {
            ++depth;
        } else if (c == u']') {
            --depth;
        } else if (c == u'>' && depth <= 0) {
            m_content = m_text.mid(m_pos + 2, p - m_pos - 2);
            m_rawContent = m_content;
            m_name.clear();
            m_attrs.clear();
            m_partType = TXmlPartType::Dtd;
            m_pos = p + 1;
            return true;
        }
    }
    return fail(QStringLiteral("Unterminated declaration"), m_pos);
}

int TMyXmlParser::scanTag()
{
    const qsizetype n = m_text.size();
    const qsizetype start = m_pos;
    auto at = [&](qsizetype i) { return i < n ? m_text.at(i) : QChar(); };

    if (m_text.mid(start, 4) == u"<!--")
        return scanUntil(QStringLiteral("-->"), start + 4, TXmlPartType::Comment, QStringLiteral("comment")) ? 1 : -1;
    if (m_text.mid(start, 9) == u"<![CDATA[")
        return scanUntil(QStringLiteral("]]>"), start + 9, TXmlPartType::CData, QStringLiteral("CDATA section")) ? 1 : -1;
    if (at(start + 1) == u'!')
        return scanDeclaration() ? 1 : -1;
    if (at(start + 1) == u'?') {
        const bool prolog = m_text.mid(start + 2, 3) == u"xml" && (isSpace(at(start + 5)) || at(start + 5) == u'?');
        if (!scanUntil(QStringLiteral("?>"), start + 2, prolog ? TXmlPartType::XmlProlog : TXmlPartType::PI,
                       QStringLiteral("processing instruction")))
            return -1;
        return 1;
    }

    const bool isEnd = at(start + 1) == u'/';
    qsizetype p = start + (isEnd ? 2 : 1);
    if (!isNameStart(at(p)))
        return 0; // "a < b", "a <= b", "</ x": plain text
    const qsizetype nameStart = p;
    while (p < n && isNameChar(m_text.at(p)))
        ++p;
    const QString name = m_text.mid(nameStart, p - nameStart);

    if (isEnd) {
        while (p < n && isSpace(m_text.at(p)))
            ++p;
        if (p >= n)
            return fail(QStringLiteral("Unterminated end tag </%1>").arg(name), start) ? 1 : -1;
        if (m_text.at(p) != u'>')
            return 0;
        m_pos = p + 1;
        for (qsizetype i = m_stack.size() - 1; i >= 0; --i) {
            if (m_stack.at(i).name == name) {
                m_stack.resize(i);
                break;
            }
        }
        m_name = name;
        m_attrs.clear();
        m_content.clear();
        m_rawContent.clear();
        m_partType = TXmlPartType::EndTag;
        return 1;
    }

    if (p < n && !isSpace(m_text.at(p)) && m_text.at(p) != u'>' && m_text.at(p) != u'/')
        return 0; // "<b(" and the like: not a tag

    TAttributes attrs;
    for (;;) {
        while (p < n && isSpace(m_text.at(p)))
            ++p;
        if (p >= n)
            return fail(QStringLiteral("Unterminated tag <%1>").arg(name), start) ? 1 : -1;
        const QChar c = m_text.at(p);
        if (c == u'>') {
            ++p;
            m_partType = TXmlPartType::StartTag;
            m_stack.append({name, attrs});
            break;
        }
        if (c == u'/') {
            if (at(p + 1) != u'>')
                return 0;
            p += 2;
            m_partType = TXmlPartType::EmptyTag;
            break;
        }
        if (!isNameStart(c))
            return 0;
        const qsizetype an = p;
        while (p < n && isNameChar(m_text.at(p)))
            ++p;
        const QString attrName = m_text.mid(an, p - an);
        while (p < n && isSpace(m_text.at(p)))
            ++p;
        if (at(p) != u'=') {
            if (p >= n)
                return fail(QStringLiteral("Unterminated tag <%1>").arg(name), start) ? 1 : -1;
            return 0; // a bare word: "<b AND c": SQL text, not a tag
        }
        ++p;
        while (p < n && isSpace(m_text.at(p)))
            ++p;
        const QChar q = at(p);
        if (q != u'"' && q != u'\'') {
            if (p >= n)
                return fail(QStringLiteral("Unterminated tag <%1>").arg(name), start) ? 1 : -1;
            return fail(QStringLiteral("Unquoted value of attribute %1 in <%2>").arg(attrName, name), p) ? 1 : -1;
        }
        const qsizetype close = m_text.indexOf(q, p + 1);
        if (close < 0)
            return fail(QStringLiteral("Unterminated value of attribute %1 in <%2>").arg(attrName, name), p) ? 1 : -1;
        attrs.append({attrName, m_text.mid(p + 1, close - p - 1)});
        p = close + 1;
    }
    m_pos = p;
    m_name = name;
    m_attrs = attrs;
    m_content.clear();
    m_rawContent.clear();
    return 1;
}

QString TMyXmlParser::DecodeEntities(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != u'&') {
            out.append(c);
            continue;
        }
        const qsizetype semi = text.indexOf(u';', i + 1);
        if (semi < 0 || semi - i > 12) {
            out.append(c);
            continue;
        }
        const QStringView ref = QStringView(text).mid(i + 1, semi - i - 1);
        char32_t code = 0;
        bool ok = false;
        if (ref == u"lt") { code = u'<'; ok = true; }
        else if (ref == u"gt") { code = u'>'; ok = true; }
        else if (ref == u"amp") { code = u'&'; ok = true; }
        else if (ref == u"apos") { code = u'\''; ok = true; }
        else if (ref == u"quot") { code = u'"'; ok = true; }
        else if (ref.size() > 1 && ref.at(0) == u'#') {
            const bool hex = ref.at(1) == u'x' || ref.at(1) == u'X';
            const QStringView digits = ref.mid(hex ? 2 : 1);
            const uint v = digits.isEmpty() ? 0 : digits.toUInt(&ok, hex ? 16 : 10);
            ok = ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
            code = v;
        }
        if (!ok) {
            out.append(c);
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        i = semi;
    }
    return out;
}

QString TMyXmlParser::NormalizeSpace(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (isSpace(c)) {
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) {
            out.append(u' ');
            pendingSpace = false;
        }
        out.append(c);
    }
    return out;
}
