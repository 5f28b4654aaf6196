#pragma once
// What the user sees of a script that runs long on the GUI thread (form,
// action and report scripts alike): after a couple of seconds a small
// window names the script and offers "Zastaviť", and the windows keep
// painting. While it shows, the other windows take no input (a script may
// be in the middle of changing them), but closing a window is heard:
// closing the window a script belongs to stops that script (a script that
// names no window, such as a report's handler, stops with any window
// closed), and the window closes once the script has ended; no window goes
// while a script runs. Quitting stops every script by itself
// (platform/Cancellation.h).
//
// Installed by the program's start-up; scripts on workers are stopped
// through the same runs but show nothing here.

class QWidget;

void InstallScriptWatch();
// The window while a script is shown, else null.
QWidget* ScriptWatchWindow();

class QDialog;

// A script's own modal windows (its message and input boxes, its dialogs,
// a template's dialog pages) are stop points of the script that shows
// them: call ScriptStopPoint before the window is made and after it is
// gone (a stop asked meanwhile, by the watch, a closing window or
// quitting, ends the script there), and run the window by ExecScriptModal.
// Outside scripts both are plain (the stop point does nothing).
void ScriptStopPoint();
// Runs Dialog modally for the script of this thread. A stop or quitting
// closes it (as cancelled). A window shown again within a moment of the
// script's last one is a script that keeps the person busy: a message box
// then offers "Zastaviť skript", any other window brings the watch with
// its stop button, within reach over the dialog. A run already stopped
// shows nothing and answers QDialog::Rejected.
int ExecScriptModal(QDialog& Dialog);
