// Record binding without a server: how fragments of the bound controls are
// joined, reading rows into the controls, values by name, the ID list and
// navigation, the change question, master/detail order and destruction.
// Nothing here may reach the network: the bindings have no table, so every
// read and write stops at the "You must specify ..." warning.

#include "api/CrmDataSet.h"
#include "core/CrmCheckBox.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/CrmMemo.h"
#include "core/CrmPicture.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace {

// A row set with one row, made from JSON: "header" from the keys' types.
std::unique_ptr<TCrmDataSet> Row(const QString& json)
{
    auto ds = std::make_unique<TCrmDataSet>();
    ds->JSonParse(json);
    ds->Step();
    return ds;
}

struct Form {
    QWidget Window;
    TCrmData Data{&Window};
    QStringList Messages;
    QStringList Log; // events in the order they were raised

    Form()
    {
        Data.OnShowMessage = [this](const QString& t) { Messages << t; };
        Data.OnBeforeOpen = [this](TCrmData*) { Log << "open"; };
        Data.OnBeforeNew = [this](TCrmData*) { Log << "new"; };
    }

    TCrmEdit* Edit(const QString& name, const QString& field, TEditKind kind = ekText)
    {
        auto* e = new TCrmEdit(&Window);
        e->setObjectName(name);
        e->SetCrmKind(kind);
        e->SetCrmDataField(field);
        e->SetCrmDataSource(&Data);
        return e;
    }
};

} // namespace

TEST(BindingFragments, JoinedInControlOrderSkippingEmptyOnes)
{
    Form f;
    // With id as the ID field, the id edit drops out of the insert column and value lists but
    // still gives an update part and a search condition, as the expectations below show.
    f.Data.IDFieldName = QStringLiteral("id");
    f.Edit("eName", "name")->SetText(QStringLiteral("A \"q\""));
    f.Edit("eId", "id")->SetText(QStringLiteral("7"));        // no insert part
    f.Edit("eNone", QString())->SetText(QStringLiteral("x")); // no part at all
    auto* memo = new TCrmMemo(&f.Window);
    memo->CrmDataField = QStringLiteral("note");
    memo->SetCrmDataSource(&f.Data);
    auto* box = new TCrmCheckBox(&f.Window);
    box->CrmDataField = QStringLiteral("flag");
    box->SetCrmDataSource(&f.Data);
    auto* pic = new TCrmPicture(&f.Window);
    pic->CrmDataField = QStringLiteral("logo");
    pic->SetCrmDataSource(&f.Data);

    // Columns come in the order the controls joined the binding; the id edit and the edit without
    // a field give no insert part.
    EXPECT_EQ(f.Data.GetBeginInsertSQL(), QStringLiteral("name , note , flag , logo"));
    // Values are wrapped in double quotes with inner quotes doubled, so A "q" is written as "A
    // ""q"""; an empty memo writes two quotes, an unchecked box 0 and a picture without a file
    // NULL.
    EXPECT_EQ(f.Data.GetEndInsertSQL(), QStringLiteral("\"A \"\"q\"\"\" , \"\" , 0 , NULL"));
    // Each update part starts with a blank and the parts are joined by a comma between blanks,
    // hence two blanks before every later part; here the box's 0 is quoted, unlike in the insert
    // values. Search conditions are joined by AND, text values sit between % signs and the empty
    // memo gives no condition.
    EXPECT_EQ(f.Data.GetUpdateSQL(),
              QStringLiteral(" name=\"A \"\"q\"\"\" ,  id=\"7\" ,  note=\"\" ,  flag=\"0\" ,  logo=NULL"));
    // The picture gives no condition; an unchecked box searches for 0.
    EXPECT_EQ(f.Data.GetSearchSQL(),
              QStringLiteral(" name = \"%A \"\"q\"\"%\" AND  id = \"%7%\" AND  flag = 0"));

    // A control that leaves the binding leaves its fragments behind.
    box->SetCrmDataSource(nullptr);
    // Only the box's column leaves the list; the other controls keep their order.
    EXPECT_EQ(f.Data.GetBeginInsertSQL(), QStringLiteral("name , note , logo"));
}

