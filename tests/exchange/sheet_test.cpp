// The spreadsheet readers against files written by openpyxl and by hand:
// shared, rich and inline strings, numbers, dates and times through the
// styles, cached formula values, gaps, several sheets, and bad files.

#include "ExchangeTestSupport.h"

#include "exchange/BoundedXml.h"
#include "exchange/SheetReader.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"
#include "support/ChildProgram.h"
#include "support/PeakMemory.h"

#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <atomic>
#include <chrono>
#include <thread>

TEST(SheetReader, XlsxCellTextsByType)
{
    const TSheetData Data = ReadSpreadsheet(SheetFile(QStringLiteral("types.xlsx")));
    ASSERT_TRUE(Data.Ok()) << Data.Error.toStdString();
    EXPECT_EQ(Data.SheetTitles, QStringList({QStringLiteral("Firmy"), QStringLiteral("Druhy"), QStringLiteral("Treti")}));
    ASSERT_EQ(Data.Rows.size(), 5);
    struct Case {
        int Row, Col;
        const char* Text;
    } Cases[] = {
        {0, 0, "Name"},         {1, 0, "Alfa s.r.o."},  {1, 1, "42"},          {1, 2, "5.3.2019"},
        {1, 3, "9:05:07"},      {1, 4, "5.3.2019 14:07:00"}, {1, 5, ""},       {1, 6, "x"},
        {2, 1, "1234.5"},       {2, 2, "31.12.2000"},   {2, 3, "23:59:59"},    {2, 4, "2.1.1999 0:00:01"},
        {3, 1, "0.1"},          {3, 6, "z"},            {4, 1, "-7"},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Data.Rows[C.Row].value(C.Col), QString::fromUtf8(C.Text)) << C.Row << "," << C.Col;
    // Trailing empty cells are not cells of the row.
    EXPECT_EQ(Data.Rows[4].size(), 2);
}

TEST(SheetReader, XlsxRawPartsInlineStringsFormulasAndGaps)
{
    const TSheetData Data = ReadSpreadsheet(SheetFile(QStringLiteral("raw.xlsx")));
    ASSERT_TRUE(Data.Ok()) << Data.Error.toStdString();
    EXPECT_EQ(Data.SheetTitles, QStringList{QStringLiteral("Raw")});
    ASSERT_EQ(Data.Rows.size(), 4);
    EXPECT_EQ(Data.Rows[0], QStringList({QStringLiteral("shared & plain"), QStringLiteral("rich text "), QString(),
                                         QStringLiteral("inline <x>")}));
    EXPECT_EQ(Data.Rows[1], QStringList({QStringLiteral("21"), QStringLiteral("42"), QStringLiteral("ab"),
                                         QStringLiteral("TRUE"), QStringLiteral("#DIV/0!")}));
    EXPECT_TRUE(Data.Rows[2].isEmpty()); // the missing row 3 keeps its place
    EXPECT_EQ(Data.Rows[3], QStringList({QString(), QStringLiteral("inline")}));
}

TEST(SheetReader, BadFilesGiveAnErrorAndNoRows)
{
    for (const char* Name : {"broken.xlsx", "notabook.xlsx", "missing.xlsx", "badcrc.xlsx"}) {
        const TSheetData Data = ReadSpreadsheet(SheetFile(QString::fromLatin1(Name)));
        EXPECT_FALSE(Data.Ok()) << Name;
        EXPECT_TRUE(Data.Rows.isEmpty()) << Name;
    }
    // The reasons are the user's words and name the file and its part.
    struct Case {
        const char* Name;
        const char* Why; // after "Súbor <file> sa nedá načítať: "
    } Reasons[] = {
        {"badcrc.xlsx", "xl/worksheets/sheet1.xml: poškodený archív zip"},
        {"noprefix.xlsx", "xl/workbook.xml: chybné XML na riadku 3, v stĺpci 51"},
        {"bzip2.xlsx", "xl/worksheets/sheet1.xml: nepodporovaná kompresia"},
        {"badheader.xlsx", "xl/worksheets/sheet1.xml: poškodený archív zip"},
        {"outside.xlsx", "neplatná časť hárka xl/../../../etc/passwd"},
    };
    for (const Case& C : Reasons) {
        const QString File = SheetFile(QString::fromLatin1(C.Name));
        EXPECT_EQ(ReadSpreadsheet(File).Error, QStringLiteral("Súbor %1 sa nedá načítať: %2").arg(File, QString::fromUtf8(C.Why)));
    }
    // Text that is neither format.
    QFile F(SheetFile(QStringLiteral("plain.xls")));
    ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    F.write("Name;City\n");
    F.close();
    EXPECT_FALSE(ReadSpreadsheet(F.fileName()).Ok());
}

