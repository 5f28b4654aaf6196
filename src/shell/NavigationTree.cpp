#include "shell/NavigationTree.h"

#include "forms/DataForm.h"
#include "gui/CrmScrollBar.h"
#include "gui/CrmTheme.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

// Internal ids: 0 for top-level nodes, parent row + 1 for their children.

void TNavigationModel::SetWorkplace(const TWorkplace& Workplace)
{
    beginResetModel();
    FWorkplace = Workplace;
    endResetModel();
}

const TNavigationData* TNavigationModel::Data(const QModelIndex& Index) const
{
    if (!Index.isValid())
        return nullptr;
    const quintptr id = Index.internalId();
    if (id == 0)
        return &FWorkplace.Nodes.at(Index.row()).Data;
    return &FWorkplace.Nodes.at(int(id) - 1).Children.at(Index.row());
}

const TNavigationData* TNavigationModel::Section(const QModelIndex& Index) const
{
    if (!Index.isValid() || Index.internalId() == 0)
        return nullptr;
    return &FWorkplace.Nodes.at(int(Index.internalId()) - 1).Data;
}

QModelIndex TNavigationModel::EntryIndex(int Node, int Child) const
{
    const QModelIndex top = index(Node, 0);
    return Child < 0 ? top : index(Child, 0, top);
}

QModelIndex TNavigationModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid())
        return row < FWorkplace.Nodes.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0)
        return {};
    const auto& children = FWorkplace.Nodes.at(parent.row()).Children;
    return row < children.size() ? createIndex(row, 0, quintptr(parent.row() + 1)) : QModelIndex();
}

QModelIndex TNavigationModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    return createIndex(int(child.internalId()) - 1, 0, quintptr(0));
}

int TNavigationModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(FWorkplace.Nodes.size());
    if (parent.internalId() != 0)
        return 0;
    return int(FWorkplace.Nodes.at(parent.row()).Children.size());
}

int TNavigationModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant TNavigationModel::data(const QModelIndex& index, int role) const
{
    const TNavigationData* d = Data(index);
    if (!d)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return d->Caption;
    case Qt::DecorationRole:
        if (d->IsSection || !DataForm)
            return {};
        return DataForm->ImageList.Image(d->ImageIndex);
    case DataRole:
        return QVariant::fromValue(quintptr(d));
    default:
        return {};
    }
}

Qt::ItemFlags TNavigationModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QPolygonF NavigationTriangle(const QRect& indentation, bool expanded)
{
    const QPointF c = QRectF(indentation).center();
    if (expanded)
        return QPolygonF({c + QPointF(3, -3), c + QPointF(3, 3), c + QPointF(-3, 3)});
    return QPolygonF({c + QPointF(-2, -4.5), c + QPointF(2.5, 0), c + QPointF(-2, 4.5)});
}

void TNavigationDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto* model = qobject_cast<const TNavigationModel*>(index.model());
    const TNavigationData* d = model ? model->Data(index) : nullptr;
    if (!d)
        return;
    const bool hot = option.state.testFlag(QStyle::State_MouseOver);
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    // The full row, the indentation included.
    QRect row = option.rect;
    row.setLeft(0);
    p->save();
    if (hot) {
        p->fillRect(row, QColor(0xF0, 0xF0, 0xF0));
        p->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), QColor(0xE7, 0xE7, 0xE7));
    } else if (selected) {
        p->fillRect(row, QColor(0xF2, 0xF4, 0xF5));
    }
    if (d->IsSection && option.state.testFlag(QStyle::State_Children)) {
        const bool expanded = option.state.testFlag(QStyle::State_Open);
        p->setRenderHint(QPainter::Antialiasing);
        p->setPen(expanded ? QColor(0x59, 0x59, 0x59) : QColor(0xA6, 0xA6, 0xA6));
        p->setBrush(expanded ? QBrush(QColor(0x59, 0x59, 0x59)) : QBrush(Qt::NoBrush));
        p->drawPolygon(NavigationTriangle(QRect(row.left(), row.top(), option.rect.left() - row.left(), row.height()),
                                          expanded));
        p->setRenderHint(QPainter::Antialiasing, false);
    }
    QRect text = option.rect.adjusted(4, 0, 0, 0);
    if (!d->IsSection) {
        const QPixmap image = DataForm ? DataForm->ImageList.Image(d->ImageIndex) : QPixmap();
        if (!image.isNull())
            p->drawPixmap(text.left(), text.top() + (text.height() - 16) / 2, image);
        text.setLeft(text.left() + 22);
    }
    QFont font = CrmFont();
    font.setBold(selected);
    p->setFont(font);
    p->setPen(selected ? QColor(0x42, 0x8B, 0xCA) : CrmColorText);
    p->drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, d->Caption);
    if (d->IsSection && !d->IconText.isEmpty()) {
        p->setFont(IconFont(12));
        p->setPen(CrmColorText);
        p->drawText(QRect(text.left() - 24, text.top() + 6, 22, text.height() - 6), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    d->IconText);
    }
    p->restore();
}

QSize TNavigationDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return {QStyledItemDelegate::sizeHint(option, index).width(), 28};
}

TNavigationTree::TNavigationTree(QWidget* Parent)
    : QTreeView(Parent)
    , FModel(new TNavigationModel(this))
{
    setObjectName(QStringLiteral("NavigationTree"));
    setModel(FModel);
    setItemDelegate(new TNavigationDelegate(this));
    header()->hide();
    setRootIsDecorated(true);
    setIndentation(24);
    setUniformRowHeights(true);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFont(CrmFont());
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, CrmColorText);
    setPalette(pal);
    // A click on a section opens or closes it.
    connect(this, &QTreeView::clicked, this, [this](const QModelIndex& index) {
        const TNavigationData* d = FModel->Data(index);
        if (d && d->IsSection)
            setExpanded(index, !isExpanded(index));
    });
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &TNavigationTree::syncScrollBar);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TNavigationTree::syncScrollBar);
}

void TNavigationTree::SetScrollBar(TCrmScrollBar* Bar)
{
    FBar = Bar;
    connect(Bar, &TCrmScrollBar::OnChange, this, [this] { verticalScrollBar()->setValue(FBar->Position()); });
    syncScrollBar();
}

void TNavigationTree::ApplyWorkplace(const TWorkplace& Workplace)
{
    FModel->SetWorkplace(Workplace);
    for (int i = 0; i < Workplace.Nodes.size(); ++i) {
        const QModelIndex index = FModel->index(i, 0);
        setRowHidden(i, QModelIndex(), Workplace.Nodes[i].Hidden);
        setExpanded(index, Workplace.Nodes[i].Expanded);
    }
    syncScrollBar();
}

void TNavigationTree::resizeEvent(QResizeEvent* Event)
{
    QTreeView::resizeEvent(Event);
    syncScrollBar();
}

void TNavigationTree::syncScrollBar()
{
    if (!FBar)
        return;
    const QScrollBar* own = verticalScrollBar();
    const int range = own->maximum() + own->pageStep();
    const int page = viewport()->height() + 1;
    FBar->setFixedHeight(height());
    FBar->SetMax(range);
    FBar->SetPageSize(page);
    FBar->SetPosition(own->value());
    FBar->setVisible(range > page && own->maximum() > 0);
}
