// Windows of the form engine that need no server: the date pop-up, the keys
// of a record form, the export cache folder and the icon fallback.

#include "core/CrmEdit.h"
#include "core/CrmGrid.h"
#include "forms/AppForm.h"
#include "forms/DataForm.h"
#include "forms/DatePopup.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

void Flush()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST(DatePopup, OwnerMustBeAWindow)
{
    EXPECT_THROW(TDatePickerPopup(nullptr), std::invalid_argument);
    QWidget window;
    QWidget child(&window);
    EXPECT_THROW(TDatePickerPopup{&child}, std::invalid_argument);
    QPointer<TDatePickerPopup> popup = new TDatePickerPopup(&window);
    EXPECT_TRUE(popup->Edit.isNull());
}

TEST(DatePopup, ChoosingWritesTheDateRunsModifyAndFreesThePopup)
{
    QWidget window;
    auto* edit = new TCrmEdit(&window);
    edit->SetCrmKind(ekDate);
    int modified = 0;
    edit->CrmOnModify = [&](TCrmEdit*) { ++modified; };
    window.show();

    QPointer<TDatePickerPopup> popup = new TDatePickerPopup(&window);
    popup->Edit = edit;
    popup->SetDate(QDate(2024, 1, 10));
    popup->show();
    popup->Choose(QDate(2024, 3, 5));
    EXPECT_EQ(edit->Text(), "5.3.2024");
    EXPECT_EQ(modified, 1);
    Flush();
    EXPECT_TRUE(popup.isNull());

    // A date with its time keeps the time.
    edit->SetText(QStringLiteral("1.2.2024 08:30:00"));
    QPointer<TDatePickerPopup> timed = new TDatePickerPopup(&window);
    timed->Edit = edit;
    timed->show();
    timed->Choose(QDate(2024, 3, 6));
    EXPECT_EQ(edit->Text(), "6.3.2024 08:30:00");
    Flush();
    edit->SetText(QStringLiteral("5.3.2024"));

    // Without an edit a choice only moves the calendar.
    QPointer<TDatePickerPopup> bare = new TDatePickerPopup(&window);
    bare->show();
    bare->Choose(QDate(2025, 7, 1));
    EXPECT_EQ(bare->Calendar()->selectedDate(), QDate(2025, 7, 1));
    EXPECT_TRUE(bare->isVisible());
    bare->close(); // a click elsewhere closes a pop-up
    Flush();
    EXPECT_TRUE(bare.isNull());
    EXPECT_EQ(edit->Text(), "5.3.2024");
}

// Records whether Enter reached a widget.
struct TReturnSeen : QObject {
    bool Seen = false;
    bool eventFilter(QObject*, QEvent* E) override
    {
        if (E->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(E)->key() == Qt::Key_Return)
            Seen = true;
        return false;
    }
};

// A record form without definition, with one page of plain controls.
struct BareForm {
    QPointer<TAppForm> Form = new TAppForm(QStringLiteral("crm_test"));
    QWidget* Page = new QWidget;
    BareForm()
    {
        Form->PageControl()->addWidget(Page);
        Form->PageControl()->setCurrentWidget(Page);
        Form->resize(400, 300);
    }
    ~BareForm() { delete Form.data(); }
};

TEST(RecordFormKeys, EnterMovesOnExceptInMultiLineEditsEscCloses)
{
    BareForm f;
    auto* first = new QLineEdit(f.Page);
    auto* second = new QLineEdit(f.Page);
    auto* memo = new QPlainTextEdit(f.Page);
    second->move(0, 40);
    memo->move(0, 80);
    f.Form->show();
    QApplication::setActiveWindow(f.Form);
    first->setFocus();
    Flush();
    ASSERT_TRUE(first->hasFocus());

    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(first, &enter);
    EXPECT_TRUE(second->hasFocus());

    memo->setFocus();
    QKeyEvent enterInMemo(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(memo, &enterInMemo);
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), "\n");

    // A grid's search box runs its search on Enter.
    auto* grid = new TCrmGrid(f.Page);
    grid->setGeometry(0, 120, 300, 150);
    grid->show();
    ASSERT_TRUE(grid->SearchEdit());
    grid->SetSearchVisible(true);
    grid->SearchEdit()->setFocus();
    Flush();
    if (grid->SearchEdit()->hasFocus()) {
        TReturnSeen seen;
        grid->SearchEdit()->installEventFilter(&seen);
        QKeyEvent enterInSearch(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(grid->SearchEdit(), &enterInSearch);
        EXPECT_TRUE(seen.Seen); // the form let the search box have it
        // The search ran (it may hand the focus to the grid's rows); the
        // focus did not move on to the next control.
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now && (now == grid || grid->isAncestorOf(now))) << (now ? now->metaObject()->className() : "none");
    } else {
        ADD_FAILURE() << "the search box did not take the focus";
    }

    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(second, &esc);
    Flush();
    EXPECT_TRUE(f.Form.isNull()); // closed (nothing changed) and freed
}

