#pragma once
// Internal run-time structures shared by the compiler (which builds the
// executable tree) and the executor (which runs it). Not for hosts.
//
// A compiled routine is a tree of typed nodes with every name resolved to
// a slot: locals live in a frame taken from a per-entry value stack,
// globals in the executor. Each node knows its static type, so the
// arithmetic runs on raw int64/double/QString without tag checks.

#include "platform/Limits.h"
#include "script/Executor.h"
#include "script/Supervision.h"

#include <mutex>
#include <thread>

namespace borvik::script {

struct Stmt;
struct CallStack;
class ExecutorCore;

// Brackets a native call: releases the executor's lock for it when other
// threads may need to enter meanwhile (see ExecutorCore::mtx).
struct NativeScope {
    ExecutorCore &core;
    bool released = false;
    explicit NativeScope(ExecutorCore &c);
    ~NativeScope();
    NativeScope(const NativeScope &) = delete;
    NativeScope &operator=(const NativeScope &) = delete;
};

struct Frame {
    Value *L; // locals of the running routine (params, Result, vars)
    Value *G; // globals of the executor
    CallStack *cs;
};

struct Node {
    int line = 0;
    virtual ~Node() = default;
};

VK kindOf(const Type *t);

struct Expr : Node {
    const Type *type = nullptr;
    VK vk = VK::Empty;
    int height = 1;         // depth of the tree below (bounded by the compiler)
    bool readOnly = false;  // const parameters and their parts
    void setType(const Type *t) { type = t; vk = kindOf(t); }
    virtual Value eval(Frame &f) const = 0;
    virtual int64_t evalInt(Frame &f) const { return eval(f).i; }
    virtual double evalReal(Frame &f) const
    {
        Value v = eval(f);
        return v.k == VK::Real ? v.d : double(v.i);
    }
    virtual bool evalBool(Frame &f) const { return evalInt(f) != 0; }
    virtual QString evalStr(Frame &f) const { return eval(f).text(); }
    // Storage of an assignable expression (variables, fields, elements).
    virtual Value *ref(Frame &) const { return nullptr; }
    // A string held by a constant or variable, read without copying (and
    // so without touching its reference count); null for anything else.
    virtual const QString *peekStr(Frame &) const { return nullptr; }
    // The same for any value (an object's handle is read without touching
    // its reference count).
    virtual const Value *peekValue(Frame &) const { return nullptr; }
    virtual bool isConst() const { return false; }
};
using ExprP = std::unique_ptr<Expr>;

enum class Flow : uint8_t { Normal, Break, Continue, Exit };

struct Stmt : Node {
    virtual Flow exec(Frame &f) const = 0;
    // Runs the statement as the last one of a function whose Result is an
    // ordinal in `resultSlot` and gives Result: a call takes it in a
    // register, and a statement that sets Result as its last act need not
    // store it.
    virtual int64_t execInt(Frame &f, int resultSlot) const
    {
        exec(f);
        return f.L[resultSlot].i;
    }
};
using StmtP = std::unique_ptr<Stmt>;

struct Routine {
    QString name;
    Signature sig;
    int frameSize = 0;
    std::vector<Value> init; // initial value of every slot
    std::vector<const Type *> slotTypes;
    std::vector<int> cloneSlots; // slots whose initial value is an aggregate
    std::vector<uint8_t> plain;  // slots whose initial value is a bare scalar (kind + bits)
    int resultSlot = -1;         // functions: the Result variable
    // Every slot an ordinal or real: a frame is filled by copying the bare
    // initial values and dropped without clearing anything.
    bool scalarFrame = false;
    StmtP body;
    bool defined = false;
    int line = 0;
};

struct Unit {
    QString name;
    std::shared_ptr<const Environment> env;
    TypePool pool;
    std::deque<std::unique_ptr<Routine>> routines;
    QHash<QString, Routine *> routineByName; // upper-case, top-level routines
    std::vector<const Type *> globalTypes;
    std::vector<Value> globalInitValues;
    QHash<QString, int> globalByName; // upper-case
    std::unique_ptr<Routine> main;    // null: no main block
    std::vector<QString> nativeKeys;  // natives used, by slot
    std::vector<QString> nativeSigs;  // their declarations when compiled
};

// Leaves the vector registers' upper halves clean after string work. On
// x86 the C library's wide copy routines may return with them dirty, and
// every later SSE instruction of the interpreter then pays a transition
// penalty (measured: small string copies 3-5 times slower). A no-op where
// AVX is absent.
void settleVectorState();

// One entry into an executor on one thread: its own value stack and
// limits. Frames of script calls are cut from chunks that never move.
struct CallStack {
    ExecutorCore *core = nullptr;
    struct Chunk { std::unique_ptr<Value[]> v; int size; };
    std::vector<Chunk> chunks;
    CallStack() = default;
    CallStack(const CallStack &) = delete;
    CallStack &operator=(const CallStack &) = delete;
    // Hands its chunks to the thread's spare list: a host that calls small
    // handlers many times (a report's event per row) would otherwise pay
    // for a fresh chunk on every entry. Popped cells hold no text or
    // handle, so a spare chunk is as clean as a new one.
    ~CallStack();
    int chunk = -1, top = 0;
    int depth = 0, maxDepth = 1000;
    const char *stackLimit = nullptr;
    // Steps (loop turns, calls, native work by its size) until the next
    // checkpoint, and what the countdown started from.
    int64_t countdown = kCheckpointSteps;
    int64_t period = kCheckpointSteps;
    // A budget of steps per entry, for hosts that want one.
    bool limited = false;
    int64_t budget = 0;
    ScriptRun *run = nullptr;              // null while folding constants
    std::vector<ScriptException> handling; // exceptions of the except blocks in progress

