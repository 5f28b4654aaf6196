#include "script/host/ScriptHost.h"
#include "api/CrmApi.h"
#include "api/OffGuiThread.h"

#include "script/host/GuiThread.h"

#include "platform/Cancellation.h"
#include "script/Supervision.h"

#include "api/ApiRoutines.h"
#include "core/CrmGrid.h"
#include "core/RecordRights.h"
#include "gui/WindowBusy.h"
#include "logic/CrmMain.h"
#include "script/host/ScriptControls.h"
#include "script/host/ScriptLibrary.h"
#include "script/host/ScriptObjects.h"
#include "script/host/ScriptWatch.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>

#include <atomic>

using namespace borvik::script;

namespace {

std::vector<std::function<void(Environment&)>>& Registrations()
{
    static std::vector<std::function<void(Environment&)>> List;
    return List;
}

std::shared_ptr<const Environment> BuildEnvironment()
{
    std::shared_ptr<Environment> Env = Environment::standard();
    Env->addDeclarations(QStringLiteral("type TNotifyEvent = procedure(Sender: TObject) of object;"));
    RegisterControlScriptClasses(*Env);
    RegisterDataSetScriptClass(*Env);
    RegisterFormScriptClasses(*Env);
    RegisterCrmScriptClass(*Env);
    RegisterScriptFunctions(*Env);
    Env->addVariable(QStringLiteral("crm"), QStringLiteral("TCrm"));
    Env->addVariable(QStringLiteral("form"), QStringLiteral("TCrmForm"));
    for (const auto& Register : Registrations())
        Register(*Env);
    for (const QString& Error : Env->errors())
        qWarning("script environment: %s", qPrintable(Error));
    return Env;
}

// The default message box: modal on the GUI thread of a widget
// application; elsewhere the text goes to the log and the answer is the
// safe one (OK, or Cancel for a question).
TScriptAnswer DefaultMessage(TScriptMessageKind Kind, const QString& Text)
{
    auto* App = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!App || QThread::currentThread() != App->thread()) {
        qWarning("script message: %s", qPrintable(Text));
        return Kind == TScriptMessageKind::Question ? TScriptAnswer::Cancel : TScriptAnswer::Ok;
    }
    return ScriptMessageBox(Kind, Text);
}


// The data grid as scripts see it. A script on a worker (an import's row
// handler) reaches the grid on the GUI thread and waits for it.
class TGridAdapter final : public ICrmScriptGrid {
public:
    explicit TGridAdapter(TCrmGrid* Grid) : FGrid(Grid) {}
    QString ScriptSelectedID() override
    {
        return OnGuiThread([this] { return FGrid ? FGrid->SelectedID() : QString(); });
    }
    QString ScriptSelectedIDs() override
    {
        return OnGuiThread([this] { return FGrid ? FGrid->SelectedIDs() : QString(); });
    }
    QString ScriptSelectedIDsList() override
    {
        return OnGuiThread([this] { return FGrid ? FGrid->GetSelectedIDsList() : QString(); });
    }
    void ScriptRefresh() override
    {
        OnGuiThread([this] {
            if (FGrid)
                FGrid->Open();
        });
    }
    QString ScriptDropData() override
    {
        return OnGuiThread([this] { return FGrid ? FGrid->DropData() : QString(); });
    }
    QString ScriptDragTargetID() override
    {
        return OnGuiThread([this] { return FGrid ? FGrid->DragTargetID : QString(); });
    }
    void ScriptFocusSearch() override
    {
        OnGuiThread([this] {
            if (FGrid)
                FGrid->FocusSearch();
        });
    }

private:
    QPointer<TCrmGrid> FGrid;
};

// How many CallAction runs are nested on this thread.
thread_local int CallActionDepth = 0;

} // namespace

// ---- Services ------------------------------------------------------------

TScriptServices& ScriptServices()
{
    static TScriptServices Services;
    return Services;
}

TScriptAnswer ScriptMessageBox(TScriptMessageKind Kind, const QString& Text)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return Kind == TScriptMessageKind::Question ? TScriptAnswer::Cancel : TScriptAnswer::Ok;
    const QString Title = QApplication::applicationDisplayName();
    // Over the window the user works in (a dialog, a record form), not in
    // the middle of the screen. The box is held by a guard: a window that
    // goes while the box is open takes the box with it.
    QWidget* Over = QApplication::activeModalWidget();
    if (!Over)
        Over = QApplication::activeWindow();
    // Never over the watch: it goes when the script ends.
    if (Over && Over == ScriptWatchWindow())
        Over = nullptr;
    const bool Question = Kind != TScriptMessageKind::Information;
    const QPointer<QMessageBox> Box =
        new QMessageBox(Question ? QMessageBox::Warning : QMessageBox::Information, Title, Text,
                        Question ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel : QMessageBox::Ok, Over);
    const int Answer = ExecScriptModal(*Box);
    delete Box.data();
    if (!Question)
        return TScriptAnswer::Ok;
    switch (Answer) {
    case QMessageBox::Yes: return TScriptAnswer::Yes;
    case QMessageBox::No: return TScriptAnswer::No;
    default: return TScriptAnswer::Cancel;
    }
}

