/*
 * Presents a TGridRowStore as a Qt tree model. Each QModelIndex carries the store index of its row
 * as its internal id, while its model row is the row's position among its siblings (or in Top).
 * Data lookups go index → RowIndex → store row, and parents go store row → PositionOf → index.
 * SetStore, ClearRows and SetCaptions each reset the model and hand back nothing but the replaced
 * store. Drags carry only a count.
 */
#include "core/GridModel.h"

#include <QMimeData>

#include <utility>

const QString TGridModel::RowsMimeType = QStringLiteral("application/x-borvik-grid-rows");

// The model always owns a store, empty at first, so every member can dereference FStore without a
// null check.
TGridModel::TGridModel(QObject* parent)
    : QAbstractItemModel(parent)
    , FStore(std::make_shared<TGridRowStore>())
{
}

std::shared_ptr<TGridRowStore> TGridModel::SetStore(std::shared_ptr<TGridRowStore> store)
{
    beginResetModel();
    // A null store becomes an empty one, keeping FStore non-null. The cache is cleared because its
    // keys are icon ids into the old store's IconNames.
    std::shared_ptr<TGridRowStore> previous =
        std::exchange(FStore, store ? std::move(store) : std::make_shared<TGridRowStore>());
    FIconCache.clear();
    endResetModel();
    return previous;
}

std::shared_ptr<TGridRowStore> TGridModel::ClearRows()
{
    beginResetModel();
    auto empty = std::make_shared<TGridRowStore>();
    // Only the column kinds carry over; sums, field indexes and icon names start empty with the
    // new store.
    empty->Kinds = FStore->Kinds;
    std::shared_ptr<TGridRowStore> previous = std::exchange(FStore, std::move(empty));
    endResetModel();
    return previous;
}

void TGridModel::SetCaptions(const QStringList& captions)
{
    beginResetModel();
    FCaptions = captions;
    endResetModel();
}

const TGridRow* TGridModel::RowAt(const QModelIndex& index) const
{
    const int r = RowIndex(index);
    return r < 0 ? nullptr : &FStore->Rows[size_t(r)];
}

int TGridModel::RowIndex(const QModelIndex& index) const
{
    // An index from another model, or one left over from a replaced store, yields -1: with 3 rows,
    // an internal id of 5 is rejected rather than read.
    if (!index.isValid() || index.model() != this)
        return -1;
    const quintptr id = index.internalId();
    return id < FStore->Rows.size() ? int(id) : -1;
}

QModelIndex TGridModel::IndexOfRow(int row, int column) const
{
    if (row < 0 || size_t(row) >= FStore->Rows.size())
        return QModelIndex();
    // The model row is the row's place among its siblings, not its store index; PositionOf finds
    // it by scanning the sibling list.
    const int pos = FStore->PositionOf(row);
    return pos < 0 ? QModelIndex() : createIndex(pos, column, quintptr(row));
}

QModelIndex TGridModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columnCount())
        return QModelIndex();
    // An invalid parent means the top list (-1 to ChildAt); a valid parent that no longer maps to
    // a row gives no index.
    const int p = parent.isValid() ? RowIndex(parent) : -1;
    if (parent.isValid() && p < 0)
        return QModelIndex();
    const int r = FStore->ChildAt(p, row);
    return r < 0 ? QModelIndex() : createIndex(row, column, quintptr(r));
}

QModelIndex TGridModel::parent(const QModelIndex& child) const
{
    const int r = RowIndex(child);
    if (r < 0)
        return QModelIndex();
    const int p = FStore->Rows[size_t(r)].Parent;
    return p < 0 ? QModelIndex() : IndexOfRow(p, 0);
}

int TGridModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return int(FStore->Top.size());
    // Only column 0 of a row has children, as Qt tree views expect.
    if (parent.column() != 0)
        return 0;
    const int p = RowIndex(parent);
    return p < 0 ? 0 : FStore->ChildCount(p);
}

int TGridModel::columnCount(const QModelIndex&) const
{
    // Plus one for the lead column 0, so three captions make four columns.
    return int(FCaptions.size()) + 1;
}

int TGridModel::imageIndex(const TGridRow& row, int column) const
{
    if (row.IsCaption || row.IsSummary || column < 1 || size_t(column) > row.Cells.size())
        return -1;
    const TGridCell& cell = row.Cells[size_t(column - 1)];
    if (cell.Icon >= 0) {
        // Each icon id is resolved through FImageName once and cached, misses (-1) included. A
        // cell without a usable icon falls back to its column's icon, or -1.
        auto it = FIconCache.constFind(cell.Icon);
        if (it == FIconCache.constEnd()) {
            const int idx = FImageName ? FImageName(FStore->IconNames.value(cell.Icon)) : -1;
            it = FIconCache.insert(cell.Icon, idx);
        }
        if (it.value() >= 0)
            return it.value();
    }
    return FColumnIcons.value(column - 1, -1);
}

QVariant TGridModel::data(const QModelIndex& index, int role) const
{
    const TGridRow* row = RowAt(index);
    if (!row)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        if (column == 0)
            return QString();
        // Caption rows show their RowText only in the main column; their other columns stay blank.
        if (row->IsCaption)
            return column == FStore->MainColumn ? row->RowText : QString();
        return GridCellText(*FStore, *row, column);
    case StaticTextRole:
        if (row->IsCaption && column == FStore->MainColumn && !row->Children.empty())
            return GroupCountText(*FStore, *row);
        return QVariant();
    case ImageIndexRole:
        return imageIndex(*row, column);
    case RowIndexRole:
        return RowIndex(index);
    case Qt::SizeHintRole:
        if (row->Height > 0)
            return QSize(-1, row->Height);
        return QVariant();
    default:
        return QVariant();
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Section 0, the lead column, has no caption; section i shows FCaptions[i - 1], empty when out
    // of range.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 1)
        return QVariant();
    return FCaptions.value(section - 1);
}

Qt::ItemFlags TGridModel::flags(const QModelIndex& index) const
{
    // The invalid root index accepts drops, so rows can be dropped onto the top level.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

QStringList TGridModel::mimeTypes() const
{
    return {RowsMimeType};
}

QMimeData* TGridModel::mimeData(const QModelIndexList& indexes) const
{
    // The drag itself carries nothing: the receiver reads the selection of
    // the grid the drag came from.
    auto* mime = new QMimeData;
    mime->setData(RowsMimeType, QByteArray::number(indexes.size()));
    return mime;
}
