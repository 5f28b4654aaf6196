// The list editor: drawing, search, adding and deleting lookup lists
// against the server.

#include "admin/MainListEditorForm.h"
#include "support/QtTestMain.h"

#include "core/CrmSelector.h"
#include "forms/DataForm.h"
#include "gui/CrmFlatButton.h"
#include "script/host/ScriptHost.h"
#include "support/MessageRecorder.h"
#include "support/ServerSession.h"
#include "support/WaitForRequests.h"
#include "support/WhenShown.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>

// Needs no server: the editor is only constructed, never shown, so this checks the constructor's
// caption, column 1's header text and the static row colours: light grey for RowColor(true), white
// for RowColor(false), and a darker grey for the row line.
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
    // The lists arrive from the server only after show(), so every check below must wait for this
    // to succeed.
    ASSERT_TRUE(WaitForRequests(Editor));
    // Collects column 1 of every top-level row that is not hidden, in tree order. The search is
    // checked through isHidden, so filtering hides rows instead of removing them.
    auto Visible = [&] {
        QStringList Texts;
        for (int i = 0; i < Editor->ListTree->topLevelItemCount(); ++i)
            if (!Editor->ListTree->topLevelItem(i)->isHidden())
                Texts << Editor->ListTree->topLevelItem(i)->text(1);
        return Texts;
    };
    const QStringList All = Visible();
    // On failure, prints every loaded caption joined by "|".
    EXPECT_TRUE(All.contains(QStringLiteral("Stav firmy"))) << All.join(u'|').toStdString();
    EXPECT_TRUE(All.contains(QStringLiteral("Typ aktivity")));
    // By description or by the list's name, without regard to case.
    Editor->SearchEdit->setText(QStringLiteral("STAV AKTIV"));
    EXPECT_EQ(Visible(), QStringList{QStringLiteral("Stav aktivity")});
    // "company_status" is in no caption, so this match can only come from the list's name.
    Editor->SearchEdit->setText(QStringLiteral("company_status"));
    EXPECT_EQ(Visible(), QStringList{QStringLiteral("Stav firmy")});
    Editor->SearchEdit->clear();
    // Clearing the search brings back exactly the first set of rows, in the same order.
    EXPECT_EQ(Visible(), All);
    // Delete acts on a selected, visible list only.
    EXPECT_TRUE(Editor->AddButton->isEnabled());
    // Nothing is selected yet, so Delete is off while Add is on.
    EXPECT_FALSE(Editor->DeleteButton->isEnabled());
    ASSERT_TRUE(Editor->SelectList(QStringLiteral("company_status")));
    EXPECT_TRUE(Editor->DeleteButton->isEnabled());
    // "aktiv" hides the selected "Stav firmy" row. The selection is then dropped, so Delete turns
    // off and SelectedListID() is empty.
    Editor->SearchEdit->setText(QStringLiteral("aktiv"));
    EXPECT_FALSE(Editor->DeleteButton->isEnabled());
    EXPECT_EQ(Editor->SelectedListID(), QString());
    Editor->CloseButton->click();
    // Close only schedules the deletion; flushing the deferred deletes runs it now, so the
    // QPointer can be checked at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Editor.isNull());
}

namespace {

// A session on its own database with the data module installed (its lookup
// lists loaded) and the message boxes recorded; questions get Answer.
struct ListEditorSession {
    ServerSession S{QStringLiteral("admin"), QStringLiteral("le")};
    TDataForm Data;
    TMessageRecorder Recorder;
    // References into the recorder, so tests write F.Messages and F.Answer directly.
    QStringList& Messages = Recorder.Messages;
    TScriptAnswer& Answer = Recorder.Answer;

    ListEditorSession()
    {
        // Installs Data as the global DataForm for the session's life. The destructor resets it to
        // null before Data is destroyed, so the global never points at a dead object.
        DataForm = &Data;
        // Loads the lookup lists into the data module's selector, so FindSelector can later show
        // whether lists added or deleted in the editor reached it.
        Data.Selector()->LoadList();
    }
    ~ListEditorSession() { DataForm = nullptr; }
    // name_id, select_sql, id_field, view_field, description ("<null>") of
    // the lists of that name.
    QStringList Rows(const QString& Name) const
    {
        QStringList Result;
        // Name is pasted inside single quotes. That works for the test names used, including one
        // with a double quote, but a single quote in a name would break the statement.
        for (const auto& R : S.Sql(QStringLiteral("SELECT name_id, select_sql, id_field, view_field, "
                                                  "IFNULL(description, '<null>') AS d FROM sys_list "
                                                  "WHERE name_id = '%1'").arg(Name))) {
            const QJsonObject O = R.toObject();
            // Appends five values per matching row in this fixed order. One row therefore gives
            // five entries and no row gives an empty list.
            for (const char* Key : {"name_id", "select_sql", "id_field", "view_field", "d"})
                Result << O.value(QLatin1String(Key)).toString();
        }
        return Result;
    }
    int ListCount() const
    {
        // Counts every row of sys_list, so a save can be checked to add exactly one row or none.
        return S.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM sys_list")).value(QStringLiteral("n")).toVariant().toInt();
    }
};

// Types the values exactly as given, spaces included, so tests can see how the dialog treats them.
// The description is left empty unless one is passed.
void Fill(TNewListDialog& D, const QString& Name, const QString& Select, const QString& IDField,
          const QString& ViewField, const QString& Description = {})
{
    D.NameEdit->setText(Name);
    D.SelectEdit->setPlainText(Select);
    D.IDFieldEdit->setText(IDField);
    D.ViewFieldEdit->setText(ViewField);
    D.DescriptionEdit->setText(Description);
}

// Holds a newline, double quotes and a backslash, so the stored SELECT is compared character for
// character after its trip through the dialog and the server.
const QString Select = QStringLiteral("SELECT id, value FROM crm_list_value\nWHERE list_name = \"priority\" AND value <> 'a\\b'");

} // namespace

