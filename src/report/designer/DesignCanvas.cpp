/*
 * Edits one page of a report template held in DesignModel as a graphics scene. A PageItem draws
 * the paper, a BandItem per band (and one for the page itself when it holds objects) draws the
 * title strip, grid and outline, and each object is an ObjectItem child of its band at
 * band-relative coordinates. m_bands and m_objects map template nodes to their items; rebuild
 * keeps them in step with the model, reusing items by node, and layoutBands stacks the bands down
 * the page. A mouse gesture runs in a mode chosen on press: moves only preview on the items, and
 * release commits through the model's place, setBandHeight or insertObject, whose changed signal
 * refreshes the items.
 */
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerUi.h"

#include "api/CrmApi.h"
#include "report/Kinds.h"
#include "report/ObjectPrimitives.h"
#include "report/Renderer.h"
#include "report/TemplateReader.h"
#include "report/kinds/Band.h"
#include "report/kinds/Page.h"
#include "report/kinds/Report.h"
#include "gui/CrmTheme.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionGraphicsItem>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace borvik::report {

namespace {

// Divided by the zoom when painted, so handles keep this size on screen at any zoom.
constexpr double kHandlePx = 7; // selection handles, screen pixels
// Measured in view pixels above and below a band's bottom line, in bandEdgeAt.
constexpr int kEdgePx = 3;      // how near the band edge the mouse resizes it
// The rulers' thickness, and so the viewport margins reserved for them on the left and at the top.
constexpr int kRulerPx = 22;
// Copied objects travel under this format as template XML; the same XML also goes in as plain
// text.
constexpr char kObjectsMimeType[] = "application/x-borvik-report-objects";

// A tag with no known kind counts as no line.
bool isLine(QStringView tag)
{
    const ObjectKind* k = objectKind(tag);
    return k && k->line;
}
bool isLine(const TemplateNode* n) { return isLine(n->tag); }

// A press that travels less than this is a click. The platform's drag
// distance is for starting drag and drop; here it would swallow the short
// moves that put an object a grid step further.
int clickSlop() { return std::min(QApplication::startDragDistance(), 3); }

// One line of a new memo's text in the memo's default font, with the gaps
// above and below it.
double memoLineHeight()
{
    // Worked out once, on first use: a throwaway memo node gets the memo tool's default attributes
    // and is read like a real object. The result is its font's line height plus the vertical gap
    // above and below. Without a registered tool a bare memo node is read, and the warnings are
    // dropped.
    static const double height = [] {
        const DesignerTool* tool = designerTool(u"TfrxMemoView");
        TemplateNode node(tool ? tool->tag : QStringLiteral("TfrxMemoView"));
        if (tool)
            for (const auto& [name, value] : tool->attributes)
                node.setAttr(name, value);
        TemplateObject o;
        QStringList warnings;
        readObject(node, o, warnings);
        return QFontMetricsF(makeFont(o.fontFamily, o.fontPixels, o.fontStyle)).height() + 2 * o.gapY;
    }();
    return height;
}

// Dialog pages are checked first, then unknown tags, then data bands before other bands with data,
// since a data band may also count as one with data.
QColor stripColor(const TemplateNode* band)
{
    if (isDialogPageTag(band->tag))
        return QColor(0xD4, 0xDC, 0xE8);
    const BandKind* info = bandKind(band->tag);
    if (!info)
        return QColor(0xE0, 0xE0, 0xE0);
    if (info->dataBand())
        return QColor(0xD9, 0xE6, 0xF5);
    if (info->withData())
        return QColor(0xF3, 0xEA, 0xD2);
    return QColor(0xE4, 0xE4, 0xE4);
}

} // namespace

// ---- rulers -------------------------------------------------------------------

class DesignRuler : public QWidget {
public:
    // A child widget of the canvas, not of the viewport; updateRulers places it in the margin and
    // repaints it.
    DesignRuler(DesignCanvas* canvas, Qt::Orientation o) : QWidget(canvas), m_canvas(canvas), m_o(o) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xF4, 0xF4, 0xF4));
        p.setPen(QColor(0xB0, 0xB0, 0xB0));
        const bool h = m_o == Qt::Horizontal;
        if (h)
            p.drawLine(0, height() - 1, width(), height() - 1);
        else
            p.drawLine(width() - 1, 0, width() - 1, height());
        // Zero at the paper's edge.
        const QPoint origin = m_canvas->mapFromScene(QPointF(0, 0));
        // The screen position of the scene's origin, which is the paper's top left corner, so the
        // ruler's zero follows scrolling.
        const double zero = h ? origin.x() : origin.y();
        const bool mm = m_canvas->rulerMillimetres();
        // Screen pixels per ruler unit: a millimetre or a pixel, times the zoom.
        const double unit = (mm ? kPixelsPerMm : 1.0) * m_canvas->zoom();
        // A tick at least every 4 screen pixels; a label every 10 ticks or so.
        double tick = 1;
        // The first step reaching 4 screen pixels wins. Example, a pixel ruler at zoom 1: 1 and 2
        // are too small, 5 gives 5 px, so the ticks fall every 5 and the labels every 50; at zoom
        // 0.5 it is ticks every 10 and labels every 100.
        for (const double t : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0})
            if (t * unit >= 4) {
                tick = t;
                break;
            }
        const double label = tick * 10;
        const int length = h ? width() : height();
        QFont f = font();
        f.setPixelSize(9);
        p.setFont(f);
        p.setPen(QColor(0x60, 0x60, 0x60));
        // Tick indices from just left of the widget's start to just past its end, so partial ticks
        // at both edges are drawn.
        const long first = long(std::floor(-zero / unit / tick));
        const long last = long(std::ceil((length - zero) / unit / tick));
        // The 5000 cap bounds the loop however far the page is scrolled or zoomed out.
        for (long i = first; i <= last && i - first < 5000; ++i) {
            const double v = i * tick;
            const int at = int(std::lround(zero + v * unit));
            // Long ticks on multiples of the label step, middle ones on the half steps, short ones
            // elsewhere; the 1e-6 absorbs floating error in fmod.
            const bool big = std::fmod(std::fabs(v), label) < 1e-6;
            const bool mid = std::fmod(std::fabs(v), label / 2) < 1e-6;
            const int len = big ? 10 : mid ? 6 : 3;
            if (h)
                p.drawLine(at, height() - len, at, height() - 1);
            else
                p.drawLine(width() - len, at, width() - 1, at);
            if (big) {
                // A millimetre ruler labels every tenth tick with v / 10; a pixel ruler shows the
                // pixel value itself.
                const QString text = QString::number(mm ? v / 10 : v); // centimetres
                if (h)
                    p.drawText(at + 2, 9, text);
                else {
                    // Vertical labels are drawn rotated a quarter turn about their own point, and
                    // the painter state is restored for the next tick.
                    p.save();
                    p.translate(9, at + 2);
                    p.rotate(90);
                    p.drawText(0, 0, text);
                    p.restore();
                }
            }
        }
    }

private:
    DesignCanvas* m_canvas;
    Qt::Orientation m_o;
};

// ---- items ----------------------------------------------------------------------

class PageItem : public QGraphicsItem {
public:
    // Z value -1 keeps the paper under every band item, which stays at the default 0 or above.
    explicit PageItem(DesignCanvas*) { setZValue(-1); }
    // prepareGeometryChange must come before the fields change, as boundingRect depends on them.
    void setGeometry(const QSizeF& paper, const QRectF& printable, double height)
    {
        prepareGeometryChange();
        m_paper = paper;
        m_printable = printable;
        m_height = height;
    }
    // The paper's width, but the laid-out height, which grows past the sheet when the bands need
    // more room.
    QRectF paper() const { return QRectF(QPointF(0, 0), QSizeF(m_paper.width(), m_height)); }
    QRectF printable() const { return m_printable; }
    // The extra 4 px take in the shadow drawn 3 px down and right.
    QRectF boundingRect() const override { return paper().adjusted(0, 0, 4, 4); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        const QRectF r = paper();
        p->fillRect(r.translated(3, 3), QColor(0x90, 0x90, 0x90));
        p->fillRect(r, Qt::white);
        QPen pen(QColor(0xB8, 0xC4, 0xD0), 0, Qt::DashLine);
        p->setPen(pen);
        // A dashed hairline round the whole page, redrawn at every step of
        // a drag: antialiased it costs as much as all the page's bands.
        p->setRenderHint(QPainter::Antialiasing, false);
        // The margin frame: printable left, top and width, with its height taken from the grown
        // page height less the top margin and the sheet's bottom margin (paper height minus
        // printable bottom), so the frame stretches with the page.
        p->drawRect(QRectF(m_printable.left(), m_printable.top(), m_printable.width(), m_height - m_printable.top()
                                                                                     - (m_paper.height() - m_printable.bottom())));
    }

private:
    QSizeF m_paper;
    QRectF m_printable;
    double m_height = 0;
};

