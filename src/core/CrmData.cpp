/*
 * Implements the data object behind a record form: it keeps the list of bound controls, asks each
 * for its SQL fragment and joins them into INSERT, UPDATE and search statements, and loads a
 * selected row back into them. Master and detail objects are tied through TCrmDataLink, so Open,
 * New, Save and the change check walk down the details in order. Every server call goes through a
 * TRequestStep, run in place or on a request runner, and reports through a callback; the blocking
 * methods wrap the same code with InPlace. Saving tracks whether the write reached the server and,
 * when its answer is lost or refused, reads the record back to decide what the form now holds. A
 * list of IDs with a current position drives record navigation.
 */
#include "core/CrmData.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/RequestRunner.h"
#include "core/RecordRights.h"
#include "logic/CrmCore.h"
#include "logic/CrmEditLogic.h"
#include "logic/SqlPlaceholders.h"

#include <QApplication>
#include <QDate>
#include <QMessageBox>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kCrmIDDouble = QStringLiteral("%%crmID%%");

// Any of the three spellings counts; checked before replacement so that a statement needing an ID
// is never run without one.
bool HasIDPlaceholder(const QString& statement)
{
    return statement.contains(kCrmIDDouble) || statement.contains(QStringLiteral("%crmID%"))
           || statement.contains(QStringLiteral("%crm_id%"));
}

bool IsWholeNumber(const QString& text)
{
    // An optional minus, then digits only: "-12" matches, "1.5" and "12 " do not.
    static const QRegularExpression number(QStringLiteral("^-?\\d+$"));
    return number.match(text).hasMatch();
}

const QString kCantSaveForm = QStringLiteral("Can't save form");

} // namespace

// Shown when a write's answer was lost and the read-back found values other than the form's.
const QString kServerHoldsOtherValues = QStringLiteral(
    "Can't save form: the server holds other values than the form. Your changes stay on the form.");

// ---------------------------------------------------------------- TFormObject

void TFormObject::SetValue(const QString& AValue)
{
    FValue = AValue;
    // Fired on every set, even when the value did not change.
    if (OnUpdate)
        OnUpdate();
}

// --------------------------------------------------------------- TCrmDataLink

void TCrmDataLink::SetCrmData(TCrmData* Value)
{
    // Setting the same object again fires no events.
    if (Value == FData)
        return;
    // The old object is left first: the link leaves its detail list and reports the change before
    // the new object is joined, so a switch reports twice.
    if (FData) {
        auto& links = FData->FDetailLinks;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
        FData = nullptr;
        ActiveChanged();
    }
    if (Value) {
        FData = Value;
        Value->FDetailLinks.push_back(this);
        ActiveChanged();
    }
}

void TCrmDataLink::ActiveChanged()
{
    if (OnActiveChange)
        OnActiveChange(this);
}

// ------------------------------------------------------------------- TCrmData

TCrmData::TCrmData(QObject* AOwner)
    : QObject(AOwner)
    , FMasterLink(std::make_unique<TCrmDataLink>(this))
{
    // Rows that the master link selects go straight into this object's controls.
    FMasterLink->OnSelectQuery = [this](TCrmDataSet* DS, bool RefreshOnly) {
        FillControls(DS, RefreshOnly);
    };
}

TCrmData::~TCrmData()
{
    // The owner may be half destroyed already: nothing here calls back into
    // it (no OnChange for the cleared IDs, no link events).
    FDestroying = true;
    FIDs.clear();
    FPosition = -1;
    // This object's link leaves its master's detail list, so the master never reaches it again.
    if (TCrmData* master = FMasterLink->FData) {
        auto& links = master->FDetailLinks;
        links.erase(std::remove(links.begin(), links.end(), FMasterLink.get()), links.end());
        FMasterLink->FData = nullptr;
    }
    // Details' links are cut directly, without ActiveChanged, so no handler runs during
    // destruction.
    for (TCrmDataLink* link : FDetailLinks)
        link->FData = nullptr;
    FDetailLinks.clear();
    // Controls are told from a copy because their reaction may change the list.
    const auto controls = FControls;
    FControls.clear();
    for (TFormObject* obj : controls)
        if (obj->Obj())
            obj->Obj()->DataSourceDestroyed();
    // The wrappers made by AddControl are destroyed only after their controls were told.
    FOwned.clear();
}

