#include "designers/SelectDialog.h"

#include "forms/DataForm.h"

#include "api/CrmApi.h"
#include "gui/CrmFlatButton.h"
#include "script/host/ScriptWatch.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

constexpr int DescriptionRole = Qt::UserRole + 1;

// The title as the normal text, the description after it in the quieter
// colour of static text.
class TSelectItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QStyledItemDelegate::paint(Painter, Option, Index);
        const QString Description = Index.data(DescriptionRole).toString();
        if (Description.isEmpty())
            return;
        QStyleOptionViewItem O = Option;
        initStyleOption(&O, Index);
        const QRect Text = O.widget->style()->subElementRect(QStyle::SE_ItemViewItemText, &O, O.widget);
        const int TitleWidth = O.fontMetrics.horizontalAdvance(O.text) + 8;
        QRect Rest = Text.adjusted(TitleWidth, 0, 0, 0);
        Painter->save();
        Painter->setPen((O.state & QStyle::State_Selected) ? QColor(Qt::white) : QColor(0x80, 0x80, 0x80));
        Painter->drawText(Rest, Qt::AlignVCenter | Qt::AlignLeft,
                          O.fontMetrics.elidedText(Description, Qt::ElideRight, Rest.width()));
        Painter->restore();
    }
    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        QSize S = QStyledItemDelegate::sizeHint(Option, Index);
        S.setHeight(22);
        return S;
    }
};

QWidget* NewPanel(QWidget* Parent, int Height)
{
    auto* P = new QWidget(Parent);
    P->setFixedHeight(Height);
    P->setAutoFillBackground(true);
    QPalette Pal = P->palette();
    Pal.setColor(QPalette::Window, QColor(0xFA, 0xFA, 0xFA));
    P->setPalette(Pal);
    return P;
}

} // namespace

TSelectDialog::TSelectDialog(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(TranslateText(QStringLiteral("Dialóg")));
    resize(740, 395);
    setAutoFillBackground(true);
    QPalette Pal = palette();
    Pal.setColor(QPalette::Window, Qt::white);
    setPalette(Pal);

    auto* Root = new QVBoxLayout(this);
    Root->setContentsMargins(0, 0, 0, 0);
    Root->setSpacing(0);

    QWidget* Top = NewPanel(this, 73);
    auto* TopLayout = new QVBoxLayout(Top);
    TopLayout->setContentsMargins(12, 10, 12, 8);
    FTitleLabel = new QLabel(Top);
    QFont Bold = FTitleLabel->font();
    Bold.setBold(true);
    Bold.setPointSize(Bold.pointSize() + 2);
    FTitleLabel->setFont(Bold);
    FHelpLabel = new QLabel(Top);
    FHelpLabel->setWordWrap(true);
    TopLayout->addWidget(FTitleLabel);
    TopLayout->addWidget(FHelpLabel);
    TopLayout->addStretch();
    Root->addWidget(Top);

    FListTree = new QTreeWidget(this);
    FListTree->setColumnCount(1);
    FListTree->header()->hide();
    FListTree->setRootIsDecorated(false);
    FListTree->setUniformRowHeights(true);
    FListTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    FListTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FListTree->setFrameShape(QFrame::NoFrame);
    FListTree->setItemDelegate(new TSelectItemDelegate(FListTree));
    // The list draws from the small icons of the data module; the items
    // carry no icon of their own.
    if (DataForm) {
        FImages = &DataForm->ImageList;
        FListTree->setIconSize(QSize(FImages->Width(), FImages->Height()));
    }
    FListTree->setStyleSheet(QStringLiteral(
        "QTreeWidget::item:selected:active { background: #4FA5E9; color: white; }"
        "QTreeWidget::item:selected:!active { background: #E1E1E1; color: black; }"));
    Root->addWidget(FListTree, 1);

    QWidget* Bottom = NewPanel(this, 43);
    auto* BottomLayout = new QHBoxLayout(Bottom);
    BottomLayout->setContentsMargins(8, 8, 8, 8);
    BottomLayout->addStretch();
    FOkButton = NewLightPanelButton(Bottom, TranslateText(QStringLiteral("Vybrať")));
    FCloseButton = NewLightPanelButton(Bottom, TranslateText(QStringLiteral("Zavrieť")));
    BottomLayout->addWidget(FOkButton);
    BottomLayout->addWidget(FCloseButton);
    Root->addWidget(Bottom);

    connect(FOkButton, &TCrmFlatButton::OnClick, this, &TSelectDialog::OkButtonClick);
    connect(FCloseButton, &TCrmFlatButton::OnClick, this, &TSelectDialog::CloseButtonClick);
    connect(FListTree, &QTreeWidget::itemDoubleClicked, this, [this] { OkButtonClick(); });
    connect(FListTree, &QTreeWidget::itemActivated, this, [this] { OkButtonClick(); });
}

TSelectDialog& TSelectDialog::Add(const QString& ATitle, const QString& ADescription)
{
    auto* Item = new QTreeWidgetItem(FListTree, QStringList{ATitle});
    Item->setData(0, DescriptionRole, ADescription);
    return *this;
}

TSelectDialog& TSelectDialog::SetCaption(const QString& AValue)
{
    setWindowTitle(AValue);
    return *this;
}

TSelectDialog& TSelectDialog::SetTitle(const QString& AValue)
{
    FTitleLabel->setText(AValue);
    return *this;
}

TSelectDialog& TSelectDialog::SetHelp(const QString& AValue)
{
    FHelpLabel->setText(AValue);
    return *this;
}

int TSelectDialog::Count() const
{
    return FListTree->topLevelItemCount();
}

QString TSelectDialog::Title() const
{
    return FTitleLabel->text();
}

QString TSelectDialog::Help() const
{
    return FHelpLabel->text();
}

void TSelectDialog::OkButtonClick()
{
    const QList<QTreeWidgetItem*> Selected = FListTree->selectedItems();
    if (Selected.isEmpty())
        return;
    FListIndex = FListTree->indexOfTopLevelItem(Selected.first());
    accept();
}

void TSelectDialog::CloseButtonClick()
{
    done(2);
}

void TSelectDialog::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (QWidget* Owner = parentWidget())
        move(Owner->window()->geometry().center() - rect().center());
    if (QTreeWidgetItem* First = FListTree->topLevelItem(0)) {
        FListTree->setCurrentItem(First);
        First->setSelected(true);
    }
    FListTree->setFocus();
}

std::pair<QString, QString> SplitSelectItem(const QString& Line)
{
    const qsizetype Bar = Line.indexOf(u'|');
    if (Bar < 0)
        return {Line, QString()};
    return {Line.left(Bar), Line.mid(Bar + 1)};
}

bool RunSelectDialog(QWidget* Owner, const QString& Title, const QString& Help, const QStringList& Items,
                     int& ResultIndex)
{
    TSelectDialog Dialog(Owner);
    Dialog.SetTitle(Title).SetHelp(Help);
    for (const QString& Line : Items) {
        const auto [ItemTitle, Description] = SplitSelectItem(Line);
        Dialog.Add(ItemTitle, Description);
    }
    if (ExecScriptModal(Dialog) == QDialog::Accepted) {
        ResultIndex = Dialog.ListIndex();
        return true;
    }
    ResultIndex = -1;
    return false;
}
