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
    , FGrid(grid)
{
}

// Return and Enter open the row just as a double click does, and are consumed so that the view
// does not act on them as well; once DetachGrid has run, every key goes to QTreeView.
void TCrmGridTree::keyPressEvent(QKeyEvent* event)
{
    if (FGrid && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        FGrid->DoubleClicked();
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

// Only a double click on a row reaches the grid. The event is accepted either way and never passed
// to QTreeView, so the view's own double-click handling never runs.
void TCrmGridTree::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (FGrid && indexAt(event->position().toPoint()).isValid())
        FGrid->DoubleClicked();
    event->accept();
}

// One test serves enter, move and drop alike. Rows dragged from either view of this grid (the data
// tree or its frozen overlay) are taken only when the definition allows reordering. Text from
// outside the application (no source) is taken only when the definition has a drop action. Drags
// from any other widget of the application are refused.
bool TCrmGridTree::acceptsDrag(QDropEvent* event) const
{
    // The frozen overlay and the data tree are one tree for dragging.
    if (!FGrid)
        return false;
    // A source of another widget type casts to null, and rows of another grid fail the Grid()
    // test. Both fall through to the last line, where a non-null source gives false.
    const auto* from = qobject_cast<const TCrmGridTree*>(event->source());
    if (from && from->Grid() == FGrid)
        return FGrid->Definition().AllowChangeOrder;
    // Text from outside raises the drop action.
    return event->source() == nullptr && event->mimeData()->hasText() && !FGrid->Definition().DropAction.isEmpty();
}

// The base call comes first so the view starts its drag handling. The acceptance comes after it so
// it stands whatever the base decided about the mime data.
void TCrmGridTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (acceptsDrag(event)) {
        QTreeView::dragEnterEvent(event);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

// The base call updates the drop indicator, and dropEvent reads that indicator's position.
void TCrmGridTree::dragMoveEvent(QDragMoveEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    QTreeView::dragMoveEvent(event);
    event->acceptProposedAction();
}

// QTreeView::dropEvent is never called, so the view never moves rows itself. Rows are reordered by
// DropRows, and outside text goes to AcceptDroppedText.
void TCrmGridTree::dropEvent(QDropEvent* event)
{
    if (!acceptsDrag(event)) {
        event->ignore();
        return;
    }
    // Past acceptsDrag, a non-null source can only be one of this grid's two views.
    if (event->source()) {
        const QModelIndex target = indexAt(event->position().toPoint());
        // This is the indicator position from the last drag move. OnViewport, meaning space below
        // the rows, becomes Nowhere.
        const DropIndicatorPosition pos = dropIndicatorPosition();
        FGrid->DropRows(target, pos == AboveItem   ? TCrmGrid::DropPosition::Above
                                : pos == OnItem    ? TCrmGrid::DropPosition::On
                                : pos == BelowItem ? TCrmGrid::DropPosition::Below
                                                   : TCrmGrid::DropPosition::Nowhere);
        // Copy: the view must not remove the dragged rows itself.
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        FGrid->AcceptDroppedText(event->mimeData()->text());
        event->acceptProposedAction();
    }
    // The base drop handler is skipped, so the view's drag state is reset here and the viewport is
    // repainted to clear the drop indicator.
    setState(NoState);
    viewport()->update();
}

// The frozen overlay is a TCrmGridTree too. Only the data tree's layout changes re-place the
// overlay, or the overlay would move itself whenever its own geometry changed.
void TCrmGridTree::updateGeometries()
{
    QTreeView::updateGeometries();
    if (FGrid && FGrid->FTree == this)
        FGrid->placeFrozen();
}

// With showDecorationSelected off, the base row painting does not spread the selection highlight
// over the branch area; that area is painted by drawBranches.
void TCrmGridTree::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The delegate paints every cell, selection included.
    QStyleOptionViewItem opt = option;
    opt.showDecorationSelected = false;
    QTreeView::drawRow(painter, opt, index);
}

// The data views run with indentation 0, so the branch rect is usually empty and nothing is drawn.
// When it has width, it is filled to match the row's selection state.
void TCrmGridTree::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (rect.width() <= 0)
        return;
    const bool selected = selectionModel() && selectionModel()->isSelected(index);
    painter->fillRect(rect, selected ? CrmColorSelectedRow : palette().base().color());
    if (!model()->hasChildren(index))
        return;
    // The arrow sits near the rect's right edge. For example, right edge 39 and indentation 20
    // give x = 39 - 10 - 3 = 26. An expanded row gets a downward triangle 7 pixels wide; a folded
    // row gets a rightward one 8 pixels high.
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
    // The fixed height of 27 leaves room for the 20-pixel buttons placed at y = 2.
    setFixedHeight(27);
    FLabel = new QLabel(this);
    FLabel->move(5, 7);
    FLabel->setFont(CrmFont());
    QPalette pal = FLabel->palette();
    pal.setColor(QPalette::WindowText, CrmColorGrayText);
    FLabel->setPalette(pal);
    // The glyph order matches Button(i): first, prior, next, last. Every button starts disabled.
    const char* glyphs[4] = {"|\u25C0", "\u25C0", "\u25B6", "\u25B6|"};
    for (int i = 0; i < 4; ++i) {
        FButtons[i] = new QToolButton(this);
        FButtons[i]->setText(QString::fromUtf8(glyphs[i]));
        FButtons[i]->setAutoRaise(true);
        FButtons[i]->setFixedSize(22, 20);
        FButtons[i]->setEnabled(false);
    }
}

