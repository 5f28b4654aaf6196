#include "report/CompoundFile.h"
#include "report/EngineText.h"
#include "report/Export.h"
#include "report/SheetGrid.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace borvik::report {

namespace {

// BIFF8 records of an Excel 97-2003 workbook with one sheet.
class Biff {
public:
    QByteArray data;

    void record(quint16 type, const QByteArray& body)
    {
        // Bodies longer than 8224 bytes continue in CONTINUE records.
        int at = 0;
        bool first = true;
        do {
            const int n = std::min<int>(int(body.size()) - at, 8224);
            u16(data, first ? type : quint16(0x003C));
            u16(data, quint16(n));
            data += body.mid(at, n);
            at += n;
            first = false;
        } while (at < body.size());
    }

    static void u8(QByteArray& b, quint8 v) { b += char(v); }
    static void u16(QByteArray& b, quint16 v)
    {
        char x[2];
        qToLittleEndian(v, x);
        b.append(x, 2);
    }
    static void u32(QByteArray& b, quint32 v)
    {
        char x[4];
        qToLittleEndian(v, x);
        b.append(x, 4);
    }
    static void f64(QByteArray& b, double v)
    {
        char x[8];
        qToLittleEndian(v, x);
        b.append(x, 8);
    }
    // A string with a 16-bit (long) or 8-bit length, always as UTF-16.
    static void str(QByteArray& b, const QString& s, bool longLength)
    {
        const QString t = s.left(longLength ? 32767 : 255);
        if (longLength)
            u16(b, quint16(t.size()));
        else
            u8(b, quint8(t.size()));
        u8(b, 0x01);
        for (QChar c : t)
            u16(b, c.unicode());
    }
};

QByteArray bof(quint16 kind)
{
    QByteArray b;
    Biff::u16(b, 0x0600); // BIFF8
    Biff::u16(b, kind);
    Biff::u16(b, 0x0DBB); // build
    Biff::u16(b, 0x07CC); // year
    Biff::u32(b, 0x00000041);
    Biff::u32(b, 0x00000006);
    return b;
}

// A font: height in points, the style bits, a palette colour (0x7FFF:
// automatic), the name.
struct Font {
    QString name = QStringLiteral("Arial");
    double points = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    quint16 color = 0x7FFF;
    bool operator<(const Font& o) const
    {
        return std::tie(name, points, bold, italic, underline, strikeOut, color)
               < std::tie(o.name, o.points, o.bold, o.italic, o.underline, o.strikeOut, o.color);
    }
};

QByteArray font(const Font& f)
{
    QByteArray b;
    Biff::u16(b, quint16(std::clamp(f.points * 20, 20.0, 8191.0))); // twips
    // Bit 0 repeats the weight for older readers.
    Biff::u16(b, quint16((f.bold ? 0x0001 : 0) | (f.italic ? 0x0002 : 0) | (f.strikeOut ? 0x0008 : 0)));
    Biff::u16(b, f.color);
    Biff::u16(b, f.bold ? 700 : 400);
    Biff::u16(b, 0);
    Biff::u8(b, f.underline ? 1 : 0);
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::str(b, f.name.left(255), false);
    return b;
}

// The colours of a cell's look, as palette indexes (64: automatic).
struct XfColors {
    quint16 fill = 0; // 0: no fill
    quint16 left = 64, right = 64, top = 64, bottom = 64;
};

QByteArray xf(quint16 fontIndex, quint16 format, bool style, const SheetStyle& s = {}, const XfColors& colors = {})
{
    const quint8 hAlign = s.hAlign == HAlign::Right ? 3 : s.hAlign == HAlign::Center ? 2 : 0;
    const quint8 vAlign = s.vAlign == VAlign::Top ? 0 : s.vAlign == VAlign::Center ? 1 : 2;
    QByteArray b;
    Biff::u16(b, fontIndex);
    Biff::u16(b, format);
    Biff::u16(b, style ? 0xFFF5 : 0x0001); // style XF, or cell XF with parent 0, locked
    Biff::u8(b, quint8(hAlign | (s.wrap ? 0x08 : 0) | ((style ? 2 : vAlign) << 4)));
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, style ? 0 : 0xFC); // the cell XF sets its own attributes
    auto line = [](const SheetBorder& x) { return quint32(sheetLineCode(x.line)); };
    auto color = [](const SheetBorder& x, quint16 icv) { return x.line == SheetLine::None ? 0u : quint32(icv); };
    Biff::u32(b, line(s.left) | line(s.right) << 4 | line(s.top) << 8 | line(s.bottom) << 12
                     | color(s.left, colors.left) << 16 | color(s.right, colors.right) << 23);
    Biff::u32(b, color(s.top, colors.top) | color(s.bottom, colors.bottom) << 7 | quint32(colors.fill ? 1 : 0) << 26);
    // Pattern colours: the fill's, or automatic.
    Biff::u16(b, quint16((colors.fill ? colors.fill : 64) | 65 << 7));
    return b;
}

