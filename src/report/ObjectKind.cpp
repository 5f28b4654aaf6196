#include "report/ObjectKind.h"

#include "report/EngineText.h"

#include <QFont>

#include <cmath>

namespace borvik::report {

QString ObjectKind::scriptParent() const
{
    return QString::fromLatin1(extends ? extends : "TfrxView");
}

ObjectFont objectFont(const TemplateNode& node)
{
    ObjectFont f;
    readTemplateFont(node, f);
    if (f.pixels > 1000)
        f.pixels = 13;
    return f;
}

std::unique_ptr<Expr> optionalExpression(const QString& text, const QString& what, QStringList& warnings)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    QString err;
    auto e = parseExpression(text, &err);
    if (!e)
        warnings.append(engineText(QStringLiteral("%1 [%2] sa vynecháva: %3")).arg(what, text, err));
    return e;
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

Primitive textPrimitive(const QString& text, const QRectF& rect, const ObjectFont& font, HAlign h, VAlign v)
{
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.rect = rect;
    p.text = text;
    p.fontFamily = font.family;
    p.fontPixels = font.pixels;
    p.fontStyle = font.style;
    p.textColor = font.color;
    p.hAlign = h;
    p.vAlign = v;
    return p;
}

Primitive fillPrimitive(const QPainterPath& path, const QBrush& brush)
{
    Primitive p;
    p.kind = Primitive::Kind::Path;
    p.path = path;
    p.brush = brush;
    p.rect = path.boundingRect();
    return p;
}

void objectBackground(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    if (!o.fill.isValid())
        return;
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.rect = rect;
    p.fill = o.fill;
    out.append(p);
}

void objectFrame(const TemplateObject& o, const QRectF& rect, int band, QList<Primitive>& out)
{
    if (!o.frameLines)
        return;
    // An empty text draws exactly the frame lines the object has.
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.rect = rect;
    p.frameLines = o.frameLines;
    p.frameWidth = o.frameWidth;
    p.frameColor = o.frameColor;
    p.band = band;
    out.append(p);
}

void labelledFrame(const QString& label, const QRectF& rect, QList<Primitive>& out)
{
    ObjectFont f;
    f.color = QColor(0x60, 0x60, 0x60);
    Primitive p = textPrimitive(label, rect, f, HAlign::Center, VAlign::Center);
    p.frameLines = FrameAll;
    p.frameColor = QColor(0x90, 0x90, 0x90);
    p.fill = QColor(0xF4, 0xF4, 0xF4);
    p.sheetSkip = true;
    out.append(p);
}

void drawFromSpec(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out,
                  SpecDesign design, SpecPrint print)
{
    if (!o.spec)
        return;
    if (c.design) {
        design(o, box.rect, out);
        return;
    }
    if (!c.reader)
        return;
    const qsizetype first = out.size();
    print(o, box.rect, c.band, *c.reader, out);
    for (qsizetype i = first; i < out.size(); ++i)
        out[i].band = c.band;
}

} // namespace borvik::report
