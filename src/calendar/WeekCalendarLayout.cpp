#include "calendar/WeekCalendarLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

qint64 NaiveSeconds(const QDateTime& Value)
{
    return Value.date().toJulianDay() * 86400 + Value.time().msecsSinceStartOfDay() / 1000;
}

QDateTime FromNaiveSeconds(qint64 Seconds)
{
    qint64 day = Seconds / 86400;
    qint64 rest = Seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --day;
    }
    return QDateTime(QDate::fromJulianDay(day), QTime::fromMSecsSinceStartOfDay(int(rest * 1000)));
}

QDateTime AddMinutes(const QDateTime& Value, qint64 Minutes)
{
    return FromNaiveSeconds(NaiveSeconds(Value) + Minutes * 60);
}

int DaysBetween(const QDateTime& A, const QDateTime& B)
{
    return int(std::llabs(NaiveSeconds(B) - NaiveSeconds(A)) / 86400);
}

TWeekCalendarLayout::TWeekCalendarLayout()
{
    for (QColor& c : FColumnColor)
        c = Qt::white;
}

int TWeekCalendarLayout::AddItem(std::unique_ptr<TCalendarItem> Item)
{
    Item->Index = int(FItems.size());
    FItems.push_back(std::move(Item));
    return int(FItems.size()) - 1;
}

void TWeekCalendarLayout::Clear()
{
    FPieces.clear();
    while (!FItems.empty())
        FItems.pop_back();
}

void TWeekCalendarLayout::SetStartDate(const QDateTime& Value)
{
    FStartDate = QDateTime(Value.date(), QTime(0, 0));
}

void TWeekCalendarLayout::SetEndDate(const QDateTime& Value)
{
    FEndDate = Value;
}

QColor TWeekCalendarLayout::ColumnColor(int Index) const
{
    return Index >= 0 && Index < ColorColumns ? FColumnColor[Index] : QColor(Qt::white);
}

void TWeekCalendarLayout::SetColumnColor(int Index, const QColor& Color)
{
    if (Index >= 0 && Index < ColorColumns)
        FColumnColor[Index] = Color;
}

int TWeekCalendarLayout::DateTimeToPosition(const QDateTime& ADate) const
{
    const QTime t = ADate.time();
    const int ch = FCache.CellHeight;
    // The minutes' share is taken to the nearest pixel, halves to even.
    return t.hour() * 2 * ch + int(std::nearbyint(t.minute() * (2.0 * ch / 60.0)));
}

QDateTime TWeekCalendarLayout::PositionToDateTime(int ACol, int ARow) const
{
    return FromNaiveSeconds(NaiveSeconds(FStartDate) + qint64(ACol) * 86400 + qint64(ARow) * 1800);
}

QRect TWeekCalendarLayout::SelectedRect() const
{
    return QRect(QPoint(FSelCol, std::min(FSelAnchor, FSelMoving)), QPoint(FSelCol, std::max(FSelAnchor, FSelMoving)));
}

void TWeekCalendarLayout::SelectCell(int Col, int Row)
{
    FSelCol = std::clamp(Col, 0, std::max(0, FCache.ColsCount - 1));
    FSelAnchor = FSelMoving = std::clamp(Row, 0, RowsPerDay - 1);
}

bool TWeekCalendarLayout::ExtendSelection(int Row)
{
    Row = std::clamp(Row, 0, RowsPerDay - 1);
    if (Row == FSelMoving)
        return false;
    FSelMoving = Row;
    return true;
}

