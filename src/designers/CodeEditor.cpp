#include "designers/CodeEditor.h"
#include "api/CrmApi.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

const QColor Navy(0x00, 0x00, 0x80);
const QColor Teal(0x00, 0x80, 0x80);
const QColor Fuchsia(0xFF, 0x00, 0xFF);
const QColor Purple(0x80, 0x00, 0x80);
const QColor Red(0xFF, 0x00, 0x00);
const QColor Blue(0x00, 0x00, 0xFF);
const QColor Green(0x00, 0x80, 0x00);
const QColor Grey(0x80, 0x80, 0x80);

QFont CodeFont()
{
    QFont F = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    F.setPointSize(10);
    return F;
}

void Style(QsciLexer* Lexer, int Style, const QColor& Color, bool Bold = false, bool Italic = false)
{
    Lexer->setColor(Color, Style);
    QFont F = CodeFont();
    F.setBold(Bold);
    F.setItalic(Italic);
    Lexer->setFont(F, Style);
}

// The width of the line-number margin for five digits. The editor measures
// it by drawing the text on a surface of its own, which cost as much as the
// rest of making an editor: measured once per language for the process
// (the font is the same for all). GUI thread only.
int LineNumberMarginWidth(QsciScintilla* Editor, TCodeLanguage Language)
{
    static QHash<int, int> widths;
    const auto it = widths.constFind(int(Language));
    if (it != widths.constEnd())
        return *it;
    const int width = int(Editor->SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH,
                                                QsciScintillaBase::STYLE_LINENUMBER, "00000"));
    widths.insert(int(Language), width);
    return width;
}

} // namespace

QsciLexer* NewCodeLexer(TCodeLanguage Language, QObject* Parent)
{
    switch (Language) {
    case TCodeLanguage::Xml: {
        auto* L = new QsciLexerXML(Parent);
        L->setDefaultFont(CodeFont());
        for (int S = 0; S < 128; ++S)
            L->setFont(CodeFont(), S);
        Style(L, QsciLexerHTML::Default, QColor(0x33, 0x33, 0x33));
        Style(L, QsciLexerHTML::Tag, Navy);
        Style(L, QsciLexerHTML::UnknownTag, Navy);
        Style(L, QsciLexerHTML::Attribute, Teal);
        Style(L, QsciLexerHTML::UnknownAttribute, Teal);
        Style(L, QsciLexerHTML::HTMLDoubleQuotedString, QColor(0xDD, 0x11, 0x44));
        Style(L, QsciLexerHTML::HTMLSingleQuotedString, QColor(0xDD, 0x11, 0x44));
        Style(L, QsciLexerHTML::HTMLValue, QColor(0xDD, 0x11, 0x44));
        Style(L, QsciLexerHTML::Entity, QColor(0xDD, 0x11, 0x44));
        Style(L, QsciLexerHTML::OtherInTag, Navy);
        Style(L, QsciLexerHTML::XMLTagEnd, Navy);
        Style(L, QsciLexerHTML::XMLStart, Fuchsia);
        Style(L, QsciLexerHTML::XMLEnd, Fuchsia);
        Style(L, QsciLexerHTML::HTMLComment, QColor(0x99, 0x99, 0x88), false, true);
        Style(L, QsciLexerHTML::CDATA, QColor(0x33, 0x33, 0x33));
        return L;
    }
    case TCodeLanguage::Sql: {
        auto* L = new QsciLexerSQL(Parent);
        L->setDefaultFont(CodeFont());
        for (int S = 0; S < 32; ++S)
            L->setFont(CodeFont(), S);
        Style(L, QsciLexerSQL::Comment, Grey);
        Style(L, QsciLexerSQL::CommentLine, Grey);
        Style(L, QsciLexerSQL::CommentDoc, Grey);
        Style(L, QsciLexerSQL::CommentLineHash, Grey);
        Style(L, QsciLexerSQL::Number, Red, true);
        Style(L, QsciLexerSQL::Keyword, Blue);
        Style(L, QsciLexerSQL::DoubleQuotedString, Red);
        Style(L, QsciLexerSQL::SingleQuotedString, Red);
        Style(L, QsciLexerSQL::Identifier, Purple);
        Style(L, QsciLexerSQL::QuotedIdentifier, Fuchsia);
        Style(L, QsciLexerSQL::KeywordSet5, Red);                                               // data types
        Style(L, QsciLexerSQL::KeywordSet6, Navy);                                              // functions
        Style(L, QsciLexerSQL::PlusPrompt, QApplication::palette().color(QPalette::Highlight)); // variables
        return L;
    }
    case TCodeLanguage::Pascal: {
        auto* L = new QsciLexerPascal(Parent);
        L->setDefaultFont(CodeFont());
        for (int S = 0; S < 32; ++S)
            L->setFont(CodeFont(), S);
        Style(L, QsciLexerPascal::Comment, Green);
        Style(L, QsciLexerPascal::CommentParenthesis, Green);
        Style(L, QsciLexerPascal::CommentLine, Green);
        const QColor Directive = QApplication::palette().color(QPalette::Highlight);
        Style(L, QsciLexerPascal::PreProcessor, Directive);
        Style(L, QsciLexerPascal::PreProcessorParenthesis, Directive);
        Style(L, QsciLexerPascal::Keyword, Navy, true);
        Style(L, QsciLexerPascal::Number, Blue);
        Style(L, QsciLexerPascal::HexNumber, Blue);
        Style(L, QsciLexerPascal::SingleQuotedString, QColor(0x00, 0x66, 0xCC));
        Style(L, QsciLexerPascal::UnclosedString, QColor(0x00, 0x66, 0xCC));
        Style(L, QsciLexerPascal::Character, Green);
        return L;
    }
    case TCodeLanguage::Plain:
        break;
    }
    return nullptr;
}

