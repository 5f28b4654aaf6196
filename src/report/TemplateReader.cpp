#include "report/Template.h"
#include "report/EngineText.h"

#include "report/DialogPage.h"
#include "report/Kinds.h"
#include "report/ReportObjects.h"
#include "report/TemplateAttributes.h"
#include "platform/Limits.h"

#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcReportTemplate, "borvik.report.template")

namespace borvik::report {

namespace limits = borvik::limits;

bool ScriptEvents::any() const
{
    for (const QString& h : handlers)
        if (!h.isEmpty())
            return true;
    return false;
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
        case 5: return Qt::white;               // window
        case 8: return Qt::black;               // window text
        case 15: return QColor(0xF0, 0xF0, 0xF0); // button face
        case 16: return QColor(0xA0, 0xA0, 0xA0); // button shadow
        case 18: return Qt::black;              // button text
        case 13: return QColor(0x33, 0x99, 0xFF); // highlight
        default: return fallback;
        }
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

std::vector<TextPart> parseMemoText(const QString& text, QStringList* warnings)
{
    std::vector<TextPart> parts;
    QString literal;
    const int n = text.size();
    int i = 0;
    int expressions = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('[') && expressions >= limits::MemoExpressionParts) {
            // Each expression is a tree of its own, some 60 times its text:
            // past the limit, the rest is printed as it stands.
            if (warnings)
                warnings->append(engineText(QStringLiteral("Text memo má viac ako %1 výrazov; zvyšok sa tlačí ako text"))
                                     .arg(limits::MemoExpressionParts));
            literal += QStringView(text).mid(i);
            break;
        }
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // Find the matching ']' outside quotes, allowing nested [...].
        int depth = 0;
        int j = i;
        QChar quote;
        for (; j < n; ++j) {
            const QChar d = text[j];
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
                continue;
            }
            if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char('[')) {
                ++depth;
            } else if (d == QLatin1Char(']')) {
                if (--depth == 0)
                    break;
            }
        }
        if (j >= n) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            parts.push_back(TextPart{literal, nullptr, false});
            literal.clear();
        }
        const QString inner = text.mid(i + 1, j - i - 1);
        ++expressions;
        QString err;
        TextPart part;
        QString expression = inner;
        part.hasFormat = splitFormatSuffix(inner, expression, part.format);
        part.expr = parseExpression(expression, &err);
        if (!part.expr) {
            part.unreadable = true;
            if (warnings)
                warnings->append(engineText(QStringLiteral("%1 [%2] sa vynecháva: %3")).arg(engineText(QStringLiteral("Výraz")), inner, err));
        }
        parts.push_back(std::move(part));
        i = j + 1;
    }
    if (!literal.isEmpty())
        parts.push_back(TextPart{literal, nullptr, false});
    return parts;
}

QString partText(const TextPart& part, const DisplayFormat& memoFormat, const Value& value, const QLocale& locale)
{
    return applyFormat(part.hasFormat ? part.format : memoFormat, value, locale);
}

void setMemoText(TemplateObject& o, const QString& text, QStringList* warnings)
{
    o.rawText = text;
    o.parts.clear();
    o.hasTotalPages = false;
    if (!o.allowExpressions) {
        o.parts.push_back(TextPart{text, nullptr, false});
        return;
    }
    o.parts = parseMemoText(text, warnings);
    for (TextPart& p : o.parts) {
        if (!p.expr)
            continue;
        forEachExpr(*p.expr, [&](Expr& e) {
            if (e.kind == Expr::Kind::Name
                && (e.name.compare(QLatin1String("TotalPages#"), Qt::CaseInsensitive) == 0
                    || e.name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0))
                o.hasTotalPages = true;
        });
    }
}

