#pragma once
// Gathers the texts the windows show and judges each by one rule: is it
// Slovak? Used with the demo's translations on the test server.
//
// The rule. A text is Slovak when
//   1. the lookup gave it as a translation (a row of the table, or the
//      client's own Slovak of its login texts), or
//   2. the lookup was asked for it and the table knows it as a source text
//      (it has translations of it: a Slovak source text), or
//   3. what is left of it without its data parts (record values, user,
//      company and database names, month and day names of dates, the
//      program's name, key names of shortcuts, also in parentheses after a
//      caption, and measures with their units) has no letter, or is Slovak
//      by 1 or 2.
// A text of 1 or 2 may carry %1, %2... filled in, and punctuation around a
// text (a colon after a label, the quote that marks a field of the record
// languages) does not count. Anything else is either left-over English or a
// text that never passed through the lookup.

#include "api/CrmApi.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <functional>

class TShownTexts {
public:
    // `Sources`: every source text of the table's rows of languages other
    // than 1.
    explicit TShownTexts(const QStringList& Sources)
    {
        for (const QString& S : Sources)
            FSources.insert(S.toLower());
    }

    // To be installed as the server object's lookup observer.
    void Lookup(const QString& Text, const QString& Shown, bool Answered)
    {
        if (Answered)
            note(FAnswered, FAnsweredPatterns, Shown);
        else if (FSources.contains(Text.toLower()))
            note(FKnown, FKnownPatterns, Text);
        else
            FAskedOnly.insert(Text.toLower());
    }

    // A text Qt's own Slovak catalogue gave (standard buttons, a tab's close
    // button): Slovak as the lookup's answers are.
    void AddQtSlovak(const QString& Text)
    {
        note(FAnswered, FAnsweredPatterns, Text);
        note(FAnswered, FAnsweredPatterns, QString(Text).remove(QRegularExpression(QStringLiteral("&(?=[^&])"))));
    }

    // Texts of data, taken out of every text before it is judged.
    void AddData(const QString& Text)
    {
        if (Text.trimmed().size() > 2)
            FData.append(Text.trimmed());
    }

    // One shown text and where it was seen.
    void Add(const QString& Raw, const QString& Where)
    {
        QString Text = Raw;
        if (Qt::mightBeRichText(Text)) {
            QTextDocument Doc;
            Doc.setHtml(Text);
            Text = Doc.toPlainText();
        }
        // Mnemonics and shortcut columns of menu entries are no language.
        Text.replace(QRegularExpression(QStringLiteral("&(?=[^&])")), QString());
        Text = Text.trimmed();
        if (Text.isEmpty() || FSeen.contains(Text))
            return;
        FSeen.insert(Text, Where);
    }