    struct Mark { int chunk, top; };
    // Where a handler resumes: calls of scalar routines drop their frames
    // only on return, so whoever catches an exception puts the stack back
    // (the frames between hold no text or handle to clear).
    struct Saved { int chunk, top, depth; };
    Saved save() const { return {chunk, top, depth}; }
    void restore(const Saved &s)
    {
        popScalar({s.chunk, s.top});
        depth = s.depth;
    }
    Value *base = nullptr; // the current chunk
    int baseSize = 0;
    Value *push(int n, Mark &m)
    {
        m = {chunk, top};
        if (base && top + n <= baseSize) {
            Value *p = base + top;
            top += n;
            return p;
        }
        return pushChunk(n);
    }
    Value *pushChunk(int n)
    {
        ++chunk;
        if (chunk == int(chunks.size())) {
            chunks.push_back(takeSpareChunk(n));
        } else if (chunks[size_t(chunk)].size < n) {
            chunks[size_t(chunk)] = {std::make_unique<Value[]>(size_t(n)), n};
        }
        base = chunks[size_t(chunk)].v.get();
        baseSize = chunks[size_t(chunk)].size;
        top = n;
        settleVectorState(); // clearing a new chunk ran the wide memset
        return base;
    }
    static Chunk takeSpareChunk(int n);
    void pop(Value *p, int n, const Mark &m)
    {
        for (int i = 0; i < n; ++i) {
            if (!p[i].s.isNull()) p[i].s = QString();
            if (p[i].h) p[i].h.reset();
        }
        if (m.chunk != chunk) {
            chunk = m.chunk;
            base = chunk >= 0 ? chunks[size_t(chunk)].v.get() : nullptr;
            baseSize = chunk >= 0 ? chunks[size_t(chunk)].size : 0;
        }
        top = m.top;
    }
    // Drops a frame whose cells hold no text or handle.
    void popScalar(const Mark &m)
    {
        if (m.chunk != chunk) {
            chunk = m.chunk;
            base = chunk >= 0 ? chunks[size_t(chunk)].v.get() : nullptr;
            baseSize = chunk >= 0 ? chunks[size_t(chunk)].size : 0;
        }
        top = m.top;
    }
    void tick(int line)
    {
        if (--countdown < 0) [[unlikely]]
            checkpoint(line);
    }
    // Work of a native or a string operation, looked at by the next tick.
    void work(int64_t steps) { countdown -= steps; }
    static constexpr int64_t kCheckpointSteps = 16384;
    [[gnu::cold, gnu::noinline]] void checkpoint(int line);
};

// Limits that keep one script from exhausting the process's memory.
constexpr int64_t kMaxStringLength = borvik::limits::ScriptStringChars; // characters
constexpr int64_t kMaxArrayLength = borvik::limits::ScriptArrayLength;  // elements of one dynamic array
constexpr int64_t kMaxGlobalCells = borvik::limits::ScriptGlobalCells;  // cells of all static arrays and records of a unit
constexpr int64_t kMaxLocalCells = borvik::limits::ScriptLocalCells;    // the same for one routine's locals
// Native work and string building count one step per this many characters.
constexpr int kCharsPerStepShift = 6;
inline int64_t stepsOfChars(qsizetype n) { return int64_t(n) >> kCharsPerStepShift; }

// The error of a text longer than kMaxStringLength: an EOutOfMemory, as the
// platform raises it, so a script may catch it; a run it ends is told by
// its host ("String longer than 64 M characters").
QString stringTooLongText();
inline const QString kStringTooLongClass = QStringLiteral("EOutOfMemory");
// Natives about to build a text of `chars` characters: refused past the
// limit, and asked of the memory ceiling before it is built.
inline void reserveText(int64_t chars)
{
    if (chars > kMaxStringLength) throw NativeError(stringTooLongText(), kStringTooLongClass);
    reserveScriptMemory(chars * int64_t(sizeof(QChar)));
}

[[noreturn]] void raiseAt(int line, const QString &msg, const QString &cls = QStringLiteral("Exception"));

class ExecutorCore : public std::enable_shared_from_this<ExecutorCore> {
public:
    ~ExecutorCore();
    std::shared_ptr<const Unit> unit;
    std::shared_ptr<const Environment> env;
    std::vector<const NativeDef *> natives;
    std::vector<Value> globals;
    // Held while script code runs. The owning thread may re-enter without
    // locking again (natives that call back into the script). Once a
    // callback handle exists, another thread may need to run a handler
    // while a script waits in a native, so natives then run with the
    // lock released. A native that started with the lock held gives it
    // up as soon as a handle is made on its thread (by the native itself
    // or by a nested run it started), so a worker it starts can enter.
    std::mutex mtx;
    std::atomic<std::thread::id> owner{};
    std::atomic<bool> threaded{false};
    // The native the lock holder is running with the lock held; null while
    // script code runs. Touched only by the thread holding `mtx`.
    NativeScope *heldNative = nullptr;
    struct Hold {
        ExecutorCore &c;
        bool locked;
        NativeScope *outerNative = nullptr;
        explicit Hold(ExecutorCore &core) : c(core), locked(core.owner.load() != std::this_thread::get_id())
        {
            if (locked) {
                c.mtx.lock();
                c.owner.store(std::this_thread::get_id());
            } else {
                outerNative = c.heldNative;
                c.heldNative = nullptr;
            }
        }
        ~Hold()
        {
            if (locked) {
                c.owner.store(std::thread::id());
                c.mtx.unlock();
            } else {
                // back in the native that re-entered: let it go if a handle
                // was made meanwhile
                c.heldNative = outerNative;
                if (outerNative && c.threaded.load(std::memory_order_relaxed)) c.releaseHeldNative();
            }
        }
    };
    void suspend() { owner.store(std::thread::id()); mtx.unlock(); }
    void resume() { mtx.lock(); owner.store(std::this_thread::get_id()); }
    // On the lock holder's thread, inside a native running with the lock
    // held: releases the lock until that native returns.
    void releaseHeldNative();
    std::mutex ownedMtx;
    std::vector<std::shared_ptr<ScriptObject>> owned;
    QString loadError;
    std::atomic<int64_t> instrLimit{0};
    std::atomic<int> maxDepth{1000};
    std::atomic<const void *> ownerTag{nullptr};
    std::atomic<bool> writesConfined{false}; // files only inside the confined folders (StdClasses.h)  // the window a run belongs to (ScriptRun::owner)