// Its origin is the band's top left; the title strip lies above it, at negative y. Objects are its
// children, placed in band coordinates.
class BandItem : public QGraphicsItem {
public:
    BandItem(DesignCanvas* canvas, TemplateNode* node) : m_canvas(canvas), m_node(node)
    {
        // Fills exposedRect in paint, so only the repainted part is drawn.
        setFlag(QGraphicsItem::ItemUsesExtendedStyleOption); // the exposed part
        refresh();
    }
    TemplateNode* node() const { return m_node; }
    double width() const { return m_width; }
    double height() const { return m_height; }
    // Band area in scene coordinates.
    QRectF area() const { return QRectF(scenePos(), QSizeF(m_width, m_height)); }

    // Width is the printable width of the page holding the band, and height comes from the model,
    // never below 0. The title joins the translated kind caption and name, then a dialog page's
    // caption, the data set and a group header's condition when present.
    void refresh()
    {
        prepareGeometryChange();
        m_width = DesignModel::printableWidth(m_canvas->m_model->pageOf(m_node));
        m_height = std::max(0.0, DesignModel::bandHeight(m_node));
        QString title = TranslateText(kindCaption(*m_node)) + QStringLiteral(": ") + common::Name.text(*m_node);
        if (isDialogPageTag(m_node->tag) && !dialog::Caption.text(*m_node).isEmpty())
            title += QStringLiteral(" – ") + dialog::Caption.text(*m_node);
        const QString ds = DesignModel::dataSetOf(m_node);
        if (!ds.isEmpty())
            title += QStringLiteral(" – ") + ds;
        if (const BandKind* k = bandKind(m_node->tag);
            k && k->role == BandRole::GroupHeader && !band::Condition.text(*m_node).isEmpty())
            title += QStringLiteral(" – ") + band::Condition.text(*m_node);
        m_title = title;
        update();
    }
    // A height that is only shown while the band's edge is dragged; the model keeps its value
    // until release, and refresh brings the model's back.
    void setPreviewHeight(double h)
    {
        prepareGeometryChange();
        m_height = h;
    }

    QRectF boundingRect() const override
    {
        // The strip above plus the band, widened a pixel (two below) for the hairlines drawn on
        // its edges.
        return QRectF(0, -DesignCanvas::kStrip, m_width, DesignCanvas::kStrip + m_height).adjusted(-1, -1, 1, 2);
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        // An object dragged over the band repaints a small part of it at
        // every step: only what lies in that part is drawn, and the band's
        // hairlines and grid dots without antialiasing, which cost more than
        // all the rest.
        const QRectF exposed = option->exposedRect;
        const bool selected = m_canvas->isSelected(m_node);
        const QRectF strip(0, -DesignCanvas::kStrip, m_width, DesignCanvas::kStrip);
        // The strip is drawn only when the repainted part reaches it.
        if (exposed.intersects(strip)) {
            QColor c = stripColor(m_node);
            if (selected)
                c = c.darker(125);
            p->fillRect(strip, c);
            p->setPen(QColor(0x30, 0x30, 0x30));
            QFont f = QApplication::font();
            f.setPixelSize(11);
            p->setFont(f);
            p->drawText(strip.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, m_title);
        }
        p->setRenderHint(QPainter::Antialiasing, false);
        const QRectF area(0, 0, m_width, m_height);
        const double s = m_canvas->gridStep();
        // Dots only when a grid step is at least 5 device pixels: a step of 8 at zoom 0.5 gives 4
        // and draws none.
        if (m_canvas->gridShown() && s * option->levelOfDetailFromTransform(p->worldTransform()) >= 5) {
            // The dots of the exposed part, a step wider (a dot's pixel may
            // lie in the part while its centre does not), counted from the
            // band's corner.
            const QRectF dots = exposed.adjusted(-s, -s, s, s) & area;
            m_grid.clear();
            // Dots sit on multiples of the step from the band's corner, skipping the band's own
            // edges: with step 10 and the part's top at 23, the first row is at 30; rows stop
            // before the band's height and columns before its width.
            for (double y = std::max(1.0, std::ceil(dots.top() / s)) * s; y < m_height && y <= dots.bottom(); y += s)
                for (double x = std::max(1.0, std::ceil(dots.left() / s)) * s; x < m_width && x <= dots.right(); x += s)
                    m_grid << QPointF(x, y);
            p->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0));
            p->drawPoints(m_grid);
        }
        // The outline turns blue when the band is selected, gray otherwise.
        p->setPen(QPen(selected ? QColor(0x03, 0x7E, 0xEA) : QColor(0xC8, 0xC8, 0xC8), 0));
        p->drawRect(area);
    }

private:
    DesignCanvas* m_canvas;
    TemplateNode* m_node;
    double m_width = 0, m_height = 0;
    QString m_title;
    QPolygonF m_grid; // scratch for the dots of one paint, kept for its room
};

// A child of the BandItem its object belongs to, placed at the object's band-relative top left.
// m_items are the object's print primitives in item coordinates; m_rect is the band-relative area
// it is shown and grabbed by.
class ObjectItem : public QGraphicsItem {
public:
    ObjectItem(DesignCanvas* canvas, TemplateNode* node) : m_canvas(canvas), m_node(node)
    {
        // Painted once per change and zoom: while one object travels over
        // hundreds, the others are copied, not laid out again.
        setCacheMode(QGraphicsItem::DeviceCoordinateCache);
        refresh();
    }
    TemplateNode* node() const { return m_node; }
    QRectF rect() const { return m_rect; } // band relative

    void refresh()
    {
        QStringList warnings;
        // m_known tells whether the node reads as an object kind; when it does not, paint shows a
        // placeholder instead of primitives.
        m_known = readObject(*m_node, m_object, warnings);
        // The model's rect is taken as the shown rect, which also drops any resize preview.
        setPreview(DesignModel::objectRect(m_node));
    }
    // Shows the object at r (band relative) while a resize is under way.
    void setPreview(const QRectF& r)
    {
        // The bounding rect depends on m_rect, so the change is announced before it.
        prepareGeometryChange();
        m_rect = r;
        setPos(r.topLeft());
        m_items.clear();
        if (m_known) {
            m_object.rect = r;
            // The primitives are built at r and moved by minus its corner, so they land at the
            // item's origin.
            objectPrimitives(m_object, designContent(m_object), -r.topLeft(), m_items);
            // A memo that takes its text's width is shown, grabbed and
            // moved as wide as its text, from the edge it is aligned to.
            if (m_object.autoWidth && m_items.size() == 1) {
                const QRectF shown = m_items.front().rect;
                // Example: r starts at x 10 and is 100 wide, the text primitive starts 40 in and
                // is 30 wide; m_rect becomes x 50, width 30, and the primitive moves to x 0 so it
                // stays over the item.
                m_rect = QRectF(r.left() + shown.left(), r.top(), shown.width(), r.height());
                setPos(m_rect.topLeft());
                m_items.front().rect.translate(-shown.left(), 0);
            }
        }
        update();
    }
    // The bounding margin for handles depends on the zoom, so the scene must learn the new rect.
    void zoomChanged() { prepareGeometryChange(); }

