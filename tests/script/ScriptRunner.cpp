#include "ScriptRunner.h"

#include "script/StdLib.h"

namespace borvik::script::test {

std::shared_ptr<Environment> testEnvironment(QStringList *out)
{
    auto env = Environment::standard();
    env->addFunction(QStringLiteral("procedure Print(const V: Variant)"), [out](NativeCall &c) {
        const Value &v = c.arg(0);
        QString s;
        switch (v.k) {
        case VK::Real: s = stdlib::floatToStr(v.d); break;
        case VK::Bool: s = v.i ? QStringLiteral("True") : QStringLiteral("False"); break;
        case VK::Null: s = QStringLiteral("Null"); break;
        case VK::Empty: s = QStringLiteral("Unassigned"); break;
        case VK::Int: s = QString::number(v.i); break;
        default: s = v.text();
        }
        out->append(s);
    });
    return env;
}

QString runScript(const QString &source)
{
    QStringList out;
    auto env = testEnvironment(&out);
    CompileResult c = compile(source, env, QStringLiteral("test"));
    if (!c.ok()) {
        QStringList msgs;
        for (const auto &m : c.messages) msgs << m.text;
        return QStringLiteral("compile error: ") + msgs.join(QLatin1String(" | "));
    }
    Executor ex(c.unit);
    ex.setInstructionLimit(50'000'000);
    RunResult r = ex.runMain();
    QString text = out.join(QLatin1Char('\n'));
    if (!r.ok()) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += QStringLiteral("runtime error (line %1): %2").arg(r.error.line).arg(r.error.message);
    }
    return text;
}

} // namespace borvik::script::test
