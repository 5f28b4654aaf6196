#include "shell/Startup.h"

#include "designers/Designers.h"
#include "exchange/Exchange.h"
#include "forms/DataForm.h"
#include "report/runner/ReportActions.h"
#include "script/host/ScriptDialogs.h"
#include "shell/GridHooks.h"

void InstallProgramHooks(TDataForm* Data)
{
    // Reports run from grid rows, form buttons and scripts.
    InstallReportActions(Data);
    InstallGridHooks(Data);
    // Designers and dialogs: script classes before the first script.
    InstallDesigners(Data);
    // Spreadsheet import, uploads and folder synchronisation.
    InstallExchange();
    // The dialogs scripts open themselves, and the watch that lets the
    // user stop a script that runs long.
    InstallScriptDialogs();
}
