#pragma once
// The shell's core object: bound controls reach the shell through its two
// hooks. A lookup edit's button opens the record picker and writes the chosen
// ID into the edit; a lookup label's click opens the linked record's form
// after the ".view" right (record type "user" never).
//
// The picker window and the record form are reached through the hooks below
// (by default the lookup window and the record form window), so tests can
// stand in for them.

#include "logic/CrmCore.h"

#include <QString>

#include <functional>
#include <optional>

class TCrmData;
class TCrmEdit;

class TMyCrmCore : public TCrmCore {
public:
    TMyCrmCore();

    // Answers -1 always; nothing happens for an edit without lookup name.
    int OnEditRequestList(TCrmEdit* Sender) override;
    // Answers 0 always.
    int OnOpenGUID(const QString& ARecordType, const QString& GUID) override;

    // Shows the modal record picker for a lookup (its grid set up with the
    // lookup name as base type) and answers the chosen row's ID, or nullopt
    // when it was cancelled or nothing was selected. Null: nothing opens.
    std::function<std::optional<QString>(TCrmEdit* Edit, const QString& LookupName)> PickRecord;
    // Opens the record form FormName on the record GUID (ParentID cleared,
    // the record opened after the form has shown); false when there is no
    // form (its set-up failed and was reported). Null: "cannot be opened".
    std::function<bool(const QString& FormName, const QString& GUID)> OpenRecordForm;
    // Shows a message (a modal box unless replaced).
    std::function<void(const QString& Text)> ShowMessage;
};
