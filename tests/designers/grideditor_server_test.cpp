// The grid designer against the demo database: the row, the test grid,
// the rights and the close question.

#include "designers/CodeEditor.h"
#include "designers/GridEditForm.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "EditorSession.h"

#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

// Companies is an existing grid in the demo database. It is the guid of its sys_acl rows, the grid
// the editor opens, and the parent given to a new grid. Admin and Novak are user IDs. Everyone is
// the ID that the rights tree shows under the group heading.
const QString Companies = QStringLiteral("G7000000-0000-4000-8000-000000000001");
const QString Admin = QStringLiteral("A0000000-0000-4000-8000-000000000001");
const QString Novak = QStringLiteral("A0000000-0000-4000-8000-000000000002");
const QString Everyone = QStringLiteral("26C6BE4D-FCD1-49EB-8216-945341911C9F");

// "user=access" of the grid's sys_acl rows, by user.
QStringList Acl(const FormSession& F, const QString& Grid)
{
    // Gives one "user_id=access" string per sys_acl row of the grid. ORDER BY user_id makes whole
    // lists comparable with EXPECT_EQ. Access goes through toVariant() so that a numeric JSON
    // value becomes "1" or "2". The operation column is read but not put in the string.
    QStringList R;
    for (const QJsonValue& V : F.S.Sql(
             QStringLiteral("SELECT user_id, access, operation FROM sys_acl WHERE guid = '%1' ORDER BY user_id").arg(Grid)))
        R << V.toObject().value(QStringLiteral("user_id")).toString() + u'='
                 + V.toObject().value(QStringLiteral("access")).toVariant().toString();
    return R;
}

// Walks every item of the rights tree, headers included. Each item's Qt::UserRole + 1 data is an
// index into Nodes(). It returns the first item whose node has the given UserID, or nullptr.
QTreeWidgetItem* RowOf(TGridEditForm& E, const QString& UserID)
{
    for (QTreeWidgetItemIterator It(E.AccessGrid()); *It; ++It)
        if (E.Nodes().at((*It)->data(0, Qt::UserRole + 1).toInt()).UserID == UserID)
            return *It;
    return nullptr;
}

// Clears the selection first, so that a following SetRights acts on exactly these items.
void Select(TGridEditForm& E, const QList<QTreeWidgetItem*>& Items)
{
    E.AccessGrid()->clearSelection();
    for (QTreeWidgetItem* I : Items)
        I->setSelected(true);
}

} // namespace

// For a user who is not an administrator, both entry points return null. An editor built directly
// is deleted once shown, so the QPointer is null after the pump.
TEST(GridEditorServer, NoWindowForAUserWhoIsNotAnAdministrator)
{
    FormSession F(QStringLiteral("novak"));
    EXPECT_EQ(ShowGridEditor(Companies), nullptr);
    EXPECT_EQ(ShowNewGridEditor(QString()), nullptr);
    QPointer<TGridEditForm> E = new TGridEditForm;
    E->show();
    Pump(50);
    EXPECT_TRUE(E.isNull());
}

