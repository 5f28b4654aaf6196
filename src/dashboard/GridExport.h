#pragma once

// Writing what a data grid shows as one XLSX worksheet (libxlsxwriter):
// a merged title row, a header row, one typed row per result row, and the
// print settings (landscape, header and footer with date and page fields,
// print titles, frozen panes, print range, autofilter).
//
// No widgets; the export window runs RunGridExport on a worker thread.

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class TCrmDataSet;

struct TGridExportColumn {
    QString Caption;
    QString Field;  // the result column shown
    int Width = 75; // pixels in the grid
};

// The page header's and footer's words, translated on the GUI thread
// before the worker starts (the translation table is the GUI thread's).
struct TGridExportTexts {
    QString Date = QStringLiteral("Dátum");
    QString Page = QStringLiteral("Strana");
    QString Of = QStringLiteral("z");
    QString Generated = QStringLiteral("Vygenerované v CRM Borvik");
    // The words through the translation lookup.
    static TGridExportTexts Translated();
};

struct TGridExportSpec {
    QString Caption;                  // the grid's caption
    QList<TGridExportColumn> Columns; // the ticked ones, in order
    QString SQL;                      // the grid's statement, without paging
    TGridExportTexts Texts;
};

// Progress: phase 0 while the rows are fetched, 1 while they are written
// (done of total rows). Called on the thread that runs the export.
using TGridExportProgress = std::function<void(int phase, int done, int total)>;

// Writes rows into fileName: first into a temporary file beside it, renamed
// over fileName only when complete. Answers an error text, empty on success.
// The thread's cancel scope or the program's shutdown (platform/
// Cancellation.h) stop it between rows: ExportCancelledText(), no file.
QString WriteGridExport(const TGridExportSpec& spec, const TCrmDataSet& rows, const QString& fileName,
                        const TGridExportProgress& progress = {});

// Runs spec.SQL for the whole result (a row set of its own) and writes the
// file. A failed query answers its error and writes no file. runQuery
// replaces the server request (tests).
QString RunGridExport(const TGridExportSpec& spec, const QString& fileName, const TGridExportProgress& progress = {},
                      const std::function<void(TCrmDataSet&, const QString&)>& runQuery = {});

QString ExportCancelledText();

// The caption as a sheet name: without []:*?/\ and the apostrophes at either
// end, at most 31 characters; "Sheet1" when nothing is left.
QString ExportSheetName(const QString& caption);
// Text for a page header or footer: every "&" doubled.
QString HeaderFooterText(const QString& text);
