/*
 * Implements a lenient pull scanner in which each Scan() call moves FPos forward and leaves
 * exactly one part in the current fields: type, name, content and attributes. Scan() sends a '<'
 * to scanTag(), which reads comments, CDATA, declarations, processing instructions and tags.
 * scanTag() returns 0 when the '<' starts no markup, and scanText() then takes that '<' as text.
 * FStack holds the open elements, so content and CDATA parts report their enclosing element, and
 * end tags cut it back to their innermost match. fail() records the message and line and moves
 * FPos to the end, so scanning stops until StartScan or LoadFromString resets the state.
 */
#include "logic/MyXmlParser.h"

namespace {

// Digits and '-' cannot start a name, so "a<5" and "a<-b" stay text.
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
    // Only these four characters count as white space, both in tags and in normalisation.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

} // namespace

TMyXmlParser::TMyXmlParser(const QString& text)
    : FText(text)
{
}

void TMyXmlParser::LoadFromString(const QString& text)
{
    FText = text;
    StartScan();
}

// Also clears the error, so text that failed can be scanned again from the start.
void TMyXmlParser::StartScan()
{
    FPos = 0;
    FStack.clear();
    FPartType = TXmlPartType::None;
    FName.clear();
    FContent.clear();
    FRawContent.clear();
    FAttrs.clear();
    FError.clear();
    FErrorLine = 0;
}

// Linear search; with a duplicated attribute the first one wins.
QString TMyXmlParser::Attr(const QString& name) const
{
    for (const auto& a : FAttrs)
        if (a.first == name)
            return a.second;
    return QString();
}

bool TMyXmlParser::HasAttr(const QString& name) const
{
    for (const auto& a : FAttrs)
        if (a.first == name)
            return true;
    return false;
}

bool TMyXmlParser::fail(const QString& what, qsizetype at)
{
    FErrorLine = 1 + int(QStringView(FText).left(at).count(u'\n'));
    FError = QStringLiteral("%1 at line %2").arg(what).arg(FErrorLine);
    FPartType = TXmlPartType::None;
    // Moving to the end, together with the non-empty FError, stops the Scan() loop.
    FPos = FText.size();
    return false;
}

// For content and CDATA, the current name and attributes are the innermost open element's, and
// both are cleared at the top level. Callers set these fields themselves for other part types.
void TMyXmlParser::setPart(TXmlPartType type)
{
    FPartType = type;
    if (type == TXmlPartType::Content || type == TXmlPartType::CData) {
        if (FStack.isEmpty()) {
            FName.clear();
            FAttrs.clear();
        } else {
            FName = FStack.last().name;
            FAttrs = FStack.last().attrs;
        }
    }
}

