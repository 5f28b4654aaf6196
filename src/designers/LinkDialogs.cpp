#include "designers/LinkDialogs.h"

#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "api/HttpClient.h"
#include "api/RequestRunner.h"
#include "core/RecordRights.h"
#include "gui/CrmFlatButton.h"
#include "gui/RequestWaiting.h"
#include "logic/CrmMain.h"
#include "script/host/ScriptHost.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int ItemIDRole = Qt::UserRole + 1;
constexpr int StaticTextRole = Qt::UserRole + 2;
constexpr int IsGroupRole = Qt::UserRole + 3;

void Message(const QString& Text)
{
    ScriptMessage(TScriptMessageKind::Information, Text);
}

// A node's static text (a tag's description) after its caption.
class TStaticTextDelegate : public QStyledItemDelegate {
public:
    TStaticTextDelegate(QObject* Parent, QColor Color) : QStyledItemDelegate(Parent), FColor(Color) {}
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::paint(Painter, Option, Index);
        const QString Text = Index.data(StaticTextRole).toString();
        if (Text.isEmpty())
            return;
        QStyleOptionViewItem O = Option;
        initStyleOption(&O, Index);
        const QRect R = O.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &O, O.widget);
        const QRect Rest = R.adjusted(QFontMetrics(O.font).horizontalAdvance(O.text) + 6, 0, 0, 0);
        Painter->save();
        Painter->setPen(FColor);
        Painter->setFont(Option.font);
        Painter->drawText(Rest, Qt::AlignVCenter | Qt::AlignLeft, Text);
        Painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize S = QStyledItemDelegate::sizeHint(Option, Index);
        S.setHeight(22);
        return S;
    }

private:
    QColor FColor;
};

} // namespace

// ---- TCheckTreeDialog ---------------------------------------------------------

TCheckTreeDialog::TCheckTreeDialog(QWidget* Owner, const QColor& StaticTextColor)
    : QDialog(Owner, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
    , Exec([](const QString& Statement) { return ExecSQL(Statement); })
{
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, Qt::white);
    setPalette(Pal);

    FRoot = new QVBoxLayout(this);
    FRoot->setContentsMargins(0, 0, 0, 0);
    FRoot->setSpacing(0);
    FNote = new QLabel(this);
    FNote->setObjectName(QStringLiteral("NoteLabel"));
    FNote->setWordWrap(true);
    FNote->setContentsMargins(10, 10, 10, 10);
    FNote->hide();
    FRoot->addWidget(FNote);
    FTree = new QTreeWidget(this);
    FTree->setColumnCount(1);
    FTree->header()->hide();
    FTree->setIndentation(10);
    FTree->setUniformRowHeights(true);
    FTree->setFrameShape(QFrame::NoFrame);
    FTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTree->setItemDelegate(new TStaticTextDelegate(FTree, StaticTextColor));
    FTree->setStyleSheet(QStringLiteral("QTreeWidget::item:selected { background: #E1E1E1; }"));
    FRoot->addWidget(FTree, 1);

    auto* Bottom = new QWidget(this);
    Bottom->setFixedHeight(38);
    auto* BottomLayout = new QHBoxLayout(Bottom);
    BottomLayout->setContentsMargins(6, 6, 6, 6);
    BottomLayout->addStretch();
    FOkButton = NewLightPanelButton(Bottom, TranslateText(QStringLiteral("Ok")), QSize(100, 26));
    FCloseButton = NewLightPanelButton(Bottom, TranslateText(QStringLiteral("Zavrieť")), QSize(100, 26));
    BottomLayout->addWidget(FOkButton);
    BottomLayout->addWidget(FCloseButton);
    FRoot->addWidget(Bottom);

    connect(FOkButton, &TCrmFlatButton::OnClick, this, [this] { OkButtonClick(); });
    connect(FCloseButton, &TCrmFlatButton::OnClick, this, [this] { done(-1); });
    connect(FTree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) { Restyle(Item); });
    FRequests = new TRequestRunner(this);
    new TRequestWaiting(this, FRequests);
}

bool TCheckTreeDialog::MayWrite() const
{
    return RequireRecordRight(RecordType, kRightEdit);
}

void TCheckTreeDialog::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (QWidget* Owner = parentWidget())
        move(Owner->window()->geometry().center() - rect().center());
    Fill();
}

QList<TCheckRow> TCheckTreeDialog::QueryRows(const QString& Query, TCheckRow (*Read)(const TCrmDataSet&))
{
    QList<TCheckRow> Rows;
    // The dialog's own client, speaking HTTP/1.1.
    THttpClient Http;
    if (CrmApi)
        CrmApi->SetupHttp(Http);
    Http.Http11 = true;
    TCrmDataSet Data;
    Data.SetCustomHTTP(&Http);
    Data.Query(Query);
    while (Data.Step())
        Rows.append(Read(Data));
    return Rows;
}

