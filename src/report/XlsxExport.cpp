/*
 * Writes a prepared report as an .xlsx workbook through the libxlsxwriter calls reached via
 * xlsx(). exportXlsx checks that there are pages and a part path. writeXlsx then creates the
 * workbook, sets its document properties and turns either each page or the whole report into a
 * SheetGrid. writeSheet copies a grid's column widths, row heights, paper, page breaks and cells
 * into one worksheet. One Formats cache lives for the whole workbook, so sheets share one
 * lxw_format for an equal SheetStyle; a failure after the workbook exists frees it unwritten, and
 * only workbook_close writes the file.
 */
#include "report/Export.h"
#include "report/EngineText.h"
#include "report/SheetGrid.h"

#include <QFile>

#include <cmath>
#include <unordered_map>

#include "modules/XlsxModule.h"

using borvik::modules::xlsx;

namespace borvik::report {

namespace {

// Keeps only the red, green and blue bytes and drops alpha: QColor(255, 0, 0, 128) gives 0xFF0000.
lxw_color_t lxwColor(const QColor& c)
{
    // 0 means "not set" to the library: black has a value of its own.
    const lxw_color_t rgb = c.rgb() & 0xFFFFFF;
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}

// Maps the report's vertical alignment to the library's codes; the return after the switch covers
// a value outside the three enumerators.
uint8_t lxwVAlign(VAlign a)
{
    switch (a) {
    case VAlign::Top: return LXW_ALIGN_VERTICAL_TOP;
    case VAlign::Center: return LXW_ALIGN_VERTICAL_CENTER;
    case VAlign::Bottom: return LXW_ALIGN_VERTICAL_BOTTOM;
    }
    return LXW_ALIGN_VERTICAL_TOP;
}

// One format per distinct look, shared by every sheet of the workbook.
class Formats {
public:
    // The formats are created in wb, so a Formats must not be used with any other workbook.
    explicit Formats(lxw_workbook* wb) : m_wb(wb) {}

