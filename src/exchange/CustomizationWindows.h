#pragma once
// The small customisation and information windows: user management (users
// dragged onto groups), the list editor (drawn rows only), and About. None
// of them is reachable from a visible control.

#include <QDialog>
#include <QStringList>
#include <QTreeWidget>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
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

class TMainListEditorForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainListEditorForm(QWidget* Parent = nullptr);
    QLineEdit* SearchEdit;
    QTreeWidget* ListTree;
    QPushButton* CloseButton;
    QPushButton* AddButton;
    QPushButton* DeleteButton;

    // The server's lookup lists (sys_list), by description; a list without
    // one shows its name. The search text hides the rows that contain it
    // in neither.
    void LoadLists();
    void ApplySearch(const QString& Text);

    // The drawing of a row (the hot row is the one under the mouse).
    static QColor RowColor(bool Hot);
    static QColor RowLineColor();
    static QColor HeaderTextColor();
};

class TAboutForm : public QDialog {
    Q_OBJECT
public:
    explicit TAboutForm(QWidget* Parent = nullptr);

    // "K dispozícii je aktualizácia!" when a newer build is announced, else
    // "Používate aktuálnu verziu.".
    static QString UpdateLine(int LatestVersionBuild, int ClientBuild);

    QLabel* CompanyLabel;
    QLabel* VersionLabel;
    QLabel* ServerVersionLabel;
    QLabel* UserLabel;
    QLabel* IPLabel;
    QLabel* UpdateLabel;
    QLabel* LinkLabel;
    QLineEdit* PathEdit;

protected:
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;

private:
    QPoint FDragOffset;
    bool FDragging = false;
};

class QMenu;
// Adds "User Management" (a window of Main) and "List Management" to the
// customization menu.
void AddCustomizationWindows(QMenu* Menu, QWidget* Main);
