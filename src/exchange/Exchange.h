#pragma once
// Installs the data-exchange features into the running program: the script
// class TXLSImportDialog (before the first script is compiled) and the
// script services that open the upload and folder-synchronisation windows.
// Call once on the GUI thread at start-up.

void InstallExchange();

// Only the script class (tests that run scripts).
void RegisterExchangeScriptClasses();
