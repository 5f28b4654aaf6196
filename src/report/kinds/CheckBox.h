#pragma once
// The check box (TfrxCheckBoxView): a tick or a cross for a field, an
// expression or its own Checked; spreadsheets and RTF get a ballot box.

#include "report/ObjectKind.h"

namespace borvik::report {

const ObjectKind& checkBoxKind();

} // namespace borvik::report