TEST(SheetReader, NumberAndDateTexts)
{
    EXPECT_EQ(SheetNumberText(42), QStringLiteral("42"));
    EXPECT_EQ(SheetNumberText(1234567.25), QStringLiteral("1234567.25"));
    EXPECT_EQ(SheetNumberText(0.30000000000000004), QStringLiteral("0.30000000000000004"));
    EXPECT_EQ(SheetNumberText(-0.0), QStringLiteral("0"));
    EXPECT_EQ(SheetDateText(43529, true, false), QStringLiteral("5.3.2019"));
    EXPECT_EQ(SheetDateText(43529.999999999, true, true), QStringLiteral("6.3.2019 0:00:00"));
    EXPECT_EQ(SheetDateText(0.5, false, true), QStringLiteral("12:00:00"));
}

TEST(SheetReader, XlsCellTextsByTypeAgreeWithTheIndependentReader)
{
    // types-small.xls keeps its workbook in the compound file's mini stream.
    for (const char* Name : {"types.xls", "types-small.xls"}) {
        SCOPED_TRACE(Name);
        const QString File = SheetFile(QLatin1String(Name));
        const TSheetData Data = ReadSpreadsheet(File);
        ASSERT_TRUE(Data.Ok()) << Data.Error.toStdString();
        EXPECT_EQ(Data.SheetTitles, QStringList({QStringLiteral("Firmy"), QStringLiteral("Druhy"), QStringLiteral("Treti")}));
        ASSERT_EQ(Data.Rows.size(), 5);
        EXPECT_EQ(Data.Rows[0], QStringList({QStringLiteral("Name"), QStringLiteral("Amount"), QStringLiteral("Date"),
                                             QStringLiteral("Time"), QStringLiteral("When"), QString(), QStringLiteral("Last")}));
        EXPECT_EQ(Data.Rows[1], QStringList({QStringLiteral("Alfa s.r.o."), QStringLiteral("42"), QStringLiteral("5.3.2019"),
                                             QStringLiteral("9:05:07"), QStringLiteral("5.3.2019 14:07:00"), QString(),
                                             QStringLiteral("x")}));
        EXPECT_EQ(Data.Rows[2].value(0), QStringLiteral("Beta čučoriedka"));
        EXPECT_EQ(Data.Rows[2].value(1), QStringLiteral("1234.5"));
        EXPECT_EQ(Data.Rows[2].value(4), QStringLiteral("2.1.1999 0:00:01"));
        EXPECT_EQ(Data.Rows[3].value(1), QStringLiteral("0.1"));
        EXPECT_EQ(Data.Rows[4], QStringList({QStringLiteral("Delta"), QStringLiteral("-7")}));

        // xlrd reads the same texts and numbers from the file.
        const borvik::test::ChildResult P = borvik::test::RunChild(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"), QStringLiteral("import sys, xlrd\n"
                                                  "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                                  "print(s.nrows, s.cell_value(2, 0), s.cell_value(2, 1))"),
             File});
        ASSERT_TRUE(P.Ok()) << P.Err.toStdString();
        EXPECT_EQ(QString::fromUtf8(P.Out).trimmed(), QStringLiteral("5 Beta čučoriedka 1234.5"));
    }
}

TEST(SheetReader, DamagedXlsGivesAnError)
{
    const TSheetData Data = ReadSpreadsheet(SheetFile(QStringLiteral("damaged.xls")));
    EXPECT_FALSE(Data.Ok());
    EXPECT_TRUE(Data.Rows.isEmpty());
}