void TWeekCalendarLayout::UpdateLayout(int ClientWidth, int ClientHeight)
{
    FCache.ClientWidth = ClientWidth;
    FCache.ClientHeight = ClientHeight;
    int cols = DaysBetween(FStartDate, FEndDate);
    FCache.ColsCount = cols == 0 ? 1 : cols;
    FCache.GridWidth = ClientWidth - SideBarWidth;
    FCache.CellWidth = std::max(FCache.GridWidth / FCache.ColsCount, MinCellWidth);
    const int cw = FCache.CellWidth;
    const int lastCol = FCache.ColsCount - 1;

    // All-day rows. The occupancy table grows with the rows in use, so any
    // number of all-day items gets its own row. Rows are chosen by the start
    // column only; an item that covers no shown day gets no frame.
    std::vector<std::vector<bool>> taken; // row -> column -> taken
    int highest = 0;
    for (const auto& item : FItems) {
        item->ColIndex = -1;
        item->Floor = 0;
        if (!item->AllDay)
            continue;
        const int startCol = item->StartDate < FStartDate ? 0 : DaysBetween(FStartDate, item->StartDate);
        int endCol = item->EndDate > FEndDate ? FCache.ColsCount : DaysBetween(FStartDate, item->EndDate);
        if (item->EndDate < FStartDate || item->EndDate < item->StartDate)
            endCol = startCol;
        // Nothing is drawn beyond the last column.
        endCol = std::min(endCol, lastCol);
        if (startCol > lastCol) {
            item->Frame = QRect();
            continue;
        }
        size_t row = 0;
        while (row < taken.size() && taken[row][size_t(startCol)])
            ++row;
        if (row == taken.size())
            taken.emplace_back(size_t(FCache.ColsCount), false);
        for (int c = startCol; c <= endCol; ++c)
            taken[row][size_t(c)] = true;
        const int top = int(row) * AllDayRowHeight + HeaderHeight;
        item->Frame = QRect(QPoint(startCol * cw + SideBarWidth, top),
                            QPoint((endCol + 1) * cw + SideBarWidth - 1, top + AllDayRowHeight - 1));
        highest = std::max(highest, int(row));
    }
    FAllDayRows = highest;
    FCache.TotalHeaderHeight = (highest + 1) * AllDayRowHeight + HeaderHeight;

    FCache.GridCell = QRect(QPoint(SideBarWidth, FCache.TotalHeaderHeight), QPoint(ClientWidth - 1, ClientHeight - 1));
    FCache.GridHeight = ClientHeight - FCache.TotalHeaderHeight;
    FCache.CellHeight = std::clamp(FCache.GridHeight / 20, 16, 32);
    FCache.TotalCellsHeight = FCache.CellHeight * RowsPerDay;

    // Earlier start first; for equal starts the later end first; then the
    // order of adding. Keys are read once: comparing date-times is costly.
    struct Key {
        qint64 Start, End;
        int Index;
        std::unique_ptr<TCalendarItem> Item;
    };
    std::vector<Key> keys;
    keys.reserve(FItems.size());
    for (auto& item : FItems)
        keys.push_back({NaiveSeconds(item->StartDate), NaiveSeconds(item->EndDate), item->Index, std::move(item)});
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        if (a.Start != b.Start)
            return a.Start < b.Start;
        if (a.End != b.End)
            return a.End > b.End;
        return a.Index < b.Index;
    });
    const qint64 first = NaiveSeconds(FStartDate);
    for (size_t i = 0; i < keys.size(); ++i)
        FItems[i] = std::move(keys[i].Item);

    FPieces.clear();
    for (size_t i = 0; i < FItems.size(); ++i) {
        PlaceTimed(FItems[i].get(), i, keys[i].Start, keys[i].End, first);
        PlacePieces(FItems[i].get(), keys[i].Start, keys[i].End, first);
    }
    for (int c = 0; c < FCache.ColsCount; ++c)
        PackColumn(c);
}

void TWeekCalendarLayout::PlaceTimed(TCalendarItem* Item, size_t Position, qint64 Start, qint64 End, qint64 First)
{
    Item->ColIndex = -1;
    Item->Floor = 0;
    Item->FloorsCount = 0;
    if (Item->AllDay || Start < First)
        return;
    Item->ColIndex = int((Start - First) / 86400);
    Item->Caption = QString::number(Position);
    Item->IsPlaced = false;
    const int top = DateTimeToPosition(Item->StartDate);
    // An item that ends on a later day (or at the next midnight) ends at
    // 24:00 of its own day; an end before the start ends at the start.
    const int bottom = End / 86400 > Start / 86400 ? FCache.TotalCellsHeight : DateTimeToPosition(Item->EndDate);
    Item->Top = top;
    Item->Bottom = std::max(bottom, top);
}

namespace {

// The day of naive seconds, rounded down also before the year 1.
qint64 DayOf(qint64 Seconds)
{
    return Seconds >= 0 ? Seconds / 86400 : -((-Seconds + 86399) / 86400);
}

} // namespace

void TWeekCalendarLayout::PlacePieces(TCalendarItem* Item, qint64 Start, qint64 End, qint64 First)
{
    if (Item->AllDay || DayOf(End) <= DayOf(Start))
        return;
    // One piece for every later shown day the item covers, from midnight to
    // its end on its last day; an end at midnight covers nothing of that day.
    const qint64 firstDay = DayOf(First);
    const qint64 from = std::max(DayOf(Start) + 1, firstDay);
    const qint64 to = std::min(DayOf(End), firstDay + FCache.ColsCount - 1);
    for (qint64 day = from; day <= to; ++day) {
        const int bottom = day == DayOf(End) ? DateTimeToPosition(Item->EndDate) : FCache.TotalCellsHeight;
        if (bottom <= 0)
            continue;
        auto piece = std::make_unique<TCalendarItem>();
        piece->Owner = Item;
        piece->AllDay = false;
        piece->Index = Item->Index;
        piece->ColIndex = int(day - firstDay);
        piece->Top = 0;
        piece->Bottom = bottom;
        FPieces.push_back(std::move(piece));
    }
}

