#pragma once
// The script class TSelectDialog: the list-selection dialog as scripts
// create it themselves, derived from the script view of TForm (ShowModal,
// Caption and the other inherited members act on the dialog).
//
//   d := TSelectDialog.Create(nil).SetTitle('Export').Add('PDF', 'print');
//   if d.ShowModal = mrOk then i := d.ListIndex;
//   d.Free;
//
// The dialog belongs to its script object: freed with it, at the latest
// when the run ends. Writing ListIndex is accepted and changes nothing.

#include "script/Environment.h"

void RegisterSelectDialogScriptClass(borvik::script::Environment& Env);
