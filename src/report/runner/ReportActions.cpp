#include "report/runner/ReportActions.h"

#include "report/ReportScript.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"
#include "core/CrmMain.h"
#include "forms/DataForm.h"
#include "report/EngineText.h"
#include "report/Export.h"
#include "report/runner/PrintForm.h"
#include "report/runner/PrintPreview.h"
#include "report/designer/ReportDesigner.h"
#include "report/runner/ReportUi.h"
#include "report/runner/TemplatePrompts.h"
#include "report/view/ReportPreview.h"
#include "script/host/ScriptHost.h"

#include <QApplication>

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
            form.Clear();
            if (form.ShowError(s))
                return;
        }
        preview.Preview()->setReport(form.Report().prepared());
        preview.SetReportName(form.ReportCaption());
    }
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
    const QString label = ExportFilterLabel(ExportFormat);
    const QString cachePrefix = QStringLiteral("CACHE:");
    QString file = FileName;
    TPrintForm form;
    if (ShowSaveDialog) {
        if (file.startsWith(cachePrefix))
            file = file.mid(cachePrefix.size());
        const auto& ask = ReportUi().AskSaveFileName;
        file = ask ? ask(nullptr, TranslateText(QStringLiteral("Uložiť ako ...")),
                         QtFilter(label + QStringLiteral("|*.") + ExportFormat), ExportFormat, file)
                   : QString();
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
    const QString format = ExportFormat.toLower();
    if (!form.SetupReport(ReportName, ID, QString(), true))
        return QString();
    if (form.ShowError(form.PrepareData()))
        return QString();
    Status s;
    bool cancelled = false;
    {
        // Gone before a message: left open, it would come up over the
        // message, modal, and hold it until cancelled.
        TExportProgressWindow progress(nullptr, file);
        // The preparation's own progress; a cancelled one exports nothing.
        auto prepare = [&form] {
            TPrepareProgressWindow preparing(nullptr, form.Report());
            return form.Report().prepare(true);
        };
        if (format == u"xls") {
            form.Report().setVariable(QStringLiteral("ExportType"), QStringLiteral("'XLS'"));
            s = prepare();
            if (s.isOk()) {
                borvik::report::SheetOptions o;
                o.pageSheetName = TranslateText(QStringLiteral("Page %1"));
                o.sheetName = TranslateText(QStringLiteral("Sheet1"));
                o.sheetPerPage = false;
                o.inaccuracyMm = 0.1;
                o.title = form.ReportCaption();
                if (CrmApi) {
                    o.author = CrmApi->UserFullName;
                    o.company = CrmApi->UserCompanyName;
                }
                o.comment = ReportCreatorText();
                o.progress = progress.Callback();
                s = borvik::report::exportXls(form.Report().prepared(), file, o);
            }
        } else if (format == u"pdf") {
            form.Report().setVariable(QStringLiteral("ExportType"), QStringLiteral("'PDF'"));
            s = prepare();
            if (s.isOk()) {
                borvik::report::PdfOptions o;
                o.title = form.ReportCaption();
                o.author = CrmApi ? CrmApi->UserFullName : QString();
                o.progress = progress.Callback();
                s = borvik::report::exportPdf(form.Report().prepared(), file, o);
            }
        } else {
            return QString();
        }
        cancelled = progress.Cancelled();
    }
    if (cancelled || form.Report().wasInterrupted() || form.ShowError(s))
        return QString();
    form.ShowScriptMessages();
    if (OpenAfterExport)
        if (const auto& open = ReportUi().OpenFile)
            open(file);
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

void RunReportDesigner(TPrintForm* Form, bool FormGoesWithIt, bool ShowNextTurn)
{
    if (!Form)
        return;
    QString file = Form->Report().fileName();
    if (file.isEmpty())
        file = Form->TemplateFileName();
    QWidget* window = Form->Designer();
    if (!window)
        window = TReportDesigner::OpenOn(file);
    if (window) {
        // One designer per template: two would save over each other.
        if (FormGoesWithIt)
            Form->deleteLater();
        if (const auto& show = ReportUi().ShowWindow)
            show(window);
        return;
    }
    // Not modal and not over the report window: the program goes on
    // working beside it and several templates are designed at once.
    auto* designer = new TReportDesigner(Form->Report(), file, Form->ReportCaption());
    designer->setAttribute(Qt::WA_DeleteOnClose);
    Form->SetDesigner(designer);
    if (FormGoesWithIt)
        QObject::connect(designer, &QObject::destroyed, Form, &QObject::deleteLater);
    designer->setWindowState(Qt::WindowMaximized);
    auto show = [designer] {
        if (const auto& shows = ReportUi().ShowWindow)
            shows(designer);
    };
    if (ShowNextTurn)
        QMetaObject::invokeMethod(designer, show, Qt::QueuedConnection);
    else
        show();
}

void InstallReportActions(TDataForm* Data)
{
    // The engine's warnings and reasons speak the user's language.
    borvik::report::setTextLookup(&TranslateText);
    // What a template's script asks of the person while it is prepared.
    InstallTemplatePrompts();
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
