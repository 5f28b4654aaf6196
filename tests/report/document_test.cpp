// The template tree: what it reads it writes back (every element and
// attribute, unknown ones included, with line breaks and markup inside
// values), edits change only what they touch, and hostile files are
// refused with a reason.

#include "ReportTestSupport.h"

#include "report/DesignModel.h"
#include "report/Report.h"
#include "report/TemplateReader.h"
#include "report/TemplateDocument.h"

#include "support/PeakMemory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace borvik::report;

namespace {

// A report title band holding one memo.
QByteArray TitleWith(const QString& text)
{
    return reporttest::Fr3(QStringLiteral("<TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"30\">%1</TfrxReportTitle>")
                               .arg(reporttest::Memo(QStringLiteral("M"), 0, 0, 100, 20, text)));
}

TemplateDocument Parsed(const QByteArray& xml)
{
    TemplateDocument d;
    const Status s = TemplateDocument::parse(xml, d);
    EXPECT_TRUE(s) << s.error.toStdString();
    return d;
}

void ExpectRoundTrip(const QByteArray& xml, const QString& name)
{
    const TemplateDocument first = Parsed(xml);
    ASSERT_FALSE(first.isEmpty()) << name.toStdString();
    const TemplateDocument second = Parsed(first.serialize());
    ASSERT_FALSE(second.isEmpty()) << name.toStdString();
    QString difference;
    EXPECT_TRUE(sameTree(*first.root(), *second.root(), &difference))
        << name.toStdString() << ": " << difference.toStdString();
}

} // namespace

TEST(TemplateDocument, EveryDemoTemplateAndTheTestTemplateSurviveARoundTrip)
{
    const QDir demo(QStringLiteral(BORVIK_FIXTURES_DIR "/../server/demo/reports"));
    const QStringList files = demo.entryList({QStringLiteral("*.fr3")}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        QFile file(demo.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        ExpectRoundTrip(file.readAll(), f);
    }
    ExpectRoundTrip(TitleWith(QStringLiteral("[x]")), QStringLiteral("Fr3()"));
}

TEST(TemplateDocument, UnknownPartsValuesWithMarkupAndLineBreaksAreKept)
{
    const QByteArray xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<TfrxReport Version=\"6.9\" ScriptText.Text=\"begin&#13;&#10;  x := 1 &lt; 2;&#13;&#10;end.\">"
        "<TfrxDataPage Name=\"Data\" Height=\"1000\"/>"
        "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\">"
        "<TfrxMasterData Name=\"MasterData1\" Height=\"20\" DataSetName=\"DS\">"
        "<TfrxMemoView Name=\"Memo1\" Text=\"&#34;a&#34; &amp; b&#9;c\" Tag=\"7\"/>"
        "<TfrxWhateverView Name=\"W\" Data=\"0102\"><Inner Kind=\"x\">text &lt;kept&gt;</Inner></TfrxWhateverView>"
        "</TfrxMasterData></TfrxReportPage></TfrxReport>";
    const TemplateDocument d = Parsed(xml);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d.root()->attr(u"ScriptText.Text"), QStringLiteral("begin\r\n  x := 1 < 2;\r\nend."));
    const TemplateDocument back = Parsed(d.serialize());
    QString difference;
    EXPECT_TRUE(sameTree(*d.root(), *back.root(), &difference)) << difference.toStdString();
    TemplateNode* memo = back.root()->findByName(u"memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->attr(u"Text"), QStringLiteral("\"a\" & b\tc"));
    EXPECT_EQ(back.root()->findByName(u"W")->children.front()->text, QStringLiteral("text <kept>"));

    // The engine reads its layout from the same tree and points back into it.
    Template t;
    ASSERT_TRUE(readTemplate(back, t));
    ASSERT_EQ(t.pages.size(), 1u);
    ASSERT_EQ(t.pages[0].bands.size(), 1u);
    ASSERT_EQ(t.pages[0].bands[0].objects.size(), 1u);
    EXPECT_EQ(t.pages[0].bands[0].objects[0].node, memo);
}

