#include "report/TemplateAttributes.h"

#include <cmath>

namespace borvik::report {

namespace {

// Bit masks may also be written as Delphi sets: "[fsBold,fsItalic]".
int setBits(const QString& text, std::initializer_list<const char*> names)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        return v;
    int out = 0;
    int bit = 0;
    for (const char* name : names) {
        if (text.contains(QLatin1String(name), Qt::CaseInsensitive))
            out |= 1 << bit;
        ++bit;
    }
    return out;
}

QString nameOf(const char* key) { return QString::fromLatin1(key); }

} // namespace

bool Attribute::in(const TemplateNode& node) const
{
    return node.has(name()) || (alias && node.has(nameOf(alias))) || (older && node.has(nameOf(older)));
}

QString Attribute::text(const TemplateNode& node) const
{
    if (alias)
        if (QString v = node.attr(nameOf(alias)); !v.isEmpty())
            return v;
    QString v = node.attr(name());
    if (v.isEmpty() && older)
        v = node.attr(nameOf(older));
    return v;
}

QString Attribute::value(const TemplateNode& node) const
{
    if (alias && node.has(nameOf(alias)))
        return node.attr(nameOf(alias));
    if (node.has(name()))
        return node.attr(name());
    if (older && node.has(nameOf(older)))
        return node.attr(nameOf(older));
    return QString::fromUtf8(fallback);
}

double Attribute::number(const TemplateNode& node) const
{
    return number(node, templateNumber(QString::fromLatin1(fallback), 0));
}

double Attribute::number(const TemplateNode& node, double fallbackValue) const
{
    return templateNumber(text(node), fallbackValue);
}

bool Attribute::flag(const TemplateNode& node) const
{
    return templateFlag(text(node), templateFlag(QString::fromLatin1(fallback), false));
}

QColor Attribute::color(const TemplateNode& node, const QColor& fallbackColor) const
{
    return templateColor(text(node), fallbackColor);
}

double templateNumber(const QString& text, double fallback)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return fallback;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : fallback;
}

QString templateNumberText(double value, const QString& like)
{
    if (!std::isfinite(value))
        value = 0;
    QString text = QString::number(std::round(value * 1e5) / 1e5, 'f', 5);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == u"-0")
        text = QStringLiteral("0");
    if (like.contains(QLatin1Char(',')))
        text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

QColor templateColor(const QString& text, const QColor& fallback)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    if (v == 0x1FFFFFFF || v == 0x20000000)
        return {}; // none / default: nothing painted
    if (v < 0 || v >= 0x80000000LL) {
        // System colours; the ones templates use.
        switch (int(v & 0xFF)) {
        case 5: return Qt::white;                 // window
        case 8: return Qt::black;                 // window text
        case 15: return QColor(0xF0, 0xF0, 0xF0); // button face
        case 16: return QColor(0xA0, 0xA0, 0xA0); // button shadow
        case 18: return Qt::black;                // button text
        case 13: return QColor(0x33, 0x99, 0xFF); // highlight
        default: return fallback;
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QString templateColorText(const QColor& c)
{
    if (!c.isValid())
        return QStringLiteral("536870911");
    return QString::number((c.blue() << 16) | (c.green() << 8) | c.red());
}

bool templateFlag(const QString& text, bool fallback)
{
    const QString v = text.trimmed();
    if (v.isEmpty())
        return fallback;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

double fontPixelsOfHeight(double height) { return height < 0 ? -height : height * 0.85; }

double templateFontPixels(const QString& height, double fallback)
{
    const double pixels = fontPixelsOfHeight(templateNumber(height, 0));
    return pixels > 0 ? pixels : fallback;
}

int templateFontStyle(const QString& text) { return setBits(text, {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"}); }

int templateFrameLines(const QString& text) { return setBits(text, {"ftLeft", "ftRight", "ftTop", "ftBottom"}); }

Qt::PenStyle templateFrameStyle(const QString& text)
{
    if (text == u"fsDash")
        return Qt::DashLine;
    if (text == u"fsDot" || text == u"fsAltDot")
        return Qt::DotLine;
    if (text == u"fsDashDot")
        return Qt::DashDotLine;
    if (text == u"fsDashDotDot")
        return Qt::DashDotDotLine;
    return Qt::SolidLine;
}

HAlign templateHAlign(const QString& text, HAlign fallback)
{
    return text == QLatin1String("haLeft")     ? HAlign::Left
           : text == QLatin1String("haRight")  ? HAlign::Right
           : text == QLatin1String("haCenter") ? HAlign::Center
           : text == QLatin1String("haBlock")  ? HAlign::Block
                                               : fallback;
}

VAlign templateVAlign(const QString& text, VAlign fallback)
{
    return text == QLatin1String("vaTop")      ? VAlign::Top
           : text == QLatin1String("vaBottom") ? VAlign::Bottom
           : text == QLatin1String("vaCenter") ? VAlign::Center
                                               : fallback;
}

void readTemplateFont(const TemplateNode& node, const char* prefix, QString& family, double& pixels, int& style,
                      QColor& color)
{
    const auto get = [&](const Attribute& a) { return node.attr(QString::fromLatin1(prefix) + a.name()); };
    if (const QString name = get(common::FontName); !name.isEmpty())
        family = name;
    pixels = templateFontPixels(get(common::FontHeight), pixels);
    if (const QString styles = get(common::FontStyle); !styles.isEmpty())
        style = templateFontStyle(styles);
    if (const QColor c = templateColor(get(common::FontColor), color); c.isValid())
        color = c;
}

void readTemplateFont(const TemplateNode& node, ObjectFont& font, const char* prefix)
{
    readTemplateFont(node, prefix, font.family, font.pixels, font.style, font.color);
}

void readTemplateFrame(const TemplateNode& node, int& lines, double& width, QColor& color, Qt::PenStyle& style)
{
    lines = templateFrameLines(common::FrameLines.text(node));
    width = common::FrameWidth.number(node);
    color = common::FrameColor.color(node, Qt::black);
    style = templateFrameStyle(common::FrameStyle.text(node));
    if (!color.isValid())
        lines = 0;
}

AttributeList fontAttributes(int pixels)
{
    return {common::FontCharset(QStringLiteral("1")), common::FontColor(QStringLiteral("0")),
            common::FontHeight(QString::number(-pixels)), common::FontName(QStringLiteral("Arial")),
            common::FontStyle(QStringLiteral("0"))};
}

AttributeList dataSetAttributes(const QString& dataSet)
{
    return {common::DataSet(dataSet), {QString::fromLatin1(common::DataSet.alias), dataSet}};
}

} // namespace borvik::report
