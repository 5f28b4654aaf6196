// The designer's document without its window: every edit is one undoable
// step, undo gives back the very tree that was there, bands go where the
// engine relates them to their data band, and what the designer saves
// prints as the engine reads it.

#include "ReportTestSupport.h"

#include "report/kinds/Chart.h"
#include "report/DesignModel.h"
#include "report/kinds/Barcode.h"
#include "report/kinds/CrossTab.h"
#include "report/kinds/DialogPage.h"
#include "report/ObjectPrimitives.h"
#include "report/Rtf.h"
#include "report/Report.h"
#include "report/ScriptClasses.h"
#include "report/TemplateReader.h"

#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <functional>

using namespace borvik::report;
using namespace reporttest;

namespace {

// Records a failure when the file cannot be opened but lets the caller go on; readAll of the
// unopened file then hands the caller empty bytes.
QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

// The demo server's report templates, one directory above the test fixtures.
QString DemoReports() { return QStringLiteral(BORVIK_FIXTURES_DIR "/../server/demo/reports"); }

// The same elements, attributes and values.
void ExpectSame(const TemplateNode& a, const TemplateNode& b, const char* what)
{
    // sameTree fills difference with where the two trees part, so the failure message names the
    // spot.
    QString difference;
    EXPECT_TRUE(sameTree(a, b, &difference)) << what << ": " << difference.toStdString();
}

// Taken with clone() rather than kept as a reference to the model's tree, since the edits after it
// change that tree in place and the comparisons after undo need the earlier state.
TemplateDocument Snapshot(const DesignModel& m) { return m.document().clone(); }

// The bands of the first page as "Tag:Name" in print order.
QStringList BandOrder(const DesignModel& m)
{
    // tag.mid(4) drops the four-letter Tfrx prefix: TfrxMasterData named MasterData1 becomes
    // "MasterData:MasterData1". Only the first page's bands are listed, in the order m.bands
    // returns them.
    QStringList out;
    for (const TemplateNode* b : m.bands(m.pages().front()))
        out << b->tag.mid(4) + QLatin1Char(':') + b->attr(u"Name");
    return out;
}

QStringList AllTexts(const Report& r)
{
    // Texts of all prepared pages in page order, joined into one list, so a report spanning pages
    // compares as a single sequence.
    QStringList out;
    for (const PreparedPage& p : r.prepared().pages)
        out += Texts(p);
    return out;
}

// A company list: page header, master data over Companies, page footer.
QByteArray CompanyList()
{
    // The bands are written footer, header, master, which is not print order; the Tops (20, 120,
    // 400) give the order PageHeader1, MasterData1, PageFooter1. The master's Height "18,9" uses a
    // decimal comma that later edits must keep. The memo arguments are name, left, top, width,
    // height and text, so CName lies at (0, 0, 300, 18).
    return Fr3(QStringLiteral(R"(
    <TfrxPageFooter Name="PageFooter1" Height="22" Left="0" Top="400" Width="718">%1</TfrxPageFooter>
    <TfrxPageHeader Name="PageHeader1" Height="22" Left="0" Top="20" Width="718">%2</TfrxPageHeader>
    <TfrxMasterData Name="MasterData1" Height="18,9" Left="0" Top="120" Width="718" DataSet="Companies" DataSetName="Companies" RowCount="0">%3</TfrxMasterData>)")
                   .arg(Memo(QStringLiteral("PageNo"), 500, 2, 200, 18, QStringLiteral("[Page#] / [TotalPages#]")),
                        Memo(QStringLiteral("Title"), 0, 2, 300, 18, QStringLiteral("Companies")),
                        Memo(QStringLiteral("CName"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]"))
                            + Memo(QStringLiteral("CCity"), 300, 0, 150, 18, QStringLiteral("[Companies.\"city\"]"))
                            + Memo(QStringLiteral("CAmount"), 450, 0, 100, 18, QStringLiteral("[Companies.\"amount\"]"))));
}

} // namespace

TEST(DesignModel, EveryDemoTemplateAndOneWithUnknownPartsComeBackUnchanged)
{
    // One hand-written template packs in what the model does not know: attributes such as Odd and
    // Mystery, the element kinds TfrxWhateverView with nested content and TfrxStrangeBand, a data
    // page with a table, a dialog page, and line breaks written as character references.
    const QByteArray unknown =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TfrxReport Version=\"6.9\" Odd=\"1\" ScriptText.Text=\"begin&#13;&#10;end.\">"
        "<TfrxDataPage Name=\"Data\" Height=\"1000\"><TfrxADOTable Name=\"T\" TableName=\"x\"/></TfrxDataPage>"
        "<TfrxDialogPage Name=\"Dialog1\"><TfrxButtonControl Name=\"B\" Caption=\"OK\"/></TfrxDialogPage>"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" Mystery=\"x\">"
        "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" Top=\"10\" DataSetName=\"DS\">"
        "<TfrxWhateverView Name=\"W\" Left=\"5\" Data=\"0102\"><Inner Kind=\"x\">text &lt;kept&gt;</Inner></TfrxWhateverView>"
        "<TfrxMemoView Name=\"Memo1\" Text=\"a&#13;&#10;b\" Tag=\"7\"/>"
        // Highlights, the older attributes and the newer elements.
        "<TfrxMemoView Name=\"Memo2\" Text=\"[DS.&#34;n&#34;]\" Highlight.Font.Color=\"255\" Highlight.Color=\"65535\""
        " Highlight.Condition=\"Value &#62; 5\"><TfrxHighlight ApplyFont=\"False\" Fill.BackColor=\"255\" Condition=\"Value &#60; 0\"/>"
        "</TfrxMemoView>"
        "</TfrxMasterData><TfrxStrangeBand Name=\"S\" Height=\"5\"/></TfrxReportPage></TfrxReport>";
    // The hand-written template runs first, then every .fr3 file in the demo reports directory; if
    // that directory cannot be listed, only the first runs.
    QList<std::pair<QString, QByteArray>> files{{QStringLiteral("unknown parts"), unknown}};
    const QDir demo(DemoReports());
    for (const QString& f : demo.entryList({QStringLiteral("*.fr3")}, QDir::Files))
        files << std::pair{f, ReadFile(demo.filePath(f))};
    for (const auto& [name, xml] : files) {
        SCOPED_TRACE(name.toStdString());
        DesignModel m;
        // The model's load and an independent parse of the same bytes; the model's serialization
        // is parsed and compared against that parse, so anything load drops or rewrites shows as a
        // difference.
        ASSERT_TRUE(m.load(xml));
        TemplateDocument original;
        ASSERT_TRUE(TemplateDocument::parse(xml, original));
        TemplateDocument saved;
        ASSERT_TRUE(TemplateDocument::parse(m.serialize(), saved));
        ExpectSame(*original.root(), *saved.root(), "saved without edits");
        // Loading alone does not count as a modification.
        EXPECT_FALSE(m.isModified());
    }
}

TEST(DesignModel, InsertMoveResizeAndUndoGiveBackTheSameTree)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    const TemplateDocument before = Snapshot(m);
    // Counts changed signals; the single insert below must emit exactly one.
    int changes = 0;
    QObject::connect(&m, &DesignModel::changed, [&] { ++changes; });