void setFileLink(TemplateObject& o, const QString& link)
{
    o.fileLink = link;
    o.fileExpr.reset();
    o.fileLiteral.clear();
    const QString t = link.trimmed();
    if (t.isEmpty())
        return;
    // A plain name such as "logo.png" is a file name, though it would parse
    // as an expression. "[ImagePath] + 'logo.png'" and a quoted name are
    // expressions; "C:\x.png" or "[ImagePath]logo.png" is text with [parts].
    const bool quoted = t.size() > 1 && t.startsWith(QLatin1Char('\'')) && t.endsWith(QLatin1Char('\''));
    if (!t.contains(QLatin1Char('[')) && !quoted) {
        o.fileLiteral = t;
        return;
    }
    QString err;
    o.fileExpr = parseExpression(t, &err);
    if (!o.fileExpr)
        o.fileLiteral = t;
}

namespace {

using Attrs = TemplateNode;

// The event attributes of an element, named as the designer names them.
void readEvents(const TemplateNode& a, ScriptEvents& events)
{
    static const char* const names[ScriptEvents::Count] = {"OnBeforePrint", "OnAfterPrint",    "OnAfterData",
                                                           "OnAfterCalcHeight", "OnMasterDetail", "OnStartReport",
                                                           "OnStopReport"};
    for (int i = 0; i < ScriptEvents::Count; ++i)
        events.handlers[i] = a.attr(QString::fromLatin1(names[i])).trimmed();
}

void readCommon(const Attrs& a, TemplateObject& o)
{
    o.node = &a;
    o.name = attrText(a, "Name");
    o.rect = QRectF(attrNumber(a, "Left"), attrNumber(a, "Top"), attrNumber(a, "Width"), attrNumber(a, "Height"));
    o.visible = attrFlag(a, "Visible", true);
    readEvents(a, o.events);
    o.frameLines = templateFrameLines(attrText(a, "Frame.Typ"));
    o.frameWidth = attrNumber(a, "Frame.Width", 1);
    o.frameColor = templateColor(attrText(a, "Frame.Color"), Qt::black);
    o.frameStyle = templateFrameStyle(attrText(a, "Frame.Style"));
    if (!o.frameColor.isValid())
        o.frameLines = 0;
    o.fill = templateColor(attrFillText(a), QColor());
    o.dataSet = attrDataSet(a);
    o.dataField = attrText(a, "DataField");
}

// Highlights of a memo: the older single one in Highlight.* attributes,
// the newer ones as TfrxHighlight elements (directly or in a collection
// element).
void readHighlights(const Attrs& a, TemplateObject& o, QStringList& warnings)
{
    const auto condition = [&](const QString& text) -> std::unique_ptr<Expr> {
        QString err;
        auto e = parseExpression(text, &err);
        if (!e)
            warnings.append(QStringLiteral("Podmienka zvýraznenia %1 (%2) sa nedá prečítať: %3").arg(o.name, text, err));
        return e;
    };
    const QString old = attrText(a, "Highlight.Condition").trimmed();
    if (!old.isEmpty()) {
        Highlight h;
        h.condition = condition(old);
        h.fontFamily = o.fontFamily;
        h.fontPixels = o.fontPixels;
        h.fontStyle = o.fontStyle;
        readTemplateFont(a, "Highlight.", h.fontFamily, h.fontPixels, h.fontStyle, h.textColor);
        h.fill = templateColor(attrFillText(a, "Highlight."), QColor());
        h.applyFont = attrFlag(a, "Highlight.ApplyFont", true);
        h.applyFill = attrFlag(a, "Highlight.ApplyFill", true);
        h.visible = attrFlag(a, "Highlight.Visible", true);
        if (h.condition)
            o.highlights.push_back(std::move(h));
    }
    std::vector<const TemplateNode*> nodes;
    for (const auto& c : a.children) {
        if (c->tag == QLatin1String("TfrxHighlight"))
            nodes.push_back(c.get());
        else
            for (const auto& cc : c->children)
                if (cc->tag == QLatin1String("TfrxHighlight"))
                    nodes.push_back(cc.get());
    }
    for (const TemplateNode* n : nodes) {
        const QString text = attrText(*n, "Condition").trimmed();
        if (text.isEmpty() || !attrFlag(*n, "Active", true))
            continue;
        Highlight h;
        h.condition = condition(text);
        if (!h.condition)
            continue;
        h.applyFont = attrFlag(*n, "ApplyFont", true);
        h.applyFill = attrFlag(*n, "ApplyFill", true);
        h.applyFrame = attrFlag(*n, "ApplyFrame", false);
        h.visible = attrFlag(*n, "Visible", true);
        h.fontFamily = o.fontFamily;
        h.fontPixels = o.fontPixels;
        h.fontStyle = o.fontStyle;
        readTemplateFont(*n, "", h.fontFamily, h.fontPixels, h.fontStyle, h.textColor);
        h.fill = templateColor(attrFillText(*n), QColor());
        h.frameLines = templateFrameLines(attrText(*n, "Frame.Typ"));
        h.frameWidth = attrNumber(*n, "Frame.Width", 1);
        h.frameColor = templateColor(attrText(*n, "Frame.Color"), Qt::black);
        o.highlights.push_back(std::move(h));
    }
}

} // namespace

