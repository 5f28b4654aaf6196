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
    stopWorker();
    // The filter controls leave the search binding and the search data while
    // both still exist (members and children would go after them).
    // A control may take a sibling with it (its label).
    QList<QPointer<QWidget>> controls;
    for (QWidget* w : m_filterStrip->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        controls.append(w);
    for (const QPointer<QWidget>& w : controls)
        delete w.data();
    // The views would otherwise go in QWidget's destructor, after this
    // object's part has ended, and their own teardown (the header's viewport
    // event re-laying the tree while a window closes) reaches back into the
    // grid. They forget the grid, stop signalling it, and go now while it is
    // still whole.
    for (TCrmGridTree* t : {m_tree, m_frozen}) {
        t->DetachGrid();
        t->disconnect(this);
        t->header()->disconnect(this);
    }
    m_frozen = nullptr;
    QList<QPointer<QObject>> children;
    for (QObject* o : this->children())
        children.append(o);
    for (const QPointer<QObject>& o : children)
        delete o.data();
}

void TCrmGrid::message(const QString& text)
{
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::information(this, QString(), text);
}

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
    QList<TGridSource> grids;
    for (int i = 0; CrmApi && i < CrmApi->GridCount(); ++i) {
        const TApiGrid* g = CrmApi->GetGrid(i);
        grids.append({g->ID, g->Name, g->BaseType, g->BaseID, g->BaseButtons, g->XML, g->SQL, g->XMLFilter});
    }
    SetupGrid(grids, baseType);
}

void TCrmGrid::SetupGrid(const QList<TGridSource>& grids, const QString& baseType)
{
    m_viewMenu->clear();
    m_views = TakeGridViews(grids, baseType);
    m_caption = m_views.Caption;
    BaseType = m_views.BaseType;
    BaseID = m_views.BaseID;
    BaseButtons = m_views.BaseButtons;
    for (int i = 0; i < m_views.Views.size(); ++i)
        m_viewMenu->addAction(TranslateText(m_views.Views[i].Caption))->setData(i);
    m_viewButton->setVisible(!m_views.Views.isEmpty());
    ApplyView(0);
    SetupButtonsXML(BaseButtons);
}

void TCrmGrid::ApplyView(int index)
{
    if (index < 0 || index >= m_views.Views.size())
        return;
    const TCrmGridView& v = m_views.Views[index];
    m_activeView = index;
    m_def.SQL = v.SQL;
    XMLFilter = v.XMLFilter;
    GridID = v.ID;
    // View names are stored definitions, shown in the user's language.
    m_caption = TranslateText(v.Caption);
    m_viewButton->SetCaption(m_caption);
    m_viewButton->Loaded(); // fit the new caption
    m_viewButton->setFixedWidth(std::max(m_viewButton->width(), GetTextWidth(m_viewButton->font(), m_caption) + 34));
    // Another view has other filter inputs: its filter starts empty.
    FilterInnerPart.clear();
    FilterWherePart.clear();
    m_filterInputs = {};
    m_filterDescription.clear();
    updateFilterButton();
    SetupFromXML(v.XML);
    if (OnAfterSetupEvent)
        OnAfterSetupEvent(this);
}

void TCrmGrid::SetupFromXML(const QString& xml)
{
    stopWorker();
    if (OnImageName && m_images)
        m_filterButton->SetImageIndex(OnImageName(QStringLiteral("document-search-result")));
    m_searchEdit->clear();
    if (Log)
        Log->clear();
    ReadGridXML(m_def, xml, readContext());
    if (Log && !m_def.Error.isEmpty())
        Log->append(m_def.Error);
    m_model->SetStore(nullptr);
    m_pager = TGridPager::Compute(0, 0);
    m_footerError.clear();
    applyColumns();
    createFilterControls();
    m_quickSearch->field = m_def.SearchField;
    m_footer->setVisible(m_def.Pagging);
    if (!m_def.TreeSQL.isEmpty()) {
        LoadTree();
        SetTreeVisible(true);
    } else {
        SetTreeVisible(false);
    }
}

