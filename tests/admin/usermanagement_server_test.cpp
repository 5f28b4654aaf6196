// User management through its functions: the drop of users on a group
// against the server (IDs quoted safely, a failed statement reported).

#include "admin/UMMainForm.h"
#include "gui/CrmRibbon.h"
#include "support/QtTestMain.h"

#include "support/MessageRecorder.h"
#include "support/ServerSession.h"
#include "support/WaitForRequests.h"

#include "gui/RequestWaiting.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include <memory>
#include <thread>

namespace {

// Fixed IDs in the "um" database: a group and two users. Later checks show Novak's row as "Ján
// Novák" and the group's as "Obchodníci".
const QString Group = QStringLiteral("A0000000-0000-4000-8000-000000000010");
const QString Novak = QStringLiteral("A0000000-0000-4000-8000-000000000002");
const QString Kovacova = QStringLiteral("A0000000-0000-4000-8000-000000000003");

} // namespace

TEST(UserManagement, DropStatementsQuoteEveryID)
{
    // Each user gives a DELETE and then an INSERT, in input order. IDs sit in double quotes with
    // quotes doubled and backslashes doubled. So x"); … becomes "x""); …", which keeps the rest
    // inside the string, and g\1 becomes "g\\1".
    EXPECT_EQ(UserGroupDropStatements({QStringLiteral("u1"), QStringLiteral("x\"); DROP TABLE crm_user; --")},
                                      QStringLiteral("g\\1"), false),
              QStringList({QStringLiteral("DELETE FROM crm_user_groups WHERE (user_id =\"u1\") AND (group_id =\"g\\\\1\")"),
                           QStringLiteral("INSERT INTO crm_user_groups (user_id, group_id) VALUES (\"u1\", \"g\\\\1\")"),
                           QStringLiteral("DELETE FROM crm_user_groups WHERE (user_id =\"x\"\"); DROP TABLE crm_user; --\") "
                                          "AND (group_id =\"g\\\\1\")"),
                           QStringLiteral("INSERT INTO crm_user_groups (user_id, group_id) VALUES (\"x\"\"); DROP TABLE "
                                          "crm_user; --\", \"g\\\\1\")")}));
    // With Remove set, a user gives a single statement.
    EXPECT_EQ(UserGroupDropStatements({QStringLiteral("u1")}, QStringLiteral("g"), true).size(), 1);
}

