#pragma once

// TCrmGrid: the data grid. One composite widget (search panel with view
// button, filter button, quick search and filter strip; toolbar; optional
// category tree; data tree; pager footer; progress panel) configured at run
// time from a stored grid definition.
//
// The widget is thin: the definition is read by GridDefinition, the SQL is
// completed by GridQuery, rows are built off the GUI thread by GridWorker into
// a GridRows store and shown through TGridModel; the category tree's logic is
// TCategoryTree.
//
// Thread contract: every member is called on the GUI thread. A query runs on
// a pool worker that reads only its own copy of what it needs; destroying the
// grid or opening it again stops the running query, whose reply is then
// dropped.

#include "core/CategoryTree.h"
#include "logic/GridDefinition.h"
#include "logic/GridFilter.h"
#include "core/GridModel.h"
#include "logic/GridQuery.h"
#include "core/GridWorker.h"
#include "gui/CrmToolBar.h"
#include "gui/CrmSearchControl.h"

#include <QPointer>
#include <QTreeView>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QMenu;
class QShortcut;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCrmData;
class TCrmDataSet;
class TCrmFlatButton;
class TCrmImageList;
class TCrmMultiSelector;
class TCrmGrid;

// The data tree with its back link to the grid.
class TCrmGridTree : public QTreeView {
    Q_OBJECT
public:
    explicit TCrmGridTree(TCrmGrid* grid);
    TCrmGrid* Grid() const { return FGrid; }
    // The grid is going: nothing may reach it any more.
    void DetachGrid() { FGrid = nullptr; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void updateGeometries() override;

private:
    bool acceptsDrag(QDropEvent* event) const;
    TCrmGrid* FGrid;
};

// The grid's footer: the pager label and buttons.
class TGridFooter : public QWidget {
    Q_OBJECT
public:
    explicit TGridFooter(QWidget* parent = nullptr);
    QString LabelText() const;
    void SetLabelText(const QString& text);
    QToolButton* Button(int i) const { return FButtons[i]; } // first, prior, next, last

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    QLabel* FLabel;
    QToolButton* FButtons[4];
};

class TCrmGrid : public QWidget, public ICrmActionTarget {
    Q_OBJECT
public:
    explicit TCrmGrid(QWidget* parent = nullptr);
    ~TCrmGrid() override;

    // ---- definition ----
    // Takes every definition of the server-client object whose base type
    // equals baseType as a view and applies the first.
    void SetupGrid(const QString& baseType, const QString& defaultView = QString());
    void SetupGrid(const QList<TGridSource>& grids, const QString& baseType);
    void ApplyView(int index);
    int ActiveViewIndex() const { return FActiveView; }
    const QList<TCrmGridView>& Views() const { return FViews.Views; }
    void SetupFromXML(const QString& xml);
    void SetupButtonsXML(const QString& xml);
    // Appends a data column: caption "_" is empty, align by its first letter
    // (C/L/R; other text containing "fixed" freezes the column at the left),
    // width 75 when unreadable. Returns the column's index.
    int AddColumn(const QString& caption, const QString& align, const QString& width);
    void ClearColumns();
    // Switching from true to false removes the columns.
    bool Active() const { return FActive; }
    void SetActive(bool on);
    // Kept for hosts that call it; views are chosen by ApplyView.
    void SetupFromIndex(int) {}
    int ColumnsCount() const { return int(FDef.Columns.size()); }
    const TGridColumn* GetColumn(int index) const;
    const TGridDefinition& Definition() const { return FDef; }
    QString SQL() const { return FDef.SQL; }
    void SetSQL(const QString& sql) { FDef.SQL = sql; }
    QString Caption() const { return FCaption; }

