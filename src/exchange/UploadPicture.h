#pragma once
// The upload window: a list of local files sent to the server one request
// per file on a worker thread (images into the chosen server folder, or
// documents), with the current file and a progress bar.
//
// Every reply is checked: a file whose upload failed (missing file, no
// answer, an error status) is marked in the list, the caption ends with the
// number of failures, and the window then stays open even with "Close on
// done". Stopping sets a flag the worker reads between files: the request
// in progress is never cut off.

#include <QDialog>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;

enum class TUploadType { utImages, utDocuments };

// Sends one file; true when the server took it.
using TUploadFunction = std::function<bool(TUploadType Type, const QString& ServerPath, const QString& FileName)>;

class TDialogUploadPicture : public QDialog {
    Q_OBJECT
public:
    explicit TDialogUploadPicture(QWidget* Parent = nullptr);
    ~TDialogUploadPicture() override;  // stops and joins the worker

    bool IsDocument = false;
    QStringList FileList;
    // The request of one file; by default the server object's uploads.
    TUploadFunction Upload;

    QListWidget* ListBox1;
    QComboBox* CategoryComboBox;
    QCheckBox* CloseCheck;
    QLabel* InfoLabel;
    QProgressBar* ProgressBar;
    QPushButton* OkButton;

    void OkButtonClick();
    bool Uploading() const { return FUploading; }
    bool WorkerRunning() const { return FRunning.load(); }
    int FailedCount() const { return FFailed; }
    // The files whose upload failed (marked in the list).
    QStringList FailedFiles() const;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void FileStarted(int Index);
    void FileDone(int Index, bool Ok, const QString& Why);
    void ThreadDone(bool Stopped);
public:
    // Cancels the upload in flight and waits for the worker (quitting,
    // destruction).
    void StopWorker();

private:
    bool FUploading = false;
    bool FCloseWhenDone = false;
    int FFailed = 0;
    std::atomic<bool> FStop{false};
    std::atomic<bool> FRunning{false};
    std::thread FThread;
    QTimer* CloseTimer;
};

// Lets the user pick images (or documents) and opens the upload window
// for them, not modally; nothing when the user cancels.
void ShowUploadFiles(bool Documents);
