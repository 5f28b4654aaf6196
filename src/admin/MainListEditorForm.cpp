#include "admin/MainListEditorForm.h"
#include "api/CrmApi.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "api/RequestRunner.h"
#include "core/CrmSelector.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "gui/RequestWaiting.h"
#include "script/host/ScriptHost.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <memory>
#include <optional>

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

// Whether sys_list holds a row matching Condition; nothing when the server
// could not be asked. Runs on a job's worker.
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
    setWindowTitle(TranslateText(QStringLiteral("Nový číselník")));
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
    // Room between the fields: framed white on white they would run together.
    Fields->setHorizontalSpacing(10);
    Fields->setVerticalSpacing(8);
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
        auto* Label = new QLabel(TranslateText(QString::fromUtf16(Caption)), this);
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
    SaveButton = NewLightPanelButton(Bottom, TranslateText(QStringLiteral("Uložiť")));
    CancelButton = NewLightPanelButton(Bottom, TranslateText(QStringLiteral("Zrušiť")));
    BottomLayout->addWidget(SaveButton);
    BottomLayout->addWidget(CancelButton);
    Root->addWidget(Bottom);

    connect(SaveButton, &TCrmFlatButton::OnClick, this, [this] { SaveButtonClick(); });
    connect(CancelButton, &TCrmFlatButton::OnClick, this, &QDialog::reject);
    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);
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
            Missing << TranslateText(QString::fromUtf16(Caption));
            if (!FirstMissing)
                FirstMissing = Value.second;
        }
    if (!Missing.isEmpty()) {
        ListMessage(TranslateText(QStringLiteral("Vyplňte povinné polia: %1.")).arg(Missing.join(QStringLiteral(", "))));
        FirstMissing->setFocus();
        return false;
    }

    // What became of the save, found out on the worker.
    enum class TSave { Saved, Taken, Unreadable, Refused, NotSure, NotSaved };
    struct TSaveAnswer {
        TSave Kind = TSave::NotSaved;
        QString Reason;
    };
    const QString Statement = NewListStatement(Name, Select, IDField, ViewField, Description);
    FRequests->Write(
        [Name, Statement] {
            TSaveAnswer A;
            // The server's collation compares names without regard to case,
            // as the data module finds a list by name.
            const std::optional<bool> Taken = ListRowExists(NameCondition(Name));
            if (!Taken) {
                A.Kind = TSave::Unreadable;
                return A;
            }
            if (*Taken) {
                A.Kind = TSave::Taken;
                return A;
            }
            TCrmDataSet Write;
            Write.ExecSQL(Statement);
            A.Reason = Write.StatusText();
            A.Kind = TSave::Saved;
            if (Write.WriteOutcome() == TWriteOutcome::Refused)
                A.Kind = TSave::Refused;
            // Without an answer the INSERT may still have been done; the
            // name was free a moment ago, so a row of that name now is this
            // one. The INSERT is never repeated on a guess: a second
            // "Uložiť" meets the name.
            if (Write.WriteOutcome() == TWriteOutcome::Unknown) {
                const std::optional<bool> Done = ListRowExists(NameCondition(Name));
                A.Kind = !Done ? TSave::NotSure : *Done ? TSave::Saved : TSave::NotSaved;
            }
            return A;
        },
        [this, Name](TSaveAnswer& A) {
            switch (A.Kind) {
            case TSave::Saved:
                FSavedName = Name;
                accept();
                return;
            case TSave::Taken:
                ListMessage(TranslateText(QStringLiteral("Číselník s názvom \"%1\" už existuje.")).arg(Name));
                NameEdit->setFocus();
                return;
            case TSave::Unreadable:
                ListMessage(TranslateText(QStringLiteral("Číselníky sa nepodarilo načítať zo servera; číselník nebol uložený.")));
                return;
            case TSave::Refused:
                ListMessage(FailureText(TranslateText(QStringLiteral("Číselník sa nepodarilo uložiť.")), A.Reason));
                return;
            case TSave::NotSure:
                ListMessage(TranslateText(QStringLiteral("Nie je isté, či sa číselník uložil: server neodpovedal. "
                                                         "Skontrolujte zoznam číselníkov.")));
                return;
            case TSave::NotSaved:
                ListMessage(TranslateText(QStringLiteral("Číselník sa nepodarilo uložiť: server neodpovedal.")));
                return;
            }
        });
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
    setWindowTitle(TranslateText(QStringLiteral("Editor číselníkov")));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* Layout = new QVBoxLayout(this);
    auto* Search = new QHBoxLayout;
    Search->addWidget(new QLabel(TranslateText(QStringLiteral("Hľadaj:"))));
    SearchEdit = new QLineEdit;
    Search->addWidget(SearchEdit, 1);
    Layout->addLayout(Search);
    ListTree = new QTreeWidget;
    ListTree->setHeaderLabels({QString(), TranslateText(QStringLiteral("Názov"))});
    ListTree->setColumnWidth(0, 30);
    ListTree->setMouseTracking(true);
    ListTree->setItemDelegate(new TListDelegate(ListTree));
    ListTree->header()->setStyleSheet(QStringLiteral(
        "QHeaderView::section { background: white; color: #7F7F7F; padding-left: 2px; padding-top: 4px; border: 0; }"));
    Layout->addWidget(ListTree, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    CloseButton = new QPushButton(TranslateText(QStringLiteral("Zavrieť")));
    AddButton = new QPushButton(TranslateText(QStringLiteral("Pridať")));
    DeleteButton = new QPushButton(TranslateText(QStringLiteral("Vymazať")));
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
    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);
    resize(420, 480);
    LoadLists();
}

