#include "shell/Startup.h"

#include "designers/Designers.h"
#include "exchange/Exchange.h"
#include "forms/DataForm.h"
#include "report/runner/ReportActions.h"
#include "script/host/ScriptDialogs.h"
#include "shell/GridHooks.h"

#include "api/CrmApi.h"
#include "script/StdClasses.h"

#include <QDir>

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
    // A report template's script writes only into a folder of its own, the
    // export cache: a template received from elsewhere must not write where
    // the program later trusts what it finds (other templates, the folder
    // the web synchronisation uploads, the settings), nor wherever the user
    // may.
    const QString Own = ExportCacheFolder();
    borvik::script::setConfinedWrites({Own.isEmpty() ? QStringList() : QStringList{Own}, [Own](const QString& Path) {
                                           return TranslateText(QStringLiteral(
                                                                    "Skript šablóny zostavy nesmie zapisovať do súboru %1: "
                                                                    "zapisovať smie len do svojho priečinka %2."))
                                               .arg(Path, QDir::toNativeSeparators(Own));
                                       }});
}
