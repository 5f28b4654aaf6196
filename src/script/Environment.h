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

#include <type_traits>
#include <utility>

namespace borvik::script {

class Environment;

namespace scalar {

// What a scalar native's parameters and result are in C++: int64_t for
// ordinals (Integer family, Char, enumerations), bool for Boolean, double
// for reals; a procedure returns void.
template <class T> inline constexpr bool kParam =
    std::is_same_v<T, int64_t> || std::is_same_v<T, bool> || std::is_same_v<T, double>;
template <class T> inline constexpr char kCode = std::is_same_v<T, double> ? 'd' : std::is_same_v<T, bool> ? 'b'
                                                : std::is_void_v<T> ? 'v' : 'i';
inline constexpr int kMaxParams = 3;

template <class T> T cellAs(const ScalarCell &c)
{
    if constexpr (std::is_same_v<T, double>) return c.d;
    else if constexpr (std::is_same_v<T, bool>) return c.i != 0;
    else return c.i;
}

template <class P> struct Traits : std::false_type {};
template <class R, class... A> struct Traits<R (*)(A...)>
    : std::bool_constant<(kParam<R> || std::is_void_v<R>) && (kParam<A> && ...) && sizeof...(A) <= kMaxParams> {
    // The parameter codes followed by the result's ("iid": (Int64, Int64): Double).
    static QByteArray shape()
    {
        const char codes[] = {kCode<A>..., kCode<R>, 0};
        return QByteArray(codes);
    }
    // A captureless lambda is called as its own type (so it is inlined
    // here); a plain function through the pointer it was registered with.
    template <class F> static ScalarCell thunk(void (*raw)(), const ScalarCell *a)
    {
        return run<F>(raw, a, std::index_sequence_for<A...>());
    }
    template <class F, size_t... I> static ScalarCell run(void (*raw)(), const ScalarCell *a, std::index_sequence<I...>)
    {
        auto call = [&]() -> R {
            if constexpr (std::is_empty_v<F> && std::is_default_constructible_v<F>) return F{}(cellAs<A>(a[I])...);
            else return reinterpret_cast<R (*)(A...)>(raw)(cellAs<A>(a[I])...);
        };
        ScalarCell r{};
        if constexpr (std::is_void_v<R>) call();
        else if constexpr (std::is_same_v<R, double>) r.d = call();
        else r.i = int64_t(call());
        return r;
    }
};

template <class F> concept Function = requires(F f) { +f; } && Traits<decltype(+std::declval<F>())>::value;
// A function or captureless lambda taking the NativeCall.
template <class F> concept Direct = !Function<F> && std::is_convertible_v<F, void (*)(NativeCall &)>;

} // namespace scalar

// Adds members to one class; obtained from `Environment::addClass`.
class ClassBuilder {
public:
    // "function Add(const S: String): Integer", "procedure Clear",
    // "constructor Create(AOwner: TComponent)". A constructor's callable
    // sets the result to the new object (see `NativeCall::construct`).
    ClassBuilder &method(const QString &declaration, NativeFn fn);
    // A function or captureless lambda is called without a std::function.
    template <class F> requires scalar::Direct<F> ClassBuilder &method(const QString &declaration, F fn)
    {
        return addMethod(declaration, NativeFn(fn), static_cast<void (*)(NativeCall &)>(fn));
    }
    // "property Count: Integer read", "property Strings[Index: Integer]:
    // String read write; default". The getter gets the index arguments and
    // sets the result; the setter gets the index arguments followed by the
    // new value as its last argument.
    ClassBuilder &property(const QString &declaration, NativeFn getter, NativeFn setter = {});
    const ClassDef *classDef() const { return m_cls; }

private:
    friend class Environment;
    ClassBuilder(Environment *env, ClassDef *cls) : m_env(env), m_cls(cls) {}
    ClassBuilder &addMethod(const QString &declaration, NativeFn fn, void (*direct)(NativeCall &));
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
    // A function or captureless lambda is called without a std::function.
    template <class F> requires scalar::Direct<F> bool addFunction(const QString &declaration, F fn)
    {
        return addNativeFunction(declaration, NativeFn(fn), static_cast<void (*)(NativeCall &)>(fn));
    }
    // A native whose parameters and result are scalars, as a plain function
    // or captureless lambda of at most three parameters: `[](int64_t X) ->
    // int64_t { return X * 2; }` for "function Twice(X: Integer): Integer"
    // (see scalar::kParam for the C++ types). A script calls it without
    // building argument cells: the way for host functions called in loops.
    // It runs with the executor's lock held, so it must neither block nor
    // call into scripts; a NativeError it throws is the script's error.
    template <class F> requires scalar::Function<F> bool addFunction(const QString &declaration, F fn)
    {
        using T = scalar::Traits<decltype(+fn)>;
        return addScalarFunction(declaration, reinterpret_cast<void (*)()>(+fn), &T::template thunk<F>, T::shape());
    }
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
    const NativeDef *function(const QString &name) const; // free functions only

    // Internal: used by the declaration parser.
    TypePool &pool() { return m_pool; }
    void addTypeName(const QString &name, const Type *t) { m_types.insert(name.toUpper(), t); }
    void addConstantValue(const QString &name, const Type *t, const Value &v) { m_consts.insert(name.toUpper(), Constant{t, v}); }
    void recordError(const QString &e) { m_errors << e; }
    const NativeDef *addNative(const QString &key, Signature sig, NativeFn fn);

private:
    // A function's heading; false (and the fault recorded) when it is none.
    bool parseFunction(const QString &declaration, QString &name, Signature &sig);
    bool addNativeFunction(const QString &declaration, NativeFn fn, void (*direct)(NativeCall &));
    bool addScalarFunction(const QString &declaration, void (*fn)(), ScalarThunk thunk, const QByteArray &shape);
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
