#pragma once
// The rich text object (TfrxRichView): RTF, hex-encoded or as written, with
// [expressions] whose values are put into it as text, or RTF from a field.

#include "report/ObjectKind.h"

namespace borvik::report {

const ObjectKind& richTextKind();

} // namespace borvik::report
