// What a host relies on: compile once, fresh executors per call, named
// routines, Boolean results that survive errors, natives bound by
// declaration text, weak object handles, threads and nested runs.

#include "script/Executor.h"
#include "script/StdClasses.h"
#include "script/Supervision.h"
#include "support/PeakMemory.h"

#include <QPointer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>
#include <thread>

using namespace borvik::script;

namespace {

std::shared_ptr<const Unit> compileOk(const QString &src, std::shared_ptr<const Environment> env)
{
    CompileResult r = compile(src, std::move(env), QStringLiteral("hooks"));
    EXPECT_TRUE(r.ok()) << (r.messages.empty() ? std::string() : r.messages[0].toString().toStdString());
    return r.unit;
}

// A host object with a text, an indexed property and an event handler.
class Dialog : public ScriptObject {
public:
    QString scriptClassName() const override { return QStringLiteral("TDialog"); }
    QString caption;
    QStringList cells = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    ScriptCallback onAction;
    ScriptCallback onFinish;
    std::atomic<int> workerCalls{0};
};

struct HostFixture {
    std::shared_ptr<Environment> env = Environment::standard();
    QStringList out;
    HostFixture()
    {
        env->addFunction(QStringLiteral("procedure Print(const V: Variant)"), [this](NativeCall &c) {
            out << (c.arg(0).k == VK::Int ? QString::number(c.arg(0).i) : c.arg(0).text());
        });
        env->addDeclarations(QStringLiteral("type TNotifyEvent = procedure(Sender: TObject) of object;"));
        auto cls = env->addClass(QStringLiteral("TDialog"));
        cls.method(QStringLiteral("constructor Create(const ACaption: String)"), [](NativeCall &c) {
            auto d = std::make_shared<Dialog>();
            d->caption = c.strArg(0);
            c.construct(d);
        });
        cls.property(QStringLiteral("property Caption: String read write"),
                     [](NativeCall &c) { c.setResult(c.self<Dialog>().caption); },
                     [](NativeCall &c) { c.self<Dialog>().caption = c.strArg(0); });
        cls.property(QStringLiteral("property Cells[Index: Integer]: String read write; default"),
                     [](NativeCall &c) { c.setResult(c.self<Dialog>().cells.value(int(c.intArg(0)))); },
                     [](NativeCall &c) { c.self<Dialog>().cells[int(c.intArg(0))] = c.strArg(1); });
        cls.property(QStringLiteral("property OnAction: TNotifyEvent write"), {},
                     [](NativeCall &c) { c.self<Dialog>().onAction = c.callback(c.arg(0)); });
        cls.property(QStringLiteral("property OnFinish: TNotifyEvent write"), {},
                     [](NativeCall &c) { c.self<Dialog>().onFinish = c.callback(c.arg(0)); });
        // Execute: a worker thread runs OnAction several times while the
        // calling script waits here; OnFinish then runs on this thread.
        cls.method(QStringLiteral("function Execute: Boolean"), [](NativeCall &c) {
            Dialog &d = c.self<Dialog>();
            auto self = std::static_pointer_cast<Dialog>(d.shared_from_this());
            Value sender = objectValue(self);
            bool ok = true;
            std::thread worker([&] {
                for (int i = 0; i < 50; ++i) {
                    RunResult r = d.onAction.call({sender});
                    ok = ok && r.ok();
                    ++d.workerCalls;
                }
            });
            worker.join();
            if (d.onFinish.isAssigned()) ok = ok && d.onFinish.call({sender}).ok();
            c.setResult(ok);
        });
        EXPECT_TRUE(env->errors().isEmpty()) << env->errors().join(QLatin1Char('\n')).toStdString();
    }
};

TEST(Host, EmptyScript)
{
    HostFixture h;
    CompileResult r = compile(QStringLiteral("  \n "), h.env);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.messages.empty());
    Executor ex(r.unit);
    EXPECT_TRUE(ex.runMain().ok());
    EXPECT_EQ(ex.call(QStringLiteral("OnShow")).status, RunResult::NotFound);
}

TEST(Host, CompileFailureListsMessages)
{
    HostFixture h;
    CompileResult r = compile(QStringLiteral("procedure A;\nbegin\n  Foo;\nend;\nprocedure B;\nbegin\n  x := ;\nend;"), h.env);
    ASSERT_FALSE(r.ok());
    ASSERT_GE(r.messages.size(), 2u);
    EXPECT_EQ(r.messages[0].line, 3);
    EXPECT_TRUE(r.messages[0].text.contains(QLatin1String("Foo")));
    EXPECT_EQ(r.messages[1].line, 7);
}

