// The placeholders of stored SQL: one set of names and one quoting rule for
// record forms, lookup lists and grids.

#include "logic/SqlPlaceholders.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* name;
    const char* sql;
    const char* expected;
};

TEST(SqlPlaceholders, NamesQuotingAndOnePass)
{
    TSqlPlaceholders v;
    // Double quotes in a value are doubled inside the double-quoted literal. For example, 7" OR
    // "1"="1 becomes 7"" OR ""1""=""1, as the first case expects.
    v.RecordID = QStringLiteral("7\" OR \"1\"=\"1");
    v.ParentID = QStringLiteral("p\\1");
    // This value itself contains a placeholder name. It must come out unchanged, which shows the
    // replacement makes a single pass.
    v.UserID = QStringLiteral("u%crm_id%");
    // Built in the same yyyy-MM-dd form that %crmCurrentDate% is expected to produce.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const Case cases[] = {
        {"record ID, three spellings", "a=\"%%crmID%%\" b=\"%crmID%\" c=\"%crm_id%\"",
         "a=\"7\"\" OR \"\"1\"\"=\"\"1\" b=\"7\"\" OR \"\"1\"\"=\"\"1\" c=\"7\"\" OR \"\"1\"\"=\"\"1\""},
        {"parent, backslash doubled", "p=\"%crm_parent_id%\"", "p=\"p\\\\1\""},
        {"user, two spellings; a value is never scanned again", "u=\"%crm_user_id%\" v=\"%crmUserID%\"",
         "u=\"u%crm_id%\" v=\"u%crm_id%\""},
        {"names are case-sensitive", "%CRM_USER_ID% %crmid%", "%CRM_USER_ID% %crmid%"},
        {"other percent signs stay", "LIKE \"50%\" %x% %%", "LIKE \"50%\" %x% %%"},
        {"no placeholders", "SELECT 1", "SELECT 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReplaceSqlPlaceholders(QString::fromUtf8(c.sql), v), QString::fromUtf8(c.expected)) << c.name;
    EXPECT_EQ(ReplaceSqlPlaceholders(QStringLiteral("d=\"%crmCurrentDate%\""), v), QStringLiteral("d=\"%1\"").arg(today));

    // A name whose value the caller does not have stays as written.
    TSqlPlaceholders userOnly;
    userOnly.UserID = QStringLiteral("5");
    // With the date switched off and only the user set, every other name, in each of its
    // spellings, is left as written.
    userOnly.CurrentDate = false;
    EXPECT_EQ(ReplaceSqlPlaceholders(QStringLiteral("%%crmID%% %crm_parent_id% %crm_user_id% %crmCurrentDate%"), userOnly),
              QStringLiteral("%%crmID%% %crm_parent_id% 5 %crmCurrentDate%"));
}

} // namespace