    // Every visible text of a window and of its children.
    void AddWindow(QWidget* Window, const QString& Where)
    {
        if (!Window || qobject_cast<QFileDialog*>(Window))
            return;
        const QString Place = Where + QStringLiteral(" / ") + Window->metaObject()->className();
        if (Window->isWindow())
            Add(Window->windowTitle(), Place + QStringLiteral(" title"));
        QList<QWidget*> Widgets = Window->findChildren<QWidget*>();
        Widgets.prepend(Window);
        for (QWidget* W : Widgets) {
            if (!W->isVisibleTo(Window) && W != Window)
                continue;
            // Qt's own file dialog speaks Qt's Slovak catalogue.
            if (qobject_cast<QFileDialog*>(W) || qobject_cast<QFileDialog*>(W->window()))
                continue;
            if (ExtraTexts)
                for (const QString& T : ExtraTexts(W))
                    Add(T, Place);
            Add(W->toolTip(), Place + QStringLiteral(" tool tip"));
            if (auto* L = qobject_cast<QLabel*>(W))
                Add(L->text(), Place + QStringLiteral(" label"));
            else if (auto* B = qobject_cast<QAbstractButton*>(W)) {
                Add(B->text(), Place + QStringLiteral(" button"));
                if (auto* T = qobject_cast<QToolButton*>(W); T && T->menu())
                    AddMenu(T->menu(), Place);
            } else if (auto* G = qobject_cast<QGroupBox*>(W))
                Add(G->title(), Place + QStringLiteral(" group"));
            else if (auto* E = qobject_cast<QLineEdit*>(W))
                Add(E->placeholderText(), Place + QStringLiteral(" placeholder"));
            else if (auto* T = qobject_cast<QTabBar*>(W)) {
                for (int i = 0; i < T->count(); ++i) {
                    Add(T->tabText(i), Place + QStringLiteral(" tab"));
                    Add(T->tabToolTip(i), Place + QStringLiteral(" tab tool tip"));
                }
            } else if (auto* M = qobject_cast<QMenuBar*>(W)) {
                for (QAction* A : M->actions())
                    AddAction(A, Place);
            } else if (auto* V = qobject_cast<QAbstractItemView*>(W); V && V->model()) {
                if (auto* H = qobject_cast<QHeaderView*>(W)) {
                    for (int i = 0; i < H->count(); ++i)
                        if (!H->isSectionHidden(i))
                            Add(H->model()->headerData(i, H->orientation()).toString(), Place + QStringLiteral(" header"));
                }
            }
            for (QAction* A : W->actions())
                if (W->contextMenuPolicy() == Qt::ActionsContextMenu)
                    AddAction(A, Place);
        }
    }

    void AddMenu(QMenu* Menu, const QString& Where)
    {
        if (!Menu)
            return;
        Add(Menu->title(), Where + QStringLiteral(" menu"));
        for (QAction* A : Menu->actions())
            AddAction(A, Where);
    }

    void AddAction(QAction* A, const QString& Where)
    {
        if (!A->isVisible() || A->isSeparator())
            return;
        Add(A->text(), Where + QStringLiteral(" menu entry"));
        if (A->toolTip() != A->text() && A->toolTip() != QString(A->text()).remove(QLatin1Char('&')))
            Add(A->toolTip(), Where + QStringLiteral(" menu tool tip"));
        if (A->menu())
            AddMenu(A->menu(), Where);
    }

    // Every message box's texts and buttons.
    void AddMessageBox(QMessageBox* Box, const QString& Where)
    {
        Add(Box->text(), Where + QStringLiteral(" message"));
        Add(Box->informativeText(), Where + QStringLiteral(" message"));
        for (QAbstractButton* B : Box->buttons())
            Add(B->text(), Where + QStringLiteral(" message button"));
        Add(Box->windowTitle(), Where + QStringLiteral(" message title"));
    }

    // Texts of controls the gatherer does not know (drawn controls).
    std::function<QStringList(QWidget*)> ExtraTexts;

    // Each text that is not Slovak by the rule, with where it was seen.
    QStringList Failures() const
    {
        QStringList Result;
        for (auto It = FSeen.begin(); It != FSeen.end(); ++It)
            if (!Slovak(It.key()))
                Result << QStringLiteral("\"%1\" (%2%3)")
                              .arg(It.key(), It.value(),
                                   FAskedOnly.contains(It.key().toLower())
                                       ? QStringLiteral("; passed through the lookup, no row knows it")
                                       : QString());
        return Result;
    }

    int Count() const { return int(FSeen.size()); }

private:
    // The text without the punctuation and blanks at its ends.
    static QString core(const QString& Text)
    {
        qsizetype From = 0, To = Text.size();
        while (From < To && !Text[From].isLetterOrNumber() && Text[From] != QLatin1Char('%'))
            ++From;
        while (To > From && !Text[To - 1].isLetterOrNumber())
            --To;
        return Text.mid(From, To - From);
    }

