#pragma once
// The script host: compiles the Pascal-dialect scripts of record forms and
// of stored actions ("sys_actions") and runs them with the objects `crm`
// and `form` and the client's function library.
//
//   TCompiler host;
//   host.LoadSystemAction("COMPANY.EXPORT");   // or host.Code = text
//   host.SetParentForm(window); host.FormID = id;
//   if (host.CompileCode()) host.RunCode();
//
// Every run (RunCode, CallScript, RunBooleanFunction) loads the compiled
// script into a fresh executor, so script globals never survive from one
// call to the next, and a named routine runs without the main block.
// Run-time errors end that run silently; the last one is kept in
// LastError() for the action editor and for diagnostics.
//
// Threads: hosts are created and called on the main thread. A script event
// handler (a native keeps a ScriptCallback, taken when the script assigns
// the event, as TXLSImportDialog.OnAction) may be entered from a worker
// while the script waits in a later native call (Execute); the executor
// serialises script code, and the natives of this library are safe there
// except the ones that open windows (those go through TScriptServices,
// whose implementations decide how to reach the GUI thread).

#include "platform/ScopedHooks.h"
#include "script/Executor.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class TCrm;
class TCrmForm;
class TCrmGrid;

// What a record form offers to scripts (the `form` object). The record
// form window implements it; `TCrmForm` finds it on its parent window by
// dynamic_cast, so any other window reads as "no record form".
class ICrmScriptForm {
public:
    virtual QString ScriptGetValue(const QString& Name) = 0;
    virtual void ScriptSetValue(const QString& Name, const QString& NewValue) = 0;
    virtual QString ScriptGetDataValue(const QString& Name) = 0;
    virtual void ScriptSetDataValue(const QString& Name, const QString& NewDataValue) = 0;
    // Runs a procedure of the form's own script (the form's CallScript).
    virtual void ScriptCallScript(const QString& Name) = 0;
    virtual QString ScriptCaption() = 0;
    virtual void ScriptSetCaption(const QString& Caption) = 0;
    virtual QString ScriptID() = 0; // the current record ID
    virtual QString ScriptParentID() = 0;
    virtual void ScriptSetParentID(const QString& ParentID) = 0;
    virtual QString ScriptParentType() = 0;

protected:
    ~ICrmScriptForm() = default;
};

// What the grid of a grid action offers to scripts (through `crm`). The
// data grid is adapted by TCompiler::SetGrid; other implementations must
// outlive the runs of the host they are given to.
class ICrmScriptGrid {
public:
    virtual ~ICrmScriptGrid() = default;
    virtual QString ScriptSelectedID() = 0;
    virtual QString ScriptSelectedIDs() = 0;     // IDs joined with "|"
    virtual QString ScriptSelectedIDsList() = 0; // "\"a\",\"b\"" for SQL IN lists
    virtual void ScriptRefresh() = 0;            // reopen the grid
    virtual QString ScriptDropData() = 0;
    virtual QString ScriptDragTargetID() = 0;
    virtual void ScriptFocusSearch() = 0;
};

enum class TScriptMessageKind {
    Information, // one OK button (ShowMessage, the host's own messages)
    Question,    // Yes, No and Cancel (MessageDlg)
};
enum class TScriptAnswer { Ok, Yes, No, Cancel };

// The windows and dialogs scripts reach. The shell and the form engine
// install their implementations at start-up (before the first script runs,
// on the main thread); tests install recorders. `Message` may be called on
// a worker thread (a script's import handler): an implementation must hand
// it to the GUI thread. A member left empty does
// nothing and answers empty / false / Cancel, except `Message`, whose
// default is a modal message box when a QApplication exists.
struct TScriptServices {
    std::function<TScriptAnswer(TScriptMessageKind Kind, const QString& Text)> Message;
    // Modal input box; true for OK with the edited text in Value.
    std::function<bool(const QString& Caption, const QString& Prompt, QString& Value)> InputQuery;
    // The (first) chosen file's full name; empty when cancelled.
    std::function<QString(const QString& Filter)> SelectFile;
    // Opens a record form: Setup, Show, then Open (OpenID non-empty) or a
    // new record. Answers the window (nullptr when none was opened).
    std::function<QWidget*(const QString& FormName, const QString& ParentID, const QString& ParentType,
                           const QString& OpenID)>
        OpenRecordForm;
    // A modal lookup over the grid type GridType; the chosen ID or empty.
    std::function<QString(QWidget* Owner, QWidget* RecordForm, const QString& GridType, const QString& Title,
                          bool ShowButtons, const QString& ParentID)>
        ShowLookup;
    // The list-selection dialog; Items are "title|description" lines.
    std::function<bool(QWidget* Owner, const QString& Title, const QString& Help, const QStringList& Items,
                       int& ResultIndex)>
        RunSelectDialog;
    std::function<void(const QString& ReportName, const QString& ID)> PreviewReport;
    std::function<void(const QString& ReportName, const QString& ID, const QString& ExportFormat,
                       const QString& FileName, bool ShowSaveDialog, bool OpenAfterExport)>
        ExportReport;
    std::function<void(const QString& ReportName, const QString& ID)> EditReport;
    // Folder synchronisation window (Upload: to the FTP server).
    std::function<void(const QString& LocalPath, bool Upload)> SyncFtpFolder;
    // Picks files and opens the upload window (Documents: documents, else
    // product images).
    std::function<void(bool Documents)> UploadFiles;
    std::function<void(const QString& MassMailID)> MassMailAddContactsByTags;
    // The desktop's handler for the URL or document.
    std::function<void(const QString& URL)> OpenURL;
};

