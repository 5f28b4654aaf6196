#include "shell/Startup.h"

#include "designers/Designers.h"
#include "exchange/Exchange.h"
#include "forms/DataForm.h"
#include "report/runner/ReportActions.h"
#include "script/host/ScriptDialogs.h"
#include "shell/GridHooks.h"

#include "api/CrmApi.h"
#include "script/StdClasses.h"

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
    // A report template's script writes only into the client's own data
    // and cache folders (the export cache included): a template received
    // from elsewhere must not write wherever the user may.
    QStringList Folders{ExportCacheFolder()};
    if (CrmApi)
        Folders << CrmApi->AppDataPath() << CrmApi->AppPath();
    borvik::script::setConfinedWrites({Folders, [](const QString& Path) {
                                           return TranslateText(QStringLiteral(
                                                                    "Skript šablóny zostavy nesmie zapisovať do súboru %1: "
                                                                    "zapisovať smie len do priečinkov údajov a vyrovnávacej pamäte programu."))
                                               .arg(Path);
                                       }});
}
