// The action editor against the demo database.

#include "designers/ActionEditor.h"
#include "designers/CodeEditor.h"
#include "forms/FormSession.h"
#include "script/host/ScriptDialogs.h"
#include "support/WhenShown.h"
#include "support/WaitForRequests.h"

#include <Qsci/qsciscintilla.h>

#include <QInputDialog>
#include <QLabel>
#include <QJsonObject>
#include <QTest>
#include <QTreeWidget>

namespace {

// The action editor as an administrator opens it, its list loaded; null
// (with a failure) when it does not open or its list never comes.
QPointer<TActionEditor> OpenAsAdministrator(FormSession& F)
{
    F.S.Api.IsAdmin = true;
    QPointer<TActionEditor> E = ShowActionEditor();
    if (!E || !WaitForRequests(E)) {
        ADD_FAILURE() << "the action editor did not open with its list";
        delete E.data();
        return nullptr;
    }
    return E;
}

QTreeWidgetItem* Node(TActionEditor& E, const QString& Name)
{
    for (int i = 0; i < E.Tree()->topLevelItemCount(); ++i)
        if (E.Tree()->topLevelItem(i)->text(0) == Name)
            return E.Tree()->topLevelItem(i);
    return nullptr;
}

void Open(TActionEditor& E, const QString& Name)
{
    QTreeWidgetItem* N = Node(E, Name);
    ASSERT_NE(N, nullptr) << Name.toStdString();
    E.Tree()->setCurrentItem(N);
    E.TreeDblClick();
}

} // namespace

TEST(ActionEditorServer, OnlyAnAdministratorGetsTheWindow)
{
    FormSession F(QStringLiteral("novak"));
    EXPECT_EQ(ShowActionEditor(), nullptr);
    // Reached anyway: it closes and goes away.
    QPointer<TActionEditor> E = new TActionEditor;
    E->show();
    Pump(50);
    EXPECT_TRUE(E.isNull());
}

TEST(ActionEditorServer, ListsByNameDescendingAndSavesTextByteExact)
{
    FormSession F;
    QPointer<TActionEditor> E = OpenAsAdministrator(F);
    ASSERT_TRUE(E);
    QStringList Names;
    for (int i = 0; i < E->Tree()->topLevelItemCount(); ++i)
        Names << E->Tree()->topLevelItem(i)->text(0);
    ASSERT_GT(Names.size(), 2);
    QStringList Sorted = Names;
    std::sort(Sorted.begin(), Sorted.end(), std::greater<>());
    EXPECT_EQ(Names, Sorted);

    // Saving without an open action does nothing.
    F.S.ClearLog();
    EXPECT_FALSE(E->SaveButtonClick());
    EXPECT_EQ(F.S.RequestCount(), 0);

    Open(*E, QStringLiteral("DEMO.MASSMAILTAGS"));
    EXPECT_EQ(E->windowTitle(), QStringLiteral("DEMO.MASSMAILTAGS- Action Editor"));
    EXPECT_TRUE(E->ScriptEdit()->Text().contains(QStringLiteral("MassMailAddContactsByTags")));
    const QString Text = QStringLiteral("begin\r\n  ShowMessage('say \"hi\" C:\\temp\\ \\\\ \\'' + #9 + 'ľ');\r\nend.");
    E->ScriptEdit()->SetText(Text);
    EXPECT_TRUE(E->SaveButtonClick());
    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(F.Row(QStringLiteral("SELECT script FROM sys_actions WHERE name = 'DEMO.MASSMAILTAGS'"))
                  .value(QStringLiteral("script"))
                  .toString(),
              Text);
    EXPECT_EQ(E->ActiveAction()->Script, Text);

    // A failed save says so and keeps the stored script as it was.
    F.S.setFault(borvik::test::faultOn(QStringLiteral("execsql/"), 502, "<html>Bad gateway</html>"));
    E->ScriptEdit()->SetText(QStringLiteral("begin end."));
    EXPECT_TRUE(E->SaveButtonClick());
    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Can't save action!")});
    EXPECT_EQ(E->ActiveAction()->Script, Text);
    E->close();
}

