// The record form against the test server: loading the definition (cache,
// generated pages, page tree, saved position, failures), the save sequence
// with rights, required fields and hooks, language rows, and closing with
// unsaved changes.

#include <algorithm>
#include "FormSession.h"

#include "api/Cache.h"
#include "api/DesktopSettings.h"
#include "core/CrmCheckBox.h"
#include "core/CrmComboBox.h"
#include "core/CrmEdit.h"
#include "gui/CrmFlatButton.h"

#include <QLineEdit>

#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QStyleOptionViewItem>
#include <QTreeView>

namespace {

using borvik::test::Fault;

// A fault on the next Count requests of the endpoint: Drop closes the
// connection without running the statement; otherwise they pass unchanged.
Fault FaultOf(const QString& Endpoint, int Count, bool Drop = false)
{
    Fault f;
    f.endpoint = Endpoint;
    f.count = Count;
    f.drop = Drop;
    return f;
}

TCrmEdit* EditNamed(TAppForm* F, const QString& Name)
{
    return F->findChild<TCrmEdit*>(Name);
}

QStringList PageCaptions(TAppForm* F)
{
    QStringList r;
    TPageTreeModel* m = F->Pages();
    for (int g = 0; g < m->rowCount(); ++g)
        for (int p = 0; p < m->rowCount(m->index(g, 0)); ++p)
            r << m->index(g, 0).data().toString() + u'/' + m->index(p, 0, m->index(g, 0)).data().toString();
    return r;
}

TEST(AppFormSetup, DefinitionIsReadOnceThenFromTheCache)
{
    FormSession s;
    s.S.ClearLog();
    auto* first = new TAppForm(QStringLiteral("crm_company"));
    ASSERT_TRUE(first->Setup());
    EXPECT_EQ(s.QueriesWith(QStringLiteral("FROM sys_forms")), 1);
    EXPECT_EQ(s.QueriesWith(QStringLiteral("FROM sys_record_type_grids")), 1);
    delete first;
    s.S.ClearLog();
    auto* second = new TAppForm(QStringLiteral("CRM_COMPANY"));
    ASSERT_TRUE(second->Setup());
    EXPECT_EQ(s.S.RequestCount(), 0);
    EXPECT_EQ(second->FormType, "company");
    EXPECT_EQ(second->Version, 3);
    delete second;

    // The form name goes into the statement quoted.
    s.S.ClearLog();
    QPointer<TAppForm> odd = new TAppForm(QStringLiteral("x\" OR \"1\"=\"1"));
    EXPECT_FALSE(odd->Setup()); // no such form
    EXPECT_EQ(s.QueriesWith(QStringLiteral("WHERE name=\"x\"\" OR \"\"1\"\"=\"\"1\"")), 1);
    Pump();
    EXPECT_TRUE(odd.isNull());
}

TEST(AppFormSetup, PagesTreeAndClientWidth)
{
    FormSession s;
    // A label with a quote and an ampersand reaches the page as written.
    s.S.Sql(QStringLiteral("INSERT INTO sys_record_type_grids (record_type_id, grid_name, label, group_name, order_id) "
                           "VALUES ('company', 'company_contacts', 'Ďalší \"hlavní\" & spol.', 'väzby', 4)"));
    auto* company = new TAppForm(QStringLiteral("crm_company"));
    ASSERT_TRUE(company->Setup());
    EXPECT_EQ(PageCaptions(company),
              (QStringList{"FIRMA/Základné údaje", "FIRMA/Kontakt a poznámka", "VÄZBY/Kontakty", "VÄZBY/Poznámky",
                           "VÄZBY/Ďalší \"hlavní\" & spol."}));
    EXPECT_FALSE(company->LeftPanel()->isHidden());
    EXPECT_GE(company->LeftPanel()->width(), 170);
    EXPECT_EQ(company->size().width(), 16 + company->LeftPanel()->width() + 60 * 8);
    EXPECT_EQ(company->PageControl()->currentIndex(), 1); // the first page of the XML
    EXPECT_EQ(company->windowTitle(), "Firma");
    // Every entry fits the tree as it looks selected (bold), not cut short.
    company->show();
    Pump();
    auto* tree = company->LeftPanel()->findChild<QTreeView*>();
    ASSERT_TRUE(tree);
    for (int g = 0; g < tree->model()->rowCount(); ++g)
        for (int p = 0; p < tree->model()->rowCount(tree->model()->index(g, 0)); ++p) {
            const QModelIndex i = tree->model()->index(p, 0, tree->model()->index(g, 0));
            // The text rectangle the style gives the row (icon, margins and
            // all), cut at the viewport, holds the bold text: nothing elided.
            QStyleOptionViewItem o;
            o.initFrom(tree->viewport());
            o.rect = tree->visualRect(i).intersected(tree->viewport()->rect());
            o.font = i.data(Qt::FontRole).isValid() ? i.data(Qt::FontRole).value<QFont>() : tree->font();
            o.font.setBold(true);
            o.features = QStyleOptionViewItem::HasDisplay;
            o.text = i.data().toString();
            if (i.data(Qt::DecorationRole).isValid()) {
                o.features |= QStyleOptionViewItem::HasDecoration;
                const int side = tree->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, tree);
                o.decorationSize = QSize(side, side);
            }
            const QRect text = tree->style()->subElementRect(QStyle::SE_ItemViewItemText, &o, tree);
            EXPECT_LE(QFontMetrics(o.font).horizontalAdvance(o.text), text.width()) << o.text.toStdString();
        }
    // The scroll box of the second page holds its edits without a scroll bar.
    company->PageControl()->setCurrentIndex(2);
    Pump();
    auto* box = company->PageControl()->currentWidget()->findChild<QScrollArea*>();
    ASSERT_TRUE(box);
    EXPECT_FALSE(box->horizontalScrollBar()->isVisible());
    delete company;