namespace {

struct TListRow {
    QString ID, Name, Description;
};

struct TListRows {
    bool Ok = false;
    QList<TListRow> Rows;
    // The data module's lists (sys_list whole), when asked for.
    std::shared_ptr<TCrmDataSet> Lookups;
};

} // namespace

void TMainListEditorForm::LoadLists(const QString& Select, bool Lookups)
{
    FRequests->Read(
        [Lookups] {
            TListRows R;
            TCrmDataSet ds;
            ds.Query(QStringLiteral("SELECT id, name_id, description FROM sys_list ORDER BY description, name_id"));
            if (ds.Failed())
                return R;
            while (ds.Step())
                R.Rows.append({ds.AsString(0), ds.AsString(1), ds.AsString(2)});
            R.Ok = true;
            if (Lookups) {
                R.Lookups = std::make_shared<TCrmDataSet>();
                R.Lookups->Query(TCrmMultiSelector::ListQuery());
            }
            return R;
        },
        [this, Select](TListRows& R) {
            if (!R.Ok)
                return;
            const QString Selected = SelectedListID();
            ListTree->clear();
            for (const TListRow& Row : R.Rows) {
                auto* Item = new QTreeWidgetItem(ListTree);
                Item->setData(0, Qt::UserRole, Row.ID);
                Item->setData(1, Qt::UserRole, Row.Name);
                Item->setText(1, Row.Description.isEmpty() ? Row.Name : Row.Description);
                Item->setToolTip(1, Row.Name);
                if (!Selected.isEmpty() && Row.ID == Selected)
                    Item->setSelected(true);
            }
            ApplySearch(SearchEdit->text());
            if (!Select.isEmpty())
                SelectList(Select);
            // Record forms read the lookup lists from the data module.
            if (R.Lookups && DataForm)
                DataForm->Selector()->LoadListFrom(*R.Lookups);
        });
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
    LoadLists(Dialog.SavedName(), true);
}

bool TMainListEditorForm::DeleteSelectedList()
{
    const QList<QTreeWidgetItem*> Items = ListTree->selectedItems();
    if (Items.isEmpty())
        return false;
    const QString ID = Items.first()->data(0, Qt::UserRole).toString();
    const QString Caption = Items.first()->text(1);
    if (ScriptMessage(TScriptMessageKind::Question, TranslateText(QStringLiteral("Vymazať číselník \"%1\"?")).arg(Caption))
        != TScriptAnswer::Yes)
        return false;
    struct TDeleteAnswer {
        bool Deleted = false;
        QString Reason;
    };
    const QString Condition = QStringLiteral("id = \"%1\"").arg(SafeString(ID));
    FRequests->Write(
        [Condition] {
            TDeleteAnswer A;
            TCrmDataSet Write;
            Write.ExecSQL(QStringLiteral("DELETE FROM sys_list WHERE ") + Condition);
            A.Deleted = Write.WriteOutcome() == TWriteOutcome::Done;
            A.Reason = Write.StatusText();
            // Without an answer the delete may still have been done: the row tells.
            if (Write.WriteOutcome() == TWriteOutcome::Unknown)
                A.Deleted = ListRowExists(Condition) == false;
            return A;
        },
        [this, Caption](TDeleteAnswer& A) {
            if (!A.Deleted)
                ListMessage(FailureText(TranslateText(QStringLiteral("Číselník \"%1\" sa nepodarilo vymazať.")).arg(Caption), A.Reason));
            LoadLists(QString(), A.Deleted);
        });
    return true;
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
