/*
 * Drives ReadGridXML through small grid definitions and checks what ends up in TGridDefinition:
 * columns and their attributes, grid-wide options, row styles with rules, filter controls,
 * placeholders taken from a host form, and the error text for malformed XML. TGridReadContext
 * carries the callbacks the reader consults (image lookup, translation, access check, host form),
 * and each test sets only the ones it needs. One test reads twice into the same definition to show
 * which fields a second view keeps. ReadGridButtonsXML and TakeGridViews are checked last, for the
 * toolbar and for picking views by base type.
 */
#include "logic/GridDefinition.h"

#include <gtest/gtest.h>

namespace {

// Reads into a newly constructed definition, so every call starts from the reader's defaults; the
// default context has no host form, which the placeholder test relies on.
TGridDefinition read(const QString& xml, const TGridReadContext& ctx = {})
{
    TGridDefinition def;
    ReadGridXML(def, xml, ctx);
    return def;
}

// The attrs text goes inside the start tag, so cs("pagging=\"no\"", "") gives <columnset
// pagging="no"></columnset>, and empty attrs leave just a space after the tag name.
QString cs(const QString& attrs, const QString& body)
{
    return QStringLiteral("<columnset %1>%2</columnset>").arg(attrs, body);
}

// ---- columns -------------------------------------------------------------------

struct ColumnCase {
    // One row of the column table: the column element, how many columns it should yield, and the
    // expected caption, type, alignment, fixed flag and width of the first one.
    const char* name;
    const char* column; // one column element
    int count;          // columns made
    const char* caption;
    TGridColumnType kind;
    Qt::Alignment align;
    bool fixed;
    // Every case without a readable width attribute expects 75, including width="wide".
    int width;
};

// Makes gtest print a failing case by its name rather than as raw struct bytes.
void PrintTo(const ColumnCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridColumns : public ::testing::TestWithParam<ColumnCase> {};

// Each element is read inside an attribute-less columnset, and only the first resulting column is
// compared.
TEST_P(GridColumns, Read)
{
    const ColumnCase& c = GetParam();
    const TGridDefinition def = read(cs(QString(), QString::fromUtf8(c.column)));
    // ASSERT ends the test on a count mismatch, so first() below is never called on an empty list.
    ASSERT_EQ(def.Columns.size(), c.count) << c.column;
    if (!c.count)
        return;
    const TGridColumn& col = def.Columns.first();
    EXPECT_EQ(col.Caption, QString::fromUtf8(c.caption)) << c.column;
    EXPECT_EQ(col.ColType, c.kind) << c.column;
    EXPECT_EQ(col.Align, c.align) << c.column;
    EXPECT_EQ(col.Fixed, c.fixed) << c.column;
    EXPECT_EQ(col.Width, c.width) << c.column;
}

// The table pins down these rules: a column needs text content, and "_" stands for an empty
// caption; align accepts the words right and center, while "R" is ignored; "Fixed" in any case
// sets Fixed and leaves alignment left; currency defaults to right alignment unless align is
// given; type names match in any case, and unknown ones fall back to text; entities in the caption
// are decoded.
INSTANTIATE_TEST_SUITE_P(
    Cases, GridColumns,
    ::testing::Values(
        ColumnCase{"empty_tag_makes_none", "<column field=\"a\"/>", 0, "", ctText, Qt::AlignLeft, false, 75},
        ColumnCase{"empty_element_makes_none", "<column field=\"a\"></column>", 0, "", ctText, Qt::AlignLeft, false, 75},
        ColumnCase{"underscore_is_empty_caption", "<column field=\"a\">_</column>", 1, "", ctText, Qt::AlignLeft, false, 75},
        ColumnCase{"single_letter_align_ignored", "<column align=\"R\" width=\"120\">N</column>", 1, "N", ctText, Qt::AlignLeft, false, 120},
        ColumnCase{"right_aligns", "<column align=\"right\">N</column>", 1, "N", ctText, Qt::AlignRight, false, 75},
        ColumnCase{"centre_aligns", "<column align=\"center\">N</column>", 1, "N", ctText, Qt::AlignHCenter, false, 75},
        ColumnCase{"fixed_any_case", "<column align=\"Fixed\">N</column>", 1, "N", ctText, Qt::AlignLeft, true, 75},
        ColumnCase{"currency_defaults_right", "<column type=\"currency\">P</column>", 1, "P", ctCurrency, Qt::AlignRight, false, 75},
        ColumnCase{"currency_keeps_given_align", "<column type=\"Currency\" align=\"left\">P</column>", 1, "P", ctCurrency, Qt::AlignLeft, false, 75},
        ColumnCase{"unreadable_width", "<column width=\"wide\" type=\"check\">C</column>", 1, "C", ctCheck, Qt::AlignLeft, false, 75},
        ColumnCase{"kinds_picture", "<column type=\"PICTURE\">I</column>", 1, "I", ctPicture, Qt::AlignLeft, false, 75},
        ColumnCase{"kinds_percentage", "<column type=\"percentage\">%</column>", 1, "%", ctPercentage, Qt::AlignLeft, false, 75},
        ColumnCase{"kinds_frame", "<column type=\"framecolorvalue\">S</column>", 1, "S", ctFrameColorValue, Qt::AlignLeft, false, 75},
        ColumnCase{"kinds_blend", "<column type=\"blendcolorvalue\">S</column>", 1, "S", ctBlendColorValue, Qt::AlignLeft, false, 75},
        ColumnCase{"kinds_unknown_is_text", "<column type=\"date\">D</column>", 1, "D", ctText, Qt::AlignLeft, false, 75},
        ColumnCase{"entity_in_caption", "<column>R&amp;D</column>", 1, "R&D", ctText, Qt::AlignLeft, false, 75}),
    [](const auto& info) { return std::string(info.param.name); });

// ImageName knows only "star" (7) and Translate knows only "Meno", so every other lookup shows the
// fallback path.
TEST(GridDefinition, ColumnAttributes)
{
    TGridReadContext ctx;
    ctx.ImageName = [](const QString& n) { return n == QLatin1String("star") ? 7 : -1; };
    ctx.Translate = [](const QString& s) { return s == QLatin1String("Meno") ? QStringLiteral("Name") : s; };
    const TGridDefinition def = read(
        cs(QString(), QStringLiteral(
                          "<column field=\"name\" iconField=\"yes\" icon=\"star\" fontStyle=\"bold,italic\" color=\"#FF0000\" "
                          "backcolor=\"nonsense\">Meno</column>"
                          "<column field=\"x\" iconField=\"x_img\" fontStyle=\"Bold underlinestrikeout\" sort=\"1\">X</column>")),
        ctx);
    ASSERT_EQ(def.Columns.size(), 2);
    const TGridColumn& a = def.Columns[0];
    // The caption goes through Translate, so "Meno" becomes "Name".
    EXPECT_EQ(a.Caption, QStringLiteral("Name"));
    // iconField="yes" builds the icon field from the column's field plus "_icon" ("name" gives
    // "name_icon"), while "x_img" on the second column is used as given.
    EXPECT_EQ(a.IconField, QStringLiteral("name_icon"));
    // The icon name is resolved through ImageName; the second column has no icon attribute and
    // gets -1.
    EXPECT_EQ(a.IconIndex, 7);
    EXPECT_TRUE(a.FontStyle.Bold && a.FontStyle.Italic && !a.FontStyle.Underline);
    EXPECT_EQ(a.Color, QColor(255, 0, 0));
    EXPECT_FALSE(a.BackgroundColor.isValid()) << "unreadable colour is no colour";
    const TGridColumn& b = def.Columns[1];
    EXPECT_EQ(b.IconField, QStringLiteral("x_img"));
    EXPECT_EQ(b.IconIndex, -1);
    EXPECT_FALSE(b.FontStyle.Bold) << "Bold with a capital B is no style";
    // The single token "underlinestrikeout" sets both flags, and "bold" is matched only in lower
    // case; this fits a case-sensitive search for each style word within the value.
    EXPECT_TRUE(b.FontStyle.Underline && b.FontStyle.StrikeOut);
    // The second column carries sort, and the expected 2 is its position counted from 1, which is
    // the same numbering GroupColumnIndex shows below.
    EXPECT_EQ(def.SortColumnIndex, 2);
}

// ---- options and their precedence ----------------------------------------------------

TEST(GridDefinition, OptionsAndGrouping)
{
    // exportRight is the answer HasAccess gives; the remaining fields are expected results.
    struct Case {
        const char* name;
        QString xml;
        bool exportRight;
        bool pagging, canExport;
        TGridGroupType group;
        int groupColumn;
    };
    // Both columns ask for grouping with different spellings of true, which shows that the later
    // one is kept.
    const QString twoGroups = QStringLiteral("<column group=\"true\">A</column><column group=\"yes\">B</column>");
    // Per the rows: Pagging defaults to true, "no" turns it off and "False" does not;
    // groupbyparent overrides column grouping and clears GroupColumnIndex to -1; CanExport follows
    // the access answer, and is false when no exportAclRecordType is given.
    const QList<Case> cases = {
        {"defaults", cs(QString(), QString()), false, true, false, gtNone, -1},
        {"pagging_no", cs(QStringLiteral("pagging=\"no\""), QString()), false, false, false, gtNone, -1},
        {"pagging_False_keeps_default", cs(QStringLiteral("pagging=\"False\""), QString()), false, true, false, gtNone, -1},
        {"later_group_column_wins", cs(QString(), twoGroups), false, true, false, gtColumn, 2},
        {"groupbyparent_beats_group_columns", cs(QStringLiteral("groupbyparent=\"true\""), twoGroups), false, true, false, gtParent, -1},
        {"export_right_granted", cs(QStringLiteral("exportAclRecordType=\"company\""), QString()), true, true, true, gtNone, -1},
        {"export_right_denied", cs(QStringLiteral("exportAclRecordType=\"company\""), QString()), false, true, false, gtNone, -1},
        // groupbyparent is read whatever the export right
        {"groupbyparent_with_export", cs(QStringLiteral("exportAclRecordType=\"company\" groupbyparent=\"yes\""), QString()), true, true, true, gtParent, -1},
    };
    for (const Case& c : cases) {
        TGridReadContext ctx;
        QStringList asked;
        // Records each right requested, so the check below can require exactly one question, built
        // as the record type plus ".export".
        ctx.HasAccess = [&](const QString& right) { asked << right; return c.exportRight; };
        const TGridDefinition def = read(c.xml, ctx);
        EXPECT_EQ(def.Pagging, c.pagging) << c.name;
        EXPECT_EQ(def.CanExport, c.canExport) << c.name;
        EXPECT_EQ(def.GroupType, c.group) << c.name;
        EXPECT_EQ(def.GroupColumnIndex, c.groupColumn) << c.name;
        // Only cases that name an export record type have their questions checked.
        if (c.xml.contains(QLatin1String("exportAclRecordType"))) {
            EXPECT_EQ(asked, QStringList{QStringLiteral("company.export")}) << c.name;
        }
    }
}

// The first read sets options, columns, row ID, form and tree; the second, holding only a select,
// keeps the columnset options and the form name but clears columns, RowIDField and TreeSQL.
TEST(GridDefinition, ViewWithoutColumnsetKeepsOptionsButNotColumns)
{
    TGridDefinition def;
    TGridReadContext ctx;
    // Export is granted so that CanExport can be seen surviving the second read.
    ctx.HasAccess = [](const QString&) { return true; };
    ReadGridXML(def,
                cs(QStringLiteral("pagging=\"no\" allowreorder=\"yes\" exportAclRecordType=\"c\" ordertable=\"t\" "
                                  "rowid=\"id\" CombineOrder=\"true\" checkboxes=\"no\""),
                   QStringLiteral("<column>A</column>")) +
                    QStringLiteral("<form>crm_company</form><tree showRoot=\"yes\" rootCaption=\"All\">SELECT 1</tree>"),
                ctx);
    EXPECT_EQ(def.FormName, QStringLiteral("crm_company"));
    EXPECT_EQ(def.TreeSQL, QStringLiteral("SELECT 1"));
    // This document has no columnset, yet the option fields checked below still hold the first
    // read's values.
    ReadGridXML(def, QStringLiteral("<select>SELECT 2</select>"), ctx);
    EXPECT_FALSE(def.Pagging);
    EXPECT_TRUE(def.AllowChangeOrder);
    EXPECT_TRUE(def.CanExport);
    // OrderAppend comes from CombineOrder="true", and LeadColumnVisible below comes from
    // checkboxes="no".
    EXPECT_TRUE(def.OrderAppend);
    EXPECT_FALSE(def.LeadColumnVisible);
    EXPECT_EQ(def.OrderTable, QStringLiteral("t"));
    EXPECT_EQ(def.FormName, QStringLiteral("crm_company"));
    EXPECT_TRUE(def.Columns.isEmpty());
    EXPECT_TRUE(def.RowIDField.isEmpty());
    EXPECT_TRUE(def.TreeSQL.isEmpty());
    EXPECT_EQ(def.SQL, QStringLiteral("SELECT 2"));
}

// Each line of select and tree text loses its leading indentation, the whole text is trimmed, and
// lines are rejoined with CRLF whatever the input used; the bare < in the WHERE line is kept as
// text.
TEST(GridDefinition, SelectAndTreeKeepLineBreaks)
{
    const TGridDefinition def = read(QStringLiteral(
        "<select>\n    SELECT c.id, c.name\n    FROM crm_company c\n    WHERE c.x < 5 %crm_where%\n    ORDER BY c.name\n  </select>"
        "<tree>\r\n  SELECT id, name\r\n  FROM cat ORDER BY lft\r\n</tree>"));
    EXPECT_EQ(def.SQL, QStringLiteral("SELECT c.id, c.name\r\nFROM crm_company c\r\nWHERE c.x < 5 %crm_where%\r\nORDER BY c.name"));
    EXPECT_EQ(def.TreeSQL, QStringLiteral("SELECT id, name\r\nFROM cat ORDER BY lft"));
}

TEST(GridDefinition, StylesRulesFiltersAndForm)
{
    const TGridDefinition def = read(QStringLiteral(
        "<style name=\"a\" fontStyle=\"bold\" fontColor=\"#00FF00\" fontSize=\"11\">Late<rule field=\"state\" operator=\"&lt;&gt;\" value=\"x\"/>"
        "<rule field=\"s\" operator=\"&lt;&gt;\" value=\"y\"/><rule field=\"k\" operator=\"<>\" value=\"1\"/>"
        "<rule field=\"k\" operator=\"&gt;\" value=\"2\"/></style>"
        "<style fontSize=\"big\"/>"
        "<filter field=\"c.name\"><calendar type=\"week\" field=\"d\" operator=\"=\"/><calendar type=\"Week\" field=\"d\"/>"
        "<calendar type=\"month\"/><date field=\"f\" label=\"From\"/><picklist field=\"s\" list=\"states\" width=\"20\"/></filter>"
        "<columnset><form>inner</form></columnset>"));
    ASSERT_EQ(def.RowStyles.size(), 1) << "a style is made by a start tag only";
    const TGridRowStyle& s = def.RowStyles[0];
    // The style's name comes from its text content, not from its name attribute.
    EXPECT_EQ(s.Name, QStringLiteral("Late"));
    EXPECT_EQ(s.FontSize, 11);
    EXPECT_EQ(s.FontColor, QColor(0, 255, 0));
    EXPECT_TRUE(s.FontStyle.Bold);
    ASSERT_EQ(s.Rules.size(), 4);
    // Attribute values are not decoded: "&lt;&gt;" is not "<>".
    EXPECT_EQ(s.Rules[0].FieldOperator, foEqual);
    EXPECT_EQ(s.Rules[2].FieldOperator, foNotEqual);
    // Only the literal "<>" gives foNotEqual; unrecognised text such as the undecoded "&gt;" falls
    // back to foEqual.
    EXPECT_EQ(s.Rules[3].FieldOperator, foEqual);
    // The filter element's own field attribute becomes SearchField, and each control inside it
    // becomes one filter entry in document order.
    EXPECT_EQ(def.SearchField, QStringLiteral("c.name"));
    ASSERT_EQ(def.Filters.size(), 5);
    EXPECT_EQ(def.Filters[0].kind, TGridFilterControl::WeekCalendar);
    EXPECT_EQ(def.Filters[1].kind, TGridFilterControl::MonthCalendar) << "the type is compared exactly";
    EXPECT_EQ(def.Filters[2].kind, TGridFilterControl::MonthWeekCalendar);
    EXPECT_EQ(def.Filters[3].kind, TGridFilterControl::DateEdit);
    // The date control has no width attribute and gets 9; the picklist's width="20" is read as
    // given.
    EXPECT_EQ(def.Filters[3].Width, 9);
    EXPECT_EQ(def.Filters[3].Label, QStringLiteral("From"));
    EXPECT_EQ(def.Filters[4].List, QStringLiteral("states"));
    EXPECT_EQ(def.Filters[4].Width, 20);
    EXPECT_TRUE(def.FormName.isEmpty()) << "a form inside columnset does not count";
}

TEST(GridDefinition, MalformedXmlKeepsWhatWasReadAndSaysWhere)
{
    const TGridDefinition def = read(cs(QString(), QStringLiteral("<column>A</column>\n<column field=\"b>B</column>")));
    EXPECT_EQ(def.Columns.size(), 1);
    EXPECT_FALSE(def.Error.isEmpty());
    EXPECT_TRUE(def.Error.contains(QLatin1String("line 2"))) << def.Error.toStdString();
}

// ---- placeholders -----------------------------------------------------------------

class FakeForm : public IGridFormData {
public:
    // Fixed answers let the expected SQL be written out: the ID is 42, edName holds a quote and a
    // backslash, and each data value echoes its name after "data:".
    QString GetActualID() const override { return QStringLiteral("42"); }
    QString GetValue(const QString& n) const override { return n == QLatin1String("edName") ? QStringLiteral("O\"Neil\\") : QString(); }
    QString GetDataValue(const QString& n) const override { return QStringLiteral("data:") + n; }
};

// form_id takes the form's actual ID even though it names a formValue; formValue wins over
// formDataValue; a value with neither source maps to empty; replacement doubles quotes and
// backslashes and hits every occurrence.
TEST(GridDefinition, PlaceholdersInOrderAndSafe)
{
    FakeForm form;
    TGridReadContext ctx;
    ctx.FormData = &form;
    const QString xml = QStringLiteral(
        "<formFilter><value name=\"form_id\" formValue=\"edName\"/><value name=\"n\" formValue=\"edName\" formDataValue=\"x\"/>"
        "<value name=\"d\" formDataValue=\"cb\"/><value name=\"e\"/><value formValue=\"edName\"/></formFilter>");
    const TGridDefinition def = read(xml, ctx);
    // Five value elements yield four placeholders, because the one without a name adds nothing.
    ASSERT_EQ(def.ReplaceList.Count(), 4);
    QString sql = QStringLiteral("{form_id}|{n}|{d}|{e}|{form_id}");
    def.ReplaceList.ReplaceInString(sql);
    EXPECT_EQ(sql, QStringLiteral("42|O\"\"Neil\\\\|data:cb||42"));
    EXPECT_EQ(read(xml).ReplaceList.Count(), 0) << "without a host form the placeholders are skipped";
}

// ---- buttons and views ---------------------------------------------------------------

TEST(GridButtons, ToolbarFromXml)
{
    TGridReadContext ctx;
    // The image index is the name's length, so "add" gives 3, "edit" gives 4, and a button without
    // an icon gets -1.
    ctx.ImageName = [](const QString& n) { return n.isEmpty() ? -1 : int(n.size()); };
    const QString xml = QStringLiteral(
        "<button action=\"outside\">X</button><buttons><button icon=\"add\" action=\"sys_new\" shortcut=\"Ctrl+N\">Nový</button>"
        "<separator/><button icon=\"edit\" action=\"sys_open\" default=\"no\" shortcut=\"F5\"/>"
        "<button action=\"nothing\"></button><button action=\"bad\" shortcut=\"Ctrl+Nonsense\">B</button></buttons>");
    // Only buttons inside buttons count. One with neither caption nor icon is dropped, and one
    // whose shortcut cannot be parsed stays without a shortcut. With both flags true the reader
    // appends a separator, a save-order item, another separator, refresh and export.
    const TGridButtons b = ReadGridButtonsXML(xml, true, true, ctx);
    QStringList items;
    // Flattens each item to one token: "|" for a separator, "save:" plus the caption for the
    // save-order item, and caption:action:image index otherwise.
    for (const TGridButtonDef& i : b.Items)
        items << (i.kind == TGridButtonDef::Separator   ? QStringLiteral("|")
                  : i.kind == TGridButtonDef::SaveOrder ? QStringLiteral("save:") + i.Caption
                                                        : i.Caption + u':' + i.Action + u':' + QString::number(i.ImageIndex));
    EXPECT_EQ(items.join(u' '), QStringLiteral("Nový:sys_new:3 | :sys_open:4 B:bad:-1 | save:Ulož poradie | ") +
                                    QChar(0xF021) + QStringLiteral(":sys_gridrefresh:-1 Export:sys_export:15"));
    EXPECT_EQ(b.OnClickActionName, QStringLiteral("sys_open")) << "any non-empty default makes the default";
    // Ctrl+N and F5 are the only shortcuts, because Ctrl+Nonsense does not parse.
    ASSERT_EQ(b.Shortcuts.size(), 2);
    EXPECT_EQ(b.Shortcuts[0].Key, QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(b.Shortcuts[1].Action, QStringLiteral("sys_open"));

    // With both flags false only two items are appended, and the second is refresh.
    const TGridButtons plain = ReadGridButtonsXML(QStringLiteral("<columnset/>"), false, false, ctx);
    ASSERT_EQ(plain.Items.size(), 2);
    EXPECT_EQ(plain.Items[1].Action, QStringLiteral("sys_gridrefresh"));
}

TEST(GridViews, TakenByExactBaseTypeWithButtonsFallback)
{
    // Only rows whose base type is exactly "company" are taken; "Company" in row 4 is not.
    const QList<TGridSource> grids = {
        {"1", "Firmy", "company", "b1", "", "<buttons/>x", "S1", "F1"},
        {"2", "Kontakty", "contact", "b2", "<buttons/>c", "X2", "S2", "F2"},
        {"3", "Firmy VIP", "company", "b3", "", "<columnset/>", "S3", "F3"},
        {"4", "Upper", "Company", "b4", "B4", "X4", "S4", "F4"},
    };
    const TGridViewSet set = TakeGridViews(grids, QStringLiteral("company"));
    ASSERT_EQ(set.Views.size(), 2);
    // The set's caption is the first matching view's caption, while BaseID and BaseButtons come
    // from the last one.
    EXPECT_EQ(set.Caption, QStringLiteral("Firmy"));
    EXPECT_EQ(set.Views[1].Caption, QStringLiteral("Firmy VIP"));
    EXPECT_EQ(set.Views[1].SQL, QStringLiteral("S3"));
    EXPECT_EQ(set.BaseID, QStringLiteral("b3")) << "the last matching definition wins";
    EXPECT_EQ(set.BaseButtons, QStringLiteral("<columnset/>")) << "no base buttons: its own XML";
    EXPECT_TRUE(TakeGridViews(grids, QStringLiteral("none")).Views.isEmpty());
}

} // namespace
