#include "report/runner/ReportExport.h"

#include "api/CrmApi.h"
#include "platform/Cancellation.h"
#include "platform/SaveFolder.h"
#include "report/Report.h"
#include "report/runner/ReportUi.h"
#include "report/view/ReportPreview.h"

#include <QDir>
#include <QFileInfo>

using borvik::report::Status;

TReportExport::TReportExport(QWidget* Parent, TFormat Format, const QString& Title)
    : FParent(Parent)
    , FFormat(Format)
    , FTitle(Title)
{
    const QString author = CrmApi ? CrmApi->UserFullName : QString();
    switch (Format) {
    case Pdf:
        Filter = TranslateText(QStringLiteral("Dokument Adobe PDF|*.pdf"));
        Suffix = QStringLiteral("pdf");
        PdfOptions.title = Title;
        PdfOptions.author = author;
        break;
    case Xls:
    case Xlsx:
        Filter = TranslateText(Format == Xls ? QStringLiteral("Dokument MS Excel|*.xls") : QStringLiteral("Dokument MS Excel|*.xlsx"));
        Suffix = Format == Xls ? QStringLiteral("xls") : QStringLiteral("xlsx");
        SheetOptions.title = Title;
        SheetOptions.author = author;
        SheetOptions.company = CrmApi ? CrmApi->UserCompanyName : QString();
        SheetOptions.comment = ReportCreatorText();
        SheetOptions.pageSheetName = TranslateText(QStringLiteral("Page %1"));
        SheetOptions.sheetName = TranslateText(QStringLiteral("Sheet1"));
        SheetOptions.sheetPerPage = false;
        SheetOptions.inaccuracyMm = 0.1;
        break;
    case Rtf:
        Filter = TranslateText(QStringLiteral("Dokument RTF|*.rtf"));
        Suffix = QStringLiteral("rtf");
        RtfOptions.title = Title;
        RtfOptions.author = author;
        break;
    }
}

QString TReportExport::AskFile(const QString& InitialName)
{
    const TReportUi& ui = ReportUi();
    if (!ui.AskSaveFileName)
        return QString();
    QString initial = InitialName;
    if (initial.isEmpty()) {
        const QString name = FileNameOf(FTitle);
        initial = name.isEmpty() ? QString() : name + QLatin1Char('.') + Suffix;
    }
    if (QFileInfo(initial).isRelative())
        initial = QDir(SaveFolder()).filePath(initial);
    const QString file = ui.AskSaveFileName(FParent, DialogTitle, QtFilter(Filter), Suffix, initial);
    RememberSaveFolder(file);
    return file;
}

bool TReportExport::Write(const borvik::report::PreparedReport& Pages, const QString& File)
{
    Status s;
    bool cancelled = false;
    {
        if (LockedPreview)
            LockedPreview->lock();
        // Gone before a message: left open, it would come up over the
        // message, modal, and hold it until cancelled.
        TExportProgressWindow progress(FParent, File);
        switch (FFormat) {
        case Pdf: {
            borvik::report::PdfOptions o = PdfOptions;
            o.progress = progress.Callback();
            s = borvik::report::exportPdf(Pages, File, o);
            break;
        }
        case Xls:
        case Xlsx: {
            borvik::report::SheetOptions o = SheetOptions;
            o.progress = progress.Callback();
            s = FFormat == Xls ? borvik::report::exportXls(Pages, File, o) : borvik::report::exportXlsx(Pages, File, o);
            break;
        }
        case Rtf: {
            borvik::report::RtfOptions o = RtfOptions;
            o.progress = progress.Callback();
            s = borvik::report::exportRtf(Pages, File, o);
            break;
        }
        }
        cancelled = progress.Cancelled();
        if (LockedPreview)
            LockedPreview->unlock();
    }
    // A stop the person asked for needs no message, nor one by quitting.
    if (cancelled || (!s.isOk() && borvik::ShutdownRequested()))
        return false;
    const TReportUi& ui = ReportUi();
    if (!s.isOk()) {
        if (ui.ShowMessage)
            ui.ShowMessage(FParent, TranslateText(s.error));
        return false;
    }
    if (Open && ui.OpenFile)
        ui.OpenFile(File);
    return true;
}

bool TReportExport::Run(const borvik::report::PreparedReport& Pages)
{
    if (Pages.pageCount() == 0) {
        if (const auto& show = ReportUi().ShowMessage)
            show(FParent, TranslateText(QStringLiteral("Nie sú žiadne strany na export")));
        return false;
    }
    const QString file = AskFile();
    return !file.isEmpty() && Write(Pages, file);
}

TExportPreparation::TExportPreparation(borvik::report::Report& Report, const QString& ExportType)
    : FReport(Report)
    , FShown(Report.prepared())
{
    const QString name = QStringLiteral("ExportType");
    if (FReport.hasVariable(name))
        FBefore = FReport.variable(name);
    FReport.setVariable(name, ExportType);
}

TExportPreparation::~TExportPreparation()
{
    const QString name = QStringLiteral("ExportType");
    if (FBefore)
        FReport.setVariable(name, *FBefore);
    else
        FReport.removeVariable(name);
    FReport.setPrepared(std::move(FShown));
}

void RunPreviewCommand(borvik::report::PreviewCommand Command, const borvik::report::PreviewCommandTarget& Target)
{
    using borvik::report::PreviewCommand;
    if (!Target.report)
        return;
    const borvik::report::PreparedReport& pages = Target.report->prepared();
    switch (Command) {
    case PreviewCommand::Print:
        // Before "Zobraziť", or for a report without data, there is nothing to print.
        if (!Target.preview || Target.preview->pageCount() == 0) {
            if (const auto& show = ReportUi().ShowMessage)
                show(Target.parent, TranslateText(QStringLiteral("Zostava nemá žiadnu stranu na tlač.")));
            return;
        }
        Target.preview->print();
        return;
    case PreviewCommand::Pdf: {
        TReportExport e(Target.parent, TReportExport::Pdf, Target.title);
        e.Open = true;
        e.Run(pages);
        return;
    }
    case PreviewCommand::PdfArchive: {
        TReportExport e(Target.parent, TReportExport::Pdf, Target.title);
        if (CrmApi)
            e.PdfOptions.author = CrmApi->UserFullName + QStringLiteral(", ") + CrmApi->UserCompanyName;
        e.PdfOptions.creator = ReportCreatorText();
        e.PdfOptions.pdfA = true;
        e.Run(pages);
        return;
    }
    case PreviewCommand::Xls: {
        // The spreadsheet gets a layout of its own (templates leave their
        // letterhead out of it): it is prepared for this export only, and
        // the preview keeps the pages it shows and prints. Prepared first,
        // it says whether there is anything to export before a file name
        // is asked for.
        borvik::report::PreparedReport sheet;
        {
            TExportPreparation xls(*Target.report, QStringLiteral("'XLS'"));
            if (!Target.prepareAgain || !Target.prepareAgain())
                return;
            sheet = Target.report->prepared();
        }
        TReportExport(Target.parent, TReportExport::Xls, Target.title).Run(sheet);
        return;
    }
    case PreviewCommand::Xlsx: {
        TReportExport e(Target.parent, TReportExport::Xlsx, Target.title);
        e.SheetOptions.sheetPerPage = true;
        e.Open = true;
        e.Run(pages);
        return;
    }
    case PreviewCommand::Word:
        TReportExport(Target.parent, TReportExport::Rtf, Target.title).Run(pages);
        return;
    }
}
