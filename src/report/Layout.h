#pragma once

#include "report/Aggregates.h"
#include "report/LayoutInput.h"
#include "report/PreparedPage.h"
#include "report/Status.h"

#include <QHash>
#include <QLocale>
#include <QMap>
#include <QStringList>
#include <functional>
#include <vector>

namespace borvik::report {

// Lays a template out into pages, band by band: report title, page header
// and column header on each page, data bands with their headers, group
// headers and footers and details, footers, the summary, and the page footer
// at the bottom of each page. [TotalPages#] is filled in a second pass over
// the pages made. What its expressions read is its LayoutContext's, its
// totals its Aggregates'.
Status layoutReport(const LayoutInput& in, std::vector<PreparedPage>& pages, QStringList& warnings);

} // namespace borvik::report
