#pragma once
// The script class TXLSImportDialog (Create, AddColumn, AddColumnWithName,
// Execute, Cells, CellsByName, Rows, ResultList, OnAction, OnFinish).

namespace borvik::script {
class Environment;
}

void RegisterXLSImportScriptClass(borvik::script::Environment& Env);
