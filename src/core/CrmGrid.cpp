/*
 * Shows the rows of a database query as a sortable, groupable tree of columns, with a filter
 * strip, toolbar, pager footer and an optional category tree beside it. SetupGrid collects the
 * grid definitions and ApplyView picks one. SetupFromXML then reads it into FDef and rebuilds the
 * columns, the filter controls and the category tree. Open and startQuery build the SQL from FDef,
 * the quick search, the filter controls, the selected category and the advanced filter, and hand
 * it to FWorkers as a job stamped with FGeneration. fillRows accepts only the reply of the newest
 * job, installs its row store in FModel, and then realigns the frozen view (FFrozen, the lead and
 * fixed columns laid over FTree's left edge) and the pager. The selection helpers read the model's
 * store in tree order, so FDef, FPage, FGeneration and the current store are the state that almost
 * every method shares.
 */
#include "core/CrmGrid.h"
#include "core/CrmGridSearch.h"
#include "logic/SqlPlaceholders.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "core/CrmComboBox.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/GridPainter.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"
#include "gui/CrmWeekCalendar.h"
#include "logic/CrmCore.h"
#include "logic/CrmMain.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QScrollBar>
#include <QSet>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace {

// Builds the caption shown before a date or pick-list filter: the text gets a trailing colon and
// the theme font and text colour. It is parented to the strip, so deleting the strip's children
// deletes it too.
QLabel* filterLabel(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text + u':', parent);
    l->setFont(CrmFont());
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, CrmColorText);
    l->setPalette(pal);
    return l;
}

} // namespace

// ---- grid --------------------------------------------------------------------------

