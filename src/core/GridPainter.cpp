/*
 * Draws the grid with QPainter instead of the style. TGridDelegate paints each cell from the
 * model's row and its column definition. TGridHeader paints flat header sections with a hover
 * highlight and its own sort triangle. TGridSpinner animates a ring of spokes on a basic timer.
 * The delegate takes the row through TGridModel::RowAt, and the shown text, image index and group
 * count through the model's roles, so the model decides what a cell says and the delegate only how
 * it looks. Until SetColumns is called, cells have no column definition and use the view's font.
 */
#include "core/GridPainter.h"

#include "api/ApiRoutines.h"
#include "core/GridModel.h"
#include "gui/CrmImageList.h"
#include "gui/CrmTheme.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTimerEvent>

#include <cmath>

namespace {

// Fixed colours of the cell and row painting; selection, dark text and header colours are the Crm*
// ones.
const QColor zebraColor(0xF9, 0xF9, 0xF9);
const QColor captionColor(0xF8, 0xF8, 0xF8);
const QColor sumLineColor(0x00, 0x72, 0xCC);
const QColor cellLineColor(0xE4, 0xE7, 0xE9);
const QColor barFill(0xF6, 0xE0, 0x7B);
const QColor barFrame(0xE2, 0xC2, 0x5F);
const QColor captionText(0x19, 0x47, 0x8A);
const QColor staticText(0xA3, 0xA3, 0xA3);

// Applies a row style's four flags to a copy of the font, keeping its family and size.
QFont rowFont(QFont font, const TGridFontStyle& s)
{
    font.setBold(s.Bold);
    font.setItalic(s.Italic);
    font.setUnderline(s.Underline);
    font.setStrikeOut(s.StrikeOut);
    return font;
}

} // namespace

QRect GridPercentageBar(const QRect& content, double value)
{
    // NaN and infinities count as 0, then the value is clamped. For a content rect at x 10, y 0,
    // 200 by 25 and value 50, the bar runs from (11, 3) to (110, 21), 100 pixels wide; value 0
    // gives right == left and so an empty rect.
    if (!std::isfinite(value))
        value = 0;
    value = std::clamp(value, 0.0, 100.0);
    const int left = content.left() + 1;
    // The right edge stops inside the content: at 100 in a 200-wide cell the bar ends at x 208
    // instead of 210.
    const int right = std::min(left + int(std::nearbyint(double(content.width()) / 100.0 * value)),
                               content.right() + 1 - 1);
    const int top = content.top() + 3;
    const int bottom = content.bottom() + 1 - 3;
    if (right <= left || bottom <= top)
        return QRect();
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

TGridDelegate::TGridDelegate(TGridModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , FModel(model)
{
}

void TGridDelegate::SetColumns(const QList<TGridColumn>& columns)
{
    // FFonts is rebuilt in step with FColumns, so FFonts[c] exists whenever columnAt(c) is
    // non-null. Each font starts from CrmFont, not the view's font.
    FColumns = columns;
    FFonts.clear();
    for (const TGridColumn& c : columns) {
        QFont f = CrmFont();
        f.setBold(c.FontStyle.Bold);
        f.setItalic(c.FontStyle.Italic);
        f.setUnderline(c.FontStyle.Underline);
        f.setStrikeOut(c.FontStyle.StrikeOut);
        FFonts << f;
    }
}

QSize TGridDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TGridRow* row = FModel->RowAt(index);
    // Rows without a set height are 25 pixels tall; the width stays the base delegate's.
    const int h = row && row->Height > 0 ? row->Height : 25;
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), h);
}

void TGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const TGridRow* row = FModel->RowAt(index);
    const TGridRowStore* store = FModel->Store();
    if (!row || !store)
        return;
    const QRect r = option.rect;
    const int column = index.column();
    const int c = column - 1;
    // Only ordinary rows within their cell list count as data cells. Captions, the sum row and
    // column 0 take the text kind and no column definition.
    const bool dataCell = !row->IsCaption && !row->IsSummary && c >= 0 && size_t(c) < row->Cells.size();
    const TGridColumnType kind = dataCell && c < store->Kinds.size() ? store->Kinds[c] : ctText;
    const TGridCell* cell = dataCell ? &row->Cells[size_t(c)] : nullptr;
    const TGridColumn* def = dataCell ? columnAt(c) : nullptr;
    const bool selected = option.state & QStyle::State_Selected;

    p->save();
    // Background.
    if (row->IsSummary) {
        // The sum row keeps its look when selected: its line, no fill.
        DrawHorzLine(*p, r.left(), r.top(), r.right() + 1, sumLineColor);
    } else {
        // Fill order is the column's background, then zebra on odd sibling positions of an
        // ungrouped grid with no column background, then the caption fill over both. Selection
        // paints over all of them, and the bottom cell line is drawn in each case.
        QColor fill = def ? def->BackgroundColor : QColor();
        if (!store->Grouped && !fill.isValid() && index.row() % 2 == 1)
            fill = zebraColor;
        if (row->IsCaption)
            fill = captionColor;
        if (selected)
            p->fillRect(r, CrmColorSelectedRow);
        else if (fill.isValid())
            p->fillRect(r, fill);
        DrawHorzLine(*p, r.left(), r.bottom(), r.right() + 1, cellLineColor);
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    // A cell colour with alpha 0 means none, as does a row FontColor with alpha 0 below.
    const QColor cellColor = cell && qAlpha(cell->Color) ? QColor::fromRgba(cell->Color) : QColor();
    // Text is kept 4 pixels from either cell edge.
    QRect content = r.adjusted(4, 0, -4, 0);

    // Text colour and font, decided first: a badge is as wide as the text in
    // the font it is drawn with (a row style may make it bold or larger).
    QColor color = CrmColorTextDark;
    // Later steps win: first the column colour, then the row style's colour, font and size, then
    // the caption look (bold, blue), white text on a frame badge, or the cell colour itself in a
    // blend cell.
    QFont font = option.font;
    if (def) {
        if (def->Color.isValid())
            color = def->Color;
        // The column's prebuilt font replaces the view's font for every data cell in a defined
        // column.
        font = FFonts[c];
    }
    if (qAlpha(row->FontColor))
        color = QColor::fromRgba(row->FontColor);
    if (!row->FontStyle.IsEmpty())
        font = rowFont(font, row->FontStyle);
    if (row->FontSize > 0)
        font.setPointSize(row->FontSize);
    if (row->IsCaption) {
        font.setBold(true);
        color = captionText;
    } else if (dataCell && kind == ctFrameColorValue && cellColor.isValid()) {
        color = Qt::white;
    } else if (dataCell && kind == ctBlendColorValue && cellColor.isValid()) {
        color = cellColor;
    }

    if (dataCell && kind == ctPercentage) {
        // The bar spans the whole cell rect and reads the stored cell text, not the display text
        // with its " %" suffix; 0 is the default when the text gives no number.
        const QRect bar = GridPercentageBar(r, DbTextToFloatDef(row->CellText(c).toString(), 0));
        if (!bar.isEmpty()) {
            p->setPen(barFrame);
            p->setBrush(barFill);
            // Two rectangles are drawn: the frame-coloured outline, then a white-outlined inner
            // one, leaving a white inner border around the fill.
            p->drawRect(bar.adjusted(0, 0, -1, -1));
            p->setPen(Qt::white);
            p->setBrush(barFill);
            p->drawRect(bar.adjusted(1, 1, -2, -2));
        }
    } else if (dataCell && kind == ctFrameColorValue && cell->Length > 0 && cellColor.isValid()) {
        // The badge hugs the text. For text 40 pixels wide it runs from x + 5 to x + 52, which is
        // 48 pixels (text width plus 8), and the text then starts 4 pixels inside it.
        const int tw = GetTextWidth(font, row->CellText(c).toString());
        const QRect badge(QPoint(r.left() + 5, r.top() + 3), QPoint(r.left() + tw + 13 - 1, r.bottom() + 1 - 3 - 1));
        p->fillRect(badge, cellColor);
        const QColor corner = BlendColors(cellColor, Qt::white, 50);
        // The four corner pixels take a lighter blend of the badge colour, softening its corners.
        for (const QPoint& pt : {badge.topLeft(), badge.topRight(), badge.bottomLeft(), badge.bottomRight()})
            SetCanvasPixel(*p, pt.x(), pt.y(), corner);
        content = QRect(badge.left() + 4, r.top(), badge.width(), r.height());
    } else if (dataCell && kind == ctBlendColorValue && cell->Length > 0 && cellColor.isValid()) {
        // The tint stops above the bottom pixel row, keeping the cell line drawn earlier visible.
        // Empty cells (Length 0) get no badge or tint.
        p->fillRect(r.adjusted(0, 0, 0, -1), BlendColors(cellColor, Qt::white, 20));
    }

    if (dataCell && kind == ctCheck) {
        const int size = 13;
        // A 13-pixel box is centred in the cell; a value of "1" (any case) draws the tick,
        // anything else leaves it empty. Check columns draw no text.
        const QRect box(r.left() + (r.width() - size) / 2, r.top() + (r.height() - size) / 2, size, size);
        p->setPen(QColor(0x88, 0x88, 0x88));
        p->setBrush(Qt::white);
        p->drawRect(box.adjusted(0, 0, -1, -1));
        if (row->CellText(c).compare(QLatin1String("1"), Qt::CaseInsensitive) == 0) {
            QPen pen(CrmColorTextDark, 2);
            p->setPen(pen);
            p->drawPolyline(QPolygon({QPoint(box.left() + 3, box.top() + 6), QPoint(box.left() + 5, box.top() + 9),
                                      QPoint(box.left() + 10, box.top() + 3)}));
        }
    } else {
        const int image = index.data(TGridModel::ImageIndexRole).toInt();
        // The image, centred vertically, pushes the text right by its width plus 3 pixels.
        if (image >= 0 && FImages) {
            FImages->Draw(*p, content.left(), r.top() + (r.height() - FImages->Height()) / 2, image);
            content.setLeft(content.left() + FImages->Width() + 3);
        }
        p->setFont(font);
        p->setPen(color);
        const Qt::Alignment align = (def ? def->Align : Qt::AlignLeft) | Qt::AlignVCenter;
        // Text that does not fit is cut with an ellipsis instead of being clipped.
        const QString shown = GridFittedText(font, text, content.width());
        p->drawText(content, int(align | Qt::TextSingleLine), shown);
        const QString extra = index.data(TGridModel::StaticTextRole).toString();
        // The grey group count follows the text only when the text was shown whole. It starts 4
        // pixels past the text's width, measured in the text's own font, and is itself fitted to
        // the space left.
        if (!extra.isEmpty() && shown == text) {
            QFont italic = option.font;
            italic.setItalic(true);
            const int w = QFontMetrics(font).horizontalAdvance(text) + 4;
            p->setFont(italic);
            p->setPen(staticText);
            p->drawText(content.adjusted(w, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                        GridFittedText(italic, extra, content.width() - w));
        }
    }

    // Thumbnails are centred across the cell, 2 pixels below its top and over the text; the row's
    // height was raised for them when the rows were built.
    if (dataCell && !row->Thumbs.empty() && size_t(c) < row->Thumbs.size() && !row->Thumbs[size_t(c)].isNull()) {
        const QImage& t = row->Thumbs[size_t(c)];
        p->drawImage(QPoint(r.left() + (r.width() - t.width()) / 2, r.top() + 2), t);
    }
    p->restore();
}

QString GridFittedText(const QFont& font, const QString& text, int width)
{
    // A negative width, as in a cell narrower than its padding, is treated as 0.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, std::max(0, width));
}

TGridHeader::TGridHeader(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent)
{
    // Mouse tracking delivers moves without a pressed button, which the hover highlight needs.
    setMouseTracking(true);
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
}

void TGridHeader::paintSection(QPainter* p, const QRect& rect, int logicalIndex) const
{
    p->save();
    // The section under the mouse (FHot) is drawn a shade darker. Each section gets top and bottom
    // lines and a short separator 3 pixels from its right edge.
    p->fillRect(rect, logicalIndex == FHot ? QColor(0xE0, 0xE0, 0xE0) : CrmColorGridHeader);
    const QColor line(0xD6, 0xD6, 0xD6);
    DrawHorzLine(*p, rect.left(), rect.top(), rect.right() + 1, line);
    DrawHorzLine(*p, rect.left(), rect.bottom(), rect.right() + 1, line);
    DrawVertLine(*p, rect.left() + rect.width() - 3, rect.top() + 6, rect.top() + rect.height() - 8,
                 CrmColorGridHeaderLine);
    const QString caption = model() ? model()->headerData(logicalIndex, Qt::Horizontal).toString() : QString();
    p->setPen(QColor(0x66, 0x66, 0x66));
    QRect textRect = rect.adjusted(5, 0, -8, 0);
    if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex) {
        // The triangle sits 14 pixels from the right edge, pointing up for ascending and down for
        // descending; the caption's room ends 4 pixels before it.
        const int x = rect.right() - 14, y = rect.center().y();
        QPolygon tri = sortIndicatorOrder() == Qt::AscendingOrder
                           ? QPolygon({QPoint(x, y + 2), QPoint(x + 6, y + 2), QPoint(x + 3, y - 2)})
                           : QPolygon({QPoint(x, y - 2), QPoint(x + 6, y - 2), QPoint(x + 3, y + 2)});
        p->setBrush(QColor(0x66, 0x66, 0x66));
        p->drawPolygon(tri);
        textRect.setRight(x - 4);
    }
    p->drawText(textRect, int(Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine),
                GridFittedText(p->font(), caption, textRect.width()));
    p->restore();
}

