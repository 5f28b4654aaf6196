/*
 * Ties the update decision to the main window's status bar. Check docks a status label and a
 * result panel into the status bar the first time an update is due, and arms a single-shot
 * 30-second timer when the program's file may be replaced. The timer then starts one worker
 * thread. That worker downloads the archive beside the program, installs it, deletes the archive
 * and posts the result back to the GUI thread. There ShowUpdateResult joins the worker and fills
 * the panel. FCancel is shared with the worker; the destructor sets it and joins before freeing
 * widgets that never got a parent.
 */
#include "exchange/Updater.h"

#include "api/CrmApi.h"
#include "api/CrmSession.h"
#include "platform/HandOver.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

TUpdater::TUpdater(QMainWindow* Main, QObject* Parent) : QObject(Parent)
{
    ProgramPath = QCoreApplication::applicationFilePath();
    UpdateTimer = new QTimer(this);
    UpdateTimer->setSingleShot(true);
    UpdateTimer->setInterval(30000);
    connect(UpdateTimer, &QTimer::timeout, this, [this] {
        UpdateTimer->stop();
        UpdateButtonClick();
    });
    StatusLabel = new QLabel;
    StatusLabel->hide();
    UpdatePanel = new QWidget;
    auto* Layout = new QHBoxLayout(UpdatePanel);
    Layout->setContentsMargins(4, 0, 4, 0);
    UpdatePanelLabel = new QLabel(TranslateText(QStringLiteral("Aktualizácia nainštalovaná.")));
    auto* CloseButton = new QToolButton;
    CloseButton->setText(QStringLiteral("X"));
    CloseButton->setAutoRaise(true);
    Layout->addWidget(UpdatePanelLabel);
    Layout->addWidget(CloseButton);
    UpdatePanel->hide();
    UpdatePanel->setCursor(Qt::PointingHandCursor);
    // Both are filtered because a click on the label's text reaches the label, not the panel
    // beneath it.
    UpdatePanel->installEventFilter(this);
    UpdatePanelLabel->installEventFilter(this);
    connect(CloseButton, &QToolButton::clicked, UpdatePanel, &QWidget::hide);
    FMain = Main;
    // The guards let the destructor delete only widgets still unparented; QPointer goes null if
    // the status bar already destroyed them.
    FStatusGuard = StatusLabel;
    FPanelGuard = UpdatePanel;
}

TUpdater::~TUpdater()
{
    // Set before joining so the fetch or install stops between chunks instead of running to its
    // end.
    FCancel = true;
    if (FThread.joinable())
        FThread.join();
    // Placed in the status bar, they go with the main window.
    if (FStatusGuard && !FStatusGuard->parent())
        delete FStatusGuard.data();
    if (FPanelGuard && !FPanelGuard->parent())
        delete FPanelGuard.data();
}

void TUpdater::Check()
{
    if (!CrmApi)
        return;
    Check(CrmApi->LatestVersionBuild, CrmApi->ClientBuild(), CrmApi->LatestGUID);
}

void TUpdater::Check(int LatestVersionBuild, int ClientBuild, const QString& LatestGUID)
{
    if (!UpdateDue(LatestVersionBuild, ClientBuild, LatestGUID, BuildGuid()))
        return;
    // The status bar appears only when there is something to say.
    if (FMain && !StatusLabel->parent()) {
        FMain->statusBar()->addPermanentWidget(StatusLabel);
        FMain->statusBar()->addPermanentWidget(UpdatePanel);
    }
    StatusLabel->setText(TranslateText(QStringLiteral("K dispozícii je aktualizácia.")));
    StatusLabel->show();
    if (CanReplaceProgram(ProgramPath))
        UpdateTimer->start();
}

void TUpdater::UpdateButtonClick()
{
    // FRunning covers the span from here to ShowUpdateResult; joinable covers a finished worker
    // not yet joined.
    if (FRunning || FThread.joinable())
        return; // one download per run of the program
    FRunning = true;
    const QString Url = ArchiveUrl.isEmpty() ? UpdateArchiveUrl() : ArchiveUrl;
    const QString Program = ProgramPath;
    // The worker translates its messages with a copy of the session; the
    // update is no job of the session, so a new login does not stop it.
    std::optional<TCrmSession> Session = JobSession();
    if (Session)
        Session->EndFlag.reset();
    // The worker gets its own copies of the URL, path and session, so the GUI thread may change
    // ProgramPath or ArchiveUrl meanwhile.
    FThread = std::thread([this, Url, Program, Session] {
        const TWorkerScope Scope(Session);
        // For a program at /opt/app/borvik, the archive is /opt/app/Update.zip.
        const QString Archive = QFileInfo(Program).absolutePath() + QStringLiteral("/Update.zip");
        TUpdateResult Result = FetchUpdateArchive(Url, Archive, &FCancel);
        if (Result.Ok)
            Result = InstallUpdate(Archive, Program, &FCancel);
        // Removed after success and failure alike.
        QFile::remove(Archive);
        PostToGuiThread(this, [this, Result] { ShowUpdateResult(Result); });
    });
}

void TUpdater::ShowUpdateResult(const TUpdateResult& Result)
{
    // The worker has already posted its last step, so this join returns promptly and frees FThread
    // for a later run.
    if (FThread.joinable())
        FThread.join();
    FResult = Result;
    FRunning = false;
    if (Result.Ok) {
        // Installed: nothing is "available" any more, and the new program
        // runs only from the next start.
        UpdatePanelLabel->setText(
            TranslateText(QStringLiteral("Aktualizácia nainštalovaná. Na jej použitie reštartujte program.")));
        StatusLabel->hide();
    } else {
        UpdatePanelLabel->setText(TranslateText(QStringLiteral("Update failed: %1")).arg(Result.Error));
    }
    UpdatePanel->show();
    emit Finished(Result.Ok);
}

bool TUpdater::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton &&
        (Watched == UpdatePanel || Watched == UpdatePanelLabel)) {
        if (OnPanelClick)
            OnPanelClick();
        // Consuming the release keeps the label from also handling it.
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

void StartUpdateCheck(QMainWindow* Main, std::function<void()> Reload)
{
    // Parented to the main window, the updater lives and dies with it; nothing else keeps the
    // pointer.
    auto* Updater = new TUpdater(Main, Main);
    Updater->OnPanelClick = std::move(Reload);
    Updater->Check();
}
