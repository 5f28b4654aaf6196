// The login history file: its exact format, reading it back, and how it sets
// the login window's fields.

#include "shell/RecentServers.h"

#include <gtest/gtest.h>

namespace {

TEST(RecentServers, WritesOneEscapedLineAndReadsItBack)
{
    TRecentServers h;
    h.RecentServers = {"demo", "žilina/sk"};
    h.ActiveLanguageID = 5;
    h.LastServer = "žilina/sk";
    h.LastUserName = "Novák";
    const QByteArray text = FormatRecentServers(h);
    EXPECT_TRUE(text.endsWith("\r\n"));
    EXPECT_EQ(text.count('\n'), 1);
    for (char c : text)
        EXPECT_TRUE(uchar(c) < 0x80) << "non-ASCII byte in " << text.toStdString();
    EXPECT_TRUE(text.contains("\\u017eilina\\/sk")) << text.toStdString();
    EXPECT_TRUE(text.contains("\"lastUserName\":\"Nov\\u00e1k\"")) << text.toStdString();

    // Parsing the formatted text must give back every field, including the escaped server name and
    // user name.
    TRecentServers back;
    ASSERT_TRUE(ParseRecentServers(text, back));
    EXPECT_EQ(back.RecentServers, h.RecentServers);
    EXPECT_EQ(back.ActiveLanguageID, 5);
    EXPECT_EQ(back.LastServer, h.LastServer);
    EXPECT_EQ(back.LastUserName, h.LastUserName);
}

TEST(RecentServers, EmptyListLeavesTheKeyOut)
{
    TRecentServers h;
    h.ActiveLanguageID = 1;
    h.LastServer = "";
    h.LastUserName = "x";
    // An empty server list is not written at all, and reading text without the key gives an empty
    // list.
    const QByteArray text = FormatRecentServers(h);
    EXPECT_FALSE(text.contains("recentServers")) << text.toStdString();
    TRecentServers back;
    ASSERT_TRUE(ParseRecentServers(text, back));
    EXPECT_TRUE(back.RecentServers.isEmpty());
    EXPECT_EQ(back.LastServer, QString(""));
}

TEST(RecentServers, TextThatIsNoObjectIsRefused)
{
    TRecentServers h;
    // Each is refused: empty text, an array, an object missing its closing brace, text that is no
    // JSON, and a bare string.
    for (const char* text : {"", "[1,2]", "{\"recentServers\":[\"a\"]", "garbage", "\"x\""})
        EXPECT_FALSE(ParseRecentServers(text, h)) << text;
    // A refused text leaves the history's server list empty.
    EXPECT_TRUE(h.RecentServers.isEmpty());
}

// One history file and the login fields expected after applying it; name labels the case in test
// names and failures.
struct FieldsCase {
    const char* name;
    QByteArray file;
    QStringList items;
    int serverIndex;
    QString user;
    int language;
};

class Fields : public testing::TestWithParam<FieldsCase> {};

TEST_P(Fields, Apply)
{
    const FieldsCase& c = GetParam();
    TRecentServers h;
    ASSERT_TRUE(ParseRecentServers(c.file, h)) << c.name;
    // The fields before the history is applied: a user name and the first language, which stay
    // when the history gives nothing for them.
    TLoginFields before;
    before.UserName = "osuser";
    before.LanguageIndex = 0;
    const TLoginFields f = ApplyRecentServers(h, before);
    EXPECT_EQ(f.ServerItems, c.items) << c.name;
    EXPECT_EQ(f.ServerIndex, c.serverIndex) << c.name;
    EXPECT_EQ(f.UserName, c.user) << c.name;
    EXPECT_EQ(f.LanguageIndex, c.language) << c.name;
}

// Worked cases: lastServer "demo" selects "Demo" at index 1, matched in any case; language ID 2
// selects index 1 and ID 5 index 4, one less than the ID; IDs 0, 6 and -3 select the first
// language; an unlisted last server selects the first item; no list gives index -1; a number in
// the list becomes its text "12".
INSTANTIATE_TEST_SUITE_P(
    Histories, Fields,
    testing::Values(
        FieldsCase{"last_server_any_case", R"({"recentServers":["a","Demo"],"lastServer":"demo","lastUserName":"novak","activeLanguageID":2})",
                   {"a", "Demo"}, 1, "novak", 1},
        FieldsCase{"last_server_not_listed_selects_first", R"({"recentServers":["a","b"],"lastServer":"c"})", {"a", "b"}, 0, "osuser", 0},
        FieldsCase{"no_keys_keeps_fields", R"({})", {}, -1, "osuser", 0},
        FieldsCase{"language_zero_selects_first", R"({"activeLanguageID":0})", {}, -1, "osuser", 0},
        FieldsCase{"language_past_the_list_selects_first", R"({"activeLanguageID":6})", {}, -1, "osuser", 0},
        FieldsCase{"language_negative_selects_first", R"({"activeLanguageID":-3})", {}, -1, "osuser", 0},
        FieldsCase{"english", R"({"activeLanguageID":5})", {}, -1, "osuser", 4},
        FieldsCase{"numbers_in_the_list_are_text", R"({"recentServers":[12,"x"],"lastServer":"12"})", {"12", "x"}, 0, "osuser", 0}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
