// The tag, product-parameter and mass-mail dialogs against the demo
// database: what they show, what they write, and what a failed write leaves.

#include "designers/LinkDialogs.h"
#include "forms/FormSession.h"
#include "gui/CrmFlatButton.h"
#include "support/TestServer.h"
#include "support/WaitForRequests.h"

#include <QLabel>
#include <QTreeWidget>

namespace {

// These are demo IDs: a company with tags, a product with a type and parameters, and a mass
// mailing.
const QString Company = QStringLiteral("C0000000-0000-4000-8000-000000000001");
const QString Chair = QStringLiteral("P7000000-0000-4000-8000-000000000003");
const QString Mailing = QStringLiteral("M9000000-0000-4000-8000-000000000001");

// Gives the tag IDs linked to a parent, as strings, in tag_id order.
QStringList Tags(const FormSession& F, const QString& Parent)
{
    QStringList R;
    for (const QJsonValue& V :
         F.S.Sql(QStringLiteral("SELECT tag_id FROM crm_tag_link WHERE parent_id = '%1' ORDER BY tag_id").arg(Parent)))
        R << V.toObject().value(QStringLiteral("tag_id")).toVariant().toString();
    return R;
}

// "group: item, item (static)" lines of the tree.
QStringList TreeText(QTreeWidget* Tree)
{
    // Gives one line per top-level item: its caption, then its children joined by ", ". A child's
    // Qt::UserRole + 2 text, such as "(VIP)", follows after a space, and a checked child ends in
    // '*'.
    QStringList R;
    for (int g = 0; g < Tree->topLevelItemCount(); ++g) {
        QTreeWidgetItem* G = Tree->topLevelItem(g);
        QStringList Items;
        for (int i = 0; i < G->childCount(); ++i) {
            QTreeWidgetItem* I = G->child(i);
            QString T = I->text(0);
            const QString Static = I->data(0, Qt::UserRole + 2).toString();
            if (!Static.isEmpty())
                T += u' ' + Static;
            if (I->checkState(0) == Qt::Checked)
                T += u'*';
            Items << T;
        }
        R << G->text(0) + QStringLiteral(": ") + Items.join(QStringLiteral(", "));
    }
    return R;
}

} // namespace

// Three dialogs in turn on the same company. Each one loads afresh, so each block starts from what
// the previous one wrote.
TEST(LinkDialogsServer, TagsAreGroupedWrittenAndReadBack)
{
    FormSession F;
    {
        TEmailTagsForm D;
        D.ParentObjectID = Company;
        D.show();
        ASSERT_TRUE(WaitForRequests(&D));
        // Groups by upper-cased name ("Segment" and "segment" are one),
        // tags without a group under a heading of their own, descriptions
        // in parentheses, the company's tag checked.
        EXPECT_EQ(TreeText(D.PropertyTree()),
                  (QStringList{QStringLiteral("Ostatné: Bez skupiny"),
                               QStringLiteral("Segment: Kľúčový zákazník (VIP), Malý odberateľ*, Veľkoobchod"),
                               QStringLiteral("Záujem: Kancelárske potreby, Nábytok, Servis (zmluva)")}));
        // Group headings bold in #666666.
        QTreeWidgetItem* Heading = D.PropertyTree()->topLevelItem(1);
        EXPECT_EQ(Heading->foreground(0).color().name(), QStringLiteral("#666666"));
        EXPECT_TRUE(Heading->font(0).bold());
        // The filling query went out as HTTP/1.1 (no HTTP/1.0 keep-alive header).
        bool Asked = false;
        // The test server records every request. Only the querysql request whose body names
        // crm_tag_link is checked for the header.
        for (const auto& Request : borvik::test::TestServer::requests(F.S.Db))
            if (Request.path.endsWith(QStringLiteral("querysql/")) && Request.body.contains("crm_tag_link")) {
                Asked = true;
                EXPECT_FALSE(Request.headers.contains(QStringLiteral("connection")));
            }
        EXPECT_TRUE(Asked);
        // Nothing changed: "Ok" closes without a write.
        F.S.ClearLog();
        // The checked set equals the loaded one, so Ok only hides the dialog and no execsql goes
        // out.
        D.OkButtonClick();
        ASSERT_TRUE(WaitForRequests(&D));
        EXPECT_FALSE(D.isVisible());
        EXPECT_TRUE(F.S.Statements(QStringLiteral("execsql/")).isEmpty());
    }
    {
        TEmailTagsForm D;
        D.ParentObjectID = Company;
        D.show();
        ASSERT_TRUE(WaitForRequests(&D));
        // Each call must report success before the write. These calls uncheck tag 2 and check tags
        // 5 and 1.
        ASSERT_TRUE(D.SetChecked(2, false));
        ASSERT_TRUE(D.SetChecked(5, true));
        ASSERT_TRUE(D.SetChecked(1, true));
        F.S.ClearLog();
        D.OkButtonClick();
        ASSERT_TRUE(WaitForRequests(&D));
        EXPECT_FALSE(D.isVisible());
        // The write is a DELETE of all the company's links, then one INSERT with the checked IDs
        // in ascending order, whatever order they were checked in.
        EXPECT_EQ(F.S.Statements(QStringLiteral("execsql/")),
                  (QStringList{QStringLiteral("DELETE FROM crm_tag_link WHERE parent_id = \"%1\"").arg(Company),
                               QStringLiteral("INSERT INTO crm_tag_link (parent_id, tag_id) VALUES (\"%1\", 1),(\"%1\", 5)")
                                   .arg(Company)}));
        EXPECT_EQ(Tags(F, Company), (QStringList{QStringLiteral("1"), QStringLiteral("5")}));
    }
    {
        // Unchecking every tag deletes the links and inserts nothing.
        TEmailTagsForm D;
        D.ParentObjectID = Company;
        D.show();
        ASSERT_TRUE(WaitForRequests(&D));
        // The dialog reads back the 1 and 5 written by the block before.
        EXPECT_EQ(D.CheckedItemIDs(), (QList<int>{1, 5}));
        D.SetChecked(1, false);
        D.SetChecked(5, false);
        F.S.ClearLog();
        D.OkButtonClick();
        ASSERT_TRUE(WaitForRequests(&D));
        // No tag is checked, so only the DELETE is sent and the company is left without links.
        EXPECT_EQ(F.S.Statements(QStringLiteral("execsql/")).size(), 1);
        EXPECT_TRUE(Tags(F, Company).isEmpty());
    }
    EXPECT_TRUE(F.Messages.isEmpty()) << F.Messages.join(u'\n').toStdString();
}

