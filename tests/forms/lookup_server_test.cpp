// The lookup window against the test server: choosing by double-click and
// OK, leaving by Esc, the browse-only mode, and the window freed after use.

#include "FormSession.h"

#include "core/GridModel.h"
#include "forms/LookupForm.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace {

// parentID "none" gives an empty grid. showButtons false is browse-only mode. closedByAct says
// whether the act closes the window, and chosen says whether PickRecordID returns an ID.
struct LookupCase {
    const char* name;
    const char* gridType;
    const char* parentID;
    bool showButtons;
    const char* act; // "dblclick row", "dblclick", "ok", "esc"
    bool closedByAct;
    bool chosen;
};

TEST(LookupWindow, ChoosingAndLeaving)
{
    const LookupCase cases[] = {
        {"double-click on a row chooses it", "company", "", true, "dblclick row", true, true},
        {"OK without a selected row chooses nothing", "company", "", true, "ok", true, false},
        {"double-click on an empty grid stays", "company_contacts", "none", true, "dblclick", false, false},
        {"Esc leaves without a choice", "company", "", true, "esc", true, false},
        {"browse only: double-click does not close", "company", "", false, "dblclick row", false, false},
    };
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        FormSession s;
        QString expectedID;
        bool openAfterAct = false;
        // PickRecordID runs the window modally. This zero-delay timer fires inside that modal
        // loop, where the picker is the active modal widget.
        QTimer::singleShot(0, [&] {
            auto* picker = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(picker);
            ASSERT_TRUE(WaitLoaded(picker->Grid()));
            EXPECT_EQ(picker->ButtonsPanel()->isVisible(), c.showButtons);
            const QString act = QString::fromUtf8(c.act);
            TCrmGrid* grid = picker->Grid();
            // Clearing the selection means "ok" and "dblclick" act with no row selected.
            grid->Tree()->clearSelection();
            if (act == u"dblclick row") {
                // Row 1 is made current, and its ID is what the window must return.
                grid->Tree()->setCurrentIndex(grid->Model()->index(1, 0));
                expectedID = grid->SelectedID();
                ASSERT_FALSE(expectedID.isEmpty());
                picker->GridDoubleClick();
            } else if (act == u"dblclick") {
                picker->GridDoubleClick();
            } else if (act == u"ok") {
                picker->OkClick();
            } else {
                QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                // Esc goes to the grid's search edit when there is one, otherwise to the window.
                QApplication::sendEvent(grid->SearchEdit() ? static_cast<QWidget*>(grid->SearchEdit()) : picker, &esc);
            }
            // A window still open after the act is rejected, so PickRecordID returns in every
            // case.
            openAfterAct = picker->isVisible();
            if (openAfterAct)
                picker->reject();
        });
        const std::optional<QString> id = PickRecordID(nullptr, nullptr, QString::fromUtf8(c.gridType), QStringLiteral("Vyber"),
                                                       c.showButtons, QString::fromUtf8(c.parentID));
        EXPECT_EQ(openAfterAct, !c.closedByAct);
        EXPECT_EQ(id.has_value(), c.chosen);
        if (c.chosen) {
            EXPECT_EQ(*id, expectedID);
        }
        // Events are pumped, so deferred deletion of the window runs before the windows are
        // counted.
        Pump(10);
        int pickers = 0;
        for (QWidget* w : QApplication::allWidgets())
            pickers += qobject_cast<TLookupForm*>(w) ? 1 : 0;
        EXPECT_EQ(pickers, 0); // freed after use
    }
}

// The caption is the opener's: a script's ShowLookup sets its Title, an
// empty one too; a lookup edit's button names none and the window says
// "Dialog" in the user's language.
TEST(LookupWindow, CaptionIsTheOpenersTitle)
{
    FormSession s;
    // The language texts are loaded, so the default caption comes out in the user's language.
    s.S.Api.LoadLangTexts();
    const struct {
        std::optional<QString> Title;
        QString Caption;
    } Cases[] = {{QStringLiteral("Vyberte firmu"), QStringLiteral("Vyberte firmu")},
                 {QString(), QString()},
                 {std::nullopt, QString::fromUtf8("Dialóg")}};
    for (const auto& C : Cases) {
        QString Caption = QStringLiteral("(not shown)");
        QTimer::singleShot(0, [&Caption] {
            auto* picker = qobject_cast<TLookupForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(picker);
            Caption = picker->windowTitle();
            picker->reject();
        });
        // A nullopt Title stands for an opener that names no caption.
        PickRecordID(nullptr, nullptr, QStringLiteral("company"), C.Title);
        EXPECT_EQ(Caption, C.Caption);
    }
}

} // namespace
