#pragma once
// The barcodes (TfrxBarCodeView) and matrix codes (TfrxBarcode2DView):
// their data from a field, an expression or a text with [expressions],
// encoded by libzint and drawn as vectors, with the text below a
// one-dimensional code.

#include "report/ObjectKind.h"
#include "report/Status.h"

#include <memory>
#include <vector>

namespace borvik::report {

struct BarcodeSpec : ObjectSpec {
    QString typeName;  // BarType as written
    int symbology = 0; // zint's number; 0: a type we cannot draw
    bool twoD = false;
    std::unique_ptr<Expr> expression; // Expression
    QString rawText;                  // Expression or Text as written (designer);
                                      // Text's parts are the object's, as a memo's
    int rotation = 0;                 // 0, 90, 180, 270
    bool showText = true;
    double zoom = 1;
    bool autoSize = true; // a one-dimensional code widens its object to its modules
    bool checksum = true;
    QColor color = Qt::black;
    ObjectFont font;
};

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

const ObjectKind& barcodeKind();
const ObjectKind& barcode2DKind();

} // namespace borvik::report
