#include "report/kinds/Memo.h"

#include "platform/Limits.h"
#include "report/Renderer.h"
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
constexpr const char* kHighlightGroup = "Zvýraznenie";
constexpr const char* kHighlightRed = "255"; // a highlight's text is red unless it says otherwise
constexpr const char* kNoFill = "536870911";
constexpr Attribute OldCondition{"Highlight.Condition", T::Expression, "", "Podmienka", kHighlightGroup};
constexpr Attribute OldFont{"Highlight.Font", T::Font, "", "Písmo", kHighlightGroup};
constexpr Attribute OldFontColor{"Highlight.Font.Color", T::Color, kHighlightRed, "Farba písma", kHighlightGroup};
constexpr Attribute OldFill{.key = "Highlight.Fill.BackColor",
                            .type = T::Color,
                            .fallback = kNoFill,
                            .caption = "Výplň",
                            .group = kHighlightGroup,
                            .older = "Highlight.Color"};
constexpr Attribute OldApplyFont{"Highlight.ApplyFont", T::Bool, "True", "Použiť písmo", kHighlightGroup};
constexpr Attribute OldApplyFill{"Highlight.ApplyFill", T::Bool, "True", "Použiť výplň", kHighlightGroup};
constexpr Attribute OldVisible{"Highlight.Visible", T::Bool, "True"};
// ... and the newer ones as elements, directly in the memo or in a
// collection element of it.
constexpr const char* kHighlightTag = "TfrxHighlight";
constexpr Attribute Condition{"Condition", T::Expression};
constexpr Attribute Active{"Active", T::Bool, "True"};
constexpr Attribute ApplyFont{"ApplyFont", T::Bool, "True"};
constexpr Attribute ApplyFill{"ApplyFill", T::Bool, "True"};
constexpr Attribute ApplyFrame{"ApplyFrame", T::Bool, "False"};
// The property list edits the first of them, made when the memo has none.
constexpr Attribute HighlightCondition{.key = "Condition", .type = T::Expression, .caption = "Podmienka",
                                       .group = kHighlightGroup, .child = kHighlightTag};
constexpr Attribute HighlightFont{.key = "Font", .type = T::Font, .caption = "Písmo", .group = kHighlightGroup,
                                  .child = kHighlightTag};
constexpr Attribute HighlightFontColor{.key = "Font.Color", .type = T::Color, .fallback = kHighlightRed,
                                       .caption = "Farba písma", .group = kHighlightGroup, .child = kHighlightTag};
constexpr Attribute HighlightFill{.key = "Fill.BackColor", .type = T::Color, .fallback = kNoFill, .caption = "Výplň",
                                  .group = kHighlightGroup, .child = kHighlightTag};
constexpr Attribute HighlightApplyFont{.key = "ApplyFont", .type = T::Bool, .fallback = "True",
                                       .caption = "Použiť písmo", .group = kHighlightGroup, .child = kHighlightTag};
constexpr Attribute HighlightApplyFill{.key = "ApplyFill", .type = T::Bool, .fallback = "True",
                                       .caption = "Použiť výplň", .group = kHighlightGroup, .child = kHighlightTag};

constexpr const Attribute* kOldHighlightRows[] = {&OldCondition, &OldFont, &OldFontColor,
                                                  &OldFill, &OldApplyFont, &OldApplyFill};
constexpr const Attribute* kHighlightRows[] = {&HighlightCondition, &HighlightFont, &HighlightFontColor,
                                               &HighlightFill, &HighlightApplyFont, &HighlightApplyFill};

// A memo that keeps its highlight in the older attributes is edited there;
// any other gets the element form.
AttributeRows highlightRows(const TemplateNode& memo)
{
    if (OldCondition.in(memo))
        return kOldHighlightRows;
    return kHighlightRows;
}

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

