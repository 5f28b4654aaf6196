#include "dashboard/GridExport.h"

#include "api/ApiRoutines.h"
#include "api/CrmApi.h"
#include "api/CrmDataSet.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "platform/Cancellation.h"

#include "modules/XlsxModule.h"

using borvik::modules::xlsx;

#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

constexpr double BaseFontSize = 11;

// "yyyy-mm-dd[ hh:nn:ss]" read by its digits; false for the zero date and
// any text whose fields are not a date.
bool readDateTime(QStringView t, bool withTime, lxw_datetime& out)
{
    auto num = [&](int from, int len, int& v) {
        if (from + len > t.size())
            return false;
        v = 0;
        for (int i = from; i < from + len; ++i) {
            const QChar c = t[i];
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c.unicode() - '0');
        }
        return true;
    };
    int y, m, d;
    if (!num(0, 4, y) || !num(5, 2, m) || !num(8, 2, d) || m < 1 || m > 12 || d < 1 || d > 31)
        return false;
    out = lxw_datetime{y, m, d, 0, 0, 0};
    if (withTime && t.size() >= 19) {
        int h, mi, s;
        if (num(11, 2, h) && num(14, 2, mi) && num(17, 2, s) && h < 24 && mi < 60 && s < 60) {
            out.hour = h;
            out.min = mi;
            out.sec = s;
        }
    }
    return true;
}

QByteArray limitUtf8(const QString& text, int maxBytes)
{
    QString t = text;
    QByteArray b = t.toUtf8();
    while (b.size() > maxBytes && !t.isEmpty()) {
        t.chop(1);
        b = t.toUtf8();
    }
    return b;
}

struct Formats {
    lxw_format* title;
    lxw_format* header;
    lxw_format* text;
    lxw_format* number;
    lxw_format* date;
    lxw_format* dateTime;
};

Formats makeFormats(lxw_workbook* wb)
{
    Formats f{};
    f.title = xlsx()->workbook_add_format(wb);
    xlsx()->format_set_font_size(f.title, BaseFontSize + 2);
    xlsx()->format_set_bold(f.title);
    xlsx()->format_set_font_color(f.title, 0xFFFFFF);
    xlsx()->format_set_bg_color(f.title, 0x2C2F3E);
    xlsx()->format_set_align(f.title, LXW_ALIGN_VERTICAL_CENTER);
    f.header = xlsx()->workbook_add_format(wb);
    xlsx()->format_set_bold(f.header);
    xlsx()->format_set_bg_color(f.header, 0xF1F1F1);
    xlsx()->format_set_bottom(f.header, LXW_BORDER_THIN);
    const double small = BaseFontSize - 2;
    f.text = xlsx()->workbook_add_format(wb);
    xlsx()->format_set_font_size(f.text, small);
    f.number = xlsx()->workbook_add_format(wb);
    xlsx()->format_set_font_size(f.number, small);
    xlsx()->format_set_num_format(f.number, "#,##0.00");
    f.date = xlsx()->workbook_add_format(wb);
    xlsx()->format_set_font_size(f.date, small);
    // The built-in date and date-time formats: the spreadsheet shows them in
    // the reader's own date and time format, as the user set it up.
    xlsx()->format_set_num_format_index(f.date, 14);
    f.dateTime = xlsx()->workbook_add_format(wb);
    xlsx()->format_set_font_size(f.dateTime, small);
    xlsx()->format_set_num_format_index(f.dateTime, 22);
    return f;
}

QString cannotWrite(const QString& fileName)
{
    return QStringLiteral("Súbor sa nedá zapísať: ") + fileName;
}

QString errorText(lxw_error e)
{
    return QString::fromUtf8(xlsx()->lxw_strerror(e));
}

} // namespace

TGridExportTexts TGridExportTexts::Translated()
{
    TGridExportTexts t;
    t.Date = TranslateText(t.Date);
    t.Page = TranslateText(t.Page);
    t.Of = TranslateText(t.Of);
    t.Generated = TranslateText(t.Generated);
    return t;
}

