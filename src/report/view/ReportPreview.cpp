#include "report/view/ReportPreview.h"

#include "report/Renderer.h"

#include <QPrinter>

#include <algorithm>

namespace borvik::report {

ReportPreview::ReportPreview(QWidget* parent) : QWidget(parent) {}
ReportPreview::~ReportPreview() = default;

void ReportPreview::setReport(const PreparedReport& report)
{
    if (m_locked)
        return;
    m_report = report;
    m_page = 0;
}

void ReportPreview::clear() { m_report = {}; m_page = 0; }

void ReportPreview::setCurrentPage(int page)
{
    page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    if (page == m_page)
        return;
    m_page = page;
    emit pageChanged(page);
}

void ReportPreview::setZoom(double zoom)
{
    zoom = std::clamp(zoom, kMinZoom, kMaxZoom);
    if (zoom == m_zoom)
        return;
    m_zoom = zoom;
    emit zoomChanged(zoom);
}

void ReportPreview::setThumbnailsVisible(bool) {}
bool ReportPreview::thumbnailsVisible() const { return false; }
void ReportPreview::lock() { m_locked = true; }
void ReportPreview::unlock() { m_locked = false; }
void ReportPreview::refresh() {}
Status ReportPreview::printTo(QPrinter& printer, int fromPage, int toPage) { return printReport(m_report, printer, fromPage, toPage); }
bool ReportPreview::print() { return false; }
void ReportPreview::rebuild() {}
void ReportPreview::updateCurrentFromScroll() {}
void ReportPreview::rebuildThumbnails() {}

} // namespace borvik::report
