// The week calendar's layout as a table of cases: each names its setup and
// what the layout must make of it.

#include "calendar/WeekCalendarLayout.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Day zero of every case. At counts days from it, so negative days fall before the shown week and
// days 5 and 6 fall after its last column.
const QDateTime Monday(QDate(2019, 7, 1), QTime(0, 0));

QDateTime At(int Day, int H, int M = 0)
{
    return QDateTime(Monday.date().addDays(Day), QTime(H, M));
}

// The layout takes ownership of the item. The raw pointer is returned so a case can set more
// fields after adding, as the tie-break case does with Title.
TCalendarItem* Add(TWeekCalendarLayout& L, QDateTime Start, QDateTime End, bool AllDay = false)
{
    auto item = std::make_unique<TCalendarItem>();
    item->StartDate = Start;
    item->EndDate = End;
    item->AllDay = AllDay;
    TCalendarItem* raw = item.get();
    L.AddItem(std::move(item));
    return raw;
}

// Fill may be null, and the case then runs on the bare week. Check always runs after UpdateLayout,
// because it reads values computed there.
struct Case {
    const char* Name;
    int Width, Height; // client size
    std::function<void(TWeekCalendarLayout&)> Fill;
    std::function<void(const TWeekCalendarLayout&)> Check;
};

// The item of the list whose start and end are these.
const TCalendarItem* Find(const TWeekCalendarLayout& L, QDateTime S, QDateTime E)
{
    for (int i = 0; i < L.ItemCount(); ++i)
        if (L.Item(i)->StartDate == S && L.Item(i)->EndDate == E)
            return L.Item(i);
    return nullptr;
}