TEST(TemplateDocument, AnUnchangedTemplateIsSavedByteForByte)
{
    // Written in the ways templates come: CRLF with character references
    // and no final break, LF with named references, and indented already
    // as we indent.
    const std::vector<std::pair<const char*, QByteArray>> cases{
        {"CRLF, &#34;",
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
         "<TfrxReport Version=\"4.10.1\" ScriptText.Text=\"begin&#13;&#10;  if a &#60;&#62; &#34;x&#34; then&#13;&#10;end.\">\r\n"
         "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"210\">\r\n"
         "    <TfrxMasterData Name=\"MasterData1\" Height=\"20\" DataSetName=\"DS\">\r\n"
         "      <TfrxMemoView Name=\"Memo1\" Left=\"0\" Text=\"[DS.&#34;a&#34;] &#38; \xc5\xa0\"/>\r\n"
         "    </TfrxMasterData>\r\n"
         "  </TfrxReportPage>\r\n"
         "</TfrxReport>"},
        {"LF, &quot;",
         "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
         "<TfrxReport Version=\"6.9\">\n"
         "  <TfrxReportPage Name=\"Page1\">\n"
         "    <TfrxMasterData Name=\"MasterData1\" Height=\"20\">\n"
         "      <TfrxMemoView Name=\"Memo1\" Left=\"0\" Text=\"[DS.&quot;a&quot;] &lt; 2\"/>\n"
         "    </TfrxMasterData>\n"
         "  </TfrxReportPage>\n"
         "</TfrxReport>\n"},
    };
    for (const auto& [name, xml] : cases) {
        const TemplateDocument d = Parsed(xml);
        ASSERT_FALSE(d.isEmpty()) << name;
        EXPECT_EQ(d.serialize(), xml) << name;
        // An edit changes its own line and no other.
        TemplateDocument edited = d.clone();
        edited.root()->findByName(u"Memo1")->setAttr(QStringLiteral("Left"), QStringLiteral("8"));
        const QList<QByteArray> before = xml.split('\n');
        const QList<QByteArray> after = edited.serialize().split('\n');
        ASSERT_EQ(after.size(), before.size()) << name;
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i] == before[i], !before[i].contains("Memo1")) << name << " line " << i;
    }
    // A template in an 8-bit code page is saved as UTF-8 and says so.
    const TemplateDocument cp = Parsed("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
                                       "<TfrxReport><TfrxReportPage Name=\"P\" Caption=\"\x8a\"/></TfrxReport>");
    const QByteArray saved = cp.serialize();
    EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"")) << saved.constData();
    EXPECT_TRUE(saved.contains("Caption=\"\xc5\xa0\"")) << saved.constData();
}

TEST(TemplateDocument, EditsChangeOnlyWhatTheyTouch)
{
    const TemplateDocument d = Parsed(TitleWith(QStringLiteral("x")));
    TemplateDocument edited = d.clone();
    TemplateNode* memo = edited.root()->findByName(u"M");
    ASSERT_NE(memo, nullptr);
    memo->setAttr(QStringLiteral("Left"), QStringLiteral("40"));
    QString difference;
    EXPECT_FALSE(sameTree(*d.root(), *edited.root(), &difference));
    EXPECT_TRUE(difference.contains(QStringLiteral("Left"))) << difference.toStdString();
    memo->setAttr(QStringLiteral("Font.Style"), QStringLiteral("1"));
    // Attribute order is kept: an existing one is changed in place, a new
    // one comes last.
    const TemplateDocument back = Parsed(edited.serialize());
    const TemplateNode* m = back.root()->findByName(u"M");
    EXPECT_EQ(m->attr(u"Left"), QStringLiteral("40"));
    EXPECT_EQ(m->attributes.last().first, QStringLiteral("Font.Style"));
    // The original is untouched by edits of its clone.
    EXPECT_NE(d.root()->findByName(u"M")->attr(u"Left"), QStringLiteral("40"));

    // Moving a node between parents keeps it whole.
    TemplateNode* band = memo->parent;
    auto taken = band->takeChild(memo);
    ASSERT_TRUE(taken);
    EXPECT_EQ(band->findByName(u"M"), nullptr);
    TemplateNode* page = band->parent;
    page->insertChild(std::move(taken), 0);
    EXPECT_EQ(page->children.front()->attr(u"Name"), QStringLiteral("M"));
    EXPECT_EQ(page->children.front()->parent, page);
}

TEST(TemplateDocument, HostileFilesAreRefusedWithAReason)
{
    struct Case {
        const char* name;
        QByteArray xml;
        const char* reason;
    };
    QByteArray deep;
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    const std::vector<Case> cases{
        {"empty", QByteArray(), "prázdna"},
        {"not closed", "<TfrxReport><TfrxReportPage>", "(riadok 1): XML sa končí predčasne"},
        {"nested too deep", "<TfrxReport>" + deep, "vnorené hlbšie ako 64"},
        {"huge", QByteArray(65 << 20, ' '), "Šablóna zostavy je väčšia ako 64 MB"},
        // An entity used in an attribute expanded inside the reader before
        // any limit here could look at the value.
        {"document type", "<!DOCTYPE TfrxReport [<!ENTITY e \"xxxxxxxx\">]><TfrxReport Name=\"&e;&e;&e;\"/>",
         "(riadok 1): obsahuje definíciu typu dokumentu (DOCTYPE), ktorú šablóna nesmie mať"},
        {"two roots", "<TfrxReport/><TfrxReport/>", "(riadok 1): chybné XML v stĺpci"},
    };
    for (const Case& c : cases) {
        TemplateDocument d;
        const Status s = TemplateDocument::parse(c.xml, d);
        EXPECT_FALSE(s) << c.name;
        EXPECT_TRUE(s.error.contains(QString::fromUtf8(c.reason))) << c.name << ": " << s.error.toStdString();
        EXPECT_TRUE(d.isEmpty()) << c.name;
    }
}

