// Stored actions against the test server: loading them from "sys_actions",
// their reads and writes through the script row set and SQL functions, a
// missing action, and CallAction chains.

#include "DesktopLocale.h"
#include "HostTestSupport.h"

#include "api/CrmApi.h"
#include "support/TestServer.h"

#include <QJsonObject>

using borvik::test::TestServer;

namespace {

// A logged-in server object on a private copy of the demo database.
struct Session {
    // The CA file variable is set before the API is given its URL; the user ID is read from the
    // copied database rather than fixed in the test.
    Session()
    {
        qputenv("BORVIK_CA_FILE", TestServer::caFile().toLocal8Bit());
        Db = TestServer::newDatabase(QStringLiteral("host"));
        Api.SetApiURL(TestServer::apiUrl(Db));
        Api.UserLogin = QStringLiteral("novak");
        Api.UserPassword = QStringLiteral("novak");
        Api.UserID = Value(QStringLiteral("SELECT id FROM crm_user WHERE login_name = 'novak'"));
    }
    QString Value(const QString& Sql) const
    {
        const QJsonArray Rows = TestServer::query(Db, Sql);
        // Returns the first row's first value in QJsonObject order, which sorts keys by name; with
        // one column that is that column, and with no rows an empty string.
        return Rows.isEmpty() ? QString() : Rows.first().toObject().begin().value().toString();
    }
    // The SQL of every querysql/ and execsql/ request since the last Clear.
    QStringList Statements() const
    {
        QStringList Result;
        // Start of the "query" part's body in a multipart request; its end is the next "\r\n--"
        // boundary, or the body's end if none follows.
        const QByteArray Marker = "name=\"query\"\r\nContent-Type: text/plain\r\n\r\n";
        for (const auto& R : TestServer::requests(Db)) {
            const qsizetype From = R.body.indexOf(Marker);
            // Requests without a "query" part are skipped, so only SQL-carrying requests are
            // listed.
            if (From < 0)
                continue;
            const qsizetype Start = From + Marker.size();
            const qsizetype End = R.body.indexOf("\r\n--", Start);
            Result << QString::fromUtf8(R.body.mid(Start, End < 0 ? -1 : End - Start));
        }
        return Result;
    }

    QString Db;
    TCrmApi Api;
    // Declared after Api, so it is built once Api exists and released before Api is destroyed; the
    // API stays in scope for the Session's lifetime.
    ScopedCrmApi Scope{&Api};
};

const QString Company1 = QStringLiteral("C0000000-0000-4000-8000-000000000001");
const QString Company2 = QStringLiteral("C0000000-0000-4000-8000-000000000002");

} // namespace

TEST(ScriptHostServer, StoredActionReadsARowSetAndWritesThroughExecSQL)
{
    Session S;
    TMessageRecorder Rec;
    // Two contacts in surname order; and one whose name holds double quotes.
    for (const QString& Company : {Company2, QStringLiteral("C0000000-0000-4000-8000-000000000901")}) {
        TCompiler Host;
        // The action is loaded by name; FormID tells it which company to work on.
        ASSERT_TRUE(Host.LoadSystemAction(QStringLiteral("COMPANY.CONTACTSTONOTE")));
        Host.FormID = Company;
        ASSERT_TRUE(Host.CompileCode());
        ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();

        const QJsonArray Contacts = TestServer::query(
            S.Db, QStringLiteral("SELECT name, surname FROM crm_contact WHERE company_id = '%1' AND is_active = 1 "
                                 "ORDER BY surname, name").arg(Company));
        // Guards against a company without active contacts, where the expected note would hold an
        // empty list.
        ASSERT_FALSE(Contacts.isEmpty()) << Company.toStdString();
        QStringList Names;
        for (const auto& Row : Contacts)
            Names << Row.toObject().value(QStringLiteral("name")).toString() + u' ' +
                         Row.toObject().value(QStringLiteral("surname")).toString();
        // The expected note lists active contacts as "name surname", ordered by surname then name,
        // after their count: two contacts give "Kontakty (2): A X, B Y".
        EXPECT_EQ(S.Value(QStringLiteral("SELECT note FROM crm_company WHERE id = '%1'").arg(Company)),
                  QStringLiteral("Kontakty (%1): %2").arg(Names.size()).arg(Names.join(QLatin1String(", "))));
    }
    EXPECT_TRUE(Rec.Messages.isEmpty()) << Rec.Messages.join(u'\n').toStdString();
}