// The grid's title starts with its name, "Firmy". The tree has two top-level headings: groups,
// which start expanded, and users, which start collapsed. Column 1 shows the access text and
// column 2 the description.
TEST(GridEditorServer, RightsTreeShowsGroupsAndUsersAndSavesThem)
{
    AdminSession F;
    QPointer<TGridEditForm> E = Loaded(ShowGridEditor(Companies));
    ASSERT_TRUE(E);
    EXPECT_TRUE(E->windowTitle().startsWith(QStringLiteral("Firmy [")));
    QTreeWidget* T = E->AccessGrid();
    ASSERT_EQ(T->topLevelItemCount(), 2);
    EXPECT_EQ(T->topLevelItem(0)->text(0), QStringLiteral("Skupiny"));
    EXPECT_EQ(T->topLevelItem(0)->text(1), QString());
    EXPECT_TRUE(T->topLevelItem(0)->isExpanded());
    EXPECT_EQ(T->topLevelItem(1)->text(0), QStringLiteral("Užívatelia"));
    EXPECT_FALSE(T->topLevelItem(1)->isExpanded());
    QTreeWidgetItem* AdminRow = RowOf(*E, Admin);
    QTreeWidgetItem* NovakRow = RowOf(*E, Novak);
    QTreeWidgetItem* EveryoneRow = RowOf(*E, Everyone);
    ASSERT_TRUE(AdminRow && NovakRow && EveryoneRow);
    EXPECT_EQ(AdminRow->parent(), T->topLevelItem(1));
    EXPECT_EQ(EveryoneRow->parent(), T->topLevelItem(0));
    // These expectations match what the demo rows hold. Admin's stored 2 reads "Full Access",
    // Everyone's 1 reads "Allow", and novak has no sys_acl row, so it reads "None".
    EXPECT_EQ(AdminRow->text(1), QStringLiteral("Full Access"));
    EXPECT_EQ(EveryoneRow->text(1), QStringLiteral("Allow"));
    EXPECT_EQ(NovakRow->text(1), QStringLiteral("None"));
    // Without a division the description is the login alone.
    EXPECT_EQ(AdminRow->text(2), QStringLiteral("admin"));
    // The expected text is "<division>, novak". The division is taken from novak's node, so the
    // test holds whatever the demo data names that division.
    EXPECT_EQ(NovakRow->text(2), QStringLiteral("Obchod, novak").replace(QStringLiteral("Obchod"),
                                                                            E->Nodes().at(NovakRow->data(0, Qt::UserRole + 1).toInt()).Division));
    EXPECT_FALSE(E->IsChanged());

    // Unchanged rights are not rewritten.
    F.S.ClearLog();
    // Saving without a change writes the grid row only. The loop fails on any statement that
    // touches sys_acl.
    ASSERT_TRUE(SaveAndWait(*E));
    for (const QString& S : F.S.Statements(QStringLiteral("execsql/")))
        EXPECT_FALSE(S.contains(QStringLiteral("sys_acl"))) << S.toStdString();

    // "Set right" on novak together with a header: the header is never written,
    // the stored 2 is written back as 2, the group as a user.
    Select(*E, {NovakRow, T->topLevelItem(1)});
    // The selection mixes a user row with the users heading. The heading is not a rights row, so
    // only novak gets level 1.
    E->SetRights(1);
    EXPECT_EQ(NovakRow->text(1), QStringLiteral("Allow"));
    EXPECT_TRUE(E->IsChanged());
    F.S.ClearLog();
    ASSERT_TRUE(SaveAndWait(*E));
    const QStringList Sent = F.S.Statements(QStringLiteral("execsql/"));
    // The first statement is the grid row. Then comes the DELETE of all the grid's rights, then
    // one multi-row INSERT carrying every row whose access is not 0.
    ASSERT_EQ(Sent.size(), 3); // the row, the DELETE, one INSERT
    EXPECT_EQ(Sent[1], QStringLiteral("DELETE FROM sys_acl WHERE guid = \"%1\"").arg(Companies));
    EXPECT_TRUE(Sent[2].startsWith(QStringLiteral("INSERT INTO sys_acl (operation, guid, user_id, access) VALUES ")));
    // The rows come back sorted by user_id. Everyone is a group, yet it is written like a user
    // with its 1. Admin's 2 is written back unchanged, and novak's new 1 is added.
    EXPECT_EQ(Acl(F, Companies), (QStringList{Everyone + QStringLiteral("=1"), Admin + QStringLiteral("=2"),
                                              Novak + QStringLiteral("=1")}));
    EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'\n').toStdString();

    // All "None": only the DELETE; the grid ends without rows.
    Select(*E, {AdminRow, NovakRow, EveryoneRow});
    // Setting every row to 0 leaves nothing to insert. The save therefore sends the grid row and
    // the DELETE, two statements in all.
    E->SetRights(0);
    F.S.ClearLog();
    ASSERT_TRUE(SaveAndWait(*E));
    EXPECT_EQ(F.S.Statements(QStringLiteral("execsql/")).size(), 2);
    EXPECT_TRUE(Acl(F, Companies).isEmpty());
    E->close();
}

// The trigger refuses any inserted sys_acl row for novak. Because the rights go out as one INSERT,
// the whole insert fails after the DELETE has already removed the grid's rights.
TEST(GridEditorServer, AFailedInsertWritesTheLoadedRightsBackAndSaysSo)
{
    AdminSession F;
    const QStringList Before = Acl(F, Companies);
    ASSERT_EQ(Before.size(), 2);
    F.S.Sql(QStringLiteral("CREATE TRIGGER no_novak BEFORE INSERT ON sys_acl FOR EACH ROW "
                           "IF NEW.user_id = '%1' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF")
                .arg(Novak));
    QPointer<TGridEditForm> E = Loaded(ShowGridEditor(Companies));
    ASSERT_TRUE(E);
    Select(*E, {RowOf(*E, Novak)});
    E->SetRights(1);
    // The save reports failure with the ACL message. The rights in the table equal Before, which
    // shows that the loaded rows were written back.
    EXPECT_FALSE(SaveAndWait(*E));
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Can't save ACL for this grid")});
    EXPECT_EQ(Acl(F, Companies), Before);
    // The user's choice stays for another try, and closing asks.
    EXPECT_TRUE(E->IsChanged());
    // With Cancel queued for the close question, the window stays open.
    F.Answers.push_back(TScriptAnswer::Cancel);
    E->close();
    Pump(10);
    EXPECT_FALSE(E.isNull());
    // A failed "Save and Close" goes on to the closing's question too.
    F.Messages.clear();
    F.Answers.push_back(TScriptAnswer::Cancel);
    // SaveAndClose fails in the same way. It then still asks the close question, so both messages
    // appear in that order, and Cancel keeps the window.
    E->SaveAndClose();
    ASSERT_TRUE(WaitForRequests(E));
    Pump(10);
    EXPECT_EQ(F.Messages, (QStringList{QStringLiteral("Can't save ACL for this grid"), QStringLiteral("Uložiť zmeny?")}));
    EXPECT_FALSE(E.isNull());
    // No closes the editor without another save.
    F.Answers.push_back(TScriptAnswer::No);
    E->close();
    Pump(10);
    EXPECT_TRUE(E.isNull());
}

