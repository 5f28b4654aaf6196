#pragma once
// A report template as it was read: every element with its attributes in
// their order, its children and its text. The engine reads its layout from
// this tree and the designer edits the tree, so a template saved by the
// designer keeps everything it does not understand (unknown objects, the
// data page, attributes nobody edits) exactly as it was.

#include "report/Status.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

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
    // goes or a template larger than the size limit is an error naming the
    // line; the document is then empty.
    // Bytes that are not valid UTF-8 are read in the template's 8-bit code
    // page (see readableUtf8).
    static Status parse(const QByteArray& xml, TemplateDocument& out);
    // The template as UTF-8: unchanged when it is valid UTF-8, else every
    // byte that is not part of valid UTF-8 decoded in the code page its XML
    // declaration names (when not UTF-8), else the one its fonts'
    // Font.Charset names, else windows-1250.
    static QByteArray readableUtf8(const QByteArray& xml);
    // UTF-8 with an XML declaration, two blanks of indentation per level.
    // A template read from UTF-8 is written in its own way: its
    // declaration, its line breaks and its character references (&#34; or
    // &quot;), so that saving an unchanged template changes no byte.
    QByteArray serialize() const;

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
        QString lineBreak = QStringLiteral("\n");
        bool numericReferences = false;
        bool finalBreak = true;
    };
    // Of a template read from UTF-8.
    static Style styleOf(const QByteArray& xml);

    std::unique_ptr<TemplateNode> m_root;
    Style m_style;
};

} // namespace borvik::report
