// The bound combo box over the demo's lookup lists: selecting by stored ID,
// keeping an ID the list lacks, fragments and search conditions per style,
// refills when the lists reload, and the report value.

#include "ServerSession.h"

#include "api/CrmDataSet.h"
#include "core/CrmComboBox.h"
#include "core/CrmData.h"
#include "core/CrmSelector.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QWidget>

namespace {

// jsonValue is pasted into the JSON as it stands, so callers pass a quoted string, a bare null or
// an escaped quote. The dataset is stepped once before being returned, so the combo reads its
// single row.
std::unique_ptr<TCrmDataSet> StatusRow(const QString& jsonValue)
{
    auto ds = std::make_unique<TCrmDataSet>();
    ds->JSonParse(QStringLiteral(R"({"rowsCount":1,"header":[{"name":"status_id","type":"string"},
        {"name":"name","type":"string"}],"data":[{"status_id":%1,"name":"x"}]})")
                      .arg(jsonValue));
    ds->Step();
    return ds;
}

// W is the Qt parent of both the combo and the binding. The lists are loaded before the combo is
// linked to them, and the data source is set last.
struct ComboForm {
    QWidget W;
    TCrmData Data{&W};
    TCrmMultiSelector Lists;
    TCrmComboBox* Combo;

    // showNull adds a null row in front of the list's values; list names the lookup list to show.
    explicit ComboForm(bool showNull, const char* list = "company_status")
    {
        EXPECT_TRUE(Lists.LoadList());
        Combo = new TCrmComboBox(&W);
        Combo->SetStyle(csOwnerDrawFixed); // as record forms make it
        Combo->CrmDataField = QStringLiteral("status_id");
        Combo->SetCrmShowNull(showNull);
        Combo->SetCrmSelectorName(QString::fromUtf8(list));
        Combo->SetCrmMultiSelector(&Lists);
        Combo->SetCrmDataSource(&Data);
    }
};

} // namespace

TEST(ComboServer, StoredIdSelectsItsRowAndAnUnknownOneIsKept)
{
    ServerSession S;
    struct Case {
        bool showNull;
        const char* stored; // JSON value of the column
        int index;
        const char* text;
        const char* insert;
        const char* update;
        const char* search;
    } cases[] = {
        {true, "\"NULL\"", 0, "", "NULL", " status_id=NULL", ""},
        {true, "null", 0, "", "NULL", " status_id=NULL", ""},
        {true, "\"CS2\"", 2, "Zákazník", "\"CS2\"", " status_id=\"CS2\"", " status_id = \"CS2\""},
        {true, "\"CS9-RETIRED\"", 5, "CS9-RETIRED", "\"CS9-RETIRED\"", " status_id=\"CS9-RETIRED\"",
         " status_id = \"CS9-RETIRED\""},
        {false, "\"NULL\"", -1, "", "NULL", " status_id=NULL", ""},
        {false, "\"CS2\"", 1, "Zákazník", "\"CS2\"", " status_id=\"CS2\"", " status_id = \"CS2\""},
        {false, "\"CS\\\"9\"", 4, "CS\"9", "\"CS\"\"9\"", " status_id=\"CS\"\"9\"", " status_id = \"CS\"\"9\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 null row %2").arg(QString::fromUtf8(c.stored)).arg(c.showNull).toStdString());
        ComboForm f(c.showNull);
        // company_status has four values, plus one row when null is shown.
        ASSERT_EQ(f.Combo->count(), 4 + (c.showNull ? 1 : 0));
        f.Combo->GetData(StatusRow(QString::fromUtf8(c.stored)).get());
        EXPECT_EQ(f.Combo->currentIndex(), c.index);
        EXPECT_EQ(f.Combo->currentText(), QString::fromUtf8(c.text));
        EXPECT_EQ(f.Combo->GetEndInsertSQL(), QString::fromUtf8(c.insert));
        EXPECT_EQ(f.Combo->GetUpdateSQL(), QString::fromUtf8(c.update));
        EXPECT_EQ(f.Combo->GetSearchSQL(), QString::fromUtf8(c.search));
        // Reading a record never marks the combo changed, even when an unknown ID had to be added.
        EXPECT_FALSE(f.Combo->IsChanged());
    }
}

