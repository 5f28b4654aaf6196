// Grid actions and record forms end to end against the test server: the
// dispatcher's cases, a company opened from the companies grid, edited in
// every field kind, saved and read again, a contact made under it through
// its page's grid, the lazy grids of a record form around a save, and the
// grid that opened a form (also a form's child grid) shown again after the
// form writes, with its selection and scroll position.

#include "FormSession.h"

#include "core/CrmCheckBox.h"
#include "core/CrmComboBox.h"
#include "core/CrmEdit.h"
#include "core/CrmGrid.h"
#include "core/GridModel.h"

#include <QScrollBar>
#include <QTest>
#include <QStackedWidget>

namespace {

// A grid in a window of its own, as the main window holds one.
struct GridWindow {
    QWidget Window;
    TCrmGrid* Grid = new TCrmGrid(&Window);
    explicit GridWindow(const QString& BaseType = QString())
    {
        Window.resize(900, 500);
        Grid->resize(900, 500);
        // The grid takes its selector from DataForm, and every action it raises goes through
        // DataForm->GridActionEvent. That is the dispatcher the tests also call directly, so a
        // double-click on the grid reaches the same code as a direct call.
        Grid->SetSelector(DataForm->Selector());
        Grid->OnActionEvent = [](TCrmGrid* G, const QString& A) { DataForm->GridActionEvent(G, A); };
        // An empty BaseType leaves setup to the caller, as DispatcherCases does once it knows
        // which kind of grid a case needs.
        if (!BaseType.isEmpty())
            Grid->SetupGrid(BaseType);
    }
    bool Load()
    {
        // Open starts the grid's query, and Load reports what WaitLoaded returns for it.
        Grid->Open();
        return WaitLoaded(Grid);
    }
};

// Selects the row of ID; false when the grid has no such row.
bool SelectRow(TCrmGrid* Grid, const QString& ID)
{
    // Store can be null, and the loop condition checks for that, so a grid without a store reports
    // no row. Store row i is assumed to be model row i.
    const auto* store = Grid->Model()->Store();
    for (size_t i = 0; store && i < store->Rows.size(); ++i)
        if (store->Rows[i].ID == ID) {
            Grid->Tree()->setCurrentIndex(Grid->Model()->index(int(i), 0));
            // Success is read back from SelectedID, so a row that cannot be made current still
            // counts as a failure.
            return Grid->SelectedID() == ID;
        }
    return false;
}

// Returns the first child grid of the form whose BaseType matches, or null when the form has none.
TCrmGrid* FormGrid(TAppForm* F, const QString& BaseType)
{
    for (TCrmGrid* g : F->findChildren<TCrmGrid*>())
        if (g->BaseType == BaseType)
            return g;
    return nullptr;
}

// Climbs from W to the ancestor whose parent is a QStackedWidget, which is the page that holds W
// and the argument ShowPage wants. If there is no such ancestor, the climb passes the top widget
// and returns null.
QWidget* PageOf(QWidget* W)
{
    while (W && !qobject_cast<QStackedWidget*>(W->parentWidget()))
        W = W->parentWidget();
    return W;
}

// A company ID the tests expect to exist on the test server: selected in the companies grid,
// opened as a record, and used as a parent and as a stored value.
const QString Holding = QStringLiteral("C0000000-0000-4000-8000-000000000001");

TEST(GridActions, DispatcherCases)
{
    struct Case {
        const char* name;
        const char* login;
        const char* grid; // "companies", "users" or "new company's contacts"
        const char* action;
        QStringList messages; // the first messages shown
        const char* opened;   // form name of the record form opened; "" none
    };
    const Case cases[] = {
        {"open denied", "novak", "users", "SYS_OPEN", {"Nemáte oprávnenie na prezeranie záznamu"}, ""},
        {"open allowed", "novak", "companies", "sys_open", {}, "crm_company"},
        {"new without create right", "kovacova", "companies", "SYS_NEW", {"Nemáte oprávnenie pridať novú kartu"}, ""},
        {"new under a new parent whose save fails", "admin", "new company's contacts", "SYS_NEW",
         {"Musia byť vyplnené všetky povinné položky"}, ""},
        {"stored action", "admin", "holding's contacts", "contacts.count", {"Počet kontaktov: %1"}, ""},
        {"missing stored action", "admin", "companies", "no.such", {"Funkcia nie je povolena"}, ""},
        {"NEWFORM shows the name only", "admin", "companies", "newform(crm_note)", {"CRM_NOTE"}, ""},
    };
    // Each case logs in with a fresh FormSession, so messages and open forms from one case do not
    // carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormSession s(QString::fromUtf8(c.login));
        const QString kind = QString::fromUtf8(c.grid);
        GridWindow plain;
        TCrmGrid* grid = plain.Grid;
        TAppForm* parent = nullptr;
        // There are three setups: the companies grid with Holding selected, a users grid
        // registered for the test with the session's own user selected, or a crm_company record
        // form whose contacts grid is the target.
        if (kind == u"companies") {
            grid->SetupGrid(QStringLiteral("company"));
            grid->ParentType = QStringLiteral("workplace");
            ASSERT_TRUE(plain.Load());
            ASSERT_TRUE(SelectRow(grid, Holding));
        } else if (kind == u"users") {
            // The grid's XML names crm_user as its record form and gives one column. The SQL keeps
            // the %crm_where% placeholder where the grid adds its own filter.
            auto* users = new TApiGrid;
            users->BaseType = users->GridType = QStringLiteral("test_users");
            users->XML = QStringLiteral("<form>crm_user</form><columnset rowid=\"id\">"
                                        "<column field=\"full_name\">Meno</column></columnset>");
            users->SQL = QStringLiteral("SELECT id, full_name FROM crm_user WHERE is_group = 0 %crm_where% ORDER BY full_name");
            s.S.Api.AddGrid(users);
            grid->SetupGrid(QStringLiteral("test_users"));
            ASSERT_TRUE(plain.Load());
            ASSERT_TRUE(SelectRow(grid, s.S.Api.UserID));
        } else {
            // An empty ID opens a new, unsaved company. A SYS_NEW under it must save the parent
            // first, and that save fails because required fields are empty, which is the "new
            // under a new parent" case.
            parent = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {},
                                    kind.startsWith(u"holding") ? Holding : QString());
            ASSERT_TRUE(parent);
            Pump();
            grid = FormGrid(parent, QStringLiteral("company_contacts"));
            ASSERT_TRUE(grid);
            // A form's grid only queries once its page is shown (see
            // GridsOfUnvisitedPagesStayLazyAfterASave), so the page is shown before waiting for
            // rows.
            parent->ShowPage(PageOf(grid));
            ASSERT_TRUE(WaitLoaded(grid));
        }
        // The messages from setup are dropped, so only what the action itself reports is compared.
        s.Messages.clear();
        const int formsBefore = int(OpenForms().size());
        // The cases pass "SYS_OPEN" in one and "sys_open" in another, and both must reach the same
        // built-in action.
        DataForm->GridActionEvent(grid, QString::fromUtf8(c.action));
        Pump();
        QStringList expected = c.messages;
        // The stored action's message carries a count, so %1 is filled with the server's own count
        // of Holding's contacts. The holding case lists exactly one message, so expected[0]
        // exists.
        if (kind.startsWith(u"holding"))
            expected[0] = expected[0].arg(s.Row(QStringLiteral("SELECT COUNT(*) AS n FROM crm_contact WHERE company_id = '%1'")
                                                    .arg(Holding))["n"].toString());
        // Only the first expected.size() messages are compared. Later messages are ignored, and an
        // empty list compares nothing.
        EXPECT_EQ(s.Messages.mid(0, expected.size()), expected);
        const QList<TAppForm*> forms = OpenForms();
        if (QString::fromUtf8(c.opened).isEmpty()) {
            EXPECT_EQ(int(forms.size()), formsBefore);
        } else {
            ASSERT_EQ(int(forms.size()), formsBefore + 1);
            // In the form-based cases the parent form is also in the list, so the one that is not
            // the parent is taken. With a null parent, the last form is taken.
            TAppForm* f = forms.last() == parent ? forms.first() : forms.last();
            EXPECT_EQ(f->FormName(), QString::fromUtf8(c.opened));
            EXPECT_EQ(f->OpenID, Holding);
            EXPECT_TRUE(f->ParentType.isEmpty()) << "opening a record names no parent type";
            EXPECT_EQ(f->FormStatus, afsOpen); // the record was read after showing
        }
    }
}