TEST(RecordFormKeys, AfterShowStepRunsOnceQueued)
{
    BareForm f;
    int runs = 0;
    f.Form->OnAfterShow = [&](TAppForm* Sender) {
        EXPECT_EQ(Sender, f.Form);
        EXPECT_TRUE(Sender->isVisible());
        ++runs;
    };
    f.Form->show();
    EXPECT_EQ(runs, 0); // queued behind the showing
    Flush();
    f.Form->hide();
    f.Form->show();
    Flush();
    EXPECT_EQ(runs, 1);
}

TEST(RecordFormKeys, DatePopupOpensAboveAnEditNearTheBottom)
{
    BareForm f;
    auto* edit = new TCrmEdit(f.Page);
    edit->SetCrmKind(ekDate);
    edit->setGeometry(10, 250, 100, 23);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    f.Form->move(screen.left() + 10, screen.bottom() - 320);
    f.Form->show();
    Flush();
    f.Form->OnDatePicker(edit);
    auto* popup = f.Form->findChild<TDatePickerPopup*>();
    ASSERT_TRUE(popup);
    // Above the edit (the platform may add its frame of a few pixels).
    const QRect field(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    EXPECT_LE(popup->frameGeometry().bottom(), field.top() + 4);
    EXPECT_NEAR(popup->frameGeometry().left(), field.left(), 4);
    popup->close();
    Flush();

    edit->setGeometry(10, 10, 100, 23);
    f.Form->move(screen.left() + 10, screen.top() + 10);
    Flush();
    f.Form->OnDatePicker(edit);
    popup = f.Form->findChild<TDatePickerPopup*>();
    ASSERT_TRUE(popup);
    const QRect below(edit->mapToGlobal(QPoint(0, 0)), edit->size());
    EXPECT_NEAR(popup->frameGeometry().top(), below.bottom() + 1, 4);
    EXPECT_NEAR(popup->frameGeometry().left(), below.left(), 4);
}

TEST(DataModule, ExportCacheNamesStayInTheirFolder)
{
    const QString folder = ExportCacheFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/QUARN/Borvik/")));
    EXPECT_TRUE(QDir(folder).exists());
    struct {
        const char* name;
        QString expected;
    } cases[] = {
        {"CACHE:report.pdf", folder + "report.pdf"},
        {"cache:sub\\faktura 1.xlsx", folder + "sub/faktura 1.xlsx"},
        {"CACHE:../outside.pdf", QString()},
        {"CACHE:a/../../x.pdf", QString()},
        {"CACHE:/etc/passwd", QString()},
        {"CACHE:", QString()},
        {"report.pdf", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CacheExportFileName(QString::fromUtf8(c.name)), c.expected) << c.name;
}

TEST(DataModule, FilterPopupBelongsToTheGridsWindow)
{
    TDataForm data;
    DataForm = &data;
    QWidget window; // not a record form
    auto* holder = new QWidget(&window);
    auto* grid = new TCrmGrid(holder);
    ConnectGridToDataModule(grid);
    QWidget* owner = nullptr;
    QPoint at;
    data.ShowAdvancedFilter = [&](TCrmGrid* G, QWidget* Owner, const QPoint& P) {
        EXPECT_EQ(G, grid);
        owner = Owner;
        at = P;
    };
    ASSERT_TRUE(grid->OnFilterClick);
    grid->OnFilterClick(grid, QPoint(30, 40));
    EXPECT_EQ(owner, &window);
    EXPECT_EQ(at, QPoint(30, 40));
    DataForm = nullptr;
}

TEST(DataModule, SmallIconFallbackIsLookedUpInTheLoadedSheet)
{
    TDataForm data;
    DataForm = &data;
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    // Before any sheet: the miss falls back to 0 for now.
    EXPECT_EQ(ImageIndexByName(QStringLiteral("missing")), 0);
    data.LoadIcons(TIconSize::Small, {icon, icon, icon},
                   {QStringLiteral("plus"), QStringLiteral("pencil"), QStringLiteral("brightness-small")});
    EXPECT_EQ(ImageIndexByName(QStringLiteral("PENCIL")), 1);
    EXPECT_EQ(ImageIndexByName(QStringLiteral("missing")), 2);
    EXPECT_EQ(BigImageIndexByName(QStringLiteral("missing")), -1);
    EXPECT_EQ(ImageIndexByName(QString()), -1);
    DataForm = nullptr;
}

} // namespace
