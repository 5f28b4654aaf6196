#include "designers/DesignerWindow.h"

#include "api/CrmApi.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/RecordRights.h"
#include "logic/CrmMain.h"
#include "script/host/ScriptHost.h"

#include <QCloseEvent>

bool IsAdministrator()
{
    return CrmApi && CrmApi->IsAdmin;
}

bool DesignerMayWrite(const QString& RecordType, bool NewRow)
{
    return RequireRecordRight(RecordType, kRightEdit) && (!NewRow || RequireRecordRight(RecordType, kRightCreate));
}

TCrmEdit* NewDesignerEdit(QWidget* Parent, TCrmData* Data, const QString& Field, int MinimumWidth)
{
    auto* E = new TCrmEdit(Parent);
    E->setObjectName(Field);
    // The row's layout writes the caption beside the edit; the edit's own
    // caption label (named after the field) would stand over the row above.
    E->SetCrmLabelCaption(QString());
    E->SetCrmDataField(Field);
    if (Data)
        E->SetCrmDataSource(Data);
    E->setMinimumWidth(MinimumWidth);
    return E;
}

TDesignerClose AskCloseDesigner(bool Changed, const QString& Question)
{
    if (!Changed)
        return TDesignerClose::Close;
    switch (ScriptMessage(TScriptMessageKind::Question,
                          Question.isEmpty() ? TranslateText(QStringLiteral("Uložiť zmeny?")) : Question)) {
    case TScriptAnswer::Yes:
        return TDesignerClose::SaveFirst;
    case TScriptAnswer::No:
        return TDesignerClose::Close;
    default:
        return TDesignerClose::Stay;
    }
}

bool MayCloseDesigner(bool Changed, const std::function<bool()>& Save, const QString& Question)
{
    switch (AskCloseDesigner(Changed, Question)) {
    case TDesignerClose::Close:
        return true;
    case TDesignerClose::SaveFirst:
        return Save();
    case TDesignerClose::Stay:
        return false;
    }
    return false;
}

void CloseDesignerEvent(QCloseEvent* Event, bool Closing, bool Changed, const std::function<void()>& SaveAndClose)
{
    if (Closing || !IsAdministrator()) {
        Event->accept();
        return;
    }
    switch (AskCloseDesigner(Changed)) {
    case TDesignerClose::Close:
        Event->accept();
        return;
    case TDesignerClose::SaveFirst:
        Event->ignore();
        SaveAndClose();
        return;
    case TDesignerClose::Stay:
        Event->ignore();
        return;
    }
}