QString TGridFooter::LabelText() const
{
    return FLabel->text();
}

void TGridFooter::SetLabelText(const QString& text)
{
    FLabel->setText(text);
    FLabel->adjustSize();
}

// The buttons are right-aligned, 22 pixels apart. With width 300, button 0 lands at x = 208 and
// button 3 at x = 274, ending 4 pixels from the right edge. The label stays at the left, at (5,
// 7).
void TGridFooter::resizeEvent(QResizeEvent*)
{
    for (int i = 0; i < 4; ++i)
        FButtons[i]->move(width() - 4 - 22 * (4 - i), 2);
}

void TGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The top pixel row is left unfilled before the footer line is drawn over the face colour.
    p.fillRect(QRect(0, 1, width(), height() - 1), CrmColorFace);
    DrawHorzLine(p, 0, 2, width(), CrmColorFooterLine);
}

namespace {

// The search panel paints itself: its colour, then its bottom pixel row.
class TLinePanel : public QWidget {
public:
    TLinePanel(QWidget* parent, const QColor& fill) : QWidget(parent), FFill(fill) {}

protected:
    // The border line covers the bottom pixel row. buildSearchPanel gives the panel's layout a
    // bottom margin of 1, so no child widget covers that row.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), FFill);
        DrawHorzLine(p, 0, height() - 1, width(), CrmColorBorder);
    }

private:
    QColor FFill;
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

// The handle is 3 pixels wide, and the children cannot be collapsed, so neither the category panel
// nor the data tree can be dragged down to nothing.
class TGridSplitter : public QSplitter {
public:
    explicit TGridSplitter(QWidget* parent) : QSplitter(Qt::Horizontal, parent)
    {
        setHandleWidth(3);
        setChildrenCollapsible(false);
    }

protected:
    // Each handle is a TGridSplitterHandle, so it paints in the panel colour with the border line.
    QSplitterHandle* createHandle() override { return new TGridSplitterHandle(orientation(), this); }
};

// The category tree takes two kinds of drag: its own categories, which it moves, and rows from any
// grid's data views, which are assigned to a category.
class TNavTree : public QTreeWidget {
public:
    explicit TNavTree(TCrmGrid* grid) : QTreeWidget(grid), FGrid(grid) {}

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        // Any TCrmGridTree is accepted here, not only this grid's, so rows of other grids may be
        // dropped too.
        if (e->source() == this || qobject_cast<TCrmGridTree*>(e->source()))
            e->acceptProposedAction();
        else
            e->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        // The base call runs first so the drop indicator is current. The acceptance then depends
        // only on these rules: a category must be over an item with a non-empty ID, and rows must
        // go onto an item or onto empty space, never between items.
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
        // The drop is accepted as a copy before any check, and the base handler is never called.
        // QTreeWidget therefore never moves items itself; outside edit mode the drop simply
        // changes nothing.
        e->setDropAction(Qt::CopyAction);
        e->accept();
        if (!FGrid->TreeEditMode())
            return;
        QTreeWidgetItem* target = itemAt(e->position().toPoint());
        // The ID is empty for empty space and for an item without an ID.
        const QString targetId = target ? target->data(0, Qt::UserRole).toString() : QString();
        if (e->source() != this) {
            FGrid->RowsDroppedOnCategory(targetId);
            return;
        }
        TCategoryNode* targetNode = FGrid->Categories().FindByID(targetId);
        if (!targetNode)
            return;
        // OnViewport maps to After here, but that case returns on the next step without moving
        // anything.
        const auto mode = dropIndicatorPosition() == AboveItem   ? TCategoryTree::DropMode::Before
                          : dropIndicatorPosition() == BelowItem ? TCategoryTree::DropMode::After
                          : dropIndicatorPosition() == OnItem    ? TCategoryTree::DropMode::Inside
                                                                 : TCategoryTree::DropMode::After;
        if (dropIndicatorPosition() == OnViewport)
            return;
        // All selected categories go to the same target and mode, one after another in selection
        // order. The tree is redrawn once after all of them, keeping its expansion as it was.
        QStringList ids;
        for (QTreeWidgetItem* it : selectedItems())
            ids << it->data(0, Qt::UserRole).toString();
        for (const QString& id : ids)
            FGrid->Categories().Move(FGrid->Categories().FindByID(id), targetNode, mode);
        FGrid->RebuildNavTree();
    }

private:
    TCrmGrid* FGrid;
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
    // The default is a move, but TCrmGridTree::dropEvent sets a copy, so the view never removes
    // dragged rows.
    view->setDefaultDropAction(Qt::MoveAction);
    // With expansion on double click off, a double click only reaches DoubleClicked. Grouped rows
    // fold through the branch arrow instead.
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
    // No sort glyph is shown; the grid keeps the sort direction in FSortOrder.
    header->setSortIndicatorShown(false);
    header->setStretchLastSection(false);
}

} // namespace

