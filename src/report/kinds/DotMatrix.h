#pragma once
// The objects of dot-matrix pages (TfrxDMPMemoView, TfrxDMPLineView): a
// memo and a line that a text printer prints in its character cells, read,
// drawn and scripted as the memo and the line they extend.

#include "report/ObjectKind.h"

namespace borvik::report {

const ObjectKind& dotMatrixMemoKind();
const ObjectKind& dotMatrixLineKind();

} // namespace borvik::report
