// Templates as others write them: texts in an older 8-bit code page, report
// objects named like the library's routines, the members, types and
// constants their scripts use, the format's standard names and functions,
// and dialog pages whose events run in the format's order.
#include "ReportTestSupport.h"

#include "report/DesignModel.h"
#include "report/kinds/DialogPage.h"
#include "report/Export.h"
#include "report/Renderer.h"
#include "report/Report.h"
#include "report/TemplateDocument.h"

#include <QDate>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace borvik::report;
using namespace reporttest;

namespace {

QStringList AllTexts(const Report& r)
{
    QStringList out;
    for (const PreparedPage& p : r.prepared().pages)
        out += Texts(p);
    return out;
}

} // namespace

TEST(TemplatesOfOthers, TextsInAnOlderCodePageAreReadInIt)
{
    // The declaration says UTF-8; the texts are in the writer's code page,
    // some mixed with UTF-8 in one file. The page is the one whose letters
    // the bytes make and the UTF-8 text uses; the fonts' character set
    // decides what the bytes do not, windows-1250 what nothing decides.
    struct Case {
        const char* what;
        QByteArray declaration;
        QByteArray fontCharset;
        QByteArray memo;   // as stored
        QByteArray script; // a string of the script, as stored
        QString expected;  // the memo as printed
        QString scripted;  // what the script sets, as printed
    };
    const QByteArray slovak1250("\x8a\x9d" "astn\xe1 \x9e" "aba"); // Šťastná žaba
    const QByteArray russian1251("\xea\xee\xef\xe8\xff");           // копия
    const QByteArray debitorka1251("\xc4\xe5\xe1\xe8\xf2\xee\xf0\xea\xe0");
    const QByteArray persian1256("\xc7\xe3\xc7\xe4\xca"); // امانت
    const QByteArray chineseGbk("\xc9\xcc\xce\xf1\xd6\xd0\xd0\xc4\xb7\xd1\xd3\xc3\xba\xcf\xbc\xc6");
    const Case cases[] = {
        {"windows-1250 without a word about it", "utf-8", "1", slovak1250, slovak1250, QStringLiteral("Šťastná žaba"),
         QStringLiteral("Šťastná žaba")},
        {"mixed with UTF-8", "utf-8", "1", slovak1250 + " / " + QStringLiteral("Košice").toUtf8(), slovak1250,
         QStringLiteral("Šťastná žaba / Košice"), QStringLiteral("Šťastná žaba")},
        {"the fonts' character set names Cyrillic", "utf-8", "204", russian1251, russian1251, QStringLiteral("копия"),
         QStringLiteral("копия")},
        {"the declaration names the code page", "windows-1251", "1", russian1251, russian1251, QStringLiteral("копия"),
         QStringLiteral("копия")},
        {"8-bit Cyrillic, fonts silent", "utf-8", "1", debitorka1251, debitorka1251, QStringLiteral("Дебиторка"),
         QStringLiteral("Дебиторка")},
        {"UTF-8 Cyrillic beside 8-bit Cyrillic", "utf-8", "1", QStringLiteral("Ведомость ").toUtf8() + russian1251,
         russian1251, QStringLiteral("Ведомость копия"), QStringLiteral("копия")},
        {"Portuguese beside UTF-8 Portuguese", "utf-8", "1", "Padr\xe3o / " + QStringLiteral("Emissão").toUtf8(),
         "Padr\xe3o", QStringLiteral("Padrão / Emissão"), QStringLiteral("Padrão")},
        {"Persian beside UTF-8 Persian", "utf-8", "1", persian1256 + " / " + QStringLiteral("رسید").toUtf8(), persian1256,
         QStringLiteral("امانت / رسید"), QStringLiteral("امانت")},
        {"double-byte Chinese, the fonts naming the Western set", "utf-8", "0", chineseGbk, chineseGbk,
         QStringLiteral("商务中心费用合计"), QStringLiteral("商务中心费用合计")},
        {"a letter every page has: the fonts decide", "utf-8", "204", "\xc9", "\xc9", QStringLiteral("Й"), QStringLiteral("Й")},
        {"nothing decides", "utf-8", "1", "25\xb0" "C \xc9", "\xc9", QStringLiteral("25°C É"), QStringLiteral("É")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"" + c.declaration
                               + "\"?>\r\n<TfrxReport Version=\"4.9\" ScriptLanguage=\"PascalScript\" "
                                 "ScriptText.Text=\"procedure B1OnBeforePrint(Sender: TfrxComponent);&#13;&#10;begin&#13;&#10;"
                                 "  Memo2.Text := '"
                               + c.script
                               + "';&#13;&#10;end;&#13;&#10;begin&#13;&#10;end.\">\r\n"
                                 "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\r\n"
                                 "<TfrxReportTitle Name=\"B1\" Top=\"20\" Width=\"718\" Height=\"60\" OnBeforePrint=\"B1OnBeforePrint\">\r\n"
                                 "<TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"20\" Font.Charset=\""
                               + c.fontCharset + "\" Text=\"" + c.memo
                               + "\"/>\r\n"
                                 "<TfrxMemoView Name=\"Memo2\" Left=\"0\" Top=\"30\" Width=\"400\" Height=\"20\" Text=\"\"/>\r\n"
                                 "</TfrxReportTitle></TfrxReportPage></TfrxReport>\r\n";
        Report r;
        const Status load = r.loadFromBytes(xml);
        ASSERT_TRUE(load) << load.error.toStdString();
        ASSERT_TRUE(r.prepare());
        EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
        const QStringList texts = AllTexts(r);
        EXPECT_EQ(texts.value(0), c.expected);
        EXPECT_EQ(texts.value(1), c.scripted);
    }
    // A template that is UTF-8 already is read as it is, byte for byte.
    const QByteArray utf8 = Fr3(Memo(QStringLiteral("M"), 0, 0, 100, 20, QStringLiteral("Žilina")));
    EXPECT_EQ(TemplateDocument::readableUtf8(utf8), utf8);
    // So is one in UTF-16.
    QByteArray utf16("\xFF\xFE");
    const QString text = QString::fromUtf8(utf8).replace(QLatin1String("utf-8"), QLatin1String("utf-16"));
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    EXPECT_EQ(TemplateDocument::readableUtf8(utf16), utf16);
    Report r16;
    EXPECT_TRUE(r16.loadFromBytes(utf16));
}

TEST(TemplatesOfOthers, ACrossTabWhoseFieldNamesAreInAnOlderCodePagePrintsItsValues)
{
    // Field names in windows-1251 bytes beside a UTF-8 Cyrillic heading,
    // the fonts silent: read as windows-1250 they named no field, and the
    // cross-tab printed empty.
    const QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<TfrxReport Version=\"4.9\">\r\n"
                           "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\">\r\n"
                           "<TfrxReportTitle Name=\"T\" Top=\"20\" Width=\"718\" Height=\"120\">\r\n"
                           "<TfrxMemoView Name=\"Head\" Left=\"0\" Top=\"0\" Width=\"400\" Height=\"20\" Font.Charset=\"1\" Text=\""
                           + QStringLiteral("Продажи по регионам").toUtf8()
                           + "\"/>\r\n"
                             "<TfrxDBCrossView Name=\"X\" Left=\"0\" Top=\"30\" Width=\"300\" Height=\"60\" Font.Charset=\"1\" "
                             "DataSet=\"Sales\" DataSetName=\"Sales\" RowFields.Text=\"\xd0\xe5\xe3\xe8\xee\xed\" "
                             "ColumnFields.Text=\"\xc3\xee\xe4\" CellFields.Text=\"\xd1\xf3\xec\xec\xe0\"/>\r\n"
                             "</TfrxReportTitle></TfrxReportPage></TfrxReport>\r\n";
    TableDataSource sales(QStringLiteral("Sales"), {QStringLiteral("Регион"), QStringLiteral("Год"), QStringLiteral("Сумма")});
    sales.addRow({Value(QStringLiteral("Запад")), Value(qint64(2024)), Value(30.0)});
    sales.addRow({Value(QStringLiteral("Восток")), Value(qint64(2024)), Value(12.0)});
    Report r;
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(xml));
    r.addDataSource(&sales);
    ASSERT_TRUE(r.prepare());
    const QString pdf = PdfText(r).simplified();
    for (const QString& printed : {QStringLiteral("Продажи по регионам"), QStringLiteral("Запад"), QStringLiteral("Восток"),
                                   QStringLiteral("2024"), QStringLiteral("30"), QStringLiteral("12"), QStringLiteral("42")})
        EXPECT_TRUE(pdf.contains(printed)) << printed.toStdString() << " in " << pdf.toStdString();
}

