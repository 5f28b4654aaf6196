#include "report/kinds/LineShape.h"

#include <cmath>

namespace borvik::report {

namespace {

using T = AttributeType;

// A line keeps its colour as Frame.Color in some templates.
constexpr Attribute LineColor{
    .key = "Color", .type = T::Color, .fallback = "0", .caption = "Farba", .group = group::Frame, .alias = "Frame.Color"};
constexpr Attribute LineWidth{"Frame.Width", T::Number, "1", "Hrúbka", group::Frame};
constexpr Attribute Diagonal{"Diagonal", T::Bool, "False", "Šikmá", group::General};

constexpr AttributeChoice kShapes[] = {{"skRectangle", "Obdĺžnik"}, {"skEllipse", "Elipsa"}};
constexpr Attribute Shape{"Shape", T::Choice, "skRectangle", "Tvar", group::General, kShapes};

void readLine(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    o.diagonal = Diagonal.flag(a);
    o.frameColor = LineColor.color(a, Qt::black);
}

void readShape(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    o.ellipse = Shape.text(a) == QLatin1String("skEllipse");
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

constexpr const Attribute* kLineRows[] = {&LineWidth, &LineColor, &Diagonal};
constexpr const Attribute* kShapeRows[] = {&Shape, &common::FrameWidth, &common::FrameColor, &common::Fill};

AttributeList newLine() { return {LineColor.initial(), Diagonal.initial(), common::FrameLines(QString::number(FrameTop))}; }
AttributeList newShape() { return {Shape.initial()}; }

} // namespace

const ObjectKind& lineKind()
{
    static const ObjectKind kind{.tag = "TfrxLineView",
                                 .read = readLine,
                                 .draw = drawLine,
                                 .rows = kLineRows,
                                 .caption = "Čiara",
                                 .glyph = 0xf068,
                                 .namePrefix = "Line",
                                 .size = {100, 0},
                                 .newAttributes = newLine,
                                 .line = true};
    return kind;
}

const ObjectKind& shapeKind()
{
    static const ObjectKind kind{.tag = "TfrxShapeView",
                                 .read = readShape,
                                 .draw = drawShape,
                                 .rows = kShapeRows,
                                 .caption = "Tvar",
                                 .glyph = 0xf096,
                                 .namePrefix = "Shape",
                                 .size = {100, 50},
                                 .newAttributes = newShape,
                                 .outlined = true};
    return kind;
}

} // namespace borvik::report
