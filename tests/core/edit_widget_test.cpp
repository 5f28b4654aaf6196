// The bound edit, its label and the bound picture as widgets (offscreen):
// typing, leaving, the button and F2, the label link, label placement, and
// picking and removing a picture.

#include "api/CrmDataSet.h"
#include "logic/CrmCore.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "logic/CrmMain.h"
#include "core/CrmMemo.h"
#include "core/CrmThemeManager.h"
#include "core/CrmPicture.h"
#include "core/SubLabel.h"
#include "gui/CrmToolBar.h"
#include "support/ScopedGlobal.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// A 400 by 300 window with a second edit, eOther, placed below the tested one; focusing eOther is
// how the tests leave the edit under test.
struct Window {
    QWidget W;
    TCrmEdit* Other;

    Window()
    {
        W.resize(400, 300);
        Other = new TCrmEdit(&W);
        Other->setObjectName(QStringLiteral("eOther"));
        Other->setGeometry(10, 200, 120, 24);
    }

    // Every tested edit is named eTest, the name the recording core logs, and sits at the same
    // place.
    TCrmEdit* Edit(TEditKind kind)
    {
        auto* e = new TCrmEdit(&W);
        e->setObjectName(QStringLiteral("eTest"));
        e->SetCrmKind(kind);
        e->setGeometry(10, 40, 120, 24);
        return e;
    }

    // Waits until the window is active, because Qt sends focus-in and focus-out only to widgets of
    // an active window, and leaving is what these tests check.
    void Show()
    {
        W.show();
        W.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&W));
    }

    // Focus into the edit, type, and leave it for the other edit.
    static void TypeAndLeave(TCrmEdit* e, TCrmEdit* other, const QString& keys)
    {
        // processEvents delivers the focus change before any key, so the keys reach the edit's
        // inner editor through focusWidget.
        e->setFocus();
        QApplication::processEvents();
        // Key events with their text, as a keyboard layout would send them
        // (QTest only knows ASCII keys).
        for (const QChar ch : keys) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &release);
        }
        // Moving focus to the other edit is the leave that tidies the text and reports a change.
        other->setFocus();
        QApplication::processEvents();
    }
};

// Records the hook calls of the core object.
struct RecordingCore : TCrmCore {
    // Returned from the list hook; the button test shows that 0 lets the edit raise its own button
    // event while -1 keeps it from doing so.
    int Answer = 0;
    QString WriteID; // written into the edit by the "picker"
    QStringList Calls;
    int OnEditRequestList(TCrmEdit* Sender) override
    {
        Calls << QStringLiteral("list:") + Sender->objectName();
        // An empty WriteID writes nothing, so only the cases with an ID see a modification.
        if (!WriteID.isEmpty())
            Sender->Obj()->SetValue(WriteID);
        return Answer;
    }
    int OnOpenGUID(const QString& type, const QString& id) override
    {
        // Logged as open:type:id so the label test can compare the whole call at once.
        Calls << QStringLiteral("open:%1:%2").arg(type, id);
        return 0;
    }
};

using CoreScope = borvik::test::ScopedGlobal<TCrmCore*>;

} // namespace

