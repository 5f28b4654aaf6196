// Pure routines of the API layer: text splitting and quoting, server date and
// number text, GUID text, windows-1250, reply decoding and request framing.

#include "api/ApiRequest.h"
#include "api/ApiRoutines.h"
#include "api/Cp1250.h"
#include "api/CrmApi.h"

#include <QFile>

#include <gtest/gtest.h>

#include <QRegularExpression>

using namespace borvik::api;

// GetPipe returns the text before the first separator and leaves only what follows it in the
// string. When the separator is missing or empty, the whole input is the head and the string ends
// up empty. For example, "a::b::c" split on "::" gives "a" and leaves "b::c".
TEST(GetPipe, SplitsAtFirstSeparatorAndConsumes)
{
    struct Case { QString in, pipe, head, rest; };
    const Case cases[] = {
        {"a|b|c", "|", "a", "b|c"},
        {"abc", "|", "abc", ""},
        {"|x", "|", "", "x"},
        {"x|", "|", "x", ""},
        {"a::b::c", "::", "a", "b::c"},
        {"abc", "", "abc", ""},
        {"", "|", "", ""},
    };
    for (const Case& c : cases) {
        QString ss = c.in;
        EXPECT_EQ(GetPipe(ss, c.pipe), c.head) << c.in.toStdString();
        EXPECT_EQ(ss, c.rest) << c.in.toStdString();
    }
}

// The order of steps shows in the fourth case. The single backslash is doubled first, and then the
// quote is doubled. So a two-character input becomes four characters: two backslashes followed by
// two quotes.
TEST(SafeString, DoublesBackslashesThenQuotes)
{
    struct Case { QString in, out; };
    const Case cases[] = {
        {"plain text 123", "plain text 123"},
        {"say \"hi\"", "say \"\"hi\"\""},
        {"C:\\dir", "C:\\\\dir"},
        // An escaped quote must not survive as \" (that would end the literal).
        {"\\\"", "\\\\\"\""},
        {"x\" OR 1=1 -- ", "x\"\" OR 1=1 -- "},
        {"Žltý kôň", "Žltý kôň"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SafeString(c.in), c.out) << c.in.toStdString();
}

// In C++ source the first input is %Back\%, which holds one backslash. In the output that
// backslash becomes four, while % and _ pass through as wildcards. Quotes are still doubled, as
// SafeString does.
TEST(SafeLikeString, ABackslashStandsForItselfInThePattern)
{
    EXPECT_EQ(SafeLikeString("%Back\\%"), "%Back\\\\\\\\%");
    EXPECT_EQ(SafeLikeString("a\"b%_"), "a\"\"b%_");
}

TEST(DbTextToDate, ReadsServerDatesAndRejectsMalformedOnes)
{
    EXPECT_EQ(DbTextToDate("2019-07-01"), QDateTime(QDate(2019, 7, 1), QTime(0, 0)));
    // A time part after the date is read past and dropped, so the result is midnight of that day.
    EXPECT_EQ(DbTextToDate("2019-07-01 08:05:09"), QDateTime(QDate(2019, 7, 1), QTime(0, 0)));
    // Zero dates, months or days outside the calendar (February 30 included) and non-digits all
    // give an invalid QDateTime rather than a clamped date.
    for (const char* bad : {"0000-00-00", "2019-13-01", "2019-02-30", "abcd-ef-gh", "2019/07/0x"})
        EXPECT_FALSE(DbTextToDate(bad).isValid()) << bad;

    // Shorter than a date: the current moment.
    const QDateTime before = QDateTime::currentDateTime();
    // Empty input gives the current moment, so the test can only bound it between two clock
    // readings.
    const QDateTime now = DbTextToDate("");
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTime());
}

TEST(DbTextToDateTime, ReadsServerDateTimesAndRejectsMalformedOnes)
{
    EXPECT_EQ(DbTextToDateTime("2019-07-01 08:05:09"),
              QDateTime(QDate(2019, 7, 1), QTime(8, 5, 9)));
    // A date with no time is rejected here, and so is a time missing its seconds. DbTextToDateTime
    // needs the full date, hours, minutes and seconds.
    for (const char* bad : {"0000-00-00 00:00:00", "2019-07-01", "2019-07-01 25:00:00",
                            "2019-07-01 08:61:00", "2019-07-01 08:05", "2019-07-01Tab:cd:ef"})
        EXPECT_FALSE(DbTextToDateTime(bad).isValid()) << bad;
    // This five-character text counts as short and yields the current moment, whereas the
    // ten-character "2019-07-01" above is rejected.
    EXPECT_TRUE(DbTextToDateTime("12.3.").isValid()); // short: now
}