    auto* contact = new TAppForm(QStringLiteral("crm_contact"));
    ASSERT_TRUE(contact->Setup());
    EXPECT_TRUE(contact->LeftPanel()->isHidden());
    EXPECT_EQ(contact->size().width(), 16 + 44 * 8);
    EXPECT_EQ(contact->minimumWidth(), 16 + 44 * 8);
    delete contact;

    EXPECT_TRUE(s.Messages.isEmpty()) << s.Messages.join(u'|').toStdString();

    // A name without a stored form says so, naming it, and opens nothing.
    QPointer<TAppForm> none = new TAppForm(QStringLiteral("crm_nothing"));
    EXPECT_FALSE(none->Setup());
    Pump();
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(s.Messages, QStringList{QString::fromUtf8("Formulár crm_nothing neexistuje")});
}

TEST(AppFormSetup, SavedPositionUsedOnlyWhenTheWindowFits)
{
    FormSession s;
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect fits(desk.left() + 10, desk.top() + 10, desk.width() - 10, desk.height() - 20);
    s.S.Api.DesktopSettings()->UpdateForm(QStringLiteral("crm_contact"), fits);
    auto* a = new TAppForm(QStringLiteral("crm_contact"));
    ASSERT_TRUE(a->Setup());
    EXPECT_EQ(a->geometry(), fits);
    delete a;
    const QRect tooWide = fits.adjusted(0, 0, 1, 0); // one pixel past the right edge
    s.S.Api.DesktopSettings()->UpdateForm(QStringLiteral("crm_contact"), tooWide);
    auto* b = new TAppForm(QStringLiteral("crm_contact"));
    ASSERT_TRUE(b->Setup());
    EXPECT_NE(b->geometry(), tooWide);
    // Without a saved position that fits, the window stands centred.
    EXPECT_LE((b->geometry().center() - desk.center()).manhattanLength(), 1);
    EXPECT_GT(b->width(), 100);
    // Closing stores where the window stood; a maximised one stores nothing.
    b->show();
    b->setGeometry(desk.left() + 20, desk.top() + 30, 400, 300);
    const QRect shown = b->geometry();
    b->close();
    Pump();
    const TFormPosition* stored = s.S.Api.DesktopSettings()->FindForm(QStringLiteral("crm_contact"));
    ASSERT_TRUE(stored);
    EXPECT_EQ(QRect(stored->Left, stored->Top, stored->Width, stored->Height), shown);
    QPointer<TAppForm> c = OpenRecordForm(QStringLiteral("crm_contact"), {}, {}, {}, {});
    ASSERT_TRUE(c);
    c->showMaximized();
    c->close();
    Pump();
    EXPECT_EQ(QRect(stored->Left, stored->Top, stored->Width, stored->Height), shown);
}

TEST(AppFormSetup, WithoutSavedPositionTheFormOpensCentred)
{
    FormSession s;
    const QRect desk = QGuiApplication::primaryScreen()->availableGeometry();
    QPointer<TAppForm> f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, {});
    ASSERT_TRUE(f);
    EXPECT_FALSE(s.S.Api.DesktopSettings()->FindForm(QStringLiteral("crm_company")));
    EXPECT_LE((f->geometry().center() - desk.center()).manhattanLength(), 1);
    EXPECT_TRUE(desk.contains(f->geometry()));
}

TEST(AppFormSetup, FailuresAreReportedAndTheFormIsDeleted)
{
    FormSession s;
    QPointer<TAppForm> broken = new TAppForm(QStringLiteral("crm_broken"));
    EXPECT_FALSE(broken->Setup());
    EXPECT_EQ(s.Messages, QStringList{"Can't place tab."});
    Pump();
    EXPECT_TRUE(broken.isNull());

    s.Messages.clear();
    s.S.setFault(FaultOf(QStringLiteral("querysql/"), 1, true));
    QPointer<TAppForm> failed = new TAppForm(QStringLiteral("crm_contact"));
    EXPECT_FALSE(failed->Setup());
    EXPECT_EQ(s.Messages.size(), 1);
    EXPECT_EQ(s.Data.FormCache()->GetItem(QStringLiteral("crm_contact")), nullptr); // not cached
    Pump();
    EXPECT_TRUE(failed.isNull());
    // The next opening asks again and works.
    EXPECT_NE(OpenRecordForm(QStringLiteral("crm_contact"), {}, {}, {}, {}), nullptr);
}

