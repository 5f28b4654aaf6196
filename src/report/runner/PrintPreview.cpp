/*
 * A maximised preview dialog whose white tool strip drives a report preview: printing, zoom steps,
 * and export to PDF, XLS, XLSX and RTF through TReportExport. SetReportName gives the exported
 * file its title, and SetPrepareAgain hands over the report and a callback that the XLS export
 * uses to prepare the report again for the spreadsheet layout. AddButton places the buttons left
 * to right. The page navigator goes in after them, ahead of the closing stretch.
 */
#include "report/runner/PrintPreview.h"

#include "api/CrmApi.h"
#include "forms/DataForm.h"
#include "gui/CrmTheme.h"
#include "report/Report.h"
#include "report/view/PageNavigator.h"
#include "report/runner/ReportExport.h"
#include "report/runner/ReportUi.h"
#include "report/view/ReportPreview.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

void TPrintPreview::SetReportName(const QString& Name)
{
    FReportName = Name;
}

// XLS export prepares the report again only when both the report and the callback are set; with
// either missing it exports the pages the preview already holds.
void TPrintPreview::SetPrepareAgain(borvik::report::Report* Report, std::function<bool()> PrepareAgain)
{
    FReport = Report;
    FPrepareAgain = std::move(PrepareAgain);
}

QString TPrintPreview::DocumentTitle() const
{
    // A file carries the report's name, not the window's caption.
    return FReportName.isEmpty() ? windowTitle() : FReportName;
}

TPrintPreview::TPrintPreview(QWidget* Parent)
    : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Náhľad")));
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    // Maximised; restored, it stands in the middle of the screen.
    resize(1000, 700);
    // Centring subtracts the frame's centre from the screen's: a 1000×700 rect has centre
    // (499,349), so on a 1920×1040 area centred at (960,520) the window moves to (461,171).
    // Without a primary screen it stays where it was placed.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowState(Qt::WindowMaximized);

    FToolPanel = new QFrame(this);
    FToolPanel->setObjectName(QStringLiteral("ToolPanel"));
    FToolPanel->setFixedHeight(38);
    FToolPanel->setStyleSheet(QStringLiteral("#ToolPanel { background: white; border-bottom: 1px solid #D0D0D0; }"));
    auto* tools = new QHBoxLayout(FToolPanel);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    // The tooltip texts are UTF-8 literals because they carry accented letters, and they pass
    // through the translation like the captions.
    auto tip = [](QToolButton* b, const char* Text) { b->setToolTip(TranslateText(QString::fromUtf8(Text))); };
    AddButton(TranslateText(QStringLiteral("Tlač")), QStringLiteral("printer"), &TPrintPreview::PrintActionExecute);
    AddButton(TranslateText(QStringLiteral("Close")), QStringLiteral("cross"), &TPrintPreview::CloseActionExecute);
    tip(AddButton(QString(), QStringLiteral("magnifier-zoom-in"), &TPrintPreview::ZoomInActionExecute), "Zväčšiť");
    tip(AddButton(QString(), QStringLiteral("magnifier-zoom-out"), &TPrintPreview::ZoomOutActionExecute), "Zmenšiť");
    tip(AddButton(QString(), QStringLiteral("magnifier-zoom-fit"), &TPrintPreview::ZoomFitActionExecute), "Mierka 100 %");
    tip(AddButton(QStringLiteral("PDF"), QStringLiteral("document-pdf-text"), &TPrintPreview::PDFExportActionExecute),
        "Export do PDF");
    tip(AddButton(QStringLiteral("XLS"), QStringLiteral("document-excel-table"), &TPrintPreview::XLSExportActionExecute),
        "Export do Excel formátu");
    // The same formats as the report window's export menu.
    tip(AddButton(QStringLiteral("XLSX"), QStringLiteral("document-excel-table"), &TPrintPreview::XLSXExportActionExecute),
        "Export do Excel 2007 +");
    // "Word" writes RTF: the translation names the format.
    tip(AddButton(TranslateText(QStringLiteral("Word")), QStringLiteral("document-word-text"), &TPrintPreview::WordExportActionExecute),
        "Export do Word-u");
    tip(AddButton(QString(), QStringLiteral("magnifier-zoom-actual"), nullptr), "Skutočná veľkosť");
    tools->addStretch(1);

    FPreview = new borvik::report::ReportPreview(this);
    FPreview->setObjectName(QStringLiteral("Preview"));
    FPreview->setThumbnailsVisible(true);
    FPreview->setAutoFillBackground(true);
    QPalette pal = FPreview->palette();
    pal.setColor(QPalette::Window, CrmColorFace);
    FPreview->setPalette(pal);

    // The count minus one inserts the navigator just before the stretch, the last item of the
    // strip, so it sits right after the buttons.
    FPageNavigator = new TPageNavigator(FPreview, FToolPanel);
    tools->insertWidget(tools->count() - 1, FPageNavigator);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolPanel);
    layout->addWidget(FPreview, 1);
}

