#include "report/Export.h"
#include "report/EngineText.h"
#include "report/SheetGrid.h"

#include <QFile>
#include <QHash>

#include <xlsxwriter.h>

namespace borvik::report {

namespace {

class Formats {
public:
    explicit Formats(lxw_workbook* wb) : m_wb(wb) {}

    lxw_format* get(const SheetCell& c)
    {
        const QString key = QStringLiteral("%1|%2|%3|%4").arg(c.bold).arg(c.italic).arg(int(c.hAlign)).arg(c.numberFormat);
        auto it = m_formats.constFind(key);
        if (it != m_formats.constEnd())
            return *it;
        lxw_format* f = workbook_add_format(m_wb);
        if (c.bold)
            format_set_bold(f);
        if (c.italic)
            format_set_italic(f);
        switch (c.hAlign) {
        case HAlign::Right: format_set_align(f, LXW_ALIGN_RIGHT); break;
        case HAlign::Center: format_set_align(f, LXW_ALIGN_CENTER); break;
        default: break;
        }
        if (!c.numberFormat.isEmpty())
            format_set_num_format(f, c.numberFormat.toUtf8().constData());
        m_formats.insert(key, f);
        return f;
    }

private:
    lxw_workbook* m_wb;
    QHash<QString, lxw_format*> m_formats;
};

void writeSheet(lxw_worksheet* ws, const SheetGrid& g, Formats& formats)
{
    // Pixels to Excel's units: characters of the default font (about 7 px)
    // and points.
    for (std::size_t c = 0; c < g.columnWidths.size(); ++c)
        worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(1.0, g.columnWidths[c] / 7.0), nullptr);
    for (std::size_t r = 0; r < g.rowHeights.size(); ++r)
        worksheet_set_row(ws, lxw_row_t(r), std::max(1.0, g.rowHeights[r] * 0.75), nullptr);
    for (const SheetCell& c : g.cells) {
        lxw_format* f = formats.get(c);
        if (c.isNumber)
            worksheet_write_number(ws, lxw_row_t(c.row), lxw_col_t(c.col), c.number, f);
        else
            worksheet_write_string(ws, lxw_row_t(c.row), lxw_col_t(c.col), c.text.toUtf8().constData(), f);
    }
}

Status writeXlsx(const PreparedReport& report, const QString& part, const QString& fileName, const SheetOptions& options)
{
    const QByteArray name = QFile::encodeName(part);
    lxw_workbook* wb = workbook_new(name.constData());
    if (!wb)
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    QByteArray title = options.title.toUtf8(), author = options.author.toUtf8(),
                     company = options.company.toUtf8(), comment = options.comment.toUtf8();
    lxw_doc_properties props{};
    props.title = title.data();
    props.author = author.data();
    props.company = company.data();
    props.comments = comment.data();
    workbook_set_properties(wb, &props);
    Formats formats(wb);
    const double tol = std::max(0.01, options.inaccuracyMm * kPixelsPerMm);
    if (options.sheetPerPage) {
        for (int p = 0; p < report.pageCount(); ++p) {
            const QByteArray sheet = options.pageSheetName.arg(p + 1).left(31).toUtf8();
            lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.constData());
            if (!ws)
                break;
            writeSheet(ws, buildSheetGrid(report.pages, p, p, tol), formats);
            if (options.progress && !options.progress(p + 1, report.pageCount())) {
                lxw_workbook_free(wb);
                return Status::fail(engineText(QStringLiteral("Export bol zrušený")));
            }
        }
    } else {
        const QByteArray sheet = options.sheetName.left(31).toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb, sheet.isEmpty() ? nullptr : sheet.constData());
        if (ws)
            writeSheet(ws, buildSheetGrid(report.pages, 0, report.pageCount() - 1, tol), formats);
        if (options.progress)
            options.progress(report.pageCount(), report.pageCount());
    }
    const lxw_error err = workbook_close(wb);
    if (err != LXW_NO_ERROR)
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať: %2")).arg(fileName, QString::fromUtf8(lxw_strerror(err))));
    return Status::ok();
}

} // namespace

Status exportXlsx(const PreparedReport& report, const QString& fileName, const SheetOptions& options)
{
    if (report.pageCount() == 0)
        return Status::fail(engineText(QStringLiteral("Nie sú žiadne strany na export")));
    const QString part = ExportPartName(fileName);
    if (part.isEmpty())
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    return FinishExportPart(writeXlsx(report, part, fileName, options), part, fileName);
}

} // namespace borvik::report
