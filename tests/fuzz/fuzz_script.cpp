// libFuzzer target: compile any text, run what compiles under limits, and
// call every routine without parameters. A crash, hang or sanitizer report
// is a defect; script errors are expected outcomes.

#include "script/Executor.h"
#include "script/StdClasses.h"

#include <QString>

using namespace borvik::script;

namespace {

std::shared_ptr<Environment> makeEnv()
{
    auto env = Environment::standard();
    env->addFunction(QStringLiteral("procedure Print(const V: Variant)"), [](NativeCall&) {});
    env->addFunction(QStringLiteral("function Twice(X: Integer): Integer"), [](NativeCall& c) { c.setResult(c.intArg(0) * 2); });
    // no file system from fuzzed scripts
    auto refuse = [](NativeCall&) { throw NativeError(QStringLiteral("files are off while fuzzing")); };
    env->addClass(QStringLiteral("TStrings")).method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), refuse);
    env->addClass(QStringLiteral("TStrings")).method(QStringLiteral("procedure SaveToFile(const FileName: String)"), refuse);
    env->addClass(QStringLiteral("TMemoryStream")).method(QStringLiteral("procedure LoadFromFile(const FileName: String)"), refuse);
    env->addClass(QStringLiteral("TMemoryStream")).method(QStringLiteral("procedure SaveToFile(const FileName: String)"), refuse);
    env->addClass(QStringLiteral("TFileStream")).method(QStringLiteral("constructor Create(const FileName: String; Mode: Integer)"), refuse);
    return env;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::shared_ptr<const Environment> env = makeEnv();
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CompileResult c = compile(text, env, QStringLiteral("fuzz"));
    for (const auto& m : c.messages) (void)m.toString();
    if (!c.ok()) return 0;
    Executor ex(c.unit);
    ex.setInstructionLimit(200000);
    ex.setMaxCallDepth(100);
    ex.runMain();
    int calls = 0;
    for (const QString& name : {QStringLiteral("Run"), QStringLiteral("Test"), QStringLiteral("F"), QStringLiteral("P")}) {
        if (ex.hasRoutine(name) && ++calls < 4) ex.call(name);
    }
    return 0;
}
