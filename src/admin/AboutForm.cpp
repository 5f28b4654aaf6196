#include "admin/AboutForm.h"

#include "api/CrmApi.h"
#include "gui/CrmTheme.h"
#include "platform/BuildConfig.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

QString TAboutForm::UpdateLine(int LatestVersionBuild, int ClientBuild)
{
    return LatestVersionBuild > 0 && ClientBuild < LatestVersionBuild ? TranslateText(QStringLiteral("K dispozícii je aktualizácia!"))
                                                                      : TranslateText(QStringLiteral("Používate aktuálnu verziu."));
}

TAboutForm::TAboutForm(QWidget* Parent) : QDialog(Parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setWindowTitle(TranslateText(QStringLiteral("O programe BORVIK CRM")));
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
    VersionLabel = AddPanel(TranslateText(QStringLiteral("Verzia:")), Api ? Api->ClientVersion() : QString());
    ServerVersionLabel = AddPanel(TranslateText(QStringLiteral("Server:")), TranslateText(QStringLiteral("Unknown")));
    UserLabel = AddPanel(TranslateText(QStringLiteral("Používateľ:")), Api ? Api->UserFullName : QString());
    IPLabel = AddPanel(TranslateText(QStringLiteral("IP:")), Api ? Api->UserIP : QString());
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
