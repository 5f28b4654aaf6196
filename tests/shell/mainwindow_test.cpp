// The main window offscreen: the first entry, the tab rule, freeing of
// replaced and closed tab content, and the shell's core object hooks.

#include "api/CrmApi.h"
#include "core/CrmEdit.h"
#include "forms/DataForm.h"
#include "gui/CrmScrollBar.h"
#include "logic/CrmCore.h"
#include "shell/FormMain.h"
#include "shell/MainTabItem.h"
#include "shell/MyCrmCore.h"
#include "shell/NavigationTree.h"

#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MainWindow : public testing::Test {
protected:
    void SetUp() override
    {
        InstallCoreGlobals();
        CrmCore = &core;
        DataForm = &data;
        for (const char* type : {"crm_company", "crm_contact"}) {
            auto* g = new TApiGrid;
            g->BaseType = type;
            g->BaseName = QString(type) + " grid";
            api.AddGrid(g);
        }
        main.ShowMessage = [this](const QString& text) { messages << text; };
        // Stand-in content that records what was made, so its freeing shows.
        main.CreateGrid = [this](TFormMain*, const TNavigationData& entry, const QString& root, TMainTabItem* item) {
            auto* w = new QLabel(entry.BaseType);
            made << w;
            item->SetCaption(entry.Caption);
            item->SetPathCaption(root);
            return w;
        };
        main.CreateDashboard = [this](TFormMain*) {
            auto* w = new QLabel("dashboard");
            made << w;
            return w;
        };
        main.WorkplaceXML =
            "<workplace><grid>crm_company</grid><section label=\"Empty\"></section>"
            "<section label=\"Adresár\" icon=\"\\uf2b9\"><grid>crm_company</grid><grid>crm_contact</grid><dashboard/></section>"
            "</workplace>";
    }
    void TearDown() override
    {
        DataForm = nullptr;
        CrmCore = nullptr;
        ReleaseCoreGlobals();
    }

    QModelIndex entry(int node, int child) const { return main.NavigationTree->Model()->EntryIndex(node, child); }

    // Selects an entry with a mouse click, Ctrl held or not.
    void click(const QModelIndex& index, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        main.NavigationTree->scrollTo(index);
        const QRect r = main.NavigationTree->visualRect(index);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(main.NavigationTree->viewport(), Qt::LeftButton, modifiers, r.center());
    }

    TCrmApi api;
    ScopedCrmApi scope{&api};
    TMyCrmCore core;
    TDataForm data;
    // The window as opening its first entry leaves it: the top-level grid
    // before the sections comes first in tree order, hidden as it is (it
    // has no children); being in no section, it has no path and no icon.
    void ExpectFirstEntryOpen()
    {
        EXPECT_TRUE(main.isMaximized() || main.windowState().testFlag(Qt::WindowMaximized));
        ASSERT_EQ(main.TabCount(), 1);
        EXPECT_EQ(main.NavigationTree->currentIndex(), entry(0, -1));
        TMainTabItem* item = main.ActiveItem();
        ASSERT_TRUE(item);
        EXPECT_EQ(item->Caption(), "crm_company grid");
        EXPECT_EQ(item->PathCaption(), "");
        EXPECT_EQ(item->IconChar(), QString());
        EXPECT_EQ(main.MainTabs->tabText(0), "crm_company grid");
        EXPECT_EQ(main.GridLabel->text(), "crm_company grid");
        EXPECT_EQ(main.PathLabel->text(), "");
    }

    TFormMain main;
    QStringList messages;
    QList<QPointer<QWidget>> made;
};

TEST_F(MainWindow, FirstEntryOpensInANewTab)
{
    main.show();
    main.PostShowInit();
    ExpectFirstEntryOpen();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindow, ShowingTheWindowBuildsItInStepsToTheSameContent)
{
    main.show();
    // Nothing heavy runs inside show(): the set-up waits for the event loop.
    EXPECT_EQ(main.TabCount(), 0);
    EXPECT_TRUE(made.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return main.TabCount() > 0; }, 5000));
    QTest::qWait(20); // the remaining steps run out

    ExpectFirstEntryOpen();
    EXPECT_EQ(made.size(), 1);

    // The set-up runs once: a later call makes nothing more.
    main.PostShowInit();
    EXPECT_EQ(main.TabCount(), 1);
    EXPECT_EQ(made.size(), 1);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(MainWindow, CtrlClickOpensANewTabAndAPlainClickReplacesTheContent)
{
    main.show();
    main.PostShowInit();
    ASSERT_EQ(made.size(), 1);
    QPointer<QWidget> first = made[0];

    click(entry(2, 1), Qt::ControlModifier);
    EXPECT_EQ(main.TabCount(), 2);
    EXPECT_EQ(main.MainTabs->currentIndex(), 1);
    EXPECT_FALSE(first.isNull()); // the first tab keeps its grid

    click(entry(2, 2)); // no Ctrl: the dashboard replaces the contact grid
    EXPECT_EQ(main.TabCount(), 2);
    ASSERT_EQ(made.size(), 3);
    EXPECT_TRUE(made[1].isNull());
    EXPECT_FALSE(made[2].isNull());
    EXPECT_EQ(main.ActiveItem()->Caption(), "Moja nástenka");
    EXPECT_EQ(main.ActiveItem()->Grid, nullptr);

    // Keyboard moves open in the active tab even right after a Ctrl click.
    click(entry(2, 0), Qt::ControlModifier);
    EXPECT_EQ(main.TabCount(), 3);
    main.NavigationTree->setFocus();
    QTest::keyClick(main.NavigationTree, Qt::Key_Down);
    EXPECT_EQ(main.NavigationTree->currentIndex(), entry(2, 1));
    EXPECT_EQ(main.TabCount(), 3);
    EXPECT_EQ(main.ActiveItem()->Caption(), "crm_contact grid");
}