// A memo's lines end at CR LF, LF or a lone CR, in the template and in
// what a script sets alike; the memo keeps them as LF.
QString memoLineBreaks(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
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
    text = memoLineBreaks(std::move(text));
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
                                                          : p.hAlign == HAlign::Block    ? "justify"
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
    p.text = memoShownText(c.text, o.htmlTags, p.rect.size() - QSizeF(2 * p.gapX, 2 * p.gapY), p.fontPixels,
                           p.wordWrap, p.hAlign);
    p.isNumber = c.isNumber;
    p.number = c.number;
    p.isDate = c.isDate;
    p.dateFormat = c.dateFormat;
    if (o.htmlTags) {
        setRichText(p, memoRichText(p, &p.sheetText));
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

    void setText(const QString& text)
    {
        const QString t = memoLineBreaks(text);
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
    // Written with other lines, or with a text (which the language makes
    // lines of), the memo takes their text.
    auto setLines = [](NativeCall& c) {
        const auto* from = c.objArg<script::StringListObject>(0);
        memoSelf(c).setText(from ? memoTextOfLines(from->items) : QString());
    };
    b.property(QStringLiteral("property Memo: TStrings read write"), lines, setLines);
    b.property(QStringLiteral("property Lines: TStrings read write"), lines, setLines);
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

constexpr const Attribute* kRows[] = {&memo::Text, &common::Font, &common::FontColor,
                                      &memo::HAlign, &VAlignment, &WordWrap,
                                      &StretchMode, &FormatKindRow, &memo::DisplayFormatString,
                                      &AllowExpressions, &common::FrameLines, &common::FrameWidth,
                                      &common::FrameColor, &common::Fill, &common::DataSet,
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
    // Tags opened past the depth are left out, and as many closing tags
    // after them: those close the deepest tags first.
    int open = 0;
    qsizetype past = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        literal(QStringView(text).mid(at, m.capturedStart() - at));
        at = m.capturedEnd();
        const QString name = m.captured(2).toLower();
        const bool closing = !m.captured(1).isEmpty();
        if (name != u"br") {
            if (!closing && open >= limits::MemoTagDepth) {
                ++past;
                continue;
            }
            if (closing && past > 0) {
                --past;
                continue;
            }
            if (closing && open == 0)
                continue; // closes nothing
            open = closing ? std::max(0, open - 1) : open + 1;
        }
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

namespace {

// A long text is measured this many characters at a time: a memo given
// millions of them by a handler or a template neither holds the program
// between two questions whether to go on nor takes gigabytes for its
// layout.
constexpr qsizetype kMeasureSlice = 16384;

// Calls piece(text, continued) for the slices of text in order: runs of
// whole lines, and a line longer than a slice in pieces cut after a space
// where there is one (continued: the piece goes on the line of the one
// before), until piece or more says no.
template <typename Piece>
void forEachSlice(QStringView text, const MeasureMore& more, Piece piece)
{
    const qsizetype n = text.size();
    qsizetype at = 0;
    while (at <= n) {
        qsizetype end = text.indexOf(u'\n', at);
        if (end < 0)
            end = n;
        if (end - at > kMeasureSlice) {
            for (qsizetype p = at; p < end;) {
                qsizetype q = std::min(end, p + kMeasureSlice);
                if (q < end) {
                    const qsizetype space = text.mid(p, q - p).lastIndexOf(u' ');
                    if (space > 0)
                        q = p + space + 1;
                    else if (text[q - 1].isHighSurrogate())
                        --q;
                }
                if (!piece(text.mid(p, q - p), p > at) || (more && !more()))
                    return;
                p = q;
            }
        } else {
            while (end < n) {
                qsizetype next = text.indexOf(u'\n', end + 1);
                if (next < 0)
                    next = n;
                if (next - at > kMeasureSlice)
                    break;
                end = next;
            }
            if (!piece(text.mid(at, end - at), false) || (more && !more()))
                return;
        }
        at = end + 1;
    }
}

} // namespace

double memoTextWidth(const TemplateObject& o, const QFont& font, const QString& text, double limit,
                     const MeasureMore& more)
{
    const QString measured = memoMeasuredText(o, text);
    const QFontMetricsF fm(font);
    const auto width = [&](QStringView s) { return fm.boundingRect(QRectF(0, 0, 1e6, 1e6), 0, s.toString()).width(); };
    double widest = 0, line = 0;
    if (measured.size() <= kMeasureSlice) {
        widest = width(measured);
    } else {
        forEachSlice(measured, more, [&](QStringView s, bool continued) {
            line = (continued ? line : 0) + width(s);
            widest = std::max(widest, line);
            return widest <= limit;
        });
    }
    return std::min(widest, limit) + 2 * o.gapX;
}

double memoTextHeight(const TemplateObject& o, const QFont& font, const QString& text, double limit,
                      const MeasureMore& more)
{
    const QString measured = memoMeasuredText(o, text);
    const QFontMetricsF fm(font);
    const double w = std::max(1.0, o.rect.width() - 2 * o.gapX);
    const int flags = o.wordWrap && !o.autoWidth ? Qt::TextWordWrap : 0;
    const auto height = [&](QStringView s) { return fm.boundingRect(QRectF(0, 0, w, 1e6), flags, s.toString()).height(); };
    double h = 0;
    if (measured.size() <= kMeasureSlice) {
        h = height(measured);
    } else {
        forEachSlice(measured, more, [&](QStringView s, bool) {
            h += height(s);
            return h <= limit;
        });
    }
    return std::min(h, limit) + 2 * o.gapY;
}

namespace {

// A line of a memo's text: where it ends and the next begins, and how many
// of its characters take room. With tags, a tag takes none and <br> ends
// the line; anything between "<" and ">" counts as a tag here, so what
// takes room is never counted too high.
struct TextLine {
    qsizetype end = 0, next = 0, shown = 0;
};

// The length of the tag starting at at (a "<"), or 0 when none starts there.
qsizetype tagAt(QStringView text, qsizetype at)
{
    for (qsizetype i = at + 1; i < text.size() && i - at < 256; ++i) {
        if (text[i] == u'>')
            return i - at + 1;
        if (text[i] == u'<' || text[i] == u'\n')
            return 0;
    }
    return 0;
}

bool isBreak(QStringView tag)
{
    return tag.size() >= 4 && tag.mid(1, 2).compare(u"br", Qt::CaseInsensitive) == 0
           && (tag[3] == u'>' || tag[3] == u' ' || tag[3] == u'/');
}

TextLine lineAt(QStringView text, qsizetype at, bool tags)
{
    TextLine l;
    if (!tags) {
        l.end = text.indexOf(u'\n', at);
        if (l.end < 0)
            l.end = text.size();
        l.next = l.end + 1;
        l.shown = l.end - at;
        return l;
    }
    for (qsizetype i = at; i < text.size();) {
        if (text[i] == u'\n') {
            l.end = i;
            l.next = i + 1;
            return l;
        }
        if (const qsizetype n = text[i] == u'<' ? tagAt(text, i) : 0) {
            if (isBreak(text.mid(i, n))) {
                l.end = i;
                l.next = i + n;
                return l;
            }
            i += n;
        } else {
            ++l.shown;
            ++i;
        }
    }
    l.end = text.size();
    l.next = l.end + 1;
    return l;
}

// Where the count'th character that takes room stands in [at, end).
qsizetype shownIndex(QStringView text, qsizetype at, qsizetype end, qsizetype count, bool tags)
{
    if (!tags)
        return std::min(end, at + count);
    qsizetype i = at;
    while (i < end && count > 0) {
        if (const qsizetype n = text[i] == u'<' ? tagAt(text, i) : 0) {
            i += n;
        } else {
            --count;
            ++i;
        }
    }
    return std::min(i, end);
}

} // namespace

QString memoShownText(const QString& text, bool tags, const QSizeF& box, double fontPixels, bool wordWrap, HAlign hAlign)
{
    if (text.size() <= limits::MemoShownChars)
        return text;
    // Generous on both counts: no line is lower than half the font's
    // height, no character narrower than a twentieth of it.
    const double px = std::max(1.0, fontPixels);
    const qsizetype perLine = qsizetype(std::clamp(box.width() / (px / 20), 0.0, 1e7)) + 1;
    const qsizetype lines = qsizetype(std::clamp(box.height() / (px / 2), 0.0, 1e7)) + 1;
    const auto linesOf = [&](qsizetype shown) { return wordWrap ? std::max<qsizetype>(1, (shown + perLine - 1) / perLine) : 1; };
    // A text too tall for its box shows its top, whatever its alignment;
    // an unwrapped line too long shows the part its alignment puts there.
    qsizetype line = 0, at = 0;
    while (at <= text.size() && line < lines) {
        const TextLine l = lineAt(text, at, tags);
        if (!wordWrap && l.shown > perLine)
            break;
        line += linesOf(l.shown);
        at = l.next;
    }
    if (at > text.size() && line <= lines)
        return text;
    QString shown;
    line = 0;
    at = 0;
    while (at <= text.size() && line < lines) {
        const TextLine l = lineAt(text, at, tags);
        qsizetype from = at, to = l.end;
        if (wordWrap) {
            to = shownIndex(text, at, l.end, (lines - line) * perLine, tags);
        } else if (l.shown > perLine) {
            const qsizetype skip = hAlign == HAlign::Right    ? l.shown - perLine
                                   : hAlign == HAlign::Center ? (l.shown - perLine) / 2
                                                              : 0;
            from = shownIndex(text, at, l.end, skip, tags);
            to = shownIndex(text, from, l.end, perLine, tags);
        }
        shown += QStringView(text).mid(from, to - from);
        if (l.next <= text.size())
            shown += QStringView(text).mid(l.end, l.next - l.end); // the line's end, a <br> too
        line += linesOf(l.shown);
        at = l.next;
    }
    return shown;
}

const ObjectKind& memoKind()
{
    static const ObjectKind kind{.tag = "TfrxMemoView",
                                 .kind = TemplateObject::Kind::Memo,
                                 .read = readMemo,
                                 .draw = drawMemo,
                                 .rows = kRows,
                                 .rowsOf = highlightRows,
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
