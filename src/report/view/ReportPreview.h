#pragma once

#include "report/PreparedPage.h"
#include "report/Status.h"

#include <QWidget>

class QPrinter;
class QScrollArea;
class QListWidget;

namespace borvik::report {

class PageView;

// Shows prepared pages: scrolling pages with zoom, a thumbnail list, and
// printing. It keeps its own copy of the pages, so they outlive the data
// sources they came from. Pages are painted on demand.
class ReportPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.3;
    static constexpr double kMaxZoom = 3.0;

    explicit ReportPreview(QWidget* parent = nullptr);
    ~ReportPreview() override;

    void setReport(const PreparedReport& report);
    const PreparedReport& report() const { return m_report; }
    void clear();

    int pageCount() const { return m_report.pageCount(); }
    // 0-based.
    int currentPage() const { return m_page; }
    void setCurrentPage(int page);

    double zoom() const { return m_zoom; }
    // Clamped to [kMinZoom, kMaxZoom].
    void setZoom(double zoom);

    void setThumbnailsVisible(bool visible);
    bool thumbnailsVisible() const;

    // While locked the preview takes new pages without painting them (the
    // report is being prepared again); unlock shows what it holds.
    void lock();
    void unlock();
    bool isLocked() const { return m_locked; }
    // Repaints everything (after unlock or a changed report).
    void refresh();

    // Prints on the given printer; print() asks with a print dialog and
    // returns false when it was cancelled.
    Status printTo(QPrinter& printer, int fromPage = 0, int toPage = 0);
    bool print();

signals:
    void pageChanged(int page);
    void zoomChanged(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void updateCurrentFromScroll();
    void rebuildThumbnails();
    void scrollToPage(int page);

    friend class PageView;

    PreparedReport m_report;
    int m_page = 0;
    double m_zoom = 1.0;
    bool m_locked = false;
    QScrollArea* m_scroll = nullptr;
    bool m_scrollingToPage = false; // the page is set, not read from the scroll
    PageView* m_view = nullptr;
    QListWidget* m_thumbs = nullptr;
};

} // namespace borvik::report