TEST(Host, GlobalsAreFreshForEveryExecutor)
{
    HostFixture h;
    auto unit = compileOk(QStringLiteral("var Counter: Integer; Name: String;\n"
                                         "procedure Bump; begin Counter := Counter + 1; Name := Name + 'x'; Print(Counter); Print(Name) end;"),
                          h.env);
    for (int i = 0; i < 2; ++i) {
        Executor ex(unit);
        EXPECT_TRUE(ex.call(QStringLiteral("bump")).ok());
    }
    EXPECT_EQ(h.out.join(QLatin1Char(',')).toStdString(), "1,x,1,x");
    Executor same(unit);
    same.call(QStringLiteral("Bump"));
    same.call(QStringLiteral("Bump"));
    EXPECT_EQ(same.global(QStringLiteral("counter")).i, 2);
}

TEST(Host, MissingRoutineAndArguments)
{
    HostFixture h;
    auto unit = compileOk(QStringLiteral("function Add(a, b: Integer): Integer; begin Result := a + b end;"), h.env);
    Executor ex(unit);
    RunResult missing = ex.call(QStringLiteral("CanSave"));
    EXPECT_EQ(missing.status, RunResult::NotFound);
    EXPECT_EQ(missing.error.message.toStdString(), "Function CanSave don't exists!");
    EXPECT_FALSE(ex.hasRoutine(QStringLiteral("CanSave")));
    RunResult sum = ex.call(QStringLiteral("ADD"), {Value::integer(2), Value::string(QStringLiteral("40"))});
    ASSERT_TRUE(sum.ok());
    EXPECT_EQ(sum.value.i, 42);
    EXPECT_EQ(ex.call(QStringLiteral("Add"), {Value::integer(1)}).status, RunResult::NotFound);
}

// The Boolean hooks: the result variable's value at the error counts.
TEST(Host, BooleanFunctionEndingOnError)
{
    HostFixture h;
    auto unit = compileOk(QStringLiteral("function CanSave: Boolean; begin Result := True; StrToInt('x') end;\n"
                                         "function CanClose: Boolean; begin StrToInt('x'); Result := True end;\n"
                                         "function Fine: Boolean; begin Result := True end;"),
                          h.env);
    Executor ex(unit);
    RunResult a = ex.call(QStringLiteral("CanSave"));
    EXPECT_EQ(a.status, RunResult::Error);
    EXPECT_TRUE(a.value.i);
    EXPECT_EQ(a.error.line, 1);
    EXPECT_EQ(a.error.scriptName.toStdString(), "hooks");
    EXPECT_EQ(a.error.toString().toStdString(), "hooks(1): 'x' is not a valid integer value");
    RunResult b = ex.call(QStringLiteral("CanClose"));
    EXPECT_EQ(b.status, RunResult::Error);
    EXPECT_FALSE(b.value.i);
    EXPECT_TRUE(ex.call(QStringLiteral("Fine")).value.i);
}

// Host functions whose arguments are all ordinals and reals: each argument
// arrives in its declared kind, a raised error names the script's line and
// can be caught, and a result of another kind is converted.
TEST(Host, ScalarArgumentNatives)
{
    HostFixture h;
    h.env->addFunction(QStringLiteral("function Kinds(A: Integer; B: Real; C: Boolean; D: Char): String"),
                       [](NativeCall &c) {
                           QString k;
                           for (int i = 0; i < c.count(); ++i) k += QString::number(int(c.arg(i).k)) + QLatin1Char(' ');
                           c.setResult(k + QString::number(c.intArg(0)) + QLatin1Char(' ') + QString::number(c.realArg(1)) +
                                       QLatin1Char(' ') + QString::number(c.boolArg(2)) + QLatin1Char(' ') +
                                       QChar(char16_t(c.intArg(3))));
                       });
    h.env->addFunction(QStringLiteral("function Half(X: Integer): Integer"), [](NativeCall &c) {
        if (c.intArg(0) % 2) throw NativeError(QStringLiteral("odd"), QStringLiteral("EOdd"));
        c.setResult(c.intArg(0) / 2);
    });
    h.env->addFunction(QStringLiteral("function AsReal(X: Integer): Real"), [](NativeCall &c) { c.setResult(c.intArg(0)); });
    auto unit = compileOk(QStringLiteral("procedure Run; var i: Integer; r: Real; b: Boolean; c: Char;\n"
                                         "begin Print(Kinds(-3, 2.5, True, 'z')); i := -3; r := 2.5; b := True; c := 'z';\n"
                                         "  Print(Kinds(i, r, b, c)); i := 8; i := i + Half(i); Print(i);\n"
                                         "  try Half(3) except on E: Exception do Print(E.ClassName + ' ' + E.Message) end;\n"
                                         "  r := AsReal(7) / 2; Print(FloatToStr(r)) end;\n"
                                         "procedure Fails; begin\n"
                                         "  Half(5) end;"),
                          h.env);
    Executor ex(unit);
    ASSERT_TRUE(ex.call(QStringLiteral("Run")).ok());
    const QString kinds = QStringLiteral("%1 %2 %3 %4 ").arg(int(VK::Int)).arg(int(VK::Real)).arg(int(VK::Bool)).arg(int(VK::Char));
    EXPECT_EQ(h.out.join(QLatin1Char('|')).toStdString(),
              (kinds + QStringLiteral("-3 2.5 1 z|") + kinds + QStringLiteral("-3 2.5 1 z|12|EOdd odd|3.5")).toStdString());
    RunResult failed = ex.call(QStringLiteral("Fails"));
    EXPECT_EQ(failed.status, RunResult::Error);
    EXPECT_EQ(failed.error.line, 7);
    EXPECT_EQ(failed.error.message.toStdString(), "odd");
}

