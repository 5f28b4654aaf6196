// The week calendar control offscreen: real mouse events through the
// viewport, drop events sent directly (a platform drag cannot run
// offscreen), and pixel probes of what it painted.

#include "calendar/WeekCalendar.h"
#include "gui/CrmTheme.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

// Declared inside Qt's namespace so that argument-dependent lookup finds it and gtest prints a
// failing QString as quoted text rather than as raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// 1 July 2019 is a Monday, so At(0, …) falls on 1.7., At(2, …) on Wednesday 3.7., and so on; the
// change strings below use these day numbers.
const QDate Monday(2019, 7, 1);

// Day counts days after Monday; for example, At(2, 10, 15) is 3.7. 10:15.
QDateTime At(int Day, int H, int M = 0)
{
    return QDateTime(Monday.addDays(Day), QTime(H, M));
}

// QColor::name() gives "#rrggbb" in lower case without alpha, which is why every expected colour
// below is written that way.
QString Hex(const QColor& c)
{
    return c.name();
}

class WeekCalendarTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A fixed clock keeps each painted pixel independent of the real date; no test here shows
        // 1 January 2000.
        Cal.Now = [] { return QDateTime(QDate(2000, 1, 1), QTime(12, 0)); };
        // The shown range starts Monday 00:00, and day 4 is the last column an item can be shifted
        // to in the day-shift test.
        Cal.SetStartDate(At(0, 0));
        Cal.SetEndDate(At(5, 0));
        // Every pixel probe and cell size below depends on this window size; only the resize test
        // changes it.
        Cal.resize(800, 600);
        Cal.show();
        // Waiting for exposure makes the viewport grab and the hit tests see a laid-out, painted
        // widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Cal));
        // Each change is logged as "title start end" in d.M. HH:mm, e.g. "Porada 3.7. 10:00 3.7.
        // 10:45". Tests compare the whole list, so the number of entries checks how many changes
        // were raised.
        Cal.OnItemChange = [this](TCalendarItem* item) {
            Changes << QStringLiteral("%1 %2 %3").arg(item->Title, item->StartDate.toString(u"d.M. HH:mm"),
                                                       item->EndDate.toString(u"d.M. HH:mm"));
        };
    }

    // Each item starts movable. The tests keep the returned pointer but never delete the item
    // after it is handed to AddItem.
    TCalendarItem* Add(QDateTime Start, QDateTime End, const QString& Title = QStringLiteral("Porada"))
    {
        auto* item = new TCalendarItem;
        item->StartDate = Start;
        item->EndDate = End;
        item->Title = Title;
        item->SetCanMove(true);
        Cal.AddItem(item);
        return item;
    }

    // Tests also call this and ignore the image: the paint it forces fills each item's ScreenRec
    // before the tests read it or aim the mouse at it.
    QImage Grab() { return Cal.viewport()->grab().toImage(); }
    QColor Pixel(const QImage& img, int x, int y) { return QColor(img.pixel(x, y)); }

    // Button is the button whose state changed and Buttons is the state after the event, as Qt
    // defines them. The event is sent synchronously, so its effects are visible on return.
    void Mouse(QEvent::Type Type, QPoint Pos, Qt::MouseButton Button, Qt::MouseButtons Buttons)
    {
        QMouseEvent e(Type, Pos, Cal.viewport()->mapToGlobal(Pos), Button, Buttons, Qt::NoModifier);
        QApplication::sendEvent(Cal.viewport(), &e);
    }
    // Hover, press, drag to To and release with one button.
    void Drag(QPoint From, QPoint To, Qt::MouseButton Button = Qt::LeftButton)
    {
        // The hover first brings the pointer to From before the press, as a real mouse does.
        Mouse(QEvent::MouseMove, From, Qt::NoButton, Qt::NoButton);
        Mouse(QEvent::MouseButtonPress, From, Button, Button);
        Mouse(QEvent::MouseMove, To, Qt::NoButton, Button);
        Mouse(QEvent::MouseButtonRelease, To, Button, Qt::NoButton);
    }

    // Tests place points as 65 + column × Cw() across, right of the 65-pixel hour side bar. Down,
    // they use Th() + row × Ch() minus ScrollPos(), with one half-hour per row, so row 16 is
    // 08:00.
    int Cw() const { return Cal.Layout().Cache().CellWidth; }
    int Ch() const { return Cal.Layout().Cache().CellHeight; }
    int Th() const { return Cal.Layout().Cache().TotalHeaderHeight; }

    TWeekCalendar Cal;
    QStringList Changes;
};

