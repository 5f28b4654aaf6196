// The script host without a server: compiling, the runs of hooks and
// actions, their results when scripts fail, the `crm` and `form` objects,
// the library routines with behaviour of their own, and the catalogue of
// every declaration stored scripts may use.

#include "HostTestSupport.h"

#include "logic/CrmMain.h"
#include "script/host/ScriptDialogs.h"
#include "script/host/ScriptLibrary.h"
#include "support/WhenShown.h"
#include "script/host/ScriptObjects.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QFile>
#include <QComboBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace borvik::script;

namespace {

// A host compiled from Text (the compile must succeed).
std::unique_ptr<TCompiler> Compiled(const QString& Text)
{
    // The host is built on the heap so it can be returned. The compile is checked with EXPECT
    // rather than ASSERT because gtest's ASSERT only works in functions returning void. A failed
    // compile is therefore reported with the script text, and the host is still handed back.
    auto Host = std::make_unique<TCompiler>();
    Host->Code = Text;
    EXPECT_TRUE(Host->CompileCode()) << Text.toStdString();
    return Host;
}

} // namespace

TEST(ScriptHost, EmptyScriptCompilesSilentlyAndHooksAnswerTheirDefaults)
{
    // Rec collects every message a script shows. The empty list checked at the end proves that
    // none of these calls showed anything.
    TMessageRecorder Rec;
    TCompiler Host;
    ASSERT_TRUE(Host.CompileCode());
    // Empty Code counts as a successful compile, but nothing is compiled. Every later call
    // therefore takes its "no script" path.
    EXPECT_FALSE(Host.IsCompiled());
    EXPECT_TRUE(Host.CallScript(QStringLiteral("NEW")));
    // The second argument says whether the function must exist, and the third is the default. With
    // nothing compiled and existence not required, the default true comes back.
    EXPECT_TRUE(Host.RunBooleanFunction(QStringLiteral("CanSave"), false, true));
    // Even when the function is required, an empty script gives false without a message. The case
    // under HooksAreFound, with a real script, shows a message instead.
    EXPECT_FALSE(Host.RunBooleanFunction(QStringLiteral("CanSave"), true, false));
    EXPECT_FALSE(Host.RunCode());
    EXPECT_TRUE(Rec.Messages.isEmpty());
}

TEST(ScriptHost, CompileFailureShowsOneMessageNamingEveryLineAndError)
{
    TMessageRecorder Rec;
    TCompiler Host;
    Host.Code = QStringLiteral("procedure NEW;\nbegin\n  x := 1;\n  y := 2;\nend;");
    EXPECT_FALSE(Host.CompileCode());
    // Both errors arrive in one message: a header line, then one line per error.
    ASSERT_EQ(Rec.Messages.size(), 1);
    const QStringList Lines = Rec.Messages[0].split(u'\n');
    ASSERT_EQ(Lines.size(), 3) << Rec.Messages[0].toStdString();
    EXPECT_EQ(Lines[0], QStringLiteral("Wrong code!"));
    EXPECT_TRUE(Lines[1].startsWith(QStringLiteral("Riadok 3, stĺpec ")) && Lines[1].contains(QLatin1String("'x'")))
        << Lines[1].toStdString();
    EXPECT_TRUE(Lines[2].startsWith(QStringLiteral("Riadok 4, stĺpec ")) && Lines[2].contains(QLatin1String("'y'")))
        << Lines[2].toStdString();

    // A message box does not scroll: past 25 faults the rest is counted.
    QString Many = QStringLiteral("begin\n");
    for (int i = 0; i < 30; ++i)
        Many += QStringLiteral("  X%1 := 1;\n").arg(i);
    TCompiler Broken;
    Broken.Code = Many + QStringLiteral("end.");
    EXPECT_FALSE(Broken.CompileCode());
    ASSERT_EQ(Rec.Messages.size(), 2);
    const QStringList ManyLines = Rec.Messages[1].split(u'\n');
    ASSERT_EQ(ManyLines.size(), 27);
    EXPECT_TRUE(ManyLines[25].startsWith(QStringLiteral("Riadok 26, stĺpec 3: "))) << ManyLines[25].toStdString();
    EXPECT_EQ(ManyLines[26], QStringLiteral("… a ďalšie chyby: 5"));

    // The form's hooks then behave as for an empty script.
    EXPECT_TRUE(Host.CallScript(QStringLiteral("NEW")));
    EXPECT_TRUE(Host.RunBooleanFunction(QStringLiteral("CanSave"), false, true));

    // A failed recompile drops what compiled before.
    Host.Code = QStringLiteral("procedure NEW; begin end;");
    ASSERT_TRUE(Host.CompileCode());
    // This text does not compile here. Although the previous Code compiled, IsCompiled is false
    // afterwards.
    Host.Code = QStringLiteral("uses Classes; begin end.");
    EXPECT_FALSE(Host.CompileCode());
    EXPECT_FALSE(Host.IsCompiled());
}

