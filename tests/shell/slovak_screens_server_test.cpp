// Every window a user reaches in the demo, offscreen with the demo's Slovak
// translations: each text shown (titles, labels, buttons, menus, tabs,
// headers, tool tips, message boxes) must be Slovak by the rule of
// ShownTexts.h. A failure lists each text that is not, with where it was.

#include "SlovakScreens.h"

namespace {

TEST_F(SlovakScreens, EveryWindowSpeaksSlovak)
{
    logInAsAdmin();
    readAll("main window");

    // Every entry of the navigation, each in the main window's tab.
    const TWorkplace& Workplace = Main->Workplace();
    for (int Node = 0; Node < Workplace.Nodes.size(); ++Node) {
        if (Workplace.Nodes[Node].Hidden)
            continue;
        for (int Entry = 0; Entry < Workplace.Nodes[Node].Children.size(); ++Entry) {
            const QString Where = QStringLiteral("entry %1").arg(Workplace.Nodes[Node].Children[Entry].Caption);
            Reader.Where = Where;
            Main->OpenEntry(Main->NavigationTree->Model()->EntryIndex(Node, Entry), false);
            settle(600);
            readAll(Where);
        }
    }

    // The customization menu's windows.
    readCustomizationWindows(600);

    // A record form of each demo record type.
    for (const char* Form : {"crm_company", "crm_contact", "crm_product"}) {
        const QString Where = QStringLiteral("form %1").arg(Form);
        Reader.Where = Where;
        const QJsonArray Rows = TestServer::query(Db, QStringLiteral("SELECT * FROM %1 LIMIT 1").arg(QString::fromLatin1(Form)));
        ASSERT_FALSE(Rows.isEmpty()) << Form;
        const QJsonObject Record = Rows.first().toObject();
        for (const QJsonValue& Value : Record)
            if (Value.isString() && Value.toString().size() > 2)
                Texts->AddData(Value.toString());
        const QString ID = Record.value("id").toString();
        OpenRecordForm(Form, QString(), QString(), QString(), ID);
        settle(800);
        readAll(Where);
        closeOthers();
    }

    // The report window of each demo report, its prepared preview and its
    // designer (modal: read as it appears).
    {
        const QString Reports = CrmApi->AppDBPath(QStringLiteral("Reports"));
        QDir().mkpath(Reports);
        const QDir Source(QStringLiteral(BORVIK_DEMO_REPORTS));
        for (const QString& Name : Source.entryList({QStringLiteral("*.fr3")}, QDir::Files)) {
            QFile::remove(Reports + Name);
            QFile::copy(Source.filePath(Name), Reports + Name);
        }
    }
    for (const QJsonValue& Row : TestServer::query(Db, "SELECT filename FROM sys_print"))
        Texts->AddData(Row.toObject().value("filename").toString()); // named in messages
    for (const QJsonValue& Row : TestServer::query(Db, "SELECT id, id_name FROM sys_print ORDER BY id")) {
        const QString Where = QStringLiteral("report %1").arg(Row.toObject().value("id_name").toString());
        Reader.Where = Where;
        QPointer<TPrintForm> Form = RunReportById(Row.toObject().value("id").toString());
        ASSERT_TRUE(Form);
        WaitForRequests(Form);
        settle(300);
        readAll(Where);
        if (Form) {
            Form->ViewReportButtonClick();
            WaitForRequests(Form);
            settle(300);
            readAll(Where + QStringLiteral(" preview"));
        }
        closeOthers();
    }

    // The upload window (its file dialog is read and cancelled) and the grid
    // export window.
    Reader.Where = "upload";
    ShowUploadFiles(false);
    settle(300);
    readAll("upload");
    closeOthers();
    {
        TGridExportForm Export(nullptr);
        Export.show();
        readAll("grid export");
    }

    // The activity calendar on its own, and About.
    Reader.Where = "calendar";
    Main->ShowCalendarActionExecute();
    settle(600);
    readAll("calendar");
    closeOthers();
    {
        TAboutForm About(nullptr);
        About.show();
        readAll("About");
    }

    expectAllSlovak();
}

} // namespace
