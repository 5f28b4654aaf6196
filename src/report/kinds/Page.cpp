#include "report/kinds/Page.h"

#include "report/ScriptObjects.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace borvik::report {

namespace {

using T = AttributeType;

// Standard paper sizes by their PaperSize code, and their width and
// height in millimetres; the last is a custom size.
constexpr AttributeChoice kPaperSizes[] = {{"9", "A4"},  {"8", "A3"},     {"11", "A5"},
                                           {"1", "Letter"}, {"5", "Legal"}, {"256", "Vlastný"}};
constexpr double kPaperMm[][2] = {{210, 297}, {297, 420}, {148, 210}, {215.9, 279.4}, {215.9, 355.6}};
static_assert(std::size(kPaperMm) + 1 == std::size(kPaperSizes));
const AttributeChoice& kCustomPaper = kPaperSizes[std::size(kPaperMm)];

QString readPaperSize(const TemplateNode& node, const Attribute& self);
AttributeList writePaperSize(const TemplateNode& node, const Attribute& self, const QString& value);
AttributeList writeOrientation(const TemplateNode& node, const Attribute& self, const QString& value);

constexpr AttributeChoice kOrientations[] = {{"poPortrait", "Na výšku"}, {"poLandscape", "Na šírku"}};
constexpr Attribute Orientation{.key = "Orientation",
                                .type = T::Choice,
                                .fallback = "poPortrait",
                                .caption = "Orientácia",
                                .group = group::Paper,
                                .choices = kOrientations,
                                .writeValue = writeOrientation};
constexpr Attribute Columns{"Columns", T::Integer, "1", "Počet stĺpcov", group::Paper};
constexpr Attribute ColumnWidth{"ColumnWidth", T::Number, "0", "Šírka stĺpca (mm)", group::Paper};
constexpr Attribute ColumnPositions{"ColumnPositions.Text"};
// On the first page, the report title above the page header.
constexpr Attribute TitleBeforeHeader{"TitleBeforeHeader", T::Bool, "True"};

bool isLandscape(const TemplateNode& node) { return Orientation.text(node) == QLatin1String("poLandscape"); }

QString readPaperSize(const TemplateNode& node, const Attribute& self)
{
    if (self.in(node))
        return self.text(node);
    // Templates without a size code: the size that matches.
    if (const int code = standardPaperCode(page::PaperWidth.number(node), page::PaperHeight.number(node)))
        return QString::number(code);
    return QString::fromLatin1(kCustomPaper.value);
}

AttributeList writePaperSize(const TemplateNode& node, const Attribute& self, const QString& value)
{
    for (std::size_t i = 0; i < std::size(kPaperSizes); ++i) {
        if (QLatin1String(kPaperSizes[i].value) != value)
            continue;
        if (i == std::size(kPaperMm))
            return {self(value)};
        const auto [pw, ph] = kPaperMm[i];
        const bool landscape = isLandscape(node);
        const double w = landscape ? ph : pw;
        const double h = landscape ? pw : ph;
        return {self(value), page::PaperWidth(templateNumberText(w, page::PaperWidth.text(node))),
                page::PaperHeight(templateNumberText(h, page::PaperHeight.text(node)))};
    }
    return {};
}

AttributeList writeOrientation(const TemplateNode& node, const Attribute& self, const QString& value)
{
    // The paper turns with the orientation: landscape is the wide side up.
    double w = page::PaperWidth.number(node);
    double h = page::PaperHeight.number(node);
    const bool wide = value == u"poLandscape";
    if ((wide && w < h) || (!wide && w > h))
        std::swap(w, h);
    return {self(value), page::PaperWidth(templateNumberText(w, page::PaperWidth.text(node))),
            page::PaperHeight(templateNumberText(h, page::PaperHeight.text(node)))};
}

class PageComponent : public ReportComponent {
public:
    PageComponent(const QString& cls, TemplatePage& p) : ReportComponent(cls, p.name), page(p) {}
    bool visible() const override { return page.visible; }
    void setVisible(bool v) override { page.visible = v; }
    QRectF geometry() const override
    {
        return QRectF(0, 0, page.widthMm * kPixelsPerMm, page.heightMm * kPixelsPerMm);
    }
    TemplatePage& page;
};

std::shared_ptr<ReportComponent> makePage(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node)
{
    TemplatePage* p = ctx.pageOf(node);
    return p ? std::make_shared<PageComponent>(cls, *p) : nullptr;
}

const Attribute* const kRows[] = {&common::Name, &page::PaperSize, &Orientation, &page::PaperWidth,
                                  &page::PaperHeight, &page::LeftMargin, &page::TopMargin, &page::RightMargin,
                                  &page::BottomMargin, &Columns, &ColumnWidth};
constexpr const Attribute* kEvents[] = {&event::BeforePrint, &event::AfterPrint};
// What a new page (and a new sub-report's page) takes over from the page
// it follows.
const Attribute* const kPaper[] = {&page::PaperWidth, &page::PaperHeight, &page::PaperSize, &page::LeftMargin,
                                   &page::RightMargin, &page::TopMargin, &page::BottomMargin, &Orientation};

PageKind pageOf(const char* tag)
{
    return PageKind{.tag = tag,
                    .holds = PageKind::Holds::Bands,
                    .caption = "Stránka",
                    .rows = kRows,
                    .events = kEvents,
                    .scriptClass = "TfrxReportPage",
                    .scriptParent = "TfrxPage",
                    .scriptObject = makePage,
                    .namePrefix = "Page",
                    .copied = kPaper};
}

} // namespace

