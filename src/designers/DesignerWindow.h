#pragma once
// What the designer windows share: who may use them, their bound edits and
// their close question.

#include <QString>

#include <functional>

class QCloseEvent;
class QWidget;
class TCrmData;
class TCrmEdit;

// Designers are for administrators only.
bool IsAdministrator();

// The record types of what the designers write; a save needs the type's
// ".edit" right (and ".create" for a new row), as record forms do.
inline const QString kFormsRecordType = QStringLiteral("sys_forms");
inline const QString kGridsRecordType = QStringLiteral("sys_grids");
inline const QString kActionsRecordType = QStringLiteral("sys_actions");
// The designers' right test before a write; a refusal is told.
bool DesignerMayWrite(const QString& RecordType, bool NewRow);

// An edit bound to Field of Data (when given), named after the field.
TCrmEdit* NewDesignerEdit(QWidget* Parent, TCrmData* Data, const QString& Field, int MinimumWidth);

// What a designer window does when it is closed: unchanged it closes;
// otherwise the user is asked "Uložiť zmeny?" — Yes saves and closes only
// when the save worked (SaveFirst: the window stays until the save has
// answered), No closes without saving, Cancel keeps the window.
enum class TDesignerClose { Close, SaveFirst, Stay };
// Question: the question asked in its place, already in the user's
// language (one that names what would be lost).
TDesignerClose AskCloseDesigner(bool Changed, const QString& Question = QString());

// The same for a designer whose save does not wait for the server: Yes
// saves at once and closes only when the save worked.
bool MayCloseDesigner(bool Changed, const std::function<bool()>& Save, const QString& Question = QString());

// A designer window's close event: a window closing after its save, or one
// a non-administrator holds, closes at once; otherwise AskCloseDesigner
// decides and SaveFirst runs SaveAndClose, which closes the window itself
// once the server holds its work.
void CloseDesignerEvent(QCloseEvent* Event, bool Closing, bool Changed, const std::function<void()>& SaveAndClose);