TEST_F(WeekCalendarTest, FreshCalendarSelectsTheFirstHalfHour)
{
    const QImage img = Grab();
    // The rectangle is in cells: column 0, row 0, one cell wide and high, i.e. Monday 00:00–00:30.
    EXPECT_EQ(Cal.SelectedRect(), QRect(0, 0, 1, 1));
    EXPECT_EQ(Cal.SelectionText(), "00:00 - 00:30");
    // Probed near the right edge of column 0 in the middle of row 0: the selected cell is tinted,
    // while the row below and the next column stay white.
    EXPECT_EQ(Hex(Pixel(img, 65 + Cw() - 6, Th() + Ch() / 2)), "#f1f1f1");
    EXPECT_EQ(Hex(Pixel(img, 65 + Cw() - 6, Th() + Ch() + Ch() / 2)), "#ffffff");
    EXPECT_EQ(Hex(Pixel(img, 65 + 2 * Cw() - 6, Th() + Ch() / 2)), "#ffffff");
}

TEST_F(WeekCalendarTest, SelectionDraggedUpwardsIsNormalised)
{
    // 10 pixels into column 1 (Tuesday).
    const int x = 65 + Cw() + 10;
    // Pressed in row 20 and dragged up to row 16; the stored rectangle must still run top to
    // bottom.
    Drag(QPoint(x, Th() + 20 * Ch() + 2), QPoint(x, Th() + 16 * Ch() + 2));
    EXPECT_EQ(Cal.SelectedRect(), QRect(QPoint(1, 16), QPoint(1, 20)));
    // Row 20 ends at 10:30, so the five rows 16–20 read "08:00 - 10:30".
    EXPECT_EQ(Cal.SelectionText(), "08:00 - 10:30");
    EXPECT_EQ(Cal.CalendarState(), wcsNormal);
    const QImage img = Grab();
    const int scroll = Cal.ScrollPos();
    // Row 17 lies inside the selection and row 15 above it; subtracting ScrollPos turns a row into
    // a viewport y.
    EXPECT_EQ(Hex(Pixel(img, x + 40, Th() + 17 * Ch() + 3 - scroll)), "#f1f1f1");
    EXPECT_EQ(Hex(Pixel(img, x + 40, Th() + 15 * Ch() + 3 - scroll)), "#ffffff");
}

TEST_F(WeekCalendarTest, ItemSnapsToTheHalfHourWhileMoved)
{
    // Wednesday 10:15–11:00, a 45-minute item that does not start on a half hour.
    TCalendarItem* item = Add(At(2, 10, 15), At(2, 11));
    // Puts 08:00 at the top of the grid, so 10:00 is on screen.
    Cal.ScrollToRow(16);
    Grab();
    const QPoint c = item->ScreenRec.center();
    Mouse(QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton);
    // The press below takes the hot item, so the hover must have made it hot.
    ASSERT_EQ(Cal.HotItem(), item);
    Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, c + QPoint(0, Ch() / 4), Qt::NoButton, Qt::LeftButton);
    // 7 minutes down make 10:22, which snaps back to 10:00: the item moves up.
    EXPECT_EQ(item->StartDate, At(2, 10));
    EXPECT_EQ(item->EndDate, At(2, 10, 45));
    // While moving, the title shows the item's current times instead of its own text.
    EXPECT_EQ(item->Title, "10:00-10:45");
    EXPECT_EQ(Cal.CalendarState(), wcsItemMoving);
    Mouse(QEvent::MouseButtonRelease, c + QPoint(0, Ch() / 4), Qt::LeftButton, Qt::NoButton);
    // Exactly one change, raised on release, and with "Porada" again, so the time title is only
    // for the move.
    EXPECT_EQ(Changes, QStringList{"Porada 3.7. 10:00 3.7. 10:45"});
}

