#pragma once
// Ending the program. Quitting first tells every transfer, workbook read
// and export to stop (platform/Cancellation.h), so the windows that wait
// for their workers when the message loop ends wait a fraction of a second
// at most, and what the workers were writing is removed, never left half
// written.

#include <functional>

class QObject;
class QWidget;

// Stops all long work and ends the message loop (and any window's loop
// running in it), whatever windows are still open.
void QuitApplication();

// SIGTERM, SIGINT and SIGHUP (the desktop session ending, Ctrl+C in a
// terminal) quit the same way, on the GUI thread. Whatever the GUI thread
// is doing, the process ends a few seconds after the signal (a watchdog
// thread ends it when the orderly quit has not). Owner keeps the
// listener; call once, after the application object exists.
void InstallQuitSignals(QObject* Owner);

// Closing Main ends the program (Quit, QuitApplication when not given),
// whatever other windows are still open; a close Main refused changes
// nothing. Decided once Main's close has run its course: a close that
// asks questions first (unsaved changes in other windows) runs modal
// loops, and the program ends only when Main is hidden in the end.
void QuitWhenClosed(QWidget* Main, std::function<void()> Quit = {});