TCrmGrid::~TCrmGrid()
{
    // The running job's delivery captures this grid, so it is stopped and released before anything
    // else is torn down.
    stopWorker();
    // The filter controls leave the search binding and the search data while
    // both still exist (members and children would go after them).
    // A control may take a sibling with it (its label).
    QList<QPointer<QWidget>> controls;
    // Guarded pointers are collected first because deleting one control can delete a sibling. The
    // sibling's pointer then reads null, and deleting null does nothing.
    for (QWidget* w : FFilterStrip->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controls.append(w);
    for (const QPointer<QWidget>& w : controls)
        delete w.data();
    // The views would otherwise go in QWidget's destructor, after this
    // object's part has ended, and their own teardown (the header's viewport
    // event re-laying the tree while a window closes) reaches back into the
    // grid. They forget the grid, stop signalling it, and go now while it is
    // still whole.
    for (TCrmGridTree* t : {FTree, FFrozen}) {
        // Each view is cut loose from the grid and its signals to the grid are dropped, so its
        // teardown reaches nothing of the grid.
        t->DetachGrid();
        t->disconnect(this);
        t->header()->disconnect(this);
    }
    // With FFrozen null, placeFrozen returns at once if it is reached while the children below are
    // deleted.
    FFrozen = nullptr;
    // Same guarded pattern for every child: a child that another child's destructor already
    // removed reads null here.
    QList<QPointer<QObject>> children;
    for (QObject* o : this->children())
        children.append(o);
    for (const QPointer<QObject>& o : children)
        delete o.data();
}

// Routes a notice to the host's OnMessage handler when one is set, otherwise to a modal
// information box over the grid.
void TCrmGrid::message(const QString& text)
{
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::information(this, QString(), text);
}

// Bundles the callbacks that the definition readers need. Access checks answer false while CrmApi
// is absent, and a fresh context is built on each call.
TGridReadContext TCrmGrid::readContext() const
{
    TGridReadContext ctx;
    ctx.ImageName = OnImageName;
    ctx.HasAccess = [](const QString& right) { return CrmApi && CrmApi->ACLHaveAccess(right); };
    ctx.Translate = [](const QString& s) { return TranslateText(s); };
    ctx.FormData = FormData;
    return ctx;
}

// ---- definition ----------------------------------------------------------------------

void TCrmGrid::SetupGrid(const QString& baseType, const QString&)
{
    // Copies each grid definition that CrmApi holds into a plain list. Without CrmApi the list is
    // empty and no view is applied. The second parameter is ignored.
    QList<TGridSource> grids;
    for (int i = 0; CrmApi && i < CrmApi->GridCount(); ++i) {
        const TApiGrid* g = CrmApi->GetGrid(i);
        grids.append({g->ID, g->Name, g->BaseType, g->BaseID, g->BaseButtons, g->XML, g->SQL, g->XMLFilter});
    }
    SetupGrid(grids, baseType);
}

// Rebuilds the view menu from the definitions matching baseType. Each action's data is its index
// in FViews.Views, which is how a menu choice finds its view again.
void TCrmGrid::SetupGrid(const QList<TGridSource>& grids, const QString& baseType)
{
    FViewMenu->clear();
    FViews = TakeGridViews(grids, baseType);
    FCaption = FViews.Caption;
    BaseType = FViews.BaseType;
    BaseID = FViews.BaseID;
    BaseButtons = FViews.BaseButtons;
    for (int i = 0; i < FViews.Views.size(); ++i)
        FViewMenu->addAction(TranslateText(FViews.Views[i].Caption))->setData(i);
    // The view button is shown only when at least one view exists.
    FViewButton->setVisible(!FViews.Views.isEmpty());
    // The first view is always the starting one. With no views, ApplyView returns early and FDef
    // keeps the previous definition.
    ApplyView(0);
    // Buttons are read after ApplyView because ReadGridButtonsXML takes the new view's
    // AllowChangeOrder and CanExport from FDef.
    SetupButtonsXML(BaseButtons);
}

void TCrmGrid::ApplyView(int index)
{
    // An index outside the views changes nothing.
    if (index < 0 || index >= FViews.Views.size())
        return;
    const TCrmGridView& v = FViews.Views[index];
    FActiveView = index;
    FDef.SQL = v.SQL;
    XMLFilter = v.XMLFilter;
    GridID = v.ID;
    // View names are stored definitions, shown in the user's language.
    FCaption = TranslateText(v.Caption);
    FViewButton->SetCaption(FCaption);
    FViewButton->Loaded(); // fit the new caption
    // The button is never narrower than its fitted width or the caption's text width plus 34
    // pixels. For example, text 100 wide on a button fitted to 90 gives 134.
    FViewButton->setFixedWidth(std::max(FViewButton->width(), GetTextWidth(FViewButton->font(), FCaption) + 34));
    // Another view has other filter inputs: its filter starts empty.
    FilterInnerPart.clear();
    FilterWherePart.clear();
    FFilterInputs = {};
    FFilterDescription.clear();
    updateFilterButton();
    // The definition is read last, after the old view's filter is gone, so the first query of the
    // new view carries none of it.
    SetupFromXML(v.XML);
    if (OnAfterSetupEvent)
        OnAfterSetupEvent(this);
}

void TCrmGrid::SetupFromXML(const QString& xml)
{
    // Any query still running belongs to the previous definition.
    stopWorker();
    if (OnImageName && FImages)
        FFilterButton->SetImageIndex(OnImageName(QStringLiteral("document-search-result")));
    FSearchEdit->clear();
    if (Log)
        Log->clear();
    // ReadGridXML fills FDef in place, and errors it records are appended to Log when a log is
    // attached.
    ReadGridXML(FDef, xml, readContext());
    if (Log && !FDef.Error.isEmpty())
        Log->append(FDef.Error);
    // The old rows are dropped and the pager reset to zero rows, so nothing from the previous
    // definition shows under the new columns before Open.
    FModel->SetStore(nullptr);
    FPager = TGridPager::Compute(0, 0);
    FFooterError.clear();
    applyColumns();
    createFilterControls();
    FQuickSearch->field = FDef.SearchField;
    FFooter->setVisible(FDef.Pagging);
    // The category tree appears only when the definition has a tree query. LoadTree runs that
    // query at once, on this thread.
    if (!FDef.TreeSQL.isEmpty()) {
        LoadTree();
        SetTreeVisible(true);
    } else {
        SetTreeVisible(false);
    }
}

// Model column 0 is the lead (numbering) column, and definition column i is model column i + 1.
// Each column gets at least 28 pixels: a width of 10 becomes 28.
void TCrmGrid::applyColumns()
{
    QStringList captions;
    QList<int> icons;
    for (const TGridColumn& c : FDef.Columns) {
        captions << c.Caption;
        icons << c.IconIndex;
    }
    FModel->SetCaptions(captions);
    FModel->SetColumnIcons(icons);
    FModel->SetImageName(OnImageName);
    // The tree's delegate must be a TGridDelegate for this cast to hold.
    auto* d = static_cast<TGridDelegate*>(FTree->itemDelegate());
    d->SetColumns(FDef.Columns);
    d->SetImages(FImages);
    QHeaderView* h = FTree->header();
    // Reset so that fillRows widens the grouping column once for each reading of the definition.
    FMainWidened = false;
    h->setMinimumSectionSize(20);
    h->resizeSection(0, 20);
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    FTree->setColumnHidden(0, !FDef.LeadColumnVisible);
    for (int i = 0; i < FDef.Columns.size(); ++i) {
        FTree->setColumnHidden(i + 1, false);
        h->setSectionResizeMode(i + 1, QHeaderView::Interactive);
        h->resizeSection(i + 1, std::max(28, FDef.Columns[i].Width));
    }
    // Sort index 0 is the lead column, so only a positive index shows an indicator.
    h->setSortIndicatorShown(FDef.SortColumnIndex > 0);
    FSortOrder = Qt::AscendingOrder;
    if (FDef.SortColumnIndex > 0)
        h->setSortIndicator(FDef.SortColumnIndex, Qt::AscendingOrder);
    // Picture cells make rows differ in height, which uniform row heights would hide, so both
    // views drop them when any column is a picture.
    bool pictures = false;
    for (const TGridColumn& c : FDef.Columns)
        pictures = pictures || c.ColType == ctPicture;
    FTree->setUniformRowHeights(!pictures);
    FFrozen->setUniformRowHeights(!pictures);
    syncFrozen();
}

// Keeps FFrozen's header in step with FTree's: same visual order and section widths, with only the
// lead and fixed columns left visible in FFrozen.
void TCrmGrid::syncFrozen()
{
    QHeaderView* h = FTree->header();
    QList<int> fixed;
    for (int i = 0; i < FDef.Columns.size(); ++i)
        if (FDef.Columns[i].Fixed && !FTree->isColumnHidden(i + 1))
            fixed << i + 1;
    // With no visible fixed column, or while the header's section count does not match the model's
    // column count yet, there is nothing to align and the frozen view is hidden.
    if (fixed.isEmpty() || h->count() != FModel->columnCount()) {
        FFrozen->hide();
        return;
    }
    // Raised while this method moves and resizes sections, and lowered again before the view is
    // shown.
    FSyncingFrozen = true;
    // The lead and the fixed columns lead the scrolling ones.
    if (h->visualIndex(0) != 0)
        h->moveSection(h->visualIndex(0), 0);
    // Fixed columns follow the lead column in definition order: with fixed model columns 3 and 5
    // the visual order starts 0, 3, 5, then the rest.
    int to = 1;
    for (int c : fixed) {
        if (h->visualIndex(c) != to)
            h->moveSection(h->visualIndex(c), to);
        ++to;
    }
    QHeaderView* fh = FFrozen->header();
    // Walks the main header in visual order and moves each logical column of the frozen header to
    // the same place. Hidden main columns stay hidden there too.
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (fh->visualIndex(c) != v)
            fh->moveSection(fh->visualIndex(c), v);
        FFrozen->setColumnHidden(c, FTree->isColumnHidden(c) || !(c == 0 || fixed.contains(c)));
        fh->resizeSection(c, h->sectionSize(c));
    }
    fh->setVisible(!h->isHidden());
    fh->setSortIndicatorShown(h->isSortIndicatorShown());
    fh->setSortIndicator(h->sortIndicatorSection(), h->sortIndicatorOrder());
    FFrozen->setRootIsDecorated(FTree->rootIsDecorated());
    FFrozen->setIndentation(FTree->indentation());
    FFrozen->setTreePosition(FTree->treePosition());
    FSyncingFrozen = false;
    FFrozen->show();
    // Geometry depends on the section widths just copied, so it is set after them.
    placeFrozen();
}