// Test runs the query text in the editor. The marker comment makes that query findable in the
// server log, and the [%crm_where%] placeholder stays in the text.
TEST(GridEditorServer, TestRunsTheUnsavedTexts)
{
    AdminSession F;
    QPointer<TGridEditForm> E = Loaded(ShowGridEditor(Companies));
    ASSERT_TRUE(E);
    E->SQLEdit()->SetText(QStringLiteral("SELECT id, name, city, ico, phone, email FROM crm_company /* unsaved probe */\n"
                                         "[%crm_where%]\nORDER BY name"));
    F.S.ClearLog();
    E->Test();
    EXPECT_EQ(E->PageControl()->currentWidget(), static_cast<QWidget*>(E->TestGrid()));
    ASSERT_TRUE(WaitLoaded(E->TestGrid()));
    // Exactly one query carried the marker, and it went to the test grid. The stored sql_def is
    // read next to show that nothing was saved.
    EXPECT_EQ(F.QueriesWith(QStringLiteral("/* unsaved probe */")), 1);
    EXPECT_GT(E->TestGrid()->ColumnsCount(), 0);
    // Nothing was saved.
    EXPECT_FALSE(F.Row(QStringLiteral("SELECT sql_def FROM sys_grids WHERE id = '%1'").arg(Companies))
                     .value(QStringLiteral("sql_def"))
                     .toString()
                     .contains(QStringLiteral("probe")));
    // The SQL text was changed, so closing asks. No closes without writing.
    F.Answers.push_back(TScriptAnswer::No);
    E->close();
}

// The grid is new and gets no parent, and order_id is left empty.
TEST(GridEditorServer, ANewGridWithoutPositionIsSavedAtZero)
{
    AdminSession F;
    QPointer<TGridEditForm> E = Loaded(ShowNewGridEditor(QString()));
    ASSERT_TRUE(E);
    EXPECT_FALSE(E->IsChanged());
    E->GridNameEdit()->SetText(QStringLiteral("Bez pozície"));
    E->findChild<TCrmEdit*>(QStringLiteral("type_id"))->SetText(QStringLiteral("no_position"));
    ASSERT_TRUE(SaveAndWait(*E));
    const QJsonObject Row =
        F.Row(QStringLiteral("SELECT order_id FROM sys_grids WHERE id = '%1'").arg(E->IDEdit()->Text()));
    // The stored order_id is 0. Going through toVariant().toString() accepts the value whether the
    // JSON carries a number or a string.
    EXPECT_EQ(Row.value(QStringLiteral("order_id")).toVariant().toString(), QStringLiteral("0"));
    E->close();
}

// A new grid opened with Companies shows it as parent. A new grid counts as unchanged until a
// field is edited.
TEST(GridEditorServer, ANewGridGetsABracelessGuidOnceAndIsNotChangedUntilEdited)
{
    AdminSession F;
    QPointer<TGridEditForm> E = Loaded(ShowNewGridEditor(Companies));
    ASSERT_TRUE(E);
    EXPECT_EQ(E->ParentEdit()->Text(), Companies);
    EXPECT_FALSE(E->IsChanged());
    E->GridNameEdit()->SetText(QStringLiteral("Firmy – nový pohľad"));
    E->findChild<TCrmEdit*>(QStringLiteral("type_id"))->SetText(QStringLiteral("company_new"));
    E->findChild<TCrmEdit*>(QStringLiteral("order_id"))->SetText(QStringLiteral("99"));
    E->XMLEdit()->SetText(QStringLiteral("<form>crm_company</form>"));
    Select(*E, {RowOf(*E, Novak)});
    E->SetRights(1);
    EXPECT_TRUE(E->IsChanged());
    F.S.ClearLog();
    ASSERT_TRUE(SaveAndWait(*E));
    const QString ID = E->IDEdit()->Text();
    // 36 characters and no leading brace is the plain hyphenated GUID form.
    EXPECT_EQ(ID.size(), 36);
    EXPECT_FALSE(ID.startsWith(u'{'));
    const QStringList Sent = F.S.Statements(QStringLiteral("execsql/"));
    ASSERT_FALSE(Sent.isEmpty());
    // In the first statement, the one writing the grid row, " id" or ",id" appears once, so the id
    // column is named only once.
    EXPECT_EQ(Sent[0].count(QStringLiteral(" id")) + Sent[0].count(QStringLiteral(",id")), 1) << Sent[0].toStdString();
    const QJsonObject Row = F.Row(QStringLiteral("SELECT parent_id, xml_def FROM sys_grids WHERE id = '%1'").arg(ID));
    EXPECT_EQ(Row.value(QStringLiteral("parent_id")).toString(), Companies);
    // The new grid had no loaded rights, so the only row written is novak's 1 under the new ID.
    EXPECT_EQ(Acl(F, ID), QStringList{Novak + QStringLiteral("=1")});
    EXPECT_FALSE(E->IsChanged());
    E->close();
    Pump(10);
    EXPECT_TRUE(E.isNull());
}
