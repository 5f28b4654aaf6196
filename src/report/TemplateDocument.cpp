#include "report/TemplateDocument.h"
#include "report/EngineText.h"
#include "report/TemplateCodePage.h"

#include "platform/Limits.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

#include <limits>
#include <optional>

namespace borvik::report {

QByteArray TemplateDocument::readableUtf8(const QByteArray& xml)
{
    return readTemplateText(xml, std::numeric_limits<qint64>::max()).utf8;
}

bool TemplateNode::has(QStringView name) const
{
    for (const auto& a : attributes)
        if (a.first == name)
            return true;
    return false;
}

QString TemplateNode::attr(QStringView name) const
{
    for (const auto& a : attributes)
        if (a.first == name)
            return a.second;
    return {};
}

void TemplateNode::setAttr(const QString& name, const QString& value)
{
    for (auto& a : attributes)
        if (a.first == name) {
            a.second = value;
            return;
        }
    attributes.append({name, value});
}

bool TemplateNode::removeAttr(QStringView name)
{
    for (qsizetype i = 0; i < attributes.size(); ++i)
        if (attributes[i].first == name) {
            attributes.removeAt(i);
            return true;
        }
    return false;
}

TemplateNode* TemplateNode::insertChild(std::unique_ptr<TemplateNode> node, int index)
{
    node->parent = this;
    TemplateNode* raw = node.get();
    if (index < 0 || index >= int(children.size()))
        children.push_back(std::move(node));
    else
        children.insert(children.begin() + index, std::move(node));
    return raw;
}

std::unique_ptr<TemplateNode> TemplateNode::takeChild(const TemplateNode* node)
{
    for (auto it = children.begin(); it != children.end(); ++it)
        if (it->get() == node) {
            std::unique_ptr<TemplateNode> out = std::move(*it);
            children.erase(it);
            out->parent = nullptr;
            return out;
        }
    return nullptr;
}

int TemplateNode::indexOf(const TemplateNode* node) const
{
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].get() == node)
            return int(i);
    return -1;
}

TemplateNode* TemplateNode::child(QStringView tagName) const
{
    for (const auto& c : children)
        if (c->tag == tagName)
            return c.get();
    return nullptr;
}

TemplateNode* TemplateNode::findByName(QStringView name)
{
    if (attr(u"Name").compare(name, Qt::CaseInsensitive) == 0)
        return this;
    for (const auto& c : children)
        if (TemplateNode* found = c->findByName(name))
            return found;
    return nullptr;
}

std::unique_ptr<TemplateNode> TemplateNode::clone() const
{
    auto out = std::make_unique<TemplateNode>(tag);
    out->attributes = attributes;
    out->text = text;
    out->children.reserve(children.size());
    for (const auto& c : children)
        out->insertChild(c->clone());
    return out;
}

bool sameTree(const TemplateNode& a, const TemplateNode& b, QString* difference)
{
    auto differ = [&](const QString& what) {
        if (difference)
            *difference = QStringLiteral("<%1 Name=\"%2\">: %3").arg(a.tag, a.attr(u"Name"), what);
        return false;
    };
    if (a.tag != b.tag)
        return differ(QStringLiteral("element <%1> against <%2>").arg(a.tag, b.tag));
    if (a.attributes.size() != b.attributes.size())
        return differ(QStringLiteral("%1 attributes against %2").arg(a.attributes.size()).arg(b.attributes.size()));
    for (const auto& attribute : a.attributes) {
        if (!b.has(attribute.first))
            return differ(QStringLiteral("attribute %1 missing").arg(attribute.first));
        if (b.attr(attribute.first) != attribute.second)
            return differ(QStringLiteral("attribute %1 is \"%2\" against \"%3\"")
                              .arg(attribute.first, attribute.second, b.attr(attribute.first)));
    }
    if (a.text != b.text)
        return differ(QStringLiteral("text differs"));
    if (a.children.size() != b.children.size())
        return differ(QStringLiteral("%1 children against %2").arg(a.children.size()).arg(b.children.size()));
    for (size_t i = 0; i < a.children.size(); ++i)
        if (!sameTree(*a.children[i], *b.children[i], difference))
            return false;
    return true;
}

