#include "exchange/XLSImportForm.h"

#include "api/CrmApi.h"
#include "api/OffGuiThread.h"
#include "gui/CrmGroupBox.h"
#include "platform/Cancellation.h"
#include "platform/HandOver.h"
#include "platform/Limits.h"
#include "script/host/ScriptHost.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString NoTarget = QStringLiteral("--");

} // namespace

TImportThread::TImportThread(std::function<void()> OnExecute, QObject* Receiver, std::function<void()> OnFinish,
                             const std::atomic<bool>* Stop)
{
    // The handler's requests run on a copy of the session taken now.
    const std::optional<TCrmSession> Session = JobSession();
    FThread = std::thread([OnExecute = std::move(OnExecute), Receiver, OnFinish = std::move(OnFinish), Stop, Session] {
        {
            const TWorkerScope Requests(Session);
            // A row that does not end after a close is ended where it
            // stands, with the request it waits on.
            const borvik::TCancelScope Scope(Stop);
            if (OnExecute)
                OnExecute();
        }
        // The receiver is the wizard, which joins this thread before it goes.
        PostToGuiThread(Receiver, OnFinish);
    });
}

TImportThread::~TImportThread()
{
    Join();
}

void TImportThread::Join()
{
    if (FThread.joinable())
        FThread.join();
}

TXLSImportForm::TXLSImportForm(TXLSImportDialog& Dialog, std::function<void()> OnAction, std::function<void()> OnFinish,
                               QWidget* Parent)
    : QDialog(Parent)
    , FDialog(Dialog)
    , FOnAction(std::move(OnAction))
    , FOnFinish(std::move(OnFinish))
{
    setWindowTitle(Dialog.Caption());
    resize(520, 380);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);

    auto* TitlePanel = new QWidget(this);
    TitlePanel->setFixedHeight(41);
    TitlePanel->setAutoFillBackground(true);
    QPalette P = TitlePanel->palette();
    P.setColor(QPalette::Window, QColor(0x2C, 0x2F, 0x3E));
    P.setColor(QPalette::WindowText, Qt::white);
    TitlePanel->setPalette(P);
    TitleLabel = new QLabel(TranslateText(QStringLiteral("Zvoľte súbor pre Import")), TitlePanel);
    auto* TitleLayout = new QHBoxLayout(TitlePanel);
    TitleLayout->addWidget(TitleLabel);
    Layout->addWidget(TitlePanel);

    auto* Box = new TCrmCustomGroupBox(this);
    Box->SetShowHeader(false);
    auto* BoxLayout = new QVBoxLayout(Box);
    PageControl1 = new QStackedWidget(Box);
    BoxLayout->addWidget(PageControl1);
    Layout->addWidget(Box, 1);

    // File page.
    auto* FirstSheet = new QWidget;
    auto* FirstLayout = new QVBoxLayout(FirstSheet);
    FirstLayout->addWidget(new QLabel(TranslateText(QStringLiteral("Vyber súbor pre import:"))));
    auto* FileRow = new QHBoxLayout;
    FileNameEdit = new QLineEdit;
    Button1 = new QPushButton(TranslateText(QStringLiteral("VYBRAŤ SÚBOR ...")));
    FileRow->addWidget(FileNameEdit, 1);
    FileRow->addWidget(Button1);
    FirstLayout->addLayout(FileRow);
    FirstLayout->addWidget(new QLabel(TranslateText(QStringLiteral("Podporované formáty súborov: XLS, XLSX"))));
    FirstLayout->addStretch();
    PageControl1->addWidget(FirstSheet);

    // Mapping page.
    auto* SecondSheet = new QWidget;
    auto* SecondLayout = new QVBoxLayout(SecondSheet);
    ImportGrid = new QTableWidget(0, 2);
    ImportGrid->setHorizontalHeaderLabels(
        {TranslateText(QStringLiteral("Zdrojový stĺpec")), TranslateText(QStringLiteral("Pole pre import"))});
    ImportGrid->verticalHeader()->hide();
    ImportGrid->setColumnWidth(0, 230);
    ImportGrid->setColumnWidth(1, 230);
    ImportGrid->horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #EFEFEF; font-weight: bold; padding-left: 4px; }"));
    ImportGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    InfoMemo = new QPlainTextEdit;
    InfoMemo->setReadOnly(true);
    InfoMemo->setMaximumHeight(60);
    SecondLayout->addWidget(ImportGrid, 1);
    SecondLayout->addWidget(InfoMemo);
    PageControl1->addWidget(SecondSheet);

    // Progress page.
    auto* ProgressSheet = new QWidget;
    auto* ProgressLayout = new QVBoxLayout(ProgressSheet);
    ProgressCaption = new QLabel(TranslateText(QStringLiteral("Pracujem ...")));
    ProgressBar1 = new QProgressBar;
    ProgressBar1->setRange(0, 0); // marquee
    ResultMemo = new QPlainTextEdit;
    ResultMemo->setReadOnly(true);
    ResultMemo->hide();
    ProgressLayout->addWidget(ProgressCaption);
    ProgressLayout->addWidget(ProgressBar1);
    ProgressLayout->addWidget(ResultMemo, 1);
    PageControl1->addWidget(ProgressSheet);

    auto* Bottom = new QHBoxLayout;
    Bottom->setContentsMargins(8, 8, 8, 8);
    Bottom->addStretch();
    NextButton = new QPushButton(TranslateText(QStringLiteral("ĎALEJ")));
    CancelButton = new QPushButton(TranslateText(QStringLiteral("ZAVRIEŤ")));
    NextButton->setDefault(true);
    Bottom->addWidget(NextButton);
    Bottom->addWidget(CancelButton);
    Layout->addLayout(Bottom);

    connect(Button1, &QPushButton::clicked, this, [this] {
        // Only the formats the readers understand are offered.
        const QString Name = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                          QStringLiteral("Microsoft Excel (*.xls *.xlsx)"));
        if (!Name.isEmpty())
            FileNameEdit->setText(Name);
    });
    connect(NextButton, &QPushButton::clicked, this, &TXLSImportForm::NextButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &TXLSImportForm::CancelButtonClick);
}

