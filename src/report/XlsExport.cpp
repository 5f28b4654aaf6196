#include "report/CompoundFile.h"
#include "report/EngineText.h"
#include "report/Export.h"
#include "report/SheetGrid.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QtEndian>

#include <array>
#include <cmath>
#include <map>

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

QByteArray font(bool bold, bool italic)
{
    QByteArray b;
    Biff::u16(b, 200); // 10 pt in twips
    Biff::u16(b, quint16((bold ? 0x0001 : 0) | (italic ? 0x0002 : 0))); // bit 0 repeats the weight for older readers
    Biff::u16(b, 0x7FFF);
    Biff::u16(b, bold ? 700 : 400);
    Biff::u16(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::str(b, QStringLiteral("Arial"), false);
    return b;
}

QByteArray xf(quint16 fontIndex, quint16 format, bool style, quint8 hAlign)
{
    QByteArray b;
    Biff::u16(b, fontIndex);
    Biff::u16(b, format);
    Biff::u16(b, style ? 0xFFF5 : 0x0001); // style XF, or cell XF with parent 0, locked
    Biff::u8(b, quint8(hAlign | (2 << 4))); // vertical: bottom
    Biff::u8(b, 0);
    Biff::u8(b, 0);
    Biff::u8(b, style ? 0 : 0xF8); // the cell XF sets its own attributes
    Biff::u32(b, 0);
    Biff::u32(b, 0);
    Biff::u16(b, 0x20C0); // pattern colours: automatic
    return b;
}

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

} // namespace

