// The administration windows, opened as an administrator reaches them: the
// form and grid designers from the stored forms' and grids' lists, the
// action editor, user management and the list editor from the
// customization menu, and the report designer from the reports' list.
// Each text shown must be Slovak by the rule of ShownTexts.h.

#include "SlovakScreens.h"
#include "admin/MainListEditorForm.h"
#include "admin/UMMainForm.h"
#include "designers/ActionEditor.h"
#include "designers/CodeEditor.h"
#include "designers/FormEditor.h"
#include "designers/GridEditForm.h"
#include "report/DesignModel.h"
#include "report/designer/DataTree.h"
#include "report/designer/DesignCanvas.h"
#include "report/designer/ReportDesigner.h"

#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

class SlovakAdmin : public SlovakScreens {
protected:
    // The grid of the navigation entry over that base type, opened in the
    // main window and loaded.
    TCrmGrid* openEntry(const QString& BaseType)
    {
        return openEntryWhere([&](const TNavigationData& Entry) { return Entry.BaseType == BaseType; }, true);
    }

    // Selects the row of that ID (the row ID, or its "id" column).
    static bool selectRow(TCrmGrid* Grid, const QString& ID)
    {
        return QTest::qWaitFor(
            [Grid, &ID] {
                for (int i = 0; !Grid->IsLoading() && i < Grid->Model()->rowCount(); ++i) {
                    Grid->Tree()->setCurrentIndex(Grid->Model()->index(i, 0));
                    if (Grid->SelectedID() == ID || Grid->SelectedValue(QStringLiteral("id")) == ID)
                        return true;
                }
                return false;
            },
            20000);
    }

    // Waits for a list the window fills from the server.
    static bool filled(const std::function<int()>& Count)
    {
        return QTest::qWaitFor([&Count] { return Count() > 0; }, 20000);
    }

    template <class T>
    static T* shown()
    {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (auto* F = qobject_cast<T*>(W); F && F->isVisible())
                return F;
        return nullptr;
    }

    // The customization menu's entry of that English source text.
    void triggerCustomization(const char* Source)
    {
        const QString Caption = TranslateText(QString::fromUtf8(Source));
        for (QAction* A : Main->CustomizeButton->menu()->actions())
            if (A->text() == Caption) {
                A->trigger();
                return;
            }
        ADD_FAILURE() << "no customization entry " << Source;
    }

    QString rowID(const QString& Sql) { return TestServer::query(Db, Sql).first().toObject().value("id").toString(); }

    // The context menu of each code editor of the window, with its find bar
    // shown, so the pages read next show it.
    void readCodeEditors(QWidget* Window, const QString& Where)
    {
        const QList<TCodeEditor*> Editors = Window->findChildren<TCodeEditor*>();
        ASSERT_FALSE(Editors.isEmpty()) << Where.toStdString();
        for (TCodeEditor* E : Editors) {
            E->ShowFindBar();
            const std::unique_ptr<QMenu> Menu(E->NewContextMenu());
            Texts->AddMenu(Menu.get(), Where + QStringLiteral(" / code editor menu"));
        }
    }

    // Every page of a tab widget, each read while it is shown.
    void readPages(QTabWidget* Pages, const QString& Where)
    {
        for (int i = 0; i < Pages->count(); ++i) {
            Pages->setCurrentIndex(i);
            settle(200);
            readAll(Where + QStringLiteral(" / ") + Pages->tabText(i));
        }
    }
};