    TemplateNode* master = m.findByName(QStringLiteral("MasterData1"));
    TemplateNode* header = m.findByName(QStringLiteral("PageHeader1"));
    // The new memo lands in the master band with the given rect, and the model picks its name.
    TemplateNode* memo = m.insertObject(master, QStringLiteral("TfrxMemoView"), QRectF(560, 0, 80, 18));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->attr(u"Name"), QStringLiteral("Memo1")); // the first free name
    EXPECT_EQ(memo->parent, master);
    EXPECT_TRUE(m.isModified());
    EXPECT_EQ(changes, 1);

    // Moved into the page header and made wider, in one step.
    ASSERT_TRUE(m.place({{memo, header, QRectF(10.5, 2, 120, 18)}}, QStringLiteral("move")));
    EXPECT_EQ(memo->parent, header);
    // The old Left, 560, had no decimal separator, so 10.5 is written with a point.
    EXPECT_EQ(memo->attr(u"Left"), QStringLiteral("10.5"));
    EXPECT_EQ(memo->attr(u"Width"), QStringLiteral("120"));
    // A value written with a decimal comma keeps it.
    TemplateNode* city = m.findByName(QStringLiteral("CCity"));
    // Set straight on the node, outside the undo history, so the place below records "150,5" as
    // the value to restore.
    city->setAttr(QStringLiteral("Width"), QStringLiteral("150,5"));
    ASSERT_TRUE(m.place({{city, master, QRectF(300, 0, 160.25, 18)}}, QStringLiteral("resize")));
    // The old value "150,5" had a comma, so 160.25 is written as "160,25".
    EXPECT_EQ(city->attr(u"Width"), QStringLiteral("160,25"));
    // Also outside the history: the stack still holds the resize with "150,5" as its old value.
    city->setAttr(QStringLiteral("Width"), QStringLiteral("150"));
    // Placing where it already is makes no step.
    EXPECT_FALSE(m.place({{memo, header, QRectF(10.5, 2, 120, 18)}}, QStringLiteral("nothing")));

    m.undo(); // the resize (recorded against "150,5")
    m.undo(); // the move
    // Back in the master band, at the Left given when it was inserted.
    EXPECT_EQ(memo->parent, master);
    EXPECT_EQ(memo->attr(u"Left"), QStringLiteral("560"));
    m.undo(); // the insert
    // Undoing the insert takes the node out of the tree, so its name is no longer found.
    EXPECT_EQ(m.findByName(QStringLiteral("Memo1")), nullptr);
    // The undone resize put back "150,5"; this returns the loaded "150" so the tree can match the
    // snapshot.
    city->setAttr(QStringLiteral("Width"), QStringLiteral("150"));
    ExpectSame(*before.root(), *m.root(), "after undoing everything");
    // Back at the loaded state the model reports no modification, though three steps were made and
    // undone.
    EXPECT_FALSE(m.isModified());

    m.redo();
    // Redo brings back the very node, so the history and the canvas may
    // keep pointing to it.
    EXPECT_EQ(m.findByName(QStringLiteral("Memo1")), memo);
    // The second redo repeats the move into the page header.
    m.redo();
    EXPECT_EQ(memo->parent, header);

    // An object taller than its band makes the band grow, in the same step.
    ASSERT_TRUE(m.insertObject(master, QStringLiteral("TfrxChartView"), QRectF(0, 4, 200, 100)));
    EXPECT_EQ(master->attr(u"Height"), QStringLiteral("104"));
    // One undo removes the chart and gives the band back its old Height, comma included.
    m.undo();
    EXPECT_EQ(master->attr(u"Height"), QStringLiteral("18,9"));
}