TEST(ScriptHost, EveryHookCallStartsWithFreshGlobalsAndWithoutTheMainBlock)
{
    TMessageRecorder Rec;
    auto Host = Compiled(QStringLiteral(
        "var n: Integer; s: String;\n"
        "procedure Bump; begin n := n + 1; s := s + 'Ľ'; ShowMessage(IntToStr(n) + s); end;\n"
        "begin ShowMessage('main'); end."));
    // Globals are reset for each hook call: n starts at 0 and s empty each time. Both calls
    // therefore show "1Ľ", never "2ĽĽ". The main block's 'main' is never shown by a hook call.
    EXPECT_TRUE(Host->CallScript(QStringLiteral("Bump")));
    EXPECT_TRUE(Host->CallScript(QStringLiteral("Bump")));
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("1Ľ"), QStringLiteral("1Ľ")}));

    // After RunCode the same host still runs hooks.
    EXPECT_TRUE(Host->RunCode());
    EXPECT_TRUE(Host->CallScript(QStringLiteral("Bump")));
    EXPECT_EQ(Rec.Messages.mid(2), QStringList({QStringLiteral("main"), QStringLiteral("1Ľ")}));
}

TEST(ScriptHost, HooksAreFoundInAnyCaseAndMissingOnesAnswerFalseOrTheDefault)
{
    TMessageRecorder Rec;
    auto Host = Compiled(QStringLiteral(
        "procedure UpdateCaption; begin ShowMessage('caption'); end;\n"
        "function canclosEFORM: Boolean; begin Result := False; end;\n"
        "procedure Broken; begin RaiseException(erCustomError, 'boom'); end;"));
    // The name is matched regardless of case, so UPDATECAPTION finds UpdateCaption.
    EXPECT_TRUE(Host->CallScript(QStringLiteral("UPDATECAPTION")));
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("caption")}));
    // 'canclosEFORM' is found for CanCloseForm. Its False wins over the default true, which proves
    // the script's function ran.
    EXPECT_FALSE(Host->RunBooleanFunction(QStringLiteral("CanCloseForm"), false, true));

    // A missing procedure makes CallScript answer false.
    EXPECT_FALSE(Host->CallScript(QStringLiteral("AFTERSAVE")));
    // A missing function that is not required returns whatever default is passed: true, then
    // false.
    EXPECT_TRUE(Host->RunBooleanFunction(QStringLiteral("CanSave"), false, true));
    EXPECT_FALSE(Host->RunBooleanFunction(QStringLiteral("CanSave"), false, false));

    // A procedure that fails still counts as found; the error stays silent.
    EXPECT_TRUE(Host->CallScript(QStringLiteral("broken")));
    EXPECT_TRUE(Host->LastError().message.contains(QLatin1String("boom")));
    EXPECT_EQ(Rec.Messages.size(), 1);

    // A function that must exist but does not.
    EXPECT_FALSE(Host->RunBooleanFunction(QStringLiteral("CanSave"), true, true));
    EXPECT_EQ(Rec.Messages.last(), QStringLiteral("Script error: Function CanSave don't exists!"));
}

TEST(ScriptHost, BooleanHookGivesTheResultItHadWhenItEnded)
{
    struct Case {
        const char* Name;
        const char* Body;
        bool Expected;
    };
    // Each case is checked against the value Result held when the function stopped. A function
    // that never assigns Result gives False. A run-time error after Result := True still gives
    // True, including the access through a nil object.
    const Case Cases[] = {
        {"returns true", "Result := True;", true},
        {"returns false", "Result := False;", false},
        {"sets nothing", "", false},
        {"fails before setting its result", "StrToInt('x'); Result := True;", false},
        {"fails after setting its result", "Result := True; StrToInt('x');", true},
        {"fails after clearing its result", "Result := True; Result := False; RaiseException(erCustomError, 'no');", false},
        {"nil object", "Result := True; TStringList(nil).Add('x');", true},
    };
    TMessageRecorder Rec;
    for (const Case& C : Cases) {
        auto Host = Compiled(QStringLiteral("function CanSave: Boolean; begin %1 end;").arg(QString::fromUtf8(C.Body)));
        // The default passed is true, so an expected false can only come from the script itself.
        EXPECT_EQ(Host->RunBooleanFunction(QStringLiteral("CanSave"), false, true), C.Expected) << C.Name;
    }
    // None of the failing cases shows a message, so errors inside boolean hooks stay silent.
    EXPECT_TRUE(Rec.Messages.isEmpty());
}

TEST(ScriptHost, EventHandlerRunsOnASecondThreadWhileTheScriptWaits)
{
    TMessageRecorder Rec;
    // SafeString doubles the double quote, so a"b is shown as a""b in each row message.
    auto Host = Compiled(QStringLiteral(
        "var hits: Integer; w: TTestWorker;\n"
        "procedure OnRow(Sender: TObject); begin hits := hits + 1; ShowMessage('row ' + IntToStr(hits) + ' ' + SafeString('a\"b')); end;\n"
        "begin w := TTestWorker.Create; w.OnRow := @OnRow; w.Run(3); w.Free; ShowMessage('done ' + IntToStr(hits)); end."));
    // Run(3) calls OnRow three times before it returns. That is why 'done 3' sees all three
    // increments of hits.
    ASSERT_TRUE(Host->RunCode()) << Host->LastError().toString().toStdString();
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("row 1 a\"\"b"), QStringLiteral("row 2 a\"\"b"),
                                         QStringLiteral("row 3 a\"\"b"), QStringLiteral("done 3")}));
    // Rec.Threads holds the thread of each message in order. The first row message comes from a
    // thread other than the test's, while the final 'done' message comes from the test's own
    // thread.
    ASSERT_EQ(Rec.Threads.size(), 4u);
    EXPECT_NE(Rec.Threads[0], std::this_thread::get_id());
    EXPECT_EQ(Rec.Threads[3], std::this_thread::get_id());
}

