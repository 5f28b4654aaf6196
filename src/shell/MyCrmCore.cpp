#include "shell/MyCrmCore.h"

#include "api/CrmApi.h"
#include "core/CrmEdit.h"
#include "forms/AppForm.h"
#include "forms/LookupForm.h"

#include <QApplication>
#include <QMessageBox>

TMyCrmCore::TMyCrmCore()
{
    ShowMessage = [](const QString& text) {
        QMessageBox::information(QApplication::activeWindow(), QStringLiteral("CRM Borvik"), text);
    };
    PickRecord = [](TCrmEdit* edit, const QString& lookupName) -> std::optional<QString> {
        // A lookup inside a record form picks among that record's rows.
        TAppForm* form = nullptr;
        for (QWidget* w = edit->parentWidget(); w && !form; w = w->parentWidget())
            form = qobject_cast<TAppForm*>(w);
        const QString parentID = form && form->CrmData() ? form->CrmData()->GetActualID() : QString();
        return PickRecordID(edit->window(), form, lookupName, std::nullopt, true, parentID);
    };
    OpenRecordForm = [](const QString& formName, const QString& guid) {
        return ::OpenRecordForm(formName, QString(), QString(), QString(), guid) != nullptr;
    };
}

int TMyCrmCore::OnEditRequestList(TCrmEdit* Sender)
{
    if (!Sender || Sender->CrmLookupName.isEmpty() || !PickRecord)
        return -1;
    const std::optional<QString> id = PickRecord(Sender, Sender->CrmLookupName);
    if (id && !id->isEmpty()) {
        Sender->Obj()->SetValue(*id);
        if (Sender->CrmOnLookup)
            Sender->CrmOnLookup(Sender);
    }
    return -1;
}

int TMyCrmCore::OnOpenGUID(const QString& ARecordType, const QString& GUID)
{
    if (ARecordType == u"user" || !CrmApi || !CrmApi->ACLHaveAccess(ARecordType + QStringLiteral(".view"))) {
        ShowMessage(TranslateText(QStringLiteral("Nemáte oprávnenie na prezeranie záznamu")));
        return 0;
    }
    const QString formName = QStringLiteral("crm_") + ARecordType;
    // A form whose set-up failed has said why itself.
    if (OpenRecordForm)
        OpenRecordForm(formName, GUID);
    else
        ShowMessage(TranslateText(QStringLiteral("Formulár \"%1\" sa nedá otvoriť.")).arg(formName));
    return 0;
}
