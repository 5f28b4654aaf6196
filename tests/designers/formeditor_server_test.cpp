// The form designer against the demo database: saving, the form cache,
// the test run and the close question.

#include "designers/CodeEditor.h"
#include "designers/FormEditor.h"
#include "core/CrmCheckBox.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "EditorSession.h"

#include <Qsci/qsciscintilla.h>

#include <QTest>

#include <optional>

namespace {

const QString NoteForm = QStringLiteral("F8000000-0000-4000-8000-000000000004");

// Setup of a record form of that name, and whether it asked the server.
bool SetupAsksServer(FormSession& F, const QString& Name)
{
    F.S.ClearLog();
    auto* Form = new TAppForm(Name);
    Form->Setup();
    delete Form;
    return F.QueriesWith(QStringLiteral("FROM sys_forms WHERE name=\"%1\"").arg(Name)) > 0;
}

} // namespace

TEST(FormEditorServer, NoWindowForAUserWhoIsNotAnAdministrator)
{
    FormSession F(QStringLiteral("novak"));
    EXPECT_EQ(ShowFormEditor(NoteForm), nullptr);
    QPointer<TFormEditor> E = new TFormEditor;
    E->show();
    Pump(50);
    EXPECT_TRUE(E.isNull());
    EXPECT_TRUE(F.Messages.isEmpty());
}

TEST(FormEditorServer, SaveWritesTheTextsAndDropsTheCacheOfBothNames)
{
    AdminSession F;
    ASSERT_TRUE(SetupAsksServer(F, QStringLiteral("crm_note")));
    ASSERT_FALSE(SetupAsksServer(F, QStringLiteral("crm_note"))); // cached now
    // A name no form has yet is not cached: it is asked for each time.
    ASSERT_TRUE(SetupAsksServer(F, QStringLiteral("crm_note2")));
    ASSERT_TRUE(SetupAsksServer(F, QStringLiteral("crm_note2")));
    F.Messages.clear(); // the missing form was reported

    QPointer<TFormEditor> E = ShowFormEditor(NoteForm);
    ASSERT_TRUE(E);

    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(E->GridNameEdit()->Text(), QStringLiteral("crm_note"));
    EXPECT_TRUE(E->XMLEdit()->Text().contains(QStringLiteral("table=\"crm_note\"")));
    EXPECT_TRUE(E->CodeEdit()->Text().startsWith(QStringLiteral("procedure NEW;")));
    EXPECT_TRUE(E->windowTitle().startsWith(QStringLiteral("crm_note [")));

    const QString Xml = E->XMLEdit()->Text() + QStringLiteral("\r\n<!-- \"quoted\" \\ -->\t");
    E->XMLEdit()->SetText(Xml);
    E->GridNameEdit()->SetText(QStringLiteral("crm_note2"));
    ASSERT_TRUE(SaveAndWait(*E));
    const QJsonObject Row = F.Row(QStringLiteral("SELECT name, form_xml FROM sys_forms WHERE id = '%1'").arg(NoteForm));
    EXPECT_EQ(Row.value(QStringLiteral("name")).toString(), QStringLiteral("crm_note2"));
    EXPECT_EQ(Row.value(QStringLiteral("form_xml")).toString(), Xml);
    // The saved name and the name it had both read the server again.
    EXPECT_TRUE(SetupAsksServer(F, QStringLiteral("crm_note2")));
    EXPECT_TRUE(SetupAsksServer(F, QStringLiteral("crm_note")));
    F.Messages.clear(); // the old name is a missing form now
    EXPECT_FALSE(E->CrmData()->IsChanged());
    E->close();
    Pump(10);
    EXPECT_TRUE(E.isNull());
    EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'\n').toStdString();
}

TEST(FormEditorServer, RunShowsTheStoredFormNotTheUnsavedText)
{
    AdminSession F;
    QPointer<TFormEditor> E = Loaded(ShowFormEditor(NoteForm));
    ASSERT_TRUE(E);
    QString Xml = E->XMLEdit()->Text();
    Xml.replace(QStringLiteral("name=\"subject\""), QStringLiteral("name=\"unsaved_probe\""));
    E->XMLEdit()->SetText(Xml);
    QPointer<TAppForm> Form = E->Run();
    ASSERT_TRUE(Form);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_EQ(Form->FormName(), QStringLiteral("crm_note"));
    EXPECT_NE(Form->findChild<QWidget*>(QStringLiteral("subject")), nullptr);
    EXPECT_EQ(Form->findChild<QWidget*>(QStringLiteral("unsaved_probe")), nullptr);
    delete Form.data();
    F.Answers.push_back(TScriptAnswer::No);
    E->close();

    // A new form without a name yet says what it lacks.
    QPointer<TFormEditor> New = Loaded(ShowFormEditor(QString()));
    ASSERT_TRUE(New);
    F.Messages.clear();
    EXPECT_FALSE(New->Run());
    EXPECT_EQ(F.Messages, QStringList{"Formulár nemá názov. Zadajte názov formulára a uložte ho."});
    delete New.data();
}

