// The grid's parts: the data tree, the pager footer, the panels it paints
// itself, the category tree's drag and drop, and how the grid builds and
// wires them.

#include "core/CrmGrid.h"
#include "core/CrmGridSearch.h"

#include "api/CrmApi.h"
#include "core/CrmData.h"
#include "core/GridPainter.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmTheme.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>

// ---- data tree -------------------------------------------------------------------

TCrmGridTree::TCrmGridTree(TCrmGrid* grid)
    : QTreeView(grid)
    , m_grid(grid)
{
}

void TCrmGridTree::keyPressEvent(QKeyEvent* event)
{
    if (m_grid && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_grid->DoubleClicked();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TCrmGridTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (m_grid && indexAt(event->position().toPoint()).isValid())
        m_grid->DoubleClicked();
    event->accept();
}

bool TCrmGridTree::acceptsDrag(QDropEvent* event) const
{
    // The frozen overlay and the data tree are one tree for dragging.
    if (!m_grid)
        return false;
    const auto* from = qobject_cast<const TCrmGridTree*>(event->source());
    if (from && from->Grid() == m_grid)
        return m_grid->Definition().AllowChangeOrder;
    // Text from outside raises the drop action.
    return event->source() == nullptr && event->mimeData()->hasText() && !m_grid->Definition().DropAction.isEmpty();
}

void TCrmGridTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event)) {
        QTreeView::dragEnterEvent(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TCrmGridTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);
    event->acceptProposedAction();
}

void TCrmGridTree::dropEvent(QDropEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    if (event->source()) {
        const QModelIndex target = indexAt(event->position().toPoint());
        const DropIndicatorPosition pos = dropIndicatorPosition();
        m_grid->DropRows(target, pos == AboveItem   ? TCrmGrid::DropPosition::Above
                                 : pos == OnItem    ? TCrmGrid::DropPosition::On
                                 : pos == BelowItem ? TCrmGrid::DropPosition::Below
                                                    : TCrmGrid::DropPosition::Nowhere);
        // Copy: the view must not remove the dragged rows itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        m_grid->AcceptDroppedText(event->mimeData()->text());
        event->acceptProposedAction();
    }
    setState(NoState);
    viewport()->update();
}

void TCrmGridTree::updateGeometries()
{
    QTreeView::updateGeometries();
    if (m_grid && m_grid->m_tree == this)
        m_grid->placeFrozen();
}

void TCrmGridTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The delegate paints every cell, selection included.
    QStyleOptionViewItem opt = option;
    opt.showDecorationSelected = false;
    QTreeView::drawRow(painter, opt, index);
}

void TCrmGridTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (rect.width() <= 0)
        return;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->fillRect(rect, selected ? CrmColorSelectedRow : palette().base().color());
    if (!model()->hasChildren(index))
        return;
    const int x = rect.right() - indentation() / 2 - 3, y = rect.center().y();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(QColor(0x66, 0x66, 0x66));
    painter->setPen(Qt::NoPen);
    if (isExpanded(index))
        painter->drawPolygon(QPolygon({QPoint(x, y - 2), QPoint(x + 7, y - 2), QPoint(x + 3, y + 2)}));
    else
        painter->drawPolygon(QPolygon({QPoint(x + 1, y - 4), QPoint(x + 5, y), QPoint(x + 1, y + 4)}));
    painter->restore();
}

// ---- footer ------------------------------------------------------------------------

TGridFooter::TGridFooter(QWidget* parent)
    : QWidget(parent)
{
    setFixedHeight(27);
    m_label = new QLabel(this);
    m_label->move(5, 7);
    m_label->setFont(CrmFont());
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, CrmColorGrayText);
    m_label->setPalette(pal);
    const char* glyphs[4] = {"|\u25C0", "\u25C0", "\u25B6", "\u25B6|"};
    for (int i = 0; i < 4; ++i) {
        m_buttons[i] = new QToolButton(this);
        m_buttons[i]->setText(QString::fromUtf8(glyphs[i]));
        m_buttons[i]->setAutoRaise(true);
        m_buttons[i]->setFixedSize(22, 20);
        m_buttons[i]->setEnabled(false);
    }
}