namespace {

// What follows the root element when the reader found more there: older
// designers appended their settings to the file ("[Form4.TfrxObjectInspector]
// SplitPos=75"), which the format's own reader never looks at. Anything
// holding markup is no template's and stays an error.
std::optional<QString> trailingText(const QString& text, const QString& rootTag)
{
    const QString end = QStringLiteral("</") + rootTag + QLatin1Char('>');
    const qsizetype at = text.lastIndexOf(end);
    if (at < 0)
        return std::nullopt;
    const QString rest = text.mid(at + end.size());
    if (rest.contains(QLatin1Char('<')) || rest.contains(QLatin1Char('&')))
        return std::nullopt;
    return rest;
}

std::optional<QString> trailingText(const QByteArray& utf8, const QString& rootTag)
{
    const QByteArray end = "</" + rootTag.toUtf8() + '>';
    const qsizetype at = utf8.lastIndexOf(end);
    if (at < 0)
        return std::nullopt;
    return trailingText(QString::fromUtf8(utf8.mid(at)), rootTag);
}

} // namespace

Status TemplateDocument::read(QXmlStreamReader& reader, const std::function<std::optional<QString>(const QString&)>& trailing,
                              TemplateDocument& out)
{
    std::unique_ptr<TemplateNode> root;
    TemplateNode* current = nullptr;
    int depth = 0;
    bool rootClosed = false;
    auto fail = [&](const QString& why) {
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy nie je platné XML (riadok %1): %2"))
                                .arg(reader.lineNumber())
                                .arg(why));
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth > limits::TemplateDepth)
                return fail(engineText(QStringLiteral("prvky vnorené hlbšie ako %1")).arg(limits::TemplateDepth));
            if (!current && root)
                return fail(engineText(QStringLiteral("viac ako jeden koreňový prvok")));
            auto node = std::make_unique<TemplateNode>(reader.name().toString());
            const QXmlStreamAttributes attributes = reader.attributes();
            node->attributes.reserve(attributes.size());
            for (const QXmlStreamAttribute& a : attributes) {
                if (a.value().size() > limits::TemplateTextChars)
                    return fail(engineText(QStringLiteral("atribút %1 je dlhší ako %2 znakov"))
                                    .arg(a.qualifiedName().toString())
                                    .arg(limits::TemplateTextChars));
                node->attributes.append({a.qualifiedName().toString(), a.value().toString()});
            }
            if (current) {
                current = current->insertChild(std::move(node));
            } else {
                root = std::move(node);
                current = root.get();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            current = current ? current->parent : nullptr;
            rootClosed = !current;
            break;
        case QXmlStreamReader::Characters:
            if (current && !reader.isWhitespace()) {
                if (current->text.size() + reader.text().size() > limits::TemplateTextChars)
                    return fail(engineText(QStringLiteral("text dlhší ako %1 znakov")).arg(limits::TemplateTextChars));
                current->text += reader.text();
            }
            break;
        case QXmlStreamReader::DTD:
            // Its entities would expand inside the reader past every limit
            // here (kilobytes to gigabytes); no template has one.
            return fail(engineText(QStringLiteral("obsahuje definíciu typu dokumentu (DOCTYPE), ktorú šablóna nesmie mať")));
        default:
            break;
        }
    }
    std::optional<QString> rest;
    if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError && rootClosed && root)
        rest = trailing(root->tag);
    // Qt's own description is English: the place says where to look.
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(engineText(QStringLiteral("XML sa končí predčasne")));
    if (reader.hasError() && !rest)
        return fail(engineText(QStringLiteral("chybné XML v stĺpci %1")).arg(reader.columnNumber()));
    if (!root)
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    out.m_root = std::move(root);
    out.m_style.trailing = rest.value_or(QString());
    return Status::ok();
}

