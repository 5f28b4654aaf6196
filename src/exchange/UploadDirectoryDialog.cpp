#include "exchange/UploadDirectoryDialog.h"

#include "api/CrmApi.h"
#include "api/CrmSession.h"
#include "exchange/FtpClient.h"
#include "platform/HandOver.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

TUploadDirectoryDialog::TUploadDirectoryDialog(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(TranslateText(QStringLiteral("Sync...")));
    resize(536, 91);
    auto* Layout = new QVBoxLayout(this);
    InfoLabel = new QLabel(TranslateText(QStringLiteral("Processing ...")));
    InfoLabel->setWordWrap(true);
    ProgressBar = new QProgressBar;
    OkButton = new QPushButton(TranslateText(QStringLiteral("OK")));
    OkButton->setDefault(true);
    Layout->addWidget(InfoLabel);
    Layout->addWidget(ProgressBar);
    Layout->addWidget(OkButton, 0, Qt::AlignRight);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::close);
    // Quitting ends the run at once; the window itself may outlive the
    // application object.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &TUploadDirectoryDialog::Stop);
}

TUploadDirectoryDialog::~TUploadDirectoryDialog()
{
    Stop();
}

void TUploadDirectoryDialog::Stop()
{
    // The transfer in flight ends within a fraction of a second; a download
    // leaves no partial file (it is written beside the target and renamed).
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
}

void TUploadDirectoryDialog::SyncToWeb()
{
    Start(true);
}

void TUploadDirectoryDialog::SyncFromWeb()
{
    Start(false);
}

void TUploadDirectoryDialog::Start(bool Upload)
{
    if (FRunning || FThread.joinable())
        return; // one run per window
    setWindowTitle(Upload ? TranslateText(QStringLiteral("Sync to web")) : TranslateText(QStringLiteral("Sync from web")));
    OkButton->setEnabled(false);
    QString Folder = LocalFolder;
    if (Folder.isEmpty()) {
        QString Sub = LocalPath;
        Sub.replace(u'\\', u'/');
        // The path comes from a script: it stays below the cache folder.
        const QStringList Parts = Sub.split(u'/', Qt::SkipEmptyParts);
        if (Parts.contains(QLatin1String("..")) || Parts.isEmpty()) {
            SetStatus(TranslateText(QStringLiteral("Failed: invalid folder %1")).arg(LocalPath));
            OkButton->setEnabled(true);
            return;
        }
        Folder = (CrmApi ? CrmApi->AppPath() : QDir::tempPath() + u'/') + QStringLiteral("Cache/") + Parts.join(u'/');
    }
    const int Port = FTPPort > 0 ? FTPPort : TFtpClient::DefaultPort();
    FRunning = true;
    QPointer<TUploadDirectoryDialog> Self(this);
    // The run's lines are translated on the worker, with a copy of the
    // session taken now.
    FThread = std::thread([this, Upload, Folder, Port, Server = FTPServer, User = FTPUser, Password = FTPPassword,
                           Session = JobSession()] {
        const TWorkerScope Scope(Session);
        TFtpClient Ftp(Server, User, Password, Port);
        Ftp.Cancel = &FCancel;
        TFolderSync Sync(Ftp, Folder);
        Sync.Cancel = &FCancel;
        Sync.OnStatus = [this](const QString& Text) {
            PostToGuiThread(this, [this, Text] { SetStatus(Text); });
        };
        Sync.OnProgress = [this](int Done, int Total) {
            PostToGuiThread(
                this,
                [this, Done, Total] {
                    ProgressBar->setRange(0, Total);
                    ProgressBar->setValue(Done);
                });
        };
        TSyncReport Report = Upload ? Sync.SyncToWeb() : Sync.SyncFromWeb();
        PostToGuiThread(
            this,
            [this, Report] {
                if (FThread.joinable())
                    FThread.join();
                FReport = Report;
                // A run that got through is shown whole, also when it had
                // nothing to transfer (no progress was reported then).
                if (!Report.Aborted) {
                    ProgressBar->setRange(0, std::max(1, ProgressBar->maximum()));
                    ProgressBar->setValue(ProgressBar->maximum());
                }
                SetStatus(Report.Summary());
                OkButton->setEnabled(true);
                FRunning = false;
            });
    });
}

void TUploadDirectoryDialog::SetStatus(const QString& Text)
{
    InfoLabel->setText(Text);
    emit StatusChanged(Text);
}

void TUploadDirectoryDialog::closeEvent(QCloseEvent* Event)
{
    if (FRunning) {
        // Stops after the transfer in progress; the window closes then.
        FCancel = true;
        Event->ignore();
        connect(OkButton, &QPushButton::clicked, this, &QDialog::close, Qt::UniqueConnection);
        return;
    }
    QDialog::closeEvent(Event);
}

void ShowFolderSync(const QString& LocalPath, bool Upload)
{
    auto* Window = new TUploadDirectoryDialog;
    Window->setAttribute(Qt::WA_DeleteOnClose);
    if (CrmApi) {
        Window->FTPServer = CrmApi->FTPServer;
        Window->FTPUser = CrmApi->FTPUserName;
        Window->FTPPassword = CrmApi->FTPPassword;
    }
    Window->show();
    Window->LocalPath = LocalPath;
    if (Upload)
        Window->SyncToWeb();
    else
        Window->SyncFromWeb();
}
