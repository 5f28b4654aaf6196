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
#include <QStringEncoder>
#include <QTemporaryDir>

using namespace borvik::report;

namespace {

// A report title band holding one memo.
QByteArray TitleWith(const QString& text)
{
    return reporttest::Fr3(QStringLiteral("<TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"30\">%1</TfrxReportTitle>")
                               .arg(reporttest::Memo(QStringLiteral("M"), 0, 0, 100, 20, text)));
}

// Reports a parse failure as a non-fatal expectation and still returns the document, which a
// failed parse leaves empty (see the hostile-files test), so each caller asserts isEmpty() itself
// before using root().
TemplateDocument Parsed(const QByteArray& xml)
{
    TemplateDocument d;
    const Status s = TemplateDocument::parse(xml, d);
    EXPECT_TRUE(s) << s.error.toStdString();
    return d;
}

// Compares trees, not bytes: the original is parsed, serialized and parsed again, and sameTree
// must find the two equal. Formatting may therefore differ as long as every element, attribute and
// text survives; the difference text from sameTree is printed on failure.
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
    // Demo templates are found relative to the fixtures directory, so the test depends on that
    // layout in the source tree.
    const QDir demo(QStringLiteral(BORVIK_FIXTURES_DIR "/../server/demo/reports"));
    const QStringList files = demo.entryList({QStringLiteral("*.fr3")}, QDir::Files);
    // Without this check, a wrong path would match no files and the loop would pass without
    // testing anything.
    ASSERT_FALSE(files.isEmpty());
    for (const QString& f : files) {
        QFile file(demo.filePath(f));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << f.toStdString();
        ExpectRoundTrip(file.readAll(), f);
    }
    // The helper-built template is checked as well, so the fixtures other tests build are known to
    // round-trip.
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
    // The character references decode on read: &#13;&#10; becomes CR LF and &lt; becomes <, so
    // attr() returns plain text, not markup.
    EXPECT_EQ(d.root()->attr(u"ScriptText.Text"), QStringLiteral("begin\r\n  x := 1 < 2;\r\nend."));
    const TemplateDocument back = Parsed(d.serialize());
    QString difference;
    EXPECT_TRUE(sameTree(*d.root(), *back.root(), &difference)) << difference.toStdString();
    // Looked up as "memo1" while the file says "Memo1": this expects findByName to match names
    // regardless of case.
    TemplateNode* memo = back.root()->findByName(u"memo1");
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->attr(u"Text"), QStringLiteral("\"a\" & b\tc"));
    // W and Inner are element kinds the engine does not know, yet Inner's text, entities decoded,
    // survives the round trip.
    EXPECT_EQ(back.root()->findByName(u"W")->children.front()->text, QStringLiteral("text <kept>"));

    // The engine reads its layout from the same tree and points back into it.
    Template t;
    ASSERT_TRUE(readTemplate(back, t));
    ASSERT_EQ(t.pages.size(), 1u);
    ASSERT_EQ(t.pages[0].bands.size(), 1u);
    ASSERT_EQ(t.pages[0].bands[0].objects.size(), 1u);
    // The layout object holds a pointer to the very node in back, so back must stay alive while
    // t's nodes are used.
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
    // Each case must come back identical to the last byte, including its line ends, its reference
    // style (&#34; or &quot;) and whether it has a final line break.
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
        // Lines are compared one by one: the Memo1 line must differ and every other line must be
        // equal, and the line count must not change.
        for (qsizetype i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i] == before[i], !before[i].contains("Memo1")) << name << " line " << i;
    }
}

