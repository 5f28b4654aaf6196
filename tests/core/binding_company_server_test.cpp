// Record binding against MariaDB through the test server: a company (keyed
// by GUID) and a branch (keyed by auto-increment) written and read back with
// every kind of bound control, hostile values, statement shapes, and writes
// that fail.

#include "ServerSession.h"

#include "api/CrmDataSet.h"
#include "core/CrmCheckBox.h"
#include "core/CrmComboBox.h"
#include "logic/CrmCore.h"
#include "logic/CrmRecordList.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/CrmMemo.h"
#include "core/CrmPicture.h"
#include "core/CrmSelector.h"
#include "support/ScopedGlobal.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <optional>
#include <QWidget>

namespace {

using borvik::test::dropOn;
using borvik::test::Fault;
using borvik::test::faultOn;

// GUID of a company the tests expect the server's data to hold already: it is opened, looked up by
// name and stored as a parent or company key below.
const QString kHolding = QStringLiteral("C0000000-0000-4000-8000-000000000001");

// The statements of the execsql/ requests since the last ClearLog.
QStringList Writes(const ServerSession& S)
{
    // Tests compare the size of this list to count the write statements a Save sent; an empty list
    // means nothing was written.
    return S.Statements(QStringLiteral("execsql/"));
}

// One row of the database as column -> text ("<null>" for NULL).
QMap<QString, QString> DbRow(const ServerSession& S, const QString& sql)
{
    // Starts empty, so a query that finds no row compares unequal to any expected row that lists
    // columns.
    QMap<QString, QString> row;
    const QJsonArray rows = S.Sql(sql);
    // Only the first row is read; callers pass queries keyed by a single ID.
    if (rows.isEmpty())
        return row;
    const QJsonObject o = rows.first().toObject();
    // QJsonValue::toString gives an empty string for any non-string value, so the expected rows
    // rely on the server sending numbers, dates and flags as JSON strings, e.g. turnover as
    // "1234.50" and is_vip as "1".
    for (auto it = o.begin(); it != o.end(); ++it)
        row[it.key()] = it.value().isNull() ? QStringLiteral("<null>") : it.value().toString();
    return row;
}

// A company form: one control of every kind on crm_company.
struct CompanyForm {
    // Declared before Data so it exists when Data takes it as parent; every control below is
    // created with W as its parent.
    QWidget W;
    // Binds every control of this form to one record of crm_company, which Open reads and Save
    // writes.
    TCrmData Data{&W};
    // Holds the selector lists; Status finds its "company_status" list here, so LoadList has to
    // have run before Status is bound.
    TCrmMultiSelector Lists;
    // Every OnShowMessage text in order; the tests compare it to an exact list, so an extra
    // message fails them.
    QStringList Messages;
    // Counts OnAfterSave calls: the tests expect 1 after a save that went through and 0 after one
    // that did not.
    int AfterSave = 0;
    TCrmEdit *Name, *Street, *Turnover, *Employees, *Founded, *CallTime, *Parent, *Created;
    TCrmMemo* Note;
    TCrmCheckBox* Vip;
    TCrmComboBox* Status;
    TCrmPicture* Logo;

    CompanyForm()
    {
        Data.Table = QStringLiteral("crm_company");
        Data.IDFieldName = QStringLiteral("id");
        // With a GUID key the ID exists as soon as New runs (the tests read it before saving),
        // unlike crm_branch, whose key comes from the server.
        Data.UseGuid = true;
        Data.OnShowMessage = [this](const QString& t) { Messages << t; };
        Data.OnAfterSave = [this](TCrmData*) { ++AfterSave; };
        Name = Edit("eName", "name", ekText);
        // The tests expect the form's Caption to match this edit's text after a save.
        Name->SetIsDefault(true);
        Street = Edit("eStreet", "street", ekMemo);
        Turnover = Edit("eTurnover", "turnover", ekCurrency);
        Employees = Edit("eEmployees", "employees", ekNumber);
        Founded = Edit("eFounded", "founded", ekDate);
        CallTime = Edit("eCallTime", "call_time", ekTime);
        // The lookup stores the picked key in parent_id and, with wtBoth and the text field, its
        // shown text in parent_name; the expected rows check both columns.
        Parent = Edit("eParent", "parent_id", ekLookup);
        Parent->SetCrmDataTextField(QStringLiteral("parent_name"));
        Parent->SetCrmWriteType(wtBoth);
        Parent->SetCrmRecordType(QStringLiteral("company"));
        Created = Edit("eCreated", "created_date", ekDate);
        // created_date is bound read-only and is not among the columns CompanySql reads, so no
        // check compares it.
        Created->SetCrmReadOnly(true);
        Note = new TCrmMemo(&W);
        Note->setObjectName(QStringLiteral("mNote"));
        Note->CrmDataField = QStringLiteral("note");
        Note->SetCrmDataSource(&Data);
        Vip = new TCrmCheckBox(&W);
        Vip->setObjectName(QStringLiteral("cbVip"));
        Vip->CrmDataField = QStringLiteral("is_vip");
        Vip->SetCrmDataSource(&Data);
        // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a
        // constructor.
        EXPECT_TRUE(Lists.LoadList());
        Status = new TCrmComboBox(&W);
        Status->SetStyle(csOwnerDrawFixed);
        Status->setObjectName(QStringLiteral("cbStatus"));
        Status->CrmDataField = QStringLiteral("status_id");
        // Adds a null row; after NULL is stored, the tests expect a reopened form to show index 0.
        Status->SetCrmShowNull(true);
        Status->SetCrmSelectorName(QStringLiteral("company_status"));
        Status->SetCrmMultiSelector(&Lists);
        Status->SetCrmDataSource(&Data);
        Logo = new TCrmPicture(&W);
        Logo->CrmDataField = QStringLiteral("logo");
        Logo->SetCrmDataSource(&Data);
    }

