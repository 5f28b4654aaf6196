// Rights and locks on every path, and editors that ask before losing
// changes, against the test server with the program's own hooks installed:
//  - each writing path with its right granted and denied, the database
//    checked afterwards;
//  - the export of a grid that names its export right, by every way a
//    grid starts an action;
//  - a locked record and every way a record form saves;
//  - the designers and the action editor asked to close, to switch to
//    another action, and the program asked to end.

#include "forms/FormSession.h"

#include "core/CrmCheckBox.h"
#include "core/CrmComboBox.h"
#include "core/CrmEdit.h"
#include "core/CrmPicture.h"
#include "gui/CrmTheme.h"
#include "core/GridModel.h"
#include "core/RecordRights.h"
#include "dashboard/GridExportForm.h"
#include "designers/ActionEditor.h"
#include "designers/CodeEditor.h"
#include "designers/Designers.h"
#include "designers/FormEditor.h"
#include "designers/GridEditForm.h"
#include "designers/LinkDialogs.h"
#include "exchange/Exchange.h"
#include "exchange/UploadPicture.h"
#include "gui/CrmFlatButton.h"
#include "gui/CrmToolBar.h"
#include "shell/FormMain.h"
#include "shell/GridHooks.h"
#include "shell/Quit.h"
#include "shell/Startup.h"
#include "support/WaitForRequests.h"
#include "support/WhenShown.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {

// Fixed record IDs of the test server's data that the paths below read and change: a product, a
// contact, a mass mailing, a form definition and a grid definition.
const QString Product = QStringLiteral("P7000000-0000-4000-8000-000000000003");
const QString Contact = QStringLiteral("B0000000-0000-4000-8000-000000000001");
const QString Mailing = QStringLiteral("M9000000-0000-4000-8000-000000000001");
const QString NoteForm = QStringLiteral("F8000000-0000-4000-8000-000000000004");
const QString CompaniesGrid = QStringLiteral("G7000000-0000-4000-8000-000000000001");
// "Cestovná kancelária Horák", locked for editing (is_locked = 1).
const QString Locked = QStringLiteral("C0000000-0000-4000-8000-000000000010");
const QString Plain = QStringLiteral("C0000000-0000-4000-8000-000000000007");

// A logged-in session of Login with the program's hooks: grid export,
// designers and dialogs, uploads, and the record forms scripts open.
// Denied: rights ("contact.edit") a role of the test denies the user on
// top of the demo's roles.
struct Session {
    // Logs in through FormSession and marks the API as administrator only for the admin login.
    // With rights to deny, it adds a role "RT", one action per denied right at level 1 for its
    // record type, and assigns the role to the user. The ACL is loaded only after these rows
    // exist, and the program's hooks are installed last on the session's data module.
    explicit Session(const QString& Login, const QStringList& Denied = {}) : F(Login)
    {
        F.S.Api.IsAdmin = Login == u"admin";
        if (!Denied.isEmpty()) {
            F.S.Sql(QStringLiteral("INSERT INTO crm_acl_role (id, name) VALUES ('RT', 'Test')"));
            for (const QString& Right : Denied) {
                // "contact.edit" splits into the type "contact" and the action "edit"; the
                // action's ID becomes "XT-contact.edit", unique per right.
                const QString Action = Right.section(u'.', 1), Type = Right.section(u'.', 0, 0);
                F.S.Sql(QStringLiteral("INSERT INTO sys_acl_action (id, name, record_type_id) VALUES ('XT-%1', '%2', '%3')")
                            .arg(Right, Action, Type));
                F.S.Sql(QStringLiteral("INSERT INTO crm_acl_roles_actions (role_id, action_id, level) VALUES ('RT', 'XT-%1', 1)")
                            .arg(Right));
            }
            F.S.Sql(QStringLiteral("INSERT INTO crm_acl_roles_users (role_id, user_id) VALUES ('RT', '%1')").arg(F.S.Api.UserID));
        }
        F.S.Api.LoadACL();
        InstallProgramHooks(&F.Data);
    }
    QString Value(const QString& Sql) const
    {
        // The queries here select one column, so the first value of the row object is that column,
        // returned as text; no row gives an empty string.
        const QJsonObject Row = F.Row(Sql);
        return Row.isEmpty() ? QString() : Row.begin().value().toVariant().toString();
    }
    bool RunScript(const QString& Code)
    {
        // Compiles and runs Code in a new script host; false when either step fails, and the run
        // is skipped if compiling fails.
        TCompiler Host;
        Host.Code = Code;
        return Host.CompileCode() && Host.RunCode();
    }
    FormSession F;
};

// Calls Call, acting on the modal dialog of type D it shows (if it shows
// one); answers whether one was shown.
template <class D>
bool OnModal(const std::function<void()>& Call, const std::function<void(D&)>& Act)
{
    // Call blocks inside the dialog's own modal loop, so the check runs from a timer that fires in
    // that loop every 10 ms. It acts once, on the first modal widget of type D that Ready accepts,
    // and stops polling. If Call returns without showing one, the result is false.
    bool Shown = false;
    TReadyForInput Ready;
    QTimer Poll;
    Poll.setInterval(10);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        auto* W = qobject_cast<D*>(QApplication::activeModalWidget());
        if (Shown || !Ready(W))
            return;
        Shown = true;
        Poll.stop();
        Act(*W);
    });
    Poll.start();
    Call();
    Poll.stop();
    return Shown;
}

TAppForm* OpenForm(const QString& Name, const QString& ID)
{
    // An empty ID opens the form on a new record; the pump lets the form load before the caller
    // uses it.
    TAppForm* F = OpenRecordForm(Name, {}, {}, {}, ID);
    Pump();
    return F;
}

