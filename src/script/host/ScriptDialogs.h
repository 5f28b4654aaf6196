#pragma once
// The dialogs scripts open themselves (InputQuery, SelectFile; ShowMessage
// and MessageDlg use the host's own box) and the watch over long runs:
// installed by the program's start-up like every other script service.

#include <QStringList>

// Installs the input box, the file picker, the desktop's URL handler and
// the watch (ScriptWatch.h). Call once on the GUI thread.
void InstallScriptDialogs();

// The script services left empty (their member names): the program's
// start-up leaves none.
QStringList MissingScriptServices();

// A file filter as scripts write it ("Text file|*.txt|CSV file|*.csv") in
// the form of the file dialog ("Text file (*.txt);;CSV file (*.csv)").
QString FileDialogFilter(const QString& ScriptFilter);
