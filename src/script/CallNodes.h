#pragma once
// The nodes that call: script routines, natives (functions, methods,
// constructors, property accessors) and method pointers.
//
// Calls are the interpreter's hottest path, so the common shapes get
// straight paths chosen by the compiler: a script routine called with a
// few ordinals and reals whose frame holds only scalars, and a native
// registered as a plain scalar function. Both still count as a step for
// the stop check, and script calls still check the nesting depth.

#include "script/Nodes.h"

namespace borvik::script {

struct CallNode : Expr {
    const Routine *routine = nullptr;
    std::vector<ExprP> args;
    std::vector<uint8_t> byRef; // var/out: pass the storage
    std::vector<uint8_t> clone; // aggregate value parameters
    // How each value argument is passed: 0 any value, 1 ordinal, 2 real, 3 string.
    struct Pass {
        uint8_t mode = 0;
        WrapSpec w; // of an ordinal
    };
    std::vector<Pass> pass;
    int nArgs = 0;
    // Of the straight path (ScalarCallNode): each argument an ordinal or
    // real passed by value; one that is an ordinal local plus a constant
    // (`n`, `n - 1`) is read in place.
    static constexpr int kMaxScalarArgs = 3;
    struct ScalarArg {
        int slot = -1;   // the local read in place, or -1
        int64_t add = 0; // the constant added to it
        bool real = false;
        WrapSpec w;
    };
    ScalarArg sa[kMaxScalarArgs];

    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override;
    double evalReal(Frame &f) const override;
    QString evalStr(Frame &f) const override;

protected:
    // `run(routine, frame)` runs the body in the new frame and gives the result.
    template <class Run> auto invoke(Frame &f, Run run) const;
    template <int N, class Run> auto invokeScalar(Frame &f, Run run) const;
    template <class Run> auto invokeWith(Frame &f, const ScalarCell *a, Run run) const;
    ScalarCell scalarArg(Frame &f, int i) const;
};

// A call with N ordinal or real arguments: they are evaluated before the
// frame is pushed, and a routine whose slots are all scalars
// (Routine::scalarFrame) runs without a guard object: its frame is dropped
// on return, and a handler that catches an exception puts the stack back.
template <int N> struct ScalarCallNode final : CallNode {
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override;
    double evalReal(Frame &f) const override;
};

// Native function, method, constructor or property accessor.
struct NativeNode : Expr {
    int native = 0;
    ExprP self; // methods and properties
    std::vector<ExprP> args;
    std::vector<const Type *> argTypes;
    std::vector<uint8_t> byRef;
    bool isFree = false;           // TObject.Free
    const PropDef *prop = nullptr; // property read (an assignment turns it into the setter)
    // A function call (no object) whose arguments are at most kMaxScalarArgs
    // ordinals and reals, none of them var: set by the compiler, it takes
    // the lean path that host functions called in loops need.
    static constexpr size_t kMaxScalarArgs = 4;
    bool scalarCall = false;
    // Of a scalar call: the local slot of each argument that is an ordinal
    // local variable, read in place; -1 for any other argument.
    int argSlot[kMaxScalarArgs] = {-1, -1, -1, -1};
    Value call(Frame &f, const Value *extra = nullptr) const; // extra: a setter's new value
    Value eval(Frame &f) const override { return call(f); }
    int64_t evalInt(Frame &f) const override;
    double evalReal(Frame &f) const override;
    QString evalStr(Frame &f) const override;
    template <class Take> auto invoke(Frame &f, const Value *extra, Take take) const;
    template <class Take> auto invokeScalar(Frame &f, Take take) const;
    template <class Take> auto finish(NativeCall &call, Take take) const;
};

// A native registered as a scalar function (NativeDef::scalar), called
// with its N arguments in raw cells. A binding without the scalar form at
// run time (another environment) takes the NativeCall path.
struct ScalarNativeBase : NativeNode {
    bool real[kMaxScalarArgs] = {}; // which arguments are reals
};
template <int N> struct ScalarNativeNode final : ScalarNativeBase {
    Value eval(Frame &f) const override;
    int64_t evalInt(Frame &f) const override;
    double evalReal(Frame &f) const override;

private:
    ScalarCell run(Frame &f, const NativeDef *nd) const;
};

// Obj.Prop := value: the property's setter with the value as its last argument.
struct PropAssign : Stmt {
    std::unique_ptr<NativeNode> setter;
    ExprP src;
    Flow exec(Frame &f) const override
    {
        Value v = src->eval(f);
        setter->call(f, &v);
        return Flow::Normal;
    }
};

// A property of lines assigned a text (Memo1.Memo := 'a'), or a Variant
// holding anything but an object: the setter is given lines holding its
// text, which live for the call (setters copy lines); lines or nil are
// passed as they are.
struct LinesAssign : Stmt {
    std::unique_ptr<NativeNode> setter;
    ExprP src;
    const Type *type = nullptr; // of the property
    const Type *text = nullptr; // String
    Flow exec(Frame &f) const override;
};

// Calls a method pointer held in a variable.
struct IndirectCall : Expr {
    ExprP target;
    std::vector<ExprP> args;
    Value eval(Frame &f) const override;
};

} // namespace borvik::script
