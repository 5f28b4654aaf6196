#include "dashboard/GridExportForm.h"

#include "api/CrmApi.h"
#include "core/CrmGrid.h"
#include "forms/DataForm.h"
#include "platform/HandOver.h"
#include "platform/SaveFolder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QDir>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <thread>

#include "platform/Cancellation.h"

TGridExportForm::TGridExportForm(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Export pohľadu")));
    setMinimumSize(260, 290);
    auto* v = new QVBoxLayout(this);
    TitleLabel = new QLabel(TranslateText(QStringLiteral("Výber stĺpcov pre export")), this);
    v->addWidget(TitleLabel);
    ListBox = new QListWidget(this);
    v->addWidget(ListBox, 1);
    AllCheckbox = new QCheckBox(TranslateText(QStringLiteral("Všetky")), this);
    v->addWidget(AllCheckbox);
    Progress = new QProgressBar(this);
    Progress->hide();
    v->addWidget(Progress);
    auto* h = new QHBoxLayout;
    h->addStretch(1);
    SaveButton = new QPushButton(TranslateText(QStringLiteral("Ok")), this);
    CloseButton = new QPushButton(TranslateText(QStringLiteral("Zavrieť")), this);
    h->addWidget(SaveButton);
    h->addWidget(CloseButton);
    v->addLayout(h);
    connect(AllCheckbox, &QCheckBox::clicked, this, &TGridExportForm::AllCheckboxClick);
    connect(SaveButton, &QPushButton::clicked, this, &TGridExportForm::SaveButtonClick);
    connect(CloseButton, &QPushButton::clicked, this, &TGridExportForm::CloseButtonClick);
}

TGridExportForm::~TGridExportForm()
{
    // The worker reports to this window: it ends before the window goes,
    // within a fraction of a second once told to stop.
    FCancel = true;
    if (FWorker.joinable())
        FWorker.join();
}

void TGridExportForm::Execute(TCrmGrid* Grid, QWidget* Parent)
{
    // The export right the grid names holds however the export was asked for.
    if (!GridExportAllowed(Grid))
        return;
    TGridExportForm form(Parent);
    form.Grid = Grid;
    form.exec();
}

void TGridExportForm::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TGridExportForm::closeEvent(QCloseEvent* event)
{
    if (Busy()) {
        // The export stops between rows and leaves no file; the window
        // closes when it has (finished).
        event->ignore();
        reject();
    } else {
        QDialog::closeEvent(event);
    }
}

void TGridExportForm::reject()
{
    if (Busy()) {
        FCancel = true;
        return;
    }
    QDialog::reject();
}

void TGridExportForm::FormShow()
{
    ListBox->clear();
    if (!Grid)
        return;
    // Entry k stands for the grid's column k (the tree's lead column is not offered).
    // The style's own row height clips the accents of capitals ("IČO"): each
    // row gets the font's full line and a little air.
    const QSize rowSize(0, ListBox->fontMetrics().lineSpacing() + 6);
    for (int k = 0; k < Grid->ColumnsCount(); ++k) {
        auto* item = new QListWidgetItem(Grid->GetColumn(k)->Caption, ListBox);
        item->setSizeHint(rowSize);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
}

void TGridExportForm::AllCheckboxClick()
{
    const Qt::CheckState s = AllCheckbox->isChecked() ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < ListBox->count(); ++i)
        ListBox->item(i)->setCheckState(s);
}

void TGridExportForm::CloseButtonClick()
{
    if (!Busy())
        close();
}

void TGridExportForm::message(const QString& text)
{
    if (OnMessage)
        OnMessage(text);
    else
        QMessageBox::warning(this, windowTitle(), text);
}