// A form whose script reports every hook through ShowMessage. CanSave fails
// when the IČO is "NO"; BEFORESAVE puts the text "bs" into the DIČ.
void AddHookForm(FormSession& s, const QString& Name, const QString& RecordType)
{
    s.S.Sql(QStringLiteral(
                "INSERT INTO sys_forms (id, name, label, record_type, version, form_xml, form_code) VALUES "
                "(UUID(), '%1', 'Hooks', '%2', 1, "
                "'<form width=\"40\" height=\"4\" table=\"crm_company\" idfield=\"id\"/><page label=\"P\">"
                "<edit name=\"name\" field=\"name\" required=\"true\" isdefault=\"true\" left=\"10\"/>"
                "<edit name=\"ico\" field=\"ico\" top=\"1\" left=\"10\"/><edit name=\"dic\" field=\"dic\" top=\"2\" left=\"10\"/></page>', "
                "'procedure NEW; begin ShowMessage(''NEW''); end;\n"
                "procedure UPDATECAPTION; begin ShowMessage(''UPDATECAPTION''); end;\n"
                "procedure BEFORESAVE; begin ShowMessage(''BEFORESAVE''); form.SetValue(''dic'', ''bs''); end;\n"
                "procedure AFTERSAVE; begin ShowMessage(''AFTERSAVE''); end;\n"
                "function CanSave: Boolean; begin ShowMessage(''CanSave''); Result := form.GetValue(''ico'') <> ''NO''; end;\n"
                "function CanCloseForm: Boolean; begin ShowMessage(''CanCloseForm''); Result := True; end;')")
                .arg(Name, RecordType));
}

