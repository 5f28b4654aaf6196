#pragma once
// The list-selection dialog driven from a test.

#include "designers/SelectDialog.h"
#include "support/WhenShown.h"

#include <QTreeWidget>

// Picks a row of the list-selection dialog and presses OK.
inline void Choose(TSelectDialog& D, int Row)
{
    D.ListTree()->setCurrentItem(D.ListTree()->topLevelItem(Row));
    D.OkButtonClick();
}