TEST_F(WeekCalendarTest, MoveByADayAndARowRaisesOneChange)
{
    TCalendarItem* item = Add(At(1, 10), At(1, 11));
    Cal.ScrollToRow(16);
    Grab();
    const QPoint c = item->ScreenRec.center();
    // One column right and one row down: Tuesday 10:00–11:00 becomes Wednesday 10:30–11:30.
    Drag(c, c + QPoint(Cw(), Ch()));
    EXPECT_EQ(Changes, QStringList{"Porada 3.7. 10:30 3.7. 11:30"});
    // OldStartDate still holds the start from before the move.
    EXPECT_EQ(Cal.OldStartDate(), At(1, 10));
    EXPECT_EQ(Cal.CalendarState(), wcsNormal);
    // A press that moves nothing raises nothing.
    Grab();
    // A one-pixel move stays within the same half hour, so the item does not move.
    Drag(item->ScreenRec.center(), item->ScreenRec.center() + QPoint(0, 1));
    EXPECT_EQ(Changes.size(), 1);
}

TEST_F(WeekCalendarTest, LongItemIsDrawnOnEveryDayAndMovesWhole)
{
    // Thursday 21:00 to Friday 23:00 (Tuesday and Wednesday here).
    TCalendarItem* item = Add(At(1, 21), At(2, 23), QStringLiteral("Inventúra"));
    Cal.ScrollToRow(36);
    QImage img = Grab();
    // Only one piece is laid out for this item, in the Wednesday column (2), where it continues
    // after midnight.
    ASSERT_EQ(Cal.Layout().PieceCount(), 1);
    const TCalendarItem* piece = Cal.Layout().Piece(0);
    ASSERT_FALSE(piece->ScreenRec.isNull());
    EXPECT_EQ(piece->ColIndex, 2);
    // Drawn in the item's tint at Wednesday 22:00, and it answers for the item.
    const QPoint inside(piece->ScreenRec.left() + 20, Th() + 44 * Ch() - Cal.ScrollPos() + 5);
    // The body is the item's colour blended half and half with white.
    EXPECT_EQ(Hex(Pixel(img, inside.x(), inside.y())), Hex(BlendColors(item->Color, Qt::white, 50)));
    // A hit on the piece returns the item itself, not the piece.
    EXPECT_EQ(Cal.ItemAtPos(inside), item);

    // Dragged by its second day one day on: start and end move together.
    Drag(inside, inside + QPoint(Cw(), 0));
    // Start and end both move by one day: Tuesday 21:00 becomes Wednesday 21:00, and Wednesday
    // 23:00 becomes Thursday 23:00.
    EXPECT_EQ(Changes, QStringList{"Inventúra 3.7. 21:00 4.7. 23:00"});
    Grab();
    ASSERT_EQ(Cal.Layout().PieceCount(), 1);
    // The continuation piece now lies in the Thursday column.
    EXPECT_EQ(Cal.Layout().Piece(0)->ColIndex, 3);

    // A one-hour item dropped on the last half hour keeps its hour.
    TCalendarItem* late = Add(At(0, 22), At(0, 23), QStringLiteral("Neskoro"));
    Grab();
    const QPoint c = late->ScreenRec.center();
    // Three rows are 90 minutes: 22:00 becomes 23:30, and the one-hour length carries the end to
    // 00:30 on Tuesday.
    Drag(c, c + QPoint(0, 3 * Ch()));
    EXPECT_EQ(Changes.last(), "Neskoro 1.7. 23:30 2.7. 00:30");
    Grab();
    bool onTuesday = false;
    // Every piece is searched because the long item's pieces are also in the list. The piece of
    // "late" must sit in column 1 and end one row (00:30) down.
    for (int i = 0; i < Cal.Layout().PieceCount(); ++i)
        onTuesday |= Cal.Layout().Piece(i)->Owner == late && Cal.Layout().Piece(i)->ColIndex == 1
                     && Cal.Layout().Piece(i)->Bottom == Ch();
    EXPECT_TRUE(onTuesday);
}