void TCrmGrid::applyColumns()
{
    QStringList captions;
    QList<int> icons;
    for (const TGridColumn& c : m_def.Columns) {
        captions << c.Caption;
        icons << c.IconIndex;
    }
    m_model->SetCaptions(captions);
    m_model->SetColumnIcons(icons);
    m_model->SetImageName(OnImageName);
    auto* d = static_cast<TGridDelegate*>(m_tree->itemDelegate());
    d->SetColumns(m_def.Columns);
    d->SetImages(m_images);
    QHeaderView* h = m_tree->header();
    m_mainWidened = false;
    h->setMinimumSectionSize(20);
    h->resizeSection(0, 20);
    h->setSectionResizeMode(0, QHeaderView::Fixed);
    m_tree->setColumnHidden(0, !m_def.LeadColumnVisible);
    for (int i = 0; i < m_def.Columns.size(); ++i) {
        m_tree->setColumnHidden(i + 1, false);
        h->setSectionResizeMode(i + 1, QHeaderView::Interactive);
        h->resizeSection(i + 1, std::max(28, m_def.Columns[i].Width));
    }
    h->setSortIndicatorShown(m_def.SortColumnIndex > 0);
    m_sortOrder = Qt::AscendingOrder;
    if (m_def.SortColumnIndex > 0)
        h->setSortIndicator(m_def.SortColumnIndex, Qt::AscendingOrder);
    bool pictures = false;
    for (const TGridColumn& c : m_def.Columns)
        pictures = pictures || c.ColType == ctPicture;
    m_tree->setUniformRowHeights(!pictures);
    m_frozen->setUniformRowHeights(!pictures);
    syncFrozen();
}

void TCrmGrid::syncFrozen()
{
    QHeaderView* h = m_tree->header();
    QList<int> fixed;
    for (int i = 0; i < m_def.Columns.size(); ++i)
        if (m_def.Columns[i].Fixed && !m_tree->isColumnHidden(i + 1))
            fixed << i + 1;
    if (fixed.isEmpty() || h->count() != m_model->columnCount()) {
        m_frozen->hide();
        return;
    }
    m_syncingFrozen = true;
    // The lead and the fixed columns lead the scrolling ones.
    if (h->visualIndex(0) != 0)
        h->moveSection(h->visualIndex(0), 0);
    int to = 1;
    for (int c : fixed) {
        if (h->visualIndex(c) != to)
            h->moveSection(h->visualIndex(c), to);
        ++to;
    }
    QHeaderView* fh = m_frozen->header();
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (fh->visualIndex(c) != v)
            fh->moveSection(fh->visualIndex(c), v);
        m_frozen->setColumnHidden(c, m_tree->isColumnHidden(c) || !(c == 0 || fixed.contains(c)));
        fh->resizeSection(c, h->sectionSize(c));
    }
    fh->setVisible(!h->isHidden());
    fh->setSortIndicatorShown(h->isSortIndicatorShown());
    fh->setSortIndicator(h->sortIndicatorSection(), h->sortIndicatorOrder());
    m_frozen->setRootIsDecorated(m_tree->rootIsDecorated());
    m_frozen->setIndentation(m_tree->indentation());
    m_frozen->setTreePosition(m_tree->treePosition());
    m_syncingFrozen = false;
    m_frozen->show();
    placeFrozen();
}

void TCrmGrid::placeFrozen()
{
    if (!m_frozen || m_frozen->isHidden())
        return;
    int width = 0;
    for (int c = 0; c < m_frozen->header()->count(); ++c)
        if (!m_frozen->isColumnHidden(c))
            width += m_frozen->header()->sectionSize(c);
    const int header = m_tree->header()->isHidden() ? 0 : m_tree->header()->height();
    m_frozen->setGeometry(m_tree->frameWidth(), m_tree->frameWidth(), width, m_tree->viewport()->height() + header);
    m_frozen->verticalScrollBar()->setValue(m_tree->verticalScrollBar()->value());
}