    QString GridID, BaseType, BaseID, BaseButtons, BaseName, ParentType, RootCaption, XMLFilter;
    // The advanced filter's parts of the query: join clauses and conditions.
    // Set through SetAdvancedFilter; the next Open shows on the filter
    // button whether they filter.
    QString FilterInnerPart, FilterWherePart;
    // The advanced filter in force: its query parts, what its inputs held
    // (the pop-up shows them again) and its conditions in words (the filter
    // button's tool tip). Empty parts remove the filter. Does not reopen.
    void SetAdvancedFilter(const QString& InnerPart, const QString& WherePart, const TFilterInputs& Inputs,
                           const QString& Description);
    const TFilterInputs& FilterInputs() const { return FFilterInputs; }
    bool FilterActive() const { return !FilterInnerPart.isEmpty() || !FilterWherePart.isEmpty(); }
    TCrmFlatButton* FilterButton() const { return FFilterButton; }
    QString ParentID;
    QString OrderString;
    bool IsOpen = false;
    int TabIndex = 0;
    int ImageIndex = 0;
    QString FormName() const { return FDef.FormName; }
    IGridFormData* FormData = nullptr; // not owned
    // Emptied at every reading of a grid XML; receives the reader's complaint
    // about malformed XML. Not owned; may stay null.
    QStringList* Log = nullptr;
    // Lookup lists for picklist filters (the data module's collection); not owned.
    // Attached to the grid's picklist filters now and at every later reading.
    void SetSelector(TCrmMultiSelector* selector);

    // ---- query ----
    QString PrepareQuery() const;
    void Open(std::function<void()> afterOpen = {});
    // Queries the shown page again, as after a record behind it was saved
    // or deleted: the rows stay on screen until the new ones arrive, then
    // the selected rows (by ID; a row that is gone leaves the selection on
    // the row now in its place) and the scroll position are put back.
    void RefreshPage();
    void Clear();
    int Page() const { return FPage; }
    void SetPage(int page) { FPage = std::max(0, page); }
    bool Pagging() const { return FDef.Pagging; }
    void SetPagging(bool on);
    int RowsCount() const { return FPager.RowsCount; }
    const TGridPager& Pager() const { return FPager; }
    QString FooterText() const;
    bool IsLoading() const { return bool(FJob); }
    // Test seam: runs instead of the server request, on the worker thread.
    std::function<void(TCrmDataSet&, const QString&)> QueryRunner;

    // ---- actions ----
    void RunGridAction(const QString& actionName) override;
    // Stores the row order; false (and a message) when a statement failed.
    bool SaveOrder();
    QString SelectedID() const;
    QString SelectedIDs() const;
    QString SelectedRowType() const;
    QString GetSelectedIDsList() const;
    // Data of the first selected row in the first column showing fieldName.
    QString SelectedValue(const QString& fieldName) const;
    QString SearchButtonText() const;
    void SetSearchButtonText(const QString& text);
    bool SearchVisible() const;
    void SetSearchVisible(bool on);
    void FocusSearch();
    // Runs the quick search: page 0, then the first row selected and focused.
    void Search();
    QString DropData() const { return FDropData; }
    void HeaderClicked(int section);
    // Text dropped from outside: pieces split at TAB/CR/LF, each + "|".
    void AcceptDroppedText(const QString& text);
    static QString DropTextToData(const QString& text);
    // Moves the selected rows to target (before/inside/after); false when
    // nothing moved.
    enum class DropPosition { Above, On, Below, Nowhere };
    bool DropRows(const QModelIndex& target, DropPosition position);
    void DoubleClicked();
    // Groups the shown rows by the first data column.
    void OnGroupColumn();

    // ---- category tree ----
    void LoadTree();
    // Saves the whole tree; false (and "Can't save tree") when refused.
    bool SaveTree();
    bool TreeVisible() const;
    void SetTreeVisible(bool on);
    QString TreeSelectedID() const;
    bool TreeEditMode() const { return FTreeEditMode; }
    void SetTreeEditMode(bool on);
    QString DragTargetID;
    TCategoryTree& Categories() { return FCategories; }
    // Selects the category with this ID in the tree (empty: none).
    void SelectCategory(const QString& id);
    void CategoryDoubleClicked();
    // Rows of a grid dropped on a category (empty ID: the root or no node).
    void RowsDroppedOnCategory(const QString& id);
    // Shows the category tree again. Loaded: as loaded, with the root caption
    // expanded and every category folded; otherwise the categories stay
    // expanded as they were.
    void RebuildNavTree(bool Loaded = false);

    // ---- look ----
    QColor BorderColor() const { return FBorderColor; }
    void SetBorderColor(const QColor& c);
    bool HeaderVisible() const;
    void SetHeaderVisible(bool on);
    bool Numbering() const;
    void SetNumbering(bool on);
    TCrmImageList* Images() const { return FImages; }
    void SetImages(TCrmImageList* images);