namespace {
std::atomic<quint64> MessagesShown{0};
}

quint64 ScriptMessagesShown()
{
    return MessagesShown.load();
}

TScriptAnswer ScriptMessage(TScriptMessageKind Kind, const QString& Text)
{
    MessagesShown.fetch_add(1);
    const auto& Message = ScriptServices().Message;
    return Message ? Message(Kind, Text) : DefaultMessage(Kind, Text);
}

bool RequireRecordRight(const QString& RecordType, const QString& Action)
{
    if (HasRecordRight(RecordType, Action))
        return true;
    ScriptMessage(TScriptMessageKind::Information, RecordRightRefusal(Action));
    return false;
}

void AddScriptRegistration(std::function<void(Environment&)> Register)
{
    Registrations().push_back(std::move(Register));
}

std::shared_ptr<const Environment> ScriptEnvironment()
{
    static const std::shared_ptr<const Environment> Env = BuildEnvironment();
    return Env;
}

// ---- TCompiler -----------------------------------------------------------

TCompiler::TCompiler() : FCrm(std::make_shared<TCrm>()), FForm(std::make_shared<TCrmForm>()) {}

TCompiler::~TCompiler() = default;

void TCompiler::SetParentForm(QWidget* Form)
{
    FParentForm = Form;
    FForm->SetParentForm(Form);
}

void TCompiler::SetGrid(TCrmGrid* DataGrid)
{
    FGridAdapter = DataGrid ? std::make_unique<TGridAdapter>(DataGrid) : nullptr;
    Grid = FGridAdapter.get();
}

bool TCompiler::LoadSystemAction(const QString& ActionName)
{
    Code.clear();
    const QString Script =
        SQL(QStringLiteral("SELECT script FROM sys_actions WHERE name =\"") + SafeString(ActionName) + u'"');
    if (Script.isEmpty()) {
        ScriptMessage(TScriptMessageKind::Information, TranslateText(QStringLiteral("Funkcia nie je povolena")));
        return false;
    }
    Code = Script;
    ScriptName = ActionName;
    return true;
}

bool TCompiler::CompileCode()
{
    FUnit.reset();
    FMessages.clear();
    if (Code.isEmpty())
        return true;
    CompileResult Result = compile(Code, ScriptEnvironment(), ScriptName);
    FMessages = std::move(Result.messages);
    if (Result.ok()) {
        FUnit = std::move(Result.unit);
        return true;
    }
    // One message: what is wrong and where, each compiler message on a line
    // of its own in the user's language.
    // A message box does not scroll: the rest is counted.
    constexpr size_t MaxListed = 25;
    QString Text = TranslateText(QStringLiteral("Wrong code!"));
    for (size_t i = 0; i < FMessages.size() && i < MaxListed; ++i)
        Text += u'\n' + TranslateText(QStringLiteral("Riadok %1, stĺpec %2: %3"))
                            .arg(QString::number(FMessages[i].line), QString::number(FMessages[i].col),
                                 TranslateQuotedMessage(FMessages[i].text));
    if (FMessages.size() > MaxListed)
        Text += u'\n' + TranslateText(QStringLiteral("… a ďalšie chyby: %1")).arg(FMessages.size() - MaxListed);
    ScriptMessage(TScriptMessageKind::Information, Text);
    return false;
}

std::unique_ptr<Executor> TCompiler::Prepare()
{
    FLastError = RunError();
    if (!FUnit)
        return nullptr;
    auto Exec = std::make_unique<Executor>(FUnit, ScriptEnvironment());
    if (!Exec->isLoaded()) {
        FLastError.message = Exec->loadError();
        return nullptr;
    }
    TCrm& C = *FCrm;
    C.SetParentForm(FParentForm);
    C.ParentType = ParentType;
    C.ParentID = ParentID;
    C.FormID = FormID;
    C.ObjectID = FormID;
    C.ObjectIDs = FormID;
    C.Grid = Grid;
    const QString Selected = C.GridSelectedID();
    if (!Selected.isEmpty())
        C.ObjectID = Selected;
    const QString SelectedList = C.GridSelectedIDs();
    if (!SelectedList.isEmpty())
        C.ObjectIDs = SelectedList;
    Exec->setOwner(FOwner ? FOwner.data() : FParentForm.data());
    Exec->setGlobal(QStringLiteral("crm"), objectValue(FCrm));
    Exec->setGlobal(QStringLiteral("form"), objectValue(FForm));
    return Exec;
}

