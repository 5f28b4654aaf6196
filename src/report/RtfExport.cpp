#include "report/Export.h"
#include "report/EngineText.h"
#include "report/Rtf.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <map>

namespace borvik::report {

namespace {

constexpr int kTwipsPerPixel = 15; // 1440 per inch, 96 pixels per inch

int tw(double px) { return int(std::lround(px * kTwipsPerPixel)); }

class Tables {
public:
    int font(const QString& family)
    {
        const QString f = family.isEmpty() ? QStringLiteral("Arial") : family;
        auto it = m_fonts.find(f);
        if (it != m_fonts.end())
            return it->second;
        const int i = int(m_fonts.size());
        m_fonts.emplace(f, i);
        m_fontOrder.push_back(f);
        return i;
    }
    int color(const QColor& c)
    {
        const QRgb rgb = c.isValid() ? c.rgb() : qRgb(0, 0, 0);
        auto it = m_colors.find(rgb);
        if (it != m_colors.end())
            return it->second;
        const int i = int(m_colors.size()) + 1; // 0 is "auto"
        m_colors.emplace(rgb, i);
        m_colorOrder.push_back(rgb);
        return i;
    }
    QByteArray header() const
    {
        QByteArray h = "{\\fonttbl";
        for (int i = 0; i < int(m_fontOrder.size()); ++i)
            h += "{\\f" + QByteArray::number(i) + "\\fswiss\\fcharset0 " + rtfEscaped(m_fontOrder[i]) + ";}";
        h += "}\n{\\colortbl;";
        for (QRgb c : m_colorOrder)
            h += "\\red" + QByteArray::number(qRed(c)) + "\\green" + QByteArray::number(qGreen(c)) + "\\blue"
                 + QByteArray::number(qBlue(c)) + ';';
        h += "}\n";
        return h;
    }

private:
    std::map<QString, int> m_fonts;
    std::vector<QString> m_fontOrder;
    std::map<QRgb, int> m_colors;
    std::vector<QRgb> m_colorOrder;
};

QByteArray textFormat(const Primitive& p, Tables& t)
{
    QByteArray f;
    switch (p.hAlign) {
    case HAlign::Right: f += "\\qr"; break;
    case HAlign::Center: f += "\\qc"; break;
    case HAlign::Block: f += "\\qj"; break;
    default: f += "\\ql"; break;
    }
    f += "\\f" + QByteArray::number(t.font(p.fontFamily));
    // Half points; a pixel is 0.75 point.
    f += "\\fs" + QByteArray::number(std::max(2, int(std::lround(p.fontPixels * 1.5))));
    f += "\\cf" + QByteArray::number(t.color(p.textColor));
    if (p.fontStyle & FontBold)
        f += "\\b";
    if (p.fontStyle & FontItalic)
        f += "\\i";
    if (p.fontStyle & FontUnderline)
        f += "\\ul";
    if (p.fontStyle & FontStrikeOut)
        f += "\\strike";
    return f + ' ';
}

QByteArray borders(const Primitive& p)
{
    QByteArray b;
    const QByteArray w = "\\brdrs\\brdrw" + QByteArray::number(std::max(1, tw(p.frameWidth))) + ' ';
    if (p.frameLines & FrameTop)
        b += "\\clbrdrt" + w;
    if (p.frameLines & FrameLeft)
        b += "\\clbrdrl" + w;
    if (p.frameLines & FrameBottom)
        b += "\\clbrdrb" + w;
    if (p.frameLines & FrameRight)
        b += "\\clbrdrr" + w;
    return b;
}

} // namespace

Status exportRtf(const PreparedReport& report, const QString& fileName, const RtfOptions& options)
{
    if (report.pageCount() == 0)
        return Status::fail(engineText(QStringLiteral("Nie sú žiadne strany na export")));
    Tables tables;
    QByteArray body;
    const PreparedPage& first = report.pages.front();
    // The left edge of the leftmost text is the page's margin.
    double left = first.size.width();
    for (const PreparedPage& page : report.pages)
        for (const Primitive& p : page.items)
            if (!exportedText(p).isEmpty())
                left = std::min(left, p.rect.left());
    if (left >= first.size.width())
        left = 0;

    for (int pi = 0; pi < report.pageCount(); ++pi) {
        const PreparedPage& page = report.pages[pi];
        if (pi > 0)
            body += "\\page\n";
        // Each band instance becomes one table row of its texts.
        std::map<int, std::vector<const Primitive*>> bands;
        for (const Primitive& p : page.items)
            if (!exportedText(p).isEmpty())
                bands[p.band].push_back(&p);
        // A band's texts that stand one below the other (a header with an
        // address under the name) are rows of their own: a table row lays
        // its cells side by side, so stacked texts in one row would get
        // cells a pixel wide.
        std::vector<std::vector<const Primitive*>> rows;
        for (auto& [band, items] : bands) {
            std::sort(items.begin(), items.end(),
                      [](const Primitive* a, const Primitive* b) { return a->rect.top() < b->rect.top(); });
            double lineBottom = -1;
            for (const Primitive* p : items) {
                if (lineBottom < 0 || p->rect.top() >= lineBottom - 1) {
                    rows.emplace_back();
                    lineBottom = p->rect.bottom();
                } else {
                    lineBottom = std::max(lineBottom, p->rect.bottom());
                }
                rows.back().push_back(p);
            }
        }
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            double ta = 1e9, tb = 1e9;
            for (auto* p : a)
                ta = std::min(ta, p->rect.top());
            for (auto* p : b)
                tb = std::min(tb, p->rect.top());
            return ta < tb;
        });
        double lastBottom = -1;
        for (auto& items : rows) {
            std::sort(items.begin(), items.end(),
                      [](const Primitive* a, const Primitive* b) { return a->rect.left() < b->rect.left(); });
            double top = 1e9, bottom = 0;
            for (auto* p : items) {
                top = std::min(top, p->rect.top());
                bottom = std::max(bottom, p->rect.bottom());
            }
            // Keep vertical gaps between bands.
            if (lastBottom >= 0 && top - lastBottom > 4)
                body += "\\pard\\plain\\sl-" + QByteArray::number(tw(top - lastBottom)) + "\\slmult0\\par\n";
            lastBottom = bottom;
            QByteArray defs = "\\trowd\\trgaph30\\trleft0\\trrh" + QByteArray::number(tw(bottom - top));
            QByteArray cells;
            double x = left;
            for (const Primitive* p : items) {
                if (p->rect.left() - x > 2) {
                    // Empty cell for the gap before this text.
                    defs += "\\cellx" + QByteArray::number(tw(p->rect.left() - left));
                    cells += "\\pard\\intbl\\cell ";
                    x = p->rect.left();
                }
                const double right = std::max(p->rect.right(), x + 1);
                defs += borders(*p) + "\\cellx" + QByteArray::number(tw(right - left));
                cells += "\\pard\\intbl\\plain" + textFormat(*p, tables) + rtfEscaped(exportedText(*p)) + "\\cell ";
                x = right;
            }
            body += defs + '\n' + cells + "\\row\n";
        }
        if (options.progress && !options.progress(pi + 1, report.pageCount()))
            return Status::fail(engineText(QStringLiteral("Export bol zrušený")));
    }

    QByteArray doc = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n";
    doc += tables.header();
    doc += "{\\info{\\title " + rtfEscaped(options.title) + "}{\\author " + rtfEscaped(options.author) + "}}\n";
    const bool landscape = first.size.width() > first.size.height();
    doc += "\\paperw" + QByteArray::number(tw(first.size.width())) + "\\paperh" + QByteArray::number(tw(first.size.height()));
    if (landscape)
        doc += "\\landscape";
    doc += "\\margl" + QByteArray::number(tw(left)) + "\\margr" + QByteArray::number(tw(left)) + "\\margt"
           + QByteArray::number(tw(left)) + "\\margb" + QByteArray::number(tw(left)) + '\n';
    doc += body;
    doc += "}\n";

    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    f.write(doc);
    if (!f.commit())
        return Status::fail(engineText(QStringLiteral("Súbor %1 sa nedá zapísať")).arg(fileName));
    return Status::ok();
}

} // namespace borvik::report
