#include "report/SheetGrid.h"

#include <QByteArray>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <map>

namespace borvik::report {

namespace {

// Sorted distinct positions, nearby ones merged.
std::vector<double> edges(std::vector<double> v, double tol)
{
    std::sort(v.begin(), v.end());
    std::vector<double> out;
    for (double x : v)
        if (out.empty() || x - out.back() > tol)
            out.push_back(x);
    return out;
}

int indexOf(const std::vector<double>& e, double x, double tol)
{
    auto it = std::lower_bound(e.begin(), e.end(), x - tol);
    if (it == e.end())
        return int(e.size()) - 1;
    return int(it - e.begin());
}

// A spreadsheet holds 15 significant digits: past them a sum's binary
// noise (1078155482.1000001 for 1078155482.1) would show in the cell. The
// number rounded there, written in its shortest form, reads back the same.
double sheetNumber(double v)
{
    if (!std::isfinite(v) || v == 0)
        return v;
    return QByteArray::number(v, 'g', 15).toDouble();
}

// A date format as templates write it in a spreadsheet's words: the
// minutes are m there (after an hour), literal text goes in double quotes,
// the default is the short date the report prints.
QString sheetDateFormat(const QString& format)
{
    if (format.isEmpty() || format.compare(QLatin1String("c"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("d.m.yyyy");
    QString out;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const qsizetype end = format.indexOf(c, i + 1);
            out += QLatin1Char('"') + format.mid(i + 1, (end < 0 ? format.size() : end) - i - 1) + QLatin1Char('"');
            i = end < 0 ? format.size() : end;
        } else if (format.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            out += QStringLiteral("AM/PM");
            i += 4;
        } else if (c.toLower() == QLatin1Char('n')) {
            out += QLatin1Char('m');
        } else if (c.toLower() == QLatin1Char('z')) {
            out += QLatin1Char('0');
        } else if (QStringLiteral("dmyhs").contains(c.toLower())) {
            out += c.toLower();
        } else if (c.isLetter()) {
            out += QLatin1Char('\\') + c;
        } else {
            out += c;
        }
    }
    return out;
}

QString numberFormatOf(const QString& text)
{
    // Digits after the last decimal mark, and whether digits are grouped.
    static const QRegularExpression re(QStringLiteral(R"(^\s*-?\d{1,3}((?:[ \x{00A0}\x{202F},.']\d{3})*)(?:[.,](\d+))?\s*$)"));
    static const QRegularExpression plain(QStringLiteral(R"(^\s*-?\d+(?:[.,](\d+))?\s*$)"));
    auto m = plain.match(text);
    bool grouped = false;
    int decimals = 0;
    if (m.hasMatch()) {
        decimals = int(m.captured(1).size());
    } else {
        m = re.match(text);
        if (!m.hasMatch())
            return {};
        grouped = !m.captured(1).isEmpty();
        decimals = int(m.captured(2).size());
    }
    if (!grouped && decimals == 0)
        return QStringLiteral("0");
    QString f = grouped ? QStringLiteral("#,##0") : QStringLiteral("0");
    if (decimals > 0)
        f += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
    return f;
}

} // namespace

SheetGrid buildSheetGrid(const std::vector<PreparedPage>& pages, int first, int last, double tol)
{
    SheetGrid g;
    std::vector<double> xs;
    double right = 0;
    for (int p = first; p <= last; ++p)
        for (const Primitive& it : pages[p].items)
            if (!exportedText(it).isEmpty()) {
                xs.push_back(it.rect.left());
                right = std::max(right, it.rect.right());
            }
    const std::vector<double> cols = edges(xs, tol);
    for (std::size_t i = 0; i < cols.size(); ++i)
        g.columnWidths.push_back((i + 1 < cols.size() ? cols[i + 1] : right) - cols[i]);

    int rowBase = 0;
    for (int p = first; p <= last; ++p) {
        std::vector<double> ys;
        double bottom = 0;
        for (const Primitive& it : pages[p].items)
            if (!exportedText(it).isEmpty()) {
                ys.push_back(it.rect.top());
                bottom = std::max(bottom, it.rect.bottom());
            }
        const std::vector<double> rows = edges(ys, tol);
        for (std::size_t i = 0; i < rows.size(); ++i)
            g.rowHeights.push_back((i + 1 < rows.size() ? rows[i + 1] : bottom) - rows[i]);
        std::map<std::pair<int, int>, std::size_t> at;
        for (const Primitive& it : pages[p].items) {
            const QString text = exportedText(it);
            if (text.isEmpty())
                continue;
            const int r = rowBase + indexOf(rows, it.rect.top(), tol);
            const int c = indexOf(cols, it.rect.left(), tol);
            auto found = at.find({r, c});
            if (found != at.end()) {
                // Two texts in one cell: keep both.
                SheetCell& cell = g.cells[found->second];
                cell.text += QLatin1Char(' ') + text;
                cell.isNumber = false;
                cell.numberFormat.clear();
                continue;
            }
            SheetCell cell;
            cell.row = r;
            cell.col = c;
            cell.text = text;
            cell.isNumber = it.kind == Primitive::Kind::Text && it.isNumber;
            cell.number = sheetNumber(it.number);
            if (cell.isNumber)
                cell.numberFormat = numberFormatOf(it.text);
            if (it.kind == Primitive::Kind::Text && it.isDate) {
                // A date cell: its day number in the report's date format.
                cell.isNumber = true;
                cell.number = it.number;
                cell.numberFormat = sheetDateFormat(it.dateFormat);
            }
            cell.bold = it.fontStyle & FontBold;
            cell.italic = it.fontStyle & FontItalic;
            cell.hAlign = it.hAlign;
            at.emplace(std::make_pair(r, c), g.cells.size());
            g.cells.push_back(std::move(cell));
        }
        rowBase += int(rows.size());
    }
    std::sort(g.cells.begin(), g.cells.end(), [](const SheetCell& a, const SheetCell& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return g;
}

} // namespace borvik::report
