#include "report/TemplateReader.h"
#include "report/EngineText.h"

#include "report/Kinds.h"
#include "report/kinds/Page.h"
#include "report/kinds/Report.h"
#include "report/kinds/Subreport.h"
#include "platform/Limits.h"

#include <QLoggingCategory>
#include <QSet>

#include <algorithm>

Q_LOGGING_CATEGORY(lcReportTemplate, "borvik.report.template")

namespace borvik::report {

namespace limits = borvik::limits;

namespace {

void readEvents(const TemplateNode& a, ScriptEvents& events)
{
    for (int i = 0; i < ScriptEvents::Count; ++i)
        events.handlers[i] = ScriptEvents::attribute(ScriptEvents::Event(i)).text(a).trimmed();
}

void readCommon(const TemplateNode& a, TemplateObject& o)
{
    o.node = &a;
    o.name = common::Name.text(a);
    o.rect = QRectF(common::Left.number(a), common::Top.number(a), common::Width.number(a), common::Height.number(a));
    o.visible = common::Visible.flag(a);
    readEvents(a, o.events);
    readTemplateFrame(a, o.frameLines, o.frameWidth, o.frameColor, o.frameStyle);
    o.fill = common::Fill.color(a, QColor());
    o.dataSet = common::DataSet.text(a);
    o.dataField = common::DataField.text(a);
}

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
            const PageKind* page = pageKind(tag);
            if (page && page->holds == PageKind::Holds::Bands) {
                readPage(*child);
            } else if (page && page->holds == PageKind::Holds::Controls) {
                m_out.dialogs.push_back(std::make_shared<DialogPage>(readDialogPage(*child, m_out.warnings)));
                m_out.needsScript = m_out.needsScript || dialogHasEvents(*m_out.dialogs.back());
            } else if (tag == QLatin1String(reportroot::VariablesTag)) {
                for (TemplateVariable& v : readReportVariables(*child))
                    m_out.variables.push_back(std::move(v));
            } else if (isScriptElement(tag)) {
                if (m_out.scriptText.isEmpty())
                    m_out.scriptText = scriptElementText(*child);
            } else if (page || isReportDataElement(tag)) {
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
        m_out.scriptText = reportroot::ScriptText.text(root);
        m_out.scriptLanguage = reportroot::ScriptLanguage.text(root);
        m_out.doublePass = reportroot::DoublePass.flag(root);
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

    void readPage(const TemplateNode& a)
    {
        TemplatePage page;
        readPageAttributes(a, page);
        readEvents(a, page.events);
        noteEvents(page.events);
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
        readBandAttributes(a, kind, band, m_out.warnings);
        readEvents(a, band.events);
        noteEvents(band.events);
        if (band.outlineText)
            noteExpression(*band.outlineText);
        if (band.condition)
            noteExpression(*band.condition);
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

namespace {

// A kind that extends another reads as that kind first.
void readAs(const ObjectKind& kind, const TemplateNode& node, TemplateObject& o, QStringList& warnings)
{
    if (kind.base)
        readAs(*kind.base, node, o, warnings);
    if (kind.read)
        kind.read(node, o, warnings);
}

} // namespace

bool readObject(const TemplateNode& node, TemplateObject& out, QStringList& warnings)
{
    const ObjectKind* kind = objectKind(node.tag);
    if (!kind)
        return false;
    TemplateObject o;
    o.kind = kind->kind;
    o.kindEntry = kind;
    readCommon(node, o);
    readAs(*kind, node, o, warnings);
    out = std::move(o);
    return true;
}

} // namespace borvik::report
