#pragma once

// TGridExportForm ("Export pohľadu"): the grid's columns to tick, then the
// grid's statement run again for the whole result and written to an .xlsx
// file on a worker thread while a progress bar moves. Success closes the
// window; a failure is reported and the window stays open for another try.

#include "dashboard/GridExport.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <functional>
#include <thread>

class QCheckBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class TCrmDataSet;
class TCrmGrid;

class TGridExportForm : public QDialog {
    Q_OBJECT
public:
    explicit TGridExportForm(QWidget* parent = nullptr);
    ~TGridExportForm() override;

    QPointer<TCrmGrid> Grid;

    void FormShow();
    void AllCheckboxClick();
    void SaveButtonClick();
    void CloseButtonClick();
    bool Busy() const { return FWorker.joinable(); }

    // The target file; empty when cancelled. Default: a save dialog.
    std::function<QString()> AskFileName;
    // How messages are shown; a message box when not set.
    std::function<void(const QString&)> OnMessage;
    // Replaces the server request (tests); runs on the worker thread.
    std::function<void(TCrmDataSet&, const QString&)> QueryRunner;
    // Raised on the GUI thread when an export has ended (error empty on success).
    std::function<void(const QString& error)> OnFinished;

    // The export's settings from the ticked entries.
    TGridExportSpec Spec() const;

    QLabel* TitleLabel = nullptr;
    QListWidget* ListBox = nullptr;
    QCheckBox* AllCheckbox = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QProgressBar* Progress = nullptr;

    // Opens the window modally for the grid, frees it afterwards.
    static void Execute(TCrmGrid* Grid, QWidget* Parent);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void message(const QString& text);
    void finished(const QString& error);
    void setBusy(bool on);

    std::thread FWorker;
    std::atomic<bool> FCancel{false};
    QString FFileName;
};
