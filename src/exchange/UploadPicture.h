#pragma once
// The upload window: a list of local files sent to the server one request
// per file, each a write job off the GUI thread (images into the chosen
// server folder, or documents), with the current file and a progress bar.
//
// Every reply is checked: a file whose upload failed (missing file, no
// answer, an error status) is marked in the list, the caption ends with the
// number of failures, and the window then stays open even with "Close on
// done". Stopping (closing or Esc, and the question after it) cancels the
// request in progress and starts no other file; the window closes once the
// cancelled request has ended.
//
// The files are the products' pictures and documents: the upload starts
// only with the ".edit" right of the record type "product"
// (kUploadRecordType), tested before the files are picked and again when
// "Start" is pressed.

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTimer;
class TRequestRunner;

enum class TUploadType { utImages, utDocuments };

inline const QString kUploadRecordType = QStringLiteral("product");

// Sends one file; true when the server took it. Runs in the file's job, off
// the GUI thread: it may hold copies only.
using TUploadFunction = std::function<bool(TUploadType Type, const QString& ServerPath, const QString& FileName)>;

class TDialogUploadPicture : public QDialog {
    Q_OBJECT
public:
    explicit TDialogUploadPicture(QWidget* Parent = nullptr);
    ~TDialogUploadPicture() override;

    bool IsDocument = false;
    QStringList FileList;
    // The request of one file; by default the server object's uploads.
    TUploadFunction Upload;

    QListWidget* ListBox1;
    QComboBox* CategoryComboBox; // item data: the server folder sent
    QLabel* CategoryLabel;
    QCheckBox* CloseCheck;
    QLabel* InfoLabel;
    QProgressBar* ProgressBar;
    QPushButton* OkButton;

    void OkButtonClick();
    bool Uploading() const { return FUploading; }
    // A file's request is under way.
    bool WorkerRunning() const;
    int FailedCount() const { return FFailed; }
    // The files whose upload failed (marked in the list).
    QStringList FailedFiles() const;

    // Esc while files are sent is a close (which asks whether to stop),
    // not a silent hide.
    void reject() override;

protected:
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    void UploadFile(int Index);
    void FileStarted(int Index);
    void FileDone(int Index, bool Ok, const QString& Why);
    void ThreadDone(bool Stopped);
public:
    // Cancels the upload in flight and starts no further file (quitting,
    // destruction); the cancelled request ends on its worker.
    void StopWorker();

private:

    bool FUploading = false;
    bool FDone = false;
    bool FCloseWhenDone = false;
    int FFailed = 0;
    bool FStop = false;
    bool FPaused = false;  // "Terminate uploading?" is open
    int FPendingFile = -1; // the file that waits for the answer
    TRequestRunner* FRequests;
    QTimer* CloseTimer;
};

// Lets the user pick images (or documents) and opens the upload window
// for them, not modally; nothing when the user cancels.
void ShowUploadFiles(bool Documents);
