#pragma once

#include <QLocale>

namespace borvik::script {
class Environment;
}

namespace borvik::report {

// The number and date functions of a report's script (FormatFloat,
// FloatToStr, FormatDateTime, the %f and %n of Format) print with the
// report's settings, as its display formats do, so one page never mixes
// two sets of separators.
void addReportFormatFunctions(script::Environment& env, const QLocale& locale);

} // namespace borvik::report