    // Normalised, so a rect drawn with negative width or height still gives a positive area.
    QRectF local() const { return QRectF(0, 0, m_rect.width(), m_rect.height()).normalized(); }
    QRectF boundingRect() const override
    {
        // Half a handle in scene units plus a pixel: at zoom 2 the margin is 7 / 2 / 2 + 1 = 2.75.
        const double m = kHandlePx / m_canvas->zoom() / 2 + 1;
        return local().adjusted(-m, -m, m, m);
    }
    QPainterPath shape() const override
    {
        // Lines and thin objects are grabbed within a few pixels.
        const double m = 3 / m_canvas->zoom();
        QRectF r = local();
        if (r.width() < 2 * m)
            r.adjust(-m, 0, m, 0);
        if (r.height() < 2 * m)
            r.adjust(0, -m, 0, m);
        QPainterPath path;
        path.addRect(r);
        return path;
    }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        // Counts item paints on the canvas.
        ++m_canvas->m_paints;
        const QRectF r = local();
        // The controls of a dialog page.
        if (dialogControlKind(m_node->tag) || (m_node->parent && isDialogPageTag(m_node->parent->tag))) {
            paintControl(p, r);
            paintSelection(p, r);
            return;
        }
        if (!m_items.isEmpty())
            renderItems(*p, m_items);
        const bool framed = m_known && m_object.frameLines != 0;
        // A dotted outline shows for an unknown object, one that prints nothing, or one without
        // frame lines that is neither a line nor an outlined kind.
        if (!m_known || m_items.isEmpty() || (!framed && !isLine(m_node) && !objectKindOf(m_object).outlined)) {
            // Where nothing prints the designer still shows the object.
            p->setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DotLine));
            p->setBrush(Qt::NoBrush);
            p->drawRect(r);
            // The kind's caption marks an object that prints nothing; an unknown one also gets a
            // light tint behind it.
            if (!m_known || m_items.isEmpty()) {
                if (!m_known)
                    p->fillRect(r, QColor(0xF0, 0xF0, 0xF6, 160));
                QFont f = QApplication::font();
                f.setPixelSize(10);
                p->setFont(f);
                p->setPen(QColor(0x70, 0x70, 0x70));
                p->drawText(r.adjusted(2, 1, -2, -1), Qt::AlignCenter | Qt::TextWordWrap,
                            TranslateText(kindCaption(*m_node)));
            }
        }
        paintSelection(p, r);
    }
    void paintSelection(QPainter* p, const QRectF& r)
    {
        if (!m_canvas->isSelected(m_node))
            return;
        // The handle size in scene units, so handles keep 7 screen pixels at any zoom.
        const double s = kHandlePx / m_canvas->zoom();
        p->setPen(QPen(QColor(0x03, 0x7E, 0xEA), 0));
        p->setBrush(Qt::NoBrush);
        p->drawRect(r);
        p->setBrush(QColor(0x03, 0x7E, 0xEA));
        for (const QPointF& c : handles(r))
            p->drawRect(QRectF(c.x() - s / 2, c.y() - s / 2, s, s));
    }
    // The controls of dialog pages, drawn as the dialog will show them.
    void paintControl(QPainter* p, const QRectF& r)
    {
        using K = DialogControl::Kind;
        const DialogControlKind* known = dialogControlKind(m_node->tag);
        // A tag with no control kind is drawn as an edit field.
        const K kind = known ? known->kind : K::Edit;
        // The same font and state the dialog shows when the report runs.
        ObjectFont font;
        font.family = QStringLiteral("Tahoma");
        font.pixels = 11;
        // Tahoma at 11 px is the default, which the template's font settings override.
        readTemplateFont(*m_node, font);
        QFont f(font.family);
        // The size is clamped to 6 to 72 pixels and rounded, so an odd value still paints
        // readably.
        f.setPixelSize(int(std::lround(std::clamp(font.pixels, 6.0, 72.0))));
        f.setBold(font.style & FontBold);
        p->setFont(f);
        const QString caption = dialog::Caption.text(*m_node);
        QString text = dialog::Text.text(*m_node);
        // An empty date field shows its Date value instead.
        if (kind == K::DateEdit && text.isEmpty())
            text = dialog::Date.text(*m_node);
        const bool checked = dialog::Checked.flag(*m_node);
        const QColor frame(0x7A, 0x7A, 0x7A);
        // Draws the white framed box of an edit-like control with t left-aligned inside it.
        auto field = [&](const QString& t) {
            p->fillRect(r, Qt::white);
            p->setPen(QPen(frame, 0));
            p->drawRect(r);
            p->setPen(Qt::black);
            p->drawText(r.adjusted(3, 1, -3, -1), Qt::AlignLeft | Qt::AlignVCenter, t);
        };
        if (kind == K::Label) {
            p->setPen(Qt::black);
            p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption);
            p->setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 0, Qt::DotLine));
            p->drawRect(r);
        } else if (kind == K::Button) {
            p->setPen(QPen(frame, 0));
            p->setBrush(QColor(0xE8, 0xE8, 0xE8));
            p->drawRoundedRect(r, 2, 2);
            p->setPen(Qt::black);
            p->drawText(r, Qt::AlignCenter, caption);
        } else if (kind == K::CheckBox || kind == K::RadioButton) {
            // A 12 px box, vertically centred a pixel from the left; the caption starts 18 px in,
            // clear of it.
            const QRectF box(r.left() + 1, r.center().y() - 6, 12, 12);
            p->setPen(QPen(frame, 0));
            p->setBrush(Qt::white);
            if (kind == K::RadioButton)
                p->drawEllipse(box);
            else
                p->drawRect(box);
            if (checked) {
                p->setBrush(Qt::black);
                if (kind == K::RadioButton)
                    p->drawEllipse(box.adjusted(3, 3, -3, -3));
                else
                    p->drawText(box, Qt::AlignCenter, QStringLiteral("✓"));
            }
            p->setPen(Qt::black);
            p->drawText(r.adjusted(18, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, caption);
        } else if (kind == K::ComboBox || kind == K::DateEdit) {
            field(text);
            // A 16 px button area on the right edge inside the frame; the date field shows an
            // ellipsis, the combo box an arrow.
            const QRectF arrow(r.right() - 16, r.top() + 1, 15, r.height() - 2);
            p->fillRect(arrow, QColor(0xE8, 0xE8, 0xE8));
            p->drawText(arrow, Qt::AlignCenter, kind == K::DateEdit ? QStringLiteral("…") : QStringLiteral("▾"));
        } else if (kind == K::ListBox) {
            field(QString());
            QString items = dialog::Items.text(*m_node);
            // CRLF is turned into LF so each stored item shows on its own line.
            items.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            p->drawText(r.adjusted(3, 2, -3, -2), Qt::AlignLeft | Qt::AlignTop, items);
        } else {
            field(text);
        }
    }
    // Handle centres in local coordinates, clockwise from the top left.
    static std::array<QPointF, 8> handles(const QRectF& r)
    {
        // The order 0 top left, 1 top, 2 top right, 3 right, 4 bottom right, 5 bottom, 6 bottom
        // left, 7 left is what resized and the cursor table in updateCursor rely on.
        const double cx = r.center().x(), cy = r.center().y();
        return {QPointF(r.left(), r.top()), QPointF(cx, r.top()), QPointF(r.right(), r.top()),
                QPointF(r.right(), cy), QPointF(r.right(), r.bottom()), QPointF(cx, r.bottom()),
                QPointF(r.left(), r.bottom()), QPointF(r.left(), cy)};
    }

private:
    DesignCanvas* m_canvas;
    TemplateNode* m_node;
    TemplateObject m_object;
    bool m_known = false;
    QRectF m_rect;
    QList<Primitive> m_items;
};

// ---- the canvas -----------------------------------------------------------------