TEST_F(MainWindow, TheNavigationMarksTheActiveTabsEntry)
{
    main.show();
    main.PostShowInit();
    const auto marked = [this] {
        const QModelIndexList s = main.NavigationTree->selectionModel()->selectedIndexes();
        return s.isEmpty() ? QModelIndex() : s.first();
    };
    click(entry(2, 1), Qt::ControlModifier);
    ASSERT_EQ(main.TabCount(), 2);
    EXPECT_EQ(marked(), entry(2, 1));
    // The first tab shows the first entry, hidden as it is.
    main.MainTabs->setCurrentIndex(0);
    EXPECT_EQ(marked(), entry(0, -1));
    EXPECT_EQ(main.TabCount(), 2);
    // A section toggles; the mark goes back to the tab's entry.
    click(entry(2, -1));
    QTest::qWait(20);
    EXPECT_EQ(marked(), entry(0, -1));
    click(entry(2, -1));

    // The tab shows something else now: a click on its marked entry opens it.
    const int before = made.size();
    main.ActiveItem()->NavigationEntry = QPersistentModelIndex();
    click(entry(2, 0));
    EXPECT_EQ(made.size(), before + 1);
    EXPECT_EQ(main.TabCount(), 2);
    EXPECT_EQ(main.ActiveItem()->NavigationEntry, entry(2, 0));
    // Marked and shown: a second click makes nothing anew.
    click(entry(2, 0));
    EXPECT_EQ(made.size(), before + 1);
}

TEST_F(MainWindow, ClosedTabFreesItsPageAndContent)
{
    main.show();
    main.PostShowInit();
    click(entry(2, 1), Qt::ControlModifier);
    ASSERT_EQ(main.TabCount(), 2);
    QPointer<QWidget> page = main.ActiveItem()->TabSheet;
    QPointer<QWidget> content = made.last();
    const int pages = main.PageControl->count();

    main.CloseTab(1);
    EXPECT_EQ(main.TabCount(), 1);
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(content.isNull());
    EXPECT_EQ(main.PageControl->count(), pages - 1);
    EXPECT_EQ(main.PageControl->currentWidget(), main.ActiveItem()->TabSheet);
    EXPECT_EQ(main.GridLabel->text(), "crm_company grid");

    main.CloseTab(0);
    EXPECT_EQ(main.TabCount(), 0);
    EXPECT_TRUE(made[0].isNull());
    EXPECT_TRUE(main.GridLabel->text().isEmpty());
    // The entry the closed tab showed opens again with a click, in a new tab.
    click(entry(2, 1));
    EXPECT_EQ(main.TabCount(), 1);
    EXPECT_EQ(main.ActiveItem()->Caption(), "crm_contact grid");
    main.CloseTab(0);
    // The next entry makes a tab again.
    click(entry(2, 0));
    EXPECT_EQ(main.TabCount(), 1);
}

// The top bar's glyph buttons are light on dark; under the mouse they must
// stay dark behind the glyph, or the glyph vanishes.
TEST_F(MainWindow, TopBarButtonsKeepTheirGlyphVisibleUnderTheMouse)
{
    main.show();
    auto* add = main.findChild<QWidget*>("MainTabsButtonAdd");
    ASSERT_TRUE(add);
    for (QWidget* button : {static_cast<QWidget*>(main.SideMenuButton), add}) {
        button->setAttribute(Qt::WA_UnderMouse, true);
        const QImage img = button->grab().toImage();
        int light = 0, dark = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                (QColor(img.pixel(x, y)).lightness() > 160 ? light : dark)++;
        EXPECT_GT(light, 0) << button->objectName().toStdString() << ": the glyph";
        EXPECT_GT(dark, 2 * light) << button->objectName().toStdString() << ": the background";
    }
}