TEST(EditWidget, LeavingTidiesTheTextAndReportsTheChange)
{
    // Each case types into an empty edit and leaves it: 050319 becomes 5.3.2019, 930 becomes
    // 09:30, and in 1.2.3 the second point is dropped, giving 1.23.
    struct Case {
        TEditKind kind;
        const char* keys;
        const char* shown;
        bool modified;
    } cases[] = {
        {ekDate, "050319", "5.3.2019", true},
        {ekDate, "5/3/19", "5.3.2019", true}, // "/" typed as "."
        {ekTime, "930", "09:30", true},
        {ekTime, "9.3", "09:03", true},      // "." typed as ":"
        {ekCurrency, "1,5", "1.50", true},   // "," typed as the separator
        {ekCurrency, "1.2.3", "1.23", true}, // a second separator is dropped
        {ekNumber, "12abc", "12", true},     // letters are not typed
        {ekText, "\u010Dau \"x\"", "\u010Dau \"x\"", true},
        {ekText, "", "", false},         // entering and leaving is no change
        {ekCurrency, "", "0.00", false}, // an empty amount shows 0: the same value
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        Window w;
        TCrmEdit* e = w.Edit(c.kind);
        // The text is emptied before showing, so the edit starts from an empty value and only a
        // real difference counts as modified.
        e->SetText(QString());
        w.Show();
        int modified = 0;
        // Connected only after the window is shown, so nothing done while setting up is counted.
        e->CrmOnModify = [&](TCrmEdit*) { ++modified; };
        Window::TypeAndLeave(e, w.Other, QString::fromUtf8(c.keys));
        EXPECT_EQ(e->Text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(modified > 0, c.modified);
    }
}

TEST(EditWidget, PastedNumbersAreTheirOwnValueOrRefused)
{
    // Pasting passes no key filter: a text that is no number by the user's
    // settings stays as pasted, marked, and the record is not written.
    const QLocale before = UserNumberLocale();
    // Slovak number settings make the comma the decimal separator and the blank the group
    // separator, so 1,5 reads and 1.234,50 does not.
    SetUserNumberLocale(QLocale(QLocale::Slovak, QLocale::Slovakia));
    const struct {
        TEditKind kind;
        const char* pasted;
        const char* shown;
        bool ok;
    } cases[] = {
        {ekCurrency, "1,5", "1,50", true},
        {ekCurrency, "1 234,50", "1 234,50", true},
        {ekCurrency, "1.234,50", "1.234,50", false},
        {ekCurrency, "1,2,3", "1,2,3", false},
        {ekCurrency, "12a", "12a", false},
        // A number field ("DPH %") holds whole numbers only.
        {ekNumber, "20", "20", true},
        {ekNumber, "-3", "-3", true},
        {ekNumber, "1.5", "1.5", false},
        {ekNumber, "1,5", "1,5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        Window w;
        TCrmData data;
        QStringList messages;
        data.OnShowMessage = [&](const QString& t) { messages << t; };
        TCrmEdit* e = w.Edit(c.kind);
        e->SetCrmDataField(QStringLiteral("price"));
        e->SetCrmDataSource(&data);
        w.Show();
        e->setFocus();
        // The text arrives through the clipboard, which passes no key filter, so the edit must
        // judge the whole text when it is left.
        QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
        auto* line = e->findChild<QLineEdit*>();
        ASSERT_TRUE(line);
        // Everything is selected first so the paste replaces the text instead of adding to it.
        line->selectAll();
        line->paste();
        w.Other->setFocus();
        QApplication::processEvents();
        EXPECT_EQ(e->Text(), QString::fromUtf8(c.shown));
        // An unreadable number keeps its pasted text, IsValueOk turns false and the inner editor
        // gets a tooltip; a readable one gets none.
        EXPECT_EQ(e->IsValueOk(), c.ok);
        EXPECT_EQ(line->toolTip().isEmpty(), c.ok);
        if (!c.ok) {
            // Save refuses the record and shows exactly one message about the number.
            EXPECT_FALSE(data.Save());
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8("Neplatné číslo"))) << messages[0].toStdString();
        }
    }
    SetUserNumberLocale(before);
}