void TCrmGrid::createFilterControls()
{
    auto* layout = static_cast<QHBoxLayout*>(m_filterStrip->layout());
    while (layout->count() > 1) {
        QLayoutItem* item = layout->takeAt(0);
        QPointer<QWidget> w = item->widget();
        delete item;
        delete w.data(); // null when a control took it with it

    }
    int at = 0;
    auto reopen = [this] {
        m_page = 0;
        Open();
    };
    for (const TGridFilterControl& f : m_def.Filters) {
        switch (f.kind) {
        case TGridFilterControl::WeekCalendar:
        case TGridFilterControl::MonthWeekCalendar: {
            auto* w = new TCrmWeekCalendar(m_filterStrip);
            w->SetCalendarType(f.kind == TGridFilterControl::WeekCalendar ? ctWeek : ctMonth);
            w->CrmDataField = f.Field;
            w->CrmSearchOperator = f.Operator;
            w->SetCrmDataSource(m_searchBinding.get());
            connect(w, &TCrmWeekCalendar::CrmOnClik, this, reopen);
            layout->insertWidget(at++, w);
            break;
        }
        case TGridFilterControl::MonthCalendar: {
            auto* m = new TCrmMonthCalendar(m_filterStrip);
            m->CrmDataField = f.Field;
            m->CrmSearchOperator = f.Operator;
            m->SetCrmDataSource(m_searchBinding.get());
            connect(m, &TCrmMonthCalendar::OnClick, this, reopen);
            layout->insertWidget(at++, m);
            break;
        }
        case TGridFilterControl::DateEdit: {
            layout->insertWidget(at++, filterLabel(f.Label, m_filterStrip));
            auto* e = new TCrmEdit(m_filterStrip);
            e->SetCrmKind(ekDate);
            e->SetCrmDataField(f.Field);
            e->SetCrmSearchOperator(f.Operator);
            e->SetCrmDataSource(m_searchData);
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
            layout->insertWidget(at++, filterLabel(f.Label, m_filterStrip));
            auto* c = new TCrmComboBox(m_filterStrip);
            c->SetStyle(csDropDownList);
            // An empty first entry: a chosen value can be taken back.
            c->SetCrmShowNull(true);
            c->CrmDataField = f.Field;
            c->SetCrmSelectorName(f.List);
            // The grid's pick lists read the host's collection of lookup lists.
            if (m_selector)
                c->SetCrmMultiSelector(m_selector);
            c->SetCrmDataSource(m_searchData);
            c->setFixedWidth(8 * f.Width);
            layout->insertWidget(at++, c);
            break;
        }
        }
    }
    m_filterStrip->setVisible(!m_def.Filters.isEmpty());
}

void TCrmGrid::SetSelector(TCrmMultiSelector* selector)
{
    m_selector = selector;
    if (!selector)
        return;
    for (TCrmComboBox* c : m_filterStrip->findChildren<TCrmComboBox*>())
        c->SetCrmMultiSelector(selector);
}

void TCrmGrid::SetupButtonsXML(const QString& xml)
{
    qDeleteAll(m_shortcuts);
    m_shortcuts.clear();
    m_toolBar->Clear();
    const TGridButtons buttons = ReadGridButtonsXML(xml, m_def.AllowChangeOrder, m_def.CanExport, readContext());
    m_onClickAction = buttons.OnClickActionName;
    for (const TGridButtonDef& b : buttons.Items) {
        if (b.kind == TGridButtonDef::Separator) {
            m_toolBar->AddSeparator();
        } else {
            m_toolBar->AddButton(b.Caption, b.ImageIndex, b.kind == TGridButtonDef::SaveOrder ? QString() : b.Action);
            if (b.kind == TGridButtonDef::SaveOrder && !m_toolBar->Buttons().isEmpty()) {
                TCrmToolButton* save = m_toolBar->Buttons().last();
                save->setObjectName(QStringLiteral("btnSaveOrder"));
                connect(save, &TCrmToolButton::OnClick, this, [this] { SaveOrder(); });
            }
        }
    }
    m_toolBar->PlaceButtons();
    for (const TGridShortcut& s : buttons.Shortcuts) {
        auto* sc = new QShortcut(s.Key, this);
        // Only while the grid has the focus.
        sc->setContext(Qt::WidgetWithChildrenShortcut);
        const QString action = s.Action;
        connect(sc, &QShortcut::activated, this, [this, action] { RunGridAction(action); });
        m_shortcuts.append(sc);
    }
}

int TCrmGrid::AddColumn(const QString& caption, const QString& align, const QString& width)
{
    m_def.Columns.append(MakeGridColumn(caption, align, width, readContext()));
    applyColumns();
    return int(m_def.Columns.size()) - 1;
}

void TCrmGrid::ClearColumns()
{
    m_def.Columns.clear();
    m_model->SetStore(nullptr);
    applyColumns();
}

void TCrmGrid::SetActive(bool on)
{
    if (m_active && !on)
        ClearColumns();
    m_active = on;
}

const TGridColumn* TCrmGrid::GetColumn(int index) const
{
    return index >= 0 && index < m_def.Columns.size() ? &m_def.Columns[index] : nullptr;
}

// ---- query -------------------------------------------------------------------------

QString TCrmGrid::searchSQL() const
{
    QString sql = m_quickSearch->GetSearchSQL();
    auto add = [&sql](const QString& part) {
        if (!part.isEmpty())
            sql = sql.isEmpty() ? part : sql + QStringLiteral(" AND ") + part;
    };
    add(m_searchData->GetSearchSQL());
    for (ICrmSearchControl* c : m_searchBinding->controls)
        add(c->GetSearchSQL());
    return sql;
}

