#pragma once
// Run-time values of the script interpreter.
//
// A `Value` is a small tagged cell. Ordinals (integers, Boolean, Char, enums)
// live in `i`, reals in `d`, strings in `s`; aggregates and object handles
// live behind `h`. The compiler knows every static type, so most code reads
// the field it needs without looking at the tag; the tag matters for
// Variants, `array of const` and natives.

#include <QString>
#include <QStringList>
#include <bitset>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

namespace borvik::script {

enum class VK : uint8_t {
    Empty,  // unassigned Variant
    Null,   // Variant Null
    Int,    // integers, enums (i)
    Bool,   // i: 0 or 1
    Char,   // i: UTF-16 code unit
    Real,   // d
    Str,    // s
    Object, // h -> ObjBox (weak handle); nil when h is empty
    Array,  // h -> ArrayObj (static arrays are copied on assignment)
    Record, // h -> RecordObj (copied on assignment)
    Set,    // h -> SetObj (immutable, shared)
    Method, // h -> MethodBox (script routine bound to an executor)
    Ref,    // ref: a var parameter's target (compiler-internal)
};

struct HeapObj {
    virtual ~HeapObj() = default;
};

struct Value {
    VK k = VK::Empty;
    union {
        int64_t i = 0;
        double d;
        Value *ref;
    };
    QString s;
    std::shared_ptr<HeapObj> h;

    Value() = default;
    static Value integer(int64_t v) { Value r; r.k = VK::Int; r.i = v; return r; }
    static Value boolean(bool v) { Value r; r.k = VK::Bool; r.i = v ? 1 : 0; return r; }
    static Value character(char16_t c) { Value r; r.k = VK::Char; r.i = c; return r; }
    static Value real(double v) { Value r; r.k = VK::Real; r.d = v; return r; }
    static Value string(QString v) { Value r; r.k = VK::Str; r.s = std::move(v); return r; }
    static Value null() { Value r; r.k = VK::Null; return r; }

    bool isOrdinal() const { return k == VK::Int || k == VK::Bool || k == VK::Char; }
    // Text of a string or Char cell (other kinds give an empty text).
    QString text() const { return k == VK::Char ? QString(QChar(char16_t(i))) : s; }
};

struct ArrayObj : HeapObj {
    std::vector<Value> items;
};

struct RecordObj : HeapObj {
    std::vector<Value> fields;
};

struct SetObj : HeapObj {
    std::bitset<256> bits;
};

// A script-visible native object. Hosts derive their objects from this
// class; scripts hold them only through weak handles, so an object that is
// gone turns every later use into a run-time error instead of a crash.
// Whoever owns the shared_ptr decides the lifetime: the host for objects
// it hands to scripts (objectValue), the executor for objects scripts
// create (NativeCall::construct) until the script frees them. A wrapper
// around a widget or QObject keeps a QPointer and raises NativeError when
// the target is gone.
class ScriptObject : public std::enable_shared_from_this<ScriptObject> {
public:
    virtual ~ScriptObject() = default;
    // Class name as declared to scripts (used by `is`, `as` and ClassName).
    virtual QString scriptClassName() const = 0;
    // The script has freed the object: called once, before the executor lets
    // go of it (a host that still holds it sees it gone for the script).
    virtual void scriptFreed() {}
};

struct ObjBox : HeapObj {
    std::weak_ptr<ScriptObject> obj;
};

class ExecutorCore;
struct Routine;

// A script routine bound to the executor that ran the assignment; natives
// keep it (see Executor.h `ScriptCallback`) to call the routine later.
struct MethodBox : HeapObj {
    std::weak_ptr<ExecutorCore> exec;
    const Routine *routine = nullptr;
};

inline Value objectValue(const std::shared_ptr<ScriptObject> &o)
{
    Value v;
    v.k = VK::Object;
    if (o) {
        auto b = std::make_shared<ObjBox>();
        b->obj = o;
        v.h = std::move(b);
    }
    return v;
}

// A script exception (run-time error or `raise`). Thrown as a C++ exception
// inside the executor; it reaches the host as a value (`RunError`).
struct ScriptException {
    QString message;
    QString className = QStringLiteral("Exception");
    int line = 0; // 0 until the node that raised it names its line
    // The run ends here whatever handlers the script has (a stop, the
    // memory ceiling): `except` passes it on, `finally` blocks still run.
    bool fatal = false;
};

// What natives throw to raise a script exception; try/except catches it.
struct NativeError : std::runtime_error {
    explicit NativeError(const QString &msg, const QString &cls = QStringLiteral("Exception"))
        : std::runtime_error(msg.toStdString()), message(msg), className(cls) {}
    QString message;
    QString className; // the script's exception class ("EConvertError"...)
};

} // namespace borvik::script
