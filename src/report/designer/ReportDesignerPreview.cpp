#include "report/designer/ReportDesigner.h"

#include "api/CrmApi.h"
#include "report/DataSource.h"
#include "report/Layout.h"
#include "report/ReportScript.h"
#include "report/kinds/Report.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/DesignerUi.h"
#include "report/view/PageNavigator.h"
#include "report/view/PreparationProgress.h"
#include "report/view/ReportPreview.h"
#include "script/host/ScriptHost.h"
#include "gui/CrmTheme.h"


#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>


using namespace borvik::report;

// The designer's preview tab: F5 prepares the report with the designer's
// data (read again first) and shows it with the report window's page
// buttons and commands.

QWidget* TReportDesigner::BuildPreviewPage()
{
    auto* page = new QWidget(this);
    auto* tools = new QHBoxLayout;
    tools->setContentsMargins(4, 4, 4, 4);
    FExportButton = new QPushButton(Tr("Export"), page);
    FExportButton->setObjectName(QStringLiteral("previewExport"));
    auto* menu = new QMenu(FExportButton);
    addPreviewCommands(menu, [this](PreviewCommand Command) { RunPreviewCommand(Command); });
    FExportButton->setMenu(menu);
    FExportButton->setVisible(bool(previewCommandRunner()));
    FPageNavigator = new TPageNavigator(FPreview, page);
    tools->addWidget(FExportButton);
    tools->addWidget(FPageNavigator);
    tools->addStretch(1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(tools);
    layout->addWidget(FPreview, 1);
    return page;
}

bool TReportDesigner::RefreshPreview()
{
    // A new run: nothing the previous one said stays, whatever this one ends in.
    FMessages->clear();
    DropActionStatus();
    if (!ApplyEditors())
        return false;
    if (!FModel.root())
        return false;
    FPreviewReport.clearDataSources();
    FPreviewReport.clearVariables();
    for (const QString& name : FSource.variableNames())
        FPreviewReport.setVariable(name, FSource.variable(name));
    for (DataSource* s : FSource.dataSources())
        FPreviewReport.addDataSource(s);
    FPreviewReport.setLocale(FSource.locale());
    // The preview runs as the report window does, its dialog pages first.
    FPreviewReport.setDialogHandler(FSource.dialogHandler());
    Status s = FPreviewReport.loadFromDocument(FModel.document().clone());
    if (s) {
        s = PreparePreviewReport();
        if (FPreviewReport.wasInterrupted()) {
            SetStatus(Tr("Príprava náhľadu bola zrušená."));
            return false;
        }
    }
    if (!s && FPreviewReport.wasCancelled()) {
        // The author cancelled the report's dialog: nothing to say.
        SetStatus(Tr("Náhľad bol zrušený v dialógu zostavy."));
        return false;
    }
    if (!s) {
        const QString text = Tr("Náhľad sa nepodarilo pripraviť: ") + s.error;
        SetStatus(text);
        ShowMessage(text);
        return false;
    }
    FPreview->setReport(FPreviewReport.prepared());
    // What the script said while the report ran waits in the script tab.
    QStringList lines;
    QList<int> numbers;
    for (const ReportScriptMessage& m : FPreviewReport.scriptMessages()) {
        lines << (m.line > 0 ? Tr("Riadok %1: ").arg(m.line) : QString())
                     + (m.routine.isEmpty() ? QString() : m.routine + QStringLiteral(": ")) + TranslatedMessage(m.text);
        numbers << m.line;
    }
    // The engine's own findings; the script's are listed above already.
    QStringList said, warnings = FPreviewReport.missingTexts(TranslateText);
    for (const QString& w : warnings) {
        lines << w;
        numbers << 0;
    }
    for (const ReportScriptMessage& m : FPreviewReport.scriptMessages())
        said << m.toString();
    for (const QString& w : FPreviewReport.warnings())
        if (!said.contains(w)) {
            warnings << TranslatedMessage(w);
            lines << warnings.back();
            numbers << 0;
        }
    if (!lines.isEmpty())
        ShowScriptMessages(lines, numbers);
    // A script that failed is said where the preview is looked at: where,
    // and what the pages are without.
    QStringList shown;
    if (const QString script = ReportScriptMessagesText(FPreviewReport.scriptMessages(), true); !script.isEmpty())
        shown = script.split(QLatin1Char('\n'));
    shown << warnings;
    SetStatus(shown.isEmpty() ? Tr("Strany: ") + QString::number(FPreviewReport.pageCount())
                              : Tr("Šablóna %1: %2").arg(FFileName, shown.join(QStringLiteral("; "))));
    if (FTabs->currentIndex() != PreviewTab) {
        FSwitching = true;
        FTabs->setCurrentIndex(PreviewTab);
        FLastTab = PreviewTab;
        FSwitching = false;
    }
    // The page keys work at once, as in the report window.
    FPreview->setFocus();
    return true;
}

Status TReportDesigner::PreparePreviewReport()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Status s;
    {
        PreparationProgress progress(this, FPreviewReport, Tr("Pripravuje sa zostava: strana %1"), Tr("Zrušiť"));
        s = FPreviewReport.prepare(true);
    }
    QApplication::restoreOverrideCursor();
    return s;
}

void TReportDesigner::RunPreviewCommand(PreviewCommand Command)
{
    const PreviewCommandRunner& run = previewCommandRunner();
    if (!run)
        return;
    // What is printed and exported is what the preview shows, even after a
    // later preparation was cancelled half-way.
    FPreviewReport.setPrepared(FPreview->report());
    PreviewCommandTarget target{this, FCaption, &FPreviewReport, FPreview, {}};
    target.prepareAgain = [this] {
        // Nothing shown: the export says there is nothing to export.
        if (FPreview->pageCount() == 0)
            return true;
        const Status s = PreparePreviewReport();
        if (FPreviewReport.wasInterrupted() || (!s && FPreviewReport.wasCancelled()))
            return false;
        if (!s) {
            ShowMessage(Tr("Náhľad sa nepodarilo pripraviť: ") + s.error);
            return false;
        }
        return true;
    };
    run(Command, target);
}

void TReportDesigner::SetReadData(std::function<void(std::function<void()>)> Read)
{
    FReadData = std::move(Read);
}

void TReportDesigner::ReadDataAndPreview()
{
    if (!FReadData) {
        RefreshPreview();
        return;
    }
    // A second F5 while the server answers the first would only ask again.
    if (FReading)
        return;
    FReading = true;
    SetStatus(Tr("Načítavajú sa údaje zostavy…"));
    QPointer<TReportDesigner> self(this);
    FReadData([self] {
        if (!self)
            return;
        self->FReading = false;
        self->RefreshPreview();
    });
}
