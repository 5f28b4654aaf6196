#pragma once
// The windows a report template's script opens while its report is
// prepared (ShowMessage, MessageDlg, InputBox, InputQuery): captions and
// buttons in the user's language, over the window the user works in.

// Installs them into the engine (report/ScriptPrompts.h). Call once on the
// GUI thread; InstallReportActions does.
void InstallTemplatePrompts();
