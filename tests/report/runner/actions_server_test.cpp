// The report actions of grids and scripts against the test server: the
// script preview of several records, the grid's run and design actions,
// the designer's launch, the stand-alone preview window and the script
// export.

#include "ReportSession.h"

#include "core/CrmEdit.h"
#include "core/GridModel.h"
#include "forms/DatePopup.h"
#include "report/EngineText.h"
#include "report/Report.h"
#include "report/runner/PrintPreview.h"
#include "report/designer/ReportDesigner.h"
#include "report/view/ReportPreview.h"
#include "support/WaitForRequests.h"

#include <QCalendarWidget>
#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTemporaryDir>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

const QString Card = QStringLiteral("company_card");
const QString First = QStringLiteral("C0000000-0000-4000-8000-000000000001");
const QString Second = QStringLiteral("C0000000-0000-4000-8000-000000000002");

// Every text run of the pages, joined.
QString PagesText(const borvik::report::PreparedReport& R)
{
    QStringList out;
    for (const auto& page : R.pages)
        for (const auto& item : page.items)
            if (item.kind == borvik::report::Primitive::Kind::Text)
                out << item.text;
    return out.join(u'\n');
}

QString CompanyName(ReportSession& R, const QString& ID)
{
    return R.F.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(ID))["name"].toString();
}

TEST(ReportActions, ScriptPreviewPutsEveryRecordIntoOnePreview)
{
    ReportSession R;
    int pages = -1;
    QString text;
    R.OnModal = [&](QDialog* D) {
        auto* preview = qobject_cast<TPrintPreview*>(D);
        ASSERT_TRUE(preview);
        EXPECT_EQ(S(preview->windowTitle()), "Náhľad");
        pages = preview->Preview()->pageCount();
        text = PagesText(preview->Preview()->report());
    };
    ScriptServices().PreviewReport(Card, First + u'|' + Second);
    EXPECT_EQ(pages, 2);
    EXPECT_TRUE(text.contains(CompanyName(R, First))) << S(text);
    EXPECT_TRUE(text.contains(CompanyName(R, Second))) << S(text);
    EXPECT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));

    // An empty ID gives an empty preview, still shown.
    pages = -1;
    ScriptServices().PreviewReport(Card, QString());
    EXPECT_EQ(pages, 0);

    // A report without its template: one message, no preview.
    pages = -1;
    ScriptServices().PreviewReport(QStringLiteral("no_template"), First + u'|' + Second);
    EXPECT_EQ(pages, -1);
    EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Šablóna zostavy sa nenašla: no_such_template")});
}

TEST(ReportActions, CompanyFormPrintButtonPreviewsTheCard)
{
    ReportSession R;
    QString text;
    R.OnModal = [&](QDialog* D) {
        if (auto* preview = qobject_cast<TPrintPreview*>(D))
            text = PagesText(preview->Preview()->report());
    };
    TCompiler host;
    ASSERT_TRUE(host.LoadSystemAction(QStringLiteral("COMPANY.PRINTCARD")));
    host.FormID = Second;
    ASSERT_TRUE(host.CompileCode());
    EXPECT_TRUE(host.RunCode());
    EXPECT_TRUE(text.contains(CompanyName(R, Second))) << S(text);
    const QJsonObject button = R.F.Row(QStringLiteral(
        "SELECT COUNT(*) AS n FROM sys_forms WHERE name = 'crm_company' AND form_xml LIKE '%action=\"COMPANY.PRINTCARD\"%'"));
    EXPECT_EQ(button["n"].toString(), QStringLiteral("1"));
}

TEST(ReportActions, PreviewWindowZoomsAndACancelledSaveChangesNothing)
{
    ReportSession R;
    R.OnModal = [&](QDialog* D) {
        auto* preview = qobject_cast<TPrintPreview*>(D);
        ASSERT_TRUE(preview);
        auto* pane = preview->Preview();
        ASSERT_EQ(pane->pageCount(), 1);
        EXPECT_EQ(preview->ToolButtons().size(), 10);
        for (int i = 0; i < 40; ++i)
            preview->ZoomInActionExecute();
        EXPECT_LE(pane->zoom(), 3.0 + 1e-9);
        for (int i = 0; i < 40; ++i)
            preview->ZoomOutActionExecute();
        EXPECT_GE(pane->zoom(), 0.3 - 1e-9);
        preview->ZoomFitActionExecute();
        EXPECT_DOUBLE_EQ(pane->zoom(), 1.0);

        const QString before = PagesText(pane->report());
        R.SaveAnswers.clear(); // every dialog is cancelled
        preview->PDFExportActionExecute();
        preview->XLSExportActionExecute();
        preview->WordExportActionExecute();
        preview->XLSXExportActionExecute();
        EXPECT_EQ(R.SaveFilters.size(), 4);
        EXPECT_EQ(pane->pageCount(), 1);
        EXPECT_EQ(PagesText(pane->report()), before);
        EXPECT_FALSE(pane->isLocked());
        EXPECT_TRUE(R.Messages.isEmpty());
        EXPECT_TRUE(R.Opened.isEmpty());
    };
    ScriptServices().PreviewReport(Card, First);
    EXPECT_EQ(R.SaveFilters.size(), 4);
}