TEST(TemplateDocument, ATemplateIsWrittenBackInItsOwnEncoding)
{
    // Unchanged: the bytes read. Changed: the declaration as it was, its
    // line ends and byte-order mark, the edited line and nothing else; the
    // texts stay in the code page they were written in, except where a file
    // mixes UTF-8 with 8-bit bytes (then its 8-bit bytes become UTF-8).
    struct Case {
        const char* what;
        QByteArray head;    // byte-order mark and declaration with its line end
        QByteArray text;    // the memo's text as stored
        QString read;       // as read
        QByteArray changed; // the memo's text as a changed save stores it
        // Carriage return and line feed by default; only the mixed UTF-8 case overrides this with
        // "\n", and its head ends the same way so the whole file uses one line end.
        QByteArray eol = "\r\n";
    };
    const QByteArray cyrillic1251("\xcf\xee \xf3\xec\xee\xeb\xf7\xe0\xed\xe8\xfe"); // По умолчанию
    const Case cases[] = {
        {"8-bit Cyrillic under a UTF-8 declaration", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", cyrillic1251,
         QStringLiteral("По умолчанию"), cyrillic1251},
        {"UTF-8 Cyrillic beside 8-bit Cyrillic", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n",
         QStringLiteral("Итого ").toUtf8() + cyrillic1251, QStringLiteral("Итого По умолчанию"),
         QStringLiteral("Итого По умолчанию").toUtf8(), "\n"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n",
         QStringLiteral("Súčet").toUtf8(), QStringLiteral("Súčet"), QStringLiteral("Súčet").toUtf8()},
        {"a declaration naming the code page", "<?xml version=\"1.0\" encoding=\"windows-1250\" standalone=\"yes\"?>\r\n",
         "S\xfa\xe8" "et", QStringLiteral("Súčet"), "S\xfa\xe8" "et"},
        {"no declaration", QByteArray(), "S\xfa\xe8" "et \x9e" "aba", QStringLiteral("Súčet žaba"), "S\xfa\xe8" "et \x9e" "aba"},
        {"double-byte Chinese", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n",
         "\xc9\xcc\xce\xf1\xd6\xd0\xd0\xc4\xb7\xd1\xd3\xc3\xba\xcf\xbc\xc6", QStringLiteral("商务中心费用合计"),
         "\xc9\xcc\xce\xf1\xd6\xd0\xd0\xc4\xb7\xd1\xd3\xc3\xba\xcf\xbc\xc6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray eol = c.eol;
        // Builds the same two-memo file with a chosen Left and memo text. Memo2's &#34; reference
        // sits on an untouched line, so a changed save must reproduce it exactly too.
        auto file = [&](const QByteArray& left, const QByteArray& text) {
            return c.head + "<TfrxReport Version=\"4.9\">" + eol + "  <TfrxReportPage Name=\"Page1\">" + eol
                   + "    <TfrxMemoView Name=\"Memo1\" Left=\"" + left + "\" Text=\"" + text + "\"/>" + eol
                   + "    <TfrxMemoView Name=\"Memo2\" Left=\"0\" Text=\"&#34;x&#34;\"/>" + eol + "  </TfrxReportPage>" + eol
                   + "</TfrxReport>" + eol;
        };
        const QByteArray xml = file("0", c.text);
        const TemplateDocument d = Parsed(xml);
        ASSERT_FALSE(d.isEmpty());
        // Every case must decode to the same Unicode text, however its bytes were stored.
        EXPECT_EQ(d.root()->findByName(u"Memo1")->attr(u"Text"), c.read);
        EXPECT_EQ(d.serialize(), xml);
        TemplateDocument edited = d.clone();
        edited.root()->findByName(u"Memo1")->setAttr(QStringLiteral("Left"), QStringLiteral("8"));
        const QByteArray saved = edited.serialize();
        // A changed save keeps the memo's bytes as stored, except in the mixed case, where changed
        // holds the whole text as UTF-8.
        EXPECT_EQ(saved, file("8", c.changed)) << saved.toStdString();
        const TemplateDocument back = Parsed(saved);
        EXPECT_EQ(back.root()->findByName(u"Memo1")->attr(u"Text"), c.read);
        // Edited back to what it was, the file is what was read.
        edited.root()->findByName(u"Memo1")->setAttr(QStringLiteral("Left"), QStringLiteral("0"));
        // Restoring Left to "0" must yield the original bytes, even in the mixed case whose
        // changed save was converted to UTF-8.
        EXPECT_EQ(edited.serialize(), xml);
    }

    // UTF-16 stays UTF-16 with its mark.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<TfrxReport>\r\n"
                                        "  <TfrxReportPage Name=\"P\" Caption=\"Žilina\"/>\r\n</TfrxReport>\r\n");
    // UTF-16 little-endian with a byte-order mark. A QStringEncoder with WriteBom emits the mark
    // only on its first encode, so a fresh encoder builds the expected bytes for the second save.
    QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray wide = utf16.encode(text);
    TemplateDocument w = Parsed(wide);
    EXPECT_EQ(w.serialize(), wide);
    // Only the Caption changes; the declaration, line ends and mark must stay as they were, still
    // in UTF-16.
    w.root()->child(u"TfrxReportPage")->setAttr(QStringLiteral("Caption"), QStringLiteral("Zvolen"));
    QStringEncoder again(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    EXPECT_EQ(w.serialize(), QByteArray(again.encode(QString(text).replace(QStringLiteral("Žilina"), QStringLiteral("Zvolen")))));

    // A character the code page lacks is written as a reference, and reads
    // back as itself.
    TemplateDocument page = Parsed(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport>\n  <TfrxReportPage Name=\"P\" Caption=\"\x8a\"/>\n</TfrxReport>\n");
    // The original caption is a single 8-bit byte under a UTF-8 declaration, so the file is taken
    // to be in that byte's code page. The new caption mixes characters that code page holds with
    // one it lacks.
    page.root()->child(u"TfrxReportPage")->setAttr(QStringLiteral("Caption"), QStringLiteral("Šport 中 €"));
    const QByteArray saved = page.serialize();
    // Characters the code page holds are written as its single bytes, while 中 becomes the decimal
    // reference &#20013;.
    EXPECT_TRUE(saved.contains("Caption=\"\x8aport &#20013; \x80\"")) << saved.toStdString();
    EXPECT_EQ(Parsed(saved).root()->child(u"TfrxReportPage")->attr(u"Caption"), QStringLiteral("Šport 中 €"));
}

TEST(TemplateDocument, TextBesideChildElementsStaysAsItIsSaveAfterSave)
{
    QByteArray saved = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.9\">\n"
                       "  <TfrxReportPage Name=\"P\">\n    <Note>first <b>bold</b> last</Note>\n  </TfrxReportPage>\n</TfrxReport>\n";
    // The Note element holds text around a <b> child; its text field keeps only its own text,
    // "first " and " last" joined, without the child's "bold".
    const QString text = Parsed(saved).root()->findByName(u"P")->child(u"Note")->text;
    EXPECT_EQ(text, QStringLiteral("first  last"));
    // Three rounds, each parsing the previous save and adding an attribute, check that mixed
    // content neither loses nor repeats text or children.
    for (int round = 0; round < 3; ++round) {
        TemplateDocument next = Parsed(saved);
        next.root()->findByName(u"P")->setAttr(QStringLiteral("Round"), QString::number(round));
        saved = next.serialize();
        const TemplateDocument back = Parsed(saved);
        EXPECT_EQ(back.root()->findByName(u"P")->child(u"Note")->text, text) << round;
        // Exactly one child, the <b> element, after each round: the text around it is never split
        // into extra nodes.
        EXPECT_EQ(back.root()->findByName(u"P")->child(u"Note")->children.size(), 1u);
    }
}

TEST(TemplateDocument, SettingsAnOlderDesignerAppendedAfterTheRootStay)
{
    // The two lines after </TfrxReport> are not XML, yet they are kept and written back as they
    // were.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"4.9\">\n"
                           "  <TfrxReportPage Name=\"P\"/>\n</TfrxReport>\n[Form4.TfrxObjectInspector]\nSplitPos=75\n";
    TemplateDocument d = Parsed(xml);
    ASSERT_FALSE(d.isEmpty());
    EXPECT_EQ(d.serialize(), xml);
    d.root()->findByName(u"P")->setAttr(QStringLiteral("PaperWidth"), QStringLiteral("210"));
    const QByteArray saved = d.serialize();
    // The new attribute goes last, right after Name, and the trailing lines stay untouched.
    EXPECT_EQ(saved, QByteArray(xml).replace("Name=\"P\"", "Name=\"P\" PaperWidth=\"210\"")) << saved.toStdString();
    // Markup after the root is no template's.
    TemplateDocument two;
    // A second element after the root is refused, although plain text after it is kept.
    EXPECT_FALSE(TemplateDocument::parse("<TfrxReport/>\n<Other/>", two));
}

TEST(TemplateDocument, ReadingAsUtf8TwiceChangesNothingHoweverLongTheDeclaration)
{
    // 300 spaces push the encoding attribute far into the declaration; the reader must still find
    // it and decode the caption from that code page.
    const QByteArray declared = "<?xml version=\"1.0\"" + QByteArray(300, ' ') + "encoding=\"windows-1251\"?>\n"
                                                                                 "<TfrxReport><TfrxReportPage Name=\"P\" Caption=\"\xc8\xf2\xee\xe3\xee\"/></TfrxReport>";
    const QByteArray once = TemplateDocument::readableUtf8(declared);
    // Already converted output passes through a second time unchanged, so the conversion cannot be
    // applied twice.
    EXPECT_EQ(TemplateDocument::readableUtf8(once), once);
    EXPECT_EQ(Parsed(once).root()->child(u"TfrxReportPage")->attr(u"Caption"), QStringLiteral("Итого"));
    EXPECT_EQ(Parsed(declared).root()->child(u"TfrxReportPage")->attr(u"Caption"), QStringLiteral("Итого"));
}

TEST(TemplateDocument, EditsChangeOnlyWhatTheyTouch)
{
    const TemplateDocument d = Parsed(TitleWith(QStringLiteral("x")));
    TemplateDocument edited = d.clone();
    TemplateNode* memo = edited.root()->findByName(u"M");
    ASSERT_NE(memo, nullptr);
    memo->setAttr(QStringLiteral("Left"), QStringLiteral("40"));
    QString difference;
    // The clone's changed Left makes the trees differ, and the difference text must name the
    // attribute.
    EXPECT_FALSE(sameTree(*d.root(), *edited.root(), &difference));
    EXPECT_TRUE(difference.contains(QStringLiteral("Left"))) << difference.toStdString();
    memo->setAttr(QStringLiteral("Font.Style"), QStringLiteral("1"));
    // Attribute order is kept: an existing one is changed in place, a new
    // one comes last.
    const TemplateDocument back = Parsed(edited.serialize());
    const TemplateNode* m = back.root()->findByName(u"M");
    EXPECT_EQ(m->attr(u"Left"), QStringLiteral("40"));
    // Font.Style is new, so it must be the last attribute, while Left, already present, keeps its
    // place.
    EXPECT_EQ(m->attributes.last().first, QStringLiteral("Font.Style"));
    // The original is untouched by edits of its clone.
    EXPECT_NE(d.root()->findByName(u"M")->attr(u"Left"), QStringLiteral("40"));

    // Moving a node between parents keeps it whole.
    TemplateNode* band = memo->parent;
    // takeChild detaches the node and hands ownership to the caller; a null result would mean the
    // node was not a child of band.
    auto taken = band->takeChild(memo);
    ASSERT_TRUE(taken);
    EXPECT_EQ(band->findByName(u"M"), nullptr);
    TemplateNode* page = band->parent;
    // Inserted at index 0 of the page, before the band it came from.
    page->insertChild(std::move(taken), 0);
    EXPECT_EQ(page->children.front()->attr(u"Name"), QStringLiteral("M"));
    // Insertion repoints the node's parent, so upward walks from it reach the page.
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
    // 200 nested <a> inside the root make the tree 201 levels deep, well past the limit of 64 the
    // error names.
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    // Each case must fail, give an error containing its reason and leave the document empty.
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
        // 8-bit text under the limit that grows past it as UTF-8.
        {"8-bit text growing past the limit", "<TfrxReport A=\"" + QByteArray(33 << 20, '\xe9') + "\"/>",
         "Šablóna zostavy je po prevode do UTF-8 väčšia ako 64 MB"},
    };
    for (const Case& c : cases) {
        TemplateDocument d;
        const Status s = TemplateDocument::parse(c.xml, d);
        EXPECT_FALSE(s) << c.name;
        EXPECT_TRUE(s.error.contains(QString::fromUtf8(c.reason))) << c.name << ": " << s.error.toStdString();
        EXPECT_TRUE(d.isEmpty()) << c.name;
    }
}

