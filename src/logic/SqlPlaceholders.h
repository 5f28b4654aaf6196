#pragma once

// The placeholders of stored SQL, written once for record forms, lookup
// lists and grids: one set of names, one quoting rule. Every value goes in
// through SafeString, as the text between the statement's own quotes (the
// stored SQL writes the quotes: WHERE id = "%crmID%"). Names are matched
// exactly (case-sensitive) in one pass from left to right, so a value that
// happens to contain a name is never replaced again. A name whose value the
// caller does not have stays as written.

#include <QString>

#include <optional>

struct TSqlPlaceholders {
    std::optional<QString> RecordID; // "%%crmID%%", "%crmID%", "%crm_id%"
    std::optional<QString> ParentID; // "%crm_parent_id%"
    std::optional<QString> UserID;   // "%crm_user_id%", "%crmUserID%"
    bool CurrentDate = true;         // "%crmCurrentDate%": today as "yyyy-mm-dd"
};

QString ReplaceSqlPlaceholders(const QString& statement, const TSqlPlaceholders& values);

// The signed-in user's ID for UserID: the session's (CrmApi), else the core's;
// none without either.
std::optional<QString> SessionUserID();