TEST(TemplatesOfOthers, SumsAndScriptsReadFieldsOfADataSetNamedInAnyScript)
{
    // <Продажи."Сумма"> in an aggregate and in the script: a data set name
    // beyond ASCII was read in plain [..] only, so a Russian or Persian
    // template's totals printed nothing and its script did not compile.
    const QString script = QStringLiteral(R"(procedure Memo3OnBeforePrint(Sender: TfrxComponent);
begin
  Memo3.Text := 'Dvojnásobok ' + FloatToStr(2 * <Продажи."Сумма">);
end;

begin
end.)");
    const QString bands = Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 20, 20,
                               Memo(QStringLiteral("Memo1"), 0, 0, 200, 18, QStringLiteral("[Продажи.\"Сумма\"]"))
                                   + Memo(QStringLiteral("Memo3"), 300, 0, 200, 18, QString(),
                                          QStringLiteral(R"(OnBeforePrint="Memo3OnBeforePrint")")),
                               QStringLiteral(R"(DataSet="P" DataSetName="Продажи")"))
                          + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 60, 40,
                                 Memo(QStringLiteral("Memo2"), 0, 0, 200, 18,
                                      QStringLiteral("Spolu [SUM(<Продажи.\"Сумма\">,MasterData1)], [COUNT(MasterData1)] riadky")));
    TableDataSource sales(QStringLiteral("Продажи"), {QStringLiteral("Сумма")});
    for (double v : {1.5, 2.25, 4.0})
        sales.addRow({Value(v)});
    Report r;
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    r.addDataSource(&sales);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
    const QString pdf = PdfText(r).simplified();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Spolu 7.75, 3 riadky"))) << pdf.toStdString();
    for (const char* twice : {"Dvojnásobok 3", "Dvojnásobok 4.5", "Dvojnásobok 8"})
        EXPECT_TRUE(pdf.contains(QString::fromUtf8(twice))) << twice << " in " << pdf.toStdString();
}