    // Creates an edit owned by W, sets its kind and field, and binds it to Data last.
    TCrmEdit* Edit(const char* name, const char* field, TEditKind kind)
    {
        auto* e = new TCrmEdit(&W);
        e->setObjectName(QString::fromUtf8(name));
        e->SetCrmKind(kind);
        e->SetCrmDataField(QString::fromUtf8(field));
        e->SetCrmDataSource(&Data);
        return e;
    }

    // ClearIDs first so the ID list holds only id; AddID alone would append to IDs left from an
    // earlier Open.
    void Open(const QString& id)
    {
        Data.ClearIDs();
        Data.AddID(id);
        Data.Open();
    }
};

// The id is pasted between quotes as it stands, so it is only given GUIDs from Data.ID() or
// constants; DbRow keys the result by these column names, in any order.
QString CompanySql(const QString& id)
{
    return QStringLiteral("SELECT name, street, turnover, employees, founded, call_time, parent_id, "
                          "parent_name, note, is_vip, status_id, logo FROM crm_company WHERE id = '%1'")
        .arg(id);
}

} // namespace

// Inserts through every control kind, checks the stored row, reopens it in a fresh form, empties
// every value and checks that it goes back as NULL.
TEST(BindingServer, CompanyWithEveryKindIsInsertedReadAndUpdated)
{
    ServerSession S;
    CompanyForm f;
    // Every insert in these tests sets EditMode to emNew by hand after New.
    f.Data.New();
    f.Data.EditMode = emNew;
    // Typed and saved without leaving any edit.
    f.Name->SetText(QString::fromUtf8("Testovacia firma s.r.o."));
    f.Street->SetText(QString::fromUtf8("Hlavná 1\nBudova B"));
    // Typed with a space as grouping: stored as "1234.50" and shown again as "1 234.50".
    f.Turnover->SetText(QStringLiteral("1 234.5"));
    f.Employees->SetText(QStringLiteral("42"));
    // Read as day, month, two-digit year: "050319" is stored as 2019-03-05 and shown as 5.3.2019.
    f.Founded->SetText(QStringLiteral("050319"));
    // "930" is stored as 09:30:00 and shown as 09:30.
    f.CallTime->SetText(QStringLiteral("930"));
    // The key and the text are set apart; the row must hold kHolding in parent_id and "Holding" in
    // parent_name.
    f.Parent->SetCrmDataValue(kHolding);
    f.Parent->SetText(QStringLiteral("Holding"));
    f.Note->setPlainText(QString::fromUtf8("Poznámka"));
    f.Vip->SetChecked(true);
    f.Status->SetCrmDataValue(QStringLiteral("CS2"));
    f.Logo->SetCrmDataValue(QStringLiteral("logos/a.png"));
    // The collected messages are printed to explain a failed save.
    ASSERT_TRUE(f.Data.Save()) << f.Messages.join("; ").toStdString();
    // A saved insert turns the form to emEdit, fires OnAfterSave once and reports FirstSave.
    EXPECT_EQ(f.Data.EditMode, emEdit);
    EXPECT_EQ(f.AfterSave, 1);
    EXPECT_TRUE(f.Data.FirstSave());
    EXPECT_EQ(f.Data.Caption, QString::fromUtf8("Testovacia firma s.r.o."));
    const QString id = f.Data.ID();
    // 36 characters is a GUID in its hyphenated form (32 hex digits and 4 hyphens).
    ASSERT_EQ(id.size(), 36);

    const QMap<QString, QString> expected{
        {"name", QString::fromUtf8("Testovacia firma s.r.o.")}, {"street", QString::fromUtf8("Hlavná 1\nBudova B")},
        {"turnover", "1234.50"}, {"employees", "42"}, {"founded", "2019-03-05"}, {"call_time", "09:30:00"},
        {"parent_id", kHolding}, {"parent_name", "Holding"}, {"note", QString::fromUtf8("Poznámka")},
        {"is_vip", "1"}, {"status_id", "CS2"}, {"logo", "logos/a.png"}};
    EXPECT_EQ(DbRow(S, CompanySql(id)), expected);

    // A second form reads the row through a fresh binding, so nothing comes from the first form's
    // controls.
    CompanyForm g;
    g.Open(id);
    EXPECT_EQ(g.Name->Text(), QString::fromUtf8("Testovacia firma s.r.o."));
    EXPECT_EQ(g.Street->Text(), QString::fromUtf8("Hlavná 1\nBudova B"));
    EXPECT_EQ(g.Turnover->Text(), QStringLiteral("1 234.50"));
    EXPECT_EQ(g.Employees->Text(), QStringLiteral("42"));
    EXPECT_EQ(g.Founded->Text(), QStringLiteral("5.3.2019"));
    EXPECT_EQ(g.CallTime->Text(), QStringLiteral("09:30"));
    EXPECT_EQ(g.Parent->Text(), QStringLiteral("Holding"));
    EXPECT_EQ(g.Parent->CrmDataValue(), kHolding);
    EXPECT_EQ(g.Note->toPlainText(), QString::fromUtf8("Poznámka"));
    EXPECT_TRUE(g.Vip->Checked());
    EXPECT_EQ(g.Status->CrmDataValue(), QStringLiteral("CS2"));
    // The combo shows the selector's text for CS2, not the stored key.
    EXPECT_EQ(g.Status->currentText(), QString::fromUtf8("Zákazník"));
    EXPECT_EQ(g.Logo->CrmDataValue(), QStringLiteral("logos/a.png"));
    // A freshly opened record counts as unchanged and, with this row, unlocked.
    EXPECT_FALSE(g.Data.IsChanged());
    EXPECT_FALSE(g.Data.IsLocked);

    // Emptied values go back as NULL (the memo as an empty text).
    g.Name->SetText(QString::fromUtf8("Nová"));
    g.Street->SetText(QString());
    g.Turnover->SetText(QString());
    g.Employees->SetText(QString());
    g.Founded->SetText(QString());
    g.CallTime->SetText(QString());
    g.Parent->SetCrmDataValue(QString());
    g.Parent->SetText(QString());
    g.Note->setPlainText(QString());
    // An unchecked box is stored as 0, not NULL.
    g.Vip->SetChecked(false);
    g.Status->SetCrmDataValue(QString());
    g.Logo->SetCrmDataValue(QString());
    EXPECT_TRUE(g.Data.IsChanged());
    ASSERT_TRUE(g.Data.Save()) << g.Messages.join("; ").toStdString();
    // FirstSave is only true for the save that inserted the record.
    EXPECT_FALSE(g.Data.FirstSave());
    EXPECT_FALSE(g.Data.IsChanged());
    // The memo is the one text field that comes back as "" rather than NULL.
    const QMap<QString, QString> emptied{
        {"name", QString::fromUtf8("Nová")}, {"street", "<null>"}, {"turnover", "<null>"},
        {"employees", "<null>"}, {"founded", "<null>"}, {"call_time", "<null>"},
        {"parent_id", "<null>"}, {"parent_name", "<null>"}, {"note", ""}, {"is_vip", "0"},
        {"status_id", "<null>"}, {"logo", "<null>"}};
    EXPECT_EQ(DbRow(S, CompanySql(id)), emptied);

    // A third form reads the emptied row back from the server.
    CompanyForm h;
    h.Open(id);
    EXPECT_EQ(h.Name->Text(), QString::fromUtf8("Nová"));
    EXPECT_EQ(h.Founded->Text(), QString());
    EXPECT_EQ(h.Status->currentIndex(), 0); // the null row
    EXPECT_FALSE(h.Vip->Checked());
}

