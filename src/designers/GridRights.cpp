/*
 * Builds the SQL text for a grid's rights and converts between result rows and TGridAccessNode
 * lists. ReadGridRights reads the columns by index in the order GridRightsQuery selects them.
 * GridRightsRows builds the INSERT value rows that the designer compares and writes, and
 * AccessText names the access levels.
 */
#include "designers/GridRights.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"

QString GridRightsQuery(const QString& GridID)
{
    // The LEFT JOIN keeps users who have no sys_acl row for this grid, with an empty access; only
    // active users and groups are listed, ordered by full name.
    return QStringLiteral("SELECT u.id AS \"user_id\", u.full_name, u.login_name, u.is_group, a.access, a.id, d.value "
                          "FROM crm_user u LEFT JOIN sys_acl a ON (a.guid=\"")
           + SafeString(GridID)
           + QStringLiteral("\") AND (a.user_id = u.id)\rLEFT JOIN crm_user_division d ON d.id = u.division_id WHERE "
                            "(u.is_active =1) or (u.is_group=1)  ORDER BY u.full_name");
}

QList<TGridAccessNode> ReadGridRights(TCrmDataSet& Data)
{
    QList<TGridAccessNode> Nodes;
    while (Data.Step()) {
        TGridAccessNode N;
        N.UserID = Data.AsString(0);
        N.FullName = Data.AsString(1);
        N.Caption = N.FullName;
        N.LoginName = Data.AsString(2);
        N.IsGroup = Data.AsString(3) == u"1";
        N.Access = Data.AsString(4).toInt(); // 0 when empty
        N.AclID = Data.AsString(5);
        N.Division = Data.AsString(6);
        Nodes.append(N);
    }
    return Nodes;
}

QString GridRightsDelete(const QString& GridID)
{
    return QStringLiteral("DELETE FROM sys_acl WHERE guid = \"") + SafeString(GridID) + u'"';
}

QStringList GridRightsRows(const QString& GridID, const QList<TGridAccessNode>& Nodes)
{
    QStringList Rows;
    // Headers and nodes with Access 0 give no row; e.g. grid g and user u with Access 2 give
    // ("grid_assigned_user", "g", "u", 2).
    for (const TGridAccessNode& N : Nodes)
        if (!N.IsHeader && N.Access > 0)
            Rows << QStringLiteral("(\"grid_assigned_user\", \"%1\", \"%2\", %3)")
                        .arg(SafeString(GridID), SafeString(N.UserID))
                        .arg(N.Access);
    return Rows;
}

QString AccessText(int Access)
{
    switch (Access) {
    case 0: return QStringLiteral("None");
    case 1: return QStringLiteral("Allow");
    case 2: return QStringLiteral("Full Access");
    default: return QStringLiteral("Not set");
    }
}
