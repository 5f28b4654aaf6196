// Row sets read from reply text: cursor, column and key reads, types, nulls,
// display text, failure reporting and malformed replies.

#include "api/CrmApi.h"
#include "api/ApiRequest.h"
#include "api/CrmDataSet.h"
#include "api/Cp1250.h"

#include <gtest/gtest.h>

namespace {

const QString kTwoRows = QStringLiteral(
    R"({"rowsCount": 250, "header": [{"name": "id", "type": "int"}, {"name": "name", "type": "string"}],)"
    R"( "data": [{"id": "7", "name": "A"}, {"id": "8", "name": "B"}]})");

} // namespace

TEST(CrmDataSet, CursorWalksRowsAndCountsComeFromReply)
{
    TCrmDataSet ds;
    ds.JSonParse(kTwoRows);
    EXPECT_FALSE(ds.Failed());
    EXPECT_EQ(ds.TotalRowsCount(), 250u);
    EXPECT_EQ(ds.RowsCount(), 2u);
    EXPECT_EQ(ds.FieldCount(), 2);
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsString(1), "A");
    EXPECT_EQ(ds.AsInteger(0), 7);
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsStringByName("name"), "B");
    EXPECT_FALSE(ds.Step());
    EXPECT_TRUE(ds.Eof());
    // Past the last row.
    EXPECT_EQ(ds.AsStringByName("id"), "xxx");
    EXPECT_EQ(ds.AsString(0), "");
    EXPECT_EQ(ds.AsInteger(0), -1);
    EXPECT_FALSE(ds.IsNull(0));

    // First rewinds so that the next Step stays on row 0.
    ds.First();
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsString(1), "A");
}

TEST(CrmDataSet, SeekPriorAndBeforeFirstRow)
{
    TCrmDataSet ds;
    ds.JSonParse(kTwoRows);
    ds.Seek(1);
    EXPECT_EQ(ds.AsString(1), "B");
    ds.Seek(int(ds.RowsCount())); // out of range: unchanged
    EXPECT_EQ(ds.AsString(1), "B");
    ds.Seek(-1);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.AsString(1), "");
    EXPECT_EQ(ds.AsHumanString(1), "");
    EXPECT_EQ(ds.AsInteger(0), -1);
    EXPECT_EQ(ds.AsStringByName("name"), "");
    ds.Next();
    EXPECT_EQ(ds.AsString(1), "A");
    ds.Prior();
    EXPECT_TRUE(ds.Eof());
    ds.Next();
    ds.Next();
    EXPECT_EQ(ds.AsString(1), "B");
}

TEST(CrmDataSet, ColumnsTypesAndKeyLookups)
{
    TCrmDataSet ds;
    ds.JSonParse(QStringLiteral(
        R"({"rowsCount":1,"header":[{"name":"id","type":"int"},{"name":"price","type":"real"},)"
        R"({"name":"d","type":"date"},{"name":"t","type":"datetime"},{"name":"b","type":"blob"},)"
        R"({"name":"x","type":"String"}],)"
        R"("data":[{"id":"5","price":12.50,"d":"2019-07-01","t":"2019-07-01 08:05:09","b":"raw","x":1,"ID":"upper","extra":"e","nul":null}]})"));
    ASSERT_TRUE(ds.Step());
    const TCrmDataFieldType expected[] = {dftInteger, dftFloat, dftDate, dftDateTime, dftString, dftUnknown};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(ds.FieldType(i), expected[i]) << i;
    EXPECT_EQ(ds.FieldType(6), dftUnknown);
    EXPECT_EQ(ds.FieldType(-1), dftUnknown);
    EXPECT_EQ(ds.FieldTypeByName("id"), dftInteger);
    EXPECT_EQ(ds.FieldTypeByName("nothing"), dftUnknown);

    // Names are case-sensitive: "ID" is another key of the row, not the column.
    EXPECT_EQ(ds.FindField("ID"), nullptr);
    EXPECT_EQ(ds.FindField("id")->Index(), 0);
    EXPECT_EQ(ds.AsStringByName("ID"), "upper");
    EXPECT_EQ(ds.AsStringByName("id"), "5");
    // Keys the header does not list: readable by key, not as columns.
    EXPECT_EQ(ds.AsStringByName("extra"), "e");
    EXPECT_EQ(ds.AsIntegerByName("extra"), -1);
    EXPECT_EQ(ds.AsStringByName("nul"), "");
    EXPECT_EQ(ds.AsStringByName("missing"), "");
    // Numbers read as sent.
    EXPECT_EQ(ds.AsString(1), "12.50");
    EXPECT_EQ(ds.AsString(5), "1");
    EXPECT_EQ(ds.GetField(1)->Name(), "price");
    EXPECT_EQ(ds.GetField(6), nullptr);
    EXPECT_EQ(ds.GetField(-1), nullptr);
    EXPECT_EQ(ds.AsString(99), "");
    EXPECT_EQ(ds.AsInteger(99), -1);
}

