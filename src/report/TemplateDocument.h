#pragma once
// A report template as it was read: every element with its attributes in
// their order, its children and its text. The engine reads its layout from
// this tree and the designer edits the tree, so a template saved by the
// designer keeps everything it does not understand (unknown objects, the
// data page, attributes nobody edits) exactly as it was.

#include "report/Status.h"
#include "report/TemplateCodePage.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QXmlStreamReader;

namespace borvik::report {

struct TemplateNode {
    QString tag;
    QList<std::pair<QString, QString>> attributes; // in the order read
    std::vector<std::unique_ptr<TemplateNode>> children;
    QString text; // character data other than layout white space
    TemplateNode* parent = nullptr;

    TemplateNode() = default;
    explicit TemplateNode(QString tagName) : tag(std::move(tagName)) {}
    TemplateNode(const TemplateNode&) = delete;
    TemplateNode& operator=(const TemplateNode&) = delete;

    bool has(QStringView name) const;
    // Empty when the attribute is missing.
    QString attr(QStringView name) const;
    // Changes the value in place, or appends the attribute when it is new.
    void setAttr(const QString& name, const QString& value);
    bool removeAttr(QStringView name);

    // Inserts before index (appends when index is out of range); returns
    // the node, now owned here.
    TemplateNode* insertChild(std::unique_ptr<TemplateNode> child, int index = -1);
    std::unique_ptr<TemplateNode> takeChild(const TemplateNode* child);
    int indexOf(const TemplateNode* child) const;
    // The first child with that tag / that Name attribute; null when none.
    TemplateNode* child(QStringView tagName) const;
    TemplateNode* findByName(QStringView name); // this node and below
    std::unique_ptr<TemplateNode> clone() const;
};

// Two trees with the same elements in the same order, the same attribute
// names and values (attribute order aside) and the same text.
bool sameTree(const TemplateNode& a, const TemplateNode& b, QString* difference = nullptr);

// Whether root is a report template's: a template derived from another
// (its root <inherited>, naming its parent file) is told as such, since
// it holds only what differs from a parent that is not at hand.
Status checkReportRoot(const TemplateNode& root);

class TemplateDocument {
public:
    TemplateDocument() = default;
    TemplateDocument(TemplateDocument&&) = default;
    TemplateDocument& operator=(TemplateDocument&&) = default;

    // Malformed XML, an empty file, nesting deeper than a template ever
    // goes or a template larger than the size limit (before or after its
    // 8-bit text is read as UTF-8) is an error naming the line; the
    // document is then empty. Bytes that are not valid UTF-8 are read in the
    // template's 8-bit code page (TemplateCodePage.h). What an older
    // designer appended after the root element is kept, not read.
    static Status parse(const QByteArray& xml, TemplateDocument& out);
    // The same from text (the designer's XML tab): its declaration names no
    // encoding to read it in, and the document is written like `like`.
    static Status parseText(const QString& xml, const TemplateDocument& like, TemplateDocument& out);
    // The template as UTF-8 for an XML reader: unchanged when it is valid
    // UTF-8 (or UTF-16), else its 8-bit bytes read in its code page and the
    // declaration saying utf-8. Reading the result again changes nothing.
    static QByteArray readableUtf8(const QByteArray& xml);
    // The file: unchanged, exactly the bytes read; changed, written in its
    // own way (its declaration as it was, line breaks, byte-order mark,
    // character references &#34; or &quot;, two blanks of indentation per
    // level), in its own encoding: a code page's file stays in its code
    // page with characters the page lacks as references, a file mixing
    // UTF-8 with 8-bit bytes becomes UTF-8 throughout. A new document is
    // UTF-8 with a declaration.
    QByteArray serialize() const;
    // What serialize writes, as text (the XML tab shows it).
    QString text() const;

    bool isEmpty() const { return !m_root; }
    TemplateNode* root() const { return m_root.get(); }
    void setRoot(std::unique_ptr<TemplateNode> root);
    // Hands the tree over (the document is then empty).
    std::unique_ptr<TemplateNode> takeRoot() { return std::move(m_root); }
    TemplateDocument clone() const;

private:
    // How the file read spelled what the tree does not hold.
    struct Style {
        QString declaration = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>");
        bool breakAfterDeclaration = true;
        QString lineBreak = QStringLiteral("\n");
        bool numericReferences = false;
        bool finalBreak = true;
        QString trailing; // after the root element
        TemplateEncoding encoding;
    };
    static Style styleOf(const QByteArray& xml, const TemplateEncoding& encoding);
    static Status read(QXmlStreamReader& reader,
                       const std::function<std::optional<QString>(const QString& rootTag)>& trailing, TemplateDocument& out);

    std::unique_ptr<TemplateNode> m_root;
    Style m_style;
    QByteArray m_source; // the bytes read (empty: a new document)
};

} // namespace borvik::report