TEST(WeekCalendarLayout, Cases)
{
    const Case cases[] = {
        {"equal start and end give one column", 800, 600, [](TWeekCalendarLayout& L) { L.SetEndDate(Monday); },
         [](const TWeekCalendarLayout& L) {
             // Start and end are the same day here, giving one column. 735 is 800 minus the 65
             // pixels left of column 0 that the frame checks below rely on.
             EXPECT_EQ(L.ColsCount(), 1);
             EXPECT_EQ(L.Cache().CellWidth, 735);
         }},
        {"five days, narrow client: cells at least 71 wide", 300, 600, nullptr,
         [](const TWeekCalendarLayout& L) {
             // 300 minus 65 leaves 235, and 235 over five columns would be 47. The 71-pixel floor
             // wins.
             EXPECT_EQ(L.ColsCount(), 5);
             EXPECT_EQ(L.Cache().CellWidth, 71);
         }},
        {"no all-day item: header 64", 800, 600, nullptr,
         [](const TWeekCalendarLayout& L) { EXPECT_EQ(L.Cache().TotalHeaderHeight, 64); }},
        {"100 px below the header: cell height 16", 800, 164, nullptr,
         [](const TWeekCalendarLayout& L) {
             // With no all-day item the header is 64, so 164 leaves 100 pixels. That still yields
             // the 16 floor, and a day has 48 half-hour rows.
             EXPECT_EQ(L.Cache().CellHeight, 16);
             EXPECT_EQ(L.Cache().TotalCellsHeight, 16 * 48);
         }},
        {"1000 px below the header: cell height 32", 800, 1064, nullptr,
         [](const TWeekCalendarLayout& L) { EXPECT_EQ(L.Cache().CellHeight, 32); }},
        {"two all-day items of one day: rows 0 and 1", 800, 600,
         [](TWeekCalendarLayout& L) {
             // A Monday-to-Wednesday all-day item, then a zero-length one on Monday. Both start in
             // column 0, so the second needs another row.
             Add(L, At(0, 0), At(2, 0), true);
             Add(L, At(0, 0), At(0, 0), true);
         },
         [](const TWeekCalendarLayout& L) {
             // All-day rows begin at y 40 and are 24 high. The second row raises the header from
             // 64 to 88.
             EXPECT_EQ(Find(L, At(0, 0), At(2, 0))->Frame.top(), 40);
             EXPECT_EQ(Find(L, At(0, 0), At(0, 0))->Frame.top(), 64);
             EXPECT_EQ(L.Cache().TotalHeaderHeight, 88);
             // Ending at midnight covers the day that begins there: columns 0..2.
             const int cw = L.Cache().CellWidth;
             EXPECT_EQ(Find(L, At(0, 0), At(2, 0))->Frame.left(), 65);
             // QRect's right is left plus width minus one, so this spans exactly three cell
             // widths.
             EXPECT_EQ(Find(L, At(0, 0), At(2, 0))->Frame.right(), 3 * cw + 65 - 1);
         }},
        {"rows by the start column only: a later start added first keeps row 0", 800, 600,
         [](TWeekCalendarLayout& L) {
             // Both land in row 0 even though the long item covers Tuesday. A row is chosen by
             // comparing start columns only.
             Add(L, At(1, 0), At(1, 0), true);
             Add(L, At(0, 0), At(2, 0), true);
         },
         [](const TWeekCalendarLayout& L) {
             EXPECT_EQ(Find(L, At(1, 0), At(1, 0))->Frame.top(), 40);
             EXPECT_EQ(Find(L, At(0, 0), At(2, 0))->Frame.top(), 40);
         }},
        {"forty all-day rows", 800, 2000,
         [](TWeekCalendarLayout& L) {
             // Forty identical Monday-to-Friday all-day items, each needing its own row. The
             // 2000-pixel client leaves room below the tall header.
             for (int i = 0; i < 40; ++i)
                 Add(L, At(0, 0), At(4, 0), true);
         },
         [](const TWeekCalendarLayout& L) {
             // AllDayRows reports the last row index, which is 39 for 40 rows. The header is 40
             // plus 40 rows of 24, which is 1000.
             EXPECT_EQ(L.AllDayRows(), 39);
             EXPECT_EQ(L.Cache().TotalHeaderHeight, 40 * 24 + 40);
         }},
        {"an all-day item past the week ends at the last column; one after it has no frame", 800, 600,
         [](TWeekCalendarLayout& L) {
             // The first item starts three days before the week and ends after it, so it is
             // clipped to columns 0 through 4. The second falls on Sunday, beyond every column, so
             // it takes no row and the header stays at 64.
             Add(L, At(-3, 0), At(9, 0), true);
             Add(L, At(6, 0), At(6, 0), true);
         },
         [](const TWeekCalendarLayout& L) {
             const int cw = L.Cache().CellWidth;
             const QRect f = Find(L, At(-3, 0), At(9, 0))->Frame;
             EXPECT_EQ(f.left(), 65);
             EXPECT_EQ(f.right(), 5 * cw + 65 - 1);
             EXPECT_TRUE(Find(L, At(6, 0), At(6, 0))->Frame.isNull());
             EXPECT_EQ(L.Cache().TotalHeaderHeight, 64);
         }},
        {"three overlapping items: floors 0, 1, 0, all half width", 800, 600,
         [](TWeekCalendarLayout& L) {
             // The items are added in reverse start order. Captions "0", "1" and "2" follow start
             // order, not the order of adding.
             Add(L, At(2, 10), At(2, 11));
             Add(L, At(2, 9, 30), At(2, 10, 30));
             Add(L, At(2, 9), At(2, 10));
         },
         [](const TWeekCalendarLayout& L) {
             const auto* a = Find(L, At(2, 9), At(2, 10));
             const auto* b = Find(L, At(2, 9, 30), At(2, 10, 30));
             const auto* c = Find(L, At(2, 10), At(2, 11));
             // The item at 10:00 touches the 9:00 item's end without overlapping, so it reuses
             // floor 0. It still overlaps the 9:30 item, so all three share FloorsCount 1, meaning
             // two floors at half width each.
             EXPECT_EQ(a->Floor, 0);
             EXPECT_EQ(b->Floor, 1);
             EXPECT_EQ(c->Floor, 0);
             EXPECT_EQ(a->FloorsCount, 1);
             EXPECT_EQ(b->FloorsCount, 1);
             EXPECT_EQ(c->FloorsCount, 1);
             // The column is the day offset from the start, so Wednesday is 2.
             EXPECT_EQ(a->ColIndex, 2);
             EXPECT_EQ(a->Caption, "0");
             EXPECT_EQ(b->Caption, "1");
             EXPECT_EQ(c->Caption, "2");
         }},
        {"an item after another's end shares its floor and stays full width", 800, 600,
         [](TWeekCalendarLayout& L) {
             // An end equal to the next start is no overlap. FloorsCount 0 means a single floor at
             // full width.
             Add(L, At(0, 9), At(0, 10));
             Add(L, At(0, 10), At(0, 11));
         },
         [](const TWeekCalendarLayout& L) {
             for (int i = 0; i < 2; ++i) {
                 EXPECT_EQ(L.Item(i)->Floor, 0);
                 EXPECT_EQ(L.Item(i)->FloorsCount, 0);
             }
         }},
        {"equal starts: the later end first; equal items keep the order of adding", 800, 600,
         [](TWeekCalendarLayout& L) {
             // Item(i) reads the sorted list. Among equal starts the later end sorts first, and
             // exact ties keep the order of adding.
             Add(L, At(0, 9), At(0, 10))->Title = "first";
             Add(L, At(0, 9), At(0, 10))->Title = "second";
             Add(L, At(0, 9), At(0, 12))->Title = "longer";
         },
         [](const TWeekCalendarLayout& L) {
             EXPECT_EQ(L.Item(0)->Title, "longer");
             EXPECT_EQ(L.Item(1)->Title, "first");
             EXPECT_EQ(L.Item(2)->Title, "second");
         }},
        {"an item before the first day gets no column; one after the last is not packed", 800, 600,
         [](TWeekCalendarLayout& L) {
             // A day before the start gives column -1. A day past the last column still gets its
             // day offset, 8, but is not packed, so FloorsCount stays 0.
             Add(L, At(-1, 9), At(-1, 10));
             Add(L, At(8, 9), At(8, 10));
         },
         [](const TWeekCalendarLayout& L) {
             EXPECT_EQ(Find(L, At(-1, 9), At(-1, 10))->ColIndex, -1);
             EXPECT_EQ(Find(L, At(8, 9), At(8, 10))->ColIndex, 8);
             EXPECT_EQ(Find(L, At(8, 9), At(8, 10))->FloorsCount, 0);
         }},
        {"an item crossing midnight is drawn on every day it covers", 800, 600,
         [](TWeekCalendarLayout& L) {
             Add(L, At(1, 22), At(2, 1));
             Add(L, At(3, 23), At(4, 0));    // ends at midnight: nothing of Friday
             Add(L, At(-1, 20), At(1, 8));   // begun before the week
             Add(L, At(4, 21), At(6, 9));    // runs past the last day
             Add(L, At(2, 0, 30), At(2, 2)); // beside the first one's Wednesday
         },
         [](const TWeekCalendarLayout& L) {
             const int ch = L.Cache().CellHeight;
             const auto* a = Find(L, At(1, 22), At(2, 1));
             EXPECT_EQ(a->ColIndex, 1);
             // Rows are half hours, so 22:00 is row 44. The Tuesday part stops at the day's end,
             // row 48, and its Wednesday part becomes a piece.
             EXPECT_EQ(a->Top, 44 * ch);
             EXPECT_EQ(a->Bottom, 48 * ch);
             EXPECT_EQ(Find(L, At(3, 23), At(4, 0))->Bottom, 48 * ch);
             const auto* before = Find(L, At(-1, 20), At(1, 8));
             // An item begun before the week keeps column -1. Only its pieces are drawn inside the
             // week.
             EXPECT_EQ(before->ColIndex, -1);
             QStringList pieces;
             // Pieces are extra items whose Owner is the item they come from. Each string shows
             // the owner's start, then column, top and bottom rows, and floor over floors count.
             // The item running past Friday yields no piece, because Saturday and Sunday have no
             // column.
             for (int i = 0; i < L.PieceCount(); ++i) {
                 const TCalendarItem* p = L.Piece(i);
                 pieces << QStringLiteral("%1 %2:%3-%4 %5/%6")
                               .arg(p->Owner->StartDate.toString(u"d.M. HH:mm"))
                               .arg(p->ColIndex)
                               .arg(p->Top / ch)
                               .arg(p->Bottom / ch)
                               .arg(p->Floor)
                               .arg(p->FloorsCount);
             }
             EXPECT_EQ(pieces, (QStringList{"30.6. 20:00 0:0-48 0/0", "30.6. 20:00 1:0-16 0/0",
                                            "2.7. 22:00 2:0-2 0/1"}));
             // The piece came first on Wednesday: the item beside it takes floor 1.
             const auto* beside = Find(L, At(2, 0, 30), At(2, 2));
             EXPECT_EQ(beside->Floor, 1);
             EXPECT_EQ(beside->FloorsCount, 1);
             // SpansDays is true for the item crossing midnight and false for one inside a single
             // day.
             EXPECT_TRUE(L.SpansDays(a));
             EXPECT_FALSE(L.SpansDays(beside));
         }},
        {"positions: the minutes' share halves to even (cell 25)", 800, 564, nullptr,
         [](const TWeekCalendarLayout& L) {
             // 564 minus the 64 header leaves 500, giving cell 25. A minute is 25/30 of a pixel,
             // and half pixels round to even: 3 minutes gives 2.5, which becomes 2; 9 minutes
             // gives 7.5, which becomes 8. 10:15 is row 20, at 500, plus 12.5, which becomes 512.
             // Seconds are ignored, so 1:00:59 maps to 50.
             ASSERT_EQ(L.Cache().CellHeight, 25);
             EXPECT_EQ(L.DateTimeToPosition(At(0, 0, 3)), 2);     // 2.5
             EXPECT_EQ(L.DateTimeToPosition(At(0, 0, 9)), 8);     // 7.5
             EXPECT_EQ(L.DateTimeToPosition(At(0, 10, 15)), 512); // 500 + 12.5
             EXPECT_EQ(L.DateTimeToPosition(QDateTime(Monday.date(), QTime(1, 0, 59))), 50);
         }},
        {"positions: row <-> time round trips", 800, 600, nullptr,
         [](const TWeekCalendarLayout& L) {
             const int ch = L.Cache().CellHeight;
             for (int col = 0; col < 5; ++col)
                 for (int row = 0; row < 48; ++row) {
                     // Every half-hour row of every column must map to a time on that column's day
                     // and back to the same pixel row.
                     const QDateTime t = L.PositionToDateTime(col, row);
                     EXPECT_EQ(DaysBetween(L.StartDate(), t), col);
                     EXPECT_EQ(L.DateTimeToPosition(t), row * ch) << col << "/" << row;
                 }
             // Row 48 of the last column is the following midnight, the end of Friday.
             EXPECT_EQ(L.PositionToDateTime(4, 48), At(5, 0));
             EXPECT_EQ(L.PositionToDateTime(1, 19), At(1, 9, 30));
         }},
    };
    // Each case gets a fresh layout. Start 10:00 on Monday keeps only the date, and the end of
    // Saturday midnight yields five columns, Monday to Friday.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TWeekCalendarLayout L;
        L.SetStartDate(At(0, 10)); // keeps the date only
        L.SetEndDate(At(5, 0));
        if (c.Fill)
            c.Fill(L);
        // Fill runs before UpdateLayout, so sorting, packing and sizes all see the added items.
        L.UpdateLayout(c.Width, c.Height);
        c.Check(L);
    }
}

