/*
 * Builds TGridRowStore objects from JSON row-set text through TCrmDataSet and BuildGridRows, then
 * checks the store's tree, styles, column kinds, sums, cell texts, moves and picture thumbnails.
 * The helpers reply, build and column make the inputs, and dump flattens the store's tree order
 * into indented text so a whole tree compares as one string. Each test builds its own stores, so
 * nothing is shared between tests. GridCellText's column argument counts from 1 for the spec's
 * first column, and 0 gives an empty string, while Sums and Cells count from 0.
 */
#include "core/GridRows.h"

#include "api/ApiRoutines.h"
#include "api/CrmDataSet.h"
#include "core/GridModel.h"
#include "logic/CrmMain.h"

#include "WidgetTestMain.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A row-set reply: header "name:type" pairs, rows as lists of values (null
// QString = the key is left out of the row).
QString reply(const QStringList& header, const QList<QStringList>& rows, int rowsCount = -1)
{
    // h collects one name/type object per header entry, and data one JSON object per row.
    QJsonArray h, data;
    for (const QString& col : header)
        h.append(QJsonObject{{"name", col.section(u':', 0, 0)}, {"type", col.section(u':', 1)}});
    for (const QStringList& r : rows) {
        QJsonObject o;
        // Values past the header's length are dropped, and a short row simply leaves its later
        // keys out.
        for (int i = 0; i < r.size() && i < header.size(); ++i)
            if (!r[i].isNull())
                o.insert(header[i].section(u':', 0, 0), r[i]);
        data.append(o);
    }
    // rowsCount defaults to the number of rows given; a larger value stands for one page of a
    // bigger result.
    QJsonObject root{{"header", h}, {"data", data}, {"rowsCount", rowsCount < 0 ? int(rows.size()) : rowsCount}};
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Compact));
}

std::shared_ptr<TGridRowStore> build(const QString& json, const TGridBuildSpec& spec)
{
    // Each call parses into a fresh dataset, so stores from separate calls share no dataset state;
    // unparsable text shows up as the store's Failed flag.
    TCrmDataSet ds;
    ds.JSonParse(json);
    return BuildGridRows(ds, spec);
}

TGridColumn column(const QString& field, TGridColumnType kind = ctText, const QString& caption = QString())
{
    // Fields other than Field, ColType and Caption keep TGridColumn's defaults.
    TGridColumn c;
    c.Field = field;
    c.ColType = kind;
    c.Caption = caption;
    return c;
}

// The tree as text: rows in tree order, children indented, captions in
// brackets with their child count.
QString dump(const TGridRowStore& s)
{
    QStringList out;
    // TreeOrder gives row indexes in display order, parents before their children.
    for (int r : s.TreeOrder()) {
        int depth = 0;
        // Depth is the number of ancestors, found by following Parent indexes until one is
        // negative; each level indents by two spaces.
        for (int p = s.Rows[size_t(r)].Parent; p >= 0; p = s.Rows[size_t(p)].Parent)
            ++depth;
        const TGridRow& row = s.Rows[size_t(r)];
        // A summary row prints as SUM even if it is also a caption, a caption prints its text and
        // direct child count, and any other row prints its ID.
        QString text = row.IsSummary   ? QStringLiteral("SUM")
                       : row.IsCaption ? QStringLiteral("[%1](%2)").arg(row.RowText).arg(row.Children.size())
                                       : row.ID;
        out << QString(depth * 2, u' ') + text;
    }
    return out.join(u'\n');
}

