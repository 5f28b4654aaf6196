#include "script/Executor.h"

#include "script/CallNodes.h"

#include <pthread.h>

namespace borvik::script {

namespace {

// The lowest address the C++ stack of this thread may reach before a
// script call is refused (a margin stays for the natives and the unwinding).
const char *stackLimitOfThisThreadUncached()
{
    pthread_attr_t attr;
    if (pthread_getattr_np(pthread_self(), &attr) != 0) return nullptr;
    void *addr = nullptr;
    size_t size = 0;
    const char *limit = nullptr;
    if (pthread_attr_getstack(&attr, &addr, &size) == 0 && addr && size) {
        size_t margin = std::min<size_t>(512 * 1024, size / 2);
        limit = static_cast<const char *>(addr) + margin;
    }
    pthread_attr_destroy(&attr);
    return limit;
}

// Asking for the main thread's stack reads the process's memory map: far
// too slow for every entry of a handler called once per report row.
const char *stackLimitOfThisThread()
{
    thread_local const char *limit = stackLimitOfThisThreadUncached();
    return limit;
}

// Chunks of finished entries kept for the next entry on this thread.
constexpr size_t kMaxSpareChunks = 4;
std::vector<CallStack::Chunk> &spareChunks()
{
    thread_local std::vector<CallStack::Chunk> spare;
    return spare;
}

RunError toError(const Unit &u, const ScriptException &e)
{
    RunError r;
    r.scriptName = u.name;
    r.line = e.line;
    r.message = e.message;
    r.className = e.className;
    return r;
}

} // namespace

CallStack::Chunk CallStack::takeSpareChunk(int n)
{
    auto &spare = spareChunks();
    for (size_t i = spare.size(); i-- > 0;) {
        if (spare[i].size >= n) {
            Chunk c = std::move(spare[i]);
            spare.erase(spare.begin() + std::ptrdiff_t(i));
            return c;
        }
    }
    const int sz = std::max(4096, n);
    return {std::make_unique<Value[]>(size_t(sz)), sz};
}

CallStack::~CallStack()
{
    auto &spare = spareChunks();
    for (auto &c : chunks)
        if (c.v && spare.size() < kMaxSpareChunks && c.size == 4096) spare.push_back(std::move(c));
}

QString stringTooLongText()
{
    return QStringLiteral("String longer than %1 M characters").arg(kMaxStringLength >> 20);
}

QString RunError::toString() const
{
    return QStringLiteral("%1(%2): %3").arg(scriptName.isEmpty() ? QStringLiteral("script") : scriptName).arg(line).arg(message);
}

RunResult ExecutorCore::enter(const Routine *r, std::vector<Value> args, std::vector<Value> *varsOut)
{
    RunResult res;
    if (!loaded()) {
        res.status = RunResult::NotLoaded;
        res.error.scriptName = unit ? unit->name : QString();
        res.error.message = loadError;
        return res;
    }
    const Routine *rr = r ? r : unit->main.get();
    if (!rr) return res;
    if (r) {
        size_t required = 0;
        for (const auto &p : r->sig.params) required += p.hasDefault ? 0 : 1;
        if (args.size() < required || args.size() > r->sig.params.size()) {
            res.status = RunResult::NotFound;
            res.error.scriptName = unit->name;
            res.error.message = QStringLiteral("Wrong number of arguments for '%1'").arg(r->name);
            return res;
        }
    }
    Hold hold(*this);
    settleVectorState();
    ScriptRun run(unit->name, ownerTag.load(std::memory_order_relaxed));
    CallStack cs;
    cs.core = this;
    cs.run = &run;
    run.setCallStack(&cs);
    cs.maxDepth = maxDepth.load();
    const int64_t limit = instrLimit.load();
    cs.limited = limit > 0;
    cs.budget = limit;
    cs.period = limit > 0 ? std::min(CallStack::kCheckpointSteps, limit) : CallStack::kCheckpointSteps;
    cs.countdown = cs.period;
    cs.stackLimit = stackLimitOfThisThread();
    CallStack::Mark m;
    Value *L = cs.push(rr->frameSize, m);
    for (int i = 0; i < rr->frameSize; ++i) L[i] = cloneValue(rr->init[size_t(i)], rr->slotTypes[size_t(i)]);
    try {
        for (size_t i = 0; r && i < r->sig.params.size(); ++i) {
            const Param &p = r->sig.params[i];
            Value v = i < args.size() ? args[i] : p.defaultValue;
            v = convertValue(v, p.type, r->line);
            if (p.mode == PMode::Var || p.mode == PMode::Out) {
                // the host's value lives in `args` for the call
                if (i < args.size()) {
                    args[i] = v;
                    L[i].k = VK::Ref;
                    L[i].ref = &args[i];
                } else {
                    L[i] = v;
                }
            } else {
                L[i] = cloneValue(v, p.type);
            }
        }
        Frame f{L, globals.data(), &cs};
        if (rr->body) rr->body->exec(f);
        if (rr->resultSlot >= 0) res.value = L[rr->resultSlot];
    } catch (const ScriptException &e) {
        res.status = RunResult::Error;
        res.error = toError(*unit, e);
        // An end no statement named (a native's helper): the last line the
        // run was seen at.
        if (!res.error.line) res.error.line = run.line();
        if (rr->resultSlot >= 0) res.value = L[rr->resultSlot];
    } catch (const std::bad_alloc &) {
        res.status = RunResult::Error;
        res.error = toError(*unit, ScriptException{QStringLiteral("Out of memory"), kScriptOutOfMemory, 0, true});
    } catch (const std::exception &e) {
        res.status = RunResult::Error;
        res.error = toError(*unit, ScriptException{QString::fromUtf8(e.what()), QStringLiteral("Exception"), 0});
    }
    for (int i = 0; i < rr->frameSize; ++i)
        if (L[i].k == VK::Ref) L[i].k = VK::Empty;
    cs.pop(L, rr->frameSize, m);
    if (varsOut) *varsOut = std::move(args);
    return res;
}

ExecutorCore::~ExecutorCore()
{
    // What a run stopped at the memory ceiling built is freed with its
    // executor: give it back to the system now.
    owned.clear();
    globals.clear();
    releaseMemoryAfterCeiling();
}

Value ExecutorCore::adopt(std::shared_ptr<ScriptObject> obj)
{
    Value v = objectValue(obj);
    if (obj) {
        std::lock_guard<std::mutex> g(ownedMtx);
        owned.push_back(std::move(obj));
    }
    return v;
}

void ExecutorCore::release(ScriptObject *obj)
{
    std::shared_ptr<ScriptObject> dying;
    {
        std::lock_guard<std::mutex> g(ownedMtx);
        for (size_t i = 0; i < owned.size(); ++i) {
            if (owned[i].get() == obj) {
                dying = std::move(owned[i]);
                owned[i] = std::move(owned.back());
                owned.pop_back();
                break;
            }
        }
    }
    // `dying` ends here, outside the lock (its destructor may run natives)
    if (dying) dying->scriptFreed();
}

void ExecutorCore::releaseHeldNative()
{
    NativeScope *n = heldNative;
    if (!n) return;
    heldNative = nullptr;
    n->released = true;
    suspend();
}

ScriptCallback ExecutorCore::makeCallback(const Routine *r)
{
    threaded.store(true);
    // A handle made inside a native that holds the lock: a worker of that
    // native may call it before the native returns.
    if (owner.load() == std::this_thread::get_id()) releaseHeldNative();
    ScriptCallback cb;
    cb.m_exec = weak_from_this();
    cb.m_routine = r;
    return cb;
}

RunResult ScriptCallback::call(std::vector<Value> args) const
{
    RunResult res;
    auto core = m_exec.lock();
    if (!core || !m_routine) {
        res.status = RunResult::NotLoaded;
        res.error.message = QStringLiteral("The script of this handler has ended");
        return res;
    }
    return core->enter(m_routine, std::move(args));
}

RunResult ScriptCallback::callWithVars(std::vector<Value> &args) const
{
    auto core = m_exec.lock();
    if (!core || !m_routine) {
        RunResult res;
        res.status = RunResult::NotLoaded;
        res.error.message = QStringLiteral("The script of this handler has ended");
        return res;
    }
    return core->enter(m_routine, args, &args);
}

Executor::Executor(std::shared_ptr<const Unit> unit, std::shared_ptr<const Environment> runtimeEnv)
    : m_core(std::make_shared<ExecutorCore>())
{
    ExecutorCore &c = *m_core;
    c.unit = std::move(unit);
    if (!c.unit) {
        c.loadError = QStringLiteral("Nothing is compiled");
        return;
    }
    c.env = runtimeEnv ? std::move(runtimeEnv) : c.unit->env;
    for (size_t i = 0; i < c.unit->nativeKeys.size(); ++i) {
        const QString &key = c.unit->nativeKeys[i];
        const NativeDef *d = c.env ? c.env->native(key) : nullptr;
        if (!d) {
            c.loadError = QStringLiteral("No binding for '%1'").arg(key);
            return;
        }
        if (d->sig.text() != c.unit->nativeSigs[i]) {
            c.loadError = QStringLiteral("The binding of '%1' has another declaration").arg(key);
            return;
        }
        c.natives.push_back(d);
    }
    c.globals.reserve(c.unit->globalTypes.size());
    for (size_t i = 0; i < c.unit->globalTypes.size(); ++i)
        c.globals.push_back(cloneValue(c.unit->globalInitValues[i], c.unit->globalTypes[i]));
}

Executor::~Executor() = default;

bool Executor::isLoaded() const { return m_core->loaded(); }
QString Executor::loadError() const { return m_core->loadError; }

bool Executor::setGlobal(const QString &name, const Value &value)
{
    if (!m_core->unit) return false;
    auto it = m_core->unit->globalByName.constFind(name.toUpper());
    if (it == m_core->unit->globalByName.cend()) return false;
    const Type *t = m_core->unit->globalTypes[size_t(*it)];
    Value v;
    try {
        v = convertValue(value, t, 0);
    } catch (const ScriptException &) {
        return false;
    }
    if (t->kind == TK::Class && v.h) {
        auto o = static_cast<ObjBox *>(v.h.get())->obj.lock();
        const ClassDef *c = (o && m_core->env) ? m_core->env->findClass(o->scriptClassName()) : nullptr;
        if (o && (!c || !c->inheritsFrom(t->cls->name))) return false;
    }
    ExecutorCore::Hold hold(*m_core);
    m_core->globals[size_t(*it)] = cloneValue(v, t);
    return true;
}

Value Executor::global(const QString &name) const
{
    if (!m_core->unit) return Value();
    auto it = m_core->unit->globalByName.constFind(name.toUpper());
    if (it == m_core->unit->globalByName.cend()) return Value();
    ExecutorCore::Hold hold(*m_core);
    return m_core->globals[size_t(*it)];
}

RunResult Executor::runMain() { return m_core->enter(nullptr, {}); }

bool Executor::hasGlobal(const QString &name) const
{
    return m_core->unit && m_core->unit->globalByName.contains(name.toUpper());
}

bool Executor::hasRoutine(const QString &name) const
{
    return m_core->unit && m_core->unit->routineByName.contains(name.toUpper());
}

RunResult Executor::call(const QString &name, std::vector<Value> args)
{
    const Routine *r = m_core->unit ? m_core->unit->routineByName.value(name.toUpper(), nullptr) : nullptr;
    if (!r || !r->defined) {
        RunResult res;
        res.status = m_core->loaded() ? RunResult::NotFound : RunResult::NotLoaded;
        res.error.scriptName = m_core->unit ? m_core->unit->name : QString();
        res.error.message = m_core->loaded() ? QStringLiteral("Function %1 don't exists!").arg(name) : m_core->loadError;
        return res;
    }
    return m_core->enter(r, std::move(args));
}

const Routine *Executor::findRoutine(const QString &name) const
{
    const Routine *r = m_core->unit ? m_core->unit->routineByName.value(name.toUpper(), nullptr) : nullptr;
    return r && r->defined ? r : nullptr;
}

int Executor::routineArity(const Routine *routine) const { return routine ? int(routine->sig.params.size()) : -1; }

RunResult Executor::call(const Routine *routine, std::vector<Value> args)
{
    if (!routine) {
        RunResult res;
        res.status = RunResult::NotFound;
        return res;
    }
    return m_core->enter(routine, std::move(args));
}

RunResult Executor::callFunction(const QString &name, std::vector<Value> args)
{
    if (const Routine *r = findRoutine(name)) return m_core->enter(r, std::move(args));
    RunResult res;
    if (!m_core->loaded()) {
        res.status = RunResult::NotLoaded;
        res.error.message = m_core->loadError;
        return res;
    }
    const NativeDef *d = m_core->env ? m_core->env->function(name) : nullptr;
    if (!d) {
        res.status = RunResult::NotFound;
        res.error.message = QStringLiteral("Unknown function '%1'").arg(name);
        return res;
    }
    return m_core->callNative(*d, nullptr, std::move(args));
}

RunResult Executor::readMember(const Value &object, const QString &member)
{
    RunResult res;
    res.status = RunResult::NotFound;
    if (object.k != VK::Object || !object.h || !m_core->env) return res;
    std::shared_ptr<ScriptObject> self = static_cast<ObjBox *>(object.h.get())->obj.lock();
    if (!self) {
        res.status = RunResult::Error;
        res.error.message = QStringLiteral("Object has been freed");
        return res;
    }
    const ClassDef *cls = m_core->env->findClass(self->scriptClassName());
    if (!cls) return res;
    if (const PropDef *p = cls->findProp(member); p && p->index.empty() && !p->getter.isEmpty()) {
        if (const NativeDef *d = m_core->env->native(p->getter)) return m_core->callNative(*d, self.get(), {});
        return res;
    }
    if (const MethodDef *m = cls->findMethod(member); m && m->sig.isFunction() && !m->isConstructor) {
        for (const auto &prm : m->sig.params)
            if (!prm.hasDefault) return res;
        if (const NativeDef *d = m_core->env->native(m->key)) return m_core->callNative(*d, self.get(), {});
    }
    return res;
}

RunResult ExecutorCore::callNative(const NativeDef &d, ScriptObject *self, std::vector<Value> args)
{
    RunResult res;
    const auto &params = d.sig.params;
    if (args.size() > params.size()) {
        res.status = RunResult::NotFound;
        res.error.message = QStringLiteral("Wrong number of arguments for '%1'").arg(d.key);
        return res;
    }
    Hold hold(*this);
    try {
        for (size_t i = 0; i < params.size(); ++i) {
            if (i < args.size()) {
                args[i] = convertValue(args[i], params[i].type, 0);
            } else if (params[i].hasDefault) {
                args.push_back(params[i].defaultValue);
            } else {
                res.status = RunResult::NotFound;
                res.error.message = QStringLiteral("Wrong number of arguments for '%1'").arg(d.key);
                return res;
            }
        }
        NativeCall c(*this, self, args.data(), int(args.size()));
        d.fn(c);
        res.value = std::move(c.result);
    } catch (const NativeError &e) {
        res.status = RunResult::Error;
        res.error.message = e.message;
        res.error.className = e.className;
    } catch (const ScriptException &e) {
        res.status = RunResult::Error;
        res.error = toError(*unit, e);
    } catch (const std::bad_alloc &) {
        res.status = RunResult::Error;
        res.error.message = QStringLiteral("Out of memory");
    }
    if (unit) res.error.scriptName = unit->name;
    return res;
}

ScriptCallback Executor::callback(const QString &routineName) const
{
    const Routine *r = m_core->unit ? m_core->unit->routineByName.value(routineName.toUpper(), nullptr) : nullptr;
    if (!r) return ScriptCallback();
    return m_core->makeCallback(r);
}

void Executor::setInstructionLimit(int64_t limit) { m_core->instrLimit = limit; }
void Executor::setMaxCallDepth(int depth) { m_core->maxDepth = depth; }
void Executor::setOwner(const void *owner) { m_core->ownerTag = owner; }
void Executor::setWritesConfined(bool confined) { m_core->writesConfined = confined; }

void NativeCall::construct(std::shared_ptr<ScriptObject> obj) { result = m_core.adopt(std::move(obj)); }
Value NativeCall::adopt(std::shared_ptr<ScriptObject> obj) { return m_core.adopt(std::move(obj)); }

ScriptCallback NativeCall::callback(const Value &method) const
{
    if (method.k != VK::Method || !method.h) return ScriptCallback();
    auto *m = static_cast<MethodBox *>(method.h.get());
    auto core = m->exec.lock();
    if (!core) return ScriptCallback();
    return core->makeCallback(m->routine);
}

} // namespace borvik::script