void TCrmData::ShowMessage(const QString& Text)
{
    // A handler replaces the default report; without one a GUI application shows a warning box and
    // any other application logs it.
    if (OnShowMessage) {
        OnShowMessage(Text);
        return;
    }
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QMessageBox::warning(nullptr, QString(), Text);
    else
        qWarning("%s", qPrintable(Text));
}

void TCrmData::RaiseChange()
{
    if (OnChange && !FDestroying)
        OnChange(this);
}

void TCrmData::AddObject(TFormObject* Obj)
{
    // Null and duplicates are ignored, so an object appears at most once.
    if (!Obj || std::find(FControls.begin(), FControls.end(), Obj) != FControls.end())
        return;
    FControls.push_back(Obj);
}

void TCrmData::RemoveObject(TFormObject* Obj)
{
    FControls.erase(std::remove(FControls.begin(), FControls.end(), Obj), FControls.end());
}

TFormObject* TCrmData::AddControl(ICrmBoundControl* Control)
{
    // One wrapper per control: a repeated add returns the existing one.
    for (TFormObject* obj : FControls)
        if (obj->Obj() == Control)
            return obj;
    auto owned = std::make_unique<TFormObject>(Control);
    TFormObject* obj = owned.get();
    FOwned.push_back(std::move(owned));
    FControls.push_back(obj);
    return obj;
}

void TCrmData::RemoveControl(ICrmBoundControl* Control)
{
    for (auto it = FControls.begin(); it != FControls.end();) {
        if ((*it)->Obj() == Control)
            it = FControls.erase(it);
        else
            ++it;
    }
    // Wrappers that AddObject added are only taken off the control list; those AddControl made are
    // destroyed too.
    FOwned.erase(std::remove_if(FOwned.begin(), FOwned.end(),
                                [Control](const std::unique_ptr<TFormObject>& o) {
                                    return o->Obj() == Control;
                                }),
                 FOwned.end());
}

void TCrmControlBinding::Join(TCrmData* Data)
{
    // Example: Join(b) while joined to a removes the control from a, then adds it to b;
    // Join(nullptr) only removes it.
    if (FData == Data)
        return;
    if (FData)
        FData->RemoveControl(FControl);
    FData = Data;
    if (Data)
        Data->AddControl(FControl);
}

QString TCrmData::JoinFragments(const std::function<QString(ICrmBoundControl*)>& Fragment,
                                const QString& Separator) const
{
    QStringList parts;
    // A copy: a control may leave the binding while it is asked.
    const auto controls = FControls;
    for (TFormObject* obj : controls) {
        if (!obj->Obj())
            continue;
        const QString piece = Fragment(obj->Obj());
        // Empty fragments are dropped, so a control without a column or a value adds no stray
        // separator.
        if (!piece.isEmpty())
            parts << piece;
    }
    return parts.join(Separator);
}

QString TCrmData::GetBeginInsertSQL()
{
    return JoinFragments([](ICrmBoundControl* c) { return c->GetBeginInsertSQL(); },
                         QStringLiteral(" , "));
}

QString TCrmData::GetEndInsertSQL()
{
    return JoinFragments([](ICrmBoundControl* c) { return c->GetEndInsertSQL(); },
                         QStringLiteral(" , "));
}

QString TCrmData::GetUpdateSQL()
{
    return JoinFragments([](ICrmBoundControl* c) { return c->GetUpdateSQL(); },
                         QStringLiteral(" , "));
}

QString TCrmData::GetSearchSQL()
{
    // Search conditions are ANDed, while the insert and update pieces are comma-joined.
    return JoinFragments([](ICrmBoundControl* c) { return c->GetSearchSQL(); },
                         QStringLiteral(" AND "));
}

QString TCrmData::IDCondition() const
{
    // GUID keys are always compared quoted.
    if (UseGuid)
        return QStringLiteral(" = \"%%crmID%%\" ");
    // A numeric key compares bare; any other ID text is quoted so that it can
    // never become part of the statement.
    if (GetActualID().isEmpty() || IsWholeNumber(GetActualID()))
        return QStringLiteral(" = %%crmID%%");
    return QStringLiteral(" = \"%%crmID%%\"");
}

TCrmData::TRequestStep TCrmData::InPlace()
{
    // Runs the work and its continuation at once on a fresh row set, so the blocking methods have
    // their result when the step returns.
    return [](const std::function<void(TCrmDataSet&)>& Work, const std::function<void(TCrmDataSet&)>& Then) {
        TCrmDataSet ds;
        Work(ds);
        Then(ds);
    };
}

