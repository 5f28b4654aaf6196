#pragma once
// Fills the data module's hooks for the windows every data grid reaches:
// the grid export ("SYS_EXPORT") and the advanced filter pop-up of the
// grid's filter button.

class TDataForm;

void InstallGridHooks(TDataForm* Data);