// A row handler on a worker (the import) reaches the record form on the GUI
// thread: the form's widgets are never touched from the worker.
TEST(ScriptHost, FormCallsOfAHandlerOnAWorkerRunOnTheGuiThread)
{
    TMessageRecorder Rec;
    TFakeRecordForm Form;
    Form.Values[QStringLiteral("n")] = QStringLiteral("0");
    // Each of the three rows reads n through form.GetValue and writes n + 1 through form.SetValue.
    // Starting from "0", n ends at "3".
    auto Host = Compiled(QStringLiteral(
        "var w: TTestWorker;\n"
        "procedure OnRow(Sender: TObject); begin form.SetValue('n', IntToStr(StrToInt(form.GetValue('n')) + 1)); end;\n"
        "begin w := TTestWorker.Create; w.OnRow := @OnRow; w.RunWithEvents(3); w.Free; end."));
    Host->SetParentForm(&Form);
    ASSERT_TRUE(Host->RunCode()) << Host->LastError().toString().toStdString();
    EXPECT_EQ(Form.Values.value(QStringLiteral("n")), QStringLiteral("3"));
    // Six entries means three reads plus three writes. Every one must have run on the test's
    // thread, which is the GUI thread.
    ASSERT_EQ(Form.ValueThreads.size(), 6u);
    for (const std::thread::id& Id : Form.ValueThreads)
        EXPECT_EQ(Id, std::this_thread::get_id());
}

TEST(ScriptHost, FormObjectActsOnARecordFormOnly)
{
    TMessageRecorder Rec;
    // Each form member is read and written once. CallScript passes the name through to the form,
    // which records it in Called.
    const QString Text = QStringLiteral(
        "begin\n"
        "  form.SetValue('name', form.GetValue('name') + '!');\n"
        "  form.SetDataValue('company', 'C' + form.GetDataValue('company'));\n"
        "  form.Caption := 'Firma ' + form.ID + '/' + form.ParentType;\n"
        "  form.ParentID := 'P9';\n"
        "  form.CallScript('Recalc');\n"
        "  ShowMessage('[' + form.GetValue('name') + form.Caption + form.ParentID + ']');\n"
        "end.");

    TFakeRecordForm Form;
    Form.Values[QStringLiteral("name")] = QStringLiteral("Borvik");
    Form.DataValues[QStringLiteral("company")] = QStringLiteral("7");
    auto Host = Compiled(Text);
    Host->SetParentForm(&Form);
    ASSERT_TRUE(Host->RunCode()) << Host->LastError().toString().toStdString();
    // "Borvik" gets '!' appended. Company "7" becomes "C7".
    EXPECT_EQ(Form.Values.value(QStringLiteral("name")), QStringLiteral("Borvik!"));
    EXPECT_EQ(Form.DataValues.value(QStringLiteral("company")), QStringLiteral("C7"));
    // The caption is 'Firma ' + form.ID + '/' + form.ParentType, so the fake form must answer F1
    // and company for these two.
    EXPECT_EQ(Form.windowTitle(), QStringLiteral("Firma F1/company"));
    EXPECT_EQ(Form.Parent, QStringLiteral("P9"));
    EXPECT_EQ(Form.Called, QStringList({QStringLiteral("Recalc")}));

    // Another kind of window, and no window at all: reads are empty, writes
    // do nothing, and the script runs to its end.
    QWidget Other;
    // A plain QWidget is not a record form. Its title must survive the script's Caption
    // assignment.
    Other.setWindowTitle(QStringLiteral("main"));
    Host->SetParentForm(&Other);
    ASSERT_TRUE(Host->RunCode());
    EXPECT_EQ(Other.windowTitle(), QStringLiteral("main"));
    Host->SetParentForm(nullptr);
    ASSERT_TRUE(Host->RunCode());
    // mid(1) skips the first run's message. With the plain widget and with no parent, every read
    // is empty, so the message is just the two brackets.
    EXPECT_EQ(Rec.Messages.mid(1), QStringList({QStringLiteral("[]"), QStringLiteral("[]")}));
}

TEST(ScriptHost, CrmCarriesTheContextOfTheRun)
{
    TMessageRecorder Rec;
    auto Host = Compiled(QStringLiteral(
        "begin ShowMessage(crm.FormID + ';' + crm.ID + ';' + crm.IDs + ';' + crm.GridSelectedIDList + ';' +\n"
        "  crm.ParentID + ';' + crm.ParentType + ';' + crm.GetDropData + ';' + crm.GetDropTargetID); crm.Refresh; end."));

    // A grid action with three selected rows.
    TFakeGrid Grid;
    // This has three selected rows. ID is the first, "a". IDs joins them with '|', and
    // GridSelectedIDList quotes each one and separates them with commas. The drop data and drop
    // target, 'dropped' and 'T1', come from the fake grid.
    Grid.Selected = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    Host->Grid = &Grid;
    Host->FormID = QStringLiteral("G1");
    Host->ParentID = QStringLiteral("G1");
    Host->ParentType = QStringLiteral("company");
    ASSERT_TRUE(Host->RunCode());
    EXPECT_EQ(Rec.Messages.last(), QStringLiteral("G1;a;a|b|c;\"a\",\"b\",\"c\";G1;company;dropped;T1"));
    // crm.Refresh reaches the grid once per run.
    EXPECT_EQ(Grid.Refreshes, 1);

    // No selection: the IDs are the FormID.
    Grid.Selected.clear();
    // With an empty selection, ID and IDs fall back to FormID "G1" and the quoted list is empty.
    // The second Refresh brings Refreshes to 2.
    ASSERT_TRUE(Host->RunCode());
    EXPECT_EQ(Rec.Messages.last(), QStringLiteral("G1;G1;G1;;G1;company;dropped;T1"));

    // A toolbar action: no grid, so the grid members are empty and do nothing.
    Host->Grid = nullptr;
    Host->ParentID.clear();
    Host->ParentType.clear();
    Host->FormID = QStringLiteral("R5");
    // With no grid, the drop members are empty. ParentID and ParentType were cleared, so only
    // FormID fills the first three fields.
    ASSERT_TRUE(Host->RunCode());
    EXPECT_EQ(Rec.Messages.last(), QStringLiteral("R5;R5;R5;;;;;"));
    // Refreshes stays at 2 from the second run, so Refresh with no grid reaches nothing.
    EXPECT_EQ(Grid.Refreshes, 2);
}

