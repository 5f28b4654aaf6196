#include "forms/LookupForm.h"
#include "api/CrmApi.h"

#include "core/CrmGrid.h"
#include "forms/AppForm.h"
#include "forms/DataForm.h"
#include "gui/CrmTheme.h"

#include <QBoxLayout>
#include <QPushButton>

#include <memory>

TLookupForm::TLookupForm(QWidget* Owner) : QDialog(Owner)
{
    setWindowTitle(TranslateText(QStringLiteral("Dialog")));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, CrmColorFace);
    setPalette(pal);
    setAutoFillBackground(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(772, 541);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(5, 8, 5, 0);
    FGrid = new TCrmGrid(this);
    FGrid->SetSearchButtonText(QStringLiteral("Hľadaj"));
    FGrid->SetHeaderVisible(true);
    FGrid->SetPagging(false);
    FGrid->SetNumbering(false);
    FGrid->SetBorderColor(QColor(0xA1, 0xA5, 0xAA));
    ConnectGridToDataModule(FGrid);
    FGrid->OnDblClick = [this](TCrmGrid*) { GridDoubleClick(); };
    root->addWidget(FGrid, 1);

    FButtonsPanel = new QWidget(this);
    FButtonsPanel->setFixedHeight(45);
    auto* buttons = new QHBoxLayout(FButtonsPanel);
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), FButtonsPanel);
    auto* cancel = new QPushButton(TranslateText(QStringLiteral("Zrušiť")), FButtonsPanel);
    for (QPushButton* b : {ok, cancel}) {
        b->setFixedSize(80, 23);
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(ok, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    root->addWidget(FButtonsPanel);
}

TLookupForm::~TLookupForm() = default;

void TLookupForm::HideButtons()
{
    FButtonsHidden = true;
    FButtonsPanel->hide();
}

void TLookupForm::GridDoubleClick()
{
    if (!FButtonsHidden && !FGrid->SelectedID().isEmpty())
        done(LookupChosen);
}

void TLookupForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    FGrid->Open();
    FGrid->FocusSearch();
}

std::optional<QString> PickRecordID(QWidget* Owner, QWidget* RecordForm, const QString& GridType,
                                    const std::optional<QString>& Title, bool ShowButtons, const QString& ParentID)
{
    // Freed when the choice is over, whatever happened: each call makes a
    // new window, and hidden ones with their grids would pile up.
    auto picker = std::make_unique<TLookupForm>(Owner);
    if (Title)
        picker->setWindowTitle(*Title);
    if (!ShowButtons)
        picker->HideButtons();
    picker->Grid()->FormData = dynamic_cast<TAppForm*>(RecordForm);
    picker->Grid()->ParentID = ParentID;
    picker->Grid()->SetupGrid(GridType);
    if (picker->exec() != TLookupForm::LookupChosen)
        return std::nullopt;
    const QString id = picker->Grid()->SelectedID();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}