TEST(BindingFragments, MemoAndCheckBox)
{
    Form f;
    auto* memo = new TCrmMemo(&f.Window);
    memo->CrmDataField = QStringLiteral("note");
    auto* box = new TCrmCheckBox(&f.Window);
    box->CrmDataField = QStringLiteral("flag");
    struct Case {
        const char* memoText;
        bool checked;
        const char* insert;
        const char* update;
        const char* search;
    } cases[] = {
        // A memo never writes NULL; its condition is escaped like any value.
        {"", false, "\"\" , 0", " note=\"\" ,  flag=\"0\"", " flag = 0"},
        {"a\"b\\", true, "\"a\"\"b\\\\\" , 1", " note=\"a\"\"b\\\\\" ,  flag=\"1\"",
         " note like \"a\"\"b\\\\\" AND  flag = 1"},
    };
    memo->SetCrmDataSource(&f.Data);
    box->SetCrmDataSource(&f.Data);
    // Each case sets the memo text and the box, then checks all four fragment kinds on the same
    // binding.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memoText);
        memo->setPlainText(QString::fromUtf8(c.memoText));
        box->SetChecked(c.checked);
        EXPECT_EQ(f.Data.GetBeginInsertSQL(), QStringLiteral("note , flag"));
        EXPECT_EQ(f.Data.GetEndInsertSQL(), QString::fromUtf8(c.insert));
        EXPECT_EQ(f.Data.GetUpdateSQL(), QString::fromUtf8(c.update));
        EXPECT_EQ(f.Data.GetSearchSQL(), QString::fromUtf8(c.search));
    }
    // Without a field: no fragment, and a row does not touch them.
    memo->CrmDataField.clear();
    box->CrmDataField.clear();
    EXPECT_EQ(f.Data.GetEndInsertSQL(), QString());
    EXPECT_EQ(f.Data.GetSearchSQL(), QString());
    // The row does hold note and flag, yet controls without a field are not filled from it.
    const auto ds = Row(QStringLiteral(R"({"rowsCount":1,"header":[{"name":"note","type":"string"}],"data":[{"note":"n","flag":"0"}]})"));
    f.Data.FillControls(ds.get(), false);
    // Still checked from the second case, because the fill passed the box by.
    EXPECT_TRUE(box->Checked());
    EXPECT_FALSE(f.Data.IsChanged());
}

TEST(BindingFill, ControlsReadTheirColumns)
{
    Form f;
    // Three date edits: a date column, the zero date and a date-time column.
    auto* date = f.Edit("eDate", "founded", ekDate);
    auto* zero = f.Edit("eZero", "zero", ekDate);
    auto* stamp = f.Edit("eStamp", "created", ekDate);
    auto* money = f.Edit("eMoney", "turnover", ekCurrency);
    // A money edit bound to a text column whose value is no number.
    auto* text = f.Edit("eText", "bad_money", ekCurrency);
    auto* time = f.Edit("eTime", "call_time", ekTime);
    auto* nul = f.Edit("eNull", "city");
    auto* lookup = f.Edit("eParent", "parent_id", ekLookup);
    // The lookup shows the parent_name column while its data value comes from its own field,
    // parent_id.
    lookup->SetCrmDataTextField(QStringLiteral("parent_name"));
    lookup->SetCrmWriteType(wtBoth);
    auto* memo = new TCrmMemo(&f.Window);
    // The memo's column is not in the row, so filling empties its old text.
    memo->CrmDataField = QStringLiteral("missing");
    memo->setPlainText(QStringLiteral("old"));
    memo->SetCrmDataSource(&f.Data);
    QList<TCrmCheckBox*> boxes;
    // All four boxes start checked, so only the fill can uncheck them: 1 keeps a box checked,
    // while 0, null and a missing column each uncheck it.
    for (const char* column : {"one", "zero_flag", "null_flag", "absent"}) {
        auto* box = new TCrmCheckBox(&f.Window);
        box->CrmDataField = QString::fromUtf8(column);
        box->SetChecked(true);
        box->SetCrmDataSource(&f.Data);
        boxes << box;
    }
    int modified = 0;
    // Counts modifications of the lookup only; the fill must leave the count at zero.
    lookup->CrmOnModify = [&](TCrmEdit*) { ++modified; };

    const auto ds = Row(QStringLiteral(R"({"rowsCount":1,
        "header":[{"name":"founded","type":"date"},{"name":"zero","type":"date"},
                  {"name":"created","type":"datetime"},{"name":"turnover","type":"real"},
                  {"name":"bad_money","type":"string"},{"name":"call_time","type":"string"},
                  {"name":"city","type":"string"},{"name":"parent_id","type":"string"},
                  {"name":"parent_name","type":"string"},{"name":"one","type":"int"},
                  {"name":"zero_flag","type":"int"},{"name":"null_flag","type":"int"}],
        "data":[{"founded":"2019-03-05","zero":"0000-00-00","created":"2020-01-02 10:20:30",
                 "turnover":"1234.5","bad_money":"n/a","call_time":"09:30:00","city":null,
                 "parent_id":"C1","parent_name":"Holding \"A\"","one":"1","zero_flag":"0",
                 "null_flag":null}]})"));
    // false asks for a full fill, so every bound control is read, not only refreshable ones.
    f.Data.FillControls(ds.get(), false);

    EXPECT_EQ(date->Text(), QStringLiteral("5.3.2019")); // as leaving the edit would show it
    EXPECT_EQ(zero->Text(), QString());                  // the zero date reads as empty
    // The date-time keeps its seconds; only the date part loses its leading zeros.
    EXPECT_EQ(stamp->Text(), QStringLiteral("2.1.2020 10:20:30"));
    // 1234.5 becomes 1 234.50: blank thousands groups and two decimals.
    EXPECT_EQ(money->Text(), QStringLiteral("1 234.50"));
    EXPECT_EQ(text->Text(), QStringLiteral("n/a")); // shown as stored, not as 0
    // The time edit drops the seconds of 09:30:00.
    EXPECT_EQ(time->Text(), QStringLiteral("09:30"));
    EXPECT_EQ(nul->Text(), QString());
    EXPECT_EQ(lookup->Text(), QStringLiteral("Holding \"A\""));
    EXPECT_EQ(lookup->CrmDataValue(), QStringLiteral("C1"));
    EXPECT_EQ(modified, 0); // reading a row is no modification
    EXPECT_EQ(memo->toPlainText(), QString());
    EXPECT_TRUE(boxes[0]->Checked());
    EXPECT_FALSE(boxes[1]->Checked());
    EXPECT_FALSE(boxes[2]->Checked());
    EXPECT_FALSE(boxes[3]->Checked()); // a missing column is no "yes"
    // Filling counts as no change, even though every control got a new value.
    EXPECT_FALSE(f.Data.IsChanged());

    // The date-time in a date edit keeps its date and time when saved.
    EXPECT_EQ(stamp->GetUpdateSQL(), QStringLiteral(" created=\"2020-1-2 10:20:30\""));
}

