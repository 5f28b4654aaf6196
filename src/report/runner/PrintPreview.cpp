#include "report/runner/PrintPreview.h"

#include "api/CrmApi.h"
#include "forms/DataForm.h"
#include "gui/CrmTheme.h"
#include "report/Export.h"
#include "report/runner/PageNavigator.h"
#include "report/runner/ReportUi.h"
#include "report/view/ReportPreview.h"

#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

using borvik::report::Status;

namespace {

void ShowStatus(QWidget* Parent, const Status& S)
{
    if (!S.isOk())
        if (const auto& show = ReportUi().ShowMessage)
            show(Parent, TranslateText(S.error));
}

// Keeps the preview locked while an export reads its pages.
class TPreviewLock {
public:
    explicit TPreviewLock(borvik::report::ReportPreview* P) : FPreview(P) { FPreview->lock(); }
    ~TPreviewLock() { FPreview->unlock(); }

private:
    borvik::report::ReportPreview* FPreview;
};

} // namespace

void TPrintPreview::SetReportName(const QString& Name)
{
    FReportName = Name;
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

    FPageNavigator = new TPageNavigator(FPreview, FToolPanel);
    tools->insertWidget(tools->count() - 1, FPageNavigator);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolPanel);
    layout->addWidget(FPreview, 1);
}

TPrintPreview::~TPrintPreview() = default;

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
    const auto& ask = ReportUi().AskSaveFileName;
    const QString file = ask ? ask(this, QString(), QtFilter(TranslateText(QStringLiteral("PDF súbor")) + QStringLiteral("|*.pdf")),
                                   QStringLiteral("pdf"), QString())
                             : QString();
    if (file.isEmpty())
        return;
    borvik::report::PdfOptions o;
    o.author = CrmApi ? CrmApi->UserFullName : QString();
    o.subject = QStringLiteral("CRM Borvik generator");
    o.creator = QStringLiteral("CRM Borvik");
    o.title = DocumentTitle();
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
    Status s;
    bool cancelled = false;
    {
        TPreviewLock lock(FPreview);
        TExportProgressWindow progress(this, file);
        o.progress = progress.Callback();
        s = borvik::report::exportPdf(FPreview->report(), file, o);
        cancelled = progress.Cancelled();
    }
    if (cancelled)
        return;
    ShowStatus(this, s);
    if (s.isOk())
        if (const auto& open = ReportUi().OpenFile)
            open(file);
}

void TPrintPreview::XLSExportActionExecute()
{
    const auto& ask = ReportUi().AskSaveFileName;
    const QString file =
        ask ? ask(this, QString(), QtFilter(QStringLiteral("Dokument MS Excel|*.xls")), QStringLiteral("xls"), QString())
            : QString();
    if (file.isEmpty())
        return;
    borvik::report::SheetOptions o;
    o.pageSheetName = TranslateText(QStringLiteral("Page %1"));
    o.sheetName = TranslateText(QStringLiteral("Sheet1"));
    o.sheetPerPage = false;
    o.inaccuracyMm = 0.1;
    o.title = DocumentTitle();
    if (CrmApi) {
        o.author = CrmApi->UserFullName;
        o.company = CrmApi->UserCompanyName;
    }
    o.comment = ReportCreatorText();
    // The data sources of the pages are gone by now: the pages shown are
    // what is exported.
    Status s;
    bool cancelled = false;
    {
        TPreviewLock lock(FPreview);
        TExportProgressWindow progress(this, file);
        o.progress = progress.Callback();
        s = borvik::report::exportXls(FPreview->report(), file, o);
        cancelled = progress.Cancelled();
    }
    if (!cancelled)
        ShowStatus(this, s);
}

void TPrintPreview::XLSXExportActionExecute()
{
    const auto& ask = ReportUi().AskSaveFileName;
    const QString file =
        ask ? ask(this, QString(), QtFilter(QStringLiteral("Dokument MS Excel|*.xlsx")), QStringLiteral("xlsx"), QString())
            : QString();
    if (file.isEmpty())
        return;
    borvik::report::SheetOptions o;
    o.sheetPerPage = true;
    o.title = DocumentTitle();
    Status s;
    bool cancelled = false;
    {
        TPreviewLock lock(FPreview);
        TExportProgressWindow progress(this, file);
        o.progress = progress.Callback();
        s = borvik::report::exportXlsx(FPreview->report(), file, o);
        cancelled = progress.Cancelled();
    }
    if (!cancelled)
        ShowStatus(this, s);
}

void TPrintPreview::WordExportActionExecute()
{
    const auto& ask = ReportUi().AskSaveFileName;
    const QString file =
        ask ? ask(this, QString(), QtFilter(QStringLiteral("Dokument RTF|*.rtf")), QStringLiteral("rtf"), QString())
            : QString();
    if (file.isEmpty())
        return;
    borvik::report::RtfOptions o;
    o.title = DocumentTitle();
    o.author = CrmApi ? CrmApi->UserFullName : QString();
    Status s;
    {
        TPreviewLock lock(FPreview);
        s = borvik::report::exportRtf(FPreview->report(), file, o);
    }
    ShowStatus(this, s);
    FPreview->refresh();
}
