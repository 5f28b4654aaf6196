// The customisation windows through their functions: the drop of users on a
// group against the server (IDs quoted safely, a failed statement reported),
// the About window's texts, and the list editor's drawing colours.

#include "ExchangeTestSupport.h"

#include "exchange/CustomizationWindows.h"
#include "script/host/ScriptHost.h"
#include "support/ServerSession.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

namespace {

const QString Group = QStringLiteral("A0000000-0000-4000-8000-000000000010");
const QString Novak = QStringLiteral("A0000000-0000-4000-8000-000000000002");
const QString Kovacova = QStringLiteral("A0000000-0000-4000-8000-000000000003");

} // namespace

TEST(UserManagement, DropStatementsQuoteEveryID)
{
    EXPECT_EQ(UserGroupDropStatements({QStringLiteral("u1"), QStringLiteral("x\"); DROP TABLE crm_user; --")},
                                      QStringLiteral("g\\1"), false),
              QStringList({QStringLiteral("DELETE FROM crm_user_groups WHERE (user_id =\"u1\") AND (group_id =\"g\\\\1\")"),
                           QStringLiteral("INSERT INTO crm_user_groups (user_id, group_id) VALUES (\"u1\", \"g\\\\1\")"),
                           QStringLiteral("DELETE FROM crm_user_groups WHERE (user_id =\"x\"\"); DROP TABLE crm_user; --\") "
                                          "AND (group_id =\"g\\\\1\")"),
                           QStringLiteral("INSERT INTO crm_user_groups (user_id, group_id) VALUES (\"x\"\"); DROP TABLE "
                                          "crm_user; --\", \"g\\\\1\")")}));
    EXPECT_EQ(UserGroupDropStatements({QStringLiteral("u1")}, QStringLiteral("g"), true).size(), 1);
}

TEST(UserManagementServer, DropCopiesAltRemovesAndAFailureIsReported)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("um"));
    QStringList Messages;
    TScriptServices S;
    S.Message = [&Messages](TScriptMessageKind, const QString& Text) {
        Messages << Text;
        return TScriptAnswer::Ok;
    };
    TScopedScriptServices Scope(S);
    auto* Form = new TUMMainForm;
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("User Management"));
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
    EXPECT_EQ(Row(Form->UsersTree, Novak)->text(0), QStringLiteral("Ján Novák"));
    EXPECT_EQ(Row(Form->UsersTree, Novak)->text(1), QStringLiteral("True"));
    EXPECT_EQ(Row(Form->UsersTree, Novak)->text(3), QStringLiteral("Obchod, novak"));
    EXPECT_EQ(Row(Form->UsersTree, QStringLiteral("A0000000-0000-4000-8000-000000000001"))->text(3),
              QStringLiteral("admin"));
    EXPECT_FALSE(Row(Form->UsersTree, Group));
    ASSERT_TRUE(Row(Form->GroupsTree, Group));
    EXPECT_EQ(Row(Form->GroupsTree, Group)->text(0), QStringLiteral("Obchodníci"));
    EXPECT_FALSE(Row(Form->GroupsTree, Novak));
    const QStringList Before = Members();
    EXPECT_TRUE(Form->DropUsersOnGroup({Novak, Kovacova}, Group, false));
    EXPECT_EQ(Row(Form->UsersTree, Kovacova)->text(2), QStringLiteral("Obchodníci"));
    EXPECT_TRUE(Members().contains(Novak) && Members().contains(Kovacova));
    EXPECT_TRUE(Form->DropUsersOnGroup({Novak, Novak}, Group, false));  // again: no duplicate key error
    EXPECT_TRUE(Form->DropUsersOnGroup({Kovacova}, Group, true));
    EXPECT_FALSE(Members().contains(Kovacova));
    EXPECT_EQ(Row(Form->UsersTree, Kovacova)->text(2), QString());
    EXPECT_TRUE(Messages.isEmpty());

    Session.setFault(borvik::test::faultOn(QStringLiteral("execsql/"), 502, "<html>Bad gateway</html>"));
    EXPECT_FALSE(Form->DropUsersOnGroup({Kovacova}, Group, false));
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages[0].contains(QStringLiteral("DELETE FROM crm_user_groups"))) << Messages[0].toStdString();
    Form->close();
}