TEST(ComboServer, UnknownStoredIdIsWrittenBackUnchanged)
{
    ServerSession S;
    const QString id = QStringLiteral("C0000000-0000-4000-8000-000000000011");
    // A status since taken out of the list.
    S.Sql(QStringLiteral("UPDATE crm_company SET status_id = 'CS9-RETIRED' WHERE id = '%1'").arg(id));
    ComboForm f(true);
    f.Data.Table = QStringLiteral("crm_company");
    f.Data.IDFieldName = QStringLiteral("id");
    f.Data.UseGuid = true;
    f.Data.AddID(id);
    f.Data.Open();
    // The retired ID is shown and kept both as the data value and as the raw value.
    EXPECT_EQ(f.Combo->CrmDataValue(), QStringLiteral("CS9-RETIRED"));
    EXPECT_EQ(f.Combo->RawDataValue, QStringLiteral("CS9-RETIRED"));
    EXPECT_FALSE(f.Data.IsChanged());
    // Saving without edits writes the retired ID back unchanged.
    ASSERT_TRUE(f.Data.Save());
    EXPECT_EQ(S.Sql(QStringLiteral("SELECT status_id FROM crm_company WHERE id = '%1'").arg(id))
                  .first().toObject().value("status_id").toString(),
              QStringLiteral("CS9-RETIRED"));

    // Choosing a listed status replaces it; the kept item goes with the record.
    f.Combo->SetCrmDataValue(QStringLiteral("CS3"));
    EXPECT_TRUE(f.Data.IsChanged());
    ASSERT_TRUE(f.Data.Save());
    EXPECT_EQ(S.Sql(QStringLiteral("SELECT status_id FROM crm_company WHERE id = '%1'").arg(id))
                  .first().toObject().value("status_id").toString(),
              QStringLiteral("CS3"));
    f.Data.New();
    // A new record drops the added item, leaving the null row and the four values, with the null
    // row selected.
    EXPECT_EQ(f.Combo->count(), 5);
    EXPECT_EQ(f.Combo->currentIndex(), 0);
}

TEST(ComboServer, WritingTheDataValueSelectsByID)
{
    ServerSession S;
    ComboForm withNull(true), without(false);
    for (ComboForm* f : {&withNull, &without}) {
        const int offset = f == &withNull ? 1 : 0;
        f->Combo->SetCrmDataValue(QStringLiteral("CS4"));
        // CS4 is the fourth value, index 3, shifted by one when the null row is present.
        EXPECT_EQ(f->Combo->currentIndex(), 3 + offset);
        EXPECT_EQ(f->Combo->CrmDataValue(), QStringLiteral("CS4"));
        f->Combo->SetCrmDataValue(QStringLiteral("nope"));
        EXPECT_EQ(f->Combo->currentIndex(), offset ? 0 : -1); // the null row, or nothing
        EXPECT_EQ(f->Combo->CrmDataValue(), QString());
        // An ID missing from the list leaves no data value, but the raw value keeps it.
        EXPECT_EQ(f->Combo->RawDataValue, QStringLiteral("nope"));
    }
    // The value by name reaches the combo through the binding.
    withNull.Combo->setObjectName(QStringLiteral("cbStatus"));
    // The upper-case name still reaches the combo named "cbStatus".
    withNull.Data.SetValue(QStringLiteral("CBSTATUS"), QStringLiteral("CS1"));
    EXPECT_EQ(withNull.Data.GetDataValue(QStringLiteral("cbStatus")), QStringLiteral("CS1"));
    // GetDataValue returns the stored ID and GetValue the shown text.
    EXPECT_EQ(withNull.Data.GetValue(QStringLiteral("cbStatus")),
              QString::fromUtf8("Potenciálny zákazník"));
}

