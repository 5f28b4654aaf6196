#pragma once

#include "report/PreparedPage.h"
#include "report/Status.h"

class QPainter;
class QPrinter;

namespace borvik::report {

// Draws a prepared page with the painter's current transform, one unit
// being one template pixel. The same routine serves screen, printer and PDF.
void renderPage(QPainter& painter, const PreparedPage& page);
// Draws primitives the same way (the designer draws each object with it).
void renderItems(QPainter& painter, const QList<Primitive>& items);

// Draws the page scaled into target (keeps the page's aspect ratio).
void renderPage(QPainter& painter, const PreparedPage& page, const QRectF& target);

// Makes p the rich text html, laid out once for all its drawings.
void setRichText(Primitive& p, const QString& html);

// Prints pages [fromPage, toPage] (1-based; 0 means all) on a set-up
// printer. Paper size and orientation follow each page.
Status printReport(const PreparedReport& report, QPrinter& printer, int fromPage = 0, int toPage = 0);

} // namespace borvik::report

#include <QPageLayout>

namespace borvik::report {
// The paper of a prepared page, without margins.
QPageLayout pageLayoutOf(const PreparedPage& page);
} // namespace borvik::report