TEST(DesignModel, AlignAndSizeSeveralToTheFirst)
{
    // Each case names one alignment mode and the three rects it must leave.
    struct Case {
        const char* name;
        DesignModel::Align mode;
        QList<QRectF> expected; // CName, CCity, CAmount afterwards
    };
    // CName (0,0,300,18), CCity (300,0,150,18) and CAmount (450,0,100,18),
    // moved apart first so each alignment shows.
    const QList<Case> cases{
        {"left", DesignModel::Align::Left, {{0, 0, 300, 18}, {0, 10, 150, 18}, {0, 30, 100, 24}}},
        {"right", DesignModel::Align::Right, {{0, 0, 300, 18}, {150, 10, 150, 18}, {200, 30, 100, 24}}},
        {"top", DesignModel::Align::Top, {{0, 0, 300, 18}, {300, 0, 150, 18}, {470, 0, 100, 24}}},
        {"bottom", DesignModel::Align::Bottom, {{0, 0, 300, 18}, {300, 0, 150, 18}, {470, -6, 100, 24}}},
        {"centres across", DesignModel::Align::HCenter, {{0, 0, 300, 18}, {75, 10, 150, 18}, {100, 30, 100, 24}}},
        {"centres down", DesignModel::Align::VCenter, {{0, 0, 300, 18}, {300, 0, 150, 18}, {470, -3, 100, 24}}},
        {"same width", DesignModel::Align::SameWidth, {{0, 0, 300, 18}, {300, 10, 300, 18}, {470, 30, 300, 24}}},
        {"same height", DesignModel::Align::SameHeight, {{0, 0, 300, 18}, {300, 10, 150, 18}, {470, 30, 100, 18}}},
        // 0..570 holds 550 of widths: the 20 left over is split in two gaps.
        {"spread across", DesignModel::Align::SpreadH, {{0, 0, 300, 18}, {310, 10, 150, 18}, {470, 30, 100, 24}}},
        // 0..54 holds 60 of heights: overlapping objects spread by -3 each.
        {"spread down", DesignModel::Align::SpreadV, {{0, 0, 300, 18}, {300, 15, 150, 18}, {470, 30, 100, 24}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case, so every alignment starts from the loaded positions.
        DesignModel m;
        ASSERT_TRUE(m.load(CompanyList()));
        TemplateNode* master = m.findByName(QStringLiteral("MasterData1"));
        QList<TemplateNode*> nodes{m.findByName(QStringLiteral("CName")), m.findByName(QStringLiteral("CCity")),
                                   m.findByName(QStringLiteral("CAmount"))};
        // Spreading the objects apart is itself a step, made before the alignment.
        m.place({{nodes[1], master, QRectF(300, 10, 150, 18)}, {nodes[2], master, QRectF(470, 30, 100, 24)}},
                QStringLiteral("apart"));
        // align measures from the first node, CName, which stays at (0, 0, 300, 18) in every case.
        // Right: its right edge is 300, so CCity (150 wide) gets Left 150 and CAmount (100 wide)
        // Left 200. Bottom: its bottom is 18, so CAmount (24 high) gets Top -6. Centres down: its
        // centre is at 9, so CAmount gets Top 9 - 12 = -3.
        ASSERT_TRUE(m.align(nodes, c.mode));
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(DesignModel::objectRect(nodes[i]), c.expected[i]) << nodes[i]->attr(u"Name").toStdString();
        // One undo takes back only the alignment, so CAmount returns to its spread-apart rect, not
        // its loaded one.
        m.undo();
        EXPECT_EQ(DesignModel::objectRect(nodes[2]), QRectF(470, 30, 100, 24));
    }
}

TEST(DesignModel, BandsGoWhereTheEngineRelatesThemToTheirDataBand)
{
    struct Case {
        const char* name;
        QList<std::pair<QString, QString>> adds; // tag, anchor band name
        QStringList expected;                    // print order afterwards, or the error
    };
    // Short names for the three bands CompanyList already holds, written as BandOrder writes them.
    const QString ph = QStringLiteral("PageHeader:PageHeader1"), md = QStringLiteral("MasterData:MasterData1"),
                  pf = QStringLiteral("PageFooter:PageFooter1");
    // In the detail case the anchor PageHeader1 is not a data band, yet the detail still lands
    // right after MasterData1 and before Footer1. The refused cases expect the model's message as
    // their only entry.
    const QList<Case> cases{
        {"title first, summary before the page footer",
         {{"TfrxReportSummary", ""}, {"TfrxReportTitle", ""}},
         {"ReportTitle:ReportTitle1", ph, md, "ReportSummary:ReportSummary1", pf}},
        {"header and footer around their data band",
         {{"TfrxFooter", "MasterData1"}, {"TfrxHeader", "MasterData1"}},
         {ph, "Header:Header1", md, "Footer:Footer1", pf}},
        {"groups nest outer to inner, their footers inner first",
         {{"TfrxHeader", "MasterData1"}, {"TfrxGroupHeader", "MasterData1"}, {"TfrxGroupHeader", "MasterData1"},
          {"TfrxFooter", "MasterData1"}, {"TfrxGroupFooter", "MasterData1"}, {"TfrxGroupFooter", "GroupHeader1"}},
         {ph, "Header:Header1", "GroupHeader:GroupHeader1", "GroupHeader:GroupHeader2", md,
          "GroupFooter:GroupFooter1", "GroupFooter:GroupFooter2", "Footer:Footer1", pf}},
        {"a detail goes inside its master's footers",
         {{"TfrxFooter", "MasterData1"}, {"TfrxDetailData", "PageHeader1"}, {"TfrxSubdetailData", "DetailData1"}},
         {ph, md, "DetailData:DetailData1", "SubdetailData:SubdetailData1", "Footer:Footer1", pf}},
        {"column bands, the overlay and a child of a data band by their rank",
         {{"TfrxOverlay", ""}, {"TfrxColumnFooter", ""}, {"TfrxColumnHeader", ""}, {"TfrxChild", "MasterData1"}},
         {ph, "ColumnHeader:ColumnHeader1", md, "Child:Child1", "ColumnFooter:ColumnFooter1", pf, "Overlay:Overlay1"}},
        {"a child band follows the band naming it",
         {{"TfrxChild", "PageHeader1"}, {"TfrxChild", "PageHeader1"}},
         {ph, "Child:Child1", "Child:Child2", md, pf}},
        {"a second page header", {{"TfrxPageHeader", ""}}, {"Na stránke už je pásmo „Hlavička stránky“."}},
        {"a group footer without its header", {{"TfrxGroupFooter", "MasterData1"}},
         {"Každá skupina už má pätu; najprv pridajte hlavičku skupiny."}},
        {"a sub-detail without detail", {{"TfrxSubdetailData", "MasterData1"}},
         {"Najprv pridajte pásmo podrobných údajov."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DesignModel m;
        ASSERT_TRUE(m.load(CompanyList()));
        const TemplateDocument before = Snapshot(m);
        TemplateNode* page = m.pages().front();
        QString error;
        // Adds the bands in order and stops at the first one the model refuses; error is written
        // only then.
        for (const auto& [tag, anchor] : c.adds)
            if (!m.insertBand(page, tag, m.findByName(anchor), {}, &error))
                break;
        // A refused insert is compared by its message, and nothing else is checked for that case.
        if (!error.isEmpty()) {
            EXPECT_EQ(QStringList{error}, c.expected);
            continue;
        }
        EXPECT_EQ(BandOrder(m), c.expected);
        // The engine reads the same order from the Tops written.
        Template t;
        ASSERT_TRUE(readTemplate(m.document(), t));
        QList<const TemplateNode*> byTop;
        std::vector<const TemplateBand*> sorted;
        for (const TemplateBand& b : t.pages[0].bands)
            sorted.push_back(&b);
        std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->top < b->top; });
        QStringList engine;
        for (const TemplateBand* b : sorted)
            engine << b->node->tag.mid(4) + QLatin1Char(':') + b->name;
        EXPECT_EQ(engine, c.expected);
        // One undo per added band brings back the loaded tree.
        for (qsizetype i = 0; i < c.adds.size(); ++i)
            m.undo();
        ExpectSame(*before.root(), *m.root(), "after undo");
    }
}

TEST(DesignModel, AGroupedListMadeInTheDesignerPrintsItsGroupsTotalsAndPages)
{
    DesignModel m;
    // newReport gives a page header, a master band over the named data set and a page footer.
    m.setDocument(DesignModel::newReport(QStringLiteral("Companies")));
    TemplateNode* page = m.pages().front();
    TemplateNode* master = m.findByName(QStringLiteral("MasterData1"));
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(DesignModel::dataSetOf(master), QStringLiteral("Companies"));
    // insertBand returns null when it refuses a band, so the three results are checked together.
    // The group header gets its Condition at insertion, and the group footer anchored on the
    // master closes that group.
    TemplateNode* header = m.insertBand(page, QStringLiteral("TfrxHeader"), master);
    TemplateNode* group = m.insertBand(page, QStringLiteral("TfrxGroupHeader"), master,
                                       {{QStringLiteral("Condition"), QStringLiteral("Companies.\"city\"")}});
    TemplateNode* groupFooter = m.insertBand(page, QStringLiteral("TfrxGroupFooter"), master);
    ASSERT_TRUE(header && group && groupFooter);
    // Fields dropped on the data band: the header gets their names.
    m.insertFieldMemo(master, QStringLiteral("Companies"), QStringLiteral("name"), QRectF(0, 0, 200, 18), header,
                      QRectF(0, 2, 200, 18));
    TemplateNode* amount = m.insertFieldMemo(master, QStringLiteral("Companies"), QStringLiteral("amount"),
                                             QRectF(300, 0, 100, 18), m.headerOf(master), QRectF(300, 2, 100, 18));
    EXPECT_EQ(amount->attr(u"Text"), QStringLiteral("[Companies.\"amount\"]"));
    TemplateNode* city = m.insertObject(group, QStringLiteral("TfrxMemoView"), QRectF(0, 2, 300, 18));
    // Text is set through setProperty, the inspector's path, with a PropertyDef of Memo type; the
    // total below is written with setAttribute instead.
    m.setProperty({city}, PropertyDef{QStringLiteral("Text"), {}, PropertyDef::Type::Memo, {}, {}, {}, {}, {}},
                  QStringLiteral("[Companies.\"city\"]"));
    TemplateNode* total = m.insertObject(groupFooter, QStringLiteral("TfrxMemoView"), QRectF(300, 2, 100, 18));
    // SUM over MasterData1 in the group footer totals one group's rows: Bratislava 10 + 5 = 15,
    // Košice 7.
    m.setAttribute({total}, QStringLiteral("Text"), QStringLiteral("[SUM(<Companies.\"amount\">, MasterData1)]"));

    Report r;
    // The C locale keeps number text independent of the machine, so 10.0 prints as "10".
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(m.serialize()));
    TableDataSource companies(QStringLiteral("Companies"), {QStringLiteral("name"), QStringLiteral("city"),
                                                            QStringLiteral("amount")});
    companies.addRow({Value(QStringLiteral("Alfa")), Value(QStringLiteral("Bratislava")), Value(10.0)});
    companies.addRow({Value(QStringLiteral("Beta")), Value(QStringLiteral("Bratislava")), Value(5.0)});
    companies.addRow({Value(QStringLiteral("Gama")), Value(QStringLiteral("Košice")), Value(7.0)});
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    // The header prints once, then each group: its city, its rows as name and amount, and its
    // total; the last entry is the page footer's number of the one page.
    EXPECT_EQ(AllTexts(r), (QStringList{"name", "amount", "Bratislava", "Alfa", "10", "Beta", "5", "15", "Košice",
                                        "Gama", "7", "7", "1 / 1"}));
}

TEST(DesignModel, RemovingABandTakesItsObjectsAndTheReferenceToIt)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    const TemplateDocument before = Snapshot(m);
    TemplateNode* header = m.findByName(QStringLiteral("PageHeader1"));
    // Inserting a child band for the page header also writes the header's Child attribute naming
    // it.
    TemplateNode* child = m.insertBand(m.pages().front(), QStringLiteral("TfrxChild"), header);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(header->attr(u"Child"), QStringLiteral("Child1"));
    m.insertObject(child, QStringLiteral("TfrxShapeView"), QRectF(0, 0, 50, 10));
    // One removal step covers the child band, the shape inside it and CName from the master band;
    // removing the band also clears the header's Child reference.
    ASSERT_TRUE(m.remove({child, m.findByName(QStringLiteral("CName")), m.findByName(QStringLiteral("Shape1"))}));
    EXPECT_FALSE(header->has(u"Child"));
    EXPECT_EQ(m.findByName(QStringLiteral("CName")), nullptr);
    // Undo restores both the reference and the shape under the same child node.
    m.undo();
    EXPECT_EQ(header->attr(u"Child"), QStringLiteral("Child1"));
    EXPECT_EQ(m.findByName(QStringLiteral("Shape1"))->parent, child);
    // These undo the shape insert and then the child band insert, going back to the loaded tree.
    m.undo();
    m.undo();
    m.undo();
    ExpectSame(*before.root(), *m.root(), "after undo");
}

