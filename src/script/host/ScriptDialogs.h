#pragma once
// The dialogs scripts open themselves (ShowMessage, MessageDlg, InputQuery,
// SelectFile) and the watch over long runs: installed by the program's
// start-up like every other script service.

#include <QStringList>

// Installs the message box, the input box, the file picker and the watch
// (ScriptWatch.h). Call once on the GUI thread.
void InstallScriptDialogs();

// The script services left empty (their member names): the program's
// start-up leaves none.
QStringList MissingScriptServices();

// A file filter as scripts write it ("Text file|*.txt|CSV file|*.csv") in
// the form of the file dialog ("Text file (*.txt);;CSV file (*.csv)").
QString FileDialogFilter(const QString& ScriptFilter);