TEST(ScriptHost, CatalogueOfEveryDeclarationCompiles)
{
    // Any error in building the environment is printed in full, so a broken declaration is named
    // before the compile below.
    EXPECT_TRUE(ScriptEnvironment()->errors().isEmpty()) << ScriptEnvironment()->errors().join(QLatin1String("\n")).toStdString();
    const QString Text = QStringLiteral(R"(
var
  ds: TCrmDataSet; f: TCrmForm; u: TUniObject; sl: TStringList; w: TForm;
  s, p: String; i: Integer; b: Boolean; d: TDateTime; e: Extended; c: Cardinal;
  y, m, dd, h, n, sec, ms: Word; big: Int64;
begin
  ds := TCrmDataSet.Create;
  ds := ds.Query('SELECT 1');
  ds := ds.ExecSQL('UPDATE x SET y = 1');
  b := ds.Step;
  s := ds.AsString(0) + ds.AsStringByName('a');
  b := ds.IsNull(0) or ds.IsNullByName('a');
  c := ds.RowsCount;
  ds.NullSupport := not ds.NullSupport;

  s := form.GetValue('a'); form.SetValue('a', s);
  s := form.GetDataValue('a'); form.SetDataValue('a', s);
  form.CallScript('X');
  form.Caption := form.Caption + form.ID + form.ParentType;
  form.ParentID := form.ParentID;

  u := TUniObject.Create;
  i := u.Add('a', 'b', True);
  u.FromDataSet(ds);
  u.Field['a'] := u.Field['a'];
  u.ID := u.ID;
  s := u.SQLInsertStart + u.SQLInsertValues;

  s := crm.ShowLookup('company', 'Title', True);
  f := crm.CreateForm('crm_company');
  f := crm.OpenForm('crm_company', '1');
  s := crm.GridSelectedID + crm.GridSelectedIDs + crm.GridSelectedIDList;
  b := crm.AclHaveAccess('company.edit');
  crm.PreviewReport('R', '1');
  crm.ExportReport('R', '1', 'pdf', 'CACHE:x.pdf', False, False);
  crm.Refresh;
  s := crm.GetDropData + crm.GetDropTargetID + crm.GetSettingsValue('a');
  sl := TStringList.Create;
  b := crm.RunSelectDialog('T', 'H', sl, i);
  crm.FocusSearch;
  crm.MassMailAddContactsByTags('1');
  crm.OpenURL('https://example.com');
  s := crm.FormID + crm.ID + crm.IDs + crm.ParentID + crm.ParentType;

  w := TForm.Create(nil);
  w.Left := w.Top + w.Width + w.Height; w.Caption := w.Caption; w.Hint := w.Hint;
  w.Visible := w.Enabled; w.Enabled := True; w.Show; w.Hide; w.SetFocus;
  b := w.Focused; i := w.ShowModal; w.Close;
  w.ModalResult := mrNone + mrOk + mrCancel + mrAbort + mrRetry + mrIgnore + mrYes + mrNo;

  d := EncodeDate(2020, 1, 2) + EncodeTime(1, 2, 3, 4);
  b := TryEncodeDate(2020, 1, 2, d) and TryEncodeTime(1, 2, 3, 4, d);
  DecodeDate(d, y, m, dd); DecodeTime(d, h, n, sec, ms);
  i := DayOfWeek(d);
  d := Date + Time + Now;
  big := DateTimeToUnix(d); d := UnixToDateTime(big);
  s := DateToStr(d); d := StrToDate('1.2.2020');
  s := FormatDateTime('d.m.yyyy', d);

  ShowMessage('a');
  s := Format('%d %s', [1, 'a']);
  s := ExecSQL('x') + RunSQL('x') + SQL('x') + Select('x');
  s := GetPipe(p, ';') + GetSQL(p);
  s := NewGUID + SafeString('a');
  b := MessageDlg('a');
  s := IntToStrFixed(1, 3, '0');
  i := StrToInt('1') + StrToIntDef('x', 0);
  s := MakeURL('A b');
  d := StrToTime('1:02:03');
  s := StringReplace('a', 'a', 'b');
  e := StrToFloatDef('1', 0) + DBStrToFloatDef('1.5', 0) + RoundTo(1.5, 0);
  s := FloatToStr(e) + FloatToDBStr(e);
  UploadFTPDirectory('a', True);
  b := UploadProductImage or UploadProductDocument or SaveWeb('c', '1');
  DownloadFTPDirectory('a', False);
  s := UserID + UserShortcut;
  CallAction('A', '1');
  d := IncDay(d, 1) + IncMinute(d, 2);
  f := NewForm('crm_company'); f := NewFormWithParent('crm_contact', '1');
  b := InputQuery('C', 'P', s);
  PreviewReport('R', '1'); EditReport('R', '1');
  s := SelectFile('') + LoadFile('x');
end.)");
    // The script is compiled straight against the shared environment and is never run. Calls such
    // as ExecSQL, OpenURL or UploadFTPDirectory are only checked for their signatures.
    const CompileResult Result = compile(Text, ScriptEnvironment());
    QStringList Messages;
    for (const auto& M : Result.messages)
        Messages << M.toString();
    EXPECT_TRUE(Result.ok()) << Messages.join(u'\n').toStdString();
    // Constructing the Executor loads the compiled unit. isLoaded shows that every declaration the
    // unit refers to can be resolved when loading, not just when compiling.
    Executor Exec(Result.unit, ScriptEnvironment());
    EXPECT_TRUE(Exec.isLoaded()) << Exec.loadError().toStdString();
}