TEST(TemplatesOfOthers, AnObjectNamedLikeARoutineIsTheObjectOnlyWhereOneIsUsed)
{
    // A page header with memos named Date and Time, as the designer names
    // them after what they print.
    const QString script = QStringLiteral(R"(procedure Footer1OnBeforePrint(Sender: TfrxComponent);
begin
  Footer.Text := 'Rok ' + FormatDateTime('YYYY', Date) + ', ' + IntToStr(Length(TimeToStr(Time)) div 100);
  Date.Visible := False;
  Time.Font.Style := [fsBold];
  Now.Text := 'teraz ' + IntToStr(YearOf(Now));
end;

begin
end.)");
    const QString bands = Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 20, 60,
                               Memo(QStringLiteral("Date"), 0, 0, 200, 18, QStringLiteral("[Date]"))
                                   + Memo(QStringLiteral("Time"), 220, 0, 200, 18, QStringLiteral("čas")))
                          + Band(QStringLiteral("TfrxPageFooter"), QStringLiteral("Footer1"), 400, 22,
                                 Memo(QStringLiteral("Footer"), 0, 0, 400, 18, QString())
                                     + Memo(QStringLiteral("Now"), 440, 0, 200, 18, QString())
                                     + Memo(QStringLiteral("Pi"), 440, 0, 200, 18, QStringLiteral("[FormatFloat('0.00', Pi)]")),
                                 QStringLiteral(R"(OnBeforePrint="Footer1OnBeforePrint")"));
    Report r;
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
    const QString year = QString::number(QDate::currentDate().year());
    const QStringList texts = AllTexts(r);
    EXPECT_TRUE(texts.contains(QStringLiteral("Rok %1, 0").arg(year))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("teraz %1").arg(year)));
    EXPECT_TRUE(texts.contains(QStringLiteral("čas")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3.14")));
}

TEST(TemplatesOfOthers, ScriptsReachTheMembersTypesAndConstantsRealTemplatesUse)
{
    QTemporaryDir dir;
    const QString logo = RedPicture(dir.path(), QStringLiteral("001.png"));
    const QString script = QStringLiteral(R"(var Shown: Integer;
procedure MemoClick(Sender: TfrxView; Button: TMouseButton; Shift: TShiftState; var Modified: Boolean);
begin
  if (Button = mbLeft) and (ssCtrl in Shift) then Modified := True;
end;

procedure MasterData1OnBeforePrint(Sender: TfrxComponent);
begin
  Logo1.Picture.LoadFromFile('%1');
  Logo2.Picture.Assign(Logo1.Picture);
  Rows.Text := IntToStr(MasterData1.DataSet.RecordCount) + ' rows, ' + FloatToStr(Round(fr1cm * 10) / 10);
  Rows.Fill.BackColor := clWindow;
  Rows.Frame.Color := clBtnFace;
  Sub.Printable := False;
end;

procedure Header1OnBeforePrint(Sender: TfrxComponent);
begin
  Header1.Child := Child1;
  Header1.Child.Visible := True;
  H.Text := Report.Variables.Variables['Greeting'] + ' ' + Report.Variables['Who'];
end;

begin
  Report.Variables.Variables['Greeting'] := '''Ahoj''';
  OnThePage.Memo.Text := 'outside any band';
end.)")
                               .arg(logo);
    const QString bands =
        Band(QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), 20, 20, Memo(QStringLiteral("H"), 0, 0, 200, 18, QStringLiteral("hlavička")),
             QStringLiteral(R"(OnBeforePrint="Header1OnBeforePrint")"))
        + Band(QStringLiteral("TfrxChild"), QStringLiteral("Child1"), 50, 20, Memo(QStringLiteral("C"), 0, 0, 200, 18, QStringLiteral("dieťa")),
               QStringLiteral(R"(Visible="False")"))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 40,
               Memo(QStringLiteral("Rows"), 0, 0, 200, 18, QString())
                   + QStringLiteral(R"(<TfrxPictureView Name="Logo1" Left="300" Top="0" Width="40" Height="20"/>)")
                   + QStringLiteral(R"(<TfrxPictureView Name="Logo2" Left="360" Top="0" Width="40" Height="20"/>)")
                   + QStringLiteral(R"(<TfrxSubreport Name="Sub" Left="400" Top="0" Width="40" Height="20" Page="Page2"/>)"),
               QStringLiteral(R"(DataSet="Companies" DataSetName="Companies" OnBeforePrint="MasterData1OnBeforePrint")"));
    TableDataSource companies = Companies(3);
    Report r;
    r.setLocale(QLocale::c());
    QByteArray xml = ScriptedFr3(script, bands);
    xml.replace("</TfrxReportPage>", Memo(QStringLiteral("OnThePage"), 0, 0, 100, 18, QString()).toUtf8() + "</TfrxReportPage>");
    ASSERT_TRUE(r.loadFromBytes(xml));
    r.setVariable(QStringLiteral("Who"), QStringLiteral("'svet'"));
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
    const QStringList texts = AllTexts(r);
    EXPECT_TRUE(texts.contains(QStringLiteral("3 rows, 37.8"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("dieťa")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Ahoj svet")));
    int pictures = 0;
    for (const Primitive& p : r.prepared().pages.at(0).items)
        if (p.kind == Primitive::Kind::Image && !p.image.isNull())
            ++pictures;
    EXPECT_EQ(pictures, 6); // two logos on each of three rows
    EXPECT_TRUE(PdfText(r).contains(QStringLiteral("3 rows")));
}

TEST(TemplatesOfOthers, TheFormatsNamesAndFunctionsPrint)
{
    const QString script = QStringLiteral(R"(begin
  Set('Cnpj', '''' + FormatMaskText('00.000.000/0000-00;0;_', '12345678000190') + '''');
  Set('Bigger', FloatToStr(Max(1.5, 2.25) + Min(3, 4)));
end.)");
    const QString bands =
        Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100, 120,
             Memo(QStringLiteral("M1"), 0, 0, 300, 18, QStringLiteral("[Line] / [Page] / [TotalPages]"))
                 + Memo(QStringLiteral("M2"), 0, 20, 300, 18, QStringLiteral("[FormatDateTime('yyyy', Now)] [formatdatetime('yyyy', now)]"))
                 + Memo(QStringLiteral("M3"), 0, 40, 300, 18, QStringLiteral("[Cnpj] [FORMATMASKTEXT('(000) 000-0000;0', '4215550123')]"))
                 + Memo(QStringLiteral("M4"), 0, 60, 300, 18, QStringLiteral("[FormatFloat('0.0000', Pi)] [FormatMaskText('>LL-0000;1;_', 'ab-12')]"))
                 + Memo(QStringLiteral("M5"), 0, 80, 300, 18, QStringLiteral("[Bigger]"))
                 // The functions beside the aggregates of the same names.
                 + Memo(QStringLiteral("M6"), 0, 100, 300, 18,
                        QStringLiteral("[Max(2, 7)] [MIN(2.5, <Companies.\"amount\">)] [max(<Companies.\"amount\">, MasterData1)] [Min(<Companies.\"amount\">)]")),
             QStringLiteral(R"(DataSet="Companies" DataSetName="Companies")"));
    TableDataSource companies = Companies(2);
    Report r;
    r.setLocale(QLocale::c());
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    r.addDataSource(&companies);
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
    EXPECT_TRUE(r.warnings().filter(QStringLiteral("Unknown name")).isEmpty()) << r.warnings().join(u'\n').toStdString();
    const QString year = QString::number(QDate::currentDate().year());
    const QStringList texts = AllTexts(r);
    EXPECT_TRUE(texts.contains(QStringLiteral("1 / 1 / 1"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("2 / 1 / 1")));
    EXPECT_TRUE(texts.contains(year + QLatin1Char(' ') + year));
    EXPECT_TRUE(texts.contains(QStringLiteral("12.345.678/0001-90 (421) 555-0123")));
    EXPECT_TRUE(texts.contains(QStringLiteral("3.1416 AB-12__")));
    EXPECT_TRUE(texts.contains(QStringLiteral("5.25"))) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.filter(QRegularExpression(QStringLiteral("^7 2\\.5 "))).size() == 2) << texts.join(u'|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("7 2.5 10.5 10.5")));

    // Without a script of the template's own, too.
    Report plain;
    plain.setLocale(QLocale::c());
    ASSERT_TRUE(plain.loadFromBytes(QByteArrayLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport><TfrxReportPage Name="Page1">
  <TfrxReportTitle Name="T" Left="0" Top="0" Width="700" Height="20">
    <TfrxMemoView Name="M" Left="0" Top="0" Width="300" Height="18" Text="[Max(2, 7)] [Min(-1, 3 * 2)]"/>
  </TfrxReportTitle>
</TfrxReportPage></TfrxReport>)")));
    ASSERT_TRUE(plain.prepare());
    EXPECT_EQ(AllTexts(plain), QStringList{QStringLiteral("7 -1")}) << plain.warnings().join(u'\n').toStdString();
}

namespace {

const char* kAskPage = R"(<TfrxDialogPage Name="Ask" Caption="Výber" ClientWidth="300" ClientHeight="200" OnActivate="AskActivate">
    <TfrxCheckBoxControl Name="HideRows" Left="8" Top="8" Width="150" Height="17" Caption="Bez riadkov" OnClick="HideRowsClick"/>
    <TfrxEditControl Name="Title" Left="8" Top="30" Width="150" Height="21" Text=""/>
    <TfrxButtonControl Name="Ok" Left="120" Top="160" Width="75" Height="25" Caption="OK" ModalResult="1" OnClick="OkClick"/>
  </TfrxDialogPage>)";

} // namespace

TEST(TemplatesOfOthers, DialogPagesRunTheirEventsBetweenTheMainBlockAndTheReport)
{
    const QString script = QStringLiteral(R"(var Trace: String;
procedure Note(const S: String); begin Trace := Trace + S + ' '; end;
procedure AskActivate(Sender: TfrxComponent); begin Note('activate'); Title.Text := 'Zoznam'; end;
procedure HideRowsClick(Sender: TfrxComponent);
begin
  Note('click');
  MasterData1.Visible := not HideRows.Checked;
end;
procedure OkClick(Sender: TfrxComponent);
begin
  Note('ok');
  Set('Heading', '''' + Title.Text + '''');
end;
procedure ReportStart(Sender: TfrxComponent); begin Note('start'); end;
procedure Summary1OnBeforePrint(Sender: TfrxComponent); begin SummaryMemo.Text := Trim(Trace); end;
begin
  Note('main');
end.)");
    const QString bands =
        Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 20, 20, Memo(QStringLiteral("T"), 0, 0, 300, 18, QStringLiteral("[Heading]")))
        + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 60, 20, Memo(QStringLiteral("R"), 0, 0, 300, 18, QStringLiteral("riadok")),
               QStringLiteral(R"(RowCount="2")"))
        + Band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary1"), 100, 20, Memo(QStringLiteral("SummaryMemo"), 0, 0, 400, 18, QString()),
               QStringLiteral(R"(OnBeforePrint="Summary1OnBeforePrint")"));
    QByteArray xml = ScriptedFr3(script, bands, QStringLiteral(R"(OnStartReport="ReportStart")"));
    xml.replace("<TfrxReportPage", QByteArray(kAskPage) + "\n  <TfrxReportPage");
    Report r;
    ASSERT_TRUE(r.loadFromBytes(xml));
    r.setVariable(QStringLiteral("Heading"), QStringLiteral("'?'"));

    // The person ticks the box and presses OK, as the window would pass the
    // clicks on.
    QStringList seenTitle;
    r.setDialogHandler([&](DialogPage& page) {
        seenTitle << page.controls[1].text;
        page.controls[0].checked = true;
        EXPECT_EQ(clickDialogControl(page, page.controls[0]), mrNone);
        const int closed = clickDialogControl(page, page.controls[2]);
        page.modalResult = closed;
        return closed == mrOk;
    });
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(r.scriptMessages().empty()) << ScriptMessages(r).toStdString();
    EXPECT_EQ(seenTitle, QStringList{QStringLiteral("Zoznam")});
    const QStringList texts = AllTexts(r);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Zoznam"), QStringLiteral("main activate click ok start")}));

    // Unticked, the rows print again; the handler's ModalResult closes.
    r.setDialogHandler([](DialogPage& page) {
        page.controls[0].checked = false;
        clickDialogControl(page, page.controls[0]);
        page.modalResult = clickDialogControl(page, page.controls[2]);
        return true;
    });
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(AllTexts(r).filter(QStringLiteral("riadok")).size(), 2);
}

TEST(TemplatesOfOthers, APageWhoseOnActivateShowsItselfIsShownOnce)
{
    // OnActivate runs as its page is shown: a ShowModal of the same page
    // there would show it again, and again from that one (it came 33 times).
    // As the format's forms do, the visible page is not made modal again.
    const QString script = QStringLiteral("procedure AskActivate(Sender: TfrxComponent);\nbegin\n"
                                          "  Ask.ShowModal;\nend;\n"
                                          "procedure HideRowsClick(Sender: TfrxComponent); begin end;\n"
                                          "procedure OkClick(Sender: TfrxComponent); begin end;\nbegin\nend.");
    QByteArray xml = ScriptedFr3(script, Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title1"), 20, 20,
                                              Memo(QStringLiteral("T"), 0, 0, 300, 18, QStringLiteral("titul"))));
    xml.replace("<TfrxReportPage", QByteArray(kAskPage) + "\n  <TfrxReportPage");
    Report r;
    ASSERT_TRUE(r.loadFromBytes(xml));
    int shown = 0;
    r.setDialogHandler([&](DialogPage& page) {
        ++shown;
        page.modalResult = mrOk;
        return true;
    });
    ASSERT_TRUE(r.prepare());
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(r.scriptMessages().size(), 1u) << ScriptMessages(r).toStdString();
    EXPECT_EQ(r.scriptMessages().front().line, 3);
    EXPECT_EQ(r.scriptMessages().front().text, QStringLiteral("Cannot make a visible window modal"));
    EXPECT_EQ(AllTexts(r), QStringList{QStringLiteral("titul")});
}

