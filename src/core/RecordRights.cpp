#include "core/RecordRights.h"

#include "api/CrmApi.h"

bool HasRecordRight(const QString& RecordType, const QString& Action)
{
    return CrmApi && CrmApi->ACLHaveAccess(RecordType + u'.' + Action);
}

QString RecordRightRefusal(const QString& Action)
{
    if (Action == kRightView)
        return TranslateText(QStringLiteral("Nemáte oprávnenie na prezeranie záznamu"));
    if (Action == kRightCreate)
        return TranslateText(QStringLiteral("Nemáte oprávnenie pridať novú kartu"));
    if (Action == kRightExport)
        return TranslateText(QStringLiteral("Nemáte oprávnenie na export záznamov"));
    if (Action == kRightDelete)
        return TranslateText(QStringLiteral("Nemáte oprávnenie vymazať záznam"));
    if (Action == kRightEdit)
        return TranslateText(QStringLiteral("Nemáte oprávnenie na úpravu záznamu"));
    return TranslateText(QStringLiteral("Nemáte oprávnenie na túto akciu"));
}

QString RecordLockedText()
{
    return TranslateText(QStringLiteral("Záznam je uzamknutý"));
}

QString RecordLockedRefusal()
{
    return TranslateText(QStringLiteral("Záznam je uzamknutý, zmeny nie je možné uložiť"));
}