void readMemoObject(const TemplateNode& a, TemplateObject& o, QStringList& warnings)
{
    readTemplateFont(a, "", o.fontFamily, o.fontPixels, o.fontStyle, o.textColor);
    o.hAlign = templateHAlign(attrText(a, "HAlign"), HAlign::Left);
    o.vAlign = templateVAlign(attrText(a, "VAlign"), VAlign::Top);
    o.wordWrap = attrFlag(a, "WordWrap", true);
    const QString stretch = attrText(a, "StretchMode");
    o.stretch = stretch == QLatin1String("smActualHeight") || stretch == QLatin1String("smMaxHeight");
    o.stretchToBand = stretch == QLatin1String("smMaxHeight");
    o.autoWidth = attrFlag(a, "AutoWidth", false);
    o.hideZeros = attrFlag(a, "HideZeros", false);
    o.htmlTags = attrFlag(a, "AllowHTMLTags", false);
    o.gapX = std::clamp(attrNumber(a, "GapX", kGapX), 0.0, 100.0);
    o.gapY = std::clamp(attrNumber(a, "GapY", kGapY), 0.0, 100.0);
    o.format = displayFormat(attrText(a, "DisplayFormat.Kind"), attrText(a, "DisplayFormat.FormatStr"),
                             attrText(a, "DisplayFormat.DecimalSeparator"), attrText(a, "DisplayFormat.ThousandSeparator"));

    QString text = a.has(QStringLiteral("Text")) ? attrText(a, "Text") : attrText(a, "Memo.Text");
    if (text.isEmpty() && a.has(QStringLiteral("Memo.UTF8W")))
        text = attrText(a, "Memo.UTF8W");
    if (text.isEmpty() && a.has(QStringLiteral("Memo.UTF8")))
        text = QString::fromUtf8(attrText(a, "Memo.UTF8").toLatin1());
    // A memo bound to a field without text shows the field.
    if (text.isEmpty() && !o.dataField.isEmpty() && !o.dataSet.isEmpty())
        text = QStringLiteral("[%1.\"%2\"]").arg(o.dataSet, o.dataField);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    o.allowExpressions = attrFlag(a, "AllowExpressions", true);
    setMemoText(o, text, &warnings);
    readHighlights(a, o, warnings);
}

// A text printer prints in character cells of 9.6 by 17 pixels in its own
// font; a fixed-pitch font of that pitch stands in for it. Its style bits
// begin with bold, italic and underline as a memo's do; the others (wide,
// condensed, pitch) are the printer's own.
void readDotMatrixMemo(const TemplateNode& a, TemplateObject& o, QStringList& warnings)
{
    readMemoObject(a, o, warnings);
    o.fontFamily = QStringLiteral("Courier New");
    o.fontPixels = 16;
    o.fontStyle = int(attrNumber(a, "FontStyle")) & (FontBold | FontItalic | FontUnderline);
    o.textColor = Qt::black;
}

void readPictureObject(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    o.keepAspect = attrFlag(a, "KeepAspectRatio", true);
    setFileLink(o, attrText(a, "FileLink"));
}