QString ExportSheetName(const QString& caption)
{
    QString name;
    for (const QChar c : caption)
        if (!QStringView(u"[]:*?/\\").contains(c))
            name += c;
    while (name.startsWith(QLatin1Char('\'')))
        name.remove(0, 1);
    name = name.left(31);
    while (name.endsWith(QLatin1Char('\'')))
        name.chop(1);
    return name.trimmed().isEmpty() ? TranslateText(QStringLiteral("Sheet1")) : name;
}

QString HeaderFooterText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return t;
}

QString ExportCancelledText()
{
    return TranslateText(QStringLiteral("Export bol zrušený."));
}

QString WriteGridExport(const TGridExportSpec& spec, const TCrmDataSet& rows, const QString& fileName,
                        const TGridExportProgress& progress)
{
    const int n = int(spec.Columns.size());
    if (n == 0)
        return QStringLiteral("No column to export");
    QString missing;
    if (!borvik::modules::XlsxModule(&missing))
        return cannotWrite(fileName) + QStringLiteral(" (") + missing + QLatin1Char(')');
    const QFileInfo target(fileName);
    // A name of our own beside the target; the library writes it whole.
    QString tempName;
    {
        QTemporaryFile probe(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                             QStringLiteral(".XXXXXX"));
        if (!probe.open())
            return cannotWrite(fileName);
        tempName = probe.fileName();
    }
    const QByteArray tempPath = QFile::encodeName(tempName);
    const QByteArray tmpDir = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(tmpDir.constData());
    lxw_workbook* wb = xlsx()->workbook_new_opt(tempPath.constData(), &options);
    if (!wb) {
        QFile::remove(tempName);
        return cannotWrite(fileName);
    }
    const Formats fmt = makeFormats(wb);
    lxw_worksheet* ws = xlsx()->workbook_add_worksheet(wb, ExportSheetName(spec.Caption).toUtf8().constData());

    // Sheet settings.
    xlsx()->worksheet_set_landscape(ws);
    xlsx()->worksheet_print_across(ws);
    const QString caption = HeaderFooterText(spec.Caption);
    const QString right = QStringLiteral("&R&B") + HeaderFooterText(spec.Texts.Date) +
                          QStringLiteral(": &D");
    // The size code before the colour: a size code reads every digit that
    // follows it, so a caption beginning with digits ("2024 Obraty") glued
    // to it became part of the size; the colour code takes exactly six.
    const QString headerHead = QStringLiteral("&L&13&K2B2F3E");
    const QByteArray header =
        limitUtf8(headerHead + caption, LXW_HEADER_FOOTER_MAX - int(right.toUtf8().size())) + right.toUtf8();
    xlsx()->worksheet_set_header(ws, header.constData());
    const QString footer = QStringLiteral("&C&B&10") +
                           HeaderFooterText(spec.Texts.Generated) +
                           QStringLiteral("&R&B&10") + HeaderFooterText(spec.Texts.Page) +
                           QStringLiteral(" &P ") + HeaderFooterText(spec.Texts.Of) +
                           QStringLiteral(" &N");
    xlsx()->worksheet_set_footer(ws, limitUtf8(footer, LXW_HEADER_FOOTER_MAX).constData());
    xlsx()->worksheet_repeat_columns(ws, 0, 0);
    xlsx()->worksheet_repeat_rows(ws, 1, 1);
    xlsx()->worksheet_freeze_panes(ws, 2, 0);
    for (int c = 0; c < n; ++c)
        xlsx()->worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(4.0, spec.Columns[c].Width / 7.0), nullptr);

    // Title and header rows.
    xlsx()->worksheet_set_row(ws, 0, 30, nullptr);
    const QByteArray title = (QStringLiteral("  ") + spec.Caption).toUtf8();
    if (n > 1)
        xlsx()->worksheet_merge_range(ws, 0, 0, 0, lxw_col_t(n - 1), title.constData(), fmt.title);
    else
        xlsx()->worksheet_write_string(ws, 0, 0, title.constData(), fmt.title);
    xlsx()->worksheet_set_row(ws, 1, 20, nullptr);
    for (int c = 0; c < n; ++c)
        xlsx()->worksheet_write_string(ws, 1, lxw_col_t(c), spec.Columns[c].Caption.toUtf8().constData(), fmt.header);

    // Where each ticked column's field is in the result, and its type.
    std::vector<int> index(size_t(n), -1);
    std::vector<TCrmDataFieldType> type(size_t(n), dftUnknown);
    for (int c = 0; c < n; ++c) {
        if (const TCrmDataField* f = rows.FindField(spec.Columns[c].Field)) {
            index[size_t(c)] = f->Index();
            type[size_t(c)] = rows.FieldType(f->Index());
        }
    }

    const int total = rows.RowsCount();
    TCrmDataSet& ds = const_cast<TCrmDataSet&>(rows);
    QByteArray buffer;
    lxw_row_t r = 2;
    for (int i = 0; i < total; ++i, ++r) {
        // Closing the window or quitting stops the export here: what was
        // written goes, and no file is left behind.
        if ((i & 255) == 0 && borvik::CancelRequested()) {
            xlsx()->lxw_workbook_free(wb);
            QFile::remove(tempName);
            return ExportCancelledText();
        }
        ds.Seek(i);
        for (int c = 0; c < n; ++c) {
            const lxw_col_t col = lxw_col_t(c);
            const int at = index[size_t(c)];
            if (at < 0) {
                // A field the result lacks: an empty cell in its own column.
                xlsx()->worksheet_write_blank(ws, r, col, fmt.text);
                continue;
            }
            const QStringView text = ds.AsStringView(at);
            switch (type[size_t(c)]) {
            case dftFloat: {
                if (text.isEmpty()) {
                    xlsx()->worksheet_write_blank(ws, r, col, fmt.number);
                    break;
                }
                const double v = DbTextToFloatDef(text.toString(), std::numeric_limits<double>::quiet_NaN());
                if (std::isnan(v)) {
                    buffer = text.toUtf8();
                    xlsx()->worksheet_write_string(ws, r, col, buffer.constData(), fmt.text);
                } else {
                    xlsx()->worksheet_write_number(ws, r, col, v, fmt.number);
                }
                break;
            }
            case dftDate:
            case dftDateTime: {
                const bool withTime = type[size_t(c)] == dftDateTime;
                lxw_datetime dt;
                if (ds.IsNull(at) || !readDateTime(text, withTime, dt))
                    xlsx()->worksheet_write_blank(ws, r, col, withTime ? fmt.dateTime : fmt.date);
                else
                    xlsx()->worksheet_write_datetime(ws, r, col, &dt, withTime ? fmt.dateTime : fmt.date);
                break;
            }
            default:
                buffer = text.toUtf8();
                xlsx()->worksheet_write_string(ws, r, col, buffer.constData(), fmt.text);
                break;
            }
        }
        if (progress && (i % 2000 == 0 || i + 1 == total))
            progress(1, i + 1, total);
    }

    const lxw_row_t last = total > 0 ? lxw_row_t(total + 1) : 1;
    if (total > 0)
        xlsx()->worksheet_print_area(ws, 2, 0, last, lxw_col_t(n - 1));
    xlsx()->worksheet_autofilter(ws, 1, 0, last, lxw_col_t(n - 1));

    const lxw_error e = xlsx()->workbook_close(wb);
    if (e != LXW_NO_ERROR) {
        QFile::remove(tempName);
        return cannotWrite(fileName) + QStringLiteral(" (") + errorText(e) + QLatin1Char(')');
    }
    // rename(2) replaces an existing file in one step.
    if (::rename(tempPath.constData(), QFile::encodeName(fileName).constData()) != 0) {
        QFile::remove(tempName);
        return cannotWrite(fileName);
    }
    return QString();
}

QString RunGridExport(const TGridExportSpec& spec, const QString& fileName, const TGridExportProgress& progress,
                      const std::function<void(TCrmDataSet&, const QString&)>& runQuery)
{
    if (progress)
        progress(0, 0, 0);
    TCrmDataSet ds;
    if (runQuery)
        runQuery(ds, spec.SQL);
    else
        ds.Query(spec.SQL);
    if (borvik::CancelRequested())
        return ExportCancelledText();
    if (ds.Failed()) {
        const QString why = ds.FailureText().isEmpty() ? ds.StatusText() : ds.FailureText();
        return QStringLiteral("Export sa nepodaril: dotaz na údaje zlyhal") +
               (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')'));
    }
    return WriteGridExport(spec, ds, fileName, progress);
}