TEST(SheetReader, XlsWhoseStructureMisleadsTheLibraryIsRefused)
{
    // Found by tests/fuzz, each refused before the library behind the .xls
    // reader sees it: a directory entry claiming a 5632-byte name, and a
    // directory sector number beyond the file that wraps round onto such an
    // entry (the name is copied into a fixed stack buffer); a second
    // shared-string table (copied past the end of a heap buffer); a 5 KB
    // file whose workbook stream claims 2.2 GB (seconds spent walking it);
    // a record running past the stream's end (10 MB kept for ever; the
    // workbook claiming millions of rows below has one too).
    for (const char* Name : {"xls-directory-name-overflow.xls", "xls-directory-sector-wrap.xls",
                             "xls-second-string-table.xls", "xls-workbook-size-claim.xls",
                             "xls-record-past-stream-end.xls", "xls-dimensions-claim.xls"}) {
        SCOPED_TRACE(Name);
        const QString File = QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/") + QLatin1String(Name);
        for (const TSheetData& Data : {ReadXls(File), ReadSpreadsheet(File)}) {
            EXPECT_EQ(Data.Error, QStringLiteral("Súbor %1 nie je čitateľný zošit XLS").arg(File));
            EXPECT_TRUE(Data.Rows.isEmpty());
        }
    }
}

