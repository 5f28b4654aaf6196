#include "exchange/UploadPicture.h"

#include "api/CrmApi.h"
#include "api/CrmSession.h"
#include "api/HttpClient.h"
#include "api/RequestRunner.h"
#include "core/RecordRights.h"
#include "exchange/FolderSync.h"
#include "platform/Limits.h"
#include "script/host/ScriptHost.h"

#include <QCoreApplication>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Runs in the file's job: the job's copy of the session, and a connection
// of its own (a file sent is a write, never sent again by a retry on a
// kept-alive connection) that the job's cancel flag ends at the program's end.
bool ServerUpload(TUploadType Type, const QString& ServerPath, const QString& FileName)
{
    const TRequestScope* Scope = TRequestScope::Current();
    if (!Scope)
        return false;
    THttpClient Http;
    Http.CancelFlag = Scope->Http.CancelFlag;
    QStringList Reply;
    return Type == TUploadType::utDocuments
               ? TCrmApi::UploadDocument(Scope->Session, Http, ServerPath, FileName, Reply)
               : TCrmApi::UploadProductImage(Scope->Session, Http, ServerPath, FileName, Reply);
}

} // namespace

TDialogUploadPicture::TDialogUploadPicture(QWidget* Parent) : QDialog(Parent), Upload(ServerUpload)
{
    setWindowTitle(TranslateText(QStringLiteral("Picture upload")));
    resize(552, 299);
    auto* Layout = new QVBoxLayout(this);
    ListBox1 = new QListWidget;
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Layout->addWidget(ListBox1, 1);
    // The server folder of an image upload: the entries show the folder in
    // words, the folder's own name is what is sent.
    CategoryComboBox = new QComboBox;
    for (const auto& [Caption, Folder] : {std::pair{"Obrázok", "image"}, std::pair{"Produkt", "product"},
                                          std::pair{"Banner", "banner"}, std::pair{"Ikona", "icon"}})
        CategoryComboBox->addItem(TranslateText(QString::fromUtf8(Caption)), QString::fromLatin1(Folder));
    CategoryLabel = new QLabel(TranslateText(QStringLiteral("Priečinok na serveri:")));
    CategoryLabel->setBuddy(CategoryComboBox);
    auto* Category = new QHBoxLayout;
    Category->addWidget(CategoryLabel);
    Category->addWidget(CategoryComboBox, 1);
    Layout->addLayout(Category);
    InfoLabel = new QLabel(TranslateText(QStringLiteral("Processing ...")));
    InfoLabel->hide();
    Layout->addWidget(InfoLabel);
    ProgressBar = new QProgressBar;
    ProgressBar->hide();
    Layout->addWidget(ProgressBar);
    auto* Bottom = new QHBoxLayout;
    CloseCheck = new QCheckBox(TranslateText(QStringLiteral("Close on done")));
    CloseCheck->setChecked(true);
    OkButton = new QPushButton(TranslateText(QStringLiteral("Start")));
    OkButton->setDefault(true);
    Bottom->addWidget(CloseCheck);
    Bottom->addStretch();
    Bottom->addWidget(OkButton);
    Layout->addLayout(Bottom);
    CloseTimer = new QTimer(this);
    CloseTimer->setInterval(1000);
    connect(CloseTimer, &QTimer::timeout, this, [this] {
        if (FDone && CloseCheck->isChecked() && FFailed == 0)
            close();
    });
    connect(OkButton, &QPushButton::clicked, this, &TDialogUploadPicture::OkButtonClick);
    FRequests = new TRequestRunner(this);
    // Quitting stops the upload in flight at once; the window itself may
    // outlive the application object.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TDialogUploadPicture::StopWorker);
}

TDialogUploadPicture::~TDialogUploadPicture()
{
    StopWorker();
}

void TDialogUploadPicture::StopWorker()
{
    FStop = true;
    FRequests->Interrupt();
}

bool TDialogUploadPicture::WorkerRunning() const
{
    return FRequests->Busy();
}

void TDialogUploadPicture::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (FUploading)
        return;
    ListBox1->clear();
    ListBox1->addItems(FileList);
    CategoryComboBox->setVisible(!IsDocument);
    CategoryLabel->setVisible(!IsDocument);
    setWindowTitle(IsDocument ? TranslateText(QStringLiteral("Document upload")) : TranslateText(QStringLiteral("Image upload")));
}

void TDialogUploadPicture::OkButtonClick()
{
    if (FUploading) {
        close();
        return;
    }
    if (!RequireRecordRight(kUploadRecordType, kRightEdit))
        return;
    if (ListBox1->count() != FileList.size()) {
        ListBox1->clear();
        ListBox1->addItems(FileList);
    }
    FUploading = true;
    InfoLabel->show();
    ProgressBar->show();
    ListBox1->setEnabled(false);
    CategoryComboBox->setEnabled(false);
    OkButton->setText(TranslateText(QStringLiteral("Close")));
    ProgressBar->setRange(0, int(FileList.size()));
    ProgressBar->setValue(0);

    CloseTimer->start();
    UploadFile(0);
}

