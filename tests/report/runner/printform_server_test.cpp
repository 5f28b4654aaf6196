// The report window against the test server: setup from a "sys_print"
// row, the parameter panel, what the queries look like after the
// parameters went in, and the messages of missing rows and templates.

#include "ReportSession.h"

#include "core/CrmComboBox.h"
#include "report/kinds/DialogPage.h"
#include "core/CrmEdit.h"
#include "report/view/ReportPreview.h"
#include "support/WaitForRequests.h"

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>

namespace {

std::string S(const QString& s)
{
    return s.toStdString();
}

// The activity SQL the data source ran last (from the server's log).
QString LastQueryWith(ReportSession& R, const QString& Fragment)
{
    // Walks the log from newest to oldest and returns the first entry holding Fragment, so the
    // latest run of a query wins. An empty QString means nothing matched, which the tests use to
    // show that no query was sent.
    const QStringList q = R.F.S.Queries();
    for (auto it = q.crbegin(); it != q.crend(); ++it)
        if (it->contains(Fragment))
            return *it;
    return QString();
}

// Setup reads the sys_print row by id_name, builds one data source from its stored query and lays
// out the four parameter controls in a column under the report's title.
TEST(PrintForm, SetupBuildsTheParameterPanel)
{
    ReportSession R;
    TPrintForm form;
    // Clearing the log first means LastQueryWith sees only what SetupReport asked.
    R.F.S.ClearLog();
    form.SetupReport(QStringLiteral("activity_overview"), QString(), QString(), false);
    // The row is looked up with the report name in double quotes at the very end of the statement.
    EXPECT_TRUE(LastQueryWith(R, QStringLiteral("FROM sys_print")).endsWith(u"WHERE id_name=\"activity_overview\""));
    EXPECT_EQ(S(form.windowTitle()), "Prehľad aktivít");
    EXPECT_EQ(S(form.ReportFileName), "activity_overview");
    ASSERT_EQ(form.DataSets().size(), 1u);
    EXPECT_EQ(S(form.DataSets()[0]->name()), "Activity");
    // The stored query keeps its lines.
    EXPECT_TRUE(form.QueryList().value(0).contains(u"\nWHERE (@subject = '' OR"));

    const auto& controls = form.ParameterControls();
    // The controls come in the order the row lists its parameters: subject, date, type, company.
    ASSERT_EQ(controls.size(), 4);
    auto* subject = qobject_cast<TCrmEdit*>(controls[0]);
    auto* date = qobject_cast<TCrmEdit*>(controls[1]);
    auto* type = qobject_cast<TCrmComboBox*>(controls[2]);
    auto* company = qobject_cast<TCrmEdit*>(controls[3]);
    ASSERT_TRUE(subject && date && type && company);
    EXPECT_EQ(subject->CrmKind(), ekText);
    // The tops step by 45: 20, 65, 110, 155. Each control is 21 high, and the widths differ per
    // parameter.
    EXPECT_EQ(subject->geometry(), QRect(5, 20, 183, 21));
    EXPECT_EQ(date->CrmKind(), ekDate);
    EXPECT_EQ(date->geometry(), QRect(5, 65, 153, 21));
    EXPECT_EQ(type->geometry(), QRect(5, 110, 178, 21));
    // The pick list offers an empty entry, stores data values rather than shown texts, and holds
    // at least three entries once setup has filled it.
    EXPECT_TRUE(type->CrmShowNull());
    EXPECT_TRUE(type->CrmUseDataValue);
    EXPECT_GE(type->count(), 3);
    EXPECT_EQ(company->CrmKind(), ekLookup);
    EXPECT_EQ(S(company->CrmLookupName), "company");
    EXPECT_EQ(company->geometry(), QRect(5, 155, 153, 21));
    // The view button sits 35 below the last control (155 + 35 = 190). With no parameters it moves
    // to top 10, as the second-setup test checks.
    EXPECT_EQ(form.ViewReportButton()->geometry(), QRect(63, 190, 120, 21));
    EXPECT_TRUE(form.EditButton()->isHidden());
}

TEST(PrintForm, ParametersGoInSingleQuotedAlsoInsideTheQuerysQuotes)
{
    ReportSession R;
    // Counts crm_activity rows directly, with an optional WHERE suffix, to give the figure the
    // report's data source must match.
    auto count = [&R](const QString& Where) {
        return R.F.S.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM crm_activity") + Where)["n"].toVariant().toInt();
    };
    // A subject with every character that could end a quoted text.
    const QString id = R.F.S.FirstRow(QStringLiteral("SELECT id FROM crm_activity ORDER BY id LIMIT 1"))["id"].toString();
    // The C++ text passes "\\\\", which is "\\" in SQL, so the stored subject holds one backslash:
    // Ponuka it's a\b "x" 100%. The check near the end of this block reads it back that way.
    R.F.S.Sql(QStringLiteral("UPDATE crm_activity SET subject = 'Ponuka it''s a\\\\b \"x\" 100%' WHERE id = '%1'").arg(id));
    TPrintForm form;
    form.SetupReport(QStringLiteral("activity_overview"), QString(), QString(), false);
    // Empty parameters are '' (the stored query tests @p = ''), every
    // condition open: a rerun fills the stored text afresh and gives the
    // same rows, each field once.
    ASSERT_TRUE(form.PrepareData().isOk());
    auto& data = *form.DataSets()[0];
    const int rows = data.RowCount();
    EXPECT_EQ(rows, count(QString()));
    // A second PrepareData on the same form must give the same row count as the first.
    ASSERT_TRUE(form.PrepareData().isOk());
    EXPECT_EQ(data.RowCount(), rows);
    // A rerun must not add its fields to the data source a second time.
    EXPECT_EQ(data.fieldNames().count(QStringLiteral("subject")), 1);

    const auto& controls = form.ParameterControls();
    ASSERT_EQ(controls.size(), 4);
    auto* subject = qobject_cast<TCrmEdit*>(controls[0]);
    // The subject stands inside the query's own quotes (LIKE '%@subject%').
    subject->SetText(QStringLiteral("it's a\\b \"x\""));
    // Clearing just before the run lets LastQueryWith return this run's activity query.
    R.F.S.ClearLog();
    ASSERT_TRUE(form.PrepareData().isOk());
    QString sql = LastQueryWith(R, QStringLiteral("FROM crm_activity"));
    // Worked example: the typed quote is doubled, and the one backslash becomes two in the plain
    // comparison and four inside LIKE. The double quotes pass unchanged.
    EXPECT_TRUE(sql.contains(u"('it''s a\\\\b \"x\"' = '' OR a.subject LIKE '%it''s a\\\\\\\\b \"x\"%')")) << S(sql);
    // Only the row changed above carries this subject, so exactly one row must come back.
    ASSERT_EQ(data.RowCount(), 1) << S(sql);
    data.first();
    EXPECT_EQ(S(data.displayText(QStringLiteral("subject"))), "Ponuka it's a\\b \"x\" 100%");

    // Standing alone: a date, a pick-list value and the empty lookup.
    subject->SetText(QString());
    // The date typed day-first as 1.1.2000 reaches the SQL as '2000-1-1': year-month-day, without
    // zero padding.
    qobject_cast<TCrmEdit*>(controls[1])->SetText(QStringLiteral("1.1.2000"));
    // SetCrmDataValue picks the entry by its stored data value, so 'call' is what reaches the
    // query.
    qobject_cast<TCrmComboBox*>(controls[2])->SetCrmDataValue(QStringLiteral("call"));
    R.F.S.ClearLog();
    ASSERT_TRUE(form.PrepareData().isOk());
    sql = LastQueryWith(R, QStringLiteral("FROM crm_activity"));
    EXPECT_TRUE(sql.contains(u"('2000-1-1' = '' OR a.date_from >= '2000-1-1')")) << S(sql);
    EXPECT_TRUE(sql.contains(u"('call' = '' OR a.type_id = 'call')")) << S(sql);
    // An empty lookup gives '', and the first half of its condition ('' = '') keeps every row.
    EXPECT_TRUE(sql.contains(u"('' = '' OR a.company_id = '')")) << S(sql);
    // The report's rows must equal a direct count of 'call' activities, and the check below keeps
    // the comparison from passing on zero rows.
    EXPECT_EQ(data.RowCount(), count(QStringLiteral(" WHERE type_id = 'call'")));
    EXPECT_GT(data.RowCount(), 0);
    // The texts JSON became variables, the quote inside escaped.
    EXPECT_EQ(S(form.Report().variable(QStringLiteral("Note"))), "'Interný dokument – nešíriť, ''dôverné'''");
    // The texts become quoted expressions: outer single quotes, with any inner quote doubled.
    EXPECT_EQ(S(form.Report().variable(QStringLiteral("Title"))), "'Prehľad aktivít'");
}

TEST(PrintForm, ANumberParameterThatIsNoNumberIsRefused)
{
    ReportSession R;
    TPrintForm form;
    form.SetupReport(QStringLiteral("activity_overview"), QString(), QString(), false);
    auto* amount = qobject_cast<TCrmEdit*>(form.ParameterControls().value(0));
    ASSERT_TRUE(amount);
    // Switching the first control to a currency kind makes it parse its text as a number when the
    // view is asked for.
    amount->SetCrmKind(ekCurrency);
    amount->SetText(QStringLiteral("1.234,50")); // "." decimals here: no number
    R.F.S.ClearLog();
    // The click checks the parameters before any data is fetched, so the bad number stops the run
    // with a single message.
    form.ViewReportButtonClick();
    EXPECT_EQ(R.Messages, QStringList{QString::fromUtf8("Neplatné číslo: 1.234,50")});
    // The log was cleared just before the click, so an empty result shows that no activity query
    // was sent.
    EXPECT_TRUE(LastQueryWith(R, QStringLiteral("FROM crm_activity")).isEmpty()) << "nothing was asked";
}

TEST(PrintForm, SetupWithAnIdAndMasterDetail)
{
    ReportSession R;
    TPrintForm form;
    // The second company has two active contacts; the detail query reads
    // every contact sorted by surname, not by company.
    const QString id = QStringLiteral("C0000000-0000-4000-8000-000000000002");
    // Given an id, setup filters the master query to that record, and this report has no parameter
    // panel.
    form.SetupReport(QStringLiteral("company_card"), id, QString(), true);
    ASSERT_EQ(form.DataSets().size(), 2u);
    EXPECT_TRUE(form.ParameterControls().isEmpty());
    // The id is put into the master query in double quotes at its end.
    EXPECT_TRUE(form.QueryList()[0].endsWith(QStringLiteral("WHERE id = \"") + id + u'"'));
    // The detail's master source is the first data source itself, compared by pointer.
    EXPECT_EQ(form.DataSets()[1]->MasterSource(), form.DataSets()[0].get());
    ASSERT_TRUE(form.PrepareData().isOk());
    auto& master = *form.DataSets()[0];
    auto& detail = *form.DataSets()[1];
    master.first();
    ASSERT_FALSE(master.eof());
    QStringList contacts;
    // Walking the detail from first to eof yields only the rows of the current master: each
    // carries the master's company_id.
    for (detail.first(); !detail.eof(); detail.next()) {
        EXPECT_EQ(detail.displayText(QStringLiteral("company_id")), id);
        contacts << detail.displayText(QStringLiteral("surname"));
    }
    QStringList expected;
    for (const QJsonValue& v : R.F.S.Sql(QStringLiteral(
                                             "SELECT surname FROM crm_contact WHERE is_active = 1 AND company_id = '%1' ORDER BY surname, name")
                                             .arg(id)))
        expected << v.toObject()["surname"].toString();
    EXPECT_EQ(contacts, expected);
    EXPECT_EQ(expected.size(), 2);
    // The detail still holds far more rows than the two it yields here, so the master link filters
    // while walking, not in the fetch.
    EXPECT_GT(detail.RowCount(), 100);
    // The image folder is a quoted text expression.
    EXPECT_TRUE(form.Report().variable(QStringLiteral("ImagePath")).endsWith(u"/Cache/'"));
}

TEST(PrintForm, MissingRowAndMissingTemplateSaySo)
{
    ReportSession R;
    {
        TPrintForm form;
        // A name with a double quote finds no row. The message repeats the name as given, and no
        // data source is built.
        EXPECT_FALSE(form.SetupReport(QStringLiteral("no_such\"report"), QString(), QString(), false));
        EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Report don't exist. Report name:no_such\"report")});
        EXPECT_TRUE(form.DataSets().empty());
    }
    R.Messages.clear();
    {
        TPrintForm form;
        // The row exists but its template file does not; the message names the file from the row,
        // not the report.
        EXPECT_FALSE(form.SetupReport(QStringLiteral("no_template"), QString(), QString(), false));
        EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Šablóna zostavy sa nenašla: no_such_template")});
        // Viewing prepares nothing and shows nothing more.
        form.ViewReportButtonClick();
        ASSERT_TRUE(WaitForRequests(&form));
        // Still the single message from setup: the click adds none.
        EXPECT_EQ(R.Messages.size(), 1);
        EXPECT_EQ(form.Preview()->pageCount(), 0);
    }
    // A template name from the server never leaves the "Reports" folder.
    R.Messages.clear();
    // The filename is made to climb two folders up.
    R.F.S.Sql(QStringLiteral("UPDATE sys_print SET filename = '../../company_list' WHERE id_name = 'no_template'"));
    {
        TPrintForm form;
        form.SetupReport(QStringLiteral("no_template"), QString(), QString(), true);
        // Only the last part of the name survives: Reports folder + company_list + ".fr3".
        EXPECT_EQ(form.TemplateFileName(), R.F.S.Api.AppDBPath(QStringLiteral("Reports")) + QStringLiteral("company_list.fr3"));
    }
    // A row passed as unreadable JSON is no row.
    R.Messages.clear();
    {
        TPrintForm form;
        // The third argument passes the row as JSON. Text that cannot be parsed gives the same
        // message as a missing row, naming the report x.
        EXPECT_FALSE(form.SetupReport(QStringLiteral("x"), QString(), QStringLiteral("{not json"), false));
        EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Report don't exist. Report name:x")});
    }
}

TEST(PrintForm, AFailedQueryStillShowsTheReportThenSaysSo)
{
    ReportSession R;
    // Two queries are appended to company_list's stored ones: Broken reads a missing table, and
    // After comes after it. That makes three sources in all.
    R.F.S.Sql(QStringLiteral("UPDATE sys_print SET query_data = CONCAT(query_data, '<query name=\"Broken\">SELECT x FROM no_table</query><query name=\"After\">SELECT 1 AS one</query>') WHERE id_name = 'company_list'"));
    TPrintForm form;
    form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false);
    ASSERT_EQ(form.DataSets().size(), 3u);
    R.Messages.clear();
    R.F.S.ClearLog();
    int pagesWhenSaid = -1;
    // Swapping in this hook records the preview's page count at the moment the message appears, to
    // show the pages were already drawn.
    ReportUi().ShowMessage = [&](QWidget*, const QString& Text) {
        R.Messages << Text;
        pagesWhenSaid = form.Preview()->pageCount();
    };
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_EQ(R.Messages.size(), 1);
    // The one message names the source that failed.
    EXPECT_TRUE(R.Messages[0].contains(u"Broken"));
    // The companies fetched before the failure are in the report shown
    // before the message.
    EXPECT_GT(pagesWhenSaid, 0);
    QStringList texts;
    for (const auto& item : form.Preview()->report().pages.front().items)
        texts << item.text;
    const QString first = R.F.S.FirstRow(QStringLiteral("SELECT name FROM crm_company ORDER BY name LIMIT 1"))["name"].toString();
    EXPECT_TRUE(texts.contains(first)) << S(first);
    // The failed source is empty; the queries after it ran all the same.
    EXPECT_FALSE(LastQueryWith(R, QStringLiteral("SELECT 1 AS one")).isEmpty());
    // The failed source holds 0 rows, while After still holds its single row.
    EXPECT_EQ(form.DataSets()[1]->RowCount(), 0);
    EXPECT_EQ(form.DataSets()[2]->RowCount(), 1);
}