// ---- grid --------------------------------------------------------------------------

TCrmGrid::TCrmGrid(QWidget* parent)
    : QWidget(parent)
    , FBorderColor(CrmColorGridBorder)
    , FSearchBinding(std::make_unique<SearchBinding>())
    , FQuickSearch(std::make_unique<QuickSearch>())
{
    resize(200, 50);
    // The search data object is parented to the grid, which owns it.
    FSearchData = new TCrmData(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    outer->addWidget(buildSearchPanel());

    FToolBar = new TCrmToolBar(this);
    FToolBar->setObjectName(objectName() + QStringLiteral("Head"));
    FToolBar->setFixedHeight(26);
    FToolBar->SetLeftMargin(2);
    FToolBar->SetGrid(this);
    outer->addWidget(FToolBar);

    // Stretch 1 gives the trees every pixel that the fixed-height panels above and below leave
    // free.
    outer->addWidget(buildTrees(), 1);

    FFooter = new TGridFooter(this);
    FFooter->hide();
    outer->addWidget(FFooter);
    for (int i = 0; i < 4; ++i) {
        // The targets are worked out when the button is clicked. For example, with FPage 3 and
        // LastPage 9, the buttons give 0, 2, 4 and 9. Prior on page 0 gives -1, which is clamped
        // to 0.
        connect(FFooter->Button(i), &QToolButton::clicked, this, [this, i] {
            const int pages[4] = {0, FPage - 1, FPage + 1, FPager.LastPage};
            FPage = std::max(0, pages[i]);
            Open();
        });
    }

    buildProgressPanel();
    // The tree menu comes after buildTrees because it connects to FNavTree's signals.
    buildTreeMenu();
}

QWidget* TCrmGrid::buildSearchPanel()
{
    FSearchPanel = new TLinePanel(this, CrmColorGridPanel);
    auto* sp = new QVBoxLayout(FSearchPanel);
    // The bottom margin of 1 keeps the panel's border row visible under its children.
    sp->setContentsMargins(0, 0, 0, 1);
    sp->setSpacing(0);
    FBaseSearchPanel = new QWidget(FSearchPanel);
    FBaseSearchPanel->setAutoFillBackground(true);
    FBaseSearchPanel->setPalette(QPalette(QColor(0xFA, 0xFA, 0xFA)));
    FBaseSearchPanel->setFixedHeight(32);
    auto* bp = new QHBoxLayout(FBaseSearchPanel);
    bp->setContentsMargins(7, 4, 10, 4);
    FViewMenu = new QMenu(this);
    FViewButton = new TCrmFlatButton(FBaseSearchPanel);
    FViewButton->SetArrow(true);
    FViewButton->SetSingleBorder(true);
    FViewButton->SetAutoSize(true);
    FViewButton->SetDropDownMenu(FViewMenu);
    QFont bold = CrmFont();
    bold.setBold(true);
    FViewButton->setFont(bold);
    FViewButton->SetFontColor(Qt::black);
    FViewButton->hide();
    FFilterButton = new TCrmFlatButton(FBaseSearchPanel);
    FFilterButton->SetArrow(true);
    FFilterButton->SetSingleBorder(true);
    FFilterButton->setFixedWidth(40);
    FFilterButton->SetFontColor(Qt::black);
    FSearchEdit = new QLineEdit(FBaseSearchPanel);
    FSearchEdit->setPlaceholderText(TranslateText(QStringLiteral("Hľadaj")));
    FSearchEdit->setClearButtonEnabled(true);
    FQuickSearch->edit = FSearchEdit;
    bp->addWidget(FViewButton);
    bp->addWidget(FFilterButton);
    bp->addSpacing(10);
    bp->addWidget(FSearchEdit, 1);
    FFilterStrip = new QWidget(FSearchPanel);
    auto* fl = new QHBoxLayout(FFilterStrip);
    fl->setContentsMargins(3, 1, 3, 1);
    fl->setSpacing(8);
    fl->addStretch(1);
    FFilterStrip->hide();
    sp->addWidget(FBaseSearchPanel);
    sp->addWidget(FFilterStrip);

    // Each view action's data holds its index into the views. Choosing one resets the page and the
    // sort order before reopening.
    connect(FViewMenu, &QMenu::triggered, this, [this](QAction* a) {
        ApplyView(a->data().toInt());
        FPage = 0;
        OrderString.clear();
        Open();
    });
    connect(FFilterButton, &TCrmFlatButton::OnClick, this, [this] {
        // The pop-up position is the button's lower-left corner in global coordinates.
        if (OnFilterClick)
            OnFilterClick(this, FFilterButton->mapToGlobal(QPoint(0, FFilterButton->height())));
        else
            message(QStringLiteral("Filter not supported"));
    });
    connect(FSearchEdit, &QLineEdit::returnPressed, this, &TCrmGrid::Search);
    return FSearchPanel;
}

QWidget* TCrmGrid::buildTrees()
{
    auto* splitter = new TGridSplitter(this);
    FSplitter = splitter;
    // The category panel starts hidden, so the data tree fills the splitter.
    FLeftPanel = new QWidget(splitter);
    auto* lp = new QVBoxLayout(FLeftPanel);
    lp->setContentsMargins(0, 0, 0, 0);
    auto* nav = new TNavTree(this);
    FNavTree = nav;
    FNavTree->setHeaderHidden(true);
    FNavTree->setFrameShape(QFrame::NoFrame);
    FNavTree->setFont(CrmFont());
    FNavTree->setExpandsOnDoubleClick(false);
    FNavTree->setDragEnabled(true);
    FNavTree->setAcceptDrops(true);
    FNavTree->setDropIndicatorShown(true);
    FNavTree->setDragDropMode(QAbstractItemView::DragDrop);
    FNavTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Captions are renamed in place with the edit key or a click on a selected item. The
    // itemChanged handler in buildTreeMenu copies the new text into the category node.
    FNavTree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    FNavTree->setContextMenuPolicy(Qt::CustomContextMenu);
    lp->addWidget(FNavTree);
    FLeftPanel->hide();

    FModel = new TGridModel(this);
    FTree = new TCrmGridTree(this);
    splitter->addWidget(FLeftPanel);
    splitter->addWidget(FTree);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({200, 600});
    auto* header = new TGridHeader(FTree);
    // One delegate, parented to the data tree, paints both views.
    auto* delegate = new TGridDelegate(FModel, FTree);
    setUpDataView(FTree, header, FModel, delegate);

    // Fixed columns: a second view over the same model and selection, laid
    // over the data tree's left edge; only the data tree scrolls sideways.
    FFrozen = new TCrmGridTree(this);
    FFrozen->setParent(FTree);
    auto* frozenHeader = new TGridHeader(FFrozen);
    setUpDataView(FFrozen, frozenHeader, FModel, delegate);
    // Sharing the selection model makes a selection in either view show in both.
    FFrozen->setSelectionModel(FTree->selectionModel());
    // The overlay takes no focus, so the keyboard stays with the data tree.
    FFrozen->setFocusPolicy(Qt::NoFocus);
    FFrozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FFrozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozenHeader->setSectionsMovable(false);
    frozenHeader->setMinimumSectionSize(20);
    FTree->viewport()->stackUnder(FFrozen);
    FFrozen->hide();
    // Vertical scrolling is mirrored both ways. QScrollBar::setValue emits valueChanged only when
    // the value actually changes, so the pair does not loop.
    connect(FTree->verticalScrollBar(), &QScrollBar::valueChanged, FFrozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(FFrozen->verticalScrollBar(), &QScrollBar::valueChanged, FTree->verticalScrollBar(), &QScrollBar::setValue);
    // Widths go both ways, without echoing back.
    auto follow = [this](QHeaderView* to) {
        return [this, to](int c, int, int size) {
            if (FSyncingFrozen)
                return;
            FSyncingFrozen = true;
            to->resizeSection(c, size);
            FSyncingFrozen = false;
            placeFrozen();
        };
    };
    connect(header, &QHeaderView::sectionResized, this, follow(frozenHeader));
    connect(frozenHeader, &QHeaderView::sectionResized, this, follow(header));
    // A column dragged in front of the fixed ones goes back behind them.
    connect(header, &QHeaderView::sectionMoved, this, [this] {
        if (!FSyncingFrozen)
            syncFrozen();
    });
    connect(header, &QHeaderView::sortIndicatorChanged, frozenHeader, &QHeaderView::setSortIndicator);
    connect(frozenHeader, &QHeaderView::sectionClicked, this, &TCrmGrid::HeaderClicked);
    // Folding and unfolding is mirrored both ways, so grouped rows stay level in both views.
    connect(FTree, &QTreeView::expanded, FFrozen, &QTreeView::expand);
    connect(FTree, &QTreeView::collapsed, FFrozen, &QTreeView::collapse);
    connect(FFrozen, &QTreeView::expanded, FTree, &QTreeView::expand);
    connect(FFrozen, &QTreeView::collapsed, FTree, &QTreeView::collapse);
    // A click in either view raises OnClickEvent.
    connect(FFrozen, &QTreeView::clicked, this, [this] {
        if (OnClickEvent)
            OnClickEvent(this);
    });
    connect(header, &QHeaderView::sectionClicked, this, &TCrmGrid::HeaderClicked);
    connect(FTree, &QTreeView::clicked, this, [this] {
        if (OnClickEvent)
            OnClickEvent(this);
    });
    return splitter;
}

void TCrmGrid::buildProgressPanel()
{
    // The first 48 x 48 size is replaced below, once the caption's size is known.
    FProgress = new QFrame(this);
    FProgress->setFixedSize(48, 48);
    FProgress->setAutoFillBackground(true);
    FProgress->setPalette(QPalette(Qt::white));
    auto* pl = new QVBoxLayout(FProgress);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(0);
    pl->addWidget(new TGridSpinner(FProgress), 1);
    auto* plabel = new QLabel(TranslateText(QStringLiteral("Loading ...")), FProgress);
    plabel->setFont(CrmFont());
    plabel->setAlignment(Qt::AlignCenter);
    // The caption is as wide and high as its translation needs; the ring keeps 48 x 36.
    const QFontMetrics captionMetrics(plabel->font());
    plabel->setFixedHeight(captionMetrics.height());
    // For example, a caption 70 pixels wide gives a panel 78 wide, while a 30-pixel caption keeps
    // the minimum of 48. The height is the spinner's 36 plus one line of the font.
    FProgress->setFixedSize(std::max(48, captionMetrics.horizontalAdvance(plabel->text()) + 8),
                            36 + captionMetrics.height());
    QPalette labelPalette = plabel->palette();
    labelPalette.setColor(QPalette::WindowText, CrmColorGrayText);
    plabel->setPalette(labelPalette);
    pl->addWidget(plabel);
    FProgress->hide();
}

void TCrmGrid::buildTreeMenu()
{
    FTreeMenu = new QMenu(this);
    QAction* add = FTreeMenu->addAction(TranslateText(QStringLiteral("Pridaj kategóriu")));
    FTreeMenu->addSeparator();
    QAction* save = FTreeMenu->addAction(TranslateText(QStringLiteral("Ulož zmeny")));
    QAction* edit = FTreeMenu->addAction(TranslateText(QStringLiteral("Edituj strom")));
    edit->setData(99);
    FTreeMenu->addSeparator();
    // Adding and saving start disabled; only editing can be triggered at first.
    add->setEnabled(false);
    save->setEnabled(false);

    connect(FNavTree, &QTreeWidget::itemDoubleClicked, this, [this] { CategoryDoubleClicked(); });
    // The caption is written only into a node whose ID matches the item; items without a known
    // node are ignored.
    connect(FNavTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) {
        if (TCategoryNode* n = FCategories.FindByID(item->data(0, Qt::UserRole).toString()))
            n->Caption = item->text(0);
    });
    connect(FNavTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { FTreeMenu->popup(FNavTree->viewport()->mapToGlobal(pos)); });
    connect(add, &QAction::triggered, this, [this] {
        // The new category goes under the selected node. If a selected item has no known node, it
        // goes under the root caption; with nothing selected, the parent is null.
        const auto sel = FNavTree->selectedItems();
        TCategoryNode* parent = sel.isEmpty() ? nullptr : FCategories.FindByID(sel.first()->data(0, Qt::UserRole).toString());
        if (!parent && !sel.isEmpty())
            parent = FCategories.RootCaption();
        TCategoryNode* node = FCategories.AddCategory(parent, QString());
        // The tree is rebuilt so the new node gets an item. That item is then selected by ID and
        // its caption editor opened at once.
        RebuildNavTree();
        SelectCategory(node->ID);
        if (!FNavTree->selectedItems().isEmpty())
            FNavTree->editItem(FNavTree->selectedItems().first(), 0);
    });
    // The result is not used here; SaveTree shows its own message when the save is refused.
    connect(save, &QAction::triggered, this, [this] { SaveTree(); });
    connect(edit, &QAction::triggered, this, [this] { SetTreeEditMode(!FTreeEditMode); });
}
