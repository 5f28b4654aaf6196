#pragma once
// The few places where the report windows meet the person: the save
// dialog, messages, opening an exported file and running a modal window.
// The defaults are Qt's dialogs and the desktop's handler; tests install
// their own for a scope.

#include "report/Export.h"
#include "report/view/PreparationProgress.h"
#include "platform/ScopedHooks.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class QDialog;
class QProgressDialog;

struct TReportUi {
    // The chosen file, or empty when cancelled. Filter as in QFileDialog.
    std::function<QString(QWidget* Parent, const QString& Title, const QString& Filter, const QString& Suffix,
                          const QString& InitialName)>
        AskSaveFileName;
    std::function<void(QWidget* Parent, const QString& Text)> ShowMessage;
    std::function<void(const QString& FileName)> OpenFile;
    // Runs a modal window (default: exec()).
    std::function<void(QDialog* Dialog)> RunModal;
    // Shows a window of its own, or brings it to the front (default:
    // shown, raised and activated); returns at once.
    std::function<void(QWidget* Window)> ShowWindow;
};

// The installed hooks (the defaults until a scope replaces them).
TReportUi& ReportUi();

using TScopedReportUi = TScopedHooks<TReportUi, ReportUi>;

// "Created with BORVIK CRM. " and the product's web host.
QString ReportCreatorText();
// A save-dialog filter of the stored "Label|*.ext" form in Qt's form.
QString QtFilter(const QString& StoredFilter);

// The progress of one preparation of the report (see PreparationProgress),
// in the person's language.
class TPrepareProgressWindow : public borvik::report::PreparationProgress {
public:
    TPrepareProgressWindow(QWidget* Window, borvik::report::Report& Report);
};

// The progress of one export: a window that appears when the export takes
// a while, with a Cancel button that stops it. Cancelled() tells a stop by
// the person apart from a failure (which is shown; a cancel is not).
class TExportProgressWindow {
public:
    TExportProgressWindow(QWidget* Parent, const QString& Label);
    ~TExportProgressWindow();
    TExportProgressWindow(const TExportProgressWindow&) = delete;
    TExportProgressWindow& operator=(const TExportProgressWindow&) = delete;

    borvik::report::ExportProgress Callback();
    bool Cancelled() const { return FCancelled; }

private:
    std::unique_ptr<QProgressDialog> FDialog;
    bool FCancelled = false;
};
