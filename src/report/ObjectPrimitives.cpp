#include "report/ObjectPrimitives.h"

#include "report/Kinds.h"
#include "report/ReportObjects.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cmath>

namespace borvik::report {

QString memoTagsToHtml(const QString& text, QString* plain)
{
    static const QRegularExpression tag(QStringLiteral(R"re(<(/?)(b|i|u|s|sub|sup|font|br)\b([^<>]*)>)re"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression color(QStringLiteral(R"re(color\s*=\s*["']?(#?[A-Za-z0-9]+))re"),
                                          QRegularExpression::CaseInsensitiveOption);
    QString html, bare;
    qsizetype at = 0;
    const auto literal = [&](QStringView s) {
        bare += s;
        html += s.toString().toHtmlEscaped();
    };
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        literal(QStringView(text).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        const bool closing = !m.captured(1).isEmpty();
        if (name == u"br") {
            bare += QLatin1Char('\n');
            html += QLatin1String("<br>");
        } else if (name == u"font" && !closing) {
            const QRegularExpressionMatch c = color.match(m.captured(3));
            // Delphi's colour names (clRed) are the same colours as the web's.
            QString value = c.hasMatch() ? c.captured(1) : QString();
            if (value.startsWith(QLatin1String("cl"), Qt::CaseInsensitive))
                value = value.mid(2);
            html += value.isEmpty() ? QStringLiteral("<font>") : QStringLiteral("<font color=\"%1\">").arg(value);
        } else {
            html += QLatin1Char('<') + m.captured(1) + name + QLatin1Char('>');
        }
    }
    literal(QStringView(text).mid(at));
    html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    if (plain)
        *plain = bare;
    return html;
}

namespace {

// The memo's font, colour and alignment around its tagged text, so the rich
// text looks as the memo would without tags.
QString memoRichText(const Primitive& p, QString* plain)
{
    const QString body = memoTagsToHtml(p.text, plain);
    const char* align = p.hAlign == HAlign::Right ? "right" : p.hAlign == HAlign::Center ? "center"
                        : p.hAlign == HAlign::Block                                      ? "justify"
                                                                                         : "left";
    QString style = QStringLiteral("font-family:'%1'; font-size:%2px; color:%3;")
                        .arg(p.fontFamily.toHtmlEscaped(), QString::number(p.fontPixels), p.textColor.name());
    if (p.fontStyle & FontBold)
        style += QLatin1String(" font-weight:bold;");
    if (p.fontStyle & FontItalic)
        style += QLatin1String(" font-style:italic;");
    if (p.fontStyle & (FontUnderline | FontStrikeOut))
        style += QString(QLatin1String(" text-decoration:%1;"))
                     .arg(QLatin1String(p.fontStyle & FontUnderline ? "underline" : "line-through"));
    if (!p.wordWrap)
        style += QLatin1String(" white-space:pre;");
    return QStringLiteral("<div align=\"%1\" style=\"%2\">%3</div>").arg(QLatin1String(align), style, body);
}

} // namespace

int objectPrimitives(const TemplateObject& o, const ObjectContent& c, const QPointF& origin, QList<Primitive>& out)
{
    Primitive p;
    p.rect = o.rect.translated(origin);
    if (c.height >= 0)
        p.rect.setHeight(c.height);
    p.fill = o.fill;
    p.frameLines = o.frameLines;
    p.frameWidth = o.frameWidth;
    p.frameColor = o.frameColor;
    p.frameStyle = o.frameStyle;
    const qsizetype first = out.size();
    objectKindOf(o).draw(o, c, p, out);
    return int(out.size() - first);
}

void drawMemo(const TemplateObject& o, const ObjectContent& c, Primitive& p, QList<Primitive>& out)
{
    const Highlight* h = c.highlight;
    if (h && !h->visible)
        return;
    if (h && h->applyFill && h->fill.isValid())
        p.fill = h->fill;
    if (h && h->applyFrame) {
        p.frameLines = h->frameLines;
        p.frameWidth = h->frameWidth;
        p.frameColor = h->frameColor;
    }
    if (c.text.isEmpty() && !p.fill.isValid() && p.frameLines == 0)
        return;
    if (c.width >= 0) {
        const double spare = p.rect.width() - c.width;
        p.rect.translate(o.hAlign == HAlign::Right ? spare : o.hAlign == HAlign::Center ? spare / 2 : 0, 0);
        p.rect.setWidth(c.width);
    }
    const bool font = h && h->applyFont;
    p.kind = Primitive::Kind::Text;
    p.text = c.text;
    p.fontFamily = font ? h->fontFamily : o.fontFamily;
    p.fontPixels = font ? h->fontPixels : o.fontPixels;
    p.fontStyle = font ? h->fontStyle : o.fontStyle;
    p.textColor = font ? h->textColor : o.textColor;
    p.hAlign = o.hAlign;
    p.vAlign = o.vAlign;
    // A memo as wide as its text must not wrap on a rounding.
    p.wordWrap = o.wordWrap && !o.autoWidth;
    p.gapX = o.gapX;
    p.gapY = o.gapY;
    p.isNumber = c.isNumber;
    p.number = c.number;
    p.isDate = c.isDate;
    p.dateFormat = c.dateFormat;
    if (o.htmlTags) {
        p.kind = Primitive::Kind::RichText;
        p.text = memoRichText(p, &p.sheetText);
    }
    out.push_back(std::move(p));
}

void drawPicture(const TemplateObject& o, const ObjectContent& c, Primitive& p, QList<Primitive>& out)
{
    p.kind = Primitive::Kind::Image;
    p.image = c.image;
    p.keepAspect = o.keepAspect;
    if (p.image.isNull() && p.frameLines == 0 && !p.fill.isValid())
        return;
    out.push_back(std::move(p));
}

void drawLine(const TemplateObject& o, const ObjectContent&, Primitive& p, QList<Primitive>& out)
{
    p.kind = Primitive::Kind::Line;
    p.fill = QColor();
    // A line runs along the longer side of its box unless it is diagonal.
    if (!o.diagonal) {
        if (std::fabs(o.rect.height()) < std::fabs(o.rect.width()))
            p.rect.setHeight(0);
        else
            p.rect.setWidth(0);
    }
    out.push_back(std::move(p));
}

void drawShape(const TemplateObject& o, const ObjectContent&, Primitive& p, QList<Primitive>& out)
{
    p.kind = o.ellipse ? Primitive::Kind::Ellipse : Primitive::Kind::Rect;
    p.frameLines = FrameAll;
    out.push_back(std::move(p));
}

QFont makeFont(const QString& family, double px, int style)
{
    QFont f(family);
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setBold(style & FontBold);
    f.setItalic(style & FontItalic);
    f.setUnderline(style & FontUnderline);
    f.setStrikeOut(style & FontStrikeOut);
    return f;
}

QString memoMeasuredText(const TemplateObject& o, const QString& text)
{
    if (!o.htmlTags)
        return text;
    QString plain;
    memoTagsToHtml(text, &plain);
    return plain;
}

double memoTextWidth(const TemplateObject& o, const QFont& font, const QString& text)
{
    return QFontMetricsF(font).boundingRect(QRectF(0, 0, 1e6, 1e6), 0, memoMeasuredText(o, text)).width() + 2 * o.gapX;
}

ObjectContent designContent(const TemplateObject& o)
{
    ObjectContent c;
    c.design = true;
    c.text = o.rawText;
    // Fonts need the GUI application; without one the memo keeps its size.
    if (o.autoWidth && qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        c.width = memoTextWidth(o, makeFont(o.fontFamily, o.fontPixels, o.fontStyle), o.rawText);
    return c;
}

} // namespace borvik::report
