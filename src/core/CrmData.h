#pragma once

// Record binding: one record of one table bound to a set of controls.
//
// TCrmData reads the record with a SELECT and hands the row set to every
// bound control, writes it back with INSERT or UPDATE built from the controls'
// fragments, builds search conditions from the same controls, tracks changes
// against a baseline and raises events around each step.
//
// The controls are reached only through ICrmBoundControl, so the binding (and
// everything it decides about the user's data) is testable without widgets.
//
// Contracts that protect what the user typed:
// - A write counts only when the server answered "OK". A failed Save keeps
//   the controls' values and answers false; a refused write says "Can't save
//   form" through OnShowMessage.
// - After any failed write the record is read back (its own SELECT): what
//   the server now holds becomes the baseline, the user's values that
//   differ from it stay on screen as changes. A write whose answer was lost
//   but whose values the server holds counts as done, without a message; one
//   whose values the server does not hold says kServerHoldsOtherValues. When
//   the record cannot be read back, the whole record stays marked changed
//   (IsChanged) until a save succeeds or a record is read or started, so
//   closing asks and no baseline claims to be what the server holds.
// - An INSERT is never repeated on a guess: when a new record's INSERT had an
//   unknown outcome and the record could not be looked up, the next Save
//   looks it up by its ID first and switches to UPDATE when it exists (and
//   refuses to write while it cannot tell).
// - TestForChange answers true ("go on") only when the user chose not to save,
//   or chose to save and the save succeeded; New and Go stop otherwise.
// - UPDATE and SELECT refuse to run with an empty record ID, and an UPDATE is
//   refused after an Open that found no record (the controls then hold another
//   record's values, or none).
// - Every value put into a statement goes through SafeString.
// - A locked record (IsLocked, read from its row's "is_locked") is never
//   written: Save refuses its UPDATE with RecordLockedRefusal(). New clears
//   the lock, a new record has none.
//
// Main thread only. Open, Save and the other operations block until the
// server answers; OpenWith and SaveWith run the same steps through a
// request step of the caller's, so that a window can wait for the server
// off the GUI thread (each statement is built and each answer taken on the
// GUI thread; only the request itself runs elsewhere). While such a step
// waits, the caller lets no input reach the bound controls.

#include "api/CrmDataSet.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <vector>

class TCrmData;
class TFormObject;
class TRequestRunner;

enum TCrmEditMode { emEdit, emNew, emView, emUnknown };

// What kind of control a binding record stands for: the binding's operations
// reach the kinds differently (which are filled on a refresh, which are asked
// for changes, which take part in GetValue/SetValue).
enum class TBoundKind { Edit, Memo, CheckBox, ComboBox, Picture, Other };

// The small interface every bound control implements for its binding. Every
// operation has a neutral default, so a control implements only what it takes
// part in.
class ICrmBoundControl {
public:
    virtual ~ICrmBoundControl() = default;

    virtual TBoundKind BoundKind() const = 0;
    // Component name, compared without regard to case by GetValue & co.
    virtual QString BoundName() const = 0;

    virtual QString GetBeginInsertSQL() { return {}; }
    virtual QString GetEndInsertSQL() { return {}; }
    virtual QString GetUpdateSQL() { return {}; }
    virtual QString GetSearchSQL() { return {}; }
    // Reads the current row of DS (DS may be null for controls that allow it).
    virtual void GetData(TCrmDataSet* DS) {}
    // Edits refill on a refresh only when they are marked Refreshable.
    virtual bool IsRefreshable() const { return true; }

    virtual bool IsChanged() { return false; }
    // The value as the user left it on screen, and putting it back without
    // any event (a read-back after a failed write must not take it away).
    virtual QStringList CaptureShown() const { return {}; }
    virtual void RestoreShown(const QStringList& Shown) {}
    virtual void SaveChanges() {}
    virtual void RestoreChanges() {}
    virtual bool IsRequiredOk() { return true; }
    // False when the control shows a value it cannot write as shown (a
    // currency edit holding no number): the record is then not saved.
    virtual bool IsValueOk() const { return true; }

