#pragma once
// The gradient (TfrxGradientView): a box filled from one colour to another,
// across, down, from its middle or from its centre outwards.

#include "report/ObjectKind.h"

namespace borvik::report {

const ObjectKind& gradientKind();

} // namespace borvik::report