TGridExportSpec TGridExportForm::Spec() const
{
    TGridExportSpec spec;
    if (!Grid)
        return spec;
    spec.Caption = Grid->Caption();
    spec.Texts = TGridExportTexts::Translated();
    for (int k = 0; k < ListBox->count(); ++k) {
        if (ListBox->item(k)->checkState() != Qt::Checked)
            continue;
        const TGridColumn* c = Grid->GetColumn(k);
        if (!c)
            continue;
        spec.Columns.append({ListBox->item(k)->text(), c->Field, c->Width});
    }
    // The whole result: the grid's statement, no paging.
    spec.SQL = Grid->PrepareQuery();
    return spec;
}

void TGridExportForm::setBusy(bool on)
{
    SaveButton->setEnabled(!on);
    CloseButton->setEnabled(!on);
    ListBox->setEnabled(!on);
    AllCheckbox->setEnabled(!on);
    Progress->setVisible(on);
}

void TGridExportForm::SaveButtonClick()
{
    if (Busy())
        return;
    int n = 0;
    for (int i = 0; i < ListBox->count(); ++i)
        n += ListBox->item(i)->checkState() == Qt::Checked;
    if (n == 0 || !Grid) {
        message(TranslateText(QStringLiteral("Pre export musíte zvoliť aspoň jeden stĺpec")));
        return;
    }
    if (!GridExportAllowed(Grid))
        return;
    QString fileName;
    if (AskFileName) {
        fileName = AskFileName();
    } else {
        QFileDialog dialog(this);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The stored "Label|*.ext" form is the translation key.
        const QString filter = TranslateText(QStringLiteral("Dokument MS Excel|*.xlsx"));
        const qsizetype bar = filter.indexOf(u'|');
        dialog.setNameFilter(bar < 0 ? filter : filter.left(bar) + QStringLiteral(" (") + filter.mid(bar + 1) + u')');
        dialog.setDefaultSuffix(QStringLiteral("xlsx"));
        dialog.setDirectory(SaveFolder());
        if (const QString name = FileNameOf(Grid->Caption()); !name.isEmpty())
            dialog.selectFile(name + QStringLiteral(".xlsx"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            fileName = dialog.selectedFiles().first();
        RememberSaveFolder(fileName);
    }
    if (fileName.isEmpty())
        return;
    FFileName = fileName;
    const TGridExportSpec spec = Spec();
    setBusy(true);
    Progress->setRange(0, 0);
    // Progress reaches the window by queued calls; the window outlives the
    // worker (its destructor waits), so the pointer stays valid meanwhile.
    QPointer<QProgressBar> bar = Progress;
    auto progress = [bar](int phase, int done, int total) {
        PostToGuiThread(
            bar.data(),
            [bar, phase, done, total]() {
                if (!bar)
                    return;
                if (phase == 0 || total <= 0) {
                    bar->setRange(0, 0);
                } else {
                    bar->setRange(0, total);
                    bar->setValue(done);
                }
            });
    };
    // The export's query and texts use a copy of the session taken now.
    const std::optional<TCrmSession> session = JobSession();
    FCancel = false;
    FWorker = std::thread([this, spec, fileName, progress, runner = QueryRunner, session]() {
        QString error;
        {
            const TWorkerScope scope(session);
            const borvik::TCancelScope cancel(&FCancel);
            error = RunGridExport(spec, fileName, progress, runner);
        }
        PostToGuiThread(this, [this, error] { finished(error); });
    });
}

void TGridExportForm::finished(const QString& error)
{
    if (FWorker.joinable())
        FWorker.join();
    setBusy(false);
    if (FCancel) {
        // Closed while it ran: nothing to report.
        QDialog::reject();
        return;
    }
    if (OnFinished)
        OnFinished(error);
    if (!error.isEmpty()) {
        message(error);
        return;
    }
    // Where the file went, so that it can be found.
    const QString written =
        TranslateText(QStringLiteral("Export je uložený v súbore %1")).arg(QDir::toNativeSeparators(FFileName));
    if (OnMessage)
        OnMessage(written);
    else
        QMessageBox::information(this, windowTitle(), written);
    accept();
}