QString TGridFooter::LabelText() const
{
    return m_label->text();
}

void TGridFooter::SetLabelText(const QString& text)
{
    m_label->setText(text);
    m_label->adjustSize();
}

void TGridFooter::resizeEvent(QResizeEvent*)
{
    for (int i = 0; i < 4; ++i)
        m_buttons[i]->move(width() - 4 - 22 * (4 - i), 2);
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(QRect(0, 1, width(), height() - 1), CrmColorFace);
    DrawHorzLine(p, 0, 2, width(), CrmColorFooterLine);
}

namespace {

// The search panel paints itself: its colour, then its bottom pixel row.
class TLinePanel : public QWidget {
public:
    TLinePanel(QWidget* parent, const QColor& fill) : QWidget(parent), m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_fill);
        DrawHorzLine(p, 0, height() - 1, width(), CrmColorBorder);
    }

private:
    QColor m_fill;
};

// The splitter beside the category tree: its colour, then a line along its
// right edge.
class TGridSplitterHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), CrmColorGridPanel);
        DrawVertLine(p, width() - 1, 0, height(), CrmColorBorder);
    }
};

class TGridSplitter : public QSplitter {
public:
    explicit TGridSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
    {
        setHandleWidth(3);
        setChildrenCollapsible(false);
    }

protected:
    QSplitterHandle* createHandle() override { return new TGridSplitterHandle(orientation(), this); }
};

class TNavTree : public QTreeWidget {
public:
    explicit TNavTree(TCrmGrid* grid) : QTreeWidget(grid), m_grid(grid) {}

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->source() == this || qobject_cast<TCrmGridTree*>(e->source()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        QTreeWidget::dragMoveEvent(e);
        QTreeWidgetItem* item = itemAt(e->position().toPoint());
        bool ok = false;
        if (e->source() == this)
            ok = item && !item->data(0, Qt::UserRole).toString().isEmpty();
        else if (qobject_cast<TCrmGridTree*>(e->source()))
            ok = !item || dropIndicatorPosition() == OnItem;
        if (ok)
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dropEvent(QDropEvent* e) override
    {
        // Only categories of this tree and rows of a grid are taken.
        if (e->source() != this && !qobject_cast<TCrmGridTree*>(e->source())) {
            e->ignore();
            return;
        }
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (!m_grid->TreeEditMode())
            return;
        QTreeWidgetItem* target = itemAt(e->position().toPoint());
        const QString targetId = target ? target->data(0, Qt::UserRole).toString() : QString();
        if (e->source() != this) {
            m_grid->RowsDroppedOnCategory(targetId);
            return;
        }
        TCategoryNode* targetNode = m_grid->Categories().FindByID(targetId);
        if (!targetNode)
            return;
        const auto mode = dropIndicatorPosition() == AboveItem   ? TCategoryTree::DropMode::Before
                          : dropIndicatorPosition() == BelowItem ? TCategoryTree::DropMode::After
                          : dropIndicatorPosition() == OnItem    ? TCategoryTree::DropMode::Inside
                                                                 : TCategoryTree::DropMode::After;
        if (dropIndicatorPosition() == OnViewport)
            return;
        QStringList ids;
        for (QTreeWidgetItem* it : selectedItems())
            ids << it->data(0, Qt::UserRole).toString();
        for (const QString& id : ids)
            m_grid->Categories().Move(m_grid->Categories().FindByID(id), targetNode, mode);
        m_grid->RebuildNavTree();
    }

private:
    TCrmGrid* m_grid;
};

// What the data tree and the fixed columns' view share: the model, the
// painting, the selection by rows, dragging and a flat header that orders
// by clicks.
void setUpDataView(TCrmGridTree* view, TGridHeader* header, TGridModel* model, TGridDelegate* delegate)
{
    view->setHeader(header);
    // A tree view makes its header's sections clickable only with its own
    // sorting on; the grid orders by header clicks itself.
    header->setSectionsClickable(true);
    view->setModel(model);
    view->setItemDelegate(delegate);
    view->setFrameShape(QFrame::NoFrame);
    view->setIndentation(0);
    view->setRootIsDecorated(false);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setFont(CrmFont());
    view->setDragEnabled(true);
    view->setAcceptDrops(true);
    view->setDropIndicatorShown(true);
    view->setDragDropMode(QAbstractItemView::DragDrop);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setExpandsOnDoubleClick(false);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setUniformRowHeights(true);
    header->setFixedHeight(26);
    // The empty rest of the header looks like the columns.
    QPalette hp = header->palette();
    hp.setColor(QPalette::Button, CrmColorGridHeader);
    hp.setColor(QPalette::Window, CrmColorGridHeader);
    hp.setColor(QPalette::Base, CrmColorGridHeader);
    header->setPalette(hp);
    header->setAutoFillBackground(true);
    header->setFont(CrmFont());
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
}

} // namespace