Status exportXls(const PreparedReport& report, const QString& fileName, const SheetOptions& options)
{
    if (report.pageCount() == 0)
        return Status::fail(engineText(QStringLiteral("Nie sú žiadne strany na export")));
    const double tol = std::max(0.01, options.inaccuracyMm * kPixelsPerMm);
    const SheetGrid g = buildSheetGrid(report.pages, 0, report.pageCount() - 1, tol);
    if (g.rowHeights.size() > 65536 || g.columnWidths.size() > 256)
        return Status::fail(engineText(QStringLiteral("Zostava je príliš veľká pre hárok Excel 97-2003")));

    // Cell styles: font (regular, bold, italic, bold italic) x alignment x
    // number format. XF 0-14 are the style XFs, 15 the default cell XF.
    std::map<std::tuple<int, int, int>, quint16> xfIndex;
    QByteArray xfRecords;
    Biff xfs;
    for (int i = 0; i < 15; ++i)
        xfs.record(0x00E0, xf(0, 0, true, 0));
    xfs.record(0x00E0, xf(0, 0, false, 0));
    quint16 nextXf = 16;
    // Formats of their own (dates): FORMAT records from index 164 on.
    QStringList customFormats;
    auto formatIndex = [&](const QString& format) -> int {
        if (const quint16 builtin = builtinFormat(format); builtin || format.isEmpty())
            return builtin;
        qsizetype i = customFormats.indexOf(format);
        if (i < 0) {
            i = customFormats.size();
            customFormats << format;
        }
        return 164 + int(i);
    };
    auto cellXf = [&](const SheetCell& c) -> quint16 {
        const int f = (c.bold ? 1 : 0) | (c.italic ? 2 : 0);
        const int align = c.hAlign == HAlign::Right ? 3 : c.hAlign == HAlign::Center ? 2 : 0;
        const int fmt = c.isNumber ? formatIndex(c.numberFormat) : 0;
        if (f == 0 && align == 0 && fmt == 0)
            return 15;
        const auto key = std::make_tuple(f, align, fmt);
        auto it = xfIndex.find(key);
        if (it != xfIndex.end())
            return it->second;
        // Fonts 0-3 are regular; index 4 does not exist in BIFF; 5-7 are
        // bold, italic, bold italic.
        const quint16 fontIndex = f == 0 ? 0 : quint16(4 + f);
        xfs.record(0x00E0, xf(fontIndex, quint16(fmt), false, quint8(align)));
        xfIndex.emplace(key, nextXf);
        return nextXf++;
    };

    // Strings and cells of the sheet.
    QStringList strings;
    QHash<QString, int> stringIndex;
    int refs = 0;
    Biff sheet;
    sheet.record(0x0809, bof(0x0010));
    {
        // Printed, the sheet keeps to the report's pages: one page wide
        // and as many tall as the report has (fit to pages).
        QByteArray ws;
        Biff::u16(ws, 0x04C1 | 0x0100); // outline symbols, automatic breaks; fit to page
        sheet.record(0x0081, ws);
        const PreparedPage& first = report.pages.front();
        const double wMm = first.size.width() / kPixelsPerMm, hMm = first.size.height() / kPixelsPerMm;
        auto near = [](double a, double b) { return std::abs(a - b) < 2.0; };
        const bool landscape = first.landscape || wMm > hMm;
        const double shortMm = std::min(wMm, hMm), longMm = std::max(wMm, hMm);
        quint16 paper = 0; // not one of the sizes below: the printer's own
        if (near(shortMm, 210) && near(longMm, 297))
            paper = 9; // A4
        else if (near(shortMm, 148) && near(longMm, 210))
            paper = 11; // A5
        else if (near(shortMm, 297) && near(longMm, 420))
            paper = 8; // A3
        else if (near(shortMm, 215.9) && near(longMm, 279.4))
            paper = 1; // Letter
        QByteArray setup;
        Biff::u16(setup, paper);
        Biff::u16(setup, 100); // scale, unused while fitting
        Biff::u16(setup, 1);   // first page number
        Biff::u16(setup, 1);   // pages wide
        Biff::u16(setup, quint16(std::clamp(report.pageCount(), 1, 32767))); // pages tall
        // Paper size and orientation valid; portrait unless landscape.
        Biff::u16(setup, quint16(landscape ? 0x0000 : 0x0002));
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
        Biff::u16(ci, quint16(std::clamp(g.columnWidths[c] / 7.0 * 256.0, 256.0, 65535.0)));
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
    for (const SheetCell& c : g.cells) {
        const quint16 x = cellXf(c);
        QByteArray b;
        Biff::u16(b, quint16(c.row));
        Biff::u16(b, quint16(c.col));
        Biff::u16(b, x);
        if (c.isNumber && std::isfinite(c.number)) {
            Biff::f64(b, c.number);
            sheet.record(0x0203, b);
            continue;
        }
        auto it = stringIndex.find(c.text);
        if (it == stringIndex.end()) {
            it = stringIndex.insert(c.text, int(strings.size()));
            strings << c.text;
        }
        ++refs;
        Biff::u32(b, quint32(*it));
        sheet.record(0x00FD, b);
    }
    {
        QByteArray w;
        Biff::u16(w, 0x06B6); // gridlines, headers, zeros, first sheet selected
        Biff::u16(w, 0);
        Biff::u16(w, 0);
        Biff::u16(w, 64);
        Biff::u16(w, 0);
        Biff::u16(w, 0);
        Biff::u16(w, 0);
        Biff::u32(w, 0);
        sheet.record(0x023E, w);
    }
    sheet.record(0x000A, {});

    // Workbook globals.
    auto globals = [&](quint32 sheetOffset) {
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
        for (int i = 0; i < 4; ++i)
            b.record(0x0031, font(false, false));
        b.record(0x0031, font(true, false));
        b.record(0x0031, font(false, true));
        b.record(0x0031, font(true, true));
        for (int i = 0; i < customFormats.size(); ++i) {
            QByteArray format;
            Biff::u16(format, quint16(164 + i));
            Biff::str(format, customFormats[i], true);
            b.record(0x041E, format);
        }
        b.data += xfs.data;
        QByteArray style;
        Biff::u16(style, 0x8000); // built-in style "Normal" on XF 0
        Biff::u8(style, 0);
        Biff::u8(style, 0xFF);
        b.record(0x0293, style);
        QByteArray sheetRec;
        Biff::u32(sheetRec, sheetOffset);
        Biff::u8(sheetRec, 0); // visible
        Biff::u8(sheetRec, 0); // worksheet
        QString name = options.title.trimmed().left(31);
        for (QChar bad : QStringLiteral("[]:*?/\\"))
            name.replace(bad, QLatin1Char('_'));
        Biff::str(sheetRec, name.isEmpty() ? (options.sheetName.isEmpty() ? QStringLiteral("Sheet1") : options.sheetName.left(31)) : name, false);
        b.record(0x0085, sheetRec);
        b.data += sstRecords(strings, refs);
        b.record(0x000A, {});
        return b.data;
    };
    // Cell XFs were added while the sheet was written; the globals' size
    // fixes the sheet's offset.
    const QByteArray probe = globals(0);
    QByteArray workbook = globals(quint32(probe.size()));
    workbook += sheet.data;

    if (options.progress && !options.progress(report.pageCount(), report.pageCount()))
        return Status::fail(engineText(QStringLiteral("Export bol zrušený")));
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