QString TCrmGrid::treeCondition() const
{
    if (!TreeVisible())
        return QString();
    const auto sel = m_navTree->selectedItems();
    if (sel.isEmpty())
        return QString();
    const TCategoryNode* n = m_categories.FindByID(sel.first()->data(0, Qt::UserRole).toString());
    return n ? GridTreeCondition(n->Lft, n->Rgt) : QString();
}

QString TCrmGrid::PrepareQuery() const
{
    TGridQueryInput in;
    in.SQL = m_def.SQL;
    in.ReplaceList = &m_def.ReplaceList;
    in.SearchSQL = searchSQL();
    in.TreeCondition = treeCondition();
    in.FilterInnerPart = FilterInnerPart;
    in.FilterWherePart = FilterWherePart;
    in.ParentID = ParentID;
    in.UserID = SessionUserID().value_or(QString());
    in.OrderString = OrderString;
    in.OrderAppend = m_def.OrderAppend;
    return PrepareGridQuery(in);
}

TGridBuildSpec TCrmGrid::buildSpec() const
{
    TGridBuildSpec spec;
    spec.Columns = m_def.Columns;
    spec.RowStyles = m_def.RowStyles;
    spec.RowIDField = m_def.RowIDField;
    spec.RowTypeField = m_def.RowTypeField;
    spec.ColorField = m_def.ColorField;
    spec.ShowSummaryRow = m_def.ShowSummaryRow;
    spec.GroupType = m_def.GroupType;
    spec.GroupColumnIndex = m_def.GroupColumnIndex;
    if (CrmApi)
        spec.ThumbFolder = CrmApi->AppPath() + QStringLiteral("Cache/Img/Products/");
    return spec;
}

void TCrmGrid::stopWorker()
{
    if (m_job) {
        m_job->Stop();
        m_job.reset();
    }
}

void TCrmGrid::Clear()
{
    m_model->ClearRows();
}

void TCrmGrid::SetPagging(bool on)
{
    m_def.Pagging = on;
    m_footer->setVisible(on);
}

QString TCrmGrid::FooterText() const
{
    return m_footer->LabelText();
}

void TCrmGrid::setProgress(bool on)
{
    m_progress->setVisible(on);
    if (auto* spinner = m_progress->findChild<TGridSpinner*>())
        spinner->SetRunning(on);
    if (on) {
        m_progress->move((width() - m_progress->width()) / 2, (height() - m_progress->height()) / 2);
        m_progress->raise();
    }
}

void TCrmGrid::Open(std::function<void()> afterOpen)
{
    startQuery(std::move(afterOpen), false);
}

void TCrmGrid::startQuery(std::function<void()> afterOpen, bool keepRows)
{
    stopWorker();
    updateFilterButton();
    if (m_def.SQL.isEmpty()) {
        Clear();
        return;
    }
    m_footer->SetLabelText(TranslateText(QStringLiteral("Working ...")));
    auto job = std::make_shared<TGridJob>();
    if (!keepRows)
        job->Discard = m_model->ClearRows();
    job->SQL = PrepareQuery();
    job->PageStart = m_page * GridPageSize;
    job->PageLimit = m_def.Pagging ? GridPageSize : -1;
    job->Spec = buildSpec();
    job->Generation = ++m_generation;
    job->RunQuery = QueryRunner;
    const quint64 generation = job->Generation;
    job->Deliver = [this, generation, afterOpen](std::shared_ptr<TGridRowStore> store) {
        fillRows(std::move(store), generation, afterOpen);
    };
    m_job = job;
    setProgress(true);
    m_workers.Start(job);
}

