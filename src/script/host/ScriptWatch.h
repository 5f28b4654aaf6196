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