TEST(ScriptHost, ScriptWindowsRunModallyAndGoAwayWithTheRun)
{
    TMessageRecorder Rec;
    // Top-level widgets are counted before the run so that leftovers from the run can be detected
    // afterwards.
    const auto Before = QApplication::topLevelWidgets().size();
    // g is created and never freed. The test expects the run to remove it anyway.
    auto Host = Compiled(QStringLiteral(
        "var f, g: TForm;\n"
        "begin\n"
        "  f := TForm.Create(nil); f.Caption := 'Výber'; f.Width := 320; f.Name := 'dlg';\n"
        "  ShowMessage(f.Caption + ' ' + IntToStr(f.Width) + ' ' + f.Name + ' ' + IntToStr(f.ShowModal));\n"
        "  g := TForm.Create(nil);\n"
        "  f.Free;\n"
        "  ShowMessage(f.Caption);\n"
        "end."));
    // Ends the modal run the way a dialog's OK button would.
    QTimer::singleShot(0, [] {
        // The zero-delay timer fires once ShowModal's event loop is running. done(1) makes
        // ShowModal return 1, which is the final number in the shown message.
        if (auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            Dialog->done(1);
    });
    EXPECT_FALSE(Host->RunCode()); // the freed window ends the run
    // Only one message appears: the f.Caption after f.Free does not get shown.
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("Výber 320 dlg 1")}));
    EXPECT_FALSE(Host->LastError().message.isEmpty());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), Before); // g went with the run
}