Status TemplateDocument::parse(const QByteArray& xml, TemplateDocument& out)
{
    out.m_root.reset();
    out.m_style = Style();
    out.m_source.clear();
    const auto tooLarge = [] {
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je väčšia ako %1 MB"))
                                .arg(limits::InMiB(limits::TemplateFileBytes)));
    };
    if (xml.size() > limits::TemplateFileBytes)
        return tooLarge();
    if (xml.trimmed().isEmpty())
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    // 8-bit text grows as UTF-8 (up to three bytes for one): the limit
    // holds for what the reader gets too.
    const TemplateText text = readTemplateText(xml, limits::TemplateFileBytes);
    if (text.tooLarge)
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je po prevode do UTF-8 väčšia ako %1 MB"))
                                .arg(limits::InMiB(limits::TemplateFileBytes)));
    QXmlStreamReader reader(text.utf8);
    const bool utf16 = text.encoding.kind == TemplateEncoding::Kind::Utf16LE
                       || text.encoding.kind == TemplateEncoding::Kind::Utf16BE;
    const QString decoded = utf16 ? QStringDecoder(QStringDecoder::Utf16).decode(xml) : QString();
    const Status s = read(
        reader,
        [&](const QString& tag) -> std::optional<QString> {
            if (utf16)
                return trailingText(decoded, tag);
            return trailingText(text.utf8, tag);
        },
        out);
    if (!s)
        return s;
    const QString trailing = out.m_style.trailing;
    out.m_style = styleOf(utf16 ? decoded.toUtf8() : xml, text.encoding);
    out.m_style.trailing = trailing;
    out.m_source = xml;
    return Status::ok();
}

Status TemplateDocument::parseText(const QString& xml, const TemplateDocument& like, TemplateDocument& out)
{
    out.m_root.reset();
    out.m_source.clear();
    if (xml.size() > limits::TemplateFileBytes)
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je väčšia ako %1 MB"))
                                .arg(limits::InMiB(limits::TemplateFileBytes)));
    if (xml.trimmed().isEmpty())
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    // Text, not bytes: whatever its declaration names, it is read as it
    // stands.
    QXmlStreamReader reader(xml);
    const Status s = read(reader, [&](const QString& tag) { return trailingText(xml, tag); }, out);
    if (!s)
        return s;
    const QString trailing = out.m_style.trailing;
    out.m_style = like.m_style;
    out.m_style.trailing = trailing;
    out.m_source = like.m_source;
    return Status::ok();
}

Status checkReportRoot(const TemplateNode& root)
{
    if (root.tag == u"TfrxReport")
        return Status::ok();
    if (root.tag == u"inherited")
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je odvodená od šablóny %1 a obsahuje len to, čím sa od nej líši; odvodené šablóny sa nedajú použiť"))
                                .arg(root.attr(u"ParentReport")));
    return Status::fail(engineText(QStringLiteral("Nie je to šablóna zostavy: koreňový prvok je <%1>")).arg(root.tag));
}

TemplateDocument::Style TemplateDocument::styleOf(const QByteArray& xml, const TemplateEncoding& encoding)
{
    Style style;
    style.encoding = encoding;
    // The declaration stays as it was written, whatever it names: the file
    // is written back in what it was read.
    const qsizetype start = xml.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    style.declaration.clear();
    if (xml.mid(start, 5) == "<?xml") {
        const qsizetype end = xml.indexOf("?>", start);
        if (end > 0)
            style.declaration = QString::fromLatin1(xml.mid(start, end + 2 - start));
    }
    const qsizetype firstBreak = xml.indexOf('\n');
    if (firstBreak > 0 && xml.at(firstBreak - 1) == '\r')
        style.lineBreak = QStringLiteral("\r\n");
    style.breakAfterDeclaration = !style.declaration.isEmpty()
                                  && (xml.mid(start + style.declaration.size(), 1) == "\n"
                                      || xml.mid(start + style.declaration.size(), 2) == "\r\n");
    style.finalBreak = xml.endsWith('\n');
    const bool numeric = xml.contains("&#34;") || xml.contains("&#60;") || xml.contains("&#62;") || xml.contains("&#38;");
    const bool named = xml.contains("&quot;") || xml.contains("&lt;") || xml.contains("&gt;") || xml.contains("&amp;");
    style.numericReferences = numeric && !named;
    return style;
}

