#pragma once
// The week calendar control: day columns of 48 half-hour rows under a header
// of day captions and all-day items, a side bar of hours, timed items drawn
// as boxes, the current-time line, a grey selection of empty cells, hover,
// moving items by half hours and whole days, and a drop target while
// something is dragged over it. Positions come from TWeekCalendarLayout.

#include "calendar/WeekCalendarLayout.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

#include <functional>
#include <initializer_list>

class QMenu;
class QMimeData;
class QFontMetrics;

enum TWeekCalendarState { wcsNormal, wcsSelecting, wcsItemSizingTop, wcsItemSizingBottom, wcsItemMoving };

class TWeekCalendar : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TWeekCalendar(QWidget* Parent = nullptr);
    ~TWeekCalendar() override;

    // ---- items (owned from AddItem until Clear) ----
    int AddItem(TCalendarItem* Item);
    void Clear();
    int ItemCount() const { return FLayout.ItemCount(); }
    TCalendarItem* Item(int Index) const { return FLayout.Item(Index); }

    QDateTime StartDate() const { return FLayout.StartDate(); }
    void SetStartDate(const QDateTime& Value);
    QDateTime EndDate() const { return FLayout.EndDate(); }
    void SetEndDate(const QDateTime& Value);
    int SideBarWidth() const { return FLayout.SideBarWidth; }
    void SetSideBarWidth(int Value);
    QColor ColumnColor(int Index) const { return FLayout.ColumnColor(Index); }
    void SetColumnColor(int Index, const QColor& Color);
    int ColsCount() const
    {
        ensureLayout();
        return FLayout.ColsCount();
    }

    TCalendarItem* HotItem() const { return FHotItem; }
    void SetHotItem(TCalendarItem* Item);
    TCalendarItem* SelectedItem() const { return FSelectedItem; }
    void SetSelectedItem(TCalendarItem* Item);
    // Columns and rows of the selected empty cells (Top <= Bottom).
    QRect SelectedRect() const { return FLayout.SelectedRect(); }
    // Whether the selected cells are drawn: not once an item was pressed or
    // an activity made from them, until the next press on empty cells.
    bool SelectionVisible() const { return FSelectionVisible; }
    void HideSelection();
    const TCalendarDragInfo& DragInfo() const { return FLayout.DragInfo; }
    TWeekCalendarState CalendarState() const { return FCalendarState; }
    // Start and end the pressed item had at the mouse press.
    QDateTime OldStartDate() const { return FOldStartDate; }
    QDateTime OldEndDate() const { return FOldEndDate; }

    int DateTimeToPosition(const QDateTime& ADate) const { return FLayout.DateTimeToPosition(ADate); }
    QDateTime PositionToDateTime(int ACol, int ARow) const { return FLayout.PositionToDateTime(ACol, ARow); }
    const TWeekCalendarLayout& Layout() const
    {
        ensureLayout();
        return FLayout;
    }
    int ScrollPos() const
    {
        ensureLayout();
        return FLayout.ScrollPos;
    }
    void ScrollToRow(int Index);
    // Lays out again and repaints. The layout itself runs once, before the
    // next paint or the next reading of positions, so that adding a week of
    // items one by one does not lay the week out once per item.
    void VisualChange();
    // Clears the drop target.
    void DoEndDrag();
    // What the painter shows: the selection's label, the drop target's box
    // and label (one hour in the grid, or the day "dd.MM" in the header).
    QString SelectionText() const;
    QRect DropTargetRect(QString* Text) const;
    // The header caption of a day: its long name, first letter upper-cased,
    // a blank and "dd.MM"; only 2 letters of the name when the caption with
    // 10 pixels to spare does not fit the cell width.
    static QString DayCaption(const QDate& Day, int CellWidth, const QFontMetrics& Metrics);
    // The item whose last drawn box holds the viewport point, or null.
    TCalendarItem* ItemAtPos(const QPoint& Pos) const;

    QMenu* PopupMenu = nullptr; // shown on a right click that moved nothing; not owned
    // The clock of the current-time line and of "today" (tests set their own).
    std::function<QDateTime()> Now;

    // ---- events ----
    // Before each item is drawn; clear DefaultDraw to draw it yourself.
    std::function<void(TCalendarItem* AItem, TWeekCalendar* Sender, const QRect& ARect, bool& DefaultDraw)> OnDrawItem;
    // A mouse move of an item ended (the item has its new dates).
    std::function<void(TCalendarItem* Item)> OnItemChange;
    std::function<void(TCalendarItem* Item)> OnDblClickItem;
    // Whether something dragged from Source is accepted.
    std::function<bool(QObject* Source, const QMimeData* Data, const QPoint& Pos)> OnDragOverAction;
    // Something accepted was dropped; DragInfo holds the target cell.
    std::function<void(QObject* Source, const QPoint& Pos)> OnDragDrop;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    void updateLayout();
    void ensureLayout() const;
    void updateScrollBar();
    void paintItem(QPainter& P, TCalendarItem* Item, const QRect& R);
    // Where the layout puts a timed item on the viewport; null outside the
    // shown columns.
    QRect itemRect(const TCalendarItem* Item) const;
    // The selected empty cells on the viewport (their label starts at the top).
    QRect selectionRect() const;
    // Everything paintItem may touch for an item drawn at R.
    static QRect paintedBounds(const QRect& R);
    // Repaints what the dates of a moved item changed: its old and new box
    // and the boxes of its old and new day that changed their floors.
    void itemMoved(TCalendarItem* Item);
    // Repaints the last drawn boxes of these items (their look changed).
    void updateItems(std::initializer_list<const TCalendarItem*> Items);
    // Whether the current-time line or today's bold caption moved since the
    // last whole repaint: a part repaint must not leave the old one beside.
    bool nowMoved() const;
    void fillColumn(QPainter& P, const QRect& R, const QColor& Color);
    int columnAt(int X) const;
    int rowAt(int Y) const; // floor: negative above the grid
    bool dragOver(QDropEvent* Event);

    TWeekCalendarLayout FLayout;
    TWeekCalendarState FCalendarState = wcsNormal;
    TCalendarItem* FHotItem = nullptr;
    TCalendarItem* FSelectedItem = nullptr;
    QString FOldTitle;
    QDateTime FOldStartDate, FOldEndDate;
    QPoint FMouseOldPos;
    QImage FRedDot;
    QImage FDotLine;
    bool FSyncingScrollBar = false;
    mutable bool FLayoutDirty = true;
    bool FSelectionVisible = true;
    // Today and the current-time line as the last whole repaint drew them.
    QDate FPaintedToday;
    int FPaintedNowY = 0;
};