TEST(ScriptHost, StandardImportsCompileAndRun)
{
    // One small script per class of the standard imports, run through the host.
    const struct {
        const char* Name;
        const char* Text;
        const char* Shown;
    } Cases[] = {
        {"base classes", "var o: TObject; p: TPersistent; c: TComponent; begin c := TComponent.Create(nil); "
                         "c.Name := 'n'; o := c; ShowMessage(c.Name + ' ' + o.ClassName); c.Free; end.",
         "n TComponent"},
        {"lists", "var l: TStrings; begin l := TStringList.Create; l.Add('a'); l.Add('b'); "
                  "ShowMessage(IntToStr(l.Count) + l[1]); l.Free; end.",
         "2b"},
        {"streams", "var m: TStream; s: String; begin m := TMemoryStream.Create; m.Write('abc', 3); m.Position := 0; "
                    "s := '  '; m.Read(s, 2); ShowMessage(s + IntToStr(m.Size)); m.Free; end.",
         "ab3"},
        {"exceptions", "begin try RaiseException(erCustomError, 'x') except "
                       "ShowMessage(ExceptionToString(ExceptionType, ExceptionParam)) end; end.",
         "x"},
        {"controls", "var f: TForm; w: TWinControl; c: TControl; begin f := TForm.Create(nil); w := f; c := w; "
                     "c.Caption := 'okno'; ShowMessage(f.Caption); f.Free; end.",
         "okno"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        // A fresh recorder for each case keeps one case's messages out of the next case's
        // comparison.
        TMessageRecorder Rec;
        auto Host = Compiled(QString::fromUtf8(Case.Text));
        EXPECT_TRUE(Host->RunCode()) << Host->LastError().message.toStdString();
        EXPECT_EQ(Rec.Messages, QStringList({QString::fromUtf8(Case.Shown)}));
    }
}

TEST(ScriptHost, DialogsOfStandardControlsRunModally)
{
    TMessageRecorder Rec;
    const auto Before = QApplication::topLevelWidgets().size();
    // Controls are created with f as owner, and most are parented to f or to the group box. The
    // timer below inspects the dialog as Qt widgets while ShowModal waits. The stray TEdit created
    // with no owner must not outlive the run.
    auto Host = Compiled(QStringLiteral(R"(
var f: TForm; l: TLabel; e: TEdit; b: TButton; c: TCheckBox; r: TRadioButton; m: TMemo;
  cb: TComboBox; lb: TListBox; g: TGroupBox;
procedure Clicked(Sender: TObject);
begin
  ShowMessage('klik ' + TButton(Sender).Caption);
  lb.Items.Add('q');
end;
begin
  f := TForm.Create(nil); f.Caption := 'Dialóg';
  g := TGroupBox.Create(f); g.Parent := f; g.Caption := 'Skupina'; g.SetBounds(4, 4, 200, 120);
  l := TLabel.Create(f); l.Parent := g; l.Caption := 'Meno:';
  e := TEdit.Create(f); e.Parent := g; e.Text := 'Novák'; e.Top := 20;
  m := TMemo.Create(f); m.Parent := f; m.Text := 'poznámka'; m.Lines.Add('druhý riadok');
  c := TCheckBox.Create(f); c.Parent := f; c.Caption := 'Áno'; c.Checked := True;
  r := TRadioButton.Create(f); r.Parent := f; r.Checked := True;
  cb := TComboBox.Create(f); cb.Parent := f; cb.AddItem('x', nil); cb.Items.Add('y'); cb.ItemIndex := 1;
  lb := TListBox.Create(f); lb.Parent := f; lb.Items.Add('p'); lb.ItemIndex := 0;
  b := TButton.Create(f); b.Parent := f; b.Caption := 'OK'; b.ModalResult := mrOk; b.Default := True;
  b.OnClick := @Clicked;
  if f.ShowModal = mrOk then
    ShowMessage(l.Caption + ' ' + e.Text + ' ' + m.Lines[1] + ' ' + g.Caption + ' ' + BoolToStr(c.Checked, True) + ' '
      + BoolToStr(r.Checked, True) + ' ' + cb.Text + ' ' + IntToStr(lb.ItemIndex) + ' ' + lb.Items.Text);
  e := TEdit.Create(nil);
end.)"));
    // What the dialog shows when it opens; then the user presses OK.
    QStringList Shown;
    // This runs once the modal loop of f.ShowModal is active, so activeModalWidget is the script's
    // form.
    QTimer::singleShot(0, [&Shown] {
        QWidget* Dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(Dialog);
        // The combo shows "y" because ItemIndex is 1. The memo text is its two lines joined by a
        // newline.
        Shown << Dialog->findChild<QComboBox*>()->currentText() << Dialog->findChild<QPlainTextEdit*>()->toPlainText();
        // Clicking OK runs Clicked synchronously: 'klik OK' is shown and 'q' is added to the list
        // box. OK's mrOk then ends the modal run.
        for (auto* Button : Dialog->findChildren<QPushButton*>())
            if (Button->text() == QStringLiteral("OK"))
                Button->click();
        Shown << QString::number(Dialog->findChild<QListWidget*>()->count()); // the handler's item is shown
    });
    EXPECT_TRUE(Host->RunCode()) << Host->LastError().message.toStdString();
    EXPECT_EQ(Shown, QStringList({QStringLiteral("y"), QString::fromUtf8("poznámka\ndruhý riadok"), QStringLiteral("2")}));
    // lb.Items.Text ends every item with CR LF, so "p" and "q" become "p\r\nq\r\n". ItemIndex
    // stays 0 after 'q' is added. Both BoolToStr calls give 'True'.
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("klik OK"),
                                         QString::fromUtf8("Meno: Novák druhý riadok Skupina True True y 0 p\r\nq\r\n")}));
    EXPECT_EQ(QApplication::topLevelWidgets().size(), Before); // the window and the edit went with the run
}

TEST(ScriptLibrary, RoutinesWithBehaviourOfTheirOwn)
{
    struct Case {
        const char* Name;
        const char* Expr;
        const char* Expected;
    };
    // Each expression runs with p = 'a|b|c', q = 'abc' and r = 'x::y::z'. GetSQL returns the text
    // before the first bar and leaves the rest in its variable: "a" and "b|c". Without a bar, it
    // returns the whole text and empties the variable. RoundTo rounds halves to even: 0.125 to
    // 0.12, 1250 to 1200 and 1350 to 1400. The width 5 in IntToStrFixed includes the sign.
    // SafeString doubles both the backslash and the quote.
    const Case Cases[] = {
        {"GetSQL with two bars", "GetSQL(p) + '/' + p", "a/b|c"},
        {"GetSQL without a bar", "GetSQL(q) + '/' + q", "abc/"},
        {"GetPipe with a longer separator", "GetPipe(r, '::') + '/' + r", "x/y::z"},
        {"StringReplace respects case", "StringReplace('aAaA', 'a', '-')", "-A-A"},
        {"StringReplace with an empty pattern", "StringReplace('abc', '', '-')", "abc"},
        {"RoundTo two decimals, half to even", "FloatToDBStr(RoundTo(0.125, -2))", "0.12"},
        {"RoundTo hundreds, half to even", "FloatToDBStr(RoundTo(1250, 2)) + ' ' + FloatToDBStr(RoundTo(1350, 2))", "1200 1400"},
        {"IntToStrFixed fills after the sign", "IntToStrFixed(-42, 5, '0')", "-0042"},
        {"SafeString", "SafeString('a\\\"b')", "a\\\\\"\"b"},
        {"Format", "Format('%d-%s-%.2f', [7, 'x', 1.5])", "7-x-1.50"},
        {"uploads always answer no", "BoolToStr(UploadProductImage or UploadProductDocument, True)", "False"},
    };
    TMessageRecorder Rec;
    TScriptServices S = TMessageRecorder::Make(&Rec);
    // UploadFiles does nothing here. The upload routines are only checked for their False answer.
    S.UploadFiles = [](bool) {};
    TScopedScriptServices Scope(S);
    for (const Case& C : Cases) {
        auto Host = Compiled(QStringLiteral("var p, q, r: String; begin p := 'a|b|c'; q := 'abc'; r := 'x::y::z'; "
                                            "ShowMessage(%1); end.")
                                 .arg(QString::fromUtf8(C.Expr)));
        // Messages are cleared after compiling, so value(0) is this case's single message.
        Rec.Messages.clear();
        ASSERT_TRUE(Host->RunCode()) << C.Name << ": " << Host->LastError().toString().toStdString();
        EXPECT_EQ(Rec.Messages.value(0), QString::fromUtf8(C.Expected)) << C.Name;
    }

    // Bad input ends the script with a run-time error, silently.
    for (const char* Expr : {"RoundTo(1, 21)", "StrToInt('x')", "StrToTime('25:99')"}) {
        auto Host = Compiled(QStringLiteral("var e: Extended; begin e := %1; ShowMessage('ran on'); end.").arg(QLatin1String(Expr)));
        Rec.Messages.clear();
        EXPECT_FALSE(Host->RunCode()) << Expr;
        EXPECT_TRUE(Rec.Messages.isEmpty()) << Expr;
    }
}