TEST(DesignModel, PastedObjectsGetFreeNamesAndTheOffset)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* master = m.findByName(QStringLiteral("MasterData1"));
    // The band is copied with two of its memos; the clipboard bytes hold everything needed to
    // paste, as pasting into a second model shows.
    const QByteArray clip = m.copy({m.findByName(QStringLiteral("CName")), m.findByName(QStringLiteral("CCity")), master});
    ASSERT_FALSE(clip.isEmpty());
    // Another designer window takes it as well.
    DesignModel other;
    ASSERT_TRUE(other.load(CompanyList()));
    for (DesignModel* target : {&m, &other}) {
        TemplateNode* header = target->findByName(QStringLiteral("PageHeader1"));
        // Pasted into PageHeader1 at an offset of (8, 4): CCity from (300, 0) lands at (308, 4). A
        // name already taken gets a number appended, so CName becomes CName1.
        const QList<TemplateNode*> pasted = target->paste(header, clip, QPointF(8, 4));
        ASSERT_EQ(pasted.size(), 2); // the band itself is no object to paste
        EXPECT_EQ(pasted[0]->attr(u"Name"), QStringLiteral("CName1"));
        EXPECT_EQ(pasted[1]->attr(u"Name"), QStringLiteral("CCity1"));
        EXPECT_EQ(DesignModel::objectRect(pasted[1]), QRectF(308, 4, 150, 18));
        EXPECT_EQ(pasted[0]->parent, header);
        // The whole paste is one step.
        target->undo();
        EXPECT_EQ(target->findByName(QStringLiteral("CName1")), nullptr);
    }
    // A report with no objects and text that is not XML both paste nothing and add no step, so
    // after the undone pastes the model still counts as unmodified.
    EXPECT_TRUE(m.paste(master, QByteArray("<TfrxReport/>"), {}).isEmpty());
    EXPECT_TRUE(m.paste(master, QByteArray("not xml <"), {}).isEmpty());
    EXPECT_FALSE(m.isModified());
}

TEST(DesignModel, PropertiesOfSeveralObjectsAreSharedAndSetTogether)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    QList<TemplateNode*> nodes{m.findByName(QStringLiteral("CName")), m.findByName(QStringLiteral("CCity"))};
    // Property definitions come from the first node; a missing key records a failure and returns
    // an empty definition.
    auto property = [&](const QString& key) {
        for (const PropertyDef& d : propertiesOf(*nodes[0]))
            if (d.key == key)
                return d;
        ADD_FAILURE() << key.toStdString();
        return PropertyDef{};
    };
    // sharedValue gives the value every node holds, or nullopt where they differ: CName has Left 0
    // and CCity Left 300. A font shows as name|size|style.
    EXPECT_EQ(DesignModel::sharedValue(nodes, property(QStringLiteral("Font"))), QStringLiteral("Arial|13|0"));
    EXPECT_EQ(DesignModel::sharedValue(nodes, property(QStringLiteral("Left"))), std::nullopt);
    EXPECT_EQ(DesignModel::sharedValue(nodes, property(QStringLiteral("WordWrap"))), QStringLiteral("True"));

    // "Tahoma|16|3" splits into Font.Name, a negative Font.Height (-16) and a style that the
    // engine reads as bold and italic.
    ASSERT_TRUE(m.setProperty(nodes, property(QStringLiteral("Font")), QStringLiteral("Tahoma|16|3")));
    // Colours are stored as one number with red in the lowest byte: red 0x10, green 0x20, blue
    // 0x30 becomes 0x302010, which is 3153936.
    ASSERT_TRUE(m.setProperty(nodes, property(QStringLiteral("Fill.BackColor")), templateColorText(QColor(0x10, 0x20, 0x30))));
    // The DataSet property writes the DataSetName attribute.
    ASSERT_TRUE(m.setProperty(nodes, property(QStringLiteral("DataSet")), QStringLiteral("Companies")));
    for (const TemplateNode* n : nodes) {
        EXPECT_EQ(n->attr(u"Font.Name"), QStringLiteral("Tahoma"));
        EXPECT_EQ(n->attr(u"Font.Height"), QStringLiteral("-16"));
        EXPECT_EQ(n->attr(u"Fill.BackColor"), QString::number(0x302010));
        EXPECT_EQ(n->attr(u"DataSetName"), QStringLiteral("Companies"));
    }
    // The engine reads what was written.
    TemplateObject o;
    QStringList warnings;
    ASSERT_TRUE(readObject(*nodes[1], o, warnings));
    EXPECT_EQ(o.fontFamily, QStringLiteral("Tahoma"));
    EXPECT_EQ(o.fontPixels, 16);
    EXPECT_EQ(o.fontStyle, FontBold | FontItalic);
    EXPECT_EQ(o.fill, QColor(0x10, 0x20, 0x30));
    // Each setProperty over both nodes is one step, three in all.
    EXPECT_EQ(m.undoStack()->count(), 3);

    // The page turns its paper with the orientation.
    TemplateNode* page = m.pages().front();
    const auto pageProperty = [&](const QString& key) {
        for (const PropertyDef& d : propertiesOf(*page))
            if (d.key == key)
                return d;
        return PropertyDef{};
    };
    // Landscape leaves PaperWidth 297 and PaperHeight 210, the two sides swapped.
    ASSERT_TRUE(m.setProperty({page}, pageProperty(QStringLiteral("Orientation")), QStringLiteral("poLandscape")));
    EXPECT_EQ(page->attr(u"PaperWidth"), QStringLiteral("297"));
    EXPECT_EQ(page->attr(u"PaperHeight"), QStringLiteral("210"));
    // A new paper size keeps the landscape orientation, so its longer side goes across.
    ASSERT_TRUE(m.setProperty({page}, pageProperty(QStringLiteral("PaperSize")), QStringLiteral("11")));
    EXPECT_EQ(page->attr(u"PaperWidth"), QStringLiteral("210")); // A5 lying
    EXPECT_EQ(page->attr(u"PaperHeight"), QStringLiteral("148"));
}

TEST(DesignModel, TheXmlTabReplacesTheDocumentAsOneStepAndBadXmlChangesNothing)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    // Kept to check below that a refused replacement leaves the very same nodes.
    TemplateNode* oldName = m.findByName(QStringLiteral("CName"));
    const TemplateDocument before = Snapshot(m);
    struct Bad {
        const char* name;
        QByteArray xml;
    };
    for (const Bad& b : {Bad{"not closed", "<TfrxReport><TfrxReportPage>"},
                         Bad{"no report", "<Other/>"},
                         Bad{"no page", "<TfrxReport/>"}}) {
        // Unclosed XML, a root other than TfrxReport and a report without a page are each refused,
        // and the tree stays as it was.
        EXPECT_FALSE(m.replaceDocument(b.xml)) << b.name;
        EXPECT_EQ(m.findByName(QStringLiteral("CName")), oldName) << b.name;
    }
    QByteArray edited = m.serialize();
    // The text edit renames CName as an edit in the XML tab would, and the whole replacement is
    // one step.
    edited.replace("Name=\"CName\"", "Name=\"CompanyName\"");
    ASSERT_TRUE(m.replaceDocument(edited));
    EXPECT_EQ(m.findByName(QStringLiteral("CName")), nullptr);
    ASSERT_NE(m.findByName(QStringLiteral("CompanyName")), nullptr);
    m.undo();
    // The nodes of before come back, not copies.
    EXPECT_EQ(m.findByName(QStringLiteral("CName")), oldName);
    ExpectSame(*before.root(), *m.root(), "after undo");
    // The same text again is no step.
    EXPECT_TRUE(m.replaceDocument(m.serialize()));
    EXPECT_FALSE(m.undoStack()->canUndo());
}

