#include "report/kinds/Gradient.h"

#include <QGradient>

#include <cmath>

namespace borvik::report {

namespace {

using T = AttributeType;

struct GradientSpec : ObjectSpec {
    enum class Style { Horizontal, Vertical, Elliptic, Rectangle, VertCenter, HorizCenter };
    Style style = Style::Horizontal;
    QColor begin = Qt::white;
    QColor end = Qt::black;
};

// In the order of GradientSpec::Style.
constexpr AttributeChoice kStyles[] = {{"gsHorizontal", "Vodorovne"},       {"gsVertical", "Zvisle"},
                                       {"gsElliptic", "Elipsa"},            {"gsRectangle", "Obdĺžnik"},
                                       {"gsVertCenter", "Zvisle od stredu"}, {"gsHorizCenter", "Vodorovne od stredu"}};

constexpr Attribute Style{"Style", T::Choice, "gsHorizontal", "Smer", group::General, kStyles};
constexpr Attribute BeginColor{"BeginColor", T::Color, "16777215", "Farba začiatku", group::General};
constexpr Attribute EndColor{"EndColor", T::Color, "0", "Farba konca", group::General};

void readGradient(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    auto s = std::make_shared<GradientSpec>();
    s->begin = BeginColor.color(a, Qt::white);
    s->end = EndColor.color(a, Qt::black);
    const QString style = Style.text(a);
    for (std::size_t i = 0; i < std::size(kStyles); ++i)
        if (style == QLatin1String(kStyles[i].value))
            s->style = GradientSpec::Style(i);
    o.spec = std::move(s);
}

QBrush gradientBrush(const GradientSpec& s, const QRectF& r)
{
    using St = GradientSpec::Style;
    switch (s.style) {
    case St::Horizontal: {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, s.begin);
        g.setColorAt(1, s.end);
        return g;
    }
    case St::Vertical: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, s.begin);
        g.setColorAt(1, s.end);
        return g;
    }
    case St::HorizCenter: {
        QLinearGradient g(r.topLeft(), r.topRight());
        g.setColorAt(0, s.begin);
        g.setColorAt(0.5, s.end);
        g.setColorAt(1, s.begin);
        return g;
    }
    case St::VertCenter: {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, s.begin);
        g.setColorAt(0.5, s.end);
        g.setColorAt(1, s.begin);
        return g;
    }
    case St::Elliptic:
    case St::Rectangle: {
        QRadialGradient g(r.center(), std::hypot(r.width(), r.height()) / 2);
        g.setColorAt(0, s.end);
        g.setColorAt(1, s.begin);
        return g;
    }
    }
    return QBrush(s.begin);
}

void gradient(const TemplateObject& o, const QRectF& rect, int band, QList<Primitive>& out)
{
    QPainterPath path;
    path.addRect(rect);
    out.append(fillPrimitive(path, gradientBrush(static_cast<const GradientSpec&>(*o.spec), rect)));
    objectFrame(o, rect, band, out);
}

void printGradient(const TemplateObject& o, const QRectF& rect, int band, ObjectReader&, QList<Primitive>& out)
{
    gradient(o, rect, band, out);
}

void designGradient(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out) { gradient(o, rect, -1, out); }

void drawGradient(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawFromSpec(o, c, box, out, designGradient, printGradient);
}

constexpr const Attribute* kRows[] = {&Style, &BeginColor, &EndColor};

AttributeList newGradient()
{
    return {BeginColor.initial(), EndColor(QStringLiteral("12615680")), Style.initial()};
}

} // namespace

const ObjectKind& gradientKind()
{
    static const ObjectKind kind{.tag = "TfrxGradientView",
                                 .read = readGradient,
                                 .draw = drawGradient,
                                 .rows = kRows,
                                 .caption = "Prechod farieb",
                                 .glyph = 0xf042,
                                 .namePrefix = "Gradient",
                                 .size = {200, 40},
                                 .newAttributes = newGradient};
    return kind;
}

} // namespace borvik::report
