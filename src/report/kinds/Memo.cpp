#include "report/kinds/Memo.h"

#include "report/ScriptObjects.h"
#include "script/Executor.h"

#include <QFontMetricsF>
#include <QRegularExpression>

#include <algorithm>

namespace borvik::report {

namespace {

using T = AttributeType;

// Templates of older designers keep the text in Memo.Text or Memo.UTF8W
// (or its UTF-8 bytes as Latin-1 text in Memo.UTF8); a memo without any
// gets Text.
constexpr Attribute OlderText{"Memo.Text"};
constexpr Attribute WideText{"Memo.UTF8W"};
constexpr Attribute Utf8Text{"Memo.UTF8"};
const Attribute* const kTextAttributes[] = {&memo::Text, &OlderText, &WideText};

const Attribute& textAttribute(const TemplateNode& node)
{
    for (const Attribute* a : kTextAttributes)
        if (a->in(node))
            return *a;
    return memo::Text;
}

QString readText(const TemplateNode& node, const Attribute&) { return textAttribute(node).text(node); }

AttributeList writeText(const TemplateNode& node, const Attribute&, const QString& value)
{
    AttributeList out{textAttribute(node)(value)};
    // The UTF-8 form would stand beside the new text and win in older readers.
    if (Utf8Text.in(node))
        out << Utf8Text(QString());
    return out;
}

} // namespace

namespace memo {
constexpr Attribute Text{.key = "Text",
                         .type = T::Memo,
                         .caption = "Text",
                         .group = group::Text,
                         .readValue = readText,
                         .writeValue = writeText};
} // namespace memo

namespace {

constexpr AttributeChoice kVAligns[] = {{"vaTop", "Hore"}, {"vaCenter", "Na stred"}, {"vaBottom", "Dole"}};
constexpr AttributeChoice kStretchModes[] = {
    {"smDontStretch", "Nerastie"}, {"smActualHeight", "Podľa textu"}, {"smMaxHeight", "Do výšky pásma"}};
constexpr AttributeChoice kFormatKinds[] = {
    {"fkText", "Text"}, {"fkNumeric", "Číslo"}, {"fkDateTime", "Dátum a čas"}, {"fkBoolean", "Áno/nie"}};

constexpr Attribute VAlignment{"VAlign", T::Choice, "vaTop", "Zvislé zarovnanie", group::Text, kVAligns};
constexpr Attribute WordWrap{"WordWrap", T::Bool, "True", "Zalamovať riadky", group::Text};
constexpr Attribute StretchMode{"StretchMode", T::Choice, "smDontStretch", "Rast", group::Text, kStretchModes};
constexpr Attribute FormatKindRow{memo::DisplayFormatKind.key, T::Choice, "fkText", "Formát zobrazenia", group::Text,
                                  kFormatKinds};
constexpr Attribute AllowExpressions{"AllowExpressions", T::Bool, "True", "Výrazy v texte", group::Text};
constexpr Attribute DecimalSeparator{"DisplayFormat.DecimalSeparator"};
constexpr Attribute ThousandSeparator{"DisplayFormat.ThousandSeparator"};
constexpr Attribute AutoWidth{"AutoWidth", T::Bool, "False"};
constexpr Attribute HideZeros{"HideZeros", T::Bool, "False"};
constexpr Attribute AllowHtmlTags{"AllowHTMLTags", T::Bool, "False"};
// The gaps default to kGapX and kGapY.
constexpr Attribute GapX{"GapX", T::Number};
constexpr Attribute GapY{"GapY", T::Number};

// The older single highlight, in Highlight.* attributes (its font in
// Highlight.Font.*)...
constexpr Attribute OldCondition{"Highlight.Condition", T::Expression};
constexpr Attribute OldFill{.key = "Highlight.Fill.BackColor", .type = T::Color, .older = "Highlight.Color"};
constexpr Attribute OldApplyFont{"Highlight.ApplyFont", T::Bool, "True"};
constexpr Attribute OldApplyFill{"Highlight.ApplyFill", T::Bool, "True"};
constexpr Attribute OldVisible{"Highlight.Visible", T::Bool, "True"};
// ... and the newer ones as elements, directly in the memo or in a
// collection element of it.
constexpr const char* kHighlightTag = "TfrxHighlight";
constexpr Attribute Condition{"Condition", T::Expression};
constexpr Attribute Active{"Active", T::Bool, "True"};
constexpr Attribute ApplyFont{"ApplyFont", T::Bool, "True"};
constexpr Attribute ApplyFill{"ApplyFill", T::Bool, "True"};
constexpr Attribute ApplyFrame{"ApplyFrame", T::Bool, "False"};

void readHighlights(const TemplateNode& a, TemplateObject& o, QStringList& warnings)
{
    const auto condition = [&](const QString& text) -> std::unique_ptr<Expr> {
        QString err;
        auto e = parseExpression(text, &err);
        if (!e)
            warnings.append(QStringLiteral("Podmienka zvýraznenia %1 (%2) sa nedá prečítať: %3").arg(o.name, text, err));
        return e;
    };
    const QString old = OldCondition.text(a).trimmed();
    if (!old.isEmpty()) {
        Highlight h;
        h.condition = condition(old);
        h.fontFamily = o.fontFamily;
        h.fontPixels = o.fontPixels;
        h.fontStyle = o.fontStyle;
        readTemplateFont(a, "Highlight.", h.fontFamily, h.fontPixels, h.fontStyle, h.textColor);
        h.fill = OldFill.color(a, QColor());
        h.applyFont = OldApplyFont.flag(a);
        h.applyFill = OldApplyFill.flag(a);
        h.visible = OldVisible.flag(a);
        if (h.condition)
            o.highlights.push_back(std::move(h));
    }
    const QLatin1String tag(kHighlightTag);
    std::vector<const TemplateNode*> nodes;
    for (const auto& c : a.children) {
        if (c->tag == tag)
            nodes.push_back(c.get());
        else
            for (const auto& cc : c->children)
                if (cc->tag == tag)
                    nodes.push_back(cc.get());
    }
    for (const TemplateNode* n : nodes) {
        const QString text = Condition.text(*n).trimmed();
        if (text.isEmpty() || !Active.flag(*n))
            continue;
        Highlight h;
        h.condition = condition(text);
        if (!h.condition)
            continue;
        h.applyFont = ApplyFont.flag(*n);
        h.applyFill = ApplyFill.flag(*n);
        h.applyFrame = ApplyFrame.flag(*n);
        h.visible = common::Visible.flag(*n);
        h.fontFamily = o.fontFamily;
        h.fontPixels = o.fontPixels;
        h.fontStyle = o.fontStyle;
        readTemplateFont(*n, "", h.fontFamily, h.fontPixels, h.fontStyle, h.textColor);
        h.fill = common::Fill.color(*n, QColor());
        h.frameLines = templateFrameLines(common::FrameLines.text(*n));
        h.frameWidth = common::FrameWidth.number(*n);
        h.frameColor = common::FrameColor.color(*n, Qt::black);
        o.highlights.push_back(std::move(h));
    }
}

void readMemo(const TemplateNode& a, TemplateObject& o, QStringList& warnings)
{
    readTemplateFont(a, "", o.fontFamily, o.fontPixels, o.fontStyle, o.textColor);
    o.hAlign = templateHAlign(memo::HAlign.text(a), HAlign::Left);
    o.vAlign = templateVAlign(VAlignment.text(a), VAlign::Top);
    o.wordWrap = WordWrap.flag(a);
    const QString stretch = StretchMode.text(a);
    o.stretch = stretch == QLatin1String("smActualHeight") || stretch == QLatin1String("smMaxHeight");
    o.stretchToBand = stretch == QLatin1String("smMaxHeight");
    o.autoWidth = AutoWidth.flag(a);
    o.hideZeros = HideZeros.flag(a);
    o.htmlTags = AllowHtmlTags.flag(a);
    o.gapX = std::clamp(GapX.number(a, kGapX), 0.0, 100.0);
    o.gapY = std::clamp(GapY.number(a, kGapY), 0.0, 100.0);
    o.format = displayFormat(memo::DisplayFormatKind.text(a), memo::DisplayFormatString.text(a),
                             DecimalSeparator.text(a), ThousandSeparator.text(a));

    QString text = memo::Text.in(a) ? memo::Text.text(a) : OlderText.text(a);
    if (text.isEmpty() && WideText.in(a))
        text = WideText.text(a);
    if (text.isEmpty() && Utf8Text.in(a))
        text = QString::fromUtf8(Utf8Text.text(a).toLatin1());
    // A memo bound to a field without text shows the field.
    if (text.isEmpty() && !o.dataField.isEmpty() && !o.dataSet.isEmpty())
        text = QStringLiteral("[%1.\"%2\"]").arg(o.dataSet, o.dataField);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    o.allowExpressions = AllowExpressions.flag(a);
    setMemoText(o, text, &warnings);
    readHighlights(a, o, warnings);
}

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

// ---- the script's memo --------------------------------------------------

using script::ClassBuilder;
using script::NativeCall;

class MemoComponent : public ViewComponent {
public:
    using ViewComponent::ViewComponent;