TEST(TemplatesOfOthers, AScriptThatStillDoesNotCompileIsNamedAndTheReportPrints)
{
    const QString script = QStringLiteral("begin\n  Memo1.NoSuchMember := 1;\nend.");
    Report r;
    const QString bands = Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T1"), 20, 20,
                               Memo(QStringLiteral("Memo1"), 0, 0, 300, 18, QStringLiteral("tlačí sa")));
    ASSERT_TRUE(r.loadFromBytes(ScriptedFr3(script, bands)));
    ASSERT_TRUE(r.prepare());
    ASSERT_EQ(r.scriptMessages().size(), 1u);
    EXPECT_EQ(r.scriptMessages()[0].line, 2);
    EXPECT_TRUE(r.scriptMessages()[0].text.contains(QStringLiteral("NoSuchMember")));
    EXPECT_EQ(AllTexts(r), QStringList{QStringLiteral("tlačí sa")});
}

TEST(TemplatesOfOthers, AMemoThatTakesItsTextsWidthPrintsAllOfItOnOneLine)
{
    // Templates put "[Date] [Time]" in a memo of no width that takes its
    // text's, and right-aligned captions in boxes too narrow for them: the
    // text prints whole, on one line, from the edge it is aligned to.
    const QString text = QStringLiteral("Vytlačené dňa 13.12.2026 o 14:30:00");
    const QString bands = Band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 900, 30,
                               Memo(QStringLiteral("Stamp"), 0, 5, 0, 20, text, QStringLiteral(R"(AutoWidth="True")"))
                                   + Memo(QStringLiteral("Caption"), 500, 5, 60, 20, QStringLiteral("Potvrdenie o doručení"),
                                          QStringLiteral(R"(AutoWidth="True" HAlign="haRight")"))
                                   + Memo(QStringLiteral("Middle"), 200, 5, 100, 20, QStringLiteral("Stred"),
                                          QStringLiteral(R"(AutoWidth="True" HAlign="haCenter")")));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    ASSERT_TRUE(r.prepare());
    const double left = 10 * kPixelsPerMm;
    QHash<QString, Primitive> byText;
    for (const Primitive& p : r.prepared().pages[0].items)
        byText.insert(p.text, p);
    ASSERT_TRUE(byText.contains(text));
    const Primitive stamp = byText.value(text);
    EXPECT_NEAR(stamp.rect.left(), left, 0.01);
    EXPECT_GT(stamp.rect.width(), 150);
    EXPECT_FALSE(stamp.wordWrap);
    const Primitive caption = byText.value(QStringLiteral("Potvrdenie o doručení"));
    EXPECT_NEAR(caption.rect.right(), left + 560, 0.01);
    EXPECT_GT(caption.rect.width(), 60);
    const Primitive middle = byText.value(QStringLiteral("Stred"));
    EXPECT_NEAR(middle.rect.center().x(), left + 250, 0.01);
    EXPECT_LT(middle.rect.width(), 100);

    const QString pdf = PdfText(r);
    EXPECT_TRUE(pdf.contains(text)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Potvrdenie o doručení"))) << pdf.toStdString();
}