    // TCrmData.New: clear (or set the default value); afterwards every control
    // gets AfterClearForNew, where an edit with a default raises its modify
    // event.
    virtual void ClearForNew() {}
    virtual void AfterClearForNew() {}

    // What TCrmData.GetValue/SetValue/GetDataValue/SetDataValue reach by name.
    virtual QString GetBoundValue() const { return {}; }
    virtual void SetBoundValue(const QString& Value) {}
    virtual QString GetBoundDataValue() const { return {}; }
    virtual void SetBoundDataValue(const QString& Value) {}

    // The binding it belongs to was destroyed: forget it.
    virtual void DataSourceDestroyed() {}
};

// The binding record of one control inside a TCrmData.
class TFormObject {
public:
    explicit TFormObject(ICrmBoundControl* AObj) : FObj(AObj) {}

    QString Value() const { return FValue; }
    // Stores the value and raises OnUpdate (a bound edit shows it).
    void SetValue(const QString& AValue);
    ICrmBoundControl* Obj() const { return FObj; }

    std::function<void()> OnUpdate;
    QString DataValue;      // carried, not used
    QString RecordType;     // a lookup edit's record type
    QString Field;          // emptied by the edit, not used
    QString DefaultValue;   // given to a bound edit by New
    QString CrmLabel;       // carried, not used
    bool IsDefault = false; // the edit's text becomes the binding's Caption
    // The caption of the control's label when the control is an edit.
    std::function<QString()> GetLabelCaption;
    std::function<void(const QString&)> SetLabelCaption;
    QString LabelCaption() const { return GetLabelCaption ? GetLabelCaption() : QString(); }
    void SetLabelCaptionText(const QString& Value)
    {
        if (SetLabelCaption)
            SetLabelCaption(Value);
    }

private:
    QString FValue;
    ICrmBoundControl* FObj;
};

// The master/detail link. A data's own master link lives as long as the data;
// CrmParent is that data (the detail).
class TCrmDataLink {
public:
    explicit TCrmDataLink(TCrmData* AParent) : FParent(AParent) {}
    virtual ~TCrmDataLink() = default;

    TCrmData* CrmData() const { return FData; }
    // Moves the link from the old master's detail links to the new one's,
    // raising ActiveChanged on removal and on addition.
    void SetCrmData(TCrmData* Value);
    TCrmData* CrmParent() const { return FParent; }

    std::function<void(TCrmDataLink*)> OnActiveChange;
    std::function<void(TCrmDataSet* DS, bool RefreshOnly)> OnSelectQuery;
    virtual void ActiveChanged();

private:
    friend class TCrmData;
    TCrmData* FData = nullptr;
    TCrmData* FParent;
};

// Said when a write's answer was lost and the record read back holds other
// values than the form: the form keeps the user's values as changes.
extern const QString kServerHoldsOtherValues;

class TCrmData : public QObject {
    Q_OBJECT
public:
    explicit TCrmData(QObject* AOwner = nullptr);
    ~TCrmData() override;

    // --- properties ---
    QString Table;
    QString IDFieldName;
    bool UseGuid = false;
    QStringList SQLInsert, SQLUpdate, SQLSelect; // empty: the default statement
    QString Caption;
    bool IsLocked = false;
    bool FirstSave() const { return FFirstSave; }
    TCrmEditMode EditMode = emUnknown;
    // Carried with the binding for its owner; no statement reads them.
    QVariantMap Params;
    // Whether the last Open or Refresh found its record; a binding whose
    // record was not read refuses to UPDATE (New, a successful read or an
    // insert clear this).
    bool RecordLoaded() const { return FRecordLoaded; }

    TCrmData* CrmMasterData() const { return FMasterLink->CrmData(); }
    void SetCrmMasterData(TCrmData* Master) { FMasterLink->SetCrmData(Master); }
    TCrmDataLink* MasterLink() const { return FMasterLink.get(); }
    int DetailCount() const { return int(FDetailLinks.size()); }
    TCrmData* Detail(int Index) const { return FDetailLinks.at(size_t(Index))->CrmParent(); }