TEST(ListEditorServer, AListIsAddedAndDeletedHereAndInTheDataModule)
{
    // Created before the editor, so the data module and the message recorder exist while it loads.
    ListEditorSession F;
    QPointer<TMainListEditorForm> Editor = new TMainListEditorForm;
    Editor->show();
    ASSERT_TRUE(WaitForRequests(Editor));
    // A search that would hide the new list is cleared to show it selected.
    Editor->SearchEdit->setText(QStringLiteral("firmy"));
    const QString Name = QStringLiteral("priorita\"x");
    WhenShown<TNewListDialog>([&](TNewListDialog& D) {
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Nový číselník"));
        Fill(D, QStringLiteral("  ") + Name, Select, QStringLiteral("id "), QStringLiteral("value"),
             QStringLiteral("Priorita \\ úlohy"));
        D.SaveButton->OnClick();
    });
    Editor->AddButton->click();
    ASSERT_TRUE(WaitForRequests(Editor));
    EXPECT_EQ(F.Rows(QStringLiteral("priorita\"x")),
              (QStringList{Name, Select, QStringLiteral("id"), QStringLiteral("value"), QStringLiteral("Priorita \\ úlohy")}));
    ASSERT_FALSE(Editor->SelectedListID().isEmpty());
    // The selected row shows the description, not the name, in column 1.
    EXPECT_EQ(Editor->ListTree->selectedItems().first()->text(1), QStringLiteral("Priorita \\ úlohy"));
    EXPECT_EQ(Editor->SearchEdit->text(), QString());
    // The data module knows the new list and its SQL without a reload.
    TCrmSelector* List = F.Data.Selector()->FindSelector(Name);
    ASSERT_TRUE(List);
    EXPECT_EQ(List->SQL, Select);
    EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'|').toStdString();

    // No keeps the list; a delete the server refuses is reported and
    // changes nothing; Yes deletes.
    F.Answer = TScriptAnswer::No;
    Editor->DeleteButton->click();
    // The question quotes the description. With the answer No, the list's five values are still
    // stored afterwards.
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Vymazať číselník \"Priorita \\ úlohy\"?")});
    EXPECT_EQ(F.Rows(Name).size(), 5);
    F.Answer = TScriptAnswer::Yes;
    F.Messages.clear();
    ASSERT_TRUE(Editor->SelectList(QStringLiteral("company_status")));
    // Makes every delete from sys_list fail on the server with the text 'locked'.
    F.S.Sql(QStringLiteral("CREATE TRIGGER keep_lists BEFORE DELETE ON sys_list FOR EACH ROW "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'locked'"));
    // Returns true even though the server will refuse, so it reports that the delete began, not
    // how it ended.
    EXPECT_TRUE(Editor->DeleteSelectedList());
    ASSERT_TRUE(WaitForRequests(Editor));
    // Messages are the Yes question first, then the error. The error names the list by its
    // caption, adds a newline and carries the server's text.
    ASSERT_EQ(F.Messages.size(), 2);
    EXPECT_TRUE(F.Messages[1].startsWith(QStringLiteral("Číselník \"Stav firmy\" sa nepodarilo vymazať.\n")))
        << F.Messages[1].toStdString();
    EXPECT_TRUE(F.Messages[1].contains(QStringLiteral("locked")));
    EXPECT_EQ(F.Rows(QStringLiteral("company_status")).size(), 5);
    EXPECT_TRUE(F.Data.Selector()->FindSelector(QStringLiteral("company_status")));
    // Without dropping the trigger, the next delete would fail too.
    F.S.Sql(QStringLiteral("DROP TRIGGER keep_lists"));

    ASSERT_TRUE(Editor->SelectList(Name));
    EXPECT_TRUE(Editor->DeleteSelectedList());
    ASSERT_TRUE(WaitForRequests(Editor));
    EXPECT_TRUE(F.Rows(Name).isEmpty());
    // The deleted list can no longer be selected, and the data module has dropped it as well.
    EXPECT_FALSE(Editor->SelectList(Name));
    EXPECT_FALSE(F.Data.Selector()->FindSelector(Name));
    EXPECT_FALSE(Editor->DeleteButton->isEnabled());
    // Closes without waiting for deletion; the QPointer is not checked here.
    Editor->close();
}

// "Uložiť" writes nothing and keeps the dialog open with what was typed
// unless the server holds the new row; an answer lost after the write
// counts as the save it was, found by the list's name.
TEST(ListEditorServer, SaveRefusalsKeepTheDialogAndWhatWasTyped)
{
    // NoAnswer cuts the connection on execsql. AnswerLostAfterWrite lets the statement run but
    // answers 502 with an HTML page.
    enum class Server { Normal, RefusesInserts, NoAnswer, AnswerLostAfterWrite };
    struct Case {
        const char* Label;
        QString Name, Select, IDField, ViewField;
        Server Mode;
        bool Saved;
        QString Message; // the start of the one message expected
    };
    const QString Id = QStringLiteral("id"), Value = QStringLiteral("value");
    const Case Cases[] = {
        {"nothing typed", {}, {}, {}, {}, Server::Normal, false,
         QStringLiteral("Vyplňte povinné polia: Názov (ID), SELECT, Pole ID, Zobrazované pole.")},
        {"blank SELECT and display field", QStringLiteral("novy"), QStringLiteral(" \n "), Id, QStringLiteral(" "),
         Server::Normal, false, QStringLiteral("Vyplňte povinné polia: SELECT, Zobrazované pole.")},
        {"name taken in other case", QStringLiteral("COMPANY_STATUS"), Select, Id, Value, Server::Normal, false,
         QStringLiteral("Číselník s názvom \"COMPANY_STATUS\" už existuje.")},
        {"refused by the server", QStringLiteral("novy"), Select, Id, Value, Server::RefusesInserts, false,
         QStringLiteral("Číselník sa nepodarilo uložiť.\n")},
        {"no answer, nothing written", QStringLiteral("novy"), Select, Id, Value, Server::NoAnswer, false,
         QStringLiteral("Číselník sa nepodarilo uložiť: server neodpovedal.")},
        {"answer lost after the write", QStringLiteral("novy"), Select, Id, Value, Server::AnswerLostAfterWrite,
         true, {}},
    };
    // One session for all cases, so each case sees the database as the earlier ones left it.
    ListEditorSession F;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        // A fresh dialog per case, so a case never starts with the previous case's result or text.
        TNewListDialog D;
        D.show();
        Fill(D, C.Name, C.Select, C.IDField, C.ViewField, QStringLiteral("Popis"));
        if (C.Mode == Server::RefusesInserts)
            F.S.Sql(QStringLiteral("CREATE TRIGGER no_lists BEFORE INSERT ON sys_list FOR EACH ROW "
                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no new lists'"));
        if (C.Mode == Server::NoAnswer)
            F.S.setFault(borvik::test::dropOn(QStringLiteral("execsql/")));
        if (C.Mode == Server::AnswerLostAfterWrite)
            F.S.setFault(borvik::test::faultOn(QStringLiteral("execsql/"), 502, "<html>Bad gateway</html>"));
        const int Before = F.ListCount();
        F.Messages.clear();
        F.S.ClearLog();
        D.SaveButtonClick();
        ASSERT_TRUE(WaitForRequests(&D));
        if (C.Mode == Server::RefusesInserts)
            F.S.Sql(QStringLiteral("DROP TRIGGER no_lists"));
        EXPECT_EQ(F.ListCount(), Before + (C.Saved ? 1 : 0));
        EXPECT_EQ(D.isVisible(), !C.Saved);
        // An unsaved dialog never closed, so result() still holds QDialog's default, Rejected.
        EXPECT_EQ(D.result(), C.Saved ? QDialog::Accepted : QDialog::Rejected);
        if (C.Message.isEmpty()) {
            EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'|').toStdString();
        } else {
            ASSERT_EQ(F.Messages.size(), 1);
            EXPECT_TRUE(F.Messages[0].startsWith(C.Message)) << F.Messages[0].toStdString();
        }
        // Cases refused in the dialog never send an execsql request.
        if (C.Mode == Server::Normal) {
            EXPECT_TRUE(F.S.Statements(QStringLiteral("execsql/")).isEmpty());
        }
        // Nothing typed is lost.
        EXPECT_EQ(D.NameEdit->text(), C.Name);
        EXPECT_EQ(D.SelectEdit->toPlainText(), C.Select);
        EXPECT_EQ(D.IDFieldEdit->text(), C.IDField);
        EXPECT_EQ(D.ViewFieldEdit->text(), C.ViewField);
    }
    // Exactly the one row from the lost-answer case, with its description "Popis".
    EXPECT_EQ(F.Rows(QStringLiteral("novy")),
              (QStringList{QStringLiteral("novy"), Select, QStringLiteral("id"), QStringLiteral("value"),
                           QStringLiteral("Popis")}));
}