namespace {
std::atomic<int64_t> tallied{0};
int64_t triple(int64_t x) { return 3 * x; }
} // namespace

// Natives registered as plain functions of scalars: called from scripts
// with raw arguments, from the host through a NativeCall, with their
// errors the script's; a registration whose C++ types do not fit its
// declaration is refused.
TEST(Host, ScalarFunctionNatives)
{
    HostFixture h;
    ASSERT_TRUE(h.env->addFunction(QStringLiteral("function Twice(X: Integer): Integer"), [](int64_t x) -> int64_t { return x * 2; }));
    ASSERT_TRUE(h.env->addFunction(QStringLiteral("function Triple(X: Int64): Int64"), &triple));
    ASSERT_TRUE(h.env->addFunction(QStringLiteral("function Mix(A: Integer; B: Double; C: Boolean): Double"),
                                   [](int64_t a, double b, bool c) { return c ? double(a) + b : double(a) - b; }));
    ASSERT_TRUE(h.env->addFunction(QStringLiteral("function IsEven(X: Int64): Boolean"), [](int64_t x) { return x % 2 == 0; }));
    ASSERT_TRUE(h.env->addFunction(QStringLiteral("procedure Tally(X: Integer)"), [](int64_t x) { tallied += x; }));
    ASSERT_TRUE(h.env->addFunction(QStringLiteral("function Halve(X: Integer): Integer"), [](int64_t x) -> int64_t {
        if (x % 2) throw NativeError(QStringLiteral("odd"), QStringLiteral("EOdd"));
        return x / 2;
    }));
    EXPECT_FALSE(h.env->addFunction(QStringLiteral("function Bad(X: String): Integer"), [](int64_t x) { return x; }));
    EXPECT_FALSE(h.env->addFunction(QStringLiteral("function Bad2(X: Integer): Double"), [](int64_t x) { return x; }));
    EXPECT_FALSE(h.env->addFunction(QStringLiteral("procedure Bad3(var X: Integer)"), [](int64_t) {}));
    EXPECT_EQ(h.env->errors().size(), 3);
    tallied = 0;
    auto unit = compileOk(QStringLiteral("procedure Run; var i: Integer; s: Int64; r: Double;\n"
                                         "begin s := 0; for i := 1 to 1000 do begin s := s + Twice(i); Tally(i) end; Print(s);\n"
                                         "  Print(Triple(Twice(7) + 1)); r := Mix(3, 0.5, True) + Mix(i, 0.25, IsEven(i)); Print(FloatToStr(r));\n"
                                         "  if IsEven(Triple(3)) then Print('even') else Print('odd');\n"
                                         "  try Halve(3) except on E: Exception do Print(E.ClassName + ' ' + E.Message) end end;\n"
                                         "procedure Fails; begin\n"
                                         "  Halve(5) end;"),
                          h.env);
    Executor ex(unit);
    ASSERT_TRUE(ex.call(QStringLiteral("Run")).ok());
    EXPECT_EQ(h.out.join(QLatin1Char('|')).toStdString(), "1001000|45|1003.75|odd|EOdd odd");
    EXPECT_EQ(tallied.load(), 500500);
    RunResult failed = ex.call(QStringLiteral("Fails"));
    EXPECT_EQ(failed.error.line, 7);
    EXPECT_EQ(failed.error.message.toStdString(), "odd");
    RunResult viaHost = ex.callFunction(QStringLiteral("Mix"), {Value::integer(2), Value::real(0.5), Value::boolean(false)});
    ASSERT_TRUE(viaHost.ok());
    EXPECT_EQ(viaHost.value.d, 1.5);
    EXPECT_EQ(ex.callFunction(QStringLiteral("Twice"), {Value::integer(21)}).value.i, 42);
    // Run where the same declaration is bound to a NativeCall function.
    auto other = Environment::standard();
    other->addFunction(QStringLiteral("procedure Print(const V: Variant)"), [&h](NativeCall &c) {
        h.out << (c.arg(0).k == VK::Int ? QString::number(c.arg(0).i) : c.arg(0).text()) + QLatin1Char('!');
    });
    for (const char *decl : {"function Twice(X: Integer): Integer", "function Triple(X: Int64): Int64", "function IsEven(X: Int64): Boolean",
                             "procedure Tally(X: Integer)", "function Halve(X: Integer): Integer"})
        other->addFunction(QString::fromLatin1(decl), [](NativeCall &c) { c.setResult(c.intArg(0)); });
    other->addFunction(QStringLiteral("function Mix(A: Integer; B: Double; C: Boolean): Double"), [](NativeCall &c) { c.setResult(7.5); });
    Executor rebound(unit, other);
    ASSERT_TRUE(rebound.isLoaded()) << rebound.loadError().toStdString();
    h.out.clear();
    ASSERT_TRUE(rebound.call(QStringLiteral("Run")).ok());
    EXPECT_EQ(h.out.join(QLatin1Char('|')).toStdString(), "500500!|8!|15!|even!");
}