TEST(BindingFill, RefreshRefillsOnlyRefreshableEdits)
{
    Form f;
    auto* kept = f.Edit("eKept", "name");
    auto* fresh = f.Edit("eFresh", "city");
    // Only edits marked Refreshable take part in a refresh fill.
    fresh->Refreshable = true;
    auto* memo = new TCrmMemo(&f.Window);
    memo->CrmDataField = QStringLiteral("note");
    memo->SetCrmDataSource(&f.Data);
    kept->SetText(QStringLiteral("typed"));
    const auto ds = Row(QStringLiteral(R"({"rowsCount":1,"header":[{"name":"name","type":"string"},
        {"name":"city","type":"string"},{"name":"note","type":"string"}],
        "data":[{"name":"N","city":"C","note":"M"}]})"));
    // true asks for a refresh: the plain edit keeps its typed text, while the refreshable edit and
    // the memo read the row.
    f.Data.FillControls(ds.get(), true);
    EXPECT_EQ(kept->Text(), QStringLiteral("typed"));
    EXPECT_EQ(fresh->Text(), QStringLiteral("C"));
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("M"));
    // A full fill overwrites the typed text.
    f.Data.FillControls(ds.get(), false);
    EXPECT_EQ(kept->Text(), QStringLiteral("N"));
}

