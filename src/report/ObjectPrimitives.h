#pragma once
// One template object -> the primitives that draw it. The layout calls it
// with what it evaluated for the row being printed, the designer with the
// object's raw text, so the page in the designer is drawn by the same code
// as the preview, the printer and the PDF. Each kind draws by the function
// its entry in the registry (Kinds.h) names.

#include "report/ObjectKind.h"

#include <QList>
#include <QPointF>

namespace borvik::report {

// Appends the primitives of o with its band's top-left corner at origin
// (x at the page's left margin). An empty memo without frame and fill and a
// picture without image, frame and fill append nothing. Answers how many
// were appended.
int objectPrimitives(const TemplateObject& o, const ObjectContent& content, const QPointF& origin,
                     QList<Primitive>& out);

// The designer's content of an object: its raw text and no data; a memo
// that takes its text's width takes that of its raw text.
ObjectContent designContent(const TemplateObject& o);

} // namespace borvik::report
