// The client's own plug-in modules, loaded as the client loads them: this
// program is built beside the client, links none of the modules' code and
// gets the loader from the program's start-up. One action per module, its
// result read back by an independent reader (or the test server), and what
// a module that cannot be loaded does to the action that needs it.

#include "ReportTestSupport.h"

#include "api/CrmApi.h"
#include "api/HttpClient.h"
#include "dashboard/GridExport.h"
#include "forms/DataForm.h"
#include "modules/HttpModule.h"
#include "modules/PdfModule.h"
#include "modules/XlsxModule.h"
#include "platform/Modules.h"
#include "report/Export.h"
#include "report/Report.h"
#include "shell/Startup.h"
#include "support/TestServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace borvik::report;
using borvik::test::TestServer;

namespace {

class Modules : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Data = new TDataForm();
        DataForm = Data;
        InstallProgramHooks(Data);
        const QString Bands = QStringLiteral(R"(
    <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="718" DataSetName="Companies">%1</TfrxMasterData>)")
                                  .arg(reporttest::Memo(QStringLiteral("D1"), 0, 0, 300, 20,
                                                        QStringLiteral("[Companies.\"name\"]")));
        ASSERT_TRUE(Prepared.loadFromBytes(reporttest::Fr3(Bands)));
        Prepared.setLocale(QLocale::c());
        Prepared.addDataSource(&Companies);
        ASSERT_TRUE(Prepared.prepare());
    }

    void TearDown() override
    {
        delete Data.data();
        DataForm = nullptr;
    }

    QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }

    TCrmApi Api;
    ScopedCrmApi Installed{&Api};
    QPointer<TDataForm> Data;
    QTemporaryDir Dir{QDir::tempPath() + QStringLiteral("/modules-XXXXXX")};
    TableDataSource Companies = reporttest::Companies(3);
    Report Prepared;
};

// Runs first (the tests run in the order written): once a module is loaded
// it stays for the process.
TEST_F(Modules, OneThatCannotBeLoadedFailsItsActionWithAClearMessage)
{
    // The client's folder holds this program: the start-up looks there.
    EXPECT_EQ(borvik::ModuleFolder(), QCoreApplication::applicationDirPath());
    // The PDF module standing in for the Excel one: a library, but no module
    // of that name.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/libborvik_pdf.so"),
                            Path("libborvik_xlsx.so")));
    const struct {
        const char* Folder;
        const char* Reason;
    } Cases[] = {
        // The system's own reason is in the desktop's language: the file it names is not.
        {"missing", "libborvik_xlsx.so: "},
        {"", "súbor nie je modul programu"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Folder);
        borvik::InstallModuleLoader(Dir.filePath(QString::fromLatin1(Case.Folder)), &TranslateText);
        SheetOptions Options;
        const QString File = Path("list.xlsx");
        const Status S = exportXlsx(Prepared.prepared(), File, Options);
        EXPECT_FALSE(S);
        EXPECT_TRUE(S.error.contains(QStringLiteral("Súčasť programu %1").arg(Dir.filePath(QString::fromLatin1(Case.Folder)))))
            << S.error.toStdString();
        EXPECT_TRUE(S.error.contains(QString::fromUtf8(Case.Reason))) << S.error.toStdString();
        EXPECT_FALSE(QFile::exists(File));
        EXPECT_EQ(QDir(Dir.path()).entryList({QStringLiteral("*.xlsx*"), QStringLiteral("*.part")}, QDir::Files),
                  QStringList());
    }
    // Installed again, the same action works: a failure is not kept.
    InstallProgramHooks(Data);
    ASSERT_TRUE(exportXlsx(Prepared.prepared(), Path("list.xlsx"), SheetOptions()));
}

TEST_F(Modules, PdfOutlineAndProtectionAreWrittenThroughTheModule)
{
    PdfOptions Options;
    Options.protect = true;
    Options.allowPrint = true;
    Options.fitWindow = true;
    const QString File = Path("list.pdf");
    const Status S = exportPdf(Prepared.prepared(), File, Options);
    ASSERT_TRUE(S) << S.error.toStdString();
    QString Error;
    const QString Info = reporttest::RunTool(QStringLiteral("pdfinfo"), {File}, &Error);
    ASSERT_TRUE(Error.isEmpty()) << Error.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+yes"))));
    const QString Text = reporttest::RunTool(QStringLiteral("pdftotext"), {File, QStringLiteral("-")}, &Error);
    EXPECT_TRUE(Text.contains(QStringLiteral("Company 1"))) << Text.toStdString();
}

TEST_F(Modules, ExcelExportIsWrittenThroughTheModule)
{
    const QString File = Path("companies.xlsx");
    const Status S = exportXlsx(Prepared.prepared(), File, SheetOptions());
    ASSERT_TRUE(S) << S.error.toStdString();
    QString Error;
    const QString Cells = reporttest::RunTool(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import openpyxl,sys\n"
                        "ws=openpyxl.load_workbook(sys.argv[1]).active\n"
                        "print('|'.join(str(c.value) for r in ws.iter_rows() for c in r if c.value is not None))"),
         File},
        &Error);
    ASSERT_TRUE(Error.isEmpty()) << Error.toStdString();
    EXPECT_TRUE(Cells.contains(QStringLiteral("Company 1|Company 2|Company 3"))) << Cells.toStdString();
}

TEST_F(Modules, TheServerIsAskedThroughTheModule)
{
    THttpClient Http;
    Http.ExtraCaFile = TestServer::caFile();
    const THttpResult R = Http.Get(TestServer::baseUrl());
    EXPECT_TRUE(R.Answered) << R.Error.toStdString();
    EXPECT_GT(R.Status, 0);
    // The module's TLS state of a worker goes with the worker.
    EndHttpThread();
}

} // namespace
