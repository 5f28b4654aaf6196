#include "report/ReportObjects.h"
#include "report/EngineText.h"
#include "report/ObjectPrimitives.h"

#include "report/Barcode.h"
#include "report/Chart.h"
#include "report/CrossTab.h"
#include "report/RichText.h"
#include "report/TemplateAttributes.h"

#include <QGradient>
#include <QTextDocument>

#include <cmath>

namespace borvik::report {

namespace {

ObjectFont readFont(const TemplateNode& a)
{
    ObjectFont f;
    readTemplateFont(a, f);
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

std::shared_ptr<ObjectSpec> readBarcode(const TemplateNode& a, bool twoD, QStringList& warnings)
{
    auto s = std::make_shared<BarcodeSpec>();
    s->typeName = attrText(a, "BarType");
    if (s->typeName.isEmpty())
        s->typeName = twoD ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39");
    s->symbology = barcodeSymbology(s->typeName, &s->twoD);
    if (!s->symbology)
        warnings.append(engineText(QStringLiteral("Čiarový kód %1: typ %2 nie je podporovaný; tlačí sa prázdny rámik"))
                            .arg(attrText(a, "Name"), s->typeName));
    const QString expression = attrText(a, "Expression");
    s->expression = optionalExpression(expression, engineText(QStringLiteral("Výraz čiarového kódu")), warnings);
    s->text = parseMemoText(attrText(a, "Text"), &warnings);
    s->rawText = expression.isEmpty() ? attrText(a, "Text") : expression;
    const int rotation = int(attrNumber(a, "Rotation"));
    s->rotation = ((rotation % 360) + 360) % 360;
    if (s->rotation % 90 != 0)
        s->rotation = 0;
    s->showText = attrFlag(a, "ShowText", true);
    s->zoom = std::clamp(attrNumber(a, "Zoom", 1), 0.1, 100.0);
    s->autoSize = attrFlag(a, "AutoSize", true);
    s->checksum = attrFlag(a, "CalcCheckSum", false);
    // The object's Color is its background; the bars have a colour of
    // their own only in later versions of the format.
    s->color = templateColor(attrText(a, "ColorBar"), Qt::black);
    if (!s->color.isValid())
        s->color = Qt::black;
    s->font = readFont(a);
    return s;
}

std::shared_ptr<ObjectSpec> readCheckBox(const TemplateNode& a, QStringList& warnings)
{
    auto s = std::make_shared<CheckBoxSpec>();
    s->expression = optionalExpression(attrText(a, "Expression"), engineText(QStringLiteral("Výraz začiarkavacieho políčka")), warnings);
    s->checked = attrFlag(a, "Checked", true);
    s->crossWhenChecked = attrText(a, "CheckStyle").contains(QLatin1String("Cross"), Qt::CaseInsensitive);
    s->crossWhenUnchecked = attrText(a, "UncheckStyle").contains(QLatin1String("Cross"), Qt::CaseInsensitive);
    s->checkColor = templateColor(attrText(a, "CheckColor"), Qt::black);
    if (!s->checkColor.isValid())
        s->checkColor = Qt::black;
    return s;
}

std::shared_ptr<ObjectSpec> readGradient(const TemplateNode& a)
{
    auto s = std::make_shared<GradientSpec>();
    s->begin = templateColor(attrText(a, "BeginColor"), Qt::white);
    s->end = templateColor(attrText(a, "EndColor"), Qt::black);
    const QString style = attrText(a, "Style");
    using St = GradientSpec::Style;
    s->style = style == QLatin1String("gsVertical") ? St::Vertical
               : style == QLatin1String("gsElliptic") ? St::Elliptic
               : style == QLatin1String("gsRectangle") ? St::Rectangle
               : style == QLatin1String("gsVertCenter") ? St::VertCenter
               : style == QLatin1String("gsHorizCenter") ? St::HorizCenter
                                                         : St::Horizontal;
    return s;
}

std::shared_ptr<ObjectSpec> readRich(const TemplateNode& a)
{
    auto s = std::make_shared<RichTextSpec>();
    QString stored = attrText(a, "RichEdit");
    if (stored.isEmpty())
        stored = attrText(a, "Text");
    s->rtf = QString::fromLatin1(decodeRichText(stored));
    s->allowExpressions = attrFlag(a, "AllowExpressions", true);
    return s;
}

QString evaluateParts(const std::vector<TextPart>& parts, ObjectReader& r)
{
    QString out;
    for (const TextPart& p : parts)
        out += p.expr ? partText(p, DisplayFormat{}, evaluate(*p.expr, r.context()), r.locale()) : p.literal;
    return out;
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

void background(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    if (!o.fill.isValid())
        return;
    Primitive p;
    p.kind = Primitive::Kind::Rect;
    p.rect = rect;
    p.fill = o.fill;
    out.append(p);
}

void frame(const TemplateObject& o, const QRectF& rect, int band, QList<Primitive>& out)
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

void richText(const RichTextSpec& s, const QByteArray& rtf, const QRectF& rect, QList<Primitive>& out, QString* error)
{
    QTextDocument doc;
    const Status st = readRtf(rtf, doc);
    if (!st) {
        if (error)
            *error = st.error;
        return;
    }
    Q_UNUSED(s);
    Primitive p;
    p.kind = Primitive::Kind::RichText;
    p.rect = rect;
    p.text = doc.toHtml();
    p.sheetText = doc.toPlainText().trimmed();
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

} // namespace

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

std::shared_ptr<ObjectSpec> readBarcodeSpec(const TemplateNode& a, QStringList& warnings)
{
    return readBarcode(a, false, warnings);
}

std::shared_ptr<ObjectSpec> readBarcode2DSpec(const TemplateNode& a, QStringList& warnings)
{
    return readBarcode(a, true, warnings);
}

std::shared_ptr<ObjectSpec> readCheckBoxSpec(const TemplateNode& a, QStringList& warnings)
{
    return readCheckBox(a, warnings);
}

std::shared_ptr<ObjectSpec> readGradientSpec(const TemplateNode& a, QStringList&) { return readGradient(a); }

std::shared_ptr<ObjectSpec> readRichSpec(const TemplateNode& a, QStringList&) { return readRich(a); }

std::shared_ptr<ObjectSpec> readSubreportSpec(const TemplateNode& a, QStringList&)
{
    auto s = std::make_shared<SubreportSpec>();
    s->pageName = attrText(a, "Page");
    s->printOnParent = attrFlag(a, "PrintOnParent", false);
    return s;
}

void markSubreportPages(Template& t)
{
    for (TemplatePage& page : t.pages)
        for (TemplateBand& band : page.bands)
            for (TemplateObject& o : band.objects)
                if (o.kind == TemplateObject::Kind::Subreport)
                    if (auto* s = static_cast<const SubreportSpec*>(o.spec.get()))
                        for (TemplatePage& target : t.pages)
                            if (target.name.compare(s->pageName, Qt::CaseInsensitive) == 0 && &target != &page)
                                target.isSubreport = true;
}

namespace {

// The text a barcode shows: its field, else its expression, else its text
// with [expressions].
QString barcodeText(const TemplateObject& o, const BarcodeSpec& s, ObjectReader& r)
{
    if (!o.dataSet.isEmpty() && !o.dataField.isEmpty())
        return r.fieldText(o.dataSet, o.dataField);
    if (s.expression)
        return plainText(evaluate(*s.expression, r.context()), r.locale());
    return evaluateParts(s.text, r);
}

// The kinds below draw from their spec: in the designer what the template
// says, without data (a barcode of its raw text, a chart of its fixed values
// or a sample); printed, the values of the current row.
using Design = void (*)(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out);
using Print = void (*)(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out);

template <Design design, Print print>
void drawSpec(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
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

void printBarcode(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    const auto& s = static_cast<const BarcodeSpec&>(*o.spec);
    QList<Primitive> bars;
    QRectF grown = rect;
    double needed = 0;
    const Status st = barcodePrimitives(s, barcodeText(o, s, r), grown, bars, true, &needed);
    background(o, grown, out);
    out += bars;
    if (!st)
        r.warn(engineText(QStringLiteral("Čiarový kód %1 sa netlačí: %2")).arg(o.name, st.error));
    else if (needed > 0)
        r.warn(engineText(QStringLiteral("Čiarový kód %1 sa nezmestí do šírky %2 px (potrebuje %3 px); nemusí sa dať prečítať"))
                   .arg(o.name)
                   .arg(std::lround(grown.width()))
                   .arg(std::lround(needed)));
    frame(o, grown, band, out);
}

void designBarcode(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    const auto& s = static_cast<const BarcodeSpec&>(*o.spec);
    background(o, rect, out);
    // The raw text stands for the data; an expression gets a sample.
    const bool literal = !s.expression && !s.rawText.contains(QLatin1Char('[')) && o.dataField.isEmpty();
    const QString data = literal ? s.rawText : s.twoD ? QStringLiteral("12345678") : QStringLiteral("12345670");
    QRectF drawn = rect;
    if (!barcodePrimitives(s, data, drawn, out))
        labelledFrame(s.rawText, rect, out);
    frame(o, rect, -1, out);
}

void printCheckBox(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    background(o, rect, out);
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
    frame(o, rect, band, out);
}

void designCheckBox(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    background(o, rect, out);
    const auto& s = static_cast<const CheckBoxSpec&>(*o.spec);
    checkMark(s, s.checked, rect, out);
    frame(o, rect, -1, out);
}

void gradient(const TemplateObject& o, const QRectF& rect, int band, QList<Primitive>& out)
{
    QPainterPath path;
    path.addRect(rect);
    out.append(fillPrimitive(path, gradientBrush(static_cast<const GradientSpec&>(*o.spec), rect)));
    frame(o, rect, band, out);
}

void printGradient(const TemplateObject& o, const QRectF& rect, int band, ObjectReader&, QList<Primitive>& out)
{
    gradient(o, rect, band, out);
}

void designGradient(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out) { gradient(o, rect, -1, out); }

void printRichText(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    background(o, rect, out);
    const auto& s = static_cast<const RichTextSpec&>(*o.spec);
    QByteArray rtf;
    if (!o.dataSet.isEmpty() && !o.dataField.isEmpty()) {
        rtf = decodeRichText(r.fieldText(o.dataSet, o.dataField));
    } else if (s.allowExpressions) {
        for (const TextPart& p : parseMemoText(s.rtf, nullptr))
            rtf += p.expr ? rtfEscaped(partText(p, DisplayFormat{}, evaluate(*p.expr, r.context()), r.locale()))
                          : p.literal.toLatin1();
    } else {
        rtf = s.rtf.toLatin1();
    }
    QString error;
    richText(s, rtf, rect, out, &error);
    if (!error.isEmpty())
        r.warn(engineText(QStringLiteral("Formátovaný text %1 sa netlačí: %2")).arg(o.name, error));
    frame(o, rect, band, out);
}

void designRichText(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    background(o, rect, out);
    const auto& s = static_cast<const RichTextSpec&>(*o.spec);
    QString error;
    richText(s, s.rtf.toLatin1(), rect, out, &error);
    if (!error.isEmpty())
        labelledFrame(o.name, rect, out);
    frame(o, rect, -1, out);
}

void printChart(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    const auto& s = static_cast<const ChartSpec&>(*o.spec);
    background(o, rect, out);
    if (s.error.isEmpty())
        chartPrimitives(s, chartData(s, r), rect, out);
    else
        r.warn(engineText(QStringLiteral("Graf %1 sa netlačí: %2")).arg(o.name, s.error));
    frame(o, rect, band, out);
    if (!s.error.isEmpty() && !o.frameLines) {
        // Unreadable chart data: an empty frame.
        Primitive p;
        p.kind = Primitive::Kind::Text;
        p.rect = rect;
        p.frameLines = FrameAll;
        out.append(p);
    }
}

void designChart(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    const auto& s = static_cast<const ChartSpec&>(*o.spec);
    background(o, rect, out);
    if (s.error.isEmpty())
        chartPrimitives(s, sampleChartData(s), rect, out);
    else
        labelledFrame(o.name, rect, out);
    frame(o, rect, -1, out);
}

} // namespace

void drawBarcode(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawSpec<designBarcode, printBarcode>(o, c, box, out);
}

void drawCheckBox(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawSpec<designCheckBox, printCheckBox>(o, c, box, out);
}

void drawGradient(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawSpec<designGradient, printGradient>(o, c, box, out);
}

void drawRichText(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawSpec<designRichText, printRichText>(o, c, box, out);
}

void drawChart(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawSpec<designChart, printChart>(o, c, box, out);
}

void drawSubreport(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    if (c.design) {
        if (o.spec)
            labelledFrame(o.name + QStringLiteral(": ") + static_cast<const SubreportSpec&>(*o.spec).pageName, box.rect, out);
        return;
    }
    for (Primitive q : c.items) {
        q.rect.translate(box.rect.topLeft());
        q.path.translate(box.rect.topLeft());
        out.push_back(std::move(q));
    }
}

void drawCrossTab(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    if (c.design && o.spec)
        labelledFrame(crossTabDesignLabel(static_cast<const CrossTabSpec&>(*o.spec), o.name), box.rect, out);
}

} // namespace borvik::report
