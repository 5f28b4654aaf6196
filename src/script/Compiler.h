#pragma once
// Parser, type checker and tree builder of the Pascal dialect (one pass,
// as the language declares everything before use). Hosts use `compile()`
// from Executor.h; this header also serves the environment, which parses
// the declarations of natives with the same grammar.

#include "script/Runtime.h"

namespace borvik::script {

// Parses "function Name(params): Type" / "procedure Name(params)" /
// "constructor Create(...)" against `env`'s types. Returns false and sets
// `error` on bad text.
bool parseRoutineHeading(Environment &env, const QString &text, QString &name, Signature &sig,
                         bool &isConstructor, QString &error);
// Parses "property Name[Index: T]: Type read write; default".
bool parsePropertyDecl(Environment &env, const QString &text, PropDef &prop, bool &readable,
                       bool &writable, QString &error);
// Parses type and const sections into `env`.
bool parseDeclarations(Environment &env, const QString &text, QString &error);
const Type *parseTypeName(Environment &env, const QString &text, QString &error);

} // namespace borvik::script
