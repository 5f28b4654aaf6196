#include "report/Kinds.h"

namespace borvik::report {

QString BandKind::scriptParent() const
{
    return dataBand ? QStringLiteral("TfrxDataBand") : QStringLiteral("TfrxBand");
}

const QList<BandKind>& bandKinds()
{
    using K = TemplateBand::Kind;
    // rank: 0 title, 1 page header, 2 column header, 3 data and its
    // headers and footers, 4 summary, 5 column footer, 6 page footer,
    // 7 overlay.
    static const QList<BandKind> kinds{
        {"TfrxReportTitle", K::ReportTitle, "Titulok zostavy", "ReportTitle", 40, false, true, 0},
        {"TfrxPageHeader", K::PageHeader, "Hlavička stránky", "PageHeader", 40, false, true, 1},
        {"TfrxColumnHeader", K::ColumnHeader, "Hlavička stĺpca", "ColumnHeader", 24, false, true, 2},
        {"TfrxHeader", K::Header, "Hlavička údajov", "Header", 24, false, false, 3},
        {"TfrxGroupHeader", K::GroupHeader, "Hlavička skupiny", "GroupHeader", 24, false, false, 3},
        {"TfrxMasterData", K::MasterData, "Hlavné údaje", "MasterData", 20, true, false, 3},
        {"TfrxDetailData", K::DetailData, "Podrobné údaje", "DetailData", 20, true, false, 3},
        {"TfrxSubdetailData", K::SubdetailData, "Vnorené podrobné údaje", "SubdetailData", 20, true, false, 3},
        {"TfrxGroupFooter", K::GroupFooter, "Päta skupiny", "GroupFooter", 24, false, false, 3},
        {"TfrxFooter", K::Footer, "Päta údajov", "Footer", 24, false, false, 3},
        {"TfrxChild", K::Child, "Podradené pásmo", "Child", 20, false, false, 3},
        {"TfrxReportSummary", K::ReportSummary, "Súhrn zostavy", "ReportSummary", 40, false, true, 4},
        {"TfrxColumnFooter", K::ColumnFooter, "Päta stĺpca", "ColumnFooter", 24, false, true, 5},
        {"TfrxPageFooter", K::PageFooter, "Päta stránky", "PageFooter", 24, false, true, 6},
        {"TfrxOverlay", K::Overlay, "Podklad stránky", "Overlay", 100, false, true, 7},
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

} // namespace borvik::report