TEST(ScriptHostServer, GridActionWritesForEverySelectedRowAndRefreshesTheGrid)
{
    Session S;
    TMessageRecorder Rec;
    TFakeGrid Grid;
    Grid.Selected = {Company1, Company2};
    TCompiler Host;
    ASSERT_TRUE(Host.LoadSystemAction(QStringLiteral("COMPANY.DEACTIVATE")));
    Host.Grid = &Grid;
    ASSERT_TRUE(Host.CompileCode());
    ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    // Both selected companies must be inactive after one run, and the grid is refreshed once, not
    // once per row.
    EXPECT_EQ(S.Value(QStringLiteral("SELECT COUNT(*) AS n FROM crm_company WHERE is_active = 0 AND id IN ('%1', '%2')")
                          .arg(Company1, Company2)),
              QStringLiteral("2"));
    EXPECT_EQ(Grid.Refreshes, 1);
}

TEST(ScriptHostServer, TheActivitiesDoneButtonMarksTheSelectedActivities)
{
    // The grid asks for the action by its upper-cased name.
    const QString Open1 = QStringLiteral("T7500000-0000-4000-8000-000000000001");
    const QString Open2 = QStringLiteral("T7500000-0000-4000-8000-000000000007");
    Session S;
    TMessageRecorder Rec;
    TFakeGrid Grid;
    Grid.Selected = {Open1, Open2};
    TCompiler Host;
    ASSERT_TRUE(Host.LoadSystemAction(QStringLiteral("ACTIVITY.DONE")));
    Host.Grid = &Grid;
    ASSERT_TRUE(Host.CompileCode());
    ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    EXPECT_EQ(S.Value(QStringLiteral("SELECT COUNT(*) AS n FROM crm_activity WHERE is_done = 1 AND id IN ('%1', '%2')")
                          .arg(Open1, Open2)),
              QStringLiteral("2"));
    EXPECT_EQ(Grid.Refreshes, 1);
    EXPECT_TRUE(Rec.Messages.isEmpty()) << Rec.Messages.join(u'\n').toStdString();
}

// Before NullSupport a NULL reads as empty (the "[Ľ]" holds only column b); after it, the same
// NULL reads "(NULL)". The fourth message reads row two's "x", then Step returns False for lack of
// a third row.
TEST(ScriptHostServer, ScriptRowSetReadsNullsAndRowCounts)
{
    Session S;
    TMessageRecorder Rec;
    TCompiler Host;
    Host.Code = QString::fromUtf8(
        "var ds, w: TCrmDataSet;\n"
        "begin\n"
        "  ds := TCrmDataSet.Create;\n"
        "  ds.Query('SELECT NULL AS a, \"Ľ\" AS b UNION ALL SELECT \"x\", \"y\"');\n"
        "  ShowMessage(IntToStr(ds.RowsCount));\n"
        "  ds.Step;\n"
        "  ShowMessage(BoolToStr(ds.IsNull(0), True) + BoolToStr(ds.IsNullByName('b'), True) + '[' + ds.AsString(0) + ds.AsString(1) + ']');\n"
        "  ds.NullSupport := True;\n"
        "  ShowMessage(ds.AsString(0));\n"
        "  ds.Step;\n"
        "  ShowMessage(ds.AsStringByName('a') + BoolToStr(ds.Step, True));\n"
        "  w := TCrmDataSet.Create.ExecSQL('UPDATE crm_company SET employees = 77 WHERE id = \"%1\"');\n"
        "  w.Free; ds.Free;\n"
        "  ShowMessage(ExecSQL('UPDATE nothing_here SET x = 1'));\n"
        "end.").arg(Company1);
    ASSERT_TRUE(Host.CompileCode());
    ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    // Checks the count before indexing, so a short list fails here instead of crashing.
    ASSERT_EQ(Rec.Messages.size(), 5) << Rec.Messages.join(u'\n').toStdString();
    EXPECT_EQ(Rec.Messages[0], QStringLiteral("2"));
    EXPECT_EQ(Rec.Messages[1], QStringLiteral("TrueFalse[Ľ]"));
    EXPECT_EQ(Rec.Messages[2], QStringLiteral("(NULL)"));
    EXPECT_EQ(Rec.Messages[3], QStringLiteral("xFalse"));
    // ExecSQL on a missing table must give anything but "OK"; the UPDATE through the row set must
    // still have written 77.
    EXPECT_NE(Rec.Messages[4], QStringLiteral("OK"));
    EXPECT_EQ(S.Value(QStringLiteral("SELECT employees FROM crm_company WHERE id = '%1'").arg(Company1)),
              QStringLiteral("77"));
}

