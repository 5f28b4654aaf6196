#pragma once
// Who may use a grid: the rows of "sys_acl" for one grid, read into a list
// of users and groups and written back, without widgets. Every ID goes
// into the statements through SafeString.

#include <QList>
#include <QString>
#include <QStringList>

class TCrmDataSet;

// One row of the rights tree.
struct TGridAccessNode {
    QString AclID;  // the sys_acl row's id; empty without a row
    QString UserID; // the user's or group's ID
    QString FullName;
    QString Division;
    QString LoginName;
    bool IsGroup = false;
    int Access = 0; // 0 None, 1 Allow, 2 Full Access
    bool IsHeader = false;
    QString Caption;
};

// Users (active ones) and groups with the access each has to GridID.
QString GridRightsQuery(const QString& GridID);
// The list of a rights query's reply, in reply order (no header rows).
QList<TGridAccessNode> ReadGridRights(TCrmDataSet& Data);

QString GridRightsDelete(const QString& GridID);
inline const QString GridRightsInsertHead = QStringLiteral("INSERT INTO sys_acl (operation, guid, user_id, access) VALUES ");
// The INSERT values of every node that is not a header and has an access
// above 0, in order.
QStringList GridRightsRows(const QString& GridID, const QList<TGridAccessNode>& Nodes);

// "None", "Allow", "Full Access", or "Not set".
QString AccessText(int Access);