// The 56 colours of the workbook's palette (indexes 8 to 63): the colours
// the cells use, as far as they go, then Excel's own.
class Palette {
public:
    void use(const QColor& c)
    {
        if (!c.isValid())
            return;
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        if (std::find(m_used.begin(), m_used.end(), rgb) == m_used.end() && m_used.size() < 56)
            m_used.push_back(rgb);
    }
    // A colour's index; one past the palette's room takes the nearest.
    quint16 index(const QColor& c) const
    {
        const QRgb rgb = c.rgb() & 0xFFFFFF;
        int best = 0;
        long bestDistance = -1;
        for (std::size_t i = 0; i < m_used.size(); ++i) {
            const long dr = qRed(m_used[i]) - qRed(rgb), dg = qGreen(m_used[i]) - qGreen(rgb), db = qBlue(m_used[i]) - qBlue(rgb);
            const long d = dr * dr + dg * dg + db * db;
            if (bestDistance < 0 || d < bestDistance) {
                bestDistance = d;
                best = int(i);
            }
        }
        return quint16(8 + best);
    }
    QByteArray record() const
    {
        static constexpr QRgb excel[56] = {
            0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF, 0x800000, 0x008000,
            0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080, 0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF,
            0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF, 0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000,
            0x008080, 0x0000FF, 0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,
            0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696, 0x003366, 0x339966,
            0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333};
        QByteArray b;
        Biff::u16(b, 56);
        for (std::size_t i = 0; i < 56; ++i) {
            const QRgb c = i < m_used.size() ? m_used[i] : excel[i];
            Biff::u8(b, quint8(qRed(c)));
            Biff::u8(b, quint8(qGreen(c)));
            Biff::u8(b, quint8(qBlue(c)));
            Biff::u8(b, 0);
        }
        return b;
    }

private:
    std::vector<QRgb> m_used;
};

// The shared string table; strings split across CONTINUE records repeat
// their option byte, as the format requires.
QByteArray sstRecords(const QStringList& strings, int totalRefs)
{
    QByteArray out;
    QByteArray cur;
    quint16 type = 0x00FC;
    Biff::u32(cur, quint32(totalRefs));
    Biff::u32(cur, quint32(strings.size()));
    auto flush = [&] {
        Biff::u16(out, type);
        Biff::u16(out, quint16(cur.size()));
        out += cur;
        cur.clear();
        type = 0x003C;
    };
    constexpr int kMax = 8224;
    for (const QString& full : strings) {
        const QString s = full.left(32767);
        if (cur.size() + 3 + 2 > kMax) // header and at least one character
            flush();
        Biff::u16(cur, quint16(s.size()));
        Biff::u8(cur, 0x01);
        int i = 0;
        while (i < s.size()) {
            const int room = (kMax - int(cur.size())) / 2;
            if (room <= 0) {
                flush();
                Biff::u8(cur, 0x01);
                continue;
            }
            const int n = std::min<int>(room, int(s.size()) - i);
            for (int k = 0; k < n; ++k)
                Biff::u16(cur, s[i + k].unicode());
            i += n;
        }
    }
    flush();
    return out;
}

