#pragma once
// The import wizard: file page, column mapping over the first sheet's
// first row, then a progress page while TImportThread runs the script's
// handler, and the result lines at the end.
//
// Closing the wizard while the handler runs asks it to stop after the row
// in progress (TXLSImportDialog::StopRequested), cancelling the request
// that row waits on, and keeps the window's modal loop alive until the
// worker has ended, so the worker's calls onto the GUI thread (message
// boxes and the like) are still served and the dialog outlives the worker.
// Once it has ended the wizard closes and OnFinish runs all the same:
// whenever an import stops, the script learns it with what was imported.
// Closing it while the workbook is read cancels the read.

#include "exchange/XLSImportDialog.h"

#include <QDialog>

#include <atomic>
#include <functional>
#include <thread>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableWidget;

// Runs the script's handler on a worker thread; Finished is called on the
// GUI thread (queued to Receiver) once the handler has returned.
class TImportThread {
public:
    // Stop, when given, cancels the transfers the handler runs once set.
    TImportThread(std::function<void()> OnExecute, QObject* Receiver, std::function<void()> OnFinish,
                  const std::atomic<bool>* Stop = nullptr);
    ~TImportThread(); // joins
    TImportThread(const TImportThread&) = delete;
    TImportThread& operator=(const TImportThread&) = delete;
    void Join();

private:
    std::thread FThread;
};

class TXLSImportForm : public QDialog {
    Q_OBJECT
public:
    // OnAction runs on the worker; OnFinish on the GUI thread after the
    // finish step, or after the wizard closed when the user stopped the
    // import.
    TXLSImportForm(TXLSImportDialog& Dialog, std::function<void()> OnAction, std::function<void()> OnFinish,
                   QWidget* Parent = nullptr);
    ~TXLSImportForm() override;

    // Shows the wizard modally; true exactly when the import ran through
    // every row (a stopped import runs OnFinish but answers false).
    bool Run();

    bool Running() const { return FWorker != nullptr; }
    bool Loading() const { return FLoading; }
    bool Finished() const { return FFinished; }

    QLabel* TitleLabel;
    QStackedWidget* PageControl1;
    QLineEdit* FileNameEdit;
    QPushButton* Button1;
    QTableWidget* ImportGrid;
    QPlainTextEdit* InfoMemo;
    QLabel* ProgressCaption;
    QProgressBar* ProgressBar1;
    QPlainTextEdit* ResultMemo;
    QPushButton* NextButton;
    QPushButton* CancelButton;

    // The first page's "ĎALEJ" and the mapping page's, as the button does.
    void NextButtonClick();
    void CancelButtonClick();
    // The mapping row's target text (column 1).
    QString MappingText(int Row) const;
    void SetMappingText(int Row, const QString& Text);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void reject() override;

private:
    bool LoadWorkbook();
    void StartImport();
    void WorkerDone();

    TXLSImportDialog& FDialog;
    std::function<void()> FOnAction, FOnFinish;
    TSheetData FSheet;
    std::unique_ptr<TImportThread> FWorker;
    bool FFinished = false;
    bool FClosing = false;
    bool FLoading = false; // the workbook is being read on a worker
    std::atomic<bool> FCancelRead{false};
    // Set when a close asked to stop after the current row and the row has
    // not ended in time: ends the handler where it stands.
    std::atomic<bool> FAbortRow{false};
};
