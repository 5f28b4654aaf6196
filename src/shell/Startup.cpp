#include "shell/Startup.h"

#include "designers/Designers.h"
#include "exchange/Exchange.h"
#include "forms/DataForm.h"
#include "report/runner/ReportActions.h"
#include "script/host/ScriptDialogs.h"
#include "shell/GridHooks.h"

#include "api/CrmApi.h"
#include "gui/ServerWait.h"
#include "gui/WindowBusy.h"
#include "platform/Modules.h"
#include "script/StdClasses.h"
#include "script/Supervision.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>

namespace {

// What closing a window stops: the scripts it runs (its own and its
// widgets'); a window whose handler runs a script that names no window (a
// report's) stops that one. Null: every script of the GUI thread (the
// program ends).
void StopScriptsOfWindow(QWidget* Window)
{
    using namespace borvik::script;
    ScriptRun* Innermost = currentScriptRun();
    if (!Window) {
        if (Innermost)
            Innermost->outermost()->requestStop();
        return;
    }
    bool Any = stopScriptsOwnedBy(Window);
    for (QWidget* Inside : Window->findChildren<QWidget*>())
        Any = stopScriptsOwnedBy(Inside) || Any;
    if (Any)
        return;
    for (ScriptRun* Run = Innermost; Run; Run = Run->outer())
        if (!Run->owner()) {
            Run->requestStop();
            return;
        }
}

} // namespace

void InstallProgramHooks(TDataForm* Data)
{
    // The code behind PDF writing, the server's HTTP and the spreadsheets
    // comes from the program's own modules beside it, loaded at first use.
    borvik::InstallModuleLoader(QCoreApplication::applicationDirPath(), &TranslateText);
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
    // No window goes while a handler of its own runs: closing it stops its
    // scripts and closes it once they have let go.
    InstallWindowCloseGuard(&StopScriptsOfWindow);
    // A handler's own queries (a form's action, a script) keep the windows
    // painting and show that the program waits for the server.
    InstallServerWaitIndicator();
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