// A property set stream (summary or document summary information) of
// text properties: in code page 1252 when every text fits (what most readers
// expect), else in UTF-16 (code page 1200).
QByteArray propertySet(const QByteArray& fmtid, const std::vector<std::pair<quint32, QString>>& props)
{
    bool narrow = true;
    for (const auto& p : props)
        for (QChar c : p.second)
            if (c.unicode() > 0xFF || (c.unicode() >= 0x80 && c.unicode() < 0xA0))
                narrow = false;
    QByteArray section;
    std::vector<std::pair<quint32, QByteArray>> values;
    {
        QByteArray cp;
        Biff::u32(cp, 0x0002); // VT_I2
        Biff::u16(cp, narrow ? 1252 : 1200);
        Biff::u16(cp, 0);
        values.push_back({1, cp});
    }
    for (const auto& [id, text] : props) {
        if (text.isEmpty())
            continue;
        QByteArray v;
        Biff::u32(v, 0x001E); // VT_LPSTR in the set's code page
        const QString t = text + QChar(0);
        if (narrow) {
            Biff::u32(v, quint32(t.size()));
            v += t.toLatin1();
        } else {
            Biff::u32(v, quint32(t.size() * 2));
            for (QChar c : t)
                Biff::u16(v, c.unicode());
        }
        while (v.size() % 4)
            v += char(0);
        values.push_back({id, v});
    }
    const quint32 headerSize = 8 + 8 * quint32(values.size());
    QByteArray table, data;
    for (const auto& [id, v] : values) {
        Biff::u32(table, id);
        Biff::u32(table, headerSize + quint32(data.size()));
        data += v;
    }
    Biff::u32(section, headerSize + quint32(data.size()));
    Biff::u32(section, quint32(values.size()));
    section += table + data;

    QByteArray out;
    Biff::u16(out, 0xFFFE);
    Biff::u16(out, 0);
    Biff::u32(out, 0x00020006); // written on Windows NT 6
    out += QByteArray(16, '\0');
    Biff::u32(out, 1);
    out += fmtid;
    Biff::u32(out, 48);
    return out + section;
}

QByteArray guid(quint32 a, quint16 b, quint16 c, const std::array<quint8, 8>& d)
{
    QByteArray g;
    Biff::u32(g, a);
    Biff::u16(g, b);
    Biff::u16(g, c);
    for (quint8 x : d)
        g += char(x);
    return g;
}

quint16 builtinFormat(const QString& f)
{
    if (f == QLatin1String("0"))
        return 1;
    if (f == QLatin1String("0.00"))
        return 2;
    if (f == QLatin1String("#,##0"))
        return 3;
    if (f == QLatin1String("#,##0.00"))
        return 4;
    return 0;
}

// The workbook's shared tables: fonts, number formats, cell formats (XF)
// and strings, filled while the sheets are written.
class Workbook {
public:
    explicit Workbook(const std::vector<SheetGrid>& grids)
    {
        for (const SheetGrid& g : grids)
            for (const SheetStyle& s : g.styles) {
                m_palette.use(s.textColor);
                m_palette.use(s.fill);
                for (const SheetBorder* b : {&s.left, &s.right, &s.top, &s.bottom})
                    m_palette.use(b->color);
            }
        // XF 0-14 are the style XFs, 15 the default cell XF; fonts 0-3 the
        // defaults (index 4 does not exist in BIFF).
        for (int i = 0; i < 15; ++i)
            m_xfs.record(0x00E0, xf(0, 0, true));
        m_xfs.record(0x00E0, xf(0, 0, false));
        for (int i = 0; i < 4; ++i)
            m_fonts.record(0x0031, font(Font{}));
    }

    quint16 cellXf(const SheetStyle& s)
    {
        auto it = m_xfIndex.find(s);
        if (it != m_xfIndex.end())
            return it->second;
        Font f;
        if (!s.fontName.isEmpty())
            f.name = s.fontName;
        if (s.fontPoints > 0)
            f.points = s.fontPoints;
        f.bold = s.bold;
        f.italic = s.italic;
        f.underline = s.underline;
        f.strikeOut = s.strikeOut;
        if (s.textColor.isValid())
            f.color = m_palette.index(s.textColor);
        XfColors colors;
        if (s.fill.isValid())
            colors.fill = m_palette.index(s.fill);
        auto border = [this](const SheetBorder& b) { return b.color.isValid() ? m_palette.index(b.color) : quint16(64); };
        colors.left = border(s.left);
        colors.right = border(s.right);
        colors.top = border(s.top);
        colors.bottom = border(s.bottom);
        m_xfs.record(0x00E0, xf(fontIndex(f), formatIndex(s.numberFormat), false, s, colors));
        return m_xfIndex.emplace(s, m_nextXf++).first->second;
    }