TEST(ScriptLibrary, NumbersFollowTheUserSettings)
{
    // The same rule as forms and grids; SQL text keeps its point, and a
    // server value read as text is still its own number.
    const QLocale Before = UserNumberLocale();
    const struct {
        QLocale Settings;
        const char* Expr;
        const char* Expected;
    } Cases[] = {
        {QLocale(QLocale::Slovak, QLocale::Slovakia), "FloatToStr(1234.5)", "1 234,50"},
        {QLocale(QLocale::Slovak, QLocale::Slovakia), "FloatToDBStr(StrToFloat('1 234,5'))", "1234.5"},
        {QLocale(QLocale::Slovak, QLocale::Slovakia), "FloatToDBStr(StrToFloatDef('1,5', 0))", "1.5"},
        {QLocale(QLocale::Slovak, QLocale::Slovakia), "FloatToDBStr(StrToFloatDef('149.900', 0))", "149.9"},
        {QLocale(QLocale::Slovak, QLocale::Slovakia), "FloatToDBStr(StrToFloatDef('1.234,50', -1))", "-1"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "FloatToStr(1234.5)", "1 234.50"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "FloatToDBStr(StrToFloatDef('1,5', -1))", "-1"},
        {QLocale(QLocale::German, QLocale::Germany), "FloatToDBStr(StrToFloatDef('1.234,5', 0))", "1234.5"},
    };
    TMessageRecorder Rec;
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expr);
        SetUserNumberLocale(C.Settings);
        auto Host = Compiled(QStringLiteral("begin ShowMessage(%1); end.").arg(QString::fromUtf8(C.Expr)));
        Rec.Messages.clear();
        ASSERT_TRUE(Host->RunCode()) << Host->LastError().toString().toStdString();
        EXPECT_EQ(Rec.Messages.value(0), QString::fromUtf8(C.Expected));
    }
    // Text that is no number is an error, never another number.
    SetUserNumberLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    // Under the US locale, '1,5' is not a number. The exception message is caught inside the
    // script, so RunCode still succeeds.
    auto Host = Compiled(QStringLiteral("begin try StrToFloat('1,5') except ShowMessage(ExceptionMessage) end; end."));
    Rec.Messages.clear();
    EXPECT_TRUE(Host->RunCode());
    EXPECT_EQ(Rec.Messages, QStringList{QStringLiteral("'1,5' is not a valid floating point value")});
    SetUserNumberLocale(Before);
}

TEST(ScriptLibrary, MessageDlgIsTrueForYesOnly)
{
    TMessageRecorder Rec;
    auto Host = Compiled(QStringLiteral("function Ask: Boolean; begin Result := MessageDlg('Zmazať?'); end;"));
    // The default passed is the opposite of the expected answer, so each result must come from the
    // dialog answer set in Rec.Answer. Only Yes gives true.
    for (auto [Answer, Expected] : {std::pair{TScriptAnswer::Yes, true}, std::pair{TScriptAnswer::No, false},
                                    std::pair{TScriptAnswer::Cancel, false}}) {
        Rec.Answer = Answer;
        EXPECT_EQ(Host->RunBooleanFunction(QStringLiteral("Ask"), true, !Expected), Expected);
    }
    // MessageDlg shows its text through the same recorder, so the question itself is the first
    // message.
    EXPECT_EQ(Rec.Messages.value(0), QStringLiteral("Zmazať?"));
}

