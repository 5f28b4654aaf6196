#pragma once

// The lenient pull scanner behind every stored definition (grid XML, buttons
// XML, form XML, filter XML, dashboards, reports...). Stored definitions are
// hand-written and were never validated, so the scanner accepts what a strict
// parser refuses:
//   - fragments: any number of top-level elements and text, no declaration;
//   - a raw '<' that cannot start markup ("a < 5", "a<=b", "x<y AND z") and a
//     raw '&' that is not a known reference stay as text;
//   - end tags need not match: an end tag closes the innermost open element of
//     its name, an end tag without an open element of that name is reported
//     but changes nothing, elements left open at the end are fine.
// Character references and the predefined entities (lt, gt, amp, apos, quot)
// are decoded in content only; attribute values are taken exactly as written
// between their quotes (no decoding, white space kept).
//
// Malformed text (an unterminated tag, comment, CDATA section, processing
// instruction or quoted value) never throws: Scan() returns false, and
// HasError()/ErrorText() tell what and where. Parts scanned before the fault
// have been reported normally.
//
// Usage:
//   TMyXmlParser p(xml);
//   while (p.Scan()) {
//       switch (p.CurPartType()) { case TXmlPartType::StartTag: ... }
//   }
//   if (p.HasError()) ...

#include <QList>
#include <QPair>
#include <QString>

enum class TXmlPartType {
    None,
    XmlProlog, // <?xml ...?>
    PI,        // other processing instructions
    Comment,
    Dtd, // <!DOCTYPE ...> and other <!...> declarations
    StartTag,
    EmptyTag, // <name ... />
    EndTag,
    Content, // text between markup; see CurContent()
    CData    // <![CDATA[...]]>; CurContent() is the section's text, verbatim
};

class TMyXmlParser {
public:
    using TAttributes = QList<QPair<QString, QString>>;

    explicit TMyXmlParser(const QString& text = QString());

    // Replaces the text and starts again at its beginning.
    void LoadFromString(const QString& text);
    // Starts again at the beginning of the current text.
    void StartScan();

    // Moves to the next part. False at the end of the text or on malformed
    // text (then HasError() is true). Content parts that are empty after
    // normalisation (only white space) are skipped when Normalize is on.
    bool Scan();

    // When on (the default), CurContent() trims the text and collapses every
    // run of white space to one blank, and white-space-only text is skipped.
    bool Normalize = true;

    TXmlPartType CurPartType() const { return FPartType; }
    // Tags: the element's name. Content and CDATA: the name of the enclosing
    // element (empty at the top level).
    const QString& CurName() const { return FName; }
    // Content: decoded text (normalised when Normalize is on). CDATA: the
    // section's text. Comments and PIs: their inner text.
    const QString& CurContent() const { return FContent; }
    // Content: decoded text with its white space exactly as written (SQL
    // that must keep its line breaks reads this one).
    const QString& CurRawContent() const { return FRawContent; }
    // Tags: the tag's own attributes. Content and CDATA: those of the
    // enclosing element.
    const TAttributes& CurAttributes() const { return FAttrs; }
    // The value of an attribute as written; empty text when absent.
    QString Attr(const QString& name) const;
    bool HasAttr(const QString& name) const;

    bool HasError() const { return !FError.isEmpty(); }
    // "Unterminated comment at line 3" and the like; empty without error.
    const QString& ErrorText() const { return FError; }
    int ErrorLine() const { return FErrorLine; }

    // Decodes character references and the predefined entities; anything
    // that is not a well-formed known reference stays as written.
    static QString DecodeEntities(const QString& text);
    static QString NormalizeSpace(const QString& text);

private:
    struct Element {
        QString name;
        TAttributes attrs;
    };

    bool fail(const QString& what, qsizetype at);
    bool scanText();
    // 1: a tag was read; 0: not a tag, the '<' is text; -1: malformed.
    int scanTag();
    bool isMarkupAt(qsizetype p);
    bool scanUntil(const QString& terminator, qsizetype from, TXmlPartType type, const QString& what);
    bool scanDeclaration();
    void setPart(TXmlPartType type);

    QString FText;
    qsizetype FPos = 0;
    QList<Element> FStack;

    TXmlPartType FPartType = TXmlPartType::None;
    QString FName;
    QString FContent;
    QString FRawContent;
    TAttributes FAttrs;
    QString FError;
    int FErrorLine = 0;
};
