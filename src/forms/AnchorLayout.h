#pragma once

// Absolute placement with anchors, as stored forms expect: every child is
// placed at a designed rectangle inside a container of a designed size, and
// each anchored edge keeps its distance to the same edge of the container
// when the container is resized. An edge that is not anchored keeps its
// distance to the opposite anchored edge (the control keeps its size); a
// control anchored on neither side of an axis keeps its designed position.

#include <QLayout>
#include <QList>
#include <QRect>
#include <QSize>

#include <memory>
#include <vector>

enum TAnchor : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;
inline constexpr TAnchors AnchorsLeftTop = akLeft | akTop;
inline constexpr TAnchors AnchorsAll = akLeft | akTop | akRight | akBottom;

// Where a child designed at Design inside a container of DesignSize stands
// when the container is Actual big.
QRect AnchoredRect(const QRect& Design, TAnchors Anchors, const QSize& DesignSize, const QSize& Actual);

class TAnchorLayout : public QLayout {
    Q_OBJECT
public:
    // The container's designed size is its current size unless set.
    explicit TAnchorLayout(QWidget* Parent);
    ~TAnchorLayout() override;

    // The size the designed rectangles refer to.
    void SetDesignSize(const QSize& Size) { FDesignSize = Size; }
    QSize DesignSize() const { return FDesignSize; }

    // Adds a child at its designed rectangle with its anchors.
    void AddControl(QWidget* Control, const QRect& Design, TAnchors Anchors);
    // Changes a placed child's anchors (and keeps its designed rectangle).
    void SetAnchors(QWidget* Control, TAnchors Anchors);
    TAnchors Anchors(QWidget* Control) const;
    QRect Design(QWidget* Control) const;
    // Changes a placed child's designed rectangle.
    void SetDesign(QWidget* Control, const QRect& Design);

    // QLayout
    void addItem(QLayoutItem* Item) override;
    QLayoutItem* itemAt(int Index) const override;
    QLayoutItem* takeAt(int Index) override;
    int count() const override { return int(FItems.size()); }
    QSize sizeHint() const override;
    QSize minimumSize() const override { return {0, 0}; }
    void setGeometry(const QRect& Rect) override;

private:
    struct Entry {
        QLayoutItem* Item;
        QRect Design;
        TAnchors Anchors;
    };
    int IndexOf(QWidget* Control) const;
    std::vector<Entry> FItems;
    QSize FDesignSize;
};
