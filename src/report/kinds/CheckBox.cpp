#include "report/kinds/CheckBox.h"

#include "report/EngineText.h"

#include <algorithm>

namespace borvik::report {

namespace {

using T = AttributeType;

struct CheckBoxSpec : ObjectSpec {
    std::unique_ptr<Expr> expression; // Expression; else the field, else Checked
    bool checked = true;
    bool crossWhenChecked = false;  // CheckStyle csCross
    bool crossWhenUnchecked = true; // UncheckStyle usCross (else nothing)
    QColor checkColor = Qt::black;
};

constexpr AttributeChoice kCheckStyles[] = {
    {"csCheck", "Fajka"}, {"csCross", "Krížik"}, {"csLineCross", "Preškrtnutie"}, {"csPlus", "Plus"}};
constexpr AttributeChoice kUncheckStyles[] = {{"usEmpty", "Prázdne"}, {"usCross", "Krížik"}};

constexpr Attribute Checked{"Checked", T::Bool, "True", "Zaškrtnuté", group::General};
constexpr Attribute Expression{"Expression", T::Expression, "", "Výraz", group::General};
constexpr Attribute CheckStyle{"CheckStyle", T::Choice, "csCheck", "Značka", group::General, kCheckStyles};
constexpr Attribute UncheckStyle{"UncheckStyle", T::Choice, "usEmpty", "Nezaškrtnuté", group::General, kUncheckStyles};
constexpr Attribute CheckColor{"CheckColor", T::Color, "0", "Farba značky", group::General};

void readCheckBox(const TemplateNode& a, TemplateObject& o, QStringList& warnings)
{
    auto s = std::make_shared<CheckBoxSpec>();
    s->expression = optionalExpression(Expression.text(a), engineText(QStringLiteral("Výraz začiarkavacieho políčka")), warnings);
    s->checked = Checked.flag(a);
    s->crossWhenChecked = CheckStyle.text(a).contains(QLatin1String("Cross"), Qt::CaseInsensitive);
    s->crossWhenUnchecked = UncheckStyle.text(a).contains(QLatin1String("Cross"), Qt::CaseInsensitive);
    s->checkColor = CheckColor.color(a, Qt::black);
    if (!s->checkColor.isValid())
        s->checkColor = Qt::black;
    o.spec = std::move(s);
}

void checkMark(const CheckBoxSpec& s, bool checked, const QRectF& rect, QList<Primitive>& out)
{
    const bool cross = checked ? s.crossWhenChecked : s.crossWhenUnchecked;
    if (!checked && !cross)
        return;
    const double side = std::min(rect.width(), rect.height());
    const QRectF box(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    const QRectF in = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
    QPainterPath path;
    if (cross) {
        path.moveTo(in.topLeft());
        path.lineTo(in.bottomRight());
        path.moveTo(in.topRight());
        path.lineTo(in.bottomLeft());
    } else {
        path.moveTo(in.left(), in.top() + in.height() * 0.55);
        path.lineTo(in.left() + in.width() * 0.4, in.bottom());
        path.lineTo(in.right(), in.top());
    }
    Primitive p = fillPrimitive(path, Qt::NoBrush);
    p.rect = box;
    p.frameLines = FrameAll;
    p.frameColor = checked ? s.checkColor : QColor(Qt::black);
    p.frameWidth = std::max(1.0, side / 10);
    out.append(p);
}

void printCheckBox(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    objectBackground(o, rect, out);
    const auto& s = static_cast<const CheckBoxSpec&>(*o.spec);
    bool checked = s.checked;
    if (!o.dataSet.isEmpty() && !o.dataField.isEmpty())
        checked = Value(r.fieldText(o.dataSet, o.dataField)).toBool();
    else if (s.expression)
        checked = evaluate(*s.expression, r.context()).toBool();
    checkMark(s, checked, rect, out);
    // Spreadsheets and RTF show the state as a ballot box; the
    // primitive draws nothing.
    Primitive state = fillPrimitive(QPainterPath(), Qt::NoBrush);
    state.rect = rect;
    state.sheetText = checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
    out.append(state);
    objectFrame(o, rect, band, out);
}

void designCheckBox(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    objectBackground(o, rect, out);
    const auto& s = static_cast<const CheckBoxSpec&>(*o.spec);
    checkMark(s, s.checked, rect, out);
    objectFrame(o, rect, -1, out);
}

void drawCheckBox(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawFromSpec(o, c, box, out, designCheckBox, printCheckBox);
}

constexpr const Attribute* kRows[] = {&Checked, &Expression, &CheckStyle, &UncheckStyle,
                                      &CheckColor, &common::FrameLines, &common::FrameWidth, &common::FrameColor,
                                      &common::Fill, &common::DataSet, &common::DataField};

AttributeList newCheckBox()
{
    return {CheckColor.initial(), Checked.initial(), CheckStyle.initial(), Expression(QString())};
}

} // namespace

const ObjectKind& checkBoxKind()
{
    static const ObjectKind kind{.tag = "TfrxCheckBoxView",
                                 .read = readCheckBox,
                                 .draw = drawCheckBox,
                                 .rows = kRows,
                                 .caption = "Zaškrtávacie pole",
                                 .glyph = 0xf046,
                                 .namePrefix = "CheckBox",
                                 .size = {18.89765, 18.89765},
                                 .newAttributes = newCheckBox};
    return kind;
}

} // namespace borvik::report