TEST(Host, HostObjectsAreWeak)
{
    HostFixture h;
    h.env->addVariable(QStringLiteral("dlg"), QStringLiteral("TDialog"));
    auto unit = compileOk(QStringLiteral("procedure Show; begin Print(dlg.Caption); dlg.Caption := 'changed'; dlg[1] := 'B'; Print(dlg[1]) end;"), h.env);
    auto obj = std::make_shared<Dialog>();
    obj->caption = QStringLiteral("first");
    {
        Executor ex(unit);
        ASSERT_TRUE(ex.setGlobal(QStringLiteral("DLG"), objectValue(obj)));
        EXPECT_TRUE(ex.call(QStringLiteral("Show")).ok());
    }
    EXPECT_EQ(obj->caption.toStdString(), "changed");
    EXPECT_EQ(obj->cells[1].toStdString(), "B");
    Executor ex(unit);
    ex.setGlobal(QStringLiteral("dlg"), objectValue(obj));
    obj.reset(); // the host frees its object
    RunResult r = ex.call(QStringLiteral("Show"));
    EXPECT_EQ(r.status, RunResult::Error);
    EXPECT_EQ(r.error.message.toStdString(), "Object has been freed");
    // a value of another class does not fit the variable
    EXPECT_FALSE(ex.setGlobal(QStringLiteral("dlg"), objectValue(std::make_shared<StringListObject>())));
}

// The import case: a worker thread calls the script's handler while the
// script that registered it waits inside a native call.
TEST(Host, HandlerFromWorkerThreadWhileScriptWaits)
{
    HostFixture h;
    auto unit = compileOk(QStringLiteral(
                              "var Rows: Integer; Log: TStringList;\n"
                              "procedure OnRow(Sender: TObject); begin Rows := Rows + 1; Log.Add(IntToStr(Rows)); TDialog(Sender).Caption := 'row' end;\n"
                              "procedure OnDone(Sender: TObject); begin Print('done ' + IntToStr(Rows) + ' ' + IntToStr(Log.Count)) end;\n"
                              "procedure Import; var d: TDialog; begin\n"
                              "  Log := TStringList.Create; d := TDialog.Create('Import');\n"
                              "  d.OnAction := @OnRow; d.OnFinish := OnDone;\n"
                              "  if d.Execute then Print('ok ' + d.Caption);\n"
                              "  d.Free; Log.Free;\n"
                              "end;"),
                          h.env);
    Executor ex(unit);
    RunResult r = ex.call(QStringLiteral("Import"));
    ASSERT_TRUE(r.ok()) << r.error.toString().toStdString();
    EXPECT_EQ(h.out.join(QLatin1Char('|')).toStdString(), "done 50 50|ok row");
}

