#pragma once
// The table of the report's script classes: the classes every element's
// derives from, and one per kind of the registry (Kinds.h), each with the
// members and the object maker its kind declares.

#include "report/ScriptObjects.h"

#include <vector>

namespace borvik::report {

// Every kind, parents before the classes derived from them.
const std::vector<ScriptObjectKind>& scriptObjectKinds();
// The kind bound to a template element; null when none is.
const ScriptObjectKind* scriptObjectKind(const QString& element);

// Declares the report's script classes, types and constants (colours,
// alignments, frame lines, font styles) on an environment.
void declareReportScriptClasses(script::Environment& env);

} // namespace borvik::report
