#include "admin/UMMainForm.h"
#include "api/CrmApi.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "api/RequestRunner.h"
#include "gui/CrmRibbon.h"
#include "gui/RequestWaiting.h"
#include "logic/CrmMain.h"
#include "report/Rtf.h"
#include "script/host/ScriptHost.h"

#include "forms/DataForm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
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
    setWindowTitle(TranslateText(QStringLiteral("User Management")));
    setAttribute(Qt::WA_DeleteOnClose);
    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);
    auto* Layout = new QVBoxLayout(this);
    // Users and groups are made in the users grid; this window only groups
    // them. Its ribbon would offer "Add|User" and "Add|Group" that do
    // nothing, so it has no commands and is not shown.
    Toolbar = new TCrmRibbon;
    Toolbar->AddTab(TranslateText(QStringLiteral("Management")));
    Toolbar->hide();
    Layout->addWidget(Toolbar);
    auto* Splitter = new QSplitter(Qt::Vertical);
    UsersTree = new QTreeWidget;
    UsersTree->setHeaderLabels({TranslateText(QStringLiteral("User")), TranslateText(QStringLiteral("Status")), TranslateText(QStringLiteral("Groups")),
                                TranslateText(QStringLiteral("Description"))});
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
    Groups->setHeaderLabels({TranslateText(QStringLiteral("Group")), TranslateText(QStringLiteral("Description"))});
    GroupsTree = Groups;
    UsersTree->installEventFilter(this);
    if (DataForm) {
        UsersTree->setIconSize(QSize(16, 16));
        GroupsTree->setIconSize(QSize(16, 16));
    }
    Splitter->addWidget(UsersTree);
    Splitter->addWidget(GroupsTree);
    Layout->addWidget(Splitter, 1);
    resize(640, 520);
    Reload();
    UsersTree->header()->resizeSection(0, 200);
    GroupsTree->header()->resizeSection(0, 200);
}

namespace {

QIcon IconByName(const QString& Name)
{
    const int Index = ImageIndexByName(Name);
    return DataForm && Index >= 0 ? QIcon(DataForm->ImageList.Image(Index)) : QIcon();
}

QString HtmlEscaped(const QString& Text)
{
    return Text.toHtmlEscaped();
}

QString CsvField(const QString& Text)
{
    if (!Text.contains(u',') && !Text.contains(u'"') && !Text.contains(u'\n') && !Text.contains(u'\r'))
        return Text;
    QString Quoted = Text;
    Quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + Quoted + u'"';
}

} // namespace

QMimeData* UsersClipboardData(const QList<QStringList>& Rows)
{
    QStringList Csv, Plain, Html, Rtf;
    Html << QStringLiteral("<table>");
    Rtf << QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Tahoma;}}");
    for (const QStringList& Row : Rows) {
        QStringList CsvRow, HtmlRow, RtfRow;
        for (const QString& Cell : Row) {
            CsvRow << CsvField(Cell);
            HtmlRow << QStringLiteral("<td>") + HtmlEscaped(Cell) + QStringLiteral("</td>");
            RtfRow << QStringLiteral("\\pard\\intbl ") + QString::fromLatin1(borvik::report::rtfEscaped(Cell))
                          + QStringLiteral("\\cell");
        }
        Csv << CsvRow.join(u',');
        Plain << Row.join(u'\t');
        Html << QStringLiteral("<tr>") + HtmlRow.join(QString()) + QStringLiteral("</tr>");
        QString Cells;
        for (int i = 1; i <= Row.size(); ++i)
            Cells += QStringLiteral("\\cellx%1").arg(i * 2000);
        Rtf << QStringLiteral("\\trowd") + Cells + u' ' + RtfRow.join(u' ') + QStringLiteral("\\row");
    }
    Html << QStringLiteral("</table>");
    Rtf << QStringLiteral("}");
    auto* Data = new QMimeData;
    Data->setData(QStringLiteral("text/csv"), Csv.join(QStringLiteral("\r\n")).toUtf8());
    Data->setHtml(Html.join(QString()));
    const QByteArray RtfBytes = Rtf.join(QStringLiteral("\r\n")).toLatin1();
    Data->setData(QStringLiteral("text/rtf"), RtfBytes);
    Data->setData(QStringLiteral("application/rtf"), RtfBytes);
    Data->setText(Plain.join(QStringLiteral("\r\n")));
    return Data;
}