TEST(AppFormSave, OutcomesOfTheSaveSequence)
{
    struct Case {
        const char* name;
        const char* login;
        const char* form;
        const char* companyName;
        const char* ico;
        bool writeFails;
        bool closeAfter; // save and close
        QStringList messages;
        bool saved;
    } cases[] = {
        {"right denied", "novak", "hooks_product", "Alfa", "", false, true,
         {"Nemáte oprávnenie uložiť kartu"}, false},
        {"required field empty", "admin", "hooks_company", "", "", false, true,
         {"Musia byť vyplnené všetky povinné položky"}, false},
        // The script's refusal spoke for itself: no claim of empty fields.
        {"CanSave false", "admin", "hooks_company", "Alfa", "NO", false, true, {"CanSave"}, false},
        {"write failed", "admin", "hooks_company", "Alfa", "", true, true,
         {"CanSave", "BEFORESAVE", "Can't save form"}, false},
        {"saved and closed", "admin", "hooks_company", "Alfa \"Beta\"", "", false, true,
         {"CanSave", "BEFORESAVE", "UPDATECAPTION", "AFTERSAVE", "CanCloseForm"}, true},
        {"saved, new one started", "admin", "hooks_company", "Gama", "", false, false,
         {"CanSave", "BEFORESAVE", "UPDATECAPTION", "AFTERSAVE", "NEW", "UPDATECAPTION"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormSession s(QString::fromUtf8(c.login));
        AddHookForm(s, QStringLiteral("hooks_company"), QStringLiteral("company"));
        AddHookForm(s, QStringLiteral("hooks_product"), QStringLiteral("product"));
        QPointer<TAppForm> f = OpenRecordForm(QString::fromUtf8(c.form), {}, {}, {}, {});
        ASSERT_TRUE(f);
        Pump();
        EXPECT_EQ(s.Messages, (QStringList{"NEW", "UPDATECAPTION"}));
        s.Messages.clear();
        EditNamed(f, QStringLiteral("name"))->SetText(QString::fromUtf8(c.companyName));
        EditNamed(f, QStringLiteral("ico"))->SetText(QString::fromUtf8(c.ico));
        if (c.writeFails)
            s.S.setFault(FaultOf(QStringLiteral("execsql/"), 1, true));
        const QString id = f->CrmData()->GetActualID();
        if (c.closeAfter)
            f->SaveCloseButtonClick();
        else
            f->SaveNewButtonClick();
        Pump();
        EXPECT_EQ(s.Messages, c.messages);
        const QJsonObject row = s.Row(QStringLiteral("SELECT name, dic FROM crm_company WHERE id = '%1'").arg(id));
        EXPECT_EQ(!row.isEmpty(), c.saved);
        if (c.saved) {
            EXPECT_EQ(row["name"].toString(), QString::fromUtf8(c.companyName));
            EXPECT_EQ(row["dic"].toString(), "bs"); // written by BEFORESAVE
        }
        if (c.saved && c.closeAfter) {
            EXPECT_TRUE(f.isNull());
            continue;
        }
        ASSERT_FALSE(f.isNull());
        EXPECT_EQ(f->FormStatus, c.saved ? afsOpen : afsNew);
        if (!c.closeAfter) { // the new record is empty, the saved one stays in the database
            EXPECT_NE(f->CrmData()->GetActualID(), id);
            EXPECT_EQ(EditNamed(f, QStringLiteral("name"))->Text(), "");
        }
    }
}

TEST(AppFormSave, SaveAndNewWithoutCreateRightKeepsTheSavedRecord)
{
    FormSession s(QStringLiteral("kovacova")); // may edit companies, not create them
    AddHookForm(s, QStringLiteral("hooks_company"), QStringLiteral("company"));
    TAppForm* f = OpenRecordForm(QStringLiteral("hooks_company"), {}, {}, {},
                                 QStringLiteral("C0000000-0000-4000-8000-000000000005"));
    ASSERT_TRUE(f);
    Pump();
    EXPECT_EQ(f->FormStatus, afsOpen);
    s.Messages.clear();
    EditNamed(f, QStringLiteral("name"))->SetText(QStringLiteral("Premenovaná"));
    f->SaveNewButtonClick();
    EXPECT_EQ(s.Messages.last(), "Nemáte oprávnenie pridať novú kartu");
    EXPECT_EQ(f->CrmData()->GetActualID(), "C0000000-0000-4000-8000-000000000005");
    EXPECT_EQ(s.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = 'C0000000-0000-4000-8000-000000000005'"))["name"]
                  .toString(),
              "Premenovaná");
    s.Messages.clear();
    f->ActNewExecute();
    EXPECT_EQ(s.Messages, QStringList{"No access"});
}

TEST(AppFormClose, UnsavedChangesAskFirst)
{
    struct Case {
        const char* name;
        TScriptAnswer answer;
        bool closed;
        bool saved;
    } cases[] = {
        {"yes saves and closes", TScriptAnswer::Yes, true, true},
        {"no closes without saving", TScriptAnswer::No, true, false},
        {"cancel stays", TScriptAnswer::Cancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormSession s;
        const QString id = QStringLiteral("C0000000-0000-4000-8000-000000000007");
        QPointer<TAppForm> f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, id);
        ASSERT_TRUE(f);
        Pump();
        const QString before = s.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(id))["name"].toString();
        EditNamed(f, QStringLiteral("name"))->SetText(QStringLiteral("Zmenená firma"));
        s.Messages.clear();
        s.Answers = {c.answer};
        f->close();
        Pump();
        EXPECT_EQ(s.Messages.value(0), "Uložiť zmeny?");
        EXPECT_EQ(f.isNull(), c.closed);
        EXPECT_EQ(s.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(id))["name"].toString(),
                  c.saved ? QStringLiteral("Zmenená firma") : before);
    }
}

TEST(AppFormSave, ARefusedSaveAndTheCloseAfterItSayWhatIsWrong)
{
    // The demo company form refuses an IČO with letters and says so; the
    // name is filled, so nothing may claim that required fields are empty.
    // A form script that refuses without a word gets the required-fields
    // message as its explanation.
    const QString ico = QString::fromUtf8("IČO môže obsahovať len číslice.");
    const QString required = QString::fromUtf8("Musia byť vyplnené všetky povinné položky");
    const QString ask = QString::fromUtf8("Uložiť zmeny?");
    FormSession s;
    s.S.Sql(QStringLiteral(
        "INSERT INTO sys_forms (id, name, label, record_type, version, form_xml, form_code) VALUES "
        "(UUID(), 'silent_company', 'Tichá', 'company', 1, "
        "'<form width=\"40\" height=\"3\" table=\"crm_company\" idfield=\"id\"/><page label=\"P\">"
        "<edit name=\"name\" field=\"name\" required=\"true\" left=\"10\"/>"
        "<edit name=\"ico\" field=\"ico\" top=\"1\" left=\"10\"/></page>', "
        "'function CanSave: Boolean; begin Result := form.GetValue(''ico'') = ''''; end;')"));
    struct Case {
        const char* form;
        const char* name;
        QStringList save;  // messages of the save
        QStringList close; // of the close answered Yes (the save is refused again)
    } cases[] = {
        {"crm_company", "Nová firma", {ico}, {ask, ico}},
        {"crm_company", "", {required}, {ask, required}},
        {"silent_company", "Tichá firma", {required}, {ask, required}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.form) + " named '" + c.name + "'");
        QPointer<TAppForm> f = OpenRecordForm(QString::fromUtf8(c.form), {}, {}, {}, {});
        ASSERT_TRUE(f);
        Pump();
        EditNamed(f, QStringLiteral("name"))->SetText(QString::fromUtf8(c.name));
        EditNamed(f, QStringLiteral("ico"))->SetText(QStringLiteral("12AB"));
        const QString id = f->CrmData()->GetActualID();
        s.Messages.clear();
        EXPECT_FALSE(f->SaveRecord());
        EXPECT_EQ(s.Messages, c.save);

        s.Messages.clear();
        s.Answers = {TScriptAnswer::Yes};
        f->close();
        Pump();
        EXPECT_EQ(s.Messages, c.close);
        ASSERT_FALSE(f.isNull()) << "a refused save keeps the form open";

        // Corrected, the close's save goes through and the form closes.
        EditNamed(f, QStringLiteral("name"))->SetText(QStringLiteral("Opravená firma"));
        EditNamed(f, QStringLiteral("ico"))->SetText(QString());
        s.Messages.clear();
        s.Answers = {TScriptAnswer::Yes};
        f->close();
        Pump();
        EXPECT_EQ(s.Messages, QStringList{ask});
        EXPECT_TRUE(f.isNull());
        EXPECT_EQ(s.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(id))["name"].toString(),
                  QStringLiteral("Opravená firma"));
    }
}