TEST(DesignModel, AnEventHandlerIsNamedAndItsSkeletonGoesBeforeTheMainBlock)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* memo = m.findByName(QStringLiteral("CName"));
    // The handler's name is the object's name followed by the event's.
    EXPECT_EQ(m.createEventHandler(memo, QStringLiteral("OnBeforePrint")), QStringLiteral("CNameOnBeforePrint"));
    EXPECT_EQ(memo->attr(u"OnBeforePrint"), QStringLiteral("CNameOnBeforePrint"));
    const QString script = m.scriptText();
    // The procedures already in the script keep their place, with Memo1OnBeforePrint still first;
    // the new skeleton goes right before the main begin/end block, with CRLF line breaks.
    EXPECT_TRUE(script.startsWith(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\nend;")))
        << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral(
        "procedure CNameOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n\r\nend;\r\n\r\nbegin\r\n\r\nend.")))
        << script.toStdString();
    // A second double click finds the handler and adds nothing.
    m.createEventHandler(memo, QStringLiteral("OnBeforePrint"));
    EXPECT_EQ(m.scriptText(), script);
    // One undo removes both the attribute and the procedure, so the second call recorded no step
    // of its own.
    m.undo();
    EXPECT_FALSE(memo->has(u"OnBeforePrint"));
    EXPECT_FALSE(m.scriptText().contains(QStringLiteral("CNameOnBeforePrint")));
}

TEST(DesignModel, ADialogsEventsAreOfferedAndWhatTheDesignerNamesTheEngineRuns)
{
    // The report window runs a dialog page's OnActivate and a control's
    // OnClick; the designer offers exactly those, and the handler it names
    // is the one the engine reads back.
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* dialog = m.insertPage(true);
    ASSERT_NE(dialog, nullptr);
    TemplateNode* button = m.insertObject(dialog, QStringLiteral("TfrxButtonControl"), QRectF(10, 10, 75, 25));
    ASSERT_NE(button, nullptr);
    // Lists the keys of the Event-type properties the inspector offers for a node.
    const auto events = [](const TemplateNode& n) {
        QStringList out;
        for (const PropertyDef& d : propertiesOf(n))
            if (d.type == PropertyDef::Type::Event)
                out << d.key;
        return out;
    };
    EXPECT_EQ(events(*dialog), QStringList{QStringLiteral("OnActivate")});
    EXPECT_EQ(events(*button), QStringList{QStringLiteral("OnClick")});
    const QString onClick = m.createEventHandler(button, QStringLiteral("OnClick"));
    const QString onActivate = m.createEventHandler(dialog, QStringLiteral("OnActivate"));
    QStringList warnings;
    // The engine's dialog reader returns the handler names the designer wrote, for the page and
    // for its one control.
    const DialogPage page = readDialogPage(*dialog, warnings);
    EXPECT_EQ(page.onActivate, onActivate);
    ASSERT_EQ(page.controls.size(), 1u);
    EXPECT_EQ(page.controls.front().onClick, onClick);
    EXPECT_TRUE(m.scriptText().contains(QStringLiteral("procedure %1(Sender: TfrxComponent);").arg(onClick)));
}

TEST(DesignModel, ANewReportHasAPageHeaderAMasterBandAndPageNumbers)
{
    DesignModel m;
    ASSERT_TRUE(m.setDocument(DesignModel::newReport(QStringLiteral("Companies"))));
    EXPECT_EQ(BandOrder(m), (QStringList{"PageHeader:PageHeader1", "MasterData:MasterData1", "PageFooter:PageFooter1"}));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(m.serialize()));
    // Three rows fit on one page, whose last text is the page number "1 / 1".
    TableDataSource companies = Companies(3);
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(r.pageCount(), 1);
    EXPECT_EQ(Texts(r.prepared().pages.back()).last(), QStringLiteral("1 / 1"));
    TemplateObject o;
    QStringList warnings;
    // Memo1's right edge meets the page's printable width, within 0.01.
    ASSERT_TRUE(readObject(*m.findByName(QStringLiteral("Memo1")), o, warnings));
    EXPECT_NEAR(o.rect.right(), DesignModel::printableWidth(m.pages().front()), 0.01);
}

TEST(DesignModel, TheDesignerDrawsAnObjectWithItsRawTextByTheEnginesOwnFunction)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    struct Case {
        const char* object;
        Primitive::Kind kind;
        QString text;
        QRectF rect;
    };
    TemplateNode* master = m.findByName(QStringLiteral("MasterData1"));
    // A line at Top 17 with no height and a shape, both in the master band, are checked beside the
    // existing memo.
    m.insertObject(master, QStringLiteral("TfrxLineView"), QRectF(0, 17, 300, 0));
    m.insertObject(master, QStringLiteral("TfrxShapeView"), QRectF(600, 0, 40, 10));
    for (const Case& c : {Case{"CName", Primitive::Kind::Text, QStringLiteral("[Companies.\"name\"]"), {10, 100, 300, 18}},
                          Case{"Line1", Primitive::Kind::Line, {}, {10, 117, 300, 0}},
                          Case{"Shape1", Primitive::Kind::Rect, {}, {610, 100, 40, 10}}}) {
        SCOPED_TRACE(c.object);
        TemplateObject o;
        QStringList warnings;
        ASSERT_TRUE(readObject(*m.findByName(QString::fromLatin1(c.object)), o, warnings));
        QList<Primitive> items;
        // designContent gives an object's raw text, so the memo draws its expression unevaluated;
        // objectPrimitives shifts each rect by the origin (10, 100), so CName at (0, 0) becomes
        // (10, 100) and the line at Top 17 becomes 117. Each object yields one primitive.
        ASSERT_EQ(objectPrimitives(o, designContent(o), QPointF(10, 100), items), 1);
        EXPECT_EQ(items[0].kind, c.kind);
        EXPECT_EQ(items[0].text, c.text);
        EXPECT_EQ(items[0].rect, c.rect);
    }
}

namespace {

// Records a failure naming the key and tag when the node offers no such property, and returns an
// empty definition.
PropertyDef PropertyOf(const TemplateNode& node, const QString& key)
{
    for (const PropertyDef& d : propertiesOf(node))
        if (d.key == key)
            return d;
    ADD_FAILURE() << "no property " << key.toStdString() << " on " << node.tag.toStdString();
    return {};
}

} // namespace

TEST(DesignModel, EveryObjectKindOfTheToolBarIsReadDrawnAndPrintedByTheEngine)
{
    // Controls are skipped, since here every kind goes into the page header band of a report page.
    for (const DesignerTool& kind : designerTools()) {
        if (kind.control)
            continue;
        SCOPED_TRACE(kind.tag.toStdString());
        DesignModel m;
        ASSERT_TRUE(m.load(CompanyList()));
        // Each kind is inserted at its toolbar default size, 10 from the band's left edge.
        TemplateNode* node = m.insertObject(m.findByName(QStringLiteral("PageHeader1")), kind.tag,
                                            QRectF(QPointF(10, 0), kind.size));
        ASSERT_TRUE(node);
        TemplateObject o;
        QStringList warnings;
        ASSERT_TRUE(readObject(*node, o, warnings));
        // A new memo has no text and a new picture no image yet: the
        // canvas draws their outline.
        QList<Primitive> items;
        if (kind.tag != u"TfrxMemoView" && kind.tag != u"TfrxPictureView") {
            EXPECT_GT(objectPrimitives(o, designContent(o), QPointF(), items), 0) << "nothing drawn in the designer";
        }
        // The saved template must load and prepare with three rows of data.
        Report r;
        ASSERT_TRUE(r.loadFromBytes(m.serialize()));
        TableDataSource companies = Companies(3);
        r.addDataSource(&companies);
        ASSERT_TRUE(r.prepare());
        EXPECT_GE(r.pageCount(), 1);
    }
}

