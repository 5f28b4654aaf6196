#include "report/view/PageNavigator.h"

#include "report/EngineText.h"
#include "report/view/ReportPreview.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

TPageNavigator::TPageNavigator(borvik::report::ReportPreview* Preview, QWidget* Parent)
    : QWidget(Parent), FPreview(Preview)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto button = [&](const QString& Glyph, const char* Hint, const char* Name, auto Target) {
        auto* b = new QToolButton(this);
        b->setAutoRaise(true);
        b->setText(Glyph);
        b->setToolTip(borvik::report::engineText(QString::fromUtf8(Hint)));
        b->setObjectName(QString::fromLatin1(Name));
        connect(b, &QToolButton::clicked, this, [this, Target] { FPreview->setCurrentPage(Target(FPreview)); });
        layout->addWidget(b);
        return b;
    };
    using P = borvik::report::ReportPreview;
    FFirst = button(QStringLiteral("|\u25C0"), "Prvá strana", "FirstPage", [](P*) { return 0; });
    FPrior = button(QStringLiteral("\u25C0"), "Predchádzajúca strana", "PriorPage",
                    [](P* p) { return p->currentPage() - 1; });
    FCounter = new QLabel(this);
    FCounter->setObjectName(QStringLiteral("PageCounter"));
    FCounter->setAlignment(Qt::AlignCenter);
    FCounter->setMinimumWidth(60);
    layout->addWidget(FCounter);
    FNext = button(QStringLiteral("\u25B6"), "Nasledujúca strana", "NextPage", [](P* p) { return p->currentPage() + 1; });
    FLast = button(QStringLiteral("\u25B6|"), "Posledná strana", "LastPage", [](P* p) { return p->pageCount() - 1; });
    connect(FPreview, &P::pageChanged, this, &TPageNavigator::Update);
    Update();
}

void TPageNavigator::Update()
{
    const int count = FPreview->pageCount();
    const int page = count > 0 ? FPreview->currentPage() + 1 : 0;
    FCounter->setText(QStringLiteral("%1 / %2").arg(page).arg(count));
    FFirst->setEnabled(page > 1);
    FPrior->setEnabled(page > 1);
    FNext->setEnabled(page < count);
    FLast->setEnabled(page < count);
}