TEST(AppFormLanguages, RowsLoadedAndWritten)
{
    FormSession s; // languages 1, 5, 2, 3
    const QString id = QStringLiteral("P7000000-0000-4000-8000-000000000003");
    TAppForm* f = OpenRecordForm(QStringLiteral("crm_product"), {}, {}, {}, id);
    ASSERT_TRUE(f);
    Pump();
    ASSERT_TRUE(f->LangForm);
    const auto edits = f->LanguageEdits();
    ASSERT_EQ(edits.size(), 4u);
    EXPECT_EQ(edits[0]->Text(), "Stolička kancelárska Ergo");
    EXPECT_EQ(edits[1]->Text(), "");
    EXPECT_EQ(edits[2]->Text(), "Office chair Ergo"); // language 2 is third in the list
    EXPECT_FALSE(f->CrmData()->IsChanged());

    edits[0]->SetText(QString());
    edits[2]->SetText(QStringLiteral("Desk \"A\" \\ B"));
    ASSERT_TRUE(f->SaveRecord());
    const QJsonArray rows = s.S.Sql(
        QStringLiteral("SELECT language_id, name, url FROM crm_product_lang WHERE product_id = '%1' ORDER BY language_id").arg(id));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].toObject()["language_id"].toString(), "2");
    EXPECT_EQ(rows[0].toObject()["name"].toString(), "Desk \"A\" \\ B");
    EXPECT_EQ(rows[0].toObject()["url"].toString(), TCrmApi::URLCreate(QStringLiteral("Desk \"A\" \\ B"), true));

    // The record's UPDATE and the DELETE go through, the INSERT fails: the
    // save fails and says so.
    s.Messages.clear();
    s.S.setFault(FaultOf(QStringLiteral("execsql/"), 2));
    s.S.setFault(FaultOf(QStringLiteral("execsql/"), 1, true));
    edits[1]->SetText(QStringLiteral("Stůl"));
    EXPECT_FALSE(f->SaveRecord());
    EXPECT_EQ(s.Messages, QStringList{"Can't save form"});
    EXPECT_TRUE(f->isVisible());
}

TEST(AppFormLanguages, ButtonAndMenuSwitchTheLanguageShown)
{
    FormSession s;
    TAppForm* f = OpenRecordForm(QStringLiteral("crm_product"), {}, {}, {}, {});
    ASSERT_TRUE(f);
    Pump();
    const auto edits = f->LanguageEdits();
    ASSERT_EQ(edits.size(), 4u);
    auto shown = [&] {
        int n = -1;
        for (TCrmEdit* e : edits)
            if (!e->isHidden())
                n = n == -1 ? e->LangIndex : -2;
        return n;
    };
    EXPECT_EQ(shown(), 0);
    // The button names the language shown and is wide enough to show it.
    const auto nameFits = [&] { return f->LangButton()->width() >= f->LangButton()->sizeHint().width(); };
    EXPECT_EQ(f->LangButton()->Caption(), "Slovensky");
    EXPECT_TRUE(nameFits());
    f->SelectLanguage(2); // from the menu: the button's own position stays
    EXPECT_EQ(shown(), 2);
    EXPECT_EQ(f->LangButton()->Caption(), "English");
    Pump();
    EXPECT_TRUE(nameFits());
    // The window makes room for the name: the buttons of the bar neither
    // overlap nor run off its edge.
    std::vector<TCrmFlatButton*> bar;
    for (TCrmFlatButton* b : f->LangButton()->parentWidget()->findChildren<TCrmFlatButton*>()) {
        if (!b->isHidden())
            bar.push_back(b);
    }
    std::sort(bar.begin(), bar.end(), [](auto* a, auto* b) { return a->x() < b->x(); });
    for (size_t i = 1; i < bar.size(); ++i)
        EXPECT_GE(bar[i]->x(), bar[i - 1]->x() + bar[i - 1]->width()) << bar[i]->Caption().toStdString();
    EXPECT_LE(bar.back()->x() + bar.back()->width(), bar.back()->parentWidget()->width());
    f->LangButtonClick();
    EXPECT_EQ(shown(), 1);
    f->LangButtonClick();
    f->LangButtonClick();
    f->LangButtonClick();
    EXPECT_EQ(shown(), 0); // wraps after the last language
    f->SelectLanguage(-1);
    EXPECT_EQ(shown(), 0);
}