    QString text()
    {
        takeLines();
        return shown();
    }

    void setText(const QString& t)
    {
        if (PrintedMemo* printed = context.printedOf(object)) {
            // After its data was filled in, the memo prints what it is told.
            printed->text = t;
            printed->isNumber = false;
            printed->isDate = false;
            printed->totalPages = false;
        } else if (t != object.rawText) {
            context.replaceText(object, t);
        }
        if (lines) {
            lines->setText(t);
            lines->synced = t;
        }
    }

    // The lines object shows the memo's text; what a script wrote into it
    // becomes the memo's text.
    void afterScript() override { takeLines(); }

    std::shared_ptr<MemoLines> linesObject()
    {
        if (!lines) {
            context.syncAfterRuns(*this);
            lines = std::make_shared<MemoLines>();
            const QString t = text();
            lines->setText(t);
            lines->synced = t;
        } else {
            takeLines();
            const QString t = shown();
            if (t != lines->synced) {
                lines->setText(t);
                lines->synced = t;
            }
        }
        return lines;
    }

    void takeLines()
    {
        if (!lines)
            return;
        const QString t = memoTextOfLines(lines->items);
        if (t == lines->synced)
            return;
        lines->synced = t;
        std::shared_ptr<MemoLines> keep = std::move(lines);
        setText(t);
        lines = std::move(keep);
    }

