// The demo's stored actions that ask with the list-selection dialog and
// the mass-mail dialog run as written.

#include "designers/Designers.h"
#include "designers/LinkDialogs.h"
#include "designers/SelectDialog.h"
#include "forms/FormSession.h"
#include "WhenShown.h"
#include "support/WaitForRequests.h"

#include <QTimer>
#include <QTreeWidget>


TEST(DemoActionsServer, SelectionDialogsInStoredActions)
{
    FormSession F;
    InstallDesigners(&F.Data); // into the session's services
    WhenShown<TSelectDialog>([](TSelectDialog& D) {
        EXPECT_EQ(D.Count(), 3);
        EXPECT_EQ(D.windowTitle(), QStringLiteral("Export"));
        Choose(D, 2);
    });
    CallAction(QStringLiteral("DEMO.SELECTDIALOG"), QString());
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Vybrali ste položku 3")});

    F.Messages.clear();
    WhenShown<TSelectDialog>([](TSelectDialog& D) {
        EXPECT_EQ(D.Title(), QStringLiteral("Priorita"));
        Choose(D, 1);
    });
    CallAction(QStringLiteral("DEMO.RUNSELECTDIALOG"), QString());
    EXPECT_EQ(F.Messages, QStringList{QStringLiteral("Priorita: Stredná|odpoveď do dvoch dní")});
}

TEST(DemoActionsServer, MassMailActionOpensTheTagDialog)
{
    FormSession F;
    InstallDesigners(&F.Data);
    WhenShown<TAddTagsToMassMailDialog>([](TAddTagsToMassMailDialog& D) {
        EXPECT_EQ(D.MassMailID, QStringLiteral("M9000000-0000-4000-8000-000000000001"));
        EXPECT_TRUE(WaitForRequests(&D));
        D.SetChecked(6, true);
        D.OkButtonClick();
        EXPECT_TRUE(WaitForRequests(&D));
        D.done(-1);
    });
    CallAction(QStringLiteral("DEMO.MASSMAILTAGS"), QString());
    ASSERT_EQ(F.Messages.size(), 1);
    EXPECT_EQ(F.S.FirstRow(QStringLiteral("SELECT COUNT(*) AS n FROM crm_mass_mail_email")).value(QStringLiteral("n")).toVariant().toString(),
              F.Messages[0]);
}

TEST(DemoActionsServer, TheDataModulesDesignerHooksOpenTheDesigners)
{
    FormSession F;
    F.S.Api.IsAdmin = true;
    InstallDesigners(&F.Data);
    ASSERT_TRUE(F.Data.EditForm && F.Data.EditGrid && F.Data.EditTags && F.Data.EditProductParameters);
    F.Data.EditForm(QStringLiteral("F8000000-0000-4000-8000-000000000004"));
    F.Data.EditGrid(QStringLiteral("G7000000-0000-4000-8000-000000000001"));
    QStringList Shown;
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible() && WaitForRequests(W))
            Shown << QString::fromLatin1(W->metaObject()->className()) + u':' + W->windowTitle().section(u' ', 0, 0);
    Shown.sort();
    EXPECT_EQ(Shown, (QStringList{QStringLiteral("TFormEditor:crm_note"), QStringLiteral("TGridEditForm:Firmy")}));
    for (QWidget* W : QApplication::topLevelWidgets())
        if (W->isVisible())
            W->close();
    Pump(10);
}