TEST_F(WeekCalendarTest, PressOnAnItemHidesTheSelectedCells)
{
    TCalendarItem* item = Add(At(1, 10), At(1, 11));
    Cal.ScrollToRow(16);
    Grab();
    // The selected cells are shown before the item is pressed.
    EXPECT_TRUE(Cal.SelectionVisible());
    Drag(item->ScreenRec.center(), item->ScreenRec.center() + QPoint(0, 4 * Ch()));
    EXPECT_FALSE(Cal.SelectionVisible());
    // Row 20 of Thursday, where no item lies.
    const QPoint empty(65 + 3 * Cw() + 10, Th() + 20 * Ch() - Cal.ScrollPos() + 3);
    // A press and release on the same empty point selects that cell and shows the selection again.
    Drag(empty, empty);
    EXPECT_TRUE(Cal.SelectionVisible());
}

TEST_F(WeekCalendarTest, DayShiftStaysWithinTheShownDays)
{
    TCalendarItem* item = Add(At(1, 10), At(1, 11));
    Cal.ScrollToRow(16);
    Grab();
    const QPoint c = item->ScreenRec.center();
    // Dragging left past the grid clamps the item to the first day, Monday.
    Drag(c, QPoint(2, c.y())); // over the side bar
    EXPECT_EQ(item->StartDate, At(0, 10));
    Grab();
    // Dragging far beyond the right edge clamps it to the last day a shift can reach, day 4,
    // Friday.
    Drag(item->ScreenRec.center(), QPoint(Cal.viewport()->width() + 400, item->ScreenRec.center().y()));
    EXPECT_EQ(item->StartDate, At(4, 10));
}