    quint32 stringIndex(const QString& text)
    {
        ++m_refs;
        auto it = m_stringIndex.find(text);
        if (it == m_stringIndex.end()) {
            it = m_stringIndex.insert(text, quint32(m_strings.size()));
            m_strings << text;
        }
        return *it;
    }

    // The globals before the sheets: the tables and one BOUNDSHEET per
    // sheet at the offsets given.
    QByteArray globals(const QStringList& sheetNames, const std::vector<quint32>& offsets) const
    {
        Biff b;
        b.record(0x0809, bof(0x0005));
        QByteArray cp;
        Biff::u16(cp, 1200); // UTF-16
        b.record(0x0042, cp);
        QByteArray win;
        Biff::u16(win, 0);
        Biff::u16(win, 0);
        Biff::u16(win, 0x4000);
        Biff::u16(win, 0x2000);
        Biff::u16(win, 0x0038);
        Biff::u16(win, 0);
        Biff::u16(win, 0);
        Biff::u16(win, 1);
        Biff::u16(win, 600);
        b.record(0x003D, win);
        b.data += m_fonts.data;
        for (int i = 0; i < m_formats.size(); ++i) {
            QByteArray format;
            Biff::u16(format, quint16(164 + i));
            Biff::str(format, m_formats[i], true);
            b.record(0x041E, format);
        }
        b.data += m_xfs.data;
        QByteArray style;
        Biff::u16(style, 0x8000); // built-in style "Normal" on XF 0
        Biff::u8(style, 0);
        Biff::u8(style, 0xFF);
        b.record(0x0293, style);
        b.record(0x0092, m_palette.record());
        for (int i = 0; i < sheetNames.size(); ++i) {
            QByteArray sheetRec;
            Biff::u32(sheetRec, offsets[std::size_t(i)]);
            Biff::u8(sheetRec, 0); // visible
            Biff::u8(sheetRec, 0); // worksheet
            Biff::str(sheetRec, sheetNames[i], false);
            b.record(0x0085, sheetRec);
        }
        b.data += sstRecords(m_strings, m_refs);
        b.record(0x000A, {});
        return b.data;
    }

private:
    quint16 fontIndex(const Font& f)
    {
        if (!(f < Font{}) && !(Font{} < f))
            return 0;
        auto it = m_fontIndex.find(f);
        if (it != m_fontIndex.end())
            return it->second;
        m_fonts.record(0x0031, font(f));
        return m_fontIndex.emplace(f, m_nextFont++).first->second;
    }

    // Formats of their own (dates): FORMAT records from index 164 on.
    quint16 formatIndex(const QString& format)
    {
        if (const quint16 builtin = builtinFormat(format); builtin || format.isEmpty())
            return builtin;
        qsizetype i = m_formats.indexOf(format);
        if (i < 0) {
            i = m_formats.size();
            m_formats << format;
        }
        return quint16(164 + i);
    }

    Palette m_palette;
    Biff m_fonts;
    std::map<Font, quint16> m_fontIndex;
    quint16 m_nextFont = 5;
    QStringList m_formats;
    Biff m_xfs;
    std::unordered_map<SheetStyle, quint16, SheetStyleHash> m_xfIndex;
    quint16 m_nextXf = 16;
    QStringList m_strings;
    QHash<QString, quint32> m_stringIndex;
    int m_refs = 0;
};