DesignCanvas::DesignCanvas(DesignModel* model, QWidget* parent) : QGraphicsView(parent), m_model(model)
{
    // The grid starts at 2 mm until setGrid changes it.
    m_gridStep = 2 * kPixelsPerMm;
    m_scene = new QGraphicsScene(this);
    setScene(m_scene);
    setBackgroundBrush(QColor(0x80, 0x80, 0x80));
    // Antialiasing is on for the view; the page and band items turn it off for their own
    // hairlines.
    setRenderHint(QPainter::Antialiasing, true);
    setRenderHint(QPainter::TextAntialiasing, true);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setAcceptDrops(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The margins leave room for the rulers left of and above the viewport.
    setViewportMargins(kRulerPx, kRulerPx, 0, 0);
    m_hRuler = new DesignRuler(this, Qt::Horizontal);
    m_vRuler = new DesignRuler(this, Qt::Vertical);
    // Every model change goes through onModelChanged, which keeps the items in step.
    connect(m_model, &DesignModel::changed, this, &DesignCanvas::onModelChanged);
}

DesignCanvas::~DesignCanvas() = default;

void DesignCanvas::setPage(TemplateNode* page)
{
    // Switching pages drops the selection and every item; clearing the scene deletes the items, so
    // the maps are emptied with it. A null page leaves an empty scene.
    m_page = page;
    m_selection.clear();
    m_scene->clear();
    m_bands.clear();
    m_objects.clear();
    m_pageItem = nullptr;
    if (m_page) {
        m_pageItem = new PageItem(this);
        m_scene->addItem(m_pageItem);
    }
    // rebuild creates the band and object items of the new page, and the selection signal reports
    // the emptied selection.
    rebuild();
    emit selectionChanged();
}

void DesignCanvas::rebuild()
{
    // Without a page there is nothing to build.
    if (!m_page)
        return;
    const QList<TemplateNode*> bands = areas();
    QSet<const TemplateNode*> live;
    for (TemplateNode* b : bands) {
        live.insert(b);
        // Items are found by node, so a node that still exists keeps its item and only new nodes
        // get new ones.
        BandItem*& bi = m_bands[b];
        if (!bi) {
            bi = new BandItem(this, b);
            m_scene->addItem(bi);
        }
        for (TemplateNode* o : DesignModel::objects(b)) {
            live.insert(o);
            ObjectItem*& oi = m_objects[o];
            if (!oi)
                oi = new ObjectItem(this, o);
            // An object moved to another band is reparented, so its item follows it instead of
            // being rebuilt.
            if (oi->parentItem() != bi)
                oi->setParentItem(bi);
            // Objects stack in the band as they print: later ones above.
            oi->setZValue(b->indexOf(o));
        }
    }
    // Object items go before band items: deleting a band item also deletes its children, and any
    // of its objects still in m_objects would then be deleted twice. The object items of a living
    // band survive, as that band is still in live.
    for (auto it = m_objects.begin(); it != m_objects.end();) {
        if (!live.contains(it.key())) {
            delete it.value();
            it = m_objects.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = m_bands.begin(); it != m_bands.end();) {
        if (!live.contains(it.key())) {
            delete it.value();
            it = m_bands.erase(it);
        } else {
            ++it;
        }
    }
    // The selection keeps its order, minus nodes that no longer exist; the signal is sent only
    // when it shrank.
    QList<TemplateNode*> kept;
    for (TemplateNode* n : m_selection)
        if (live.contains(n))
            kept << n;
    // Not QList's ==: it hands memcmp the null data of an empty list.
    if (!std::ranges::equal(kept, m_selection)) {
        m_selection = kept;
        emit selectionChanged();
    }
    // New, removed or resized bands shift everything below them.
    layoutBands();
}

QList<TemplateNode*> DesignCanvas::areas() const
{
    // The page itself is prepended as a first area when it is a report page holding objects, so
    // those objects get a band item to live in.
    QList<TemplateNode*> out = m_model->bands(m_page);
    // The objects placed on the page itself, outside any band, above the
    // bands (they print at the page's top left, over whatever is there).
    if (m_page && isReportPageTag(m_page->tag) && !DesignModel::objects(m_page).isEmpty())
        out.prepend(m_page);
    return out;
}

void DesignCanvas::layoutBands(const TemplateNode* override, double overrideHeight)
{
    // Nothing to lay out before a page is set.
    if (!m_page || !m_pageItem)
        return;
    const Paper sheet = readPaper(*m_page);
    double left = sheet.leftMm * kPixelsPerMm;
    double top = sheet.topMm * kPixelsPerMm;
    double right = sheet.rightMm * kPixelsPerMm;
    double bottom = sheet.bottomMm * kPixelsPerMm;
    QSizeF paper(sheet.widthMm * kPixelsPerMm, sheet.heightMm * kPixelsPerMm);
    // Example: the dialog's client area is 300 wide and 200 high; the sheet is 340 wide and 240
    // plus a strip high, with 20 px margins.
    if (isDialogPageTag(m_page->tag)) {
        // A dialog: its client area on a sheet a little larger.
        left = top = right = bottom = 20;
        paper = QSizeF(DesignModel::printableWidth(m_page) + 40,
                       (override == m_page ? overrideHeight : DesignModel::bandHeight(m_page)) + kStrip + 40);
    }
    // Bands stack from the top margin. Each one's origin sits a strip lower than y, and the next
    // starts after the strip, the band's height and a gap.
    double y = top;
    for (TemplateNode* b : areas()) {
        BandItem* bi = m_bands.value(b);
        if (!bi)
            continue;
        // During a band-height drag, the dragged band shows the height under the mouse instead of
        // its model value.
        if (b == override)
            bi->setPreviewHeight(overrideHeight);
        bi->setPos(left, y + kStrip);
        y += kStrip + bi->height() + kGap;
    }
    // The page is at least the sheet's height and grows when the bands run past its bottom margin.
    const double height = std::max(paper.height(), y + bottom);
    m_pageItem->setGeometry(paper, QRectF(left, top, paper.width() - left - right, paper.height() - top - bottom),
                            height);
    // The scene has 20 px of gray around the page on every side.
    m_scene->setSceneRect(QRectF(-20, -20, paper.width() + 40, height + 40));
    updateRulers();
}

void DesignCanvas::onModelChanged(const QSet<const TemplateNode*>& nodes, bool structure)
{
    // m_model->pages().value(0) is null when no page is left, which leaves the canvas empty.
    if (m_page && !m_model->pages().contains(m_page)) {
        // The page went (undo of a sub-report, the XML tab): show the first.
        setPage(m_model->pages().value(0));
        return;
    }
    if (structure) {
        rebuild();
    }
    // A changed page refreshes every band, as its paper and margins set their width; a changed
    // band refreshes itself; both need a new layout.
    bool layout = structure;
    for (const TemplateNode* n : nodes) {
        if (n == m_page) {
            for (BandItem* b : std::as_const(m_bands))
                b->refresh();
            layout = true;
        } else if (BandItem* b = m_bands.value(n)) {
            b->refresh();
            layout = true;
        } else if (ObjectItem* o = m_objects.value(n)) {
            o->refresh();
            // The page's own objects make their area as high as they need.
            if (BandItem* b = m_bands.value(n->parent); b && n->parent == m_page) {
                b->refresh();
                layout = true;
            }
        }
    }
    if (layout)
        layoutBands();
    // Positions may be back where they were (a move that changed nothing).
    for (ObjectItem* o : std::as_const(m_objects))
        if (o->pos() != o->rect().topLeft())
            o->refresh();
    emit selectionChanged(); // the inspector shows the new values
}

void DesignCanvas::select(const QList<TemplateNode*>& nodes)
{
    // select announces the change; setSelectionQuietly alone does not.
    setSelectionQuietly(nodes);
    emit selectionChanged();
}

void DesignCanvas::setSelectionQuietly(const QList<TemplateNode*>& nodes)
{
    QList<TemplateNode*> before = m_selection;
    m_selection.clear();
    // Only nodes with items on this canvas are kept, without repeats; the page's own area is never
    // selectable.
    for (TemplateNode* n : nodes)
        if ((m_objects.contains(n) || (m_bands.contains(n) && !isReportPageTag(n->tag))) && !m_selection.contains(n))
            m_selection << n;
    // A band is selected alone.
    for (TemplateNode* n : m_selection)
        if (m_bands.contains(n) && m_selection.size() > 1) {
            m_selection = {n};
            break;
        }
    // Both the old and the new selection repaint, so highlights go off as well as on.
    for (TemplateNode* n : before + m_selection) {
        if (ObjectItem* o = m_objects.value(n))
            o->update();
        else if (BandItem* b = m_bands.value(n))
            b->update();
    }
}

void DesignCanvas::setZoom(double zoom)
{
    // The place worked on stays where it is seen: the selection when it
    // shows, else the point at the view's centre.
    QPoint spot = viewport()->rect().center();
    QRectF selected;
    for (const TemplateNode* n : std::as_const(m_selection))
        selected |= m_objects.contains(n) ? objectSceneRect(n) : bandArea(n);
    if (!m_selection.isEmpty()) {
        const QPoint shown = mapFromScene(selected.center());
        if (viewport()->rect().contains(shown))
            spot = shown;
    }
    zoomAt(zoom, spot);
}

void DesignCanvas::zoomAt(double zoom, const QPoint& spot)
{
    // The zoom is clamped to the canvas limits, and a change too small to matter is skipped.
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::fabs(zoom - m_zoom) < 1e-9)
        return;
    // The scene point under spot is kept there: after scaling, the scroll bars move by how far it
    // has drifted. Example: scene (50, 50) sits at view (100, 100); at double zoom it shows at
    // (180, 180), so both bars move by 80.
    const QPointF kept = mapToScene(spot);
    m_zoom = zoom;
    setTransform(QTransform::fromScale(zoom, zoom));
    const QPoint now = mapFromScene(kept);
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + now.x() - spot.x());
    verticalScrollBar()->setValue(verticalScrollBar()->value() + now.y() - spot.y());
    // Each object's bounding rect depends on the zoom through its handle margin.
    for (ObjectItem* o : std::as_const(m_objects))
        o->zoomChanged();
    updateRulers();
    emit zoomChanged(m_zoom);
}

void DesignCanvas::fitWidth()
{
    // Leaves 24 px to spare; max(1.0, …) keeps a zero-width page from dividing by zero.
    if (m_pageItem)
        setZoom((viewport()->width() - 24) / std::max(1.0, m_pageItem->paper().width()));
}

