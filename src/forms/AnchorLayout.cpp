/*
 * Places each child at a designed rectangle, moving or stretching it by its anchors as the
 * container's size departs from the design size. AnchoredRect holds the arithmetic. TAnchorLayout
 * keeps one Entry per item (the owned layout item, its designed rectangle and its anchors) and
 * applies them in setGeometry. Lookups by widget are linear scans.
 */
#include "forms/AnchorLayout.h"

#include <QWidget>

QRect AnchoredRect(const QRect& Design, TAnchors Anchors, const QSize& DesignSize, const QSize& Actual)
{
    // Negative when the container is smaller than designed.
    const int dw = Actual.width() - DesignSize.width();
    const int dh = Actual.height() - DesignSize.height();
    int left = Design.left();
    int width = Design.width();
    // Example: a design width of 400, an actual width of 500, dw 100, and a control at left 300
    // that is 80 wide. Right only gives left 400; left and right give width 180; neither leaves it
    // as is. On shrinking, the width stops at 0.
    if (Anchors & akRight) {
        if (Anchors & akLeft)
            width = qMax(0, width + dw);
        else
            left += dw;
    }
    int top = Design.top();
    int height = Design.height();
    if (Anchors & akBottom) {
        if (Anchors & akTop)
            height = qMax(0, height + dh);
        else
            top += dh;
    }
    return {left, top, width, height};
}

TAnchorLayout::TAnchorLayout(QWidget* Parent) : QLayout(Parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
    // Without a parent the design size stays empty until SetDesignSize.
    if (Parent)
        FDesignSize = Parent->size();
}

TAnchorLayout::~TAnchorLayout()
{
    // The layout owns its items; deleting a QWidgetItem leaves its widget alive.
    for (const Entry& e : FItems)
        delete e.Item;
}

void TAnchorLayout::AddControl(QWidget* Control, const QRect& Design, TAnchors Anchors)
{
    addChildWidget(Control);
    FItems.push_back({new QWidgetItem(Control), Design, Anchors});
    // Placed at its design at once, before the layout's first setGeometry.
    Control->setGeometry(Design);
    invalidate();
}

int TAnchorLayout::IndexOf(QWidget* Control) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Item->widget() == Control)
            return int(i);
    return -1;
}

void TAnchorLayout::SetAnchors(QWidget* Control, TAnchors Anchors)
{
    // Takes effect only at the next setGeometry, since nothing is invalidated here.
    if (const int i = IndexOf(Control); i >= 0)
        FItems[size_t(i)].Anchors = Anchors;
}

TAnchors TAnchorLayout::Anchors(QWidget* Control) const
{
    const int i = IndexOf(Control);
    return i >= 0 ? FItems[size_t(i)].Anchors : 0;
}

QRect TAnchorLayout::Design(QWidget* Control) const
{
    const int i = IndexOf(Control);
    return i >= 0 ? FItems[size_t(i)].Design : QRect();
}

void TAnchorLayout::SetDesign(QWidget* Control, const QRect& Design)
{
    if (const int i = IndexOf(Control); i >= 0) {
        FItems[size_t(i)].Design = Design;
        invalidate();
    }
}

void TAnchorLayout::addItem(QLayoutItem* Item)
{
    // Items added the generic way keep their current geometry and anchor
    // left and top.
    const QRect r = Item->widget() ? Item->widget()->geometry() : Item->geometry();
    FItems.push_back({Item, r, AnchorsLeftTop});
}

QLayoutItem* TAnchorLayout::itemAt(int Index) const
{
    return Index >= 0 && Index < count() ? FItems[size_t(Index)].Item : nullptr;
}

QLayoutItem* TAnchorLayout::takeAt(int Index)
{
    if (Index < 0 || Index >= count())
        return nullptr;
    QLayoutItem* item = FItems[size_t(Index)].Item;
    // The caller now owns the item.
    FItems.erase(FItems.begin() + Index);
    return item;
}

QSize TAnchorLayout::sizeHint() const
{
    return FDesignSize;
}

void TAnchorLayout::setGeometry(const QRect& Rect)
{
    QLayout::setGeometry(Rect);
    for (const Entry& e : FItems) {
        // Designed rectangles are relative to the layout's area, so each result is moved to that
        // area's top left.
        const QRect r = AnchoredRect(e.Design, e.Anchors, FDesignSize, Rect.size()).translated(Rect.topLeft());
        // Straight to the widget: hidden controls keep their place too, and
        // size hints never override a designed size.
        if (QWidget* w = e.Item->widget())
            w->setGeometry(r);
        else
            e.Item->setGeometry(r);
    }
}
