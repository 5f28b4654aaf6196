// The designers' code editor: text kept as given, highlighting colours,
// find and the save key.

#include "designers/CodeEditor.h"
#include "support/QtTestMain.h"

#include <Qsci/qscilexerpascal.h>
#include <Qsci/qscilexersql.h>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(CodeEditor, KeepsTextByteForByteAndTracksChanges)
{
    TCodeEditor E(TCodeLanguage::Pascal, 2);
    const QString Text = QStringLiteral("begin\r\n\tShowMessage('\"a\\b\" ľšč');\r\nend.\n");
    E.SetText(Text);
    EXPECT_EQ(E.Text(), Text);
    EXPECT_FALSE(E.IsModified());
    E.Editor()->insert(QStringLiteral("x"));
    EXPECT_TRUE(E.IsModified());
    EXPECT_TRUE(E.Editor()->indentationsUseTabs());
    EXPECT_EQ(E.Editor()->tabWidth(), 2);
}

TEST(CodeEditor, ColoursOfTheThreeLanguages)
{
    TCodeEditor Xml(TCodeLanguage::Xml, 4), Sql(TCodeLanguage::Sql, 4), Pas(TCodeLanguage::Pascal, 2);
    EXPECT_EQ(Xml.StyleColor(QsciLexerHTML::Tag), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(Xml.StyleColor(QsciLexerHTML::Attribute), QColor(0x00, 0x80, 0x80));
    EXPECT_EQ(Xml.StyleColor(QsciLexerHTML::HTMLDoubleQuotedString), QColor(0xDD, 0x11, 0x44));
    EXPECT_EQ(Xml.StyleColor(QsciLexerHTML::HTMLComment), QColor(0x99, 0x99, 0x88));
    EXPECT_EQ(Sql.StyleColor(QsciLexerSQL::Keyword), QColor(0x00, 0x00, 0xFF));
    EXPECT_EQ(Sql.StyleColor(QsciLexerSQL::Number), QColor(0xFF, 0x00, 0x00));
    EXPECT_EQ(Sql.StyleColor(QsciLexerSQL::Comment), QColor(0x80, 0x80, 0x80));
    EXPECT_EQ(Pas.StyleColor(QsciLexerPascal::Keyword), QColor(0x00, 0x00, 0x80));
    EXPECT_EQ(Pas.StyleColor(QsciLexerPascal::SingleQuotedString), QColor(0x00, 0x66, 0xCC));
    EXPECT_EQ(Pas.StyleColor(QsciLexerPascal::Comment), QColor(0x00, 0x80, 0x00));
}

TEST(CodeEditor, FindWrapsAndCtrlSAsksToSave)
{
    TCodeEditor E(TCodeLanguage::Sql, 4);
    E.SetText(QStringLiteral("SELECT a\nFROM t\nWHERE a = 1"));
    E.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&E));
    EXPECT_TRUE(E.Find(QStringLiteral("where")));
    int Line = -1, Col = -1;
    E.Editor()->getCursorPosition(&Line, &Col);
    EXPECT_EQ(Line, 2);
    EXPECT_TRUE(E.Find(QStringLiteral("SELECT"))); // wraps to the top
    E.Editor()->getCursorPosition(&Line, &Col);
    EXPECT_EQ(Line, 0);
    EXPECT_FALSE(E.Find(QStringLiteral("nowhere")));

    QSignalSpy Save(&E, &TCodeEditor::SaveRequested);
    E.activateWindow();
    E.Editor()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(E.Editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Save.count(), 1);
}