// A crowded week (with days before and after the shown ones, ties and
// all-day items) laid out once, then items moved one after another: the
// layout of one moved item must equal a whole layout of the same items.
TEST(WeekCalendarLayout, RelayoutOfOneMovedItemEqualsAWholeLayout)
{
    // Builds two identical layouts. 150 timed items rotate over days -1 to 5, so some land before
    // and after the shown columns. Each starts at 7:00 plus a quarter-hour step below eleven
    // hours: for i = 1, 37 rounds down to 30, giving 7:30. Every tenth item is shifted back by a
    // few minutes. Lengths run from 15 to 90 minutes, and two all-day items follow.
    auto fill = [](TWeekCalendarLayout& L) {
        L.SetStartDate(Monday);
        L.SetEndDate(At(5, 0));
        for (int i = 0; i < 150; ++i) {
            const int day = i % 7 - 1;
            const int minute = 7 * 60 + (i * 37) % (11 * 60) / 15 * 15;
            const int from = i % 10 == 9 ? minute - (i - 1) * 37 % 15 : minute; // every 10th repeats a time
            Add(L, At(day, 0).addSecs(from * 60), At(day, 0).addSecs((from + 15 * (1 + i % 6)) * 60));
        }
        Add(L, At(0, 0), At(2, 0), true);
        Add(L, At(3, 0), At(3, 0), true);
        L.UpdateLayout(1000, 700);
    };
    TWeekCalendarLayout moved, whole;
    fill(moved);
    fill(whole);
    // Uses the Index field, because positions in the list change whenever the layout re-sorts.
    // Returns nullptr if no item carries that Index.
    auto byIndex = [](TWeekCalendarLayout& L, int Index) {
        for (int i = 0; i < L.ItemCount(); ++i)
            if (L.Item(i)->Index == Index)
                return L.Item(i);
        return static_cast<TCalendarItem*>(nullptr);
    };
    struct Move {
        const char* Name;
        int Index;
        QDateTime Start, End;
    };
    const Move moves[] = {
        {"later the same day", 5, At(4, 15), At(4, 16)},
        {"to the next day", 5, At(5, 9), At(5, 10)},
        {"onto another item's times: the order of adding decides", 17, At(2, 11), At(2, 12)},
        {"onto the same times, added earlier", 3, At(2, 11), At(2, 12)},
        {"before the first day", 30, At(-1, 8), At(-1, 9)},
        {"back into the week", 30, At(2, 11), At(2, 11, 30)},
        {"after the last shown day", 40, At(6, 9), At(6, 10)},
        {"across midnight", 41, At(1, 23), At(2, 1)},
        {"to the very first half hour", 0, At(0, 0), At(0, 0, 30)},
        {"an end before the start", 42, At(3, 10), At(3, 9)},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.Name);
        // The same change is applied to both layouts. Only the targeted item is relaid in one,
        // while the other is laid out from scratch.
        for (TWeekCalendarLayout* L : {&moved, &whole}) {
            TCalendarItem* item = byIndex(*L, m.Index);
            ASSERT_NE(item, nullptr);
            item->StartDate = m.Start;
            item->EndDate = m.End;
        }
        // The moves run in sequence on the same pair of layouts, so each move starts from the
        // state the previous one left.
        moved.RelayoutItem(byIndex(moved, m.Index));
        whole.UpdateLayout(1000, 700);
        ASSERT_EQ(moved.ItemCount(), whole.ItemCount());
        // Fields are compared position by position, so the sort order must match too, not just the
        // values.
        for (int i = 0; i < whole.ItemCount(); ++i) {
            const TCalendarItem* a = moved.Item(i);
            const TCalendarItem* b = whole.Item(i);
            SCOPED_TRACE(i);
            ASSERT_EQ(a->Index, b->Index);
            EXPECT_EQ(a->ColIndex, b->ColIndex);
            EXPECT_EQ(a->Floor, b->Floor);
            EXPECT_EQ(a->FloorsCount, b->FloorsCount);
            EXPECT_EQ(a->Top, b->Top);
            EXPECT_EQ(a->Bottom, b->Bottom);
            EXPECT_EQ(a->Caption, b->Caption);
            EXPECT_EQ(a->Frame, b->Frame);
        }
    }
}