void TCrmGrid::fillRows(std::shared_ptr<TGridRowStore> store, quint64 generation, const std::function<void()>& after)
{
    if (generation != m_generation)
        return; // a stale reply
    m_job.reset();
    setProgress(false);
    // Inferred kinds last until the XML is read again.
    for (int c = 0; c < m_def.Columns.size() && c < store->Kinds.size(); ++c)
        m_def.Columns[c].ColType = store->Kinds[c];
    const bool failed = store->Failed;
    const QString failure = store->FailureText;
    const int rows = store->RowsCount;
    const bool grouped = store->Grouped;
    const int mainColumn = store->MainColumn;
    m_tree->setRootIsDecorated(grouped);
    m_tree->setIndentation(grouped ? 18 : 0);
    m_workers.Discard(m_model->SetStore(std::move(store)));
    m_tree->setTreePosition(mainColumn);
    if (grouped && m_def.GroupType == gtColumn) {
        m_tree->setColumnHidden(m_def.GroupColumnIndex, true);
        m_tree->setColumnHidden(0, true);
        if (!m_mainWidened) {
            // Once per reading of the XML: room for the tree's indent.
            m_tree->header()->resizeSection(mainColumn, m_tree->header()->sectionSize(mainColumn) + 18);
            m_mainWidened = true;
        }
    }
    if (grouped) {
        m_tree->expandAll();
        m_frozen->expandAll();
    }
    syncFrozen();

    m_pager = TGridPager::Compute(m_page, rows);
    if (failed) {
        // Not an empty result: say so instead of showing nothing.
        m_footer->SetLabelText(QStringLiteral("  ") + TranslateText(QStringLiteral("Chyba pri načítaní údajov")) +
                               (failure.isEmpty() ? QString() : QStringLiteral(": ") + TranslateText(failure)));
        for (int i = 0; i < 4; ++i)
            m_footer->Button(i)->setEnabled(false);
        m_footer->Button(0)->setEnabled(m_page > 0);
        m_footer->Button(1)->setEnabled(m_page > 0);
        return;
    }
    // A result that shrank under the shown page shows that page empty; the
    // first-page and previous-page buttons lead back.
    updatePager();
    if (after)
        after();
}

void TCrmGrid::updatePager()
{
    m_footer->SetLabelText(m_pager.FooterText);
    m_footer->Button(0)->setEnabled(m_pager.FirstEnabled);
    m_footer->Button(1)->setEnabled(m_pager.PriorEnabled);
    m_footer->Button(2)->setEnabled(m_pager.NextEnabled);
    m_footer->Button(3)->setEnabled(m_pager.LastEnabled);
}

// ---- actions --------------------------------------------------------------------------

void TCrmGrid::RunGridAction(const QString& actionName)
{
    if (actionName.isEmpty())
        return;
    QString name = actionName;
    for (QChar& ch : name)
        if (ch >= u'a' && ch <= u'z')
            ch = QChar(ch.unicode() - 32);
    if (name == QLatin1String("SYS_DISABLELIMIT")) {
        SetPagging(!m_def.Pagging);
        Open();
    } else if (name == QLatin1String("SYS_GRIDREFRESH")) {
        Open();
    } else if (OnActionEvent) {
        OnActionEvent(this, name);
    }
}

void TCrmGrid::DoubleClicked()
{
    if (OnDblClick)
        OnDblClick(this);
    else
        RunGridAction(m_onClickAction);
}

