#include "report/view/ReportPreview.h"

#include "report/Renderer.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

namespace borvik::report {

namespace {
constexpr int kPageGap = 10;
constexpr int kThumbWidth = 110;
} // namespace

// The pages one below the other; paints only the pages in the exposed area,
// so a long report shows its first page at once.
class PageView : public QWidget {
public:
    explicit PageView(ReportPreview* owner) : QWidget(owner), m_owner(owner)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void relayout()
    {
        m_tops.clear();
        const double z = m_owner->m_zoom;
        int y = kPageGap;
        int w = 0;
        for (const PreparedPage& p : m_owner->m_report.pages) {
            m_tops.push_back(y);
            y += int(std::ceil(p.size.height() * z)) + kPageGap;
            w = std::max(w, int(std::ceil(p.size.width() * z)));
        }
        resize(w + 2 * kPageGap, std::max(y, kPageGap));
        update();
    }

    int pageTop(int page) const { return page >= 0 && page < int(m_tops.size()) ? m_tops[page] : 0; }

    int pageAt(int y) const
    {
        if (m_tops.empty())
            return 0;
        auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
        return std::max(0, int(it - m_tops.begin()) - 1);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter painter(this);
        painter.fillRect(e->rect(), QColor(0x80, 0x80, 0x80));
        if (m_owner->m_locked)
            return;
        const double z = m_owner->m_zoom;
        const auto& pages = m_owner->m_report.pages;
        for (int i = pageAt(e->rect().top()); i < int(pages.size()); ++i) {
            const PreparedPage& p = pages[i];
            const QRectF r((width() - p.size.width() * z) / 2, m_tops[i], p.size.width() * z, p.size.height() * z);
            if (r.top() > e->rect().bottom())
                break;
            painter.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
            painter.fillRect(r, Qt::white);
            renderPage(painter, p, r);
        }
    }

private:
    ReportPreview* m_owner;
    std::vector<int> m_tops;
};

namespace {

// Draws a page's picture into its thumbnail row when the row is shown.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    ThumbnailDelegate(const PreparedReport& report, QObject* parent) : QStyledItemDelegate(parent), m_report(report) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int i = index.row();
        double ratio = 1.414;
        if (i >= 0 && i < m_report.pageCount() && m_report.pages[i].size.width() > 0)
            ratio = m_report.pages[i].size.height() / m_report.pages[i].size.width();
        return QSize(kThumbWidth, int(kThumbWidth * ratio) + 22);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int i = index.row();
        if (option.state & QStyle::State_Selected)
            painter->fillRect(option.rect, option.palette.highlight());
        if (i < 0 || i >= m_report.pageCount())
            return;
        const QRect r = option.rect.adjusted(8, 4, -8, -20);
        painter->fillRect(r, Qt::white);
        renderPage(*painter, m_report.pages[i], r);
        painter->setPen(Qt::black);
        painter->drawText(QRect(option.rect.left(), r.bottom() + 2, option.rect.width(), 16), Qt::AlignCenter,
                          QString::number(i + 1));
    }

private:
    const PreparedReport& m_report;
};

} // namespace

ReportPreview::ReportPreview(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_thumbs = new QListWidget(this);
    m_thumbs->setFixedWidth(kThumbWidth + 30);
    m_thumbs->setItemDelegate(new ThumbnailDelegate(m_report, m_thumbs));
    m_thumbs->setUniformItemSizes(false);
    m_thumbs->hide();
    m_scroll = new QScrollArea(this);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_view = new PageView(this);
    m_scroll->setWidget(m_view);
    layout->addWidget(m_thumbs);
    layout->addWidget(m_scroll, 1);
    // The page keys go page by page wherever the preview is shown (the
    // scroll area alone would move a screenful, and not at all to the end).
    m_scroll->installEventFilter(this);
    setFocusProxy(m_scroll);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { updateCurrentFromScroll(); });
    connect(m_thumbs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != m_page)
            setCurrentPage(row);
    });
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(const PreparedReport& report)
{
    m_report = report;
    m_page = 0;
    if (!m_locked)
        rebuild();
}

void ReportPreview::clear() { setReport(PreparedReport{}); }

void ReportPreview::rebuild()
{
    m_view->relayout();
    rebuildThumbnails();
    m_page = std::clamp(m_page, 0, std::max(0, pageCount() - 1));
    scrollToPage(m_page);
    emit pageChanged(m_page);
}

void ReportPreview::rebuildThumbnails()
{
    const QSignalBlocker block(m_thumbs);
    m_thumbs->clear();
    for (int i = 0; i < pageCount(); ++i)
        m_thumbs->addItem(QString());
    if (pageCount() > 0)
        m_thumbs->setCurrentRow(m_page);
}

void ReportPreview::scrollToPage(int page)
{
    // Not a signal blocker: the scroll area moves the pages on the bar's
    // own signal.
    m_scrollingToPage = true;
    m_scroll->verticalScrollBar()->setValue(m_view->pageTop(page) - kPageGap);
    m_scrollingToPage = false;
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if (mods == Qt::NoModifier || mods == Qt::ControlModifier) {
            switch (key->key()) {
            case Qt::Key_PageDown: setCurrentPage(m_page + 1); return true;
            case Qt::Key_PageUp: setCurrentPage(m_page - 1); return true;
            case Qt::Key_Home: setCurrentPage(0); return true;
            case Qt::Key_End: setCurrentPage(pageCount() - 1); return true;
            default: break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ReportPreview::setCurrentPage(int page)
{
    if (pageCount() == 0)
        return;
    page = std::clamp(page, 0, pageCount() - 1);
    scrollToPage(page);
    if (page == m_page)
        return;
    m_page = page;
    {
        const QSignalBlocker block(m_thumbs);
        m_thumbs->setCurrentRow(page);
    }
    emit pageChanged(page);
}

void ReportPreview::updateCurrentFromScroll()
{
    if (m_scrollingToPage)
        return;
    const int y = m_scroll->verticalScrollBar()->value() + m_scroll->viewport()->height() / 3;
    const int page = m_view->pageAt(y);
    if (page == m_page || page >= pageCount())
        return;
    m_page = page;
    {
        const QSignalBlocker block(m_thumbs);
        m_thumbs->setCurrentRow(page);
    }
    emit pageChanged(page);
}

void ReportPreview::setZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (std::abs(zoom - m_zoom) < 1e-9)
        return;
    m_zoom = zoom;
    const int page = m_page;
    m_view->relayout();
    scrollToPage(page);
    emit zoomChanged(zoom);
}

void ReportPreview::setThumbnailsVisible(bool visible) { m_thumbs->setVisible(visible); }
bool ReportPreview::thumbnailsVisible() const { return !m_thumbs->isHidden(); }

void ReportPreview::lock()
{
    m_locked = true;
    m_view->update();
}

void ReportPreview::unlock()
{
    if (!m_locked)
        return;
    m_locked = false;
    rebuild();
}

void ReportPreview::refresh()
{
    if (m_locked)
        return;
    m_view->relayout();
    m_thumbs->viewport()->update();
}

Status ReportPreview::printTo(QPrinter& printer, int fromPage, int toPage)
{
    return printReport(m_report, printer, fromPage, toPage);
}

bool ReportPreview::print()
{
    if (pageCount() == 0)
        return false;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, pageCount());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = m_page + 1;
    }
    return printTo(printer, from, to).isOk();
}

} // namespace borvik::report
