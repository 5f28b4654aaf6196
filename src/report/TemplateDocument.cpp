#include "report/TemplateDocument.h"
#include "report/EngineText.h"

#include "platform/Limits.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>

namespace borvik::report {

namespace {

// The length of the UTF-8 sequence at i (overlong forms, surrogates and
// values past U+10FFFF excluded); 0 when the bytes there are none.
int utf8Sequence(const QByteArray& b, qsizetype i)
{
    const auto at = [&b](qsizetype k) { return uchar(b[k]); };
    const uchar c = at(i);
    int len = 0;
    uint min = 0, cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        min = 0x80;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        min = 0x800;
        cp = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        min = 0x10000;
        cp = c & 0x07u;
    } else {
        return 0;
    }
    if (i + len > b.size())
        return 0;
    for (int k = 1; k < len; ++k) {
        if ((at(i + k) & 0xC0u) != 0x80u)
            return 0;
        cp = (cp << 6) | (at(i + k) & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return len;
}

// The 8-bit code page the template's own texts were written in: the one its
// XML declaration names when that is not UTF-8, else the one the character
// sets of its fonts name (Font.Charset, as the format stores it), else the
// Central European windows-1250.
QByteArray templateCodePage(const QByteArray& xml)
{
    static const QRegularExpression declared(QStringLiteral(R"re(^\s*<\?xml[^>]*?encoding\s*=\s*["']([^"']+)["'])re"));
    const QString head = QString::fromLatin1(xml.left(200));
    const QString named = declared.match(head).captured(1).trimmed();
    if (!named.isEmpty() && named.compare(QLatin1String("utf-8"), Qt::CaseInsensitive) != 0
        && named.compare(QLatin1String("utf8"), Qt::CaseInsensitive) != 0)
        return named.toLatin1();
    static const QHash<int, const char*> pages{{0, "windows-1252"},   {161, "windows-1253"}, {162, "windows-1254"},
                                               {163, "windows-1258"}, {177, "windows-1255"}, {178, "windows-1256"},
                                               {186, "windows-1257"}, {204, "windows-1251"}, {222, "windows-874"},
                                               {238, "windows-1250"}};
    QHash<int, int> votes;
    static const QByteArray key("Font.Charset=\"");
    for (qsizetype at = xml.indexOf(key); at >= 0; at = xml.indexOf(key, at + 1)) {
        const qsizetype from = at + key.size();
        const qsizetype end = xml.indexOf('"', from);
        bool ok = false;
        const int charset = end > from && end - from < 5 ? xml.mid(from, end - from).toInt(&ok) : -1;
        if (ok && pages.contains(charset))
            ++votes[charset];
    }
    int best = -1;
    for (auto it = votes.cbegin(); it != votes.cend(); ++it)
        if (best < 0 || it.value() > votes.value(best))
            best = it.key();
    return best >= 0 ? QByteArray(pages.value(best)) : QByteArray("windows-1250");
}

} // namespace

QByteArray TemplateDocument::readableUtf8(const QByteArray& xml)
{
    // UTF-16 (with its byte-order mark) is the XML reader's own to decode.
    if (xml.startsWith("\xFF\xFE") || xml.startsWith("\xFE\xFF"))
        return xml;
    qsizetype first = -1;
    for (qsizetype i = 0; i < xml.size();) {
        if (uchar(xml[i]) < 0x80) {
            ++i;
        } else if (const int n = utf8Sequence(xml, i)) {
            i += n;
        } else {
            first = i;
            break;
        }
    }
    if (first < 0)
        return xml;
    // Templates of older writers keep their texts in the writer's code page
    // though the declaration says UTF-8, some mixed with UTF-8 in one file:
    // what is valid UTF-8 stays, every other byte is read in the code page.
    const QByteArray page = templateCodePage(xml);
    QStringDecoder decoder(page.constData());
    if (!decoder.isValid())
        decoder = QStringDecoder("windows-1250");
    QByteArray out;
    out.reserve(xml.size() + xml.size() / 4);
    out.append(xml.constData(), first);
    for (qsizetype i = first; i < xml.size();) {
        const uchar c = uchar(xml[i]);
        if (c < 0x80) {
            out.append(char(c));
            ++i;
        } else if (const int n = utf8Sequence(xml, i)) {
            out.append(xml.constData() + i, n);
            i += n;
        } else {
            const QString ch = decoder.isValid() ? decoder.decode(QByteArrayView(xml.constData() + i, 1))
                                                 : QString(QChar(c));
            out.append(ch.toUtf8());
            ++i;
        }
    }
    // The declaration now tells the truth.
    static const QRegularExpression declaration(QStringLiteral(R"re(^(\s*<\?xml[^>]*?encoding\s*=\s*["'])[^"']+)re"));
    const auto m = declaration.match(QString::fromLatin1(out.left(200)));
    if (m.hasMatch()) {
        const QByteArray prefix = m.captured(1).toUtf8();
        out = prefix + "utf-8" + out.mid(m.capturedLength(0));
    }
    return out;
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

Status TemplateDocument::parse(const QByteArray& xml, TemplateDocument& out)
{
    out.m_root.reset();
    out.m_style = Style();
    if (xml.size() > limits::TemplateFileBytes)
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je väčšia ako %1 MB"))
                                .arg(limits::InMiB(limits::TemplateFileBytes)));
    if (xml.trimmed().isEmpty())
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    const QByteArray readable = readableUtf8(xml);
    QXmlStreamReader reader(readable);
    std::unique_ptr<TemplateNode> root;
    TemplateNode* current = nullptr;
    int depth = 0;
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
    // Qt's own description is English: the place says where to look.
    if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
        return fail(engineText(QStringLiteral("XML sa končí predčasne")));
    if (reader.hasError())
        return fail(engineText(QStringLiteral("chybné XML v stĺpci %1")).arg(reader.columnNumber()));
    if (!root)
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    out.m_root = std::move(root);
    // A template in an 8-bit code page is written as UTF-8 anyway: its
    // bytes change, and so must its declaration.
    if (readable.constData() == xml.constData() || readable == xml)
        out.m_style = styleOf(xml);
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

TemplateDocument::Style TemplateDocument::styleOf(const QByteArray& xml)
{
    Style style;
    if (xml.startsWith("<?xml")) {
        const qsizetype end = xml.indexOf("?>");
        const QString declaration = QString::fromUtf8(xml.left(end + 2));
        static const QRegularExpression encoding(QStringLiteral(R"(encoding\s*=\s*["']([^"']*)["'])"));
        const auto m = encoding.match(declaration);
        if (end > 0 && !declaration.contains(QLatin1Char('\n'))
            && (!m.hasMatch() || m.captured(1).compare(QLatin1String("utf-8"), Qt::CaseInsensitive) == 0))
            style.declaration = declaration;
    }
    const qsizetype firstBreak = xml.indexOf('\n');
    if (firstBreak > 0 && xml.at(firstBreak - 1) == '\r')
        style.lineBreak = QStringLiteral("\r\n");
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

void write(QString& out, const TemplateNode& node, int level, const QString& lineBreak, bool numeric)
{
    out += QString(level * 2, QLatin1Char(' '));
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
        out += lineBreak;
        return;
    }
    out += QLatin1Char('>');
    escape(out, node.text, false, numeric);
    if (!node.children.empty()) {
        out += lineBreak;
        for (const auto& c : node.children)
            write(out, *c, level + 1, lineBreak, numeric);
        out += QString(level * 2, QLatin1Char(' '));
    }
    out += QLatin1String("</");
    out += node.tag;
    out += QLatin1Char('>');
    out += lineBreak;
}

} // namespace

QByteArray TemplateDocument::serialize() const
{
    QString out = m_style.declaration + m_style.lineBreak;
    if (m_root)
        write(out, *m_root, 0, m_style.lineBreak, m_style.numericReferences);
    if (!m_style.finalBreak && out.endsWith(m_style.lineBreak))
        out.chop(m_style.lineBreak.size());
    return out.toUtf8();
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
    return out;
}

} // namespace borvik::report