TEST(EditWidget, ReadValuesShowTheirNormalFormAndLeavingThemIsNoChange)
{
    // Filling shows what leaving would make of the text, and a text rewritten
    // into its normal form is the same value: no modification, no change.
    struct Case {
        TEditKind kind;
        const char* type;
        const char* stored;
        const char* shown;
        const char* edited; // a real change
    } cases[] = {
        {ekDate, "date", "2019-03-05", "5.3.2019", "7.3.2019"},
        {ekDate, "datetime", "2019-03-05 08:07:06", "5.3.2019 08:07:06", "5.3.2019 08:07:07"},
        {ekDate, "string", "05.03.2019", "5.3.2019", "5.3.2018"},
        {ekCurrency, "real", "1234.5", "1 234.50", "1234.51"},
        {ekCurrency, "real", "", "", "1"},
        {ekTime, "string", "09:30:00", "09:30", "9:31"},
        {ekNumber, "int", "0042", "0042", "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Window w;
        TCrmData data;
        TCrmEdit* e = w.Edit(c.kind);
        e->SetCrmDataField(QStringLiteral("d"));
        e->SetCrmDataSource(&data);
        TCrmDataSet ds;
        // The column type decides the display: ISO dates show as d.M.yyyy, a real 1234.5 as 1
        // 234.50, a time without its seconds, and an int text such as 0042 as stored.
        ds.JSonParse(QStringLiteral(R"({"rowsCount":1,"header":[{"name":"d","type":"%1"}],"data":[{"d":"%2"}]})")
                         .arg(QString::fromUtf8(c.type), QString::fromUtf8(c.stored)));
        ds.Step();
        data.FillControls(&ds, false);
        EXPECT_EQ(e->Text(), QString::fromUtf8(c.shown));
        w.Show();
        int modified = 0;
        e->CrmOnModify = [&](TCrmEdit*) { ++modified; };
        // Entering and leaving without keys rewrites nothing that counts: no modification and no
        // change.
        Window::TypeAndLeave(e, w.Other, QString());
        EXPECT_EQ(modified, 0);
        EXPECT_FALSE(data.IsChanged());
        // A real edit still counts.
        e->SetText(QString::fromUtf8(c.edited));
        // A real new value still makes the binding changed, even where it differs only by a second
        // or a cent.
        EXPECT_TRUE(data.IsChanged());
    }
}

TEST(EditWidget, AReadOnlyFieldIsSelectedAndCopiedButNotChanged)
{
    // The read-only form is tried on a one-line and a multi-line edit, whose inner widget is a
    // QLineEdit or a QPlainTextEdit.
    for (const TEditKind kind : {ekText, ekMemo}) {
        SCOPED_TRACE(kind);
        Window w;
        TCrmEdit* e = w.Edit(kind);
        e->SetText(QStringLiteral("Cestovná kancelária Horák"));
        e->SetFormReadOnly(true);
        w.Show();
        QWidget* editor = kind == ekMemo ? static_cast<QWidget*>(e->findChild<QPlainTextEdit*>())
                                         : static_cast<QWidget*>(e->findChild<QLineEdit*>());
        ASSERT_TRUE(editor);
        editor->setFocus();
        QApplication::processEvents();
        // Cleared first, so the clipboard check proves that Ctrl+C copied the text.
        QApplication::clipboard()->clear();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Cestovná kancelária Horák"));
        // Typing, Delete and pasting are all refused, so the text stays as it was.
        QTest::keyClicks(editor, QStringLiteral("x"));
        QTest::keyClick(editor, Qt::Key_Delete);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->Text(), QStringLiteral("Cestovná kancelária Horák"));
    }
}

TEST(EditWidget, ButtonAndF2GoThroughTheCoreHook)
{
    // For each kind and answer: whether the list hook runs, whether the edit raises its own button
    // event, and how many modifications follow.
    struct Case {
        TEditKind kind;
        int answer;
        const char* written;
        bool hookCalled;
        bool buttonEvent;
        int modifies;
    } cases[] = {
        {ekLookup, 0, "", true, true, 0},     // the base hook: the edit's own event
        {ekLookup, -1, "", true, false, 0},   // handled by the hook
        {ekLookup, -1, "C7", true, false, 1}, // the picker wrote an ID: modified
        {ekDate, 0, "", false, true, 0},      // the date kind: only its own event
    };
    // Every case runs twice, once by clicking the button and once by pressing F2 in the focused
    // editor.
    for (bool viaF2 : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(QStringLiteral("kind %1 answer %2 F2 %3").arg(c.kind).arg(c.answer).arg(viaF2).toStdString());
            RecordingCore core;
            // The recorder is set as CrmCore only for the life of scope, so each iteration starts
            // with no calls.
            CoreScope scope(CrmCore, &core);
            core.Answer = c.answer;
            core.WriteID = QString::fromUtf8(c.written);
            Window w;
            TCrmEdit* e = w.Edit(c.kind);
            w.Show();
            int clicks = 0, modified = 0;
            e->CrmOnButtonClick = [&](TCrmEdit*) { ++clicks; };
            e->CrmOnModify = [&](TCrmEdit*) { ++modified; };
            if (viaF2) {
                e->setFocus();
                QApplication::processEvents();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
            } else {
                // Lookup and date edits show their button; clicking it is the first way in.
                ASSERT_TRUE(e->Button()->isVisible());
                QTest::mouseClick(e->Button(), Qt::LeftButton);
            }
            EXPECT_EQ(core.Calls.contains(QStringLiteral("list:eTest")), c.hookCalled);
            EXPECT_EQ(clicks, c.buttonEvent ? 1 : 0);
            EXPECT_EQ(modified, c.modifies);
            // Only a picker that wrote an ID leaves a data value to compare.
            if (c.written[0]) {
                EXPECT_EQ(e->CrmDataValue(), QString::fromUtf8(c.written));
            }
        }
    }

    // A text edit without button: F2 is an ordinary key.
    RecordingCore core;
    CoreScope scope(CrmCore, &core);
    Window w;
    TCrmEdit* e = w.Edit(ekText);
    w.Show();
    e->setFocus();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    EXPECT_TRUE(core.Calls.isEmpty());
    EXPECT_FALSE(e->Button()->isVisible());
}