TEST(GridActions, BuiltInGridListOpensTheGridDesignerForAdministratorsOnly)
{
    struct {
        const char* name;
        const char* form;
        bool admin;
        bool designer;
    } cases[] = {
        {"administrator", "sys_view", true, true},
        {"not an administrator", "sys_view", false, false},
        {"another letter case is another form", "SYS_VIEW", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FormSession s;
        // IsAdmin is set per case, before the grid is built and the action runs.
        s.S.Api.IsAdmin = c.admin;
        auto* views = new TApiGrid;
        views->BaseType = views->GridType = QStringLiteral("test_views");
        // The form name goes into the grid's XML as written. "SYS_VIEW" differs from the built-in
        // "sys_view" only by letter case.
        views->XML = QStringLiteral("<form>%1</form><columnset rowid=\"id\"><column field=\"name\">Názov</column></columnset>")
                         .arg(QString::fromUtf8(c.form));
        views->SQL = QStringLiteral("SELECT id, name FROM sys_grids %crm_where% ORDER BY order_id");
        s.S.Api.AddGrid(views);
        QStringList designed;
        // EditGrid records which IDs the designer was asked to open, instead of opening anything.
        s.Data.EditGrid = [&](const QString& ID) { designed << ID; };
        GridWindow w(QStringLiteral("test_views"));
        ASSERT_TRUE(w.Load());
        // This sys_grids row is expected in the test data.
        ASSERT_TRUE(SelectRow(w.Grid, QStringLiteral("G7000000-0000-4000-8000-000000000001")));
        DataForm->GridActionEvent(w.Grid, QStringLiteral("SYS_OPEN"));
        Pump();
        EXPECT_EQ(designed, c.designer ? QStringList{"G7000000-0000-4000-8000-000000000001"} : QStringList());
        // The built-in list never opens a record form; a grid of another
        // form name opens that form like any other, here one not stored.
        EXPECT_TRUE(OpenForms().isEmpty());
        if (QString::fromUtf8(c.form) != u"sys_view") {
            EXPECT_EQ(s.Messages, QStringList{QString::fromUtf8("Formulár SYS_VIEW neexistuje")});
        }
    }
}

TEST(RecordFormEndToEnd, EditEveryKindSaveReopenAndAddAContact)
{
    FormSession s;
    GridWindow companies(QStringLiteral("company"));
    ASSERT_TRUE(companies.Load());
    // At least four companies are needed, because the fourth row's ID is the one opened.
    ASSERT_GT(companies.Grid->Model()->Store()->Rows.size(), 3u);
    const QString id = companies.Grid->Model()->Store()->Rows[3].ID;
    ASSERT_TRUE(SelectRow(companies.Grid, id));
    DataForm->GridActionEvent(companies.Grid, QStringLiteral("SYS_OPEN"));
    Pump();
    ASSERT_EQ(OpenForms().size(), 1);
    // A QPointer turns null when the form is deleted, so the check after SaveCloseButtonClick
    // tells whether the save also closed and freed the form.
    QPointer<TAppForm> f = OpenForms().first();
    ASSERT_EQ(f->CrmData()->GetActualID(), id);
    EXPECT_TRUE(f->windowTitle().startsWith(QStringLiteral("Firma: "))); // UPDATECAPTION

    // The lambda captures f by reference, so after f is reassigned to the reopened form, edit()
    // looks in that form.
    auto edit = [&](const char* name) { return f->findChild<TCrmEdit*>(QString::fromUtf8(name)); };
    // Each edit takes a different kind of value: text with surrounding spaces, a d.M.yyyy date, a
    // time, a decimal, an integer, empty text, and two lines.
    edit("name")->SetText(QStringLiteral("  Nová \"Firma\" s.r.o.  "));
    edit("ico")->SetText(QStringLiteral("12345678"));
    edit("founded")->SetText(QStringLiteral("5.3.2024"));
    edit("call_time")->SetText(QStringLiteral("14:30"));
    edit("turnover")->SetText(QStringLiteral("12345.5"));
    edit("employees")->SetText(QStringLiteral("42"));
    edit("city")->SetText(QStringLiteral("Trnava"));
    edit("c_work_city")->SetText(QString());
    edit("note")->SetText(QStringLiteral("Riadok 1\nRiadok 2"));
    // parent_id has no edit here and is set through the form's data directly.
    f->CrmData()->SetDataValue(QStringLiteral("parent_id"), Holding);
    auto* status = f->findChild<TCrmComboBox*>(QStringLiteral("status_id"));
    ASSERT_TRUE(status);
    status->SetCrmDataValue(QStringLiteral("CS3"));
    f->findChild<TCrmCheckBox*>(QStringLiteral("is_vip"))->SetChecked(true);
    f->SaveCloseButtonClick();
    Pump();
    // If the form is still open, the joined messages show what stopped the save.
    EXPECT_TRUE(f.isNull()) << s.Messages.join(u'|').toStdString();

    // The stored forms differ from what was typed: the date in ISO order, the time with seconds,
    // the turnover with two decimals, and the check box as "1".
    const QJsonObject row = s.Row(QStringLiteral(
        "SELECT name, ico, founded, call_time, turnover, employees, city, c_work_city, note, parent_id, status_id, "
        "is_vip FROM crm_company WHERE id = '%1'").arg(id));
    EXPECT_EQ(row["name"].toString(), "Nová \"Firma\" s.r.o.");  // trimmed by BEFORESAVE
    EXPECT_EQ(row["ico"].toString(), "12345678");
    EXPECT_EQ(row["founded"].toString(), "2024-03-05");
    EXPECT_EQ(row["call_time"].toString(), "14:30:00");
    EXPECT_EQ(row["turnover"].toString(), "12345.50");
    EXPECT_EQ(row["employees"].toString(), "42");
    EXPECT_EQ(row["c_work_city"].toString(), "Trnava"); // filled by BEFORESAVE
    EXPECT_EQ(row["note"].toString(), "Riadok 1\nRiadok 2");
    EXPECT_EQ(row["parent_id"].toString(), Holding);
    EXPECT_EQ(row["status_id"].toString(), "CS3");
    EXPECT_EQ(row["is_vip"].toString(), "1");

    // Read again, the form shows what was saved.
    TAppForm* again = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, id);
    ASSERT_TRUE(again);
    Pump();
    // From here on, edit() reads the reopened form.
    f = again;
    EXPECT_EQ(edit("name")->Text(), "Nová \"Firma\" s.r.o.");
    // The date goes through CrmStrToDate, so the test does not depend on the display format.
    EXPECT_EQ(CrmStrToDate(edit("founded")->Text()), QDate(2024, 3, 5));
    EXPECT_EQ(edit("city")->Text(), "Trnava");
    EXPECT_EQ(f->CrmData()->GetDataValue(QStringLiteral("parent_id")), Holding);
    EXPECT_EQ(f->findChild<TCrmComboBox*>(QStringLiteral("status_id"))->CrmDataValue(), "CS3");
    EXPECT_TRUE(f->findChild<TCrmCheckBox*>(QStringLiteral("is_vip"))->Checked());
    // A form just read from the server counts as unchanged.
    EXPECT_FALSE(f->CrmData()->IsChanged());

    // A contact made through the company's contacts page belongs to it.
    TCrmGrid* contacts = FormGrid(f, QStringLiteral("company_contacts"));
    ASSERT_TRUE(contacts);
    f->ShowPage(PageOf(contacts));
    ASSERT_TRUE(WaitLoaded(contacts));
    DataForm->GridActionEvent(contacts, QStringLiteral("SYS_NEW"));
    Pump();
    TAppForm* contact = nullptr;
    // The company form is also open, so the contact form is found by its form name.
    for (TAppForm* o : OpenForms())
        if (o->FormName() == u"crm_contact")
            contact = o;
    ASSERT_TRUE(contact);
    // SYS_NEW from a record form's child grid gives the new form the company's ID as ParentID, and
    // saving the contact stores it as company_id.
    EXPECT_EQ(contact->ParentID, id);
    contact->findChild<TCrmEdit*>(QStringLiteral("name"))->SetText(QStringLiteral("Eva"));
    contact->findChild<TCrmEdit*>(QStringLiteral("surname"))->SetText(QStringLiteral("Skúšobná"));
    contact->SaveCloseButtonClick();
    Pump();
    // The surname is taken to be unique in the test data, so Row finds just the new contact.
    EXPECT_EQ(s.Row(QStringLiteral("SELECT company_id, is_active FROM crm_contact WHERE surname = 'Skúšobná'"))["company_id"]
                  .toString(),
              id);
}