// Several threads entering one executor at once take turns.
TEST(Host, ConcurrentEntriesAreSerialised)
{
    HostFixture h;
    auto unit = compileOk(QStringLiteral("var N: Integer; procedure Add; var i: Integer; begin for i := 1 to 1000 do N := N + 1 end;"), h.env);
    Executor ex(unit);
    ScriptCallback add = ex.callback(QStringLiteral("Add"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] { for (int i = 0; i < 20; ++i) add.call(); });
    for (auto &t : threads) t.join();
    EXPECT_EQ(ex.global(QStringLiteral("N")).i, 80000);
}

TEST(Host, CallbackOutlivingItsExecutor)
{
    HostFixture h;
    auto unit = compileOk(QStringLiteral("procedure P(Sender: TObject); begin end;"), h.env);
    ScriptCallback cb;
    {
        Executor ex(unit);
        cb = ex.callback(QStringLiteral("P"));
        EXPECT_TRUE(cb.call({Value()}).ok());
    }
    EXPECT_FALSE(cb.isAlive());
    EXPECT_EQ(cb.call({Value()}).status, RunResult::NotLoaded);
}

// A native may start another run, of another script or of the same
// executor, on the same thread.
TEST(Host, NestedAndReentrantRuns)
{
    HostFixture h;
    std::shared_ptr<const Unit> inner = compileOk(QStringLiteral("var G: Integer; begin G := 5; Print('inner') end."), h.env);
    Executor *outerEx = nullptr;
    h.env->addFunction(QStringLiteral("function RunInner: Integer"), [&](NativeCall &c) {
        Executor ex(inner);
        ex.runMain();
        c.setResult(ex.global(QStringLiteral("G")).i);
    });
    h.env->addFunction(QStringLiteral("procedure CallBack(const Name: String)"), [&](NativeCall &c) {
        RunResult r = outerEx->call(c.strArg(0));
        if (!r.ok()) throw NativeError(r.error.message);
    });
    auto outer = compileOk(QStringLiteral("var Depth: Integer;\n"
                                          "procedure Again; begin Depth := Depth + 1; if Depth < 3 then CallBack('Again') end;\n"
                                          "begin Print(RunInner); Again; Print(Depth) end."),
                           h.env);
    Executor ex(outer);
    outerEx = &ex;
    RunResult r = ex.runMain();
    ASSERT_TRUE(r.ok()) << r.error.toString().toStdString();
    EXPECT_EQ(h.out.join(QLatin1Char(',')).toStdString(), "inner,5,3");
}

TEST(Host, HostRoutinesShadowBuiltIns)
{
    HostFixture h;
    h.env->addFunction(QStringLiteral("function StringReplace(const S, OldPattern, NewPattern: string): String"),
                       [](NativeCall &c) { c.setResult(c.strArg(0).replace(c.strArg(1), c.strArg(2))); });
    h.env->addFunction(QStringLiteral("function Copy(const S: String; Index, Count: Integer): String"),
                       [](NativeCall &c) { c.setResult(QStringLiteral("host copy")); });
    auto unit = compileOk(QStringLiteral("begin Print(StringReplace('a.b.c', '.', '-')); Print(Copy('abc', 1, 1)) end."), h.env);
    Executor ex(unit);
    ex.runMain();
    EXPECT_EQ(h.out.join(QLatin1Char(',')).toStdString(), "a-b-c,host copy");
}

TEST(Host, UnboundNativeDoesNotLoad)
{
    HostFixture h;
    h.env->addFunction(QStringLiteral("function UserID: String"), [](NativeCall &c) { c.setResult(QStringLiteral("7")); });
    auto unit = compileOk(QStringLiteral("begin Print(UserID) end."), h.env);
    auto other = Environment::standard();
    Executor ex(unit, other);
    EXPECT_FALSE(ex.isLoaded());
    EXPECT_TRUE(ex.loadError().startsWith(QLatin1String("No binding")));
    EXPECT_EQ(ex.runMain().status, RunResult::NotLoaded);
    EXPECT_EQ(ex.call(QStringLiteral("X")).status, RunResult::NotLoaded);
    // an environment whose declaration differs does not bind either
    auto changed = Environment::standard();
    changed->addFunction(QStringLiteral("function UserID(X: Integer): String"), [](NativeCall &c) { c.setResult(QString()); });
    EXPECT_FALSE(Executor(unit, changed).isLoaded());
}