bool TWeekCalendarLayout::SpansDays(const TCalendarItem* Item) const
{
    if (!Item->AllDay && DayOf(NaiveSeconds(Item->EndDate)) > DayOf(NaiveSeconds(Item->StartDate)))
        return true;
    return std::any_of(FPieces.begin(), FPieces.end(), [Item](const auto& p) { return p->Owner == Item; });
}

int TWeekCalendarLayout::TimedColumn(const QDateTime& Start) const
{
    const qint64 first = NaiveSeconds(FStartDate);
    const qint64 start = NaiveSeconds(Start);
    return start < first ? -1 : int((start - first) / 86400);
}

void TWeekCalendarLayout::RelayoutItem(TCalendarItem* Item)
{
    const auto it = std::find_if(FItems.begin(), FItems.end(), [&](const auto& i) { return i.get() == Item; });
    if (it == FItems.end())
        return;
    if (Item->AllDay || SpansDays(Item)) {
        UpdateLayout(FCache.ClientWidth, FCache.ClientHeight);
        return;
    }
    // Out of the list and back in at its sorted place; the others keep their
    // order, so a search by the layout's own order finds it.
    const size_t from = size_t(it - FItems.begin());
    std::unique_ptr<TCalendarItem> owned = std::move(*it);
    FItems.erase(it);
    const qint64 start = NaiveSeconds(Item->StartDate);
    const qint64 end = NaiveSeconds(Item->EndDate);
    const auto before = [&](const std::unique_ptr<TCalendarItem>& other) {
        const qint64 s = NaiveSeconds(other->StartDate);
        if (s != start)
            return s < start;
        const qint64 e = NaiveSeconds(other->EndDate);
        if (e != end)
            return e > end;
        return other->Index < Item->Index;
    };
    const size_t to = size_t(std::partition_point(FItems.begin(), FItems.end(), before) - FItems.begin());
    FItems.insert(FItems.begin() + qsizetype(to), std::move(owned));

    // Captions of the items that changed place (the moved one among them).
    const qint64 first = NaiveSeconds(FStartDate);
    for (size_t i = std::min(from, to); i <= std::max(from, to); ++i) {
        TCalendarItem* item = FItems[i].get();
        if (!item->AllDay && NaiveSeconds(item->StartDate) >= first)
            item->Caption = QString::number(i);
    }

    const int oldCol = Item->ColIndex;
    PlaceTimed(Item, to, start, end, first);
    const int newCol = Item->ColIndex;
    // Only the floors of these two columns can change.
    const int cols[] = {oldCol, newCol};
    for (int k = 0; k < (oldCol == newCol ? 1 : 2); ++k) {
        const int c = cols[k];
        if (c < 0 || c >= FCache.ColsCount)
            continue;
        for (const auto* list : {&FItems, &FPieces})
            for (const auto& item : *list)
                if (item->ColIndex == c && !item->AllDay) {
                    item->Floor = 0;
                    item->FloorsCount = 0;
                    item->IsPlaced = false;
                }
        PackColumn(c);
    }
}

void TWeekCalendarLayout::PackColumn(int Col)
{
    // The pieces of items begun on earlier days start at midnight: they come
    // first, as their earlier starts sort them.
    std::vector<TCalendarItem*> list;
    for (const auto& piece : FPieces)
        if (piece->ColIndex == Col)
            list.push_back(piece.get());
    for (const auto& item : FItems)
        if (item->ColIndex == Col && !item->AllDay)
            list.push_back(item.get());

    // Each floor is a greedy chain of items that do not overlap; an item
    // starting exactly at another's end shares its floor.
    std::vector<TCalendarItem*> work = list;
    int floor = 0;
    int lastFloor = -1;
    while (!work.empty()) {
        int lastBottom = 0;
        for (TCalendarItem* item : work) {
            if (!item->IsPlaced && item->Top >= lastBottom) {
                item->IsPlaced = true;
                item->Floor = floor;
                lastBottom = item->Bottom;
            }
        }
        std::erase_if(work, [](TCalendarItem* i) { return i->IsPlaced; });
        lastFloor = floor;
        ++floor;
    }

    for (TCalendarItem* item : list)
        item->IsPlaced = false;
    // From the top floor down, an item claims the lower-floor items it
    // overlaps, so that the whole group is drawn at the same width.
    for (int f = lastFloor; f >= 1; --f) {
        for (TCalendarItem* item : list) {
            if (item->IsPlaced || item->Floor != f)
                continue;
            item->IsPlaced = true;
            item->FloorsCount = f;
            const int top = item->Top;
            const int bottom = item->Bottom;
            for (TCalendarItem* other : list) {
                if (other->IsPlaced || other->Floor >= f)
                    continue;
                const int otop = other->Top;
                const int obottom = other->Bottom;
                if ((top >= otop && top <= obottom) || (bottom > otop && bottom < obottom)) {
                    other->IsPlaced = true;
                    other->FloorsCount = f;
                }
            }
        }
    }
}
