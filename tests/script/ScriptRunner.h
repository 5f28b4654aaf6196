#pragma once
// Runs small scripts against the standard environment plus `Print`, and
// renders what happened as one text: the printed lines, then
// "compile error: ..." or "runtime error (line N): ...".

#include "script/Executor.h"

#include <QString>

namespace borvik::script::test {

struct ScriptCase {
    const char *name;
    const char *source;
    const char *expected;
};

std::shared_ptr<Environment> testEnvironment(QStringList *out);
QString runScript(const QString &source);

} // namespace borvik::script::test
