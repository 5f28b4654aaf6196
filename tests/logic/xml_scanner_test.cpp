/*
 * Tests a lenient pull scanner for XML-like definitions: each Scan() moves to the next part, and
 * the Cur* accessors describe that part until the next call. dump() flattens a whole scan into one
 * line so that each parameterized case compares one string. The cases cover fragments with several
 * top-level elements, raw < and & inside SQL text, entity decoding in content but not in
 * attributes, mismatched end tags that are accepted, and errors reported with a line number.
 * Separate tests check raw content, every prefix of a definition, and that StartScan rewinds to
 * the same sequence of parts.
 */
#include "logic/MyXmlParser.h"

#include <gtest/gtest.h>

namespace {

// One line per part: "<a x=1>", "<b/>", "</a>", "a:'text'" (content with its
// enclosing element), "cdata a:'text'", "comment", "prolog"; "ERROR line N"
// when the scan stops on malformed text.
QString dump(const QString& xml, bool normalize = true)
{
    TMyXmlParser p(xml);
    // With Normalize on, runs of whitespace in content collapse to single spaces and are trimmed,
    // and text that is only whitespace yields no part at all.
    p.Normalize = normalize;
    QStringList out;
    // Scan returns false both at the end of the text and when it stops on an error; HasError tells
    // the two apart after the loop.
    while (p.Scan()) {
        QString attrs;
        for (const auto& a : p.CurAttributes())
            attrs += QStringLiteral(" %1=%2").arg(a.first, a.second);
        switch (p.CurPartType()) {
        case TXmlPartType::StartTag: out << "<" + p.CurName() + attrs + ">"; break;
        case TXmlPartType::EmptyTag: out << "<" + p.CurName() + attrs + "/>"; break;
        case TXmlPartType::EndTag: out << "</" + p.CurName() + ">"; break;
        // Content is labelled with its enclosing element and that element's attributes. For "<a
        // k=\"1\">t<b/>u</a>", both pieces of text show as "a k=1".
        case TXmlPartType::Content: out << p.CurName() + attrs + ":'" + p.CurContent() + "'"; break;
        case TXmlPartType::CData: out << "cdata " + p.CurName() + ":'" + p.CurContent() + "'"; break;
        case TXmlPartType::Comment: out << "comment"; break;
        case TXmlPartType::XmlProlog: out << "prolog"; break;
        case TXmlPartType::PI: out << "pi"; break;
        case TXmlPartType::Dtd: out << "dtd"; break;
        case TXmlPartType::None: out << "none"; break;
        }
    }
    if (p.HasError())
        out << QStringLiteral("ERROR line %1").arg(p.ErrorLine());
    return out.join(u" | ");
}

struct ScanCase {
    const char* name;
    const char* xml;
    const char* expected;
};

class XmlScanner : public ::testing::TestWithParam<ScanCase> {};

TEST_P(XmlScanner, Parts)
{
    const ScanCase& c = GetParam();
    // Both sides are converted to std::string so that gtest prints a readable difference on
    // failure.
    EXPECT_EQ(dump(QString::fromUtf8(c.xml)).toStdString(), c.expected) << "input: " << c.xml;
}

// The last lambda turns each case's name into the test's suffix, so names must stay plain
// identifiers. After a mismatched end tag, later text is reported with an empty element name, as
// in ":'u'".
INSTANTIATE_TEST_SUITE_P(
    Cases, XmlScanner,
    ::testing::Values(
        ScanCase{"fragment_several_top_elements",
                 "<columnset rowid=\"id\"><column field=\"a\">A</column></columnset><select>x</select>",
                 "<columnset rowid=id> | <column field=a> | column field=a:'A' | </column> | </columnset> | "
                 "<select> | select:'x' | </select>"},
        ScanCase{"content_reports_enclosing_element_and_attrs", "<a k=\"1\">t<b/>u</a>",
                 "<a k=1> | a k=1:'t' | <b/> | a k=1:'u' | </a>"},
        ScanCase{"normalised_content", "<s>\n  SELECT  *\r\n\tFROM t  </s>",
                 "<s> | s:'SELECT * FROM t' | </s>"},
        ScanCase{"whitespace_only_text_skipped", "<a>  \n  <b/>\n</a>", "<a> | <b/> | </a>"},
        ScanCase{"raw_lt_inside_sql", "<select>a < 5 AND b<=2 AND c<d AND x<y OR z</select>",
                 "<select> | select:'a < 5 AND b<=2 AND c<d AND x<y OR z' | </select>"},
        ScanCase{"raw_ampersand_kept", "<s>a & b &foo; &#xZZ; &amp</s>",
                 "<s> | s:'a & b &foo; &#xZZ; &amp' | </s>"},
        ScanCase{"entities_decoded_in_content", "<s>&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x10D;</s>",
                 "<s> | s:'<>&'\"AB\u010D' | </s>"},
        ScanCase{"attributes_not_decoded", "<a v=\"x &amp; y  z\" w='it\"s'/>",
                 "<a v=x &amp; y  z w=it\"s/>"},
        ScanCase{"absent_attribute_reads_empty", "<a/>", "<a/>"},
        ScanCase{"cdata_verbatim", "<s><![CDATA[a < b && <c>]]></s>", "<s> | cdata s:'a < b && <c>' | </s>"},
        ScanCase{"comments_prolog_doctype", "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY a \"b\">]><!-- c --><a/>",
                 "prolog | dtd | comment | <a/>"},
        ScanCase{"mismatched_end_tags_lenient", "<a><b>t</a>u</b>",
                 "<a> | <b> | b:'t' | </a> | :'u' | </b>"},
        ScanCase{"unterminated_tag", "<a><b x=\"1\"", "<a> | ERROR line 1"},
        ScanCase{"unterminated_attribute_value", "<a>\n<b x=\"1/>", "<a> | ERROR line 2"},
        ScanCase{"unquoted_attribute_value", "<b x=1/>", "ERROR line 1"},
        ScanCase{"unterminated_comment", "<a/><!-- x", "<a/> | ERROR line 1"},
        ScanCase{"unterminated_cdata", "<a><![CDATA[x", "<a> | ERROR line 1"},
        ScanCase{"empty_text", "", ""},
        ScanCase{"plain_text_only", "just text", ":'just text'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XmlScannerRaw, RawContentKeepsLineBreaks)
{
    TMyXmlParser p(QStringLiteral("<select>\r\n  SELECT a\r\n  FROM t &amp; u\r\nORDER BY a\r\n</select>"));
    // The first Scan yields the select start tag; the second yields its content.
    ASSERT_TRUE(p.Scan());
    ASSERT_TRUE(p.Scan());
    EXPECT_EQ(p.CurPartType(), TXmlPartType::Content);
    EXPECT_EQ(p.CurContent(), QStringLiteral("SELECT a FROM t & u ORDER BY a"));
    // Raw content keeps the CR/LF breaks and indentation that CurContent collapses, yet the &amp;
    // is already decoded to & in both.
    EXPECT_EQ(p.CurRawContent(), QStringLiteral("\r\n  SELECT a\r\n  FROM t & u\r\nORDER BY a\r\n"));
}

TEST(XmlScannerRaw, RescanAndGarbageNeverCrash)
{
    // Every prefix of a definition either scans or stops with an error.
    const QString xml = QStringLiteral(
        "<columnset pagging=\"no\"><column field=\"a\" type='currency'>A &amp; B</column>"
        "<!-- c --><![CDATA[x]]></columnset><select>a<b AND c</select>");
    // Goes up to and including the full length, so the complete text is scanned too, including the
    // empty prefix.
    for (int i = 0; i <= xml.size(); ++i) {
        TMyXmlParser p(xml.left(i));
        int guard = 0;
        // The guard stops a Scan that keeps returning true without advancing: no prefix has
        // anywhere near 100 parts.
        while (p.Scan())
            ASSERT_LT(++guard, 100) << "no progress at prefix " << i;
    }
    TMyXmlParser p(xml);
    int parts = 0;
    while (p.Scan())
        ++parts;
    // StartScan rewinds the same parser. A second pass must find the same number of parts and no
    // error.
    p.StartScan();
    int again = 0;
    while (p.Scan())
        ++again;
    EXPECT_EQ(parts, again);
    EXPECT_FALSE(p.HasError());
}

} // namespace
