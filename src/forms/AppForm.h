#pragma once

// The record form ("karta"): the window of one record. Its frame (top bar,
// simple bottom bar, page tree, page area) is fixed; every field, section,
// page, grid and command button comes from the stored form XML (FormBuilder).
//
// Openers keep one order: create it with the form name; set ParentID,
// ParentType, TreeID and OpenID; set OnAfterShow (open the record or start a
// new one); call Setup; show it. OpenRecordForm() does all of that.
//
// Setup loads the definition from the data module's form cache or, the first
// time, from the server ("sys_forms" and "sys_record_type_grids"); a failed
// request is reported and not cached. A failed Setup shows why and deletes
// the form (deleteLater): the opener must drop its pointer and not show it.
//
// Every save command ends in SaveRecord, which refuses a locked record
// ("Záznam je uzamknutý" is shown beside the disabled save buttons), a user
// without the record type's ".edit" right and, for a new record, without its
// ".create" right.
//
// A save counts only when the record's write answered "OK" (or, its answer
// lost, the record read back holds the form's values) and every language row
// was written (or, an answer lost, the rows read back are the ones wanted).
// A save that fails after the record's own write keeps the whole form
// changed, so closing asks. Whatever writes the record (a save, a command
// button's action) raises RecordWritten, so that the grid or calendar that
// opened the form shows it. Closing with unsaved changes asks
// "Uložiť zmeny?" (Yes saves and closes, No closes, Cancel stays), except
// for a locked record, whose changes cannot be saved.
//
// Messages go through ScriptMessage (script host), so tests answer them.
// Main thread only; the window deletes itself when closed.

#include "core/CrmData.h"
#include "forms/FormBuilder.h"
#include "logic/GridDefinition.h"
#include "script/host/ScriptHost.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QLabel;
class QStackedWidget;
class QTreeView;
class QMenu;
class TCrmEdit;
class TCrmFlatButton;
class TCrmGroupBox;
class TCrmGrid;

enum TAppFormStatus { afsOpen, afsNew };

// One value written to the language table.
struct TLangRow {
    QString Field;
    QString Value;
    int LangIndex = 0;
};

// The statements that rewrite a record's language rows, in the order they
// run, so that no moment exists in which a language's row is gone: Update
// gives the existing rows of the languages with a value their new values,
// Insert adds the rows those languages still lack, Delete then removes the
// rows of every other language. Each is idempotent, so a save that stops
// half-way (a refused or lost answer) loses nothing and is simply repeated.
// Update and Insert are empty when no language has a value. LangIDs are the
// registered languages' IDs in list order.
struct TLangStatements {
    QString Update;
    QString Insert;
    QString Delete;
    QStringList InOrder() const;
};
TLangStatements LanguageRowStatements(const QString& LangTable, const QString& LangIDField,
                                      const QString& RecordID, const QStringList& LangIDs,
                                      const std::vector<TLangRow>& Rows);

// What the statements above leave in the language table: the rows of the
// languages with a value (language ID -> column -> value); no other
// language has a row.
using TLangValues = std::map<QString, std::map<QString, QString>>;
TLangValues WantedLanguageRows(const QStringList& LangIDs, const std::vector<TLangRow>& Rows);
// Whether the rows read back (every column of the record's language rows)
// hold exactly Wanted; IDField (the owner column) is not compared.
bool LanguageRowsMatch(TCrmDataSet& Stored, const QString& IDField, const TLangValues& Wanted);

// Whether a saved window position may be used: the whole window on the
// desktop.
bool SavedPositionFits(const QRect& Position, const QRect& Desktop);

class TAppForm : public QWidget, public ICrmScriptForm, public IGridFormData {
    Q_OBJECT
public:
    explicit TAppForm(const QString& AFormName, QWidget* Parent = nullptr);
    ~TAppForm() override;

    QString FormName() const { return FFormName; }
    QString OpenID;
    QString FormType;
    QString TreeID;
    QString ParentID;
    QString ParentType;
    int Version = 1;
    int LangIndex = 0;
    bool LangForm = false;
    QString LangTable, LangIDField;
    bool Simple = true;
    TAppFormStatus FormStatus = afsNew;
    // Run once, after the window was shown (queued).
    std::function<void(TAppForm* Sender)> OnAfterShow;