void TCheckTreeDialog::Fill()
{
    struct TFilled {
        QList<TCheckRow> Rows;
        QString Note;
    };
    FRequests->Read([Work = FillWork()] {
                        TFilled Filled;
                        if (Work)
                            Filled.Rows = Work(Filled.Note);
                        return Filled;
                    },
                    [this](TFilled& Filled) {
                        // The note is a text of the program's own, translated here.
                        FNote->setText(Filled.Note.isEmpty() ? QString() : TranslateText(Filled.Note));
                        FNote->setVisible(Filled.Rows.isEmpty() && !Filled.Note.isEmpty());
                        FTree->clear();
                        LoadedChecked.clear();
                        const QSignalBlocker Block(FTree);
                        for (const TCheckGroup& Group : GroupCheckRows(Filled.Rows)) {
                            // Rows without a group still get a heading.
                            auto* GroupItem = new QTreeWidgetItem(
                                FTree, QStringList{Group.Caption.isEmpty() ? TranslateText(QStringLiteral("Ostatné"))
                                                                           : Group.Caption});
                            GroupItem->setData(0, IsGroupRole, true);
                            GroupItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
                            Restyle(GroupItem);
                            for (const TCheckRow& Row : Group.Rows) {
                                auto* Item = new QTreeWidgetItem(GroupItem, QStringList{Row.Caption});
                                Item->setData(0, ItemIDRole, Row.ItemID);
                                Item->setData(0, StaticTextRole, Row.Description);
                                Item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
                                Item->setCheckState(0, Row.Checked ? Qt::Checked : Qt::Unchecked);
                                Restyle(Item);
                                if (Row.Checked)
                                    LoadedChecked.append(Row.ItemID);
                            }
                        }
                        FTree->expandAll();
                    });
}

void TCheckTreeDialog::Restyle(QTreeWidgetItem* Item)
{
    const bool Group = Item->data(0, IsGroupRole).toBool();
    const bool Checked = !Group && Item->checkState(0) == Qt::Checked;
    QFont F = FTree->font();
    F.setBold(Group || Checked);
    const QSignalBlocker Block(FTree);
    Item->setFont(0, F);
    Item->setForeground(0, Checked ? QColor(0x26, 0x26, 0x26) : QColor(0x66, 0x66, 0x66));
}

QList<int> TCheckTreeDialog::CheckedItemIDs() const
{
    QList<int> IDs;
    for (QTreeWidgetItemIterator It(FTree, QTreeWidgetItemIterator::Checked); *It; ++It)
        if (!(*It)->data(0, IsGroupRole).toBool())
            IDs.append((*It)->data(0, ItemIDRole).toInt());
    return IDs;
}

bool TCheckTreeDialog::SetChecked(int ItemID, bool Checked)
{
    for (QTreeWidgetItemIterator It(FTree); *It; ++It)
        if (!(*It)->data(0, IsGroupRole).toBool() && (*It)->data(0, ItemIDRole).toInt() == ItemID) {
            (*It)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
            return true;
        }
    return false;
}

// ---- TLinkRowsDialog ------------------------------------------------------------

void TLinkRowsDialog::OkButtonClick()
{
    const QString ID = OwnerID();
    if (ID.isEmpty()) {
        Message(TranslateText(QStringLiteral("Záznam je potrebné najprv uložiť")));
        return;
    }
    if (!MayWrite())
        return;
    QStringList NewRows, OldRows;
    for (int Item : CheckedItemIDs())
        NewRows << LinkRowValues(ID, Item);
    for (int Item : LoadedChecked)
        OldRows << LinkRowValues(ID, Item);
    Requests()->Write(
        [Delete = DeleteStatement(), Head = InsertHead(), NewRows, OldRows, Run = Exec] {
            return RewriteLinkRows(Delete, Head, NewRows, OldRows, Run);
        },
        [this](TLinkWriteResult& R) {
            if (!R.Ok) {
                Message(TranslateText(R.Restored ? QStringLiteral("Zmeny sa nepodarilo uložiť")
                                                 : QStringLiteral("Zmeny sa nepodarilo uložiť ani vrátiť späť")));
                return;
            }
            accept();
        });
}

// ---- the three dialogs -------------------------------------------------------------

TEmailTagsForm::TEmailTagsForm(QWidget* Owner) : TLinkRowsDialog(Owner, QColor(0x96, 0xC2, 0xEE))
{
    setWindowTitle(TranslateText(QStringLiteral("Štítky")));
    resize(320, 421);
}

TCheckTreeDialog::TFillWork TEmailTagsForm::FillWork() const
{
    return [Query = TagsQuery(ParentObjectID)](QString&) { return QueryRows(Query, ReadRow); };
}

TCheckRow TEmailTagsForm::ReadRow(const TCrmDataSet& Data)
{
    TCheckRow Row;
    Row.ItemID = Data.AsString(0).toInt();
    Row.Caption = Data.AsString(1);
    Row.Group = Data.AsString(2);
    Row.Description = TagDescriptionText(Data.AsString(3));
    Row.Checked = Data.AsString(4) == u"1";
    return Row;
}

