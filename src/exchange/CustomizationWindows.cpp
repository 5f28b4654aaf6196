#include "exchange/CustomizationWindows.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "core/CrmMain.h"
#include "core/CrmSelector.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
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
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

#include <optional>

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

QString NewListStatement(const QString& Name, const QString& Select, const QString& IDField,
                         const QString& ViewField, const QString& Description)
{
    return QStringLiteral("INSERT INTO sys_list (name_id, select_sql, id_field, view_field, description) "
                          "VALUES (\"%1\", \"%2\", \"%3\", \"%4\", %5)")
        .arg(SafeString(Name), SafeString(Select), SafeString(IDField), SafeString(ViewField),
             Description.isEmpty() ? QStringLiteral("NULL") : SqlQuoted(Description));
}

namespace {

void ListMessage(const QString& Text)
{
    ScriptMessage(TScriptMessageKind::Information, Text);
}

// Record forms read the lookup lists from the data module; a list added or
// deleted here is offered (or no longer offered) there only after a reload.
void ReloadLookupLists()
{
    if (DataForm)
        DataForm->Selector()->LoadList();
}

// Whether sys_list holds a row matching Condition; nothing when the server
// could not be asked.
std::optional<bool> ListRowExists(const QString& Condition)
{
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT id FROM sys_list WHERE ") + Condition);
    if (ds.Failed())
        return std::nullopt;
    return ds.RowsCount() > 0;
}

// The failure and, when the server gave one, its reason.
QString FailureText(const QString& Failure, const QString& Reason)
{
    return Reason.isEmpty() ? Failure : Failure + u'\n' + Reason;
}

QString NameCondition(const QString& Name)
{
    return QStringLiteral("name_id = \"%1\"").arg(SafeString(Name));
}

} // namespace

TNewListDialog::TNewListDialog(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Nový číselník"));
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, Qt::white);
    setPalette(Pal);
    resize(520, 400);

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 0);
    Root->setSpacing(0);
    auto* Fields = new QGridLayout;
    Fields->setContentsMargins(12, 12, 12, 12);
    NameEdit = new QLineEdit(this);
    DescriptionEdit = new QLineEdit(this);
    SelectEdit = new QPlainTextEdit(this);
    SelectEdit->setTabChangesFocus(true);
    IDFieldEdit = new QLineEdit(this);
    ViewFieldEdit = new QLineEdit(this);
    // The column sizes of sys_list: a longer value would be refused by the
    // server after the user typed it.
    NameEdit->setMaxLength(100);
    DescriptionEdit->setMaxLength(200);
    IDFieldEdit->setMaxLength(100);
    ViewFieldEdit->setMaxLength(100);
    const std::pair<const char16_t*, QWidget*> Rows[] = {
        {u"Názov (ID):", NameEdit},    {u"Popis:", DescriptionEdit},
        {u"SELECT:", SelectEdit},      {u"Pole ID:", IDFieldEdit},
        {u"Zobrazované pole:", ViewFieldEdit},
    };
    int Row = 0;
    for (const auto& [Caption, Edit] : Rows) {
        auto* Label = new QLabel(QString::fromUtf16(Caption), this);
        Label->setBuddy(Edit);
        Fields->addWidget(Label, Row, 0, Edit == SelectEdit ? Qt::AlignTop : Qt::AlignVCenter);
        Fields->addWidget(Edit, Row, 1);
        ++Row;
    }
    Fields->setRowStretch(2, 1);
    Root->addLayout(Fields, 1);

    auto* Bottom = new QWidget(this);
    Bottom->setFixedHeight(43);
    Bottom->setAutoFillBackground(true);
    QPalette BottomPal = Bottom->palette();
    BottomPal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    Bottom->setPalette(BottomPal);
    auto* BottomLayout = new QHBoxLayout(Bottom);
    BottomLayout->setContentsMargins(8, 8, 8, 8);
    BottomLayout->addStretch();
    SaveButton = NewLightPanelButton(Bottom, QStringLiteral("Uložiť"));
    CancelButton = NewLightPanelButton(Bottom, QStringLiteral("Zrušiť"));
    BottomLayout->addWidget(SaveButton);
    BottomLayout->addWidget(CancelButton);
    Root->addWidget(Bottom);

    connect(SaveButton, &TCrmFlatButton::OnClick, this, [this] { SaveButtonClick(); });
    connect(CancelButton, &TCrmFlatButton::OnClick, this, &QDialog::reject);
}

void TNewListDialog::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (QWidget* Owner = parentWidget())
        move(Owner->window()->geometry().center() - rect().center());
    NameEdit->setFocus();
}