TCrmEdit* Edit(QWidget* F, const char* Name)
{
    // Searches all descendants of F for a TCrmEdit with that object name; null when there is none.
    return F->findChild<TCrmEdit*>(QString::fromUtf8(Name));
}

bool WaitFor(const std::function<bool()>& Done, int Ms = 15000)
{
    // Processes events in 10 ms steps until Done holds or Ms milliseconds pass; the result is
    // Done's value after waiting, so a condition met at the deadline still counts.
    QElapsedTimer T;
    T.start();
    while (!Done() && T.elapsed() < Ms)
        QTest::qWait(10);
    return Done();
}

// ---- writing paths -------------------------------------------------------------

bool FileDialogShown = false;

// One writing path: attempt performs the write as the session's user, written checks afterwards
// whether it took effect, and refusal is the first message expected when the right is denied.
struct WritePath {
    const char* name;
    const char* right;       // the right the path needs
    const char* deniedLogin; // who is refused: the demo denies novak and
                             // kovacova some rights; the others by the test
    const char* refusal;
    std::function<void(Session&)> attempt;
    std::function<bool(Session&)> written;
};

const WritePath WritePaths[] = {
    {"record form, Ctrl+S", "product.edit", "novak", "Nemáte oprávnenie uložiť kartu",
     [](Session&) {
         // The record form's save, the action Ctrl+S triggers, called directly after changing the
         // product code.
         TAppForm* F = OpenForm(QStringLiteral("crm_product"), Product);
         ASSERT_TRUE(F);
         Edit(F, "code")->SetText(QStringLiteral("STO-RIGHT"));
         F->SaveAction();
     },
     [](Session& S) { return S.Value(QStringLiteral("SELECT code FROM crm_product WHERE id = '%1'").arg(Product)) == u"STO-RIGHT"; }},
    {"new record saved, whoever opened it", "company.create", "kovacova", "Nemáte oprávnenie pridať novú kartu",
     [](Session&) {
         // An empty ID opens a new company, which the save would insert.
         TAppForm* F = OpenForm(QStringLiteral("crm_company"), QString());
         ASSERT_TRUE(F);
         Edit(F, "name")->SetText(QStringLiteral("Firma bez práva"));
         F->SaveAction();
     },
     [](Session& S) { return !S.F.Row(QStringLiteral("SELECT id FROM crm_company WHERE name = 'Firma bez práva'")).isEmpty(); }},
    {"script opens a new record", "company.create", "kovacova", "Nemáte oprávnenie pridať novú kartu",
     [](Session& S) { S.RunScript(QStringLiteral("begin NewForm('crm_company'); end.")); },
     [](Session&) { return !OpenForms().isEmpty(); }},
    {"tags of the record form", "contact.edit", "admin", "Nemáte oprávnenie na úpravu záznamu",
     [](Session&) {
         TAppForm* F = OpenForm(QStringLiteral("crm_contact"), Contact);
         ASSERT_TRUE(F);
         // Clicking the tags button opens the tags dialog modally; the test ticks tag 7 and
         // confirms, which the check looks for in crm_tag_link.
         OnModal<TEmailTagsForm>([F] { emit F->EmailTagsButton()->OnClick(); },
                                 [](TEmailTagsForm& D) {
                                     // Waits for the dialog's own requests first, so the list is
                                     // loaded before an item is ticked.
                                     ASSERT_TRUE(WaitForRequests(&D));
                                     D.SetChecked(7, true);
                                     D.OkButtonClick();
                                 });
     },
     [](Session& S) {
         return !S.F.Row(QStringLiteral("SELECT tag_id FROM crm_tag_link WHERE parent_id = '%1' AND tag_id = 7").arg(Contact)).isEmpty();
     }},
    {"product parameters", "product.edit", "novak", "Nemáte oprávnenie na úpravu záznamu",
     [](Session&) {
         TAppForm* F = OpenForm(QStringLiteral("crm_product"), Product);
         ASSERT_TRUE(F);
         OnModal<TProductParametersForm>([F] { emit F->ParametersButton()->OnClick(); },
                                         [](TProductParametersForm& D) {
                                             ASSERT_TRUE(WaitForRequests(&D));
                                             D.SetChecked(1, true);
                                             D.OkButtonClick();
                                         });
     },
     [](Session& S) {
         return !S.F.Row(QStringLiteral("SELECT 1 FROM crm_product_parameters WHERE product_id = '%1' AND parameter_id = 1").arg(Product))
                     .isEmpty();
     }},
    {"mass-mail dialog from a script", "mass_mail.edit", "admin", "Nemáte oprávnenie na úpravu záznamu",
     [](Session& S) {
         // The script opens the mass-mail tags dialog; tag 4 is ticked and confirmed, and once the
         // confirmation's requests are answered done(-1) ends the dialog, so the script call
         // returns.
         OnModal<TAddTagsToMassMailDialog>(
             [&S] { S.RunScript(QStringLiteral("begin crm.MassMailAddContactsByTags('%1'); end.").arg(Mailing)); },
             [](TAddTagsToMassMailDialog& D) {
                 ASSERT_TRUE(WaitForRequests(&D));
                 D.SetChecked(4, true);
                 D.OkButtonClick();
                 ASSERT_TRUE(WaitForRequests(&D));
                 D.done(-1);
             });
     },
     [](Session& S) {
         return S.Value(QStringLiteral("SELECT COUNT(*) FROM crm_mass_mail_email WHERE mass_mail_id = '%1'").arg(Mailing)) != u"0";
     }},
    {"upload window's start", "product.edit", "novak", "Nemáte oprávnenie na úpravu záznamu",
     [](Session&) {
         // The file lives in a temporary directory that is removed when this lambda returns, so
         // the worker must be finished before then.
         QTemporaryDir Dir;
         QFile File(Dir.filePath(QStringLiteral("stol.png")));
         ASSERT_TRUE(File.open(QIODevice::WriteOnly));
         File.write("png bytes");
         File.close();
         // Uploads the one file through the upload window; the check counts rows in test_uploads.
         TDialogUploadPicture W;
         W.FileList = QStringList{File.fileName()};
         W.show();
         W.OkButtonClick();
         ASSERT_TRUE(WaitFor([&W] { return !W.WorkerRunning(); }));
     },
     [](Session& S) { return S.Value(QStringLiteral("SELECT COUNT(*) FROM test_uploads")) != u"0"; }},
    {"upload from a script", "product.edit", "novak", "Nemáte oprávnenie na úpravu záznamu",
     // Granted, the script goes on to the file dialog (cancelled here).
     [](Session& S) {
         // Granted, the script reaches a file dialog, which is rejected; whether it appeared is
         // the only trace, as nothing gets uploaded. The flag is set anew on each attempt.
         FileDialogShown = OnModal<QDialog>([&S] { S.RunScript(QStringLiteral("begin UploadProductImage; end.")); },
                                            [](QDialog& D) { D.reject(); });
     },
     [](Session&) { return FileDialogShown; }},
    {"form designer", "sys_forms.edit", "admin", "Nemáte oprávnenie na úpravu záznamu",
     [](Session&) {
         // A QPointer turns null if the editor deletes itself, and deleting the null pointer below
         // then does nothing.
         QPointer<TFormEditor> E = ShowFormEditor(NoteForm);
         ASSERT_TRUE(E);
         // The definition must be loaded before the label is changed, and the save answered before
         // the editor is deleted.
         ASSERT_TRUE(WaitForRequests(E));
         E->LabelEdit()->SetText(QStringLiteral("Poznámka s právom"));
         E->Save();
         ASSERT_TRUE(WaitForRequests(E));
         delete E.data();
     },
     [](Session& S) { return S.Value(QStringLiteral("SELECT label FROM sys_forms WHERE id = '%1'").arg(NoteForm)) == u"Poznámka s právom"; }},
    {"grid designer", "sys_grids.edit", "admin", "Nemáte oprávnenie na úpravu záznamu",
     [](Session&) {
         QPointer<TGridEditForm> E = ShowGridEditor(CompaniesGrid);
         ASSERT_TRUE(E);
         ASSERT_TRUE(WaitForRequests(E));
         E->GridNameEdit()->SetText(QStringLiteral("Firmy s právom"));
         E->Save();
         ASSERT_TRUE(WaitForRequests(E));
         delete E.data();
     },
     [](Session& S) { return S.Value(QStringLiteral("SELECT name FROM sys_grids WHERE id = '%1'").arg(CompaniesGrid)) == u"Firmy s právom"; }},
    {"action editor", "sys_actions.edit", "admin", "Nemáte oprávnenie na úpravu záznamu",
     [](Session&) {
         QPointer<TActionEditor> E = ShowActionEditor();
         ASSERT_TRUE(E);
         ASSERT_TRUE(WaitForRequests(E));
         // Selects the DEMO.MASSMAILTAGS item and opens it by the double-click handler, so
         // ActiveAction is the action being edited.
         for (int i = 0; i < E->Tree()->topLevelItemCount(); ++i)
             if (E->Tree()->topLevelItem(i)->text(0) == u"DEMO.MASSMAILTAGS")
                 E->Tree()->setCurrentItem(E->Tree()->topLevelItem(i));
         E->TreeDblClick();
         ASSERT_TRUE(E->ActiveAction());
         E->ScriptEdit()->SetText(QStringLiteral("begin end."));
         E->SaveButtonClick();
         ASSERT_TRUE(WaitForRequests(E));
         delete E.data();
     },
     [](Session& S) { return S.Value(QStringLiteral("SELECT script FROM sys_actions WHERE name = 'DEMO.MASSMAILTAGS'")) == u"begin end."; }},
};