// Lays the frozen view over the main tree's left edge inside its frame. Its width is the sum of
// its visible sections (lead 20 plus a fixed 100 gives 120), and its height is the viewport plus
// the header. Its scroll position is copied so the rows line up.
void TCrmGrid::placeFrozen()
{
    if (!FFrozen || FFrozen->isHidden())
        return;
    int width = 0;
    for (int c = 0; c < FFrozen->header()->count(); ++c)
        if (!FFrozen->isColumnHidden(c))
            width += FFrozen->header()->sectionSize(c);
    const int header = FTree->header()->isHidden() ? 0 : FTree->header()->height();
    FFrozen->setGeometry(FTree->frameWidth(), FTree->frameWidth(), width, FTree->viewport()->height() + header);
    FFrozen->verticalScrollBar()->setValue(FTree->verticalScrollBar()->value());
}

void TCrmGrid::createFilterControls()
{
    // Every layout item except the last is removed, and new controls are inserted before that kept
    // item, in definition order.
    auto* layout = static_cast<QHBoxLayout*>(FFilterStrip->layout());
    while (layout->count() > 1) {
        QLayoutItem* item = layout->takeAt(0);
        QPointer<QWidget> w = item->widget();
        delete item;
        delete w.data(); // null when a control took it with it

    }
    int at = 0;
    // A changed filter can shrink the result, so a click reloads from the first page.
    auto reopen = [this] {
        FPage = 0;
        Open();
    };
    for (const TGridFilterControl& f : FDef.Filters) {
        switch (f.kind) {
        case TGridFilterControl::WeekCalendar:
        case TGridFilterControl::MonthWeekCalendar: {
            auto* w = new TCrmWeekCalendar(FFilterStrip);
            w->SetCalendarType(f.kind == TGridFilterControl::WeekCalendar ? ctWeek : ctMonth);
            w->CrmDataField = f.Field;
            w->CrmSearchOperator = f.Operator;
            // Calendar controls register with FSearchBinding, whose controls searchSQL asks one by
            // one. Edits and pick lists bind to FSearchData instead.
            w->SetCrmDataSource(FSearchBinding.get());
            connect(w, &TCrmWeekCalendar::CrmOnClik, this, reopen);
            layout->insertWidget(at++, w);
            break;
        }
        case TGridFilterControl::MonthCalendar: {
            auto* m = new TCrmMonthCalendar(FFilterStrip);
            m->CrmDataField = f.Field;
            m->CrmSearchOperator = f.Operator;
            m->SetCrmDataSource(FSearchBinding.get());
            connect(m, &TCrmMonthCalendar::OnClick, this, reopen);
            layout->insertWidget(at++, m);
            break;
        }
        case TGridFilterControl::DateEdit: {
            layout->insertWidget(at++, filterLabel(f.Label, FFilterStrip));
            auto* e = new TCrmEdit(FFilterStrip);
            e->SetCrmKind(ekDate);
            e->SetCrmDataField(f.Field);
            e->SetCrmSearchOperator(f.Operator);
            e->SetCrmDataSource(FSearchData);
            // Width is 8 pixels per unit of the definition's width: 10 gives 80.
            e->setFixedWidth(8 * f.Width);
            layout->insertWidget(at++, e);
            // The edit's button stands beside it in the strip, outside the
            // layout: the next control starts 32 pixels after the edit (the
            // layout puts its spacing once beside a space).
            if (e->CrmShowButton())
                layout->insertSpacing(at++, 32 - layout->spacing());
            break;
        }
        case TGridFilterControl::PickList: {
            layout->insertWidget(at++, filterLabel(f.Label, FFilterStrip));
            auto* c = new TCrmComboBox(FFilterStrip);
            c->SetStyle(csDropDownList);
            // An empty first entry: a chosen value can be taken back.
            c->SetCrmShowNull(true);
            c->CrmDataField = f.Field;
            c->SetCrmSelectorName(f.List);
            // The grid's pick lists read the host's collection of lookup lists.
            if (FSelector)
                c->SetCrmMultiSelector(FSelector);
            c->SetCrmDataSource(FSearchData);
            c->setFixedWidth(8 * f.Width);
            layout->insertWidget(at++, c);
            break;
        }
        }
    }
    // The strip is hidden when the definition has no filters.
    FFilterStrip->setVisible(!FDef.Filters.isEmpty());
}

// The selector is kept for pick lists created later and given now to the existing ones. A null
// selector leaves the existing ones unchanged.
void TCrmGrid::SetSelector(TCrmMultiSelector* selector)
{
    FSelector = selector;
    if (!selector)
        return;
    for (TCrmComboBox* c : FFilterStrip->findChildren<TCrmComboBox*>())
        c->SetCrmMultiSelector(selector);
}

void TCrmGrid::SetupButtonsXML(const QString& xml)
{
    // Old shortcuts and buttons go first, so repeated calls never stack them.
    qDeleteAll(FShortcuts);
    FShortcuts.clear();
    FToolBar->Clear();
    const TGridButtons buttons = ReadGridButtonsXML(xml, FDef.AllowChangeOrder, FDef.CanExport, readContext());
    FOnClickAction = buttons.OnClickActionName;
    for (const TGridButtonDef& b : buttons.Items) {
        if (b.kind == TGridButtonDef::Separator) {
            FToolBar->AddSeparator();
        } else {
            // The save-order button gets no action name: it is wired directly to SaveOrder below.
            FToolBar->AddButton(b.Caption, b.ImageIndex, b.kind == TGridButtonDef::SaveOrder ? QString() : b.Action);
            if (b.kind == TGridButtonDef::SaveOrder && !FToolBar->Buttons().isEmpty()) {
                // The button just added is the last one in the toolbar.
                TCrmToolButton* save = FToolBar->Buttons().last();
                save->setObjectName(QStringLiteral("btnSaveOrder"));
                connect(save, &TCrmToolButton::OnClick, this, [this] { SaveOrder(); });
            }
        }
    }
    FToolBar->PlaceButtons();
    for (const TGridShortcut& s : buttons.Shortcuts) {
        // Shortcuts are parented to the grid and listed in FShortcuts, so the next call can delete
        // them.
        auto* sc = new QShortcut(s.Key, this);
        // Only while the grid has the focus.
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        // The action name is copied into the lambda, so it outlives this loop's definition list.
        const QString action = s.Action;
        connect(sc, &QShortcut::activated, this, [this, action] { RunGridAction(action); });
        FShortcuts.append(sc);
    }
}