TCrmData::TRequestStep TCrmData::OnRunner(TRequestRunner* Runner, bool Write)
{
    const QPointer<TRequestRunner> runner(Runner);
    const auto kind = Write ? TRequestRunner::TKind::Write : TRequestRunner::TKind::Read;
    return [runner, kind](const std::function<void(TCrmDataSet&)>& Work, const std::function<void(TCrmDataSet&)>& Then) {
        // A runner already destroyed drops the request: neither the work nor the continuation
        // runs, and the caller's callback is never called.
        if (!runner)
            return;
        // Made here, filled on the worker, read here again: one thread at a
        // time.
        auto ds = std::make_shared<TCrmDataSet>();
        runner->Start(
            kind,
            [Work, ds] {
                Work(*ds);
                return ds;
            },
            [Then](std::shared_ptr<TCrmDataSet>& answer) { Then(*answer); });
    };
}

bool TCrmData::DoInsert()
{
    bool ok = false;
    // InPlace calls the continuation before DoInsertWith returns, so ok holds the outcome here.
    DoInsertWith(InPlace(), [&ok](bool done) { ok = done; });
    return ok;
}

void TCrmData::DoInsertWith(const TRequestStep& Run, const std::function<void(bool)>& Then)
{
    // A GUID key is made on the client before the fragments are read, so it is written with the
    // row.
    if (UseGuid && GetActualID().isEmpty())
        SetActualID(TGuidEx::ToString(TGuidEx::NewGuid()));
    if (OnBeforeSave)
        OnBeforeSave(this);
    QString names = GetBeginInsertSQL();
    QString values = GetEndInsertSQL();
    // The ID goes in after the controls' pieces, with a comma only when pieces come before it.
    if (UseGuid) {
        names += (names.isEmpty() ? QString() : QStringLiteral(", ")) + IDFieldName;
        values += (values.isEmpty() ? QString() : QStringLiteral(", ")) + SqlQuoted(GetActualID());
    }
    QString statement = SQLInsert.join(QLatin1Char('\n'));
    if (statement.isEmpty()) {
        if (Table.isEmpty()) {
            ShowMessage(TranslateText(QStringLiteral("You must specify insert SQL or specify table!")));
            Then(false);
            return;
        }
        // Example: Table "contacts" gives an INSERT INTO contacts statement whose two placeholders
        // are then replaced by the joined names and values.
        statement = QStringLiteral("INSERT INTO ") + Table
                    + QStringLiteral("  (%%crmNames%%) VALUES (%%crmValues%%)");
    }
    statement.replace(QStringLiteral("%%crmNames%%"), names);
    statement.replace(QStringLiteral("%%crmValues%%"), values);
    FLastSQL = statement;

    Run([statement](TCrmDataSet& ds) { ds.ExecSQL(statement); },
        [this, Then](TCrmDataSet& ds) {
            // Set whenever the server's answer arrives, whatever the outcome: SaveWith uses it to
            // tell a local refusal from a failed write.
            FWriteSent = true;
            FLastOutcome = ds.WriteOutcome();
            FFirstSave = true;
            if (FLastOutcome != TWriteOutcome::Done) {
                Then(false);
                return;
            }
            // A server-made key is known only from the answer's last insert ID.
            if (!UseGuid)
                SetActualID(QString::number(ds.LastID()));
            // The controls now hold this stored record, which a later update requires.
            FRecordLoaded = true;
            Then(true);
        });
}

bool TCrmData::DoUpdate()
{
    bool ok = false;
    DoUpdateWith(InPlace(), [&ok](bool done) { ok = done; });
    return ok;
}