TEST(UserManagement, CopiedUsersInEveryClipboardFormat)
{
    // The function hands over a new QMimeData; unique_ptr deletes it at the end.
    std::unique_ptr<QMimeData> Data(UsersClipboardData(
        {{QStringLiteral("Ján Novák"), QStringLiteral("True"), QStringLiteral("A, \"B\""), QStringLiteral("x<y")},
         {QStringLiteral("Admin"), QStringLiteral("False"), QString(), QStringLiteral("admin")}}));
    // CSV quotes a field holding a comma or quote and doubles the quotes: A, "B" becomes "A,
    // ""B""". Rows are joined by CRLF with none after the last, and an empty field stays empty.
    EXPECT_EQ(QString::fromUtf8(Data->data(QStringLiteral("text/csv"))),
              QStringLiteral("Ján Novák,True,\"A, \"\"B\"\"\",x<y\r\nAdmin,False,,admin"));
    // Plain text uses tabs and no quoting.
    EXPECT_EQ(Data->text(), QStringLiteral("Ján Novák\tTrue\tA, \"B\"\tx<y\r\nAdmin\tFalse\t\tadmin"));
    // HTML escapes < as &lt;.
    EXPECT_TRUE(Data->html().contains(QStringLiteral("<td>x&lt;y</td>")));
    const QByteArray Rtf = Data->data(QStringLiteral("text/rtf"));
    EXPECT_TRUE(Rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(Rtf.contains("J{\\u225?}n Nov{\\u225?}k")) << Rtf.constData();
    // Both RTF types carry the same bytes.
    EXPECT_EQ(Data->data(QStringLiteral("application/rtf")), Rtf);
}

TEST(UserManagementServer, DropCopiesAltRemovesAndAFailureIsReported)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("um"));
    TMessageRecorder Recorder;
    QStringList& Messages = Recorder.Messages;
    auto* Form = new TUMMainForm;
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("User Management"));
    ASSERT_TRUE(WaitForRequests(Form));
    // Reads the group's members straight from the database, sorted, independent of the form's
    // trees.
    auto Members = [&] {
        QStringList IDs;
        for (const auto& R : Session.Sql(QStringLiteral("SELECT user_id FROM crm_user_groups WHERE group_id = '%1' "
                                                        "ORDER BY user_id").arg(Group)))
            IDs << R.toObject().value(QStringLiteral("user_id")).toString();
        return IDs;
    };
    // The trees come filled: users without the groups, groups alone.
    auto Row = [](QTreeWidget* Tree, const QString& ID) -> QTreeWidgetItem* {
        for (int i = 0; i < Tree->topLevelItemCount(); ++i)
            if (Tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == ID)
                return Tree->topLevelItem(i);
        return nullptr;
    };
    ASSERT_TRUE(Row(Form->UsersTree, Novak));
    // No ribbon of commands that would do nothing.
    EXPECT_TRUE(Form->Toolbar->isHidden());
    // Ctrl+C copies the selected users.
    Row(Form->UsersTree, Novak)->setSelected(true);
    // Ctrl+C on the users tree puts the selected rows on the clipboard, with CSV among the formats
    // and plain text starting with the full name and a tab.
    QTest::keyClick(Form->UsersTree, Qt::Key_C, Qt::ControlModifier);
    ASSERT_TRUE(QGuiApplication::clipboard()->mimeData());
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("text/csv")));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("Ján Novák\t")));
    Row(Form->UsersTree, Novak)->setSelected(false);
    EXPECT_EQ(Row(Form->UsersTree, Novak)->text(0), QStringLiteral("Ján Novák"));
    EXPECT_EQ(Row(Form->UsersTree, Novak)->text(1), QStringLiteral("True"));
    EXPECT_EQ(Row(Form->UsersTree, Novak)->text(3), QStringLiteral("Obchod, novak"));
    EXPECT_EQ(Row(Form->UsersTree, QStringLiteral("A0000000-0000-4000-8000-000000000001"))->text(3),
              QStringLiteral("admin"));
    // The group's ID is absent from the users tree and the users' IDs from the groups tree, so
    // each tree holds one kind of row.
    EXPECT_FALSE(Row(Form->UsersTree, Group));
    ASSERT_TRUE(Row(Form->GroupsTree, Group));
    EXPECT_EQ(Row(Form->GroupsTree, Group)->text(0), QStringLiteral("Obchodníci"));
    EXPECT_FALSE(Row(Form->GroupsTree, Novak));
    const QStringList Before = Members();
    // Each drop is one write and then a reload, off the GUI thread.
    auto Drop = [&](const QStringList& IDs, bool Remove) {
        Form->DropUsersOnGroup(IDs, Group, Remove);
        EXPECT_TRUE(Form->Requests()->Writing());
        EXPECT_TRUE(WaitForRequests(Form));
        return Form->LastError.isEmpty();
    };
    EXPECT_TRUE(Drop({Novak, Kovacova}, false));
    EXPECT_EQ(Row(Form->UsersTree, Kovacova)->text(2), QStringLiteral("Obchodníci"));
    EXPECT_TRUE(Members().contains(Novak) && Members().contains(Kovacova));
    // Each drop deletes before inserting, so dropping members again, even twice in one call,
    // raises no duplicate-key error.
    EXPECT_TRUE(Drop({Novak, Novak}, false)); // again: no duplicate key error
    EXPECT_TRUE(Drop({Kovacova}, true));
    EXPECT_FALSE(Members().contains(Kovacova));
    // After the reload, Kovacova's group column is empty.
    EXPECT_EQ(Row(Form->UsersTree, Kovacova)->text(2), QString());
    EXPECT_TRUE(Messages.isEmpty());

    // Every execsql request now gets a 502. The first statement sent is a DELETE, and the message
    // quotes it.
    Session.setFault(borvik::test::faultOn(QStringLiteral("execsql/"), 502, "<html>Bad gateway</html>"));
    EXPECT_FALSE(Drop({Kovacova}, false));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("DELETE FROM crm_user_groups"))) << Messages[0].toStdString();
    // The message box was shown on the test's own thread, even though the write ran on a worker.
    EXPECT_EQ(Recorder.Threads[0], std::this_thread::get_id());
    Form->close();
}