// Two forms on one record would each save over what the other saved: every
// way a record is opened brings its open form to the front instead, and a
// saved form shows what the server stored.
TEST(OneRecordOneForm, OpeningTheRecordAgainBringsItsFormAndASaveShowsWhatWasStored)
{
    FormSession s;
    GridWindow companies(QStringLiteral("company"));
    // The window is shown so that QTest's double-click lands on a viewport that has real geometry.
    companies.Window.show();
    ASSERT_TRUE(companies.Load());
    ASSERT_TRUE(SelectRow(companies.Grid, Holding));
    const auto doubleClick = [&] {
        TCrmGridTree* tree = companies.Grid->Tree();
        // The double-click goes to the centre of the current row, which is Holding's row.
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(tree->currentIndex()).center());
        Pump();
    };
    doubleClick();
    ASSERT_EQ(OpenForms().size(), 1);
    QPointer<TAppForm> first = OpenForms().first();
    auto edit = [&](const char* name) { return first->findChild<TCrmEdit*>(QString::fromUtf8(name)); };
    edit("street")->SetText(QStringLiteral("Nová ulica 1"));
    // This is saved before any second opening, so the street the form shows is the stored one.
    ASSERT_TRUE(first->SaveRecord());

    struct Way {
        const char* name;
        std::function<QWidget*()> open;
    } ways[] = {
        {"a second double click", [&]() -> QWidget* { doubleClick(); return OpenForms().value(0); }},
        {"the opener", [] { return OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, Holding); }},
        {"a script", [] {
             // The script opens the record through crm.OpenForm. It has to compile and run, and
             // the way then yields the first open form.
             TCompiler host;
             host.Code = QStringLiteral("var f: TCrmForm; begin f := crm.OpenForm('crm_company', '%1'); end.").arg(Holding);
             EXPECT_TRUE(host.CompileCode() && host.RunCode());
             return OpenForms().value(0);
         }},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(w.name);
        EXPECT_EQ(w.open(), first.data());
        EXPECT_EQ(OpenForms().size(), 1);
    }
    // What the first form saved stays: nothing else can write over it.
    EXPECT_EQ(edit("street")->Text(), QStringLiteral("Nová ulica 1"));

    // A column with two decimals keeps two: the form shows it after the save.
    edit("turnover")->SetText(QStringLiteral("1234567.891"));
    ASSERT_TRUE(first->SaveRecord());
    EXPECT_EQ(s.Row(QStringLiteral("SELECT turnover FROM crm_company WHERE id = '%1'").arg(Holding))["turnover"].toString(),
              QStringLiteral("1234567.89"));
    EXPECT_FALSE(edit("turnover")->Text().contains(QStringLiteral("891"))) << edit("turnover")->Text().toStdString();
    // The text shown after the save is kept, so the reopened form can be compared against it.
    const QString shown = edit("turnover")->Text();
    // After the save the form's values are the stored ones, so nothing counts as unsaved.
    EXPECT_FALSE(first->HasUnsavedChanges());
    first->close();
    Pump();
    QPointer<TAppForm> reopened = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, Holding);
    ASSERT_TRUE(reopened);
    Pump();
    EXPECT_EQ(reopened->findChild<TCrmEdit*>(QStringLiteral("turnover"))->Text(), shown);
}

