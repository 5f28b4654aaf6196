#include "report/Renderer.h"

#include <QPainter>
#include <QPrinter>

namespace borvik::report {

void renderPage(QPainter& painter, const PreparedPage& page) {}

void renderPage(QPainter& painter, const PreparedPage& page, const QRectF& target) {}

Status printReport(const PreparedReport& report, QPrinter& printer, int fromPage, int toPage)
{
    return Status::fail(QStringLiteral("not implemented"));
}

} // namespace borvik::report