    TCrmData* CrmData() const { return FCrmData; }
Q_SIGNALS:
    // The record was written: by a save whose own write was done (also when
    // its language rows then failed), or perhaps by a command button's
    // action, which may as well have deleted it.
    void RecordWritten();

public:
    TCompiler* Compiler() const { return FCompiler.get(); }
    TCrmForm* CrmForm() const { return FCompiler->Form(); }
    // The record type of rights: FormType, else derived from the form name.
    QString RecordType() const;

    // Loads the definition and builds the window; see the header comment.
    bool Setup();

    // --- record (see the header comment for the save contract) ---
    void Open();
    // The save step of every save command; true when the record was saved.
    bool SaveRecord();
    void SaveAction() { SaveRecord(); }
    void SaveCloseButtonClick();
    void SaveNewButtonClick();
    void ActNewExecute();
    bool CallScript(const QString& FunctionName);
    // Every grid takes the record ID; SetOpen false marks them for a lazy
    // query when their page is shown.
    void UpdateGrids(bool SetOpen);
    // Opens the grids inside Container that are not open yet.
    void OpenGrids(QWidget* Container);
    void OnButtonAction(const QString& ActionName);
    void SelectLanguage(int Position);
    void LangButtonClick();
    // Shows the page of Sheet, opens its grids and focuses its first control.
    void ShowPage(QWidget* Sheet);
    QWidget* ActivePage() const;
    // The date pop-up of a date edit (placed under it, or above near the
    // bottom of the screen).
    void OnDatePicker(TCrmEdit* Edit);

    // --- built parts ---
    const TFormBuildResult& Built() const { return FBuilt; }
    QStackedWidget* PageControl() const { return FPageControl; }
    QWidget* DesignSheet() const { return FDesignSheet; }
    TPageTreeModel* Pages() const { return FPages; }
    QTreeView* NavigationTree() const { return FNavigationTree; }
    QWidget* LeftPanel() const { return FLeftPanel; }
    QWidget* TopPanel() const { return FTopPanel; }
    QWidget* SimplePanel() const { return FSimplePanel; }
    TCrmFlatButton* SaveButton() const { return FSaveButton; }
    TCrmFlatButton* SaveCloseButton() const { return FSaveCloseButton; }
    TCrmFlatButton* SaveNewButton() const { return FSaveNewButton; }
    TCrmFlatButton* EmailTagsButton() const { return FEmailTagsButton; }
    TCrmFlatButton* ParametersButton() const { return FParametersButton; }
    TCrmFlatButton* LangButton() const { return FLangButton; }
    TCrmFlatButton* OkButton() const { return FOkButton; }
    // Why the form cannot be saved, in the top bar (and in the simple
    // layout's bar): "Záznam je uzamknutý", "Nemáte oprávnenie na úpravu
    // záznamu".
    QLabel* LockedLabel() const { return FLockedLabel; }
    QLabel* SimpleLockedLabel() const { return FSimpleLockedLabel; }
    // The record read is locked: no path writes it, its save buttons are
    // disabled and closing does not ask about its changes.
    bool RecordLocked() const;
    // Why the record shown cannot be saved (locked, no edit right, a new
    // record without the create right); empty when it can. Such a form is
    // read-only from the start: nothing can be typed that would be lost.
    QString SaveRefusal() const;
    // The record's values or its language values differ from those read or saved.
    bool HasUnsavedChanges();
    std::vector<TCrmEdit*> LanguageEdits() const;
    // The grids of the form, in document order.
    std::vector<IFormGrid*> Grids() const;
    // The client size the form element asks for (with or without tree).
    QSize DesignedClientSize(bool WithTree) const;

    // --- ICrmScriptForm ---
    QString ScriptGetValue(const QString& Name) override;
    void ScriptSetValue(const QString& Name, const QString& NewValue) override;
    QString ScriptGetDataValue(const QString& Name) override;
    void ScriptSetDataValue(const QString& Name, const QString& NewDataValue) override;
    void ScriptCallScript(const QString& Name) override { CallScript(Name); }
    QString ScriptCaption() override { return windowTitle(); }
    void ScriptSetCaption(const QString& Caption) override { setWindowTitle(Caption); }
    QString ScriptID() override;
    QString ScriptParentID() override { return ParentID; }
    void ScriptSetParentID(const QString& Value) override { ParentID = Value; }
    QString ScriptParentType() override { return ParentType; }

