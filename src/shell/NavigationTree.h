#pragma once
// The navigation tree of the main window: a model over the workplace's
// entries, the row painter with its look, and the tree view that hands its
// scrolling to a flat scroll bar.

#include "shell/Workplace.h"

#include <QAbstractItemModel>
#include <QPolygonF>
#include <QStyledItemDelegate>
#include <QTreeView>

class TCrmScrollBar;

class TNavigationModel : public QAbstractItemModel {
    Q_OBJECT
public:
    // The entry behind an index (Qt::UserRole holds it as a pointer too).
    static constexpr int DataRole = Qt::UserRole + 1;

    using QAbstractItemModel::QAbstractItemModel;

    void SetWorkplace(const TWorkplace& Workplace);
    const TWorkplace& Workplace() const { return FWorkplace; }
    // Null for an invalid index.
    const TNavigationData* Data(const QModelIndex& Index) const;
    // The section above an entry; null for top-level nodes.
    const TNavigationData* Section(const QModelIndex& Index) const;
    QModelIndex EntryIndex(int Node, int Child) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    TWorkplace FWorkplace;
};

// The expand button of a section: a hollow triangle pointing right when
// collapsed, a filled one pointing down-right when expanded, centred in the
// indentation left of the row's rectangle.
QPolygonF NavigationTriangle(const QRect& indentation, bool expanded);

class TNavigationDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

class TNavigationTree : public QTreeView {
    Q_OBJECT
public:
    explicit TNavigationTree(QWidget* Parent = nullptr);
    TNavigationModel* Model() const { return FModel; }
    // The flat bar that stands in for the tree's own scroll bar.
    void SetScrollBar(TCrmScrollBar* Bar);
    // Shows the model's workplace: hidden and expanded nodes as it says.
    void ApplyWorkplace(const TWorkplace& Workplace);

protected:
    // The delegate draws the expand triangles over its own row background.
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
    void resizeEvent(QResizeEvent* Event) override;

private:
    void syncScrollBar();

    TNavigationModel* FModel;
    TCrmScrollBar* FBar = nullptr;
};