TEST(BindingValues, ByNameWithoutRegardToCase)
{
    Form f;
    auto* e = f.Edit("eName", "name");
    auto* box = new TCrmCheckBox(&f.Window);
    // The box has no data field; it is found by its object name alone.
    box->setObjectName(QStringLiteral("cbVip"));
    box->SetCrmDataSource(&f.Data);
    int modified = 0;
    e->CrmOnModify = [&](TCrmEdit*) { ++modified; };

    // ENAME finds eName because names match without regard to case; SetValue changes the text
    // without raising CrmOnModify.
    f.Data.SetValue(QStringLiteral("ENAME"), QStringLiteral("Acme"));
    EXPECT_EQ(f.Data.GetValue(QStringLiteral("ename")), QStringLiteral("Acme"));
    EXPECT_EQ(modified, 0);
    // "x" checks the box and reads back as "x"; the next call shows that "X" leaves it unchecked.
    f.Data.SetValue(QStringLiteral("cbvip"), QStringLiteral("x"));
    EXPECT_TRUE(box->Checked());
    EXPECT_EQ(f.Data.GetValue(QStringLiteral("CBVIP")), QStringLiteral("x"));
    f.Data.SetValue(QStringLiteral("cbVip"), QStringLiteral("X"));
    EXPECT_FALSE(box->Checked());
    // SetDataValue, unlike SetValue, raises CrmOnModify once.
    f.Data.SetDataValue(QStringLiteral("eName"), QStringLiteral("42"));
    EXPECT_EQ(f.Data.GetDataValue(QStringLiteral("eName")), QStringLiteral("42"));
    EXPECT_EQ(modified, 1);
    // An unknown name reads as an empty string.
    EXPECT_EQ(f.Data.GetValue(QStringLiteral("nobody")), QString());
    f.Data.SetValue(QStringLiteral("nobody"), QStringLiteral("y")); // nothing happens
}

TEST(BindingNavigation, MovesOnlyWhenThereIsSomewhereToGo)
{
    Form f;
    // Each AddID appends and moves the position onto the new ID, so after three the position is 2.
    f.Data.AddID(QStringLiteral("10"));
    f.Data.AddID(QStringLiteral("11"));
    f.Data.AddID(QStringLiteral("12"));
    ASSERT_EQ(f.Data.IDPosition(), 2);
    EXPECT_EQ(f.Data.ID(), QStringLiteral("12"));

    // Next at the last ID and Last while already there have nowhere to go, so no OnBeforeOpen is
    // logged.
    f.Data.Next(); // at the last: nothing
    f.Data.Last();
    EXPECT_TRUE(f.Log.isEmpty());
    // First moves to 0 and opens the record, which logs one open.
    f.Data.First();
    EXPECT_EQ(f.Data.IDPosition(), 0);
    EXPECT_EQ(f.Log, QStringList{"open"});
    // First at 0 and Prev at 0 also have nowhere to go and log nothing.
    f.Data.First(); // already there
    f.Data.Prev();
    EXPECT_EQ(f.Log.size(), 1);
    // Next and Last each move and open once, so the log grows from 1 to 3.
    f.Data.Next();
    EXPECT_EQ(f.Data.ID(), QStringLiteral("11"));
    f.Data.Last();
    EXPECT_EQ(f.Data.ID(), QStringLiteral("12"));
    EXPECT_EQ(f.Log.size(), 3);

    // Writing the ID replaces the one at the position; outside it appends.
    f.Data.SetActualID(QStringLiteral("99"));
    // SetActualID wrote over position 2 without growing the list.
    EXPECT_EQ(f.Data.GetID(2), QStringLiteral("99"));
    EXPECT_EQ(f.Data.IDCount(), 3);
    // Seek(-1) leaves the list, so ID reads as empty and the next SetActualID appends, moving the
    // position to the new index 3.
    f.Data.Seek(-1);
    EXPECT_EQ(f.Data.ID(), QString());
    f.Data.SetActualID(QStringLiteral("100"));
    EXPECT_EQ(f.Data.IDCount(), 4);
    EXPECT_EQ(f.Data.IDPosition(), 3);
    // An index past the end reads as empty.
    EXPECT_EQ(f.Data.GetID(7), QString());

    int changes = 0;
    f.Data.OnChange = [&](TCrmData*) { ++changes; };
    // ClearIDs raises OnChange exactly once and sets the position to -1.
    f.Data.ClearIDs();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(f.Data.IDPosition(), -1);
    f.Data.Last(); // an empty list: nothing
    EXPECT_EQ(f.Log.size(), 3);
}