// The text the grid shows for the row of ID in the column of Field; a null
// text when the grid has no such row.
QString Cell(TCrmGrid* Grid, const QString& ID, const QString& Field)
{
    const auto* store = Grid->Model()->Store();
    // If several columns share Field, the last one is used. A missing column or row returns a null
    // QString, which is how a deleted row is detected.
    int column = -1;
    for (int c = 0; c < Grid->ColumnsCount(); ++c)
        if (Grid->GetColumn(c)->Field == Field)
            column = c;
    for (size_t i = 0; store && column >= 0 && i < store->Rows.size(); ++i)
        if (store->Rows[i].ID == ID)
            return store->Rows[i].CellText(column).toString();
    return QString();
}

// Waits for the query a form's save started in the grid.
bool Requeried(TCrmGrid* Grid)
{
    // Events are pumped first, so the query the save queued is under way before WaitLoaded looks
    // at the grid.
    Pump(20);
    return WaitLoaded(Grid);
}

TEST(GridAfterSave, TheOpeningGridShowsWhatItsFormsWroteInItsPlace)
{
    FormSession s;
    // This stored action deletes the form's own record, found by crm.FormID. Single quotes are
    // doubled because the script sits inside an SQL string.
    s.S.Sql(QStringLiteral("INSERT INTO sys_actions (id, name, script) VALUES (UUID(), 'test.deleterecord', "
                           "'begin ExecSQL(''DELETE FROM crm_company WHERE id = \"'' + SafeString(crm.FormID) + ''\"''); end.')"));
    GridWindow companies(QStringLiteral("company"));
    companies.Window.show();
    TCrmGrid* grid = companies.Grid;
    ASSERT_TRUE(companies.Load());
    const int total = grid->RowsCount();
    const auto* store = grid->Model()->Store();
    // With more than 70 rows, row 60 lies far enough down that centring it scrolls. Row 61 takes
    // its place once row 60 is deleted.
    ASSERT_GT(store->Rows.size(), 70u);
    const QString id = store->Rows[60].ID, next = store->Rows[61].ID;
    ASSERT_TRUE(SelectRow(grid, id));
    grid->Tree()->scrollTo(grid->Tree()->currentIndex(), QAbstractItemView::PositionAtCenter);
    // The scroll position is recorded here, and inPlace checks that each requery restores both it
    // and the selection.
    const int scroll = grid->Tree()->verticalScrollBar()->value();
    ASSERT_GT(scroll, 0);
    auto inPlace = [&](const QString& Selected) {
        EXPECT_EQ(grid->SelectedID(), Selected);
        EXPECT_EQ(grid->Tree()->verticalScrollBar()->value(), scroll);
    };

    // An edit saved in the form shows in the grid's row.
    DataForm->GridActionEvent(grid, QStringLiteral("SYS_OPEN"));
    Pump();
    ASSERT_EQ(OpenForms().size(), 1);
    QPointer<TAppForm> f = OpenForms().first();
    f->findChild<TCrmEdit*>(QStringLiteral("city"))->SetText(QStringLiteral("Nové Zámky"));
    // The log is cleared, so the query counts below see only the save and the requery it causes.
    s.S.ClearLog();
    ASSERT_TRUE(f->SaveRecord());
    ASSERT_TRUE(Requeried(grid));
    // The grid's page once; the other read is the form's own of what it stored.
    EXPECT_EQ(s.QueriesWith(QStringLiteral("FROM crm_company")) - s.QueriesWith(QStringLiteral("SELECT * FROM crm_company WHERE id")), 1);
    EXPECT_EQ(s.QueriesWith(QStringLiteral("SELECT * FROM crm_company WHERE id")), 1);
    EXPECT_EQ(Cell(grid, id, QStringLiteral("city")), QStringLiteral("Nové Zámky"));
    inPlace(id);

    // Deleted by the form's command button: the row that takes its place is
    // selected.
    f->OnButtonAction(QStringLiteral("test.deleterecord"));
    ASSERT_TRUE(Requeried(grid));
    EXPECT_TRUE(Cell(grid, id, QStringLiteral("name")).isNull());
    EXPECT_EQ(grid->RowsCount(), total - 1);
    inPlace(next);
    // The form of the deleted record is destroyed, because the next step expects exactly one open
    // form.
    delete f.data();

    // A new record saved and closed: the grid holds it, its place unchanged.
    DataForm->GridActionEvent(grid, QStringLiteral("SYS_NEW"));
    Pump();
    ASSERT_EQ(OpenForms().size(), 1);
    f = OpenForms().first();
    f->findChild<TCrmEdit*>(QStringLiteral("name"))->SetText(QStringLiteral("Nová firma z mriežky"));
    // The new record's ID is known before saving, and it is used to find the row on the server
    // afterwards.
    const QString added = f->CrmData()->GetActualID();
    f->SaveCloseButtonClick();
    ASSERT_TRUE(Requeried(grid));
    EXPECT_TRUE(f.isNull());
    // One row was deleted and one added, so the count is back to total, and the selection stays on
    // the row that replaced the deleted one.
    EXPECT_EQ(grid->RowsCount(), total);
    inPlace(next);
    EXPECT_FALSE(s.Row(QStringLiteral("SELECT id FROM crm_company WHERE id = '%1'").arg(added)).isEmpty());
}