void TCrmData::DoUpdateWith(const TRequestStep& Run, const std::function<void(bool)>& Then)
{
    if (OnBeforeSave)
        OnBeforeSave(this);
    QString statement = SQLUpdate.join(QLatin1Char('\n'));
    if (statement.isEmpty()) {
        if (Table.isEmpty()) {
            ShowMessage(TranslateText(QStringLiteral("You must specify update SQL or specify table!")));
            Then(false);
            return;
        }
        statement = QStringLiteral("UPDATE ") + Table + QStringLiteral(" SET %%crmValues%% WHERE ")
                    + IDFieldName + IDCondition();
    }
    FFirstSave = false;
    // Without an ID the statement would match no row, or the wrong ones; and
    // after an Open that found nothing the controls do not hold this record.
    if ((HasIDPlaceholder(statement) && GetActualID().isEmpty()) || !FRecordLoaded) {
        // FLastSQL still records the statement that was refused, with placeholders unreplaced.
        FLastSQL = statement;
        Then(false);
        return;
    }
    // The placeholders first: the values spliced in after them are never scanned.
    statement = ReplaceSelectPlaceholders(statement);
    statement.replace(QStringLiteral("%%crmValues%%"), GetUpdateSQL());
    FLastSQL = statement;

    Run([statement](TCrmDataSet& ds) { ds.ExecSQL(statement); },
        [this, Then](TCrmDataSet& ds) {
            FWriteSent = true;
            FLastOutcome = ds.WriteOutcome();
            // Only Done counts as success; the outcome stays in FLastOutcome for
            // ResolveFailedWriteWith.
            Then(FLastOutcome == TWriteOutcome::Done);
        });
}

QString TCrmData::ReplaceSelectPlaceholders(QString Statement) const
{
    TSqlPlaceholders values;
    values.RecordID = GetActualID();
    values.UserID = SessionUserID();
    // The record's current ID and the session user are the values the placeholders take.
    return ReplaceSqlPlaceholders(Statement, values);
}

QString TCrmData::SelectStatement(bool Warn)
{
    QString statement = SQLSelect.join(QLatin1Char('\n'));
    if (statement.isEmpty()) {
        if (Table.isEmpty()) {
            // Warn is off for read-backs, which report through their own result instead.
            if (Warn)
                ShowMessage(TranslateText(QStringLiteral("You must specify select SQL or specify table!")));
            return {};
        }
        statement = QStringLiteral("SELECT * FROM ") + Table + QStringLiteral(" WHERE ")
                    + IDFieldName + IDCondition();
    }
    // No ID yet: the statement is recorded and none is returned, so no read happens.
    if (HasIDPlaceholder(statement) && GetActualID().isEmpty()) {
        FLastSQL = statement;
        return {};
    }
    statement = ReplaceSelectPlaceholders(statement);
    FLastSQL = statement;
    return statement;
}

int TCrmData::DoSelect(bool RefreshOnly)
{
    // The return value carries no result; whether a row was loaded is kept in FRecordLoaded.
    DoSelectWith(InPlace(), RefreshOnly, [] {});
    return 0;
}

void TCrmData::DoSelectWith(const TRequestStep& Run, bool RefreshOnly, const std::function<void()>& Then)
{
    const QString statement = SelectStatement(true);
    if (statement.isEmpty()) {
        // Without a statement the controls keep what they show, but no longer count as holding
        // this record, so a later update is refused.
        FRecordLoaded = false;
        Then();
        return;
    }
    Run([statement](TCrmDataSet& ds) { ds.Query(statement); },
        [this, RefreshOnly, Then](TCrmDataSet& ds) {
            // Only the first row of the answer is used.
            if (ds.Step()) {
                // The row's is_locked column, as the text "1", locks the record against saves.
                IsLocked = ds.AsStringByName(QStringLiteral("is_locked")) == QStringLiteral("1");
                FillControls(&ds, RefreshOnly);
                FRecordLoaded = true;
            } else {
                FRecordLoaded = false;
            }
            Then();
        });
}