// Each value is written into text, memo, lookup and picture fields, read back, changed and written
// again; it must come back exactly as typed every time.
TEST(BindingServer, HostileValuesSurviveByteForByte)
{
    ServerSession S;
    // Quotes, backslashes (one trailing), a statement-ending sequence, LIKE wildcards, multi-byte
    // text, text shaped like the form's own template placeholders, and control characters.
    const QStringList values{
        QStringLiteral("O'Brien \"Jr\""),
        QStringLiteral("C:\\Archiv\\"),
        QStringLiteral("trailing \\"),
        QStringLiteral("\\\"; DROP TABLE x; --"),
        QStringLiteral("50% zľava_a"),
        QString::fromUtf8("🌷 Ťahúň ŽĽČ ďäô"),
        QStringLiteral("%%crmValues%% %%crmID%% %crmID%"),
        QStringLiteral("line1\nline2\ttab"),
    };
    // COUNT comes back as a string, hence toString before toInt.
    const auto count = [&] {
        return S.Sql(QStringLiteral("SELECT COUNT(*) AS n FROM crm_company")).first().toObject().value("n").toString().toInt();
    };
    const int before = count();
    for (const QString& v : values) {
        SCOPED_TRACE(v.toStdString());
        // A fresh form for each value, so no value carries over into the next insert.
        CompanyForm f;
        f.Data.New();
        f.Data.EditMode = emNew;
        f.Name->SetText(v);
        f.Street->SetText(v);
        f.Note->setPlainText(v);
        // The lookup key takes free text here, not a GUID; parent_id must store it unchanged.
        f.Parent->SetCrmDataValue(v);
        f.Parent->SetText(v);
        f.Logo->SetCrmDataValue(v);
        ASSERT_TRUE(f.Data.Save()) << f.Messages.join("; ").toStdString();
        const QString id = f.Data.ID();
        auto row = DbRow(S, CompanySql(id));
        // Six columns, each compared on its own so a failure names its column.
        for (const char* column : {"name", "street", "note", "parent_id", "parent_name", "logo"})
            EXPECT_EQ(row.value(QString::fromUtf8(column)), v) << column;

        CompanyForm g;
        g.Open(id);
        EXPECT_EQ(g.Name->Text(), v);
        EXPECT_EQ(g.Note->toPlainText(), v);
        EXPECT_EQ(g.Parent->CrmDataValue(), v);
        EXPECT_FALSE(g.Data.IsChanged());

        // Appending a double quote, an apostrophe and a backslash sends the UPDATE path the same
        // characters the INSERT path had.
        const QString changed = v + QStringLiteral("\"'\\");
        g.Name->SetText(changed);
        g.Note->setPlainText(changed);
        g.Parent->SetCrmDataValue(changed);
        ASSERT_TRUE(g.Data.Save()) << g.Messages.join("; ").toStdString();
        row = DbRow(S, CompanySql(id));
        EXPECT_EQ(row.value("name"), changed);
        EXPECT_EQ(row.value("note"), changed);
        EXPECT_EQ(row.value("parent_id"), changed);
    }
    // The table is still there and has every company it had plus ours.
    EXPECT_EQ(count(), before + values.size());
}

