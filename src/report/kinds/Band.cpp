#include "report/kinds/Band.h"

#include "report/EngineText.h"
#include "report/ScriptObjects.h"
#include "script/Executor.h"

#include <algorithm>

namespace borvik::report {

namespace {

using T = AttributeType;

constexpr Attribute PrintIfDetailEmpty{"PrintIfDetailEmpty", T::Bool, "False", "Tlačiť aj bez podrobných údajov", group::Band};
constexpr Attribute Columns{"Columns", T::Integer, "1", "Počet stĺpcov", group::Band};
constexpr Attribute ColumnWidth{"ColumnWidth", T::Number, "0", "Šírka stĺpca", group::Band};
constexpr Attribute ColumnGap{"ColumnGap", T::Number, "0", "Medzera stĺpcov", group::Band};
constexpr Attribute ReprintOnNewPage{"ReprintOnNewPage", T::Bool, "False", "Opakovať na novej stránke", group::Band};
constexpr Attribute PrintOnFirstPage{"PrintOnFirstPage", T::Bool, "True", "Tlačiť na prvej stránke", group::Band};
constexpr Attribute PrintOnLastPage{"PrintOnLastPage", T::Bool, "True", "Tlačiť na poslednej stránke", group::Band};
constexpr Attribute StartNewPage{"StartNewPage", T::Bool, "False", "Začať na novej stránke", group::Band};
constexpr Attribute KeepTogether{"KeepTogether", T::Bool, "False", "Držať pohromade", group::Band};
constexpr Attribute Stretched{"Stretched", T::Bool, "False", "Rásť s obsahom", group::Band};
// An outline entry for each print of the band.
constexpr Attribute OutlineText{"OutlineText", T::Expression};
// An overlay over the page's content instead of under it.
constexpr Attribute PrintOnTop{"PrintOnTop", T::Bool, "False"};

using script::ClassBuilder;
using script::NativeCall;
using script::NativeError;

class BandComponent : public ReportComponent {
public:
    BandComponent(const QString& cls, TemplateBand& b, ReportScriptContext& ctx)
        : ReportComponent(cls, b.name), bandRef(b), context(ctx)
    {
    }
    bool visible() const override { return bandRef.visible; }
    void setVisible(bool v) override { bandRef.visible = v; }
    QRectF geometry() const override { return QRectF(0, bandRef.top, 0, bandRef.height); }
    void setGeometry(const QRectF& r) override
    {
        bandRef.top = r.top();
        bandRef.height = std::max(0.0, r.height());
    }
    TemplateBand* band() override { return &bandRef; }
    TemplateBand& bandRef;
    ReportScriptContext& context;
    std::shared_ptr<DataSetObject> dataSet;
};

BandComponent& bandSelf(NativeCall& c) { return c.self<BandComponent>(); }

void bandMembersOf(ClassBuilder& b)
{
    b.property(QStringLiteral("property Child: TfrxComponent read write"),
               [](NativeCall& c) {
                   // The child band's object, when the script knows it by name.
                   BandComponent& band = bandSelf(c);
                   c.result = band.bandRef.childName.isEmpty() ? script::Value() : band.context.elementValue(band.bandRef.childName);
               },
               [](NativeCall& c) {
                   auto* child = c.objArg<ReportComponent>(0);
                   if (child && !child->band())
                       throw NativeError(QStringLiteral("%1 is not a band").arg(child->name()));
                   bandSelf(c).bandRef.childName = child ? child->name() : QString();
               });
    auto flag = [&b](const char* name, bool TemplateBand::*member) {
        b.property(QStringLiteral("property %1: Boolean read write").arg(QLatin1String(name)),
                   [member](NativeCall& c) { c.setResult(bandSelf(c).bandRef.*member); },
                   [member](NativeCall& c) { bandSelf(c).bandRef.*member = c.boolArg(0); });
    };
    flag("PrintOnFirstPage", &TemplateBand::printOnFirstPage);
    flag("PrintOnLastPage", &TemplateBand::printOnLastPage);
    flag("ReprintOnNewPage", &TemplateBand::reprintOnNewPage);
    flag("KeepTogether", &TemplateBand::keepTogether);
    flag("PrintIfDetailEmpty", &TemplateBand::printIfDetailEmpty);
    b.property(QStringLiteral("property StartNewPage: Boolean read write"),
               [](NativeCall& c) { c.setResult(c.self<BandComponent>().bandRef.startNewPage); },
               [](NativeCall& c) { c.self<BandComponent>().bandRef.startNewPage = c.boolArg(0); });
    b.property(QStringLiteral("property Stretched: Boolean read write"),
               [](NativeCall& c) { c.setResult(c.self<BandComponent>().bandRef.stretched); },
               [](NativeCall& c) { c.self<BandComponent>().bandRef.stretched = c.boolArg(0); });
}

void dataBandMembersOf(ClassBuilder& b)
{
    // Set to another band's data set, or to nil: the band then prints its
    // RowCount rows without data.
    b.property(
        QStringLiteral("property DataSet: TfrxDataSet read write"),
        [](NativeCall& c) {
            BandComponent& band = bandSelf(c);
            if (!band.dataSet)
                band.dataSet = std::make_shared<DataSetObject>(band.context, band.bandRef.dataSet);
            c.result = script::objectValue(band.dataSet);
        },
        [](NativeCall& c) {
            BandComponent& band = bandSelf(c);
            const auto* from = c.objArg<DataSetObject>(0);
            band.bandRef.dataSet = from ? from->name : QString();
            band.dataSet.reset();
        });
    b.property(QStringLiteral("property RowCount: Integer read write"), [](NativeCall& c) { c.setResult(bandSelf(c).bandRef.rowCount); },
               [](NativeCall& c) { bandSelf(c).bandRef.rowCount = int(std::clamp<qint64>(c.intArg(0), 0, 1000000)); });
}

std::shared_ptr<ReportComponent> makeBandOf(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node)
{
    TemplateBand* b = ctx.bandOf(node);
    if (!b)
        return nullptr;
    return std::make_shared<BandComponent>(cls, *b, ctx);
}

} // namespace

QString BandKind::scriptParent() const
{
    return dataBand() ? QStringLiteral("TfrxDataBand") : QStringLiteral("TfrxBand");
}

const QList<BandKind>& bandKinds()
{
    using K = TemplateBand::Kind;
    // rank: 0 title, 1 page header, 2 column header, 3 data and its
    // headers and footers, 4 summary, 5 column footer, 6 page footer,
    // 7 overlay.
    using R = BandRole;
    constexpr unsigned grows = Stretches, alone = StartsNewPage | Stretches,
                       data = StartsNewPage | KeepsTogether | Stretches, header = data | ReprintsOnNewPage;
    static const QList<BandKind> kinds{
        {"TfrxReportTitle", K::ReportTitle, "Titulok zostavy", "ReportTitle", 40, -1, true, 0, R::Page, alone},
        {"TfrxPageHeader", K::PageHeader, "Hlavička stránky", "PageHeader", 40, -1, true, 1, R::Page, SkipsFirstPage | grows},
        {"TfrxColumnHeader", K::ColumnHeader, "Hlavička stĺpca", "ColumnHeader", 24, -1, true, 2, R::Page, grows},
        {"TfrxHeader", K::Header, "Hlavička údajov", "Header", 24, -1, false, 3, R::Header, header},
        {"TfrxGroupHeader", K::GroupHeader, "Hlavička skupiny", "GroupHeader", 24, -1, false, 3, R::GroupHeader, header},
        {"TfrxMasterData", K::MasterData, "Hlavné údaje", "MasterData", 20, 0, false, 3, R::Data, data},
        {"TfrxDetailData", K::DetailData, "Podrobné údaje", "DetailData", 20, 1, false, 3, R::Data, data},
        {"TfrxSubdetailData", K::SubdetailData, "Vnorené podrobné údaje", "SubdetailData", 20, 2, false, 3, R::Data, data},
        {"TfrxGroupFooter", K::GroupFooter, "Päta skupiny", "GroupFooter", 24, -1, false, 3, R::GroupFooter, data},
        {"TfrxFooter", K::Footer, "Päta údajov", "Footer", 24, -1, false, 3, R::Footer, data},
        {"TfrxChild", K::Child, "Podradené pásmo", "Child", 20, -1, false, 3, R::Child, alone},
        {"TfrxReportSummary", K::ReportSummary, "Súhrn zostavy", "ReportSummary", 40, -1, true, 4, R::Page, alone},
        {"TfrxColumnFooter", K::ColumnFooter, "Päta stĺpca", "ColumnFooter", 24, -1, true, 5, R::Page, grows},
        {"TfrxPageFooter", K::PageFooter, "Päta stránky", "PageFooter", 24, -1, true, 6, R::Page,
         SkipsFirstPage | SkipsLastPage},
        {"TfrxOverlay", K::Overlay, "Podklad stránky", "Overlay", 100, -1, true, 7, R::Page, 0},
    };
    return kinds;
}

const BandKind* bandKind(QStringView tag)
{
    for (const BandKind& k : bandKinds())
        if (QLatin1String(k.tag) == tag)
            return &k;
    return nullptr;
}

bool isDataBand(QStringView tag)
{
    const BandKind* k = bandKind(tag);
    return k && k->dataBand();
}

const BandKind* bandKind(TemplateBand::Kind kind)
{
    for (const BandKind& k : bandKinds())
        if (k.kind == kind)
            return &k;
    return nullptr;
}

bool isDataBand(const TemplateBand& band)
{
    const BandKind* k = bandKind(band.kind);
    return k && k->dataBand();
}

void readBandAttributes(const TemplateNode& a, const BandKind& kind, TemplateBand& band, QStringList& warnings)
{
    band.node = &a;
    band.kind = kind.kind;
    band.name = common::Name.text(a);
    band.top = common::Top.number(a);
    band.height = band::Height.number(a);
    band.stretched = Stretched.flag(a);
    band.startNewPage = StartNewPage.flag(a);
    band.printOnFirstPage = PrintOnFirstPage.flag(a);
    band.printOnLastPage = PrintOnLastPage.flag(a);
    band.reprintOnNewPage = ReprintOnNewPage.flag(a);
    band.keepTogether = KeepTogether.flag(a);
    band.printIfDetailEmpty = PrintIfDetailEmpty.flag(a);
    band.dataSet = band::DataSet.text(a);
    band.rowCount = int(band::RowCount.number(a));
    band.childName = band::Child.text(a);
    band.visible = common::Visible.flag(a);
    band.columns = std::clamp(int(Columns.number(a)), 1, 100);
    band.columnWidth = std::max(0.0, ColumnWidth.number(a));
    band.columnGap = std::max(0.0, ColumnGap.number(a));
    band.printOnTop = PrintOnTop.flag(a);
    if (const QString outline = OutlineText.text(a); !outline.trimmed().isEmpty()) {
        QString err;
        band.outlineText = parseExpression(outline, &err);
        if (!band.outlineText)
            warnings.append(engineText(QStringLiteral("Text osnovy pásma %1 sa vynecháva: %2")).arg(band.name, err));
    }
    if (kind.role == BandRole::GroupHeader) {
        QString err;
        band.condition = parseExpression(band::Condition.text(a), &err);
        if (!band.condition)
            warnings.append(engineText(QStringLiteral("Podmienka skupiny %1 sa vynecháva: %2")).arg(band.name, err));
    }
}

QList<const Attribute*> bandRows(const BandKind& band)
{
    QList<const Attribute*> out{&common::Name, &band::Height};
    if (band.dataBand())
        out << &band::DataSet << &band::RowCount << &PrintIfDetailEmpty << &Columns << &ColumnWidth << &ColumnGap;
    if (band.role == BandRole::GroupHeader)
        out << &band::Condition;
    if (band.offers(ReprintsOnNewPage))
        out << &ReprintOnNewPage;
    if (band.offers(SkipsFirstPage))
        out << &PrintOnFirstPage;
    if (band.offers(SkipsLastPage))
        out << &PrintOnLastPage;
    if (band.offers(StartsNewPage))
        out << &StartNewPage;
    if (band.offers(KeepsTogether))
        out << &KeepTogether;
    if (band.offers(Stretches))
        out << &Stretched << &band::Child;
    return out;
}

QList<const Attribute*> bandEvents(const BandKind& band)
{
    QList<const Attribute*> out{&event::BeforePrint, &event::AfterPrint, &event::AfterCalcHeight};
    if (band.dataBand())
        out << &event::AfterData << &event::MasterDetail;
    return out;
}

void bandMembers(script::ClassBuilder& b) { bandMembersOf(b); }
void dataBandMembers(script::ClassBuilder& b) { dataBandMembersOf(b); }

std::shared_ptr<ReportComponent> makeBand(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node)
{
    return makeBandOf(cls, ctx, node);
}

} // namespace borvik::report