// The tree is traced from the reply: c1 takes d1, c2 and d5, giving 3 children; c2 takes d3; d2
// names c9, which is absent, so it stays at top level; the caption with an empty id and the
// self-parented c3 each have 0 children.
TEST(GridRows, CaptionRowsGroupByParent)
{
    TGridBuildSpec spec;
    spec.RowIDField = QStringLiteral("id");
    spec.GroupType = gtParent;
    spec.Columns = {column(QStringLiteral("name"))};
    const QString json = reply({"id:string", "parent_id:string", "sys_row_text:string", "name:string"},
                               {{"c1", "", "Group A", ""},
                                {"d1", "c1", "", "x"},
                                {"d2", "c9", "", "x"},       // its caption is on another page
                                {"c2", "c1", "Group B", ""}, // a caption under a caption
                                {"d3", "c2", "", "x"},
                                {"", "", "No ID", ""}, // takes no children
                                {"d4", "", "", "x"},
                                {"c3", "c3", "Self", ""}, // never its own child
                                {"d5", "c1", "", "x"}});
    const auto s = build(json, spec);
    EXPECT_EQ(dump(*s), QStringLiteral("[Group A](3)\n  d1\n  [Group B](1)\n    d3\n  d5\nd2\n[No ID](0)\nd4\n[Self](0)"));
    // Rows keep their reply order, so index 1 is d1, and the parent's id is kept as text.
    EXPECT_EQ(s->Rows[1].ParentID, QStringLiteral("c1"));
}