TEST(WeekCalendarLayout, SelectionIsNormalisedAndClamped)
{
    TWeekCalendarLayout L;
    L.SetStartDate(Monday);
    L.SetEndDate(At(5, 0));
    L.UpdateLayout(800, 600);
    // Before any selection, the selection is the single cell at column 0, row 0.
    EXPECT_EQ(L.SelectedRect(), QRect(0, 0, 1, 1));
    L.SelectCell(2, 20);
    // ExtendSelection returns true only when the selection changed. The rect is normalised so its
    // top is the smaller row.
    EXPECT_TRUE(L.ExtendSelection(16));
    EXPECT_FALSE(L.ExtendSelection(16));
    EXPECT_EQ(L.SelectedRect(), QRect(QPoint(2, 16), QPoint(2, 20)));
    // Row 99 is clamped to 47. The extension runs from the anchor row 20, not from the previous
    // end at 16.
    L.ExtendSelection(99);
    EXPECT_EQ(L.SelectedRect(), QRect(QPoint(2, 20), QPoint(2, 47)));
    // Column 9 is clamped to the last column, 4, and row -3 to 0.
    L.SelectCell(9, -3);
    EXPECT_EQ(L.SelectedRect(), QRect(4, 0, 1, 1));
}

TEST(WeekCalendarLayout, CanMoveHonoursItsValue)
{
    TCalendarItem item;
    // The getter must return whatever the setter last stored, in both directions.
    item.SetCanMove(true);
    EXPECT_TRUE(item.CanMove());
    item.SetCanMove(false);
    EXPECT_FALSE(item.CanMove());
}

} // namespace
