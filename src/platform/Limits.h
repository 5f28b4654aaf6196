#pragma once
// Every size the client reads from a file or a reply it did not write is
// checked against one of these limits before memory is taken for it. They
// lie far above what real data needs and far below what would exhaust the
// machine; a passed limit is a clear error naming the file or request,
// never an abort.

#include <cstdint>

namespace borvik::limits {

inline constexpr std::int64_t MiB = std::int64_t(1) << 20;

// ---- Server replies --------------------------------------------------------
// The body of one reply, by the kind of request. A row set holds a whole
// grid without paging (some 100,000 rows of 20 columns is under 100 MB);
// everything else is small: a write's status, the user information with
// its workplace XML, the lines an upload answers.
inline constexpr std::int64_t RowSetReplyBytes = 256 * MiB;
inline constexpr std::int64_t ReplyBytes = 16 * MiB;
// A string or a nesting depth inside a row set (the parser's own bounds).
inline constexpr std::int64_t RowSetValueChars = (std::int64_t(1) << 27) - 1;
inline constexpr int RowSetDepth = 256;

// ---- Transfers -------------------------------------------------------------
// A transfer that moves fewer than LowSpeedBytes bytes in LowSpeedSeconds
// seconds is stalled and ends, however it trickles.
inline constexpr std::int64_t LowSpeedBytes = 1024;
inline constexpr int LowSpeedSeconds = 90;
// A running transfer looks at its cancel flags at least this often.
inline constexpr int CancelPollMs = 50;
// Closing the import wizard lets the script's handler finish the row it
// works on for this long before ending it where it stands.
inline constexpr int ImportRowGraceMs = 3000;
// A file sent to the server by an upload is read whole into the request.
inline constexpr std::int64_t UploadFileBytes = 256 * MiB;

// ---- Dashboards ------------------------------------------------------------
// Columns, rows and spans of a stored dashboard's table: real dashboards
// have a handful; the bound only keeps a hostile number from making a table
// of millions of cells.
inline constexpr int DashboardCells = 200;

// ---- Self-update -----------------------------------------------------------
// The downloaded archive (streamed to a file on disk, never held in memory)
// and the program unpacked from it.
inline constexpr std::int64_t UpdateArchiveBytes = 512 * MiB;

// ---- Zip archives (.xlsx, the update archive) ------------------------------
// One entry's unpacked size. Entries read whole into memory (a workbook's
// small parts) have a lower limit; sheets are read as a stream.
inline constexpr std::int64_t ZipEntryBytes = 1024 * MiB;
inline constexpr std::int64_t ZipPartBytes = 16 * MiB;
// Unpacked size against packed size: deflate reaches 1032:1 on a run of one
// byte, real sheets and programs stay far below this; small entries (up to
// ZipRatioFloorBytes unpacked) are never refused for their ratio.
inline constexpr std::int64_t ZipEntryRatio = 200;
inline constexpr std::int64_t ZipRatioFloorBytes = 4 * MiB;

// ---- Spreadsheets (import) -------------------------------------------------
// The format's own grid; a cell holds at most 32,767 characters in the
// programs that write the format.
inline constexpr int SheetRows = 1048576;
inline constexpr int SheetColumns = 16384;
inline constexpr int SheetCellChars = 32767;
// What one sheet may keep: its cells (empty gaps included) and their text,
// shared strings counted once.
inline constexpr std::int64_t SheetCells = 10'000'000;
inline constexpr std::int64_t SheetTextBytes = 512 * MiB;
inline constexpr std::int64_t SheetSharedStrings = 4'000'000;
// The sheets and cell formats a workbook may list.
inline constexpr int SheetCount = 4096;
inline constexpr int SheetStyles = 65536;
// One run of text, tag, comment or CDATA in a workbook's XML, and its
// nesting: a cell's text is at most some 320 KB even with every character
// written as a reference.
inline constexpr std::int64_t SheetXmlTokenBytes = MiB;
inline constexpr int SheetXmlDepth = 64;
// A .xls workbook (read by freexl in a child process) and what the child
// reports of it.
inline constexpr std::int64_t XlsFileBytes = 256 * MiB;
inline constexpr std::int64_t XlsReplyBytes = 1024 * MiB;

// ---- FTP folder synchronisation --------------------------------------------
// The server's index ("directory.xml") and the entries it may list; a real
// folder of web pictures lists a few thousand.
inline constexpr std::int64_t FtpIndexBytes = 16 * MiB;
inline constexpr int FtpIndexEntries = 200000;
// A status line names at most this many files; the rest are counted.
inline constexpr int StatusNames = 10;

// ---- Report templates (.fr3) ------------------------------------------------
// The nesting of one [expression] and the text of one barcode.
inline constexpr int ReportExpressionDepth = 200;
inline constexpr int BarcodeDataChars = 4000;
// The width and the precision of one number format ("%12.2f" in a memo's
// text or its DisplayFormat.FormatStr): a number never needs more than a
// few hundred characters, so a larger one is taken as this one.
inline constexpr int NumberFormatChars = 400;
// The nesting of a memo's tags: the format has a handful (b, i, u, s, sub,
// sup, font), so a deeper nesting only repeats a style, while each level
// costs the rich text's reader and layout more than the one before.
inline constexpr int MemoTagDepth = 32;
// A memo's text up to this length is drawn whole; a longer one is drawn
// without what lies far outside its box (a page shows far fewer
// characters).
inline constexpr std::int64_t MemoShownChars = 65536;
// The file, the nesting of its elements, one attribute or text value, the
// [expression] parts of one memo and of the whole template, and the pages
// one run may prepare.
inline constexpr std::int64_t TemplateFileBytes = 64 * MiB;
inline constexpr int TemplateDepth = 64;
inline constexpr std::int64_t TemplateTextChars = std::int64_t(4) << 20;
inline constexpr int MemoExpressionParts = 10000;
inline constexpr int TemplateExpressionParts = 200000;
inline constexpr int ReportPages = 20000;
// The bands one run may print and the data rows it may pass: a band of no
// height fills no page, so the pages alone do not bound it.
inline constexpr std::int64_t ReportBands = 1'000'000;
// What those bands may draw in all (texts, lines, pictures...): some 4 GB at
// most; a 20000-page list of 100 texts a page needs half of it.
inline constexpr std::int64_t ReportItems = 4'000'000;
// A chart's component stream, the points of one chart series and the
// cells of one cross-tab.
inline constexpr std::int64_t ChartStreamBytes = 4 * MiB;
inline constexpr int ChartPoints = 10000;
inline constexpr std::int64_t CrossTabCells = 1000000;

// ---- Icon sheets -------------------------------------------------------------
inline constexpr std::int64_t IconSheetBytes = 64 * MiB;
inline constexpr std::int64_t IconSheetPixels = std::int64_t(1) << 24;

// ---- Scripts ----------------------------------------------------------------
// What one script may hold: a string, a dynamic array, the cells of a
// unit's static arrays and records, and of one routine's locals.
inline constexpr std::int64_t ScriptStringChars = std::int64_t(1) << 26;
inline constexpr std::int64_t ScriptArrayLength = std::int64_t(1) << 22;
inline constexpr std::int64_t ScriptGlobalCells = std::int64_t(1) << 22;
inline constexpr std::int64_t ScriptLocalCells = std::int64_t(1) << 18;
// The bytes of one stream a script keeps in memory (TMemoryStream...).
inline constexpr std::int64_t ScriptStreamBytes = std::int64_t(1) << 30;
// What the process may take on while one script runs (its strings, arrays,
// lists and whatever its natives build), counted from the start of the
// outermost script of its thread.
inline constexpr std::int64_t ScriptMemoryBytes = 2048 * MiB;
// The largest text or array the compiler builds ahead of time from
// constants; larger ones are built when (and if) the code runs.
inline constexpr std::int64_t ScriptFoldChars = 65536;

// ---- Local files the client keeps (settings, login history) and files
// scripts and the template editor read.
inline constexpr std::int64_t LocalFileBytes = 64 * MiB;

// Whole mebibytes of a limit, for messages.
constexpr std::int64_t InMiB(std::int64_t bytes) { return bytes / MiB; }

} // namespace borvik::limits