TEST(GridRows, SpecialColumnsAreReadByKeyEvenOutsideTheHeader)
{
    // The header lists only "name"; the rows carry the rest as keys.
    TGridBuildSpec spec;
    // RowTypeField and ColorField name the keys for the row type and the font colour.
    spec.RowIDField = QStringLiteral("id");
    spec.RowTypeField = QStringLiteral("type");
    spec.ColorField = QStringLiteral("color");
    spec.GroupType = gtParent;
    // The ctFrameColorValue column "state" takes its cell colour from the row's "state_color" key.
    spec.Columns = {column(QStringLiteral("name")), column(QStringLiteral("state"), ctFrameColorValue)};
    // Raw JSON is used because reply only writes keys that are in the header.
    const QString json = QStringLiteral(
        R"({"header":[{"name":"name","type":"string"},{"name":"state","type":"string"}],"rowsCount":2,"data":[)"
        R"({"name":"","id":"c1","sys_row_text":"Group A"},)"
        R"({"name":"Row","state":"Open","id":"d1","parent_id":"c1","type":"task","color":"#0000FF","state_color":"#FF0000"}]})");
    const auto s = build(json, spec);
    ASSERT_EQ(s->Rows.size(), 2u);
    EXPECT_TRUE(s->Rows[0].IsCaption);
    EXPECT_EQ(s->Rows[0].RowText, QStringLiteral("Group A"));
    EXPECT_EQ(s->Rows[1].ID, QStringLiteral("d1"));
    EXPECT_EQ(s->Rows[1].ParentID, QStringLiteral("c1"));
    EXPECT_EQ(s->Rows[1].RowType, QStringLiteral("task"));
    // "#0000FF" from the color key becomes the row's font colour as an RGB value.
    EXPECT_EQ(s->Rows[1].FontColor, qRgb(0, 0, 255));
    // Cells[1] is the state column, the second in spec.Columns, coloured from "state_color".
    EXPECT_EQ(s->Rows[1].Cells[1].Color, qRgb(255, 0, 0));
    EXPECT_EQ(dump(*s), QStringLiteral("[Group A](1)\n  d1"));
}

// Trace per row: row 1 matches only done, so green, bold, size 12; row 2 matches done and notOpen,
// and the later notOpen replaces the whole style; row 3 is open, so it keeps its blue colorfield
// colour; row 4 fails notOpen because "task" is not "Task", and "zzz" reads as no colour.
TEST(GridRows, StylesColoursAndRulesPerRowSet)
{
    TGridBuildSpec spec;
    spec.RowIDField = QStringLiteral("id");
    spec.ColorField = QStringLiteral("color");
    TGridRowStyle done;
    done.FontStyle.Bold = true;
    done.FontColor = QColor(0, 128, 0);
    done.FontSize = 12;
    done.AddRule(QStringLiteral("state"), foEqual, QStringLiteral("done"));
    TGridRowStyle notOpen; // no colour: clears the colorfield colour
    notOpen.FontStyle.Italic = true;
    notOpen.AddRule(QStringLiteral("state"), foNotEqual, QStringLiteral("open"));
    notOpen.AddRule(QStringLiteral("kind"), foEqual, QStringLiteral("Task"));
    TGridRowStyle missing;
    missing.FontSize = 30;
    // The rule names a field absent from the row set; row 1 keeping size 12 shows that such a rule
    // never matches, even with foNotEqual.
    missing.AddRule(QStringLiteral("nothere"), foNotEqual, QStringLiteral("x"));
    spec.RowStyles = {done, notOpen, missing};

    const auto s = build(reply({"id:int", "state:string", "kind:string", "color:string"},
                               {{"1", "done", "Call", "#FF0000"},
                                {"2", "done", "Task", "#FF0000"},
                                {"3", "open", "Task", "#0000FF"},
                                {"4", "late", "task", "zzz"}}),
                         spec);
    ASSERT_EQ(s->Rows.size(), 4u);
    EXPECT_EQ(s->Rows[0].FontColor, qRgb(0, 128, 0));
    EXPECT_EQ(s->Rows[0].FontSize, 12);
    EXPECT_TRUE(s->Rows[0].FontStyle.Bold);
    EXPECT_EQ(s->Rows[1].FontColor, 0u) << "the later style wins, even without a colour";
    EXPECT_TRUE(s->Rows[1].FontStyle.Italic && !s->Rows[1].FontStyle.Bold);
    EXPECT_EQ(s->Rows[1].FontSize, 0);
    EXPECT_EQ(s->Rows[2].FontColor, qRgb(0, 0, 255)) << "colorfield colour";
    EXPECT_EQ(s->Rows[3].FontColor, 0u) << "unreadable colour text is no colour; rules compare case";

    // A second row set with the columns in another order: rules look again.
    const auto s2 = build(reply({"state:string", "kind:string", "id:int"}, {{"done", "x", "9"}}), spec);
    EXPECT_TRUE(s2->Rows[0].FontStyle.Bold);
    EXPECT_EQ(s2->Rows[0].FontSize, 12);
}

// The spec's qty, w and d columns are ctText, but the row set's int, real and date types turn them
// into ctNumber, ctFloat and ctDate; the missing column stays ctText.
TEST(GridRows, KindsSumsAndCellTexts)
{
    TGridBuildSpec spec;
    spec.ShowSummaryRow = true;
    spec.Columns = {column(QStringLiteral("price"), ctCurrency), column(QStringLiteral("pct"), ctPercentage),
                    column(QStringLiteral("done"), ctCheck), column(QStringLiteral("qty")),
                    column(QStringLiteral("w")), column(QStringLiteral("d")),
                    column(QStringLiteral("missing")), column(QStringLiteral("img"), ctPicture)};
    const auto s = build(reply({"price:real", "pct:int", "done:int", "qty:int", "w:real", "d:date", "img:string"},
                               {{"1234.5", "45", "1", "3", "0.25", "2024-03-05", "a.png"},
                                {"abc", "", "0", "4", "1.5", "0000-00-00", ""}},
                               250),
                         spec);
    // Kinds lists one entry per spec column, in spec order.
    EXPECT_EQ(s->Kinds, (QList<TGridColumnType>{ctCurrency, ctPercentage, ctCheck, ctNumber, ctFloat, ctDate, ctText,
                                                ctPicture}))
        << "check and picture keep their kind";
    EXPECT_EQ(s->RowsCount, 250);
    // Currency sum: 1234.5 plus "abc" read as 0; Sums[3] is qty 3+4=7 and Sums[4] is w
    // 0.25+1.5=1.75.
    EXPECT_DOUBLE_EQ(s->Sums[0], 1234.5) << "unreadable currency counts 0";
    EXPECT_DOUBLE_EQ(s->Sums[3], 7);
    EXPECT_DOUBLE_EQ(s->Sums[4], 1.75);
    const TGridRow& r = s->Rows[0];
    // Currency goes through FloatToStr, percentage appends " %", check shows the raw "1", and the
    // date 2024-03-05 is reformatted as 05.03.2024.
    EXPECT_EQ(GridCellText(*s, r, 1), FloatToStr(1234.5));
    EXPECT_EQ(GridCellText(*s, r, 2), QStringLiteral("45 %"));
    EXPECT_EQ(GridCellText(*s, r, 3), QStringLiteral("1"));
    EXPECT_EQ(GridCellText(*s, r, 6), QStringLiteral("05.03.2024"));
    EXPECT_EQ(GridCellText(*s, r, 7), QStringLiteral(" ")) << "missing column: a blank";
    EXPECT_EQ(GridCellText(*s, r, 8), QStringLiteral(" ")) << "pictures show no text";
    EXPECT_EQ(GridCellText(*s, r, 0), QString());
    EXPECT_EQ(GridCellText(*s, r, 99), QString()) << "reads outside the columns are refused";
    // In the second row "abc" shows as currency 0, while the empty percentage shows a blank rather
    // than "0 %".
    EXPECT_EQ(GridCellText(*s, s->Rows[1], 1), FloatToStr(0));
    EXPECT_EQ(GridCellText(*s, s->Rows[1], 2), QStringLiteral(" "));

    // With ShowSummaryRow the store appends one summary row after the two data rows, bold, holding
    // the column sums.
    ASSERT_EQ(s->Rows.size(), 3u);
    const TGridRow& sum = s->Rows[2];
    EXPECT_TRUE(sum.IsSummary && sum.FontStyle.Bold);
    EXPECT_EQ(GridCellText(*s, sum, 1), FloatToStr(1234.5));
    EXPECT_EQ(GridCellText(*s, sum, 4), QStringLiteral("7"));
    EXPECT_EQ(GridCellText(*s, sum, 5), FloatToStr(1.75));
    // The check column shows a blank in the summary row; currency, number and float show their
    // sums.
    EXPECT_EQ(GridCellText(*s, sum, 3), QStringLiteral(" "));

    // An empty row set gives no summary row and no failure, while non-JSON text sets Failed.
    const auto empty = build(reply({"price:real"}, {}), spec);
    EXPECT_TRUE(empty->Rows.empty()) << "no sum row for an empty result";
    EXPECT_FALSE(empty->Failed);
    const auto failed = build(QStringLiteral("<html>502</html>"), spec);
    EXPECT_TRUE(failed->Failed);
}

TEST(GridRows, SumsReadNumbersLikeTheServerText)
{
    // The builder's fast number reading must agree with DbTextToFloatDef.
    const QStringList values = {"0.1", "-1.5", "+2", "1e3", "1 234.5", "12345678901234567", "0.000001",
                                "999999999999999", "1.", ".5", "-", "abc", "", "1.2.3", "0.3"};
    // Each value becomes a one-cell row, and expected adds the reference reading of each in row
    // order, so the exact double comparison holds only if every value is read to the same double.
    QList<QStringList> rows;
    double expected = 0;
    for (const QString& v : values) {
        rows.append({v});
        expected += DbTextToFloatDef(v, 0);
    }
    TGridBuildSpec spec;
    spec.Columns = {column(QStringLiteral("v"), ctCurrency)};
    const auto s = build(reply({"v:string"}, rows), spec);
    EXPECT_EQ(s->Sums[0], expected);
}

TEST(GridRows, NumberSumsAreExactBeyondTheIntegerRange)
{
    TGridBuildSpec spec;
    spec.ShowSummaryRow = true;
    // ctNumber makes the summary use the exact whole-number path the cases below check.
    spec.Columns = {column(QStringLiteral("n_big"), ctNumber)};
    // Found by fuzzing: the sum went through a 64-bit integer unchecked.
    QFile file(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/grid-sum-overflow.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto s = build(QString::fromUtf8(file.readAll()), spec);
    ASSERT_EQ(s->Rows.size(), 2u);
    // The expected total is larger than the 64-bit signed maximum 9223372036854775807, so it can
    // only come out right if the sum is not kept in a 64-bit integer.
    EXPECT_EQ(GridCellText(*s, s->Rows[1], 1), QStringLiteral("20003333333333333331"));

    struct Case {
        QStringList values;
        const char* sum;
    };
    // Two int64 maxima give 18446744073709551614 and int64 min minus 1 gives -9223372036854775809,
    // both outside int64; an empty cell counts 0, so 12+0-30 = -18; 1.5+2 = 3.5 is not whole and
    // rounds to 4; 1e300+1 leaves every integer range.
    const Case cases[] = {
        {{"9223372036854775807", "9223372036854775807"}, "18446744073709551614"},
        {{"-9223372036854775808", "-1"}, "-9223372036854775809"},
        {{"12", "", "-30"}, "-18"},
        {{"1.5", "2"}, "4"}, // not whole: the floating sum, rounded half to even
        {{"1e300", "1"}, nullptr},
    };
    for (const Case& c : cases) {
        QList<QStringList> rows;
        for (const QString& v : c.values)
            rows.append({v});
        const auto t = build(reply({"n_big:string"}, rows), spec);
        ASSERT_FALSE(t->Rows.empty());
        // Rows.back() is the summary row, and column 1 is n_big.
        const QString text = GridCellText(*t, t->Rows.back(), 1);
        if (c.sum)
            EXPECT_EQ(text, QString::fromLatin1(c.sum)) << c.values.join(u',').toStdString();
        else
            EXPECT_EQ(text, QString::number(1e300, 'f', 0)) << "a sum beyond every integer shows in full";
    }
}

TEST(GridRows, DateCellsAndRowIdsReadLikeTheRowSet)
{
    // The builder reads cells in place and formats dates itself: its texts
    // must be those AsHumanString and AsString give, odd values included.
    const QList<QStringList> rows = {
        {"1", "2024-03-05", "2024-03-05 10:20:30"},  {"2", "0000-00-00", "0000-00-00 00:00:00"},
        {"3", "2024-02-30", "2024-02-30 10:00:00"},  {"4", "2024-3-05", "2024-03-05 24:00:00"},
        {"5", "", "2024-03-05T10:20:30"},            {"", "abcd-ef-gh", "2024-03-05"},
        {QString(), QString(), QString()},           {"8", "2024-03-05 10:20:30", "2024-03-05 10:20:3x"},
        {"C 9", "1999-12-31", "2000-02-29 23:59:59"}};
    // The rows include impossible dates, single-digit months, hour 24, a "T" separator, non-digits
    // and a row with every key left out.
    const QString json = reply({"id:string", "d:date", "t:datetime"}, rows);
    TGridBuildSpec spec;
    spec.RowIDField = QStringLiteral("id");
    // Spec order t, id, d differs from the reply's id, d, t, so CellText(0) pairs with dataset
    // column 2, CellText(1) with 0 and CellText(2) with 1.
    spec.Columns = {column(QStringLiteral("t")), column(QStringLiteral("id")), column(QStringLiteral("d"))};
    // Both passes use the same reply; with null support switched on, absent keys may read
    // differently, so the store must match the dataset's own texts in either mode.
    for (const bool nulls : {false, true}) {
        TCrmDataSet ds;
        ds.JSonParse(json);
        ds.SetNullSupport(nulls);
        const auto s = BuildGridRows(ds, spec);
        ASSERT_EQ(s->Rows.size(), size_t(rows.size()));
        // The dataset is walked alongside the store's rows, one Step per row, so each row is
        // compared with the dataset row it came from.
        ds.First();
        for (const TGridRow& row : s->Rows) {
            ASSERT_TRUE(ds.Step());
            EXPECT_EQ(row.CellText(0).toString(), ds.AsHumanString(2)) << ds.AsString(2).toStdString();
            EXPECT_EQ(row.CellText(1).toString(), ds.AsString(0));
            EXPECT_EQ(row.CellText(2).toString(), ds.AsHumanString(1)) << ds.AsString(1).toStdString();
            // The row ID must be the dataset's AsString text even for an empty, absent or spaced
            // id.
            EXPECT_EQ(row.ID, ds.AsString(0));
        }
    }
}

TEST(GridRows, IconsAndColourKinds)
{
    TGridBuildSpec spec;
    // IconField names the key whose value picks the cell's icon.
    TGridColumn state = column(QStringLiteral("state"), ctFrameColorValue);
    state.IconField = QStringLiteral("state_icon");
    spec.Columns = {state, column(QStringLiteral("x"))};
    const auto s = build(reply({"state:string", "state_color:string", "state_icon:string"},
                               {{"Open", "#FF0000", "flag"}, {"Won", "bad", "star"}, {"Lost", "", "flag"}}),
                         spec);
    // IconNames holds each distinct icon name once, in order of first appearance, so the third
    // row's "flag" reuses index 0.
    EXPECT_EQ(s->IconNames, (QStringList{"flag", "star"}));
    EXPECT_EQ(s->Rows[2].Cells[0].Icon, 0);
    EXPECT_EQ(s->Rows[0].Cells[0].Color, qRgb(255, 0, 0));
    // "bad" is not a readable colour, so the cell gets colour 0; the empty colour of the third row
    // is likewise no colour.
    EXPECT_EQ(s->Rows[1].Cells[0].Color, 0u);
    // A column without IconField gets icon -1.
    EXPECT_EQ(s->Rows[0].Cells[1].Icon, -1);
}

TEST(GridRows, GroupByColumnInOrderOfFirstAppearance)
{
    TGridBuildSpec spec;
    spec.RowIDField = QStringLiteral("id");
    // GroupColumnIndex counts spec columns from 1, so 2 groups by city and, below, 1 groups by id.
    spec.GroupType = gtColumn;
    spec.GroupColumnIndex = 2;
    spec.ShowSummaryRow = true;
    spec.Columns = {column(QStringLiteral("id"), ctText, "ID"), column(QStringLiteral("city"), ctText, QStringLiteral("Mesto"))};
    const auto s = build(reply({"id:string", "city:string"},
                               {{"1", "Žilina"}, {"2", ""}, {"3", "Žilina"}, {"4", "Nitra"}, {"5", QString()}}),
                         spec);
    // Groups appear in first-appearance order: Žilina, then the blank group holding both the empty
    // and the absent city, then Nitra; captions are the upper-cased column caption, a colon and
    // the value, and the summary row stays last at top level.
    EXPECT_EQ(dump(*s), QStringLiteral("[MESTO:Žilina](2)\n  1\n  3\n[MESTO: ](2)\n  2\n  5\n[MESTO:Nitra](1)\n  4\nSUM"));
    EXPECT_EQ(s->MainColumn, 1);

    // With the id column's caption cleared and grouping moved to it, the group caption is the bare
    // value.
    spec.Columns[0].Caption.clear();
    spec.GroupColumnIndex = 1;
    const auto t = build(reply({"id:string"}, {{"a"}, {"a"}}), spec);
    EXPECT_EQ(dump(*t), QStringLiteral("[a](2)\n  a\n  a\nSUM")) << "no caption, no prefix";
    // MainColumn, the column that shows captions, is 1 when grouping by city and 2 when grouping
    // by id.
    EXPECT_EQ(t->MainColumn, 2);
}

TEST(GridRows, AGroupOfOnePageSaysItCountsThatPage)
{
    TGridBuildSpec spec;
    spec.RowIDField = QStringLiteral("id");
    spec.GroupType = gtColumn;
    spec.GroupColumnIndex = 2;
    spec.Columns = {column(QStringLiteral("id")), column(QStringLiteral("city"), ctText, QStringLiteral("Mesto"))};
    // One page of three rows: two in Martin, one in Nitra.
    const QList<QStringList> page{{"1", "Martin"}, {"2", "Martin"}, {"3", "Nitra"}};
    struct Case {
        const char* name;
        int rowsCount; // the whole result's, as the server says
        const char* shown;
    } cases[] = {
        {"every row loaded", 3, "(2)"},
        {"one page of more", 40, "(2 na tejto strane)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only rowsCount differs between the cases; when it exceeds the rows on the page, the
        // count text says the count covers this page only.
        const auto s = build(reply({"id:string", "city:string"}, page, c.rowsCount), spec);
        TGridModel model;
        model.SetCaptions({QStringLiteral("ID"), QStringLiteral("Mesto")});
        model.SetStore(s);
        // The Martin caption is row 0, shown in the store's MainColumn.
        const QModelIndex martin = model.index(0, s->MainColumn);
        ASSERT_EQ(model.data(martin, Qt::DisplayRole).toString(), QStringLiteral("MESTO:Martin"));
        // StaticTextRole carries the child count text shown beside the caption.
        EXPECT_EQ(model.data(martin, TGridModel::StaticTextRole).toString(), QString::fromUtf8(c.shown));
    }
}

TEST(GridRows, MovesNeverIntoOwnSubtree)
{
    TGridBuildSpec spec;
    spec.RowIDField = QStringLiteral("id");
    // Three top-level rows a, b, c at indexes 0, 1, 2; the store's row indexes stay fixed across
    // moves.
    const auto s = build(reply({"id:string"}, {{"a"}, {"b"}, {"c"}}), spec);
    // b goes under a, then c under b, making the chain a, b, c.
    ASSERT_TRUE(s->MoveRow(1, 0, -1));
    ASSERT_TRUE(s->MoveRow(2, 1, -1));
    EXPECT_EQ(s->Rows[2].ParentID, QStringLiteral("b"));
    // Moving a under c is refused because c lies inside a's subtree, and moving a row under itself
    // is refused too.
    EXPECT_FALSE(s->MoveRow(0, 2, -1));
    EXPECT_FALSE(s->MoveRow(0, 0, -1));
    // Parent -1 moves c to top level, and 0 places it first there, as the dump shows; its ParentID
    // is cleared.
    ASSERT_TRUE(s->MoveRow(2, -1, 0));
    EXPECT_EQ(dump(*s), QStringLiteral("c\na\n  b"));
    EXPECT_TRUE(s->Rows[2].ParentID.isEmpty());
}

TEST(GridThumbs, SizesAndFolder)
{
    // Thumbs fit inside 35x35 and keep their aspect: 70x35 gives 35x17.5, rounded to 18; 20x70
    // gives 10x35; 50x43 gives 35x30.1, so 30; 36x1 stays 1 high; images already inside the box
    // are not enlarged.
    const struct {
        QSize in, out;
    } sizes[] = {{{70, 35}, {35, 18}}, {{30, 20}, {30, 20}}, {{35, 35}, {35, 35}}, {{20, 70}, {10, 35}},
                 {{100, 50}, {35, 18}}, {{36, 1}, {35, 1}}, {{50, 43}, {35, 30}}};
    for (const auto& c : sizes)
        EXPECT_EQ(GridThumbSize(c.in), c.out) << c.in.width() << "x" << c.in.height();

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkpath(QStringLiteral("Cache/Img/Products"));
    const QString folder = dir.path() + QStringLiteral("/Cache/Img/Products/");
    // A 70x50 image fits to 35x25.
    QImage img(70, 50, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(folder + QStringLiteral("p.png")));
    // A second copy outside the thumb folder is the target of the escape attempts below.
    ASSERT_TRUE(img.save(dir.path() + QStringLiteral("/Cache/secret.png")));
    EXPECT_EQ(LoadGridThumb(folder, QStringLiteral("p.png")).size(), QSize(35, 25));
    // Relative paths leaving the folder with either slash and an absolute path to the same file
    // all give a null image, as does a file that does not exist.
    EXPECT_TRUE(LoadGridThumb(folder, QStringLiteral("../secret.png")).isNull());
    EXPECT_TRUE(LoadGridThumb(folder, QStringLiteral("..\\secret.png")).isNull());
    EXPECT_TRUE(LoadGridThumb(folder, dir.path() + QStringLiteral("/Cache/secret.png")).isNull());
    EXPECT_TRUE(LoadGridThumb(folder, QStringLiteral("none.png")).isNull());

    TGridBuildSpec spec;
    spec.ThumbFolder = folder;
    spec.Columns = {column(QStringLiteral("img"), ctPicture)};
    // A picture column loads each row's thumb from ThumbFolder during the build.
    const auto s = build(reply({"img:string"}, {{"p.png"}, {"none.png"}}), spec);
    EXPECT_EQ(s->Rows[0].Thumbs[0].size(), QSize(35, 25));
    EXPECT_EQ(s->Rows[0].Height, 29) << "taller than the default 25";
    EXPECT_TRUE(s->Rows[1].Thumbs[0].isNull());
    EXPECT_EQ(s->Rows[1].Height, 0);
}

} // namespace