void readLineObject(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    o.diagonal = attrFlag(a, "Diagonal", false);
    QString color = attrText(a, "Frame.Color");
    if (color.isEmpty())
        color = attrText(a, "Color");
    o.frameColor = templateColor(color, Qt::black);
}

void readShapeObject(const TemplateNode& a, TemplateObject& o, QStringList&)
{
    o.ellipse = attrText(a, "Shape") == QLatin1String("skEllipse");
}

namespace {

class Reader {
public:
    explicit Reader(Template& out) : m_out(out) {}

    Status read(const TemplateNode& root)
    {
        if (Status s = checkReportRoot(root); !s)
            return s;
        readScript(root);
        for (const auto& child : root.children) {
            const QString& tag = child->tag;
            if (isReportPageTag(tag)) {
                readPage(*child);
            } else if (tag == QLatin1String("Variables")) {
                readVariables(*child);
            } else if (tag == QLatin1String("ScriptText")) {
                // Some designers write the script as an element of its own.
                if (m_out.scriptText.isEmpty())
                    m_out.scriptText = child->has(QStringLiteral("Text")) ? attrText(*child, "Text") : child->text;
            } else if (tag == QLatin1String("TfrxDialogPage")) {
                m_out.dialogs.push_back(std::make_shared<DialogPage>(readDialogPage(*child, m_out.warnings)));
                m_out.needsScript = m_out.needsScript || dialogHasEvents(*m_out.dialogs.back());
            } else if (tag == QLatin1String("Datasets") || tag == QLatin1String("TfrxDataPage")
                       || tag == QLatin1String("Styles") || tag == QLatin1String("DataSets")) {
                // The data sets come from the program; the data page holds
                // the designer's own connections.
            } else {
                skipKind(tag);
            }
        }
        markSubreportPages(m_out);
        if (std::none_of(m_out.pages.begin(), m_out.pages.end(), [](const TemplatePage& p) { return !p.isSubreport; }))
            return Status::fail(engineText(QStringLiteral("Šablóna zostavy nemá žiadnu stranu")));
        m_out.needsScript = m_out.needsScript || scriptHasCode(m_out.scriptText);
        return Status::ok();
    }

private:
    void readScript(const TemplateNode& root)
    {
        m_out.scriptText = attrText(root, "ScriptText.Text");
        m_out.scriptLanguage = attrText(root, "ScriptLanguage");
        m_out.doublePass = attrFlag(root, "EngineOptions.DoublePass", false);
        readEvents(root, m_out.events);
        noteEvents(m_out.events);
    }

    void noteEvents(const ScriptEvents& events) { m_out.needsScript = m_out.needsScript || events.any(); }

    // A script of only comments and an empty main block (what the
    // designer writes into every new template) need not be started.
    static bool scriptHasCode(const QString& text)
    {
        QString words;
        int i = 0;
        const int n = int(text.size());
        while (i < n) {
            const QChar c = text[i];
            if (c == QLatin1Char('{')) {
                const int end = int(text.indexOf(QLatin1Char('}'), i));
                i = end < 0 ? n : end + 1;
            } else if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('/')) {
                const int end = int(text.indexOf(QLatin1Char('\n'), i));
                i = end < 0 ? n : end + 1;
            } else if (c == QLatin1Char('(') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
                const int end = int(text.indexOf(QLatin1String("*)"), i + 2));
                i = end < 0 ? n : end + 2;
            } else {
                if (!c.isSpace())
                    words += c.toLower();
                ++i;
            }
        }
        return !words.isEmpty() && words != QLatin1String("beginend.");
    }

    // An expression that calls a function or reads an object's member
    // needs the script's functions and objects.
    void noteExpression(Expr& e)
    {
        forEachExpr(e, [this](Expr& x) {
            if (x.kind == Expr::Kind::Unknown || x.kind == Expr::Kind::Member)
                m_out.needsScript = true;
        });
    }

    void noteObject(TemplateObject& o)
    {
        noteEvents(o.events);
        for (TextPart& p : o.parts)
            if (p.expr)
                noteExpression(*p.expr);
        if (o.fileExpr)
            noteExpression(*o.fileExpr);
    }