bool TCompiler::RunCode()
{
    // The window the run belongs to stays while it runs (a close waits).
    const TWindowBusy Busy(FOwner ? FOwner.data() : FParentForm.data());
    // Its queries keep the windows painting and say that they wait.
    const TServerWaitScope Waits;
    auto Exec = Prepare();
    if (!Exec)
        return false;
    const RunResult Result = Exec->runMain();
    Finish(Result);
    return Result.ok();
}

bool TCompiler::CallScript(const QString& FunctionName)
{
    if (!FUnit)
        return true;
    const TWindowBusy Busy(FOwner ? FOwner.data() : FParentForm.data());
    // Its queries keep the windows painting and say that they wait.
    const TServerWaitScope Waits;
    auto Exec = Prepare();
    if (!Exec)
        return true;
    if (!Exec->hasRoutine(FunctionName))
        return false;
    const RunResult Result = Exec->call(FunctionName);
    Finish(Result);
    return Result.status != RunResult::NotFound;
}

bool TCompiler::RunBooleanFunction(const QString& FunctionName, bool MustExist, bool DefaultValue)
{
    if (!FUnit)
        return DefaultValue;
    const TWindowBusy Busy(FOwner ? FOwner.data() : FParentForm.data());
    // Its queries keep the windows painting and say that they wait.
    const TServerWaitScope Waits;
    auto Exec = Prepare();
    if (!Exec)
        return DefaultValue;
    if (!Exec->hasRoutine(FunctionName)) {
        if (!MustExist)
            return DefaultValue;
        ScriptMessage(TScriptMessageKind::Information,
                      QStringLiteral("Script error: ") + QStringLiteral("Function %1 don't exists!").arg(FunctionName));
        return false;
    }
    const RunResult Result = Exec->call(FunctionName);
    Finish(Result);
    if (Result.status == RunResult::NotFound)
        return DefaultValue;
    return Result.value.k == VK::Bool && Result.value.i != 0;
}

void TCompiler::Finish(const RunResult& Result)
{
    FLastError = Result.error;
    if (Result.status == RunResult::Error)
        ReportScriptEnd(Result.error);
}

QString ScriptEndMessage(const RunError& Error)
{
    const QString Name = Error.scriptName.isEmpty() ? QStringLiteral("?") : Error.scriptName;
    if (Error.className == kScriptStopped)
        return TranslateText(QStringLiteral("Skript %1 bol zastavený na riadku %2.")).arg(Name).arg(Error.line);
    if (Error.className == kScriptOutOfMemory)
        return TranslateText(QStringLiteral("Nedostatok pamäte: skript %1 bol ukončený na riadku %2.")).arg(Name).arg(Error.line);
    // A text or an array longer than a script may hold: the script did not
    // catch it, and ends where it tried.
    if (Error.className == QLatin1String("EOutOfMemory"))
        return TranslateText(QStringLiteral("Skript %1 bol ukončený na riadku %2: %3"))
            .arg(Name)
            .arg(Error.line)
            .arg(TranslateQuotedMessage(Error.message));
    return QString();
}

void ReportScriptEnd(const RunError& Error)
{
    const QString Text = ScriptEndMessage(Error);
    if (Text.isEmpty() || borvik::CancelRequested())
        return;
    // A run stopped because the run it was started from was asked to stop:
    // that one tells, once, where it stood.
    if (Error.className == kScriptStopped)
        if (const ScriptRun* Outer = currentScriptRun(); Outer && Outer->stopRequested())
            return;
    ScriptMessage(TScriptMessageKind::Information, Text);
}

// ---- CallAction ----------------------------------------------------------

void CallAction(const QString& ActionName, const QString& ID, QWidget* Owner)
{
    const TServerWaitScope Waits;
    TCompiler Host;
    Host.LoadSystemAction(ActionName);
    Host.FormID = ID;
    Host.SetOwner(Owner);
    if (Host.CompileCode())
        Host.RunCode();
}

void CallActionFromScript(const QString& ActionName, const QString& ID)
{
    if (CallActionDepth >= MaxCallActionDepth)
        throw NativeError(QStringLiteral("CallAction: actions nested more than %1 deep (%2)")
                              .arg(MaxCallActionDepth)
                              .arg(ActionName));
    ++CallActionDepth;
    struct Leave {
        ~Leave() { --CallActionDepth; }
    } Guard;
    CallAction(ActionName, ID);
}