TEST(PrintForm, ASecondSetupReplacesTheFirst)
{
    ReportSession R;
    TPrintForm form;
    form.SetupReport(QStringLiteral("activity_overview"), QString(), QString(), false);
    // The second setup drops the first report's parameter controls, sources and variables:
    // company_card has two sources, no panel and no Title.
    form.SetupReport(QStringLiteral("company_card"), QStringLiteral("1"), QString(), false);
    EXPECT_EQ(form.ParameterControls().size(), 0);
    EXPECT_EQ(form.DataSets().size(), 2u);
    EXPECT_EQ(form.Report().dataSources().size(), 2u);
    EXPECT_FALSE(form.Report().hasVariable(QStringLiteral("Title")));
    // With no parameters the view button moves to top 10.
    EXPECT_EQ(form.ViewReportButton()->geometry(), QRect(63, 10, 120, 21));
}

TEST(PrintForm, PrintingBeforeThereArePagesSaysSo)
{
    ReportSession R;
    TPrintForm form;
    form.SetupReport(QStringLiteral("activity_overview"), QString(), QString(), false);
    R.Messages.clear();
    // Nothing has been viewed yet, so there are no prepared pages and printing shows one message.
    form.PrintReport();
    EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Zostava nemá žiadnu stranu na tlač.")});
}

