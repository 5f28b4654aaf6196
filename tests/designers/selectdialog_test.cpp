// The list-selection dialog, directly and through its script class.

#include "designers/Designers.h"
#include "designers/SelectDialog.h"
#include "forms/DataForm.h"
#include "script/host/ScriptHost.h"
#include "support/QtTestMain.h"
#include "WhenShown.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Recorder {
    QStringList Messages;
    TScopedScriptServices Scope{Make(this)};
    static TScriptServices Make(Recorder* Self)
    {
        TScriptServices S;
        S.Message = [Self](TScriptMessageKind, const QString& Text) {
            Self->Messages << Text;
            return TScriptAnswer::Ok;
        };
        return S;
    }
};

bool RunScript(const QString& Code)
{
    RegisterDesignerScriptClasses();
    TCompiler Host;
    Host.Code = Code;
    return Host.CompileCode() && Host.RunCode();
}

} // namespace

TEST(SelectDialog, OkNeedsASelectedItem)
{
    TSelectDialog D;
    D.SetCaption(QStringLiteral("C")).SetTitle(QStringLiteral("T")).SetHelp(QStringLiteral("H"));
    EXPECT_EQ(D.windowTitle(), QStringLiteral("C"));
    EXPECT_EQ(D.Title(), QStringLiteral("T"));
    EXPECT_EQ(D.Help(), QStringLiteral("H"));
    // An empty list: OK does nothing, only "Zavrieť" ends it, with Cancel.
    WhenShown<TSelectDialog>([](TSelectDialog& S) {
        S.OkButtonClick();
        EXPECT_TRUE(S.isVisible());
        S.CloseButtonClick();
    });
    EXPECT_EQ(D.exec(), 2);
    EXPECT_EQ(D.ListIndex(), 0);
}

TEST(SelectDialog, TheListDrawsFromTheDataModulesSmallIcons)
{
    TDataForm Data;
    DataForm = &Data;
    {
        TSelectDialog D;
        EXPECT_EQ(D.Images(), &Data.ImageList);
        EXPECT_EQ(D.ListTree()->iconSize(), QSize(Data.ImageList.Width(), Data.ImageList.Height()));
    }
    DataForm = nullptr;
}

TEST(SelectDialog, OkOnTheThirdItemGivesTwoAndTheFirstIsPreselected)
{
    TSelectDialog D;
    D.Add(QStringLiteral("PDF"), QStringLiteral("print")).Add(QStringLiteral("XLSX"), QString()).Add(QStringLiteral("CSV"), QStringLiteral("raw"));
    WhenShown<TSelectDialog>([](TSelectDialog& S) {
        EXPECT_EQ(S.ListTree()->currentItem(), S.ListTree()->topLevelItem(0));
        Choose(S, 2);
    });
    EXPECT_EQ(D.exec(), int(QDialog::Accepted));
    EXPECT_EQ(D.ListIndex(), 2);
}

TEST(SelectDialog, ItemsSplitAtTheFirstBar)
{
    EXPECT_EQ(SplitSelectItem(QStringLiteral("a|b|c")), (std::pair{QStringLiteral("a"), QStringLiteral("b|c")}));
    EXPECT_EQ(SplitSelectItem(QStringLiteral("all title")), (std::pair{QStringLiteral("all title"), QString()}));
    int Index = 7;
    WhenShown<TSelectDialog>([](TSelectDialog& S) {
        EXPECT_EQ(S.Count(), 2);
        EXPECT_EQ(S.Title(), QStringLiteral("Title"));
        S.CloseButtonClick();
    });
    EXPECT_FALSE(RunSelectDialog(nullptr, QStringLiteral("Title"), QStringLiteral("Help"),
                                 {QStringLiteral("a|x"), QStringLiteral("b")}, Index));
    EXPECT_EQ(Index, -1);
}

TEST(SelectDialogScript, ChainedCallsAndAReadOnlyListIndex)
{
    Recorder R;
    WhenShown<TSelectDialog>([](TSelectDialog& S) {
        EXPECT_EQ(S.windowTitle(), QStringLiteral("Cap"));
        EXPECT_EQ(S.Title(), QStringLiteral("Tit"));
        EXPECT_EQ(S.Help(), QStringLiteral("Hlp"));
        Choose(S, 2);
    });
    ASSERT_TRUE(RunScript(QStringLiteral(
        "var d: TSelectDialog; r: Integer;\n"
        "begin\n"
        "  d := TSelectDialog.Create(nil);\n"
        "  d.SetCaption('Cap').SetTitle('Tit').SetHelp('Hlp').Add('a', '1').Add('b', '2').Add('c', '3');\n"
        "  r := d.ShowModal;\n"
        "  d.ListIndex := 0;\n"
        "  ShowMessage(IntToStr(r) + ':' + IntToStr(d.ListIndex));\n"
        "  d.Free;\n"
        "end.")));
    EXPECT_EQ(R.Messages, QStringList{QStringLiteral("1:2")});
}

TEST(SelectDialogScript, CancelAnswersMrCancelAndTheDialogGoesWithTheRun)
{
    Recorder R;
    QPointer<TSelectDialog> Seen;
    WhenShown<TSelectDialog>([&Seen](TSelectDialog& S) {
        Seen = &S;
        S.CloseButtonClick();
    });
    ASSERT_TRUE(RunScript(QStringLiteral(
        "var d: TSelectDialog;\n"
        "begin\n"
        "  d := TSelectDialog.Create(nil).Add('a', '');\n"
        "  if d.ShowModal = mrCancel then ShowMessage('cancel');\n"
        "end.")));
    EXPECT_EQ(R.Messages, QStringList{QStringLiteral("cancel")});
    // Not freed by the script: freed when the run ended.
    EXPECT_TRUE(Seen.isNull());
}

TEST(SelectDialog, TypingFindsAnItemByItsTitle)
{
    TSelectDialog D;
    D.Add(QStringLiteral("PDF"), QString()).Add(QStringLiteral("XLSX"), QString()).Add(QStringLiteral("CSV"), QString());
    WhenShown<TSelectDialog>([](TSelectDialog& S) {
        S.ListTree()->keyboardSearch(QStringLiteral("xl"));
        S.OkButtonClick();
    });
    EXPECT_EQ(D.exec(), int(QDialog::Accepted));
    EXPECT_EQ(D.ListIndex(), 1);
}