TEST(ActionEditorServer, RenameStoresTheNameOrPutsTheOldOneBack)
{
    FormSession F;
    QPointer<TActionEditor> E = OpenAsAdministrator(F);
    ASSERT_TRUE(E);
    QTreeWidgetItem* N = Node(*E, QStringLiteral("DEMO.RUNSELECTDIALOG"));
    ASSERT_NE(N, nullptr);
    const QString NewName = QStringLiteral("DEMO.\"QUOTED\\NAME\"");
    N->setText(0, NewName); // what the in-place editor does on Enter
    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(N->text(0), NewName);
    EXPECT_EQ(F.S.FirstRow(QStringLiteral("SELECT name FROM sys_actions WHERE id = 'A9000000-0000-4000-8000-000000000002'"))
                  .value(QStringLiteral("name"))
                  .toString(),
              NewName);

    F.S.setFault(borvik::test::faultOn(QStringLiteral("execsql/"), 502, "<html>Bad gateway</html>"));
    EXPECT_TRUE(E->RenameAction(N, QStringLiteral("LOST")));
    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(N->text(0), NewName);
    EXPECT_EQ(E->ItemOf(N)->Name, NewName);
    EXPECT_EQ(F.Messages.size(), 1);
    E->close();
}

TEST(ActionEditorServer, AClickOpensAnActionAndAddActionMakesOne)
{
    FormSession F;
    QPointer<TActionEditor> E = OpenAsAdministrator(F);
    ASSERT_TRUE(E);
    E->Tree()->scrollToItem(Node(*E, QStringLiteral("DEMO.MASSMAILTAGS")));
    const QRect R = E->Tree()->visualItemRect(Node(*E, QStringLiteral("DEMO.MASSMAILTAGS")));
    QTest::mouseClick(E->Tree()->viewport(), Qt::LeftButton, {}, R.center());
    ASSERT_TRUE(E->ActiveAction());
    EXPECT_EQ(E->ActiveAction()->Name, QStringLiteral("DEMO.MASSMAILTAGS"));
    EXPECT_TRUE(E->ScriptEdit()->Text().contains(QStringLiteral("MassMailAddContactsByTags")));

    // Another action over unsaved edits asks first; Cancel keeps them.
    E->ScriptEdit()->Editor()->setText(QStringLiteral("begin end.")); // as typed
    ASSERT_TRUE(E->ScriptEdit()->IsModified());
    E->Tree()->setCurrentItem(Node(*E, QStringLiteral("DEMO.RUNSELECTDIALOG")));
    E->TreeDblClick();
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Uložiť zmeny?")});
    EXPECT_EQ(E->ActiveAction()->Name, QStringLiteral("DEMO.MASSMAILTAGS"));
    EXPECT_EQ(E->ScriptEdit()->Text(), QStringLiteral("begin end."));
    // The list marks the action the editor still holds.
    EXPECT_EQ(E->Tree()->currentItem(), Node(*E, QStringLiteral("DEMO.MASSMAILTAGS")));
    F.Messages.clear();

    // "ADD ACTION": the name asked for in the program's own input box, the
    // row written, the action open.
    InstallScriptDialogs();
    QStringList Asked;
    QString Typed = QStringLiteral("DEMO.\"NEW\" \\ ACTION");
    auto TypeName = [&] {
        WhenShown<QInputDialog>([&](QInputDialog& D) {
            Asked << D.windowTitle();
            D.setTextValue(Typed);
            if (Typed.isEmpty())
                D.reject();
            else
                D.accept();
        });
    };
    F.Answers.push_back(TScriptAnswer::No); // the edits above are dropped
    TypeName();
    ASSERT_TRUE(E->AddButtonClick());
    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(Asked, QStringList{QStringLiteral("Nová akcia")});
    const QJsonObject Row = F.Row(QStringLiteral("SELECT id, script FROM sys_actions WHERE name = 'DEMO.\"NEW\" \\\\ ACTION'"));
    ASSERT_FALSE(Row.isEmpty());
    EXPECT_EQ(Row.value(QStringLiteral("id")).toString().size(), 36);
    ASSERT_TRUE(E->ActiveAction());
    EXPECT_EQ(E->ActiveAction()->Name, Typed);
    ASSERT_NE(Node(*E, Typed), nullptr);
    EXPECT_TRUE(E->ScriptEdit()->Text().isEmpty());

    F.Messages.clear();
    // An insert the server refuses (a name longer than its column) is said.
    Typed = QStringLiteral("DEMO.REFUSED.") + QString(150, u'x');
    TypeName();
    ASSERT_TRUE(E->AddButtonClick());
    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Akciu sa nepodarilo pridať")});
    EXPECT_EQ(Node(*E, Typed), nullptr);
    Typed.clear();
    TypeName();
    EXPECT_FALSE(E->AddButtonClick());
    E->close();
}