TEST(SheetReader, XlsxWithSizeClaimsBeyondTheFileIsRefused)
{
    // Zip entries claiming 1 GB unpacked and 2 GB packed in a 2 KB file
    // (found by tests/fuzz): refused as damaged before anything is reserved.
    for (const char* Name : {"xlsx-entry-size-claim.xlsx", "xlsx-packed-size-claim.xlsx"}) {
        SCOPED_TRACE(Name);
        const TSheetData Data = ReadXlsx(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/") + QLatin1String(Name));
        EXPECT_FALSE(Data.Ok());
        EXPECT_TRUE(Data.Rows.isEmpty());
    }
}

TEST(SheetReader, XlsThatCrashesTheLibraryIsReportedAsUnreadable)
{
    // A worksheet with a second size record makes freexl free a wild pointer
    // (found by tests/fuzz). The library reads in a child process: the
    // child dies, the reader says the file is unreadable, the client and its
    // next read go on.
    const QString File = QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/xls-second-dimensions.xls");
    const TSheetData Data = ReadXls(File);
    EXPECT_EQ(Data.Error, QStringLiteral("Súbor %1 nie je čitateľný zošit XLS").arg(File));
    EXPECT_TRUE(Data.Rows.isEmpty());
    EXPECT_TRUE(ReadXls(SheetFile(QStringLiteral("types.xls"))).Ok());
}

TEST(SheetReader, XlsClaimingMoreRowsThanAFormatHoldsIsRefused)
{
    // A 5 KB workbook whose sheet claims some 165 million rows (found by
    // tests/fuzz; its last record made to fit the stream, so that only the
    // claim is wrong): refused, nothing reserved, no cell walked.
    const QString File = QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/xls-dimensions-claim-whole.xls");
    const TSheetData Data = ReadXls(File);
    EXPECT_EQ(Data.Error, QStringLiteral("Prvý hárok zošita %1 sa nedá prečítať").arg(File));
    EXPECT_TRUE(Data.Rows.isEmpty());
}

TEST(SheetReader, XlsxWhoseSizesWouldExhaustMemoryIsRefusedWithTheFileNamed)
{
    // The crafted workbooks of make_hostile.py: the small ones are kept as
    // fixtures, the large ones are written here. Each used to take memory
    // in proportion to its claim (a 205 KB file took 1.4 GB, a 2 GiB cell
    // aborted the client); now each is refused at its limit.
    static QTemporaryDir Generated;
    const QString Sheet = QStringLiteral("xl/worksheets/sheet1.xml: ");
    struct Case {
        const char* Name;
        bool Fixture;
        QString Why; // after "Súbor <file> sa nedá načítať: "
    } Cases[] = {
        {"xlsx-shared-strings-bomb", true, QStringLiteral("časť xl/sharedStrings.xml sa rozbaľuje viac ako 200-násobne")},
        {"xlsx-cell-256mb", false, QStringLiteral("časť xl/worksheets/sheet1.xml sa rozbaľuje viac ako 200-násobne")},
        {"xlsx-cell-2mb", true, Sheet + QStringLiteral("text alebo značka dlhšia ako 1048576 bajtov")},
        {"xlsx-cell-too-long", true, Sheet + QStringLiteral("bunka A1 má viac ako 32767 znakov")},
        {"xlsx-deep-nesting", true, Sheet + QStringLiteral("prvky vnorené hlbšie ako 64")},
        {"xlsx-cell-gaps", true, Sheet + QStringLiteral("hárok má viac ako 10000000 buniek")},
        {"xlsx-rows-without-number", false, Sheet + QStringLiteral("hárok má viac ako 1048576 riadkov")},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString Dir = C.Fixture ? QStringLiteral(BORVIK_FIXTURES_DIR "/hostile") : Generated.path();
        if (!C.Fixture) {
            const borvik::test::ChildResult P = borvik::test::RunChild(
                QStringLiteral("/usr/bin/python3"),
                {QStringLiteral(BORVIK_EXCHANGE_TESTS "/make_hostile.py"), Dir, QLatin1String(C.Name)}, 120000);
            ASSERT_TRUE(P.Ok()) << P.Err.constData();
        }
        const QString File = Dir + u'/' + QLatin1String(C.Name) + QStringLiteral(".xlsx");
        const borvik::test::TPeakMemory Peak;
        const TSheetData Data = ReadSpreadsheet(File);
        EXPECT_EQ(Data.Error, QStringLiteral("Súbor %1 sa nedá načítať: %2").arg(File, C.Why));
        EXPECT_TRUE(Data.Rows.isEmpty());
        // The largest of them keeps 80 MB of cells before its limit.
        EXPECT_LT(Peak.AddedMb(), 128);
    }
}

TEST(SheetReader, ACancelledReadEndsWithItsOwnMessage)
{
    std::atomic<bool> Cancel{true};
    const borvik::TCancelScope Scope(&Cancel);
    for (const QString& File : {SheetFile(QStringLiteral("types.xlsx")), SheetFile(QStringLiteral("types.xls"))}) {
        const TSheetData Data = ReadSpreadsheet(File);
        EXPECT_EQ(Data.Error, QStringLiteral("Čítanie súboru %1 bolo zrušené.").arg(File));
        EXPECT_TRUE(Data.Rows.isEmpty());
    }
}

TEST(SheetReader, XlsxWithADocumentTypeIsRefusedBeforeItsEntitiesExpand)
{
    // A DTD's entity of 4,000 characters used 340,000 times in a cell, or in
    // a shared string, expanded to 5.2 GB before any limit spoke; in an
    // attribute it read "fine" at 2.6 GB, and entities got past the nesting
    // guard. No part of a workbook has a DTD: each is refused at its
    // declaration, in UTF-16 too (where the reader itself meets it).
    const QString Refused = QStringLiteral("obsahuje definíciu typu dokumentu (DOCTYPE), ktorú zošit nesmie mať");
    struct Case {
        const char* Name;
        const char* Part;
    } Cases[] = {
        {"sheet-cell-entity.xlsx", "xl/worksheets/sheet1.xml"},
        {"sheet-shared-strings-entity.xlsx", "xl/sharedStrings.xml"},
        {"xlsx-attribute-entity.xlsx", "xl/worksheets/sheet1.xml"},
        {"xlsx-doctype-utf16.xlsx", "xl/worksheets/sheet1.xml"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const QString File = QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/") + QLatin1String(C.Name);
        const borvik::test::TPeakMemory Peak;
        const TSheetData Data = ReadSpreadsheet(File);
        EXPECT_EQ(Data.Error, QStringLiteral("Súbor %1 sa nedá načítať: %2: %3").arg(File, QLatin1String(C.Part), Refused));
        EXPECT_TRUE(Data.Rows.isEmpty());
        EXPECT_LT(Peak.AddedMb(), 32);
    }
}

namespace {

// A source that cancels the thread's work once it has given Before bytes,
// and counts what it gives after that.
class TCancellingSource : public QIODevice {
public:
    TCancellingSource(std::atomic<bool>& Cancel, qint64 Before) : FCancel(Cancel), FBefore(Before)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 AfterCancel = 0;

protected:
    qint64 readData(char* Data, qint64 Max) override
    {
        // Endless markup that is no row: <w><x/><x/>...
        for (qint64 i = 0; i < Max; ++i)
            Data[i] = FGiven + i < 3 ? "<w>"[FGiven + i] : "<x/>"[(FGiven + i - 3) % 4];
        if (FCancel)
            AfterCancel += Max;
        FGiven += Max;
        if (FGiven >= FBefore)
            FCancel = true;
        return Max;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::atomic<bool>& FCancel;
    qint64 FBefore, FGiven = 0;
};

} // namespace

TEST(SheetReader, ACancelIsNoticedWithinEverySixtyFourKilobytesOfMarkup)
{
    // A 6 MB workbook holding 1 GiB of markup outside any row held the
    // closing import window for 32 s: the read looked for a cancel only at
    // rows. Now the XML guard looks at every read it passes on.
    std::atomic<bool> Cancel{false};
    const borvik::TCancelScope Scope(&Cancel);
    auto Source = std::make_unique<TCancellingSource>(Cancel, 10 * 1024 * 1024);
    TCancellingSource& Counted = *Source;
    TBoundedXmlDevice Device(std::move(Source), borvik::limits::SheetXmlTokenBytes, 64);
    QXmlStreamReader Xml(&Device);
    while (!Xml.atEnd())
        Xml.readNext();
    EXPECT_TRUE(Device.Cancelled());
    EXPECT_LE(Counted.AfterCancel, TBoundedXmlDevice::ReadChunk);

    // The whole reader: 256 MiB of elements before the rows, cancelled from
    // another thread while it reads them.
    static QTemporaryDir Generated;
    const borvik::test::ChildResult P = borvik::test::RunChild(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(BORVIK_EXCHANGE_TESTS "/make_hostile.py"), Generated.path(),
         QStringLiteral("xlsx-markup-outside-rows")},
        120000);
    ASSERT_TRUE(P.Ok()) << P.Err.constData();
    const QString File = Generated.filePath(QStringLiteral("xlsx-markup-outside-rows.xlsx"));
    Cancel = false;
    std::thread Closer([&Cancel] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        Cancel = true;
    });
    const TSheetData Data = ReadSpreadsheet(File);
    Closer.join();
    EXPECT_EQ(Data.Error, QStringLiteral("Čítanie súboru %1 bolo zrušené.").arg(File));
    EXPECT_TRUE(Data.Rows.isEmpty());
}

TEST(SheetReader, XlsOfOneLongStringInEveryCellIsToldOnceAndKeptOnce)
{
    // 140,000 cells of one string of 4,000 characters, a 1.9 MB workbook:
    // the child that reads it told the string in full for every cell, 590 MB
    // received whole before the sheet's 512 MB text limit refused it (with
    // longer strings the answer passed 1 GiB, 2 GB at the peak). A shared
    // string is now told once and kept once, and what the child tells is
    // read value by value as it arrives, each text held to a cell's limit.
    static QTemporaryDir Generated;
    const QString File = Generated.filePath(QStringLiteral("same-string.xls"));
    const QString Text = QStringLiteral("Dlhý text ").repeated(400);
    QFile Json(Generated.filePath(QStringLiteral("text.json")));
    ASSERT_TRUE(Json.open(QIODevice::WriteOnly));
    Json.write('"' + Text.toUtf8() + '"');
    Json.close();
    const borvik::test::ChildResult P = borvik::test::RunChild(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec /usr/bin/python3 \"$0\" --same 560 250 \"$1\" Hárok < \"$2\""),
         QStringLiteral(BORVIK_EXCHANGE_TESTS "/make_xls.py"), File, Json.fileName()},
        120000);
    ASSERT_TRUE(P.Ok()) << P.Err.constData();
    const borvik::test::TPeakMemory Peak;
    const TSheetData Data = ReadSpreadsheet(File);
    ASSERT_TRUE(Data.Ok()) << Data.Error.toStdString();
    ASSERT_EQ(Data.Rows.size(), 560);
    EXPECT_EQ(Data.Rows.RowSize(559), 250);
    EXPECT_EQ(Data.Rows.Cell(559, 249), Text);
    EXPECT_EQ(Data.Rows.Pool().size(), Text.toUtf8().size());
    EXPECT_LT(Peak.AddedMb(), 64);
}
