// Desktop settings file, the local JSON writer, the form cache and the local
// folders (no server needed).

#include "api/Cache.h"
#include "api/CrmApi.h"
#include "api/DesktopSettings.h"
#include "api/JsonWriter.h"
#include "support/PeakMemory.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QByteArray ReadAll(const QString& FileName)
{
    QFile File(FileName);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void WriteAll(const QString& FileName, const QByteArray& Content)
{
    QFile File(FileName);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.write(Content);
}

TEST(JsonWriter, EscapesEverythingOutsidePrintableAscii)
{
    const struct {
        QString Text;
        const char* Expected;
    } Cases[] = {
        {QStringLiteral("plain text 123"), "\"plain text 123\""},
        {QString::fromUtf8("Kováčová"), "\"Kov\\u00e1\\u010dov\\u00e1\""},
        {QStringLiteral("a/b\\c\"d"), "\"a\\/b\\\\c\\\"d\""},
        {QStringLiteral("\t\r\n\b\f"), "\"\\t\\r\\n\\b\\f\""},
        {QString(QChar(1)) + QChar(0x7F), "\"\\u0001\\u007f\""},
        {QString::fromUtf8("€ 😀"), "\"\\u20ac \\ud83d\\ude00\""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(JsonEscapedString(C.Text), QByteArray(C.Expected)) << C.Expected;

    const QJsonObject Object{{"b", QJsonArray{1, 2.5, true, QJsonValue::Null}}, {"a", "x"}};
    EXPECT_EQ(JsonEscapedLine(Object), QByteArray("{\"a\":\"x\",\"b\":[1,2.5,true,null]}\r\n"));
}

TEST(DesktopSettings, WritesOneEscapedLineWithCrlf)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath("db/desktop settings"); // folder made on save
    TDesktopSettings Settings;
    Settings.UpdateForm("crm_company", QRect(10, 20, 300, 200));
    Settings.UpdateForm(QString::fromUtf8("crm_čísla/nové"), QRect(-5, 0, 640, 480));
    Settings.UpdateForm("crm_company", QRect(11, 21, 301, 201)); // updates, does not append
    Settings.UpdateForm("crm_none", std::nullopt);               // no window: nothing
    ASSERT_EQ(Settings.Count(), 2);

    EXPECT_EQ(Settings.SaveToFile(FileName), "");
    EXPECT_EQ(ReadAll(FileName),
              QByteArray("{\"formsConfig\":["
                         "{\"height\":201,\"left\":11,\"name\":\"crm_company\",\"top\":21,\"width\":301},"
                         "{\"height\":480,\"left\":-5,\"name\":\"crm_\\u010d\\u00edsla\\/nov\\u00e9\",\"top\":0,\"width\":640}"
                         "],\"storeFormsPositions\":true}\r\n"));

    TDesktopSettings Read;
    Read.UpdateForm("crm_contact", QRect(1, 2, 3, 4));
    ASSERT_TRUE(Read.LoadFromFile(FileName));
    ASSERT_EQ(Read.Count(), 3); // appended to what was there
    EXPECT_EQ(Read.Item(0)->FormName, "crm_contact");
    const TFormPosition* Czech = Read.FindForm(QString::fromUtf8("crm_čísla/nové"));
    ASSERT_NE(Czech, nullptr);
    EXPECT_EQ(QRect(Czech->Left, Czech->Top, Czech->Width, Czech->Height), QRect(-5, 0, 640, 480));
    EXPECT_EQ(Read.FindForm("Crm_Company"), nullptr); // exact case
}

TEST(DesktopSettings, AnEmptyListLeavesOutFormsConfig)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath("desktop settings");
    EXPECT_EQ(TDesktopSettings().SaveToFile(FileName), "");
    EXPECT_EQ(ReadAll(FileName), QByteArray("{\"storeFormsPositions\":true}\r\n"));
    TDesktopSettings Read;
    EXPECT_FALSE(Read.LoadFromFile(FileName));
    EXPECT_EQ(Read.Count(), 0);
}

TEST(DesktopSettings, DuplicatesStayAndTheFirstIsUsed)
{
    QTemporaryDir Dir;
    const QString FileName = Dir.filePath("desktop settings");
    WriteAll(FileName, "{\"formsConfig\":[{\"name\":\"f\",\"left\":1,\"top\":2},"
                       "{\"name\":\"f\",\"left\":9,\"width\":\"40\"}], \"other\": 1}");
    TDesktopSettings Settings;
    ASSERT_TRUE(Settings.LoadFromFile(FileName));
    ASSERT_EQ(Settings.Count(), 2);
    EXPECT_EQ(Settings.FindForm("f"), Settings.Item(0));
    EXPECT_EQ(Settings.Item(0)->Width, 0); // missing key
    Settings.UpdateForm("f", QRect(5, 5, 5, 5));
    EXPECT_EQ(Settings.Item(0)->Left, 5);
    EXPECT_EQ(Settings.Item(1)->Left, 9);
}

TEST(DesktopSettings, BadFilesAddNothingAndAFailedSaveSaysSo)
{
    QTemporaryDir Dir;
    TDesktopSettings Settings;
    EXPECT_FALSE(Settings.LoadFromFile(Dir.filePath("missing")));
    for (const QByteArray& Bad : {QByteArray("not json"), QByteArray("[1,2]"),
                                  QByteArray("{\"formsConfig\":7}"), QByteArray("{\"formsConfig\":[")}) {
        WriteAll(Dir.filePath("bad"), Bad);
        EXPECT_FALSE(Settings.LoadFromFile(Dir.filePath("bad"))) << Bad.constData();
    }
    EXPECT_EQ(Settings.Count(), 0);
    // A file larger than any settings file is not read at all.
    {
        QFile Huge(Dir.filePath("huge"));
        ASSERT_TRUE(Huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(Huge.resize((qint64(64) << 20) + 1));
    }
    const borvik::test::TPeakMemory Peak;
    EXPECT_FALSE(Settings.LoadFromFile(Dir.filePath("huge")));
    EXPECT_LT(Peak.AddedMb(), 16);

    // The folder cannot be made (a file stands in its place).
    WriteAll(Dir.filePath("blocker"), "x");
    EXPECT_EQ(Settings.SaveToFile(Dir.filePath("blocker/desktop settings")), "Can't save config file");
    // A folder in place of the file: the old content is not touched.
    QDir(Dir.path()).mkdir("taken");
    EXPECT_EQ(Settings.SaveToFile(Dir.filePath("taken")), "Can't save config file");
}

TEST(FormCache, NamesIgnoreCaseAndHoldOneEntryEach)
{
    TCache Cache;
    Cache.AddItem("crm_company")->SetData("{a}")->SetDataEx("{b}");
    EXPECT_EQ(Cache.AddItem("CRM_COMPANY"), Cache.GetItem("crm_company"));
    EXPECT_EQ(Cache.Count(), 1);
    ASSERT_NE(Cache.GetItem("Crm_Company"), nullptr);
    EXPECT_EQ(Cache.GetData("Crm_Company"), "{a}");
    EXPECT_EQ(Cache.GetItem("crm_company")->DataEx, "{b}");
    EXPECT_EQ(Cache.GetData("crm_contact"), "");
    Cache.Delete("crm_contact"); // absent: nothing
    EXPECT_EQ(Cache.Count(), 1);
    Cache.Delete("CRM_company");
    EXPECT_EQ(Cache.GetItem("crm_company"), nullptr);
}

TEST(LocalFolders, AreCreatedUnderTheProductFolderAndStayInside)
{
    QStandardPaths::setTestModeEnabled(true);
    TCrmApi Api;
    const QString Data = Api.AppDataPath();
    ASSERT_TRUE(Data.endsWith("/Borvik/")) << Data.toStdString();
    EXPECT_TRUE(QDir(Data).exists());
    EXPECT_TRUE(Api.AppPath().endsWith("/Borvik/"));
    EXPECT_NE(Api.AppPath(), Data);

    Api.SetDatabase("demo");
    const QString Reports = Api.AppDBPath("Reports");
    EXPECT_EQ(Reports, Data + "USER DATA/demo/Reports/");
    EXPECT_TRUE(QDir(Reports).exists());
    EXPECT_EQ(Api.DesktopSettingsFileName(), Data + "USER DATA/demo/desktop settings");

    Api.SetDatabase("../..");
    EXPECT_TRUE(QDir::cleanPath(Api.AppDBPath("../x")).startsWith(QDir::cleanPath(Data + "USER DATA/")));
}

} // namespace
