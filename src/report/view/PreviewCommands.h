#pragma once
// What a report's preview offers beside its pages: printing and the
// exports of the "Export" menu, the same in the report window and in the
// designer's preview. The exports are written by the report runner (its
// save dialog, progress window and filters), which the designer does not
// link: the program's start-up installs the runner's command here
// (InstallReportActions), and a preview without it offers no menu.

#include <QString>

#include <functional>
#include <span>

class QMenu;
class QWidget;

namespace borvik::report {

class Report;
class ReportPreview;

enum class PreviewCommand { Print, Pdf, PdfArchive, Xls, Xlsx, Word };

struct PreviewCommandItem {
    PreviewCommand command;
    // The Slovak source text of the menu's caption.
    const char* caption;
    // The Word export is kept out of sight, as the report window has it.
    bool visible;
};

// The menu's commands in the menu's order.
std::span<const PreviewCommandItem> previewCommands();

// What a command works on.
struct PreviewCommandTarget {
    // The save dialog's and the messages' window.
    QWidget* parent = nullptr;
    // The report's name: the files' title and the name suggested.
    QString title;
    // Its prepared pages are those printed and exported.
    Report* report = nullptr;
    ReportPreview* preview = nullptr;
    // Prepares the report again for the spreadsheet's own layout (its
    // "ExportType" is 'XLS' meanwhile): false when nothing is to be
    // exported (cancelled, or a failure the caller has said).
    std::function<bool()> prepareAgain;
};

using PreviewCommandRunner = std::function<void(PreviewCommand, const PreviewCommandTarget&)>;

// Set once by the program's start-up on the GUI thread; read there.
void setPreviewCommandRunner(PreviewCommandRunner runner);
const PreviewCommandRunner& previewCommandRunner();

// Fills Menu with the commands, their captions through the engine's
// lookup; choosing one calls Run with it.
void addPreviewCommands(QMenu* menu, const std::function<void(PreviewCommand)>& run);

} // namespace borvik::report