// The environment that runs a unit may be another instance than the one
// that compiled it: classes still match by name.
TEST(Host, RunsInAnEquivalentEnvironment)
{
    auto unit = compileOk(QStringLiteral("function F: String; var o: TObject; begin o := TStringList.Create;\n"
                                         " try StrToInt('x') except on E: EConvertError do Result := 'conv' end;\n"
                                         " if o is TStrings then Result := Result + ' list'; o.Free end;"),
                          Environment::standard());
    Executor ex(unit, Environment::standard());
    ASSERT_TRUE(ex.isLoaded()) << ex.loadError().toStdString();
    RunResult r = ex.call(QStringLiteral("F"));
    ASSERT_TRUE(r.ok()) << r.error.toString().toStdString();
    EXPECT_EQ(r.value.s.toStdString(), "conv list");
}

TEST(Host, RunawayScriptsStop)
{
    // an endless loop, and a call tree with no loop at all
    const char *scripts[] = {
        "begin while True do ; end.",
        "function F(n: Integer): Integer; begin if n < 2 then Result := n else Result := F(n - 1) + F(n - 2) end;\n"
        "begin F(60) end.",
    };
    for (const char *src : scripts) {
        SCOPED_TRACE(src);
        HostFixture h;
        auto unit = compileOk(QString::fromLatin1(src), h.env);
        Executor ex(unit);
        ex.setInstructionLimit(100000);
        RunResult r = ex.runMain();
        EXPECT_EQ(r.status, RunResult::Error);
        EXPECT_TRUE(r.error.message.contains(QLatin1String("budget")));
    }
}

TEST(Host, APumpServesTheLongRunsOfItsThreadAndItsNoStopsThem)
{
    auto unit = compileOk(QStringLiteral("procedure Spin(N: Integer);\nvar I: Integer;\nbegin\n  I := 0;\n"
                                         "  while I < N do I := I + 1;\nend;\nbegin end."),
                          Environment::standard());
    const std::vector<Value> longRun{Value::integer(2'000'000)};
    const std::vector<Value> endless{Value::integer(std::numeric_limits<int>::max())};
    Executor ex(unit);
    int calls = 0;
    int inside = 0;
    {
        // A run the pump starts itself is not pumped again.
        Executor other(unit);
        ScopedScriptPump pump(
            [&] {
                EXPECT_EQ(++inside, 1);
                if (++calls == 1) {
                    EXPECT_TRUE(other.call(QStringLiteral("Spin"), longRun).ok());
                }
                --inside;
                return true;
            },
            std::chrono::milliseconds(0));
        EXPECT_TRUE(ex.call(QStringLiteral("Spin"), longRun).ok());
        EXPECT_GT(calls, 2);
    }
    {
        calls = 0;
        ScopedScriptPump pump([&] { return ++calls < 3; }, std::chrono::milliseconds(0));
        RunResult r = ex.call(QStringLiteral("Spin"), endless);
        EXPECT_EQ(r.status, RunResult::Error);
        EXPECT_EQ(r.error.className, kScriptStopped);
        EXPECT_EQ(calls, 3);
        // The pump's no holds for every later run under it.
        EXPECT_EQ(ex.call(QStringLiteral("Spin"), endless).error.className, kScriptStopped);
        EXPECT_EQ(calls, 3);
    }
    // Gone with its scope.
    EXPECT_TRUE(ex.call(QStringLiteral("Spin"), longRun).ok());
    EXPECT_EQ(calls, 3);
}

TEST(Host, NativeAndStringWorkCountsBySize)
{
    // Ten upper-casings of ten million characters are ten loop turns but
    // far more work: the budget counts them by their size.
    auto env = Environment::standard();
    auto unit = compileOk(QStringLiteral("var s, t: String; i: Integer;\n"
                                         "begin\n  s := StringOfChar('x', 10000000);\n"
                                         "  for i := 1 to 10 do t := UpperCase(s);\nend."),
                          env);
    Executor ex(unit);
    ex.setInstructionLimit(1000000);
    RunResult r = ex.runMain();
    EXPECT_EQ(r.status, RunResult::Error);
    EXPECT_TRUE(r.error.message.contains(QLatin1String("budget"))) << r.error.toString().toStdString();
    EXPECT_EQ(r.error.line, 4);
    // Searches count the texts they go through.
    auto search = compileOk(QStringLiteral("var s: String; i, k: Integer;\n"
                                           "begin\n  s := StringOfChar('a', 10000000) + 'b';\n"
                                           "  for i := 1 to 10 do k := k + Pos('ab', s);\nend."),
                            env);
    Executor searching(search);
    searching.setInstructionLimit(1000000);
    RunResult found = searching.runMain();
    EXPECT_TRUE(found.error.message.contains(QLatin1String("budget"))) << found.error.toString().toStdString();
    EXPECT_EQ(found.error.line, 4);
    // The same loop over short texts stays far inside it.
    auto small = compileOk(QStringLiteral("var s, t: String; i: Integer;\nbegin s := StringOfChar('x', 100);"
                                          " for i := 1 to 10 do t := UpperCase(s); end."),
                           env);
    Executor ok(small);
    ok.setInstructionLimit(1000000);
    EXPECT_TRUE(ok.runMain().ok());
}

