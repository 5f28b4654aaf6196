#include "admin/UMMainForm.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "core/CrmMain.h"
#include "gui/CrmRibbon.h"
#include "script/host/ScriptHost.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QSplitter>
#include <QVBoxLayout>

QStringList UserGroupDropStatements(const QStringList& UserIDs, const QString& GroupID, bool Remove)
{
    QStringList Statements;
    const QString Group = SafeString(GroupID);
    for (const QString& User : UserIDs) {
        const QString Id = SafeString(User);
        Statements << QStringLiteral("DELETE FROM crm_user_groups WHERE (user_id =\"%1\") AND (group_id =\"%2\")").arg(Id, Group);
        if (!Remove)
            Statements << QStringLiteral("INSERT INTO crm_user_groups (user_id, group_id) VALUES (\"%1\", \"%2\")").arg(Id, Group);
    }
    return Statements;
}

namespace {

// Groups accept drops of users only.
class TGroupsTree : public QTreeWidget {
public:
    QTreeWidget* Users = nullptr;
    std::function<void(const QStringList&, const QString&, bool)> OnDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override
    {
        if (Event->source() == Users)
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override
    {
        if (Event->source() == Users && itemAt(Event->position().toPoint()))
            Event->acceptProposedAction();
        else
            Event->ignore();
    }
    void dropEvent(QDropEvent* Event) override
    {
        QTreeWidgetItem* Group = itemAt(Event->position().toPoint());
        if (Event->source() != Users || !Group || !OnDrop) {
            Event->ignore();
            return;
        }
        QStringList IDs;
        for (QTreeWidgetItem* Item : Users->selectedItems())
            IDs << Item->data(0, Qt::UserRole).toString();
        OnDrop(IDs, Group->data(0, Qt::UserRole).toString(), Event->modifiers().testFlag(Qt::AltModifier));
        Event->acceptProposedAction();
    }
};

} // namespace

TUMMainForm::TUMMainForm(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("User Management"));
    setAttribute(Qt::WA_DeleteOnClose);
    RunStatement = [](const QString& Statement) { return ExecSQL(Statement); };
    auto* Layout = new QVBoxLayout(this);
    Toolbar = new TCrmRibbon;
    const int Tab = Toolbar->AddTab(QStringLiteral("Management"));
    Toolbar->AddCommand(Tab, QStringLiteral("Add|User"), -1, {}, false);
    Toolbar->AddCommand(Tab, QStringLiteral("Add|Group"), -1, {}, false);
    Layout->addWidget(Toolbar);
    auto* Splitter = new QSplitter(Qt::Vertical);
    UsersTree = new QTreeWidget;
    UsersTree->setHeaderLabels({QStringLiteral("User"), QStringLiteral("Status"), QStringLiteral("Groups"),
                                QStringLiteral("Description")});
    UsersTree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    UsersTree->setDragEnabled(true);
    UsersTree->setDragDropMode(QAbstractItemView::DragOnly);
    auto* Groups = new TGroupsTree;
    Groups->Users = UsersTree;
    Groups->OnDrop = [this](const QStringList& IDs, const QString& Group, bool Remove) {
        DropUsersOnGroup(IDs, Group, Remove);
    };
    Groups->setAcceptDrops(true);
    Groups->setDragDropMode(QAbstractItemView::DropOnly);
    Groups->setHeaderLabels({QStringLiteral("Group"), QStringLiteral("Description")});
    GroupsTree = Groups;
    Splitter->addWidget(UsersTree);
    Splitter->addWidget(GroupsTree);
    Layout->addWidget(Splitter, 1);
    resize(640, 520);
    LoadUsers();
    LoadGroups();
    UsersTree->header()->resizeSection(0, 200);
    GroupsTree->header()->resizeSection(0, 200);
}

namespace {

// "division, login", or the login alone for a user without division.
QString Description(const QString& Division, const QString& Login)
{
    return Division.isEmpty() ? Login : Division + QStringLiteral(", ") + Login;
}

} // namespace

void TUMMainForm::LoadUsers()
{
    UsersTree->clear();
    TCrmDataSet ds;
    ds.Query(QStringLiteral(
        "SELECT u.id, u.full_name, u.is_active, (SELECT GROUP_CONCAT(g.full_name ORDER BY g.full_name SEPARATOR \", \") "
        "FROM crm_user_groups ug INNER JOIN crm_user g ON g.id = ug.group_id WHERE ug.user_id = u.id) AS groups, "
        "d.value AS division, u.login_name FROM crm_user u LEFT JOIN crm_user_division d ON d.id = u.division_id "
        "WHERE (u.is_group = 0) OR (u.is_group IS NULL) ORDER BY u.full_name"));
    while (ds.Step()) {
        auto* Item = new QTreeWidgetItem(UsersTree);
        Item->setData(0, Qt::UserRole, ds.AsString(0));
        Item->setText(0, ds.AsString(1));
        Item->setText(1, ds.AsString(2) == QLatin1String("1") ? QStringLiteral("True") : QStringLiteral("False"));
        Item->setText(2, ds.AsString(3));
        Item->setText(3, Description(ds.AsString(4), ds.AsString(5)));
    }
}

void TUMMainForm::LoadGroups()
{
    GroupsTree->clear();
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT u.id, u.full_name, d.value AS division, u.login_name FROM crm_user u "
                            "LEFT JOIN crm_user_division d ON d.id = u.division_id WHERE u.is_group = 1 "
                            "ORDER BY u.full_name"));
    while (ds.Step()) {
        auto* Item = new QTreeWidgetItem(GroupsTree);
        Item->setData(0, Qt::UserRole, ds.AsString(0));
        Item->setText(0, ds.AsString(1));
        Item->setText(1, Description(ds.AsString(2), ds.AsString(3)));
    }
}

bool TUMMainForm::DropUsersOnGroup(const QStringList& UserIDs, const QString& GroupID, bool Remove)
{
    QStringList Errors;
    for (const QString& Statement : UserGroupDropStatements(UserIDs, GroupID, Remove)) {
        const QString Status = RunStatement ? RunStatement(Statement) : QStringLiteral("ERROR");
        if (Status != QLatin1String("OK"))
            Errors << Status + QStringLiteral(": ") + Statement;
    }
    LastError = Errors.join(u'\n');
    if (!Errors.isEmpty())
        ScriptMessage(TScriptMessageKind::Information, LastError);
    // The users' group column shows what the server now holds.
    LoadUsers();
    LoadGroups();
    return Errors.isEmpty();
}
