// The program: process-wide objects first, then the windows, then the
// message loop; everything is torn down in the reverse order afterwards.
//
// Every step is an explicit call from here (no static initialisers), so the
// order of start-up and shut-down is the order written below.

#include "api/CrmApi.h"
#include "api/RequestRunner.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "shell/FormMain.h"
#include "shell/InterfaceLanguage.h"
#include "shell/LoginForm.h"
#include "shell/MyCrmCore.h"
#include "shell/Quit.h"
#include "shell/Startup.h"

#include "platform/Cancellation.h"

#include <QApplication>
#include <QPointer>

#include <memory>

int main(int argc, char** argv)
{
    // The platform's application object comes first: fonts, cursors and
    // widgets need it, and none of the objects below shows anything yet.
    QApplication app(argc, argv);
    SetupApplication(app);

    // ---- Unit start-up, in link order ------------------------------------
    // API unit: the server object (client version, language 1, stale rights
    // list, user agent).
    auto api = std::make_unique<TCrmApi>();
    ScopedCrmApi installedApi(api.get());
    // Qt's own texts speak the active interface language from the start;
    // the login switches them to the language chosen there.
    ApplyInterfaceLanguage(api->ActiveLanguageID());

    // Core unit: record-type list and grid registry. Date text is written
    // with explicit constants; the process locale is never changed.
    InstallCoreGlobals();

    // Tag-editor unit: the hand cursor is Qt::PointingHandCursor; nothing to
    // register.

    // Spreadsheet import unit: default date and time cell formats of the
    // export pack ("%sysdate%", "%systime%") are installed here once the
    // import unit exists.

    // Main-window unit: the shell's core object, through which bound controls
    // open the record picker and linked records.
    auto shellCore = std::make_unique<TMyCrmCore>();
    CrmCore = shellCore.get();

    // ---- The program block -----------------------------------------------
    // The main window owns the application's life: closing it ends the loop.
    app.setQuitOnLastWindowClosed(false);
    // The session ending (or Ctrl+C) quits like closing the main window.
    InstallQuitSignals(&app);

    QPointer<TDataForm> dataForm = new TDataForm();
    DataForm = dataForm;
    // Every hook the lower rooms call: reports, grids, designers, data
    // exchange, the scripts' own dialogs and the watch over long scripts.
    InstallProgramHooks(dataForm);

    // Closing the main window ends the message loop, whatever other windows
    // are still open; before the login it is closed by the login window's
    // cancel (or, before it exists, the login window's close quits itself).
    // A close the window refused leaves it visible and changes nothing.
    // Quitting stops every transfer, read and export at once, so no window
    // waits on the network when it goes.
    //
    // The main window stays hidden until the login succeeds: it is built
    // once the login window has painted, so the user sees that one first.
    QPointer<TFormMain> formMain;
    auto buildMain = [&formMain]() -> TFormMain* {
        formMain = new TFormMain();
        FormMain = formMain;
        QuitWhenClosed(formMain);
        return formMain;
    };

    // Deletes itself when closed.
    QPointer<TLoginForm> loginForm = new TLoginForm(buildMain);
    loginForm->show();

    const int rc = app.exec();

    // ---- Shut-down, in reverse order ---------------------------------------
    // However the loop ended, long work stops now. The windows' requests
    // still waiting for the server are cut (writes too) and their workers
    // have ended: quitting waits on no answer. Windows next: each stops
    // and joins its own workers (icon loaders, grid queries, the update
    // download) when it is destroyed; the windows that stand alone (uploads,
    // folder synchronisation) stopped theirs when the loop ended.
    borvik::RequestShutdown();
    TRequestRunner::StopAll();
    delete loginForm.data();
    delete formMain.data();
    FormMain = nullptr;
    delete dataForm.data();
    DataForm = nullptr;

    // Main-window unit: the core object goes, the pointer cleared first.
    CrmCore = nullptr;
    shellCore.reset();
    ReleaseCoreGlobals();
    // API unit: the server object goes last (ScopedCrmApi, then `api`).
    return rc;
}