// Returns the new column's index in the definition; its model column is that index plus 1.
int TCrmGrid::AddColumn(const QString& caption, const QString& align, const QString& width)
{
    FDef.Columns.append(MakeGridColumn(caption, align, width, readContext()));
    applyColumns();
    return int(FDef.Columns.size()) - 1;
}

void TCrmGrid::ClearColumns()
{
    FDef.Columns.clear();
    FModel->SetStore(nullptr);
    applyColumns();
}

// Deactivating an active grid clears its columns. Activating only sets the flag.
void TCrmGrid::SetActive(bool on)
{
    if (FActive && !on)
        ClearColumns();
    FActive = on;
}

// Returns null for an index outside the definition's columns.
const TGridColumn* TCrmGrid::GetColumn(int index) const
{
    return index >= 0 && index < FDef.Columns.size() ? &FDef.Columns[index] : nullptr;
}

// ---- query -------------------------------------------------------------------------

QString TCrmGrid::searchSQL() const
{
    // Joins the quick search, the search data and each bound control with AND, skipping empty
    // parts. For example, "A", "" and "B" give "A AND B".
    QString sql = FQuickSearch->GetSearchSQL();
    auto add = [&sql](const QString& part) {
        if (!part.isEmpty())
            sql = sql.isEmpty() ? part : sql + QStringLiteral(" AND ") + part;
    };
    add(FSearchData->GetSearchSQL());
    for (ICrmSearchControl* c : FSearchBinding->controls)
        add(c->GetSearchSQL());
    return sql;
}

// Gives a condition only while the tree is shown and a category is selected. The condition is
// built from that node's Lft and Rgt bounds, and an ID not found in FCategories gives none.
QString TCrmGrid::treeCondition() const
{
    if (!TreeVisible())
        return QString();
    const auto sel = FNavTree->selectedItems();
    if (sel.isEmpty())
        return QString();
    const TCategoryNode* n = FCategories.FindByID(sel.first()->data(0, Qt::UserRole).toString());
    return n ? GridTreeCondition(n->Lft, n->Rgt) : QString();
}

// Gathers every part of the query, and PrepareGridQuery assembles the final SQL from them. Without
// a session user the user ID is empty.
QString TCrmGrid::PrepareQuery() const
{
    TGridQueryInput in;
    in.SQL = FDef.SQL;
    in.ReplaceList = &FDef.ReplaceList;
    in.SearchSQL = searchSQL();
    in.TreeCondition = treeCondition();
    in.FilterInnerPart = FilterInnerPart;
    in.FilterWherePart = FilterWherePart;
    in.ParentID = ParentID;
    in.UserID = SessionUserID().value_or(QString());
    in.OrderString = OrderString;
    in.OrderAppend = FDef.OrderAppend;
    return PrepareGridQuery(in);
}

TGridBuildSpec TCrmGrid::buildSpec() const
{
    TGridBuildSpec spec;
    spec.Columns = FDef.Columns;
    spec.RowStyles = FDef.RowStyles;
    spec.RowIDField = FDef.RowIDField;
    spec.RowTypeField = FDef.RowTypeField;
    spec.ColorField = FDef.ColorField;
    spec.ShowSummaryRow = FDef.ShowSummaryRow;
    spec.GroupType = FDef.GroupType;
    spec.GroupColumnIndex = FDef.GroupColumnIndex;
    // The thumbnail folder is set only when CrmApi is present.
    if (CrmApi)
        spec.ThumbFolder = CrmApi->AppPath() + QStringLiteral("Cache/Img/Products/");
    return spec;
}

void TCrmGrid::stopWorker()
{
    if (FJob) {
        FJob->Stop();
        FJob.reset();
    }
}

void TCrmGrid::Clear()
{
    FModel->ClearRows();
}

void TCrmGrid::SetPagging(bool on)
{
    FDef.Pagging = on;
    FFooter->setVisible(on);
}

QString TCrmGrid::FooterText() const
{
    return FFooter->LabelText();
}

// The progress panel is centred on the grid and raised above the views while it shows.
void TCrmGrid::setProgress(bool on)
{
    FProgress->setVisible(on);
    if (auto* spinner = FProgress->findChild<TGridSpinner*>())
        spinner->SetRunning(on);
    if (on) {
        FProgress->move((width() - FProgress->width()) / 2, (height() - FProgress->height()) / 2);
        FProgress->raise();
    }
}

void TCrmGrid::Open(std::function<void()> afterOpen)
{
    startQuery(std::move(afterOpen), false);
}

// keepRows leaves the current rows visible until the reply arrives (RefreshPage uses this).
// Otherwise the rows are cleared at once and what ClearRows returns rides on the job as Discard.
void TCrmGrid::startQuery(std::function<void()> afterOpen, bool keepRows)
{
    stopWorker();
    updateFilterButton();
    // With no SQL there is nothing to run: the rows are cleared and no job starts.
    if (FDef.SQL.isEmpty()) {
        Clear();
        return;
    }
    FFooter->SetLabelText(TranslateText(QStringLiteral("Working ...")));
    auto job = std::make_shared<TGridJob>();
    if (!keepRows)
        job->Discard = FModel->ClearRows();
    job->SQL = PrepareQuery();
    // A page is GridPageSize rows long: page 2 starts at 2 × GridPageSize. A limit of -1 fetches
    // everything when paging is off.
    job->PageStart = FPage * GridPageSize;
    job->PageLimit = FDef.Pagging ? GridPageSize : -1;
    job->Spec = buildSpec();
    // Each job gets a new generation, which turns every earlier reply into a stale one.
    job->Generation = ++FGeneration;
    job->RunQuery = QueryRunner;
    const quint64 generation = job->Generation;
    // The generation and afterOpen are captured by value, so the reply can be matched to this job
    // later.
    job->Deliver = [this, generation, afterOpen](std::shared_ptr<TGridRowStore> store) {
        fillRows(std::move(store), generation, afterOpen);
    };
    FJob = job;
    setProgress(true);
    FWorkers.Start(job);
}