TEST(PrintForm, ZoomButtonsStayInBounds)
{
    ReportSession R;
    TPrintForm form;
    // Forty steps in run past the limit; the zoom stops at 3.0, and the button shows it as a
    // percentage. The 1e-9 allows for floating-point error.
    for (int i = 0; i < 40; ++i)
        form.ZoomIn();
    EXPECT_LE(form.Preview()->zoom(), 3.0 + 1e-9);
    EXPECT_EQ(S(form.ZoomFitButton()->text()), "300 %");
    for (int i = 0; i < 40; ++i)
        form.ZoomOut();
    // Forty steps out stop at the 0.3 limit (30 %). ZoomFit then labels the button 100 %.
    EXPECT_GE(form.Preview()->zoom(), 0.3 - 1e-9);
    EXPECT_EQ(S(form.ZoomFitButton()->text()), "30 %");
    form.ZoomFit();
    EXPECT_EQ(S(form.ZoomFitButton()->text()), "100 %");
}

} // namespace

TEST(PrintForm, DialogPagesAskBeforeEachViewKeepTheirValuesAndACancelSaysSo)
{
    ReportSession R;
    const QString reports = R.F.S.Api.AppDBPath(QStringLiteral("Reports"));
    QFile file(reports + QStringLiteral("asked.fr3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The dialog page holds an edit preset to Žilina, a checked box and two buttons. Ok gives its
    // result by name (mrOk), and Stop gives the number 2.
    file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15">
  <TfrxDialogPage Name="Ask" Caption="Výber firiem" ClientWidth="280" ClientHeight="120">
    <TfrxEditControl Name="City" Left="8" Top="8" Width="150" Height="21" Text="Žilina"/>
    <TfrxCheckBoxControl Name="Active" Left="8" Top="36" Width="150" Height="17" Caption="Len aktívne" Checked="True"/>
    <TfrxButtonControl Name="Ok" Left="100" Top="80" Width="75" Height="25" Caption="OK" ModalResult="mrOk"/>
    <TfrxButtonControl Name="Stop" Left="190" Top="80" Width="75" Height="25" Caption="Zrušiť" ModalResult="2"/>
  </TfrxDialogPage>
  <TfrxReportPage Name="Page1">
    <TfrxMasterData Name="M" Height="20" Top="20" DataSetName="Company">
      <TfrxMemoView Name="N" Left="0" Top="0" Width="300" Height="20" Text="[Company.&#34;name&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)");
    file.close();
    // The row's filename 'asked' resolves to the asked.fr3 just written into the Reports folder.
    R.F.S.Sql(QStringLiteral("INSERT INTO sys_print (id, id_name, name, filename, query_data) VALUES "
                             "('R0000000-0000-4000-8000-00000000D1A1', 'asked', 'Opýtaná', 'asked', "
                             "'<query name=\"Company\">SELECT name FROM crm_company ORDER BY name LIMIT 3</query>')"));
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("asked"), QString(), QString(), false));

    // The person types a city and presses OK; the next run shows what was
    // typed; then the person presses the cancel button.
    QStringList shown;
    int run = 0;
    // Runs for each modal dialog the form opens. It records the shown city, plus a check mark if
    // the box is ticked, then types Nitra and unticks the box. Runs 1 and 2 press Ok; run 3
    // presses Stop.
    R.OnModal = [&](QDialog* d) {
        auto* city = d->findChild<QLineEdit*>(QStringLiteral("City"));
        auto* active = d->findChild<QCheckBox*>(QStringLiteral("Active"));
        ASSERT_TRUE(city && active);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("Výber firiem"));
        shown << city->text() + (active->isChecked() ? QStringLiteral(" ✓") : QString());
        city->setText(QStringLiteral("Nitra"));
        active->setChecked(false);
        d->findChild<QPushButton*>(++run < 3 ? QStringLiteral("Ok") : QStringLiteral("Stop"))->click();
    };
    // The first view asks through the dialog first, then fetches and draws one page of three
    // companies.
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    const int pages = form.Preview()->pageCount();
    EXPECT_EQ(pages, 1);
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    // Trace: run 1 shows the template's values (Žilina, ticked). Runs 2 and 3 show what run 1
    // typed (Nitra, unticked), because the dialog keeps its values between views.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Žilina ✓"), QStringLiteral("Nitra"), QStringLiteral("Nitra")}));
    EXPECT_EQ(R.Messages, QStringList{QStringLiteral("Zostava nebola pripravená: jej dialóg bol zrušený.")});
    // The cancelled third view adds the message but leaves the preview showing the pages from the
    // earlier view.
    EXPECT_EQ(form.Preview()->pageCount(), pages) << "the preview keeps what it showed";
    const auto* page = form.Report().dialogPages().at(0);
    EXPECT_EQ(page->controls[0].text, QStringLiteral("Nitra"));
    // The dialog page keeps the typed text and the result of the Stop button, 2.
    EXPECT_EQ(page->modalResult, 2);

    // Closing the window without a button cancels too.
    R.Messages.clear();
    // reject() closes the dialog without a button; this also cancels the view and gives one
    // message.
    R.OnModal = [](QDialog* d) { d->reject(); };
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    EXPECT_EQ(R.Messages.size(), 1);
}

