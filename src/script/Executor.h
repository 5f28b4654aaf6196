#pragma once
// Compiling and running scripts.
//
//   auto env = Environment::standard();          // plus host registrations
//   CompileResult c = compile(text, env, "form_code");
//   if (!c.ok()) show(c.messages);               // kind, line, column, text
//   Executor ex(c.unit);                         // fresh globals every time
//   ex.setGlobal("crm", objectValue(crm));
//   RunResult r = ex.call("CanSave");            // r.status, r.value, r.error
//
// A `Unit` is immutable after compiling and may be shared by any number of
// executors on any threads. An `Executor` holds one set of globals; loading
// the same unit into a new executor starts with fresh globals.
//
// Threads: an executor may be entered from several threads (a native
// event handler called by a worker while the script that registered it
// waits in a native call). Each entry runs on the calling thread with its
// own frame stack; a mutex lets only one thread run script code of one
// executor at a time. Once a ScriptCallback exists for an executor
// (NativeCall::callback or Executor::callback), natives run with that
// mutex released, so a script waiting in a native never blocks the
// handler; a native that is already running gives the mutex up when a
// handle is made on its own thread (by itself, or by a script run it
// started), so it may hand that handle to a worker and wait for it.
// Other threads enter through a ScriptCallback; one made on another
// thread while a native is running only counts from the next native
// call. The thread running a script may re-enter it from a native at any
// time. Runs nest freely: there is no static mutable state.

#include "script/Environment.h"

#include <atomic>
#include <typeinfo>
#include <mutex>

namespace borvik::script {

struct Unit;

struct CompileMessage {
    enum Kind { Error, Warning, Hint };
    Kind kind = Error;
    int line = 0;
    int col = 0;
    QString text;
    // "[Error] (3:5): Unknown identifier 'Foo'"
    QString toString() const;
};

struct CompileResult {
    std::shared_ptr<const Unit> unit; // null when compiling failed
    // Every fault in text order as the parser met them (at most 100), the
    // first one first; follow-ups of a fault already listed are left out.
    std::vector<CompileMessage> messages;
    bool ok() const { return unit != nullptr; }
    // The messages that are errors.
    std::vector<CompileMessage> errors() const
    {
        std::vector<CompileMessage> out;
        for (const CompileMessage &m : messages)
            if (m.kind == CompileMessage::Error) out.push_back(m);
        return out;
    }
};

// Compiles `source` against `env` (null: an empty environment with only
// the built-in routines). An empty or blank text compiles to an empty unit.
// A `uses` clause is refused.
CompileResult compile(const QString &source, std::shared_ptr<const Environment> env,
                      const QString &scriptName = QString());

struct RunError {
    QString scriptName;
    int line = 0;
    QString message;
    QString className;        // "Exception", "EConvertError"...
    QString toString() const; // "form_code(12): Division by zero"
};

struct RunResult {
    enum Status { Ok, NotFound, Error, NotLoaded };
    Status status = Ok;
    // The function's result; after an error in a function, the value its
    // result variable held when the error ended it.
    Value value;
    RunError error;
    bool ok() const { return status == Ok; }
};

class ExecutorCore;

// A handle to a script routine, kept by natives (event properties such as
// OnAction). Calling it after its executor is gone gives NotLoaded instead
// of crashing. Callable from any thread.
class ScriptCallback {
public:
    ScriptCallback() = default;
    bool isAssigned() const { return m_routine != nullptr; }
    bool isAlive() const { return !m_exec.expired(); }
    RunResult call(std::vector<Value> args = {}) const;
    // The same; afterwards `args` holds what the handler left in its var
    // parameters (the Action of OnClose, the Key of OnKeyPress).
    RunResult callWithVars(std::vector<Value> &args) const;

private:
    friend class ExecutorCore;
    std::weak_ptr<ExecutorCore> m_exec;
    const Routine *m_routine = nullptr;
};

class Executor {
public:
    // `runtimeEnv` binds the natives by name (default: the compile-time
    // environment). A native the unit uses without a binding, or with a
    // different declaration, leaves the executor unloaded (`loadError`).
    explicit Executor(std::shared_ptr<const Unit> unit, std::shared_ptr<const Environment> runtimeEnv = nullptr);
    ~Executor();
    Executor(const Executor &) = delete;
    Executor &operator=(const Executor &) = delete;

    bool isLoaded() const;
    QString loadError() const;

    // Globals (case-insensitive names). False when there is no such
    // variable or the value does not fit its type.
    bool setGlobal(const QString &name, const Value &value);
    Value global(const QString &name) const;
    bool hasGlobal(const QString &name) const;