void DesignCanvas::fitPage()
{
    if (!m_pageItem)
        return;
    // The whole sheet as the template sets it, not the grown page height.
    const Paper sheet = readPaper(*m_page);
    const double w = sheet.widthMm * kPixelsPerMm, h = sheet.heightMm * kPixelsPerMm;
    setZoom(std::min((viewport()->width() - 24) / w, (viewport()->height() - 24) / h));
}

void DesignCanvas::setGrid(double step, bool show, bool snap)
{
    // The step is at least 1 pixel. Bands are refreshed, which repaints their grid dots.
    m_gridStep = std::max(1.0, step);
    m_gridShow = show;
    m_snap = snap;
    for (BandItem* b : std::as_const(m_bands))
        b->refresh();
}

void DesignCanvas::setRulerMillimetres(bool mm)
{
    m_rulerMm = mm;
    updateRulers();
}

void DesignCanvas::setInsertTool(const QString& tag)
{
    m_insertTag = tag;
    // An empty tag ends insert mode and gives the arrow back.
    viewport()->setCursor(tag.isEmpty() ? Qt::ArrowCursor : Qt::CrossCursor);
}

QRectF DesignCanvas::bandArea(const TemplateNode* band) const
{
    const BandItem* b = m_bands.value(band);
    return b ? b->area() : QRectF();
}

QRectF DesignCanvas::objectSceneRect(const TemplateNode* object) const
{
    const ObjectItem* o = m_objects.value(object);
    // The shown rect, which for an auto-width memo is only as wide as its text.
    return o ? QRectF(o->scenePos(), o->rect().size()) : QRectF();
}

QPoint DesignCanvas::viewPoint(const QPointF& scenePoint) const { return mapFromScene(scenePoint); }

void DesignCanvas::updateRulers()
{
    // Returns early until the constructor has created the rulers.
    if (!m_hRuler)
        return;
    // The rulers follow the viewport's geometry, one along its top edge and one down its left
    // edge.
    const QRect vp = viewport()->geometry();
    m_hRuler->setGeometry(vp.left(), vp.top() - kRulerPx, vp.width(), kRulerPx);
    m_vRuler->setGeometry(vp.left() - kRulerPx, vp.top(), kRulerPx, vp.height());
    m_hRuler->update();
    m_vRuler->update();
}

void DesignCanvas::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    updateRulers();
}

void DesignCanvas::scrollContentsBy(int dx, int dy)
{
    QGraphicsView::scrollContentsBy(dx, dy);
    updateRulers();
}

// ---- hit tests ------------------------------------------------------------------

BandItem* DesignCanvas::bandAt(const QPointF& s, bool nearest) const
{
    // A band's hit area runs from its strip above to its gap below. With nearest, any point within
    // that vertical span hits the band whatever its x; otherwise the band whose span edge is
    // closest wins. Without nearest, only a point inside the area hits, and null is returned
    // otherwise.
    BandItem* best = nullptr;
    double bestDistance = 1e18;
    for (BandItem* b : std::as_const(m_bands)) {
        const QRectF a = b->area();
        // The strip above a band belongs to it.
        const QRectF whole = a.adjusted(0, -kStrip, 0, kGap);
        if (whole.contains(s) || (whole.top() <= s.y() && s.y() < whole.bottom() && nearest))
            return b;
        if (nearest) {
            const double d = std::min(std::fabs(s.y() - whole.top()), std::fabs(s.y() - whole.bottom()));
            if (d < bestDistance) {
                bestDistance = d;
                best = b;
            }
        }
    }
    return best;
}

ObjectItem* DesignCanvas::objectAt(const QPointF& s) const
{
    // Topmost first by item shape, and only object items count, so a click on a band's empty part
    // finds none.
    for (QGraphicsItem* i : m_scene->items(s, Qt::IntersectsItemShape, Qt::DescendingOrder))
        if (auto* o = dynamic_cast<ObjectItem*>(i))
            return o;
    return nullptr;
}

BandItem* DesignCanvas::bandEdgeAt(const QPoint& v) const
{
    // Tested in view pixels, so the grab distance is the same at any zoom.
    for (BandItem* b : std::as_const(m_bands)) {
        // The page's own objects have no height to drag.
        if (isReportPageTag(b->node()->tag))
            continue;
        const QRectF a = b->area();
        const QPoint left = mapFromScene(a.bottomLeft()), right = mapFromScene(a.bottomRight());
        // Within kEdgePx above or below the bottom line and between its two ends.
        if (v.x() >= left.x() && v.x() <= right.x() && v.y() >= left.y() - kEdgePx && v.y() <= left.y() + kEdgePx)
            return b;
    }
    return nullptr;
}

int DesignCanvas::handleAt(const QPoint& v, ObjectItem** item) const
{
    // Only the handles of selected objects are tested. A hit returns the handle's index and sets
    // *item; -1 leaves *item as it was.
    for (TemplateNode* n : m_selection) {
        ObjectItem* o = m_objects.value(n);
        if (!o)
            continue;
        const auto hs = ObjectItem::handles(o->local());
        for (int i = 0; i < 8; ++i) {
            const QPoint c = mapFromScene(o->mapToScene(hs[i]));
            // Within half a handle plus a pixel, 4.5, which for whole view pixels means up to 4 px
            // from the centre.
            if (std::abs(c.x() - v.x()) <= kHandlePx / 2 + 1 && std::abs(c.y() - v.y()) <= kHandlePx / 2 + 1) {
                *item = o;
                return i;
            }
        }
    }
    return -1;
}

double DesignCanvas::snap(double v, bool alt) const
{
    // Alt, or snapping turned off, keeps the value as it is.
    if (!m_snap || alt)
        return v;
    // Rounds to the nearest grid line: with a step of 8, 13 becomes 16 and 11 becomes 8.
    return std::round(v / m_gridStep) * m_gridStep;
}

QRectF DesignCanvas::keptInBand(QRectF r, const BandItem* band, bool alt) const
{
    // On the last grid line that keeps it inside, or at the band's top
    // when the band is lower than the object.
    auto room = [&](double space, double size) {
        // Example: a 50 wide object at x 180 in a 200 wide band, step 8: free room is 150,
        // floor(150 / 8) = 18, so it moves to 144. An object wider than the band gets 0.
        const double free = std::max(0.0, space - size);
        return m_snap && !alt ? std::floor(free / m_gridStep + 1e-9) * m_gridStep : free;
    };
    if (r.right() > band->width())
        r.moveLeft(room(band->width(), r.width()));
    if (r.bottom() > band->height())
        r.moveTop(room(band->height(), r.height()));
    // After the far-edge check, the near edges are kept at 0 or more.
    r.moveLeft(std::max(0.0, r.left()));
    r.moveTop(std::max(0.0, r.top()));
    return r;
}

QRectF DesignCanvas::resized(const QRectF& r, int handle, const QPointF& d, bool alt, bool line) const
{
    double l = r.left(), t = r.top(), rr = r.right(), b = r.bottom();
    // The handle index picks the edges it moves: corners move two, side handles one.
    const bool left = handle == 0 || handle == 6 || handle == 7;
    const bool right = handle == 2 || handle == 3 || handle == 4;
    const bool top = handle == 0 || handle == 1 || handle == 2;
    const bool bottom = handle == 4 || handle == 5 || handle == 6;
    if (left)
        l = snap(l + d.x(), alt);
    if (right)
        rr = snap(rr + d.x(), alt);
    if (top)
        t = snap(t + d.y(), alt);
    if (bottom)
        b = snap(b + d.y(), alt);
    // A line keeps its thinness; other objects keep at least a pixel.
    const double minimum = line ? 0 : 1;
    // Edges that cross or meet push the moved edge back: dragging the right handle past the left
    // edge leaves width 1, or 0 for a line.
    if (rr - l < minimum) {
        if (left)
            l = rr - minimum;
        else
            rr = l + minimum;
    }
    if (b - t < minimum) {
        if (top)
            t = b - minimum;
        else
            b = t + minimum;
    }
    return QRectF(QPointF(l, t), QPointF(rr, b));
}

