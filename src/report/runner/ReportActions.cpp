#include "report/runner/ReportActions.h"

#include "report/ReportScript.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "logic/CrmMain.h"
#include "forms/DataForm.h"
#include "report/EngineText.h"
#include "report/designer/ReportDesigner.h"
#include "report/Export.h"
#include "report/runner/PrintForm.h"
#include "report/runner/PrintPreview.h"
#include "report/runner/ReportExport.h"
#include "report/runner/ReportUi.h"
#include "report/runner/TemplatePrompts.h"
#include "report/view/ReportPreview.h"
#include "script/host/ScriptHost.h"

#include <QApplication>
#include <QPointer>

using borvik::report::Status;

namespace {

class TWaitCursor {
public:
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TPrintForm* RunReportById(const QString& ReportID)
{
    if (ReportID.isEmpty())
        return nullptr;
    // The window comes at once and waits for its report's row.
    auto* form = new TPrintForm(nullptr);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->showMaximized();
    form->SetupReportById(ReportID);
    return form;
}

void DesignReportById(const QString& ReportID)
{
    if (ReportID.isEmpty())
        return;
    // Frees itself once the designer has closed.
    (new TPrintForm(nullptr))->DesignReportById(ReportID);
}

void PreviewReport(const QString& ReportName, const QString& ID)
{
    TPrintForm form;
    TPrintPreview preview;
    std::vector<borvik::report::ReportScriptMessage> scriptMessages;
    // Each record's data sources with the rows fetched for it: the
    // preview's XLS export prepares the report again from them.
    std::vector<std::vector<std::unique_ptr<TfrCrmDataSet>>> records;
    {
        TWaitCursor wait;
        QString rest = ID;
        while (!rest.isEmpty()) {
            const QString piece = GetPipe(rest, QStringLiteral("|"));
            // A record that cannot be prepared ends the preview (its
            // message was shown): no preview with records missing.
            if (!form.SetupReport(ReportName, piece, QString(), true))
                return;
            if (form.ShowError(form.PrepareData()))
                return;
            TPrepareProgressWindow progress(nullptr, form.Report());
            const Status s = form.Report().prepare(false);
            if (progress.cancelled())
                return;
            const auto& m = form.Report().scriptMessages();
            scriptMessages.insert(scriptMessages.end(), m.begin(), m.end());
            records.push_back(form.TakeDataSets());
            if (form.ShowError(s))
                return;
        }
        preview.Preview()->setReport(form.Report().prepared());
        preview.SetReportName(form.ReportCaption());
    }
    preview.SetPrepareAgain(&form.Report(), [&form, &preview, &records] {
        borvik::report::Report& report = form.Report();
        for (std::size_t i = 0; i < records.size(); ++i) {
            for (const auto& source : records[i])
                report.addDataSource(source.get());
            TPrepareProgressWindow progress(&preview, report);
            const Status s = report.prepare(i == 0);
            report.clearDataSources();
            if (progress.cancelled() || form.ShowError(s))
                return false;
        }
        return true;
    });
    // Every record ran the same script: its messages once.
    if (const QString text = ReportScriptMessagesText(scriptMessages); !text.isEmpty())
        form.ShowMessage(text);
    if (const auto& run = ReportUi().RunModal)
        run(&preview);
}

QString ExportFilterLabel(const QString& ExportFormat)
{
    if (ExportFormat == u"pdf")
        return QStringLiteral("Adobe PDF");
    if (ExportFormat == u"xls")
        return QStringLiteral("Microsoft Excel");
    return QStringLiteral("Unknown");
}

QString ExportReport(const QString& ReportName, const QString& ID, const QString& ExportFormat,
                     const QString& FileName, bool ShowSaveDialog, bool OpenAfterExport)
{
    const QString cachePrefix = QStringLiteral("CACHE:");
    const QString format = ExportFormat.toLower();
    QString file = FileName;
    TPrintForm form;
    // Another format exports nothing, though its dialog is asked (its
    // options are never used).
    TReportExport e(nullptr, format == u"xls" ? TReportExport::Xls : TReportExport::Pdf, QString());
    if (ShowSaveDialog) {
        // Asked before the report runs: a cancelled dialog runs no query.
        if (file.startsWith(cachePrefix))
            file = file.mid(cachePrefix.size());
        e.DialogTitle = TranslateText(QStringLiteral("Uložiť ako ..."));
        e.Filter = ExportFilterLabel(ExportFormat) + QStringLiteral("|*.") + ExportFormat;
        e.Suffix = ExportFormat;
        file = e.AskFile(file);
        if (file.isEmpty())
            return QString();
    } else if (file.startsWith(cachePrefix)) {
        // Never outside the export cache folder.
        file = CacheExportFileName(file);
        if (file.isEmpty()) {
            form.ShowMessage(TranslateText(QStringLiteral("Názov súboru exportu nie je platný: ")) + FileName);
            return QString();
        }
    }
    if (!form.SetupReport(ReportName, ID, QString(), true))
        return QString();
    if (form.ShowError(form.PrepareData()))
        return QString();
    if (format != u"xls" && format != u"pdf")
        return QString();
    form.Report().setVariable(QStringLiteral("ExportType"), format == u"xls" ? QStringLiteral("'XLS'") : QStringLiteral("'PDF'"));
    Status s;
    {
        // The preparation's own progress; a cancelled one exports nothing.
        TPrepareProgressWindow preparing(nullptr, form.Report());
        s = form.Report().prepare(true);
    }
    if (form.Report().wasInterrupted() || form.ShowError(s))
        return QString();
    e.PdfOptions.title = form.ReportCaption();
    e.SheetOptions.title = form.ReportCaption();
    // The script's spreadsheet does not merge the pages into one sheet.
    e.SheetOptions.sheetPerPage = true;
    e.Open = OpenAfterExport;
    if (!e.Write(form.Report().prepared(), file))
        return QString();
    form.ShowScriptMessages();
    return file;
}

void EditReport(const QString& ReportName, const QString& ID)
{
    auto form = std::make_unique<TPrintForm>();
    form->ForDesign = true;
    form->SetupReport(ReportName, ID, QString(), true);
    if (form->ReportFileName.isEmpty())
        return;
    form->ShowError(form->PrepareData());
    form->Report().setVariable(QStringLiteral("ExportType"), QStringLiteral("'None'"));
    RunReportDesigner(form.release(), true);
}

void InstallReportActions(TDataForm* Data)
{
    // The engine's warnings and reasons speak the user's language.
    borvik::report::setTextLookup(&TranslateText);
    // What a template's script asks of the person while it is prepared.
    InstallTemplatePrompts();
    // The designer's preview prints and exports as the report window does.
    borvik::report::setPreviewCommandRunner(&RunPreviewCommand);
    if (Data) {
        Data->RunReportById = [](const QString& ID) { RunReportById(ID); };
        Data->DesignReportById = [](const QString& ID) { DesignReportById(ID); };
    }
    TScriptServices& services = ScriptServices();
    services.PreviewReport = [](const QString& Name, const QString& ID) { PreviewReport(Name, ID); };
    services.ExportReport = [](const QString& Name, const QString& ID, const QString& Format, const QString& File,
                               bool Dialog, bool Open) { ExportReport(Name, ID, Format, File, Dialog, Open); };
    services.EditReport = [](const QString& Name, const QString& ID) { EditReport(Name, ID); };
}
