#pragma once

#include "report/PreparedPage.h"
#include "report/Status.h"

#include <QString>

#include <functional>

namespace borvik::report {

// Called after each page is written (pages done, pages in all); returning
// false stops the export, which then fails with "Export bol zrušený".
using ExportProgress = std::function<bool(int done, int total)>;

struct PdfOptions {
    ExportProgress progress;
    QString title;
    QString author;
    QString subject;
    QString keywords;
    QString creator;
    // PDF/A-1b: fonts embedded, the metadata also written as XMP. An
    // encrypted file cannot be PDF/A: with protection it is not claimed.
    bool pdfA = false;
    // Viewer preferences: the viewer's window fits the first page, and is
    // centred on the screen.
    bool fitWindow = false;
    bool centerWindow = false;
    // For printing: pictures go in as they are (lossless), not as JPEG.
    bool printOptimized = false;
    // Permissions: when protect is set, the file is encrypted (AES-256)
    // with an empty user password, so it opens without one, and a reader
    // allows only what is set here.
    bool protect = false;
    bool allowPrint = true;
    bool allowCopy = true;
    bool allowAnnotate = true;
    bool allowModify = false;
};
// The pages' outline entries become the file's bookmarks (shown when it
// opens), nested by their levels.
Status exportPdf(const PreparedReport& report, const QString& fileName, const PdfOptions& options = {});

struct SheetOptions {
    ExportProgress progress;
    // One worksheet per page (printed on one page), or all pages one below
    // the other on one sheet that keeps their page breaks.
    bool sheetPerPage = false;
    // Texts whose left (top) edges lie within this many millimetres share a
    // column (row).
    double inaccuracyMm = 0.1;
    QString title;
    QString author;
    QString company;
    QString comment;
    // Sheet names: of each page's sheet ("%1" the page number), and of the
    // one sheet of all pages (XLS: when the title is empty). The program
    // gives them in the user's language.
    QString pageSheetName = QStringLiteral("Page %1");
    QString sheetName = QStringLiteral("Sheet1");
};
Status exportXlsx(const PreparedReport& report, const QString& fileName, const SheetOptions& options = {});
// A BIFF8 workbook (Excel 97-2003).
Status exportXls(const PreparedReport& report, const QString& fileName, const SheetOptions& options = {});

struct RtfOptions {
    ExportProgress progress;
    QString title;
    QString author;
};
Status exportRtf(const PreparedReport& report, const QString& fileName, const RtfOptions& options = {});

// A stopped or failed export leaves the file it would replace as it was:
// the writers fill a part file beside it (ExportPartName) and
// FinishExportPart renames that over the target only when it is whole, or
// removes it.
QString ExportPartName(const QString& fileName);
Status FinishExportPart(const Status& written, const QString& part, const QString& fileName);

} // namespace borvik::report
