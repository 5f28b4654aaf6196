// Template scripts: totals a script computes, the events in the order the
// format runs them, the report's objects as script objects, functions of
// the script in [expressions], two-pass reports, and scripts that do not
// compile or fail while the report runs.
#include "ReportTestSupport.h"

#include "report/Export.h"
#include "report/Report.h"
#include "report/ReportScript.h"
#include "script/StdClasses.h"
#include "script/Supervision.h"
#include "support/PeakMemory.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

struct Run {
    Report report;
    Status status;
    QStringList all; // texts of every page in order
};

std::unique_ptr<Run> Prepare(const QByteArray& xml, TableDataSource* source,
                             const QList<std::pair<QString, QString>>& variables = {})
{
    auto r = std::make_unique<Run>();
    r->report.setLocale(QLocale::c());
    r->status = r->report.loadFromBytes(xml);
    if (!r->status)
        return r;
    if (source)
        r->report.addDataSource(source);
    for (const auto& v : variables)
        r->report.setVariable(v.first, v.second);
    r->status = r->report.prepare();
    for (const PreparedPage& p : r->report.prepared().pages)
        r->all += Texts(p);
    return r;
}

const Primitive* FindText(const Report& r, const QString& text)
{
    for (const PreparedPage& p : r.prepared().pages)
        for (const Primitive& it : p.items)
            if (it.kind == Primitive::Kind::Text && it.text == text)
                return &it;
    return nullptr;
}

// A company list grouped by city whose totals only the script computes:
// it sums in the data band's OnBeforePrint and writes the group footer's
// and the summary's memos through FormatFloat, as stored templates do.
QByteArray ScriptTotalsTemplate()
{
    const QString script = QStringLiteral(R"(var
  GroupTotal, GrandTotal: Extended;
  Rows: Integer;

procedure GroupHeader1OnBeforePrint(Sender: TfrxComponent);
begin
  GroupTotal := 0;
end;

procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  GroupTotal := GroupTotal + <Companies."amount">;
  GrandTotal := GrandTotal + <Companies."amount">;
  Rows := Rows + 1;
end;

procedure GroupFooter1OnBeforePrint(Sender: TfrxComponent);
begin
  MemoGroupTotal.Text := 'Spolu ' + <Companies."city"> + ': ' + FormatFloat('#,##0.00', GroupTotal);
end;

procedure ReportSummary1OnBeforePrint(Sender: TfrxComponent);
begin
  MemoGrand.Memo.Text := 'Celkom (' + IntToStr(Rows) + '): ' + FormatFloat('#,##0.00', GrandTotal);
end;

begin
end.)");
    const QString bands =
        Band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 500, 22,
             Memo(QStringLiteral("MemoPage"), 500, 2, 200, 18, QStringLiteral("[Page#] / [TotalPages#]")))
        + Band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 80, 20,
               Memo(QStringLiteral("MemoCity"), 0, 0, 300, 18, QStringLiteral("[Companies.\"city\"]")),
               QStringLiteral(R"(Condition="Companies.&#34;city&#34;" OnBeforePrint="GroupHeader1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 120, 18.9,
               Memo(QStringLiteral("MemoName"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="MasterData1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), 160, 22,
               Memo(QStringLiteral("MemoGroupTotal"), 0, 2, 400, 18, QString()),
               QStringLiteral(R"(OnBeforePrint="GroupFooter1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("ReportSummary1"), 220, 22,
               Memo(QStringLiteral("MemoGrand"), 0, 2, 400, 18, QString()),
               QStringLiteral(R"(OnBeforePrint="ReportSummary1OnBeforePrint")"));
    return ScriptedFr3(script, bands);
}

} // namespace

TEST(ReportScript, TotalsComputedByTheScriptPrintInTheFootersAndThePdf)
{
    TableDataSource companies = Companies(100);
    auto r = Prepare(ScriptTotalsTemplate(), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();
    // 10.5 * (1 + ... + 50) and 10.5 * (51 + ... + 100), in the report's locale as its display formats.
    EXPECT_TRUE(r->all.contains(QStringLiteral("Spolu Bratislava: 13,387.50"))) << r->all.join(u'|').toStdString();
    EXPECT_TRUE(r->all.contains(QStringLiteral("Spolu Košice: 39,637.50")));
    EXPECT_TRUE(r->all.contains(QStringLiteral("Celkom (100): 53,025.00")));
    const int pages = r->report.pageCount();
    ASSERT_GE(pages, 2);
    EXPECT_TRUE(r->all.contains(QStringLiteral("1 / %1").arg(pages)));

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("totals.pdf"));
    ASSERT_TRUE(exportPdf(r->report.prepared(), file));
    QString err;
    const QString text = RunTool(QStringLiteral("pdftotext"), {file, QStringLiteral("-")}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Celkom (100): 53,025.00"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Spolu Košice: 39,637.50")));

    // Preparing again starts the script afresh (its totals do not grow).
    ASSERT_TRUE(r->report.prepare());
    EXPECT_NE(FindText(r->report, QStringLiteral("Celkom (100): 53,025.00")), nullptr);
}