TEST(Rights, EveryWritingPathWritesOnlyWithItsRight)
{
    // Each path runs twice with a new session: granted as administrator, then denied. The demo's
    // roles already deny the listed login its right; when the listed login is the administrator, a
    // test role denies the path's right.
    for (const WritePath& P : WritePaths) {
        for (const bool Granted : {true, false}) {
            SCOPED_TRACE(std::string(P.name) + (Granted ? ", granted" : ", denied"));
            const QString Login = Granted ? QStringLiteral("admin") : QString::fromUtf8(P.deniedLogin);
            // The demo's own roles deny novak and kovacova theirs; a test
            // role denies the administrator the others.
            Session S(Login, Granted || Login != u"admin" ? QStringList() : QStringList{QString::fromUtf8(P.right)});
            // The right check must match the intended state first; otherwise the outcome of the
            // path would prove nothing.
            ASSERT_EQ(HasRecordRight(QString::fromUtf8(P.right).section(u'.', 0, 0), QString::fromUtf8(P.right).section(u'.', 1)),
                      Granted);
            S.F.Messages.clear();
            P.attempt(S);
            // Lets queued requests and messages settle before the outcome is checked.
            Pump(20);
            if (!Granted) {
                // value(0) gives an empty string when no message came, so a missing refusal fails
                // the comparison.
                EXPECT_EQ(S.F.Messages.value(0), QString::fromUtf8(P.refusal)) << S.F.Messages.join(u'|').toStdString();
                EXPECT_FALSE(P.written(S));
            } else {
                EXPECT_FALSE(S.F.Messages.contains(QString::fromUtf8(P.refusal)));
                EXPECT_TRUE(P.written(S)) << S.F.Messages.join(u'|').toStdString();
            }
            // Forms from this round are closed, so the next round starts with none open, which the
            // script path's check of OpenForms relies on.
            CloseAllForms();
        }
    }
}