void TCrmGrid::Search()
{
    m_page = 0;
    Open([this] {
        const QModelIndex first = m_model->index(0, 0);
        if (!first.isValid())
            return;
        m_tree->selectionModel()->setCurrentIndex(
            first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_tree->setFocus();
    });
}

void TCrmGrid::HeaderClicked(int section)
{
    if (section < 1 || section > m_def.Columns.size())
        return;
    QHeaderView* h = m_tree->header();
    Qt::SortOrder order = Qt::AscendingOrder;
    if (m_def.SortColumnIndex == section)
        order = m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    m_sortOrder = order;
    h->setSortIndicatorShown(true);
    h->setSortIndicator(section, order);
    m_def.SortColumnIndex = section;
    const TGridRowStore* store = m_model->Store();
    const int fieldIndex = store ? store->FieldIndex.value(section - 1, -1) : -1;
    if (fieldIndex < 0)
        return;
    OrderString = QString::number(fieldIndex + 1) + (order == Qt::AscendingOrder ? QStringLiteral(" ASC") : QStringLiteral(" DESC"));
    Open();
}

bool TCrmGrid::SaveOrder()
{
    const TGridRowStore* store = m_model->Store();
    if (!store)
        return true;
    QList<TGridOrderRow> rows;
    for (int r : store->TreeOrder()) {
        const TGridRow& row = store->Rows[size_t(r)];
        if (!row.IsSummary && !row.IsGroup)
            rows.append({row.ID, row.RowType, row.ParentID});
    }
    const QStringList statements =
        BuildOrderStatements(rows, m_def.OrderTable, m_def.DefaultRowType, m_def.GroupType == gtParent);
    for (const QString& st : statements) {
        if (ExecSQL(st) != QLatin1String("OK")) {
            message(QStringLiteral("Can't save order"));
            return false;
        }
    }
    return true;
}

namespace {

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

void TCrmGrid::RefreshPage()
{
    struct Kept {
        QStringList Selected;
        QString Current;
        int CurrentPlace = -1;  // in tree order
        int Vertical = 0, Horizontal = 0;
    };
    auto kept = std::make_shared<Kept>();
    if (const TGridRowStore* store = m_model->Store()) {
        for (int r : selectedRows(m_tree, m_model))
            if (!store->Rows[size_t(r)].ID.isEmpty())
                kept->Selected << store->Rows[size_t(r)].ID;
        const int current = m_model->RowIndex(m_tree->currentIndex());
        const std::vector<int> order = store->TreeOrder();
        const auto at = std::find(order.begin(), order.end(), current);
        if (current >= 0 && at != order.end()) {
            kept->Current = store->Rows[size_t(current)].ID;
            kept->CurrentPlace = int(at - order.begin());
        }
    }
    kept->Vertical = m_tree->verticalScrollBar()->value();
    kept->Horizontal = m_tree->horizontalScrollBar()->value();
    startQuery(
        [this, kept] {
            const TGridRowStore* store = m_model->Store();
            if (!store)
                return;
            const std::vector<int> order = store->TreeOrder();
            QItemSelection selection;
            QModelIndex current;
            for (int r : order) {
                const QString& id = store->Rows[size_t(r)].ID;
                if (id.isEmpty())
                    continue;
                const QModelIndex i = m_model->IndexOfRow(r);
                if (kept->Selected.contains(id))
                    selection.select(i, i);
                if (id == kept->Current)
                    current = i;
            }
            // The current row is gone (deleted): the row now in its place.
            if (!current.isValid() && kept->CurrentPlace >= 0 && !order.empty()) {
                current = m_model->IndexOfRow(order[size_t(std::min<qsizetype>(kept->CurrentPlace, qsizetype(order.size()) - 1))]);
                if (selection.isEmpty())
                    selection.select(current, current);
            }
            // The new rows laid out first, so that the scroll range holds
            // the old position again.
            m_tree->doItemsLayout();
            if (current.isValid())
                m_tree->selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
            m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            m_tree->verticalScrollBar()->setValue(kept->Vertical);
            m_tree->horizontalScrollBar()->setValue(kept->Horizontal);
        },
        true);
}

void TCrmGrid::SetAdvancedFilter(const QString& InnerPart, const QString& WherePart, const TFilterInputs& Inputs,
                                 const QString& Description)
{
    FilterInnerPart = InnerPart;
    FilterWherePart = WherePart;
    const bool active = FilterActive();
    m_filterInputs = active ? Inputs : TFilterInputs{};
    m_filterDescription = active ? Description : QString();
    updateFilterButton();
}

void TCrmGrid::updateFilterButton()
{
    const bool active = FilterActive();
    m_filterButton->SetHighlighted(active);
    if (!active) {
        m_filterButton->setToolTip(QString());
        return;
    }
    // The conditions in words; parts set without them show as written.
    QString conditions = m_filterDescription;
    if (conditions.isEmpty())
        conditions = QStringList{FilterInnerPart.trimmed(), FilterWherePart.trimmed()}.join(QLatin1Char('\n')).trimmed();
    m_filterButton->setToolTip(TranslateText(QStringLiteral("Filter je aktívny")) + QStringLiteral(":\n") + conditions);
}

QString TCrmGrid::SelectedID() const
{
    const QList<int> rows = selectedRows(m_tree, m_model);
    return rows.isEmpty() ? QString() : m_model->Store()->Rows[size_t(rows.first())].ID;
}

QString TCrmGrid::SelectedRowType() const
{
    const QList<int> rows = selectedRows(m_tree, m_model);
    return rows.isEmpty() ? QString() : m_model->Store()->Rows[size_t(rows.first())].RowType;
}

QString TCrmGrid::SelectedIDs() const
{
    QStringList ids;
    for (int r : selectedRows(m_tree, m_model))
        if (!m_model->Store()->Rows[size_t(r)].ID.isEmpty())
            ids << m_model->Store()->Rows[size_t(r)].ID;
    return ids.join(u'|');
}

QString TCrmGrid::GetSelectedIDsList() const
{
    QStringList ids;
    for (int r : selectedRows(m_tree, m_model))
        if (!m_model->Store()->Rows[size_t(r)].ID.isEmpty())
            ids << u'"' + SafeString(m_model->Store()->Rows[size_t(r)].ID) + u'"';
    return ids.join(u',');
}

QString TCrmGrid::SelectedValue(const QString& fieldName) const
{
    const QList<int> rows = selectedRows(m_tree, m_model);
    if (rows.isEmpty())
        return QString();
    for (int c = 0; c < m_def.Columns.size(); ++c) {
        if (m_def.Columns[c].Field != fieldName)
            continue;
        const TGridRow& row = m_model->Store()->Rows[size_t(rows.first())];
        return row.CellText(c).toString();
    }
    return QString();
}

QString GetGridSelectedValue(const TCrmGrid* grid, const QString& fieldName)
{
    return grid ? grid->SelectedValue(fieldName) : QString();
}

QString TCrmGrid::SearchButtonText() const
{
    return m_searchEdit->text();
}

void TCrmGrid::SetSearchButtonText(const QString& text)
{
    m_searchEdit->setText(text);
}

bool TCrmGrid::SearchVisible() const
{
    return !m_searchPanel->isHidden();
}

void TCrmGrid::SetSearchVisible(bool on)
{
    m_searchPanel->setVisible(on);
}

void TCrmGrid::FocusSearch()
{
    if (SearchVisible())
        m_searchEdit->setFocus();
}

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
    m_dropData = DropTextToData(text);
    if (!m_dropData.isEmpty() && !m_def.DropAction.isEmpty() && OnActionEvent)
        OnActionEvent(this, m_def.DropAction);
}

bool TCrmGrid::DropRows(const QModelIndex& target, DropPosition position)
{
    TGridRowStore* store = m_model->MutableStore();
    const int t = m_model->RowIndex(target);
    if (!store || t < 0 || position == DropPosition::Nowhere)
        return false;
    if (position == DropPosition::On && m_def.GroupType == gtNone)
        return false;
    const QList<int> rows = selectedRows(m_tree, m_model);
    bool moved = false;
    m_model->BeginMoves();
    for (int r : rows) {
        if (position == DropPosition::On)
            moved |= store->MoveRow(r, t, -1);
        else
            moved |= store->MoveRowBeside(r, t, position == DropPosition::Below);
    }
    m_model->EndMoves();
    if (store->Grouped) {
        m_tree->expandAll();
        m_frozen->expandAll();
    }
    // The reset dropped the selection: the moved rows stay selected.
    QItemSelection selection;
    for (int r : rows) {
        const QModelIndex i = m_model->IndexOfRow(r);
        selection.select(i, i);
    }
    m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    syncFrozen();
    return moved;
}

void TCrmGrid::OnGroupColumn()
{
    m_def.GroupColumnIndex = 1;
    m_def.GroupType = gtColumn;
    TGridRowStore* store = m_model->MutableStore();
    if (!store || store->Grouped)
        return;
    m_model->BeginMoves();
    GroupGridByColumn(*store, buildSpec());
    m_model->EndMoves();
    m_tree->setRootIsDecorated(true);
    m_tree->setIndentation(18);
    m_tree->setTreePosition(store->MainColumn);
    m_tree->setColumnHidden(1, true);
    m_tree->setColumnHidden(0, true);
    m_tree->expandAll();
    m_frozen->expandAll();
    syncFrozen();
}

// ---- category tree -----------------------------------------------------------------

void TCrmGrid::LoadTree()
{
    if (m_def.TreeSQL.isEmpty())
        return;
    TCrmDataSet ds;
    if (QueryRunner)
        QueryRunner(ds, m_def.TreeSQL);
    else
        ds.Query(m_def.TreeSQL);
    m_categories.Load(TCategoryTree::RowsFromDataSet(ds), m_def.TreeShowRoot, m_def.TreeRootCaption, ds.Failed());
    RebuildNavTree(true);
}

void TCrmGrid::RebuildNavTree(bool Loaded)
{
    const QStringList selected = [this] {
        QStringList ids;
        for (QTreeWidgetItem* i : m_navTree->selectedItems())
            ids << i->data(0, Qt::UserRole).toString();
        return ids;
    }();
    // The root caption has no ID: it is the top item without one.
    QStringList expanded;
    bool rootExpanded = Loaded;
    for (QTreeWidgetItemIterator it(m_navTree); *it; ++it) {
        if (!(*it)->isExpanded())
            continue;
        const QString id = (*it)->data(0, Qt::UserRole).toString();
        if (!id.isEmpty())
            expanded << id;
        else if (!(*it)->parent())
            rootExpanded = true;
    }
    QSignalBlocker block(m_navTree);
    m_navTree->clear();
    const int folder = OnImageName ? OnImageName(QStringLiteral("folder")) : -1;
    std::function<void(QTreeWidgetItem*, const TCategoryNode*)> add = [&](QTreeWidgetItem* parent,
                                                                           const TCategoryNode* n) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_navTree);
        item->setText(0, n->Caption);
        item->setData(0, Qt::UserRole, n->ID);
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
        if (!n->ID.isEmpty())
            f |= Qt::ItemIsEditable | Qt::ItemIsDragEnabled;
        item->setFlags(f);
        if (!n->Children.empty()) {
            QFont b = m_navTree->font();
            b.setBold(true);
            item->setFont(0, b);
        }
        if (folder >= 0 && m_images)
            item->setIcon(0, QIcon(m_images->Image(folder)));
        for (const auto& c : n->Children)
            add(item, c.get());
        if (selected.contains(n->ID) && !n->ID.isEmpty())
            item->setSelected(true);
    };
    for (const auto& n : m_categories.TopNodes())
        add(nullptr, n.get());
    for (QTreeWidgetItemIterator it(m_navTree); *it; ++it) {
        const QString id = (*it)->data(0, Qt::UserRole).toString();
        if (id.isEmpty() ? !(*it)->parent() && rootExpanded && m_categories.RootCaption() : !Loaded && expanded.contains(id))
            (*it)->setExpanded(true);
    }
}