TPrintPreview::~TPrintPreview() = default;

// The icon name also becomes the button's object name. The icon is set only when DataForm exists
// and the name is found in its image list. A button without a caption shows only its icon. The
// button is kept in FButtons and returned so the caller can add a tooltip.
QToolButton* TPrintPreview::AddButton(const QString& Caption, const QString& Icon, void (TPrintPreview::*Action)())
{
    auto* b = new QToolButton(FToolPanel);
    b->setAutoRaise(true);
    b->setText(Caption);
    b->setObjectName(Icon);
    b->setToolButtonStyle(Caption.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    if (DataForm) {
        const int index = ImageIndexByName(Icon);
        if (index >= 0)
            b->setIcon(QIcon(DataForm->ImageList.Image(index)));
    }
    // A null action leaves the button without any click handler.
    if (Action)
        connect(b, &QToolButton::clicked, this, Action);
    FToolPanel->layout()->addWidget(b);
    FButtons << b;
    return b;
}

void TPrintPreview::PrintActionExecute()
{
    // An empty report would print nothing without a word.
    if (FPreview->pageCount() == 0) {
        if (const auto& show = ReportUi().ShowMessage)
            show(this, TranslateText(QStringLiteral("Zostava nemá žiadnu stranu na tlač.")));
        return;
    }
    FPreview->print();
}

void TPrintPreview::CloseActionExecute()
{
    close();
}

void TPrintPreview::ZoomInActionExecute()
{
    // Each click moves the zoom by a tenth of actual size, and no limit is checked here. ZoomFit
    // sets 1.0, which is 100 %.
    FPreview->setZoom(FPreview->zoom() + 0.1);
}

void TPrintPreview::ZoomOutActionExecute()
{
    FPreview->setZoom(FPreview->zoom() - 0.1);
}

void TPrintPreview::ZoomFitActionExecute()
{
    FPreview->setZoom(1.0);
}

void TPrintPreview::PDFExportActionExecute()
{
    TReportExport e(this, TReportExport::Pdf, DocumentTitle());
    // The filter is a description and a pattern, separated by "|".
    e.Filter = TranslateText(QStringLiteral("PDF súbor|*.pdf"));
    e.LockedPreview = FPreview;
    e.Open = true;
    borvik::report::PdfOptions& o = e.PdfOptions;
    o.subject = QStringLiteral("CRM Borvik generator");
    o.creator = QStringLiteral("CRM Borvik");
    // The filter of the original window: PDF/A, print-optimised, opened
    // fitted and centred, permissions print, copy and annotate. Protection
    // takes the PDF/A claim away (PDF/A forbids encryption); the fonts stay
    // embedded.
    o.pdfA = true;
    o.printOptimized = true;
    o.fitWindow = true;
    o.centerWindow = true;
    o.protect = true;
    o.allowPrint = true;
    o.allowCopy = true;
    o.allowAnnotate = true;
    o.allowModify = false;
    e.Run(FPreview->report());
}

void TPrintPreview::XLSExportActionExecute()
{
    TReportExport e(this, TReportExport::Xls, DocumentTitle());
    e.LockedPreview = FPreview;
    // When the report cannot be prepared again, the XLS file is written from the preview's own
    // pages.
    if (!FReport || !FPrepareAgain) {
        e.Run(FPreview->report());
        return;
    }
    // Prepared for the spreadsheet first: it says whether there is
    // anything to export before a file name is asked for. The preview
    // keeps showing (and printing) the report as it was.
    borvik::report::PreparedReport sheet;
    {
        // The export type is 'XLS' only for the length of this block (a quoted value, as the
        // template's expressions read it). The pages are taken out of the report before the block
        // ends. When the callback answers false, nothing is exported and no file name is asked
        // for.
        TExportPreparation xls(*FReport, QStringLiteral("'XLS'"));
        if (!FPrepareAgain())
            return;
        sheet = FReport->prepared();
    }
    // The sheet is exported from its own copy of the pages, so the preview and FPreview->report()
    // still hold the earlier preparation.
    e.Run(sheet);
}

void TPrintPreview::XLSXExportActionExecute()
{
    TReportExport e(this, TReportExport::Xlsx, DocumentTitle());
    e.LockedPreview = FPreview;
    e.Run(FPreview->report());
}

void TPrintPreview::WordExportActionExecute()
{
    TReportExport e(this, TReportExport::Rtf, DocumentTitle());
    e.LockedPreview = FPreview;
    e.Run(FPreview->report());
    FPreview->refresh();
}