TEST(EditWidget, LabelLinkOpensTheLinkedRecord)
{
    RecordingCore core;
    CoreScope scope(CrmCore, &core);
    Window w;
    TCrmEdit* e = w.Edit(ekLookup);
    EXPECT_EQ(e->CrmLabelCaption(), QStringLiteral("eTest")); // named after the edit
    e->SetCrmRecordType(QStringLiteral("company"));
    e->SetCrmLabelCaption(QStringLiteral("Firma"));
    // Renaming the edit after a caption was set leaves the caption alone.
    e->setObjectName(QStringLiteral("eRenamed"));
    EXPECT_EQ(e->CrmLabelCaption(), QStringLiteral("Firma")); // a set caption stays
    // Required is passed on to the label.
    e->SetCrmRequired(true);
    w.Show();
    TSubLabel* label = e->CrmLabel();
    ASSERT_TRUE(label->isVisible());
    EXPECT_TRUE(label->Required());

    // The label opens a record only with a data value and a visible button; the record type and
    // the value go to OnOpenGUID.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(core.Calls.isEmpty()); // no data value: no link

    e->SetCrmDataValue(QStringLiteral("C0000000-0000-4000-8000-000000000001"));
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(core.Calls, QStringList{"open:company:C0000000-0000-4000-8000-000000000001"});

    e->SetCrmShowButton(false); // no button shown: no link either
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(core.Calls.size(), 1);
}

TEST(EditWidget, LabelStandsWhereItsPositionSays)
{
    // An edit at x 100, y 50, 120 wide and 24 high, a label 40 by 14 and a spacing of 3.
    const QRect edit(100, 50, 120, 24);
    const QSize label(40, 14);
    struct Case {
        TSubLabelPosition position;
        QPoint expected;
    } cases[] = {
        {lpAbove, {100, 50 - 14 - 3}},
        {lpBelow, {100, 50 + 24 + 3}},
        {lpLeft, {97, 55}},
        {lpRight, {100 + 120 + 3, 50 + 5}},
    };
    // Above puts the label top at 50-14-3 = 33, below at 50+24+3 = 77; left puts its x at 100-3 =
    // 97 and right at 100+120+3 = 223, and the side positions centre it: 50+(24-14)/2 = 55.
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.position));
        EXPECT_EQ(SubLabelPosition(c.position, edit, label, 3), c.expected);
    }

    Window w;
    TCrmEdit* e = w.Edit(ekText);
    w.Show();
    e->SetCrmLabelPosition(lpLeft);
    e->SetCrmLabelSpacing(0);
    // On the left the spacing is the room for the label; with 0 there is none and the label hides.
    EXPECT_FALSE(e->CrmLabel()->isVisible()); // left with no room: hidden
    e->SetCrmLabelSpacing(60);
    EXPECT_TRUE(e->CrmLabel()->isVisible());
    e->move(200, 100);
    // Moved to 200,100 with spacing 60, the label follows to 200-60 = 140 and 100+5 = 105.
    EXPECT_EQ(e->CrmLabel()->pos(), QPoint(140, 105));
    e->setEnabled(false);
    // Disabling the edit leaves the label enabled, while hiding the edit hides the label.
    EXPECT_TRUE(e->CrmLabel()->isEnabled());
    e->hide();
    EXPECT_FALSE(e->CrmLabel()->isVisible());
}

TEST(MemoWidget, ThemeManagerColoursFollowFocus)
{
    Window w;
    auto* memo = new TCrmMemo(&w.W);
    memo->setGeometry(10, 40, 200, 80);
    TCrmThemeManager theme;
    // Without a theme manager the set colour goes straight into the Base role of the palette.
    memo->SetCrmColor(QColor(0x10, 0x20, 0x30));
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30)); // no manager
    memo->SetCrmThemeManager(&theme);
    w.Show();
    memo->setFocus();
    QApplication::processEvents();
    // With a manager, focus gives the manager's focus colour and leaving gives back the memo's own
    // colour.
    EXPECT_EQ(memo->palette().color(QPalette::Base), theme.FocusColor);
    w.Other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(0x10, 0x20, 0x30));
    memo->setEnabled(false);
    // A disabled memo shows the colour the test expects, yet its label stays enabled.
    EXPECT_EQ(memo->palette().color(QPalette::Base), QColor(0xFF, 0x00, 0xFF));
    EXPECT_TRUE(memo->CrmLabel()->isEnabled());
    {
        // A manager destroyed while set leaves the memo reporting no manager at all.
        TCrmThemeManager gone;
        memo->SetCrmThemeManager(&gone);
    }
    EXPECT_EQ(memo->CrmThemeManager(), nullptr);
}

