#pragma once
// The administration windows reachable from the customization button.

class QMenu;
class QWidget;

// Adds "User Management" (a window of Main) and "List Management" to the
// customization menu.
void AddCustomizationWindows(QMenu* Menu, QWidget* Main);
