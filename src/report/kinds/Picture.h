#pragma once
// The picture (TfrxPictureView): an image from a file its FileLink names
// (a name, an expression or text with [expressions]) or from a field.

#include "report/ObjectKind.h"

namespace borvik::report {

const ObjectKind& pictureKind();

} // namespace borvik::report