TEST(GridAfterSave, AChildGridFollowsItsChildRecordsForm)
{
    FormSession s;
    TAppForm* company = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, Holding);
    ASSERT_TRUE(company);
    Pump();
    TCrmGrid* contacts = FormGrid(company, QStringLiteral("company_contacts"));
    ASSERT_TRUE(contacts);
    company->ShowPage(PageOf(contacts));
    ASSERT_TRUE(WaitLoaded(contacts));
    // At least one contact is needed, and the first one is edited.
    ASSERT_GT(contacts->RowsCount(), 0);
    const QString contact = contacts->Model()->Store()->Rows[0].ID;
    ASSERT_TRUE(SelectRow(contacts, contact));
    DataForm->GridActionEvent(contacts, QStringLiteral("SYS_OPEN"));
    Pump();
    TAppForm* form = nullptr;
    for (TAppForm* o : OpenForms())
        if (o->FormName() == u"crm_contact")
            form = o;
    ASSERT_TRUE(form);
    form->findChild<TCrmEdit*>(QStringLiteral("surname"))->SetText(QStringLiteral("Premenovaná"));
    form->SaveCloseButtonClick();
    // The child grid of the company form is requeried after its child's form saves, like a grid in
    // its own window.
    ASSERT_TRUE(Requeried(contacts));
    EXPECT_EQ(Cell(contacts, contact, QStringLiteral("surname")), QStringLiteral("Premenovaná"));
    EXPECT_EQ(contacts->SelectedID(), contact);
    // The contact's save must not mark the company form as changed.
    EXPECT_FALSE(company->CrmData()->IsChanged()) << "the company itself was not touched";
}