// ---- export ------------------------------------------------------------------------

// A grid in a window of its own, connected to the data module as the main
// window's grids are.
struct GridWindow {
    // Window is declared first, so it exists when Grid is built as its child, and it deletes the
    // grid when it goes.
    QWidget Window;
    TCrmGrid* Grid = new TCrmGrid(&Window);
    explicit GridWindow(const QString& Xml)
    {
        // Registers a grid definition whose base and grid type are export_probe, with the given
        // XML and a company query carrying the %crm_where% placeholder.
        auto* Def = new TApiGrid;
        Def->BaseType = Def->GridType = QStringLiteral("export_probe");
        Def->XML = Xml;
        Def->SQL = QStringLiteral("SELECT id, name FROM crm_company %crm_where% ORDER BY name");
        CrmApi->AddGrid(Def);
        Window.resize(900, 500);
        Grid->resize(900, 500);
        // The grid is connected to the data module before it is set up from the probe definition,
        // then shown, opened and waited on until its rows are loaded.
        ConnectGridToDataModule(Grid);
        Grid->SetupGrid(QStringLiteral("export_probe"));
        Window.show();
        Grid->Open();
        WaitLoaded(Grid);
    }
    TCrmToolButton* Button(const QString& Action) const
    {
        // Compares action names in any case and returns the first matching button in toolbar
        // order, or null; with two export buttons the first one is used.
        for (TCrmToolButton* B : Grid->ToolBar()->Buttons())
            if (B->ActionName().compare(Action, Qt::CaseInsensitive) == 0)
                return B;
        return nullptr;
    }
};

// %1 takes the exportAclRecordType attribute or nothing. The stored export button is the default
// one and has Ctrl+E, so the double-click and shortcut ways below reach the export too.
const QString StoredExport = QStringLiteral(
    "<form>crm_company</form><columnset rowid=\"id\"%1><column field=\"name\">Názov</column></columnset>"
    "<buttons><button icon=\"document-excel\" action=\"sys_export\" shortcut=\"Ctrl+E\" default=\"yes\">Export</button></buttons>");