// A drag step, a hover, a press and a selection drag repaint only what they changed: what the
// screen then shows must equal a whole repaint of the same state, so no box,
// gap or title is left where it was. The moved item crowds two days whose
// floors change with every step, and returns to where it started.
TEST_F(WeekCalendarTest, PartRepaintsLeaveNothingStale)
{
    Cal.Now = [] { return QDateTime(QDate(2019, 7, 2), QTime(10, 10)); }; // the line runs through the crowd
    // A coloured column adds hatching that the partial repaints must also restore.
    Cal.SetColumnColor(2, QColor(0xFF, 0xDF, 0xF5));
    // Sixteen items, alternately on Tuesday and Wednesday, from 9 to 12 o'clock in quarter-hour
    // steps, 30 to 90 minutes long. For example, i = 5 gives Wednesday 10:15 for 30 minutes. Every
    // third item has a decoration colour.
    for (int i = 0; i < 16; ++i) {
        const QDateTime start = At(1 + i % 2, 9 + i % 4, (i * 15) % 60);
        TCalendarItem* other = Add(start, start.addSecs(60 * (30 + 15 * (i % 5))), QStringLiteral("Porada %1").arg(i));
        other->Body = QStringLiteral("Poznámka k aktivite, ktorá je dosť dlhá na zalomenie");
        if (i % 3 == 0)
            other->DecorationColor = QColor(0xC1, 0x00, 0x06);
    }
    // The item that moves: Tuesday 09:00–10:30.
    TCalendarItem* item = Add(At(1, 9), At(1, 10, 30), QStringLiteral("Presun"));
    Cal.ScrollToRow(16);
    QWidget* vp = Cal.viewport();
    // Processes pending events so queued partial repaints are painted, then reads the viewport's
    // area of the window from the screen, i.e. what those repaints left.
    auto onScreen = [&] {
        QCoreApplication::processEvents();
        const QPoint at = vp->mapTo(&Cal, QPoint(0, 0));
        return Cal.screen()->grabWindow(Cal.winId(), at.x(), at.y(), vp->width(), vp->height()).toImage().convertToFormat(
            QImage::Format_RGB32);
    };
    // Renders the whole viewport afresh from the current state, as a reference for the screen
    // read.
    auto whole = [&] { return vp->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    // The first read flushes the initial paint, so each step compares only what that step
    // repainted, and ScreenRec is set for c.
    onScreen();
    const QPoint c = item->ScreenRec.center();
    const int cw = Cw(), ch = Ch();
    struct Step {
        const char* Name;
        QEvent::Type Type;
        QPoint Pos;
        Qt::MouseButton Button;
        Qt::MouseButtons Buttons;
    };
    const Step steps[] = {
        {"hover", QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton},
        {"press", QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton},
        {"one row down", QEvent::MouseMove, c + QPoint(0, ch), Qt::NoButton, Qt::LeftButton},
        {"within the same half hour", QEvent::MouseMove, c + QPoint(3, ch + 2), Qt::NoButton, Qt::LeftButton},
        {"three rows up", QEvent::MouseMove, c + QPoint(0, -2 * ch), Qt::NoButton, Qt::LeftButton},
        {"to the next day", QEvent::MouseMove, c + QPoint(cw, -2 * ch), Qt::NoButton, Qt::LeftButton},
        {"down in the next day", QEvent::MouseMove, c + QPoint(cw, 3 * ch), Qt::NoButton, Qt::LeftButton},
        {"back where it started", QEvent::MouseMove, c, Qt::NoButton, Qt::LeftButton},
        {"two days on", QEvent::MouseMove, c + QPoint(2 * cw, ch), Qt::NoButton, Qt::LeftButton},
        {"release", QEvent::MouseButtonRelease, c + QPoint(2 * cw, ch), Qt::LeftButton, Qt::NoButton},
        {"hover elsewhere", QEvent::MouseMove, QPoint(c.x(), Th() + 1), Qt::NoButton, Qt::NoButton},
        {"press on an empty cell", QEvent::MouseButtonPress, QPoint(75, Th() + 4 * ch + 3), Qt::LeftButton,
         Qt::LeftButton},
        {"select three rows down", QEvent::MouseMove, QPoint(75, Th() + 7 * ch + 3), Qt::NoButton, Qt::LeftButton},
        {"select above where pressed", QEvent::MouseMove, QPoint(75, Th() + ch + 3), Qt::NoButton, Qt::LeftButton},
        {"select the pressed cell only", QEvent::MouseMove, QPoint(75, Th() + 4 * ch + 3), Qt::NoButton,
         Qt::LeftButton},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.Name);
        Mouse(step.Type, step.Pos, step.Button, step.Buttons);
        const QImage shown = onScreen();
        ASSERT_EQ(shown.size(), vp->size());
        EXPECT_TRUE(shown == whole());
        // Only the "back where it started" step matches: the hover at c holds no button, and the
        // press is not a move.
        if (step.Pos == c && step.Type == QEvent::MouseMove && step.Buttons == Qt::LeftButton) {
            // Followed back, the moving item is where it started, titled with its times.
            EXPECT_EQ(item->StartDate, At(1, 9));
            EXPECT_EQ(item->Title, "09:00-10:30");
            EXPECT_EQ(item->ScreenRec.center(), c);
        }
    }
    // The release two columns right and one row down gives Thursday 09:30–11:00 with the 90-minute
    // length kept. The later selection steps add no change.
    EXPECT_EQ(Changes, QStringList{"Presun 4.7. 09:30 4.7. 11:00"});
}

