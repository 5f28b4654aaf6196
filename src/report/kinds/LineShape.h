#pragma once
// The line (TfrxLineView), drawn along the longer side of its box or
// across it, and the shape (TfrxShapeView), a rectangle or an ellipse.

#include "report/ObjectKind.h"

namespace borvik::report {

const ObjectKind& lineKind();
const ObjectKind& shapeKind();

} // namespace borvik::report
