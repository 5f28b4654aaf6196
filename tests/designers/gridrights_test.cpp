// The rights rows of a grid, without widgets or server.

#include "designers/GridRights.h"
#include "support/QtTestMain.h"

#include <gtest/gtest.h>

namespace {

// Builds a rights node. It is a plain user row unless Group or Header is passed.
TGridAccessNode Node(const char* User, int Access, bool Group = false, bool Header = false)
{
    TGridAccessNode N;
    N.UserID = QString::fromUtf8(User);
    N.Access = Access;
    N.IsGroup = Group;
    N.IsHeader = Header;
    return N;
}

} // namespace

// GridRightsRows turns nodes into value tuples of the form (operation, grid, user, access). Access
// 0 gives no row. A header gives no row whatever its access. Groups are written like users. Any
// other level, even 7, is kept as it stands. In IDs, a quote is doubled and a backslash becomes
// two.
TEST(GridRights, RowsWritten)
{
    const QString G = QStringLiteral("G1");
    struct Case {
        const char* Name;
        QList<TGridAccessNode> Nodes;
        QStringList Rows;
    } Cases[] = {
        {"all none writes nothing", {Node("", 1, false, true), Node("u1", 0), Node("g1", 0, true)}, {}},
        {"groups like users",
         {Node("g1", 1, true), Node("u1", 1)},
         {"(\"grid_assigned_user\", \"G1\", \"g1\", 1)", "(\"grid_assigned_user\", \"G1\", \"u1\", 1)"}},
        {"headers never, even with an access", {Node("", 1, false, true), Node("x", 2, false, true)}, {}},
        {"full access written back as 2", {Node("u1", 2)}, {"(\"grid_assigned_user\", \"G1\", \"u1\", 2)"}},
        {"unknown levels are kept", {Node("u1", 7)}, {"(\"grid_assigned_user\", \"G1\", \"u1\", 7)"}},
        {"IDs quoted", {Node("a\"b\\", 1)}, {"(\"grid_assigned_user\", \"G1\", \"a\"\"b\\\\\", 1)"}},
    };
    // Each failure prints the case name, so a broken rule is named.
    for (const Case& C : Cases)
        EXPECT_EQ(GridRightsRows(G, C.Nodes), C.Rows) << C.Name;
}

TEST(GridRights, StatementsAndTexts)
{
    // The query is compared as an exact string, including the \r before the second LEFT JOIN and
    // the double space before ORDER BY. The grid ID is quoted with the quote doubled, so G"1
    // becomes "G""1".
    EXPECT_EQ(GridRightsQuery(QStringLiteral("G\"1")),
              QStringLiteral("SELECT u.id AS \"user_id\", u.full_name, u.login_name, u.is_group, a.access, a.id, d.value "
                             "FROM crm_user u LEFT JOIN sys_acl a ON (a.guid=\"G\"\"1\") AND (a.user_id = u.id)\rLEFT "
                             "JOIN crm_user_division d ON d.id = u.division_id WHERE (u.is_active =1) or (u.is_group=1)  "
                             "ORDER BY u.full_name"));
    EXPECT_EQ(GridRightsDelete(QStringLiteral("G\"1")), QStringLiteral("DELETE FROM sys_acl WHERE guid = \"G\"\"1\""));
    // Levels 0, 1 and 2 have names, and 3 reads "Not set".
    EXPECT_EQ(AccessText(0), QStringLiteral("None"));
    EXPECT_EQ(AccessText(1), QStringLiteral("Allow"));
    EXPECT_EQ(AccessText(2), QStringLiteral("Full Access"));
    EXPECT_EQ(AccessText(3), QStringLiteral("Not set"));
}
