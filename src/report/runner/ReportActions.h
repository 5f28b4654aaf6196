#pragma once
// What grids and scripts do with reports: run one from a grid row of
// "sys_print", open its designer, preview several records into one
// preview, export to a file, and edit a report by name. The shell installs
// them into the data module's hooks and the script services.

#include <QString>

class TDataForm;
class TPrintForm;

// The report of the "sys_print" row with that ID in a shown report window
// (deletes itself when closed), which reads the row off the GUI thread and
// closes again when there is none. Null for an empty ID.
TPrintForm* RunReportById(const QString& ReportID);
// The designer of the report with that ID, in a window of its own.
void DesignReportById(const QString& ReportID);
// The script functions. PreviewReport prepares the report for each ID of
// "id1|id2|..." into one preview, shown modally; a record that cannot be
// prepared shows its error and no preview.
void PreviewReport(const QString& ReportName, const QString& ID);
// Exports the report for one ID as "pdf" or "xls" (any case); another
// format exports nothing. Without the dialog a "CACHE:" name is written into
// the export cache folder; with it the prefix is only removed. Answers the
// file written, or empty when nothing was.
QString ExportReport(const QString& ReportName, const QString& ID, const QString& ExportFormat,
                     const QString& FileName, bool ShowSaveDialog, bool OpenAfterExport);
void EditReport(const QString& ReportName, const QString& ID);

// The save-dialog label of a format as the script passes it (compared
// exactly): "pdf" Adobe PDF, "xls" Microsoft Excel, else Unknown.
QString ExportFilterLabel(const QString& ExportFormat);

// Fills the data module's report hooks and the script services.
void InstallReportActions(TDataForm* Data);
