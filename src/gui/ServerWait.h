#pragma once
// What the program shows while a window's handler waits for the server on
// the GUI thread (api/OffGuiThread.h, TServerWaitScope): a form's action, a
// script's query. The windows keep painting; the cursor turns busy at once,
// and a wait that lasts shows the waiting panel of the grids in the window
// the user works in. Meanwhile no window takes mouse input or a shortcut
// (the handler is in the middle of its work); what is typed reaches its
// widget once the wait has ended.
//
// Installed by the program's start-up; GUI thread only.

class QWidget;

void InstallServerWaitIndicator();
// The panel while it shows, else null.
QWidget *ServerWaitPanel();
// Window takes input while a wait holds back every other window's: the
// script watch, whose stop ends the wait.
void TakesInputWhileServerWaits(QWidget *Window);
