#pragma once
// The grid designer: one "sys_grids" row (name, icon, position, type, IDs,
// system flag, grid XML, SQL, filter XML) in six tabs, the edited texts
// tried on a live grid ("Test"), and who may use the grid: users and
// groups with None / Allow / Full Access, stored as "sys_acl" rows.
//
// Saving writes the row, then the rights: one DELETE of the grid's rows and
// one INSERT of every row with an access; when that INSERT fails the rows
// as loaded are written back and "Can't save ACL for this grid" is shown,
// so a failure never leaves the grid without its rights. A top-level
// window freed when closed; closing with changes asks "Uložiť zmeny?".
// Administrators only (ShowGridEditor makes no window for anyone else).

#include "designers/GridRights.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QTabWidget;
class QTreeWidget;
class QPlainTextEdit;
class TCodeBinding;
class TCodeEditor;
class TCrmCheckBox;
class TCrmData;
class TCrmEdit;
class TCrmGrid;
class TRequestRunner;

class TGridEditForm : public QWidget {
    Q_OBJECT
public:
    explicit TGridEditForm(QWidget* Parent = nullptr);
    ~TGridEditForm() override;

    // Reads the row and then the rights, off the GUI thread (the window
    // shows it waits).
    void LoadGrid(const QString& ID);
    void NewGrid(const QString& ParentID);
    // Writes the row, then (after "OK") the rights, off the GUI thread (the
    // window takes no input meanwhile); Done with true when both were
    // stored.
    void Save(const std::function<void(bool)>& Done = {});
    void SaveAndClose();
    // Shows "Test view" with a grid built from the editors' current texts.
    void Test();

    void LoadRights();
    // Done with true when the rights are stored (or nothing changed).
    void SaveRights(const std::function<void(bool)>& Done = {});
    // Every selected row that is not a header gets Level.
    void SetRights(int Level);

    // Whether the row or the rights differ from what was loaded or saved.
    bool IsChanged();

    TCrmData* SrcData() const { return FData.get(); }
    TCrmEdit* GridNameEdit() const { return FNameEdit; }
    TCrmEdit* IDEdit() const { return FIDEdit; }
    TCrmEdit* ParentEdit() const { return FParentEdit; }
    TCodeEditor* XMLEdit() const { return FXmlEdit; }
    TCodeEditor* SQLEdit() const { return FSqlEdit; }
    TCodeEditor* FilterEdit() const { return FFilterEdit; }
    TCrmGrid* TestGrid() const { return FTestGrid; }
    QTreeWidget* AccessGrid() const { return FAccessGrid; }
    QTabWidget* PageControl() const { return FPages; }
    // The rights as shown: the two headers first, then users and groups.
    const QList<TGridAccessNode>& Nodes() const { return FNodes; }
    // The grid's ID as the rights are stored under.
    QString GridID() const;
    TRequestRunner* Requests() const { return FRequests; }

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void RefreshRightsTexts();

    std::unique_ptr<TCrmData> FData;
    TCrmEdit* FNameEdit;
    TCrmEdit* FIconEdit;
    TCrmEdit* FOrderEdit;
    TCrmEdit* FTypeEdit;
    TCrmEdit* FIDEdit;
    TCrmEdit* FParentEdit;
    TCrmCheckBox* FSystemCheck;
    QTabWidget* FPages;
    TCodeEditor* FXmlEdit;
    TCodeEditor* FSqlEdit;
    TCodeEditor* FFilterEdit;
    TCrmGrid* FTestGrid;
    QPlainTextEdit* FLog;
    QStringList FLogLines;
    QTreeWidget* FAccessGrid;
    std::unique_ptr<TCodeBinding> FXmlBinding, FSqlBinding, FFilterBinding;
    QList<TGridAccessNode> FNodes;
    QStringList FLoadedRights; // INSERT rows as last loaded or saved
    bool FClosing = false;
    TRequestRunner* FRequests;
};

// Administrators only: a shown designer loaded with the grid ID (or, with
// New, a new grid under ParentID); null for anyone else.
TGridEditForm* ShowGridEditor(const QString& ID);
TGridEditForm* ShowNewGridEditor(const QString& ParentID);