// One worksheet's substream: page set-up (printed one page wide, as many
// tall as its pages, with the pages' breaks), columns, rows, cells, merged
// ranges.
QByteArray sheetStream(const SheetGrid& g, const PreparedPage& firstPage, int pages, bool selected, Workbook& book)
{
    Biff sheet;
    sheet.record(0x0809, bof(0x0010));
    QByteArray ws;
    Biff::u16(ws, 0x04C1 | 0x0100); // outline symbols, automatic breaks; fit to page
    sheet.record(0x0081, ws);
    if (!g.pageBreaks.empty()) {
        // Kept for a print that is not fitted; the format holds 1026.
        const std::size_t n = std::min<std::size_t>(g.pageBreaks.size(), 1026);
        QByteArray breaks;
        Biff::u16(breaks, quint16(n));
        for (std::size_t i = 0; i < n; ++i) {
            Biff::u16(breaks, quint16(g.pageBreaks[i]));
            Biff::u16(breaks, 0);
            Biff::u16(breaks, 255);
        }
        sheet.record(0x001B, breaks);
    }
    {
        const SheetPaper paper = sheetPaper(firstPage);
        QByteArray setup;
        Biff::u16(setup, quint16(paper.code));
        Biff::u16(setup, 100);                                  // scale, unused while fitting
        Biff::u16(setup, 1);                                    // first page number
        Biff::u16(setup, 1);                                    // pages wide
        Biff::u16(setup, quint16(std::clamp(pages, 1, 32767))); // pages tall
        // Paper size and orientation valid; portrait unless landscape.
        Biff::u16(setup, quint16(paper.landscape ? 0x0000 : 0x0002));
        Biff::u16(setup, 600);
        Biff::u16(setup, 600);
        Biff::f64(setup, 0.5); // header and footer margins in inches
        Biff::f64(setup, 0.5);
        Biff::u16(setup, 1); // copies
        sheet.record(0x00A1, setup);
    }
    {
        QByteArray dim;
        Biff::u32(dim, 0);
        Biff::u32(dim, quint32(g.rowHeights.size()));
        Biff::u16(dim, 0);
        Biff::u16(dim, quint16(g.columnWidths.size()));
        Biff::u16(dim, 0);
        sheet.record(0x0200, dim);
    }
    for (std::size_t c = 0; c < g.columnWidths.size(); ++c) {
        QByteArray ci;
        Biff::u16(ci, quint16(c));
        Biff::u16(ci, quint16(c));
        // 1/256 of the width of a character (about 7 px).
        Biff::u16(ci, quint16(std::clamp(g.columnWidths[c] / 7.0 * 256.0, 1.0, 65535.0)));
        Biff::u16(ci, 15);
        Biff::u16(ci, 0);
        Biff::u16(ci, 0);
        sheet.record(0x007D, ci);
    }
    for (std::size_t r = 0; r < g.rowHeights.size(); ++r) {
        QByteArray row;
        Biff::u16(row, quint16(r));
        Biff::u16(row, 0);
        Biff::u16(row, quint16(g.columnWidths.size()));
        // Height in twips (1/20 point; a pixel is 0.75 point), custom.
        Biff::u16(row, quint16(std::clamp(g.rowHeights[r] * 15.0, 20.0, 8000.0)));
        Biff::u16(row, 0);
        Biff::u16(row, 0);
        Biff::u32(row, 0x00000140 | (15u << 16)); // height set by hand
        sheet.record(0x0208, row);
    }
    std::vector<quint16> looks(g.styles.size());
    for (std::size_t i = 0; i < g.styles.size(); ++i)
        looks[i] = book.cellXf(g.styles[i]);
    auto blank = [&sheet](int row, int col, quint16 x) {
        QByteArray b;
        Biff::u16(b, quint16(row));
        Biff::u16(b, quint16(col));
        Biff::u16(b, x);
        sheet.record(0x0201, b);
    };
    for (const SheetCell& c : g.cells) {
        const quint16 x = looks[std::size_t(c.style)];
        QByteArray b;
        Biff::u16(b, quint16(c.row));
        Biff::u16(b, quint16(c.col));
        Biff::u16(b, x);
        if (c.isNumber && std::isfinite(c.number)) {
            Biff::f64(b, c.number);
            sheet.record(0x0203, b);
        } else if (!c.text.isEmpty()) {
            Biff::u32(b, book.stringIndex(c.text));
            sheet.record(0x00FD, b);
        } else {
            sheet.record(0x0201, b);
        }
        // The cells a merged range covers carry its look, so that its frame
        // and fill reach its far edges.
        for (int r = c.row; r <= c.lastRow; ++r)
            for (int col = c.col; col <= c.lastCol; ++col)
                if (r != c.row || col != c.col)
                    blank(r, col, x);
    }
    {
        QByteArray w;
        // Gridlines, headers, zeros; the first sheet is the one selected.
        Biff::u16(w, selected ? 0x06B6 : 0x00B6);
        Biff::u16(w, 0);
        Biff::u16(w, 0);
        Biff::u16(w, 64);
        Biff::u16(w, 0);
        Biff::u16(w, 0);
        Biff::u16(w, 0);
        Biff::u32(w, 0);
        sheet.record(0x023E, w);
    }
    QByteArray ranges;
    int count = 0;
    auto flushMerges = [&] {
        if (count == 0)
            return;
        QByteArray rec;
        Biff::u16(rec, quint16(count));
        sheet.record(0x00E5, rec + ranges);
        ranges.clear();
        count = 0;
    };
    for (const SheetCell& c : g.cells) {
        if (!c.merged())
            continue;
        Biff::u16(ranges, quint16(c.row));
        Biff::u16(ranges, quint16(c.lastRow));
        Biff::u16(ranges, quint16(c.col));
        Biff::u16(ranges, quint16(c.lastCol));
        if (++count == 1026) // the most one record holds
            flushMerges();
    }
    flushMerges();
    sheet.record(0x000A, {});
    return sheet.data;
}

} // namespace