// ---- grid --------------------------------------------------------------------------

TCrmGrid::TCrmGrid(QWidget* parent)
    : QWidget(parent)
    , m_borderColor(CrmColorGridBorder)
    , m_searchBinding(std::make_unique<SearchBinding>())
    , m_quickSearch(std::make_unique<QuickSearch>())
{
    resize(200, 50);
    m_searchData = new TCrmData(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addWidget(buildSearchPanel());

    m_toolBar = new TCrmToolBar(this);
    m_toolBar->setObjectName(objectName() + QStringLiteral("Head"));
    m_toolBar->setFixedHeight(26);
    m_toolBar->SetLeftMargin(2);
    m_toolBar->SetGrid(this);
    outer->addWidget(m_toolBar);

    outer->addWidget(buildTrees(), 1);

    m_footer = new TGridFooter(this);
    m_footer->hide();
    outer->addWidget(m_footer);
    for (int i = 0; i < 4; ++i) {
        connect(m_footer->Button(i), &QToolButton::clicked, this, [this, i] {
            const int pages[4] = {0, m_page - 1, m_page + 1, m_pager.LastPage};
            m_page = std::max(0, pages[i]);
            Open();
        });
    }

    buildProgressPanel();
    buildTreeMenu();
}

QWidget* TCrmGrid::buildSearchPanel()
{
    m_searchPanel = new TLinePanel(this, CrmColorGridPanel);
    auto* sp = new QVBoxLayout(m_searchPanel);
    sp->setContentsMargins(0, 0, 0, 1);
    sp->setSpacing(0);
    m_baseSearchPanel = new QWidget(m_searchPanel);
    m_baseSearchPanel->setAutoFillBackground(true);
    m_baseSearchPanel->setPalette(QPalette(QColor(0xFA, 0xFA, 0xFA)));
    m_baseSearchPanel->setFixedHeight(32);
    auto* bp = new QHBoxLayout(m_baseSearchPanel);
    bp->setContentsMargins(7, 4, 10, 4);
    m_viewMenu = new QMenu(this);
    m_viewButton = new TCrmFlatButton(m_baseSearchPanel);
    m_viewButton->SetArrow(true);
    m_viewButton->SetSingleBorder(true);
    m_viewButton->SetAutoSize(true);
    m_viewButton->SetDropDownMenu(m_viewMenu);
    QFont bold = CrmFont();
    bold.setBold(true);
    m_viewButton->setFont(bold);
    m_viewButton->SetFontColor(Qt::black);
    m_viewButton->hide();
    m_filterButton = new TCrmFlatButton(m_baseSearchPanel);
    m_filterButton->SetArrow(true);
    m_filterButton->SetSingleBorder(true);
    m_filterButton->setFixedWidth(40);
    m_filterButton->SetFontColor(Qt::black);
    m_searchEdit = new QLineEdit(m_baseSearchPanel);
    m_searchEdit->setPlaceholderText(TranslateText(QStringLiteral("Hľadaj")));
    m_searchEdit->setClearButtonEnabled(true);
    m_quickSearch->edit = m_searchEdit;
    bp->addWidget(m_viewButton);
    bp->addWidget(m_filterButton);
    bp->addSpacing(10);
    bp->addWidget(m_searchEdit, 1);
    m_filterStrip = new QWidget(m_searchPanel);
    auto* fl = new QHBoxLayout(m_filterStrip);
    fl->setContentsMargins(3, 1, 3, 1);
    fl->setSpacing(8);
    fl->addStretch(1);
    m_filterStrip->hide();
    sp->addWidget(m_baseSearchPanel);
    sp->addWidget(m_filterStrip);

    connect(m_viewMenu, &QMenu::triggered, this, [this](QAction* a) {
        ApplyView(a->data().toInt());
        m_page = 0;
        OrderString.clear();
        Open();
    });
    connect(m_filterButton, &TCrmFlatButton::OnClick, this, [this] {
        if (OnFilterClick)
            OnFilterClick(this, m_filterButton->mapToGlobal(QPoint(0, m_filterButton->height())));
        else
            message(QStringLiteral("Filter not supported"));
    });
    connect(m_searchEdit, &QLineEdit::returnPressed, this, &TCrmGrid::Search);
    return m_searchPanel;
}

QWidget* TCrmGrid::buildTrees()
{
    auto* splitter = new TGridSplitter(this);
    m_splitter = splitter;
    m_leftPanel = new QWidget(splitter);
    auto* lp = new QVBoxLayout(m_leftPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    auto* nav = new TNavTree(this);
    m_navTree = nav;
    m_navTree->setHeaderHidden(true);
    m_navTree->setFrameShape(QFrame::NoFrame);
    m_navTree->setFont(CrmFont());
    m_navTree->setExpandsOnDoubleClick(false);
    m_navTree->setDragEnabled(true);
    m_navTree->setAcceptDrops(true);
    m_navTree->setDropIndicatorShown(true);
    m_navTree->setDragDropMode(QAbstractItemView::DragDrop);
    m_navTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_navTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_navTree->setContextMenuPolicy(Qt::CustomContextMenu);
    lp->addWidget(m_navTree);
    m_leftPanel->hide();

    m_model = new TGridModel(this);
    m_tree = new TCrmGridTree(this);
    splitter->addWidget(m_leftPanel);
    splitter->addWidget(m_tree);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600});
    auto* header = new TGridHeader(m_tree);
    auto* delegate = new TGridDelegate(m_model, m_tree);
    setUpDataView(m_tree, header, m_model, delegate);

    // Fixed columns: a second view over the same model and selection, laid
    // over the data tree's left edge; only the data tree scrolls sideways.
    m_frozen = new TCrmGridTree(this);
    m_frozen->setParent(m_tree);
    auto* frozenHeader = new TGridHeader(m_frozen);
    setUpDataView(m_frozen, frozenHeader, m_model, delegate);
    m_frozen->setSelectionModel(m_tree->selectionModel());
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenHeader->setSectionsMovable(false);
    frozenHeader->setMinimumSectionSize(20);
    m_tree->viewport()->stackUnder(m_frozen);
    m_frozen->hide();
    connect(m_tree->verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, m_tree->verticalScrollBar(), &QScrollBar::setValue);
    // Widths go both ways, without echoing back.
    auto follow = [this](QHeaderView* to) {
        return [this, to](int c, int, int size) {
            if (m_syncingFrozen)
                return;
            m_syncingFrozen = true;
            to->resizeSection(c, size);
            m_syncingFrozen = false;
            placeFrozen();
        };
    };
    connect(header, &QHeaderView::sectionResized, this, follow(frozenHeader));
    connect(frozenHeader, &QHeaderView::sectionResized, this, follow(header));
    // A column dragged in front of the fixed ones goes back behind them.
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!m_syncingFrozen)
            syncFrozen();
    });
    connect(header, &QHeaderView::sortIndicatorChanged, frozenHeader, &QHeaderView::setSortIndicator);
    connect(frozenHeader, &QHeaderView::sectionClicked, this, &TCrmGrid::HeaderClicked);
    connect(m_tree, &QTreeView::expanded, m_frozen, &QTreeView::expand);
    connect(m_tree, &QTreeView::collapsed, m_frozen, &QTreeView::collapse);
    connect(m_frozen, &QTreeView::expanded, m_tree, &QTreeView::expand);
    connect(m_frozen, &QTreeView::collapsed, m_tree, &QTreeView::collapse);
    connect(m_frozen, &QTreeView::clicked, this, [this] {
        if (OnClickEvent)
            OnClickEvent(this);
    });
    connect(header, &QHeaderView::sectionClicked, this, &TCrmGrid::HeaderClicked);
    connect(m_tree, &QTreeView::clicked, this, [this] {
        if (OnClickEvent)
            OnClickEvent(this);
    });
    return splitter;
}

