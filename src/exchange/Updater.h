#pragma once
// The update check of the main window: when the server announces a newer
// build, the status line says so and, 30 seconds later, a worker downloads
// the archive and installs it over the program (UpdateInstaller.h). The
// outcome is shown in the update panel of the status bar ("Aktualizácia
// nainštalovaná." with the word that the program must be restarted, or why
// it failed), and the announcement goes; the new program runs from the next
// start. A program the user cannot replace only announces the update.

#include "exchange/UpdateInstaller.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QMainWindow;
class QTimer;
class QWidget;

class TUpdater : public QObject {
    Q_OBJECT
public:
    explicit TUpdater(QMainWindow* Main, QObject* Parent = nullptr);
    // Cancels a running download or install and joins its worker, which
    // ends within a fraction of a second and leaves no file behind.
    ~TUpdater() override;

    // Decides from the server's announcement (CrmApi) and arms the timer.
    void Check();
    // As Check, with the facts given (tests).
    void Check(int LatestVersionBuild, int ClientBuild, const QString& LatestGUID);

    QString ProgramPath; // default: the running program
    QString ArchiveUrl;  // default: UpdateArchiveUrl()

    QTimer* UpdateTimer;
    QLabel* StatusLabel;
    QWidget* UpdatePanel;
    QLabel* UpdatePanelLabel;

    // A click on the update panel: the main window's reload (the gear
    // button's), so lists changed with the update are read again.
    std::function<void()> OnPanelClick;

    void UpdateButtonClick();
    bool Running() const { return FRunning.load(); }
    const TUpdateResult& Result() const { return FResult; }

signals:
    void Finished(bool Ok);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowUpdateResult(const TUpdateResult& Result);

    QPointer<QMainWindow> FMain;
    QPointer<QWidget> FStatusGuard, FPanelGuard;
    std::thread FThread;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FCancel{false};
    TUpdateResult FResult;
};

// The main window's update check (last step of its first show); also
// removes what an earlier update left beside the program. Reload is what a
// click on the update panel runs.
void StartUpdateCheck(QMainWindow* Main, std::function<void()> Reload = {});