namespace {

// Every answer of the database comes that late.
borvik::test::Fault EveryAnswerLate(int DelayMs)
{
    // Only count and delayMs are set; the rest of the fault keeps its defaults.
    borvik::test::Fault F;
    F.count = 1000;
    F.delayMs = DelayMs;
    return F;
}

} // namespace

TEST(UserManagementServer, TheWindowWaitsVisiblyEscCancelsAndCloseIsNotHeldBack)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("um"));
    TMessageRecorder Recorder;
    // Set before the form exists, so its very first load is already late.
    Session.setFault(EveryAnswerLate(1500));
    QPointer<TUMMainForm> Form = new TUMMainForm;
    Form->show();
    auto* Waiting = Form->findChild<TRequestWaiting*>();
    ASSERT_TRUE(Waiting);
    // The window opened at once and waits: busy cursor, then the panel.
    EXPECT_TRUE(Form->Requests()->Busy());
    // The busy cursor appears at once, while the panel shows only later.
    EXPECT_EQ(Form->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Waiting->isVisible(); }, 5000));
    EXPECT_FALSE(Waiting->Text().isEmpty());
    // Esc ends the wait; the trees stay as they were (empty).
    QTest::keyClick(Form->UsersTree, Qt::Key_Escape);
    EXPECT_FALSE(Form->Requests()->Busy());
    EXPECT_FALSE(Waiting->isVisible());
    EXPECT_NE(Form->cursor().shape(), Qt::BusyCursor);
    // 2500 ms exceeds the 1500 ms delay. An empty tree afterwards shows that the cancelled answer
    // was dropped.
    QTest::qWait(2500); // the cut answer would have come by now
    EXPECT_EQ(Form->UsersTree->topLevelItemCount(), 0);
    EXPECT_TRUE(Form->isVisible());

    // A drop is a write: closing meanwhile waits for its answer, then closes.
    Form->DropUsersOnGroup({Kovacova}, Group, false);
    // Esc does not end a write: Writing() stays true.
    QTest::keyClick(Form->UsersTree, Qt::Key_Escape);
    EXPECT_TRUE(Form->Requests()->Writing());
    // Close is held back while writing: the window stays visible, and the panel is set to close it
    // once the answer comes.
    Form->close();
    EXPECT_TRUE(Form && Form->isVisible());
    EXPECT_TRUE(Waiting->CloseWhenDone());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.isNull(); }, 30000));
    // Exactly one row proves the held-back write was committed.
    EXPECT_EQ(Session.Sql(QStringLiteral("SELECT user_id FROM crm_user_groups WHERE group_id = '%1' AND user_id = '%2'")
                              .arg(Group, Kovacova))
                  .size(),
              1);
    EXPECT_TRUE(Recorder.Messages.isEmpty()) << Recorder.Messages.join(u'|').toStdString();

    // Closing during a load closes at once; the late answer finds no window.
    Form = new TUMMainForm;
    Form->show();
    EXPECT_TRUE(Form->Requests()->Busy());
    Form->close();
    // Closing during a load deletes the form at once. The last check waits until no worker threads
    // are left from the cut load.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Form.isNull());
    EXPECT_TRUE(QTest::qWaitFor([] { return TRequestRunner::RunningWorkers() == 0; }, 30000));
}
