#pragma once
// Rights of the session's user on what is about to be written or exported,
// and the words of a refusal.
//
// Every path that writes a record, its link rows or its files, or exports a
// grid's rows, tests the right here: the record form's save step, the data
// module's grid actions, the script host's functions, the link-row dialogs,
// the uploads, the designers and the export window. A window or script that
// can tell the user uses RequireRecordRight (script host), which shows the
// refusal below. Rights fail closed: without a server object, or before a
// rights list was ever read, nothing is granted (TCrmApi::ACLHaveAccess).
//
// A locked record ("is_locked" = 1 in its row) is written by no path: the
// record binding refuses its UPDATE with RecordLockedRefusal(), and the
// record form shows RecordLockedText() beside its disabled save buttons.

#include <QString>

// The action part of a right (record type + "." + action).
inline const QString kRightView = QStringLiteral("view");
inline const QString kRightEdit = QStringLiteral("edit");
inline const QString kRightCreate = QStringLiteral("create");
inline const QString kRightExport = QStringLiteral("export");
inline const QString kRightDelete = QStringLiteral("delete");

// Whether the user has RecordType + "." + Action.
bool HasRecordRight(const QString& RecordType, const QString& Action);
// The refusal of an action, translated (Slovak at its source).
QString RecordRightRefusal(const QString& Action);

// What a locked record's form shows beside its disabled save buttons, and
// what a refused write of a locked record says; both translated.
QString RecordLockedText();
QString RecordLockedRefusal();