TEST(ReportScript, EventsRunInTheFormatsOrder)
{
    QTemporaryDir dir;
    // The script writes its trace where a template's script may: into a
    // folder of the client's own.
    borvik::script::setConfinedWrites({{dir.path()}, {}});
    const QString traceFile = dir.filePath(QStringLiteral("trace.txt"));
    const QString script = QStringLiteral(R"(var Trace: TStringList;
procedure Note(const S: String); begin Trace.Add(S); end;
procedure ReportStart(Sender: TfrxComponent); begin Trace := TStringList.Create; Note('report start'); end;
procedure ReportStop(Sender: TfrxComponent); begin Note('report stop'); Trace.SaveToFile('%1'); end;
procedure PageBefore(Sender: TfrxComponent); begin Note('page before'); end;
procedure PageAfter(Sender: TfrxComponent); begin Note('page after'); end;
procedure BandBefore(Sender: TfrxComponent); begin Note(TfrxComponent(Sender).Name + ' before'); end;
procedure BandAfterData(Sender: TfrxComponent); begin Note(TfrxComponent(Sender).Name + ' after data'); end;
procedure BandCalc(Sender: TfrxComponent); begin Note(TfrxComponent(Sender).Name + ' height'); end;
procedure BandAfter(Sender: TfrxComponent); begin Note(TfrxComponent(Sender).Name + ' after'); end;
procedure MasterDetail(Sender: TfrxComponent); begin Note(TfrxComponent(Sender).Name + ' master-detail'); end;
procedure MemoBefore(Sender: TfrxComponent); begin Note('memo before: ' + TfrxMemoView(Sender).Text); end;
procedure MemoAfterData(Sender: TfrxComponent); begin Note('memo after data: ' + TfrxMemoView(Sender).Text); end;
procedure MemoAfter(Sender: TfrxComponent); begin Note('memo after'); end;
begin
end.)")
                               .arg(traceFile);
    const QString bandEvents = QStringLiteral(
        R"(OnBeforePrint="BandBefore" OnAfterData="BandAfterData" OnAfterCalcHeight="BandCalc" OnAfterPrint="BandAfter")");
    const QString bands =
        Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Master"), 100, 20,
             Memo(QStringLiteral("M1"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]"),
                  QStringLiteral(R"(OnBeforePrint="MemoBefore" OnAfterData="MemoAfterData" OnAfterPrint="MemoAfter")")),
             QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" )") + bandEvents)
        + Band(QStringLiteral("TfrxDetailData"), QStringLiteral("Detail"), 140, 20,
               Memo(QStringLiteral("D1"), 0, 0, 300, 18, QStringLiteral("[Items.\"name\"]")),
               QStringLiteral(R"(DataSet="Items" DataSetName="Items" OnMasterDetail="MasterDetail" OnBeforePrint="BandBefore")"));
    QByteArray xml = ScriptedFr3(script, bands, QStringLiteral(R"(OnStartReport="ReportStart" OnStopReport="ReportStop")"));
    xml.replace("<TfrxReportPage Name=\"Page1\"",
                "<TfrxReportPage Name=\"Page1\" OnBeforePrint=\"PageBefore\" OnAfterPrint=\"PageAfter\"");
    TableDataSource companies = Companies(1);
    TableDataSource items(QStringLiteral("Items"), {QStringLiteral("name")});
    items.addRow({Value(QStringLiteral("Item"))});
    Report report;
    ASSERT_TRUE(report.loadFromBytes(xml));
    report.addDataSource(&companies);
    report.addDataSource(&items);
    ASSERT_TRUE(report.prepare());
    EXPECT_TRUE(report.scriptMessages().empty()) << ScriptMessages(report).toStdString();
    QFile f(traceFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList trace = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QStringList expected{
        QStringLiteral("report start"),
        QStringLiteral("page before"),
        QStringLiteral("Master before"),
        // The memo's handler runs before its text is evaluated, and sees
        // the evaluated text once the data is filled in.
        QStringLiteral("memo before: [Companies.\"name\"]"),
        QStringLiteral("memo after data: Company 1"),
        QStringLiteral("Master after data"),
        QStringLiteral("Master height"),
        QStringLiteral("Master after"),
        QStringLiteral("memo after"),
        QStringLiteral("Detail master-detail"),
        QStringLiteral("Detail before"),
        QStringLiteral("page after"),
        QStringLiteral("report stop"),
    };
    EXPECT_EQ(trace, expected) << trace.join(u'\n').toStdString();
}

