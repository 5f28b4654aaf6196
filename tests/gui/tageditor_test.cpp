#include "gui/TagEditor.h"

#include "GuiTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using guitest::Hex;
using guitest::Pixel;

namespace {

TTagLayoutInput Input(QList<int> widths, bool multiLine, int w, int h = 40)
{
    TTagLayoutInput in;
    in.PlainWidths = widths;
    for (int &x : widths)
        x += 10; // " ×"
    in.TextWidths = widths;
    in.CloseWidth = 6;
    in.Spacing = 4;
    in.TagHeight = 20;
    in.MultiLine = multiLine;
    in.ClientWidth = w;
    in.ClientHeight = h;
    in.EditHeight = 16;
    return in;
}

// The record form's look: multi-line, tag height 20, spacing 4.
void FormLook(TTagEditor &e)
{
    e.SetMultiLine(true);
    e.SetTagHeight(20);
    e.SetSpacing(4);
    e.AllowDuplicates = false;
    e.SetBgColor(Qt::white);
    e.SetBorderColor(QColor(0xAB, 0xAB, 0xAB));
    e.SetTagBgColor(QColor(0x92, 0xA2, 0xA8));
    e.SetTagBorderColor(QColor(0xAA, 0xBD, 0xC4));
    e.SetTextColor(Qt::white);
}

QPoint Centre(const TTagEditor &e, int i)
{
    const TTagBox &t = e.Layout().Tags[i];
    return QPoint(t.Left + 3, (t.Top + t.Bottom) / 2 - e.ScrollPos());
}

} // namespace

TEST(TagEditorLayout, MultiLineRowsTypingPlaceAndHeight)
{
    // Tag widths 30+10+8 = 48 each on a 120-pixel box: x 4..52, 56..104, then wrap.
    const TTagLayout l = LayoutTags(Input({30, 30, 30}, true, 120));
    ASSERT_EQ(l.Tags.size(), 3);
    EXPECT_EQ(l.Tags[0].Left, 4);
    EXPECT_EQ(l.Tags[1].Left, 56);
    EXPECT_EQ(l.Tags[1].Right, 104);
    EXPECT_EQ(l.Tags[2].Left, 4) << "108 + 48 + 4 > 120 wraps";
    EXPECT_EQ(l.Tags[2].Top, 4 + 4 + 20);
    EXPECT_EQ(l.Tags[0].CloseLeft, 4 + 48 - 6 - 4);
    EXPECT_EQ(l.TagHeight, 20);
    EXPECT_EQ(l.TypingPos, QPoint(52 + 4, 28 + 2)) << "after the last tag, centred";
    EXPECT_EQ(l.Rows, 2);
    EXPECT_EQ(l.DesiredHeight, (20 + 4) * 2 + 4);

    // Typing place that leaves less than 64 pixels goes to a new row.
    const TTagLayout full = LayoutTags(Input({30, 30}, true, 150));
    EXPECT_EQ(full.TypingPos, QPoint(4, 4 + 20 + 4 + 2));
    EXPECT_EQ(full.Rows, 2);

    // Without tags: the typing place at the start.
    EXPECT_EQ(LayoutTags(Input({}, true, 150)).TypingPos, QPoint(4, 6));

    // A tag wider than the box stays on the first row instead of leaving it empty.
    EXPECT_EQ(LayoutTags(Input({300}, true, 120)).Tags[0].Top, 4);
}

TEST(TagEditorLayout, SingleLineShrinksAndCutsButNeverToNothing)
{
    // Fits: tag height is the box height - 2S.
    TTagLayout l = LayoutTags(Input({20, 20}, false, 300, 30));
    EXPECT_FALSE(l.Shrunk);
    EXPECT_EQ(l.TagHeight, 22);
    EXPECT_EQ(l.Tags[1].Left, 4 + 38 + 4);
    // Without close marks it fits: widths measured without " ×".
    l = LayoutTags(Input({40, 40}, false, 180, 30)); // 4+58+4+58+4 = 128 + 64 > 180; plain 48s: 108 + 64 <= 180
    EXPECT_TRUE(l.Shrunk);
    EXPECT_EQ(l.Tags[0].Width, 48);
    EXPECT_EQ(l.Tags[1].Left, 56);
    // Still too wide: every width cut to (W - 2S - 64) div n - S.
    l = LayoutTags(Input({100, 100, 100}, false, 200, 30));
    EXPECT_TRUE(l.Shrunk);
    for (const TTagBox &t : l.Tags)
        EXPECT_EQ(t.Width, (200 - 8 - 64) / 3 - 4);
    EXPECT_EQ(l.Tags[2].Left, 4 + 2 * (38 + 4));
    // A box too narrow for any cut width keeps every tag at least one pixel wide.
    l = LayoutTags(Input({100, 100}, false, 60, 30));
    for (const TTagBox &t : l.Tags)
        EXPECT_GE(t.Width, 1);
}