TEST(TemplatesOfOthers, ZerosHiddenAndTheTitleBelowThePageHeaderWhereTheTemplateAsks)
{
    // HideZeros blanks a part whose value is zero (the rest of the memo
    // prints); TitleBeforeHeader="False" puts the page header on top of the
    // first page.
    const QString bands
        = Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title"), 0, 20,
               Memo(QStringLiteral("T"), 0, 0, 200, 20, QStringLiteral("Nadpis")))
          + Band(QStringLiteral("TfrxPageHeader"), QStringLiteral("Header"), 30, 20,
                 Memo(QStringLiteral("H"), 0, 0, 200, 20, QStringLiteral("Hlavička")))
          + Band(QStringLiteral("TfrxMasterData"), QStringLiteral("Rows"), 60, 20,
                 Memo(QStringLiteral("Z"), 0, 0, 200, 20, QStringLiteral("[Line - 1]"), QStringLiteral(R"(HideZeros="True")"))
                     + Memo(QStringLiteral("S"), 200, 0, 200, 20, QStringLiteral("Spolu: [Line - 1] ks"),
                            QStringLiteral(R"(HideZeros="True")"))
                     + Memo(QStringLiteral("K"), 400, 0, 200, 20, QStringLiteral("[Line - 1]")),
                 QStringLiteral(R"(RowCount="2")"));
    const QString page = QStringLiteral(
        R"(PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10" TitleBeforeHeader="%1")");
    for (const bool titleFirst : {true, false}) {
        SCOPED_TRACE(titleFirst);
        Report r;
        ASSERT_TRUE(r.loadFromBytes(Fr3(bands, page.arg(titleFirst ? QStringLiteral("True") : QStringLiteral("False")))));
        ASSERT_TRUE(r.prepare());
        const QStringList texts = Texts(r.prepared().pages[0]);
        const QStringList expected = titleFirst ? QStringList{QStringLiteral("Nadpis"), QStringLiteral("Hlavička")}
                                                : QStringList{QStringLiteral("Hlavička"), QStringLiteral("Nadpis")};
        EXPECT_EQ(texts.mid(0, 2), expected);
        EXPECT_EQ(texts.mid(2), (QStringList{QStringLiteral("Spolu:  ks"), QStringLiteral("0"), QStringLiteral("1"),
                                             QStringLiteral("Spolu: 1 ks"), QStringLiteral("1")}));
    }
}