    // Runs the main block (a unit without one does nothing and succeeds).
    RunResult runMain();
    bool hasRoutine(const QString &name) const;
    // Calls a procedure or function by name (case-insensitive); NotFound
    // when the unit has none of that name or the arguments do not fit.
    RunResult call(const QString &name, std::vector<Value> args = {});
    ScriptCallback callback(const QString &routineName) const;
    // A routine of the unit (null when none) and a call of it without the
    // look-up by name, for hosts that call the same routine very often.
    const Routine *findRoutine(const QString &name) const;
    int routineArity(const Routine *routine) const;
    RunResult call(const Routine *routine, std::vector<Value> args = {});

    // For hosts that evaluate expressions of their own around a script (a
    // report's [expressions]): calls a routine of the unit or, failing
    // that, a native function of the environment, with the arguments
    // converted to its parameter types; NotFound when neither exists.
    RunResult callFunction(const QString &name, std::vector<Value> args);
    // Reads `Object.Member` as a script would: a property without index or
    // a method without required parameters that gives a value. NotFound
    // when the object's class has no such member.
    RunResult readMember(const Value &object, const QString &member);

    // Limits against runaway scripts (0 = none): a budget of loop turns
    // and calls per entry, and a nesting depth of script calls.
    void setInstructionLimit(int64_t limit);
    void setMaxCallDepth(int depth);
    // The window the runs belong to: closing it stops them (Supervision.h).
    void setOwner(const void *owner);
    // Files may be written only inside the confined folders (StdClasses.h).
    void setWritesConfined(bool confined);

    std::shared_ptr<ExecutorCore> core() const { return m_core; }

private:
    std::shared_ptr<ExecutorCore> m_core;
};

// What a native sees of the call in progress. Arguments arrive converted
// to their declared types; a native writes a var/out parameter by
// assigning `arg(i)` (the value is copied back into the script's variable
// after the call). Raise a script error by throwing NativeError; a
// try/except in the script can catch it. A native may run another script
// or call back into this one (ScriptCallback) on the same thread.
class NativeCall {
public:
    NativeCall(ExecutorCore &core, ScriptObject *self, Value *args, int count)
        : m_core(core), m_self(self), m_args(args), m_count(count) {}

    int count() const { return m_count; }
    Value &arg(int i) { return m_args[i]; }
    int64_t intArg(int i) const { return m_args[i].i; }
    double realArg(int i) const { return m_args[i].k == VK::Int ? double(m_args[i].i) : m_args[i].d; }
    bool boolArg(int i) const { return m_args[i].i != 0; }
    QString strArg(int i) const { return m_args[i].text(); }
    // The object argument `i`: nullptr for nil; a freed object or one of
    // another class raises a script error.
    template <class T> T *objArg(int i) const
    {
        const Value &v = m_args[i];
        if (!v.h) return nullptr;
        auto sp = static_cast<ObjBox *>(v.h.get())->obj.lock();
        if (!sp) throw NativeError(QStringLiteral("Object has been freed"));
        T *t = dynamic_cast<T *>(sp.get());
        if (!t) throw NativeError(QStringLiteral("Invalid object type"));
        return t;
    }
    template <class T> T &self() const
    {
        // The object is mostly of the class asked for itself: a type
        // comparison is far cheaper than the cast's search of the bases.
        if constexpr (requires(ScriptObject * p) { static_cast<T *>(p); }) {
            if (m_self && typeid(*m_self) == typeid(T)) return *static_cast<T *>(m_self);
        }
        T *t = dynamic_cast<T *>(m_self);
        if (!t) throw NativeError(QStringLiteral("Invalid object type"));
        return *t;
    }
    ScriptObject *selfObject() const { return m_self; }

    Value result;
    // Scalars are stored in place: no temporary cell to make and drop on
    // the hot path of host calls.
    void setResult(int64_t v) { setScalar(VK::Int); result.i = v; }
    void setResult(int v) { setScalar(VK::Int); result.i = v; }
    void setResult(bool v) { setScalar(VK::Bool); result.i = v ? 1 : 0; }
    void setResult(double v) { setScalar(VK::Real); result.d = v; }
    void setResult(const QString &v) { result = Value::string(v); }
    // The executor owns the object until the script frees it (or the
    // executor ends); scripts see it through a weak handle.
    void construct(std::shared_ptr<ScriptObject> obj);
    Value adopt(std::shared_ptr<ScriptObject> obj);
    // A handle to the script routine stored in a method-pointer value;
    // unassigned for nil.
    ScriptCallback callback(const Value &method) const;
    ExecutorCore &core() { return m_core; }

private:
    void setScalar(VK k)
    {
        if (!result.s.isNull()) result.s = QString();
        if (result.h) result.h.reset();
        result.k = k;
    }
    ExecutorCore &m_core;
    ScriptObject *m_self;
    Value *m_args;
    int m_count;
};

} // namespace borvik::script
