#include "report/Export.h"

namespace borvik::report {

Status exportXls(const PreparedReport&, const QString&, const SheetOptions&) { return Status::fail(QStringLiteral("not implemented")); }
Status exportRtf(const PreparedReport&, const QString&, const RtfOptions&) { return Status::fail(QStringLiteral("not implemented")); }

} // namespace borvik::report