    void skipKind(const QString& tag)
    {
        if (!m_skipped.contains(tag)) {
            m_skipped.insert(tag);
            const QString line = engineText(QStringLiteral("Šablóna zostavy: %1 nie je podporovaný a vynecháva sa")).arg(tag);
            qCInfo(lcReportTemplate).noquote() << line;
            m_out.warnings.append(line);
        }
    }

    void readVariables(const TemplateNode& variables)
    {
        for (const auto& item : variables.children) {
            const QString name = attrText(*item, "Name");
            // Names with a leading blank are the designer's categories.
            if (!name.isEmpty() && !name.startsWith(QLatin1Char(' ')))
                m_out.variables.push_back({name, attrText(*item, "Value")});
        }
    }

    void readPage(const TemplateNode& a)
    {
        TemplatePage page;
        page.node = &a;
        page.name = attrText(a, "Name");
        page.widthMm = attrNumber(a, "PaperWidth", 210);
        page.heightMm = attrNumber(a, "PaperHeight", 297);
        page.leftMm = attrNumber(a, "LeftMargin", 10);
        page.rightMm = attrNumber(a, "RightMargin", 10);
        page.topMm = attrNumber(a, "TopMargin", 10);
        page.bottomMm = attrNumber(a, "BottomMargin", 10);
        page.landscape = attrText(a, "Orientation") == QLatin1String("poLandscape");
        page.titleBeforeHeader = attrFlag(a, "TitleBeforeHeader", true);
        if (page.landscape && page.widthMm < page.heightMm)
            std::swap(page.widthMm, page.heightMm);
        page.visible = attrFlag(a, "Visible", true);
        readEvents(a, page.events);
        noteEvents(page.events);
        page.columns = std::clamp(int(attrNumber(a, "Columns", 1)), 1, 100);
        if (page.columns > 1) {
            const double body = page.widthMm - page.leftMm - page.rightMm;
            page.columnWidthMm = attrNumber(a, "ColumnWidth", body / page.columns);
            // Column positions, when given, tell the gap.
            const QStringList positions = attrText(a, "ColumnPositions.Text").split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
            if (positions.size() >= 2)
                page.columnGapMm = std::max(0.0, templateNumber(positions[1]) - templateNumber(positions[0]) - page.columnWidthMm);
            if (page.columnWidthMm <= 0 || page.columnWidthMm > body)
                page.columnWidthMm = body / page.columns;
        }
        TemplateBand onPage;
        onPage.kind = TemplateBand::Kind::PageObjects;
        for (const auto& child : a.children) {
            if (const BandKind* kind = bandKind(child->tag)) {
                page.bands.push_back(readBand(*child, *kind));
            } else if (TemplateObject o; readObject(*child, o, m_out.warnings)) {
                noteObject(o);
                onPage.height = std::max(onPage.height, o.rect.bottom());
                onPage.usesTotalPages = onPage.usesTotalPages || o.hasTotalPages;
                onPage.objects.push_back(std::move(o));
            } else {
                skipKind(child->tag);
            }
        }
        if (!onPage.objects.empty())
            page.bands.push_back(std::move(onPage));
        m_out.pages.push_back(std::move(page));
    }