void TCrmData::ReadBackWith(const TRequestStep& Run, bool Compare, const std::function<void(TReadBack)>& Then)
{
    const QString statement = SelectStatement(false);
    if (statement.isEmpty()) {
        // No statement means nothing can be read, the same answer as a failed query.
        Then(TReadBack::Unreadable);
        return;
    }
    Run([statement](TCrmDataSet& ds) { ds.Query(statement); },
        [this, Compare, Then](TCrmDataSet& ds) {
            if (ds.Failed()) {
                Then(TReadBack::Unreadable);
                return;
            }
            if (!ds.Step()) {
                Then(TReadBack::Missing);
                return;
            }
            // Without Compare only the row's presence matters and the controls keep the user's
            // values.
            if (!Compare) {
                Then(TReadBack::Matches);
                return;
            }
            // What the user's values write, compared as SQL text: the one
            // form in which every control states its value exactly (dates,
            // numbers, IDs). The controls took no input while the record
            // was read.
            const auto controls = FControls;
            // Each control's UPDATE fragment and shown state are taken before the row overwrites
            // them, indexed like controls.
            std::vector<QString> wanted;
            std::vector<QStringList> shown;
            for (TFormObject* obj : controls) {
                wanted.push_back(obj->Obj() ? obj->Obj()->GetUpdateSQL() : QString());
                shown.push_back(obj->Obj() ? obj->Obj()->CaptureShown() : QStringList());
            }
            IsLocked = ds.AsStringByName(QStringLiteral("is_locked")) == QStringLiteral("1");
            FillControls(&ds, false);
            FRecordLoaded = true;
            // The loaded values become the baselines, since they are what the server holds.
            SaveOwnChanges();
            bool differs = false;
            for (size_t i = 0; i < controls.size(); ++i) {
                ICrmBoundControl* c = controls[i]->Obj();
                // Example: a combo whose fragment was state="3" writes state="5" after loading;
                // its user display is put back and the result is Differs, so that control now
                // differs from its new baseline.
                if (c && c->GetUpdateSQL() != wanted[i]) {
                    c->RestoreShown(shown[i]);
                    differs = true;
                }
            }
            RefreshCaption();
            Then(differs ? TReadBack::Differs : TReadBack::Matches);
        });
}

void TCrmData::FillControls(TCrmDataSet* DS, bool RefreshOnly)
{
    const auto controls = FControls;
    for (TFormObject* obj : controls) {
        ICrmBoundControl* c = obj->Obj();
        if (!c)
            continue;
        if (RefreshOnly && c->BoundKind() == TBoundKind::Edit && !c->IsRefreshable())
            continue;
        c->GetData(DS);
    }
}

void TCrmData::RefreshCaption()
{
    // With several default edits, the last one in the list gives the caption.
    for (TFormObject* obj : FControls)
        if (obj->IsDefault && obj->Obj() && obj->Obj()->BoundKind() == TBoundKind::Edit)
            Caption = obj->Obj()->GetBoundValue();
}

bool TCrmData::Save()
{
    bool saved = false;
    SaveWith(InPlace(), [&saved](bool ok) { saved = ok; });
    return saved;
}

void TCrmData::SaveWith(const TRequestStep& Run, const std::function<void(bool)>& Done)
{
    // A locked record is written by no path: the form's buttons, its close
    // question, a new record started over it, a script.
    if (IsLocked && EditMode != emNew && FRecordLoaded) {
        ShowMessage(RecordLockedRefusal());
        Done(false);
        return;
    }
    // A number field whose text is no number would write another value
    // than the one shown.
    for (TFormObject* obj : FControls) {
        if (obj->Obj() && !obj->Obj()->IsValueOk()) {
            ShowMessage(TranslateText(NoNumberText()) + QStringLiteral(": ") + obj->Obj()->GetBoundValue());
            Done(false);
            return;
        }
    }
    // Insert or update is chosen by EditMode when the write runs, after the read-back below may
    // have turned a new record into an edit.
    auto write = [this, Run, Done] {
        const bool wasInsert = EditMode == emNew;
        FWriteSent = false;
        auto written = [this, Run, Done, wasInsert](bool ok) {
            if (ok) {
                FinishSaveWith(Run, Done);
                return;
            }
            if (!FWriteSent) { // refused before anything was sent
                ShowMessage(TranslateText(kCantSaveForm));
                Done(false);
                return;
            }
            // The write reached the server and failed; the read-back decides whether its values
            // are there anyway.
            ResolveFailedWriteWith(Run, wasInsert, [this, Run, Done](bool done) {
                if (done)
                    FinishSaveWith(Run, Done);
                else
                    Done(false);
            });
        };
        if (wasInsert)
            DoInsertWith(Run, written);
        else
            DoUpdateWith(Run, written);
    };
    // A new record whose INSERT may have been stored is looked up first: a
    // repeated INSERT would be refused for ever (duplicate key).
    if (!(EditMode == emNew && FInsertUncertain)) {
        write();
        return;
    }
    // Looked up without comparing: finding the row turns the insert into an update of it, not
    // finding it lets the insert go ahead.
    ReadBackWith(Run, false, [this, Done, write](TReadBack found) {
        switch (found) {
        case TReadBack::Unreadable:
            // FInsertUncertain stays set here, so the next save looks the record up again.
            ShowMessage(TranslateText(kCantSaveForm));
            Done(false);
            return;
        case TReadBack::Missing:
            FInsertUncertain = false;
            break;
        case TReadBack::Matches:
        case TReadBack::Differs:
            FInsertUncertain = false;
            FRecordLoaded = true;
            EditMode = emEdit;
            break;
        }
        write();
    });
}