bool TMyXmlParser::Scan()
{
    // When scanTag() returns 0, control falls through to scanText(), which consumes the '<'. When
    // scanText() skips white-space-only text, the loop simply continues.
    while (FError.isEmpty() && FPos < FText.size()) {
        if (FText.at(FPos) == u'<') {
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
    FPartType = TXmlPartType::None;
    return false;
}

bool TMyXmlParser::scanText()
{
    const qsizetype start = FPos;
    qsizetype p = FPos;
    // Steps over the '<' that scanTag() just refused, so that '<' is not probed again.
    if (p < FText.size() && FText.at(p) == u'<')
        ++p; // a '<' that scanTag() refused as markup
    const qsizetype n = FText.size();
    while (p < n) {
        if (FText.at(p) == u'<') {
            // Stop only where real markup may begin; scanTag() decides.
            const QChar next = p + 1 < n ? FText.at(p + 1) : QChar();
            // The cheap check on the next character limits the full probe to likely markup. In
            // "a<b AND c" the probe reads "<b AND", finds a bare word, returns 0, and the text
            // goes on.
            if ((isNameStart(next) || next == u'/' || next == u'!' || next == u'?') && isMarkupAt(p))
                break;
        }
        ++p;
    }
    FPos = p;
    const QString raw = FText.mid(start, p - start);
    // Entities are decoded before normalising, so "&#10;" becomes a newline and is then collapsed
    // to a blank.
    FRawContent = DecodeEntities(raw);
    FContent = Normalize ? NormalizeSpace(FRawContent) : FRawContent;
    // FPos has already moved past the text, so returning false makes Scan() go on with the next
    // part.
    if (Normalize && FContent.isEmpty())
        return false;
    setPart(TXmlPartType::Content);
    return true;
}

bool TMyXmlParser::isMarkupAt(qsizetype p)
{
    // Try the tag on a scratch copy: a '<' that reads as no tag stays inside
    // the text, so "a<b AND c" is one content part.
    TMyXmlParser probe;
    probe.FText = FText;
    probe.FPos = p;
    // Only 0 means text. A malformed tag (-1) also counts as markup, so the text stops there and
    // the real scan reports the error.
    return probe.scanTag() != 0;
}

bool TMyXmlParser::scanUntil(const QString& terminator, qsizetype from, TXmlPartType type, const QString& what)
{
    // For comments the search starts after "<!--", so "<!---->" gives an empty comment.
    const qsizetype end = FText.indexOf(terminator, from);
    if (end < 0)
        return fail(QStringLiteral("Unterminated %1").arg(what), FPos);
    FContent = FText.mid(from, end - from);
    FRawContent = FContent;
    FPos = end + terminator.size();
    // CDATA takes the enclosing element's context through setPart; comments, processing
    // instructions and the prolog get no name or attributes.
    if (type == TXmlPartType::CData) {
        setPart(type);
    } else {
        FPartType = type;
        FName.clear();
        FAttrs.clear();
    }
    return true;
}

bool TMyXmlParser::scanDeclaration()
{
    // <!DOCTYPE ...> with an optional internal subset in brackets.
    qsizetype p = FPos + 2;
    int depth = 0;
    QChar quote;
    for (; p < FText.size(); ++p) {
        const QChar c = FText.at(p);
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
            // Content excludes the leading "<!" and the closing '>'.
            FContent = FText.mid(FPos + 2, p - FPos - 2);
            FRawContent = FContent;
            FName.clear();
            FAttrs.clear();
            FPartType = TXmlPartType::Dtd;
            FPos = p + 1;
            return true;
        }
    }
    return fail(QStringLiteral("Unterminated declaration"), FPos);
}

int TMyXmlParser::scanTag()
{
    const qsizetype n = FText.size();
    const qsizetype start = FPos;
    auto at = [&](qsizetype i) { return i < n ? FText.at(i) : QChar(); };

    // Comment and CDATA are checked before the general '!' case because both also start with "<!".
    if (FText.mid(start, 4) == u"<!--")
        return scanUntil(QStringLiteral("-->"), start + 4, TXmlPartType::Comment, QStringLiteral("comment")) ? 1 : -1;
    if (FText.mid(start, 9) == u"<![CDATA[")
        return scanUntil(QStringLiteral("]]>"), start + 9, TXmlPartType::CData, QStringLiteral("CDATA section")) ? 1 : -1;
    if (at(start + 1) == u'!')
        return scanDeclaration() ? 1 : -1;
    if (at(start + 1) == u'?') {
        // "xml" followed by white space or '?' is the prolog; "<?xml-stylesheet" and other targets
        // become PI parts.
        const bool prolog = FText.mid(start + 2, 3) == u"xml" && (isSpace(at(start + 5)) || at(start + 5) == u'?');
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
    while (p < n && isNameChar(FText.at(p)))
        ++p;
    const QString name = FText.mid(nameStart, p - nameStart);

    if (isEnd) {
        while (p < n && isSpace(FText.at(p)))
            ++p;
        // An end tag that reaches the end of the text is an error, while "</b x" only returns 0
        // and stays text.
        if (p >= n)
            return fail(QStringLiteral("Unterminated end tag </%1>").arg(name), start) ? 1 : -1;
        if (FText.at(p) != u'>')
            return 0;
        FPos = p + 1;
        // Cuts the stack at the innermost element of that name, dropping it and everything opened
        // after it: with a, b, c open, "</b>" leaves a. An unknown name leaves the stack as it
        // was.
        for (qsizetype i = FStack.size() - 1; i >= 0; --i) {
            if (FStack.at(i).name == name) {
                FStack.resize(i);
                break;
            }
        }
        FName = name;
        FAttrs.clear();
        FContent.clear();
        FRawContent.clear();
        FPartType = TXmlPartType::EndTag;
        return 1;
    }

    if (p < n && !isSpace(FText.at(p)) && FText.at(p) != u'>' && FText.at(p) != u'/')
        return 0; // "<b(" and the like: not a tag

    TAttributes attrs;
    for (;;) {
        while (p < n && isSpace(FText.at(p)))
            ++p;
        if (p >= n)
            return fail(QStringLiteral("Unterminated tag <%1>").arg(name), start) ? 1 : -1;
        const QChar c = FText.at(p);
        if (c == u'>') {
            ++p;
            FPartType = TXmlPartType::StartTag;
            // Only start tags are pushed; empty tags open nothing.
            FStack.append({name, attrs});
            break;
        }
        if (c == u'/') {
            if (at(p + 1) != u'>')
                return 0;
            p += 2;
            FPartType = TXmlPartType::EmptyTag;
            break;
        }
        if (!isNameStart(c))
            return 0;
        const qsizetype an = p;
        while (p < n && isNameChar(FText.at(p)))
            ++p;
        const QString attrName = FText.mid(an, p - an);
        while (p < n && isSpace(FText.at(p)))
            ++p;
        // An attribute name with no '=' after it makes the whole '<' text.
        if (at(p) != u'=') {
            if (p >= n)
                return fail(QStringLiteral("Unterminated tag <%1>").arg(name), start) ? 1 : -1;
            return 0; // a bare word: "<b AND c": SQL text, not a tag
        }
        ++p;
        while (p < n && isSpace(FText.at(p)))
            ++p;
        const QChar q = at(p);
        if (q != u'"' && q != u'\'') {
            if (p >= n)
                return fail(QStringLiteral("Unterminated tag <%1>").arg(name), start) ? 1 : -1;
            return fail(QStringLiteral("Unquoted value of attribute %1 in <%2>").arg(attrName, name), p) ? 1 : -1;
        }
        // The value ends at the next quote of the same kind, so the other kind may appear inside
        // it.
        const qsizetype close = FText.indexOf(q, p + 1);
        if (close < 0)
            return fail(QStringLiteral("Unterminated value of attribute %1 in <%2>").arg(attrName, name), p) ? 1 : -1;
        attrs.append({attrName, FText.mid(p + 1, close - p - 1)});
        p = close + 1;
    }
    FPos = p;
    FName = name;
    FAttrs = attrs;
    FContent.clear();
    FRawContent.clear();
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
        // References whose ';' lies more than 12 characters after the '&' are not tried, and the
        // '&' is kept.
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
            // "&#;" and "&#x;" have no digits, so v is 0 and they are rejected.
            const uint v = digits.isEmpty() ? 0 : digits.toUInt(&ok, hex ? 16 : 10);
            // Zero, values above 0x10FFFF and surrogates are rejected, so "&#xD800;" stays as
            // written.
            ok = ok && v > 0 && v <= 0x10FFFF && !(v >= 0xD800 && v <= 0xDFFF);
            code = v;
        }
        if (!ok) {
            out.append(c);
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        // Moves to the ';'; the loop's increment then steps past it.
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
            // A pending blank is set only after visible text, so leading white space vanishes, and
            // trailing white space is never written: "  a \n b  " gives "a b".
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
