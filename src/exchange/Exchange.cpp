/*
 * Wires the exchange features into the program: registers the XLS import script class once, points
 * the script services' upload and folder-sync entries at their windows, then cleans up beside the
 * running program.
 */
#include "exchange/Exchange.h"

#include "exchange/UpdateInstaller.h"
#include "exchange/UploadDirectoryDialog.h"
#include "exchange/UploadPicture.h"
#include "exchange/XLSImportScript.h"
#include "script/host/ScriptHost.h"

#include <QCoreApplication>

void RegisterExchangeScriptClasses()
{
    // A repeated call returns here, so the class is added to the script registrations only once.
    static bool Registered = false;
    if (Registered)
        return;
    Registered = true;
    AddScriptRegistration(RegisterXLSImportScriptClass);
}

void InstallExchange()
{
    RegisterExchangeScriptClasses();
    TScriptServices& Services = ScriptServices();
    Services.UploadFiles = ShowUploadFiles;
    Services.SyncFtpFolder = ShowFolderSync;
    // What an earlier update left beside the program.
    CleanupOldProgram(QCoreApplication::applicationFilePath());
}