TEST(Picture, TargetRectKeepsTheAspectInsideTheControl)
{
    // PictureTargetRect scales the image to fit the control, keeping its aspect, and centres it
    // across the width only: 200 by 150 in 100 by 50 scales by 50/150 to 66 by 50 and starts at
    // (100-66)/2 = 17, while 200 by 100 in 100 by 100 sits at the top. An image with no width
    // gives an empty rectangle.
    struct Case {
        QSize image, control;
        QRect expected;
    } cases[] = {
        {{200, 100}, {100, 100}, {0, 0, 100, 50}},
        {{100, 200}, {200, 100}, {75, 0, 50, 100}},
        {{200, 150}, {100, 50}, {17, 0, 66, 50}}, // wide but not wide enough: fitted
        {{100, 100}, {100, 100}, {0, 0, 100, 100}},
        {{0, 10}, {100, 100}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image.width());
        EXPECT_EQ(PictureTargetRect(c.image, c.control), c.expected);
    }
}

TEST(Picture, RelativeNamesStayInsideTheFolder)
{
    // The folder is matched without regard to case and must be where the file path begins; a path
    // that merely contains it, a sibling folder with a longer name, or an empty folder gives an
    // empty name.
    struct Case {
        const char* file;
        const char* folder;
        const char* expected;
    } cases[] = {
        {"/home/u/Cache/products/a/b.jpg", "/home/u/Cache/products/", "a/b.jpg"},
        {"/home/u/cache/PRODUCTS/a/b.jpg", "/home/u/Cache/products/", "a/b.jpg"},
        {"/tmp/home/u/Cache/products/a.jpg", "/home/u/Cache/products/", ""}, // contains, not inside
        {"/home/u/Cache/products2/a.jpg", "/home/u/Cache/products/", ""},
        {"/home/u/a.jpg", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(RelativePictureName(QString::fromUtf8(c.file), QString::fromUtf8(c.folder)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(Picture, ChooseRemoveAndLoad)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The form's folder holds sub/a.png, and a second picture is saved one level above it, outside
    // the folder.
    const QString folder = dir.path() + QStringLiteral("/cache/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(folder + QStringLiteral("sub/a.png")));
    ASSERT_TRUE(image.save(dir.path() + QStringLiteral("/secret.png")));

    QWidget window;
    auto* pic = new TCrmPicture(&window);
    pic->resize(100, 100);
    pic->Path = folder;
    pic->CrmDataField = QStringLiteral("logo");
    int dialogs = 0;
    QString chosen;
    // ChooseFile is called instead of a file dialog: it counts calls, checks that the dialog
    // starts in the form's folder and returns the chosen path, empty for a cancel.
    pic->ChooseFile = [&](QWidget*, const QString& start) {
        ++dialogs;
        EXPECT_EQ(start, folder);
        return chosen;
    };
    // The button reads ... while no file is set and x once one is.
    EXPECT_EQ(pic->Button()->text(), QStringLiteral("..."));

    // A file inside the folder is stored by its relative name and loaded at once.
    chosen = folder + QStringLiteral("sub/a.png");
    QTest::mouseClick(pic->Button(), Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(pic->CrmDataValue(), QStringLiteral("sub/a.png"));
    EXPECT_FALSE(pic->Picture().isNull());
    EXPECT_EQ(pic->Button()->text(), QStringLiteral("x"));
    EXPECT_EQ(pic->GetEndInsertSQL(), QStringLiteral("\"sub/a.png\""));

    // With a file set the button removes it, without a dialog.
    QTest::mouseClick(pic->Button(), Qt::LeftButton);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(pic->CrmDataValue(), QString());
    EXPECT_TRUE(pic->Picture().isNull());
    EXPECT_EQ(pic->GetEndInsertSQL(), QStringLiteral("NULL"));
    EXPECT_EQ(pic->GetUpdateSQL(), QStringLiteral(" logo=NULL"));

    // A cancelled dialog changes nothing.
    chosen.clear();
    // An empty choice is a cancel.
    QTest::mouseClick(pic->Button(), Qt::LeftButton);
    EXPECT_EQ(pic->CrmDataValue(), QString());

    // A value that cannot be loaded leaves no old image behind; a name that
    // leaves the folder loads nothing.
    pic->SetCrmDataValue(QStringLiteral("sub/a.png"));
    ASSERT_FALSE(pic->Picture().isNull());
    // A name that does not load empties the image but stays as the value, so the button still
    // offers removal.
    pic->SetCrmDataValue(QStringLiteral("missing.png"));
    EXPECT_TRUE(pic->Picture().isNull());
    EXPECT_EQ(pic->Button()->text(), QStringLiteral("x"));
    // A relative name leading out of the folder loads nothing.
    pic->SetCrmDataValue(QStringLiteral("../secret.png"));
    EXPECT_TRUE(pic->Picture().isNull());
    pic->SetCrmDataValue(QStringLiteral("sub\\a.png")); // stored by the Windows client
    EXPECT_FALSE(pic->Picture().isNull());
    // The backslash is doubled in the update text.
    EXPECT_EQ(pic->GetUpdateSQL(), QStringLiteral(" logo=\"sub\\\\a.png\""));
}

TEST(Picture, APictureFromElsewhereIsCopiedInAndCountsAsAChange)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The chosen file lies outside each case's folder and has a blank in its name, so it has to be
    // copied in.
    const QString chosen = dir.path() + QStringLiteral("/Plocha/logo firmy.png");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/Plocha")));
    ASSERT_TRUE(image.save(chosen));

    struct Case {
        const char* name;
        QString folder;
        QString value; // what the field holds afterwards
        bool told;     // why the picture cannot be used is said
    } cases[] = {
        // A fresh install: the form's folder is not there yet.
        {"copied into a new folder", dir.path() + QStringLiteral("/cache/img/"), QStringLiteral("logo firmy.png"), false},
        {"another picture of that name stays", dir.path() + QStringLiteral("/taken/"), QStringLiteral("logo firmy-2.png"), false},
        {"a folder that cannot be made", QStringLiteral("/proc/borvik/img/"), QString(), true},
    };
    // Another company's logo of the same name.
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/taken")));
    // A different, smaller picture already holds the name in the taken folder, so the copy must
    // get another name.
    QImage other(5, 5, QImage::Format_RGB32);
    other.fill(Qt::red);
    ASSERT_TRUE(other.save(dir.path() + QStringLiteral("/taken/logo firmy.png")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        TCrmData data;
        QStringList messages;
        data.OnShowMessage = [&](const QString& t) { messages << t; };
        auto* pic = new TCrmPicture(&window);
        pic->resize(100, 100);
        pic->Path = c.folder;
        pic->CrmDataField = QStringLiteral("logo");
        pic->SetCrmDataSource(&data);
        // SaveChanges takes the empty picture as the unchanged state before the pick.
        data.SaveChanges();
        EXPECT_FALSE(data.IsChanged());
        pic->ChooseFile = [&](QWidget*, const QString& start) {
            // The dialog opens in the form's folder, made for it.
            EXPECT_EQ(QFileInfo(start).isDir(), !c.told);
            return chosen;
        };
        // Picking copies the file into the folder, making the folder when it is missing; a clash
        // adds -2 before the extension, and a folder that cannot be made leaves the value empty
        // with a message.
        QTest::mouseClick(pic->Button(), Qt::LeftButton);
        EXPECT_EQ(pic->CrmDataValue(), c.value);
        EXPECT_EQ(!messages.isEmpty(), c.told) << messages.join(u'|').toStdString();
        EXPECT_EQ(data.IsChanged(), !c.value.isEmpty()) << "closing asks about a picked picture";
        if (!c.value.isEmpty()) {
            EXPECT_FALSE(pic->Picture().isNull());
            // The copy exists under the stored name in the form's folder.
            EXPECT_TRUE(QFile::exists(c.folder + c.value));
            data.SaveChanges();
            EXPECT_FALSE(data.IsChanged());
            // Removing it is a change too.
            QTest::mouseClick(pic->Button(), Qt::LeftButton);
            EXPECT_TRUE(data.IsChanged());
        }
    }
}

#include "WidgetTestMain.h"
