#pragma once
// The folder-synchronisation window: runs one synchronisation (to or from
// the web) of a folder under the cache folder on a worker thread, showing
// the step and the progress, and the outcome at the end ("Finished" or what
// failed). The window frees itself when closed; closing during a run stops
// it after the transfer in progress.

#include "exchange/FolderSync.h"

#include <QDialog>

#include <atomic>
#include <thread>

class QLabel;
class QProgressBar;
class QPushButton;

class TUploadDirectoryDialog : public QDialog {
    Q_OBJECT
public:
    explicit TUploadDirectoryDialog(QWidget* Parent = nullptr);
    ~TUploadDirectoryDialog() override;

    QString LocalPath; // below the cache folder
    QString FTPServer, FTPUser, FTPPassword;
    int FTPPort = 0; // 0: the configured port
    // The folder the run works on (the cache folder + "Cache/" + LocalPath
    // unless set).
    QString LocalFolder;

    void SyncToWeb();
    void SyncFromWeb();
    bool Running() const { return FRunning.load(); }
    // Cancels a run and waits for its worker (quitting, destruction).
    void Stop();
    const TSyncReport& Report() const { return FReport; }

    QLabel* InfoLabel;
    QProgressBar* ProgressBar;
    QPushButton* OkButton;

signals:
    // Each line the run shows in InfoLabel, as it shows it.
    void StatusChanged(const QString& Text);

protected:
    void closeEvent(QCloseEvent* Event) override;

private:
    void Start(bool Upload);
    void SetStatus(const QString& Text);

    std::thread FThread;
    std::atomic<bool> FRunning{false};
    std::atomic<bool> FCancel{false};
    TSyncReport FReport;
};

// What the script functions call: "Server not set!" is handled by them.
void ShowFolderSync(const QString& LocalPath, bool Upload);