TEST(CrmDataSet, ValueTextAndIntegerReadings)
{
    struct Case { const char* json; const char* text; qint64 integer; bool isNull; };
    const Case cases[] = {
        {R"("abc")", "abc", 0, false},
        {R"("42")", "42", 42, false},
        {R"("-42")", "-42", -42, false},
        {R"("4.5")", "4.5", 0, false},
        {R"(" 4")", " 4", 0, false},
        {R"(42)", "42", 42, false},
        {R"(9007199254740993)", "9007199254740993", 9007199254740993LL, false},
        {R"(2.5)", "2.5", 2, false},
        {R"(3.5)", "3.5", 4, false},
        {R"(-2.5)", "-2.5", -2, false},
        {R"(1e2)", "1e2", 100, false},
        {R"(true)", "true", 1, false},
        {R"(false)", "false", 0, false},
        {R"(null)", "", 0, true},
        {R"({"a": [1, "x"]})", R"({"a": [1, "x"]})", 0, false},
        {R"([1,2])", "[1,2]", 0, false},
        {R"("a\"b\\c\/d\n\u017eE\ud83d\ude00")", "a\"b\\c/d\nžE😀", 0, false},
    };
    for (const Case& c : cases) {
        TCrmDataSet ds;
        ds.JSonParse(QStringLiteral(R"({"header":[{"name":"v","type":"string"}],"data":[{"v":)")
                     + QString::fromUtf8(c.json) + QStringLiteral("}]}"));
        ASSERT_FALSE(ds.Failed()) << c.json;
        ASSERT_TRUE(ds.Step()) << c.json;
        EXPECT_EQ(ds.AsString(0), QString::fromUtf8(c.text)) << c.json;
        EXPECT_EQ(ds.AsStringView(0), ds.AsString(0)) << c.json;
        EXPECT_EQ(ds.GetField(0)->AsInteger(), c.integer) << c.json;
        EXPECT_EQ(ds.IsNull(0), c.isNull) << c.json;
        EXPECT_EQ(ds.IsNullByName("v"), c.isNull) << c.json;
    }
}

TEST(CrmDataSet, NullSupportAndMissingKeys)
{
    TCrmDataSet ds;
    ds.JSonParse(QStringLiteral(R"({"header":[{"name":"id","type":"int"},{"name":"name","type":"string"}],)"
                                R"("data":[{"id":1,"name":null},{"id":2}]})"));
    ds.SetNullSupport(true);
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsString(1), "(NULL)");
    EXPECT_EQ(ds.AsStringView(1), u"(NULL)");
    EXPECT_EQ(ds.AsStringByName("name"), "");
    ds.SetNullSupport(false);
    EXPECT_TRUE(ds.AsStringView(1).isEmpty());
    EXPECT_TRUE(ds.AsStringView(9).isEmpty()) << "outside the columns";
    ds.SetNullSupport(true);
    EXPECT_TRUE(ds.IsNull(1));
    ASSERT_TRUE(ds.Step());
    // A missing key is not null.
    EXPECT_EQ(ds.AsString(1), "");
    EXPECT_FALSE(ds.IsNull(1));
    EXPECT_EQ(ds.AsInteger(1), 0);
}

