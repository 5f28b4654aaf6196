#pragma once
// The set of names a script may use beyond its own declarations: native
// functions, classes with methods, properties and constructors, types,
// constants and host variables. Every entry is declared by Pascal text
// (for example "function SafeString(Value: String): String") and bound to
// a C++ callable under the same name.
//
// Build an environment once (it is not thread-safe while being built),
// then share it read-only: `compile()` and every `Executor` keep a
// shared_ptr to it. A registration whose name equals a built-in routine
// (Copy, Format, StrToInt...) shadows that built-in in every script
// compiled against this environment.

#include "script/Types.h"

#include <QStringList>

namespace borvik::script {

class Environment;

// Adds members to one class; obtained from `Environment::addClass`.
class ClassBuilder {
public:
    // "function Add(const S: String): Integer", "procedure Clear",
    // "constructor Create(AOwner: TComponent)". A constructor's callable
    // sets the result to the new object (see `NativeCall::construct`).
    ClassBuilder &method(const QString &declaration, NativeFn fn);
    // "property Count: Integer read", "property Strings[Index: Integer]:
    // String read write; default". The getter gets the index arguments and
    // sets the result; the setter gets the index arguments followed by the
    // new value as its last argument.
    ClassBuilder &property(const QString &declaration, NativeFn getter, NativeFn setter = {});
    const ClassDef *classDef() const { return m_cls; }

private:
    friend class Environment;
    ClassBuilder(Environment *env, ClassDef *cls) : m_env(env), m_cls(cls) {}
    Environment *m_env;
    ClassDef *m_cls;
};

class Environment {
public:
    Environment();
    Environment(const Environment &) = delete;
    Environment &operator=(const Environment &) = delete;

    // An environment with the standard routines (Format, the date and time
    // library, conversions) and the standard classes (TObject, TPersistent,
    // TComponent, TStrings, TStringList, the streams) already registered.
    static std::shared_ptr<Environment> standard();
    void addStandardLibrary();

    // Declaration errors are programming errors of the host: each adder
    // returns false and records the message (see `errors()`).
    bool addFunction(const QString &declaration, NativeFn fn);
    // Declares a class derived from `parent` (empty for a root class).
    // Declaring a name again returns the existing class so members can be
    // added in several places.
    ClassBuilder addClass(const QString &name, const QString &parent = QStringLiteral("TObject"));
    // "type TMsgDlgBtn = (mbYes, mbNo); const mrYes = 6;" and the like.
    bool addDeclarations(const QString &pascalText);
    bool addConstant(const QString &name, const Value &value, const QString &typeName);
    // A global variable the host sets before each run (Executor::setGlobal).
    // An object that only shares its name with a routine or constant
    // (a report's memo named Date) yields: the name is the object where a
    // member of it is used (Date.Text) and the routine where a value is.
    bool addVariable(const QString &name, const QString &typeName, bool yields = false);

    const QStringList &errors() const { return m_errors; }

    // Look-ups used by the compiler and the executor (upper-case keys).
    const NativeDef *native(const QString &key) const;
    const ClassDef *findClass(const QString &name) const;
    const Type *findType(const QString &name) const;
    struct Constant { const Type *type; Value value; };
    const Constant *findConstant(const QString &name) const;
    struct Variable { QString name; const Type *type; bool yields = false; };
    const std::vector<Variable> &variables() const { return m_vars; }
    const NativeDef *function(const QString &name) const;  // free functions only

    // Internal: used by the declaration parser.
    TypePool &pool() { return m_pool; }
    void addTypeName(const QString &name, const Type *t) { m_types.insert(name.toUpper(), t); }
    void addConstantValue(const QString &name, const Type *t, const Value &v) { m_consts.insert(name.toUpper(), Constant{t, v}); }
    void recordError(const QString &e) { m_errors << e; }
    const NativeDef *addNative(const QString &key, Signature sig, NativeFn fn);

private:
    friend class ClassBuilder;
    TypePool m_pool;
    std::deque<NativeDef> m_natives;
    QHash<QString, const NativeDef *> m_nativeByKey;
    QHash<QString, const NativeDef *> m_functions;
    std::deque<ClassDef> m_classes;
    QHash<QString, ClassDef *> m_classByName;
    QHash<QString, const Type *> m_types;
    QHash<QString, Constant> m_consts;
    std::vector<Variable> m_vars;
    QStringList m_errors;
};

} // namespace borvik::script