// Every kind the registry holds, each with its case here: a kind added
// later is read, drawn, listed and scripted as the others.
TEST(DesignModel, EveryKindTheEngineReadsIsDrawnScriptedAndListsItsOwnProperties)
{
    struct Case {
        const char* tag;
        QStringList has, lacks; // beside Name, position and events
    };
    const QList<Case> cases{
        {"TfrxMemoView", {"Text", "HAlign", "DataField"}, {}},
        {"TfrxSysMemoView", {"Text", "HAlign", "DataField"}, {}},
        {"TfrxPictureView", {"FileLink", "DataField"}, {"Text"}},
        {"TfrxLineView", {"Color", "Diagonal"}, {"Frame.Typ", "Fill.BackColor"}},
        {"TfrxShapeView", {"Shape", "Fill.BackColor"}, {"Frame.Typ"}},
        {"TfrxBarCodeView", {"BarType", "CalcCheckSum"}, {}},
        {"TfrxBarcode2DView", {"BarType", "Zoom"}, {"CalcCheckSum"}},
        {"TfrxChartView", {"Chart.Kind", "XSource"}, {"DataField"}},
        {"TfrxCheckBoxView", {"CheckStyle", "DataField"}, {}},
        {"TfrxRichView", {"RichEdit", "DataField"}, {}},
        {"TfrxDBCrossView", {"RowFields.Text", "Frame.Typ"}, {}},
        {"TfrxGradientView", {"BeginColor"}, {"Frame.Typ"}},
        {"TfrxSubreport", {"Page", "PrintOnParent"}, {"Frame.Typ"}},
        {"TfrxCrossView", {"Frame.Typ"}, {"RowFields.Text"}},
        {"TfrxDMPMemoView", {"Text", "HAlign"}, {}},
        {"TfrxDMPLineView", {"Color", "Diagonal"}, {"Frame.Typ", "Fill.BackColor"}},
        {"TfrxLabelControl", {"Caption", "Font"}, {"Text", "Checked"}},
        {"TfrxEditControl", {"Text"}, {"Caption", "Items.Text"}},
        {"TfrxMemoControl", {"Text"}, {"Caption", "Items.Text"}},
        {"TfrxCheckBoxControl", {"Caption", "Checked"}, {"GroupIndex"}},
        {"TfrxRadioButtonControl", {"Caption", "Checked", "GroupIndex"}, {}},
        {"TfrxComboBoxControl", {"Text", "Items.Text", "ItemIndex"}, {"Caption"}},
        {"TfrxListBoxControl", {"Items.Text", "ItemIndex"}, {"Text"}},
        {"TfrxDateEditControl", {"Date"}, {"Text"}},
        {"TfrxButtonControl", {"Caption", "ModalResult", "Cancel"}, {"Checked"}},
        {"TfrxBitBtnControl", {"Caption", "ModalResult", "Cancel"}, {"Checked"}},
        {"TfrxReportPage", {"PaperSize", "LeftMargin", "OnBeforePrint"}, {"ClientWidth"}},
        {"TfrxDMPPage", {"PaperSize", "LeftMargin", "OnBeforePrint"}, {"ClientWidth"}},
        {"TfrxDialogPage", {"Caption", "ClientWidth", "OnActivate"}, {"PaperSize", "OnBeforePrint"}},
        {"TfrxDataPage", {}, {"Name", "OnBeforePrint"}},
    };
    // Looks a tag up among the cases, giving null when it has none.
    const auto caseOf = [&](const char* tag) {
        const auto c = std::find_if(cases.begin(), cases.end(), [&](const Case& c) { return qstrcmp(c.tag, tag) == 0; });
        return c == cases.end() ? nullptr : &*c;
    };
    // Collects the keys a node offers in the inspector and checks the case's present and absent
    // keys against them.
    const auto check = [](const TemplateNode& node, const Case& c) {
        QStringList keys;
        for (const PropertyDef& d : propertiesOf(node))
            keys << d.key;
        for (const QString& k : c.has)
            EXPECT_TRUE(keys.contains(k)) << k.toStdString();
        for (const QString& k : c.lacks)
            EXPECT_FALSE(keys.contains(k)) << k.toStdString();
    };
    for (const ObjectKind& kind : objectKinds()) {
        SCOPED_TRACE(kind.tag);
        const Case* c = caseOf(kind.tag);
        ASSERT_TRUE(c) << "a kind without its case here";
        TemplateNode node(kind.tagName());
        // A bare node with a name, a size and Frame.Typ set, so a kind listing Frame.Typ among its
        // absent keys must hide it even though the attribute is present.
        for (const auto& [name, value] : AttributeList{{QStringLiteral("Name"), QStringLiteral("X")},
                                                       {QStringLiteral("Width"), QStringLiteral("100")},
                                                       {QStringLiteral("Height"), QStringLiteral("40")},
                                                       {QStringLiteral("Frame.Typ"), QStringLiteral("15")}})
            node.setAttr(name, value);
        check(node, *c);
        TemplateObject o;
        QStringList warnings;
        ASSERT_TRUE(readObject(node, o, warnings));
        // The reader must land on the very registry entry, compared by address.
        EXPECT_EQ(&objectKindOf(o), &kind);
        // An object made without the reader draws as the first kind of its
        // sort.
        TemplateObject made;
        made.kind = kind.kind;
        EXPECT_EQ(objectKindOf(made).kind, kind.kind);
        QList<Primitive> items;
        EXPECT_GE(objectPrimitives(o, designContent(o), QPointF(), items), 1) << "nothing drawn in the designer";
        // A kind the designer does not insert is shown as the kind it
        // extends, or by its element.
        if (!kind.caption) {
            EXPECT_EQ(kindCaption(node), kind.base && kind.base->caption ? QString::fromUtf8(kind.base->caption)
                                                                         : kind.tagName());
        }
        // Each object kind has a script class whose parent is the kind it extends, or TfrxView
        // when it extends none.
        const ScriptObjectKind* script = scriptObjectKind(kind.tagName());
        ASSERT_TRUE(script) << "no script class";
        EXPECT_EQ(script->parentClass, kind.base ? kind.base->tagName() : QStringLiteral("TfrxView"));
    }
    for (const DialogControlKind& kind : dialogControlKinds()) {
        SCOPED_TRACE(kind.tag);
        const Case* c = caseOf(kind.tag);
        ASSERT_TRUE(c) << "a control without its case here";
        check(TemplateNode(kind.tagName()), *c);
        EXPECT_TRUE(scriptObjectKind(kind.tagName())) << "no script class";
    }
    for (const PageKind& kind : pageKinds()) {
        SCOPED_TRACE(kind.tag);
        const Case* c = caseOf(kind.tag);
        ASSERT_TRUE(c) << "a page without its case here";
        check(TemplateNode(kind.tagName()), *c);
        // A page has a script class exactly when its registry entry names one.
        EXPECT_EQ(scriptObjectKind(kind.tagName()) != nullptr, kind.scriptClass != nullptr);
    }
}

