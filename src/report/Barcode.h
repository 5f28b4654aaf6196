#pragma once

#include "report/ReportObjects.h"
#include "report/Status.h"

namespace borvik::report {

// zint's symbology for a BarType of the template (bcCode39, bcCodeQR...);
// 0 when it is not one we draw. twoD tells a matrix code.
int barcodeSymbology(const QString& barType, bool* twoD = nullptr);

// Encodes data and appends the bars as one filled outline (vectors in the
// PDF) and, when the spec shows text, the human-readable line below them.
// A one-dimensional code puts each module zoom pixels wide, never narrower
// than a scanner reads at 300 dpi; where the spec asks for auto-size and
// grow is set, rect grows to hold it, otherwise narrower modules are drawn
// and *needed (when given) is the width the code needs (0 when it fits).
// A matrix code fills the object with square modules. Data the symbology
// cannot encode is an error naming the reason; nothing is appended then.
Status barcodePrimitives(const BarcodeSpec& spec, const QString& data, QRectF& rect, QList<Primitive>& out, bool grow = false,
                         double* needed = nullptr);

} // namespace borvik::report