// Receives a finished job's rows. Only the newest job's reply is used, and afterOpen runs only on
// success.
void TCrmGrid::fillRows(std::shared_ptr<TGridRowStore> store, quint64 generation, const std::function<void()>& after)
{
    if (generation != FGeneration)
        return; // a stale reply
    FJob.reset();
    setProgress(false);
    // Inferred kinds last until the XML is read again.
    for (int c = 0; c < FDef.Columns.size() && c < store->Kinds.size(); ++c)
        FDef.Columns[c].ColType = store->Kinds[c];
    // The store's fields are read before it is moved into the model.
    const bool failed = store->Failed;
    const QString failure = store->FailureText;
    const int rows = store->RowsCount;
    const bool grouped = store->Grouped;
    const int mainColumn = store->MainColumn;
    FTree->setRootIsDecorated(grouped);
    FTree->setIndentation(grouped ? 18 : 0);
    // The store the model gave up is handed back to FWorkers to be discarded.
    FWorkers.Discard(FModel->SetStore(std::move(store)));
    FTree->setTreePosition(mainColumn);
    // Grouped by a column: the group column and the lead column are hidden, since the tree's
    // nesting shows the grouping.
    if (grouped && FDef.GroupType == gtColumn) {
        FTree->setColumnHidden(FDef.GroupColumnIndex, true);
        FTree->setColumnHidden(0, true);
        if (!FMainWidened) {
            // Once per reading of the XML: room for the tree's indent.
            FTree->header()->resizeSection(mainColumn, FTree->header()->sectionSize(mainColumn) + 18);
            FMainWidened = true;
        }
    }
    if (grouped) {
        FTree->expandAll();
        FFrozen->expandAll();
    }
    syncFrozen();

    // The pager is computed before the failure check, so it always reflects this reply's row
    // count.
    FPager = TGridPager::Compute(FPage, rows);
    if (failed) {
        // Not an empty result: say so instead of showing nothing.
        FFooter->SetLabelText(QStringLiteral("  ") + TranslateText(QStringLiteral("Chyba pri načítaní údajov")) +
                               (failure.isEmpty() ? QString() : QStringLiteral(": ") + TranslateText(failure)));
        // On failure every pager button is disabled, and only first and previous are re-enabled
        // beyond page 0. afterOpen is skipped.
        for (int i = 0; i < 4; ++i)
            FFooter->Button(i)->setEnabled(false);
        FFooter->Button(0)->setEnabled(FPage > 0);
        FFooter->Button(1)->setEnabled(FPage > 0);
        return;
    }
    // A result that shrank under the shown page shows that page empty; the
    // first-page and previous-page buttons lead back.
    updatePager();
    if (after)
        after();
}

// Footer buttons 0 to 3 are first, previous, next and last, each enabled from the computed pager.
void TCrmGrid::updatePager()
{
    FFooter->SetLabelText(FPager.FooterText);
    FFooter->Button(0)->setEnabled(FPager.FirstEnabled);
    FFooter->Button(1)->setEnabled(FPager.PriorEnabled);
    FFooter->Button(2)->setEnabled(FPager.NextEnabled);
    FFooter->Button(3)->setEnabled(FPager.LastEnabled);
}

// ---- actions --------------------------------------------------------------------------

void TCrmGrid::RunGridAction(const QString& actionName)
{
    // An empty name does nothing. Only ASCII letters are uppercased, so "sys_gridrefresh" matches
    // and other letters pass unchanged. Other names reach OnActionEvent in their uppercased form.
    if (actionName.isEmpty())
        return;
    QString name = actionName;
    for (QChar& ch : name)
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(ch.unicode() - 32);
    if (name == QLatin1String("SYS_DISABLELIMIT")) {
        // Toggles paging and reloads the current page under the new setting.
        SetPagging(!FDef.Pagging);
        Open();
    } else if (name == QLatin1String("SYS_GRIDREFRESH")) {
        Open();
    } else if (OnActionEvent) {
        OnActionEvent(this, name);
    }
}

// The host's handler takes precedence over the definition's click action.
void TCrmGrid::DoubleClicked()
{
    if (OnDblClick)
        OnDblClick(this);
    else
        RunGridAction(FOnClickAction);
}