TEST(ReportScript, ObjectsAreScriptObjectsByName)
{
    const QString script = QStringLiteral(R"(procedure Title1OnBeforePrint(Sender: TfrxComponent);
begin
  Hidden.Visible := False;
  Styled.Font.Color := clRed;
  Styled.Font.Style := [fsBold, fsItalic];
  Styled.Font.Size := 12;
  Styled.Font.Name := 'Courier New';
  Styled.Color := clYellow;
  Styled.Frame.Typ := [ftLeft, ftBottom];
  Styled.HAlign := haRight;
  Moved.Left := 200;
  Moved.Top := 5;
  Moved.Width := 150;
  Listed.Lines.Clear;
  Listed.Lines.Add('first');
  Listed.Lines.Add('second');
  Expr.Text := 'Name: [Companies."name"], page [Page#]';
  if Styled.Font.Size = 12 then Checks.Text := 'size ok';
  Checks.Text := Checks.Text + ', ' + Moved.Name + ' ' + FloatToStr(Moved.Left);
  Band2.Visible := False;
  Title1.Height := 80;
end;

begin
end.)");
    const QString bands =
        Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 20, 40,
             Memo(QStringLiteral("Hidden"), 0, 0, 100, 18, QStringLiteral("hidden text"))
                 + Memo(QStringLiteral("Styled"), 100, 0, 100, 18, QStringLiteral("styled"))
                 + Memo(QStringLiteral("Moved"), 0, 20, 100, 18, QStringLiteral("moved"))
                 + Memo(QStringLiteral("Listed"), 300, 0, 100, 40, QStringLiteral("old"))
                 + Memo(QStringLiteral("Expr"), 400, 0, 300, 18, QString())
                 + Memo(QStringLiteral("Checks"), 0, 40, 300, 18, QString()),
             QStringLiteral(R"(OnBeforePrint="Title1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Band2"), 100, 20,
               Memo(QStringLiteral("Row"), 0, 0, 100, 18, QStringLiteral("row [Line#]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"))
        + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 200, 20,
               Memo(QStringLiteral("After"), 0, 0, 300, 18, QStringLiteral("after")));
    TableDataSource companies = Companies(3);
    auto r = Prepare(ScriptedFr3(script, bands), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();

    EXPECT_EQ(FindText(r->report, QStringLiteral("hidden text")), nullptr);
    const Primitive* styled = FindText(r->report, QStringLiteral("styled"));
    ASSERT_NE(styled, nullptr);
    EXPECT_EQ(styled->textColor, QColor(Qt::red));
    EXPECT_EQ(styled->fontStyle, FontBold | FontItalic);
    EXPECT_EQ(styled->fontPixels, 16.0);
    EXPECT_EQ(styled->fontFamily, QStringLiteral("Courier New"));
    EXPECT_EQ(styled->fill, QColor(Qt::yellow));
    EXPECT_EQ(styled->frameLines, FrameLeft | FrameBottom);
    EXPECT_EQ(styled->hAlign, HAlign::Right);
    const Primitive* moved = FindText(r->report, QStringLiteral("moved"));
    ASSERT_NE(moved, nullptr);
    EXPECT_DOUBLE_EQ(moved->rect.left(), 200 + 10 * kPixelsPerMm);
    EXPECT_DOUBLE_EQ(moved->rect.width(), 150);
    EXPECT_NE(FindText(r->report, QStringLiteral("first\nsecond")), nullptr);
    // Text a script writes has its [expressions] evaluated when it prints.
    EXPECT_NE(FindText(r->report, QStringLiteral("Name: Company 1, page 1")), nullptr) << r->all.join(u'|').toStdString();
    EXPECT_NE(FindText(r->report, QStringLiteral("size ok, Moved 200")), nullptr);
    // The hidden data band prints no row; the title grew to 80 pixels.
    EXPECT_FALSE(r->all.contains(QStringLiteral("row 1")));
    const Primitive* after = FindText(r->report, QStringLiteral("after"));
    ASSERT_NE(after, nullptr);
    EXPECT_DOUBLE_EQ(after->rect.top(), 10 * kPixelsPerMm + 80);
}

// What the format's scripts write and the dialect accepts: a set member
// for the set of it alone, a frame's style, and nil for an object
// property; a refusal that remains names its line.
TEST(ReportScript, SetMembersFrameStylesAndNilAsTheFormatWritesThem)
{
    QTemporaryDir dir;
    const QString logo = RedPicture(dir.path(), QStringLiteral("logo.png"));
    const QString script = QStringLiteral(R"(procedure Title1OnBeforePrint(Sender: TfrxComponent);
begin
  Bold.Font.Style := fsBold;
  Both.Font.Style := fsItalic;
  Both.Font.Style := Both.Font.Style + fsUnderline - fsItalic + fsBold;
  if Bold.Font.Style = fsBold then Checks.Text := 'bold';
  if fsBold in Both.Font.Style then Checks.Text := Checks.Text + ' both';
  Double.Frame.Typ := [ftTop];
  Double.Frame.Style := fsDouble;
  Dashed.Frame.Typ := [ftTop];
  Dashed.Frame.Style := fsDash;
  if Dashed.Frame.Style = fsDash then Checks.Text := Checks.Text + ' dash';
  Kept.Picture.LoadFromFile('%1');
  Cleared.Picture.LoadFromFile('%1');
  Cleared.Picture := nil;
  Copied.Picture := Kept.Picture;
end;

begin
  Rows.DataSet := nil;
  Rows.RowCount := 2;
end.)")
                               .arg(logo);
    const QString bands =
        Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 20, 60,
             Memo(QStringLiteral("Bold"), 0, 0, 100, 18, QStringLiteral("bold"))
                 + Memo(QStringLiteral("Both"), 100, 0, 100, 18, QStringLiteral("both"))
                 + Memo(QStringLiteral("Double"), 200, 0, 100, 18, QStringLiteral("double"))
                 + Memo(QStringLiteral("Dashed"), 300, 0, 100, 18, QStringLiteral("dashed"))
                 + Memo(QStringLiteral("Checks"), 0, 20, 300, 18, QString())
                 + QStringLiteral(R"(<TfrxPictureView Name="Kept" Left="400" Top="0" Width="40" Height="20"/>)")
                 + QStringLiteral(R"(<TfrxPictureView Name="Cleared" Left="450" Top="0" Width="40" Height="20"/>)")
                 + QStringLiteral(R"(<TfrxPictureView Name="Copied" Left="500" Top="0" Width="40" Height="20"/>)"),
             QStringLiteral(R"(OnBeforePrint="Title1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Rows"), 100, 20,
               Memo(QStringLiteral("Row"), 0, 0, 100, 18, QStringLiteral("row [Line#]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"));
    TableDataSource companies = Companies(3);
    auto r = Prepare(ScriptedFr3(script, bands), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();
    const Primitive* bold = FindText(r->report, QStringLiteral("bold"));
    const Primitive* both = FindText(r->report, QStringLiteral("both"));
    ASSERT_TRUE(bold && both);
    EXPECT_EQ(bold->fontStyle, FontBold);
    EXPECT_EQ(both->fontStyle, FontBold | FontUnderline);
    EXPECT_NE(FindText(r->report, QStringLiteral("bold both dash")), nullptr) << r->all.join(u'|').toStdString();
    const Primitive* doubled = FindText(r->report, QStringLiteral("double"));
    const Primitive* dashed = FindText(r->report, QStringLiteral("dashed"));
    ASSERT_TRUE(doubled && dashed);
    EXPECT_EQ(doubled->frameLines, FrameTop);
    EXPECT_EQ(doubled->frameStyle, Qt::SolidLine); // a double frame is drawn single
    EXPECT_EQ(dashed->frameStyle, Qt::DashLine);
    int pictures = 0;
    for (const Primitive& p : r->report.prepared().pages.at(0).items)
        if (p.kind == Primitive::Kind::Image && !p.image.isNull())
            ++pictures;
    EXPECT_EQ(pictures, 2); // kept and copied; the cleared one is empty
    // A data band without its data set prints its row count.
    EXPECT_TRUE(r->all.contains(QStringLiteral("row 2")));
    EXPECT_FALSE(r->all.contains(QStringLiteral("row 3")));

    // What the dialect still refuses is told with its line.
    const QString refused = QStringLiteral("procedure Title1OnBeforePrint(Sender: TfrxComponent);\nbegin\n"
                                           "  Bold.Font.Style := fsDouble;\n  Bold.Font := nil;\nend;\nbegin end.");
    auto bad = Prepare(ScriptedFr3(refused, bands), &companies);
    ASSERT_TRUE(bad->status);
    std::vector<int> lines;
    for (const ReportScriptMessage& m : bad->report.scriptMessages()) lines.push_back(m.line);
    EXPECT_EQ(lines, (std::vector<int>{3, 4})) << ScriptMessages(bad->report).toStdString();
}

// Seen in stored templates: a text written to a memo's lines, a matrix
// code's Text, and a variable written <[Name]> in the script.
TEST(ReportScript, LinesFromATextABarcodesTextAndBracketedVariables)
{
    const QString script = QStringLiteral(R"(procedure Rows1OnBeforePrint(Sender: TfrxComponent);
begin
  Address.Memo := <Companies."name"> + ', ' + <Companies."city">;
  Copied.Lines := Address.Memo;
  Amount.Memo := <Companies."amount">;
  if <Companies."amount"> > <[Limit]> then Over.Lines := 'over ' + IntToStr(<Line#>);
  Code.Text := 'code ' + <Companies."name">;
end;

begin
end.)");
    const QString bands = Band(
        QStringLiteral("TfrxMasterData"), QStringLiteral("Rows1"), 20, 40,
        Memo(QStringLiteral("Address"), 0, 0, 200, 18, QString())
            + Memo(QStringLiteral("Copied"), 200, 0, 200, 18, QString())
            + Memo(QStringLiteral("Over"), 400, 0, 100, 18, QStringLiteral("under"))
            + Memo(QStringLiteral("Amount"), 400, 20, 100, 18, QString())
            + QStringLiteral(R"(<TfrxBarcode2DView Name="Code" Left="500" Top="0" Width="38" Height="38" BarType="bcCodeQR"/>)")
            + QStringLiteral(R"(<TfrxBarcode2DView Name="Kept" Left="550" Top="0" Width="38" Height="38" BarType="bcCodeQR" Text="row [Line#]"/>)"),
        QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="Rows1OnBeforePrint")"));
    TableDataSource companies = Companies(2); // amounts 10.5 and 21
    auto r = Prepare(ScriptedFr3(script, bands), &companies, {{QStringLiteral("Limit"), QStringLiteral("15")}});
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();
    EXPECT_EQ(r->all.count(QStringLiteral("Company 1, Bratislava")), 2) << r->all.join(u'|').toStdString();
    EXPECT_EQ(r->all.count(QStringLiteral("Company 2, Košice")), 2);
    EXPECT_TRUE(r->all.contains(QStringLiteral("under")));
    EXPECT_TRUE(r->all.contains(QStringLiteral("over 2")));
    EXPECT_TRUE(r->all.contains(QStringLiteral("10.5")) && r->all.contains(QStringLiteral("21")));
    QStringList codes;
    for (const Primitive& p : r->report.prepared().pages.at(0).items)
        if (p.kind != Primitive::Kind::Text && !p.sheetText.isEmpty())
            codes << p.sheetText;
    EXPECT_EQ(codes, (QStringList{QStringLiteral("code Company 1"), QStringLiteral("row 1"), QStringLiteral("code Company 2"),
                                  QStringLiteral("row 2")}));
}

TEST(ReportScript, ScriptFunctionsVariablesAndTheLibraryInExpressions)
{
    const QString script = QStringLiteral(R"(var Counter: Integer;
function Twice(X: Extended): Extended;
begin
  Result := X * 2;
end;

function Greeting: String;
begin
  Result := 'Hello ' + Get('Heading');
end;

procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Counter := Counter + 1;
  if <Line#> = 2 then Set('Heading', '''Second''');
  Report.Variables['Seen'] := Report.Variables['Seen'] + 1;
end;

begin
  Report.Variables['Seen'] := 0;
end.)");
    const QString rowText = QStringLiteral(
        "[Counter]|[Twice(<Companies.\"amount\">)]|[FormatFloat('0.000', <Companies.\"amount\">)]|"
        "[Copy(<Companies.\"name\">, 1, 3)]|[Pos('any', <Companies.\"name\">)]|[Round(2.5)]|[Int(7.9)]|"
        "[YearOf(<Companies.\"created\">)]-[MonthOf(<Companies.\"created\">)]-[DayOf(<Companies.\"created\">)]|"
        "[Greeting]|[Seen]|[Trim('  x  ')]|[StrToFloat('1.25') + Frac(3.5)]|[Row.Name]");
    const QString bands = Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                               Memo(QStringLiteral("Row"), 0, 0, 700, 18, rowText),
                               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="MasterData1OnBeforePrint")"));
    TableDataSource companies = Companies(2);
    auto r = Prepare(ScriptedFr3(script, bands), &companies, {{QStringLiteral("Heading"), QStringLiteral("'First'")}});
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();
    ASSERT_EQ(r->all.size(), 2);
    EXPECT_EQ(r->all[0], QStringLiteral("1|21|10.500|Com|5|2|7|2024-1-2|Hello First|1|x|1.75|Row"));
    EXPECT_EQ(r->all[1], QStringLiteral("2|42|21.000|Com|5|2|7|2024-1-3|Hello Second|2|x|1.75|Row"));
    // The program's variable is the same after the preparation.
    EXPECT_EQ(r->report.variable(QStringLiteral("Heading")), QStringLiteral("'First'"));
}

TEST(ReportScript, LibraryFunctionsWorkInTemplatesWithoutAScript)
{
    const QString bands = Band(
        QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
        Memo(QStringLiteral("Row"), 0, 0, 700, 18,
             QStringLiteral("[FormatFloat('#,##0.00', <Companies.\"amount\"> * 1000)] [UpperCase(<Companies.\"city\">)] "
                            "[FormatDateTime('dd.mm.yyyy', <Companies.\"created\">)] [NoSuchFunction(1)]"))
            // A date the library computes, in a date display format.
            + Memo(QStringLiteral("Due"), 0, 20, 200, 18, QStringLiteral("[IncDay(<Companies.\"created\">, 30)]"),
                   QStringLiteral(R"(DisplayFormat.Kind="fkDateTime" DisplayFormat.FormatStr="dd.mm.yyyy")")),
        QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"));
    TableDataSource companies = Companies(1);
    auto r = Prepare(ScriptedFr3(QString(), bands), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    ASSERT_EQ(r->all.size(), 2);
    EXPECT_EQ(r->all[0], QStringLiteral("10,500.00 KOŠICE 02.01.2024 "));
    EXPECT_EQ(r->all[1], QStringLiteral("01.02.2024"));
    EXPECT_TRUE(r->report.missingTexts({}).contains(QStringLiteral("Zostava nepozná funkciu NoSuchFunction")));
}

TEST(ReportScript, ChangesInAMemosOwnHandlerLastOnePrint)
{
    // The first row's handler replaces the memo's text; the next rows
    // print the template's text again, as the format does. A change the
    // band's handler makes stays.
    const QString script = QStringLiteral(R"(procedure NameOnBeforePrint(Sender: TfrxComponent);
begin
  if <Line#> = 1 then Name.Text := 'first row';
end;
procedure NameOnAfterData(Sender: TfrxComponent);
begin
  if Name.Value = 'Company 3' then Name.Text := '';
end;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  if <Line#> = 4 then Other.Text := 'from row 4';
end;
begin end.)");
    const QString bands = Band(
        QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
        Memo(QStringLiteral("Name"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]"),
             QStringLiteral(R"(OnBeforePrint="NameOnBeforePrint" OnAfterData="NameOnAfterData")"))
            + Memo(QStringLiteral("Other"), 300, 0, 300, 18, QStringLiteral("other")),
        QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="MasterData1OnBeforePrint")"));
    TableDataSource companies = Companies(5);
    auto r = Prepare(ScriptedFr3(script, bands), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();
    EXPECT_EQ(r->all, QStringList({QStringLiteral("first row"), QStringLiteral("other"), QStringLiteral("Company 2"),
                                   QStringLiteral("other"), QStringLiteral("other"), QStringLiteral("Company 4"),
                                   QStringLiteral("from row 4"), QStringLiteral("Company 5"),
                                   QStringLiteral("from row 4")}));
}

TEST(ReportScript, EngineAndTwoPassReports)
{
    // With DoublePass the page count is known on the first page, to the
    // expression and to the script alike; ShowBand prints a child band
    // from a handler; NewPage breaks the page.
    const QString script = QStringLiteral(R"(var Shown: Integer;
procedure PageHeader1OnBeforePrint(Sender: TfrxComponent);
begin
  HeaderText.Text := 'Strana ' + IntToStr(Engine.PageNo) + ' z ' + IntToStr(Engine.TotalPages);
end;
procedure MasterData1OnAfterPrint(Sender: TfrxComponent);
begin
  if Engine.FinalPass and (<Line#> = 2) then
  begin
    Engine.ShowBand(Note);
    Shown := Shown + 1;
  end;
  if <Line#> = 3 then Engine.NewPage;
end;
procedure SummaryOnBeforePrint(Sender: TfrxComponent);
begin
  Total.Text := 'shown ' + IntToStr(Shown) + ', free ' + IntToStr(Round(Engine.FreeSpace)) + ', y '
    + IntToStr(Round(Engine.CurY));
end;
begin end.)");
    const QString bands =
        Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 20, 20,
             Memo(QStringLiteral("HeaderText"), 0, 0, 300, 18, QString())
                 + Memo(QStringLiteral("HeaderExpr"), 300, 0, 300, 18, QStringLiteral("[Page#] of [TotalPages#]")),
             QStringLiteral(R"(OnBeforePrint="PageHeader1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
               Memo(QStringLiteral("Row"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnAfterPrint="MasterData1OnAfterPrint")"))
        + Band(QStringLiteral("TfrxChild"), QStringLiteral("Note"), 300, 20,
               Memo(QStringLiteral("NoteText"), 0, 0, 300, 18, QStringLiteral("note after [Companies.\"name\"]")))
        + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary"), 400, 20,
               Memo(QStringLiteral("Total"), 0, 0, 300, 18, QString()),
               QStringLiteral(R"(OnBeforePrint="SummaryOnBeforePrint")"));
    TableDataSource companies = Companies(4);
    auto r = Prepare(ScriptedFr3(script, bands, QStringLiteral(R"(EngineOptions.DoublePass="True")")), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();
    ASSERT_EQ(r->report.pageCount(), 2);
    const QStringList first = Texts(r->report.prepared().pages[0]);
    EXPECT_EQ(first.mid(0, 2), QStringList({QStringLiteral("Strana 1 z 2"), QStringLiteral("1 of 2")}));
    EXPECT_EQ(first.mid(2), QStringList({QStringLiteral("Company 1"), QStringLiteral("Company 2"),
                                         QStringLiteral("note after Company 2"), QStringLiteral("Company 3")}));
    const QStringList second = Texts(r->report.prepared().pages[1]);
    ASSERT_EQ(second.size(), 4);
    EXPECT_EQ(second[0], QStringLiteral("Strana 2 z 2"));
    EXPECT_EQ(second[2], QStringLiteral("Company 4"));
    // The summary follows the header and one row, 40 px below the top
    // margin, with the rest of the 277 mm printable height free.
    EXPECT_EQ(second[3], QStringLiteral("shown 1, free %1, y 40").arg(std::lround(277 * kPixelsPerMm - 40)));
}

TEST(ReportScript, ExportTypeSwitchesABandBetweenPreviewAndSpreadsheet)
{
    const QString script = QStringLiteral(R"(procedure PageHeader1OnBeforePrint(Sender: TfrxComponent);
begin
  PageHeader1.Visible := <ExportType> <> 'XLS';
end;
begin end.)");
    const QString bands =
        Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 20, 20,
             Memo(QStringLiteral("Logo"), 0, 0, 300, 18, QStringLiteral("letterhead")),
             QStringLiteral(R"(OnBeforePrint="PageHeader1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
               Memo(QStringLiteral("Row"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"));
    TableDataSource companies = Companies(2);
    auto preview = Prepare(ScriptedFr3(script, bands), &companies);
    ASSERT_TRUE(preview->status);
    EXPECT_TRUE(preview->all.contains(QStringLiteral("letterhead")));
    auto xls = Prepare(ScriptedFr3(script, bands), &companies, {{QStringLiteral("ExportType"), QStringLiteral("'XLS'")}});
    ASSERT_TRUE(xls->status);

    // What each file holds, read back by independent readers.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("preview.pdf"));
    const QString sheet = dir.filePath(QStringLiteral("export.xls"));
    ASSERT_TRUE(exportPdf(preview->report.prepared(), pdf));
    ASSERT_TRUE(exportXls(xls->report.prepared(), sheet));
    QString err;
    const QString text = RunTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("letterhead")));
    const QString cells = RunTool(QStringLiteral("/usr/bin/python3"),
                                  {QStringLiteral("-c"), QStringLiteral(R"(import sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print('|'.join(str(sh.cell_value(r, c)) for r in range(sh.nrows) for c in range(sh.ncols) if sh.cell_value(r, c) != ''))
)"), sheet},
                                  &err);
    ASSERT_TRUE(err.isEmpty()) << err.toStdString();
    EXPECT_EQ(cells.trimmed(), QStringLiteral("Company 1|Company 2"));
}

TEST(ReportScript, HandlersThatLoopThroughTheEngineEndWithoutHarm)
{
    // A page break before the page's first page, a band that shows itself
    // and two child bands that show each other: the engine refuses each,
    // the report prints every row once.
    const QString script = QStringLiteral(R"(procedure PageBefore(Sender: TfrxComponent);
begin
  Engine.NewPage;
  Engine.ShowBand(MasterData1);
end;
procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Engine.ShowBand(MasterData1);
end;
procedure AOnBeforePrint(Sender: TfrxComponent);
begin
  Engine.ShowBand(B);
end;
procedure BOnBeforePrint(Sender: TfrxComponent);
begin
  Engine.ShowBand(A);
end;
begin end.)");
    const QString bands =
        Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
             Memo(QStringLiteral("Row"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]")),
             QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="MasterData1OnBeforePrint" Child="A")"))
        + Band(QStringLiteral("TfrxChild"), QStringLiteral("A"), 200, 10, QString(), QStringLiteral(R"(OnBeforePrint="AOnBeforePrint")"))
        + Band(QStringLiteral("TfrxChild"), QStringLiteral("B"), 300, 10,
               Memo(QStringLiteral("BText"), 0, 0, 300, 10, QStringLiteral("b")), QStringLiteral(R"(OnBeforePrint="BOnBeforePrint")"));
    QByteArray xml = ScriptedFr3(script, bands);
    xml.replace("<TfrxReportPage Name=\"Page1\"", "<TfrxReportPage Name=\"Page1\" OnBeforePrint=\"PageBefore\"");
    TableDataSource companies = Companies(3);
    auto r = Prepare(xml, &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_EQ(r->report.pageCount(), 1);
    EXPECT_EQ(r->all, QStringList({QStringLiteral("Company 1"), QStringLiteral("b"), QStringLiteral("Company 2"),
                                   QStringLiteral("b"), QStringLiteral("Company 3"), QStringLiteral("b")}));
    EXPECT_TRUE(ScriptMessages(r->report).contains(QStringLiteral("cannot be shown while it prints")))
        << ScriptMessages(r->report).toStdString();
}

struct FaultCase {
    const char* name;
    const char* script;
    ReportScriptMessage::Kind kind;
    int line;
    const char* mentions; // part of the message
};

class ReportScriptFaults : public ::testing::TestWithParam<FaultCase> {};

// The report prints in every case: without the script when it does not
// compile, with the rest of the script when a handler fails (reported
// once, not once per row).
TEST_P(ReportScriptFaults, ReportedOnceAndTheReportStillPrints)
{
    const FaultCase& c = GetParam();
    const QString bands = Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                               Memo(QStringLiteral("Row"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]")),
                               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="MasterData1OnBeforePrint")"));
    TableDataSource companies = Companies(30);
    auto r = Prepare(ScriptedFr3(QString::fromUtf8(c.script), bands), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_EQ(r->all.size(), 30) << c.name;
    ASSERT_EQ(r->report.scriptMessages().size(), 1u) << c.name << ": " << ScriptMessages(r->report).toStdString();
    const ReportScriptMessage& m = r->report.scriptMessages().front();
    EXPECT_EQ(m.kind, c.kind) << c.name;
    EXPECT_EQ(m.line, c.line) << c.name;
    EXPECT_TRUE(m.text.contains(QString::fromUtf8(c.mentions))) << c.name << ": " << m.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportScriptFaults,
    ::testing::Values(
        FaultCase{"syntax", "var X: Integer;\nprocedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  X := ;\nend;\nbegin end.",
                  ReportScriptMessage::Kind::Compile, 4, ""},
        FaultCase{"unknown function", "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Frobnicate(1);\nend;\nbegin end.",
                  ReportScriptMessage::Kind::Compile, 3, "Frobnicate"},
        FaultCase{"unknown object", "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n\n  Memo77.Text := 'x';\nend;\nbegin end.",
                  ReportScriptMessage::Kind::Compile, 4, "Memo77"},
        FaultCase{"error in every row", "var Zero: Integer;\nprocedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  Zero := 10 div Zero;\nend;\nbegin end.",
                  ReportScriptMessage::Kind::Run, 4, "zero"},
        FaultCase{"endless loop", "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nbegin\n  while True do ;\nend;\nbegin end.",
                  ReportScriptMessage::Kind::Run, 3, "budget"},
        FaultCase{"missing handler", "begin end.", ReportScriptMessage::Kind::Compile, 0,
                  "procedúra MasterData1OnBeforePrint udalosti MasterData1.OnBeforePrint v skripte nie je"},
        // A template's script writes only into the client's own folders.
        FaultCase{"file written elsewhere",
                  "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\nvar L: TStringList;\nbegin\n"
                  "  L := TStringList.Create;\n  L.SaveToFile('/tmp/borvik-template-write.txt');\nend;\nbegin end.",
                  ReportScriptMessage::Kind::Run, 5, "borvik-template-write"}),
    [](const ::testing::TestParamInfo<FaultCase>& info) {
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(ReportScript, WhatTheHandlersKeepCountsAgainstOneCeilingForTheWholeReport)
{
    // Each row's handler keeps 60 MB: no one handler comes near the
    // ceiling, all of them together pass it. The script ends there, named,
    // and the report prints the rest of its rows without it.
    constexpr int64_t ceiling = int64_t(256) << 20;
    const QString script = QStringLiteral("var Kept: TStringList;\n"
                                          "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
                                          "begin\n  Kept.Add(StringOfChar('k', 30000000));\nend;\n"
                                          "begin\n  Kept := TStringList.Create;\nend.");
    const QString bands = Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 20,
                               Memo(QStringLiteral("Row"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]")),
                               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="MasterData1OnBeforePrint")"));
    TableDataSource companies = Companies(12);
    borvik::script::setScriptMemoryCeiling(ceiling);
    const borvik::test::TPeakMemory peak;
    auto r = Prepare(ScriptedFr3(script, bands), &companies);
    const double added = peak.AddedMb();
    borvik::script::setScriptMemoryCeiling(0);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_EQ(r->all.size(), 12);
    ASSERT_EQ(r->report.scriptMessages().size(), 1u) << ScriptMessages(r->report).toStdString();
    EXPECT_EQ(r->report.scriptMessages().front().line, 4);
    EXPECT_EQ(r->report.scriptMessages().front().text, QStringLiteral("Out of memory"));
    EXPECT_LE(added, 1.1 * double(ceiling >> 20));
}

TEST(ReportScript, ReferencesInScriptTextBecomeGetCalls)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"X := <DS.\"field\">;", "X := Get('DS.\"field\"');"},
        {"if <Line#> mod 2 = 0 then", "if Get('Line#') mod 2 = 0 then"},
        {"X := <My Variable> + 1;", "X := Get('My Variable') + 1;"},
        {"if a<b then c := d>e;", "if a<b then c := d>e;"},
        {"S := '<Line#>'; // <Page#>", "S := '<Line#>'; // <Page#>"},
        {"if <DS.\"v\"> > <[Limit]> then", "if Get('DS.\"v\"') > Get('Limit') then"},
        {"x := y<[z]>w;", "x := y<[z]>w;"},
        {"Set('V', 1); x := [fsBold];", "SetVariable('V', 1); x := [fsBold];"},
        {"#language PascalScript\nbegin end.", "\nbegin end."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportScript::preprocess(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(ReportScript, AggregatesInScriptCodeReadTheirBandsRows)
{
    // The group footer's sums start again for each group; the summary's
    // cover every row; Min with two numbers stays the library's.
    const QString script = QStringLiteral(R"(procedure GroupFooter1OnBeforePrint(Sender: TfrxComponent);
begin
  MemoGroupTotal.Text := <Companies."city"> + ': ' + FormatFloat('#,##0.00', SUM(<Companies."amount">, MasterData1)) + ' / ' + IntToStr(Count(MasterData1));
end;
procedure ReportSummary1OnBeforePrint(Sender: TfrxComponent);
begin
  MemoGrand.Text := FormatFloat('0.00', Sum(<Companies."amount">)) + ' ' + FormatFloat('0.0', MAX(<Companies."amount">, MasterData1)) + ' ' + IntToStr(Min(3, 5)) + ' ' + FormatFloat('0.00', Avg(<Companies."amount">, MasterData1));
end;
begin end.)");
    const QString bands =
        Band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 80, 20, QString(),
             QStringLiteral(R"(Condition="Companies.&#34;city&#34;")"))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 120, 18.9,
               Memo(QStringLiteral("MemoName"), 0, 0, 300, 18, QStringLiteral("[Companies.\"name\"]")),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"))
        + Band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("GroupFooter1"), 160, 22,
               Memo(QStringLiteral("MemoGroupTotal"), 0, 2, 400, 18, QString()),
               QStringLiteral(R"(OnBeforePrint="GroupFooter1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("ReportSummary1"), 220, 22,
               Memo(QStringLiteral("MemoGrand"), 0, 2, 400, 18, QString()),
               QStringLiteral(R"(OnBeforePrint="ReportSummary1OnBeforePrint")"));
    TableDataSource companies = Companies(100);
    auto r = Prepare(ScriptedFr3(script, bands), &companies);
    ASSERT_TRUE(r->status) << r->status.error.toStdString();
    EXPECT_TRUE(r->report.scriptMessages().empty()) << ScriptMessages(r->report).toStdString();
    // 10.5 * (1 + ... + 50) and 10.5 * (51 + ... + 100), in the report's locale as its display formats.
    EXPECT_TRUE(r->all.contains(QStringLiteral("Bratislava: 13,387.50 / 50"))) << r->all.join(u'|').toStdString();
    EXPECT_TRUE(r->all.contains(QStringLiteral("Košice: 39,637.50 / 50")));
    EXPECT_TRUE(r->all.contains(QStringLiteral("53025.00 1050.0 3 530.25")));
}

TEST(ReportScript, AggregateCallsInScriptTextAreTold)
{
    const QSet<QString> bands{QStringLiteral("MASTERDATA1")};
    const struct {
        const char* in;
        const char* out;
        int calls;
    } cases[] = {
        {"X := SUM(<DS.\"a\">, MasterData1);", "X := ReportAggregate(0);", 1},
        {"X := Max(<DS.\"a\">, MasterData1) + Count(MasterData1);", "X := ReportAggregate(0) + ReportAggregate(1);", 2},
        {"X := Avg(<DS.\"a\">);", "X := ReportAggregate(0);", 1},
        {"X := Min(A, B) + Count(A);", "X := Min(A, B) + Count(A);", 0},
        {"X := Cross.Sum(<DS.\"a\">);", "X := Cross.Sum(Get('DS.\"a\"'));", 0},
        {"function Sum(A: Integer): Integer; begin end; X := Sum(1);", "function Sum(A: Integer): Integer; begin end; X := Sum(1);", 0},
        {"X := SUM(<DS.\"a\">,\nMasterData1);", "X := SUM(Get('DS.\"a\"'),\nMasterData1);", 0},
    };
    for (const auto& c : cases) {
        QStringList calls;
        EXPECT_EQ(ReportScript::preprocess(QString::fromUtf8(c.in), bands, &calls), QString::fromUtf8(c.out)) << c.in;
        EXPECT_EQ(calls.size(), c.calls) << c.in;
    }
}
