#include "report/Export.h"

namespace borvik::report {

Status exportRtf(const PreparedReport&, const QString&, const RtfOptions&) { return Status::fail(QStringLiteral("not implemented")); }

} // namespace borvik::report