TemplateNode* DesignCanvas::targetBand() const
{
    // The first selected band, or the band of the first selected object, comes first; then the
    // band under the mouse, the first data band, and finally the first band. null only when the
    // page has no bands.
    for (TemplateNode* n : m_selection) {
        if (m_bands.contains(n))
            return n;
        if (m_objects.contains(n))
            return n->parent;
    }
    const QPoint cursor = viewport()->mapFromGlobal(QCursor::pos());
    if (BandItem* b = bandAt(mapToScene(cursor), false))
        return b->node();
    for (TemplateNode* b : m_model->bands(m_page))
        if (isDataBand(b->tag))
            return b;
    const QList<TemplateNode*> all = m_model->bands(m_page);
    return all.isEmpty() ? nullptr : all.front();
}

// ---- mouse --------------------------------------------------------------------------

void DesignCanvas::updateCursor(const QPoint& v)
{
    // The insert tool wins over everything; then handles, objects and band edges, the same order a
    // press uses.
    if (!m_insertTag.isEmpty()) {
        viewport()->setCursor(Qt::CrossCursor);
        return;
    }
    ObjectItem* o = nullptr;
    const int h = handleAt(v, &o);
    // Indexed by handle number, so opposite corners share a diagonal and opposite sides a straight
    // arrow.
    static const Qt::CursorShape shapes[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                              Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                              Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    if (h >= 0)
        viewport()->setCursor(shapes[h]);
    else if (objectAt(mapToScene(v)))
        viewport()->setCursor(Qt::SizeAllCursor);
    else if (bandEdgeAt(v))
        viewport()->setCursor(Qt::SplitVCursor);
    else
        viewport()->setCursor(Qt::ArrowCursor);
}

void DesignCanvas::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(e);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The press's view and scene points and modifiers are kept for the move and release that
    // follow; all grab state is reset.
    m_pressView = e->pos();
    m_pressScene = mapToScene(e->pos());
    m_pressModifiers = e->modifiers();
    m_grabbed = nullptr;
    m_bandGrabbed = nullptr;
    m_rubber = QRectF();
    m_clickSelects = true;
    // With an insert tool, the press only starts an insertion, whatever lies under it.
    if (!m_insertTag.isEmpty()) {
        m_mode = Mode::Insert;
        return;
    }
    ObjectItem* handleItem = nullptr;
    const int handle = handleAt(e->pos(), &handleItem);
    // A handle of a selected object starts a resize from that object's shown rect.
    if (handle >= 0) {
        m_mode = Mode::Resize;
        m_grabbed = handleItem;
        m_handle = handle;
        m_startRect = handleItem->rect();
        return;
    }
    ObjectItem* o = objectAt(m_pressScene);
    BandItem* edge = bandEdgeAt(e->pos());
    // An object under the press is taken unless a band edge is also there and the press lies
    // outside the object's shape.
    if (o && !(edge && !o->shape().contains(o->mapFromScene(m_pressScene)))) {
        // Shift toggles the object in the selection and starts no drag; any band is dropped so
        // objects stay among themselves.
        if (e->modifiers() & Qt::ShiftModifier) {
            QList<TemplateNode*> s = m_selection;
            if (s.contains(o->node()))
                s.removeAll(o->node());
            else
                s << o->node();
            // Objects and a band do not mix.
            s.erase(std::remove_if(s.begin(), s.end(), [this](TemplateNode* n) { return m_bands.contains(n); }),
                    s.end());
            select(s);
            m_mode = Mode::None;
            return;
        }
        // Pressing an already selected object keeps the selection, so all selected objects move
        // together.
        if (!isSelected(o->node()))
            select({o->node()});
        m_grabbed = o;
        m_mode = Mode::Pending;
        m_startPos.clear();
        // Each selected object's scene position at the press; moves are applied from these, not
        // from the last step.
        for (TemplateNode* n : m_selection)
            if (ObjectItem* s = m_objects.value(n))
                m_startPos.insert(s, s->scenePos());
        return;
    }
    // A band's bottom edge starts a height change.
    if (edge) {
        m_mode = Mode::BandHeight;
        m_bandGrabbed = edge;
        return;
    }
    // Anything else starts a rubber band, which is a click on a band if the mouse does not travel.
    m_mode = Mode::Rubber;
}

void DesignCanvas::mouseMoveEvent(QMouseEvent* e)
{
    // Without the left button or a gesture, the move only updates the cursor.
    if (!(e->buttons() & Qt::LeftButton) || m_mode == Mode::None) {
        updateCursor(e->pos());
        QGraphicsView::mouseMoveEvent(e);
        return;
    }
    const QPointF s = mapToScene(e->pos());
    const QPointF delta = s - m_pressScene;
    const bool alt = e->modifiers() & Qt::AltModifier;
    // Travel is measured from the press in view pixels, against clickSlop.
    const bool dragged = (e->pos() - m_pressView).manhattanLength() >= clickSlop();
    switch (m_mode) {
    case Mode::Pending:
        // Below the slop a grabbed object does not move, so a click stays a click.
        if (!dragged)
            return;
        m_mode = Mode::Move;
        // Objects above the other bands while they travel.
        for (ObjectItem* o : m_startPos.keys())
            if (o->parentItem())
                o->parentItem()->setZValue(1);
        // The first real move falls through and places the objects at once.
        [[fallthrough]];
    case Mode::Move: {
        // The grabbed object snaps to the grid of the band it is over; the
        // others keep their distance to it.
        const QPointF start = m_startPos.value(m_grabbed);
        QPointF at = start + delta;
        // The grabbed object snaps in the coordinates of the band it is over, even while it is
        // only near it.
        if (BandItem* b = bandAt(at, true)) {
            const QPointF origin = b->area().topLeft();
            at = origin + QPointF(snap(at.x() - origin.x(), alt), snap(at.y() - origin.y(), alt));
        }
        const QPointF moved = at - start;
        for (auto it = m_startPos.cbegin(); it != m_startPos.cend(); ++it)
            it.key()->setPos(it.key()->parentItem()->mapFromScene(it.value() + moved));
        return;
    }
    case Mode::Resize:
        // Only a preview on the item; the model changes on release.
        m_grabbed->setPreview(resized(m_startRect, m_handle, delta, alt, isLine(m_grabbed->node())));
        return;
    case Mode::BandHeight: {
        // Height from the band's top to the mouse, snapped and never below 0, shown through the
        // layout override alone.
        const double h = std::max(0.0, snap(s.y() - m_bandGrabbed->area().top(), alt));
        layoutBands(m_bandGrabbed->node(), h);
        return;
    }
    case Mode::Rubber:
    case Mode::Insert:
        // The rubber band shows once the mouse has travelled or a rubber already exists; from then
        // on the release is no click.
        if (!dragged && m_rubber.isNull())
            return;
        m_clickSelects = false;
        m_rubber = QRectF(m_pressScene, s).normalized();
        viewport()->update();
        return;
    default:
        return;
    }
}

