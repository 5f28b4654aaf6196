#include "report/SheetGrid.h"

#include "report/kinds/Page.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <unordered_map>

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

// The number of edges that lie before x (beyond the tolerance).
int edgesBefore(const std::vector<double>& e, double x, double tol)
{
    return int(std::lower_bound(e.begin(), e.end(), x - tol) - e.begin());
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


// A frame as a spreadsheet's border: its pattern, and its weight by width
// (the templates' hairlines of 0.5 px and 1 px are thin).
SheetLine sheetLine(double width, Qt::PenStyle style)
{
    switch (style) {
    case Qt::DashLine: return width > 1.5 ? SheetLine::MediumDashed : SheetLine::Dashed;
    case Qt::DotLine: return SheetLine::Dotted;
    case Qt::DashDotLine: return SheetLine::DashDot;
    case Qt::DashDotDotLine: return SheetLine::DashDotDot;
    default: break;
    }
    if (width <= 1.5)
        return SheetLine::Thin;
    return width <= 2.5 ? SheetLine::Medium : SheetLine::Thick;
}

// Black text is the sheet's automatic colour; a transparent fill is none.
QColor visible(const QColor& c)
{
    return c.isValid() && c.alpha() > 0 ? c : QColor();
}

SheetStyle styleOf(const Primitive& it, const QString& text)
{
    SheetStyle s;
    if (it.kind == Primitive::Kind::Text || it.kind == Primitive::Kind::RichText) {
        s.fontName = it.fontFamily;
        // Half points, as the formats store them: 12 px is 9 pt.
        s.fontPoints = it.fontFamily.isEmpty() ? 0 : std::round(it.fontPixels * 0.75 * 2) / 2;
        s.bold = it.fontStyle & FontBold;
        s.italic = it.fontStyle & FontItalic;
        s.underline = it.fontStyle & FontUnderline;
        s.strikeOut = it.fontStyle & FontStrikeOut;
        const QColor text = visible(it.textColor);
        s.textColor = text.isValid() && text.rgb() != qRgb(0, 0, 0) ? text : QColor();
        s.hAlign = it.hAlign == HAlign::Block ? HAlign::Left : it.hAlign;
        s.vAlign = it.vAlign;
    }
    s.fill = visible(it.fill);
    if (it.frameLines && visible(it.frameColor).isValid()) {
        const SheetBorder b{sheetLine(it.frameWidth, it.frameStyle),
                            it.frameColor.rgb() == qRgb(0, 0, 0) ? QColor() : it.frameColor.toRgb()};
        if (it.frameLines & FrameLeft)
            s.left = b;
        if (it.frameLines & FrameRight)
            s.right = b;
        if (it.frameLines & FrameTop)
            s.top = b;
        if (it.frameLines & FrameBottom)
            s.bottom = b;
    }
    s.wrap = text.contains(QLatin1Char('\n'));
    return s;
}

// What of a page goes into the sheet: texts, and memos that show only a
// fill or a frame.
struct Item {
    const Primitive* p;
    QString text;
    int row = 0, col = 0, lastRow = 0, lastCol = 0;
};

bool styledBlank(const Primitive& p)
{
    return p.kind == Primitive::Kind::Text && !p.sheetSkip && (visible(p.fill).isValid() || p.frameLines);
}

} // namespace

std::size_t SheetStyleHash::operator()(const SheetStyle& s) const noexcept
{
    auto border = [](const SheetBorder& b) { return qHashMulti(0, int(b.line), b.color.isValid() ? b.color.rgba() : 0u); };
    return qHashMulti(0, s.fontName, s.fontPoints, s.bold, s.italic, s.underline, s.strikeOut,
                      s.textColor.isValid() ? s.textColor.rgba() : 0u, s.fill.isValid() ? s.fill.rgba() : 0u,
                      border(s.left), border(s.right), border(s.top), border(s.bottom), int(s.hAlign), int(s.vAlign), s.wrap,
                      s.numberFormat);
}

SheetPaper sheetPaper(const PreparedPage& page)
{
    const double wMm = page.size.width() / kPixelsPerMm, hMm = page.size.height() / kPixelsPerMm;
    SheetPaper paper;
    paper.landscape = page.landscape || wMm > hMm;
    // The page's size comes back from whole pixels: a wider tolerance than
    // a template's millimetres need.
    paper.code = standardPaperCode(wMm, hMm, 2.0);
    return paper;
}

QString sheetNameOf(const QString& wanted, const QStringList& taken)
{
    QString name = wanted.trimmed();
    for (QChar bad : QStringLiteral("[]:*?/\\"))
        name.replace(bad, QLatin1Char('_'));
    if (name.isEmpty())
        name = QStringLiteral("Sheet");
    name = name.left(31);
    QString unique = name;
    for (int n = 2; taken.contains(unique, Qt::CaseInsensitive); ++n) {
        const QString suffix = QStringLiteral(" (%1)").arg(n);
        unique = name.left(31 - int(suffix.size())) + suffix;
    }
    return unique;
}