TEST(TagEditorLayout, HitTestDropPlaceAndMoves)
{
    // Four tags of width 40 in one row: 4..44, 48..88, 92..132, 136..176.
    TTagLayoutInput in = Input({22, 22, 22, 22}, true, 400);
    const TTagLayout l = LayoutTags(in);
    ASSERT_EQ(l.Tags[3].Left, 136);
    struct Hit { int x, y; TTagHit hit; };
    const Hit hits[] = {
        {10, 10, {TTagHitKind::Tag, 0}},  {36, 10, {TTagHitKind::Close, 0}}, {46, 10, {}},
        {44, 24, {TTagHitKind::Tag, 0}}, {40, 24, {TTagHitKind::Close, 0}}, {200, 10, {TTagHitKind::Typing, -1}}, {200, 2, {}},
    };
    for (const Hit &h : hits)
        EXPECT_EQ(HitTestTags(l, in.CloseWidth, h.x, h.y), h.hit) << h.x << "," << h.y;

    struct Drop { int x; int place; };
    const Drop drops[] = {{2, 0}, {20, 0}, {46, 1}, {60, 1}, {134, 3}, {150, 3}, {180, 4}, {300, 4}};
    for (const Drop &d : drops)
        EXPECT_EQ(TagDropPlace(l, 4, d.x, 10), d.place) << d.x;

    EXPECT_EQ(TagMoveTarget(0, 3), 2);
    EXPECT_EQ(TagMoveTarget(3, 0), 0);
    EXPECT_EQ(TagMoveTarget(1, 1), -1);
    EXPECT_EQ(TagMoveTarget(1, 2), -1);
}

TEST(TagEditorClipboardText, CommaTextRoundTrip)
{
    struct Case { QStringList tags; const char *text; };
    const Case cases[] = {
        {{"a b", "c"}, "\"a b\",c"},
        {{"say \"hi\"", "x,y"}, "\"say \"\"hi\"\"\",\"x,y\""},
        {{""}, "\"\""},
        {{"plain"}, "plain"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TagsToCommaText(c.tags), QString::fromUtf8(c.text)) << c.text;
        EXPECT_EQ(CommaTextToTags(QString::fromUtf8(c.text)), c.tags) << c.text;
    }
    EXPECT_EQ(CommaTextToTags("x y"), (QStringList{"x", "y"}));
    EXPECT_EQ(CommaTextToTags("  a ,b,"), (QStringList{"a", "b", ""}));
    EXPECT_EQ(CommaTextToTags("\"open"), QStringList{"open"}) << "an unclosed quote ends the text";
}

TEST(TagEditor, TypingAcceptsRefusesBackspaceAndEscape)
{
    TTagEditor e;
    FormLook(e);
    e.resize(300, 60);
    e.show();
    QSignalSpy added(&e, &TTagEditor::OnTagAdded);
    e.StartTyping();
    QLineEdit *field = e.Editor();
    QTest::keyClicks(field, "red, green");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(e.Tags(), (QStringList{"red", "green"}));
    EXPECT_EQ(added.count(), 2);
    EXPECT_TRUE(field->isVisible()) << "typing goes on after a key accepted";

    QTest::keyClicks(field, "Red");
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(e.Tags(), (QStringList{"red", "green"})) << "duplicates without regard to case are refused";
    EXPECT_TRUE(field->text().isEmpty());

    QTest::keyClicks(field, "blue;");
    EXPECT_EQ(e.Tags().size(), 3);
    QSignalSpy removed(&e, &TTagEditor::OnTagRemoved);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(e.Tags(), (QStringList{"red", "green"}));
    EXPECT_EQ(removed.count(), 1);

    QTest::keyClicks(field, "x");
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(field->isVisible());
    EXPECT_EQ(e.Tags(), (QStringList{"red", "green"}));

    // A character typed on the box starts typing with it.
    e.setFocus();
    QTest::keyClick(&e, Qt::Key_Y, Qt::NoModifier);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), "y");
    // Delete on the box clears every tag.
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::keyClick(&e, Qt::Key_Delete);
    EXPECT_TRUE(e.Tags().isEmpty());
}