TEST(Host, LongNativesLookInAtTheCheckpointInside)
{
    // Each call below takes far more than a checkpoint's worth of work in
    // one native: the checkpoint (and so a stop, quitting or the progress
    // of a report) comes inside it, not once it has ended.
    const char *list = "  for I := 1 to 150000 do L.Add(IntToStr((I * 7919) mod 150001));\n";
    const char *text = "  U := StringOfChar('a', 4000000);\n";
    const char *stream = "  S.WriteString(StringOfChar('x', 40000000));\n";
    const struct {
        const char *setup;
        const char *call;
    } cases[] = {
        {list, "K := L.IndexOf('missing')"},
        {list, "L.Sort"},
        {list, "M.AddStrings(L)"},
        {list, "T := L.Text"},
        {list, "M.Text := L.Text"},
        {list, "T := L.CommaText"},
        {stream, "N.CopyFrom(S, 0)"},
        {text, "T := UpperCase(U)"},
        {text, "T := LowerCase(U)"},
        {text, "T := StringReplace(U, 'a', 'bb', [rfReplaceAll])"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        HostFixture h;
        const QString src = QStringLiteral("var L, M: TStringList; S, N: TMemoryStream; U, T: String; I, K: Integer;\nbegin\n"
                                           "  L := TStringList.Create; M := TStringList.Create;\n"
                                           "  S := TMemoryStream.Create; N := TMemoryStream.Create;\n"
                                           "%1  Print('in');\n  %2;\n  Print('out');\nend.")
                                .arg(QLatin1String(c.setup), QLatin1String(c.call));
        auto unit = compileOk(src, h.env);
        Executor ex(unit);
        int inside = 0;
        ScopedScriptPump pump(
            [&] {
                if (h.out == QStringList{QStringLiteral("in")})
                    ++inside;
                return true;
            },
            std::chrono::milliseconds(0));
        const RunResult r = ex.runMain();
        ASSERT_TRUE(r.ok()) << r.error.toString().toStdString();
        EXPECT_EQ(h.out, (QStringList{QStringLiteral("in"), QStringLiteral("out")}));
        EXPECT_GE(inside, 3);
    }
}

TEST(Host, WhatARunStoppedAtTheCeilingHeldGoesBackToTheSystem)
{
    // While the run grows, the host keeps a little of its own now and then
    // (a window, a cache made meanwhile): the freed texts then lie between
    // blocks that stay, and the allocator would keep them. The next run must
    // not start from there.
    HostFixture h;
    std::vector<std::unique_ptr<char[]>> kept;
    h.env->addFunction(QStringLiteral("procedure KeepSomething"), [&kept](NativeCall &) {
        kept.push_back(std::make_unique<char[]>(64 << 10));
        std::memset(kept.back().get(), 1, 64 << 10);
    });
    auto unit = compileOk(QStringLiteral("var L: TStringList; I: Integer;\nbegin\n  L := TStringList.Create;\n"
                                         "  while True do begin\n    I := I + 1;\n    L.Add(StringOfChar('p', 50000 + I mod 2));\n"
                                         "    if I mod 100 = 0 then KeepSomething;\n  end;\nend."),
                          h.env);
    const int64_t before = residentBytes();
    setScriptMemoryCeiling(int64_t(256) << 20);
    {
        Executor ex(unit);
        const RunResult r = ex.runMain();
        EXPECT_EQ(r.error.className, kScriptOutOfMemory);
    }
    setScriptMemoryCeiling(0);
    EXPECT_FALSE(kept.empty());
    if (borvik::test::PeakMeasured) {
        EXPECT_LT(residentBytes() - before, int64_t(48) << 20);
    }
}

TEST(Host, FoldingBuildsNoLargeText)
{
    // Code that never runs takes no memory when compiled; the text is
    // built when (and if) it runs, where the limits apply.
    const int64_t before = residentBytes();
    auto env = Environment::standard();
    auto unit = compileOk(QStringLiteral("var s: String;\nbegin\n  if False then\n"
                                         "    s := StringOfChar('x', 60000000) + StringOfChar('y', 60000000) + 'z';\n"
                                         "  s := StringOfChar('a', 3) + 'b';\nend."),
                          env);
    EXPECT_LT(residentBytes() - before, 64 << 20);
    Executor ex(unit);
    ASSERT_TRUE(ex.runMain().ok());
    EXPECT_EQ(ex.global(QStringLiteral("s")).s, QStringLiteral("aaab"));
}

TEST(Host, DeclarationErrorsAreReported)
{
    Environment env;
    EXPECT_FALSE(env.addFunction(QStringLiteral("function Broken(: String"), [](NativeCall &) {}));
    EXPECT_FALSE(env.addFunction(QStringLiteral("function F(X: TUnknown): String"), [](NativeCall &) {}));
    EXPECT_EQ(env.errors().size(), 2);
}

TEST(Host, ScriptOwnedObjectsEndWithTheExecutor)
{
    HostFixture h;
    std::weak_ptr<ScriptObject> leaked;
    h.env->addFunction(QStringLiteral("procedure Keep(O: TObject)"), [&](NativeCall &c) {
        leaked = static_cast<ObjBox *>(c.arg(0).h.get())->obj;
    });
    auto unit = compileOk(QStringLiteral("begin Keep(TStringList.Create) end."), h.env);
    {
        Executor ex(unit);
        ex.runMain();
        EXPECT_FALSE(leaked.expired());
    }
    EXPECT_TRUE(leaked.expired());
}

} // namespace

