// The demo's stored import action against the test server: the companies of
// the sample spreadsheet land in MariaDB, with quotes and apostrophes intact.

#include "ExchangeTestSupport.h"

#include "exchange/XLSImportForm.h"
#include "script/host/ScriptHost.h"
#include "support/MessageRecorder.h"
#include "support/ServerSession.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

// Runs the demo's stored import over Sample and answers the wizard's result lines.
QString ImportSample(const QString& Sample)
{
    QString Result;
    QTimer::singleShot(0, [&Result, Sample] {
        auto* Form = qobject_cast<TXLSImportForm*>(QApplication::activeModalWidget());
        ASSERT_NE(Form, nullptr);
        Form->FileNameEdit->setText(Sample);
        Form->NextButtonClick();
        Form->NextButtonClick();
        auto* Poll = new QTimer(Form);
        QObject::connect(Poll, &QTimer::timeout, Form, [Form, &Result] {
            if (Form->Finished()) {
                Result = Form->ResultMemo->toPlainText();
                Form->CancelButtonClick();
            }
        });
        Poll->start(20);
    });
    TCompiler Host;
    EXPECT_TRUE(Host.LoadSystemAction(QStringLiteral("COMPANY.IMPORT")));
    EXPECT_TRUE(Host.CompileCode());
    EXPECT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    return Result;
}

QString SamplePath(const char* Name)
{
    return QStringLiteral(BORVIK_EXCHANGE_TESTS "/../server/demo/exchange/") + QString::fromLatin1(Name);
}

} // namespace

class XLSImportServer : public ::testing::TestWithParam<const char*> {};

TEST_P(XLSImportServer, StoredImportActionWritesTheSheetsRowsIntoTheDatabase)
{
    const QString Sample = QStringLiteral(BORVIK_EXCHANGE_TESTS "/../server/demo/exchange/") + QString::fromLatin1(GetParam());
    ServerSession Session(QStringLiteral("novak"), QStringLiteral("imp"));
    const int Before = Session.Sql(QStringLiteral("SELECT id FROM crm_company")).size();
    TMessageRecorder Recorder;
    Recorder.Answer = TScriptAnswer::Ok;
    const QStringList& Messages = Recorder.Messages;

    QString Result;
    QTimer::singleShot(0, [&Result, Sample] {
        auto* Form = qobject_cast<TXLSImportForm*>(QApplication::activeModalWidget());
        ASSERT_NE(Form, nullptr);
        Form->FileNameEdit->setText(Sample);
        Form->NextButtonClick();
        EXPECT_EQ(Form->MappingText(5), QStringLiteral("--")); // "Založená" is no target
        Form->NextButtonClick();
        auto* Poll = new QTimer(Form);
        QObject::connect(Poll, &QTimer::timeout, Form, [Form, &Result] {
            if (Form->Finished()) {
                Result = Form->ResultMemo->toPlainText();
                Form->CancelButtonClick();
            }
        });
        Poll->start(20);
    });
    TCompiler Host;
    ASSERT_TRUE(Host.LoadSystemAction(QStringLiteral("COMPANY.IMPORT")));
    ASSERT_TRUE(Host.CompileCode());
    ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join(u'\n').toStdString();
    EXPECT_EQ(Result, QStringLiteral("Importované firmy: 5"));

    EXPECT_EQ(Session.Sql(QStringLiteral("SELECT id FROM crm_company")).size(), Before + 5);
    const QJsonObject Row = Session.FirstRow(
        QStringLiteral("SELECT city, ico, email FROM crm_company WHERE name = 'Kníhkupectvo \"U Dvoch\" s.r.o.'"));
    EXPECT_EQ(Row.value(QStringLiteral("city")).toString(), QStringLiteral("Banská Bystrica"));
    EXPECT_EQ(Row.value(QStringLiteral("ico")).toString(), QStringLiteral("31411111"));
    EXPECT_EQ(Session.Sql(QStringLiteral("SELECT id FROM crm_company WHERE name = 'Stavby O\\'Neill a.s.'")).size(), 1);
}

INSTANTIATE_TEST_SUITE_P(DemoSamples, XLSImportServer, ::testing::Values("firmy.xlsx", "firmy.xls"));

TEST(XLSImportServerTwice, TheSameCompaniesFromBothSamplesAreUpdatedByTheirIco)
{
    ServerSession Session(QStringLiteral("novak"), QStringLiteral("imp"));
    TMessageRecorder Recorder;
    Recorder.Answer = TScriptAnswer::Ok;
    const int Before = Session.Sql(QStringLiteral("SELECT id FROM crm_company")).size();
    EXPECT_EQ(ImportSample(SamplePath("firmy.xlsx")), QStringLiteral("Importované firmy: 5"));
    // Changed in the database since: the next import brings it back.
    Session.Sql(QStringLiteral("UPDATE crm_company SET city = 'Inde' WHERE ico = '31411111'"));
    EXPECT_EQ(ImportSample(SamplePath("firmy.xls")), QStringLiteral("Importované firmy: 0\nAktualizované firmy: 5"));
    EXPECT_TRUE(Recorder.Messages.isEmpty()) << Recorder.Messages.join(u'\n').toStdString();
    EXPECT_EQ(Session.Sql(QStringLiteral("SELECT id FROM crm_company")).size(), Before + 5);
    EXPECT_TRUE(Session.Sql(QStringLiteral("SELECT ico FROM crm_company WHERE ico IN ('31411111', '36522222', '44633333', '50744444', '47855555') "
                                             "GROUP BY ico HAVING COUNT(*) > 1")).isEmpty());
    EXPECT_EQ(Session.FirstRow(QStringLiteral("SELECT city FROM crm_company WHERE ico = '31411111'"))
                  .value(QStringLiteral("city"))
                  .toString(),
              QStringLiteral("Banská Bystrica"));
}