TEST(ScriptLibrary, LoadFileJoinsLinesAndKeepsCarriageReturns)
{
    QTemporaryDir Dir;
    // Each file is written in full and closed when F goes out of scope, before its path is
    // returned for LoadFile to read.
    auto Write = [&](const char* Name, const QByteArray& Bytes) {
        QFile F(Dir.filePath(QString::fromLatin1(Name)));
        EXPECT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        return F.fileName();
    };
    TMessageRecorder Rec;
    // Every load compiles a fresh host with the path in the script text. The run result is
    // ignored, so only the shown messages count.
    auto Load = [&](const QString& File) {
        Rec.Messages.clear();
        auto Host = Compiled(QStringLiteral("begin ShowMessage('[' + LoadFile('%1') + ']'); end.").arg(File));
        Host->RunCode();
        return Rec.Messages;
    };
    // "Stôl\r\nkreslo" is 13 bytes, because ô takes two in UTF-8. Lines are joined with nothing
    // between them, and only the \n is dropped, so the \r stays.
    EXPECT_EQ(Load(Write("crlf.txt", "Stôl\r\nkreslo")),
              QStringList({QStringLiteral("13 bytes read from the stream using the UTF-8 encoding!"),
                           QStringLiteral("[Stôl\rkreslo]")}));
    // "a\nb\n" is 4 bytes and joins to "ab". A trailing newline adds nothing.
    EXPECT_EQ(Load(Write("lf.txt", "a\nb\n")),
              QStringList({QStringLiteral("4 bytes read from the stream using the UTF-8 encoding!"), QStringLiteral("[ab]")}));
    EXPECT_EQ(Load(Write("empty.txt", "")), QStringList({QStringLiteral("Nothing to read!"), QStringLiteral("[]")}));
    // A missing file shows no message at all, not even the bracketed result, so the script does
    // not reach its ShowMessage.
    EXPECT_TRUE(Load(Dir.filePath(QStringLiteral("missing.txt"))).isEmpty());
}

TEST(ScriptObjects, UniObjectBuildsInsertParts)
{
    TUniObject U;
    // With no fields added, the values part is just the empty parentheses.
    EXPECT_EQ(U.SQLInsertValues(), QStringLiteral("()"));
    // Add returns the new field's index: 0, then 1. The trailing space of the value is dropped, as
    // the later Field read shows.
    EXPECT_EQ(U.Add(QStringLiteral("name"), QStringLiteral("Say \"hi\" "), true), 0);
    EXPECT_EQ(U.Add(QStringLiteral("parent"), QStringLiteral("NULL"), false), 1);
    U.Add(QStringLiteral("path"), QStringLiteral("C:\\x"), true);
    EXPECT_EQ(U.SQLInsertStart(), QStringLiteral("name,parent,path"));
    // Quoted values are wrapped in double quotes, with inner quotes and backslashes doubled. The
    // unquoted NULL is written as it is.
    EXPECT_EQ(U.SQLInsertValues(), QStringLiteral("(\"Say \"\"hi\"\"\",NULL,\"C:\\\\x\")"));
    // Field names are matched regardless of case, so NAME finds name.
    EXPECT_EQ(U.Field(QStringLiteral("NAME")), QStringLiteral("Say \"hi\""));
    U.SetField(QStringLiteral("parent"), QStringLiteral("7"));
    EXPECT_EQ(U.Field(QStringLiteral("parent")), QStringLiteral("7"));
    // After SetField, parent is written in quotes as "7", although it was added unquoted.
    EXPECT_EQ(U.SQLInsertValues(), QStringLiteral("(\"Say \"\"hi\"\"\",\"7\",\"C:\\\\x\")"));
}

TEST(ScriptLibrary, InputQueryAndSelectFileAskTheUserInTheProgramsDialogs)
{
    InstallScriptDialogs(); // what the program's start-up installs
    TMessageRecorder Rec;
    QTemporaryDir Dir;
    // An empty file is created so the file dialog has a real file to select.
    const QString Chosen = Dir.filePath(QStringLiteral("import.csv"));
    QFile File(Chosen);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    File.close();

    QStringList Filters;
    // The handler runs once the file dialog is shown. It records the dialog's filters, selects the
    // prepared file and accepts, so SelectFile returns that path.
    WhenShown<QFileDialog>([&](QFileDialog& D) {
        Filters = D.nameFilters();
        // The dialog leaves the file name as typed while its name field has
        // the focus, which it takes when shown; a user would click a file.
        if (QWidget* Focused = QApplication::focusWidget())
            Focused->clearFocus();
        D.selectFile(Chosen);
        QMetaObject::invokeMethod(&D, "accept"); // the dialog's Open button
    });
    auto Pick = Compiled(QStringLiteral("begin ShowMessage(SelectFile('')); end."));
    ASSERT_TRUE(Pick->RunCode());
    EXPECT_EQ(Filters, (QStringList{QStringLiteral("Any file (*.*)"), QStringLiteral("Text file (*.txt)"),
                                    QStringLiteral("CSV file (*.csv)")}));
    EXPECT_EQ(Rec.Messages.value(0), Chosen);

    auto Ask = Compiled(QStringLiteral("var s: String; begin s := 'Borvik'; if InputQuery('Firma', 'Názov:', s) then "
                                       "ShowMessage('ok ' + s) else ShowMessage('no ' + s); end."));
    for (const bool Accept : {true, false}) {
        QString Prompt;
        WhenShown<QInputDialog>([&](QInputDialog& D) {
            // The dialog must open with the title, the label and the current value of s as its
            // text.
            Prompt = D.windowTitle() + u'|' + D.labelText() + u'|' + D.textValue();
            D.setTextValue(QStringLiteral("Borvik s.r.o."));
            // Accepting replaces s with the typed text and makes InputQuery true. Rejecting leaves
            // s as 'Borvik' and makes it false. The script runs to its end in both cases.
            Accept ? D.accept() : D.reject();
        });
        Rec.Messages.clear();
        ASSERT_TRUE(Ask->RunCode());
        EXPECT_EQ(Prompt, QStringLiteral("Firma|Názov:|Borvik"));
        EXPECT_EQ(Rec.Messages.value(0), Accept ? QStringLiteral("ok Borvik s.r.o.") : QStringLiteral("no Borvik"));
    }
}
