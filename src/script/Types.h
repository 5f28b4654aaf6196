#pragma once
// Static types and declarations shared by the compiler, the environment
// of natives and the executor. Everything here is immutable once a unit or
// an environment is built, so compiled units can be shared between threads.

#include "script/Value.h"

#include <QHash>
#include <deque>
#include <functional>
#include <memory>

namespace borvik::script {

enum class TK {
    Void, Integer, Real, Boolean, Char, String, Enum, Set, Array, DynArray, OpenArray,
    Record, Class, Variant, Proc, Nil,
};

struct Type;
struct ClassDef;

enum class PMode { Value, Var, Const, Out };

struct Param {
    QString name;
    const Type *type = nullptr;
    PMode mode = PMode::Value;
    bool hasDefault = false;
    Value defaultValue;
};

struct Signature {
    std::vector<Param> params;
    const Type *result = nullptr; // null for procedures
    bool isFunction() const { return result != nullptr; }
    QString text() const; // for diagnostics and binding checks
};

struct Field {
    QString name;
    const Type *type = nullptr;
};

struct Type {
    TK kind = TK::Void;
    QString name;
    // Integer family: width in bits and signedness (values are stored in
    // 64 bits and wrapped on every store into a narrower variable).
    int bits = 64;
    bool isSigned = true;
    // Ordinal bounds (Integer, Boolean, Char, Enum and their subranges);
    // for static arrays the index bounds.
    int64_t lo = 0, hi = 0;
    const Type *elem = nullptr;      // Set, arrays
    const Type *indexType = nullptr; // static arrays
    const Type *enumBase = nullptr;  // Enum subranges: the enumeration
    std::vector<QString> enumNames;  // Enum: names by ordinal
    std::vector<Field> fields;       // Record
    const ClassDef *cls = nullptr;   // Class
    std::shared_ptr<Signature> sig;  // Proc
    bool ofObject = false;           // Proc: "of object"
    bool arrayOfConst = false;       // OpenArray: array of const

    bool isOrdinal() const { return kind == TK::Integer || kind == TK::Boolean || kind == TK::Char || kind == TK::Enum; }
    bool isNumeric() const { return kind == TK::Integer || kind == TK::Real; }
    bool isStringLike() const { return kind == TK::String || kind == TK::Char; }
    // Number of values, saturated (an Int64 range does not overflow).
    int64_t count() const
    {
        const uint64_t span = uint64_t(hi) - uint64_t(lo);
        return span >= (uint64_t(1) << 62) ? (int64_t(1) << 62) : int64_t(span) + 1;
    }
};

// Native callables. Arguments arrive in `args` (var parameters are written
// back after the call); methods and property accessors get `self`.
class ExecutorCore;
class NativeCall;
using NativeFn = std::function<void(NativeCall &)>;

// The cell of one argument or result of a scalar native: ordinals in `i`,
// reals in `d`.
union ScalarCell {
    int64_t i;
    double d;
};
// Calls a native whose parameters and result are all ordinals and reals
// (`Environment::addFunction` with a plain function): `fn` is the function
// as registered, `args` its arguments in declaration order.
using ScalarThunk = ScalarCell (*)(void (*fn)(), const ScalarCell *args);

struct NativeDef {
    QString key; // upper-case "NAME" or "CLASS.MEMBER"
    Signature sig;
    NativeFn fn;
    // A function registered without a std::function around it: called
    // through this pointer where it is set.
    void (*direct)(NativeCall &) = nullptr;
    // Scalar natives: called from scripts through `scalar` without a
    // NativeCall (`fn` serves the host's calls).
    ScalarThunk scalar = nullptr;
    void (*scalarFn)() = nullptr;
};

struct MethodDef {
    QString name;
    Signature sig;
    QString key; // native key
    bool isConstructor = false;
};

struct PropDef {
    QString name;
    const Type *type = nullptr;
    std::vector<Param> index; // indexed properties
    QString getter, setter;   // native keys; empty = not readable / writable
    bool isDefault = false;
};

struct ClassDef {
    QString name;
    const ClassDef *parent = nullptr;
    const Type *type = nullptr;
    std::vector<MethodDef> methods;
    std::vector<PropDef> props;

    const MethodDef *findMethod(const QString &name) const;
    const PropDef *findProp(const QString &name) const;
    const PropDef *defaultProp() const;
    bool inheritsFrom(const ClassDef *other) const;
    // By name, for classes of another environment (the one a unit was
    // compiled against may differ from the one that runs it).
    bool inheritsFrom(const QString &className) const;
};

// Owns types; addresses stay stable.
struct TypePool {
    std::deque<std::unique_ptr<Type>> types;
    Type *make(TK k, const QString &name = QString())
    {
        types.push_back(std::make_unique<Type>());
        Type *t = types.back().get();
        t->kind = k;
        t->name = name;
        return t;
    }
};

// The predeclared types (immutable, shared by every unit).
struct BuiltinTypes {
    TypePool pool;
    const Type *Void, *Integer, *Int64, *Cardinal, *Byte, *ShortInt, *Word, *SmallInt, *UInt64,
        *Real, *Boolean, *Char, *String, *Variant, *Nil, *ArrayOfConst, *TDateTime;
    QHash<QString, const Type *> byName; // upper-case names
    BuiltinTypes();
};
const BuiltinTypes &builtinTypes();

// A fresh default value of a type (zero, empty text, record with default
// fields, static array of defaults, nil).
Value defaultValue(const Type *t);
// Deep copy for the value-semantics aggregates (records, static arrays).
Value cloneValue(const Value &v, const Type *t);
QString typeName(const Type *t);

} // namespace borvik::script
