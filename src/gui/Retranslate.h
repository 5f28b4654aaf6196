#pragma once
// Texts of windows made before the login has read the translations (the
// main window and its menus exist from the start): they keep their source
// text and take its translation again when the session starts.

#include <QString>

class QAction;
class QMenu;
class QWidget;

// A menu entry showing the translation of Source, retranslated by
// RetranslateTexts.
QAction *AddTranslatedAction(QMenu *Menu, const QString &Source);
// A tool tip likewise.
void SetTranslatedToolTip(QWidget *Widget, const QString &Source);
// Gives every entry and tool tip made by the two above under Root (its
// children and their menus) the translation of its source in the active
// language.
void RetranslateTexts(QWidget *Root);