TEST(CrmDataSet, DisplayTextOfDatesNeverFails)
{
    struct Case { const char* type; const char* value; const char* shown; };
    const Case cases[] = {
        {"date", "2019-07-01", "01.07.2019"},
        {"date", "0000-00-00", "0000-00-00"},
        {"date", "2019-02-30", "2019-02-30"},
        {"date", "2024-02-29", "29.02.2024"},
        {"date", "1900-02-29", "1900-02-29"},
        {"date", "2000-02-29", "29.02.2000"},
        {"date", "0000-01-01", "0000-01-01"},
        {"date", "2019-13-01", "2019-13-01"},
        {"date", "2019-04-31", "2019-04-31"},
        {"date", "2019-07-01 ", "2019-07-01 "},
        {"date", "01.07.2019", "01.07.2019"},
        {"date", "", ""},
        {"date", "garbage", "garbage"},
        {"datetime", "2019-07-01 08:05:09", "01.07.2019 08:05:09"},
        {"datetime", "0000-00-00 00:00:00", "-"},
        {"datetime", "2019-07-01", "2019-07-01"},
        {"datetime", "2019-07-01 28:05:09", "2019-07-01 28:05:09"},
        {"datetime", "2019-07-01 23:59:59", "01.07.2019 23:59:59"},
        {"datetime", "2019-07-01 23:60:00", "2019-07-01 23:60:00"},
        {"datetime", "2019-07-01 23:59:60", "2019-07-01 23:59:60"},
        {"datetime", "2019-07-01T08:05:09", "2019-07-01T08:05:09"},
        {"string", "2019-07-01", "2019-07-01"},
        {"int", "12", "12"},
    };
    for (const Case& c : cases) {
        TCrmDataSet ds;
        ds.JSonParse(QStringLiteral(R"({"header":[{"name":"v","type":"%1"}],"data":[{"v":"%2"}]})")
                         .arg(c.type, c.value));
        ASSERT_TRUE(ds.Step());
        EXPECT_EQ(ds.AsHumanString(0), QString::fromUtf8(c.shown)) << c.type << " " << c.value;
        EXPECT_EQ(ds.AsHumanStringByName("v"), QString::fromUtf8(c.shown)) << c.type << " " << c.value;
    }
}

TEST(CrmDataSet, RepliesThatAreNotRowSetsReadEmptyAndFail)
{
    const char* cases[] = {
        "",
        "<html><body>500 Internal Server Error</body></html>\r\n",
        R"({"rowsCount": 2, "header": [{"name":"id","type":"int"}], "data": [{"id":1},{"id")", // truncated
        R"([{"id":1}])",
        R"({"result":"ERROR","resultText":"You have an error in your SQL syntax"})",
        R"({"header":[{"name":"id","type":"int"}],"data":[{"id":1}]} trailing)",
        R"({"data":[{"id":01}]})",
        R"({"data":[{"id":"a\qb"}]})",
        R"({"data":[{"id":1},]})",
        R"({"data":[{"id":tru}]})",
    };
    for (const char* json : cases) {
        TCrmDataSet ds;
        ds.JSonParse(QString::fromUtf8(json));
        EXPECT_TRUE(ds.Failed()) << json;
        EXPECT_EQ(ds.RowsCount(), 0u) << json;
        EXPECT_EQ(ds.FieldCount(), 0) << json;
        EXPECT_EQ(ds.TotalRowsCount(), 0u) << json;
        EXPECT_FALSE(ds.Step()) << json;
        EXPECT_EQ(ds.AsStringByName("id"), "xxx") << json;
        EXPECT_EQ(ds.JSONData(), QString::fromUtf8(json)) << json;
    }
    // Deep nesting is refused, not a stack overflow.
    TCrmDataSet deep;
    deep.JSonParse(QStringLiteral(R"({"data":[{"v":)") + QString(100000, u'[') + QString(100000, u']') + "}]}");
    EXPECT_TRUE(deep.Failed());
}

TEST(CrmDataSet, RealEmptyResultIsNotAFailure)
{
    TCrmDataSet ds;
    ds.JSonParse(R"({"rowsCount":0,"header":[{"name":"id","type":"int"}],"data":[]})");
    EXPECT_FALSE(ds.Failed());
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_FALSE(ds.Step());
    // A failed parse after a good one leaves nothing of the old rows.
    ds.JSonParse(kTwoRows);
    ds.JSonParse("not json");
    EXPECT_TRUE(ds.Failed());
    EXPECT_EQ(ds.FieldCount(), 0);
    EXPECT_FALSE(ds.Step());
}

