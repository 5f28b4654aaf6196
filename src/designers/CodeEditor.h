#pragma once
// The text editor of the designers: QScintilla with the XML, SQL (MySQL)
// or Pascal-dialect highlighting in the data module's colours, line
// numbers, auto-indent, tabs kept as tab characters, the active line
// highlighted, a find bar (Ctrl+F, Enter / F3 for the next match) and
// Ctrl+S, which asks the owner to save (SaveRequested). Its context menu
// is QScintilla's, with its captions through the translation lookup.
//
// Text() and SetText() keep the text byte-for-byte (line breaks included).

#include <QString>
#include <QWidget>

class QsciScintilla;
class QsciLexer;
class QLineEdit;
class QMenu;

enum class TCodeLanguage { Plain, Xml, Sql, Pascal };

class TCodeEditor : public QWidget {
    Q_OBJECT
public:
    TCodeEditor(TCodeLanguage Language, int TabWidth, QWidget* Parent = nullptr);

    QString Text() const;
    // Replaces the text; the editor then counts as unmodified.
    void SetText(const QString& Text);
    bool IsModified() const;
    void SetModified(bool Value);
    QsciScintilla* Editor() const { return FEditor; }
    TCodeLanguage Language() const { return FLanguage; }

    // Finds Text after the cursor (wrapping); false when it is nowhere.
    bool Find(const QString& Text);
    void ShowFindBar();
    // The context menu as a right click shows it; the caller owns it.
    QMenu* NewContextMenu();

    // The colour a style of the editor's lexer paints text in (tests).
    QColor StyleColor(int Style) const;

signals:
    void SaveRequested();
    void TextChanged();

private:
    TCodeLanguage FLanguage;
    QsciScintilla* FEditor;
    QLineEdit* FFindEdit;
};

// A lexer of the language coloured as the data module's highlighters
// (null for plain text); owned by Parent.
QsciLexer* NewCodeLexer(TCodeLanguage Language, QObject* Parent);
