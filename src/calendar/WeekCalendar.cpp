#include "calendar/WeekCalendar.h"

#include "gui/CrmTheme.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollBar>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

const QColor White(0xFF, 0xFF, 0xFF);
const QColor LineColor(0xE4, 0xE4, 0xE4);
const QColor SeparatorColor(0xF3, 0xF3, 0xF3);
const QColor SelectionColor(0xF1, 0xF1, 0xF1);
const QColor HourColor(0x60, 0x60, 0x60);
const QColor NowLineColor(0xFA, 0x56, 0x5A);
const QColor HeaderLineColor(0xE5, 0xE5, 0xE5);
const QColor CaptionColor(0x40, 0x40, 0x40);
const QColor DropColor(0xD3, 0xE5, 0xFB);
const QColor DropTextColor(0x66, 0x66, 0x66);
const QColor ItemTextColor(0x77, 0x77, 0x77);
const QColor GripColor(0x22, 0x22, 0x22);

// The red dot at the start of the current-time line, as colour values
// (blue, green, red from the high byte down); FF00FF is transparent.
const unsigned RedDotPixels[7][7] = {
    {0xFF00FF, 0xD6D5FE, 0x817EFB, 0x635FF9, 0x7E79F8, 0xD4CFF4, 0xFF00FF},
    {0xC7C6FD, 0x6460FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x6460FA, 0xC7C6FD},
    {0x817EFB, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x7B77F8},
    {0x6461FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x6461FA},
    {0x7E7BFB, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA},
    {0xC3C2FD, 0x605CFA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0x5A56FA, 0xBCB7F5},
    {0xFF00FF, 0xCECDFE, 0x7B78FB, 0x5F5BF9, 0x7974F8, 0xC7C3F5, 0xFF00FF},
};

QImage makeRedDot()
{
    QImage img(7, 7, QImage::Format_ARGB32);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            const unsigned v = RedDotPixels[y][x];
            img.setPixel(x, y, v == 0xFF00FF ? 0u : qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF));
        }
    return img;
}