TEST(CrmDataSet, KeyOrderAndShapeVariations)
{
    // Data before header, keys in another order than the header, a row that
    // is not an object, a repeated key (the last wins), a header entry that
    // is not an object, and duplicate column names reading the same key.
    TCrmDataSet ds;
    ds.JSonParse(QStringLiteral(
        R"({"data":[{"b":"1","a":"2"},7,{"a":"x","a":"y","c":"z"}],"rowsCount":"3",)"
        R"("header":[{"type":"string","name":"a"},{"name":"b","type":"int"},5,{"name":"a"}]})"));
    ASSERT_FALSE(ds.Failed());
    EXPECT_EQ(ds.TotalRowsCount(), 3u);
    EXPECT_EQ(ds.FieldCount(), 4);
    EXPECT_EQ(ds.GetField(2)->Name(), "");
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsString(0), "2");
    EXPECT_EQ(ds.AsString(1), "1");
    EXPECT_EQ(ds.AsString(3), "2");
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsString(0), "");
    EXPECT_EQ(ds.AsStringByName("a"), "");
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsString(0), "y");
    EXPECT_EQ(ds.AsStringByName("c"), "z");
    EXPECT_FALSE(ds.Step());
}

TEST(CrmDataSet, SecondParseReplacesColumns)
{
    TCrmDataSet ds;
    ds.JSonParse(kTwoRows);
    ds.JSonParse(R"({"header":[{"name":"other","type":"date"}],"data":[{"other":"2020-01-02"}]})");
    EXPECT_EQ(ds.FieldCount(), 1);
    EXPECT_EQ(ds.FindField("id"), nullptr);
    EXPECT_EQ(ds.GetField(0)->Name(), "other");
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsHumanString(0), "02.01.2020");
}

TEST(CrmDataSet, WithoutServerObjectRequestsFailQuietly)
{
    ScopedCrmApi none(nullptr);
    TCrmDataSet ds;
    ds.Query("SELECT 1");
    EXPECT_TRUE(ds.Failed());
    EXPECT_FALSE(ds.Step());
    ds.SetLastID(3);
    ds.ExecSQL("UPDATE t SET a=1");
    EXPECT_EQ(ds.Status(), "ERROR");
    EXPECT_EQ(ds.StatusText(), "");
    EXPECT_EQ(ds.LastID(), 3);
}

TEST(CrmDataSet, EscapedKeysFindTheirColumns)
{
    // Keys and names written with escapes, quotes and backslashes included,
    // in row order and out of it.
    TCrmDataSet ds;
    ds.JSonParse(QStringLiteral(
        R"({"header":[{"name":"n\u00e1zov","type":"string"},{"name":"a\"b","type":"string"},)"
        R"({"name":"c\\","type":"string"},{"name":"d","type":"string"}],"data":[)"
        R"({"n\u00e1zov":"1","a\"b":"2","c\\":"3","d":"4"},)"
        R"({"d":"8","c\\":"7","a\"b":"6","názov":"5"},)"
        R"({"a\"b\\":"x","c\\\\":"y","názov ":"z"}]})"));
    ASSERT_FALSE(ds.Failed());
    EXPECT_EQ(ds.GetField(0)->Name(), QString::fromUtf8("názov"));
    EXPECT_EQ(ds.GetField(1)->Name(), "a\"b");
    EXPECT_EQ(ds.GetField(2)->Name(), "c\\");
    const char* rows[3][4] = {{"1", "2", "3", "4"}, {"5", "6", "7", "8"}, {"", "", "", ""}};
    for (auto& row : rows) {
        ASSERT_TRUE(ds.Step());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ds.AsString(i), row[i]) << i;
    }
    EXPECT_EQ(ds.AsStringByName("a\"b\\"), "x");
    EXPECT_EQ(ds.AsStringByName("c\\\\"), "y");
    EXPECT_EQ(ds.AsStringByName(QString::fromUtf8("názov ")), "z");
}