TEST(RecordFormEndToEnd, GridsOfUnvisitedPagesStayLazyAfterASave)
{
    FormSession s;
    TAppForm* f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, Holding);
    ASSERT_TRUE(f);
    Pump();
    TCrmGrid* contacts = FormGrid(f, QStringLiteral("company_contacts"));
    TCrmGrid* notes = FormGrid(f, QStringLiteral("company_notes"));
    ASSERT_TRUE(contacts && notes);
    // The contacts grid stays unqueried until its page is shown.
    EXPECT_FALSE(contacts->IsOpen);
    f->ShowPage(PageOf(contacts));
    ASSERT_TRUE(WaitLoaded(contacts));
    s.S.ClearLog();
    f->findChild<TCrmEdit*>(QStringLiteral("zip"))->SetText(QStringLiteral("811 01"));
    ASSERT_TRUE(f->SaveRecord());
    ASSERT_TRUE(WaitLoaded(contacts));
    EXPECT_EQ(s.QueriesWith(QStringLiteral("FROM crm_contact WHERE company_id")), 1); // shown: read again
    EXPECT_EQ(s.QueriesWith(QStringLiteral("FROM crm_note")), 0);
    f->ShowPage(PageOf(notes));
    ASSERT_TRUE(WaitLoaded(notes));
    EXPECT_EQ(s.QueriesWith(QStringLiteral("FROM crm_note")), 1); // queried when its page shows
    // Holding is expected to have two notes in the test data.
    EXPECT_EQ(notes->RowsCount(), 2);
}

} // namespace
