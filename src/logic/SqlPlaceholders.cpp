/*
 * Fills the placeholders of stored SQL in one left-to-right pass and finds the signed-in user's
 * ID. ReplaceSqlPlaceholders copies the text up to each '%', tries the name table in order, and
 * writes the first matching value through SafeString. SessionUserID takes CrmApi's user when a
 * CrmApi object exists, else CrmCore's.
 */
#include "logic/SqlPlaceholders.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "logic/CrmCore.h"

#include <QDate>

QString ReplaceSqlPlaceholders(const QString& statement, const TSqlPlaceholders& values)
{
    // Text without '%' can hold no name and is returned as it is.
    if (!statement.contains(u'%'))
        return statement;
    // Today's date is read only when requested; the table below points at this local.
    const std::optional<QString> today =
        values.CurrentDate ? std::optional<QString>(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
                           : std::nullopt;
    // Longer names first where one is inside another ("%%crmID%%").
    const struct {
        QLatin1StringView name;
        const std::optional<QString>* value;
    } names[] = {
        {QLatin1StringView("%%crmID%%"), &values.RecordID},      {QLatin1StringView("%crmID%"), &values.RecordID},
        {QLatin1StringView("%crm_id%"), &values.RecordID},       {QLatin1StringView("%crm_parent_id%"), &values.ParentID},
        {QLatin1StringView("%crm_user_id%"), &values.UserID},    {QLatin1StringView("%crmUserID%"), &values.UserID},
        {QLatin1StringView("%crmCurrentDate%"), &today},
    };
    QString out;
    out.reserve(statement.size());
    const QStringView text(statement);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype at = text.indexOf(u'%', i);
        if (at < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, at - i);
        i = at;
        bool replaced = false;
        for (const auto& n : names) {
            // A name whose value is unset is passed over, so "%crm_id%" without a RecordID stays
            // as written.
            if (*n.value && text.mid(i).startsWith(n.name)) {
                out += SafeString(**n.value);
                // Jumps past the name, so the inserted value is never scanned again.
                i += n.name.size();
                replaced = true;
                break;
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

std::optional<QString> SessionUserID()
{
    if (CrmApi)
        return CrmApi->UserID;
    if (CrmCore)
        return CrmCore->UserID;
    return std::nullopt;
}
