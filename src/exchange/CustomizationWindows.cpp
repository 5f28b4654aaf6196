#include "exchange/CustomizationWindows.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "core/CrmMain.h"
#include "gui/CrmRibbon.h"
#include "gui/CrmTheme.h"
#include "platform/BuildConfig.h"
#include "script/host/ScriptHost.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

// ---- User management --------------------------------------------------------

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

// ---- List editor -------------------------------------------------------------

namespace {

class TListDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* P, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const bool Hot = Option.state.testFlag(QStyle::State_MouseOver);
        P->fillRect(Option.rect, TMainListEditorForm::RowColor(Hot));
        if (Hot) {
            P->setPen(TMainListEditorForm::RowLineColor());
            P->drawLine(Option.rect.topLeft(), Option.rect.topRight());
            P->drawLine(Option.rect.bottomLeft(), Option.rect.bottomRight());
            if (Index.column() == 0)
                P->drawLine(Option.rect.topLeft(), Option.rect.bottomLeft());
        }
        P->setPen(Option.palette.color(QPalette::Text));
        P->drawText(Option.rect.adjusted(2, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft,
                    Index.data(Qt::DisplayRole).toString());
    }
};

} // namespace

TMainListEditorForm::TMainListEditorForm(QWidget* Parent) : QWidget(Parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Editor číselníkov"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* Layout = new QVBoxLayout(this);
    auto* Search = new QHBoxLayout;
    Search->addWidget(new QLabel(QStringLiteral("Hľadaj:")));
    SearchEdit = new QLineEdit;
    Search->addWidget(SearchEdit, 1);
    Layout->addLayout(Search);
    ListTree = new QTreeWidget;
    ListTree->setHeaderLabels({QString(), QStringLiteral("Názov")});
    ListTree->setColumnWidth(0, 30);
    ListTree->setMouseTracking(true);
    ListTree->setItemDelegate(new TListDelegate(ListTree));
    ListTree->header()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: white; color: #7F7F7F; padding-left: 2px; padding-top: 4px; border: 0; }"));
    Layout->addWidget(ListTree, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    CloseButton = new QPushButton(QStringLiteral("Zavrieť"));
    AddButton = new QPushButton(QStringLiteral("Pridať"));
    DeleteButton = new QPushButton(QStringLiteral("Vymazať"));
    // Editing the lists is not offered yet: the buttons say so by being
    // disabled instead of doing nothing when pressed.
    AddButton->setEnabled(false);
    DeleteButton->setEnabled(false);
    for (QPushButton* Button : {CloseButton, AddButton, DeleteButton})
        Buttons->addWidget(Button);
    Layout->addLayout(Buttons);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TMainListEditorForm::ApplySearch);
    resize(420, 480);
    LoadLists();
}

void TMainListEditorForm::LoadLists()
{
    ListTree->clear();
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT name_id, description FROM sys_list ORDER BY description, name_id"));
    while (ds.Step()) {
        auto* Item = new QTreeWidgetItem(ListTree);
        const QString Name = ds.AsString(0);
        const QString Description = ds.AsString(1);
        Item->setData(1, Qt::UserRole, Name);
        Item->setText(1, Description.isEmpty() ? Name : Description);
        Item->setToolTip(1, Name);
    }
    ApplySearch(SearchEdit->text());
}

void TMainListEditorForm::ApplySearch(const QString& Text)
{
    const QString Needle = Text.trimmed();
    for (int i = 0; i < ListTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* Item = ListTree->topLevelItem(i);
        Item->setHidden(!Needle.isEmpty() && !Item->text(1).contains(Needle, Qt::CaseInsensitive)
                        && !Item->data(1, Qt::UserRole).toString().contains(Needle, Qt::CaseInsensitive));
    }
}

QColor TMainListEditorForm::RowColor(bool Hot)
{
    return Hot ? QColor(0xEC, 0xEC, 0xEC) : QColor(Qt::white);
}

QColor TMainListEditorForm::RowLineColor()
{
    return QColor(0xD5, 0xD5, 0xD5);
}

QColor TMainListEditorForm::HeaderTextColor()
{
    return QColor(0x7F, 0x7F, 0x7F);
}

// ---- About -------------------------------------------------------------------

QString TAboutForm::UpdateLine(int LatestVersionBuild, int ClientBuild)
{
    return LatestVersionBuild > 0 && ClientBuild < LatestVersionBuild ? QStringLiteral("K dispozícii je aktualizácia!")
                                                                       : QStringLiteral("Používate aktuálnu verziu.");
}