TEST(AppFormEvents, FieldEventsAndCommandButtonsRunTheirScripts)
{
    FormSession s;
    s.S.Sql(QStringLiteral("INSERT INTO sys_actions (id, name, script) VALUES (UUID(), 'BROKEN.ACTION', 'begin x := ; end.')"));
    TAppForm* f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, {});
    ASSERT_TRUE(f);
    Pump();
    auto edit = [&](const char* name) { return f->findChild<TCrmEdit*>(QString::fromUtf8(name)); };
    EXPECT_EQ(edit("country")->Text(), "Slovensko"); // NEW
    auto* active = f->findChild<TCrmCheckBox*>(QStringLiteral("is_active"));
    auto* vip = f->findChild<TCrmCheckBox*>(QStringLiteral("is_vip"));

    // onlookup: a parent chosen fills the city.
    f->CrmData()->SetDataValue(QStringLiteral("parent_id"), QStringLiteral("C0000000-0000-4000-8000-000000000001"));
    edit("parent_id")->CrmOnLookup(edit("parent_id"));
    EXPECT_EQ(edit("city")->Text(),
              s.Row(QStringLiteral("SELECT city FROM crm_company WHERE id = 'C0000000-0000-4000-8000-000000000001'"))["city"]
                  .toString());
    // onchange of an edit: typing in the city clears the work city.
    edit("c_work_city")->SetText(QStringLiteral("Nitra"));
    emit edit("city")->findChild<QLineEdit*>()->textEdited(QStringLiteral("Trnava"));
    EXPECT_EQ(edit("c_work_city")->Text(), "");
    // onmodify of a picklist runs on its change: a former customer is inactive.
    active->SetChecked(true);
    auto* status = f->findChild<TCrmComboBox*>(QStringLiteral("status_id"));
    status->SetCrmDataValue(QStringLiteral("CS4"));
    emit status->activated(status->currentIndex());
    EXPECT_FALSE(active->Checked());

    // A top-bar button runs its stored action on this form.
    s.Messages.clear();
    TCrmFlatButton* markVip = nullptr;
    for (TCrmFlatButton* b : f->Built().TopButtons)
        if (b->ActionName == u"COMPANY.MARKVIP")
            markVip = b;
    ASSERT_TRUE(markVip);
    emit markVip->OnClick();
    EXPECT_TRUE(vip->Checked());
    f->OnButtonAction(QStringLiteral("NO.SUCH"));
    f->OnButtonAction(QStringLiteral("BROKEN.ACTION"));
    ASSERT_GE(s.Messages.size(), 3);
    EXPECT_EQ(s.Messages.first(), "Funkcia nie je povolena");
    EXPECT_EQ(s.Messages.last(), "Can't run script");
    // The tag button opens the tag dialog; this record is not saved yet, so
    // the dialog gets no ID (and asks to save first).
    QStringList tagsFor;
    s.Data.EditTags = [&tagsFor](QWidget*, const QString& type, const QString& id) { tagsFor << type + u':' + id; };
    ASSERT_FALSE(f->EmailTagsButton()->isHidden());
    emit f->EmailTagsButton()->OnClick();
    EXPECT_EQ(tagsFor, QStringList{QStringLiteral("company:")});
}