// The installed services (empty until the program's start-up fills them).
TScriptServices& ScriptServices();
// Installs services for its own life and restores the previous ones
// afterwards (tests, start-up).
using TScopedScriptServices = TScopedHooks<TScriptServices, ScriptServices>;

// Shows a message through the installed services (or the default box).
TScriptAnswer ScriptMessage(TScriptMessageKind Kind, const QString& Text);
// How many messages ScriptMessage has shown in this run of the program: a
// caller tells by it whether a script it ran explained itself.
quint64 ScriptMessagesShown();
// The host's message box itself (call on the GUI thread): information with
// OK, anything else with Yes/No/Cancel. Without a widget application the
// safe answer (OK, or Cancel for a question).
TScriptAnswer ScriptMessageBox(TScriptMessageKind Kind, const QString& Text);

// The one test of a right before a write or an export (core/RecordRights.h):
// true when the user has RecordType + "." + Action; otherwise the refusal
// is shown through ScriptMessage and the answer is false.
bool RequireRecordRight(const QString& RecordType, const QString& Action);

// More registrations for the scripts' environment (the dialog classes of
// the form engine, test natives). Call before the first compile, on the
// main thread; later calls have no effect on the environment already built.
void AddScriptRegistration(std::function<void(borvik::script::Environment&)> Register);
// The environment every host compiles and runs against (built once).
std::shared_ptr<const borvik::script::Environment> ScriptEnvironment();

// How deep CallAction chains may nest before the innermost call fails
// with a run-time error (an action that calls itself ends there).
inline constexpr int MaxCallActionDepth = 16;

class TCompiler {
public:
    TCompiler();
    ~TCompiler();
    TCompiler(const TCompiler&) = delete;
    TCompiler& operator=(const TCompiler&) = delete;

    // The script text; empty means nothing will run.
    QString Code;
    // The name messages give the script (the action's or the form's);
    // LoadSystemAction sets it.
    QString ScriptName;

    // --- context of the runs (set before CompileCode) ---
    QString ParentID;
    QString ParentType;
    QString FormID; // the record the script works on
    ICrmScriptGrid* Grid = nullptr;
    // Grid := an adapter of the data grid (which may go away: the adapter
    // then reads as a grid without selection). Null clears Grid.
    void SetGrid(TCrmGrid* DataGrid);
    QWidget* ParentForm() const { return FParentForm; }
    // Also makes the window the parent form of `Form`.
    void SetParentForm(QWidget* Form);
    // The window whose closing stops the runs (default: the parent form),
    // for hosts that run a script without a parent form.
    void SetOwner(QWidget* Owner) { FOwner = Owner; }

    // The objects the scripts see as `crm` and `form`; owned by the host.
    TCrm* Crm() const { return FCrm.get(); }
    TCrmForm* Form() const { return FForm.get(); }

    // Code := the script of the stored action ActionName (the name goes
    // into the SQL through SafeString). A missing or empty script shows
    // "Funkcia nie je povolena", leaves Code empty and answers false.
    bool LoadSystemAction(const QString& ActionName);

    // Compiles Code. Empty code succeeds at once (nothing will run). A
    // failure shows "Wrong code!" and under it the compiler messages (the first
    // 25, then how many more) with line and column in the user's language,
    // and answers false.
    bool CompileCode();
    bool IsCompiled() const { return FUnit != nullptr; }
    // The compiler's messages of the last CompileCode.
    const std::vector<borvik::script::CompileMessage>& CompileMessages() const { return FMessages; }

    // Runs the main block; false when it did not run to its end.
    bool RunCode();
    // Runs the procedure FunctionName (any case). True when nothing is
    // compiled or the script does not load; false when there is no such
    // procedure; true when it ran (also when it ended on an error).
    bool CallScript(const QString& FunctionName);
    // Runs the Boolean function FunctionName. DefaultValue when nothing is
    // compiled, the script does not load, or there is no such function
    // (with MustExist: shows "Script error: Function X don't exists!" and
    // answers false). Otherwise true exactly when its result held True
    // when it ended, also when it ended on an error.
    bool RunBooleanFunction(const QString& FunctionName, bool MustExist, bool DefaultValue);

    // The error that ended the last run (empty message when it ended well).
    const borvik::script::RunError& LastError() const { return FLastError; }

private:
    // A loaded executor with `crm` and `form` filled, or null.
    std::unique_ptr<borvik::script::Executor> Prepare();
    // Keeps the run's error and tells the user of a stop or the memory
    // ceiling.
    void Finish(const borvik::script::RunResult& Result);

    QPointer<QWidget> FParentForm;
    QPointer<QWidget> FOwner;
    std::unique_ptr<ICrmScriptGrid> FGridAdapter;
    std::shared_ptr<TCrm> FCrm;
    std::shared_ptr<TCrmForm> FForm;
    std::shared_ptr<const borvik::script::Unit> FUnit;
    std::vector<borvik::script::CompileMessage> FMessages;
    borvik::script::RunError FLastError;
};

// The message for a run that a stop, the memory ceiling or a text past the
// script's limit ended (empty for any other end): Slovak through the
// translation lookup, naming the script and line. Shown by every host of
// scripts.
QString ScriptEndMessage(const borvik::script::RunError& Error);
// Shows it when the user should hear of it: not while quitting, and for a
// stop only from the run that was asked to stop (not from every run it
// had started).
void ReportScriptEnd(const borvik::script::RunError& Error);

// The script function CallAction: runs the stored action ActionName with
// FormID := ID, no grid and no parent form. Also used by the calendar, whose
// window is the Owner: closing it stops the action.
void CallAction(const QString& ActionName, const QString& ID, QWidget* Owner = nullptr);