void DesignCanvas::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        QGraphicsView::mouseReleaseEvent(e);
        return;
    }
    // The mode is cleared first, so anything the release sets off meets no gesture under way.
    const Mode mode = std::exchange(m_mode, Mode::None);
    const bool alt = e->modifiers() & Qt::AltModifier;
    switch (mode) {
    case Mode::Pending:
        // A click on one of several selected objects keeps that one.
        if (m_grabbed && m_selection.size() > 1)
            select({m_grabbed->node()});
        break;
    case Mode::Move: {
        QList<DesignModel::Placement> placements;
        for (auto it = m_startPos.cbegin(); it != m_startPos.cend(); ++it) {
            ObjectItem* o = it.key();
            // The raised bands go back to 0.
            if (o->parentItem())
                o->parentItem()->setZValue(0);
            const QPointF at = o->scenePos();
            // Each object lands in the band nearest its scene position, so a move can carry it
            // into another band.
            BandItem* b = bandAt(at, true);
            if (!b)
                continue;
            placements << DesignModel::Placement{o->node(), b->node(),
                                                 QRectF(at - b->area().topLeft(), o->rect().size())};
        }
        // When place turns the move down, the items go back to their model rects.
        if (!m_model->place(placements, QStringLiteral("Presunúť")))
            for (auto it = m_startPos.cbegin(); it != m_startPos.cend(); ++it)
                it.key()->refresh();
        break;
    }
    case Mode::Resize: {
        // Normalised, so an inverted preview is stored with positive size.
        const QRectF r = m_grabbed->rect().normalized();
        if (!m_model->place({{m_grabbed->node(), m_grabbed->node()->parent, r}}, QStringLiteral("Zmeniť veľkosť")))
            m_grabbed->refresh();
        break;
    }
    case Mode::BandHeight: {
        const double h = std::max(0.0, snap(mapToScene(e->pos()).y() - m_bandGrabbed->area().top(), alt));
        // When the model turns the height down, the band and layout go back to the model's height.
        if (!m_model->setBandHeight(m_bandGrabbed->node(), h)) {
            m_bandGrabbed->refresh();
            layoutBands();
        }
        break;
    }
    case Mode::Rubber: {
        // A click selects the band under it, except the page's own area; a click on empty space
        // clears the selection.
        if (m_clickSelects) {
            BandItem* b = bandAt(m_pressScene, false);
            select(b && !isReportPageTag(b->node()->tag) ? QList<TemplateNode*>{b->node()} : QList<TemplateNode*>{});
        } else {
            QList<TemplateNode*> s;
            // With Shift held at the press, the objects already selected stay and the rubber adds
            // to them.
            if (m_pressModifiers & Qt::ShiftModifier)
                for (TemplateNode* n : m_selection)
                    if (m_objects.contains(n))
                        s << n;
            for (ObjectItem* o : std::as_const(m_objects)) {
                QRectF r(o->scenePos(), o->rect().size());
                // A line gets at least a pixel of extent, so a rubber crossing it still finds it.
                if (r.width() < 1)
                    r.setWidth(1);
                if (r.height() < 1)
                    r.setHeight(1);
                if (m_rubber.intersects(r) && !s.contains(o->node()))
                    s << o->node();
            }
            // In the order they print, so the first is a stable reference.
            std::stable_sort(s.begin(), s.end(), [this](TemplateNode* a, TemplateNode* b) {
                // Top to bottom, then left to right by scene position, with stable_sort keeping
                // ties in their order.
                return objectSceneRect(a).top() < objectSceneRect(b).top()
                       || (objectSceneRect(a).top() == objectSceneRect(b).top()
                           && objectSceneRect(a).left() < objectSceneRect(b).left());
            });
            select(s);
        }
        break;
    }
    case Mode::Insert: {
        // The tool ends with this release, whether the insert succeeds or not.
        const QString tag = std::exchange(m_insertTag, QString());
        viewport()->setCursor(Qt::ArrowCursor);
        BandItem* b = bandAt(m_pressScene, false);
        // A press outside every band inserts nothing and only tells why.
        if (!b) {
            emit message(Tr("Objekt sa vkladá do pásma: kliknite do pásma."));
            emit insertFinished();
            break;
        }
        const QPointF origin = b->area().topLeft();
        QRectF r;
        const DesignerTool* kind = designerTool(tag);
        if (m_clickSelects || m_rubber.isNull()) {
            QSizeF size = kind ? kind->size : QSizeF(100, 20);
            // The size on the grid as well (a line keeps its zero side).
            auto onGrid = [&](double v) { return v > 0 ? std::max(snap(v, alt), m_snap && !alt ? m_gridStep : v) : v; };
            size = QSizeF(onGrid(size.width()), onGrid(size.height()));
            // Placed at the press, snapped, and moved left or up until it fits the band.
            r = keptInBand(QRectF(QPointF(snap(m_pressScene.x() - origin.x(), alt),
                                          snap(m_pressScene.y() - origin.y(), alt)), size),
                           b, alt);
        } else {
            const QRectF d = m_rubber.translated(-origin);
            // A dragged rect has each edge snapped on its own.
            r = QRectF(QPointF(snap(d.left(), alt), snap(d.top(), alt)), QPointF(snap(d.right(), alt), snap(d.bottom(), alt)));
            if (isLine(tag)) {
                // A line drawn runs along the longer side.
                if (r.width() >= r.height())
                    r.setHeight(0);
                else
                    r.setWidth(0);
            }
        }
        // Negative coordinates are cut to the band's corner.
        r.moveLeft(std::max(0.0, r.left()));
        r.moveTop(std::max(0.0, r.top()));
        m_rubber = QRectF();
        viewport()->update();
        // A node the model returns is selected; a refused insert leaves the selection as it was.
        if (TemplateNode* n = m_model->insertObject(b->node(), tag, r))
            select({n});
        emit insertFinished();
        break;
    }
    default:
        break;
    }
    // Every gesture ends with the rubber, grabs and start positions cleared and the cursor brought
    // up to date.
    m_rubber = QRectF();
    m_grabbed = nullptr;
    m_bandGrabbed = nullptr;
    m_startPos.clear();
    viewport()->update();
    updateCursor(e->pos());
}

void DesignCanvas::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    // The object is selected first; text editing is requested only for kinds with a text property.
    if (ObjectItem* o = objectAt(mapToScene(e->pos()))) {
        select({o->node()});
        if (textProperty(*o->node()))
            emit editText(o->node());
    }
}

void DesignCanvas::wheelEvent(QWheelEvent* e)
{
    if (!(e->modifiers() & Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(e);
        return;
    }
    // Whole notches of 120: each one scales the zoom by 1.1, so two give 1.21. Smaller deltas give
    // 0 steps and are ignored; the point under the mouse stays where it is.
    const int steps = e->angleDelta().y() / 120;
    if (steps == 0)
        return;
    zoomAt(m_zoom * std::pow(1.1, steps), e->position().toPoint());
    e->accept();
}

void DesignCanvas::drawForeground(QPainter* p, const QRectF&)
{
    // The rubber is drawn in scene coordinates over all items.
    if (m_rubber.isNull())
        return;
    p->setPen(QPen(QColor(0x03, 0x7E, 0xEA), 0, Qt::DashLine));
    p->setBrush(QColor(0x03, 0x7E, 0xEA, 30));
    p->drawRect(m_rubber);
}

// ---- keys and clipboard --------------------------------------------------------------

void DesignCanvas::nudge(int dx, int dy, bool resize, bool fine)
{
    // Ctrl, or snapping turned off, moves by a pixel; otherwise by a grid step from the current
    // position, with no snapping to the grid.
    const double step = fine || !m_snap ? 1.0 : m_gridStep;
    QList<DesignModel::Placement> placements;
    for (TemplateNode* n : m_selection) {
        if (!m_objects.contains(n))
            continue;
        QRectF r = DesignModel::objectRect(n);
        if (resize) {
            // A resize keeps a line's zero side and gives other objects at least a pixel.
            r.setWidth(std::max(isLine(n) ? 0.0 : 1.0, r.width() + dx * step));
            r.setHeight(std::max(isLine(n) ? 0.0 : 1.0, r.height() + dy * step));
        } else {
            r.translate(dx * step, dy * step);
        }
        // Objects keep their band; bands in the selection are skipped.
        placements << DesignModel::Placement{n, n->parent, r};
    }
    // One undo step, labelled move or resize.
    if (!placements.isEmpty())
        m_model->place(placements, resize ? QStringLiteral("Zmeniť veľkosť") : QStringLiteral("Presunúť"));
}

void DesignCanvas::keyPressEvent(QKeyEvent* e)
{
    const bool shift = e->modifiers() & Qt::ShiftModifier;
    const bool ctrl = e->modifiers() & Qt::ControlModifier;
    switch (e->key()) {
    // Shift resizes instead of moving, and Ctrl moves by a pixel.
    case Qt::Key_Left: nudge(-1, 0, shift, ctrl); return;
    case Qt::Key_Right: nudge(1, 0, shift, ctrl); return;
    case Qt::Key_Up: nudge(0, -1, shift, ctrl); return;
    case Qt::Key_Down: nudge(0, 1, shift, ctrl); return;
    case Qt::Key_Delete: deleteSelection(); return;
    case Qt::Key_Escape:
        if (!m_insertTag.isEmpty()) {
            setInsertTool(QString());
            emit insertFinished();
        } else if (!m_selection.isEmpty()) {
            select({});
        } else {
            // Nothing to let go of here: the window's Esc (close) has it.
            e->ignore();
        }
        return;
    default:
        QGraphicsView::keyPressEvent(e);
    }
}

void DesignCanvas::copySelection()
{
    QList<TemplateNode*> objects;
    for (TemplateNode* n : m_selection)
        if (m_objects.contains(n))
            objects << n;
    // Only objects are copied; an empty result leaves the clipboard untouched.
    const QByteArray xml = m_model->copy(objects);
    if (xml.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kObjectsMimeType), xml);
    // The XML also goes as plain text, and paste accepts such text back.
    data->setText(QString::fromUtf8(xml));
    QApplication::clipboard()->setMimeData(data);
}

void DesignCanvas::cutSelection()
{
    copySelection();
    deleteSelection();
}