TEST(ComboServer, TextStylesAndStoredText)
{
    ServerSession S;
    ComboForm f(false);
    f.Combo->CrmDataField = QStringLiteral("name");
    f.Combo->SetStyle(csDropDown);
    struct Case {
        const char* text;
        const char* search;
        const char* insert;
    } cases[] = {
        {"abc", " name like \"%abc%\"", "\"abc\""},
        {"a%c", " name like \"a%c\"", "\"a%c\""},
        {"say \"hi\" \\o/", " name like \"%say \"\"hi\"\" \\\\o/%\"", "\"say \"\"hi\"\" \\\\o/\""},
        {"", "", "NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        f.Combo->setEditText(QString::fromUtf8(c.text));
        EXPECT_EQ(f.Combo->GetSearchSQL(), QString::fromUtf8(c.search));
        EXPECT_EQ(f.Combo->GetEndInsertSQL(), QString::fromUtf8(c.insert));
    }
    // Typed text that is not in the list is kept when read.
    f.Combo->GetData(StatusRow(QStringLiteral("\"CS1\"")).get());
    TCrmDataSet ds;
    ds.JSonParse(QStringLiteral(R"({"rowsCount":1,"header":[{"name":"name","type":"string"}],"data":[{"name":"Vlastný text"}]})"));
    ds.Step();
    f.Combo->GetData(&ds);
    EXPECT_EQ(f.Combo->currentText(), QString::fromUtf8("Vlastný text"));
    EXPECT_FALSE(f.Combo->IsChanged());

    // A list style that stores the text: the escaped text replaces the ID.
    ComboForm g(false);
    // With CrmUseDataValue false, the shown text is stored instead of the ID.
    g.Combo->CrmUseDataValue = false;
    g.Combo->SetCrmDataValue(QStringLiteral("CS2"));
    EXPECT_EQ(g.Combo->GetEndInsertSQL(), QString::fromUtf8("\"Zákazník\""));
    EXPECT_EQ(g.Combo->GetUpdateSQL(), QString::fromUtf8(" status_id=\"Zákazník\""));
    // GetSQLValue quotes with single quotes, unlike the insert and update values.
    EXPECT_EQ(g.Combo->GetSQLValue(), QString::fromUtf8("'Zákazník'"));
    g.Combo->CrmUseDataValue = true;
    EXPECT_EQ(g.Combo->GetSQLValue(), QStringLiteral("'CS2'"));
    EXPECT_EQ(g.Combo->GetValue(), QString());

    // Without a field nothing at all.
    g.Combo->CrmDataField.clear();
    EXPECT_EQ(g.Combo->GetEndInsertSQL(), QString());
    EXPECT_EQ(g.Combo->GetUpdateSQL(), QString());
    EXPECT_EQ(g.Combo->GetSearchSQL(), QString());
    EXPECT_EQ(g.Combo->GetBeginInsertSQL(), QString());
}

TEST(ComboServer, ReloadRefillsAndListsMayGoFirst)
{
    ServerSession S;
    ComboForm f(true);
    f.Combo->GetData(StatusRow(QStringLiteral("\"CS2\"")).get());
    ASSERT_EQ(f.Combo->currentText(), QString::fromUtf8("Zákazník"));
    S.Sql(QStringLiteral("INSERT INTO crm_list_value (id, list_name, value, sort) VALUES ('CS5', 'company_status', 'Nový', 5)"));
    ASSERT_TRUE(f.Lists.LoadList());
    // The inserted CS5 makes five values plus the null row.
    EXPECT_EQ(f.Combo->count(), 6);
    // The open record keeps its value across the reload: nothing to save.
    EXPECT_EQ(f.Combo->CrmDataValue(), QStringLiteral("CS2"));
    EXPECT_EQ(f.Combo->currentText(), QString::fromUtf8("Zákazník"));
    EXPECT_FALSE(f.Combo->IsChanged());
    // A value the reloaded list no longer has is kept and written back.
    S.Sql(QStringLiteral("DELETE FROM crm_list_value WHERE id = 'CS2'"));
    // After CS2 is deleted and the lists reload, the open record's CS2 is kept and still written
    // back.
    ASSERT_TRUE(f.Lists.LoadList());
    EXPECT_EQ(f.Combo->CrmDataValue(), QStringLiteral("CS2"));
    EXPECT_EQ(f.Combo->GetSQLValue(), QStringLiteral("'CS2'"));
    EXPECT_FALSE(f.Combo->IsChanged());
    f.Combo->SetCrmDataValue(QStringLiteral("CS5"));
    EXPECT_EQ(f.Combo->GetSQLValue(), QStringLiteral("'CS5'"));

    // A combo destroyed while linked leaves no link behind.
    auto* second = new TCrmComboBox(&f.W);
    second->SetStyle(csDropDownList);
    second->SetCrmSelectorName(QStringLiteral("country"));
    second->SetCrmMultiSelector(&f.Lists);
    // Seven country values, with no null row, since this combo never asks for one.
    EXPECT_EQ(second->count(), 7);
    delete second;
    // After the linked combo is deleted, reloading the lists still succeeds.
    EXPECT_TRUE(f.Lists.LoadList());

    // A collection destroyed while linked empties the combo.
    {
        TCrmMultiSelector lists;
        ASSERT_TRUE(lists.LoadList());
        f.Combo->SetCrmMultiSelector(&lists);
        EXPECT_EQ(f.Combo->count(), 5); // the null row and four values (CS2 is gone)
    }
    // When the collection is destroyed, the combo unlinks itself and is left empty, with no value.
    EXPECT_EQ(f.Combo->CrmMultiSelector(), nullptr);
    EXPECT_EQ(f.Combo->count(), 0);
    EXPECT_EQ(f.Combo->CrmDataValue(), QString());
}

#include "WidgetTestMain.h"