TEST_F(MainWindow, SectionsOpenNothingAndToggle)
{
    main.show();
    main.PostShowInit();
    const QModelIndex section = entry(2, -1);
    EXPECT_TRUE(main.NavigationTree->isExpanded(section));
    click(section);
    EXPECT_FALSE(main.NavigationTree->isExpanded(section));
    EXPECT_EQ(main.TabCount(), 1);
    EXPECT_EQ(made.size(), 1);
}

TEST_F(MainWindow, SideMenuSlidesTheLeftPanelOutAndIn)
{
    main.show();
    main.PostShowInit();
    // The slide is animated: its end comes with the animation's last step.
    main.SideMenuButtonClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.LeftPanel->isVisible(); }, 5000));
    main.SideMenuButtonClick();
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.LeftPanel->isVisible() && main.LeftPanel->width() == 206; }, 5000));
    EXPECT_EQ(main.LeftPanel->width(), 206);
}

TEST_F(MainWindow, FlatScrollBarFollowsTheTreeAndScrollsIt)
{
    QString xml = "<workplace><section label=\"S\">";
    for (int i = 0; i < 40; ++i)
        xml += "<grid>crm_company</grid>";
    main.WorkplaceXML = xml + "</section></workplace>";
    main.resize(900, 500);
    main.show();
    main.PostShowInit();
    main.showNormal();
    main.resize(900, 500);
    QTest::qWait(20);
    TCrmScrollBar* bar = main.NavigationScrollBar;
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->Max(), 41 * 28); // the section and its 40 entries
    EXPECT_EQ(bar->PageSize(), main.NavigationTree->viewport()->height() + 1);
    bar->SetPosition(200);
    emit bar->OnChange();
    EXPECT_EQ(main.NavigationTree->verticalScrollBar()->value(), 200);

    // Collapsed, everything fits: the bar goes.
    main.NavigationTree->collapseAll();
    QTest::qWait(20);
    EXPECT_FALSE(bar->isVisible());
}

// ---- the shell's core object -------------------------------------------------

TEST_F(MainWindow, LookupHookWritesThePickedIdAndFiresTheLookupEventOnOkOnly)
{
    TCrmEdit edit;
    edit.CrmLookupName = "crm_company";
    int lookups = 0;
    edit.CrmOnLookup = [&](TCrmEdit*) { ++lookups; };
    QString asked;
    std::optional<QString> answer = QString("C0000000-0000-4000-8000-000000000007");
    core.PickRecord = [&](TCrmEdit*, const QString& lookup) {
        asked = lookup;
        return answer;
    };

    EXPECT_EQ(core.OnEditRequestList(&edit), -1);
    EXPECT_EQ(asked, "crm_company");
    EXPECT_EQ(edit.Obj()->Value(), "C0000000-0000-4000-8000-000000000007");
    EXPECT_EQ(lookups, 1);

    answer.reset(); // cancelled
    EXPECT_EQ(core.OnEditRequestList(&edit), -1);
    EXPECT_EQ(edit.Obj()->Value(), "C0000000-0000-4000-8000-000000000007");
    EXPECT_EQ(lookups, 1);

    edit.CrmLookupName.clear();
    asked.clear();
    EXPECT_EQ(core.OnEditRequestList(&edit), -1);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(MainWindow, OpenRecordHookRefusesUserAndDeniedTypes)
{
    QStringList opened;
    core.ShowMessage = [this](const QString& text) { messages << text; };
    core.OpenRecordForm = [&](const QString& form, const QString& guid) {
        opened << form + ":" + guid;
        return true;
    };
    // No rights list has loaded here, so every right is denied.
    EXPECT_EQ(core.OnOpenGUID("user", "X"), 0);
    EXPECT_EQ(core.OnOpenGUID("company", "Y"), 0);
    EXPECT_EQ(messages, QStringList({"Nemáte oprávnenie na prezeranie záznamu", "Nemáte oprávnenie na prezeranie záznamu"}));
    EXPECT_TRUE(opened.isEmpty());
}

} // namespace

TEST_F(MainWindow, TheCustomizationMenuIsForAdministratorsOnly)
{
    main.show();
    main.PostShowInit();
    EXPECT_TRUE(main.CustomizeButton->isHidden());
    ASSERT_TRUE(main.CustomizeButton->menu());
    QStringList items;
    for (QAction* a : main.CustomizeButton->menu()->actions())
        items << a->text();
    EXPECT_EQ(items, (QStringList{"New Grid", "New Form", "Action Editor", "Edit active grid", "Show Forms",
                                  "Show Grids", "User Management", "List Management"}));

    api.IsAdmin = true;
    TFormMain admin;
    admin.CreateGrid = main.CreateGrid;
    admin.CreateDashboard = main.CreateDashboard;
    admin.WorkplaceXML = main.WorkplaceXML;
    admin.show();
    admin.PostShowInit();
    EXPECT_FALSE(admin.CustomizeButton->isHidden());
}