namespace {

void escape(QString& out, const QString& value, bool attribute, bool numeric)
{
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += numeric ? QLatin1String("&#38;") : QLatin1String("&amp;"); break;
        case '<': out += numeric ? QLatin1String("&#60;") : QLatin1String("&lt;"); break;
        case '>': out += numeric ? QLatin1String("&#62;") : QLatin1String("&gt;"); break;
        case '"':
            out += !attribute ? QLatin1String("\"") : numeric ? QLatin1String("&#34;") : QLatin1String("&quot;");
            break;
        // Line breaks and tabs inside an attribute would be read back as
        // blanks; written as references they survive.
        case '\r': out += QLatin1String("&#13;"); break;
        case '\n': out += attribute ? QLatin1String("&#10;") : QLatin1String("\n"); break;
        case '\t': out += attribute ? QLatin1String("&#9;") : QLatin1String("\t"); break;
        default:
            // Other control characters cannot stand in XML 1.0 at all.
            if (c.unicode() >= 0x20)
                out += c;
        }
    }
}

// An element whose text stands beside child elements is written without
// layout between them: the blanks and breaks would be read back as part of
// its text and grow it on every save.
void write(QString& out, const TemplateNode& node, int level, const QString& lineBreak, bool numeric, bool compact)
{
    const QString indent = compact ? QString() : QString(level * 2, QLatin1Char(' '));
    const QString breakAfter = compact ? QString() : lineBreak;
    out += indent;
    out += QLatin1Char('<');
    out += node.tag;
    for (const auto& a : node.attributes) {
        out += QLatin1Char(' ');
        out += a.first;
        out += QLatin1String("=\"");
        escape(out, a.second, true, numeric);
        out += QLatin1Char('"');
    }
    if (node.children.empty() && node.text.isEmpty()) {
        out += QLatin1String("/>");
        out += breakAfter;
        return;
    }
    out += QLatin1Char('>');
    escape(out, node.text, false, numeric);
    if (!node.children.empty()) {
        const bool mixed = compact || !node.text.isEmpty();
        if (!mixed)
            out += lineBreak;
        for (const auto& c : node.children)
            write(out, *c, level + 1, lineBreak, numeric, mixed);
        if (!mixed)
            out += indent;
    }
    out += QLatin1String("</");
    out += node.tag;
    out += QLatin1Char('>');
    out += breakAfter;
}

} // namespace

QString TemplateDocument::text() const
{
    QString out = m_style.declaration;
    if (!out.isEmpty() && m_style.breakAfterDeclaration)
        out += m_style.lineBreak;
    if (m_root)
        write(out, *m_root, 0, m_style.lineBreak, m_style.numericReferences, false);
    if (!m_style.trailing.isEmpty()) {
        if (out.endsWith(m_style.lineBreak))
            out.chop(m_style.lineBreak.size());
        out += m_style.trailing;
    } else if (!m_style.finalBreak && out.endsWith(m_style.lineBreak)) {
        out.chop(m_style.lineBreak.size());
    }
    return out;
}

QByteArray TemplateDocument::serialize() const
{
    // Unchanged, the template is the file it was read from, byte for byte
    // (its code page, line ends and references included).
    if (!m_source.isEmpty() && m_root) {
        TemplateDocument read;
        if (parse(m_source, read) && sameTree(*read.root(), *m_root))
            return m_source;
    }
    return encodeTemplateText(text(), m_style.encoding);
}

void TemplateDocument::setRoot(std::unique_ptr<TemplateNode> root)
{
    m_root = std::move(root);
    if (m_root)
        m_root->parent = nullptr;
}

TemplateDocument TemplateDocument::clone() const
{
    TemplateDocument out;
    if (m_root)
        out.m_root = m_root->clone();
    out.m_style = m_style;
    out.m_source = m_source;
    return out;
}

} // namespace borvik::report
