#pragma once

#include "report/ReportObjects.h"
#include "report/Status.h"

namespace borvik::report {

// zint's symbology for a BarType of the template (bcCode39, bcCodeQR...);
// 0 when it is not one we draw. twoD tells a matrix code.
int barcodeSymbology(const QString& barType, bool* twoD = nullptr);

// Encodes data and appends the bars as one filled outline (vectors in the
// PDF) and, when the spec shows text, the human-readable line below them.
// A one-dimensional code puts each module zoom pixels wide, narrower when
// the object is too small for that; a matrix code fills the object with
// square modules. Data the symbology cannot encode is an error naming
// the reason; nothing is appended then.
Status barcodePrimitives(const BarcodeSpec& spec, const QString& data, const QRectF& rect, QList<Primitive>& out);

} // namespace borvik::report