TEST(TemplatesOfOthers, AMemoThatAllowsTagsPrintsThemAsStyleNotAsText)
{
    // "<b>Total:</b> [COUNT(...)]": the tags style the text; a stray "<"
    // or "&" stays a character; spreadsheets and the PDF's text get the
    // words alone. Without AllowHTMLTags the same text prints as written.
    const QString text = QStringLiteral("<b>Spolu:</b> [Line] & <font color=\"clRed\">viac</font> < 5<br>koniec");
    const QString bands = Band(
        QStringLiteral("TfrxMasterData"), QStringLiteral("Rows"), 60, 40,
        Memo(QStringLiteral("Tagged"), 0, 0, 300, 40, text, QStringLiteral(R"(AllowHTMLTags="True" VAlign="vaCenter")"))
            + Memo(QStringLiteral("Plain"), 300, 0, 300, 40, QStringLiteral("<b>[Line]</b>")),
        QStringLiteral(R"(RowCount="1")"));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    ASSERT_TRUE(r.prepare());
    const Primitive* tagged = nullptr;
    const Primitive* plain = nullptr;
    for (const Primitive& p : r.prepared().pages[0].items)
        (p.kind == Primitive::Kind::RichText ? tagged : plain) = &p;
    ASSERT_NE(tagged, nullptr);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(exportedText(*tagged), QStringLiteral("Spolu: 1 & viac < 5\nkoniec"));
    EXPECT_TRUE(tagged->text.contains(QStringLiteral("<b>Spolu:</b>"))) << tagged->text.toStdString();
    EXPECT_TRUE(tagged->text.contains(QStringLiteral("<font color=\"Red\">viac</font>"))) << tagged->text.toStdString();
    EXPECT_TRUE(tagged->text.contains(QStringLiteral("&lt; 5"))) << tagged->text.toStdString();
    EXPECT_EQ(plain->text, QStringLiteral("<b>1</b>"));

    const QString pdf = PdfText(r);
    EXPECT_TRUE(pdf.contains(QStringLiteral("Spolu: 1 & viac < 5"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("koniec"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("<b>1</b>"))) << pdf.toStdString();
}

TEST(TemplatesOfOthers, ADotMatrixPagePrintsItsTextInCharacterCells)
{
    // A page for a text printer: its memos stand on the page in character
    // cells of 9.6 by 17 pixels, in a fixed-pitch font, box-drawing
    // characters and all.
    const QByteArray xml = QStringLiteral(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<TfrxReport Version="5.1.5" DotMatrixReport="True" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;  Title.Text := 'Súpis';&#13;&#10;end.">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000"/>
  <TfrxDMPPage Name="Page1" PaperWidth="508" PaperHeight="323,85" PaperSize="256" LeftMargin="2,54" RightMargin="2,54" TopMargin="4,5" BottomMargin="4,5" FontStyle="0">
    <TfrxDMPMemoView Name="Rule" Left="0" Top="0" Width="192" Height="17" Text="--------------------"/>
    <TfrxDMPMemoView Name="Title" Left="0" Top="17" Width="192" Height="17" HAlign="haCenter" FontStyle="1" Text="Title"/>
    <TfrxDMPMemoView Name="Box" Left="0" Top="34" Width="48" Height="51" Text="┌─┐&#13;&#10;│x│&#13;&#10;└─┘"/>
    <TfrxDMPLineView Name="Under" Left="0" Top="90" Width="192" Height="0"/>
  </TfrxDMPPage>
</TfrxReport>)")
                               .toUtf8();
    Report r;
    const Status loaded = r.loadFromBytes(xml);
    ASSERT_TRUE(loaded) << loaded.error.toStdString();
    ASSERT_TRUE(r.prepare());
    EXPECT_TRUE(ScriptMessages(r).isEmpty()) << ScriptMessages(r).toStdString();
    EXPECT_TRUE(r.warnings().isEmpty()) << r.warnings().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(r.pageCount(), 1);
    const PreparedPage& page = r.prepared().pages[0];
    EXPECT_NEAR(page.size.width(), 508 * kPixelsPerMm, 0.5);
    QHash<QString, Primitive> byText;
    int lines = 0;
    for (const Primitive& p : page.items) {
        byText.insert(p.text, p);
        lines += p.kind == Primitive::Kind::Line;
    }
    EXPECT_EQ(lines, 1);
    ASSERT_TRUE(byText.contains(QStringLiteral("Súpis")));
    const Primitive title = byText.value(QStringLiteral("Súpis"));
    EXPECT_EQ(title.fontStyle, FontBold);
    EXPECT_NEAR(title.rect.top(), 4.5 * kPixelsPerMm + 17, 0.01);
    EXPECT_TRUE(QFontInfo(QFont(title.fontFamily)).fixedPitch());

    const QString pdf = PdfText(r);
    EXPECT_TRUE(pdf.contains(QStringLiteral("--------------------"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("Súpis"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("│x│"))) << pdf.toStdString();

    // The designer opens it as a page with its four objects.
    DesignModel model;
    ASSERT_TRUE(model.load(xml));
    ASSERT_EQ(model.pages().size(), 1);
    EXPECT_EQ(DesignModel::objects(model.pages().front()).size(), 4);
    EXPECT_EQ(model.serialize(), xml);
}

TEST(TemplatesOfOthers, AMemosOwnGapsMoveItsTextAndGrowItsStretch)
{
    // GapX/GapY: the room between a memo's box and its text, as the
    // template gives it, in the drawing and in the height a stretching
    // memo takes.
    const QString text = QStringLiteral("Medzera");
    const QString bands = Band(
        QStringLiteral("TfrxMasterData"), QStringLiteral("Rows"), 60, 30,
        Memo(QStringLiteral("Tight"), 0, 0, 200, 30, text, QStringLiteral(R"(GapX="0" GapY="0")"))
            + Memo(QStringLiteral("Wide"), 300, 0, 200, 30, text, QStringLiteral(R"(GapX="12" GapY="10" StretchMode="smActualHeight")")),
        QStringLiteral(R"(RowCount="1" Stretched="True")"));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    ASSERT_TRUE(r.prepare());
    const PreparedPage& page = r.prepared().pages[0];
    ASSERT_EQ(page.items.size(), 2);
    QImage image(page.size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderPage(painter, page);
    }
    // The first column with ink inside each memo's box.
    const auto firstInk = [&](const QRectF& box) {
        for (int x = int(box.left()); x < int(box.right()); ++x)
            for (int y = int(box.top()); y < int(box.bottom()); ++y)
                if (qGray(image.pixel(x, y)) < 128)
                    return x - box.left();
        return -1.0;
    };
    const double tight = firstInk(page.items[0].rect);
    const double wide = firstInk(page.items[1].rect);
    ASSERT_GE(tight, 0);
    EXPECT_NEAR(wide - tight, 12, 1.5);
    // Its text is one line; the gaps above and below make it taller than
    // the tight memo's text needs.
    EXPECT_GT(page.items[1].rect.height(), 32);
}

TEST(TemplatesOfOthers, ADottedFrameOrLineIsDrawnDotted)
{
    // Bank slips mark where to cut with a dotted line (Frame.Style="fsDot").
    const auto line = [](const char* name, double top, const char* style) {
        return QStringLiteral(R"(<TfrxLineView Name="%1" Left="0" Top="%2" Width="300" Height="0" Frame.Typ="4" %3/>)")
            .arg(QLatin1String(name))
            .arg(top)
            .arg(QLatin1String(style));
    };
    const QString bands = Band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title"), 0, 60,
                               line("Solid", 10, "") + line("Dotted", 30, R"(Frame.Style="fsDot")")
                                   + line("Dashed", 50, R"(Frame.Style="fsDash")"));
    Report r;
    ASSERT_TRUE(r.loadFromBytes(Fr3(bands)));
    ASSERT_TRUE(r.prepare());
    const PreparedPage& page = r.prepared().pages[0];
    ASSERT_EQ(page.items.size(), 3);
    QImage image(page.size.toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        renderPage(painter, page);
    }
    // Gaps along each line: where the ink stops and starts again.
    const auto gaps = [&](const Primitive& p) {
        const int y = int(std::lround(p.rect.top()));
        int count = 0;
        bool ink = false;
        for (int x = int(p.rect.left()) + 2; x < int(p.rect.right()) - 2; ++x) {
            const bool here = qGray(image.pixel(x, y)) < 200 || qGray(image.pixel(x, y - 1)) < 200;
            count += ink && !here;
            ink = here;
        }
        return count;
    };
    EXPECT_EQ(gaps(page.items[0]), 0);
    EXPECT_GT(gaps(page.items[1]), 50);
    EXPECT_GT(gaps(page.items[2]), 20);
    EXPECT_LT(gaps(page.items[2]), gaps(page.items[1]));
}
