#pragma once

// The interface language beyond the server's own translations: Qt's own
// texts (standard buttons, dialogs) from Debian's qt6-translations-l10n, and
// month and day names, follow the active interface language, so that a
// dialog speaks one language. Dates written as text never use this locale
// (api/ApiRoutines.h); numbers follow the user's number settings
// (logic/CrmMain.h), which applying a language sets: the desktop's where its
// environment names them, else this locale's.

#include <QLocale>
#include <QString>

class QApplication;

// The locale of an interface language ID (the login's list position + 1:
// 1 Slovak, 2 Czech, 3 German, 4 Hungarian, 5 English); Slovak for any other.
QLocale InterfaceLocale(int activeLanguageID);

// Makes the language's locale the default of new widgets (month and day
// names of calendars), sets the user's number settings and installs Qt's
// translations for it in place of the previous ones. Answers whether Qt's
// translation file was found (English needs none). GUI thread only.
bool ApplyInterfaceLanguage(int activeLanguageID);

// Message boxes are made wide enough for the window manager to show their
// whole title beside its icon and buttons; Qt sizes them for their text and
// leaves a title like "CRM Borvik" cut to "C…k".
void InstallMessageBoxTitleFit(QApplication& app);
// The least width of a message box with that title.
int MessageBoxTitleWidth(const QString& title);

// The file dialogs show sizes and dates in the interface language, not in
// the desktop's (which may name none).
void InstallFileDialogLanguage(QApplication& app);

// The C library's numbers kept in "C" (platform/CNumbers.h), the
// application's identity, the fit above and the file dialogs' language. Only the application name is
// set, never a display name: Qt appends a set display name to every window
// caption (" — CRM Borvik"), and captions are exactly what the program gives.
void SetupApplication(QApplication& app);
