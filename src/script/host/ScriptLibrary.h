#pragma once
// The registrations of the scripts' environment, in the order the host
// makes them, and the library routines with behaviour of their own.

#include "script/Environment.h"

#include <QString>

// TCrmDataSet as scripts see it.
void RegisterDataSetScriptClass(borvik::script::Environment& Env);
// TCrmForm and TUniObject.
void RegisterFormScriptClasses(borvik::script::Environment& Env);
// TCrm.
void RegisterCrmScriptClass(borvik::script::Environment& Env);
// The free functions (they shadow the interpreter's routines of the same
// name: FloatToStr, for example, gives the client's display text).
void RegisterScriptFunctions(borvik::script::Environment& Env);

// Value rounded to a multiple of 10^Digit, halves to the even neighbour.
// Throws NativeError for Digit outside -20..20.
double ScriptRoundTo(double Value, int Digit);

// The text of a UTF-8 file with every line feed dropped (carriage returns
// stay). Throws NativeError when the file cannot be opened. Bytes: the
// file's size.
QString ScriptLoadFile(const QString& FileName, qint64& Bytes);

// CallAction as scripts call it: fails with a run-time error (NativeError)
// when the chain of actions calling actions is MaxCallActionDepth deep.
void CallActionFromScript(const QString& ActionName, const QString& ID);