TEST(AppFormLanguages, StatementsOfTheLanguageRows)
{
    const std::vector<TLangRow> rows{{"url", "stol", 0}, {"name", "Stôl", 0}, {"Alias", "a\"b\\c", 1}};
    const TLangStatements s = LanguageRowStatements("crm_product_lang", "product_id", "7", {"1", "2", "3"}, rows);
    EXPECT_EQ(s.Update, "UPDATE crm_product_lang SET Alias = CASE language_id WHEN 1 THEN \"\" WHEN 2 THEN \"a\"\"b\\\\c\" END, "
                        "name = CASE language_id WHEN 1 THEN \"Stôl\" WHEN 2 THEN \"\" END, "
                        "url = CASE language_id WHEN 1 THEN \"stol\" WHEN 2 THEN \"\" END "
                        "WHERE product_id =\"7\" AND language_id IN (1,2)");
    EXPECT_EQ(s.Insert, "INSERT INTO crm_product_lang(product_id,language_id,Alias,name,url) "
                        "SELECT \"7\",1,\"\",\"Stôl\",\"stol\" FROM DUAL WHERE NOT EXISTS "
                        "(SELECT 1 FROM crm_product_lang WHERE product_id =\"7\" AND language_id =1) UNION ALL "
                        "SELECT \"7\",2,\"a\"\"b\\\\c\",\"\",\"\" FROM DUAL WHERE NOT EXISTS "
                        "(SELECT 1 FROM crm_product_lang WHERE product_id =\"7\" AND language_id =2)");
    // Rows go only after the new values are in place.
    EXPECT_EQ(s.Delete, "DELETE FROM crm_product_lang WHERE product_id =\"7\" AND language_id NOT IN (1,2);");
    EXPECT_EQ(s.InOrder(), (QStringList{s.Update, s.Insert, s.Delete}));
    const TLangStatements empty = LanguageRowStatements("t", "f", "x\"", {"1", "x"}, {{"name", "", 0}, {"name", "v", 1}});
    EXPECT_EQ(empty.Delete, "DELETE FROM t WHERE f =\"x\"\"\" AND language_id NOT IN (\"x\");");
    const TLangStatements none = LanguageRowStatements("t", "f", "x\"", {"1"}, {{"name", "", 0}});
    EXPECT_EQ(none.Delete, "DELETE FROM t WHERE f =\"x\"\"\";");
    EXPECT_EQ(none.InOrder(), QStringList{none.Delete});
}

} // namespace

TEST(AppFormClose, NewRecordCommandAsksAboutChangesOfOpenedAndNewRecords)
{
    // Ctrl+N over unsaved changes: Yes saves them first, No drops them,
    // Cancel keeps the record as it was, an opened one still an opened one
    // (saving it later updates it instead of inserting its ID again).
    struct Case {
        const char* name;
        bool opened;
        TScriptAnswer answer;
        bool started; // a new record took the form's place
        bool saved;
    } cases[] = {
        {"opened, yes", true, TScriptAnswer::Yes, true, true},
        {"opened, no", true, TScriptAnswer::No, true, false},
        {"opened, cancel", true, TScriptAnswer::Cancel, false, false},
        {"new, yes", false, TScriptAnswer::Yes, true, true},
        {"new, no", false, TScriptAnswer::No, true, false},
        {"new, cancel", false, TScriptAnswer::Cancel, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormSession s;
        const QString opened = QStringLiteral("C0000000-0000-4000-8000-000000000008");
        QPointer<TAppForm> f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, c.opened ? opened : QString());
        ASSERT_TRUE(f);
        Pump();
        const QString id = f->CrmData()->GetActualID();
        const TCrmEditMode mode = f->CrmData()->EditMode;
        const QString typed = QStringLiteral("Firma %1").arg(QString::fromUtf8(c.name));
        EditNamed(f, QStringLiteral("name"))->SetText(typed);
        s.Messages.clear();
        s.Answers = {c.answer};
        f->ActNewExecute();
        Pump();
        EXPECT_EQ(s.Messages, QStringList{"Uložiť zmeny?"});
        EXPECT_EQ(f->CrmData()->GetActualID() != id, c.started);
        EXPECT_EQ(f->CrmData()->EditMode, c.started ? emNew : mode);
        EXPECT_EQ(EditNamed(f, QStringLiteral("name"))->Text(), c.started ? QString() : typed);
        EXPECT_EQ(s.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(id))["name"].toString() == typed,
                  c.saved);
        if (c.opened && !c.started) {
            // The kept record saves as what it is.
            ASSERT_TRUE(f->SaveRecord());
            EXPECT_EQ(s.Row(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(id))["name"].toString(), typed);
        }
        s.Answers = {TScriptAnswer::No};
        f->close();
        Pump();
    }
}

TEST(AppFormClose, UntouchedNewRecordClosesUnasked)
{
    // The forms' NEW scripts fill in values (country, active, subject); the
    // user typed nothing, so closing asks nothing. A value typed still asks.
    FormSession s;
    const std::pair<const char*, const char*> forms[] = {
        {"crm_company", "name"}, {"crm_contact", "surname"}, {"crm_note", "subject"}, {"crm_activity", "subject"}};
    for (const auto& [name, edit] : forms) {
        SCOPED_TRACE(name);
        for (const bool typed : {false, true}) {
            QPointer<TAppForm> f = OpenRecordForm(QString::fromUtf8(name), {}, {}, {}, {});
            ASSERT_TRUE(f);
            Pump();
            if (typed)
                EditNamed(f, QString::fromUtf8(edit))->SetText(QStringLiteral("napísané"));
            s.Messages.clear();
            s.Answers = {TScriptAnswer::No};
            f->close();
            Pump();
            EXPECT_TRUE(f.isNull());
            EXPECT_EQ(s.Messages, typed ? QStringList{QString::fromUtf8("Uložiť zmeny?")} : QStringList());
        }
    }
}

