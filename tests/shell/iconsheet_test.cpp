// Icon sheets: cutting, names, broken sheets; the loaders' hand-over to the
// data module and the icon registry's lookups.

#include "forms/DataForm.h"
#include "shell/IconSheet.h"
#include "shell/ImgThread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A sheet `cells` icons wide whose cell i is filled with the colour (i+1)*20
// in red, so a cut can be told apart; names as one "icons" chunk per entry of
// `chunks` (keyword given with them).
QByteArray makeSheet(int size, int cells, const QList<QPair<QByteArray, QByteArray>>& chunks, bool alpha = true)
{
    QImage image(size * cells, size, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int i = 0; i < cells; ++i)
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                image.setPixel(i * size + x, y, qRgba((i + 1) * 20, x, y, alpha ? 200 : 255));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    for (const auto& [key, text] : chunks)
        png = AddPngTextChunk(png, key, text);
    return png;
}

struct SheetCase {
    const char* name;
    int size, cells;
    QList<QPair<QByteArray, QByteArray>> chunks;
    int expectedSize; // the list's cell size
    QStringList names;
    bool error;
};

class IconSheetTable : public testing::TestWithParam<SheetCase> {};

TEST_P(IconSheetTable, CutsTheNamedCells)
{
    const SheetCase& c = GetParam();
    const TIconSheet sheet = DecodeIconSheet(makeSheet(c.size, c.cells, c.chunks), c.expectedSize);
    EXPECT_EQ(sheet.Names, c.names) << c.name;
    ASSERT_EQ(sheet.Icons.size(), c.names.size()) << c.name;
    EXPECT_EQ(!sheet.Error.isEmpty(), c.error) << c.name << ": " << sheet.Error.toStdString();
    for (int i = 0; i < sheet.Icons.size(); ++i) {
        const QImage& icon = sheet.Icons[i];
        EXPECT_EQ(icon.size(), QSize(c.expectedSize, c.expectedSize)) << c.name;
        // The cell's own colour: red = (cell + 1) * 20, green = x, blue = y.
        const QColor px = QColor::fromRgba(icon.convertToFormat(QImage::Format_ARGB32).pixel(3, 5));
        EXPECT_EQ(px.red(), (i + 1) * 20) << c.name << " icon " << i;
        EXPECT_EQ(px.green(), 3) << c.name;
        EXPECT_EQ(px.blue(), 5) << c.name;
        EXPECT_EQ(px.alpha(), 200) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sheets, IconSheetTable,
    testing::Values(
        SheetCase{"three names of ten cells", 16, 10, {{"Icons", "add;delete;edit"}}, 16, {"add", "delete", "edit"}, false},
        SheetCase{"blank and line breaks separate", 16, 4, {{"icons", "a; b\r\nc  d;"}}, 16, {"a", "b", "c", "d"}, false},
        SheetCase{"large sheet of ten", 32, 10, {{"ICONS", "0;1;2;3;4;5;6;7;8;9"}}, 32,
                  {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, false},
        SheetCase{"other chunks are skipped", 16, 3, {{"Comment", "x;y"}, {"icons", "p;q"}}, 16, {"p", "q"}, false},
        SheetCase{"missing chunk", 16, 3, {{"Comment", "a;b"}}, 16, {}, true},
        SheetCase{"wrong height", 32, 3, {{"icons", "a;b;c"}}, 16, {}, true},
        SheetCase{"more names than cells keeps the cells", 16, 2, {{"icons", "a;b;c;d"}}, 16, {"a", "b"}, true}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(IconSheet, TextChunksAreReadInFileOrderAndSurviveTruncation)
{
    QByteArray png = makeSheet(16, 1, {});
    png = AddPngTextChunk(png, "second", "2");
    png = AddPngTextChunk(png, "first", "1"); // placed right after IHDR, so first
    const auto chunks = PngTextChunks(png);
    ASSERT_EQ(chunks.size(), 2);
    EXPECT_EQ(chunks[0].first, "first");
    EXPECT_EQ(chunks[1].second, "2");
    EXPECT_EQ(PngTextChunks(png.left(60)).size(), 1); // cut inside the second chunk
    EXPECT_TRUE(PngTextChunks("not a png").isEmpty());
}

TEST(IconSheet, BrokenFilesGiveNoIconsAndAnError)
{
    EXPECT_FALSE(DecodeIconSheet(QByteArray("\x89PNG\r\n\x1a\nrubbish", 15), 16).Error.isEmpty());
    QByteArray png = makeSheet(16, 2, {{"icons", "a;b"}});
    const TIconSheet cut = DecodeIconSheet(png.left(png.size() / 2), 16);
    EXPECT_TRUE(cut.Icons.isEmpty());
    EXPECT_FALSE(cut.Error.isEmpty());
}

QByteArray hostile(const char* name)
{
    QFile file(QStringLiteral(BORVIK_FIXTURES_DIR "/hostile/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

TEST(IconSheet, ChunkLengthsAreCheckedBeforeDecoding)
{
    // Found by fuzzing: 41 bytes whose second chunk claims 0x2f000013 bytes
    // made the decoder allocate ~788 MB before it noticed the file is short.
    const TIconSheet sheet = DecodeIconSheet(hostile("icon-sheet-huge-chunk.png"), 16);
    EXPECT_TRUE(sheet.Icons.isEmpty());
    EXPECT_EQ(sheet.Error, QStringLiteral("The icon sheet is not a readable PNG image."));
    // A whole sheet claiming a width beyond any real one is refused unread.
    QByteArray wide = makeSheet(16, 2, {{"icons", "a;b"}});
    wide[16] = char(0x7f);
    EXPECT_TRUE(DecodeIconSheet(wide, 16).Error.contains(QStringLiteral("too wide"))) << DecodeIconSheet(wide, 16).Error.toStdString();
    // A good sheet with chunks after the image data still loads.
    EXPECT_EQ(DecodeIconSheet(makeSheet(16, 2, {{"icons", "a;b"}}), 16).Names, (QStringList{"a", "b"}));
}

TEST(IconSheet, NamesChunkRefusesABogusHeader)
{
    // Found by fuzzing: the IHDR length 0x7ffffff0 became the insert position
    // and the output was padded to 2 GB.
    const QByteArray png = hostile("icon-sheet-huge-ihdr.png");
    ASSERT_EQ(png.size(), 33);
    EXPECT_EQ(AddPngTextChunk(png, "icons", "a"), png);
}

// Runs a loader on a folder and waits for its report on this thread.
TIconSheet runLoader(const QString& folder, int size)
{
    TImgThread thread(folder, size);
    bool finished = false;
    QObject::connect(&thread, &TImgThread::finished, [&finished] { finished = true; });
    thread.start();
    EXPECT_TRUE(QTest::qWaitFor([&finished] { return finished; }, 5000)) << "no completion for " << folder.toStdString();
    return thread.Sheet();
}

TEST(ImgThread, ReportsCompletionForGoodMissingAndBrokenSheets)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("good");
    QDir(dir.path()).mkpath("bad");
    QFile good(dir.filePath("good/icons.png"));
    ASSERT_TRUE(good.open(QIODevice::WriteOnly));
    good.write(makeSheet(16, 3, {{"icons", "x;y;z"}}));
    good.close();
    QFile bad(dir.filePath("bad/icons.png"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("this is no image");
    bad.close();

    EXPECT_EQ(runLoader(dir.filePath("good"), 16).Names, QStringList({"x", "y", "z"}));
    const TIconSheet missing = runLoader(dir.filePath("none"), 16);
    EXPECT_TRUE(missing.Icons.isEmpty());
    EXPECT_TRUE(missing.Error.isEmpty());
    const TIconSheet broken = runLoader(dir.filePath("bad"), 16);
    EXPECT_TRUE(broken.Icons.isEmpty());
    EXPECT_FALSE(broken.Error.isEmpty());
}

QList<QImage> icons(int n, int size)
{
    QList<QImage> list;
    for (int i = 0; i < n; ++i) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        list.append(image);
    }
    return list;
}

class Registry : public testing::Test {
protected:
    void SetUp() override { DataForm = &data; }
    void TearDown() override { DataForm = nullptr; }
    TDataForm data;
};

TEST_F(Registry, LooksUpNamesWithoutCaseAndFallsBackForSmallIconsOnly)
{
    data.LoadIcons(TIconSize::Small, icons(3, 16), {"add", "brightness-small", "Edit"});
    data.LoadIcons(TIconSize::Big, icons(2, 32), {"add", "edit"});
    EXPECT_EQ(data.ImageList.Count(), 3);
    EXPECT_EQ(data.SmallIconNames.Entries(), QStringList({"add=0", "brightness-small=1", "Edit=2"}));
    EXPECT_EQ(ImageIndexByName("EDIT"), 2);
    EXPECT_EQ(ImageIndexByName("unknown"), 1);
    EXPECT_EQ(ImageIndexByName(""), -1);
    EXPECT_EQ(BigImageIndexByName("Edit"), 1);
    EXPECT_EQ(BigImageIndexByName("unknown"), -1);
    EXPECT_EQ(BigImageIndexByName(""), -1);
    EXPECT_EQ(ImageIndexInList("add", nullptr), -1);
    EXPECT_EQ(ImageIndexInList("unknown", &data.ImageList), 1);
}

TEST_F(Registry, FallbackIsZeroWithoutBrightnessSmallAndFollowsTheLoadedSheet)
{
    // A miss before the sheet arrived must not pin the fallback for the run.
    EXPECT_EQ(ImageIndexByName("unknown"), 0);
    data.LoadIcons(TIconSize::Small, icons(3, 16), {"a", "b", "brightness-small"});
    EXPECT_EQ(ImageIndexByName("unknown"), 2);
    data.LoadIcons(TIconSize::Small, icons(2, 16), {"a", "b"});
    EXPECT_EQ(ImageIndexByName("unknown"), 0);
}

TEST_F(Registry, FirstOfTwoEqualNamesWins)
{
    data.LoadIcons(TIconSize::Small, icons(3, 16), {"a", "b", "A"});
    EXPECT_EQ(ImageIndexByName("a"), 0);
    EXPECT_EQ(data.SmallIconNames.Count(), 3);
}

TEST(RegistryWithoutDataModule, AnswersMinusOne)
{
    EXPECT_EQ(ImageIndexByName("add"), -1);
    EXPECT_EQ(BigImageIndexByName("add"), -1);
}

} // namespace
