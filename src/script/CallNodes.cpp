#include "script/CallNodes.h"

#include "script/StdClasses.h"

namespace borvik::script {

namespace {

[[noreturn, gnu::noinline, gnu::cold]] void raiseTooDeep(int line)
{
    raiseAt(line, QStringLiteral("Stack overflow: too deep recursion"), QStringLiteral("EStackOverflow"));
}

[[gnu::always_inline]] inline uintptr_t stackPointer()
{
#if defined(__x86_64__)
    uintptr_t sp;
    asm("mov %%rsp, %0" : "=r"(sp));
    return sp;
#else
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#endif
}

// Every script call: the nesting depth, the C++ stack the call itself
// takes (a null limit is address 0, never reached) and a step of the stop
// check.
[[gnu::always_inline]] inline void enterCall(CallStack &cs, int line)
{
    if (cs.depth >= cs.maxDepth || stackPointer() < reinterpret_cast<uintptr_t>(cs.stackLimit)) [[unlikely]]
        raiseTooDeep(line);
    cs.tick(line);
}

// The frame of a call that needs the general treatment: its cells may
// hold texts and handles, so they are cleared when the call ends, also by
// an exception.
class GeneralFrame {
public:
    GeneralFrame(CallStack &cs, const Routine *r, int line) : m_cs(cs), m_n(r->frameSize), m_depth(cs.depth)
    {
        enterCall(cs, line);
        m_cells = cs.push(m_n, m_mark);
        ++cs.depth;
    }
    ~GeneralFrame()
    {
        m_cs.pop(m_cells, m_n, m_mark);
        m_cs.depth = m_depth; // scalar calls an exception left may not have restored theirs
    }
    GeneralFrame(const GeneralFrame &) = delete;
    GeneralFrame &operator=(const GeneralFrame &) = delete;
    Value *cells() const { return m_cells; }

private:
    CallStack &m_cs;
    int m_n;
    int m_depth;
    CallStack::Mark m_mark;
    Value *m_cells = nullptr;
};

// The initial values of the slots after the arguments.
inline void initRest(Value *L, const Routine *r, int from)
{
    const Value *init = r->init.data();
    for (int i = from; i < r->frameSize; ++i) {
        if (r->plain[size_t(i)]) {
            L[i].k = init[i].k;
            L[i].i = init[i].i;
        } else {
            L[i] = init[i];
        }
    }
    for (int s : r->cloneSlots)
        if (s >= from) L[s] = cloneValue(init[size_t(s)], r->slotTypes[size_t(s)]);
}

} // namespace

// ---------- script routines

inline ScalarCell CallNode::scalarArg(Frame &f, int i) const
{
    const ScalarArg &a = sa[i];
    ScalarCell c;
    if (a.slot >= 0) c.i = wrapTo(iadd(f.L[a.slot].i, a.add), a.w);
    else if (a.real) c.d = args[size_t(i)]->evalReal(f);
    else c.i = wrapTo(args[size_t(i)]->evalInt(f), a.w);
    return c;
}

template <int N, class Run> [[gnu::always_inline]] inline auto CallNode::invokeScalar(Frame &f, Run run) const
{
    ScalarCell a[N > 0 ? N : 1];
    if constexpr (N == 0) a[0].i = 0;
    for (int i = 0; i < N; ++i) a[i] = scalarArg(f, i);
    const Routine *r = routine;
    CallStack &cs = *f.cs;
    const int top = cs.top, fs = r->frameSize;
    // Ordinal and real cells only: nothing to clone on entry or to clear
    // on exit, and no guard: a handler that catches an exception restores
    // the stack (CallStack::restore). A frame that needs a new chunk, or
    // more than scalars, takes the general way.
    if (!r->scalarFrame || top + fs > cs.baseSize) [[unlikely]]
        return invokeWith(f, a, run);
    enterCall(cs, line);
    Value *L = cs.base + top;
    cs.top = top + fs;
    ++cs.depth;
    for (int i = 0; i < N; ++i) {
        L[i].i = a[i].i;
        L[i].k = sa[i].w.vk;
    }
    const Value *init = r->init.data() + N;
    Value *p = L + N;
    switch (fs - N) {
    default:
        for (int i = 2; i < fs - N; ++i) {
            p[i].k = init[i].k;
            p[i].i = init[i].i;
        }
        [[fallthrough]];
    case 2: p[1].k = init[1].k; p[1].i = init[1].i; [[fallthrough]];
    case 1: p[0].k = init[0].k; p[0].i = init[0].i; [[fallthrough]];
    case 0: break;
    }
    Frame nf{L, f.G, &cs};
    auto res = run(r, nf);
    // Calls inside restored the chunk they may have opened.
    cs.top = top;
    --cs.depth;
    return res;
}

// Scalar arguments already evaluated, for a routine whose frame needs the
// general treatment.
template <class Run> [[gnu::noinline]] auto CallNode::invokeWith(Frame &f, const ScalarCell *a, Run run) const
{
    const Routine *r = routine;
    if (!r->defined) raiseAt(line, QStringLiteral("Routine '%1' is declared but not defined").arg(r->name));
    CallStack &cs = *f.cs;
    GeneralFrame frame(cs, r, line);
    Value *L = frame.cells();
    for (int i = 0; i < nArgs; ++i) {
        L[i].i = a[i].i;
        L[i].k = sa[i].real ? VK::Real : sa[i].w.vk;
    }
    initRest(L, r, nArgs);
    Frame nf{L, f.G, &cs};
    return run(r, nf);
}

template <class Run> [[gnu::noinline]] auto CallNode::invoke(Frame &f, Run run) const
{
    const Routine *r = routine;
    if (!r->defined) raiseAt(line, QStringLiteral("Routine '%1' is declared but not defined").arg(r->name));
    CallStack &cs = *f.cs;
    GeneralFrame frame(cs, r, line);
    Value *L = frame.cells();
    const size_t n = args.size();
    for (size_t i = 0; i < n; ++i) {
        Value &slot = L[i];
        const Pass &ps = pass[i];
        switch (ps.mode) {
        case 1:
            slot.i = wrapTo(args[i]->evalInt(f), ps.w);
            slot.k = ps.w.vk;
            break;
        case 2: slot.d = args[i]->evalReal(f); slot.k = VK::Real; break;
        case 3: slot.s = args[i]->evalStr(f); slot.k = VK::Str; break;
        default:
            if (byRef[i]) {
                Value *p = args[i]->ref(f);
                if (!p) raiseAt(line, QStringLiteral("Variable required"));
                slot.k = VK::Ref;
                slot.ref = p;
            } else if (clone[i]) {
                slot = cloneValue(args[i]->eval(f), r->slotTypes[i]);
            } else {
                slot = args[i]->eval(f);
            }
        }
    }
    initRest(L, r, int(n));
    Frame nf{L, f.G, &cs};
    return run(r, nf);
}

namespace {

// What a call gives: the value, an ordinal, a real or a text.
struct RunValue {
    Value operator()(const Routine *r, Frame &nf) const
    {
        r->body->exec(nf);
        return r->resultSlot < 0 ? Value() : std::move(nf.L[r->resultSlot]);
    }
};
struct RunInt {
    int64_t operator()(const Routine *r, Frame &nf) const { return r->body->execInt(nf, r->resultSlot); }
};
struct RunReal {
    double operator()(const Routine *r, Frame &nf) const
    {
        r->body->exec(nf);
        const Value &v = nf.L[r->resultSlot];
        return v.k == VK::Real ? v.d : double(v.i);
    }
};
struct RunStr {
    QString operator()(const Routine *r, Frame &nf) const
    {
        r->body->exec(nf);
        Value &v = nf.L[r->resultSlot];
        return v.k == VK::Char ? v.text() : std::move(v.s);
    }
};

} // namespace

Value CallNode::eval(Frame &f) const { return invoke(f, RunValue()); }
int64_t CallNode::evalInt(Frame &f) const { return invoke(f, RunInt()); }
double CallNode::evalReal(Frame &f) const { return invoke(f, RunReal()); }
QString CallNode::evalStr(Frame &f) const { return invoke(f, RunStr()); }

template <int N> Value ScalarCallNode<N>::eval(Frame &f) const { return invokeScalar<N>(f, RunValue()); }
template <int N> int64_t ScalarCallNode<N>::evalInt(Frame &f) const { return invokeScalar<N>(f, RunInt()); }
template <int N> double ScalarCallNode<N>::evalReal(Frame &f) const { return invokeScalar<N>(f, RunReal()); }
template struct ScalarCallNode<0>;
template struct ScalarCallNode<1>;
template struct ScalarCallNode<2>;
template struct ScalarCallNode<3>;

// ---------- natives

namespace {

// A host function's own errors become script exceptions at the call's line.
inline void runNative(ExecutorCore &core, const NativeDef *nd, NativeCall &call, int line)
{
    try {
        NativeScope scope(core);
        if (nd->direct) nd->direct(call);
        else nd->fn(call);
        settleVectorState();
    } catch (const NativeError &e) {
        raiseAt(line, e.message, e.className);
    } catch (const ScriptException &e) {
        ScriptException c = e;
        if (!c.line) c.line = line;
        throw c;
    } catch (const std::exception &e) {
        raiseAt(line, QString::fromUtf8(e.what()));
    }
}

} // namespace

// The native's result in the node's static type.
template <class Take> inline auto NativeNode::finish(NativeCall &call, Take take) const
{
    if (call.result.k != vk && type && type->kind != TK::Void && type->kind != TK::Variant) [[unlikely]] {
        Value converted = convertValue(call.result, type, line);
        return take(converted);
    }
    return take(call.result);
}

template <class Take> inline auto NativeNode::invokeScalar(Frame &f, Take take) const
{
    ExecutorCore &core = *f.cs->core;
    const size_t n = args.size();
    struct Args {
        alignas(Value) unsigned char raw[kMaxScalarArgs * sizeof(Value)];
        size_t n;
        Value *p() { return reinterpret_cast<Value *>(raw); }
        explicit Args(size_t count) : n(count) { for (size_t i = 0; i < n; ++i) new (p() + i) Value(); }
        ~Args() { for (size_t i = 0; i < n; ++i) p()[i].~Value(); }
    } store(n);
    Value *argv = store.p();
    for (size_t i = 0; i < n; ++i) {
        const Expr *a = args[i].get();
        if (argSlot[i] >= 0) {
            argv[i].i = f.L[argSlot[i]].i;
        } else if (a->vk == VK::Real) {
            argv[i].d = a->evalReal(f);
        } else {
            argv[i].i = a->evalInt(f);
        }
        argv[i].k = a->vk;
    }
    const NativeDef *nd = core.natives[size_t(native)];
    NativeCall call(core, nullptr, argv, int(n));
    runNative(core, nd, call, line);
    return finish(call, take);
}

template <class Take> inline auto NativeNode::invoke(Frame &f, const Value *extra, Take take) const
{
    if (scalarCall && !extra) return invokeScalar(f, take);
    ExecutorCore &core = *f.cs->core;
    const size_t n = args.size();
    const size_t total = n + (extra ? 1 : 0);
    // Arguments live in raw storage so a call constructs only the cells it uses.
    struct Args {
        alignas(Value) unsigned char raw[6 * sizeof(Value)];
        std::vector<Value> big;
        Value *p;
        size_t n;
        explicit Args(size_t count) : n(count)
        {
            if (n > 6) { big.resize(n); p = big.data(); }
            else { p = reinterpret_cast<Value *>(raw); for (size_t i = 0; i < n; ++i) new (p + i) Value(); }
        }
        ~Args() { if (n <= 6) for (size_t i = 0; i < n; ++i) p[i].~Value(); }
    } store(total);
    Value *argv = store.p;
    bool anyRef = false;
    for (size_t i = 0; i < n; ++i) {
        const Expr *a = args[i].get();
        if (byRef[i]) {
            Value *p = a->ref(f);
            if (!p) raiseAt(line, QStringLiteral("Variable required"));
            argv[i] = *p;
            anyRef = true;
        } else if (a->vk == VK::Int || a->vk == VK::Bool || a->vk == VK::Char) {
            argv[i].i = a->evalInt(f);
            argv[i].k = a->vk;
        } else if (a->vk == VK::Real) {
            argv[i].d = a->evalReal(f);
            argv[i].k = VK::Real;
        } else {
            argv[i] = a->eval(f);
        }
    }
    if (extra) argv[n] = *extra;
    std::shared_ptr<ScriptObject> keep;
    if (self) {
        Value held;
        const Value *sv = self->peekValue(f);
        if (!sv) {
            held = self->eval(f);
            sv = &held;
        }
        if (!sv->h) raiseAt(line, isFree ? QString() : QStringLiteral("Access to a nil object"), QStringLiteral("EAccessViolation"));
        keep = static_cast<ObjBox *>(sv->h.get())->obj.lock();
        if (!keep) raiseAt(line, QStringLiteral("Object has been freed"), QStringLiteral("EAccessViolation"));
        if (isFree) {
            core.release(keep.get());
            Value none;
            return take(none);
        }
    }
    const NativeDef *nd = core.natives[size_t(native)];
    NativeCall call(core, keep.get(), argv, int(total));
    runNative(core, nd, call, line);
    // Native work counts by the size of the text it takes and gives: an
    // UpperCase of millions of characters is not one step.
    int64_t steps = stepsOfChars(call.result.s.size());
    for (size_t i = 0; i < n; ++i) steps += stepsOfChars(argv[i].s.size());
    f.cs->work(steps);
    if (f.cs->countdown < 0) [[unlikely]]
        f.cs->checkpoint(line);
    for (size_t i = 0; anyRef && i < n; ++i) {
        if (!byRef[i]) continue;
        Value *p = args[i]->ref(f);
        if (p) *p = convertValue(argv[i], argTypes[i], line);
    }
    return finish(call, take);
}

Value NativeNode::call(Frame &f, const Value *extra) const
{
    return invoke(f, extra, [](Value &v) { return std::move(v); });
}

int64_t NativeNode::evalInt(Frame &f) const
{
    const auto take = [](Value &v) { return v.i; };
    if (scalarCall) return invokeScalar(f, take);
    return invoke(f, nullptr, take);
}

double NativeNode::evalReal(Frame &f) const
{
    const auto take = [](Value &v) { return v.k == VK::Real ? v.d : double(v.i); };
    if (scalarCall) return invokeScalar(f, take);
    return invoke(f, nullptr, take);
}

QString NativeNode::evalStr(Frame &f) const
{
    const auto take = [](Value &v) { return v.k == VK::Str ? std::move(v.s) : v.text(); };
    if (scalarCall) return invokeScalar(f, take);
    return invoke(f, nullptr, take);
}

template <int N> inline ScalarCell ScalarNativeNode<N>::run(Frame &f, const NativeDef *nd) const
{
    ScalarCell a[N > 0 ? N : 1];
    if constexpr (N == 0) a[0].i = 0;
    for (int i = 0; i < N; ++i) {
        if (argSlot[i] >= 0) a[i].i = f.L[argSlot[i]].i;
        else if (real[i]) a[i].d = args[size_t(i)]->evalReal(f);
        else a[i].i = args[size_t(i)]->evalInt(f);
    }
    try {
        return nd->scalar(nd->scalarFn, a);
    } catch (const NativeError &e) {
        raiseAt(line, e.message, e.className);
    } catch (const std::exception &e) {
        raiseAt(line, QString::fromUtf8(e.what()));
    }
}

template <int N> int64_t ScalarNativeNode<N>::evalInt(Frame &f) const
{
    const NativeDef *nd = f.cs->core->natives[size_t(native)];
    if (!nd->scalar) [[unlikely]]
        return NativeNode::evalInt(f);
    return run(f, nd).i;
}

template <int N> double ScalarNativeNode<N>::evalReal(Frame &f) const
{
    const NativeDef *nd = f.cs->core->natives[size_t(native)];
    if (!nd->scalar) [[unlikely]]
        return NativeNode::evalReal(f);
    const ScalarCell r = run(f, nd);
    return vk == VK::Real ? r.d : double(r.i);
}

template <int N> Value ScalarNativeNode<N>::eval(Frame &f) const
{
    const NativeDef *nd = f.cs->core->natives[size_t(native)];
    if (!nd->scalar) [[unlikely]]
        return NativeNode::eval(f);
    const ScalarCell r = run(f, nd);
    if (vk == VK::Real) return Value::real(r.d);
    if (vk == VK::Empty) return Value(); // a procedure
    return typedValue(vk, r.i);
}

template struct ScalarNativeNode<0>;
template struct ScalarNativeNode<1>;
template struct ScalarNativeNode<2>;
template struct ScalarNativeNode<3>;

// ---------- method pointers

Value IndirectCall::eval(Frame &f) const
{
    Value t = target->eval(f);
    if (!t.h) raiseAt(line, QStringLiteral("Call of an unassigned procedure variable"), QStringLiteral("EAccessViolation"));
    auto *m = static_cast<MethodBox *>(t.h.get());
    auto core = m->exec.lock();
    if (!core) raiseAt(line, QStringLiteral("The script of this procedure has ended"));
    if (core.get() != f.cs->core) raiseAt(line, QStringLiteral("Procedure of another script"));
    const Routine *r = m->routine;
    CallStack &cs = *f.cs;
    GeneralFrame frame(cs, r, line);
    Value *L = frame.cells();
    initRest(L, r, 0);
    for (size_t i = 0; i < args.size() && i < r->sig.params.size(); ++i) {
        const Param &p = r->sig.params[i];
        if (p.mode == PMode::Var || p.mode == PMode::Out) {
            Value *ref = args[i]->ref(f);
            if (!ref) raiseAt(line, QStringLiteral("Variable required"));
            L[i].k = VK::Ref;
            L[i].ref = ref;
        } else {
            L[i] = convertValue(args[i]->eval(f), p.type, line);
        }
    }
    Frame nf{L, f.G, &cs};
    r->body->exec(nf);
    if (r->resultSlot < 0) return Value();
    return std::move(L[r->resultSlot]);
}

// ---------- lines from a text

Flow LinesAssign::exec(Frame &f) const
{
    Value v = src->eval(f);
    std::shared_ptr<StringListObject> lines;
    if (v.k != VK::Object && v.k != VK::Empty) {
        // A Variant's number or truth value is written as its text.
        lines = std::make_shared<StringListObject>();
        lines->setText(convertValue(v, text, line).text());
        v = objectValue(lines);
    } else {
        v = convertValue(v, type, line);
    }
    setter->call(f, &v);
    return Flow::Normal;
}

} // namespace borvik::script