TProductParametersForm::TProductParametersForm(QWidget* Owner) : TLinkRowsDialog(Owner, QColor(0x96, 0xC2, 0xEE))
{
    setWindowTitle(TranslateText(QStringLiteral("Product parameters")));
    resize(320, 421);
}

TCheckTreeDialog::TFillWork TProductParametersForm::FillWork() const
{
    return [ID = ProductID](QString& Note) {
        const QString Type = SQL(ProductTypeQuery(ID));
        // Parameters belong to product types: without one there is nothing to tick.
        if (Type.isEmpty()) {
            Note = QStringLiteral("Produkt bez typu nemá parametre. Vyberte typ produktu a uložte kartu.");
            return QList<TCheckRow>();
        }
        return QueryRows(ProductParametersQuery(ID, Type), ReadRow);
    };
}

TCheckRow TProductParametersForm::ReadRow(const TCrmDataSet& Data)
{
    TCheckRow Row;
    Row.ItemID = Data.AsString(0).toInt();
    Row.Caption = Data.AsString(1);
    Row.Group = Data.AsString(2);
    Row.Checked = Data.AsString(3) == u"1";
    return Row;
}

TAddTagsToMassMailDialog::TAddTagsToMassMailDialog(QWidget* Owner)
    : TCheckTreeDialog(Owner, QColor(0x66, 0xA4, 0xE2))
{
    setWindowTitle(TranslateText(QStringLiteral("Select Tags")));
    resize(786, 433);
    auto* Heading = new QLabel(TranslateText(QStringLiteral("Vloženie kontaktov do hromadného emailu")), this);
    QFont F = Heading->font();
    F.setBold(true);
    F.setPointSize(F.pointSize() + 3);
    Heading->setFont(F);
    auto* Note = new QLabel(
        TranslateText(QStringLiteral("Ak chcete hromadne pridať kontakty, vyberte zo zoznamu štítkov.")), this);
    Heading->setContentsMargins(10, 10, 10, 2);
    Note->setContentsMargins(10, 0, 10, 8);
    Root()->insertWidget(0, Note);
    Root()->insertWidget(0, Heading);
    OkButton()->SetCaption(TranslateText(QStringLiteral("Vložiť")));
}

TCheckTreeDialog::TFillWork TAddTagsToMassMailDialog::FillWork() const
{
    return [](QString&) { return QueryRows(MassMailTagsQuery(), ReadRow); };
}

TCheckRow TAddTagsToMassMailDialog::ReadRow(const TCrmDataSet& Data)
{
    TCheckRow Row;
    Row.ItemID = Data.AsString(0).toInt();
    Row.Caption = Data.AsString(1);
    Row.Group = Data.AsString(2);
    Row.Description = TagDescriptionText(Data.AsString(3));
    return Row;
}

void TAddTagsToMassMailDialog::OkButtonClick()
{
    const QList<int> Tags = CheckedItemIDs();
    if (Tags.isEmpty()) {
        Message(TranslateText(QStringLiteral("Vyberte aspoň jeden štítok.")));
        return;
    }
    if (MassMailID.isEmpty()) {
        Message(TranslateText(QStringLiteral("Záznam je potrebné najprv uložiť")));
        return;
    }
    if (!MayWrite())
        return;
    const QString Joins = MassMailTagJoins(Tags);
    Requests()->Read([Count = MassMailCountQuery(Joins)] { return SQL(Count); },
                     [this, Insert = MassMailInsert(MassMailID, Joins)](QString& Count) {
                         Message(Count);
                         Requests()->Write([Insert, Run = Exec] { return Run(Insert); }, [](QString& Status) {
                            if (Status != u"OK")
                                Message(TranslateText(QStringLiteral("Zmeny sa nepodarilo uložiť")));
                        });
                    });
}

// ---- openers -------------------------------------------------------------------------

void ShowEmailTags(QWidget* Owner, const QString& RecordType, const QString& ParentObjectID)
{
    TEmailTagsForm Dialog(Owner);
    Dialog.RecordType = RecordType;
    Dialog.ParentObjectID = ParentObjectID;
    if (Dialog.MayWrite())
        Dialog.exec();
}

void ShowProductParameters(QWidget* Owner, const QString& RecordType, const QString& ProductID)
{
    TProductParametersForm Dialog(Owner);
    Dialog.RecordType = RecordType;
    Dialog.ProductID = ProductID;
    if (Dialog.MayWrite())
        Dialog.exec();
}

void ShowMassMailAddContactsByTags(QWidget* Owner, const QString& MassMailID)
{
    TAddTagsToMassMailDialog Dialog(Owner);
    Dialog.RecordType = kMassMailRecordType;
    Dialog.MassMailID = MassMailID;
    if (Dialog.MayWrite())
        Dialog.exec();
}