void DesignCanvas::pasteClipboard()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    QByteArray xml = data->data(QString::fromLatin1(kObjectsMimeType));
    // Plain text is taken only when it contains the tag that clipboardTag returns.
    if (xml.isEmpty() && data->text().contains(clipboardTag()))
        xml = data->text().toUtf8();
    TemplateNode* band = targetBand();
    if (xml.isEmpty() || !band)
        return;
    // A copy pasted over its original is moved a little, so both show.
    QPointF offset;
    TemplateDocument d;
    // When an object in the target band has exactly the rect of the first pasted one, the paste
    // moves a grid step right and down.
    if (TemplateDocument::parse(xml, d) && !d.root()->children.empty()) {
        const QRectF first = DesignModel::objectRect(d.root()->children.front().get());
        for (TemplateNode* o : DesignModel::objects(band))
            if (DesignModel::objectRect(o) == first)
                offset = QPointF(m_gridStep, m_gridStep);
    }
    const QList<TemplateNode*> pasted = m_model->paste(band, xml, offset);
    if (!pasted.isEmpty())
        select(pasted);
}

void DesignCanvas::deleteSelection()
{
    if (m_selection.isEmpty())
        return;
    // Removing bands needs the confirmation callback's consent; with no callback set, nothing is
    // asked.
    QList<TemplateNode*> bands;
    for (TemplateNode* n : std::as_const(m_selection))
        if (bandKind(n->tag))
            bands << n;
    if (!bands.isEmpty() && m_confirmBandDelete && !m_confirmBandDelete(bands))
        return;
    const QList<TemplateNode*> gone = m_selection;
    // The selection is emptied and announced before the nodes go.
    select({});
    m_model->remove(gone);
}

// ---- fields dropped from the data tree ---------------------------------------------------

void DesignCanvas::dragEnterEvent(QDragEnterEvent* e)
{
    // Only fields from the data tree are accepted.
    if (e->mimeData()->hasFormat(QString::fromLatin1(kFieldMimeType)))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignCanvas::dragMoveEvent(QDragMoveEvent* e)
{
    // Accepted only while over a band, so the cursor shows where a drop lands.
    if (e->mimeData()->hasFormat(QString::fromLatin1(kFieldMimeType))
        && bandAt(mapToScene(e->position().toPoint()), false))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignCanvas::dropEvent(QDropEvent* e)
{
    const QStringList parts =
        QString::fromUtf8(e->mimeData()->data(QString::fromLatin1(kFieldMimeType))).split(QLatin1Char('\n'));
    const QPointF s = mapToScene(e->position().toPoint());
    BandItem* b = bandAt(s, false);
    // The payload must be exactly source and field, separated by a newline.
    if (parts.size() != 2 || !b) {
        e->ignore();
        return;
    }
    const bool alt = e->modifiers() & Qt::AltModifier;
    const QPointF at = s - b->area().topLeft();
    // The drop point, snapped, with y never above the band's top, becomes the memo's corner;
    // keptInBand then moves it inside the band.
    const QRectF r(QPointF(snap(at.x(), alt), snap(std::max(0.0, at.y()), alt)),
                   fieldMemoSize(parts[0], parts[1], alt));
    insertFieldAt(b->node(), keptInBand(r, b, alt), parts[0], parts[1], alt);
    e->acceptProposedAction();
}

TemplateNode* DesignCanvas::insertField(const QString& dataSet, const QString& field)
{
    // Into the band worked on, or the first data band of that source.
    TemplateNode* band = nullptr;
    for (TemplateNode* n : m_selection)
        band = band ? band : m_bands.contains(n) ? n : m_objects.contains(n) ? n->parent : nullptr;
    if (!band)
        for (TemplateNode* b : m_model->bands(m_page))
            if (!band && isDataBand(b->tag)
                && DesignModel::dataSetOf(b).compare(dataSet, Qt::CaseInsensitive) == 0)
                band = b;
    if (!band)
        band = targetBand();
    // A band with no item on this canvas is refused.
    if (!band || !m_bands.contains(band))
        return nullptr;
    return insertFieldAt(band, freePlace(band, fieldMemoSize(dataSet, field, false)), dataSet, field, false);
}

QSizeF DesignCanvas::fieldMemoSize(const QString& dataSet, const QString& field, bool alt) const
{
    // As high as a line of its font: on the grid, the least number of
    // steps that holds it; off it, the half centimetre authors know.
    const double line = memoLineHeight();
    // Example: a 15 px line with an 8 px grid takes ceil(1.875) = 2 steps, 16 px; off the grid, it
    // is at least 5 mm.
    const double height =
        m_snap && !alt ? std::ceil(line / m_gridStep - 1e-9) * m_gridStep : std::max(line, kPixelsPerMm * 5);
    // Without a width callback a field memo is 100 px wide.
    return QSizeF(m_fieldWidth ? m_fieldWidth(dataSet, field) : 100, height);
}

QRectF DesignCanvas::freePlace(const TemplateNode* band, const QSizeF& size) const
{
    // Row by row from the band's top, right of everything the row holds, as
    // fields inserted one after another make a line; a row starts at the
    // band's top or under an object. With no room in any row, it goes under
    // everything and the band grows; a memo taller than an empty band makes
    // it grow too.
    const double width = DesignModel::printableWidth(m_model->pageOf(band));
    // A memo taller than the band still fits the top row.
    const double height = std::max(DesignModel::bandHeight(band), size.height());
    // Rounds up to the grid when snapping is on, whatever Alt says.
    auto up = [this](double v) { return m_snap ? std::ceil(v / m_gridStep - 1e-9) * m_gridStep : v; };
    QList<QRectF> taken;
    QList<double> tops{0};
    for (const TemplateNode* o : DesignModel::objects(band)) {
        const QRectF r = DesignModel::objectRect(o).normalized();
        // A line has no area, yet nothing is to be put over it either.
        taken << r.adjusted(0, 0, r.width() < 1 ? 1 : 0, r.height() < 1 ? 1 : 0);
        tops << up(r.bottom());
    }
    std::sort(tops.begin(), tops.end());
    for (const double top : tops) {
        if (top + size.height() > height + 1e-6)
            break;
        double right = 0;
        for (const QRectF& t : std::as_const(taken))
            if (t.top() < top + size.height() - 0.01 && t.bottom() > top + 0.01)
                right = std::max(right, t.right());
        const double left = up(right);
        // A row with nothing in it always takes the memo, even one wider than the band. Example: a
        // 500 wide band with objects across x 0 to 400 on top; a 100 wide memo goes to x 400.
        if (left == 0 || left + size.width() <= width + 1e-6)
            return QRectF(QPointF(left, top), size);
    }
    // With no row fitting, it goes under the lowest object.
    return QRectF(QPointF(0, tops.back()), size);
}

TemplateNode* DesignCanvas::insertFieldAt(TemplateNode* band, const QRectF& r, const QString& ds, const QString& field,
                                          bool alt)
{
    TemplateNode* header = nullptr;
    QRectF headerRect;
    // A field dropped into a data band with a header also gets its name in the header, in the same
    // size and column.
    if (isDataBand(band->tag)) {
        header = m_model->headerOf(band);
        if (header) {
            // Its name above it, on the header's last line where it fits
            // and where nothing is yet.
            double top = std::max(0.0, band::Height.number(*header) - r.height());
            // Snapped down so it does not run past the header's bottom.
            if (m_snap && !alt)
                top = std::floor(top / m_gridStep + 1e-9) * m_gridStep;
            headerRect = QRectF(QPointF(r.left(), top), r.size());
            for (const TemplateNode* o : DesignModel::objects(header))
                if (DesignModel::objectRect(o).normalized().intersects(headerRect.adjusted(0.01, 0.01, -0.01, -0.01))) {
                    headerRect = freePlace(header, r.size());
                    break;
                }
        }
    }
    // The model inserts the memo and, with a header, its caption.
    TemplateNode* memo = m_model->insertFieldMemo(band, ds, field, r, header, headerRect);
    if (memo)
        select({memo});
    return memo;
}

void DesignCanvas::contextMenuEvent(QContextMenuEvent* e)
{
    // The menu works on what was clicked: an object not selected yet is
    // selected first, a click on a band's empty part selects the band.
    const QPointF s = mapToScene(e->pos());
    if (ObjectItem* o = objectAt(s)) {
        // An object under the pointer is selected alone only if it is not already in the
        // selection, so a menu on a multi-selection keeps it.
        if (!m_selection.contains(o->node()))
            select({o->node()});
    } else if (BandItem* b = bandAt(s, false)) {
        // A click on the page's own area selects nothing, as select drops page nodes.
        if (!m_selection.contains(b->node()))
            select({b->node()});
    }
    // The menu is requested even when nothing lies under the pointer.
    emit contextMenuRequested(e->globalPos());
    e->accept();
}

} // namespace borvik::report