TEST(ActionEditorServer, TheStartingSampleRunsAgainstTheDemo)
{
    FormSession F;
    QPointer<TActionEditor> E = OpenAsAdministrator(F);
    ASSERT_TRUE(E);
    EXPECT_EQ(E->ScriptEdit()->Text(), TActionEditor::SampleScript());
    F.S.ClearLog();
    EXPECT_TRUE(E->CompileButtonClick());
    EXPECT_EQ(F.S.RequestCount(), 0);
    EXPECT_TRUE(E->RunButtonClick());
    EXPECT_EQ(F.QueriesWith(QStringLiteral("SELECT name, surname FROM crm_contact")), 1);
    EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'\n').toStdString();

    // A script that does not compile is reported and not run.
    E->ScriptEdit()->SetText(QStringLiteral("begin ShowMessage( end."));
    EXPECT_FALSE(E->RunButtonClick());
    EXPECT_FALSE(F.Messages.isEmpty());
    E->close();
}

TEST(ActionEditorServer, CompilingNamesEveryFaultWithItsLineInTheUsersLanguage)
{
    FormSession F;
    F.S.Api.LoadLangTexts();
    QPointer<TActionEditor> E = OpenAsAdministrator(F);
    ASSERT_TRUE(E);
    E->ScriptEdit()->SetText(QStringLiteral("var i: Integer;\nbegin\n  i := Foo;\n  i := 'text';\n"
                                            "  ShowMessage('abc);\n  i := Foo + 1;\nend."));
    F.Messages.clear();
    EXPECT_FALSE(E->CompileButtonClick());
    EXPECT_TRUE(E->CompileStatus()->text().isEmpty());
    // One message; the second use of Foo is the same fault.
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Nesprávny kód!\n"
                                                     "Riadok 3, stĺpec 8: Neznámy identifikátor 'Foo'\n"
                                                     "Riadok 4, stĺpec 3: Nekompatibilné typy: 'Integer' a 'String'\n"
                                                     "Riadok 5, stĺpec 15: Neukončený reťazec")});

    // A text that compiles is said beside the buttons, without a box, until
    // it is edited again.
    F.Messages.clear();
    E->ScriptEdit()->SetText(QStringLiteral("begin ShowMessage('ok'); end."));
    EXPECT_TRUE(E->CompileButtonClick());
    EXPECT_TRUE(F.Messages.isEmpty());
    EXPECT_EQ(E->CompileStatus()->text(), QStringLiteral("Preložené bez chýb."));
    E->ScriptEdit()->SetText(QStringLiteral("begin ShowMessage('ok2'); end."));
    EXPECT_TRUE(E->CompileStatus()->text().isEmpty());
    E->close();
}

TEST(ActionEditorServer, AReloadedListKeepsTheActionBeingEdited)
{
    FormSession F;
    QPointer<TActionEditor> E = OpenAsAdministrator(F);
    ASSERT_TRUE(E);
    Open(*E, QStringLiteral("DEMO.MASSMAILTAGS"));
    const QString Typed = QStringLiteral("begin ShowMessage('typed'); end.");
    E->ScriptEdit()->SetText(Typed);
    // Another administrator changes the stored script meanwhile.
    F.S.Sql(QStringLiteral("UPDATE sys_actions SET script = 'begin end.' WHERE name = 'DEMO.MASSMAILTAGS'"));
    E->LoadActions();
    ASSERT_TRUE(WaitForRequests(E));
    ASSERT_TRUE(E->ActiveAction());
    EXPECT_EQ(E->ActiveAction()->Name, QStringLiteral("DEMO.MASSMAILTAGS"));
    EXPECT_EQ(E->ScriptEdit()->Text(), Typed);
    EXPECT_TRUE(E->IsChanged());
    // Put back as it was given, the script counts as unchanged: closing
    // asks nothing and writes nothing over the other change.
    E->ScriptEdit()->SetText(E->ActiveAction()->Script);
    EXPECT_FALSE(E->IsChanged());
    F.Messages.clear();
    E->close();
    Pump(20);
    EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'\n').toStdString();
    EXPECT_EQ(F.Row(QStringLiteral("SELECT script FROM sys_actions WHERE name = 'DEMO.MASSMAILTAGS'"))
                  .value(QStringLiteral("script"))
                  .toString(),
              QStringLiteral("begin end."));
}