TEST(ScriptHostServer, MissingActionIsRefusedAndItsNameIsQuotedSafely)
{
    Session S;
    TMessageRecorder Rec;
    // Cleared first, so Statements holds only the lookup made by LoadSystemAction.
    TestServer::clearRequests(S.Db);
    TCompiler Host;
    Host.Code = QStringLiteral("begin ShowMessage('stale'); end.");
    // The action name carries double quotes; the expected SQL below shows each one doubled inside
    // the double-quoted literal.
    EXPECT_FALSE(Host.LoadSystemAction(QStringLiteral("NO\" OR \"1\"=\"1")));
    // A failed load clears the code that was set beforehand.
    EXPECT_TRUE(Host.Code.isEmpty());
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("Funkcia nie je povolena")}));
    EXPECT_EQ(S.Statements(),
              QStringList({QStringLiteral("SELECT script FROM sys_actions WHERE name =\"NO\"\" OR \"\"1\"\"=\"\"1\"")}));

    // The host then compiles the empty code and runs nothing.
    EXPECT_TRUE(Host.CompileCode());
    Host.RunCode();
    // The one message is still the refusal from the load.
    EXPECT_EQ(Rec.Messages.size(), 1);
}

TEST(ScriptHostServer, BrokenCodeIsReportedInTheUsersLanguage)
{
    // The action editor's "PRELOŽIŤ" and a stored script that does not
    // compile: the compiler's English wording comes through the translations.
    Session S;
    // Loads the translations, so compiler messages are expected in Slovak.
    S.Api.LoadLangTexts(); // Slovak, the session's language
    TMessageRecorder Rec;
    const struct {
        const char* Code;
        const char* Shown;
    } Cases[] = {
        {"begin\nend. xx", "Nesprávny kód!\nRiadok 2, stĺpec 6: Text za koncom skriptu"},
        {"begin\n  Foo;\nend.", "Nesprávny kód!\nRiadok 2, stĺpec 3: Neznámy identifikátor 'Foo'"},
        {"var B: TKnopf;\nbegin\nend.", "Nesprávny kód!\nRiadok 1, stĺpec 8: Neznámy typ 'TKnopf'"},
    };
    for (const auto& Case : Cases) {
        // Cleared per case, so each case expects exactly its one message.
        Rec.Messages.clear();
        TCompiler Host;
        Host.Code = QString::fromUtf8(Case.Code);
        EXPECT_FALSE(Host.CompileCode());
        EXPECT_EQ(Rec.Messages, QStringList{QString::fromUtf8(Case.Shown)}) << Case.Code;
    }
}

TEST(ScriptHostServer, CallActionRunsTheStoredActionAndEndsAChainThatCallsItself)
{
    Session S;
    TMessageRecorder Rec;
    // TEST.COUNT adds one to employees for crm.FormID and then calls itself; TEST.SHOW only shows
    // what the called action sees.
    TestServer::query(S.Db, QStringLiteral(
                                "INSERT INTO sys_actions (id, name, script) VALUES "
                                "('T1', 'TEST.COUNT', 'begin ExecSQL(''UPDATE crm_company SET employees = employees + 1 WHERE id = \"'' + "
                                "SafeString(crm.FormID) + ''\"''); CallAction(''TEST.COUNT'', crm.ID); end.'), "
                                "('T2', 'TEST.SHOW', 'begin ShowMessage(''called for '' + crm.FormID + '' '' + crm.IDs + crm.ParentID); end.')"));
    // Starts the count at 0, so the final value equals the number of levels that ran.
    TestServer::query(S.Db, QStringLiteral("UPDATE crm_company SET employees = 0 WHERE id = '%1'").arg(Company2));

    TCompiler Host;
    Host.Code = QStringLiteral("begin CallAction('TEST.SHOW', 'X1'); CallAction('TEST.NONE', 'X2'); "
                               "CallAction('TEST.COUNT', '%1'); ShowMessage('back'); end.").arg(Company2);
    ASSERT_TRUE(Host.CompileCode());
    ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    // A missing action shows the refusal and the caller goes on; "back" shows that the
    // self-calling chain returned.
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("called for X1 X1"), QStringLiteral("Funkcia nie je povolena"),
                                         QStringLiteral("back")}));
    // Each level adds one before calling the next, so the count shows the chain ended at
    // MaxCallActionDepth levels.
    EXPECT_EQ(S.Value(QStringLiteral("SELECT employees FROM crm_company WHERE id = '%1'").arg(Company2)),
              QString::number(MaxCallActionDepth));
}