// The inspector and the engine read an attribute through one declaration:
// what the inspector shows of a template is what prints.
TEST(DesignModel, TheInspectorShowsWhatTheEngineReadsOfAnAttribute)
{
    struct Case {
        const char* name;
        const char* element;
        const char* property;
        QString shown;
        std::function<void(const TemplateObject&)> read;
    };
    // BarType and ShowText are absent, RowFields is the older name of RowFields.Text, and WordWrap
    // is absent; each shown value must be the default or translated value the engine prints with.
    const QList<Case> cases{
        {"a barcode without its type", R"(<TfrxBarCodeView Name="B" Text="123"/>)", "BarType", QStringLiteral("bcCode39"),
         [](const TemplateObject& o) {
             EXPECT_EQ(static_cast<const BarcodeSpec&>(*o.spec).typeName, QStringLiteral("bcCode39"));
         }},
        {"a matrix code that does not say whether it shows its text", R"(<TfrxBarcode2DView Name="Q" Text="123"/>)",
         "ShowText", QStringLiteral("True"),
         [](const TemplateObject& o) { EXPECT_TRUE(static_cast<const BarcodeSpec&>(*o.spec).showText); }},
        {"a cross-tab's fields under their older name", R"(<TfrxDBCrossView Name="X" RowFields="city&#13;&#10;name"/>)",
         "RowFields.Text", QStringLiteral("city\r\nname"),
         [](const TemplateObject& o) {
             EXPECT_EQ(static_cast<const CrossTabSpec&>(*o.spec).rowFields, (QStringList{"city", "name"}));
         }},
        {"a memo's wrapping", R"(<TfrxMemoView Name="M" Text="x"/>)", "WordWrap", QStringLiteral("True"),
         [](const TemplateObject& o) { EXPECT_TRUE(o.wordWrap); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemplateDocument d;
        ASSERT_TRUE(TemplateDocument::parse(QByteArray(c.element), d));
        // The parsed element itself is the object node.
        const TemplateNode& node = *d.root();
        EXPECT_EQ(propertyValue(node, PropertyOf(node, QString::fromLatin1(c.property))), c.shown);
        TemplateObject o;
        QStringList warnings;
        ASSERT_TRUE(readObject(node, o, warnings));
        c.read(o);
    }
    // A rich text keeping its RTF in Text shows it and keeps it there.
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* rich = m.insertObject(m.findByName(QStringLiteral("PageHeader1")), QStringLiteral("TfrxRichView"),
                                        QRectF(0, 0, 200, 40));
    ASSERT_TRUE(rich);
    // The RTF is moved into Text, where some templates keep it.
    rich->removeAttr(u"RichEdit");
    rich->setAttr(QStringLiteral("Text"), QStringLiteral("{\\rtf1 old}"));
    const PropertyDef rtf = PropertyOf(*rich, QStringLiteral("RichEdit"));
    EXPECT_EQ(propertyValue(*rich, rtf), QStringLiteral("{\\rtf1 old}"));
    // Setting RichEdit writes where the RTF already is, Text, and adds no RichEdit attribute.
    ASSERT_TRUE(m.setProperty({rich}, rtf, QStringLiteral("{\\rtf1 new}")));
    EXPECT_EQ(rich->attr(u"Text"), QStringLiteral("{\\rtf1 new}"));
    EXPECT_FALSE(rich->has(u"RichEdit"));
}

TEST(DesignModel, ALinesColourIsItsFrameColourWhereTheTemplateKeepsItThere)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* master = m.findByName(QStringLiteral("MasterData1"));
    TemplateNode* plain = m.insertObject(master, QStringLiteral("TfrxLineView"), QRectF(0, 2, 300, 0));
    TemplateNode* framed = m.insertObject(master, QStringLiteral("TfrxLineView"), QRectF(0, 4, 300, 0));
    ASSERT_TRUE(plain && framed);
    // Only the framed line keeps its colour in Frame.Color.
    m.setAttribute({framed}, QStringLiteral("Frame.Color"), QStringLiteral("255"));
    const PropertyDef color = PropertyOf(*plain, QStringLiteral("Color"));
    // The Color property shows Frame.Color where the line has one, Color otherwise.
    EXPECT_EQ(propertyValue(*plain, color), QStringLiteral("0"));
    EXPECT_EQ(propertyValue(*framed, color), QStringLiteral("255"));
    // One set writes Color on the plain line and Frame.Color on the framed one, leaving the framed
    // line's Color as it was.
    ASSERT_TRUE(m.setProperty({plain, framed}, color, QStringLiteral("65280")));
    EXPECT_EQ(plain->attr(u"Color"), QStringLiteral("65280"));
    EXPECT_FALSE(plain->has(u"Frame.Color"));
    EXPECT_EQ(framed->attr(u"Frame.Color"), QStringLiteral("65280"));
    EXPECT_EQ(framed->attr(u"Color"), QStringLiteral("0"));
}

TEST(DesignModel, AChartsKindTitleAndSeriesDataAreEditedInItsStreamAndSeriesItem)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* chart = m.insertObject(m.findByName(QStringLiteral("PageHeader1")), QStringLiteral("TfrxChartView"),
                                         QRectF(0, 0, 300, 200));
    ASSERT_TRUE(chart);
    // A new chart shows bars as its series kind.
    EXPECT_EQ(propertyValue(*chart, PropertyOf(*chart, QStringLiteral("Chart.Kind"))), QStringLiteral("TBarSeries"));
    ASSERT_TRUE(m.setProperty({chart}, PropertyOf(*chart, QStringLiteral("Chart.Kind")), QStringLiteral("TPieSeries")));
    ASSERT_TRUE(m.setProperty({chart}, PropertyOf(*chart, QStringLiteral("Chart.Title")), QStringLiteral("Obrat podľa miest")));
    // The data set and the X and Y sources live in the chart's TfrxSeriesItem child, as the
    // DataSetName check below shows.
    ASSERT_TRUE(m.setProperty({chart}, PropertyOf(*chart, QStringLiteral("DataSet")), QStringLiteral("Companies")));
    ASSERT_TRUE(m.setProperty({chart}, PropertyOf(*chart, QStringLiteral("XSource")), QStringLiteral("Companies.\"city\"")));
    ASSERT_TRUE(m.setProperty({chart}, PropertyOf(*chart, QStringLiteral("YSource")), QStringLiteral("Companies.\"amount\"")));
    EXPECT_EQ(chart->child(u"TfrxSeriesItem")->attr(u"DataSetName"), QStringLiteral("Companies"));
    TemplateObject o;
    QStringList warnings;
    // Read back, the chart is one pie series fed from the Companies data source, with the new
    // title.
    ASSERT_TRUE(readObject(*chart, o, warnings));
    const auto* spec = dynamic_cast<const ChartSpec*>(o.spec.get());
    ASSERT_TRUE(spec);
    EXPECT_TRUE(spec->error.isEmpty()) << spec->error.toStdString();
    EXPECT_EQ(spec->title, QStringLiteral("Obrat podľa miest"));
    ASSERT_EQ(spec->series.size(), 1u);
    EXPECT_EQ(spec->series[0].kind, ChartSeries::Kind::Pie);
    EXPECT_EQ(spec->series[0].data, ChartSeries::Data::DataSource);
    EXPECT_EQ(spec->series[0].dataSet, QStringLiteral("Companies"));

    // Older series items keep their own names for the sources.
    TemplateNode* item = chart->child(u"TfrxSeriesItem");
    // An item using Source1 instead of XSource is shown and written through Source1, and no
    // XSource is added.
    item->removeAttr(u"XSource");
    item->setAttr(QStringLiteral("Source1"), QStringLiteral("Companies.\"name\""));
    EXPECT_EQ(DesignModel::sharedValue({chart}, PropertyOf(*chart, QStringLiteral("XSource"))),
              QStringLiteral("Companies.\"name\""));
    m.setProperty({chart}, PropertyOf(*chart, QStringLiteral("XSource")), QStringLiteral("Companies.\"city\""));
    EXPECT_EQ(item->attr(u"Source1"), QStringLiteral("Companies.\"city\""));
    EXPECT_FALSE(item->has(u"XSource"));
    // A chart without its series item gets one with the first edit.
    chart->takeChild(item);
    // Setting DataSet creates a new item, and one undo removes it again.
    ASSERT_TRUE(m.setProperty({chart}, PropertyOf(*chart, QStringLiteral("DataSet")), QStringLiteral("Companies")));
    ASSERT_TRUE(chart->child(u"TfrxSeriesItem"));
    m.undo();
    EXPECT_FALSE(chart->child(u"TfrxSeriesItem"));
}