Status exportXls(const PreparedReport& report, const QString& fileName, const SheetOptions& options)
{
    if (report.pageCount() == 0)
        return Status::fail(engineText(QStringLiteral("Nie sú žiadne strany na export")));
    const double tol = std::max(0.01, options.inaccuracyMm * kPixelsPerMm);
    // One sheet of every page, or one of each page.
    std::vector<SheetGrid> grids;
    std::vector<int> firstPages;
    for (int p = 0; p < report.pageCount(); p = options.sheetPerPage ? p + 1 : report.pageCount()) {
        const int last = options.sheetPerPage ? p : report.pageCount() - 1;
        grids.push_back(buildSheetGrid(report.pages, p, last, tol));
        firstPages.push_back(p);
        if (grids.back().rowHeights.size() > 65536 || grids.back().columnWidths.size() > 256)
            return Status::fail(engineText(QStringLiteral("Zostava je príliš veľká pre hárok Excel 97-2003")));
    }
    Workbook book(grids);
    QStringList names;
    std::vector<QByteArray> sheets;
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const int first = firstPages[i];
        const int pages = options.sheetPerPage ? 1 : report.pageCount();
        sheets.push_back(sheetStream(grids[i], report.pages[std::size_t(first)], pages, i == 0, book));
        if (options.sheetPerPage)
            names << sheetNameOf(options.pageSheetName.arg(first + 1), names);
        else
            names << sheetNameOf(options.title.trimmed().isEmpty() ? options.sheetName : options.title, names);
        if (options.progress && !options.progress(first + pages, report.pageCount()))
            return Status::fail(engineText(QStringLiteral("Export bol zrušený")));
    }
    // The cell formats were added while the sheets were written; the
    // globals' size fixes the sheets' offsets.
    std::vector<quint32> offsets(sheets.size(), 0);
    quint32 at = quint32(book.globals(names, offsets).size());
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        offsets[i] = at;
        at += quint32(sheets[i].size());
    }
    QByteArray workbook = book.globals(names, offsets);
    for (const QByteArray& sheet : sheets)
        workbook += sheet;

    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    // Stream names in the order compound file readers search them: shorter
    // first.
    const QByteArray summary = propertySet(guid(0xF29F85E0, 0x4FF9, 0x1068, {0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9}),
                                           {{2, options.title}, {4, options.author}, {6, options.comment},
                                           });
    const QByteArray docSummary = propertySet(guid(0xD5CDD502, 0x2E9C, 0x101B, {0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE}),
                                              {{15, options.company}});
    f.write(buildCompoundFile({{QStringLiteral("Workbook"), workbook},
                               {QStringLiteral("\x05SummaryInformation"), summary},
                               {QStringLiteral("\x05DocumentSummaryInformation"), docSummary}}));
    if (!f.commit())
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    return Status::ok();
}

} // namespace borvik::report
