#pragma once
// The few places where the report designer asks the person something
// beyond its own window: a choice from a list, a colour, a font, a
// message. The defaults are Qt's dialogs; tests install their own for a
// scope.

#include "platform/ScopedHooks.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

struct TReportDesignerUi {
    // One of Items (or, when Editable, any text); nullopt when cancelled.
    std::function<std::optional<QString>(QWidget* Parent, const QString& Title, const QString& Label,
                                         const QStringList& Items, bool Editable)>
        ChooseItem;
    // An invalid colour when cancelled.
    std::function<QColor(QWidget* Parent, const QColor& Current)> ChooseColor;
    std::function<std::optional<QFont>(QWidget* Parent, const QFont& Current)> ChooseFont;
    std::function<void(QWidget* Parent, const QString& Text)> ShowMessage;
    // The template file changed since it was read: what a save does.
    enum class FileChangedAnswer { Overwrite, Reload, Cancel };
    std::function<FileChangedAnswer(QWidget* Parent, const QString& FileName)> AskFileChanged;
};

// A family name as templates store it: without the foundry the font
// database adds to families found in several ("Nimbus Sans [urw]").
QString PlainFontFamily(const QString& Family);
// The families the font dialog offers: those templates name most, the
// installed ones and Current, plain and sorted.
QStringList ReportFontFamilies(const QString& Current);

// A template font value ("Name|pixels|style") through the font hook: the
// new value, or nullopt when cancelled or nothing changed.
std::optional<QString> ChooseFontValue(QWidget* Parent, const QString& Value);

// Numbers in the designer's own fields (the property list, the grid step):
// the user's decimal separator, no group separator, and for positions and
// sizes one number of decimals per unit. Trimmed: trailing zeros dropped.
int DesignDecimals(bool Millimetres);
QString DesignNumberText(double Value, int Decimals, bool Trimmed = false);

// The installed hooks (the defaults until a scope replaces them).
TReportDesignerUi& ReportDesignerUi();

using TScopedReportDesignerUi = TScopedHooks<TReportDesignerUi, ReportDesignerUi>;
