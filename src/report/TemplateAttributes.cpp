#include "report/TemplateAttributes.h"

#include "report/ReportObjects.h"
#include "report/Template.h"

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

} // namespace

QString attrText(const TemplateNode& node, const char* name) { return node.attr(QString::fromLatin1(name)); }

double attrNumber(const TemplateNode& node, const char* name, double fallback)
{
    return templateNumber(attrText(node, name), fallback);
}

bool templateFlag(const QString& text, bool fallback)
{
    const QString v = text.trimmed();
    if (v.isEmpty())
        return fallback;
    return v.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || v == QLatin1String("1");
}

bool attrFlag(const TemplateNode& node, const char* name, bool fallback)
{
    return templateFlag(attrText(node, name), fallback);
}

QString attrDataSet(const TemplateNode& node)
{
    const QString name = attrText(node, "DataSetName");
    return name.isEmpty() ? attrText(node, "DataSet") : name;
}

QString attrFillText(const TemplateNode& node, const char* prefix)
{
    const QString p = QString::fromLatin1(prefix);
    const QString fill = node.attr(p + QStringLiteral("Fill.BackColor"));
    return fill.isEmpty() ? node.attr(p + QStringLiteral("Color")) : fill;
}

QColor attrColor(const TemplateNode& node, const char* name, const QColor& fallback)
{
    return templateColor(attrText(node, name), fallback);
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
    return text == QLatin1String("vaTop")       ? VAlign::Top
           : text == QLatin1String("vaBottom")  ? VAlign::Bottom
           : text == QLatin1String("vaCenter")  ? VAlign::Center
                                                : fallback;
}

void readTemplateFont(const TemplateNode& node, const char* prefix, QString& family, double& pixels, int& style,
                      QColor& color)
{
    const auto get = [&](const char* name) { return node.attr(QString::fromLatin1(prefix) + QString::fromLatin1(name)); };
    if (const QString name = get("Font.Name"); !name.isEmpty())
        family = name;
    pixels = templateFontPixels(get("Font.Height"), pixels);
    if (const QString styles = get("Font.Style"); !styles.isEmpty())
        style = templateFontStyle(styles);
    if (const QColor c = templateColor(get("Font.Color"), color); c.isValid())
        color = c;
}

void readTemplateFont(const TemplateNode& node, ObjectFont& font, const char* prefix)
{
    readTemplateFont(node, prefix, font.family, font.pixels, font.style, font.color);
}

} // namespace borvik::report