void TCrmData::ResolveFailedWriteWith(const TRequestStep& Run, bool WasInsert, const std::function<void(bool)>& Then)
{
    const bool unknown = FLastOutcome == TWriteOutcome::Unknown;
    if (WasInsert && !UseGuid) {
        // The server makes the ID and its answer is the only place it is
        // told: there is nothing to look the record up by.
        FMarkedChanged = FMarkedChanged || unknown;
        ShowMessage(TranslateText(kCantSaveForm));
        Then(false);
        return;
    }
    // With Compare on, a row found is loaded into the controls and checked against what the user's
    // values would write.
    ReadBackWith(Run, true, [this, WasInsert, unknown, Then](TReadBack found) {
        switch (found) {
        case TReadBack::Unreadable:
            // The server's state is unknown: no baseline may claim to be it.
            // A new record is looked up before its next INSERT even after a
            // refusal: a server may refuse after storing the row, and a
            // second INSERT of it would be refused for ever.
            FMarkedChanged = true;
            FInsertUncertain = WasInsert;
            ShowMessage(TranslateText(kCantSaveForm));
            Then(false);
            return;
        case TReadBack::Missing:
            // A new record that was not stored stays new, with the user's
            // values as changes; a record that is gone keeps the form changed.
            FMarkedChanged = FMarkedChanged || !WasInsert;
            ShowMessage(TranslateText(kCantSaveForm));
            Then(false);
            return;
        case TReadBack::Matches:
            if (unknown) {
                Then(true); // the write was done: the answer alone was lost
                return;
            }
            // Refused, and yet the server holds the form's values: they are
            // the baseline now, and the record exists.
            if (WasInsert)
                EditMode = emEdit;
            ShowMessage(TranslateText(kCantSaveForm));
            Then(false);
            return;
        // The read-back has put the user's differing values back, and the mark keeps the form
        // changed so they are not lost.
        case TReadBack::Differs:
            if (WasInsert)
                EditMode = emEdit;
            FMarkedChanged = true;
            ShowMessage(TranslateText(unknown ? kServerHoldsOtherValues : kCantSaveForm));
            Then(false);
            return;
        }
        // Reached only for a value outside the four cases.
        Then(false);
    });
}

void TCrmData::FinishSaveWith(const TRequestStep& Run, const std::function<void(bool)>& Done)
{
    // Cleared first: a caller whose own writes fail in OnAfterSave marks the
    // record changed again.
    FMarkedChanged = false;
    FInsertUncertain = false;
    // Only this record's controls: each detail takes its baselines when its
    // own write succeeds, so a detail that fails keeps its changes.
    SaveOwnChanges();
    RefreshCaption();
    EditMode = emEdit;
    if (OnAfterSave)
        OnAfterSave(this);
    // Guarded pointers: a detail destroyed while earlier ones are saving is skipped instead of
    // used.
    std::vector<QPointer<TCrmData>> details;
    for (TCrmDataLink* link : FDetailLinks)
        details.emplace_back(link->CrmParent());
    // Details save one after another, each started from the previous one's callback, so deferred
    // steps keep their order.
    SaveDetailsWith(Run, std::move(details), 0, true, [this, Done](bool all) {
        RaiseChange();
        EditMode = emEdit;
        Done(all);
    });
}

void TCrmData::SaveDetailsWith(const TRequestStep& Run, std::vector<QPointer<TCrmData>> Details, size_t Index,
                               bool All, const std::function<void(bool)>& Done)
{
    // Null entries, details already destroyed, are passed over.
    while (Index < Details.size() && !Details[Index])
        ++Index;
    if (Index >= Details.size()) {
        Done(All);
        return;
    }
    TCrmData* detail = Details[Index];
    detail->SaveWith(Run, [this, Run, Details, Index, All, Done](bool ok) {
        // Example: details A and B; when A fails, B still saves, but All is false from then on and
        // Done reports false.
        SaveDetailsWith(Run, Details, Index + 1, ok && All, Done);
    });
}