TEST(TemplateDocument, TemplateFilesAreReadWithinTheLimit)
{
    // A file over the limit is refused by its size, a device that names no
    // size (endless here) once the read passes the limit.
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.fr3"));
    const QString huge = dir.filePath(QStringLiteral("huge.fr3"));
    // The good file holds the helper template; the huge one is 64 << 20 plus one byte, 67,108,865,
    // just past the limit.
    for (const auto& [file, bytes] : {std::pair{good, qint64(TitleWith(QStringLiteral("x")).size())}, std::pair{huge, qint64(64 << 20) + 1}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (file == good)
            f.write(TitleWith(QStringLiteral("x")));
        else
            ASSERT_TRUE(f.resize(bytes)); // sparse: no disk taken
    }
    struct Case {
        QString file;
        const char* reason; // empty: read
    };
    const Case cases[] = {
        {good, ""},
        {dir.filePath(QStringLiteral("none.fr3")), "Šablóna zostavy sa nenašla: "},
        {huge, "je väčšia ako 64 MB"},
        {QStringLiteral("/dev/zero"), "je väčšia ako 64 MB"},
        {dir.path(), "sa nedá prečítať"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Filled in advance so the check below shows that a failed read clears the buffer and a
        // successful one replaces it.
        QByteArray bytes("left over");
        const Status s = readTemplateFile(c.file, bytes);
        // For the good file the reason is empty, which any error text contains; the isOk check on
        // the next line carries that case.
        EXPECT_TRUE(s.error.contains(QString::fromUtf8(c.reason))) << s.error.toStdString();
        // An empty reason means the read must succeed.
        EXPECT_EQ(s.isOk(), !*c.reason);
        EXPECT_EQ(bytes, s.isOk() ? TitleWith(QStringLiteral("x")) : QByteArray());
    }
    Report r;
    // Report::loadFromFile applies the same limit and remembers the file name only when the load
    // succeeds.
    EXPECT_TRUE(r.loadFromFile(good));
    EXPECT_EQ(r.fileName(), good);
    EXPECT_FALSE(r.loadFromFile(huge));
}

TEST(TemplateDocument, ADerivedTemplateIsToldAsSuchByTheEngineAndTheDesigner)
{
    // A derived template and a foreign root are each refused by the engine and by the designer.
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
        // Both paths must give the same error text, word for word.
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
        // Peak memory is measured from here; the whole load must add less than 64 MB.
        const borvik::test::TPeakMemory Peak;
        Report r;
        const Status s = r.loadFromFile(File);
        ASSERT_TRUE(s) << s.error.toStdString();
        // One memo past 10,000 expressions still loads: the rest of its text prints as it stands,
        // and a warning says so.
        EXPECT_TRUE(r.warnings().contains(QStringLiteral("Text memo má viac ako 10000 výrazov; zvyšok sa tlačí ako text")))
            << r.warnings().join(u'\n').toStdString();
        EXPECT_LT(Peak.AddedMb(), 64);
    }
    // Many memos, each within its limit: the template as a whole is refused
    // before any expression is read.
    QString Bands;
    // 30 memos of 9,000 "[1]" each stay under the per-memo limit of 10,000, but together make
    // 270,000, past the template limit of 200,000.
    for (int i = 0; i < 30; ++i)
        Bands += reporttest::Memo(QStringLiteral("M%1").arg(i), 0, 0, 100, 20, QStringLiteral("[1]").repeated(9000));
    const QByteArray Xml =
        reporttest::Fr3(QStringLiteral("<TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"30\">%1</TfrxReportTitle>").arg(Bands));
    const borvik::test::TPeakMemory Peak;
    Report r;
    const Status s = r.loadFromBytes(Xml);
    EXPECT_EQ(s.error, QStringLiteral("Šablóna zostavy má viac ako 200000 výrazov"));
    // After a refused load, the report keeps no template.
    EXPECT_FALSE(r.hasTemplate());
    EXPECT_LT(Peak.AddedMb(), 64);
    // The file on disk is measured before it is read.
    QTemporaryDir Dir;
    QFile Big(Dir.filePath(QStringLiteral("big.fr3")));
    ASSERT_TRUE(Big.open(QIODevice::WriteOnly));
    // One byte past 64 MB; resize makes a sparse file, so the size check must fire before any
    // content is read.
    ASSERT_TRUE(Big.resize((qint64(64) << 20) + 1));
    Big.close();
    // The error names the file and matches exactly, not just by substring.
    EXPECT_EQ(r.loadFromFile(Big.fileName()).error,
              QStringLiteral("Šablóna zostavy %1 je väčšia ako 64 MB").arg(Big.fileName()));
}

TEST(TemplateDocument, TheReportKeepsTheTreeItReadAndTakesAnEditedOne)
{
    Report r;
    ASSERT_TRUE(r.loadFromBytes(TitleWith(QStringLiteral("before"))));
    // The edit goes through a clone of the report's own tree, which is then handed back by move.
    TemplateDocument edited = r.document().clone();
    edited.root()->findByName(u"M")->setAttr(QStringLiteral("Text"), QStringLiteral("after"));
    ASSERT_TRUE(r.loadFromDocument(std::move(edited)));
    // Preparing after loadFromDocument must print the edited text, so the report uses the new
    // tree, not the one it first read.
    ASSERT_TRUE(r.prepare());
    ASSERT_GE(r.pageCount(), 1);
    EXPECT_TRUE(reporttest::Texts(r.prepared().pages[0]).contains(QStringLiteral("after")));
}

TEST(TemplateDocument, AnExpressionThatDoesNotReadIsSkippedWithAWarningInTheUsersLanguage)
{
    // The warning was half English ("Expression [ ] skipped: očakáva sa
    // hodnota"); the rest of the memo still prints.
    Report r;
    // "[ ]" holds no expression, so only that part is dropped; "a" and "b" stay as text.
    const Status s = r.loadFromBytes(reporttest::Fr3(QStringLiteral("<TfrxReportTitle Name=\"Title\" Top=\"0\" Height=\"30\">%1</TfrxReportTitle>")
                                                         .arg(reporttest::Memo(QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("a[ ]b")))));
    ASSERT_TRUE(s) << s.error.toStdString();
    // Exactly one warning, all of it in Slovak.
    EXPECT_EQ(r.warnings(), QStringList{QStringLiteral("Výraz [ ] sa vynecháva: očakáva sa hodnota")});
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.pageCount(), 1);
    // value(0) returns an empty item when the page has none, so a missing item fails the check
    // instead of crashing.
    EXPECT_TRUE(r.prepared().pages.front().items.value(0).text.startsWith(u'a'));
}
