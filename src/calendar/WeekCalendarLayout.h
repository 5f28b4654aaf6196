#pragma once
// The week calendar's items, state and layout, without widgets: one column
// per day, 48 half-hour rows per day, a band of all-day rows in the header.
// The layout step turns items into positions (all-day rows, sorted order,
// side-by-side "floors" of overlapping timed items, scroll range); the
// widget (TWeekCalendar) paints those positions and feeds the mouse back in.
//
// Dates are read as plain wall-clock values (date and time of day); the
// arithmetic on them never passes through a time zone, so a daylight-saving
// change inside a week shifts nothing.
//
// Thread contract: GUI thread only, like the widget that owns it.

#include <QColor>
#include <QDateTime>
#include <QRect>
#include <QString>

#include <memory>
#include <vector>

enum TCalendarItemState { csDisabled = 1, csMovable = 2, csVisible = 4, csSelected = 8, csHot = 16, csMultiline = 32 };

// One entry of the calendar: a vacation, a business day band or an activity.
class TCalendarItem {
public:
    QString FormType; // the record form that shows the item
    QString ID;       // the record behind the item
    int States = 0;   // TCalendarItemState bits
    bool AllDay = false;
    QDateTime StartDate, EndDate;
    QString Title; // first line, bold
    QString Body;  // text under the title
    // The layout overwrites it for every timed item with the item's position
    // in the sorted list.
    QString Caption;
    QColor DecorationColor; // corner triangle; invalid: none
    QColor Color{0x05, 0x8D, 0xC7};
    bool StrikeOut = false; // extra style of the title (cancelled activities)
    void* Obj = nullptr;    // free for the owner, not owned
    // Set on the layout's own pieces of a timed item that runs into later
    // days: the item each piece draws and answers the mouse for.
    TCalendarItem* Owner = nullptr;

    bool CanMove() const { return States & csMovable; }
    void SetCanMove(bool Value) { States = Value ? (States | csMovable) : (States & ~csMovable); }

    // Layout results.
    int Index = 0;     // position in the list when added; last tie-break
    int ColIndex = -1; // day column of a timed item, -1 when none
    int Floor = 0;
    int FloorsCount = 0;
    bool IsPlaced = false;
    QRect Frame; // all-day items: screen rectangle in the header
    int Top = 0; // timed items: top and bottom in grid pixels
    int Bottom = 0;
    QRect ScreenRec; // where a timed item was last drawn; empty when not drawn
};

// The layout values the painter and the mouse use.
struct TWeekCalendarCache {
    int ClientWidth = 0, ClientHeight = 0;
    int CellWidth = 0, CellHeight = 0;
    int ColsCount = 1;
    QRect GridCell; // left = side bar, top = total header height, right/bottom = client edges
    int GridWidth = 0, GridHeight = 0;
    int TotalCellsHeight = 0;
    int TotalHeaderHeight = 0;
};

struct TCalendarDragInfo {
    int X = 0; // day column under the drag
    int Y = 0; // half-hour row under the drag (negative above the grid)
    bool Active = false;
};

// Naive wall-clock seconds of a date-time (no time zone applied).
qint64 NaiveSeconds(const QDateTime& Value);
QDateTime FromNaiveSeconds(qint64 Seconds);
QDateTime AddMinutes(const QDateTime& Value, qint64 Minutes);
// Whole 24-hour periods between two date-times, ignoring sign.
int DaysBetween(const QDateTime& A, const QDateTime& B);

class TWeekCalendarLayout {
public:
    static constexpr int RowsPerDay = 48;
    static constexpr int AllDayRowHeight = 24;
    static constexpr int ColorColumns = 128;

    TWeekCalendarLayout();

    // ---- items (owned) ----
    int AddItem(std::unique_ptr<TCalendarItem> Item); // returns its position
    void Clear();
    int ItemCount() const { return int(FItems.size()); }
    TCalendarItem* Item(int Index) const { return FItems[size_t(Index)].get(); }

    // ---- dates ----
    QDateTime StartDate() const { return FStartDate; }
    void SetStartDate(const QDateTime& Value); // keeps the date part only
    QDateTime EndDate() const { return FEndDate; }
    void SetEndDate(const QDateTime& Value);

    // ---- look ----
    int SideBarWidth = 65;
    int HeaderHeight = 40;
    int MinCellWidth = 71;
    // Colours of the day columns 0..127; later columns read as white.
    QColor ColumnColor(int Index) const;
    void SetColumnColor(int Index, const QColor& Color);

    // ---- layout ----
    // Lays out for a client of this size (the widget's viewport).
    void UpdateLayout(int ClientWidth, int ClientHeight);
    const TWeekCalendarCache& Cache() const { return FCache; }
    int ColsCount() const { return FCache.ColsCount; }
    // Lays out again after the dates of one timed item changed, touching only
    // what that can change: the item's place in the sorted list, the captions
    // between its old and new place, and the floors of its old and new day
    // column. The result equals UpdateLayout's as long as everything else is
    // as the last layout left it; an all-day item gets a whole layout.
    void RelayoutItem(TCalendarItem* Item);
    // The day column the layout gives a timed item starting at Start: -1
    // before the first day, possibly beyond the last column.
    int TimedColumn(const QDateTime& Start) const;
    // A timed item that runs past its first day is drawn on every later day
    // it covers too: the last layout's pieces for those days (a piece's
    // Owner is the item), in the sorted order of their items.
    int PieceCount() const { return int(FPieces.size()); }
    TCalendarItem* Piece(int Index) const { return FPieces[size_t(Index)].get(); }
    // Whether the item runs into a later day, or the last layout drew it on
    // more than one: moving it changes more than its own day's column.
    bool SpansDays(const TCalendarItem* Item) const;
    // Highest all-day row used by the last layout (0 when none).
    int AllDayRows() const { return FAllDayRows; }

    // Pixel offset of ADate's time of day from the top of the hour grid.
    int DateTimeToPosition(const QDateTime& ADate) const;
    // StartDate + ACol days + ARow half hours.
    QDateTime PositionToDateTime(int ACol, int ARow) const;

    // Scroll offset in pixels (the widget keeps it within its scroll range).
    int ScrollPos = 0;

    // Selection of empty cells: columns Left..Right, rows Top..Bottom, always
    // normalised (Top <= Bottom) whichever way it was dragged.
    QRect SelectedRect() const;
    void SelectCell(int Col, int Row);
    bool ExtendSelection(int Row); // moves the dragged end; false when unchanged
    int SelectionAnchorRow() const { return FSelAnchor; }
    int SelectionMovingRow() const { return FSelMoving; }

    TCalendarDragInfo DragInfo;

private:
    void PackColumn(int Col);
    void PlaceTimed(TCalendarItem* Item, size_t Position, qint64 Start, qint64 End, qint64 First);

    void PlacePieces(TCalendarItem* Item, qint64 Start, qint64 End, qint64 First);

    std::vector<std::unique_ptr<TCalendarItem>> FItems;
    std::vector<std::unique_ptr<TCalendarItem>> FPieces;
    QDateTime FStartDate, FEndDate;
    QColor FColumnColor[ColorColumns];
    TWeekCalendarCache FCache;
    int FAllDayRows = 0;
    int FSelCol = 0, FSelAnchor = 0, FSelMoving = 0;
};