TCodeEditor::TCodeEditor(TCodeLanguage Language, int TabWidth, QWidget* Parent)
    : QWidget(Parent), FLanguage(Language)
{
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    FEditor = new QsciScintilla(this);
    FEditor->setUtf8(true);
    FEditor->setFont(CodeFont());
    if (QsciLexer* Lexer = NewCodeLexer(Language, FEditor))
        FEditor->setLexer(Lexer);
    FEditor->setAutoIndent(true);
    FEditor->setIndentationsUseTabs(true);
    FEditor->setTabWidth(TabWidth);
    FEditor->setEdgeMode(QsciScintilla::EdgeNone);
    FEditor->setCaretLineVisible(true);
    FEditor->setCaretLineBackgroundColor(QColor(0xE8, 0xF2, 0xFE));
    FEditor->setMarginType(0, QsciScintilla::NumberMargin);
    FEditor->setMarginLineNumbers(0, true);
    FEditor->setMarginWidth(0, LineNumberMarginWidth(FEditor, Language));
    FEditor->setMarginsForegroundColor(QColor(0x80, 0x80, 0x80));
    FEditor->setMarginsBackgroundColor(QColor(0xF5, 0xF6, 0xF7));
    FEditor->setBraceMatching(QsciScintilla::SloppyBraceMatch);
    FEditor->setFrameShape(QFrame::NoFrame);
    Layout->addWidget(FEditor, 1);

    FFindEdit = new QLineEdit(this);
    FFindEdit->setPlaceholderText(TranslateText(QStringLiteral("Find")));
    FFindEdit->setClearButtonEnabled(true);
    FFindEdit->hide();
    Layout->addWidget(FFindEdit);

    connect(FEditor, &QsciScintilla::textChanged, this, &TCodeEditor::TextChanged);
    FEditor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FEditor, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        QMenu* Menu = NewContextMenu();
        Menu->exec(FEditor->mapToGlobal(At));
        delete Menu;
    });
    connect(FFindEdit, &QLineEdit::returnPressed, this, [this] { Find(FFindEdit->text()); });

    auto Shortcut = [this](const QKeySequence& Keys, auto Slot) {
        auto* S = new QShortcut(Keys, this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(S, &QShortcut::activated, this, Slot);
    };
    Shortcut(QKeySequence::Save, [this] { emit SaveRequested(); });
    Shortcut(QKeySequence::Find, [this] { ShowFindBar(); });
    Shortcut(QKeySequence(Qt::Key_F3), [this] {
        if (!FFindEdit->text().isEmpty())
            Find(FFindEdit->text());
        else
            ShowFindBar();
    });
    Shortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (FFindEdit->isVisible()) {
            FFindEdit->hide();
            FEditor->setFocus();
        }
    });
}

QString TCodeEditor::Text() const
{
    return FEditor->text();
}

void TCodeEditor::SetText(const QString& Text)
{
    FEditor->setText(Text);
    FEditor->setModified(false);
}

bool TCodeEditor::IsModified() const
{
    return FEditor->isModified();
}

void TCodeEditor::SetModified(bool Value)
{
    FEditor->setModified(Value);
}

bool TCodeEditor::Find(const QString& Text)
{
    if (Text.isEmpty())
        return false;
    return FEditor->findFirst(Text, false, false, false, true, true);
}

void TCodeEditor::ShowFindBar()
{
    FFindEdit->show();
    if (FEditor->hasSelectedText())
        FFindEdit->setText(FEditor->selectedText());
    FFindEdit->setFocus();
    FFindEdit->selectAll();
}

QColor TCodeEditor::StyleColor(int Style) const
{
    return FEditor->lexer() ? FEditor->lexer()->color(Style) : QColor();
}

QMenu* TCodeEditor::NewContextMenu()
{
    // QScintilla has no Slovak of its own: its English captions ("&Undo",
    // "Select All", ...) are source texts of our table.
    QMenu* Menu = FEditor->createStandardContextMenu();
    for (QAction* Action : Menu->actions())
        if (!Action->isSeparator())
            Action->setText(TranslateText(Action->text().remove(QRegularExpression(QStringLiteral("&(?=[^&])")))));
    return Menu;
}