bool TNewListDialog::SaveButtonClick()
{
    const QString Name = NameEdit->text().trimmed();
    const QString Description = DescriptionEdit->text().trimmed();
    const QString Select = SelectEdit->toPlainText();
    const QString IDField = IDFieldEdit->text().trimmed();
    const QString ViewField = ViewFieldEdit->text().trimmed();

    QStringList Missing;
    QWidget* FirstMissing = nullptr;
    const std::pair<const char16_t*, std::pair<QString, QWidget*>> Required[] = {
        {u"Názov (ID)", {Name, NameEdit}},
        {u"SELECT", {Select.trimmed(), SelectEdit}},
        {u"Pole ID", {IDField, IDFieldEdit}},
        {u"Zobrazované pole", {ViewField, ViewFieldEdit}},
    };
    for (const auto& [Caption, Value] : Required)
        if (Value.first.isEmpty()) {
            Missing << QString::fromUtf16(Caption);
            if (!FirstMissing)
                FirstMissing = Value.second;
        }
    if (!Missing.isEmpty()) {
        ListMessage(QStringLiteral("Vyplňte povinné polia: %1.").arg(Missing.join(QStringLiteral(", "))));
        FirstMissing->setFocus();
        return false;
    }

    // The server's collation compares names without regard to case, as
    // the data module finds a list by name.
    const std::optional<bool> Taken = ListRowExists(NameCondition(Name));
    if (!Taken) {
        ListMessage(QStringLiteral("Číselníky sa nepodarilo načítať zo servera; číselník nebol uložený."));
        return false;
    }
    if (*Taken) {
        ListMessage(QStringLiteral("Číselník s názvom \"%1\" už existuje.").arg(Name));
        NameEdit->setFocus();
        return false;
    }

    TCrmDataSet Write;
    Write.ExecSQL(NewListStatement(Name, Select, IDField, ViewField, Description));
    if (Write.WriteOutcome() == TWriteOutcome::Refused) {
        ListMessage(FailureText(QStringLiteral("Číselník sa nepodarilo uložiť."), Write.StatusText()));
        return false;
    }
    // Without an answer the INSERT may still have been done; the name was
    // free a moment ago, so a row of that name now is this one. The INSERT
    // is never repeated on a guess: a second "Uložiť" meets the name.
    if (Write.WriteOutcome() == TWriteOutcome::Unknown) {
        const std::optional<bool> Done = ListRowExists(NameCondition(Name));
        if (!Done) {
            ListMessage(QStringLiteral("Nie je isté, či sa číselník uložil: server neodpovedal. "
                                       "Skontrolujte zoznam číselníkov."));
            return false;
        }
        if (!*Done) {
            ListMessage(QStringLiteral("Číselník sa nepodarilo uložiť: server neodpovedal."));
            return false;
        }
    }
    FSavedName = Name;
    accept();
    return true;
}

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
    // Nothing to delete until a list is selected.
    DeleteButton->setEnabled(false);
    for (QPushButton* Button : {CloseButton, AddButton, DeleteButton})
        Buttons->addWidget(Button);
    Layout->addLayout(Buttons);
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    connect(AddButton, &QPushButton::clicked, this, &TMainListEditorForm::AddList);
    connect(DeleteButton, &QPushButton::clicked, this, &TMainListEditorForm::DeleteSelectedList);
    connect(ListTree, &QTreeWidget::itemSelectionChanged, this,
            [this] { DeleteButton->setEnabled(!SelectedListID().isEmpty()); });
    connect(SearchEdit, &QLineEdit::textChanged, this, &TMainListEditorForm::ApplySearch);
    resize(420, 480);
    LoadLists();
}

void TMainListEditorForm::LoadLists()
{
    const QString Selected = SelectedListID();
    ListTree->clear();
    TCrmDataSet ds;
    ds.Query(QStringLiteral("SELECT id, name_id, description FROM sys_list ORDER BY description, name_id"));
    while (ds.Step()) {
        auto* Item = new QTreeWidgetItem(ListTree);
        const QString ID = ds.AsString(0);
        const QString Name = ds.AsString(1);
        const QString Description = ds.AsString(2);
        Item->setData(0, Qt::UserRole, ID);
        Item->setData(1, Qt::UserRole, Name);
        Item->setText(1, Description.isEmpty() ? Name : Description);
        Item->setToolTip(1, Name);
        if (!Selected.isEmpty() && ID == Selected)
            Item->setSelected(true);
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
        // "Vymazať" must never act on a list the user cannot see.
        if (Item->isHidden())
            Item->setSelected(false);
    }
}

bool TMainListEditorForm::SelectList(const QString& Name)
{
    for (int i = 0; i < ListTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* Item = ListTree->topLevelItem(i);
        if (Item->data(1, Qt::UserRole).toString() != Name)
            continue;
        if (Item->isHidden())
            SearchEdit->clear();
        ListTree->setCurrentItem(Item, 1);
        Item->setSelected(true);
        ListTree->scrollToItem(Item);
        return true;
    }
    return false;
}

QString TMainListEditorForm::SelectedListID() const
{
    const QList<QTreeWidgetItem*> Items = ListTree->selectedItems();
    return Items.isEmpty() ? QString() : Items.first()->data(0, Qt::UserRole).toString();
}

void TMainListEditorForm::AddList()
{
    TNewListDialog Dialog(this);
    if (Dialog.exec() != QDialog::Accepted)
        return;
    LoadLists();
    SelectList(Dialog.SavedName());
    ReloadLookupLists();
}

bool TMainListEditorForm::DeleteSelectedList()
{
    const QList<QTreeWidgetItem*> Items = ListTree->selectedItems();
    if (Items.isEmpty())
        return false;
    const QString ID = Items.first()->data(0, Qt::UserRole).toString();
    const QString Caption = Items.first()->text(1);
    if (ScriptMessage(TScriptMessageKind::Question, QStringLiteral("Vymazať číselník \"%1\"?").arg(Caption))
        != TScriptAnswer::Yes)
        return false;
    const QString Condition = QStringLiteral("id = \"%1\"").arg(SafeString(ID));
    TCrmDataSet Write;
    Write.ExecSQL(QStringLiteral("DELETE FROM sys_list WHERE ") + Condition);
    bool Deleted = Write.WriteOutcome() == TWriteOutcome::Done;
    // Without an answer the delete may still have been done: the row tells.
    if (Write.WriteOutcome() == TWriteOutcome::Unknown)
        Deleted = ListRowExists(Condition) == false;
    if (!Deleted)
        ScriptMessage(TScriptMessageKind::Information,
                      FailureText(QStringLiteral("Číselník \"%1\" sa nepodarilo vymazať.").arg(Caption),
                                  Write.StatusText()));
    LoadLists();
    if (Deleted)
        ReloadLookupLists();
    return Deleted;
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