// The trigger fails the INSERT for tag 6 after the DELETE has worked. The dialog then writes the
// loaded links back and stays open with one message.
TEST(LinkDialogsServer, AFailedInsertRestoresTheLoadedTagsAndKeepsTheDialogOpen)
{
    FormSession F;
    // The server refuses tag 6 for this company; the DELETE before it works.
    F.S.Sql(QStringLiteral("CREATE TRIGGER no_tag6 BEFORE INSERT ON crm_tag_link FOR EACH ROW "
                           "IF NEW.tag_id = 6 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF"));
    TEmailTagsForm D;
    D.ParentObjectID = Company;
    D.show();
    ASSERT_TRUE(WaitForRequests(&D));
    D.SetChecked(6, true);
    D.OkButtonClick();
    ASSERT_TRUE(WaitForRequests(&D));
    EXPECT_TRUE(D.isVisible());
    ASSERT_EQ(F.Messages.size(), 1);
    EXPECT_EQ(F.Messages[0], QStringLiteral("Zmeny sa nepodarilo uložiť"));
    // Only the loaded tag 2 is linked again. Tag 6, which was checked, stays checked in the
    // dialog.
    EXPECT_EQ(Tags(F, Company), QStringList{QStringLiteral("2")});
    // The user's choice is still there for another try.
    EXPECT_EQ(D.CheckedItemIDs(), (QList<int>{2, 6}));
}

// ParentObjectID is left unset. Ok shows the message and sends no execsql.
TEST(LinkDialogsServer, AnUnsavedRecordIsRefusedWithAMessage)
{
    FormSession F;
    TEmailTagsForm D;
    D.show();
    ASSERT_TRUE(WaitForRequests(&D));
    D.SetChecked(1, true);
    F.S.ClearLog();
    D.OkButtonClick();
    ASSERT_TRUE(WaitForRequests(&D));
    EXPECT_TRUE(D.isVisible());
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Záznam je potrebné najprv uložiť")});
    EXPECT_TRUE(F.S.Statements(QStringLiteral("execsql/")).isEmpty());
}

// Lines are sorted before comparing because the order of the groups is not fixed.
TEST(LinkDialogsServer, ProductParametersOfTheProductsType)
{
    FormSession F;
    {
        TProductParametersForm D;
        D.ProductID = Chair;
        D.show();
        ASSERT_TRUE(WaitForRequests(&D));
        QStringList Text = TreeText(D.PropertyTree());
        Text.sort(); // the server gives no order
        EXPECT_EQ(Text, (QStringList{QStringLiteral("Materiál: Koža, Látka*, Sieťovina"),
                                     QStringLiteral("Nastavenie: Výškovo nastaviteľná*, Hojdací mechanizmus")}));
        // Checking 1 and unchecking 4 leaves the product with parameters 1 and 2.
        D.SetChecked(1, true);
        D.SetChecked(4, false);
        D.OkButtonClick();
        ASSERT_TRUE(WaitForRequests(&D));
        EXPECT_FALSE(D.isVisible());
    }
    const QJsonArray Rows = F.S.Sql(
        QStringLiteral("SELECT parameter_id FROM crm_product_parameters WHERE product_id = '%1' ORDER BY 1").arg(Chair));
    ASSERT_EQ(Rows.size(), 2);
    EXPECT_EQ(Rows[0].toObject().value(QStringLiteral("parameter_id")).toVariant().toInt(), 1);
    EXPECT_EQ(Rows[1].toObject().value(QStringLiteral("parameter_id")).toVariant().toInt(), 2);

    // A product without a type (or without a row): an empty tree that says
    // why, and "Ok" changes nothing.
    TProductParametersForm Missing;
    // No product has this ID, so the type lookup finds nothing. The tree stays empty and NoteLabel
    // is shown.
    Missing.ProductID = QStringLiteral("no-such-product");
    Missing.show();
    ASSERT_TRUE(WaitForRequests(&Missing));
    EXPECT_EQ(Missing.PropertyTree()->topLevelItemCount(), 0);
    QLabel* Note = Missing.findChild<QLabel*>(QStringLiteral("NoteLabel"));
    ASSERT_TRUE(Note);
    EXPECT_FALSE(Note->isHidden());
    EXPECT_EQ(Note->text(), "Produkt bez typu nemá parametre. Vyberte typ produktu a uložte kartu.");
    F.S.ClearLog();
    // Ok sends no execsql for such a product.
    Missing.OkButtonClick();
    ASSERT_TRUE(WaitForRequests(&Missing));
    EXPECT_TRUE(F.S.Statements(QStringLiteral("execsql/")).isEmpty());
}

