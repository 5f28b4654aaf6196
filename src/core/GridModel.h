#pragma once

// The item model of a grid's data tree: a thin view over a TGridRowStore.
// Column 0 is the lead column; data column i is model column i + 1.
//
// Thread contract: GUI thread only. A new store is swapped in whole
// (SetStore), so the hand-over from a worker costs one model reset.

#include "core/GridRows.h"

#include <QAbstractItemModel>
#include <QHash>

#include <functional>
#include <memory>

class TGridModel : public QAbstractItemModel {
    Q_OBJECT
public:
    enum Roles {
        StaticTextRole = Qt::UserRole + 1, // "(3)" after a caption with children
        ImageIndexRole,                    // image index of the cell, -1 none
        RowIndexRole,                      // index of the row in the store
    };

    explicit TGridModel(QObject* parent = nullptr);

    // Both answer the rows they replaced: a caller may have them freed
    // elsewhere than on the GUI thread (a large result is hundreds of
    // thousands of blocks).
    std::shared_ptr<TGridRowStore> SetStore(std::shared_ptr<TGridRowStore> store);
    // Empties the rows; the columns stay.
    std::shared_ptr<TGridRowStore> ClearRows();
    void SetCaptions(const QStringList& captions);
    const TGridRowStore* Store() const { return FStore.get(); }
    TGridRowStore* MutableStore() { return FStore.get(); }

    // Icon indexes of the data columns (the `icon` attribute), and the
    // lookup of icon names that cells name (cached per name).
    void SetColumnIcons(const QList<int>& icons) { FColumnIcons = icons; }
    void SetImageName(std::function<int(const QString&)> f)
    {
        FImageName = std::move(f);
        FIconCache.clear();
    }

    // The row behind an index; nullptr for an invalid index or one outside
    // the store (never a read past the rows).
    const TGridRow* RowAt(const QModelIndex& index) const;
    int RowIndex(const QModelIndex& index) const;
    QModelIndex IndexOfRow(int row, int column = 0) const;

    // Moves rows; see TGridRowStore::MoveRow. Resets the model.
    void BeginMoves() { beginResetModel(); }
    void EndMoves() { endResetModel(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction | Qt::CopyAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

    static const QString RowsMimeType;

private:
    int imageIndex(const TGridRow& row, int column) const;

    std::shared_ptr<TGridRowStore> FStore;
    QStringList FCaptions;
    QList<int> FColumnIcons;
    std::function<int(const QString&)> FImageName;
    mutable QHash<int, int> FIconCache;
};
