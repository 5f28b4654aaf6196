#pragma once
// The hooks the lower rooms call (script services, the data module's
// windows, the watch over long scripts), filled by the program's start-up
// in one place, so that tests run the same start-up as the program.

class TDataForm;

// Call once on the GUI thread, after the data module exists and before
// the first window that may run a script.
void InstallProgramHooks(TDataForm* Data);