    // --- events ---
    using TNotifyEvent = std::function<void(TCrmData* Sender)>;
    TNotifyEvent OnBeforeNew, OnAfterNew, OnBeforeOpen, OnAfterOpen, OnBeforeSave, OnAfterSave,
        OnChange, OnOpen;
    std::function<void(TCrmData* Sender, bool& Changed)> OnChangeAdvanced;
    // Operation comes in as 0; 1 asks to save, -1 cancels, anything else goes
    // on without saving.
    std::function<void(TCrmData* Sender, int& Operation)> OnChangeQuestion;
    // The English warnings and "Can't save form". Without a handler they are
    // shown in a message box.
    std::function<void(const QString& Text)> OnShowMessage;

    // --- controls ---
    // A bound edit hands over its own binding record (it stays the owner).
    void AddObject(TFormObject* Obj);
    void RemoveObject(TFormObject* Obj);
    // Every other control: the data makes the record and owns it.
    TFormObject* AddControl(ICrmBoundControl* Control);
    void RemoveControl(ICrmBoundControl* Control);
    int ControlCount() const { return int(FControls.size()); }
    TFormObject* ControlObject(int Index) const { return FControls.at(size_t(Index)); }

    // --- record operations ---
    // How a step asks the server: Work fills a row set with the request
    // (it captures copies of the statement only and may run on a worker),
    // Then takes the row set on the GUI thread and goes on. A step whose
    // Then is never called (its window went away) ends the operation.
    using TRequestStep = std::function<void(const std::function<void(TCrmDataSet&)>& Work,
                                            const std::function<void(TCrmDataSet&)>& Then)>;
    // Work and Then at once, one after the other: what Open and Save use.
    static TRequestStep InPlace();
    // Work as a job of the runner (a write when Write: never cut), Then
    // when its answer is in, while the runner lives.
    static TRequestStep OnRunner(TRequestRunner* Runner, bool Write);

    // False when the change question kept the record being edited.
    bool New();
    void Open();
    // Open through Run; Done once the record (and every detail) is read.
    void OpenWith(const TRequestStep& Run, const std::function<void()>& Done);
    // True when the write (and every detail's) answered "OK".
    bool Save();
    // Save through Run; Done with what Save would answer.
    void SaveWith(const TRequestStep& Run, const std::function<void(bool)>& Done);
    void Refresh();
    // After a save: the record's controls show what the server stored (a
    // column that keeps fewer decimals, a trigger's value) and take it as
    // the baseline. False, with the controls as they were, when the record
    // cannot be read.
    bool ShowStored();
    bool DoInsert();
    bool DoUpdate();
    int DoSelect(bool RefreshOnly);
    void FillControls(TCrmDataSet* DS, bool RefreshOnly);

    QString GetBeginInsertSQL();
    QString GetEndInsertSQL();
    QString GetUpdateSQL();
    QString GetSearchSQL();

    bool IsChanged();
    bool IsRequiredOk();
    bool TestForChange();
    // Keeps the record counted as changed until the next successful Save,
    // Open or New: for a caller whose own writes of the record (language
    // rows and the like) failed after the record's write succeeded.
    void MarkChanged() { FMarkedChanged = true; }
    // What became of the last INSERT or UPDATE sent (Unknown before any).
    TWriteOutcome LastWriteOutcome() const { return FLastOutcome; }
    // A new record whose INSERT may have been stored: the next Save looks it
    // up before it writes.
    bool InsertUncertain() const { return FInsertUncertain; }
    void SaveChanges();
    void RestoreChanges();

    QString GetValue(const QString& EditName);
    void SetValue(const QString& EditName, const QString& Value);
    QString GetDataValue(const QString& EditName);
    void SetDataValue(const QString& EditName, const QString& Value);

