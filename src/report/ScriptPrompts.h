#pragma once
// What a template's script asks of the person while its report is prepared
// (ShowMessage, MessageDlg, InputBox, InputQuery). The engine owns no
// window, so the program's start-up installs the windows
// (InstallReportActions); until then, and in tools that never install
// them, a message goes to the log, a question is answered as cancelled and
// an input keeps what it was given.

#include <QList>
#include <QString>

namespace borvik::report {

struct ScriptPrompts {
    void (*message)(const QString& text) = nullptr;
    // type: the format's mtWarning..mtCustom; buttons: its mbYes..mbIgnore
    // (none: OK alone). Answers the format's modal result (mrOk, mrYes...).
    int (*question)(const QString& text, int type, const QList<int>& buttons) = nullptr;
    // True for OK, with the edited text in value.
    bool (*input)(const QString& caption, const QString& prompt, QString& value) = nullptr;
};

void setScriptPrompts(const ScriptPrompts& prompts);
ScriptPrompts scriptPrompts();

} // namespace borvik::report