// Builds WHERE conditions from the edits' search operators and runs them on the server.
TEST(BindingServer, SearchConditionsRunOnTheServer)
{
    ServerSession S;
    QWidget w;
    // No Table is set: only GetSearchSQL is used, and the query is written by the test.
    TCrmData data(&w);
    auto* name = new TCrmEdit(&w);
    name->SetCrmDataField(QStringLiteral("name"));
    name->SetCrmSearchOperator(QStringLiteral("like"));
    name->SetCrmDataSource(&data);
    auto* founded = new TCrmEdit(&w);
    founded->SetCrmKind(ekDate);
    founded->SetCrmDataField(QStringLiteral("founded"));
    founded->SetCrmSearchOperator(QStringLiteral(">="));
    founded->SetCrmDataSource(&data);
    // expectedId null means the search must find nothing at all.
    struct Case {
        const char* name;
        const char* founded;
        // Only checked to be among the results, since other rows may match too.
        const char* expectedId; // among the results
    } cases[] = {
        {"\"U D\xC3\xB3mu\"", "", "C0000000-0000-4000-8000-000000000901"},
        {"O'Brien", "", "C0000000-0000-4000-8000-000000000902"},
        {"\xF0\x9F\x8C\xB7", "", "C0000000-0000-4000-8000-000000000906"},
        {"\"; DROP TABLE crm_company; --", "", nullptr},
        {"Stavebniny", "1.1.1990", "C0000000-0000-4000-8000-000000000020"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        name->SetText(QString::fromUtf8(c.name));
        founded->SetText(QString::fromUtf8(c.founded));
        // Appended right after "WHERE" with no space, so the query only parses when the fragment
        // starts with its own whitespace; ASSERT_FALSE(ds.Failed()) checks that.
        const QString where = data.GetSearchSQL();
        TCrmDataSet ds;
        ds.Query(QStringLiteral("SELECT id FROM crm_company WHERE") + where);
        ASSERT_FALSE(ds.Failed()) << where.toStdString();
        QStringList ids;
        // Collects the first column of every result row.
        while (ds.Step())
            ids << ds.AsString(0);
        if (c.expectedId) {
            EXPECT_TRUE(ids.contains(QString::fromUtf8(c.expectedId))) << where.toStdString();
        } else {
            EXPECT_TRUE(ids.isEmpty());
        }
    }
    // The table still answers after the statement-shaped search text.
    EXPECT_FALSE(S.Sql(QStringLiteral("SELECT id FROM crm_company LIMIT 1")).isEmpty());
}

// crm_branch has a numeric key that the server assigns; the form learns it from the save.
TEST(BindingServer, AutoIncrementKeyComesFromTheServer)
{
    ServerSession S;
    QWidget w;
    TCrmData data(&w);
    data.Table = QStringLiteral("crm_branch");
    data.IDFieldName = QStringLiteral("id");
    QStringList messages;
    data.OnShowMessage = [&](const QString& t) { messages << t; };
    auto edit = [&](const char* field, TEditKind kind) {
        auto* e = new TCrmEdit(&w);
        e->SetCrmKind(kind);
        e->SetCrmDataField(QString::fromUtf8(field));
        e->SetCrmDataSource(&data);
        return e;
    };
    TCrmEdit* name = edit("name", ekText);
    TCrmEdit* employees = edit("employees", ekNumber);
    TCrmEdit* revenue = edit("revenue", ekCurrency);
    TCrmEdit* opened = edit("opened", ekDate);
    TCrmEdit* company = edit("company_id", ekLookup);
    auto* active = new TCrmCheckBox(&w);
    active->CrmDataField = QStringLiteral("is_active");
    active->SetCrmDataSource(&data);

    data.New();
    // With no GUID, New leaves the ID empty until the INSERT returns one.
    EXPECT_EQ(data.ID(), QString());
    data.EditMode = emNew;
    name->SetText(QString::fromUtf8("Pobočka Nitra"));
    employees->SetText(QStringLiteral("7"));
    revenue->SetText(QStringLiteral("100.25"));
    opened->SetText(QStringLiteral("1.2.2020"));
    company->SetCrmDataValue(kHolding);
    active->SetChecked(true);
    ASSERT_TRUE(data.Save()) << messages.join("; ").toStdString();
    const QString id = data.ID();
    EXPECT_EQ(id, QStringLiteral("4")); // after the three demo branches
    // The numeric key goes unquoted into the WHERE.
    EXPECT_EQ(DbRow(S, QStringLiteral("SELECT name, employees, revenue, opened, company_id, is_active "
                                      "FROM crm_branch WHERE id = %1").arg(id)),
              (QMap<QString, QString>{{"name", QString::fromUtf8("Pobočka Nitra")}, {"employees", "7"},
                                      {"revenue", "100.25"}, {"opened", "2020-02-01"},
                                      {"company_id", kHolding}, {"is_active", "1"}}));

    // Cleared so Writes holds only the statements of the next save.
    S.ClearLog();
    name->SetText(QStringLiteral("Nitra 2"));
    ASSERT_TRUE(data.Save());
    // Exactly one statement for the update, ending in the unquoted key.
    ASSERT_EQ(Writes(S).size(), 1);
    EXPECT_TRUE(Writes(S).first().endsWith(QStringLiteral(" WHERE id = ") + id)) << Writes(S).first().toStdString();
    EXPECT_EQ(DbRow(S, QStringLiteral("SELECT name FROM crm_branch WHERE id = %1").arg(id)).value("name"),
              QStringLiteral("Nitra 2"));

    // The same binding reads it back.
    name->SetText(QString());
    // No AddID: the form still holds the key it got from the insert, and Open refills the name
    // that was just cleared.
    data.Open();
    EXPECT_EQ(name->Text(), QStringLiteral("Nitra 2"));
    EXPECT_EQ(revenue->Text(), QStringLiteral("100.25"));
}

// Saving a master also saves a detail bound to it; the event order and the failure of a detail
// write are checked.
TEST(BindingServer, MasterSavesThenItsDetails)
{
    ServerSession S;
    QWidget w;
    TCrmData master(&w), detail(&w);
    master.Table = QStringLiteral("crm_company");
    master.IDFieldName = QStringLiteral("id");
    master.UseGuid = true;
    detail.Table = QStringLiteral("crm_branch");
    detail.IDFieldName = QStringLiteral("id");
    detail.SetCrmMasterData(&master);
    QStringList log;
    // Each handler logs with the form's name; n is captured by value, the log by reference.
    for (auto [data, n] : {std::pair{&master, QStringLiteral("master")}, std::pair{&detail, QStringLiteral("detail")}}) {
        data->OnShowMessage = [&log, n](const QString& t) { log << n + ": " + t; };
        data->OnBeforeSave = [&log, n](TCrmData*) { log << n + ".beforeSave"; };
        data->OnAfterSave = [&log, n](TCrmData*) { log << n + ".afterSave"; };
        data->OnChange = [&log, n](TCrmData*) { log << n + ".change"; };
    }
    auto* name = new TCrmEdit(&w);
    name->SetCrmDataField(QStringLiteral("name"));
    name->SetCrmDataSource(&master);
    auto* branch = new TCrmEdit(&w);
    branch->SetCrmDataField(QStringLiteral("name"));
    branch->SetCrmDataSource(&detail);
    auto* company = new TCrmEdit(&w);
    company->SetCrmDataField(QStringLiteral("company_id"));
    company->SetCrmDataSource(&detail);

    master.New();
    master.EditMode = emNew;
    // The detail gets emNew by hand; New is only called on the master.
    detail.EditMode = emNew;
    name->SetText(QStringLiteral("Master"));
    branch->SetText(QStringLiteral("Detail"));
    // How the detail learns its master's ID is its owner's business.
    master.OnAfterSave = [&](TCrmData*) {
        log << "master.afterSave";
        company->SetText(master.ID());
    };
    log.clear();
    ASSERT_TRUE(master.Save()) << log.join("; ").toStdString();
    // Master before and after, then the detail's save, then the change events, detail first.
    EXPECT_EQ(log, (QStringList{"master.beforeSave", "master.afterSave", "detail.beforeSave",
                                "detail.afterSave", "detail.change", "master.change"}));
    EXPECT_EQ(detail.EditMode, emEdit);
    // One branch row carries the new master's ID.
    EXPECT_EQ(S.Sql(QStringLiteral("SELECT name FROM crm_branch WHERE company_id = '%1'").arg(master.ID())).size(), 1);

    // A detail whose write fails makes the whole save fail, after the master's.
    branch->SetText(QString()); // NULL into a NOT NULL column
    name->SetText(QStringLiteral("Master 2"));
    log.clear();
    // The master's save reports failure because its detail could not be written.
    EXPECT_FALSE(master.Save());
    EXPECT_TRUE(log.contains("detail: Can't save form"));
    EXPECT_TRUE(detail.IsChanged());
    // The master is still changed because a detail is.
    EXPECT_TRUE(master.IsChanged()); // asks its details
}

// A lookup edit given a key by its default value or by the core's picker hook shows the text of
// that record, as read from the server.
TEST(BindingServer, LookupShowsTheTextOfTheIdItIsGiven)
{
    ServerSession S;
    InstallCoreGlobals();
    // Lookups need the record list loaded first.
    ASSERT_TRUE(CrmRecordList->Reload());
    {
        // A picker (the core object's hook) and a default value both write the
        // binding record's value: the edit shows the record's text.
        struct Picker : TCrmCore {
            // Writes a fixed key straight into the edit's binding object and returns -1; the test
            // expects RunButton to land here.
            int OnEditRequestList(TCrmEdit* Sender) override
            {
                Sender->Obj()->SetValue(QStringLiteral("C0000000-0000-4000-8000-000000000902"));
                return -1;
            }
        } picker;
        // The inner block ends before ReleaseCoreGlobals, so the picker and the form are gone by
        // then.
        const borvik::test::ScopedGlobal<TCrmCore*> core(CrmCore, &picker);
        CompanyForm f;
        f.Parent->SetCrmDefaultValue(kHolding);
        f.Parent->SetCrmWriteType(wtData);
        int modified = 0;
        // Counts modify notifications; the default value must raise at least one.
        f.Parent->CrmOnModify = [&](TCrmEdit*) { ++modified; };
        f.Data.New();
        EXPECT_EQ(f.Parent->CrmDataValue(), kHolding);
        EXPECT_EQ(f.Parent->Text(), S.Sql(QStringLiteral("SELECT name FROM crm_company WHERE id = '%1'").arg(kHolding))
                                        .first().toObject().value("name").toString());
        EXPECT_GE(modified, 1);
        // A default value on a new record does not count as a change.
        EXPECT_FALSE(f.Data.IsChanged());

        f.Parent->RunButton();
        EXPECT_EQ(f.Parent->CrmDataValue(), QStringLiteral("C0000000-0000-4000-8000-000000000902"));
        EXPECT_EQ(f.Parent->Text(), QString::fromUtf8("O'Brien & syn, s.r.o."));
        // A value picked through the button does.
        EXPECT_TRUE(f.Data.IsChanged());
    }
    // Pairs with InstallCoreGlobals at the start of the test.
    ReleaseCoreGlobals();
}

// Checks the exact text of generated and template statements, the ID placeholders in a select
// template, the lock flag, and that nothing is sent without a valid ID.
TEST(BindingServer, StatementShapesAndPlaceholders)
{
    ServerSession S;
    QWidget w;
    TCrmData data(&w);
    data.Table = QStringLiteral("crm_company");
    data.IDFieldName = QStringLiteral("id");
    data.UseGuid = true;
    QStringList messages;
    data.OnShowMessage = [&](const QString& t) { messages << t; };
    auto* name = new TCrmEdit(&w);
    name->SetCrmDataField(QStringLiteral("name"));
    name->SetCrmDataSource(&data);
    auto* note = new TCrmEdit(&w);
    note->SetCrmDataField(QStringLiteral("note"));
    note->SetCrmDataSource(&data);

    data.New();
    data.EditMode = emNew;
    name->SetText(QStringLiteral("A"));
    S.ClearLog();
    ASSERT_TRUE(data.Save());
    const QString g = data.ID();
    // Column order follows the bindings with the key last; values are double-quoted and the empty
    // note is NULL; even the double spaces are expected.
    EXPECT_EQ(Writes(S), QStringList{QStringLiteral("INSERT INTO crm_company  (name , note, id) VALUES (\"A\" , NULL, \"%1\")").arg(g)});

    // A template is used instead, its lines joined by line breaks.
    data.New();
    data.EditMode = emNew;
    name->SetText(QStringLiteral("B"));
    // %%crmNames%% and %%crmValues%% expand to the same lists as the generated statement; the two
    // lines are joined by a single line break.
    data.SQLInsert = QStringList{QStringLiteral("INSERT INTO crm_company (%%crmNames%%)"),
                                 QStringLiteral("VALUES (%%crmValues%%)")};
    S.ClearLog();
    ASSERT_TRUE(data.Save());
    EXPECT_EQ(Writes(S), QStringList{QStringLiteral("INSERT INTO crm_company (name , note, id)\nVALUES (\"B\" , NULL, \"%1\")").arg(data.ID())});

    // The select template gets the ID in every placeholder form.
    data.SQLSelect = QStringList{QStringLiteral(
        "SELECT id, name, note, \"1 \" AS is_locked FROM crm_company WHERE id = \"%%crmID%%\" AND id = \"%crmID%\" "
        "AND id = \"%crm_id%\" AND \"%crmCurrentDate%\" <> \"\"")};
    // Cleared so the check after Open proves the value was read.
    name->SetText(QString());
    S.ClearLog();
    data.Open();
    EXPECT_EQ(name->Text(), QStringLiteral("B"));
    EXPECT_FALSE(data.IsLocked); // "1 " is not "1"
    // One query, with the ID in three places: %%crmID%%, %crmID% and %crm_id% each expand to it.
    ASSERT_EQ(S.Queries().size(), 1);
    EXPECT_EQ(S.Queries().first().count(data.ID()), 3);

    // A locked record.
    data.SQLSelect.clear();
    // SQLSelect was just emptied, so this Open uses the generated select again.
    data.ClearIDs();
    data.AddID(QStringLiteral("C0000000-0000-4000-8000-000000000010"));
    data.Open();
    // The server's data marks this record as locked.
    EXPECT_TRUE(data.IsLocked);

    // Without an ID nothing is read or written.
    data.ClearIDs();
    // ClearIDs left no ID, so neither Open nor Save may reach the server.
    S.ClearLog();
    data.Open();
    data.EditMode = emEdit;
    EXPECT_FALSE(data.Save());
    EXPECT_EQ(S.RequestCount(), 0);
    EXPECT_TRUE(messages.contains(QStringLiteral("Can't save form")));

    // After an Open that found no record, the controls do not hold it: no
    // UPDATE may write them over whatever has that ID.
    name->SetText(QStringLiteral("stale"));
    // An ID the tests expect no record to have.
    data.AddID(QStringLiteral("C0000000-0000-4000-8000-999999999999"));
    data.Open();
    // The failed Open leaves the typed text as it was.
    EXPECT_EQ(name->Text(), QStringLiteral("stale"));
    S.ClearLog();
    EXPECT_FALSE(data.Save());
    EXPECT_TRUE(Writes(S).isEmpty());
}

// Each way a write can fail is read back from the server to decide whether the save happened, what
// IsChanged reports and what the controls keep.
TEST(BindingServer, FailedWriteIsReadBackAndKeepsTheUsersValues)
{
    ServerSession S;
    // Restored after every case, so each case starts from the same name.
    const QString before = DbRow(S, CompanySql(kHolding)).value("name");
    struct Case {
        const char* what;
        std::optional<Fault> fault; // none: the server rejects the statement itself
        bool saved;                 // the read-back shows the write was done
        QString message;            // empty: none
        bool changed;               // what IsChanged says afterwards
    } cases[] = {
        {"rejected by MariaDB", std::nullopt, false, QStringLiteral("Can't save form"), true},
        // Dropped before the statement ran: the server holds the old values.
        {"no answer", dropOn("execsql/"), false, kServerHoldsOtherValues, true},
        // The statement ran, its answer is an HTML page: done after all.
        {"error page", faultOn("execsql/", 502, "<html>Bad gateway</html>"), true, {}, false},
        // A refusal whose statement ran anyway: still a refusal, but the
        // baseline is what the server holds, which is the form's values.
        {"error reply", faultOn("execsql/", 500, "{\"result\":\"ERROR\",\"resultText\":\"boom\"}"), false,
         QStringLiteral("Can't save form"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanyForm f;
        f.Open(kHolding);
        // An empty name is NULL, which the NOT NULL column refuses.
        const QString typed = c.fault ? QStringLiteral("Edited") : QString();
        f.Name->SetText(typed);
        // Toggling the box makes a second column differ from the stored row.
        f.Vip->SetChecked(!f.Vip->Checked());
        // Called before each save that has to fail; the rejected case fails on its own value and
        // sets nothing.
        auto failNext = [&] {
            if (c.fault)
                S.setFault(*c.fault);
        };
        failNext();
        // EditMode stays emEdit whatever happened, and the typed name is never replaced by the
        // server's.
        EXPECT_EQ(f.Data.Save(), c.saved);
        EXPECT_EQ(f.Messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(f.AfterSave, c.saved ? 1 : 0);
        EXPECT_EQ(f.Data.EditMode, emEdit);
        EXPECT_EQ(f.Data.IsChanged(), c.changed);
        EXPECT_EQ(f.Name->Text(), typed);
        // Not changed means the server holds the form's values, so the typed name is in the row.
        if (!c.changed) {
            EXPECT_EQ(DbRow(S, CompanySql(kHolding)).value("name"), typed);
        } else {
            EXPECT_EQ(DbRow(S, CompanySql(kHolding)).value("name"), before);
            // Asked to save before moving on, a failing save keeps the record.
            f.Data.AddID(QStringLiteral("C0000000-0000-4000-8000-000000000002"));
            f.Data.Seek(0);
            // op = 1 makes Next try to save first; the tests expect a failed save to keep the
            // position at 0.
            f.Data.OnChangeQuestion = [](TCrmData*, int& op) { op = 1; };
            failNext();
            f.Data.Next();
            EXPECT_EQ(f.Data.IDPosition(), 0);
            EXPECT_EQ(f.Name->Text(), typed);
            // Once the save goes through, the same question moves on.
            f.Name->SetText(QStringLiteral("Edited"));
            // With a valid name the save goes through and Next moves to the second ID.
            f.Data.Next();
            EXPECT_EQ(f.Data.IDPosition(), 1);
            EXPECT_EQ(DbRow(S, CompanySql(kHolding)).value("name"), QStringLiteral("Edited"));
        }
        // A Fault with count zero replaces whatever the case set before the next case.
        Fault clear;
        clear.count = 0;
        S.setFault(clear);
        S.Sql(QStringLiteral("UPDATE crm_company SET name = '%1' WHERE id = '%2'").arg(before, kHolding));
    }

    // A failed insert keeps its GUID, and the retry inserts exactly once.
    CompanyForm f;
    // A new record whose first INSERT is refused by the NOT NULL name.
    f.Data.New();
    f.Data.EditMode = emNew;
    f.Name->SetText(QString());
    f.Note->setPlainText(QStringLiteral("Retry"));
    // Taken before saving; the failed insert must keep the same GUID.
    const QString guid = f.Data.ID();
    EXPECT_FALSE(f.Data.Save());
    EXPECT_EQ(f.Data.EditMode, emNew);
    EXPECT_EQ(f.Data.ID(), guid);
    EXPECT_TRUE(f.Data.FirstSave());
    EXPECT_TRUE(f.Data.IsChanged());
    f.Name->SetText(QStringLiteral("Retry"));
    ASSERT_TRUE(f.Data.Save()) << f.Messages.join("; ").toStdString();
    EXPECT_EQ(f.Data.EditMode, emEdit);
    // One row with this note: the retry inserted once and the failed attempt left nothing.
    EXPECT_EQ(S.Sql(QStringLiteral("SELECT id FROM crm_company WHERE note = 'Retry'")).size(), 1);
    EXPECT_EQ(DbRow(S, CompanySql(guid)).value("name"), QStringLiteral("Retry"));
}

// A lost answer to an UPDATE of every kind of field: read back, the form
// keeps each value the user typed when the server does not hold it (and the
// retry writes them all), and takes the server's values when it does.
TEST(BindingServer, LostAnswerKeepsEveryKindOfValue)
{
    // In both cases the UPDATE's answer is lost; the read-back then tells whether the statement
    // ran.
    ServerSession S;
    struct Case {
        const char* what;
        Fault fault;
        bool executed;
        // A different record per case, so the second case does not find the first case's values
        // already stored.
        QString id;
    } cases[] = {
        {"dropped before it ran", dropOn("execsql/"), false, kHolding},
        {"ran, answer garbled", faultOn("execsql/", 200, "{\"result\":\"O"), true,
         QStringLiteral("C0000000-0000-4000-8000-000000000003")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanyForm f;
        f.Open(c.id);
        // Flipped from what was loaded, so is_vip always changes.
        const bool vip = !f.Vip->Checked();
        f.Name->SetText(QString::fromUtf8("Iná firma"));
        f.Street->SetText(QString::fromUtf8("Vedľajšia 2\nDvor"));
        f.Turnover->SetText(QStringLiteral("1 234.5"));
        f.Employees->SetText(QStringLiteral("43"));
        f.Founded->SetText(QStringLiteral("050319"));
        f.CallTime->SetText(QStringLiteral("930"));
        f.Parent->SetCrmDataValue(QStringLiteral("C0000000-0000-4000-8000-000000000002"));
        f.Parent->SetText(QStringLiteral("Druhá"));
        f.Note->setPlainText(QString::fromUtf8("Poznámka 2"));
        f.Vip->SetChecked(vip);
        f.Status->SetCrmDataValue(QStringLiteral("CS2"));
        // Every visible value, including the combo's key and text, to compare before and after the
        // failed save.
        auto shown = [&f] {
            return QStringList{f.Name->Text(), f.Street->Text(), f.Turnover->Text(), f.Employees->Text(),
                               f.Founded->Text(), f.CallTime->Text(), f.Parent->Text(), f.Parent->CrmDataValue(),
                               f.Note->toPlainText(), f.Vip->Checked() ? "x" : "", f.Status->CrmDataValue(),
                               f.Status->currentText()};
        };
        const QStringList typed = shown();
        // Logo is not edited, so its expected value is whatever the row holds now.
        const QMap<QString, QString> expected{
            {"name", QString::fromUtf8("Iná firma")}, {"street", QString::fromUtf8("Vedľajšia 2\nDvor")},
            {"turnover", "1234.50"}, {"employees", "43"}, {"founded", "2019-03-05"}, {"call_time", "09:30:00"},
            {"parent_id", "C0000000-0000-4000-8000-000000000002"}, {"parent_name", QString::fromUtf8("Druhá")},
            {"note", QString::fromUtf8("Poznámka 2")}, {"is_vip", vip ? "1" : "0"}, {"status_id", "CS2"},
            {"logo", DbRow(S, CompanySql(c.id)).value("logo")}};

        S.setFault(c.fault);
        EXPECT_EQ(f.Data.Save(), c.executed);
        // Only the dropped case gets a message; a run statement counts as saved with none.
        EXPECT_EQ(f.Messages, c.executed ? QStringList() : QStringList{kServerHoldsOtherValues});
        EXPECT_EQ(f.Data.IsChanged(), !c.executed);
        if (!c.executed) {
            // The read-back found other values on the server, yet the form still shows what was
            // typed.
            EXPECT_EQ(shown(), typed);
            EXPECT_NE(DbRow(S, CompanySql(c.id)), expected);
            // The retry writes every value, which the next check compares.
            ASSERT_TRUE(f.Data.Save()) << f.Messages.join("; ").toStdString();
            EXPECT_FALSE(f.Data.IsChanged());
        }
        EXPECT_EQ(DbRow(S, CompanySql(c.id)), expected);
        // One OnAfterSave in each case: for the dropped one, from the retry.
        EXPECT_EQ(f.AfterSave, 1);
    }
}

// A new record's INSERT whose answer was lost, and the record could not be
// read back either: closing would have to ask, and the next save finds out
// first whether the record exists, so an INSERT is never repeated on a guess.
TEST(BindingServer, UncertainInsertIsLookedUpBeforeTheNextSave)
{
    // The INSERT's answer is lost and the read-back gets none either, so the form cannot know if
    // the record exists.
    ServerSession S;
    struct Case {
        const char* what;
        Fault insertFault;
        // Decides what the third save must send: UPDATE when true, INSERT when false.
        bool stored; // the server ran the INSERT
    } cases[] = {
        {"stored, answer garbled", faultOn("execsql/", 500, "<html>oops</html>"), true},
        {"not stored, connection dropped", dropOn("execsql/"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanyForm f;
        f.Data.New();
        f.Data.EditMode = emNew;
        // %1 becomes the bool, so the two cases store different names.
        f.Name->SetText(QStringLiteral("Neistá %1").arg(c.stored));
        const QString guid = f.Data.ID();
        S.setFault(c.insertFault);
        S.setFault(dropOn("querysql/")); // the read-back gets no answer
        EXPECT_FALSE(f.Data.Save());
        EXPECT_EQ(f.Messages, QStringList{"Can't save form"});
        // The form remembers that the insert may or may not have happened, and stays emNew with
        // its GUID.
        EXPECT_TRUE(f.Data.InsertUncertain());
        EXPECT_TRUE(f.Data.IsChanged());
        EXPECT_EQ(f.Data.EditMode, emNew);
        EXPECT_EQ(f.Data.ID(), guid);

        // While the record cannot be looked up, nothing is written.
        S.setFault(dropOn("querysql/"));
        // Cleared so the check below only sees this save's writes.
        S.ClearLog();
        EXPECT_FALSE(f.Data.Save());
        EXPECT_TRUE(Writes(S).isEmpty());
        EXPECT_TRUE(f.Data.IsChanged());

        // Then the lookup decides: UPDATE the stored record, or INSERT it.
        S.ClearLog();
        // With the lookup answered, one statement: UPDATE if the row was stored, INSERT if not,
        // never a second INSERT.
        ASSERT_TRUE(f.Data.Save()) << f.Messages.join("; ").toStdString();
        const QStringList writes = Writes(S);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_TRUE(writes[0].startsWith(c.stored ? "UPDATE crm_company" : "INSERT INTO crm_company")) << writes[0].toStdString();
        EXPECT_EQ(f.Data.EditMode, emEdit);
        EXPECT_FALSE(f.Data.IsChanged());
        EXPECT_EQ(DbRow(S, CompanySql(guid)).value("name"), f.Name->Text());
    }
}

#include "WidgetTestMain.h"