TEST(CrmDataSet, EveryTruncationOfAReplyIsRefused)
{
    // A reply cut anywhere (a dropped connection mid-body) never shows part
    // of its rows and never reads past the text.
    const QString full = QStringLiteral(
        R"({"rowsCount":3,"header":[{"name":"id","type":"int"},{"name":"n\u00e1zov","type":"string"}],)"
        R"("data":[{"id":"1","n\u00e1zov":"a\"b\\c"},{"id":2.5e1,"n\u00e1zov":null,"x":[1,{"y":true}]},)"
        R"({"id":-0,"n\u00e1zov":"\ud83d\ude00 koniec"}]})");
    TCrmDataSet whole;
    whole.JSonParse(full);
    ASSERT_FALSE(whole.Failed());
    ASSERT_EQ(whole.RowsCount(), 3u);
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        TCrmDataSet ds;
        ds.JSonParse(full.left(cut));
        EXPECT_TRUE(ds.Failed()) << cut;
        EXPECT_EQ(ds.RowsCount(), 0u) << cut;
    }
}

// A reply's bytes parsed in place read exactly as the reply's text does, for
// each encoding the server may send: every cell as a copy and as a view,
// integers, nulls, keys the header does not list, names with letters beyond
// ASCII and raw line breaks (which the text form writes as CR LF).
TEST(CrmDataSet, ReplyBytesReadLikeTheirText)
{
    const QString reply = QString::fromUtf8(
        "{\"rowsCount\":3,\"header\":[{\"name\":\"id\",\"type\":\"int\"},{\"name\":\"názov\",\"type\":\"string\"},"
        "{\"name\":\"d\",\"type\":\"date\"}],\"data\":["
        "{\"id\":\"1\",\"názov\":\"Žltý kôň\",\"d\":\"2019-07-01\",\"mesto\":\"Košice\"},"
        "{\"id\":2.5e1,\"názov\":null,\"d\":\"\",\"x\":[1,{\"y\":true}]},"
        "{\"id\":-3,\"názov\":\"riadok\\nďalší \\\"citát\\\" \\u00e1\",\"d\":\"0000-00-00\",\"pozn\":\"raw\nbreak\rand\r\nmore\"}]}");
    struct Case {
        const char* name;
        QByteArray body;
    };
    const Case cases[] = {
        {"windows-1250", Cp1250Encode(reply)},
        {"UTF-8 with its mark", "\xEF\xBB\xBF" + reply.toUtf8()},
        {"UTF-16 with its mark", [&] {
             QByteArray b("\xFF\xFE");
             b.append(reinterpret_cast<const char*>(reply.utf16()), reply.size() * 2);
             return b;
         }()},
        // A server that prints a file with a mark of its own: one rule for
        // the bytes and the text.
        {"UTF-8 with two marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + reply.toUtf8()},
        {"UTF-16 with two marks", [&] {
             QByteArray b("\xFF\xFE\xFF\xFE");
             b.append(reinterpret_cast<const char*>(reply.utf16()), reply.size() * 2);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TCrmDataSet text, bytes;
        text.JSonParse(borvik::api::DecodeReply(c.body));
        bytes.ParseReply(c.body);
        ASSERT_FALSE(text.Failed());
        ASSERT_FALSE(bytes.Failed());
        ASSERT_EQ(bytes.RowsCount(), 3u);
        EXPECT_EQ(bytes.TotalRowsCount(), 3u);
        ASSERT_EQ(bytes.FieldCount(), text.FieldCount());
        EXPECT_EQ(bytes.GetField(1)->Name(), QString::fromUtf8("názov"));
        EXPECT_EQ(bytes.JSONData(), text.JSONData());
        while (text.Step()) {
            ASSERT_TRUE(bytes.Step());
            QList<QStringView> views;
            for (int i = 0; i < text.FieldCount(); ++i) {
                EXPECT_EQ(bytes.AsString(i), text.AsString(i)) << i;
                EXPECT_EQ(bytes.AsInteger(i), text.AsInteger(i)) << i;
                EXPECT_EQ(bytes.IsNull(i), text.IsNull(i)) << i;
                EXPECT_EQ(bytes.AsHumanString(i), text.AsHumanString(i)) << i;
                views.append(bytes.AsStringView(i));
                views.append(bytes.AsStringView(i)); // read twice: still one text
            }
            // Views of one row stay valid together until the cursor moves.
            for (int i = 0; i < text.FieldCount(); ++i) {
                EXPECT_EQ(views[2 * i], text.AsString(i)) << i;
                EXPECT_EQ(views[2 * i + 1], text.AsString(i)) << i;
            }
            // A bulk read of the row: the same texts, columns in any order,
            // none outside the columns.
            const int columns[] = {2, -1, 0, 7, 1};
            for (const TCrmDataSet* set : {&text, &bytes}) {
                QStringView row[std::size(columns)];
                set->RowViews(columns, qsizetype(std::size(columns)), row);
                for (size_t i = 0; i < std::size(columns); ++i)
                    EXPECT_EQ(row[i], columns[i] >= 0 && columns[i] < 3 ? text.AsString(columns[i]) : QString())
                        << columns[i];
            }
            for (const char* key : {"mesto", "x", "pozn", "názov", "chýba"})
                EXPECT_EQ(bytes.AsStringByName(QString::fromUtf8(key)), text.AsStringByName(QString::fromUtf8(key))) << key;
        }
        EXPECT_FALSE(bytes.Step());
    }
    // The raw line breaks read as the text form writes them.
    TCrmDataSet ds;
    ds.ParseReply(Cp1250Encode(reply));
    ds.Seek(2);
    EXPECT_EQ(ds.AsStringByName("pozn"), "raw\r\nbreak\r\nand\r\nmore");

    // Cut anywhere, the bytes are refused as a whole, like the text.
    const QByteArray full = "\xEF\xBB\xBF" + reply.toUtf8();
    for (qsizetype cut = 0; cut < full.size(); ++cut) {
        TCrmDataSet part;
        part.ParseReply(full.left(cut));
        EXPECT_TRUE(part.Failed()) << cut;
        EXPECT_EQ(part.RowsCount(), 0u) << cut;
    }
}

TEST(CrmDataSet, AWideReplyKeepsItsColumnsByNameWithKeysInAnyOrder)
{
    // 20,000 columns, every name twice, the row's keys in reverse order: each
    // name finds its first column, and both columns of a name read its key.
    constexpr int kNames = 10000;
    QByteArray reply = "{\"rowsCount\":1,\"header\":[";
    for (int c = 0; c < 2 * kNames; ++c)
        reply += (c ? ",{\"name\":\"n" : "{\"name\":\"n") + QByteArray::number(c % kNames) + "\"}";
    reply += "],\"data\":[{";
    for (int c = kNames - 1; c >= 0; --c)
        reply += "\"n" + QByteArray::number(c) + "\":\"v" + QByteArray::number(c) + (c ? "\"," : "\"");
    reply += ",\"other\":\"o\"}]}";
    TCrmDataSet ds;
    ds.ParseReply(reply);
    ASSERT_EQ(ds.FieldCount(), 2 * kNames);
    ASSERT_TRUE(ds.Step());
    for (int c : {0, 1, kNames / 2, kNames - 1}) {
        const QString name = QStringLiteral("n%1").arg(c);
        ASSERT_NE(ds.FindField(name), nullptr) << c;
        EXPECT_EQ(ds.FindField(name)->Index(), c);
        EXPECT_EQ(ds.AsString(c), QStringLiteral("v%1").arg(c));
        EXPECT_EQ(ds.AsString(c + kNames), QStringLiteral("v%1").arg(c));
        EXPECT_EQ(ds.AsStringByName(name), QStringLiteral("v%1").arg(c));
    }
    EXPECT_EQ(ds.FindField(QStringLiteral("other")), nullptr);
    EXPECT_EQ(ds.AsStringByName(QStringLiteral("other")), QStringLiteral("o"));

    // A second reply replaces the names: the old ones find nothing.
    ds.ParseReply(QByteArrayLiteral(R"({"header":[{"name":"x"}],"data":[{"x":"1"}]})"));
    EXPECT_EQ(ds.FindField(QStringLiteral("n0")), nullptr);
    ASSERT_TRUE(ds.Step());
    EXPECT_EQ(ds.AsStringByName(QStringLiteral("x")), QStringLiteral("1"));
}
