#pragma once
// Starting an export of a report's pages, one way for the report window,
// the preview window and the scripts: each format's save-dialog filter and
// the options the program gives its filter, the question for the file (not
// asked when there is nothing to export; in the folder of the last export,
// else the person's documents, with the report's name suggested), the
// progress while it writes, what went wrong, and opening the file.

#include "report/Export.h"
#include "report/view/PreviewCommands.h"

#include <QString>

#include <optional>

class QWidget;

namespace borvik::report {
class Report;
class ReportPreview;
} // namespace borvik::report

class TReportExport {
public:
    enum TFormat { Pdf, Xls, Xlsx, Rtf };

    // Title: the report's name, the files' title and the name suggested.
    TReportExport(QWidget* Parent, TFormat Format, const QString& Title);

    // The save dialog: its filter as stored ("Label|*.ext"; translated when
    // preset), suffix and caption (empty: the dialog's own).
    QString Filter;
    QString Suffix;
    QString DialogTitle;
    // The file opens once it is written.
    bool Open = false;
    // Preset with what every export of the format gets: the title, the
    // user as author; spreadsheets also the company, the program's comment,
    // sheet names in the user's language, all pages on one sheet,
    // inaccuracy 0.1 mm.
    borvik::report::PdfOptions PdfOptions;
    borvik::report::SheetOptions SheetOptions;
    borvik::report::RtfOptions RtfOptions;
    // Kept locked while the pages are written.
    borvik::report::ReportPreview* LockedPreview = nullptr;

    // Asks for the file, InitialName suggested (default: the title; a name
    // without folder goes into the folder the dialog opens in). Empty when
    // cancelled.
    QString AskFile(const QString& InitialName = QString());
    // Writes the pages into the file with a progress window; a failure is
    // said, a stop by the person (or by quitting) is not. True when written.
    bool Write(const borvik::report::PreparedReport& Pages, const QString& File);
    // Says there is nothing to export when there are no pages (before a file
    // name is asked for in vain); else AskFile, then Write.
    bool Run(const borvik::report::PreparedReport& Pages);

private:
    QWidget* FParent;
    TFormat FFormat;
    QString FTitle;
};

// The report prepared for one export with "ExportType" set (a template may
// change its layout for it, e.g. leave its letterhead out of spreadsheets).
// When it goes, the variable and the pages prepared before are put back, so
// the window goes on showing and printing the report as it was.
class TExportPreparation {
public:
    TExportPreparation(borvik::report::Report& Report, const QString& ExportType);
    ~TExportPreparation();
    TExportPreparation(const TExportPreparation&) = delete;
    TExportPreparation& operator=(const TExportPreparation&) = delete;

private:
    borvik::report::Report& FReport;
    std::optional<QString> FBefore;
    borvik::report::PreparedReport FShown;
};

// The report window's print and export commands on a report's pages, as its
// "Export" menu runs them: printing says when there is nothing to print,
// each export asks for the file and writes it with the report window's
// settings, the spreadsheet after Target's prepareAgain. The start-up
// installs it as every preview's command, the designer's too.
void RunPreviewCommand(borvik::report::PreviewCommand Command, const borvik::report::PreviewCommandTarget& Target);