int standardPaperCode(double widthMm, double heightMm, double toleranceMm)
{
    auto near = [toleranceMm](double a, double b) { return std::fabs(a - b) < toleranceMm; };
    for (std::size_t i = 0; i < std::size(kPaperMm); ++i) {
        const auto [pw, ph] = kPaperMm[i];
        if ((near(pw, widthMm) && near(ph, heightMm)) || (near(pw, heightMm) && near(ph, widthMm)))
            return QByteArray(kPaperSizes[i].value).toInt();
    }
    return 0;
}

namespace page {
constexpr Attribute PaperSize{.key = "PaperSize",
                              .type = T::Choice,
                              .fallback = "9",
                              .caption = "Formát papiera",
                              .group = group::Paper,
                              .choices = kPaperSizes,
                              .readValue = readPaperSize,
                              .writeValue = writePaperSize};
} // namespace page

Paper readPaper(const TemplateNode& a)
{
    Paper p;
    p.widthMm = page::PaperWidth.number(a);
    p.heightMm = page::PaperHeight.number(a);
    p.leftMm = page::LeftMargin.number(a);
    p.rightMm = page::RightMargin.number(a);
    p.topMm = page::TopMargin.number(a);
    p.bottomMm = page::BottomMargin.number(a);
    p.landscape = isLandscape(a);
    if (p.landscape && p.widthMm < p.heightMm)
        std::swap(p.widthMm, p.heightMm);
    return p;
}

void readPageAttributes(const TemplateNode& a, TemplatePage& page)
{
    page.node = &a;
    page.name = common::Name.text(a);
    const Paper paper = readPaper(a);
    page.widthMm = paper.widthMm;
    page.heightMm = paper.heightMm;
    page.leftMm = paper.leftMm;
    page.rightMm = paper.rightMm;
    page.topMm = paper.topMm;
    page.bottomMm = paper.bottomMm;
    page.landscape = paper.landscape;
    page.titleBeforeHeader = TitleBeforeHeader.flag(a);
    page.visible = common::Visible.flag(a);
    readTemplateFrame(a, page.frameLines, page.frameWidth, page.frameColor, page.frameStyle);
    page.columns = std::clamp(int(Columns.number(a)), 1, 100);
    if (page.columns > 1) {
        const double body = page.widthMm - page.leftMm - page.rightMm;
        page.columnWidthMm = ColumnWidth.number(a, body / page.columns);
        // Column positions, when given, tell the gap.
        const QStringList positions =
            ColumnPositions.text(a).split(QRegularExpression(QStringLiteral("[\\r\\n]+")), Qt::SkipEmptyParts);
        if (positions.size() >= 2)
            page.columnGapMm = std::max(0.0, templateNumber(positions[1]) - templateNumber(positions[0]) - page.columnWidthMm);
        if (page.columnWidthMm <= 0 || page.columnWidthMm > body)
            page.columnWidthMm = body / page.columns;
    }
}

void pageFrame(const TemplatePage& page, QList<Primitive>& out)
{
    if (!page.frameLines)
        return;
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.rect = QRectF(QPointF(page.leftMm, page.topMm) * kPixelsPerMm,
                    QPointF(page.widthMm - page.rightMm, page.heightMm - page.bottomMm) * kPixelsPerMm);
    p.frameLines = page.frameLines;
    p.frameWidth = page.frameWidth;
    p.frameColor = page.frameColor;
    p.frameStyle = page.frameStyle;
    p.sheetSkip = true;
    out.append(p);
}

const PageKind& reportPageKind()
{
    static const PageKind kind = pageOf("TfrxReportPage");
    return kind;
}

const PageKind& dotMatrixPageKind()
{
    // A report page whose objects print in a text printer's character cells.
    static const PageKind kind = pageOf("TfrxDMPPage");
    return kind;
}

const PageKind& dataPageKind()
{
    static const PageKind kind{.tag = "TfrxDataPage"};
    return kind;
}

} // namespace borvik::report
