#include "script/Environment.h"

#include "script/Compiler.h"
#include "script/Executor.h"

namespace borvik::script {

Environment::Environment() = default;

std::shared_ptr<Environment> Environment::standard()
{
    auto env = std::make_shared<Environment>();
    env->addStandardLibrary();
    return env;
}

const NativeDef *Environment::addNative(const QString &key, Signature sig, NativeFn fn)
{
    m_natives.push_back(NativeDef{key, std::move(sig), std::move(fn)});
    const NativeDef *d = &m_natives.back();
    m_nativeByKey.insert(key, d);
    return d;
}

bool Environment::addFunction(const QString &declaration, NativeFn fn)
{
    return addNativeFunction(declaration, std::move(fn), nullptr);
}

bool Environment::parseFunction(const QString &declaration, QString &name, Signature &sig)
{
    QString err;
    bool ctor = false;
    if (!parseRoutineHeading(*this, declaration, name, sig, ctor, err) || ctor) {
        recordError(QStringLiteral("%1: %2").arg(declaration, ctor ? QStringLiteral("constructor outside a class") : err));
        return false;
    }
    return true;
}

bool Environment::addNativeFunction(const QString &declaration, NativeFn fn, void (*direct)(NativeCall &))
{
    QString name;
    Signature sig;
    if (!parseFunction(declaration, name, sig)) return false;
    const QString key = name.toUpper();
    const NativeDef *d = addNative(key, std::move(sig), std::move(fn));
    m_natives.back().direct = direct;
    m_functions.insert(key, d);
    return true;
}

namespace {

// The C++ type code (scalar::kCode) a declared type takes; 0 for a type
// that is not a scalar.
char scalarCode(const Type *t)
{
    if (!t) return 'v';
    switch (t->kind) {
    case TK::Boolean: return 'b';
    case TK::Integer: case TK::Char: case TK::Enum: return 'i';
    case TK::Real: return 'd';
    default: return 0;
    }
}

} // namespace

bool Environment::addScalarFunction(const QString &declaration, void (*fn)(), ScalarThunk thunk, const QByteArray &shape)
{
    QString name;
    Signature sig;
    if (!parseFunction(declaration, name, sig)) return false;
    QByteArray declared;
    for (const Param &p : sig.params) declared += p.mode == PMode::Var || p.mode == PMode::Out ? '\0' : scalarCode(p.type);
    declared += scalarCode(sig.result);
    if (declared != shape) {
        recordError(QStringLiteral("%1: the function's C++ types do not match the declaration").arg(declaration));
        return false;
    }
    // The host's own calls (Executor::callFunction) go through a NativeCall.
    NativeFn viaCall = [fn, thunk, shape](NativeCall &c) {
        ScalarCell a[scalar::kMaxParams] = {};
        for (int i = 0; i < int(shape.size()) - 1; ++i) {
            if (shape[i] == 'd') a[i].d = c.realArg(i);
            else a[i].i = c.intArg(i);
        }
        const ScalarCell r = thunk(fn, a);
        switch (shape.back()) {
        case 'd': c.setResult(r.d); break;
        case 'b': c.setResult(r.i != 0); break;
        case 'i': c.setResult(r.i); break;
        default: break;
        }
    };
    const QString key = name.toUpper();
    const NativeDef *d = addNative(key, std::move(sig), std::move(viaCall));
    m_natives.back().scalar = thunk;
    m_natives.back().scalarFn = fn;
    m_functions.insert(key, d);
    return true;
}

ClassBuilder Environment::addClass(const QString &name, const QString &parent)
{
    const QString key = name.toUpper();
    if (ClassDef *c = m_classByName.value(key, nullptr)) return ClassBuilder(this, c);
    m_classes.emplace_back();
    ClassDef *c = &m_classes.back();
    c->name = name;
    if (!parent.isEmpty()) {
        c->parent = m_classByName.value(parent.toUpper(), nullptr);
        if (!c->parent) recordError(QStringLiteral("Class %1: unknown parent class %2").arg(name, parent));
    }
    Type *t = m_pool.make(TK::Class, name);
    t->cls = c;
    c->type = t;
    m_classByName.insert(key, c);
    return ClassBuilder(this, c);
}

ClassBuilder &ClassBuilder::method(const QString &declaration, NativeFn fn)
{
    return addMethod(declaration, std::move(fn), nullptr);
}

ClassBuilder &ClassBuilder::addMethod(const QString &declaration, NativeFn fn, void (*direct)(NativeCall &))
{
    QString name, err;
    Signature sig;
    bool ctor = false;
    if (!parseRoutineHeading(*m_env, declaration, name, sig, ctor, err)) {
        m_env->recordError(QStringLiteral("%1.%2: %3").arg(m_cls->name, declaration, err));
        return *this;
    }
    if (ctor) sig.result = m_cls->type;
    MethodDef m;
    m.name = name;
    m.key = (m_cls->name + QLatin1Char('.') + name).toUpper();
    m.isConstructor = ctor;
    m.sig = sig;
    m_env->addNative(m.key, std::move(sig), std::move(fn));
    m_env->m_natives.back().direct = direct;
    for (auto &old : m_cls->methods) {
        if (old.name.compare(name, Qt::CaseInsensitive) == 0) {
            old = m;
            return *this;
        }
    }
    m_cls->methods.push_back(std::move(m));
    return *this;
}

ClassBuilder &ClassBuilder::property(const QString &declaration, NativeFn getter, NativeFn setter)
{
    PropDef p;
    bool readable = false, writable = false;
    QString err;
    if (!parsePropertyDecl(*m_env, declaration, p, readable, writable, err)) {
        m_env->recordError(QStringLiteral("%1.%2: %3").arg(m_cls->name, declaration, err));
        return *this;
    }
    const QString base = (m_cls->name + QLatin1Char('.') + p.name).toUpper();
    if (readable && getter) {
        Signature sig;
        sig.params = p.index;
        sig.result = p.type;
        p.getter = base + QStringLiteral(".GET");
        m_env->addNative(p.getter, std::move(sig), std::move(getter));
    }
    if (writable && setter) {
        Signature sig;
        sig.params = p.index;
        Param v;
        v.name = QStringLiteral("Value");
        v.type = p.type;
        sig.params.push_back(v);
        p.setter = base + QStringLiteral(".SET");
        m_env->addNative(p.setter, std::move(sig), std::move(setter));
    }
    if (p.getter.isEmpty() && p.setter.isEmpty()) {
        m_env->recordError(QStringLiteral("%1.%2: property without accessors").arg(m_cls->name, p.name));
        return *this;
    }
    for (auto &old : m_cls->props) {
        if (old.name.compare(p.name, Qt::CaseInsensitive) == 0) {
            old = p;
            return *this;
        }
    }
    m_cls->props.push_back(std::move(p));
    return *this;
}

bool Environment::addDeclarations(const QString &pascalText)
{
    QString err;
    if (!parseDeclarations(*this, pascalText, err)) {
        recordError(err);
        return false;
    }
    return true;
}

bool Environment::addConstant(const QString &name, const Value &value, const QString &typeName)
{
    QString err;
    const Type *t = parseTypeName(*this, typeName, err);
    if (!t) {
        recordError(QStringLiteral("%1: %2").arg(name, err));
        return false;
    }
    Value v = value;
    v.k = value.k == VK::Empty ? v.k : value.k;
    addConstantValue(name, t, v);
    return true;
}

bool Environment::addVariable(const QString &name, const QString &typeName, bool yields)
{
    QString err;
    const Type *t = parseTypeName(*this, typeName, err);
    if (!t) {
        recordError(QStringLiteral("%1: %2").arg(name, err));
        return false;
    }
    for (auto &v : m_vars) {
        if (v.name.compare(name, Qt::CaseInsensitive) == 0) {
            v.type = t;
            v.yields = yields;
            return true;
        }
    }
    m_vars.push_back({name, t, yields});
    return true;
}

const NativeDef *Environment::native(const QString &key) const { return m_nativeByKey.value(key, nullptr); }
const NativeDef *Environment::function(const QString &name) const { return m_functions.value(name.toUpper(), nullptr); }
const ClassDef *Environment::findClass(const QString &name) const { return m_classByName.value(name.toUpper(), nullptr); }
const Type *Environment::findType(const QString &name) const { return m_types.value(name.toUpper(), nullptr); }

const Environment::Constant *Environment::findConstant(const QString &name) const
{
    auto it = m_consts.constFind(name.toUpper());
    return it == m_consts.cend() ? nullptr : &*it;
}

} // namespace borvik::script