QString hhmm(const QDateTime& t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

// Word-wrapped text in R (no prefix processing); when it does not fit, the
// last line that fits ends with an ellipsis.
void drawWrapped(QPainter& P, const QRect& R, const QString& Text)
{
    if (Text.isEmpty() || R.width() <= 0 || R.height() <= 0)
        return;
    const QFontMetrics fm(P.font());
    const int lineHeight = fm.height();
    // Only the lines that fit are laid out: a narrow box in a crowded day
    // must not lay out its whole text one letter per line.
    const int fit = std::max(1, R.height() / lineHeight);
    QTextLayout layout(Text, P.font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    struct Line {
        int Start, Length;
    };
    std::vector<Line> lines;
    while (int(lines.size()) < fit) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(R.width());
        lines.push_back({line.textStart(), line.textLength()});
    }
    layout.endLayout();
    const bool more = !lines.empty() && lines.back().Start + lines.back().Length < Text.size();
    P.save();
    P.setClipRect(R, Qt::IntersectClip);
    int y = R.top();
    for (size_t i = 0; i < lines.size(); ++i) {
        QString text;
        if (i + 1 == lines.size() && more)
            text = fm.elidedText(Text.mid(lines[i].Start).simplified(), Qt::ElideRight, R.width());
        else
            text = Text.mid(lines[i].Start, lines[i].Length).trimmed();
        P.drawText(QRect(R.left(), y, R.width(), lineHeight), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        y += lineHeight;
    }
    P.restore();
}

} // namespace

TWeekCalendar::TWeekCalendar(QWidget* Parent)
    : QAbstractScrollArea(Parent)
{
    FRedDot = makeRedDot();
    Now = [] { return QDateTime::currentDateTime(); };
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFont(CrmFont());
}

TWeekCalendar::~TWeekCalendar()
{
    FHotItem = FSelectedItem = nullptr;
    FLayout.Clear();
}

int TWeekCalendar::AddItem(TCalendarItem* Item)
{
    const int i = FLayout.AddItem(std::unique_ptr<TCalendarItem>(Item));
    VisualChange();
    return i;
}

void TWeekCalendar::Clear()
{
    FHotItem = nullptr;
    FSelectedItem = nullptr;
    FLayout.Clear();
    VisualChange();
}

void TWeekCalendar::SetStartDate(const QDateTime& Value)
{
    if (QDateTime(Value.date(), QTime(0, 0)) == FLayout.StartDate())
        return;
    FLayout.SetStartDate(Value);
    VisualChange();
}

void TWeekCalendar::SetEndDate(const QDateTime& Value)
{
    if (Value == FLayout.EndDate())
        return;
    FLayout.SetEndDate(Value);
    VisualChange();
}

void TWeekCalendar::SetSideBarWidth(int Value)
{
    if (Value == FLayout.SideBarWidth)
        return;
    FLayout.SideBarWidth = Value;
    VisualChange();
}

void TWeekCalendar::SetColumnColor(int Index, const QColor& Color)
{
    if (Index < 0 || Index >= TWeekCalendarLayout::ColorColumns || FLayout.ColumnColor(Index) == Color)
        return;
    FLayout.SetColumnColor(Index, Color);
    VisualChange();
}

void TWeekCalendar::SetHotItem(TCalendarItem* Item)
{
    if (Item == FHotItem)
        return;
    if (FHotItem)
        FHotItem->States &= ~csHot;
    const TCalendarItem* old = FHotItem;
    FHotItem = Item;
    if (FHotItem)
        FHotItem->States |= csHot;
    updateItems({old, FHotItem});
}

void TWeekCalendar::SetSelectedItem(TCalendarItem* Item)
{
    if (Item == FSelectedItem)
        return;
    if (FSelectedItem)
        FSelectedItem->States &= ~csSelected;
    const TCalendarItem* old = FSelectedItem;
    FSelectedItem = Item;
    if (FSelectedItem)
        FSelectedItem->States |= csSelected;
    updateItems({old, FSelectedItem});
}

void TWeekCalendar::ScrollToRow(int Index)
{
    // The cell height is known once laid out.
    ensureLayout();
    FLayout.ScrollPos = Index * FLayout.Cache().CellHeight;
    updateLayout();
    viewport()->update();
}

void TWeekCalendar::VisualChange()
{
    FLayoutDirty = true;
    viewport()->update();
}

void TWeekCalendar::ensureLayout() const
{
    const TWeekCalendarCache& c = FLayout.Cache();
    if (FLayoutDirty || c.ClientWidth != viewport()->width() || c.ClientHeight != viewport()->height())
        const_cast<TWeekCalendar*>(this)->updateLayout();
}

void TWeekCalendar::HideSelection()
{
    if (!FSelectionVisible)
        return;
    FSelectionVisible = false;
    viewport()->update();
}

void TWeekCalendar::DoEndDrag()
{
    FLayout.DragInfo.Active = false;
    VisualChange();
}

void TWeekCalendar::updateLayout()
{
    FLayoutDirty = false;
    // The cell height follows the window's height: the hour at the top stays
    // where it was instead of the offset in pixels (showing the side grid
    // would otherwise jump the week from 08:00 to the afternoon).
    const int oldCell = FLayout.Cache().CellHeight;
    FLayout.UpdateLayout(viewport()->width(), viewport()->height());
    const int newCell = FLayout.Cache().CellHeight;
    if (oldCell > 0 && newCell != oldCell)
        FLayout.ScrollPos = int(qint64(FLayout.ScrollPos) * newCell / oldCell);
    // The half-hour line: a dot at every even x, transparent between.
    if (FDotLine.width() != viewport()->width()) {
        FDotLine = QImage(std::max(1, viewport()->width()), 1, QImage::Format_ARGB32_Premultiplied);
        FDotLine.fill(Qt::transparent);
        for (int x = 0; x < FDotLine.width(); x += 2)
            FDotLine.setPixel(x, 0, LineColor.rgb());
    }
    updateScrollBar();
}

void TWeekCalendar::updateScrollBar()
{
    const TWeekCalendarCache& c = FLayout.Cache();
    QScrollBar* bar = verticalScrollBar();
    FSyncingScrollBar = true;
    bar->setRange(0, std::max(0, c.TotalCellsHeight - std::max(0, c.GridHeight)));
    bar->setPageStep(std::max(0, c.GridHeight));
    bar->setSingleStep(std::max(1, c.CellHeight));
    bar->setValue(FLayout.ScrollPos);
    FSyncingScrollBar = false;
    // The offset never lies outside what the bar can show.
    FLayout.ScrollPos = bar->value();
}

void TWeekCalendar::scrollContentsBy(int, int)
{
    if (FSyncingScrollBar)
        return;
    FLayout.ScrollPos = verticalScrollBar()->value();
    viewport()->update();
}

void TWeekCalendar::resizeEvent(QResizeEvent* Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    VisualChange();
}

int TWeekCalendar::columnAt(int X) const
{
    const int cw = FLayout.Cache().CellWidth;
    return cw > 0 ? (X - FLayout.SideBarWidth) / cw : 0;
}

int TWeekCalendar::rowAt(int Y) const
{
    const TWeekCalendarCache& c = FLayout.Cache();
    if (c.CellHeight <= 0)
        return 0;
    return int(std::floor(double(Y + FLayout.ScrollPos - c.TotalHeaderHeight) / c.CellHeight));
}

TCalendarItem* TWeekCalendar::ItemAtPos(const QPoint& Pos) const
{
    for (int i = 0; i < FLayout.ItemCount(); ++i) {
        TCalendarItem* item = FLayout.Item(i);
        if (!item->AllDay && !item->ScreenRec.isNull() && item->ScreenRec.contains(Pos))
            return item;
    }
    // A later day of an item that runs past midnight answers for the item.
    for (int i = 0; i < FLayout.PieceCount(); ++i) {
        const TCalendarItem* piece = FLayout.Piece(i);
        if (!piece->ScreenRec.isNull() && piece->ScreenRec.contains(Pos))
            return piece->Owner;
    }
    return nullptr;
}

// ---- painting ------------------------------------------------------------------

QRect TWeekCalendar::itemRect(const TCalendarItem* Item) const
{
    const TWeekCalendarCache& c = FLayout.Cache();
    if (Item->AllDay || Item->ColIndex < 0 || Item->ColIndex >= c.ColsCount)
        return QRect();
    const int sb = FLayout.SideBarWidth;
    const int y = c.TotalHeaderHeight - FLayout.ScrollPos;
    const int width = (c.CellWidth - 10) / (Item->FloorsCount + 1);
    const int x = sb + Item->ColIndex * c.CellWidth + Item->Floor * width;
    return QRect(QPoint(x, y + Item->Top), QPoint(x + width - 1, y + Item->Bottom - 1));
}

QRect TWeekCalendar::selectionRect() const
{
    const TWeekCalendarCache& c = FLayout.Cache();
    const QRect s = FLayout.SelectedRect();
    const int sb = FLayout.SideBarWidth;
    const int y = c.TotalHeaderHeight - FLayout.ScrollPos;
    return QRect(QPoint(s.left() * c.CellWidth + sb, y + s.top() * c.CellHeight),
                 QPoint((s.right() + 1) * c.CellWidth + sb - 1, y + (s.bottom() + 1) * c.CellHeight - 1));
}

QRect TWeekCalendar::paintedBounds(const QRect& R)
{
    // The white gap above a box on a higher floor, a title taller than a
    // short box, the grip and the corner wider than a narrow one.
    const int L = R.left(), T = R.top(), Rt = R.right() + 1, B = R.bottom() + 1;
    const int m = (Rt - L - 4) / 2 - 5;
    const int left = std::min({L, L + 4 + m, Rt - 10});
    const int right = std::max({Rt, L + 14 + m});
    const int top = std::min(T - 2, B - 9);
    const int bottom = std::max({B, T + 17});
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

void TWeekCalendar::updateItems(std::initializer_list<const TCalendarItem*> Items)
{
    if (nowMoved()) {
        viewport()->update();
        return;
    }
    QRegion region;
    for (const TCalendarItem* item : Items) {
        if (!item)
            continue;
        // All-day items are drawn at their frame, timed ones where last drawn.
        const QRect r = item->AllDay ? item->Frame : item->ScreenRec;
        if (!r.isNull())
            region += paintedBounds(r);
        for (int i = 0; i < FLayout.PieceCount(); ++i)
            if (const TCalendarItem* piece = FLayout.Piece(i); piece->Owner == item && !piece->ScreenRec.isNull())
                region += paintedBounds(piece->ScreenRec);
    }
    if (!region.isEmpty())
        viewport()->update(region);
}

bool TWeekCalendar::nowMoved() const
{
    const QDateTime now = Now();
    return now.date() != FPaintedToday || DateTimeToPosition(now) != FPaintedNowY;
}

void TWeekCalendar::itemMoved(TCalendarItem* Item)
{
    const TWeekCalendarCache& c = FLayout.Cache();
    if (Item->AllDay || FLayout.SpansDays(Item) || FLayoutDirty || c.ClientWidth != viewport()->width()
        || c.ClientHeight != viewport()->height() || nowMoved()) {
        VisualChange();
        return;
    }
    // The boxes of the item's old and new day before the move.
    const int oldCol = Item->ColIndex;
    const int newCol = FLayout.TimedColumn(Item->StartDate);
    struct Box {
        const TCalendarItem* Item;
        QRect Rect;
        bool Gap; // a box on a higher floor has a white gap even when it has no width
    };
    std::vector<Box> before;
    for (int i = 0; i < FLayout.ItemCount(); ++i) {
        const TCalendarItem* item = FLayout.Item(i);
        if (!item->AllDay && (item->ColIndex == oldCol || item->ColIndex == newCol))
            before.push_back({item, itemRect(item), item->Floor > 0});
    }
    FLayout.RelayoutItem(Item);
    // One rectangle per day: the boxes there that were drawn elsewhere.
    QRect dirty[2];
    for (const auto& [item, old, gap] : before) {
        const QRect now = itemRect(item);
        if (now == old && gap == (item->Floor > 0) && item != Item)
            continue;
        // The moved item's old box lies in its old day, everything else in
        // the day it is in now.
        if (!old.isNull())
            dirty[item == Item || item->ColIndex == oldCol ? 0 : 1] |= paintedBounds(old);
        if (!now.isNull())
            dirty[item->ColIndex == oldCol ? 0 : 1] |= paintedBounds(now);
    }
    QRegion region;
    for (const QRect& d : dirty)
        if (!d.isNull())
            region += d;
    if (!region.isEmpty())
        viewport()->update(region);
}

void TWeekCalendar::fillColumn(QPainter& P, const QRect& R, const QColor& Color)
{
    if (Color == White || !Color.isValid()) {
        P.fillRect(R, White);
        return;
    }
    P.fillRect(R, White);
    P.fillRect(R, QBrush(Color, Qt::BDiagPattern));
}

void TWeekCalendar::paintEvent(QPaintEvent* Event)
{
    ensureLayout();
    const TWeekCalendarCache& c = FLayout.Cache();
    const int sb = FLayout.SideBarWidth;
    const int cw = c.CellWidth;
    const int ch = c.CellHeight;
    const int th = c.TotalHeaderHeight;
    const int scroll = FLayout.ScrollPos;
    const int cols = c.ColsCount;

    QPainter P(viewport());
    P.fillRect(viewport()->rect(), White);
    P.setFont(font());
    const QRect grid(sb, th, std::max(0, c.ClientWidth - sb), std::max(0, c.ClientHeight - th));

    // Day columns and their separators, then the row lines.
    int x = sb;
    for (int i = 0; i < cols; ++i) {
        fillColumn(P, QRect(x, th, cw - 1, grid.height()), FLayout.ColumnColor(i));
        P.fillRect(QRect(x + cw - 1, th, 1, grid.height()), SeparatorColor);
        x += cw;
    }
    P.save();
    P.setClipRect(grid);
    for (int r = 0; r < TWeekCalendarLayout::RowsPerDay; ++r) {
        const int y = th + r * ch - scroll + ch - 1;
        if (y < th || y >= c.ClientHeight)
            continue;
        if (r % 2 == 1) {
            P.fillRect(QRect(sb, y, grid.width(), 1), LineColor);
        } else {
            P.drawImage(QPoint(0, y), FDotLine);
        }
    }

    // The selected empty cells.
    if (!FLayout.DragInfo.Active && FSelectionVisible) {
        const QRect r = selectionRect();
        P.fillRect(r, SelectionColor);
        P.setPen(Qt::black);
        const QString text = SelectionText();
        P.drawText(QRect(r.left() + 1, r.top(), std::max(0, r.width() - 1), P.fontMetrics().height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    }
    P.restore();

    // Side bar with the hours.
    P.fillRect(QRect(0, 0, sb, c.ClientHeight), White);
    P.fillRect(QRect(sb - 1, 0, 1, c.ClientHeight), SeparatorColor);
    {
        QFont f = font();
        f.setBold(false);
        P.setFont(f);
        P.setPen(HourColor);
        const int half = P.fontMetrics().height() / 2;
        for (int h = 0; h <= 24; ++h) {
            int y = th + h * 2 * ch - scroll - half;
            // The hour whose line is the grid's top edge (08:00 once the week
            // is scrolled to row 16) would be half under the all-day band:
            // its label moves down below the band.
            if (y < th && y + half >= th)
                y = th;
            P.drawText(QPoint(25, y + P.fontMetrics().ascent()),
                       QStringLiteral("%1:00").arg(h, 2, 10, QLatin1Char('0')));
        }
        P.setFont(font());
    }

    // Timed items of the shown days.
    P.save();
    P.setClipRect(grid);
    const QRegion& dirty = Event->region();
    for (int i = 0; i < FLayout.ItemCount(); ++i) {
        TCalendarItem* item = FLayout.Item(i);
        if (item->AllDay)
            continue;
        const QRect r = itemRect(item);
        item->ScreenRec = r;
        if (r.isNull() || !r.intersects(grid))
            continue; // not in a shown day, or scrolled out of sight
        if (!dirty.intersects(paintedBounds(r)))
            continue; // nothing of it is repainted
        bool defaultDraw = true;
        if (OnDrawItem)
            OnDrawItem(item, this, r, defaultDraw);
        if (defaultDraw)
            paintItem(P, item, r);
    }
    // The later days of items that run past midnight, drawn as their items.
    for (int i = 0; i < FLayout.PieceCount(); ++i) {
        TCalendarItem* piece = FLayout.Piece(i);
        const QRect r = itemRect(piece);
        piece->ScreenRec = r;
        if (r.isNull() || !r.intersects(grid) || !dirty.intersects(paintedBounds(r)))
            continue;
        bool defaultDraw = true;
        if (OnDrawItem)
            OnDrawItem(piece->Owner, this, r, defaultDraw);
        if (defaultDraw)
            paintItem(P, piece, r);
    }
    P.restore();

    // Current-time line, only in a week that shows today.
    const QDateTime now = Now();
    if ((QRegion(viewport()->rect()) - dirty).isEmpty()) {
        FPaintedToday = now.date();
        FPaintedNowY = DateTimeToPosition(now);
    }
    const int todayCol = int(FLayout.StartDate().date().daysTo(now.date()));
    if (todayCol >= 0 && todayCol < cols) {
        const int y = DateTimeToPosition(now) + th - scroll;
        P.save();
        P.setClipRect(QRect(0, th, c.ClientWidth, grid.height()));
        P.fillRect(QRect(sb, y, grid.width(), 2), NowLineColor);
        P.drawImage(QPoint(sb - 5, y - 3), FRedDot);
        P.restore();
    }

    // Header: day captions and the all-day band.
    P.fillRect(QRect(0, 0, sb - 1, th - 1), White);
    P.fillRect(QRect(0, th - 2, c.ClientWidth, 2), HeaderLineColor);
    for (int i = 0; i < cols; ++i) {
        const QDate d = FLayout.StartDate().date().addDays(i);
        const QRect cell(QPoint(i * cw + sb, 0), QPoint((i + 1) * cw + sb - 2, th - 3));
        fillColumn(P, cell, FLayout.ColumnColor(i));
        QFont f = font();
        f.setBold(d == now.date());
        P.setFont(f);
        const QString caption = DayCaption(d, cw, P.fontMetrics());
        const int tw = P.fontMetrics().horizontalAdvance(caption);
        P.setPen(CaptionColor);
        P.drawText(QPoint(cell.left() + cw / 2 - tw / 2, 15 + P.fontMetrics().ascent()), caption);
    }
    P.setFont(font());
    for (int i = 0; i < FLayout.ItemCount(); ++i) {
        TCalendarItem* item = FLayout.Item(i);
        if (!item->AllDay || item->Frame.isNull())
            continue;
        bool defaultDraw = true;
        if (OnDrawItem)
            OnDrawItem(item, this, item->Frame, defaultDraw);
        if (defaultDraw)
            paintItem(P, item, item->Frame);
    }

    // Drop target.
    if (FLayout.DragInfo.Active) {
        QString text;
        const QRect r = DropTargetRect(&text);
        P.fillRect(r, DropColor);
        QFont f = font();
        f.setBold(true);
        P.setFont(f);
        P.setPen(DropTextColor);
        P.drawText(QRect(r.left() + 5, r.top(), std::max(0, r.width() - 5), r.height()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
        P.setFont(font());
    }
}

void TWeekCalendar::paintItem(QPainter& P, TCalendarItem* Piece, const QRect& R)
{
    // A piece of a later day has its own floor and the look of its item.
    const bool upperFloor = Piece->Floor > 0;
    const TCalendarItem* Item = Piece->Owner ? Piece->Owner : Piece;
    const int L = R.left(), T = R.top(), Rt = R.right() + 1, B = R.bottom() + 1;
    auto fill = [&](int l, int t, int r, int b, const QColor& color) {
        if (r > l && b > t)
            P.fillRect(QRect(l, t, r - l, b - t), color);
    };
    if (upperFloor) {
        fill(L, T, L + 2, B, White);
        fill(L, T - 2, Rt, T, White);
    }
    fill(L + 2, T, L + 4, B - 2, Item->Color);
    fill(L + 4, T, Rt, B - 2, BlendColors(Item->Color, White, 50));
    // A box of a crowded day may have no room for a letter: its fonts are
    // not even set up.
    if (Rt - 1 >= L + 8) {
        P.setPen(Item->AllDay ? White : (Item->States & csHot) ? QColor(Qt::black) : ItemTextColor);
        QFont f = font();
        f.setBold(true);
        f.setStrikeOut(Item->StrikeOut);
        P.setFont(f);
        // The later day of an overnight item starts at midnight, usually
        // scrolled away: its title goes to the top of what is shown.
        int TT = T;
        if (Piece->Owner && !Item->AllDay)
            TT = std::clamp(FLayout.Cache().TotalHeaderHeight, T, std::max(T, B - 19));
        drawWrapped(P, QRect(QPoint(L + 8, TT + 1), QPoint(Rt - 1, TT + 16)), Item->Title);
        P.setFont(font());
        drawWrapped(P, QRect(QPoint(L + 8, TT + 17), QPoint(Rt - 1, B - 3)), Item->Body);
    }
    if ((Item->States & csHot) && Item->CanMove()) {
        const int m = (Rt - L - 4) / 2 - 5;
        P.fillRect(QRect(L + 4 + m, B - 7, 10, 1), GripColor);
        P.fillRect(QRect(L + 4 + m, B - 9, 10, 1), GripColor);
    }
    if (Item->DecorationColor.isValid())
        for (int i = 0; i <= 9; ++i)
            P.fillRect(QRect(Rt - 10 + i, T + i, 10 - i, 1), Item->DecorationColor);
}

QString TWeekCalendar::SelectionText() const
{
    ensureLayout();
    const QRect s = FLayout.SelectedRect();
    return hhmm(PositionToDateTime(s.left(), s.top())) + QStringLiteral(" - ")
           + hhmm(PositionToDateTime(s.left(), s.bottom() + 1));
}

QRect TWeekCalendar::DropTargetRect(QString* Text) const
{
    ensureLayout();
    const TWeekCalendarCache& c = FLayout.Cache();
    const TCalendarDragInfo& d = FLayout.DragInfo;
    const int left = d.X * c.CellWidth + FLayout.SideBarWidth;
    const QRect r(left, c.TotalHeaderHeight + d.Y * c.CellHeight - FLayout.ScrollPos, c.CellWidth, 2 * c.CellHeight);
    // In the grid only while the grid's top lies strictly above the target's
    // top and bottom; a target that starts on the grid's top edge, or above
    // it, is shown in the header.
    const int gridTop = c.TotalHeaderHeight;
    if (gridTop < r.top() && gridTop < r.top() + r.height()) {
        if (Text)
            *Text = hhmm(PositionToDateTime(d.X, d.Y)) + QStringLiteral(" - ") + hhmm(PositionToDateTime(d.X, d.Y + 2));
        return r;
    }
    if (Text)
        *Text = PositionToDateTime(d.X, std::max(d.Y, 0)).toString(QStringLiteral("dd.MM")); // the column's day
    return QRect(left, FLayout.HeaderHeight - c.CellHeight, c.CellWidth, c.CellHeight);
}

QString TWeekCalendar::DayCaption(const QDate& Day, int CellWidth, const QFontMetrics& Metrics)
{
    QString name = QLocale().dayName(Day.dayOfWeek(), QLocale::LongFormat);
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    const QString date = Day.toString(QStringLiteral("dd.MM"));
    const QString caption = name + QLatin1Char(' ') + date;
    if (CellWidth < Metrics.horizontalAdvance(caption) + 10)
        return name.left(2) + QLatin1Char(' ') + date;
    return caption;
}

// ---- mouse ---------------------------------------------------------------------

void TWeekCalendar::mousePressEvent(QMouseEvent* Event)
{
    ensureLayout();
    QAbstractScrollArea::mousePressEvent(Event);
    const QPoint pos = Event->position().toPoint();
    // A press need not follow a move here: after a window over the calendar
    // closes (the record form of a double-clicked item) the platform reports
    // no move, and the hot item would still be the one the double click
    // cleared.
    if (FCalendarState == wcsNormal)
        SetHotItem(ItemAtPos(pos));
    if (FHotItem) {
        FCalendarState = wcsSelecting;
        FMouseOldPos = pos;
        FOldTitle = FHotItem->Title;
        FOldStartDate = FHotItem->StartDate;
        FOldEndDate = FHotItem->EndDate;
        SetSelectedItem(FHotItem);
        // The grey cells belong to empty time, not to the item pressed.
        HideSelection();
        return;
    }
    if (Event->button() != Qt::LeftButton)
        return;
    const TWeekCalendarCache& c = FLayout.Cache();
    SetSelectedItem(nullptr);
    // Only a press on the hour grid selects cells.
    if (pos.x() < FLayout.SideBarWidth || pos.y() < c.TotalHeaderHeight || columnAt(pos.x()) >= c.ColsCount)
        return;
    FCalendarState = wcsSelecting;
    FSelectionVisible = true;
    FLayout.SelectCell(columnAt(pos.x()), rowAt(pos.y()));
    VisualChange();
}

void TWeekCalendar::mouseMoveEvent(QMouseEvent* Event)
{
    ensureLayout();
    QAbstractScrollArea::mouseMoveEvent(Event);
    const QPoint pos = Event->position().toPoint();
    if (FCalendarState == wcsNormal) {
        SetHotItem(ItemAtPos(pos));
        return;
    }
    if (FCalendarState != wcsSelecting && FCalendarState != wcsItemMoving)
        return;
    if (!FHotItem) {
        // The layout does not depend on the selection: only the cells it
        // left and the cells it took are repainted, with their label.
        const QRect before = selectionRect();
        if (FLayout.ExtendSelection(rowAt(pos.y()))) {
            const int label = fontMetrics().height();
            QRegion region;
            for (const QRect& r : {before, selectionRect()})
                region += r.united(QRect(r.left(), r.top(), r.width(), label));
            viewport()->update(nowMoved() ? QRegion(viewport()->rect()) : region);
        }
        return;
    }
    if (!FHotItem->CanMove())
        return;
    const TWeekCalendarCache& c = FLayout.Cache();
    const qint64 minutes = qint64(double(pos.y() - FMouseOldPos.y()) / c.CellHeight * 30);
    QDateTime start = AddMinutes(FOldStartDate, minutes);
    QDateTime end = AddMinutes(FOldEndDate, minutes);
    if (const int m = start.time().minute() % 30; m != 0) {
        start = AddMinutes(start, -m);
        end = AddMinutes(end, -m);
    }
    // Day shift: the days between the pressed column and the column under
    // the mouse, kept within the shown days. The pressed column may be a
    // later day of an item that runs past midnight.
    const int pressCol = std::clamp(columnAt(FMouseOldPos.x()), 0, c.ColsCount - 1);
    const int mouseCol = std::clamp(columnAt(pos.x()), 0, c.ColsCount - 1);
    if (mouseCol != pressCol) {
        start = AddMinutes(start, qint64(mouseCol - pressCol) * 1440);
        end = AddMinutes(end, qint64(mouseCol - pressCol) * 1440);
    }
    // The new start stays within the grid's days (an item begun before the
    // first day may stay where it began). Start and end always move
    // together: a move never changes an item's length.
    const QDateTime first = std::min(FLayout.StartDate(), FOldStartDate);
    const QDateTime lastRow = FLayout.PositionToDateTime(c.ColsCount - 1, TWeekCalendarLayout::RowsPerDay - 1);
    qint64 fix = 0;
    if (start < first)
        fix = (NaiveSeconds(first) - NaiveSeconds(start)) / 60;
    else if (start > lastRow)
        fix = (NaiveSeconds(lastRow) - NaiveSeconds(start)) / 60;
    if (fix) {
        start = AddMinutes(start, fix);
        end = AddMinutes(end, fix);
    }
    const bool moved = start != FHotItem->StartDate || end != FHotItem->EndDate;
    FHotItem->StartDate = start;
    FHotItem->EndDate = end;
    // Once it moves, the item follows the mouse, back to where it started too.
    if (start != FOldStartDate || FCalendarState == wcsItemMoving) {
        FCalendarState = wcsItemMoving;
        const QString title = hhmm(start) + QLatin1Char('-') + hhmm(end);
        if (!moved && title == FHotItem->Title)
            return; // still in the same half hour of the same day
        FHotItem->Title = title;
        itemMoved(FHotItem);
    }
}

void TWeekCalendar::mouseReleaseEvent(QMouseEvent* Event)
{
    QAbstractScrollArea::mouseReleaseEvent(Event);
    const bool moved = FCalendarState == wcsItemMoving && FHotItem;
    FCalendarState = wcsNormal;
    if (moved) {
        TCalendarItem* item = FHotItem;
        item->Title = FOldTitle;
        if (OnItemChange)
            OnItemChange(item);
        VisualChange();
        return;
    }
    if (Event->button() == Qt::RightButton && PopupMenu)
        PopupMenu->popup(viewport()->mapToGlobal(Event->position().toPoint()));
}

void TWeekCalendar::mouseDoubleClickEvent(QMouseEvent* Event)
{
    QAbstractScrollArea::mouseDoubleClickEvent(Event);
    if (!FSelectedItem)
        return;
    FCalendarState = wcsNormal;
    SetHotItem(nullptr);
    if (OnDblClickItem)
        OnDblClickItem(FSelectedItem);
}

void TWeekCalendar::leaveEvent(QEvent* Event)
{
    QAbstractScrollArea::leaveEvent(Event);
    if (FLayout.DragInfo.Active) {
        FLayout.DragInfo.Active = false;
        VisualChange();
    }
}

// ---- drag and drop ---------------------------------------------------------------

bool TWeekCalendar::dragOver(QDropEvent* Event)
{
    ensureLayout();
    const QPoint pos = Event->position().toPoint();
    const bool accept = OnDragOverAction ? OnDragOverAction(Event->source(), Event->mimeData(), pos) : false;
    const int col = columnAt(pos.x());
    // Over the header the target is the column's day, not a scrolled-away row.
    const int row = pos.y() < FLayout.Cache().TotalHeaderHeight ? -1 : rowAt(pos.y());
    TCalendarDragInfo& d = FLayout.DragInfo;
    if (col != d.X || row != d.Y || accept != d.Active) {
        d.X = col;
        d.Y = row;
        d.Active = accept;
        VisualChange();
    }
    if (accept)
        Event->acceptProposedAction();
    else
        Event->ignore();
    return accept;
}

void TWeekCalendar::dragEnterEvent(QDragEnterEvent* Event)
{
    dragOver(Event);
}

void TWeekCalendar::dragMoveEvent(QDragMoveEvent* Event)
{
    dragOver(Event);
}

void TWeekCalendar::dragLeaveEvent(QDragLeaveEvent*)
{
    DoEndDrag();
}

void TWeekCalendar::dropEvent(QDropEvent* Event)
{
    if (!dragOver(Event)) {
        DoEndDrag();
        return;
    }
    if (OnDragDrop)
        OnDragDrop(Event->source(), Event->position().toPoint());
    else
        DoEndDrag();
}