TEST(FormEditorServer, TheCloseQuestionComesOnlyAfterAChange)
{
    AdminSession F;
    {
        QPointer<TFormEditor> E = Loaded(ShowFormEditor(NoteForm));
        ASSERT_TRUE(E);
        E->close();
        Pump(10);
        EXPECT_TRUE(E.isNull());
        EXPECT_TRUE(F.Messages.isEmpty());
    }
    QPointer<TFormEditor> E = Loaded(ShowFormEditor(NoteForm));
    ASSERT_TRUE(E);
    E->CodeEdit()->SetText(QStringLiteral("begin end."));
    F.Answers.push_back(TScriptAnswer::Cancel);
    E->close();
    Pump(10);
    ASSERT_FALSE(E.isNull());
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Uložiť zmeny?")});
    // Yes saves off the GUI thread; the window closes once the save answered.
    F.Answers.push_back(TScriptAnswer::Yes);
    E->close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return E.isNull(); }, 60000));
    EXPECT_EQ(F.Row(QStringLiteral("SELECT form_code FROM sys_forms WHERE id = '%1'").arg(NoteForm))
                  .value(QStringLiteral("form_code"))
                  .toString(),
              QStringLiteral("begin end."));
}

TEST(FormEditorServer, ANewFormIsInsertedWithAGuid)
{
    AdminSession F;
    QPointer<TFormEditor> E = Loaded(ShowFormEditor(QString()));
    ASSERT_TRUE(E);
    EXPECT_TRUE(E->XMLEdit()->Text().isEmpty());
    // Name, label and record type take at most 100 typed characters; a
    // longer stored text is shown whole, not cut.
    for (TCrmEdit* Edit : {E->GridNameEdit(), E->LabelEdit(), E->RecordTypeEdit()}) {
        Edit->setFocus();
        QTest::keyClicks(Edit->focusProxy(), QString(120, u'x'));
        EXPECT_EQ(Edit->Text().size(), 100);
        Edit->SetText(QString(150, u'y'));
        EXPECT_EQ(Edit->Text().size(), 150);
        Edit->SetText(QString());
    }
    E->GridNameEdit()->SetText(QStringLiteral("crm_new_form"));
    E->XMLEdit()->SetText(QStringLiteral("<form width=\"20\" height=\"5\"/>"));
    F.S.ClearLog();
    ASSERT_TRUE(SaveAndWait(*E));
    const QJsonObject Row = F.Row(QStringLiteral("SELECT id, form_xml FROM sys_forms WHERE name = 'crm_new_form'"));
    ASSERT_EQ(F.S.Statements(QStringLiteral("execsql/")).size(), 1);
    EXPECT_TRUE(F.S.Statements(QStringLiteral("execsql/"))[0].startsWith(QStringLiteral("INSERT")));
    EXPECT_EQ(Row.value(QStringLiteral("form_xml")).toString(), QStringLiteral("<form width=\"20\" height=\"5\"/>"));
    EXPECT_EQ(Row.value(QStringLiteral("id")).toString().size(), 36);
    E->close();
}

// The save waits off the GUI thread: the window takes no input meanwhile,
// and an answer lost after the write is found out by reading the row back
// (through the same runner), so the save counts without a message.
TEST(FormEditorServer, ASaveTakesNoInputWhileItWaitsAndALostAnswerIsFoundOut)
{
    AdminSession F;
    QPointer<TFormEditor> E = Loaded(ShowFormEditor(NoteForm));
    ASSERT_TRUE(E);
    E->CodeEdit()->SetText(QStringLiteral("begin end."));
    borvik::test::Fault Lost = borvik::test::faultOn(QStringLiteral("execsql/"), 502, "<html>Bad gateway</html>");
    Lost.delayMs = 1000;
    F.S.setFault(Lost);
    F.S.ClearLog();
    std::optional<bool> Saved;
    E->Save([&Saved](bool Ok) { Saved = Ok; });
    EXPECT_TRUE(E->Requests()->Writing());
    E->CodeEdit()->Editor()->setFocus();
    QTest::keyClicks(E->CodeEdit()->Editor(), QStringLiteral("typed"));
    ASSERT_TRUE(WaitForRequests(E));
    EXPECT_EQ(Saved, std::optional<bool>(true));
    EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'\n').toStdString();
    EXPECT_EQ(E->CodeEdit()->Text(), QStringLiteral("begin end."));
    EXPECT_EQ(F.QueriesWith(QStringLiteral("FROM sys_forms WHERE id")), 1); // the read-back
    EXPECT_EQ(F.Row(QStringLiteral("SELECT form_code FROM sys_forms WHERE id = '%1'").arg(NoteForm))
                  .value(QStringLiteral("form_code"))
                  .toString(),
              QStringLiteral("begin end."));
    EXPECT_FALSE(E->CrmData()->IsChanged());
    E->close();
}