    static void note(QSet<QString>& Plain, QList<QRegularExpression>& Patterns, const QString& Text)
    {
        Plain.insert(Text.toLower());
        Plain.insert(core(Text).toLower());
        static const QRegularExpression Arg(QStringLiteral("%\\d"));
        if (!Text.contains(Arg))
            return;
        QStringList Parts;
        for (const QString& Part : Text.split(Arg))
            Parts << QRegularExpression::escape(Part);
        Patterns.append(QRegularExpression(QRegularExpression::anchoredPattern(Parts.join(QStringLiteral(".*"))),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption));
    }

    static bool fits(const QString& Text, const QSet<QString>& Plain, const QList<QRegularExpression>& Patterns)
    {
        if (Plain.contains(Text.toLower()) || Plain.contains(core(Text).toLower()))
            return true;
        for (const QRegularExpression& P : Patterns)
            if (P.match(Text).hasMatch())
                return true;
        return false;
    }

    bool Slovak(const QString& Shown) const
    {
        if (fits(Shown, FAnswered, FAnsweredPatterns) || fits(Shown, FKnown, FKnownPatterns))
            return true;
        // Longer data first, so that a name inside another one goes whole.
        QStringList Data = FData;
        Data << QStringLiteral("CRM Borvik") << QStringLiteral("BORVIK CRM");
        std::sort(Data.begin(), Data.end(), [](const QString& A, const QString& B) { return A.size() > B.size(); });
        static const QRegularExpression Key(QStringLiteral(
            "^((Ctrl|Shift|Alt|Meta)\\+)*(F\\d{1,2}|[A-Z0-9]|Del|Ins|Esc|Enter|Space|Tab)$"));
        QString Rest = Shown;
        static const QRegularExpression Url(QStringLiteral("\\b(https?|ftp)://\\S+"));
        Rest.replace(Url, QStringLiteral(" "));
        static const QRegularExpression KeyAfter(QStringLiteral(
            "\\(((Ctrl|Shift|Alt|Meta)\\+)*(F\\d{1,2}|[A-Z0-9]|Del|Ins|Esc|Enter|Space|Tab)\\)\\s*$"));
        Rest.replace(KeyAfter, QStringLiteral(" "));
        static const QRegularExpression Measure(QStringLiteral("\\b\\d+([.,]\\d+)?\\s*(mm|cm|pt|px)\\b"));
        Rest.replace(Measure, QStringLiteral(" "));
        // A colour's code, as colour editors show it, is no language.
        static const QRegularExpression Colour(QStringLiteral("#[0-9A-Fa-f]{6}\\b"));
        Rest.replace(Colour, QStringLiteral(" "));
        for (const QString& D : std::as_const(Data))
            Rest.replace(QRegularExpression(QStringLiteral("(?<!\\w)") + QRegularExpression::escape(D) + QStringLiteral("(?!\\w)"),
                                            QRegularExpression::CaseInsensitiveOption |
                                                QRegularExpression::UseUnicodePropertiesOption),
                         QStringLiteral(" "));
        static const QRegularExpression Number(QStringLiteral("\\d+"));
        if (!Key.match(core(Rest.simplified())).hasMatch())
            Rest.replace(Number, QStringLiteral(" "));
        Rest = core(Rest.simplified());
        // Shortcuts and one-character glyphs are no language.
        if (Rest.size() <= 1 || Key.match(Rest).hasMatch())
            return true;
        bool Letters = false;
        for (const QChar C : std::as_const(Rest))
            Letters = Letters || C.isLetter();
        if (!Letters)
            return true;
        return Rest != Shown && (fits(Rest, FAnswered, FAnsweredPatterns) || fits(Rest, FKnown, FKnownPatterns));
    }

    QSet<QString> FSources;
    QSet<QString> FAnswered, FKnown, FAskedOnly;
    QList<QRegularExpression> FAnsweredPatterns, FKnownPatterns;
    QStringList FData;
    QMap<QString, QString> FSeen; // text -> where first seen
};