    bool loaded() const { return loadError.isEmpty(); }
    // Runs `r` (null: the main block) on the calling thread. `varsOut`, when
    // given, receives the arguments as the run left them (var parameters).
    RunResult enter(const Routine *r, std::vector<Value> args, std::vector<Value> *varsOut = nullptr);
    // Runs a native from the host (not from script code).
    RunResult callNative(const NativeDef &d, ScriptObject *self, std::vector<Value> args);
    Value adopt(std::shared_ptr<ScriptObject> obj);
    void release(ScriptObject *obj);
    ScriptCallback makeCallback(const Routine *r);
};

inline NativeScope::NativeScope(ExecutorCore &c) : core(c)
{
    if (c.threaded.load(std::memory_order_relaxed)) {
        released = true;
        c.suspend();
    } else {
        c.heldNative = this;
    }
}

inline NativeScope::~NativeScope()
{
    if (released) core.resume();
    core.heldNative = nullptr;
}

// Calls a script routine from a node: `args` are evaluated into the new
// frame by the caller-supplied filler.
Value *pushFrame(Frame &f, const Routine *r, CallStack::Mark &m);

// Converts a value to the given static type (Variant/ordinal/real/string),
// raising a script error when it cannot.
Value convertValue(const Value &v, const Type *to, int line);
int64_t wrapInt(int64_t v, const Type *t);
inline int64_t wrapBits(int64_t v, int bits, bool isSigned)
{
    switch (bits) {
    case 8: return isSigned ? int64_t(int8_t(v)) : int64_t(uint8_t(v));
    case 16: return isSigned ? int64_t(int16_t(v)) : int64_t(uint16_t(v));
    case 32: return isSigned ? int64_t(int32_t(v)) : int64_t(uint32_t(v));
    case 1: return v != 0;
    default: return v;
    }
}
// wrapBits with the width given as a shift (64 - bits) and a Boolean
// flag, precomputed by the compiler: no branch per width on hot paths.
inline int64_t wrapShift(int64_t v, uint8_t shift, bool isSigned, bool isBool)
{
    if (isBool) return v != 0;
    const uint64_t u = uint64_t(v) << shift;
    return isSigned ? int64_t(u) >> shift : int64_t(u >> shift);
}

// How a value stored into an ordinal variable wraps to its type: the two
// common widths get nodes of their own (no shift by a variable count).
enum class Wrap : uint8_t { None, Int32, Shift };
struct WrapSpec {
    Wrap kind = Wrap::None;
    VK vk = VK::Int;
    uint8_t shift = 0; // 64 - bits
    bool isSigned = true;
    bool isBool = false;
};
// Of an ordinal type (Integer family, Boolean, Char, enumerations).
WrapSpec wrapSpecOf(const Type *t);
template <Wrap W> inline int64_t wrapTo(int64_t v, const WrapSpec &w)
{
    if constexpr (W == Wrap::None) return v;
    else if constexpr (W == Wrap::Int32) return int64_t(int32_t(v));
    else return wrapShift(v, w.shift, w.isSigned, w.isBool);
}
inline int64_t wrapTo(int64_t v, const WrapSpec &w)
{
    switch (w.kind) {
    case Wrap::None: return v;
    case Wrap::Int32: return int64_t(int32_t(v));
    default: return wrapShift(v, w.shift, w.isSigned, w.isBool);
    }
}
// Calls `make` with the wrap as a compile-time constant.
template <class F> auto withWrap(Wrap w, F make)
{
    switch (w) {
    case Wrap::None: return make(std::integral_constant<Wrap, Wrap::None>());
    case Wrap::Int32: return make(std::integral_constant<Wrap, Wrap::Int32>());
    default: return make(std::integral_constant<Wrap, Wrap::Shift>());
    }
}

// The exception kinds of TIFException (ExceptionType, RaiseException) and
// the exception classes that stand for them: a class without a kind of its
// own is erException, a plain Exception is a script's own error
// (erCustomError).
int64_t exceptionTypeOf(const QString &className);
QString exceptionClassOf(int64_t type);

} // namespace borvik::script