TEST(ReportActions, GridRunShowsTheReportWindow)
{
    ReportSession R;
    const QString id = R.F.Row(QStringLiteral("SELECT id FROM sys_print WHERE id_name = 'company_list'"))["id"].toString();
    QPointer<TPrintForm> form = RunReportById(id);
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(WaitForRequests(form));
    EXPECT_EQ(S(form->windowTitle()), "Zoznam firiem");
    EXPECT_TRUE(form->testAttribute(Qt::WA_DeleteOnClose));
    form->ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(form));
    EXPECT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    const int pages = form->Preview()->pageCount();
    EXPECT_GT(pages, 3);
    const QString text = PagesText(form->Preview()->report());
    EXPECT_TRUE(text.contains(QStringLiteral("Strana 1 z %1").arg(pages))) << S(text.left(400));
    form->close();
    Pump(20);
    EXPECT_FALSE(form);

    // Nothing for an empty ID; for an ID without a row the window closes
    // again once the server said so. The ID is quoted.
    R.F.S.ClearLog();
    EXPECT_EQ(RunReportById(QString()), nullptr);
    QPointer<TPrintForm> none = RunReportById(QStringLiteral("x\" OR \"1\"=\"1"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return none.isNull(); }, 60000));
    EXPECT_EQ(R.F.QueriesWith(QStringLiteral("WHERE ID=\"x\"\" OR \"\"1\"\"=\"\"1\"")), 1);
    EXPECT_TRUE(R.Messages.isEmpty());
}

TEST(ReportActions, ARecordsReportRunFromTheListSaysWhatItNeeds)
{
    ReportSession R;
    const QString id = R.F.Row(QStringLiteral("SELECT id FROM sys_print WHERE id_name = 'company_card'"))["id"].toString();
    R.F.S.ClearLog();
    QPointer<TPrintForm> form = RunReportById(id);
    ASSERT_TRUE(form);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.isNull(); }, 60000)) << "the empty report window stayed";
    EXPECT_EQ(R.Messages, QStringList{QString::fromUtf8("Zostava „Karta firmy“ sa tlačí pre jeden záznam: spustite ju "
                                                        "z karty toho záznamu.")});
    EXPECT_EQ(R.F.QueriesWith(QStringLiteral("FROM crm_company WHERE id")), 0) << "no query ran without the record";
    // Given its record, and in the designer, it sets up as before.
    R.Messages.clear();
    TPrintForm card;
    EXPECT_TRUE(card.SetupReport(Card, First, QString(), false));
    EXPECT_FALSE(card.NeedsItsRecord());
    TPrintForm design;
    design.ForDesign = true;
    design.SetupReport(Card, QString(), QString(), true);
    EXPECT_FALSE(design.NeedsItsRecord());
    EXPECT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
}

TEST(ReportActions, ReportsGridRunsTheSelectedReport)
{
    ReportSession R;
    QWidget window;
    window.resize(900, 500);
    auto* grid = new TCrmGrid(&window);
    grid->resize(900, 500);
    grid->SetSelector(R.F.Data.Selector());
    grid->OnActionEvent = [&](TCrmGrid* G, const QString& A) { R.F.Data.GridActionEvent(G, A); };
    grid->SetupGrid(QStringLiteral("report"));
    grid->Open();
    ASSERT_TRUE(WaitLoaded(grid));
    const QString id = R.F.Row(QStringLiteral("SELECT id FROM sys_print WHERE id_name = 'activity_overview'"))["id"].toString();
    const auto* store = grid->Model()->Store();
    ASSERT_TRUE(store);
    for (size_t i = 0; i < store->Rows.size(); ++i)
        if (store->Rows[i].ID == id)
            grid->Tree()->setCurrentIndex(grid->Model()->index(int(i), 0));
    ASSERT_EQ(grid->SelectedID(), id);

    R.F.Data.GridActionEvent(grid, QStringLiteral("sys_runreporting"));
    TPrintForm* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TPrintForm*>(w); f && f->isVisible())
            shown = f;
    ASSERT_TRUE(shown);
    ASSERT_TRUE(WaitForRequests(shown));
    EXPECT_EQ(S(shown->windowTitle()), "Prehľad aktivít");
    EXPECT_EQ(shown->ParameterControls().size(), 4);
    // The date parameter's button opens the date pop-up under its edit.
    auto* date = qobject_cast<TCrmEdit*>(shown->ParameterControls()[1]);
    ASSERT_TRUE(date);
    date->SetText(QStringLiteral("5.12.2026"));
    date->RunButton();
    auto* popup = shown->findChild<TDatePickerPopup*>();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->Edit.data(), date);
    EXPECT_EQ(popup->Calendar()->selectedDate(), QDate(2026, 12, 5));
    // Top-left corner at the edit's bottom-left corner (the window frame aside).
    const QPoint corner = date->mapToGlobal(QPoint(0, date->height()));
    EXPECT_LE((popup->frameGeometry().topLeft() - corner).manhattanLength(), 4)
        << popup->frameGeometry().x() << "," << popup->frameGeometry().y() << " vs " << corner.x() << "," << corner.y();
    delete shown;
}