TEST(DesignModel, AChartStreamWrittenBackReadsAsItWasRead)
{
    QFile f(DemoReports() + QStringLiteral("/company_overview.fr3"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TemplateDocument d;
    ASSERT_TRUE(TemplateDocument::parse(f.readAll(), d));
    // TurnoverChart in the demo template keeps its chart as a hex-encoded TPF0 stream in its Chart
    // attribute.
    const TemplateNode* chart = d.root()->findByName(u"TurnoverChart");
    ASSERT_TRUE(chart);
    Tpf0Object first, second;
    ASSERT_TRUE(readTpf0(QByteArray::fromHex(chart->attr(u"Chart").toLatin1()), first));
    // Read, written and read again; the two readings must agree property by property, in order.
    ASSERT_TRUE(readTpf0(writeTpf0(first), second));
    // std::function lets the lambda call itself for nested children; lists are compared by size
    // only.
    std::function<void(const Tpf0Object&, const Tpf0Object&)> same = [&](const Tpf0Object& a, const Tpf0Object& b) {
        EXPECT_EQ(a.className, b.className);
        EXPECT_EQ(a.name, b.name);
        ASSERT_EQ(a.properties.size(), b.properties.size()) << a.className.toStdString();
        for (std::size_t i = 0; i < a.properties.size(); ++i) {
            const Tpf0Value &x = a.properties[i].second, &y = b.properties[i].second;
            EXPECT_EQ(a.properties[i].first, b.properties[i].first);
            EXPECT_EQ(x.type, y.type) << a.properties[i].first.toStdString();
            EXPECT_EQ(x.text, y.text);
            EXPECT_EQ(x.integer, y.integer);
            EXPECT_EQ(x.list.size(), y.list.size());
        }
        ASSERT_EQ(a.children.size(), b.children.size());
        for (std::size_t i = 0; i < a.children.size(); ++i)
            same(a.children[i], b.children[i]);
    };
    same(first, second);
}

TEST(DesignModel, RichTextWrittenByTheDesignerReadsBackWithItsFormatting)
{
    QTextDocument d;
    QTextCursor c(&d);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(14);
    c.insertText(QStringLiteral("Obrat "), bold);
    QTextCharFormat red;
    red.setForeground(QColor(0xC0, 0x20, 0x20));
    red.setFontItalic(true);
    // The second run holds brackets, braces and a euro sign: braces are RTF's group marks and the
    // euro sign lies outside ASCII.
    c.insertText(QStringLiteral("[Companies.\"amount\"] € {x}"), red);
    QTextBlockFormat centre;
    centre.setAlignment(Qt::AlignHCenter);
    // insertBlock gives the new, second block the centred format; the first block keeps the
    // default.
    c.insertBlock(centre);
    c.insertText(QStringLiteral("druhý riadok"));
    QTextDocument back;
    // Written to RTF and read into a fresh document; the plain text and each fragment's format
    // must survive.
    ASSERT_TRUE(readRtf(writeRtf(d), back));
    EXPECT_EQ(back.toPlainText(), d.toPlainText());
    const QTextBlock firstBlock = back.begin();
    auto it = firstBlock.begin();
    EXPECT_TRUE(it.fragment().charFormat().font().bold());
    EXPECT_EQ(it.fragment().charFormat().fontPointSize(), 14);
    ++it;
    EXPECT_TRUE(it.fragment().charFormat().fontItalic());
    EXPECT_EQ(it.fragment().charFormat().foreground().color(), QColor(0xC0, 0x20, 0x20));
    EXPECT_TRUE(firstBlock.next().blockFormat().alignment() & Qt::AlignHCenter);
}

TEST(DesignModel, ADialogPageGoesBeforeTheReportAndTakesControls)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* dialog = m.insertPage(true);
    ASSERT_TRUE(dialog);
    // A dialog page goes before the report pages.
    EXPECT_EQ(m.pages().front(), dialog);
    EXPECT_TRUE(m.isContainer(dialog));
    // The dialog is its own only band, so the canvas places controls straight on it.
    EXPECT_EQ(m.bands(dialog), QList<TemplateNode*>{dialog});
    TemplateNode* edit = m.insertObject(dialog, QStringLiteral("TfrxEditControl"), QRectF(10, 10, 140, 21));
    TemplateNode* ok = m.insertObject(dialog, QStringLiteral("TfrxButtonControl"), QRectF(200, 140, 75, 25));
    ASSERT_TRUE(edit && ok);
    EXPECT_EQ(m.kindOf(edit), DesignModel::NodeKind::Object);
    m.setProperty({edit}, PropertyOf(*edit, QStringLiteral("Text")), QStringLiteral("Bratislava"));
    // A dialog's height is set through setBandHeight and stored as ClientHeight.
    ASSERT_TRUE(m.setBandHeight(dialog, 220));
    EXPECT_EQ(dialog->attr(u"ClientHeight"), QStringLiteral("220"));
    // The engine asks it before the report, with its controls.
    Template t;
    // The engine reads the dialog's controls in insertion order, with the edit's text and the
    // button's OK result.
    ASSERT_TRUE(readTemplate(m.document(), t));
    ASSERT_EQ(t.dialogs.size(), 1u);
    ASSERT_EQ(t.dialogs[0]->controls.size(), 2u);
    EXPECT_EQ(t.dialogs[0]->controls[0].text, QStringLiteral("Bratislava"));
    EXPECT_EQ(t.dialogs[0]->controls[1].modalResult, int(mrOk));
    EXPECT_EQ(t.dialogs[0]->size.height(), 220);
    // No band goes on a dialog.
    QString error;
    // insertBand refuses any band on a dialog and says why.
    EXPECT_FALSE(m.insertBand(dialog, QStringLiteral("TfrxMasterData"), nullptr, {}, &error));
    EXPECT_FALSE(error.isEmpty());
    // A report page is appended after the existing ones, with a paper width of 210.
    TemplateNode* page2 = m.insertPage(false);
    EXPECT_EQ(m.pages().back(), page2);
    EXPECT_EQ(page2->attr(u"PaperWidth"), QStringLiteral("210"));
}

TEST(DesignModel, CrossTabFieldsAreListsOneALine)
{
    DesignModel m;
    ASSERT_TRUE(m.load(CompanyList()));
    TemplateNode* cross = m.insertObject(m.findByName(QStringLiteral("PageHeader1")), QStringLiteral("TfrxDBCrossView"),
                                         QRectF(0, 0, 200, 100));
    m.setProperty({cross}, PropertyOf(*cross, QStringLiteral("DataSet")), QStringLiteral("Companies"));
    m.setProperty({cross}, PropertyOf(*cross, QStringLiteral("RowFields.Text")), QStringLiteral("city"));
    // Field lists hold one name per line with CRLF between them, so the cells take amount and id.
    m.setProperty({cross}, PropertyOf(*cross, QStringLiteral("CellFields.Text")), QStringLiteral("amount\r\nid"));
    Report r;
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(m.serialize()));
    TableDataSource companies = Companies(4);
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    // The prepared cross-tab prints a Total; on failure all printed texts are shown joined by
    // bars.
    EXPECT_TRUE(AllTexts(r).contains(QStringLiteral("Total"))) << AllTexts(r).join(u'|').toStdString();
}