TEST(TagEditor, ClickCloseMarkConfirmationAndPopup)
{
    TTagEditor e;
    FormLook(e);
    e.resize(400, 60);
    e.SetTags({"alfa", "beta", "gama"});
    e.show();
    QSignalSpy clicks(&e, &TTagEditor::OnTagClick);
    QTest::mouseClick(&e, Qt::LeftButton, {}, Centre(e, 1));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks[0][0].toInt(), 1);
    EXPECT_EQ(clicks[0][1].toString(), "beta");

    const TTagBox &t = e.Layout().Tags[0];
    const QPoint close(t.CloseLeft + 2, t.CloseTop + 5);
    int asked = 0;
    e.OnRemoveConfirm = [&](TTagEditor *, int, const QString &, bool &) { ++asked; };
    QTest::mouseClick(&e, Qt::LeftButton, {}, close);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(e.Tags().size(), 3) << "a handler that leaves CanRemove unchanged keeps the tag";
    e.OnRemoveConfirm = nullptr;
    QTest::mouseClick(&e, Qt::LeftButton, {}, close);
    EXPECT_EQ(e.Tags(), (QStringList{"beta", "gama"}));

    QTest::mouseClick(&e, Qt::RightButton, {}, Centre(e, 1));
    EXPECT_EQ(e.DeleteAction()->text(), "Delete tag \"gama\"");
    e.DeleteAction()->trigger();
    e.PopupMenu()->hide();
    EXPECT_EQ(e.Tags(), QStringList{"beta"});
}

TEST(TagEditor, DraggingReordersTags)
{
    TTagEditor e;
    FormLook(e);
    e.resize(500, 60);
    e.SetTags({"a1", "b2", "c3", "d4"});
    e.show();
    auto drag = [&](int from, QPoint to) {
        QTest::mousePress(&e, Qt::LeftButton, {}, Centre(e, from));
        QTest::mouseMove(&e, Centre(e, from) + QPoint(3, 0));
        QTest::mouseMove(&e, to);
        QTest::mouseRelease(&e, Qt::LeftButton, {}, to);
    };
    const TTagBox c = e.Layout().Tags[2];
    drag(0, QPoint(c.Right + 2, (c.Top + c.Bottom) / 2));
    EXPECT_EQ(e.Tags(), (QStringList{"b2", "c3", "a1", "d4"}));
    EXPECT_FALSE(e.Dragging());

    drag(1, Centre(e, 1) + QPoint(-2, 0));
    EXPECT_EQ(e.Tags(), (QStringList{"b2", "c3", "a1", "d4"})) << "its own place changes nothing";

    drag(3, Centre(e, 0));
    EXPECT_EQ(e.Tags(), (QStringList{"d4", "b2", "c3", "a1"}));
}

TEST(TagEditor, ClipboardCopyCutAndPasteWithTheTypingRules)
{
    TTagEditor e;
    e.resize(400, 60);
    e.SetTags({"a b", "c"});
    e.show();
    e.setFocus();
    QTest::keyClick(&e, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "\"a b\",c");

    QApplication::clipboard()->setText("x y");
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.Tags(), (QStringList{"a b", "c", "x", "y"}));

    QApplication::clipboard()->setText("C, \" z \",,X");
    QTest::keyClick(&e, Qt::Key_Insert);
    EXPECT_EQ(e.Tags(), (QStringList{"a b", "c", "x", "y", "C", "z", "X"}))
        << "trimmed, no empty tags, but duplicates not tested";

    QTest::keyClick(&e, Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(e.Tags().isEmpty());
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.Tags(), (QStringList{"a b", "c", "x", "y", "C", "z", "X"}));
}

TEST(TagEditor, AutoHeightScrollAndRendering)
{
    TTagEditor form;
    FormLook(form);
    form.resize(220, 40);
    form.SetAutoHeight(true);
    form.SetTags({"VIP", "Partner", "Bratislava", "Newsletter", "Dodávateľ", "A & B"});
    EXPECT_EQ(form.height(), std::min(form.Layout().DesiredHeight, form.MaxHeight()));
    const QImage img = guitest::Render(form, "tageditor_form");
    const TTagBox &t = form.Layout().Tags[0];
    EXPECT_EQ(Hex(Pixel(img, t.Left + 2, t.Top + 2)), "#92a2a8");
    EXPECT_EQ(Hex(Pixel(img, t.Left, t.Top + 5)), "#aabdc4");
    EXPECT_EQ(Hex(Pixel(img, 0, 0)), "#ababab");

    TTagEditor narrow;
    narrow.resize(200, 30);
    narrow.SetTags({"Bratislava", "Košice", "Žilina", "Prešov"});
    EXPECT_TRUE(narrow.Layout().Shrunk);
    guitest::Render(narrow, "tageditor_shrunk");

    // Rows that do not fit scroll.
    TTagEditor tall;
    FormLook(tall);
    tall.resize(150, 50);
    tall.SetTags({"jeden", "dva", "tri", "štyri", "päť", "šesť"});
    ASSERT_GT(tall.Layout().DesiredHeight, 50);
    tall.show();
    tall.StartTyping();
    EXPECT_GT(tall.ScrollPos(), 0) << "the typing field is scrolled into view";
    guitest::Render(tall, "tageditor_scrolled");
}