    // --- ID list ---
    QString ID() const { return GetActualID(); }
    void SetID(const QString& NewID) { SetActualID(NewID); }
    int IDPosition() const { return FPosition; }
    void SetIDPosition(int NewPosition) { Seek(NewPosition); }
    int AddID(const QString& Value);
    void ClearIDs();
    QString GetID(int Position) const;
    int IDCount() const { return int(FIDs.size()); }
    QString GetActualID() const;
    void SetActualID(const QString& NewID);
    void Seek(int NewPosition);
    void Go(int NewPosition);
    void First();
    void Last();
    void Prev();
    void Next();

    // The last statement sent (or refused), for callers that report it.
    QString LastSQL() const { return FLastSQL; }

    // Through OnShowMessage (the form's messages), else a message box; for
    // the controls too.
    void ShowMessage(const QString& Text);

private:
    friend class TCrmDataLink;
    void RefreshCaption();
    QString ReplaceSelectPlaceholders(QString Statement) const;
    QString IDCondition() const;
    ICrmBoundControl* FindControl(const QString& EditName) const;
    QString JoinFragments(const std::function<QString(ICrmBoundControl*)>& Fragment,
                          const QString& Separator) const;
    void RaiseChange();
    void SaveOwnChanges();
    void DoInsertWith(const TRequestStep& Run, const std::function<void(bool)>& Then);
    void DoUpdateWith(const TRequestStep& Run, const std::function<void(bool)>& Then);
    void DoSelectWith(const TRequestStep& Run, bool RefreshOnly, const std::function<void()>& Then);
    void FinishSaveWith(const TRequestStep& Run, const std::function<void(bool)>& Done);
    void SaveDetailsWith(const TRequestStep& Run, std::vector<QPointer<TCrmData>> Details, size_t Index, bool All,
                         const std::function<void(bool)>& Done);
    void OpenDetailsWith(const TRequestStep& Run, std::vector<QPointer<TCrmData>> Details, size_t Index,
                         const std::function<void()>& Done);
    // After a failed write: reads the record back and reconciles; Then
    // tells whether the write turned out to be done.
    void ResolveFailedWriteWith(const TRequestStep& Run, bool WasInsert, const std::function<void(bool)>& Then);
    enum class TReadBack { Unreadable, Missing, Matches, Differs };
    // Reads the record at the current ID. Compare false only tells whether
    // it exists; Compare true fills the controls from it, takes it as the
    // baseline and puts back the user's values that the server does not
    // hold.
    void ReadBackWith(const TRequestStep& Run, bool Compare, const std::function<void(TReadBack)>& Then);
    QString SelectStatement(bool Warn);

    std::vector<TFormObject*> FControls;              // in binding order
    std::vector<std::unique_ptr<TFormObject>> FOwned; // records made by AddControl
    QStringList FIDs;
    int FPosition = -1;
    bool FFirstSave = false;
    bool FRecordLoaded = true;
    bool FMarkedChanged = false;
    bool FInsertUncertain = false;
    bool FWriteSent = false;
    TWriteOutcome FLastOutcome = TWriteOutcome::Unknown;
    bool FDestroying = false;
    std::unique_ptr<TCrmDataLink> FMasterLink;
    std::vector<TCrmDataLink*> FDetailLinks;
    QString FLastSQL;
};

// A control's end of its binding: joining a binding registers the control
// there; joining another one, or this object's end, takes it out again.
class TCrmControlBinding {
public:
    explicit TCrmControlBinding(ICrmBoundControl* Control) : FControl(Control) {}
    ~TCrmControlBinding() { Join(nullptr); }
    TCrmControlBinding(const TCrmControlBinding&) = delete;
    TCrmControlBinding& operator=(const TCrmControlBinding&) = delete;

    TCrmData* Data() const { return FData; }
    void Join(TCrmData* Data);
    // The binding went first (its DataSourceDestroyed).
    void Forget() { FData = nullptr; }

private:
    ICrmBoundControl* FControl;
    QPointer<TCrmData> FData;
};