// A handler handed to a native and called from a worker thread within
// that same native call, whether its handle is made by the native itself
// or earlier in a nested run of the script on the same thread.
TEST(Host, HandlerMadeDuringTheNativeCallThatStartsTheWorker)
{
    struct Case {
        const char *name;
        const char *run;
    };
    const Case cases[] = {
        {"handle made by the waiting native", "Spin(@OnRow)"},
        {"handle made in a nested run", "SetupThenSpin('Setup')"},
    };
    for (const Case &tc : cases) {
        SCOPED_TRACE(tc.name);
        HostFixture h;
        Executor *self = nullptr;
        ScriptCallback stored;
        auto runWorker = [](const ScriptCallback &cb) {
            std::atomic<int> okCalls{0};
            std::thread worker([&] {
                for (int i = 0; i < 50; ++i)
                    if (cb.call({Value()}).ok()) ++okCalls;
            });
            worker.join();
            return okCalls.load();
        };
        h.env->addFunction(QStringLiteral("function Spin(Handler: TNotifyEvent): Integer"),
                           [&](NativeCall &c) { c.setResult(runWorker(c.callback(c.arg(0)))); });
        h.env->addFunction(QStringLiteral("procedure Store(Handler: TNotifyEvent)"),
                           [&](NativeCall &c) { stored = c.callback(c.arg(0)); });
        h.env->addFunction(QStringLiteral("function SetupThenSpin(const Setup: String): Integer"), [&](NativeCall &c) {
            if (!self->call(c.strArg(0)).ok()) throw NativeError(QStringLiteral("setup failed"));
            c.setResult(runWorker(stored));
        });
        auto unit = compileOk(QStringLiteral("var Rows: Integer;\n"
                                             "procedure OnRow(Sender: TObject); begin Rows := Rows + 1 end;\n"
                                             "procedure Setup; begin Store(@OnRow) end;\n"
                                             "procedure Import; begin Print(%1); Print(Rows) end;")
                                  .arg(QString::fromLatin1(tc.run)),
                              h.env);
        Executor ex(unit);
        self = &ex;
        // A deadlock must fail the test run instead of hanging it.
        std::atomic<bool> finished{false};
        std::thread guard([&] {
            for (int i = 0; i < 200 && !finished; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
            if (!finished) {
                std::fprintf(stderr, "deadlock: %s\n", tc.name);
                std::_Exit(1);
            }
        });
        RunResult r = ex.call(QStringLiteral("Import"));
        finished = true;
        guard.join();
        ASSERT_TRUE(r.ok()) << r.error.toString().toStdString();
        EXPECT_EQ(h.out.join(QLatin1Char(',')).toStdString(), "50,50");
    }
}