// No tag is checked after loading.
TEST(LinkDialogsServer, MassMailAddsContactsCarryingEveryChosenTag)
{
    FormSession F;
    TAddTagsToMassMailDialog D;
    D.MassMailID = Mailing;
    D.show();
    ASSERT_TRUE(WaitForRequests(&D));
    EXPECT_TRUE(D.CheckedItemIDs().isEmpty());
    // Without a chosen tag nothing is asked of the server, and the user is told.
    F.S.ClearLog();
    D.OkButtonClick();
    ASSERT_TRUE(WaitForRequests(&D));
    // Without a tag, Ok sends no request at all and only asks for a choice.
    EXPECT_EQ(F.S.RequestCount(), 0);
    EXPECT_EQ(F.Messages, QStringList{"Vyberte aspoň jeden štítok."});
    F.Messages.clear();

    // Contacts 1-12 carry tag 4, contacts 1-6 also tag 6.
    const int Both = F.S.FirstRow(QStringLiteral(
        "SELECT COUNT(*) AS n FROM crm_email_contact c JOIN crm_tag_link a ON a.parent_id = c.id AND a.tag_id = 4 "
        "JOIN crm_tag_link b ON b.parent_id = c.id AND b.tag_id = 6 WHERE c.email IS NOT NULL")).value(QStringLiteral("n")).toVariant().toInt();
    ASSERT_GT(Both, 0);
    D.SetChecked(4, true);
    D.SetChecked(6, true);
    D.OkButtonClick();
    ASSERT_TRUE(WaitForRequests(&D));
    EXPECT_TRUE(D.isVisible());
    // The only message is the number of contacts added. The dialog stays open.
    EXPECT_EQ(F.Messages, QStringList{QString::number(Both)});
    const auto Count = [&F] {
        return F.S.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM crm_mass_mail_email WHERE mass_mail_id = '%1'").arg(Mailing))
            .value(QStringLiteral("n")).toVariant().toInt();
    };
    // Here the mailing's row count equals that number.
    EXPECT_EQ(Count(), Both);
    // Again with the same tags: the same INSERT, no duplicates.
    D.OkButtonClick();
    ASSERT_TRUE(WaitForRequests(&D));
    EXPECT_EQ(Count(), Both);
    EXPECT_EQ(F.Messages.size(), 2);
}

TEST(LinkDialogsServer, TheRecordFormsButtonsGiveTheSavedRecordsIDOnly)
{
    FormSession F;
    QStringList Asked;
    // Replacing the data layer's hooks records the record type and ID each button hands on,
    // instead of opening a dialog.
    F.Data.EditTags = [&Asked](QWidget*, const QString& Type, const QString& ID) {
        Asked << QStringLiteral("tags:") + Type + u':' + ID;
    };
    F.Data.EditProductParameters = [&Asked](QWidget*, const QString& Type, const QString& ID) {
        Asked << QStringLiteral("params:") + Type + u':' + ID;
    };
    TAppForm* Open = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, Company);
    ASSERT_TRUE(Open);
    Pump(50);
    // The button's signal is emitted directly, with no mouse click.
    emit Open->EmailTagsButton()->OnClick();
    // A new record, not saved yet: no ID to link to.
    TAppForm* New = OpenRecordForm(QStringLiteral("crm_company"), {}, {}, {}, {});
    ASSERT_TRUE(New);
    Pump(50);
    // A record not saved yet passes an empty ID.
    emit New->EmailTagsButton()->OnClick();
    TAppForm* Product = OpenRecordForm(QStringLiteral("crm_product"), {}, {}, {}, Chair);
    ASSERT_TRUE(Product);
    Pump(50);
    // The product form shows the parameters button for a product that exists.
    ASSERT_FALSE(Product->ParametersButton()->isHidden());
    emit Product->ParametersButton()->OnClick();
    EXPECT_EQ(Asked, (QStringList{QStringLiteral("tags:company:") + Company, QStringLiteral("tags:company:"),
                                  QStringLiteral("params:product:") + Chair}));
}
