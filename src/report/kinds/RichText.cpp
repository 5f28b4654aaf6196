#include "report/kinds/RichText.h"

#include "report/ComponentStream.h"
#include "report/EngineText.h"
#include "report/Renderer.h"
#include "report/Rtf.h"

#include <QTextDocument>

namespace borvik::report {

namespace {

using T = AttributeType;

struct RichTextSpec : ObjectSpec {
    QString rtf; // the RTF as stored (decoded from hex)
    bool allowExpressions = true;
};

QString readRichEdit(const TemplateNode& node, const Attribute& self);

constexpr Attribute RichEdit{.key = "RichEdit",
                             .type = T::RichText,
                             .caption = "Text",
                             .group = group::Text,
                             .older = "Text",
                             .readValue = readRichEdit};
constexpr Attribute AllowExpressions{"AllowExpressions", T::Bool, "True", "Výrazy v texte", group::Text};
constexpr Attribute GapX{"GapX", T::Number, "2"};
constexpr Attribute GapY{"GapY", T::Number, "1"};

// The RTF as stored: in RichEdit, or where older writers kept it, in the
// RichEdit of PropData.
QByteArray storedRichText(const TemplateNode& a)
{
    if (RichEdit.in(a))
        return decodeRichText(RichEdit.text(a));
    for (const Tpf0Property& p : readPropData(a)) {
        if (p.first.compare(RichEdit.name(), Qt::CaseInsensitive) != 0)
            continue;
        QByteArray rtf = propDataBytes(&p.second);
        // The stream's copy ends in the rich edit's own terminating zero.
        while (rtf.endsWith('\0'))
            rtf.chop(1);
        return rtf;
    }
    return {};
}

// The inspector shows the attribute as stored, else the RTF PropData holds.
QString readRichEdit(const TemplateNode& node, const Attribute& self)
{
    return self.in(node) ? self.value(node) : QString::fromLatin1(storedRichText(node));
}

void readRich(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    auto s = std::make_shared<RichTextSpec>();
    s->rtf = QString::fromLatin1(storedRichText(a));
    s->allowExpressions = AllowExpressions.flag(a);
    o.spec = std::move(s);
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
    p.rect = rect;
    setRichText(p, doc.toHtml());
    p.sheetText = doc.toPlainText().trimmed();
    out.append(p);
}

void printRichText(const TemplateObject& o, const QRectF& rect, int band, ObjectReader& r, QList<Primitive>& out)
{
    objectBackground(o, rect, out);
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
    objectFrame(o, rect, band, out);
}

void designRichText(const TemplateObject& o, const QRectF& rect, QList<Primitive>& out)
{
    objectBackground(o, rect, out);
    const auto& s = static_cast<const RichTextSpec&>(*o.spec);
    QString error;
    richText(s, s.rtf.toLatin1(), rect, out, &error);
    if (!error.isEmpty())
        labelledFrame(o.name, rect, out);
    objectFrame(o, rect, -1, out);
}

void drawRichText(const TemplateObject& o, const ObjectContent& c, Primitive& box, QList<Primitive>& out)
{
    drawFromSpec(o, c, box, out, designRichText, printRichText);
}

constexpr const Attribute* kRows[] = {&RichEdit, &AllowExpressions, &common::FrameLines, &common::FrameWidth,
                                      &common::FrameColor, &common::Fill, &common::DataSet, &common::DataField};

AttributeList newRich()
{
    return {AllowExpressions.initial(), GapX.initial(), GapY.initial(),
            RichEdit(QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Text\\par}"))};
}

} // namespace

const ObjectKind& richTextKind()
{
    static const ObjectKind kind{.tag = "TfrxRichView",
                                 .read = readRich,
                                 .draw = drawRichText,
                                 .rows = kRows,
                                 .caption = "Formátovaný text",
                                 .glyph = 0xf15c,
                                 .namePrefix = "Rich",
                                 .size = {200, 60},
                                 .newAttributes = newRich};
    return kind;
}

} // namespace borvik::report
