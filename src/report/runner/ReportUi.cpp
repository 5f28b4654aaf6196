#include "report/runner/ReportUi.h"

#include "api/CrmApi.h"

#include "platform/BuildConfig.h"
#include "platform/Cancellation.h"
#include "script/host/ScriptWatch.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QProgressDialog>
#include <QUrl>

namespace {

TReportUi DefaultUi()
{
    TReportUi ui;
    ui.AskSaveFileName = [](QWidget* Parent, const QString& Title, const QString& Filter, const QString& Suffix,
                            const QString& InitialName) {
        QFileDialog dialog(Parent, Title, InitialName, Filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(Suffix);
        dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().first();
    };
    ui.ShowMessage = [](QWidget* Parent, const QString& Text) {
        QMessageBox::information(Parent, QStringLiteral("CRM Borvik"), Text);
    };
    ui.OpenFile = [](const QString& FileName) { QDesktopServices::openUrl(QUrl::fromLocalFile(FileName)); };
    // A template's script may show its dialog pages itself: a stop point.
    ui.RunModal = [](QDialog* Dialog) { ExecScriptModal(*Dialog); };
    ui.ShowWindow = [](QWidget* Window) {
        if (Window->isMinimized())
            Window->setWindowState((Window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        Window->show();
        Window->raise();
        Window->activateWindow();
    };
    return ui;
}

} // namespace

TReportUi& ReportUi()
{
    static TReportUi ui = DefaultUi();
    return ui;
}

QString ReportCreatorText()
{
    return QStringLiteral("Created with BORVIK CRM. ") + QString::fromLatin1(borvik::build::WebHost);
}

QString QtFilter(const QString& StoredFilter)
{
    const qsizetype bar = StoredFilter.indexOf(u'|');
    if (bar < 0)
        return StoredFilter;
    return StoredFilter.left(bar) + QStringLiteral(" (") + StoredFilter.mid(bar + 1) + u')';
}

TPrepareProgressWindow::TPrepareProgressWindow(QWidget* Window, borvik::report::Report& Report)
    : PreparationProgress(Window, Report, TranslateText(QStringLiteral("Pripravuje sa zostava: strana %1")),
                          TranslateText(QStringLiteral("Zrušiť")))
{
}

TExportProgressWindow::TExportProgressWindow(QWidget* Parent, const QString& Label)
    : FDialog(std::make_unique<QProgressDialog>(Label, TranslateText(QStringLiteral("Zrušiť")), 0, 1, Parent))
{
    FDialog->setWindowModality(Qt::WindowModal);
    FDialog->setMinimumDuration(700);
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
    FDialog->setValue(0);
}

TExportProgressWindow::~TExportProgressWindow() = default;

borvik::report::ExportProgress TExportProgressWindow::Callback()
{
    return [this](int Done, int Total) {
        if (FDialog->maximum() != Total)
            FDialog->setMaximum(qMax(Total, 1));
        FDialog->setValue(qMin(Done, FDialog->maximum())); // shows it after the minimum duration
        // Quitting stops an export like its Cancel button: the exporter
        // removes what it wrote.
        if (FDialog->wasCanceled() || borvik::ShutdownRequested())
            FCancelled = true;
        return !FCancelled;
    };
}