TEST(PrintForm, ADialogsClicksRunTheTemplatesScriptInTheWindow)
{
    ReportSession R;
    const QString reports = R.F.S.Api.AppDBPath(QStringLiteral("Reports"));
    QFile file(reports + QStringLiteral("clicked.fr3"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script has two handlers. OnlyNamesClick sets the City text and hides the band named
    // CityBand when the box is checked. OkClick sets Title to City's text wrapped in quotes.
    file.write(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15" ScriptLanguage="PascalScript" ScriptText.Text="procedure OnlyNamesClick(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  City.Text := 'bez miest';&#13;&#10;  CityBand.Visible := not OnlyNames.Checked;&#13;&#10;end;&#13;&#10;procedure OkClick(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;  Set('Title', '''' + City.Text + '''');&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.">
  <TfrxDialogPage Name="Ask" Caption="Výber" ClientWidth="280" ClientHeight="120">
    <TfrxEditControl Name="City" Left="8" Top="8" Width="150" Height="21" Text="Žilina"/>
    <TfrxCheckBoxControl Name="OnlyNames" Left="8" Top="36" Width="150" Height="17" Caption="Len názvy" OnClick="OnlyNamesClick"/>
    <TfrxButtonControl Name="Ok" Left="100" Top="80" Width="75" Height="25" Caption="OK" ModalResult="1" OnClick="OkClick"/>
  </TfrxDialogPage>
  <TfrxReportPage Name="Page1">
    <TfrxReportTitle Name="T" Height="20" Top="0"><TfrxMemoView Name="H" Left="0" Top="0" Width="300" Height="20" Text="[Title]"/></TfrxReportTitle>
    <TfrxMasterData Name="CityBand" Height="20" Top="40" RowCount="1">
      <TfrxMemoView Name="C" Left="0" Top="0" Width="300" Height="20" Text="mesto"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)");
    file.close();
    R.F.S.Sql(QStringLiteral("INSERT INTO sys_print (id, id_name, name, filename, query_data) VALUES "
                             "('R0000000-0000-4000-8000-00000000D1A2', 'clicked', 'Kliknutá', 'clicked', "
                             "'<query name=\"Company\">SELECT name FROM crm_company ORDER BY name LIMIT 1</query>')"));
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("clicked"), QString(), QString(), false));
    QString shownAfterClick;
    R.OnModal = [&](QDialog* d) {
        auto* only = d->findChild<QCheckBox*>(QStringLiteral("OnlyNames"));
        ASSERT_TRUE(only);
        only->click(); // the script writes into the edit the window shows
        // The edit is read back after the click, so it shows the script's write to the live
        // window.
        shownAfterClick = d->findChild<QLineEdit*>(QStringLiteral("City"))->text();
        d->findChild<QPushButton*>(QStringLiteral("Ok"))->click();
        // Ok's ModalResult="1" becomes the dialog's result.
        EXPECT_EQ(d->result(), 1);
    };
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_TRUE(R.Messages.isEmpty()) << S(R.Messages.join(u';'));
    EXPECT_EQ(shownAfterClick, QStringLiteral("bez miest"));
    QStringList texts;
    for (const auto& p : form.Report().prepared().pages)
        for (const auto& it : p.items)
            if (it.kind == borvik::report::Primitive::Kind::Text)
                texts << it.text;
    // Trace: the click ticks OnlyNames, so CityBand and its "mesto" text are hidden. OkClick sets
    // Title to 'bez miest', which the title band prints. That leaves a single text.
    EXPECT_EQ(texts, QStringList{QStringLiteral("bez miest")});
}

TEST(PrintForm, AFailedQueryLeavesItsSourceEmptyAndTheRestIsFetched)
{
    ReportSession R;
    R.F.S.Sql(QStringLiteral(
        "INSERT INTO sys_print (id, id_name, name, filename, query_data, parameters_data, texts) VALUES "
        "('R0000000-0000-4000-8000-00000000FA11', 'half_failing', 'Napoly', 'no_such_template', "
        "'<query name=\"First\">SELECT name FROM crm_company ORDER BY name LIMIT 2</query>"
        "<query name=\"Broken\">SELECT nonsense FROM no_such_table</query>"
        "<query name=\"Last\">SELECT name FROM crm_company ORDER BY name LIMIT 3</query>', '', "
        "'{\"sk\":[{\"name\":\"Title\",\"value\":\"Napoly\"}]}')"));
    // Blocking, for scripts, and off the GUI thread, for the window.
    for (const bool blocking : {true, false}) {
        SCOPED_TRACE(blocking ? "PrepareData" : "PrepareDataThen");
        TPrintForm form;
        // The template file is missing, yet setup still builds the three sources from the row's
        // queries.
        form.SetupReport(QStringLiteral("half_failing"), QString(), QString(), true);
        ASSERT_EQ(form.DataSets().size(), 3u);
        borvik::report::Status s;
        if (blocking) {
            s = form.PrepareData();
        } else {
            bool done = false;
            // The callback receives the fetch status once every query has been tried; the wait
            // gives it up to 30000 ms.
            form.PrepareDataThen([&](const borvik::report::Status& Fetched) {
                s = Fetched;
                done = true;
            });
            ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 30000));
        }
        EXPECT_FALSE(s.isOk());
        EXPECT_TRUE(s.error.contains(u"Broken")) << S(s.error);
        // The rows follow the queries: LIMIT 2 gives 2, the failed source gives 0, and LIMIT 3
        // after it gives 3.
        EXPECT_EQ(form.DataSets()[0]->RowCount(), 2);
        EXPECT_EQ(form.DataSets()[1]->RowCount(), 0);
        EXPECT_EQ(form.DataSets()[2]->RowCount(), 3);
        // The texts JSON's Title becomes a quoted variable in either mode.
        EXPECT_EQ(S(form.Report().variable(QStringLiteral("Title"))), "'Napoly'");
    }
}