bool TUMMainForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == UsersTree && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->matches(QKeySequence::Copy)) {
        QList<QStringList> Rows;
        for (int i = 0; i < UsersTree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* Item = UsersTree->topLevelItem(i);
            if (!Item->isSelected())
                continue;
            QStringList Row;
            for (int c = 0; c < UsersTree->columnCount(); ++c)
                Row << Item->text(c);
            Rows << Row;
        }
        if (!Rows.isEmpty())
            QGuiApplication::clipboard()->setMimeData(UsersClipboardData(Rows));
        return true;
    }
    return QWidget::eventFilter(Watched, Event);
}

namespace {

// "division, login", or the login alone for a user without division.
QString Description(const QString& Division, const QString& Login)
{
    return Division.isEmpty() ? Login : Division + QStringLiteral(", ") + Login;
}

} // namespace

namespace {

// One user or group as the trees show it.
struct TUserRow {
    QString ID, Name, Active, Groups, Description;
};

struct TUserRows {
    bool Ok = false;
    QList<TUserRow> Users, Groups;
};

// Runs on the worker: both lists, over the job's one connection.
TUserRows ReadUserRows()
{
    TUserRows Rows;
    TCrmDataSet ds;
    ds.Query(QStringLiteral(
        "SELECT u.id, u.full_name, u.is_active, (SELECT GROUP_CONCAT(g.full_name ORDER BY g.full_name SEPARATOR \", \") "
        "FROM crm_user_groups ug INNER JOIN crm_user g ON g.id = ug.group_id WHERE ug.user_id = u.id) AS groups, "
        "d.value AS division, u.login_name FROM crm_user u LEFT JOIN crm_user_division d ON d.id = u.division_id "
        "WHERE (u.is_group = 0) OR (u.is_group IS NULL) ORDER BY u.full_name"));
    if (ds.Failed())
        return Rows;
    while (ds.Step())
        Rows.Users.append({ds.AsString(0), ds.AsString(1),
                           ds.AsString(2) == QLatin1String("1") ? TranslateText(QStringLiteral("True")) : TranslateText(QStringLiteral("False")),
                           ds.AsString(3), Description(ds.AsString(4), ds.AsString(5))});
    ds.Query(QStringLiteral("SELECT u.id, u.full_name, d.value AS division, u.login_name FROM crm_user u "
                            "LEFT JOIN crm_user_division d ON d.id = u.division_id WHERE u.is_group = 1 "
                            "ORDER BY u.full_name"));
    if (ds.Failed())
        return Rows;
    while (ds.Step())
        Rows.Groups.append({ds.AsString(0), ds.AsString(1), QString(), QString(),
                            Description(ds.AsString(2), ds.AsString(3))});
    Rows.Ok = true;
    return Rows;
}

} // namespace

void TUMMainForm::Reload()
{
    FRequests->Read(ReadUserRows, [this](TUserRows& Rows) {
        if (!Rows.Ok)
            return;
        const QIcon UserIcon = IconByName(QStringLiteral("people"));
        const QIcon GroupIcon = IconByName(QStringLiteral("family"));
        UsersTree->clear();
        for (const TUserRow& R : Rows.Users) {
            auto* Item = new QTreeWidgetItem(UsersTree);
            Item->setIcon(0, UserIcon);
            Item->setData(0, Qt::UserRole, R.ID);
            Item->setText(0, R.Name);
            Item->setText(1, R.Active);
            Item->setText(2, R.Groups);
            Item->setText(3, R.Description);
        }
        GroupsTree->clear();
        for (const TUserRow& R : Rows.Groups) {
            auto* Item = new QTreeWidgetItem(GroupsTree);
            Item->setIcon(0, GroupIcon);
            Item->setData(0, Qt::UserRole, R.ID);
            Item->setText(0, R.Name);
            Item->setText(1, R.Description);
        }
    });
}

void TUMMainForm::DropUsersOnGroup(const QStringList& UserIDs, const QString& GroupID, bool Remove)
{
    const QStringList Statements = UserGroupDropStatements(UserIDs, GroupID, Remove);
    FRequests->Write(
        [Statements] {
            QStringList Errors;
            for (const QString& Statement : Statements) {
                const QString Status = ExecSQL(Statement);
                if (Status != QLatin1String("OK"))
                    Errors << Status + QStringLiteral(": ") + Statement;
            }
            return Errors;
        },
        [this](QStringList& Errors) {
            LastError = Errors.join(u'\n');
            if (!Errors.isEmpty())
                ScriptMessage(TScriptMessageKind::Information, LastError);
            // The users' group column shows what the server now holds.
            Reload();
        });
}