// Runs the search from the first page. Once rows arrive, the first row becomes current and
// selected and the tree takes the focus. An empty result leaves the selection alone.
void TCrmGrid::Search()
{
    FPage = 0;
    Open([this] {
        const QModelIndex first = FModel->index(0, 0);
        if (!first.isValid())
            return;
        FTree->selectionModel()->setCurrentIndex(
            first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        FTree->setFocus();
    });
}

void TCrmGrid::HeaderClicked(int section)
{
    // The lead column and sections past the definition's columns do not sort.
    if (section < 1 || section > FDef.Columns.size())
        return;
    QHeaderView* h = FTree->header();
    Qt::SortOrder order = Qt::AscendingOrder;
    // Clicking the sorted column again flips the order. Any other column starts ascending.
    if (FDef.SortColumnIndex == section)
        order = FSortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    FSortOrder = order;
    h->setSortIndicatorShown(true);
    h->setSortIndicator(section, order);
    FDef.SortColumnIndex = section;
    const TGridRowStore* store = FModel->Store();
    // The order uses the 1-based position of the column's field in the result. For example,
    // section 2 mapped to field index 4 gives "5 ASC". Without a store or a mapped field, only the
    // indicator changes and nothing reloads.
    const int fieldIndex = store ? store->FieldIndex.value(section - 1, -1) : -1;
    if (fieldIndex < 0)
        return;
    OrderString = QString::number(fieldIndex + 1) + (order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    Open();
}

// Without rows there is nothing to save, which counts as success. Rows go in tree order, with
// summary and group rows left out.
bool TCrmGrid::SaveOrder()
{
    const TGridRowStore* store = FModel->Store();
    if (!store)
        return true;
    QList<TGridOrderRow> rows;
    for (int r : store->TreeOrder()) {
        const TGridRow& row = store->Rows[size_t(r)];
        if (!row.IsSummary && !row.IsGroup)
            rows.append({row.ID, row.RowType, row.ParentID});
    }
    const QStringList statements =
        BuildOrderStatements(rows, FDef.OrderTable, FDef.DefaultRowType, FDef.GroupType == gtParent);
    for (const QString& st : statements) {
        // Execution stops at the first statement that does not return "OK". Statements already run
        // stay run.
        if (ExecSQL(st) != QLatin1String("OK")) {
            message(QStringLiteral("Can't save order"));
            return false;
        }
    }
    return true;
}

namespace {

// Returns the store row indices of the selected rows in tree order, not in the order they were
// picked. Without a selection model the list is empty.
QList<int> selectedRows(const TCrmGridTree* tree, const TGridModel* model)
{
    QList<int> rows;
    if (!tree->selectionModel())
        return rows;
    QSet<int> chosen;
    for (const QModelIndex& i : tree->selectionModel()->selectedRows(0))
        chosen.insert(model->RowIndex(i));
    for (int r : model->Store()->TreeOrder())
        if (chosen.contains(r))
            rows.append(r);
    return rows;
}

} // namespace

// Reloads the current page with the rows kept on screen, then restores the selection, the current
// row and the scroll positions by row ID. Rows without an ID cannot be found again.
void TCrmGrid::RefreshPage()
{
    struct Kept {
        QStringList Selected;
        QString Current;
        // Place of the current row in tree order, used when its ID is gone from the new rows.
        int CurrentPlace = -1; // in tree order
        int Vertical = 0, Horizontal = 0;
    };
    auto kept = std::make_shared<Kept>();
    if (const TGridRowStore* store = FModel->Store()) {
        for (int r : selectedRows(FTree, FModel))
            if (!store->Rows[size_t(r)].ID.isEmpty())
                kept->Selected << store->Rows[size_t(r)].ID;
        const int current = FModel->RowIndex(FTree->currentIndex());
        const std::vector<int> order = store->TreeOrder();
        const auto at = std::find(order.begin(), order.end(), current);
        if (current >= 0 && at != order.end()) {
            kept->Current = store->Rows[size_t(current)].ID;
            kept->CurrentPlace = int(at - order.begin());
        }
    }
    kept->Vertical = FTree->verticalScrollBar()->value();
    kept->Horizontal = FTree->horizontalScrollBar()->value();
    startQuery(
        [this, kept] {
            const TGridRowStore* store = FModel->Store();
            if (!store)
                return;
            const std::vector<int> order = store->TreeOrder();
            QItemSelection selection;
            QModelIndex current;
            for (int r : order) {
                const QString& id = store->Rows[size_t(r)].ID;
                if (id.isEmpty())
                    continue;
                const QModelIndex i = FModel->IndexOfRow(r);
                if (kept->Selected.contains(id))
                    selection.select(i, i);
                if (id == kept->Current)
                    current = i;
            }
            // The current row is gone (deleted): the row now in its place.
            if (!current.isValid() && kept->CurrentPlace >= 0 && !order.empty()) {
                // The place is clamped to the last row: place 7 in a result of 5 rows gives the
                // row at place 4. That row is selected only if no kept row is.
                current = FModel->IndexOfRow(order[size_t(std::min<qsizetype>(kept->CurrentPlace, qsizetype(order.size()) - 1))]);
                if (selection.isEmpty())
                    selection.select(current, current);
            }
            // The new rows laid out first, so that the scroll range holds
            // the old position again.
            FTree->doItemsLayout();
            if (current.isValid())
                FTree->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            FTree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            FTree->verticalScrollBar()->setValue(kept->Vertical);
            FTree->horizontalScrollBar()->setValue(kept->Horizontal);
        },
        true);
}

// Inputs and a description are kept only while the parts make an active filter. This does not
// reload: the caller opens the grid.
void TCrmGrid::SetAdvancedFilter(const QString& InnerPart, const QString& WherePart, const TFilterInputs& Inputs,
                                 const QString& Description)
{
    FilterInnerPart = InnerPart;
    FilterWherePart = WherePart;
    const bool active = FilterActive();
    FFilterInputs = active ? Inputs : TFilterInputs{};
    FFilterDescription = active ? Description : QString();
    updateFilterButton();
}

// The filter button is highlighted while a filter is active, and its tooltip lists the conditions.
// Inactive, it has no tooltip.
void TCrmGrid::updateFilterButton()
{
    const bool active = FilterActive();
    FFilterButton->SetHighlighted(active);
    if (!active) {
        FFilterButton->setToolTip(QString());
        return;
    }
    // The conditions in words; parts set without them show as written.
    QString conditions = FFilterDescription;
    if (conditions.isEmpty())
        conditions = QStringList{FilterInnerPart.trimmed(), FilterWherePart.trimmed()}.join(QLatin1Char('\n')).trimmed();
    FFilterButton->setToolTip(TranslateText(QStringLiteral("Filter je aktívny")) + QStringLiteral(":\n") + conditions);
}

// Returns the first selected row in tree order, or empty when none is selected.
QString TCrmGrid::SelectedID() const
{
    const QList<int> rows = selectedRows(FTree, FModel);
    return rows.isEmpty() ? QString() : FModel->Store()->Rows[size_t(rows.first())].ID;
}

QString TCrmGrid::SelectedRowType() const
{
    const QList<int> rows = selectedRows(FTree, FModel);
    return rows.isEmpty() ? QString() : FModel->Store()->Rows[size_t(rows.first())].RowType;
}

// Joins the non-empty IDs of the selected rows with '|' in tree order. For example, rows 12 and 15
// give "12|15".
QString TCrmGrid::SelectedIDs() const
{
    QStringList ids;
    for (int r : selectedRows(FTree, FModel))
        if (!FModel->Store()->Rows[size_t(r)].ID.isEmpty())
            ids << FModel->Store()->Rows[size_t(r)].ID;
    return ids.join(u'|');
}

// Each non-empty ID passes through SafeString, is wrapped in double quotes, and the results are
// joined with commas.
QString TCrmGrid::GetSelectedIDsList() const
{
    QStringList ids;
    for (int r : selectedRows(FTree, FModel))
        if (!FModel->Store()->Rows[size_t(r)].ID.isEmpty())
            ids << u'"' + SafeString(FModel->Store()->Rows[size_t(r)].ID) + u'"';
    return ids.join(u',');
}

// Takes the first column whose field name matches exactly and reads it from the first selected
// row. No selection or no such column gives empty.
QString TCrmGrid::SelectedValue(const QString& fieldName) const
{
    const QList<int> rows = selectedRows(FTree, FModel);
    if (rows.isEmpty())
        return QString();
    for (int c = 0; c < FDef.Columns.size(); ++c) {
        if (FDef.Columns[c].Field != fieldName)
            continue;
        const TGridRow& row = FModel->Store()->Rows[size_t(rows.first())];
        return row.CellText(c).toString();
    }
    return QString();
}

// A null grid gives an empty value.
QString GetGridSelectedValue(const TCrmGrid* grid, const QString& fieldName)
{
    return grid ? grid->SelectedValue(fieldName) : QString();
}

QString TCrmGrid::SearchButtonText() const
{
    return FSearchEdit->text();
}

void TCrmGrid::SetSearchButtonText(const QString& text)
{
    FSearchEdit->setText(text);
}

bool TCrmGrid::SearchVisible() const
{
    return !FSearchPanel->isHidden();
}

void TCrmGrid::SetSearchVisible(bool on)
{
    FSearchPanel->setVisible(on);
}

void TCrmGrid::FocusSearch()
{
    if (SearchVisible())
        FSearchEdit->setFocus();
}

// Splits the text at tabs and line ends and writes each piece followed by '|'. An empty piece is
// kept only before a tab, so cells stay in place while blank lines vanish. For example,
// "a\t\tb\r\nc" gives "a||b|c|".
QString TCrmGrid::DropTextToData(const QString& text)
{
    QString out;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text[i] != u'\t' && text[i] != u'\r' && text[i] != u'\n')
            ++i;
        const QString piece = text.mid(start, i - start);
        const bool endsAtTab = i < n && text[i] == u'\t';
        // At most one tab, one carriage return and one line feed are consumed after a piece, so
        // "\r\n" ends one line.
        if (i < n && text[i] == u'\t')
            ++i;
        if (i < n && text[i] == u'\r')
            ++i;
        if (i < n && text[i] == u'\n')
            ++i;
        if (!piece.isEmpty() || endsAtTab)
            out += piece + u'|';
    }
    return out;
}

