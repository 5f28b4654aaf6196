#pragma once
// The administrator's editor of the stored action scripts ("sys_actions"):
// the actions listed by name (descending), one script in the editor,
// "SAVE", "COMPILE" and "RUN" on the edited text, "ADD ACTION", renaming in
// place.
//
// A top-level window of its own, freed when closed. ShowActionEditor()
// makes none for a user who is not an administrator; a window shown to one
// anyway closes at once. An edited script is not lost unasked: closing the
// window and opening another action ask "Uložiť zmeny?" first (Yes saves
// and closes or opens the other action once the server has the script, and
// stays when the save fails; No discards; Cancel stays). Saving and
// renaming need the ".edit" right of "sys_actions". GUI thread only.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class TCodeEditor;
class TCrmFlatButton;
class TRequestRunner;

// One "sys_actions" row as listed.
struct TActionItem {
    QString Name;
    QString DragSourceType; // not used
    QString DragTargetType; // not used
    QString Script;
    QString ID;
};

class TActionEditor : public QWidget {
    Q_OBJECT
public:
    explicit TActionEditor(QWidget* Parent = nullptr);
    ~TActionEditor() override;

    // The script shown for a new window: steps through a row set.
    static QString SampleScript();

    // Lists the actions; off the GUI thread, like the saves below (the
    // window shows it waits; a failure is said once the answer is in).
    void LoadActions();
    // Opens the first selected action in the editor (a click does it; the
    // edits of the action open before are saved, dropped or kept by the
    // answer to "Uložiť zmeny?").
    void TreeDblClick();
    // "ADD ACTION": asks the new action's name, inserts its row and opens
    // it; false when no name was given. A refused insert is said.
    bool AddButtonClick();
    // Saves the editor's text as the active action's script; nothing
    // without an active action or without the right (false). A save the
    // server refuses says "Can't save action!" and keeps the stored script
    // as it was. Done, when given, learns the outcome once the server
    // answered (only when true was answered).
    bool SaveButtonClick(const std::function<void(bool)>& Done = {});
    // Compiles the editor's text (errors shown by the script host); a text
    // that compiles is said beside the buttons until it is edited.
    bool CompileButtonClick();
    QLabel* CompileStatus() const { return FCompileStatus; }
    // Compiles and runs it without record, grid or form; true when it ran
    // to its end.
    bool RunButtonClick();
    // The rename of the in-place editor: stores NewName for the item, or
    // reports the failure and puts the old name back. False when there is
    // nothing to store.
    bool RenameAction(QTreeWidgetItem* Node, const QString& NewName);

    QTreeWidget* Tree() const { return FTree; }
    TCodeEditor* ScriptEdit() const { return FScriptEdit; }
    TActionItem* ActiveAction() const { return FActiveAction; }
    // The editor's text differs from the active action's stored script.
    bool IsChanged() const;
    TActionItem* ItemOf(QTreeWidgetItem* Node) const;
    TRequestRunner* Requests() const { return FRequests; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void ClearActions();
    // Shows the script of Item and makes it the active action.
    void ShowAction(TActionItem* Item);
    TActionItem* ItemByID(const QString& ID) const;
    QTreeWidgetItem* NodeOf(const TActionItem* Item) const;

    QTreeWidget* FTree;
    TCodeEditor* FScriptEdit;
    QLabel* FCompileStatus;
    std::vector<std::unique_ptr<TActionItem>> FItems;
    TActionItem* FActiveAction = nullptr;
    bool FRenaming = false;
    bool FClosing = false;
    int FMyIcon = -1;
    TRequestRunner* FRequests;
};

// The editor for an administrator, shown; null for anyone else.
TActionEditor* ShowActionEditor();