    // ---- parts ----
    TCrmGridTree* Tree() const { return FTree; }
    // The overlay that shows the lead and the fixed columns over the data
    // tree's left edge while it scrolls sideways; hidden without fixed columns.
    TCrmGridTree* FrozenTree() const { return FFrozen; }
    TGridModel* Model() const { return FModel; }
    QTreeWidget* NavTree() const { return FNavTree; }
    TCrmToolBar* ToolBar() const { return FToolBar; }
    TGridFooter* Footer() const { return FFooter; }
    QWidget* ProgressPanel() const { return FProgress; }
    QLineEdit* SearchEdit() const { return FSearchEdit; }
    QWidget* FilterStrip() const { return FFilterStrip; }
    QMenu* ViewMenu() const { return FViewMenu; }
    QMenu* TreeMenu() const { return FTreeMenu; }

    // ---- events ----
    std::function<void(TCrmGrid*, const QString&)> OnActionEvent;
    std::function<void(TCrmGrid*)> OnClickEvent;
    std::function<void(TCrmGrid*)> OnDblClick;
    std::function<void(TCrmGrid*, const QPoint&)> OnFilterClick;
    std::function<int(const QString&)> OnImageName;
    std::function<int(const QString&)> OnImageNameBig;
    std::function<void(TCrmGrid*)> OnAfterSetupEvent;
    // How the grid shows its few messages; a message box when not set.
    std::function<void(const QString&)> OnMessage;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    friend class TCrmGridTree;
    class SearchBinding;
    class QuickSearch;

    // The constructor's parts, made and wired in this order.
    QWidget* buildSearchPanel();
    QWidget* buildTrees();
    void buildProgressPanel();
    void buildTreeMenu();
    TGridReadContext readContext() const;
    TGridBuildSpec buildSpec() const;
    void applyColumns();
    void createFilterControls();
    void fillRows(std::shared_ptr<TGridRowStore> store, quint64 generation, const std::function<void()>& after);
    void stopWorker();
    void startQuery(std::function<void()> afterOpen, bool keepRows);
    void updateFilterButton();
    void setProgress(bool on);
    void updatePager();
    void message(const QString& text);
    QString searchSQL() const;
    QString treeCondition() const;
    void expandGroups();
    // Keeps the frozen overlay in step with the data tree (columns, widths,
    // order, grouping, expansion) and places it.
    void syncFrozen();
    void placeFrozen();

    TGridDefinition FDef;
    // Direction of the header's sort column, kept here: the header turns its
    // own glyph on a click before it reports the click.
    Qt::SortOrder FSortOrder = Qt::AscendingOrder;
    TGridViewSet FViews;
    int FActiveView = -1;
    QString FCaption;
    int FPage = 0;
    TGridPager FPager;
    QString FFooterError;
    TFilterInputs FFilterInputs;
    QString FFilterDescription;
    std::shared_ptr<TGridJob> FJob;
    TGridWorkers FWorkers;
    quint64 FGeneration = 0;
    QString FDropData;
    QString FOnClickAction;
    bool FTreeEditMode = false;
    bool FMainWidened = false;
    bool FActive = false;
    bool FSyncingFrozen = false;
    TCategoryTree FCategories;
    QColor FBorderColor;
    QPointer<TCrmImageList> FImagesGuard;
    TCrmImageList* FImages = nullptr;
    TCrmMultiSelector* FSelector = nullptr;

    std::unique_ptr<SearchBinding> FSearchBinding;
    std::unique_ptr<QuickSearch> FQuickSearch;
    TCrmData* FSearchData = nullptr;
    QList<QShortcut*> FShortcuts;

    QWidget* FSearchPanel = nullptr;
    QWidget* FBaseSearchPanel = nullptr;
    TCrmFlatButton* FViewButton = nullptr;
    TCrmFlatButton* FFilterButton = nullptr;
    QLineEdit* FSearchEdit = nullptr;
    QWidget* FFilterStrip = nullptr;
    TCrmToolBar* FToolBar = nullptr;
    QWidget* FLeftPanel = nullptr;
    QWidget* FSplitter = nullptr;
    QTreeWidget* FNavTree = nullptr;
    QMenu* FTreeMenu = nullptr;
    QMenu* FViewMenu = nullptr;
    TCrmGridTree* FTree = nullptr;
    TCrmGridTree* FFrozen = nullptr;
    TGridModel* FModel = nullptr;
    TGridFooter* FFooter = nullptr;
    QWidget* FProgress = nullptr;
};

// Data of the grid's first selected row in the first column showing fieldName.
QString GetGridSelectedValue(const TCrmGrid* grid, const QString& fieldName);