void TGridHeader::mouseMoveEvent(QMouseEvent* event)
{
    const int hot = logicalIndexAt(event->position().toPoint());
    // Repaints only when the pointer moves into another section, with -1 meaning none.
    if (hot != FHot) {
        FHot = hot;
        viewport()->update();
    }
    QHeaderView::mouseMoveEvent(event);
}

void TGridHeader::leaveEvent(QEvent* event)
{
    // Leaving the header clears the highlight.
    FHot = -1;
    viewport()->update();
    QHeaderView::leaveEvent(event);
}

// ---- progress animation ----------------------------------------------------

TGridSpinner::TGridSpinner(QWidget* parent)
    : QWidget(parent)
{
    // Clicks pass through the spinner to the widgets beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TGridSpinner::SetRunning(bool on)
{
    // Starting a spinner that is already running keeps its timer and frame. At 80 ms per frame, a
    // full turn of 12 frames takes 960 ms.
    if (on && !FTimer.isActive())
        FTimer.start(80, this);
    else if (!on)
        FTimer.stop();
    update();
}

void TGridSpinner::timerEvent(QTimerEvent* event)
{
    // Timers other than the spinner's go to QWidget.
    if (event->timerId() != FTimer.timerId())
        return QWidget::timerEvent(event);
    FFrame = (FFrame + 1) % 12;
    update();
}

void TGridSpinner::paintEvent(QPaintEvent*)
{
    // A stopped spinner draws nothing, so it can stay in place.
    if (!FTimer.isActive())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height());
    // For a 40-pixel square, the spokes run from radius 9 to 18 with a pen of max(2, 40 / 12),
    // about 3.3 pixels.
    const qreal outer = side / 2.0 - 2, inner = outer / 2.0;
    p.translate(width() / 2.0, height() / 2.0);
    QPen pen;
    pen.setWidthF(std::max(2.0, side / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    for (int i = 0; i < 12; ++i) {
        // The spoke of this frame is darkest; those behind it fade out.
        const int age = (FFrame - i + 12) % 12;
        // Each step behind the current frame costs 18 of alpha: at frame 3, spoke 3 is 255, spoke
        // 2 is 237, and spoke 4, eleven steps behind, is 57.
        pen.setColor(QColor(0x66, 0x66, 0x66, 255 - age * 18));
        p.setPen(pen);
        p.save();
        // Spokes are 30 degrees apart, starting straight up.
        p.rotate(i * 30.0);
        p.drawLine(QPointF(0, -inner), QPointF(0, -outer));
        p.restore();
    }
}
