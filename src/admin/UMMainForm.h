#pragma once
// User management: the users and groups of the database; users dragged
// onto a group join it (Alt: leave it).

#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QMimeData;
class TCrmRibbon;
class TRequestRunner;

// What Ctrl+C on the users tree puts on the clipboard: the rows as CSV,
// HTML, rich text and plain (tab-separated) text. The caller owns it.
QMimeData* UsersClipboardData(const QList<QStringList>& Rows);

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

    // Fills the trees from the server, off the GUI thread: every user that
    // is not a group (name, active flag, its groups, division and login
    // name) and every group. Opening the window loads them; a drop reloads
    // them. A load that fails or is cancelled keeps the trees as they were.
    void Reload();

    // Runs the drop's statements as one write and then reloads the trees;
    // the failed statements' errors are shown (and kept in LastError).
    void DropUsersOnGroup(const QStringList& UserIDs, const QString& GroupID, bool Remove);
    QString LastError;

    // The window's requests.
    TRequestRunner* Requests() const { return FRequests; }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TRequestRunner* FRequests;
};