    // What it prints once its data is filled in, else its text.
    QString shown()
    {
        const PrintedMemo* printed = context.printedOf(object);
        return printed ? printed->text : object.rawText;
    }

    std::shared_ptr<MemoLines> lines;
};

MemoComponent& memoSelf(NativeCall& c) { return c.self<MemoComponent>(); }

void memoMembers(ClassBuilder& b)
{
    auto getText = [](NativeCall& c) { c.setResult(memoSelf(c).text()); };
    auto setText = [](NativeCall& c) { memoSelf(c).setText(c.strArg(0)); };
    b.property(QStringLiteral("property Text: String read write"), getText, setText);
    auto lines = [](NativeCall& c) { c.result = script::objectValue(memoSelf(c).linesObject()); };
    b.property(QStringLiteral("property Memo: TStrings read"), lines);
    b.property(QStringLiteral("property Lines: TStrings read"), lines);
    b.property(QStringLiteral("property Font: TFont read"),
               [](NativeCall& c) { c.result = script::objectValue(fontOf(memoSelf(c))); });
    b.property(QStringLiteral("property HAlign: TfrxHAlign read write"),
               [](NativeCall& c) { c.setResult(int(memoSelf(c).object.hAlign)); },
               [](NativeCall& c) { memoSelf(c).object.hAlign = HAlign(std::clamp<qint64>(c.intArg(0), 0, 3)); });
    b.property(QStringLiteral("property VAlign: TfrxVAlign read write"),
               [](NativeCall& c) { c.setResult(int(memoSelf(c).object.vAlign)); },
               [](NativeCall& c) { memoSelf(c).object.vAlign = VAlign(std::clamp<qint64>(c.intArg(0), 0, 2)); });
    b.property(QStringLiteral("property WordWrap: Boolean read write"),
               [](NativeCall& c) { c.setResult(memoSelf(c).object.wordWrap); },
               [](NativeCall& c) { memoSelf(c).object.wordWrap = c.boolArg(0); });
    // The value of the memo's expression, once its data is filled in.
    b.property(QStringLiteral("property Value: Variant read"), [](NativeCall& c) {
        MemoComponent& m = memoSelf(c);
        const PrintedMemo* printed = m.context.printedOf(m.object);
        c.result = printed ? toScriptValue(printed->value) : script::Value();
    });
}

// ---- the kinds --------------------------------------------------------------

constexpr const Attribute* kRows[] = {&memo::Text,         &common::Font,       &common::FontColor,
                                      &memo::HAlign,         &VAlignment,         &WordWrap,
                                      &StretchMode,        &FormatKindRow,      &memo::DisplayFormatString,
                                      &AllowExpressions,   &common::FrameLines, &common::FrameWidth,
                                      &common::FrameColor, &common::Fill,       &common::DataSet,
                                      &common::DataField};

AttributeList newMemo() { return fontAttributes(13) + AttributeList{common::ParentFont(QStringLiteral("False")), memo::Text(QString())}; }

} // namespace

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

const ObjectKind& memoKind()
{
    static const ObjectKind kind{.tag = "TfrxMemoView",
                                 .kind = TemplateObject::Kind::Memo,
                                 .read = readMemo,
                                 .draw = drawMemo,
                                 .rows = kRows,
                                 .scriptMembers = memoMembers,
                                 .scriptObject = makeView<MemoComponent>,
                                 .caption = "Text",
                                 .glyph = 0xf031,
                                 .namePrefix = "Memo",
                                 .size = {100, 20},
                                 .newAttributes = newMemo};
    return kind;
}

const ObjectKind& systemMemoKind()
{
    // Read, printed and scripted as a memo; the designer does not insert it.
    static const ObjectKind kind{.tag = "TfrxSysMemoView", .kind = TemplateObject::Kind::Memo, .extends = "TfrxMemoView"};
    return kind;
}

} // namespace borvik::report
