#pragma once
// The bands of report pages (TfrxReportTitle, TfrxMasterData, ...), one
// table of them: what each goes with on its page, where it stands, which
// options it offers, what the designer names a new one, and how the
// template's script sees it.

#include "report/ObjectKind.h"

#include <QList>
#include <QString>
#include <QStringView>

namespace borvik::report {

// What a band goes with on its page.
enum class BandRole {
    Page,        // stands alone where its rank puts it (titles, page and column headers and footers, ...)
    Data,        // prints the rows of its data source; its dataLevel tells master, detail, sub-detail
    Header,      // once above the data band below it
    GroupHeader, // above the data band below it, opening a group on its Condition
    GroupFooter, // closes the innermost group still open of the data band above it
    Footer,      // once below the data band above it
    Child,       // prints after the band naming it as its Child
};

// Options a band kind offers beside the ones every band has (its
// attribute in quotes).
enum BandOption : unsigned {
    ReprintsOnNewPage = 1u << 0, // "ReprintOnNewPage": repeats on each page its data goes on to
    SkipsFirstPage = 1u << 1,    // "PrintOnFirstPage"
    SkipsLastPage = 1u << 2,     // "PrintOnLastPage"
    StartsNewPage = 1u << 3,     // "StartNewPage"
    KeepsTogether = 1u << 4,     // "KeepTogether"
    Stretches = 1u << 5,         // "Stretched", and it may name a "Child" band
};

struct BandKind {
    const char* tag; // element, also the script's class
    TemplateBand::Kind kind;
    const char* caption;    // the designer's, Slovak (UTF-8)
    const char* namePrefix; // new bands are named prefix + number
    double height;          // a new band's, template pixels
    int dataLevel;          // master 0, detail 1, sub-detail 2; -1 for a band of no data source
    bool singleton;         // one per page
    int rank;               // where it stands on the page (see DesignModel::bands)
    BandRole role;
    unsigned options; // BandOption bits

    QString tagName() const { return QString::fromLatin1(tag); }
    QString captionText() const { return QString::fromUtf8(caption); }
    // Asks for its data source; the script's TfrxDataBand.
    bool dataBand() const { return dataLevel >= 0; }
    bool offers(BandOption option) const { return (options & option) != 0; }
    // Stands among the data bands rather than at a place of the page of its
    // own: data bands, their headers and footers, and child bands.
    bool withData() const { return role != BandRole::Page; }
    // The class the script derives this band's class from.
    QString scriptParent() const;
};

// In the order the designer offers them.
const QList<BandKind>& bandKinds();
// The kind of a band element; null for an element that is no band.
const BandKind* bandKind(QStringView tag);
// The entry of a band the engine read; null for the objects on the page itself.
const BandKind* bandKind(TemplateBand::Kind kind);
// Whether the element is a band printing the rows of a data source.
bool isDataBand(QStringView tag);
bool isDataBand(const TemplateBand& band);

namespace band {
inline constexpr Attribute Height{"Height", AttributeType::Number, "0", "Výška", group::Band};
inline constexpr Attribute DataSet{
    .key = "DataSet", .type = AttributeType::DataSet, .caption = "Zdroj údajov", .group = group::Band, .alias = "DataSetName"};
inline constexpr Attribute RowCount{"RowCount", AttributeType::Integer, "0", "Počet riadkov bez zdroja", group::Band};
inline constexpr Attribute Condition{"Condition", AttributeType::Expression, "", "Podmienka skupiny", group::Band};
// The band printed after this one.
inline constexpr Attribute Child{"Child", AttributeType::BandName, "", "Podradené pásmo", group::Band};
} // namespace band

// Reads what a band says of itself (its events and objects are read by the
// template's reader); an outline text or group condition that does not
// read is left out with a warning.
void readBandAttributes(const TemplateNode& node, const BandKind& kind, TemplateBand& band, QStringList& warnings);

// The inspector's rows of a band of the kind, from its name on, and its
// events.
QList<const Attribute*> bandRows(const BandKind& kind);
QList<const Attribute*> bandEvents(const BandKind& kind);

// The script's classes of bands: TfrxBand, and TfrxDataBand that data
// bands' classes derive from; and the object of a band element.
void bandMembers(script::ClassBuilder& b);
void dataBandMembers(script::ClassBuilder& b);
std::shared_ptr<ReportComponent> makeBand(const QString& cls, ReportScriptContext& ctx, const TemplateNode& node);

} // namespace borvik::report