void TDialogUploadPicture::UploadFile(int Index)
{
    if (Index >= FileList.size() || FStop) {
        ThreadDone(Index < FileList.size());
        return;
    }
    FileStarted(Index);
    // One write per file; a stop cancels it and starts no further one.
    struct TSent {
        bool Ok = false;
        bool TooLarge = false;
    };
    FRequests->Write(
        [Type = IsDocument ? TUploadType::utDocuments : TUploadType::utImages,
         ServerPath = CategoryComboBox->currentData().toString(), File = FileList[Index], Send = Upload] {
            const QFileInfo Info(File);
            TSent Sent;
            // The file goes into the request whole: its size is known first.
            Sent.TooLarge = Info.size() > borvik::limits::UploadFileBytes;
            Sent.Ok = Info.isFile() && !Sent.TooLarge && Send && Send(Type, ServerPath, File);
            return Sent;
        },
        [this, Index](TSent& Sent) {
            const QString Why = Sent.TooLarge ? TranslateText(QStringLiteral("súbor je väčší ako %1 MB"))
                                                    .arg(borvik::limits::InMiB(borvik::limits::UploadFileBytes))
                                : FStop ? TranslateText(QStringLiteral("zrušené"))
                                        : QStringLiteral("failed");
            FileDone(Index, Sent.Ok, Why);
            // While "Terminate uploading?" is open the upload pauses: the
            // next file waits for the answer.
            if (FPaused) {
                FPendingFile = Index + 1;
                return;
            }
            UploadFile(Index + 1);
        });
}

void TDialogUploadPicture::FileStarted(int Index)
{
    InfoLabel->setText(FileList.value(Index));
}

void TDialogUploadPicture::FileDone(int Index, bool Ok, const QString& Why)
{
    if (!Ok) {
        ++FFailed;
        if (QListWidgetItem* Item = ListBox1->item(Index)) {
            Item->setText(Item->text() + QStringLiteral("  (") + Why + u')');
            Item->setForeground(Qt::red);
            Item->setData(Qt::UserRole, true);
        }
    }
    ProgressBar->setValue(ProgressBar->value() + 1);
}

void TDialogUploadPicture::ThreadDone(bool Stopped)
{
    FDone = true;
    if (!Stopped)
        setWindowTitle(FFailed ? TranslateText(QStringLiteral("Upload done, %1 of %2 files failed.")).arg(FFailed).arg(FileList.size())
                               : TranslateText(QStringLiteral("Upload done.")));
    else if (FFailed)
        setWindowTitle(TranslateText(QStringLiteral("Upload stopped, %1 files failed.")).arg(FFailed));
    InfoLabel->setText(FFailed ? TranslateText(QStringLiteral("Failed: %1")).arg(SyncNameList(FailedFiles()))
                               : QString());
    if (FCloseWhenDone)
        close();
}

QStringList TDialogUploadPicture::FailedFiles() const
{
    QStringList Result;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->data(Qt::UserRole).toBool())
            Result << QFileInfo(FileList.value(i)).fileName();
    return Result;
}

void TDialogUploadPicture::reject()
{
    if (FUploading && !FDone)
        close();
    else
        QDialog::reject();
}

void TDialogUploadPicture::closeEvent(QCloseEvent* Event)
{
    if (FUploading && !FDone) {
        Event->ignore();
        if (FCloseWhenDone)
            return;
        FPaused = true;
        const bool Terminate =
            ScriptMessage(TScriptMessageKind::Question, TranslateText(QStringLiteral("Terminate uploading?"))) == TScriptAnswer::Yes;
        FPaused = false;
        if (Terminate) {
            // No further file starts and the request in flight is cancelled;
            // the window closes once it has ended (painting meanwhile).
            FCloseWhenDone = true;
            OkButton->setEnabled(false);
            StopWorker();
        }
        // A file that ended during the question: the next one starts now
        // (or, after a stop, the run ends and the window closes).
        if (FPendingFile >= 0) {
            const int Next = FPendingFile;
            FPendingFile = -1;
            UploadFile(Next);
        }
        return;
    }
    CloseTimer->stop();
    QDialog::closeEvent(Event);
}

void ShowUploadFiles(bool Documents)
{
    // Told before any file is picked: the window would refuse to send them.
    if (!RequireRecordRight(kUploadRecordType, kRightEdit))
        return;
    const QStringList Files = Documents
                                  ? QFileDialog::getOpenFileNames(nullptr, QString(), QString())
                                  : QFileDialog::getOpenFileNames(nullptr, QString(), QString(),
                                                                  TranslateText(QStringLiteral("Obrázky"))
                                                                      + QStringLiteral(" (*.png *.jpg *.jpeg *.gif *.bmp)"));
    if (Files.isEmpty())
        return;
    auto* Window = new TDialogUploadPicture;
    Window->setAttribute(Qt::WA_DeleteOnClose);
    Window->FileList = Files;
    Window->IsDocument = Documents;
    Window->show();
}