TEST(AppFormClose, TabbingThroughAnOpenedRecordIsNoChange)
{
    // Fill from the server, focus, leave, close: a control whose text is only
    // rewritten into its normal form ("05.03.2019" as "5.3.2019") has not
    // changed, so closing asks nothing and writes nothing. One record with
    // every value set, one with empty date, time and status.
    struct Control {
        const char* name;
        const char* kind;
    } controls[] = {
        {"name", "text"},       {"ico", "text"},      {"status_id", "combo box"}, {"parent_id", "lookup"},
        {"founded", "date"},    {"call_time", "time"}, {"turnover", "currency"},  {"employees", "number"},
        {"is_vip", "check box"}, {"street", "text"},
    };
    for (const char* id : {"C0000000-0000-4000-8000-000000000002", "C0000000-0000-4000-8000-000000000012"}) {
        SCOPED_TRACE(id);
        FormSession s;
        s.S.Sql(QStringLiteral("UPDATE crm_company SET turnover = 1234.5, employees = 12 WHERE id = '%1'")
                    .arg(QString::fromUtf8(id)));
        QPointer<TAppForm> f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, QString::fromUtf8(id));
        ASSERT_TRUE(f);
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f));
        Pump();
        s.S.ClearLog();
        for (const Control& c : controls) {
            SCOPED_TRACE(c.kind);
            auto* w = f->findChild<QWidget*>(QString::fromUtf8(c.name));
            ASSERT_TRUE(w);
            w->setFocus();
            Pump(5);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            Pump(5);
            EXPECT_FALSE(f->CrmData()->IsChanged());
        }
        s.Messages.clear();
        s.Answers = {TScriptAnswer::Yes};
        f->close();
        Pump();
        EXPECT_TRUE(f.isNull());
        EXPECT_EQ(s.Messages, QStringList());
        EXPECT_EQ(s.S.Statements(QStringLiteral("execsql/")), QStringList());
    }
}

TEST(AppFormDemo, EveryGridOpensItsRecordsInAStoredFormAndANewCompanyIsActive)
{
    FormSession s;
    // Every form a stored grid names exists and sets up without a message.
    QStringList forms;
    for (const QJsonValue& v : s.S.Sql(QStringLiteral(
             "SELECT DISTINCT SUBSTRING_INDEX(SUBSTRING_INDEX(xml_def, '<form>', -1), '</form>', 1) AS form "
             "FROM sys_grids WHERE xml_def LIKE '%<form>%'")))
        forms << v.toObject()["form"].toString().trimmed();
    EXPECT_TRUE(forms.contains(QStringLiteral("crm_activity")));
    // Rows that name their own form (the row type) name stored ones too.
    int typedRows = 0;
    for (const QJsonValue& g : s.S.Sql(QStringLiteral("SELECT sql_def FROM sys_grids WHERE xml_def LIKE '%rowtypefield=\"row_type\"%'"))) {
        const QString sql = g.toObject()["sql_def"].toString().replace(QStringLiteral("%crm_where%"), QString());
        for (const QJsonValue& row : s.S.Sql(sql)) {
            const QString type = row.toObject()["row_type"].toString();
            ++typedRows;
            if (!type.isEmpty() && !forms.contains(type))
                forms << type;
        }
    }
    EXPECT_GT(typedRows, 0);
    for (const QString& name : forms) {
        SCOPED_TRACE(name.toStdString());
        auto* f = new TAppForm(name);
        EXPECT_TRUE(f->Setup());
        EXPECT_GT(f->PageControl()->count(), 1);
        delete f;
    }
    EXPECT_EQ(s.Messages, QStringList());

    // A task opens in the activity form, its start with its time.
    QPointer<TAppForm> task = OpenRecordForm(QStringLiteral("crm_activity"), {}, {}, {},
                                             QStringLiteral("T7000000-0000-4000-8000-000000000001"));
    ASSERT_TRUE(task);
    Pump();
    EXPECT_EQ(EditNamed(task, QStringLiteral("subject"))->Text(), QString::fromUtf8("Poslať cenovú ponuku"));
    EXPECT_EQ(EditNamed(task, QStringLiteral("date_from"))->Text(), QStringLiteral("14.12.2026 09:00:00"));
    EXPECT_EQ(s.Messages, QStringList());
    delete task.data();

    // A new company starts active, as the column's default says.
    QPointer<TAppForm> f = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, {});
    ASSERT_TRUE(f);
    Pump();
    EditNamed(f, QStringLiteral("name"))->SetText(QStringLiteral("Nová aktívna"));
    const QString id = f->CrmData()->GetActualID();
    ASSERT_TRUE(f->SaveRecord());
    EXPECT_EQ(s.Row(QStringLiteral("SELECT is_active FROM crm_company WHERE id = '%1'").arg(id))["is_active"].toString(),
              QStringLiteral("1"));
}
