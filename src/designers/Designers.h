#pragma once
// Installs the designers and dialogs of this folder into the running
// program: the script class TSelectDialog (before the first script is
// compiled), the script services that open the list-selection and
// mass-mail dialogs, and the data module's hooks for the tag and parameter
// buttons and the form and grid designers. Call once on the GUI thread,
// after the data module exists and before the first script runs.

#include <QString>

#include <functional>

class QMenu;
class QWidget;
class TDataForm;

void InstallDesigners(TDataForm* Data);

// Only the script class (tests that run scripts without a data module).
void RegisterDesignerScriptClasses();

// The main window's customization menu: "New Grid", "New Form", "Action
// Editor" and "Edit active grid" (the grid designer on the view ActiveGridID
// answers; the item is disabled while it answers an empty ID), each opening
// its designer for an administrator only; then "Show Forms" and "Show Grids",
// which hand ShowGrid the base type "sys_forms" or "sys_grids".
QMenu* NewCustomizationMenu(QWidget* Parent, std::function<QString()> ActiveGridID,
                            std::function<void(const QString& BaseType)> ShowGrid);