    // An equal style returns the cached format. Otherwise a new one is created and only what the
    // style gives is set (a non-empty font name, a positive size, set flags, valid colours, drawn
    // borders, a number format), leaving the rest at the library's defaults, and it is cached
    // under the style.
    lxw_format* get(const SheetStyle& s)
    {
        auto it = m_formats.find(s);
        if (it != m_formats.end())
            return it->second;
        lxw_format* f = xlsx()->workbook_add_format(m_wb);
        if (!s.fontName.isEmpty())
            xlsx()->format_set_font_name(f, s.fontName.toUtf8().constData());
        if (s.fontPoints > 0)
            xlsx()->format_set_font_size(f, s.fontPoints);
        if (s.bold)
            xlsx()->format_set_bold(f);
        if (s.italic)
            xlsx()->format_set_italic(f);
        if (s.underline)
            xlsx()->format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (s.strikeOut)
            xlsx()->format_set_font_strikeout(f);
        if (s.textColor.isValid())
            xlsx()->format_set_font_color(f, lxwColor(s.textColor));
        // A fill becomes a solid pattern whose foreground colour is the fill colour.
        if (s.fill.isValid()) {
            xlsx()->format_set_pattern(f, LXW_PATTERN_SOLID);
            xlsx()->format_set_fg_color(f, lxwColor(s.fill));
        }
        // Takes the library's line and colour setters for one side, so all four sides share one
        // rule: no line means neither line nor colour, and the colour is set only when valid.
        auto border = [f](const SheetBorder& b, void (*line)(lxw_format*, uint8_t), void (*color)(lxw_format*, lxw_color_t)) {
            if (b.line == SheetLine::None)
                return;
            line(f, uint8_t(sheetLineCode(b.line)));
            if (b.color.isValid())
                color(f, lxwColor(b.color));
        };
        border(s.left, xlsx()->format_set_left, xlsx()->format_set_left_color);
        border(s.right, xlsx()->format_set_right, xlsx()->format_set_right_color);
        border(s.top, xlsx()->format_set_top, xlsx()->format_set_top_color);
        border(s.bottom, xlsx()->format_set_bottom, xlsx()->format_set_bottom_color);
        // Left and any other horizontal value set no horizontal alignment, so the cell keeps the
        // general alignment.
        switch (s.hAlign) {
        case HAlign::Right: xlsx()->format_set_align(f, LXW_ALIGN_RIGHT); break;
        case HAlign::Center: xlsx()->format_set_align(f, LXW_ALIGN_CENTER); break;
        default: break;
        }
        // Vertical alignment is always set, so a style left at Top still gets an explicit top
        // alignment.
        xlsx()->format_set_align(f, lxwVAlign(s.vAlign));
        if (s.wrap)
            xlsx()->format_set_text_wrap(f);
        if (!s.numberFormat.isEmpty())
            xlsx()->format_set_num_format(f, s.numberFormat.toUtf8().constData());
        m_formats.emplace(s, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    // Reuse is decided by SheetStyleHash and SheetStyle equality; each distinct style gets exactly
    // one format.
    std::unordered_map<SheetStyle, lxw_format*, SheetStyleHash> m_formats;
};

// A page of its own prints on one page; several pages on one sheet keep
// their page breaks (Excel ignores manual breaks in a sheet fitted to
// pages).
void writeSheet(lxw_worksheet* ws, const SheetGrid& g, Formats& formats, const SheetPaper& paper, bool onePage)
{
    // Pixels to Excel's units: characters of the default font (about 7 px)
    // and points.
    for (std::size_t c = 0; c < g.columnWidths.size(); ++c)
        xlsx()->worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(0.1, g.columnWidths[c] / 7.0), nullptr);
    // Pixels become points at 0.75: a 20 px row is 15 points high, and no row is lower than 1
    // point. Columns likewise keep at least 0.1 character; a 70 px column is 10 characters wide.
    for (std::size_t r = 0; r < g.rowHeights.size(); ++r)
        xlsx()->worksheet_set_row(ws, lxw_row_t(r), std::max(1.0, g.rowHeights[r] * 0.75), nullptr);
    // A paper code of 0 leaves the worksheet's default paper.
    if (paper.code)
        xlsx()->worksheet_set_paper(ws, uint8_t(paper.code));
    if (paper.landscape)
        xlsx()->worksheet_set_landscape(ws);
    // One page wide and one tall; the grid's page breaks are not written in this case.
    if (onePage) {
        xlsx()->worksheet_fit_to_pages(ws, 1, 1);
    } else if (!g.pageBreaks.empty()) {
        // At most LXW_BREAKS_MAX row breaks are kept, in the grid's order.
        std::vector<lxw_row_t> breaks;
        for (int row : g.pageBreaks)
            if (breaks.size() < LXW_BREAKS_MAX)
                breaks.push_back(lxw_row_t(row));
        // The library reads the break list up to a zero entry, so this 0 ends it.
        breaks.push_back(0);
        xlsx()->worksheet_set_h_pagebreaks(ws, breaks.data());
    }
    // Each grid style is resolved once, and cells look their format up by index, so every c.style
    // must be a valid index into g.styles.
    std::vector<lxw_format*> looks(g.styles.size());
    for (std::size_t i = 0; i < g.styles.size(); ++i)
        looks[i] = formats.get(g.styles[i]);
    for (const SheetCell& c : g.cells) {
        lxw_format* f = looks[std::size_t(c.style)];
        const auto row = lxw_row_t(c.row);
        const auto col = lxw_col_t(c.col);
        // The range takes the look, its first cell the value.
        if (c.merged())
            xlsx()->worksheet_merge_range(ws, row, col, lxw_row_t(c.lastRow), lxw_col_t(c.lastCol), "", f);
        // A number is written only when finite; NaN or infinity falls to the text instead. An
        // empty unmerged cell still gets a blank carrying the format, so its fill and borders
        // show, while an empty merged cell already holds the range's empty string.
        if (c.isNumber && std::isfinite(c.number))
            xlsx()->worksheet_write_number(ws, row, col, c.number, f);
        else if (!c.text.isEmpty())
            xlsx()->worksheet_write_string(ws, row, col, c.text.toUtf8().constData(), f);
        else if (!c.merged())
            xlsx()->worksheet_write_blank(ws, row, col, f);
    }
}

// A grid with more rows or columns than a worksheet allows is refused rather than written.
bool fitsSheet(const SheetGrid& g)
{
    return g.rowHeights.size() <= LXW_ROW_MAX && g.columnWidths.size() <= LXW_COL_MAX;
}

Status writeXlsx(const PreparedReport& report, const QString& part, const QString& fileName, const SheetOptions& options)
{
    QString missing;
    // The module check fills missing with what could not be loaded, which the failure message then
    // shows.
    if (!borvik::modules::XlsxModule(&missing))
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať: %2")).arg(fileName, missing));
    // The workbook is created at part, in the file system's encoding; fileName only names the file
    // in messages.
    const QByteArray name = QFile::encodeName(part);
    lxw_workbook* wb = xlsx()->workbook_new(name.constData());
    if (!wb)
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    QByteArray title = options.title.toUtf8(), author = options.author.toUtf8(),
               company = options.company.toUtf8(), comment = options.comment.toUtf8();
    // Zero-initialised, so the fields not set here stay empty. The byte arrays above hold the
    // UTF-8 text these pointers refer to and live until the function returns.
    lxw_doc_properties props{};
    props.title = title.data();
    props.author = author.data();
    props.company = company.data();
    props.comments = comment.data();
    xlsx()->workbook_set_properties(wb, &props);
    Formats formats(wb);
    // The grid builder's tolerance in pixels, from the options' millimetres, and never below 0.01.
    const double tol = std::max(0.01, options.inaccuracyMm * kPixelsPerMm);
    const Status tooLarge = Status::fail(engineText(QStringLiteral("Zostava je príliš veľká pre hárok Excel 2007 +")));
    // Every return after the workbook exists and before it is closed goes through stop, which
    // frees it without writing the file.
    auto stop = [&](const Status& s) {
        xlsx()->lxw_workbook_free(wb);
        return s;
    };
    if (options.sheetPerPage) {
        QStringList names;
        for (int p = 0; p < report.pageCount(); ++p) {
            // Each page becomes a grid of its own, running from page p to page p.
            const SheetGrid g = buildSheetGrid(report.pages, p, p, tol);
            if (!fitsSheet(g))
                return stop(tooLarge);
            // The name comes from the page number counted from 1 and is checked against the names
            // already used, so each sheet gets its own name.
            names << sheetNameOf(options.pageSheetName.arg(p + 1), names);
            lxw_worksheet* ws = xlsx()->workbook_add_worksheet(wb, names.last().toUtf8().constData());
            if (!ws)
                return stop(Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName)));
            // Each page's sheet uses that page's paper and is fitted to one printed page.
            writeSheet(ws, g, formats, sheetPaper(report.pages[std::size_t(p)]), true);
            // The callback gets the pages done and the total; a false return cancels the export
            // and discards the workbook.
            if (options.progress && !options.progress(p + 1, report.pageCount()))
                return stop(Status::fail(engineText(QStringLiteral("Export bol zrušený"))));
        }
    } else {
        // One grid over all pages, first to last; the paper comes from the first page, and the
        // page breaks are kept.
        const SheetGrid g = buildSheetGrid(report.pages, 0, report.pageCount() - 1, tol);
        if (!fitsSheet(g))
            return stop(tooLarge);
        lxw_worksheet* ws = xlsx()->workbook_add_worksheet(wb, sheetNameOf(options.sheetName, {}).toUtf8().constData());
        if (!ws)
            return stop(Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName)));
        writeSheet(ws, g, formats, sheetPaper(report.pages.front()), false);
        if (options.progress && !options.progress(report.pageCount(), report.pageCount()))
            return stop(Status::fail(engineText(QStringLiteral("Export bol zrušený"))));
    }
    // Closing writes the file and releases the workbook, so stop is not used after it; an error is
    // reported with the library's text for its code.
    const lxw_error err = xlsx()->workbook_close(wb);
    if (err != LXW_NO_ERROR)
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať: %2")).arg(fileName, QString::fromUtf8(xlsx()->lxw_strerror(err))));
    return Status::ok();
}

} // namespace

Status exportXlsx(const PreparedReport& report, const QString& fileName, const SheetOptions& options)
{
    // An empty report is refused before any file is touched.
    if (report.pageCount() == 0)
        return Status::fail(engineText(QStringLiteral("Nie sú žiadne strany na export")));
    // The workbook is written to the path ExportPartName gives, and FinishExportPart receives the
    // writer's status with that path and the target name.
    const QString part = ExportPartName(fileName);
    if (part.isEmpty())
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    return FinishExportPart(writeXlsx(report, part, fileName, options), part, fileName);
}

} // namespace borvik::report