TEST(BindingChangeQuestion, GoesOnOnlyWhenTheChosenPathAllowsIt)
{
    // The binding has no table, so a save it is asked for fails.
    struct Case {
        // op reaches the handler as 0; the answer written back into it chooses the path.
        int answer;
        bool goesOn;
        bool asksToSave;
    } cases[] = {
        {-1, false, false}, // cancel
        {0, true, false},   // discard
        {1, false, true},   // save, and the save failed: stay with the edits
        {7, true, false},
    };
    // Each case gets a fresh form, so messages and the log never carry over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Form f;
        auto* e = f.Edit("eName", "name");
        f.Data.AddID(QStringLiteral("1"));
        f.Data.AddID(QStringLiteral("2"));
        // Position 0, edit mode and typed text together make the binding changed, so TestForChange
        // has to ask.
        f.Data.Seek(0);
        f.Data.EditMode = emEdit;
        e->SetText(QStringLiteral("typed"));
        int asked = 0;
        f.Data.OnChangeQuestion = [&](TCrmData*, int& op) {
            ++asked;
            EXPECT_EQ(op, 0);
            op = c.answer;
        };
        // Answer 7, outside -1, 0 and 1, goes on the way a discard does.
        EXPECT_EQ(f.Data.TestForChange(), c.goesOn);
        EXPECT_EQ(f.Messages.contains(QStringLiteral("Can't save form")), c.asksToSave);

        // The log is cleared so the New check below sees only its own event.
        f.Log.clear();
        // Next asks the same question again and moves to 1 only where the answer lets it go on.
        f.Data.Next();
        EXPECT_EQ(f.Data.IDPosition(), c.goesOn ? 1 : 0);
        // Position, edit mode and text are set again so New meets the same changed state.
        f.Data.Seek(0);
        f.Data.EditMode = emEdit;
        e->SetText(QStringLiteral("typed again"));
        // New asks first too; when refused it raises no OnBeforeNew and leaves the text and the ID
        // as they were.
        f.Data.New();
        EXPECT_EQ(f.Log.contains("new"), c.goesOn);
        if (!c.goesOn) {
            EXPECT_EQ(e->Text(), QStringLiteral("typed again"));
            EXPECT_EQ(f.Data.ID(), QStringLiteral("1"));
        }
    }

    // Without changes nothing is asked.
    Form f;
    f.Edit("eName", "name");
    bool asked = false;
    f.Data.OnChangeQuestion = [&](TCrmData*, int&) { asked = true; };
    // Nothing was typed, so TestForChange goes on without calling OnChangeQuestion.
    EXPECT_TRUE(f.Data.TestForChange());
    EXPECT_FALSE(asked);
}

TEST(BindingNew, ClearsControlsAndStartsWithDefaults)
{
    Form f;
    // With UseGuid on, New gives the record a fresh GUID text as its ID, 36 characters long.
    f.Data.UseGuid = true;
    auto* name = f.Edit("eName", "name");
    auto* city = f.Edit("eCity", "city");
    // Only this edit has a default value; New fills it in after clearing.
    city->SetCrmDefaultValue(QStringLiteral("Košice"));
    auto* money = f.Edit("eMoney", "turnover", ekCurrency);
    auto* pic = new TCrmPicture(&f.Window);
    pic->CrmDataField = QStringLiteral("logo");
    pic->SetCrmDataSource(&f.Data);
    name->SetIsDefault(true);
    name->SetText(QStringLiteral("old"));
    // Old values in the name and money edits show that New empties them.
    money->SetText(QStringLiteral("5.00"));
    QStringList modified;
    for (TCrmEdit* e : {name, city, money})
        e->CrmOnModify = [&](TCrmEdit* s) { modified << s->objectName(); };

    f.Data.New();
    EXPECT_EQ(name->Text(), QString());
    EXPECT_EQ(city->Text(), QString::fromUtf8("Košice"));
    // An emptied money edit shows 0.00, not an empty text.
    EXPECT_EQ(money->Text(), QStringLiteral("0.00"));
    EXPECT_EQ(pic->CrmDataValue(), QString()); // never "xxx.jpg"
    EXPECT_EQ(f.Data.ID().size(), 36);
    // The values New leaves behind count as unchanged.
    EXPECT_FALSE(f.Data.IsChanged());
    // Edits without a default are modified by the emptied data value; the one
    // with a default once more after all are cleared.
    EXPECT_EQ(modified, (QStringList{"eName", "eMoney", "eCity"}));
    // New also clears the caption.
    EXPECT_EQ(f.Data.Caption, QString());
}