void TCrmGrid::AcceptDroppedText(const QString& text)
{
    // The last drop only: an earlier drop's pieces never leak into this one.
    FDropData = DropTextToData(text);
    // The drop action fires only for non-empty data when the definition names an action and a
    // handler is set.
    if (!FDropData.isEmpty() && !FDef.DropAction.isEmpty() && OnActionEvent)
        OnActionEvent(this, FDef.DropAction);
}

// Moves the selected rows onto the target row (as children) or beside it, above or below. Dropping
// onto a row needs a grouped definition. Returns true when at least one row moved.
bool TCrmGrid::DropRows(const QModelIndex& target, DropPosition position)
{
    TGridRowStore* store = FModel->MutableStore();
    const int t = FModel->RowIndex(target);
    if (!store || t < 0 || position == DropPosition::Nowhere)
        return false;
    if (position == DropPosition::On && FDef.GroupType == gtNone)
        return false;
    const QList<int> rows = selectedRows(FTree, FModel);
    bool moved = false;
    // The moves are wrapped in BeginMoves and EndMoves so the model sees the whole batch as one
    // change.
    FModel->BeginMoves();
    for (int r : rows) {
        if (position == DropPosition::On)
            moved |= store->MoveRow(r, t, -1);
        else
            moved |= store->MoveRowBeside(r, t, position == DropPosition::Below);
    }
    FModel->EndMoves();
    if (store->Grouped) {
        FTree->expandAll();
        FFrozen->expandAll();
    }
    // The reset dropped the selection: the moved rows stay selected.
    QItemSelection selection;
    for (int r : rows) {
        const QModelIndex i = FModel->IndexOfRow(r);
        selection.select(i, i);
    }
    FTree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncFrozen();
    return moved;
}

void TCrmGrid::OnGroupColumn()
{
    // The grouping settings change even without rows. A store that is already grouped is left as
    // it is.
    FDef.GroupColumnIndex = 1;
    FDef.GroupType = gtColumn;
    TGridRowStore* store = FModel->MutableStore();
    if (!store || store->Grouped)
        return;
    FModel->BeginMoves();
    // The store is regrouped in place between BeginMoves and EndMoves.
    GroupGridByColumn(*store, buildSpec());
    FModel->EndMoves();
    FTree->setRootIsDecorated(true);
    FTree->setIndentation(18);
    FTree->setTreePosition(store->MainColumn);
    // Model column 1 is the first definition column, the one grouped on, so it is hidden together
    // with the lead column.
    FTree->setColumnHidden(1, true);
    FTree->setColumnHidden(0, true);
    FTree->expandAll();
    FFrozen->expandAll();
    syncFrozen();
}

// ---- category tree -----------------------------------------------------------------

void TCrmGrid::LoadTree()
{
    // Runs the tree query at once through QueryRunner when one is set, otherwise on its own data
    // set. A failed load is recorded, so SaveTree refuses later.
    if (FDef.TreeSQL.isEmpty())
        return;
    TCrmDataSet ds;
    if (QueryRunner)
        QueryRunner(ds, FDef.TreeSQL);
    else
        ds.Query(FDef.TreeSQL);
    FCategories.Load(TCategoryTree::RowsFromDataSet(ds), FDef.TreeShowRoot, FDef.TreeRootCaption, ds.Failed());
    RebuildNavTree(true);
}