TEST(Rights, TheExportRightHoldsWhicheverWayTheExportStarts)
{
    struct Way {
        const char* name;
        std::function<void(GridWindow&)> start;
    };
    const Way Ways[] = {
        {"stored button", [](GridWindow& G) { emit G.Button(QStringLiteral("sys_export"))->OnClick(); }},
        {"shortcut", [](GridWindow& G) {
             // Emits activated on each shortcut under the grid bound to Ctrl+E, as pressing the
             // keys would.
             for (QShortcut* S : G.Grid->findChildren<QShortcut*>())
                 if (S->key() == QKeySequence(QStringLiteral("Ctrl+E")))
                     emit S->activated();
         }},
        {"double click", [](GridWindow& G) { G.Grid->DoubleClicked(); }},
        {"the data module's dispatcher", [](GridWindow& G) { DataForm->GridActionEvent(G.Grid, QStringLiteral("SYS_EXPORT")); }},
    };
    struct Case {
        const char* login;
        const char* right; // the grid's exportAclRecordType
        bool exports;
    } Cases[] = {
        {"novak", "company", false},
        {"admin", "company", true},
        // A grid that names no export right exports through its stored
        // buttons as it always did.
        {"novak", "", true},
    };
    // Cases: a user without the company export right is refused; the administrator exports; a grid
    // naming no right exports for that same user.
    for (const Case& C : Cases) {
        Session S(QString::fromUtf8(C.login));
        const QString Right = QString::fromUtf8(C.right);
        GridWindow G(StoredExport.arg(Right.isEmpty() ? QString() : QStringLiteral(" exportAclRecordType=\"%1\"").arg(Right)));
        // The grid's own export button is added exactly for those who may
        // export, beside the stored one.
        int Buttons = 0;
        for (TCrmToolButton* B : G.Grid->ToolBar()->Buttons())
            Buttons += B->ActionName().compare(QStringLiteral("sys_export"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        // Worked: the administrator with right "company" sees the stored and the grid's own
        // button, 2; the refused user with "company" sees 1; an empty right gives 1 for anyone.
        EXPECT_EQ(Buttons, !Right.isEmpty() && C.exports ? 2 : 1);
        for (const Way& W : Ways) {
            SCOPED_TRACE(std::string(C.login) + ", right \"" + C.right + "\", " + W.name);
            S.F.Messages.clear();
            // The export window is closed as soon as it is ready; Shown says whether it appeared
            // at all.
            const bool Shown = OnModal<TGridExportForm>([&] { W.start(G); }, [](TGridExportForm& E) { E.close(); });
            EXPECT_EQ(Shown, C.exports);
            EXPECT_EQ(S.F.Messages, C.exports ? QStringList() : QStringList{"Nemáte oprávnenie na export záznamov"});
        }
        // Reached without the dispatcher, the export window refuses too.
        if (!C.exports) {
            S.F.Messages.clear();
            // Called straight, bypassing the dispatcher and the buttons, the export window still
            // shows nothing and gives the same refusal.
            EXPECT_FALSE(OnModal<TGridExportForm>([&G] { TGridExportForm::Execute(G.Grid, &G.Window); },
                                                  [](TGridExportForm& E) { E.close(); }));
            EXPECT_EQ(S.F.Messages, QStringList{"Nemáte oprávnenie na export záznamov"});
        }
    }
}

// ---- locked record -------------------------------------------------------------------

TEST(Rights, ALockedRecordIsWrittenByNoPath)
{
    // A way of saving or leaving a form, with the first message it must give on the locked record.
    struct Path {
        const char* name;
        std::function<void(TAppForm*)> save;
        // The refusal of the save, or (closing, Ctrl+N: no question) that
        // the changes go, and why.
        const char* said;
    };
    const Path Paths[] = {
        {"Ctrl+S", [](TAppForm* F) {
             // Emits activated on the form's Ctrl+S shortcuts, as the key press would.
             for (QShortcut* S : F->findChildren<QShortcut*>())
                 if (S->key() == QKeySequence(Qt::CTRL | Qt::Key_S))
                     emit S->activated();
         }, "Záznam je uzamknutý, zmeny nie je možné uložiť"},
        {"save button", [](TAppForm* F) { emit F->SaveButton()->OnClick(); }, "Záznam je uzamknutý, zmeny nie je možné uložiť"},
        {"save and close", [](TAppForm* F) { F->SaveCloseButtonClick(); }, "Záznam je uzamknutý, zmeny nie je možné uložiť"},
        {"save and new", [](TAppForm* F) { F->SaveNewButtonClick(); }, "Záznam je uzamknutý, zmeny nie je možné uložiť"},
        {"the binding's own save", [](TAppForm* F) { F->CrmData()->Save(); }, "Záznam je uzamknutý, zmeny nie je možné uložiť"},
        {"tags", [](TAppForm* F) { emit F->EmailTagsButton()->OnClick(); }, "Záznam je uzamknutý, zmeny nie je možné uložiť"},
        {"closing", [](TAppForm* F) { F->close(); }, "Zmeny sa neuložia: Záznam je uzamknutý"},
        {"Ctrl+N over the changes", [](TAppForm* F) { F->ActNewExecute(); }, "Zmeny sa neuložia: Záznam je uzamknutý"},
    };
    // Each path gets a new session and a new form, so a refusal in one cannot affect the next.
    for (const Path& P : Paths) {
        SCOPED_TRACE(P.name);
        Session S(QStringLiteral("admin"));
        // If a question about saving did come, the answer would save, and a write would then show
        // in the database.
        S.F.Answers = {TScriptAnswer::Yes}; // a question, if one came, would save
        QPointer<TAppForm> F = OpenForm(QStringLiteral("crm_company"), Locked);
        ASSERT_TRUE(F);
        // Before any save: the form knows the lock, shows the label with its reason and disables
        // all three save buttons.
        EXPECT_TRUE(F->RecordLocked());
        EXPECT_FALSE(F->LockedLabel()->isHidden());
        EXPECT_EQ(F->LockedLabel()->text(), "Záznam je uzamknutý");
        for (QWidget* B : {F->SaveButton(), F->SaveCloseButton(), F->SaveNewButton()})
            EXPECT_FALSE(B->isEnabled());
        const QString Before = S.Value(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(Locked));
        Edit(F, "name")->SetText(QStringLiteral("Zmenená uzamknutá firma"));
        S.F.Messages.clear();
        P.save(F);
        Pump(20);
        // The name in the database is the one read before the edit, so no path wrote it.
        EXPECT_EQ(S.Value(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(Locked)), Before);
        EXPECT_FALSE(S.F.Messages.contains("Uložiť zmeny?"));
        EXPECT_EQ(S.F.Messages.value(0), QString::fromUtf8(P.said));
    }
    // A new record started over the locked one is not locked.
    Session S(QStringLiteral("admin"));
    QPointer<TAppForm> F = OpenForm(QStringLiteral("crm_company"), Locked);
    ASSERT_TRUE(F);
    F->ActNewExecute();
    Pump(20);
    EXPECT_FALSE(F->RecordLocked());
    EXPECT_TRUE(F->LockedLabel()->isHidden());
    EXPECT_TRUE(F->SaveButton()->isEnabled());
    Edit(F, "name")->SetText(QStringLiteral("Nová po uzamknutej"));
    // The new record saves, since it carries no lock.
    EXPECT_TRUE(F->SaveRecord());
    // An unlocked record opens with its save buttons and without the label.
    QPointer<TAppForm> G = OpenForm(QStringLiteral("crm_company"), Plain);
    ASSERT_TRUE(G);
    EXPECT_FALSE(G->RecordLocked());
    EXPECT_TRUE(G->LockedLabel()->isHidden());
    EXPECT_TRUE(G->SaveButton()->isEnabled());
}

// A form that cannot be saved takes no input from the start and says why;
// closing it asks nothing and closes. A new record started over the locked
// one takes input again.
TEST(Rights, AFormThatCannotBeSavedIsReadOnlyFromTheStart)
{
    // Cases: the administrator on the locked company, and a user lacking the product edit right on
    // the product.
    struct Case {
        const char* login;
        const char* form;
        QString id;
        const char* field;
        const char* reason;
    } cases[] = {
        {"admin", "crm_company", Locked, "name", "Záznam je uzamknutý"},
        {"novak", "crm_product", Product, "code", "Nemáte oprávnenie na úpravu záznamu"},
    };
    for (const Case& C : cases) {
        SCOPED_TRACE(C.form);
        Session S(QString::fromUtf8(C.login));
        QPointer<TAppForm> F = OpenForm(QString::fromUtf8(C.form), C.id);
        ASSERT_TRUE(F);
        F->show();
        Pump(20);
        EXPECT_EQ(F->SaveRefusal(), QString::fromUtf8(C.reason));
        EXPECT_FALSE(F->LockedLabel()->isHidden());
        EXPECT_EQ(F->LockedLabel()->text(), QString::fromUtf8(C.reason));
        for (QWidget* B : {F->SaveButton(), F->SaveCloseButton(), F->SaveNewButton()})
            EXPECT_FALSE(B->isEnabled());
        // Every edit the form built is read-only, and every combo box and check box is disabled.
        for (TCrmEdit* E : F->Built().Edits)
            EXPECT_TRUE(E->FormReadOnly()) << E->objectName().toStdString();
        for (TCrmComboBox* Combo : F->Built().Combos)
            EXPECT_FALSE(Combo->isEnabled());
        for (TCrmCheckBox* Check : F->Built().CheckBoxes)
            EXPECT_FALSE(Check->isEnabled());
        TCrmEdit* E = Edit(F, C.field);
        ASSERT_TRUE(E);
        auto* Line = E->findChild<QLineEdit*>();
        ASSERT_TRUE(Line);
        const QString Before = Line->text();
        Line->setFocus();
        // Typed keys and a backspace leave the text as it was and mark nothing unsaved.
        QTest::keyClicks(Line, QStringLiteral("xyz"));
        QTest::keyClick(Line, Qt::Key_Backspace);
        EXPECT_EQ(Line->text(), Before);
        EXPECT_FALSE(F->HasUnsavedChanges());
        S.F.Messages.clear();
        // Closing asks nothing, and the QPointer turns null, so the form was deleted on closing.
        F->close();
        Pump(20);
        EXPECT_TRUE(F.isNull());
        EXPECT_TRUE(S.F.Messages.isEmpty()) << S.F.Messages.join(u'|').toStdString();
    }
    // Over the locked record, a new one takes input again.
    Session S(QStringLiteral("admin"));
    QPointer<TAppForm> F = OpenForm(QStringLiteral("crm_company"), Locked);
    ASSERT_TRUE(F);
    F->ActNewExecute();
    Pump(20);
    EXPECT_TRUE(F->SaveRefusal().isEmpty());
    EXPECT_FALSE(Edit(F, "name")->FormReadOnly());
    // Over the locked record the new one's inner line edit takes input again.
    EXPECT_FALSE(Edit(F, "name")->findChild<QLineEdit*>()->isReadOnly());
    for (TCrmComboBox* Combo : F->Built().Combos)
        EXPECT_TRUE(Combo->isEnabled());
}

// What a script changes on a locked form (its "Označiť VIP" ticks the box)
// is never dropped silently: a save is refused with the form's reason and
// closing says that the change goes, and why. The form's other writing
// controls take nothing either: the logo's button is disabled, and the
// disabled list is drawn as the read-only fields are.
TEST(Rights, AScriptsChangeToALockedFormIsNeverDroppedSilently)
{
    Session S(QStringLiteral("admin"));
    QPointer<TAppForm> F = OpenForm(QStringLiteral("crm_company"), Locked);
    ASSERT_TRUE(F);
    F->show();
    Pump(20);
    // The logo picture's upload button is disabled on the locked form.
    auto* Logo = F->findChild<TCrmPicture*>();
    ASSERT_TRUE(Logo);
    EXPECT_FALSE(Logo->Button()->isEnabled());
    auto* Status = F->findChild<TCrmComboBox*>(QStringLiteral("status_id"));
    ASSERT_TRUE(Status);
    // Both top corners of the drawn status combo have the read-only field colour, as read-only
    // fields are drawn.
    const QImage Drawn = Status->grab().toImage();
    EXPECT_EQ(QColor(Drawn.pixel(3, 3)), CrmColorReadOnlyField);
    EXPECT_EQ(QColor(Drawn.pixel(Drawn.width() - 3, 3)), CrmColorReadOnlyField);

    auto* Vip = F->findChild<TCrmCheckBox*>(QStringLiteral("is_vip"));
    ASSERT_TRUE(Vip);
    ASSERT_FALSE(Vip->Checked());
    TCrmFlatButton* MarkVip = nullptr;
    for (TCrmFlatButton* B : F->Built().TopButtons)
        if (B->Caption() == QStringLiteral("Označiť VIP"))
            MarkVip = B;
    ASSERT_TRUE(MarkVip);
    // The top button's script ticks is_vip, which the form shows although it takes no input from
    // the user.
    QTest::mouseClick(MarkVip, Qt::LeftButton, {}, MarkVip->rect().center());
    Pump(20);
    EXPECT_TRUE(Vip->Checked()); // shown: scripts may fill a read-only form
    S.F.Messages.clear();
    F->activateWindow();
    // The key press goes to the active window, so the form must be active before Ctrl+S is sent.
    ASSERT_TRUE(QTest::qWaitForWindowActive(F));
    QTest::keyClick(F, Qt::Key_S, Qt::ControlModifier);
    F->close();
    Pump(20);
    EXPECT_TRUE(F.isNull());
    // Two messages in order: the refused save, then on closing the notice that the change goes,
    // with the reason.
    EXPECT_EQ(S.F.Messages, (QStringList{QStringLiteral("Záznam je uzamknutý, zmeny nie je možné uložiť"),
                                         QStringLiteral("Zmeny sa neuložia: Záznam je uzamknutý")}));
    // IFNULL makes a null value read as 0, so an untouched record passes.
    EXPECT_EQ(S.Value(QStringLiteral("SELECT IFNULL(is_vip, 0) FROM crm_company WHERE id = '%1'").arg(Locked)),
              QStringLiteral("0"));
}

// An action of the form that writes the record itself: the form shows what
// it wrote when nothing was unsaved, and keeps what was typed otherwise.
TEST(Rights, AFormReadsItsRecordAgainAfterAnAction)
{
    Session S(QStringLiteral("admin"));
    // Adds an action whose script renames the form's own record by ExecSQL; the doubled single
    // quotes keep the script inside the SQL literal.
    S.F.S.Sql(QStringLiteral("INSERT INTO sys_actions (id, name, script) VALUES (UUID(), 'test.rename', "
                             "'begin ExecSQL(''UPDATE crm_company SET name = \"Premenovaná akciou\" WHERE id = \"'' "
                             "+ SafeString(crm.FormID) + ''\"''); end.')"));
    QPointer<TAppForm> F = OpenForm(QStringLiteral("crm_company"), Plain);
    ASSERT_TRUE(F);
    // Nothing unsaved, so after the action the form reads the record again and shows the new name
    // with no unsaved changes.
    F->OnButtonAction(QStringLiteral("test.rename"));
    Pump(20);
    ASSERT_TRUE(F);
    EXPECT_EQ(Edit(F, "name")->Text(), "Premenovaná akciou");
    EXPECT_FALSE(F->HasUnsavedChanges());
    Edit(F, "name")->SetText(QStringLiteral("Napísané"));
    // The database gets yet another name, then the action renames it again; the typed text must
    // stay, as the form held unsaved changes.
    S.F.S.Sql(QStringLiteral("UPDATE crm_company SET name = 'Iná' WHERE id = '%1'").arg(Plain));
    F->OnButtonAction(QStringLiteral("test.rename"));
    Pump(20);
    EXPECT_EQ(Edit(F, "name")->Text(), "Napísané");
}

// "Áno" on closing against a slow server: the form says at once that it
// saves, naming itself, and closes once the server holds the change.
TEST(Rights, ClosingWithYesSaysAtOnceThatItSaves)
{
    Session S(QStringLiteral("admin"));
    QPointer<TAppForm> F = OpenForm(QStringLiteral("crm_company"), Plain);
    ASSERT_TRUE(F);
    F->show();
    Edit(F, "name")->SetText(QStringLiteral("Uložená pri zatvorení"));
    // Delays answers from execsql/ by 600 ms, so the save is still running when the notice shows.
    borvik::test::Fault Slow;
    Slow.endpoint = QStringLiteral("execsql/");
    Slow.delayMs = 600;
    S.F.S.setFault(Slow);
    S.F.Answers = {TScriptAnswer::Yes};
    // Seen when it shows, before the save starts.
    struct TNoticeWatch : QObject {
        QString Text;
        bool eventFilter(QObject* O, QEvent* E) override
        {
            if (E->type() == QEvent::Show && O->objectName() == u"SavingNotice")
                if (auto* L = qobject_cast<QLabel*>(O))
                    Text = L->text();
            return false;
        }
    } Watch;
    // Installed only around close(), so only a notice shown by this close is recorded.
    qApp->installEventFilter(&Watch);
    // The title is read before closing, as the form may be deleted afterwards.
    const QString Title = F->windowTitle();
    F->close();
    qApp->removeEventFilter(&Watch);
    const QString Notice = Watch.Text;
    Pump(20);
    EXPECT_TRUE(F.isNull());
    // The notice names the form by the title it had before closing.
    EXPECT_EQ(Notice, QStringLiteral("Ukladám „%1“ ...").arg(Title));
    EXPECT_EQ(S.Value(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(Plain)), "Uložená pri zatvorení");
}

// ---- editors asking before they lose changes ----------------------------------------------

struct Editor {
    // An editor to test: how it is opened and changed, how it is left, how to tell it was left,
    // how to tell the change was saved, and whether leaving ends the program.
    const char* name;
    // Opens the editor and changes what it shows.
    std::function<QWidget*(Session&)> open;
    // Closes it, opens another item in it, or ends the program.
    std::function<void(QWidget*)> leave;
    // The editor has closed, or shows the other item.
    std::function<bool(QWidget*)> left;
    std::function<bool(Session&)> saved;
    bool programEnds;
};

// Opens the action editor, waits for its list, selects the named item and opens it by the
// double-click handler. If the editor did not open, each step is skipped and null is returned.
TActionEditor* ActionEditorOn(const QString& Name)
{
    TActionEditor* E = ShowActionEditor();
    if (E)
        WaitForRequests(E);
    for (int i = 0; E && i < E->Tree()->topLevelItemCount(); ++i)
        if (E->Tree()->topLevelItem(i)->text(0) == Name)
            E->Tree()->setCurrentItem(E->Tree()->topLevelItem(i));
    if (E)
        E->TreeDblClick();
    return E;
}

// The script text the changed action editor holds; ActionSaved compares the stored script with it.
const QString ChangedScript = QStringLiteral("begin ShowMessage('x'); end.");

QWidget* ChangedActionEditor(Session&)
{
    TActionEditor* E = ActionEditorOn(QStringLiteral("DEMO.MASSMAILTAGS"));
    E->ScriptEdit()->SetText(ChangedScript);
    return E;
}

bool ActionSaved(Session& S)
{
    return S.Value(QStringLiteral("SELECT script FROM sys_actions WHERE name = 'DEMO.MASSMAILTAGS'")) == ChangedScript;
}

bool Closed(QWidget* W)
{
    // Callers pass a QPointer, which is null once the widget is deleted, so null means the editor
    // closed and went.
    return W == nullptr;
}

void CloseIt(QWidget* W)
{
    W->close();
}

void EndProgram(QWidget*)
{
    // Closes the global main window, which the test hooks to count a quit.
    FormMain->close();
}

const Editor Editors[] = {
    {"form designer",
     [](Session&) -> QWidget* {
         TFormEditor* E = ShowFormEditor(NoteForm);
         WaitForRequests(E);
         E->CodeEdit()->SetText(QStringLiteral("begin end."));
         return E;
     },
     CloseIt, Closed,
     [](Session& S) { return S.Value(QStringLiteral("SELECT form_code FROM sys_forms WHERE id = '%1'").arg(NoteForm)) == u"begin end."; },
     false},
    {"grid designer",
     [](Session&) -> QWidget* {
         TGridEditForm* E = ShowGridEditor(CompaniesGrid);
         WaitForRequests(E);
         E->SQLEdit()->SetText(QStringLiteral("SELECT id, name FROM crm_company"));
         return E;
     },
     CloseIt, Closed,
     [](Session& S) {
         return S.Value(QStringLiteral("SELECT sql_def FROM sys_grids WHERE id = '%1'").arg(CompaniesGrid)) == u"SELECT id, name FROM crm_company";
     },
     false},
    {"action editor, closed", ChangedActionEditor, CloseIt, Closed, ActionSaved, false},
    {"action editor, another action opened", ChangedActionEditor,
     [](QWidget* W) {
         // The cast holds because this entry always opens the editor with ChangedActionEditor.
         auto* E = static_cast<TActionEditor*>(W);
         for (int i = 0; i < E->Tree()->topLevelItemCount(); ++i)
             if (E->Tree()->topLevelItem(i)->text(0) == u"DEMO.SELECTDIALOG")
                 E->Tree()->setCurrentItem(E->Tree()->topLevelItem(i));
         E->TreeDblClick();
     },
     [](QWidget* W) {
         auto* E = static_cast<TActionEditor*>(W);
         // Left means the editor now shows DEMO.SELECTDIALOG as its active action.
         return E && E->ActiveAction() && E->ActiveAction()->Name == u"DEMO.SELECTDIALOG";
     },
     ActionSaved, false},
    {"record form, program ended",
     [](Session&) -> QWidget* {
         TAppForm* F = OpenForm(QStringLiteral("crm_company"), Plain);
         Edit(F, "name")->SetText(QStringLiteral("Zmenená pri odchode"));
         return F;
     },
     EndProgram, Closed,
     [](Session& S) { return S.Value(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(Plain)) == u"Zmenená pri odchode"; },
     true},
    {"action editor, program ended", ChangedActionEditor, EndProgram, Closed, ActionSaved, true},
};

// Each editor is left once per answer: Yes leaves and saves, No leaves and drops the change,
// Cancel stays and saves nothing.
TEST(Editors, EveryEditorAsksBeforeItLosesChanges)
{
    struct Answer {
        const char* name;
        TScriptAnswer answer;
        bool left, saved;
    } Answers[] = {
        {"yes saves", TScriptAnswer::Yes, true, true},
        {"no discards", TScriptAnswer::No, true, false},
        {"cancel stays", TScriptAnswer::Cancel, false, false},
    };
    for (const Editor& E : Editors) {
        for (const Answer& A : Answers) {
            SCOPED_TRACE(std::string(E.name) + ", " + A.name);
            Session S(QStringLiteral("admin"));
            TFormMain Main;
            // Set so EndProgram reaches this window; cleared at the end of each round before Main
            // is destroyed.
            FormMain = &Main;
            int Quits = 0;
            // Counts quits instead of ending the test process.
            QuitWhenClosed(&Main, [&Quits] { ++Quits; });
            Main.show();
            QPointer<QWidget> W = E.open(S);
            ASSERT_TRUE(W);
            Pump(20);
            S.F.Messages.clear();
            S.F.Answers = {A.answer};
            // The question's box runs a message loop of its own meanwhile.
            S.F.Recorder.WhileAsked = [] { QTest::qWait(20); };
            E.leave(W);
            // A designer saves off the GUI thread and closes (or opens the
            // other item) once the server has answered.
            EXPECT_TRUE(QTest::qWaitFor([&W] { return !W || !HasRequests(W); }, 60000));
            Pump(20);
            // Every way of leaving asks first, whatever the answer.
            EXPECT_EQ(S.F.Messages.value(0), "Uložiť zmeny?");
            EXPECT_EQ(E.left(W), A.left);
            EXPECT_EQ(E.saved(S), A.saved);
            if (E.programEnds) {
                // Kept by Cancel, the program goes on; otherwise it ends, at
                // once or once the save the server had to answer is done.
                if (!A.left) {
                    EXPECT_TRUE(Main.isVisible());
                } else {
                    EXPECT_TRUE(QTest::qWaitFor([&Main] { return !Main.isVisible(); }, 60000));
                    EXPECT_TRUE(QTest::qWaitFor([&Quits] { return Quits > 0; }, 5000));
                }
            }
            Pump(20);
            // A quit comes exactly once, and only when the program is meant to end and the answer
            // let the editor go.
            EXPECT_EQ(Quits, E.programEnds && A.left ? 1 : 0);
            // What is left unchanged closes without a question.
            if (W && A.left) {
                S.F.Messages.clear();
                S.F.Answers = {TScriptAnswer::Cancel};
                W->close();
                EXPECT_TRUE(S.F.Messages.isEmpty()) << S.F.Messages.join(u'|').toStdString();
            }
            // Deleting the null pointer of an editor that already went does nothing.
            delete W.data();
            FormMain = nullptr;
        }
    }
}

} // namespace