TEST(ReportActions, EditReportByNameOpensTheDesignerWithExportTypeNone)
{
    ReportSession R;
    bool ran = false;
    R.OnModal = [&](QDialog* D) {
        ran = qobject_cast<TReportDesigner*>(D) != nullptr;
    };
    ScriptServices().EditReport(Card, First);
    EXPECT_TRUE(ran);
    // The report window's hidden "Edit" button does the same on its report.
    ran = false;
    {
        TPrintForm form;
        ASSERT_TRUE(form.SetupReport(Card, Second, QString(), false));
        form.EditButtonClick();
        ASSERT_TRUE(WaitForRequests(&form));
        EXPECT_TRUE(ran);
        EXPECT_EQ(S(form.Report().variable(QStringLiteral("ExportType"))), "'None'");
        EXPECT_EQ(form.DataSets()[0]->RowCount(), 1);
    }
    // A report without a row opens nothing and says so once.
    ran = false;
    ScriptServices().EditReport(QStringLiteral("nothing"), QString());
    EXPECT_FALSE(ran);
    EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Report don't exist. Report name:nothing")});
}

TEST(ReportActions, ExportFormatsAndDialogs)
{
    ReportSession R;
    EXPECT_EQ(S(ExportFilterLabel(QStringLiteral("pdf"))), "Adobe PDF");
    EXPECT_EQ(S(ExportFilterLabel(QStringLiteral("xls"))), "Microsoft Excel");
    EXPECT_EQ(S(ExportFilterLabel(QStringLiteral("PDF"))), "Unknown");
    QTemporaryDir dir;
    // An unknown format exports nothing.
    EXPECT_TRUE(ExportReport(Card, First, QStringLiteral("csv"), dir.filePath(QStringLiteral("a.csv")), false, false)
                    .isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.csv"))));
    // With the dialog: the prefix is removed for the initial name; a
    // cancelled dialog exports nothing and runs no report query.
    R.F.S.ClearLog();
    EXPECT_TRUE(ExportReport(Card, First, QStringLiteral("PDF"), QStringLiteral("CACHE:karta.pdf"), true, true).isEmpty());
    EXPECT_EQ(R.SaveFilters, QStringList{QStringLiteral("Unknown (*.PDF)")});
    EXPECT_EQ(R.F.QueriesWith(QStringLiteral("FROM sys_print")), 0);
    // A cache name that would leave the cache folder is refused.
    EXPECT_TRUE(ExportReport(Card, First, QStringLiteral("pdf"), QStringLiteral("CACHE:../x.pdf"), false, false).isEmpty());
    EXPECT_EQ(R.Messages.size(), 1);
}

} // namespace

TEST(ReportActions, TheEngineWarningsSpeakTheUsersLanguage)
{
    // The report hooks the program installs at start-up include the
    // engine's translation lookup; the demo has the English of its texts.
    ReportSession S;
    EXPECT_TRUE(borvik::report::hasTextLookup());
    S.F.S.Api.SetActiveLanguageID(5);
    borvik::report::Report R;
    ASSERT_TRUE(R.loadFromBytes(QByteArrayLiteral(
        R"(<TfrxReport><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">)"
        R"(<TfrxMasterData Name="M" Height="40" Top="10" RowCount="1">)"
        R"(<TfrxSubreport Name="S" Left="0" Top="0" Width="300" Height="20" Page="Page1"/>)"
        R"(<TfrxMemoView Name="T" Left="0" Top="20" Width="100" Height="20" Text="[Nic.x]"/>)"
        R"(</TfrxMasterData></TfrxReportPage></TfrxReport>)")));
    ASSERT_TRUE(R.prepare());
    EXPECT_EQ(R.warnings(), QStringList{QStringLiteral("Sub-report S includes its own page Page1; skipped")});
    // What the template names and the report lacks is said apart, in the same language.
    EXPECT_EQ(R.missingTexts(TranslateText), QStringList{QStringLiteral("The report does not know the function Nic.x")});
}
