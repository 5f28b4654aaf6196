// The FTP folder index without a server: what the reader takes from indexes
// written by other builds (raw special characters, attributes in another
// order, unreadable dates) and what it refuses.

#include "ExchangeTestSupport.h"

#include "exchange/FolderSync.h"
#include "exchange/FtpIndex.h"

TEST(FtpIndex, ReaderTakesOlderAndOddIndexes)
{
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QStringList Names;
        QStringList DateTexts;
        bool Ok = true;
    } Cases[] = {
        {"empty text", "", {}, {}},
        {"empty folder", "<directory>\r</directory>", {}, {}},
        {"raw & and < as older indexes wrote them", "<directory>\r<file n=\"R&D <1>.png\" d=\"05.03.19 14:07\"/>\r</directory>",
         {QStringLiteral("R&D <1>.png")}, {QStringLiteral("05.03.19 14:07")}},
        {"escaped", "<directory><file n=\"a &amp; &quot;b&quot;.txt\" d=\"1.2.20 3:04\"/></directory>",
         {QStringLiteral("a & \"b\".txt")}, {QStringLiteral("1.2.20 3:04")}},
        {"attributes swapped, other elements ignored",
         "<directory><x/><file d=\"05.03.19 14:07\" n=\"b.png\"/><file n=\"open.png\" d=\"05.03.19 14:07\"></file></directory>",
         {QStringLiteral("b.png")}, {QStringLiteral("05.03.19 14:07")}},
        {"windows-1250 name", "<directory>\r<file n=\"\xE8" "aj.txt\" d=\"05.03.19 14:07\"/>\r</directory>",
         {QStringLiteral("čaj.txt")}, {QStringLiteral("05.03.19 14:07")}},
        {"declared windows-1250, as written now",
         "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r<directory>\r<file n=\"fotky/nov\xFD produkt.png\" d=\"05.03.19 14:07\"/>\r</directory>",
         {QStringLiteral("fotky/nový produkt.png")}, {QStringLiteral("05.03.19 14:07")}},
        {"declared UTF-8", "<?xml version='1.0' encoding='UTF-8'?><directory><file n=\"nov\xC3\xBD.png\" d=\"05.03.19 14:07\"/></directory>",
         {QStringLiteral("nový.png")}, {QStringLiteral("05.03.19 14:07")}},
        {"not an index", "\x89PNG\r\n", {}, {}, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const TRemoteIndex Index = ParseFtpIndex(C.Bytes);
        EXPECT_EQ(Index.Ok, C.Ok);
        QStringList Names, Dates;
        for (const TMyFile& F : Index.Files) {
            Names << F.FileName;
            Dates << F.DateText;
        }
        EXPECT_EQ(Names, C.Names);
        EXPECT_EQ(Dates, C.DateTexts);
    }
}

TEST(FtpIndex, DatesNamesAndTheCompare)
{
    EXPECT_EQ(FtpDateFromText(QStringLiteral("05.03.19 14:07")), QDateTime(QDate(2019, 3, 5), QTime(14, 7)));
    EXPECT_EQ(FtpDateFromText(QStringLiteral("5.3.1999 4:07")), QDateTime(QDate(1999, 3, 5), QTime(4, 7)));
    EXPECT_FALSE(FtpDateFromText(QStringLiteral("31.02.19 10:00")).isValid());
    EXPECT_FALSE(FtpDateFromText(QStringLiteral("yesterday")).isValid());
    // An unreadable date still lists the file, under its stored text.
    const TRemoteIndex Index = ParseFtpIndex("<directory><file n=\"a\" d=\"soon\"/></directory>");
    ASSERT_EQ(Index.Files.size(), 1);
    EXPECT_EQ(Index.Files[0].Key(), QStringLiteral("asoon"));

    for (const char* Bad : {"", ".", "..", "../x", "a/..", "a/../../b", "/abs", "a//b", "a/", "a\\b", "tab\there"})
        EXPECT_FALSE(IsSafeRemoteName(QString::fromLatin1(Bad))) << Bad;
    // Dots inside a name lead nowhere (such names used to be refused).
    for (const char* Good : {"x..y.png", "..hidden", "a...", "čaj & \"x\" <y>.txt", "fotky/a.png", "a/b/..c"})
        EXPECT_TRUE(IsSafeRemoteName(QString::fromUtf8(Good))) << Good;

    TMyFile A{QStringLiteral("A.PNG"), {}, QStringLiteral("05.03.19 14:07")};
    TMyFile B{QStringLiteral("a.png"), {}, QStringLiteral("05.03.19 14:07")};
    TMyFile C{QStringLiteral("c.png"), {}, QStringLiteral("05.03.19 14:07")};
    EXPECT_TRUE(MissingOn({A}, {B}).isEmpty());
    const QList<TMyFile> Missing = MissingOn({C, A}, {B});
    ASSERT_EQ(Missing.size(), 1);
    EXPECT_EQ(Missing[0].FileName, QStringLiteral("c.png"));
    EXPECT_TRUE(Missing[0].NeedSync);
}

TEST(FtpIndex, AnIndexListingMoreThanTheLimitIsRefused)
{
    QByteArray Index = "<directory>";
    for (int i = 0; i <= 200000; ++i)
        Index += "<file n=\"f" + QByteArray::number(i) + "\" d=\"05.03.19 14:07\"/>";
    Index += "</directory>";
    const TRemoteIndex R = ParseFtpIndex(Index);
    EXPECT_FALSE(R.Ok);
    EXPECT_EQ(R.Error, QStringLiteral("viac ako 200000 súborov"));
    EXPECT_TRUE(R.Files.isEmpty());
}

TEST(FtpIndex, AStatusNamesAFewFilesAndCountsTheRest)
{
    // 100,000 failures used to put 1.3 MB of names into the status label.
    TSyncReport R;
    for (int i = 0; i < 100000; ++i)
        R.Failed << QStringLiteral("file%1.png").arg(i);
    R.Refused << QStringLiteral("../a") << QStringLiteral("b/c");
    EXPECT_EQ(R.Summary(), QStringLiteral("Dokončené s chybami: Súbory, ktoré sa nepreniesli (100000): file0.png, "
                                          "file1.png, file2.png, file3.png, file4.png, file5.png, file6.png, "
                                          "file7.png, file8.png, file9.png a ďalšie (99990); Odmietnuté názvy (2): "
                                          "../a, b/c"));
}