bool TCrmData::New()
{
    // Only an object without a master, in edit mode, asks about unsaved changes first; a cancel or
    // a failed save stops the new record.
    if (!CrmMasterData() && EditMode == emEdit && !TestForChange())
        return false;
    // This replaces the ID at the current position in the list, or appends one when no position is
    // valid; a server-made key starts empty.
    SetActualID(UseGuid ? TGuidEx::ToString(TGuidEx::NewGuid()) : QString());
    // The lock belonged to the record read before; a new one has none.
    IsLocked = false;
    // Counts as loaded: the controls now hold this new record.
    FRecordLoaded = true;
    FMarkedChanged = false;
    FInsertUncertain = false;
    if (OnBeforeNew)
        OnBeforeNew(this);
    const auto controls = FControls;
    for (TFormObject* obj : controls)
        if (obj->Obj())
            obj->Obj()->ClearForNew();
    // Every control is cleared before any gets AfterClearForNew, so the second pass sees all of
    // them empty.
    for (TFormObject* obj : controls)
        if (obj->Obj())
            obj->Obj()->AfterClearForNew();
    // The empty values become the baselines, here and in each detail.
    SaveChanges();
    RefreshCaption();
    if (OnAfterNew)
        OnAfterNew(this);
    const auto details = FDetailLinks;
    for (TCrmDataLink* link : details)
        link->CrmParent()->New();
    RaiseChange();
    return true;
}

void TCrmData::Open()
{
    OpenWith(InPlace(), [] {});
}

void TCrmData::OpenWith(const TRequestStep& Run, const std::function<void()>& Done)
{
    if (OnBeforeOpen)
        OnBeforeOpen(this);
    // Opening drops the marks left by earlier failed saves: the values read become the baseline.
    FMarkedChanged = false;
    FInsertUncertain = false;
    DoSelectWith(Run, false, [this, Run, Done] {
        // Set even when no row was found.
        EditMode = emEdit;
        RefreshCaption();
        if (OnAfterOpen)
            OnAfterOpen(this);
        std::vector<QPointer<TCrmData>> details;
        for (TCrmDataLink* link : FDetailLinks)
            details.emplace_back(link->CrmParent());
        OpenDetailsWith(Run, std::move(details), 0, [this, Done] {
            RaiseChange();
            Done();
        });
    });
}

void TCrmData::OpenDetailsWith(const TRequestStep& Run, std::vector<QPointer<TCrmData>> Details, size_t Index,
                               const std::function<void()>& Done)
{
    while (Index < Details.size() && !Details[Index])
        ++Index;
    if (Index >= Details.size()) {
        Done();
        return;
    }
    // Details open in order, each after the previous one's callback.
    Details[Index]->OpenWith(Run, [this, Run, Details, Index, Done] { OpenDetailsWith(Run, Details, Index + 1, Done); });
}

void TCrmData::Refresh()
{
    DoSelect(true);
}

bool TCrmData::ShowStored()
{
    // A blocking reload of the stored row that takes it as the baseline; false when there is no
    // statement, the query fails or no row comes back, and EditMode and FRecordLoaded are left as
    // they are.
    const QString statement = SelectStatement(false);
    if (statement.isEmpty())
        return false;
    TCrmDataSet ds;
    ds.Query(statement);
    if (ds.Failed() || !ds.Step())
        return false;
    IsLocked = ds.AsStringByName(QStringLiteral("is_locked")) == QStringLiteral("1");
    FillControls(&ds, false);
    SaveOwnChanges();
    RefreshCaption();
    return true;
}

bool TCrmData::IsChanged()
{
    // A mark set after a failed save holds even when every control matches its baseline.
    if (FMarkedChanged)
        return true;
    for (TFormObject* obj : FControls) {
        ICrmBoundControl* c = obj->Obj();
        if (!c)
            continue;
        const TBoundKind k = c->BoundKind();
        // Only these control kinds are asked; others count as unchanged here.
        if ((k == TBoundKind::Edit || k == TBoundKind::Memo || k == TBoundKind::CheckBox
             || k == TBoundKind::ComboBox || k == TBoundKind::Picture)
            && c->IsChanged())
            return true;
    }
    bool changed = false;
    // The handler gets changed as false and may set it; details are asked only while nothing has
    // reported a change.
    if (OnChangeAdvanced)
        OnChangeAdvanced(this, changed);
    for (size_t i = 0; !changed && i < FDetailLinks.size(); ++i)
        changed = FDetailLinks[i]->CrmParent()->IsChanged();
    return changed;
}

