#include "report/TemplateDocument.h"
#include "report/EngineText.h"

#include "platform/Limits.h"

#include <QXmlStreamReader>

namespace borvik::report {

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
    if (xml.size() > limits::TemplateFileBytes)
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je väčšia ako %1 MB"))
                                .arg(limits::InMiB(limits::TemplateFileBytes)));
    if (xml.trimmed().isEmpty())
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    QXmlStreamReader reader(xml);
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
    return Status::ok();
}

namespace {

void escape(QString& out, const QString& value, bool attribute)
{
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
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

void write(QString& out, const TemplateNode& node, int level)
{
    out += QString(level * 2, QLatin1Char(' '));
    out += QLatin1Char('<');
    out += node.tag;
    for (const auto& a : node.attributes) {
        out += QLatin1Char(' ');
        out += a.first;
        out += QLatin1String("=\"");
        escape(out, a.second, true);
        out += QLatin1Char('"');
    }
    if (node.children.empty() && node.text.isEmpty()) {
        out += QLatin1String("/>\n");
        return;
    }
    out += QLatin1Char('>');
    escape(out, node.text, false);
    if (!node.children.empty()) {
        out += QLatin1Char('\n');
        for (const auto& c : node.children)
            write(out, *c, level + 1);
        out += QString(level * 2, QLatin1Char(' '));
    }
    out += QLatin1String("</");
    out += node.tag;
    out += QLatin1String(">\n");
}

} // namespace

QByteArray TemplateDocument::serialize() const
{
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n");
    if (m_root)
        write(out, *m_root, 0);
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
    return out;
}

} // namespace borvik::report