TXLSImportForm::~TXLSImportForm()
{
    // Run() never returns while the worker runs; this is the last guard.
    if (FWorker) {
        FDialog.StopRequested = true;
        FAbortRow = true;
        FWorker->Join();
    }
}

bool TXLSImportForm::Run()
{
    exec();
    return FFinished;
}

QString TXLSImportForm::MappingText(int Row) const
{
    auto* Combo = qobject_cast<QComboBox*>(ImportGrid->cellWidget(Row, 1));
    return Combo ? Combo->currentText() : QString();
}

void TXLSImportForm::SetMappingText(int Row, const QString& Text)
{
    if (auto* Combo = qobject_cast<QComboBox*>(ImportGrid->cellWidget(Row, 1))) {
        const int Index = Combo->findText(Text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        Combo->setCurrentIndex(Index < 0 ? 0 : Index);
    }
}

void TXLSImportForm::NextButtonClick()
{
    if (PageControl1->currentIndex() == 0) {
        const QString FileName = FileNameEdit->text();
        if (FileName.isEmpty() || !QFileInfo(FileName).isFile()) {
            ScriptMessage(TScriptMessageKind::Information,
                          TranslateText(QStringLiteral("Súbor pre import musí existovať")));
            return;
        }
        if (LoadWorkbook() || !FClosing) {
            TitleLabel->setText(TranslateText(QStringLiteral("Mapovanie stĺpcov")));
            PageControl1->setCurrentIndex(1);
        }
    } else if (PageControl1->currentIndex() == 1) {
        StartImport();
    }
}

bool TXLSImportForm::LoadWorkbook()
{
    // A large workbook takes seconds to read: a worker reads it while this
    // window keeps painting. "ĎALEJ" waits for the read; closing the window
    // cancels it.
    const QString FileName = FileNameEdit->text();
    TSheetData Sheet;
    FLoading = true;
    FCancelRead = false;
    NextButton->setEnabled(false);
    RunOffGuiThread([this, &Sheet, FileName] {
        const borvik::TCancelScope Scope(&FCancelRead);
        Sheet = ReadSpreadsheet(FileName);
    });
    FLoading = false;
    NextButton->setEnabled(true);
    if (FClosing) {
        QDialog::reject();
        return false;
    }
    if (!Sheet.Ok()) {
        // An unreadable file: its error, and the mapping page stays empty.
        FSheet = TSheetData();
        InfoMemo->clear();
        ImportGrid->setRowCount(0);
        ScriptMessage(TScriptMessageKind::Information, Sheet.Error);
        return false;
    }
    FSheet = std::move(Sheet);
    InfoMemo->clear();
    if (FSheet.SheetTitles.size() > 1)
        InfoMemo->setPlainText(
            TranslateText(QStringLiteral("Importovany súbor obsahuje viac zošitov. Importovany bude iba prvý zošit:")) +
            FSheet.SheetTitles.first());
    const QStringList Mapping = FDialog.DefaultMapping(FSheet);
    QStringList Items{NoTarget};
    Items << FDialog.Columns();
    ImportGrid->setRowCount(int(Mapping.size()));
    for (int i = 0; i < Mapping.size(); ++i) {
        auto* Source = new QTableWidgetItem(FSheet.Rows.Cell(0, i));
        Source->setFlags(Qt::ItemIsEnabled);
        ImportGrid->setItem(i, 0, Source);
        auto* Combo = new QComboBox;
        Combo->addItems(Items);
        ImportGrid->setCellWidget(i, 1, Combo);
        SetMappingText(i, Mapping[i]);
    }
    if (!Mapping.isEmpty())
        ImportGrid->setCurrentCell(0, 1);
    return true;
}

void TXLSImportForm::StartImport()
{
    if (FWorker)
        return;
    PageControl1->setCurrentIndex(2);
    NextButton->setEnabled(false);
    QCoreApplication::processEvents();
    QStringList Mapping;
    for (int i = 0; i < ImportGrid->rowCount(); ++i)
        Mapping << MappingText(i);
    FDialog.StopRequested = false;
    FAbortRow = false;
    QString Error;
    const bool Imported = FDialog.ImportSheet(FSheet, Mapping, &Error);
    // The cell array shares the sheet's texts; the rest of the sheet goes.
    FSheet = TSheetData();
    if (!Imported) {
        ScriptMessage(TScriptMessageKind::Information, Error);
        PageControl1->setCurrentIndex(0);
        NextButton->setEnabled(true);
        return;
    }
    FWorker = std::make_unique<TImportThread>(FOnAction, this, [this] { WorkerDone(); }, &FAbortRow);
}

void TXLSImportForm::WorkerDone()
{
    if (!FWorker)
        return;
    FWorker->Join();
    FWorker.reset();
    // The script reads the cells again after Execute.
    FDialog.StopRequested = false;
    if (FClosing) {
        // Stopped on the user's request: the wizard goes, and the script's
        // finish step still runs with what was imported up to there (its
        // grid refresh, its summary), as after a whole import.
        done(QDialog::Rejected);
        if (FOnFinish)
            FOnFinish();
        return;
    }
    ProgressBar1->hide();
    ProgressCaption->hide();
    ResultMemo->setPlainText(FDialog.ResultList.join(u'\n'));
    ResultMemo->show();
    NextButton->hide();
    TitleLabel->setText(TranslateText(QStringLiteral("Hotovo")));
    FFinished = true;
    if (FOnFinish)
        FOnFinish();
}

void TXLSImportForm::CancelButtonClick()
{
    reject();
}

void TXLSImportForm::reject()
{
    if (FLoading) {
        // The read stops within a fraction of a second; the window closes
        // when it has (LoadWorkbook).
        FClosing = true;
        FCancelRead = true;
        return;
    }
    if (FWorker) {
        // Ends the handler after its current row, so no row is left half
        // imported; a row that goes on (a slow server, a loop) is ended
        // where it stands after a while. The window closes when the worker
        // has ended (WorkerDone).
        if (FClosing)
            return;
        FClosing = true;
        FDialog.StopRequested = true;
        QTimer::singleShot(borvik::limits::ImportRowGraceMs, this, [this] {
            if (FWorker)
                FAbortRow = true;
        });
        CancelButton->setEnabled(false);
        ProgressCaption->setText(TranslateText(QStringLiteral("Pracujem ...")));
        return;
    }
    QDialog::reject();
}

void TXLSImportForm::closeEvent(QCloseEvent* Event)
{
    if (FLoading) {
        Event->ignore();
        reject();
        return;
    }
    if (FWorker) {
        Event->ignore();
        reject();
        return;
    }
    QDialog::closeEvent(Event);
}
