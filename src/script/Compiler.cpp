#include "script/Compiler.h"
#include "script/Parser.h"

namespace borvik::script {

using parse::Parser;

bool parseRoutineHeading(Environment &env, const QString &text, QString &name, Signature &sig, bool &isCtor, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.heading(name, sig, isCtor, error);
}

bool parsePropertyDecl(Environment &env, const QString &text, PropDef &prop, bool &readable, bool &writable, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.property(prop, readable, writable, error);
}

bool parseDeclarations(Environment &env, const QString &text, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.declarations(error);
}

const Type *parseTypeName(Environment &env, const QString &text, QString &error)
{
    Parser p(text, nullptr, &env, &env, nullptr);
    return p.typeOnly(error);
}

CompileResult compile(const QString &source, std::shared_ptr<const Environment> env, const QString &scriptName)
{
    CompileResult res;
    auto unit = std::make_shared<Unit>();
    unit->name = scriptName;
    unit->env = env;
    {
        Parser p(source, unit.get(), nullptr, env.get(), &res.messages);
        p.compileUnit();
    }
    bool failed = false;
    for (const auto &m : res.messages) failed = failed || m.kind == CompileMessage::Error;
    if (!failed) res.unit = std::move(unit);
    return res;
}

QString CompileMessage::toString() const
{
    const char *k = kind == Error ? "Error" : kind == Warning ? "Warning" : "Hint";
    return QStringLiteral("[%1] (%2:%3): %4").arg(QLatin1String(k)).arg(line).arg(col).arg(text);
}

} // namespace borvik::script