bool TCrmGrid::SaveTree()
{
    if (m_categories.LoadFailed()) {
        message(QStringLiteral("Can't save tree"));
        return false;
    }
    const QString insert = m_categories.SaveStatement();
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
    return !m_leftPanel->isHidden();
}

void TCrmGrid::SetTreeVisible(bool on)
{
    m_leftPanel->setVisible(on);
    m_navTree->setVisible(on);
    if (on)
        static_cast<QSplitter*>(m_splitter)->setSizes({200, std::max(200, width() - 203)});
}

QString TCrmGrid::TreeSelectedID() const
{
    if (m_def.TreeSQL.isEmpty())
        return QString();
    const auto sel = m_navTree->selectedItems();
    return sel.isEmpty() ? QString() : sel.first()->data(0, Qt::UserRole).toString();
}

void TCrmGrid::SetTreeEditMode(bool on)
{
    m_treeEditMode = on;
    for (QAction* a : m_treeMenu->actions()) {
        if (a->isSeparator())
            continue;
        if (a->data().toInt() == 99)
            a->setText(on ? TranslateText(QStringLiteral("Ukonči editáciu")) : TranslateText(QStringLiteral("Edituj strom")));
        else
            a->setEnabled(on);
    }
}

void TCrmGrid::SelectCategory(const QString& id)
{
    m_navTree->clearSelection();
    for (QTreeWidgetItemIterator it(m_navTree); *it; ++it) {
        if (!id.isEmpty() && (*it)->data(0, Qt::UserRole).toString() == id) {
            (*it)->setSelected(true);
            m_navTree->setCurrentItem(*it);
            // A folded parent opens so that the category is seen.
            for (QTreeWidgetItem* p = (*it)->parent(); p; p = p->parent())
                p->setExpanded(true);
            return;
        }
    }
}