SheetGrid buildSheetGrid(const std::vector<PreparedPage>& pages, int first, int last, double tol)
{
    SheetGrid g;
    std::vector<std::vector<Item>> items(std::size_t(std::max(0, last - first + 1)));
    std::vector<double> xs;
    for (int p = first; p <= last; ++p)
        for (const Primitive& it : pages[std::size_t(p)].items) {
            QString text = exportedText(it);
            if (text.isEmpty() && !styledBlank(it))
                continue;
            items[std::size_t(p - first)].push_back({&it, std::move(text)});
            xs.push_back(it.rect.left());
            xs.push_back(it.rect.right());
        }
    const std::vector<double> cols = edges(xs, tol);
    for (std::size_t i = 0; i + 1 < cols.size(); ++i)
        g.columnWidths.push_back(cols[i + 1] - cols[i]);
    if (g.columnWidths.empty() && !cols.empty())
        g.columnWidths.push_back(0); // only texts of no width

    g.styles.emplace_back();
    std::unordered_map<SheetStyle, int, SheetStyleHash> styleIndex{{SheetStyle{}, 0}};
    auto intern = [&](SheetStyle&& s) {
        auto [it, added] = styleIndex.try_emplace(s, int(g.styles.size()));
        if (added)
            g.styles.push_back(std::move(s));
        return it->second;
    };
    const int lastCol = std::max(0, int(g.columnWidths.size()) - 1);

    int rowBase = 0;
    for (std::vector<Item>& page : items) {
        if (page.empty())
            continue;
        if (rowBase > 0)
            g.pageBreaks.push_back(rowBase);
        std::vector<double> ys;
        double bottom = 0;
        for (const Item& i : page) {
            ys.push_back(i.p->rect.top());
            bottom = std::max(bottom, i.p->rect.bottom());
        }
        const std::vector<double> rows = edges(ys, tol);
        for (std::size_t i = 0; i < rows.size(); ++i)
            g.rowHeights.push_back((i + 1 < rows.size() ? rows[i + 1] : bottom) - rows[i]);
        for (Item& i : page) {
            const QRectF& r = i.p->rect;
            i.row = indexOf(rows, r.top(), tol);
            i.col = std::min(indexOf(cols, r.left(), tol), lastCol);
            i.lastRow = std::max(i.row, edgesBefore(rows, r.bottom(), tol) - 1);
            i.lastCol = std::clamp(indexOf(cols, r.right(), tol) - 1, i.col, lastCol);
        }
        // Texts take their cells in reading order, then the blanks the
        // cells they cover leave free; a text whose first cell another
        // text already covers joins that one (both are kept).
        std::stable_sort(page.begin(), page.end(), [](const Item& a, const Item& b) {
            const bool ab = a.text.isEmpty(), bb = b.text.isEmpty();
            if (ab != bb)
                return bb;
            return a.row != b.row ? a.row < b.row : a.col < b.col;
        });
        std::unordered_map<qint64, std::size_t> owner; // (row, col) of this page -> index into g.cells
        auto key = [](int row, int col) { return (qint64(row) << 32) | quint32(col); };
        auto taken = [&](int row, int col) { return owner.count(key(row, col)) != 0; };
        for (const Item& i : page) {
            const Primitive& it = *i.p;
            if (auto found = owner.find(key(i.row, i.col)); found != owner.end()) {
                if (i.text.isEmpty())
                    continue;
                SheetCell& cell = g.cells[found->second];
                if (!cell.text.isEmpty())
                    cell.text += QLatin1Char(' ');
                cell.text += i.text;
                cell.isNumber = false;
                SheetStyle s = g.styles[std::size_t(cell.style)];
                s.numberFormat.clear();
                s.wrap = cell.text.contains(QLatin1Char('\n'));
                cell.style = intern(std::move(s));
                continue;
            }
            SheetCell cell;
            cell.row = i.row;
            cell.col = i.col;
            cell.lastRow = i.lastRow;
            cell.lastCol = i.lastCol;
            // A range never takes another cell's place: it ends before the
            // first cell already taken.
            for (int c = cell.col + 1; c <= cell.lastCol; ++c)
                if (taken(cell.row, c)) {
                    cell.lastCol = c - 1;
                    break;
                }
            for (int r = cell.row + 1; r <= cell.lastRow; ++r)
                for (int c = cell.col; c <= cell.lastCol; ++c)
                    if (taken(r, c)) {
                        cell.lastRow = r - 1;
                        break;
                    }
            // A blank behind a text would frame or fill the wrong cells.
            if (i.text.isEmpty() && (cell.lastCol < i.lastCol || cell.lastRow < i.lastRow))
                continue;
            cell.text = i.text;
            SheetStyle s = styleOf(it, i.text);
            if (it.kind == Primitive::Kind::Text && it.isNumber) {
                cell.isNumber = true;
                cell.number = sheetNumber(it.number);
                s.numberFormat = numberFormatOf(it.text);
            }
            if (it.kind == Primitive::Kind::Text && it.isDate) {
                // A date cell: its day number in the report's date format.
                cell.isNumber = true;
                cell.number = it.number;
                s.numberFormat = sheetDateFormat(it.dateFormat);
            }
            cell.style = intern(std::move(s));
            cell.row += rowBase;
            cell.lastRow += rowBase;
            for (int r = i.row; r <= cell.lastRow - rowBase; ++r)
                for (int c = cell.col; c <= cell.lastCol; ++c)
                    owner.emplace(key(r, c), g.cells.size());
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
