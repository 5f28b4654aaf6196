#include "report/Renderer.h"
#include "report/EngineText.h"

#include <QFont>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>

#include <cmath>
#include <mutex>
#include <optional>

namespace borvik::report {

class LaidOutText {
public:
    std::mutex lock;
    // What the document was laid out from.
    QString html;
    double width = 0;
    std::optional<QTextDocument> document;
};

namespace {

void layOut(QTextDocument& doc, const QString& html, double width)
{
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(width);
    doc.size(); // lays it out whole
}

void drawRichText(QPainter& painter, const Primitive& p)
{
    const double width = std::max(1.0, p.rect.width() - 2 * p.gapX);
    std::optional<QTextDocument> own;
    std::unique_lock<std::mutex> hold;
    QTextDocument* doc = nullptr;
    if (p.laidOut) {
        // The text may have changed since (the total of pages is filled in
        // once the pages are known).
        LaidOutText& kept = *p.laidOut;
        hold = std::unique_lock(kept.lock);
        if (!kept.document || kept.width != width || !(kept.html.isSharedWith(p.text) || kept.html == p.text)) {
            kept.document.emplace();
            layOut(*kept.document, p.text, width);
            kept.html = p.text;
            kept.width = width;
        }
        doc = &*kept.document;
    } else {
        own.emplace();
        layOut(*own, p.text, width);
        doc = &*own;
    }
    const double spare = p.rect.height() - 2 * p.gapY - doc->size().height();
    const double down = p.vAlign == VAlign::Bottom ? spare : p.vAlign == VAlign::Center ? spare / 2 : 0;
    painter.save();
    painter.translate(p.rect.left() + p.gapX, p.rect.top() + p.gapY + std::max(0.0, down));
    doc->drawContents(&painter, QRectF(0, 0, p.rect.width() - 2 * p.gapX, p.rect.height() - 2 * p.gapY));
    painter.restore();
}


int alignment(const Primitive& p)
{
    int f = 0;
    switch (p.hAlign) {
    case HAlign::Left: f |= Qt::AlignLeft; break;
    case HAlign::Right: f |= Qt::AlignRight; break;
    case HAlign::Center: f |= Qt::AlignHCenter; break;
    case HAlign::Block: f |= Qt::AlignJustify; break;
    }
    switch (p.vAlign) {
    case VAlign::Top: f |= Qt::AlignTop; break;
    case VAlign::Bottom: f |= Qt::AlignBottom; break;
    case VAlign::Center: f |= Qt::AlignVCenter; break;
    }
    if (p.wordWrap)
        f |= Qt::TextWordWrap;
    return f;
}

// Setting a font costs; consecutive texts mostly share one.
class FontState {
public:
    void apply(QPainter& painter, const Primitive& p)
    {
        if (m_valid && p.fontFamily == m_family && p.fontPixels == m_px && p.fontStyle == m_style)
            return;
        QFont f(p.fontFamily.isEmpty() ? QStringLiteral("Arial") : p.fontFamily);
        f.setPixelSize(std::max(1, int(std::lround(p.fontPixels))));
        f.setBold(p.fontStyle & FontBold);
        f.setItalic(p.fontStyle & FontItalic);
        f.setUnderline(p.fontStyle & FontUnderline);
        f.setStrikeOut(p.fontStyle & FontStrikeOut);
        painter.setFont(f);
        m_family = p.fontFamily;
        m_px = p.fontPixels;
        m_style = p.fontStyle;
        m_valid = true;
    }

private:
    QString m_family;
    double m_px = 0;
    int m_style = 0;
    bool m_valid = false;
};

void drawFrame(QPainter& painter, const Primitive& p)
{
    if (!p.frameLines || !p.frameColor.isValid())
        return;
    QPen pen(p.frameColor);
    pen.setWidthF(p.frameWidth);
    pen.setStyle(p.frameStyle);
    painter.setPen(pen);
    const QRectF& r = p.rect;
    if (p.frameLines & FrameLeft)
        painter.drawLine(r.topLeft(), r.bottomLeft());
    if (p.frameLines & FrameRight)
        painter.drawLine(r.topRight(), r.bottomRight());
    if (p.frameLines & FrameTop)
        painter.drawLine(r.topLeft(), r.topRight());
    if (p.frameLines & FrameBottom)
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace

void setRichText(Primitive& p, const QString& html)
{
    p.kind = Primitive::Kind::RichText;
    p.text = html;
    p.laidOut = std::make_shared<LaidOutText>();
}

void renderPage(QPainter& painter, const PreparedPage& page) { renderItems(painter, page.items); }

void renderItems(QPainter& painter, const QList<Primitive>& items)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    FontState font;
    for (const Primitive& p : items) {
        switch (p.kind) {
        case Primitive::Kind::Text: {
            if (p.fill.isValid())
                painter.fillRect(p.rect, p.fill);
            if (!p.text.isEmpty()) {
                font.apply(painter, p);
                painter.setPen(p.textColor);
                // Fonts here may be a little taller than the designer's; a
                // top-aligned memo lends its last line's descenders some room
                // below so a tight memo is not cut off.
                const double slack = p.vAlign == VAlign::Top ? p.fontPixels * 0.3 : 0;
                painter.drawText(p.rect.adjusted(p.gapX, p.gapY, -p.gapX, slack - p.gapY), alignment(p), p.text);
            }
            drawFrame(painter, p);
            break;
        }
        case Primitive::Kind::Line: {
            QPen pen(p.frameColor.isValid() ? p.frameColor : QColor(Qt::black));
            pen.setWidthF(p.frameWidth);
            pen.setStyle(p.frameStyle);
            painter.setPen(pen);
            painter.drawLine(p.rect.topLeft(), p.rect.bottomRight());
            break;
        }
        case Primitive::Kind::Rect:
        case Primitive::Kind::Ellipse: {
            QPen pen(p.frameColor.isValid() ? p.frameColor : QColor(Qt::black));
            pen.setWidthF(p.frameWidth);
            pen.setStyle(p.frameStyle);
            painter.setPen(p.frameLines ? pen : QPen(Qt::NoPen));
            painter.setBrush(p.fill.isValid() ? QBrush(p.fill) : QBrush(Qt::NoBrush));
            if (p.kind == Primitive::Kind::Rect)
                painter.drawRect(p.rect);
            else
                painter.drawEllipse(p.rect);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case Primitive::Kind::Image: {
            if (p.fill.isValid())
                painter.fillRect(p.rect, p.fill);
            if (!p.image.isNull()) {
                QRectF target = p.rect;
                if (p.keepAspect) {
                    const QSizeF s = QSizeF(p.image.size()).scaled(p.rect.size(), Qt::KeepAspectRatio);
                    target = QRectF(QPointF(p.rect.left() + (p.rect.width() - s.width()) / 2,
                                            p.rect.top() + (p.rect.height() - s.height()) / 2),
                                    s);
                }
                painter.drawImage(target, p.image);
            }
            drawFrame(painter, p);
            break;
        }
        case Primitive::Kind::Path: {
            if (p.frameLines && p.frameColor.isValid()) {
                QPen pen(p.frameColor);
                pen.setWidthF(p.frameWidth);
                pen.setStyle(p.frameStyle);
                painter.setPen(pen);
            } else {
                painter.setPen(Qt::NoPen);
            }
            painter.setBrush(p.brush);
            painter.drawPath(p.path);
            painter.setBrush(Qt::NoBrush);
            break;
        }
        case Primitive::Kind::RichText: {
            if (p.fill.isValid())
                painter.fillRect(p.rect, p.fill);
            drawRichText(painter, p);
            drawFrame(painter, p);
            break;
        }
        }
    }
    painter.restore();
}

void renderPage(QPainter& painter, const PreparedPage& page, const QRectF& target)
{
    if (page.size.isEmpty())
        return;
    const double s = std::min(target.width() / page.size.width(), target.height() / page.size.height());
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(s, s);
    painter.setClipRect(QRectF(QPointF(0, 0), page.size));
    renderPage(painter, page);
    painter.restore();
}

QPageLayout pageLayoutOf(const PreparedPage& page)
{
    const QSizeF mm(page.size.width() / kPixelsPerMm, page.size.height() / kPixelsPerMm);
    // The page size is given portrait; the orientation turns it.
    const bool wide = mm.width() > mm.height();
    const QPageSize size(wide ? mm.transposed() : mm, QPageSize::Millimeter);
    return QPageLayout(size, wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
}

Status printReport(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage)
{
    const int n = report.pageCount();
    if (n == 0)
        return Status::fail(engineText(QStringLiteral("Nie je čo tlačiť")));
    const int first = fromPage <= 0 ? 0 : std::min(fromPage, n) - 1;
    const int last = toPage <= 0 ? n - 1 : std::min(toPage, n) - 1;
    if (first > last)
        return Status::fail(engineText(QStringLiteral("Nie je čo tlačiť")));
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(report.pages[first]));
    QPainter painter;
    if (!painter.begin(&printer))
        return Status::fail(engineText(QStringLiteral("Tlačiareň sa nedala spustiť")));
    for (int i = first; i <= last; ++i) {
        const PreparedPage& page = report.pages[i];
        if (i > first) {
            printer.setPageLayout(pageLayoutOf(page));
            if (!printer.newPage()) {
                painter.end();
                return Status::fail(engineText(QStringLiteral("Tlačiareň sa zastavila na strane %1")).arg(i + 1));
            }
        }
        const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
        painter.save();
        const double s = paper.width() / page.size.width();
        painter.scale(s, s);
        renderPage(painter, page);
        painter.restore();
    }
    if (!painter.end())
        return Status::fail(engineText(QStringLiteral("Tlačiareň nedokončila tlač")));
    return Status::ok();
}

} // namespace borvik::report