TEST_F(SlovakAdmin, AdministrationWindowsSpeakSlovak)
{
    logInAsAdmin();
    // Names of stored things shown in titles, and the program's name over
    // its questions.
    for (const char* Sql : {"SELECT name FROM sys_forms", "SELECT name FROM sys_actions", "SELECT name FROM sys_print"})
        for (const QJsonValue& Row : TestServer::query(Db, QString::fromLatin1(Sql)))
            Texts->AddData(Row.toObject().value("name").toString());
    Texts->AddData(QApplication::applicationDisplayName());
    // Qt's Slovak of the question's buttons.
    for (const char* Source : {"&Yes", "&No", "&Cancel"})
        Texts->AddQtSlovak(QCoreApplication::translate("QPlatformTheme", Source));

    // The form designer on a stored form, from the forms' list; the
    // question an unsaved change asks on closing.
    {
        Reader.Where = "form designer";
        TCrmGrid* Forms = openEntry("sys_forms");
        ASSERT_TRUE(Forms);
        ASSERT_TRUE(selectRow(Forms, rowID("SELECT id FROM sys_forms WHERE name = 'crm_company'")));
        Data->GridActionEvent(Forms, "SYS_EDITFORM");
        QPointer<TFormEditor> Editor = shown<TFormEditor>();
        ASSERT_TRUE(Editor);
        ASSERT_TRUE(WaitForRequests(Editor));
        settle();
        readCodeEditors(Editor, "form designer");
        readPages(Editor->findChild<QTabWidget*>(), "form designer");
        // F9: the stored form tried out.
        QPointer<TAppForm> Tried = Editor->Run();
        ASSERT_TRUE(Tried);
        WaitForRequests(Tried);
        settle(600);
        readAll("form designer, run");
        if (Tried)
            Tried->close();
        Editor->XMLEdit()->SetText(Editor->XMLEdit()->Text() + QStringLiteral(" "));
        Editor->close();
        readAll("form designer, closing");
        ASSERT_TRUE(Editor);
        delete Editor.data();
    }

    // The grid designer on a stored grid, from the grids' list: every page,
    // its rights among them, and the question on closing.
    {
        Reader.Where = "grid designer";
        TCrmGrid* Grids = openEntry("sys_grids");
        ASSERT_TRUE(Grids);
        ASSERT_TRUE(selectRow(Grids, rowID("SELECT id FROM sys_grids WHERE type_id = 'company'")));
        Data->GridActionEvent(Grids, "sys_open");
        QPointer<TGridEditForm> Editor = shown<TGridEditForm>();
        ASSERT_TRUE(Editor);
        ASSERT_TRUE(WaitForRequests(Editor));
        settle();
        ASSERT_TRUE(filled([&] { return Editor->AccessGrid()->topLevelItemCount(); }));
        Editor->AccessGrid()->setCurrentItem(Editor->AccessGrid()->topLevelItem(0));
        // The rights tree's headers and access texts are ours; the rest is
        // names and logins.
        for (QTreeWidgetItemIterator It(Editor->AccessGrid()); *It; ++It) {
            const bool Header = !(*It)->parent();
            Texts->Add((*It)->text(Header ? 0 : 1), "grid designer / rights");
            if (!Header) {
                Texts->AddData((*It)->text(0));
                Texts->AddData((*It)->text(2));
            }
        }
        readCodeEditors(Editor, "grid designer");
        readPages(Editor->PageControl(), "grid designer");
        Editor->Test();
        WaitForRequests(Editor);
        settle();
        readAll("grid designer, test");
        Editor->SetRights(1);
        Editor->close();
        readAll("grid designer, closing");
        ASSERT_TRUE(Editor);
        delete Editor.data();
    }

    // The action editor with an action open, and the new action's question.
    {
        Reader.Where = "action editor";
        triggerCustomization("Action Editor");
        QPointer<TActionEditor> Editor = shown<TActionEditor>();
        ASSERT_TRUE(Editor);
        ASSERT_TRUE(WaitForRequests(Editor));
        ASSERT_TRUE(filled([&] { return Editor->Tree()->topLevelItemCount(); }));
        Editor->Tree()->setCurrentItem(Editor->Tree()->topLevelItem(0));
        Editor->TreeDblClick();
        settle();
        ASSERT_TRUE(Editor->ActiveAction());
        EXPECT_FALSE(Editor->ScriptEdit()->Text().isEmpty());
        readCodeEditors(Editor, "action editor");
        readAll("action editor");
        EXPECT_FALSE(Editor->AddButtonClick());
        readAll("action editor, new action");
        delete Editor.data();
    }

    // User management with a user and a group selected.
    {
        Reader.Where = "user management";
        triggerCustomization("User Management");
        QPointer<TUMMainForm> Users = shown<TUMMainForm>();
        ASSERT_TRUE(Users);
        ASSERT_TRUE(WaitForRequests(Users));
        ASSERT_TRUE(filled([&] { return Users->UsersTree->topLevelItemCount(); }));
        ASSERT_TRUE(filled([&] { return Users->GroupsTree->topLevelItemCount(); }));
        for (QTreeWidget* Tree : {Users->UsersTree, Users->GroupsTree})
            for (int i = 0; i < Tree->topLevelItemCount(); ++i)
                for (int c = 0; c < Tree->columnCount(); ++c)
                    if (c != 1 || Tree == Users->GroupsTree)
                        Texts->AddData(Tree->topLevelItem(i)->text(c)); // names, groups, logins
        Users->UsersTree->setCurrentItem(Users->UsersTree->topLevelItem(0));
        Users->GroupsTree->setCurrentItem(Users->GroupsTree->topLevelItem(0));
        readAll("user management");
        // The active column is ours, not data.
        for (int i = 0; i < Users->UsersTree->topLevelItemCount(); ++i)
            Texts->Add(Users->UsersTree->topLevelItem(i)->text(1), "user management / active");
        delete Users.data();
    }

    // The list editor with a list selected, and its new-list dialog.
    {
        Reader.Where = "list editor";
        triggerCustomization("List Management");
        QPointer<TMainListEditorForm> Lists = shown<TMainListEditorForm>();
        ASSERT_TRUE(Lists);
        ASSERT_TRUE(WaitForRequests(Lists));
        ASSERT_TRUE(filled([&] { return Lists->ListTree->topLevelItemCount(); }));
        Lists->ListTree->setCurrentItem(Lists->ListTree->topLevelItem(0));
        readAll("list editor");
        Lists->AddList();
        settle();
        readAll("list editor, new list");
        closeOthers();
        delete Lists.data();
    }

    // The report designer of a demo report, from the reports' list: its
    // menus, tool bars, data tree, inspector of a band and of an object,
    // its tabs and the dialogs of a new band and of a text object.
    {
        const QString Reports = CrmApi->AppDBPath(QStringLiteral("Reports"));
        QDir().mkpath(Reports);
        const QDir Source(QStringLiteral(BORVIK_DEMO_REPORTS));
        for (const QString& Name : Source.entryList({QStringLiteral("*.fr3")}, QDir::Files))
            QFile::copy(Source.filePath(Name), Reports + Name);
    }
    {
        Reader.Where = "report designer";
        TCrmGrid* ReportList = openEntry("report");
        ASSERT_TRUE(ReportList);
        ASSERT_TRUE(selectRow(ReportList, rowID("SELECT id FROM sys_print WHERE id_name = 'company_list'")));
        bool Read = false;
        Reader.Handle = [this, &Read](QDialog* Dialog) {
            auto* Designer = qobject_cast<TReportDesigner*>(Dialog);
            if (!Designer)
                return false;
            QTimer::singleShot(0, Designer, [this, Designer, &Read] {
                // Closed however the reading ends, so the test goes on.
                const auto Close = qScopeGuard([Designer, &Read] {
                    Read = true;
                    Designer->done(QDialog::Rejected);
                });
                settle();
                readAll("report designer");
                for (QToolButton* B : Designer->findChildren<QToolButton*>())
                    if (B->menu())
                        Texts->AddMenu(B->menu(), "report designer / tool menu");
                using namespace borvik::report;
                DesignModel* Model = Designer->Model();
                // The report's names: data sources, fields, variables, the
                // expression functions, its objects and their fonts.
                std::function<void(QTreeWidgetItem*)> Names = [&](QTreeWidgetItem* Item) {
                    Texts->AddData(Item->text(0));
                    for (int i = 0; i < Item->childCount(); ++i)
                        Names(Item->child(i));
                };
                Names(Designer->DataTree()->invisibleRootItem());
                for (const QString& V : TDataTree::systemVariables())
                    Texts->AddData(V);
                for (const char* F : {"SUM", "AVG", "MIN", "MAX", "COUNT", "IIF", "FormatFloat", "FormatDateTime"})
                    Texts->AddData(QString::fromLatin1(F));
                std::function<void(TemplateNode*)> Objects = [&](TemplateNode* Node) {
                    Texts->AddData(Node->attr(u"Name"));
                    Texts->AddData(Node->attr(u"Font.Name"));
                    for (const auto& Child : Node->children)
                        Objects(Child.get());
                };
                Objects(Model->root());
                ASSERT_FALSE(Model->pages().isEmpty());
                TemplateNode* Page = nullptr;
                for (TemplateNode* P : Model->pages())
                    if (!Page && P->tag == QLatin1String("TfrxReportPage") && !Model->bands(P).isEmpty())
                        Page = P;
                ASSERT_TRUE(Page);
                Designer->ShowPage(Page);
                TemplateNode* Band = Model->bands(Page).first();
                Designer->Canvas()->select({Band});
                settle();
                readAll("report designer, band");
                TemplateNode* Memo = nullptr;
                for (TemplateNode* B : Model->bands(Page))
                    for (TemplateNode* O : DesignModel::objects(B))
                        if (!Memo && O->tag == QLatin1String("TfrxMemoView"))
                            Memo = O;
                ASSERT_TRUE(Memo);
                Designer->Canvas()->select({Memo});
                settle();
                readAll("report designer, text object");
                Designer->EditMemoText(Memo);
                TemplateNode* Rich = Model->insertObject(Model->bandOf(Memo), QStringLiteral("TfrxRichView"),
                                                         QRectF(0, 0, 200, 20));
                ASSERT_TRUE(Rich);
                Designer->EditRichText(Rich);
                Designer->InsertBand(QStringLiteral("TfrxMasterData"));
                Designer->InsertBand(QStringLiteral("TfrxGroupHeader"));
                readCodeEditors(Designer, "report designer");
                readPages(Designer->Tabs(), "report designer");
                // A new dialog page: its controls' tools and the pages' tabs;
                // then the question closing with that change asks.
                Designer->Tabs()->setCurrentIndex(0);
                Designer->Action(QStringLiteral("page:dialog"))->trigger();
                settle();
                for (TemplateNode* P : Model->pages())
                    Texts->AddData(P->attr(u"Name"));
                readAll("report designer, dialog page");
                Designer->reject();
            });
            return true;
        };
        Data->GridActionEvent(ReportList, "SYS_EDITREPORTING");
        EXPECT_TRUE(QTest::qWaitFor([&Read] { return Read; }, 60000));
        settle();
        Reader.Handle = nullptr;
    }

    expectAllSlovak();
}

} // namespace
