#pragma once
// While a script's handler runs on a worker thread (the import), the
// windows it opens through the script services must be opened on the GUI
// thread, with the worker waiting for the answer. TGuiThreadServices
// installs, for its own life, services that forward every call made off
// the GUI thread to it (blocking queued) and call the services in place
// otherwise. Create it on the GUI thread, and keep that thread's event
// loop running while workers may call (a modal window does).

#include "script/host/ScriptHost.h"

class TGuiThreadServices {
public:
    TGuiThreadServices();

private:
    TScopedScriptServices FScope;
};

// Runs Work on the GUI thread and waits for it (in place when already
// there, or when no application exists).
void RunOnGuiThread(const std::function<void()>& Work);