void TCrmGrid::buildProgressPanel()
{
    m_progress = new QFrame(this);
    m_progress->setFixedSize(48, 48);
    m_progress->setAutoFillBackground(true);
    m_progress->setPalette(QPalette(Qt::white));
    auto* pl = new QVBoxLayout(m_progress);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    pl->addWidget(new TGridSpinner(m_progress), 1);
    auto* plabel = new QLabel(TranslateText(QStringLiteral("Loading ...")), m_progress);
    plabel->setFont(CrmFont());
    plabel->setAlignment(Qt::AlignCenter);
    // The caption is as wide and high as its translation needs; the ring keeps 48 x 36.
    const QFontMetrics captionMetrics(plabel->font());
    plabel->setFixedHeight(captionMetrics.height());
    m_progress->setFixedSize(std::max(48, captionMetrics.horizontalAdvance(plabel->text()) + 8),
                             36 + captionMetrics.height());
    QPalette labelPalette = plabel->palette();
    labelPalette.setColor(QPalette::WindowText, CrmColorGrayText);
    plabel->setPalette(labelPalette);
    pl->addWidget(plabel);
    m_progress->hide();
}

void TCrmGrid::buildTreeMenu()
{
    m_treeMenu = new QMenu(this);
    QAction* add = m_treeMenu->addAction(TranslateText(QStringLiteral("Pridaj kategóriu")));
    m_treeMenu->addSeparator();
    QAction* save = m_treeMenu->addAction(TranslateText(QStringLiteral("Ulož zmeny")));
    QAction* edit = m_treeMenu->addAction(TranslateText(QStringLiteral("Edituj strom")));
    edit->setData(99);
    m_treeMenu->addSeparator();
    add->setEnabled(false);
    save->setEnabled(false);

    connect(m_navTree, &QTreeWidget::itemDoubleClicked, this, [this] { CategoryDoubleClicked(); });
    connect(m_navTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (TCategoryNode* n = m_categories.FindByID(item->data(0, Qt::UserRole).toString()))
            n->Caption = item->text(0);
    });
    connect(m_navTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_treeMenu->popup(m_navTree->viewport()->mapToGlobal(pos)); });
    connect(add, &QAction::triggered, this, [this] {
        const auto sel = m_navTree->selectedItems();
        TCategoryNode* parent = sel.isEmpty() ? nullptr : m_categories.FindByID(sel.first()->data(0, Qt::UserRole).toString());
        if (!parent && !sel.isEmpty())
            parent = m_categories.RootCaption();
        TCategoryNode* node = m_categories.AddCategory(parent, QString());
        RebuildNavTree();
        SelectCategory(node->ID);
        if (!m_navTree->selectedItems().isEmpty())
            m_navTree->editItem(m_navTree->selectedItems().first(), 0);
    });
    connect(save, &QAction::triggered, this, [this] { SaveTree(); });
    connect(edit, &QAction::triggered, this, [this] { SetTreeEditMode(!m_treeEditMode); });
}
