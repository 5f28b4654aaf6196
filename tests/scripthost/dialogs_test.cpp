// Dialogs that stored scripts build of the standard controls look and
// behave as their authors drew them on the scripts' platform: every class
// starts with that platform's defaults, and every script of
// tests/fixtures/scripts/dialogs runs through the host with its dialogs
// shown offscreen, worked by the steps it names, every caption whole and in
// sight, and the messages it names shown.
//
// A script file says what happens with comments: each "// do:" line lists
// the steps for the next dialog it shows (separated by ";"), each
// "// expect:" line one message the script shows, in order. Steps:
//   type NAME TEXT    the keys of TEXT into the control named NAME
//   key NAME KEY      one key (Return, Escape, Tab, Down, Up, Space, A...),
//                     Ctrl+ or Alt+ before it for the key with Ctrl or Alt
//   click NAME [ROW]  a click on the control (on the row of a list)
//   dblclick NAME ROW a double click on a row of a list
//   pick NAME INDEX   the arrow keys that choose item INDEX of a combo box
//   close             the window's close button
//   centred           the window stands in the middle of the screen

#include "CaptionAudit.h"
#include "HostTestSupport.h"
#include "support/WhenShown.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace borvik::script;

namespace {

// ---- Defaults ---------------------------------------------------------------------

struct TDefaults {
    // Class name, used as the declared type of `c` in the generated script; every class other than
    // TLabel also gets WinControlDefaults.
    const char* Class;
    // Pascal conditions on the new control `c` that the platform's
    // defaults make true.
    std::vector<const char*> Conditions;
};

// What every control starts with, on a form it is placed on.
const std::vector<const char*> ControlDefaults = {
    "c.Left = 0", "c.Top = 0", "c.Visible", "c.Enabled", "c.Hint = ''", "not c.ShowHint", "c.ParentShowHint",
    "c.Align = alNone", "c.Anchors = [akLeft, akTop]", "c.Font.Name = 'DejaVu Sans'", "c.Font.Size = 8",
    "c.Font.Height = -11", "c.Font.Color = clWindowText", "c.Font.Style = []", "c.ParentFont",
    "c.Cursor = crDefault", "c.Tag = 0", "c.Name = ''", "c.Parent = f", "c.Owner = f", "f.Components[0] = c",
    "c.ClientWidth = c.Width", "c.ClientHeight = c.Height", "c.OnClick = nil", "c.HasParent"};
// Conditions that the test adds for every class in Defaults except TLabel, on top of
// ControlDefaults.
const std::vector<const char*> WinControlDefaults = {"c.ControlCount = 0", "c.TabOrder = 0", "not c.Showing",
                                                     "not c.Focused", "c.CanFocus"};

// Each entry becomes one script: ControlDefaults, then WinControlDefaults for all but TLabel, then
// the entry's own Conditions, each checked on a control just created with the form as owner and
// parent.
const TDefaults Defaults[] = {
    {"TLabel",
     {"c.Caption = ''", "c.AutoSize", "c.Alignment = taLeftJustify",
      "c.Layout = tlTop", "not c.WordWrap", "c.ShowAccelChar", "not c.Transparent", "c.FocusControl = nil",
      "c.ParentColor", "c.Color = clBtnFace", "c.OnDblClick = nil", "c.OnMouseDown = nil"}},
    {"TEdit",
     {"c.Width = 121", "c.Height = 21", "c.Text = ''", "c.MaxLength = 0", "not c.ReadOnly", "c.PasswordChar = #0",
      "c.CharCase = ecNormal", "c.AutoSelect", "c.AutoSize", "c.BorderStyle = bsSingle", "not c.Modified",
      "c.SelStart = 0", "c.SelLength = 0", "c.SelText = ''", "not c.CanUndo", "c.TabStop", "not c.ParentColor",
      "c.Color = clWindow", "c.OnChange = nil", "c.OnKeyPress = nil", "c.OnKeyDown = nil", "c.OnEnter = nil",
      "c.OnExit = nil"}},
    {"TMemo",
     {"c.Width = 185", "c.Height = 89", "c.Lines.Count = 0", "c.Text = ''", "c.WordWrap", "c.ScrollBars = ssNone",
      "c.WantReturns", "not c.WantTabs", "c.Alignment = taLeftJustify", "c.MaxLength = 0", "not c.ReadOnly",
      "c.TabStop", "c.Color = clWindow", "c.BorderStyle = bsSingle"}},
    {"TButton",
     {"c.Width = 75", "c.Height = 25", "c.Caption = ''", "not c.Default", "not c.Cancel", "c.ModalResult = mrNone",
      "c.TabStop", "c.Color = clBtnFace"}},
    {"TCheckBox",
     {"c.Width = 97", "c.Height = 17", "c.Caption = ''", "not c.Checked", "c.State = cbUnchecked",
      "not c.AllowGrayed", "c.Alignment = taRightJustify", "c.TabStop"}},
    {"TRadioButton",
     {"c.Width = 97", "c.Height = 17", "c.Caption = ''", "not c.Checked", "c.Alignment = taRightJustify",
      "not c.TabStop"}},
    {"TComboBox",
     {"c.Width = 145", "c.Height = 21", "c.Style = csDropDown", "c.DropDownCount = 8", "c.ItemIndex = -1",
      "c.Items.Count = 0", "c.Text = ''", "c.MaxLength = 0", "not c.Sorted", "c.CharCase = ecNormal",
      "not c.DroppedDown", "c.AutoComplete", "c.TabStop", "c.Color = clWindow", "c.OnSelect = nil",
      "c.OnDropDown = nil", "c.OnCloseUp = nil"}},
    {"TListBox",
     {"c.Width = 121", "c.Height = 97", "c.ItemIndex = -1", "c.Items.Count = 0", "not c.MultiSelect",
      "c.ExtendedSelect", "not c.Sorted", "c.Columns = 0", "c.SelCount = -1", "c.TopIndex = 0",
      "c.BorderStyle = bsSingle", "c.TabStop", "c.Color = clWindow"}},
    {"TGroupBox", {"c.Width = 185", "c.Height = 105", "c.Caption = ''", "not c.TabStop", "c.Color = clBtnFace"}},
    {"TScrollBar",
     {"c.Width = 121", "c.Height = 17", "c.Kind = sbHorizontal", "c.Min = 0", "c.Max = 100", "c.Position = 0",
      "c.SmallChange = 1", "c.LargeChange = 1", "c.TabStop"}},
};

// ---- Scripts ----------------------------------------------------------------------

struct TDialogScript {
    // File name without its folder, handed to the host as ScriptName.
    QString Name;
    // Whole file text, including the "// do:" and "// expect:" lines, compiled as it stands.
    QString Code;
    // Index i holds the steps for the i-th dialog shown; a "// do:" line with no steps still adds
    // an empty list, so that dialog counts as expected but is worked by no step.
    QList<QStringList> Steps; // per dialog shown
    // Messages in file order, compared as a whole list with what the script showed.
    QStringList Expected;
};

TDialogScript ReadScript(const QString& Path)
{
    QFile File(Path);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Path.toStdString();
    TDialogScript S;
    S.Name = QFileInfo(Path).fileName();
    S.Code = QString::fromUtf8(File.readAll());
    // trimmed() also removes a trailing '\r', so files with CRLF line ends parse the same.
    for (const QString& Line : S.Code.split(u'\n')) {
        const QString T = Line.trimmed();
        if (T.startsWith(u"// do:")) {
            QStringList Steps;
            // mid(6) skips the six characters of "// do:"; "// do: type Name Ann; key Ok Return;"
            // gives ["type Name Ann", "key Ok Return"], and the empty piece after the last ";" is
            // dropped.
            for (const QString& Step : T.mid(6).split(u';'))
                if (!Step.trimmed().isEmpty())
                    Steps << Step.trimmed();
            S.Steps << Steps;
        } else if (T.startsWith(u"// expect:")) {
            // mid(10) skips the ten characters of "// expect:".
            S.Expected << T.mid(10).trimmed();
        }
    }
    return S;
}

// Looks in the named-key table first, then takes a single letter or digit as its own key code.
Qt::Key KeyNamed(const QString& Name)
{
    static const std::pair<const char*, Qt::Key> Keys[] = {
        {"Return", Qt::Key_Return}, {"Escape", Qt::Key_Escape}, {"Tab", Qt::Key_Tab},   {"Down", Qt::Key_Down},
        {"Up", Qt::Key_Up},         {"Space", Qt::Key_Space},   {"F5", Qt::Key_F5},     {"Backspace", Qt::Key_Backspace},
        {"Delete", Qt::Key_Delete}, {"Home", Qt::Key_Home},     {"End", Qt::Key_End},   {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right}};
    for (const auto& [N, K] : Keys)
        if (Name == QLatin1String(N))
            return K;
    // Qt::Key_A..Key_Z and Key_0..Key_9 share their values with the upper-case characters, so "a"
    // upper-cased to 'A' becomes Qt::Key_A.
    if (Name.size() == 1 && Name[0].isLetterOrNumber())
        return Qt::Key(Name[0].toUpper().unicode());
    // An unknown name fails the test, but the step still sends Key_unknown rather than stopping
    // the run.
    ADD_FAILURE() << "no key " << Name.toStdString();
    return Qt::Key_unknown;
}

// Types Text key by key, also the letters a US keyboard has no key for.
void TypeText(QWidget* Target, const QString& Text)
{
    for (const QChar Ch : Text) {
        // ASCII characters go through keyClick, which maps the character to its key; others are
        // sent as press and release events with Key_unknown and the character as event text, so
        // the widget inserts that text.
        if (Ch.unicode() < 128) {
            QTest::keyClick(Target, char(Ch.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, Target, Qt::Key_unknown, QString(Ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, Target, Qt::Key_unknown, QString(Ch), Qt::NoModifier);
        }
    }
}

// Works one dialog as a person would; faults go to Faults.
void RunSteps(QWidget& Dialog, const QStringList& Steps, QStringList& Faults)
{
    // Steps run in order. A step that closes the window ends the list, and any step left after
    // that is reported once before returning.
    for (const QString& Step : Steps) {
        if (!Dialog.isVisible()) {
            Faults << QStringLiteral("the window closed before \"%1\"").arg(Step);
            return;
        }
        // Words are split on single spaces: Words[1] names the control, and Rest (below) is
        // everything from the third word on, so "type Name Jan Novak" types "Jan Novak".
        const QStringList Words = Step.split(u' ');
        const QString Verb = Words.value(0);
        if (Verb == u"close") {
            Dialog.close();
            continue;
        }
        if (Verb == u"centred") {
            // Allows 40 pixels of Manhattan distance; a frame centre of (980,545) on a screen
            // centred at (960,540) is 25 away and passes.
            const QRect Screen = QGuiApplication::primaryScreen()->availableGeometry();
            const QPoint Middle = Dialog.frameGeometry().center();
            if ((Middle - Screen.center()).manhattanLength() > 40)
                Faults << QStringLiteral("the window is not in the middle of the screen");
            continue;
        }
        // Finds the control by object name among all descendants; a missing name records a fault
        // and goes on with the next step.
        QWidget* Target = Dialog.findChild<QWidget*>(Words.value(1));
        if (!Target) {
            Faults << QStringLiteral("no control %1 for \"%2\"").arg(Words.value(1), Step);
            continue;
        }
        const QString Rest = Step.section(u' ', 2);
        if (Verb == u"type") {
            // Focuses the control first so it receives the keys as if a person had clicked into
            // it.
            Target->setFocus(Qt::OtherFocusReason);
            TypeText(Target, Rest);
        } else if (Verb == u"key") {
            // Only one prefix is read: "Ctrl+A" becomes key "A" (mid(5)) with ControlModifier,
            // "Alt+Down" becomes "Down" (mid(4)) with AltModifier.
            const bool Ctrl = Rest.startsWith(u"Ctrl+"), Alt = Rest.startsWith(u"Alt+");
            QTest::keyClick(Target, KeyNamed(Ctrl ? Rest.mid(5) : Alt ? Rest.mid(4) : Rest),
                            Ctrl ? Qt::ControlModifier : Alt ? Qt::AltModifier : Qt::NoModifier);
        } else if (Verb == u"click" || Verb == u"dblclick") {
            QWidget* At = Target;
            QPoint Where = Target->rect().center();
            // A list click with a row goes to the centre of that row's rectangle in the viewport,
            // where the items are drawn; without a row, or on any other control, the click lands
            // on the control's centre.
            if (auto* List = qobject_cast<QListWidget*>(Target); List && !Rest.isEmpty()) {
                At = List->viewport();
                Where = List->visualItemRect(List->item(Rest.toInt())).center();
            }
            if (Verb == u"click")
                QTest::mouseClick(At, Qt::LeftButton, {}, Where);
            else
                QTest::mouseDClick(At, Qt::LeftButton, {}, Where);
        } else if (Verb == u"pick") {
            auto* Box = qobject_cast<QComboBox*>(Target);
            if (!Box) {
                Faults << QStringLiteral("%1 is no combo box").arg(Words.value(1));
                continue;
            }
            Box->setFocus(Qt::OtherFocusReason);
            const int Want = Rest.toInt();
            // Walks the index with arrow keys; from -1 with INDEX 2 that is Down three times. The
            // loop also stops when a key leaves the index unchanged, which covers an INDEX past
            // either end.
            while (Box->currentIndex() != Want) {
                const int Before = Box->currentIndex();
                QTest::keyClick(Box, Box->currentIndex() < Want ? Qt::Key_Down : Qt::Key_Up);
                if (Box->currentIndex() == Before)
                    break;
            }
        } else {
            // An unrecognised verb is recorded, and the remaining steps still run.
            Faults << QStringLiteral("no step %1").arg(Verb);
        }
    }
}

// Runs the script; answers its faults and records its messages.
QStringList RunDialogScript(const TDialogScript& S, QStringList& Messages)
{
    // Created before compiling so that compiler messages land in Rec and can be returned as the
    // single fault.
    TMessageRecorder Rec;
    QStringList Faults;
    TCompiler Host;
    Host.Code = S.Code;
    Host.ScriptName = S.Name;
    if (!Host.CompileCode())
        return {QStringLiteral("does not compile: ") + Rec.Messages.join(u'\n')};
    int Shown = 0;
    // A QPointer, so it turns null once that dialog is deleted; while it still points at the
    // active modal widget, that dialog is not worked a second time.
    QPointer<QWidget> Last;
    TReadyForInput Ready;
    QTimer Poll;
    // The poll can only fire while an event loop runs, such as a modal dialog's own loop during
    // RunCode.
    Poll.setInterval(5);
    QObject::connect(&Poll, &QTimer::timeout, [&] {
        QWidget* Dialog = QApplication::activeModalWidget();
        // Each tick skips the dialog already handled, and waits for Ready to accept a new one
        // before any audit or step touches it.
        if (Dialog == Last || !Ready(Dialog))
            return;
        Last = Dialog;
        // Index counts from 0 for Steps; the fault texts count dialogs from 1.
        const int Index = Shown++;
        // Captions are audited before any step changes the dialog, so the fault describes it as
        // first shown.
        for (const QString& Fault : AuditCaptions(*Dialog))
            Faults << QStringLiteral("dialog %1: %2").arg(Index + 1).arg(Fault);
        // A dialog beyond the last "// do:" line is reported and closed, so the script can
        // continue.
        if (Index >= S.Steps.size()) {
            Faults << QStringLiteral("dialog %1 has no steps").arg(Index + 1);
            Dialog->close();
            return;
        }
        RunSteps(*Dialog, S.Steps[Index], Faults);
        // A window the steps leave open is closed, and that is a fault.
        QTimer::singleShot(3000, Dialog, [&Faults, Index, D = QPointer<QWidget>(Dialog)] {
            // Only a dialog that is still visible and still the active modal widget is forced
            // shut; one covered by another modal dialog is left alone.
            if (D && D->isVisible() && QApplication::activeModalWidget() == D) {
                Faults << QStringLiteral("dialog %1 stays open after its steps").arg(Index + 1);
                // done(0) ends a QDialog's modal loop with result 0, so the script's call that
                // showed it returns; other widgets are only closed.
                if (auto* Modal = qobject_cast<QDialog*>(D.data()))
                    Modal->done(0);
                else
                    D->close();
            }
        });
    });
    Poll.start();
    if (!Host.RunCode())
        Faults << QStringLiteral("run-time error: ") + Host.LastError().toString();
    // Stopped once RunCode returns, so no dialog outside the run is worked.
    Poll.stop();
    // Fewer dialogs than "// do:" lines is a fault: three lines with two dialogs gives "2 dialogs
    // shown, 3 expected".
    if (Shown < S.Steps.size())
        Faults << QStringLiteral("%1 dialogs shown, %2 expected").arg(Shown).arg(S.Steps.size());
    Messages = Rec.Messages;
    return Faults;
}

} // namespace

// Each class gets one generated script: a form, a control of that class owned and parented by it,
// and one line per condition that shows the condition's text if it is false.
TEST(ScriptDialogs, EveryClassStartsWithThePlatformsDefaults)
{
    for (const TDefaults& D : Defaults) {
        SCOPED_TRACE(D.Class);
        QStringList Checks;
        std::vector<const char*> All = ControlDefaults;
        // TLabel is the one class without the window conditions.
        if (QByteArray(D.Class) != "TLabel")
            All.insert(All.end(), WinControlDefaults.begin(), WinControlDefaults.end());
        All.insert(All.end(), D.Conditions.begin(), D.Conditions.end());
        // The condition's quotes are doubled for the Pascal literal: "c.Hint = ''" is shown as the
        // message "c.Hint = ''" again, so a failure names the condition word for word.
        for (const char* Condition : All)
            Checks << QStringLiteral("  if not (%1) then ShowMessage('%2');").arg(QLatin1String(Condition),
                                                                                  QString::fromLatin1(Condition).replace(u'\'', QLatin1String("''")));
        TMessageRecorder Rec;
        TCompiler Host;
        Host.Code = QStringLiteral("var f: TForm; c: %1;\nbegin\n  f := TForm.Create(nil);\n  c := %1.Create(f);\n"
                                   "  c.Parent := f;\n%2\n  f.Free;\nend.")
                        .arg(QLatin1String(D.Class), Checks.join(u'\n'));
        // A class whose script does not compile stops the whole test, with the compiler messages
        // attached.
        ASSERT_TRUE(Host.CompileCode()) << Rec.Messages.join(u'\n').toStdString();
        EXPECT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
        EXPECT_EQ(Rec.Messages, QStringList()) << "defaults not met";
    }

    // A form: the platform's size, its client area inside its frame, hidden
    // until shown, placed where it was designed.
    TMessageRecorder Rec;
    TCompiler Host;
    // The form's client area is 16 pixels narrower and 39 lower than its 320 by 240 outer size;
    // with bsNone the client area grows to the full 320 by 240 while the outer width stays.
    Host.Code = QStringLiteral(R"(
var c: TForm;
procedure Check(Ok: Boolean; What: String); begin if not Ok then ShowMessage(What); end;
begin
  c := TForm.Create(nil);
  Check(c.Width = 320, 'Width'); Check(c.Height = 240, 'Height');
  Check(c.ClientWidth = 304, 'ClientWidth'); Check(c.ClientHeight = 201, 'ClientHeight');
  Check((c.Left = 0) and (c.Top = 0), 'Left, Top');
  Check(c.Caption = '', 'Caption'); Check(not c.Visible, 'Visible'); Check(c.Enabled, 'Enabled');
  Check(c.BorderStyle = bsSizeable, 'BorderStyle');
  Check(c.BorderIcons = [biSystemMenu, biMinimize, biMaximize], 'BorderIcons');
  Check(c.Position = poDesigned, 'Position'); Check(c.FormStyle = fsNormal, 'FormStyle');
  Check(c.WindowState = wsNormal, 'WindowState'); Check(not c.KeyPreview, 'KeyPreview');
  Check(c.ModalResult = mrNone, 'ModalResult'); Check(c.ActiveControl = nil, 'ActiveControl');
  Check(not c.Active, 'Active'); Check(c.Color = clBtnFace, 'Color');
  Check(c.Font.Name = 'DejaVu Sans', 'Font.Name'); Check(c.Font.Size = 8, 'Font.Size');
  Check(c.ControlCount = 0, 'ControlCount'); Check(c.ComponentCount = 0, 'ComponentCount');
  Check(c.Owner = nil, 'Owner'); Check(c.Parent = nil, 'Parent');
  Check((c.OnShow = nil) and (c.OnClose = nil) and (c.OnCloseQuery = nil) and (c.OnKeyPress = nil), 'events');
  c.BorderStyle := bsNone;
  Check((c.Width = 320) and (c.ClientWidth = 320) and (c.ClientHeight = 240), 'a border keeps the outer size');
  c.Free;
end.)");
    ASSERT_TRUE(Host.CompileCode()) << Rec.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    EXPECT_EQ(Rec.Messages, QStringList()) << "form defaults not met";
}

// Same pattern as the control test, for objects that have no window.
TEST(ScriptDialogs, ClassesWithoutAWindowStartWithThePlatformsDefaults)
{
    const struct {
        const char* Make;
        std::vector<const char*> Conditions;
    } Cases[] = {
        {"TComponent.Create(nil)",
         {"TComponent(o).Name = ''", "TComponent(o).Tag = 0", "TComponent(o).Owner = nil",
          "TComponent(o).ComponentCount = 0", "TComponent(o).ComponentIndex = -1"}},
        {"TStringList.Create",
         {"TStringList(o).Count = 0", "not TStringList(o).Sorted", "not TStringList(o).CaseSensitive",
          "TStringList(o).Duplicates = dupIgnore", "TStringList(o).Delimiter = ','", "TStringList(o).QuoteChar = '\"'",
          "TStringList(o).NameValueSeparator = '='", "not TStringList(o).StrictDelimiter", "TStringList(o).Text = ''"}},
        {"TMemoryStream.Create", {"TMemoryStream(o).Size = 0", "TMemoryStream(o).Position = 0"}},
        {"TStringStream.Create('')", {"TStringStream(o).Size = 0", "TStringStream(o).DataString = ''"}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Make);
        QStringList Checks;
        for (const char* Condition : C.Conditions)
            Checks << QStringLiteral("  if not (%1) then ShowMessage('%2');")
                          .arg(QLatin1String(Condition), QString::fromLatin1(Condition).replace(u'\'', QLatin1String("''")));
        TMessageRecorder Rec;
        TCompiler Host;
        // `o` is declared TObject, so each condition casts it to its class.
        Host.Code = QStringLiteral("var o: TObject;\nbegin\n  o := %1;\n%2\n  o.Free;\nend.")
                        .arg(QLatin1String(C.Make), Checks.join(u'\n'));
        ASSERT_TRUE(Host.CompileCode()) << Rec.Messages.join(u'\n').toStdString();
        EXPECT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
        EXPECT_EQ(Rec.Messages, QStringList()) << "defaults not met";
    }
}

TEST(ScriptDialogs, StoredDialogScriptsRunAsTheirAuthorsDrewThem)
{
    // The fixture folder comes from BORVIK_FIXTURES_DIR.
    const QDir Folder(QStringLiteral(BORVIK_FIXTURES_DIR "/scripts/dialogs"));
    // Files are taken in name order, so the run order stays the same between runs.
    const QStringList Files = Folder.entryList({QStringLiteral("*.pas")}, QDir::Files, QDir::Name);
    // An empty folder fails rather than passing with no scripts run.
    ASSERT_FALSE(Files.isEmpty());
    for (const QString& File : Files) {
        SCOPED_TRACE(File.toStdString());
        const TDialogScript S = ReadScript(Folder.filePath(File));
        QStringList Messages;
        const QStringList Faults = RunDialogScript(S, Messages);
        EXPECT_EQ(Faults, QStringList());
        EXPECT_EQ(Messages, S.Expected);
        // Runs pending deleteLater calls, so windows already queued for deletion are gone before
        // the top-level count.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Each script must leave no top-level window, so the next script's poll sees only its own
        // dialogs.
        EXPECT_EQ(QApplication::topLevelWidgets().size(), 0) << "windows left after the run";
    }
}