TEST(PrintForm, WhatTheTemplateNamesAndTheReportLacksIsSaidAfterTheView)
{
    // A field the query does not give and a band an aggregate names print
    // nothing, and the window says so once each, in the person's words.
    ReportSession R;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    // The loaded template is replaced with one whose memo asks for a phone field the query lacks.
    // It also sums over a band named MasterDataX that does not exist.
    ASSERT_TRUE(form.Report().loadFromBytes(QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15"><TfrxReportPage Name="Page1">
  <TfrxMasterData Name="MasterData1" Height="20" Top="100" Width="700" DataSetName="Company">
    <TfrxMemoView Name="M" Left="0" Top="0" Width="600" Height="20" Text="[Company.&#34;name&#34;]|[Company.&#34;phone&#34;]|[SUM(&#60;Company.&#34;turnover&#34;&#62;, MasterDataX)]"/>
  </TfrxMasterData></TfrxReportPage></TfrxReport>)")));
    R.Messages.clear();
    form.ViewReportButtonClick();
    ASSERT_TRUE(WaitForRequests(&form));
    ASSERT_EQ(R.Messages.size(), 1) << S(R.Messages.join(u'\n'));
    // Both lacks come in one message, one per line: the band first, then the field.
    EXPECT_EQ(R.Messages[0], QStringLiteral("Zostava nemá pás MasterDataX\nZdroj údajov Company nemá pole phone"));
    const QString first = R.F.S.FirstRow(QStringLiteral("SELECT name FROM crm_company ORDER BY name LIMIT 1"))["name"].toString();
    QStringList texts;
    for (const auto& item : form.Preview()->report().pages.front().items)
        texts << item.text;
    // The first company's memo prints its name followed by two empty parts, so the missing field
    // and the unresolved sum add only the separators.
    EXPECT_TRUE(texts.contains(first + QStringLiteral("||"))) << S(texts.mid(0, 3).join(u'/'));
}

TEST(PrintForm, TheEnginesWarningsAreSaidOncePerViewAndAFloodIsCut)
{
    // A barcode that does not fit its frame and a logo that cannot be read,
    // on every row: said once each after "Zobraziť". A scan per row that
    // cannot be read: the first few and how many more.
    ReportSession R;
    TPrintForm form;
    ASSERT_TRUE(form.SetupReport(QStringLiteral("company_list"), QString(), QString(), false));
    ASSERT_TRUE(form.Report().loadFromBytes(QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="4.15"><TfrxReportPage Name="Page1">
  <TfrxMasterData Name="MasterData1" Height="60" Top="100" Width="700" DataSetName="Company">
    <TfrxMemoView Name="M" Left="0" Top="0" Width="200" Height="20" Text="[Company.&#34;name&#34;]"/>
    <TfrxBarCodeView Name="Slip" Left="220" Top="0" Width="79" Height="50" BarType="bcCode_2_5_interleaved" ShowText="False" AutoSize="False" Text="23793381286000000001234567890123456789012345"/>
    <TfrxPictureView Name="Logo" Left="320" Top="0" Width="40" Height="40" FileLink="/no_such_folder/logo.png"/>
  </TfrxMasterData>
  <TfrxMasterData Name="Scans" Height="20" Top="200" Width="700" RowCount="25">
    <TfrxPictureView Name="Scan" Left="0" Top="0" Width="20" Height="20" FileLink="scan_[Line].png"/>
  </TfrxMasterData></TfrxReportPage></TfrxReport>)")));
    // Viewing twice must give the same single message each time, so warnings are gathered per view
    // and not carried over.
    for (int view = 0; view < 2; ++view) {
        R.Messages.clear();
        form.ViewReportButtonClick();
        ASSERT_TRUE(WaitForRequests(&form));
        ASSERT_EQ(R.Messages.size(), 1) << S(R.Messages.join(u'\n'));
        const QStringList lines = R.Messages[0].split(u'\n');
        ASSERT_EQ(lines.size(), 11) << S(R.Messages[0]);
        // Only the start is checked, naming the barcode and its 79 px frame width.
        EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Čiarový kód Slip sa nezmestí do šírky 79 px"))) << S(lines[0]);
        EXPECT_EQ(lines[1], QStringLiteral("Obrázok /no_such_folder/logo.png sa nedá načítať"));
        // The scan file name has the row's Line value filled in, starting at 1.
        EXPECT_EQ(lines[2], QStringLiteral("Obrázok scan_1.png sa nedá načítať"));
        EXPECT_EQ(lines[10], QStringLiteral("… a ďalšie upozornenia (17)"));
    }
}