bool TCrmData::IsRequiredOk()
{
    for (TFormObject* obj : FControls)
        if (obj->Obj() && obj->Obj()->BoundKind() == TBoundKind::Edit && !obj->Obj()->IsRequiredOk())
            return false;
    return true;
}

bool TCrmData::TestForChange()
{
    if (!IsChanged() || !OnChangeQuestion)
        return true;
    // The handler answers -1 to cancel, 1 to save first, anything else to go on without saving.
    int operation = 0;
    OnChangeQuestion(this, operation);
    if (operation == -1)
        return false;
    // With save chosen, the step goes ahead only when the save succeeds.
    if (operation == 1)
        return Save();
    return true;
}

void TCrmData::SaveOwnChanges()
{
    for (TFormObject* obj : FControls)
        if (obj->Obj())
            obj->Obj()->SaveChanges();
}

void TCrmData::SaveChanges()
{
    SaveOwnChanges();
    const auto details = FDetailLinks;
    for (TCrmDataLink* link : details)
        link->CrmParent()->SaveChanges();
}

void TCrmData::RestoreChanges()
{
    for (TFormObject* obj : FControls)
        if (obj->Obj() && obj->Obj()->BoundKind() == TBoundKind::Edit)
            obj->Obj()->RestoreChanges();
}

ICrmBoundControl* TCrmData::FindControl(const QString& EditName) const
{
    for (TFormObject* obj : FControls)
        if (obj->Obj() && obj->Obj()->BoundName().compare(EditName, Qt::CaseInsensitive) == 0)
            return obj->Obj();
    return nullptr;
}

QString TCrmData::GetValue(const QString& EditName)
{
    ICrmBoundControl* c = FindControl(EditName);
    return c ? c->GetBoundValue() : QString();
}

void TCrmData::SetValue(const QString& EditName, const QString& Value)
{
    if (ICrmBoundControl* c = FindControl(EditName))
        c->SetBoundValue(Value);
}

QString TCrmData::GetDataValue(const QString& EditName)
{
    ICrmBoundControl* c = FindControl(EditName);
    return c ? c->GetBoundDataValue() : QString();
}

void TCrmData::SetDataValue(const QString& EditName, const QString& Value)
{
    if (ICrmBoundControl* c = FindControl(EditName))
        c->SetBoundDataValue(Value);
}

// ----------------------------------------------------------------- ID list

int TCrmData::AddID(const QString& Value)
{
    FIDs << Value;
    // The new ID becomes the current one; a duplicate is appended too.
    FPosition = int(FIDs.size()) - 1;
    return FPosition;
}

void TCrmData::ClearIDs()
{
    FIDs.clear();
    FPosition = -1;
    // Reports the change, unlike the destructor, which clears the list quietly.
    RaiseChange();
}

QString TCrmData::GetID(int Position) const
{
    // Out of range gives an empty ID, which the statements treat as no record.
    return Position >= 0 && Position < int(FIDs.size()) ? FIDs.at(Position) : QString();
}

QString TCrmData::GetActualID() const
{
    return FIDs.isEmpty() ? QString() : GetID(FPosition);
}

void TCrmData::SetActualID(const QString& NewID)
{
    if (FPosition < 0 || FPosition >= int(FIDs.size())) {
        AddID(NewID);
        return;
    }
    FIDs[FPosition] = NewID;
}

void TCrmData::Seek(int NewPosition)
{
    // No range check: a position out of range reads as an empty ID.
    FPosition = NewPosition; // no read here: Go reads
}

void TCrmData::Go(int NewPosition)
{
    // Unsaved changes are asked about first; a cancel or a failed save leaves the position and the
    // form as they were.
    if (!TestForChange())
        return;
    Seek(NewPosition);
    Open();
}

void TCrmData::First()
{
    if (!FIDs.isEmpty() && FPosition != 0)
        Go(0);
}

void TCrmData::Last()
{
    const int last = int(FIDs.size()) - 1;
    // Example: with 3 IDs at position 0, Go(2) runs; with no current position (-1), Last does
    // nothing, even when IDs exist.
    if (FPosition != last && FPosition != -1)
        Go(last);
}

void TCrmData::Prev()
{
    if (FPosition > 0)
        Go(FPosition - 1);
}

void TCrmData::Next()
{
    // Example: with 3 IDs at position 2, 3 is not below 3, so Next does nothing.
    if (FPosition + 1 < int(FIDs.size()))
        Go(FPosition + 1);
}