TEST(TemplateDocument, ADerivedTemplateIsToldAsSuchByTheEngineAndTheDesigner)
{
    const struct {
        const char* xml;
        const char* reason;
    } cases[] = {
        {"<?xml version=\"1.0\"?><inherited ParentReport=\"C:\\Reports\\Base.fr3\"><inherited Name=\"Page1\"/></inherited>",
         "Šablóna zostavy je odvodená od šablóny C:\\Reports\\Base.fr3 a obsahuje len to, čím sa od nej líši"},
        {"<Workbook/>", "Nie je to šablóna zostavy: koreňový prvok je <Workbook>"},
    };
    for (const auto& c : cases) {
        Report r;
        const Status engine = r.loadFromBytes(c.xml);
        EXPECT_FALSE(engine);
        EXPECT_TRUE(engine.error.contains(QString::fromUtf8(c.reason))) << engine.error.toStdString();
        DesignModel m;
        const Status designer = m.load(c.xml);
        EXPECT_FALSE(designer);
        EXPECT_EQ(designer.error, engine.error);
    }
}

TEST(TemplateDocument, MemosOfManyExpressionsAreBoundedPerMemoAndPerTemplate)
{
    // A memo made of many "[1]" parts took some 60 times its size (a 100 MB
    // template took 6.1 GB and aborted). One memo past its limit is read
    // with the rest of its text as it stands, and a warning.
    const QString File = QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/template-memo-expressions.fr3");
    {
        const borvik::test::TPeakMemory Peak;
        Report r;
        const Status s = r.loadFromFile(File);
        ASSERT_TRUE(s) << s.error.toStdString();
        EXPECT_TRUE(r.warnings().contains(QStringLiteral("Text memo má viac ako 10000 výrazov; zvyšok sa tlačí ako text")))
            << r.warnings().join(u'\n').toStdString();
        EXPECT_LT(Peak.AddedMb(), 64);
    }
    // Many memos, each within its limit: the template as a whole is refused
    // before any expression is read.
    QString Bands;
    for (int i = 0; i < 30; ++i)
        Bands += reporttest::Memo(QStringLiteral("M%1").arg(i), 0, 0, 100, 20, QStringLiteral("[1]").repeated(9000));
    const QByteArray Xml =
        reporttest::Fr3(QStringLiteral("<TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"30\">%1</TfrxReportTitle>").arg(Bands));
    const borvik::test::TPeakMemory Peak;
    Report r;
    const Status s = r.loadFromBytes(Xml);
    EXPECT_EQ(s.error, QStringLiteral("Šablóna zostavy má viac ako 200000 výrazov"));
    EXPECT_FALSE(r.hasTemplate());
    EXPECT_LT(Peak.AddedMb(), 64);
    // The file on disk is measured before it is read.
    QTemporaryDir Dir;
    QFile Big(Dir.filePath(QStringLiteral("big.fr3")));
    ASSERT_TRUE(Big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(Big.resize((qint64(64) << 20) + 1));
    Big.close();
    EXPECT_EQ(r.loadFromFile(Big.fileName()).error,
              QStringLiteral("Šablóna zostavy %1 je väčšia ako 64 MB").arg(Big.fileName()));
}

TEST(TemplateDocument, TheReportKeepsTheTreeItReadAndTakesAnEditedOne)
{
    Report r;
    ASSERT_TRUE(r.loadFromBytes(TitleWith(QStringLiteral("before"))));
    TemplateDocument edited = r.document().clone();
    edited.root()->findByName(u"M")->setAttr(QStringLiteral("Text"), QStringLiteral("after"));
    ASSERT_TRUE(r.loadFromDocument(std::move(edited)));
    ASSERT_TRUE(r.prepare());
    ASSERT_GE(r.pageCount(), 1);
    EXPECT_TRUE(reporttest::Texts(r.prepared().pages[0]).contains(QStringLiteral("after")));
}