TEST(BindingMasterDetail, MasterRepeatsItsStepsOnTheDetails)
{
    QWidget window;
    TCrmData master(&window), detail(&window);
    QStringList log;
    // Both bindings get the same recording handlers, each tagged with its name; the question
    // handler answers 0 so nothing stops New or Open.
    for (auto [data, name] : {std::pair{&master, "master"}, std::pair{&detail, "detail"}}) {
        const QString n = QString::fromUtf8(name);
        data->OnShowMessage = [](const QString&) {};
        data->OnBeforeNew = [&log, n](TCrmData*) { log << n + ".beforeNew"; };
        data->OnAfterNew = [&log, n](TCrmData*) { log << n + ".afterNew"; };
        data->OnBeforeOpen = [&log, n](TCrmData*) { log << n + ".beforeOpen"; };
        data->OnAfterOpen = [&log, n](TCrmData*) { log << n + ".afterOpen"; };
        data->OnChange = [&log, n](TCrmData*) { log << n + ".change"; };
        data->OnChangeQuestion = [&log, n](TCrmData*, int& op) {
            log << n + ".question";
            op = 0;
        };
    }
    int linkEvents = 0;
    // The detail's master link reports one active change when the master is set.
    detail.MasterLink()->OnActiveChange = [&](TCrmDataLink*) { ++linkEvents; };
    detail.SetCrmMasterData(&master);
    EXPECT_EQ(linkEvents, 1);
    ASSERT_EQ(master.DetailCount(), 1);
    EXPECT_EQ(master.Detail(0), &detail);

    // New runs fully on the master, then on the detail; the change events then come detail first,
    // master last.
    master.New();
    EXPECT_EQ(log, (QStringList{"master.beforeNew", "master.afterNew", "detail.beforeNew",
                                "detail.afterNew", "detail.change", "master.change"}));
    log.clear();
    // Open follows the same order as New.
    master.Open();
    EXPECT_EQ(log, (QStringList{"master.beforeOpen", "master.afterOpen", "detail.beforeOpen",
                                "detail.afterOpen", "detail.change", "master.change"}));

    // The master asks its details about changes; a detail skips the question.
    auto* e = new TCrmEdit(&window);
    // An edit on the detail, even without a field, makes it changed once text is typed.
    e->SetCrmDataSource(&detail);
    e->SetText(QStringLiteral("changed"));
    // The master counts as changed because its detail is.
    EXPECT_TRUE(master.IsChanged());
    log.clear();
    detail.EditMode = emEdit;
    // New on the detail raises no question, even in edit mode with changes.
    detail.New();
    EXPECT_FALSE(log.contains("detail.question"));
    // SaveChanges on the master takes the detail along, so the master no longer counts as changed.
    master.SaveChanges();
    EXPECT_FALSE(master.IsChanged());
}

TEST(BindingLifetime, EitherSideMayGoFirst)
{
    {
        // The binding goes first: the controls forget it.
        QWidget window;
        // The binding is made on the heap with the window as parent, so it can be deleted while
        // its controls live on.
        auto* data = new TCrmData(&window);
        auto* e = new TCrmEdit(&window);
        auto* memo = new TCrmMemo(&window);
        auto* box = new TCrmCheckBox(&window);
        e->SetCrmDataSource(data);
        memo->SetCrmDataSource(data);
        box->SetCrmDataSource(data);
        int changes = 0;
        data->OnChange = [&](TCrmData*) { ++changes; };
        data->AddID(QStringLiteral("1"));
        // Deleting the binding unbinds all three kinds of control; the counter shows that neither
        // AddID nor the deletion raised OnChange.
        delete data;
        EXPECT_EQ(changes, 0); // no call back into a dying owner
        EXPECT_EQ(e->CrmDataSource(), nullptr);
        EXPECT_EQ(memo->CrmDataSource(), nullptr);
        EXPECT_EQ(box->CrmDataSource(), nullptr);
    }
    {
        // The controls go first: the binding forgets them.
        QWidget window;
        // Here the binding lives on the stack and outlives the controls it counts.
        TCrmData data;
        auto* e = new TCrmEdit(&window);
        auto* memo = new TCrmMemo(&window);
        e->SetCrmDataSource(&data);
        memo->SetCrmDataSource(&data);
        ASSERT_EQ(data.ControlCount(), 2);
        // Deleting a control takes it off the binding's list, so no fragment is built from it
        // afterwards.
        delete e;
        delete memo;
        EXPECT_EQ(data.ControlCount(), 0);
        EXPECT_EQ(data.GetBeginInsertSQL(), QString());
    }
    {
        // Master and detail in both orders.
        auto* master = new TCrmData;
        auto* detail = new TCrmData;
        // Deleting the master clears the detail's link, and the detail can then join another
        // master.
        detail->SetCrmMasterData(master);
        delete master;
        EXPECT_EQ(detail->CrmMasterData(), nullptr);
        auto* master2 = new TCrmData;
        detail->SetCrmMasterData(master2);
        // Deleting the detail takes it off its master's list before the master itself is deleted.
        delete detail;
        EXPECT_EQ(master2->DetailCount(), 0);
        delete master2;
    }
}

#include "WidgetTestMain.h"