TEST(DbTextToFloatDef, DotDecimalWithBlankThousands)
{
    // Every failure returns the given default of -7. That includes empty text, a decimal comma and
    // hex. "1 2.3 4" also fails, so blanks are not simply stripped before parsing. Exponent
    // notation is accepted, so "1e3" gives 1000.
    struct Case { QString in; double out; };
    const Case cases[] = {
        {"1 234.50", 1234.5}, {"1 234", 1234}, {"abc", -7}, {"1,5", -7}, {"-0.25", -0.25},
        {"12", 12}, {"", -7}, {"1 2.3 4", -7}, {"1e3", 1000}, {"0x10", -7},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(DbTextToFloatDef(c.in, -7), c.out) << c.in.toStdString();
}

TEST(GuidText, UpperCaseWithoutBraces)
{
    // The text must be uppercase hex in the 8-4-4-4-12 groups, with no braces.
    const QRegularExpression form("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QString a = TCrmApi::NewGuid();
    const QString b = TGuidEx::ToString(TGuidEx::NewGuid());
    EXPECT_TRUE(form.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(form.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
    // This checks a known value: the braced, lowercase QUuid form comes out uppercased with its
    // braces removed.
    EXPECT_EQ(TGuidEx::ToString(QUuid("{6f9619ff-8b86-d011-b42d-00cf4fc964ff}")),
              "6F9619FF-8B86-D011-B42D-00CF4FC964FF");
}

TEST(Cp1250, RoundTripOfCentralEuropeanTextAndUnmappableCharacters)
{
    const QString text = QString::fromUtf8("Žluťoučký kůň úpěl ďábelské ódy; ľščťžýáíé ÄÖÜß őű €„“");
    const QByteArray bytes = Cp1250Encode(text);
    // Each character of the sample, the euro sign and the curly quotes included, maps to exactly
    // one byte. So the byte count equals the QChar count.
    EXPECT_EQ(bytes.size(), text.size());
    EXPECT_EQ(Cp1250Decode(bytes), text);
    // Known byte values.
    EXPECT_EQ(Cp1250Encode(QString::fromUtf8("Šš€ľ")), QByteArray("\x8A\x9A\x80\xBE"));
    // Characters outside the code page, a surrogate pair included, become one '?'.
    EXPECT_EQ(Cp1250Encode(QString::fromUtf8("a中b😀c")), QByteArray("a?b?c"));
    // Every byte decodes to something that encodes back to the same byte,
    // except the undefined ones which still decode (nothing is lost).
    for (int b = 0; b < 256; ++b) {
        // All 256 single bytes are tried. Each must decode to one character that encodes back to
        // the same byte.
        const QByteArray one(1, char(b));
        EXPECT_EQ(Cp1250Decode(one).size(), 1) << b;
        EXPECT_EQ(Cp1250Encode(Cp1250Decode(one)), one) << b;
    }
}

TEST(UserAgent, ComposedWithoutBlankBeforeAddress)
{
    // There is no blank between the user name and the bracketed address, while a blank does
    // separate the other fields.
    EXPECT_EQ(TCrmApi::ComposeUserAgent("1.2.3.4", "PC1", "jan", "10.0.0.5"),
              "Mozilla/4.0 (compatible; CRM Borvik v1.2.3.4) PC1 - jan(10.0.0.5)");
    TCrmApi api;
    EXPECT_TRUE(api.UserAgent().startsWith("Mozilla/4.0 (compatible; CRM Borvik v" + api.ClientVersion() + ") "));
    EXPECT_TRUE(api.UserAgent().endsWith(")"));
    EXPECT_TRUE(QRegularExpression("^\\d+\\.\\d+\\.\\d+\\.\\d+$").match(api.ClientVersion()).hasMatch());
    // The build number is the fourth dot-separated part of the client version.
    EXPECT_EQ(api.ClientVersion().section('.', 3).toInt(), api.ClientBuild());
}

TEST(DecodeReply, ByteOrderMarkOrWindows1250AndCrlfLines)
{
    struct Case { const char* name; QByteArray in; QString out; };
    const QString zlt = QString::fromUtf8("žltý");
    // A byte order mark chooses the encoding: UTF-8, even when repeated, or UTF-16 in either byte
    // order. Without one the bytes are read as windows-1250. Any line break becomes CRLF, and
    // non-empty text ends with exactly one CRLF. Empty input, or input holding only marks, stays
    // empty.
    const Case cases[] = {
        {"empty", "", ""},
        {"plain gets a final CRLF", "{\"a\":1}", "{\"a\":1}\r\n"},
        {"cp1250 without BOM", "\x9Elt\xFD", zlt + "\r\n"},
        {"utf8 BOM", "\xEF\xBB\xBF" + zlt.toUtf8(), zlt + "\r\n"},
        {"utf8 BOM twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + zlt.toUtf8(), zlt + "\r\n"},
        {"utf8 BOM alone, twice", "\xEF\xBB\xBF\xEF\xBB\xBF", ""},
        {"utf16le BOM", QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(zlt.utf16()), zlt.size() * 2), zlt + "\r\n"},
        {"utf16be BOM", QByteArray("\xFE\xFF\x01\x7E\x00l\x00t\x00\xFD", 10), zlt + "\r\n"},
        {"LF and CR become CRLF", "a\nb\rc\r\nd", "a\r\nb\r\nc\r\nd\r\n"},
        {"final break kept once", "a\n", "a\r\n"},
        {"empty lines kept", "a\n\nb", "a\r\n\r\nb\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeReply(c.in), c.out) << c.name;
}

TEST(Framing, MultipartBodyByteForByte)
{
    // A boundary is eight uppercase hex digits followed by a fixed suffix.
    const QByteArray b = NewBoundary();
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}_Synapse_boundary$").match(QString::fromLatin1(b)).hasMatch()) << b.constData();
    // Each part starts with --B and CRLF, then its name and type headers, then a blank line and
    // the value. The body closes with --B-- and a final CRLF.
    EXPECT_EQ(FrameTextParts("B", {{"query", "SELECT 1"}, {"start", "0"}}),
              QByteArray("--B\r\nContent-Disposition: form-data; name=\"query\"\r\n"
                         "Content-Type: text/plain\r\n\r\nSELECT 1"
                         "\r\n--B\r\nContent-Disposition: form-data; name=\"start\"\r\n"
                         "Content-Type: text/plain\r\n\r\n0"
                         "\r\n--B--\r\n"));
    EXPECT_EQ(MultipartContentType("B"), "multipart/form-data; boundary=B");
}

TEST(ApiUrl, HostAndPercentEncodedDatabase)
{
    EXPECT_EQ(ApiUrlFor("api.example.sk", "demo"), "https://api.example.sk/demo/api/");
    // The host and port are kept as given. The database name is percent-encoded, slash and space
    // included.
    EXPECT_EQ(ApiUrlFor("h:8443", "a b/c"), "https://h:8443/a%20b%2Fc/api/");
}

TEST(CrmApiObject, UserInformationNumbersOfAnySize)
{
    // Found by fuzzing: a whole number beyond the 64-bit range went through
    // a 64-bit integer unchecked.
    QFile file(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/userinfo-huge-number.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TCrmApi api;
    api.ReadUserInfo(file.readAll());
    // A whole number beyond the 64-bit range is kept as text of the double value with 17
    // significant digits.
    EXPECT_EQ(api.UserID, QString::number(19999999999999999999999999.0, 'g', 17));
    api.ReadUserInfo(R"({"userID":12,"userIP":-9223372036854775808,"userShortcut":1.5,"calendarWorkDays":6,)"
                     R"("userFullName":9223372036854775808})");
    EXPECT_EQ(api.UserID, "12");
    // The smallest int64 fits, so it stays exact. The next value in the same reply, one past the
    // int64 maximum, goes through a double, as the UserFullName check shows.
    EXPECT_EQ(api.UserIP, "-9223372036854775808");
    EXPECT_EQ(api.UserFullName, QString::number(9223372036854775808.0, 'g', 17));
    EXPECT_EQ(api.UserShortcut, "1.5");
    EXPECT_EQ(api.CalendarWorkDays, 6);
}

TEST(CrmApiObject, GridListOwnsEntriesAndSimpleQueryDefault)
{
    TCrmApi api;
    EXPECT_EQ(api.ActiveLanguageID(), 1);
    auto grid = [](const char* id) { auto* g = new TApiGrid; g->ID = id; return g; };
    // AddGrid returns the new grid's index in the list.
    EXPECT_EQ(api.AddGrid(grid("1")), 0);
    EXPECT_EQ(api.AddGrid(grid("2")), 1);
    EXPECT_EQ(api.GetGrid(1)->ID, "2");
    // One past the end and negative indexes both give nullptr.
    EXPECT_EQ(api.GetGrid(api.GridCount()), nullptr);
    EXPECT_EQ(api.GetGrid(-1), nullptr);
    // The grid of a base type is the first definition of it, for the
    // workplace and the record form alike.
    auto typed = [&](const char* id, const char* type) { auto* g = grid(id); g->BaseType = type; return g; };
    api.AddGrid(typed("3", "company"));
    api.AddGrid(typed("4", "company"));
    ASSERT_NE(api.FindGrid("company"), nullptr);
    // FindGrid returns the first grid added with that base type and matches the type with case.
    EXPECT_EQ(api.FindGrid("company")->ID, "3");
    EXPECT_EQ(api.FindGrid("Company"), nullptr);
    api.ClearGrids();
    EXPECT_EQ(api.GridCount(), 0);

    QString res;
    // With no OnSimpleQuery handler set, the call fails and leaves "{}" in the result.
    EXPECT_FALSE(api.SimpleQuery("x", res));
    EXPECT_EQ(res, "{}");
    api.OnSimpleQuery = [](const QString& q, QString& r) { r = q + "!"; return true; };
    EXPECT_TRUE(api.SimpleQuery("x", res));
    EXPECT_EQ(res, "x!");
    EXPECT_EQ(api.GetSettingsValue("anything"), "");

    // Empty statements send nothing (no URL is set: a request would fail
    // anyway, but there must not even be an attempt).
    EXPECT_EQ(api.QuerySQL("", 0, 0), "");
    EXPECT_EQ(api.ExecSQL(""), "");
}