TEST(ScriptHostServer, FormsOpenThroughTheFormEngineWithTheViewAndCreateRights)
{
    Session S;
    TMessageRecorder Rec;
    struct Opened {
        QString FormName, ParentID, ParentType, OpenID;
    };
    std::vector<Opened> Calls;
    TFakeRecordForm Form;
    TScriptServices Services = TMessageRecorder::Make(&Rec);
    // Records every form actually opened and returns the fake form, so calls made on the result
    // can be checked.
    Services.OpenRecordForm = [&](const QString& FormName, const QString& ParentID, const QString& ParentType,
                                  const QString& OpenID) -> QWidget* {
        Calls.push_back({FormName, ParentID, ParentType, OpenID});
        return &Form;
    };
    TScopedScriptServices Scope(Services);

    TCompiler Host;
    Host.FormID = QStringLiteral("P1");
    Host.ParentType = QStringLiteral("company");
    Host.Code = QStringLiteral(
        "var f: TCrmForm;\n"
        "begin\n"
        "  f := crm.OpenForm('crm_user', 'U1');\n"
        "  if f = nil then ShowMessage('refused');\n"
        "  f := crm.OpenForm('crm_company', 'C1'); f.SetValue('name', 'opened');\n"
        "  f := crm.CreateForm('crm_contact'); f.Caption := 'created';\n"
        "  NewFormWithParent('crm_contact', 'P2');\n"
        "  if NewForm('crm_product') = nil then ShowMessage('no product');\n"
        "  NewForm('crm_company');\n"
        "end.");
    // The script makes six form requests; the two refused ones never reach OpenRecordForm, leaving
    // four calls.
    ASSERT_TRUE(Host.CompileCode());
    ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    // novak may neither see users nor create products: a script opens no
    // form that the grid actions would not open for him.
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("Nemáte oprávnenie na prezeranie záznamu"), QStringLiteral("refused"),
                                         QStringLiteral("Nemáte oprávnenie pridať novú kartu"), QStringLiteral("no product")}));
    ASSERT_EQ(Calls.size(), 4u);
    auto Same = [](const Opened& O, const char* F, const char* P, const char* T, const char* I) {
        return O.FormName == QLatin1String(F) && O.ParentID == QLatin1String(P) && O.ParentType == QLatin1String(T) &&
               O.OpenID == QLatin1String(I);
    };
    // OpenForm and CreateForm pass the host's FormID and ParentType as the parent;
    // NewFormWithParent passes only its given parent, and NewForm passes none.
    EXPECT_TRUE(Same(Calls[0], "crm_company", "P1", "company", "C1"));
    EXPECT_TRUE(Same(Calls[1], "crm_contact", "P1", "company", ""));
    EXPECT_TRUE(Same(Calls[2], "crm_contact", "P2", "", ""));
    EXPECT_TRUE(Same(Calls[3], "crm_company", "", "", ""));
    // SetValue and Caption act on the widget the hook returned.
    EXPECT_EQ(Form.Values.value(QStringLiteral("name")), QStringLiteral("opened"));
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("created"));
}

// The server writes numbers with "." whatever the desktop: a script reads
// them as numbers (AsFloat, AsInteger) or from their text (DBStrToFloatDef)
// and gets the same values on every desktop, German grouping dots included.
TEST(ScriptHostServer, ServerNumbersReadTheSameOnEveryDesktop)
{
    Session S;
    const QString Code = QStringLiteral(
        "var ds: TCrmDataSet;\n"
        "begin\n"
        "  ds := TCrmDataSet.Create;\n"
        "  ds.Query('SELECT CAST(149.9 AS DECIMAL(9,3)) AS price, 1234.5 AS amount, 7 AS qty, 12.5 * 2 AS total');\n"
        "  ds.Step;\n"
        "  ShowMessage(ds.AsString(0) + '|' + FloatToDBStr(ds.AsFloat(0) * 2) + '|' + FloatToDBStr(ds.AsFloatByName('amount'))\n"
        "    + '|' + IntToStr(ds.AsInteger(2) + ds.AsIntegerByName('qty')) + '|' + FloatToDBStr(DBStrToFloatDef(ds.AsString(0), -1))\n"
        "    + '|' + FormatFloat('0.0', ds.AsFloat(3)));\n"
        "  ds.Free;\n"
        "end.");
    // Only FormatFloat follows the desktop's decimal separator, so only the last field differs per
    // locale; the rest of the line is the same for all four.
    const char* const Total[] = {"25,0", "25,0", "25.0", "25,0"};
    for (int L = 0; L < 4; ++L) {
        SCOPED_TRACE(DesktopLocales[L]);
        TScopedDesktopLocale Desktop(DesktopLocales[L]);
        TMessageRecorder Rec;
        TCompiler Host;
        Host.Code = Code;
        ASSERT_TRUE(Host.CompileCode());
        ASSERT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
        // "149.900" keeps the DECIMAL(9,3) text, 149.9 times 2 gives 299.8, and 7 plus 7 gives 14.
        EXPECT_EQ(Rec.Messages, QStringList{QStringLiteral("149.900|299.8|1234.5|14|149.9|") + QLatin1String(Total[L])});
    }
}