    TemplateBand readBand(const TemplateNode& a, const BandKind& kind)
    {
        TemplateBand band;
        band.node = &a;
        band.kind = kind.kind;
        band.name = attrText(a, "Name");
        band.top = attrNumber(a, "Top");
        band.height = attrNumber(a, "Height");
        band.stretched = attrFlag(a, "Stretched", false);
        band.startNewPage = attrFlag(a, "StartNewPage", false);
        band.printOnFirstPage = attrFlag(a, "PrintOnFirstPage", true);
        band.printOnLastPage = attrFlag(a, "PrintOnLastPage", true);
        band.reprintOnNewPage = attrFlag(a, "ReprintOnNewPage", false);
        band.keepTogether = attrFlag(a, "KeepTogether", false);
        band.printIfDetailEmpty = attrFlag(a, "PrintIfDetailEmpty", false);
        band.dataSet = attrDataSet(a);
        band.rowCount = int(attrNumber(a, "RowCount"));
        band.childName = attrText(a, "Child");
        band.visible = attrFlag(a, "Visible", true);
        readEvents(a, band.events);
        noteEvents(band.events);
        band.columns = std::clamp(int(attrNumber(a, "Columns", 1)), 1, 100);
        band.columnWidth = std::max(0.0, attrNumber(a, "ColumnWidth"));
        band.columnGap = std::max(0.0, attrNumber(a, "ColumnGap"));
        band.printOnTop = attrFlag(a, "PrintOnTop", false);
        if (const QString outline = attrText(a, "OutlineText"); !outline.trimmed().isEmpty()) {
            QString err;
            band.outlineText = parseExpression(outline, &err);
            if (band.outlineText)
                noteExpression(*band.outlineText);
            else
                m_out.warnings.append(engineText(QStringLiteral("Text osnovy pásma %1 sa vynecháva: %2")).arg(band.name, err));
        }
        if (kind.role == BandRole::GroupHeader) {
            const QString cond = attrText(a, "Condition");
            QString err;
            band.condition = parseExpression(cond, &err);
            if (band.condition)
                noteExpression(*band.condition);
            if (!band.condition)
                m_out.warnings.append(engineText(QStringLiteral("Podmienka skupiny %1 sa vynecháva: %2")).arg(band.name, err));
        }
        for (const auto& child : a.children) {
            TemplateObject o;
            if (readObject(*child, o, m_out.warnings)) {
                noteObject(o);
                band.objects.push_back(std::move(o));
            } else {
                skipKind(child->tag);
            }
        }
        for (const TemplateObject& o : band.objects)
            band.usesTotalPages = band.usesTotalPages || o.hasTotalPages;
        return band;
    }

    Template& m_out;
    QSet<QString> m_skipped;
};

} // namespace

namespace {

// The '[' of every value and text of the tree: no memo holds more
// expressions than that.
qint64 bracketCount(const TemplateNode& node)
{
    qint64 n = node.text.count(QLatin1Char('['));
    for (const auto& attribute : node.attributes)
        n += attribute.second.count(QLatin1Char('['));
    for (const auto& child : node.children)
        n += bracketCount(*child);
    return n;
}

} // namespace

Status readTemplate(const TemplateDocument& document, Template& out)
{
    out = Template{};
    if (document.isEmpty())
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy je prázdna")));
    // Memos of many short [expressions] took 60 times the template's size.
    if (bracketCount(*document.root()) > limits::TemplateExpressionParts)
        return Status::fail(engineText(QStringLiteral("Šablóna zostavy má viac ako %1 výrazov"))
                                .arg(limits::TemplateExpressionParts));
    Reader r(out);
    Status s = r.read(*document.root());
    if (!s)
        out = Template{};
    return s;
}

Status readTemplate(const QByteArray& xml, Template& out)
{
    out = Template{};
    TemplateDocument document;
    if (Status s = TemplateDocument::parse(xml, document); !s)
        return s;
    Status s = readTemplate(document, out);
    // The document goes with this call: nothing may point into it.
    for (auto& dialog : out.dialogs) {
        dialog->node = nullptr;
        for (DialogControl& c : dialog->controls)
            c.node = nullptr;
    }
    for (TemplatePage& page : out.pages) {
        page.node = nullptr;
        for (TemplateBand& band : page.bands) {
            band.node = nullptr;
            for (TemplateObject& o : band.objects)
                o.node = nullptr;
        }
    }
    return s;
}

bool readObject(const TemplateNode& node, TemplateObject& out, QStringList& warnings)
{
    const ObjectKind* kind = reportObjectKind(node.tag);
    if (!kind)
        return false;
    TemplateObject o;
    o.kind = kind->kind;
    o.kindEntry = kind;
    readCommon(node, o);
    kind->read(node, o, warnings);
    out = std::move(o);
    return true;
}

} // namespace borvik::report