TEST(AboutForm, TextsAndTheUpdateLine)
{
    EXPECT_EQ(TAboutForm::UpdateLine(0, 5), QStringLiteral("Používate aktuálnu verziu."));
    EXPECT_EQ(TAboutForm::UpdateLine(5, 5), QStringLiteral("Používate aktuálnu verziu."));
    EXPECT_EQ(TAboutForm::UpdateLine(6, 5), QStringLiteral("K dispozícii je aktualizácia!"));
    TCrmApi Api;
    Api.UserCompanyName = QStringLiteral("Borvik Demo s.r.o.");
    Api.UserFullName = QStringLiteral("Ján Novák");
    Api.UserIP = QStringLiteral("10.0.0.7");
    Api.LatestVersionBuild = 999;
    ScopedCrmApi Scope(&Api);
    TAboutForm About;
    EXPECT_EQ(About.windowTitle(), QStringLiteral("O programe BORVIK CRM"));
    EXPECT_EQ(About.CompanyLabel->text(), QStringLiteral("  Borvik Demo s.r.o.  "));
    EXPECT_EQ(About.UserLabel->text(), QStringLiteral("Ján Novák"));
    EXPECT_EQ(About.IPLabel->text(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(About.ServerVersionLabel->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(About.VersionLabel->text(), Api.ClientVersion());
    EXPECT_EQ(About.UpdateLabel->text(), QStringLiteral("K dispozícii je aktualizácia!"));
}

TEST(ListEditor, CaptionAndRowColours)
{
    TMainListEditorForm Editor;
    EXPECT_EQ(Editor.windowTitle(), QStringLiteral("Editor číselníkov"));
    EXPECT_EQ(TMainListEditorForm::RowColor(true), QColor(0xEC, 0xEC, 0xEC));
    EXPECT_EQ(TMainListEditorForm::RowColor(false), QColor(Qt::white));
    EXPECT_EQ(TMainListEditorForm::RowLineColor(), QColor(0xD5, 0xD5, 0xD5));
    EXPECT_EQ(Editor.ListTree->headerItem()->text(1), QStringLiteral("Názov"));
}

TEST(ListEditorServer, ListsAreLoadedSearchedAndTheWindowCloses)
{
    ServerSession Session(QStringLiteral("admin"), QStringLiteral("le"));
    QPointer<TMainListEditorForm> Editor = new TMainListEditorForm;
    Editor->show();
    auto Visible = [&] {
        QStringList Texts;
        for (int i = 0; i < Editor->ListTree->topLevelItemCount(); ++i)
            if (!Editor->ListTree->topLevelItem(i)->isHidden())
                Texts << Editor->ListTree->topLevelItem(i)->text(1);
        return Texts;
    };
    const QStringList All = Visible();
    EXPECT_TRUE(All.contains(QStringLiteral("Stav firmy"))) << All.join(u'|').toStdString();
    EXPECT_TRUE(All.contains(QStringLiteral("Typ aktivity")));
    // By description or by the list's name, without regard to case.
    Editor->SearchEdit->setText(QStringLiteral("STAV AKTIV"));
    EXPECT_EQ(Visible(), QStringList{QStringLiteral("Stav aktivity")});
    Editor->SearchEdit->setText(QStringLiteral("company_status"));
    EXPECT_EQ(Visible(), QStringList{QStringLiteral("Stav firmy")});
    Editor->SearchEdit->clear();
    EXPECT_EQ(Visible(), All);
    EXPECT_FALSE(Editor->AddButton->isEnabled());
    EXPECT_FALSE(Editor->DeleteButton->isEnabled());
    Editor->CloseButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Editor.isNull());
}