void TCrmGrid::CategoryDoubleClicked()
{
    if (m_navTree->selectedItems().isEmpty())
        return;
    // A new filter starts at the first page.
    m_page = 0;
    Open();
}

void TCrmGrid::RowsDroppedOnCategory(const QString& id)
{
    if (!m_treeEditMode)
        return;
    DragTargetID = id;
    if (OnActionEvent)
        OnActionEvent(this, QStringLiteral("ProductDragToCategory"));
}

// ---- look ----------------------------------------------------------------------------

void TCrmGrid::SetBorderColor(const QColor& c)
{
    m_borderColor = c;
    update();
}

bool TCrmGrid::HeaderVisible() const
{
    return !m_tree->header()->isHidden();
}

void TCrmGrid::SetHeaderVisible(bool on)
{
    m_tree->header()->setVisible(on);
    syncFrozen();
}

bool TCrmGrid::Numbering() const
{
    return !m_tree->isColumnHidden(0);
}

void TCrmGrid::SetNumbering(bool on)
{
    if (m_model->columnCount() > 0)
        m_tree->setColumnHidden(0, !on);
    syncFrozen();
}

void TCrmGrid::SetImages(TCrmImageList* images)
{
    m_images = images;
    m_toolBar->SetImages(images);
    m_filterButton->SetImages(images);
    static_cast<TGridDelegate*>(m_tree->itemDelegate())->SetImages(images);
}

void TCrmGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_borderColor);
}

void TCrmGrid::resizeEvent(QResizeEvent*)
{
    m_progress->move((width() - m_progress->width()) / 2, (height() - m_progress->height()) / 2);
}