// Rebuilds the category tree from FCategories, keeping the selected IDs. After a fresh load
// (Loaded), only the root caption opens and the old expanded IDs are not reapplied. Only items
// with an ID can be edited or dragged.
void TCrmGrid::RebuildNavTree(bool Loaded)
{
    const QStringList selected = [this] {
        QStringList ids;
        for (QTreeWidgetItem* i : FNavTree->selectedItems())
            ids << i->data(0, Qt::UserRole).toString();
        return ids;
    }();
    // The root caption has no ID: it is the top item without one.
    QStringList expanded;
    bool rootExpanded = Loaded;
    for (QTreeWidgetItemIterator it(FNavTree); *it; ++it) {
        if (!(*it)->isExpanded())
            continue;
        const QString id = (*it)->data(0, Qt::UserRole).toString();
        if (!id.isEmpty())
            expanded << id;
        else if (!(*it)->parent())
            rootExpanded = true;
    }
    // Signals stay blocked, so clearing and refilling the tree emit no item or selection signals.
    QSignalBlocker block(FNavTree);
    FNavTree->clear();
    const int folder = OnImageName ? OnImageName(QStringLiteral("folder")) : -1;
    std::function<void(QTreeWidgetItem*, const TCategoryNode*)> add = [&](QTreeWidgetItem* parent,
                                                                          const TCategoryNode* n) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FNavTree);
        item->setText(0, n->Caption);
        item->setData(0, Qt::UserRole, n->ID);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
        if (!n->ID.isEmpty())
            f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
        item->setFlags(f);
        if (!n->Children.empty()) {
            QFont b = FNavTree->font();
            b.setBold(true);
            item->setFont(0, b);
        }
        if (folder >= 0 && FImages)
            item->setIcon(0, QIcon(FImages->Image(folder)));
        for (const auto& c : n->Children)
            add(item, c.get());
        if (selected.contains(n->ID) && !n->ID.isEmpty())
            item->setSelected(true);
    };
    for (const auto& n : FCategories.TopNodes())
        add(nullptr, n.get());
    for (QTreeWidgetItemIterator it(FNavTree); *it; ++it) {
        const QString id = (*it)->data(0, Qt::UserRole).toString();
        // An item without an ID at the top is the root caption: it opens when rootExpanded holds
        // and a root caption is set. Other items reopen from the saved IDs, but only when not
        // freshly loaded.
        if (id.isEmpty() ? !(*it)->parent() && rootExpanded && FCategories.RootCaption() : !Loaded && expanded.contains(id))
            (*it)->setExpanded(true);
    }
}

// Refuses to save a tree whose load failed. An empty statement means nothing to save, which is
// success.
bool TCrmGrid::SaveTree()
{
    if (FCategories.LoadFailed()) {
        message(QStringLiteral("Can't save tree"));
        return false;
    }
    const QString insert = FCategories.SaveStatement();
    if (insert.isEmpty())
        return true;
    TCrmDataSet ds;
    ds.ExecSQL(insert);
    if (ds.Status() != QLatin1String("OK")) {
        message(QStringLiteral("Can't save tree"));
        return false;
    }
    return true;
}

bool TCrmGrid::TreeVisible() const
{
    return !FLeftPanel->isHidden();
}

// The tree panel gets 200 pixels and the rows get the rest, never less than 200. For example, a
// width of 800 gives 200 and 597.
void TCrmGrid::SetTreeVisible(bool on)
{
    FLeftPanel->setVisible(on);
    FNavTree->setVisible(on);
    if (on)
        static_cast<QSplitter*>(FSplitter)->setSizes({200, std::max(200, width() - 203)});
}

// Returns empty when the definition has no tree query or no category is selected.
QString TCrmGrid::TreeSelectedID() const
{
    if (FDef.TreeSQL.isEmpty())
        return QString();
    const auto sel = FNavTree->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->data(0, Qt::UserRole).toString();
}

// The menu action with data 99 toggles edit mode and changes its own text. Every other
// non-separator action is enabled only in edit mode.
void TCrmGrid::SetTreeEditMode(bool on)
{
    FTreeEditMode = on;
    for (QAction* a : FTreeMenu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->data().toInt() == 99)
            a->setText(on ? TranslateText(QStringLiteral("Ukonči editáciu")) : TranslateText(QStringLiteral("Edituj strom")));
        else
            a->setEnabled(on);
    }
}

// An empty ID only clears the selection, and so does an ID not found in the tree.
void TCrmGrid::SelectCategory(const QString& id)
{
    FNavTree->clearSelection();
    for (QTreeWidgetItemIterator it(FNavTree); *it; ++it) {
        if (!id.isEmpty() && (*it)->data(0, Qt::UserRole).toString() == id) {
            (*it)->setSelected(true);
            FNavTree->setCurrentItem(*it);
            // A folded parent opens so that the category is seen.
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                p->setExpanded(true);
            return;
        }
    }
}

void TCrmGrid::CategoryDoubleClicked()
{
    if (FNavTree->selectedItems().isEmpty())
        return;
    // A new filter starts at the first page.
    FPage = 0;
    Open();
}

// Drops are ignored outside edit mode. The target ID is stored in DragTargetID for the action
// handler to read.
void TCrmGrid::RowsDroppedOnCategory(const QString& id)
{
    if (!FTreeEditMode)
        return;
    DragTargetID = id;
    if (OnActionEvent)
        OnActionEvent(this, QStringLiteral("ProductDragToCategory"));
}

// ---- look ----------------------------------------------------------------------------

void TCrmGrid::SetBorderColor(const QColor& c)
{
    FBorderColor = c;
    update();
}

bool TCrmGrid::HeaderVisible() const
{
    return !FTree->header()->isHidden();
}

void TCrmGrid::SetHeaderVisible(bool on)
{
    FTree->header()->setVisible(on);
    syncFrozen();
}

bool TCrmGrid::Numbering() const
{
    return !FTree->isColumnHidden(0);
}

// Column 0 is toggled only when the model has columns. The frozen view follows either way.
void TCrmGrid::SetNumbering(bool on)
{
    if (FModel->columnCount() > 0)
        FTree->setColumnHidden(0, !on);
    syncFrozen();
}

// The same image list goes to the toolbar, the filter button and the row delegate.
void TCrmGrid::SetImages(TCrmImageList* images)
{
    FImages = images;
    FToolBar->SetImages(images);
    FFilterButton->SetImages(images);
    static_cast<TGridDelegate*>(FTree->itemDelegate())->SetImages(images);
}

// The whole grid is filled with the border colour, so whatever the children leave uncovered shows
// as the border.
void TCrmGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FBorderColor);
}

void TCrmGrid::resizeEvent(QResizeEvent*)
{
    // Keeps the progress panel centred, with the same formula as setProgress.
    FProgress->move((width() - FProgress->width()) / 2, (height() - FProgress->height()) / 2);
}
