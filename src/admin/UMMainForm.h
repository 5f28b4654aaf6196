#pragma once
// User management: the users and groups of the database; users dragged
// onto a group join it (Alt: leave it).

#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class TCrmRibbon;

// The statements of a drop of users on a group: per user the DELETE of the
// pair, then (unless Remove, the Alt key) its INSERT. IDs go through
// SafeString.
QStringList UserGroupDropStatements(const QStringList& UserIDs, const QString& GroupID, bool Remove);

class TUMMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TUMMainForm(QWidget* Parent = nullptr);

    TCrmRibbon* Toolbar;
    QTreeWidget* UsersTree;
    QTreeWidget* GroupsTree;

    // Fill the trees from the server: every user that is not a group (name,
    // active flag, its groups, division and login name) and every group.
    // A drop reloads both.
    void LoadUsers();
    void LoadGroups();

    // Runs the drop's statements; false (with the failed statements'
    // errors shown) when any failed.
    bool DropUsersOnGroup(const QStringList& UserIDs, const QString& GroupID, bool Remove);
    // Runs one statement; answers the server's status ("OK" or an error).
    std::function<QString(const QString& Statement)> RunStatement;
    QString LastError;
};

// The INSERT of one sys_list row; every value goes through SafeString and