    // --- IGridFormData ---
    QString GetActualID() const override;
    QString GetValue(const QString& Name) const override;
    QString GetDataValue(const QString& Name) const override;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowLanguageCaption(int Position);
    void FitTopBar();
    void BuildFrame();
    bool Fail(const QString& Message);
    void WireFields();
    void RunAfterShow();
    bool FormCloseQuery();
    // "Zmeny sa neuložia: <why>": what a script changed on a form that cannot
    // be saved goes (closing, a new record).
    void TellChangesNotSaved();
    // "Ukladám „<title>“ ..." over the window while the close's save runs.
    QLabel* ShowSavingNotice();
    // After a record is read or started: the grids follow it, the active page
    // gets the focus and opens its grids, the caption follows the record.
    void ShowRecordPages();
    void CrmDataAfterOpen();
    void CrmDataAfterNew();
    void CrmDataAfterSave();
    void LoadLanguageValues();
    bool SaveLanguageRows();
    void FocusFirstControl(QWidget* Container);
    void FocusPage(QWidget* Sheet);
    void SetSaveButtonsEnabled(bool On);
    // The save buttons, the controls and the reason label as SaveRefusal says.
    void ShowLockState();
    void SetControlsReadOnly(bool On);
    void ApplyClientSize(bool WithTree);
    bool StartNewRecord();
    bool HandleKey(QObject* Watched, QKeyEvent* Key);

    QString FFormName;
    TCrmData* FCrmData;
    std::unique_ptr<TCompiler> FCompiler;
    TFormFrame FFrame;
    TFormBuildResult FBuilt;
    bool FAfterShowQueued = false;
    bool FSavedInThisSave = false;
    bool FLangSaveFailed = false;
    bool FClosingAnswered = false;

    QWidget* FTopPanel = nullptr;
    QWidget* FSimplePanel = nullptr;
    QWidget* FLeftPanel = nullptr;
    QTreeView* FNavigationTree = nullptr;
    QStackedWidget* FPageControl = nullptr;
    QWidget* FDesignSheet = nullptr;
    TPageTreeModel* FPages = nullptr;
    TCrmFlatButton* FSaveButton = nullptr;
    TCrmFlatButton* FSaveCloseButton = nullptr;
    TCrmFlatButton* FSaveNewButton = nullptr;
    TCrmFlatButton* FEmailTagsButton = nullptr;
    TCrmFlatButton* FParametersButton = nullptr;
    TCrmFlatButton* FSeparatorButton = nullptr;
    TCrmFlatButton* FLangButton = nullptr;
    TCrmFlatButton* FOkButton = nullptr;
    QLabel* FLockedLabel = nullptr;
    // The combo boxes and check boxes the read-only state disabled (they
    // come back enabled with it; the ones the form disabled itself stay).
    std::vector<QPointer<QWidget>> FReadOnlyDisabled;
    bool FControlsReadOnly = false;
    QLabel* FSimpleLockedLabel = nullptr;
    QMenu* FLangPopup = nullptr;
};

// Draws a form section: face colour, the dotted top row, the dashed line 25
// pixels below it and the caption.
void DrawFormSection(class QPainter& P, const QRect& Rect, const QColor& Face, const QString& Caption);

// The shown record form of that record (the form name's record type and
// the ID), or null.
TAppForm* FindRecordForm(const QString& FormName, const QString& ID);

// Creates, sets up and shows a record form in the openers' order. OpenID
// non-empty opens that record, otherwise a new record is started; a record
// that already has a form brings that form to the front instead (answered
// as the form). Answers the shown form, or null when its Setup failed
// (already reported).
TAppForm* OpenRecordForm(const QString& FormName, const QString& ParentID, const QString& ParentType,
                         const QString& TreeID, const QString& OpenID);

// The data grid of a record form or lookup window, set up for the form
// engine (actions to the dispatcher, icons by name, the data module's
// lookup lists).
std::unique_ptr<IFormGrid> NewFormGrid(QWidget* Parent, const TGridElement& Element, TAppForm* Form);