TEST_F(WeekCalendarTest, RightButtonSelectsAndMovesAnItem)
{
    TCalendarItem* item = Add(At(0, 9), At(0, 10));
    TCalendarItem* fixed = Add(At(3, 9), At(3, 10));
    // This item is laid out but must not move when dragged.
    fixed->SetCanMove(false);
    Cal.ScrollToRow(16);
    Grab();
    const QPoint c = item->ScreenRec.center();
    Mouse(QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonPress, c, Qt::RightButton, Qt::RightButton);
    // The right button selects the item under it at once.
    EXPECT_EQ(Cal.SelectedItem(), item);
    EXPECT_EQ(Cal.CalendarState(), wcsSelecting);
    Mouse(QEvent::MouseMove, c + QPoint(0, 2 * Ch()), Qt::NoButton, Qt::RightButton);
    // Two rows down with the right button held move Monday 09:00–10:00 to 10:00–11:00.
    Mouse(QEvent::MouseButtonRelease, c + QPoint(0, 2 * Ch()), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(Changes, QStringList{"Porada 1.7. 10:00 1.7. 11:00"});
    // An item that may not move stays where it is.
    Grab();
    Drag(fixed->ScreenRec.center(), fixed->ScreenRec.center() + QPoint(0, 3 * Ch()));
    EXPECT_EQ(fixed->StartDate, At(3, 9));
    // Pressing the fixed item still selects it, though the drag moves nothing.
    EXPECT_EQ(Cal.SelectedItem(), fixed);
    EXPECT_EQ(Changes.size(), 1);
}

TEST_F(WeekCalendarTest, DoubleClickOpensTheSelectedItem)
{
    TCalendarItem* item = Add(At(0, 9), At(0, 10));
    Cal.ScrollToRow(16);
    Grab();
    TCalendarItem* opened = nullptr;
    Cal.OnDblClickItem = [&](TCalendarItem* i) { opened = i; };
    const QPoint c = item->ScreenRec.center();
    Mouse(QEvent::MouseMove, c, Qt::NoButton, Qt::NoButton);
    // Press, release, double-click and release is the order Qt delivers for a double click.
    Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
    Mouse(QEvent::MouseButtonDblClick, c, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(opened, item);
    // After the double click, no item is left hot.
    EXPECT_EQ(Cal.HotItem(), nullptr);
    // The opened form closes over the resting mouse: the next press, with no
    // move before it, takes the item again and not the cell under it.
    Cal.SetSelectedItem(nullptr);
    // The cell selection is kept to show that the next press leaves it alone.
    const QRect cellsBefore = Cal.SelectedRect();
    Mouse(QEvent::MouseButtonPress, c, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(Cal.SelectedItem(), item);
    EXPECT_EQ(Cal.SelectedRect(), cellsBefore);
    Mouse(QEvent::MouseButtonRelease, c, Qt::LeftButton, Qt::NoButton);
}

TEST_F(WeekCalendarTest, ItemsAreDrawnWithCornerAndHiddenItemsStillHit)
{
    TCalendarItem* late = Add(At(0, 9), At(0, 11));
    late->DecorationColor = QColor(0xC1, 0x00, 0x06);
    // The colour bar and the body tint are checked against this colour.
    late->Color = QColor(0x05, 0x8D, 0xC7);
    TCalendarItem* hidden = Add(At(1, 9), At(1, 11));
    TCalendarItem* after = Add(At(6, 9), At(6, 11));
    // The handler turns off default drawing for "hidden" only; all other items are drawn as usual.
    Cal.OnDrawItem = [&](TCalendarItem* i, TWeekCalendar*, const QRect&, bool& def) { def = i != hidden; };
    Cal.SetColumnColor(3, QColor(0xFF, 0xDF, 0xF5));
    Cal.ScrollToRow(16);
    const QImage img = Grab();
    const QRect r = late->ScreenRec;
    // The decoration colour fills the item's top-right corner.
    EXPECT_EQ(Hex(Pixel(img, r.right() - 1, r.top() + 1)), "#c10006");
    EXPECT_EQ(Hex(Pixel(img, r.left() + 2, r.top() + 5)), "#058dc7"); // colour bar
    // The body is the bar colour blended half with white: (0x05+0xFF)/2 = 0x82, (0x8D+0xFF)/2 =
    // 0xC6, (0xC7+0xFF)/2 = 0xE3.
    EXPECT_EQ(Hex(Pixel(img, r.left() + 6, r.bottom() - 4)), Hex(QColor(0x82, 0xC6, 0xE3)));
    // An undrawn item still gets a screen rectangle, which is what lets the hit test below find
    // it.
    EXPECT_FALSE(hidden->ScreenRec.isNull());
    EXPECT_EQ(Hex(Pixel(img, hidden->ScreenRec.left() + 2, hidden->ScreenRec.top() + 5)), "#ffffff");
    Mouse(QEvent::MouseMove, hidden->ScreenRec.center(), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Cal.HotItem(), hidden);
    // Day 6, Sunday, is outside the shown range, so the item gets no rectangle.
    EXPECT_TRUE(after->ScreenRec.isNull());
    // A coloured column is hatched: both the colour and white show.
    bool colour = false, white = false;
    // Scans the first row of column 3 across 18 pixels; one colour alone would mean no hatching.
    for (int x = 65 + 3 * Cw() + 2; x < 65 + 3 * Cw() + 20; ++x) {
        const QString h = Hex(Pixel(img, x, Th() + 3));
        colour |= h == "#ffdff5";
        white |= h == "#ffffff";
    }
    EXPECT_TRUE(colour && white);
}

TEST_F(WeekCalendarTest, DayCaptionsShortenToTwoLetters)
{
    const QFontMetrics fm(Cal.font());
    // Qt numbers days from Monday as 1, so 3 is Wednesday, the day of 3.7.2019, in the current
    // locale.
    QString name = QLocale().dayName(3, QLocale::LongFormat);
    name[0] = name[0].toUpper();
    // With room, the caption is the capitalised full day name and the date as dd.MM.
    EXPECT_EQ(TWeekCalendar::DayCaption(QDate(2019, 7, 3), 400, fm), name + " 03.07");
    // In 30 pixels, only the first two letters of the name are kept, before the same date.
    EXPECT_EQ(TWeekCalendar::DayCaption(QDate(2019, 7, 3), 30, fm), name.left(2) + " 03.07");
}

TEST_F(WeekCalendarTest, DropTargetInTheGridAndInTheHeader)
{
    // A non-null start value lets the null check after the drop tell a call with no source from no
    // call at all.
    QObject* droppedFrom = reinterpret_cast<QObject*>(1);
    QPoint droppedAt;
    // Only data carrying the test format is accepted as a drop.
    Cal.OnDragOverAction = [](QObject*, const QMimeData* data, const QPoint&) {
        return data->hasFormat("application/x-test-rows");
    };
    Cal.OnDragDrop = [&](QObject* source, const QPoint& pos) {
        droppedFrom = source;
        droppedAt = pos;
    };
    QMimeData mime;
    mime.setData("application/x-test-rows", "1");
    Cal.ScrollToRow(16);
    Grab();
    // y = 20 lies in the header above the grid, in column 2 (Wednesday).
    const QPoint header(65 + 2 * Cw() + 10, 20);
    QDragEnterEvent enter(header, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Cal.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    ASSERT_TRUE(Cal.DragInfo().Active);
    QString text;
    QRect r = Cal.DropTargetRect(&text);
    // Over the header, the target is the whole day and reads as its date.
    EXPECT_EQ(text, "03.07");
    QImage img = Grab();
    // The target is painted in the highlight colour up to its bottom-right corner.
    EXPECT_EQ(Hex(Pixel(img, r.right() - 2, r.bottom() - 2)), "#d3e5fb");

    // Two rows below the top with 16 rows scrolled is row 18, i.e. 09:00.
    const QPoint cell(65 + 2 * Cw() + 10, Th() + 2 * Ch() + 3); // row 18 with 16 rows scrolled
    QDragMoveEvent move(cell, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Cal.viewport(), &move);
    r = Cal.DropTargetRect(&text);
    EXPECT_EQ(Cal.DragInfo().Y, 18);
    // Over the grid, the target spans two rows, an hour, so 09:00 gives "09:00 - 10:00".
    EXPECT_EQ(text, "09:00 - 10:00");
    img = Grab();
    // The pixel just above two rows down is still highlighted, which matches the two-row height.
    EXPECT_EQ(Hex(Pixel(img, r.right() - 2, r.top() + 2 * Ch() - 2)), "#d3e5fb");

    // The first row shown starts on the grid's top edge: the grid's top is
    // not strictly above it, so the target is shown in the header.
    const QPoint firstRow(65 + 2 * Cw() + 10, Th() + 3);
    QDragMoveEvent onEdge(firstRow, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Cal.viewport(), &onEdge);
    // The row is still reported (16 = 08:00) even though the target moves to the header.
    EXPECT_EQ(Cal.DragInfo().Y, 16);
    r = Cal.DropTargetRect(&text);
    EXPECT_EQ(text, "03.07");
    // The target lies wholly above the grid's top edge.
    EXPECT_LT(r.bottom(), Th());
    // Back over row 18, the grid target returns.
    QDragMoveEvent back(cell, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Cal.viewport(), &back);
    EXPECT_EQ(Cal.DragInfo().Y, 18);

    QDropEvent drop(QPointF(cell), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Cal.viewport(), &drop);
    // Events sent directly carry no drag source, so the callback receives null.
    EXPECT_EQ(droppedFrom, nullptr);
    // The drop position is passed in viewport coordinates, unchanged.
    EXPECT_EQ(droppedAt, cell);

    // Something not accepted shows no target and drops nothing.
    Cal.DoEndDrag();
    droppedAt = QPoint();
    QMimeData other;
    other.setText("x");
    QDragMoveEvent refused(cell, Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Cal.viewport(), &refused);
    // Refused data leaves no active drag, so no target is shown.
    EXPECT_FALSE(Cal.DragInfo().Active);
    QDropEvent refusedDrop(QPointF(cell), Qt::CopyAction, &other, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Cal.viewport(), &refusedDrop);
    EXPECT_EQ(droppedAt, QPoint());
}

TEST_F(WeekCalendarTest, NowLineOnlyInTheWeekOfToday)
{
    Cal.Now = [] { return QDateTime(QDate(2019, 7, 3), QTime(9, 0)); };
    Cal.ScrollToRow(16);
    QImage img = Grab();
    // Row 18 is 09:00; y is that row's top edge on screen, where the now line is expected.
    const int y = Th() + 18 * Ch() - Cal.ScrollPos();
    // The probe is in column 4, not Wednesday's column, and the line still runs there.
    EXPECT_EQ(Hex(Pixel(img, 65 + 4 * Cw() + 10, y)), "#fa565a");
    Cal.Now = [] { return QDateTime(QDate(2019, 7, 10), QTime(9, 0)); };
    img = Grab();
    // With today a week later, the shown week has no now line at that y.
    EXPECT_NE(Hex(Pixel(img, 65 + 4 * Cw() + 10, y)), "#fa565a");
}

TEST_F(WeekCalendarTest, HourOnTheGridTopStaysReadable)
{
    // Scrolled to 08:00: the label of the hour on the grid's top edge is
    // drawn below the all-day band, not half hidden under it.
    Cal.ScrollToRow(16);
    const QImage img = Grab();
    const int sb = 65;
    // The lower part of the digits: empty when the label is centred on the
    // band's edge, inked when it stands below it.
    const QFontMetrics fm(Cal.font());
    int inked = 0;
    // Counts non-white pixels from half a font height below the grid top down to the ascent,
    // across the side bar from x 20.
    for (int y = Th() + fm.height() / 2 + 1; y < Th() + fm.ascent(); ++y)
        for (int x = 20; x < sb - 2; ++x)
            inked += Hex(Pixel(img, x, y)) != "#ffffff";
    EXPECT_GT(inked, 10) << "no hour label below the band";
}

TEST_F(WeekCalendarTest, WheelScrolls)
{
    const int before = Cal.ScrollPos();
    // A delta of −120 is one wheel notch towards the user, which scrolls down.
    QWheelEvent wheel(QPointF(200, 300), Cal.viewport()->mapToGlobal(QPointF(200, 300)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Cal.viewport(), &wheel);
    // Scrolling down raises the scroll position.
    EXPECT_GT(Cal.ScrollPos(), before);
}

// A lower window makes smaller cells: the hour at the top stays at the top.
TEST_F(WeekCalendarTest, ResizingKeepsTheHourAtTheTop)
{
    Cal.ScrollToRow(16);
    const int tall = Cal.Layout().Cache().CellHeight;
    // The scroll position is a whole number of rows: 16 rows of the current height.
    EXPECT_EQ(Cal.ScrollPos(), 16 * tall);
    Cal.resize(800, 300);
    QCoreApplication::processEvents();
    const int low = Cal.Layout().Cache().CellHeight;
    ASSERT_LT(low, tall);
    // Dividing by the smaller height must still give row 16 at the top.
    EXPECT_EQ(Cal.ScrollPos() / low, 16);
    Cal.resize(800, 600);
    QCoreApplication::processEvents();
    // Returning to the first size restores the exact earlier offset.
    EXPECT_EQ(Cal.ScrollPos(), 16 * tall);
}

} // namespace