TAboutForm::TAboutForm(QWidget* Parent) : QDialog(Parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setWindowTitle(QStringLiteral("O programe BORVIK CRM"));
    setAutoFillBackground(true);
    QPalette P = palette();
    P.setColor(QPalette::Window, CrmColorBackground);
    setPalette(P);
    auto* Layout = new QVBoxLayout(this);
    auto* Top = new QHBoxLayout;
    auto* Name = new QLabel(QStringLiteral("BORVIK CRM"));
    QFont Bold = Name->font();
    Bold.setBold(true);
    Bold.setPointSize(Bold.pointSize() + 4);
    Name->setFont(Bold);
    auto* CloseButton = new QPushButton(QStringLiteral("x"));
    CloseButton->setFlat(true);
    CloseButton->setFixedWidth(24);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::close);
    Top->addWidget(Name, 1);
    Top->addWidget(CloseButton);
    Layout->addLayout(Top);

    const TCrmApi* Api = CrmApi;
    CompanyLabel = new QLabel(QStringLiteral("  ") + (Api ? Api->UserCompanyName : QString()) + QStringLiteral("  "));
    Layout->addWidget(CompanyLabel);
    auto AddPanel = [&](const QString& Caption, const QString& Text) {
        auto* Panel = new QWidget;
        Panel->setAutoFillBackground(true);
        QPalette PP = Panel->palette();
        PP.setColor(QPalette::Window, CrmColorPanel);
        Panel->setPalette(PP);
        auto* Row = new QHBoxLayout(Panel);
        auto* CaptionLabel = new QLabel(Caption);
        QPalette CP = CaptionLabel->palette();
        CP.setColor(QPalette::WindowText, CrmColorLabelAccent);
        CaptionLabel->setPalette(CP);
        auto* Value = new QLabel(Text);
        Row->addWidget(CaptionLabel);
        Row->addWidget(Value, 1);
        Layout->addWidget(Panel);
        return Value;
    };
    VersionLabel = AddPanel(QStringLiteral("Verzia:"), Api ? Api->ClientVersion() : QString());
    ServerVersionLabel = AddPanel(QStringLiteral("Server:"), QStringLiteral("Unknown"));
    UserLabel = AddPanel(QStringLiteral("Používateľ:"), Api ? Api->UserFullName : QString());
    IPLabel = AddPanel(QStringLiteral("IP:"), Api ? Api->UserIP : QString());
    UpdateLabel = new QLabel(UpdateLine(Api ? Api->LatestVersionBuild : 0, Api ? Api->ClientBuild() : 0));
    Layout->addWidget(UpdateLabel);
    const QString Site = QStringLiteral("https://") + QString::fromLatin1(borvik::build::WebHost);
    LinkLabel = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(Site));
    LinkLabel->setTextInteractionFlags(Qt::TextBrowserInteraction);
    connect(LinkLabel, &QLabel::linkActivated, this, [](const QString& Url) { QDesktopServices::openUrl(QUrl(Url)); });
    Layout->addWidget(LinkLabel);
    PathEdit = new QLineEdit(QCoreApplication::applicationDirPath());
    PathEdit->hide();
    Layout->addWidget(PathEdit);
    if (Parent)
        move(Parent->geometry().center() - rect().center());
}

void TAboutForm::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() == Qt::LeftButton) {
        FDragging = true;
        FDragOffset = Event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
    QDialog::mousePressEvent(Event);
}

void TAboutForm::mouseMoveEvent(QMouseEvent* Event)
{
    if (FDragging && Event->buttons().testFlag(Qt::LeftButton))
        move(Event->globalPosition().toPoint() - FDragOffset);
    else
        FDragging = false;
    QDialog::mouseMoveEvent(Event);
}

void AddCustomizationWindows(QMenu* Menu, QWidget* Main)
{
    QPointer<QWidget> Owner(Main);
    QObject::connect(Menu->addAction(QStringLiteral("User Management")), &QAction::triggered, Menu, [Owner] {
        auto* Window = new TUMMainForm(Owner);
        Window->show();
    });
    QObject::connect(Menu->addAction(QStringLiteral("List Management")), &QAction::triggered, Menu, [] {
        auto* Window = new TMainListEditorForm;
        Window->show();
    });
}
