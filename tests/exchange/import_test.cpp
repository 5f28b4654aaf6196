// The import dialog: the mapping and the cell array, and a script's import
// through the wizard: the handler on a worker, the finish step, the result
// of Execute, and closing the wizard while the handler runs.

#include "ExchangeTestSupport.h"

#include "exchange/XLSImportDialog.h"
#include "exchange/XLSImportForm.h"
#include "script/host/ScriptHost.h"
#include "support/ChildProgram.h"
#include "support/PeakMemory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

TSheetData TenRows()
{
    TSheetData Sheet = ReadSpreadsheet(SheetFile(QStringLiteral("ten.xlsx")));
    EXPECT_TRUE(Sheet.Ok()) << Sheet.Error.toStdString();
    return Sheet;
}

// Drives the wizard that opens next: the file, then the mapping (the
// default one, changed by Adjust), then waits for Done.
template <class F>
void DriveWizard(const QString& FileName, F Adjust)
{
    QTimer::singleShot(0, [FileName, Adjust] {
        auto* Form = qobject_cast<TXLSImportForm*>(QApplication::activeModalWidget());
        ASSERT_NE(Form, nullptr);
        Form->FileNameEdit->setText(FileName);
        Form->NextButtonClick();
        Adjust(Form);
    });
}

// Messages and the threads they were shown on.
struct TRecorder {
    QStringList Messages;
    std::vector<std::thread::id> Threads;
    int DelayMs = 0; // a slow message box
    TScopedScriptServices Scope{Make(this)};
    static TScriptServices Make(TRecorder* Self)
    {
        TScriptServices S;
        S.Message = [Self](TScriptMessageKind, const QString& Text) {
            Self->Messages << Text;
            Self->Threads.push_back(std::this_thread::get_id());
            if (Self->DelayMs)
                std::this_thread::sleep_for(std::chrono::milliseconds(Self->DelayMs));
            return TScriptAnswer::Ok;
        };
        return S;
    }
};

std::unique_ptr<TCompiler> Compiled(const QString& Text)
{
    auto Host = std::make_unique<TCompiler>();
    Host->Code = Text;
    EXPECT_TRUE(Host->CompileCode());
    return Host;
}

} // namespace

TEST(XLSImportDialog, MappingFillsTheCellArray)
{
    const TSheetData Sheet = TenRows();
    TXLSImportDialog D(QStringLiteral("Import"));
    EXPECT_EQ(D.AddColumn(QStringLiteral("Name")), 0);
    EXPECT_EQ(D.AddColumnWithName(QStringLiteral("Adresa"), QStringLiteral("city")), 1);
    EXPECT_EQ(D.AddColumn(QStringLiteral("ICO")), 2);
    EXPECT_EQ(D.Rows(), -1);

    // Five sheet columns, three targets: the extra two map to "--".
    const QStringList Default = D.DefaultMapping(Sheet);
    EXPECT_EQ(Default, QStringList({QStringLiteral("Name"), QStringLiteral("Adresa"), QStringLiteral("ICO"),
                                    QStringLiteral("--"), QStringLiteral("--")}));
    // The note column joins the city column; the extra one stays out.
    D.ImportSheet(Sheet, {QStringLiteral("name"), QStringLiteral("Adresa"), QStringLiteral("ICO"),
                          QStringLiteral("ADRESA"), QStringLiteral("--")});
    EXPECT_EQ(D.ColsIndex, QVector<int>({0, 1, 2, 1, -1}));
    EXPECT_EQ(D.Rows(), 9);
    EXPECT_EQ(D.Cell(0, 0), QStringLiteral("Firma 0"));
    EXPECT_EQ(D.Cell(0, 1), QStringLiteral("Mesto 0|pozn 0"));
    EXPECT_EQ(D.CellByName(9, QStringLiteral("CITY")), QStringLiteral("Mesto 9|pozn 9"));
    EXPECT_EQ(D.CellByName(9, QStringLiteral("adresa")), QStringLiteral("Mesto 9|pozn 9"));
    EXPECT_EQ(D.CellByName(3, QStringLiteral("ico")), QStringLiteral("1003"));
    EXPECT_EQ(D.CellByName(3, QStringLiteral("nothing")), QString());
    // Outside the array.
    for (auto [R, C] : {std::pair{10, 0}, {-1, 0}, {0, 3}, {0, -1}})
        EXPECT_EQ(D.Cell(R, C), QStringLiteral("Wrong cell")) << R << "," << C;
    D.SetCell(10, 0, QStringLiteral("x"));
    D.SetCellByName(0, QStringLiteral("nothing"), QStringLiteral("x"));
    D.SetCellByName(0, QStringLiteral("city"), QStringLiteral("Nitra"));
    EXPECT_EQ(D.Cell(0, 1), QStringLiteral("Nitra")); // normal mode again after the fill
    EXPECT_EQ(D.Rows(), 9);
}

TEST(XLSImportDialog, HeaderOnlySheetImportsNothing)
{
    TXLSImportDialog D;
    D.AddColumn(QStringLiteral("A"));
    const TSheetData Sheet = ReadSpreadsheet(SheetFile(QStringLiteral("header.xlsx")));
    D.ImportSheet(Sheet, D.DefaultMapping(Sheet));
    EXPECT_EQ(D.Rows(), -1);
    D.ImportSheet(TSheetData(), {});
    EXPECT_EQ(D.Rows(), -1);
}

TEST(XLSImportForm, SheetNoteOnlyForSeveralSheetsAndMissingFileStaysOnFirstPage)
{
    TRecorder Rec;
    TXLSImportDialog D;
    D.AddColumn(QStringLiteral("Name"));
    {
        // An unreadable file: its message, and an empty mapping page.
        TXLSImportForm Broken(D, {}, {});
        Broken.FileNameEdit->setText(SheetFile(QStringLiteral("broken.xlsx")));
        Broken.NextButtonClick();
        EXPECT_EQ(Rec.Messages.size(), 1);
        EXPECT_EQ(Broken.PageControl1->currentIndex(), 1);
        EXPECT_EQ(Broken.TitleLabel->text(), QStringLiteral("Mapovanie stĺpcov"));
        EXPECT_EQ(Broken.ImportGrid->rowCount(), 0);
        Rec.Messages.clear();
    }
    TXLSImportForm Form(D, {}, {});
    Form.FileNameEdit->setText(SheetFile(QStringLiteral("nothere.xlsx")));
    Form.NextButtonClick();
    EXPECT_EQ(Rec.Messages, QStringList{QStringLiteral("Súbor pre import musí existovať")});
    EXPECT_EQ(Form.PageControl1->currentIndex(), 0);

    Form.FileNameEdit->setText(SheetFile(QStringLiteral("types.xlsx")));
    Form.NextButtonClick();
    EXPECT_EQ(Form.PageControl1->currentIndex(), 1);
    EXPECT_EQ(Form.InfoMemo->toPlainText(),
              QStringLiteral("Importovany súbor obsahuje viac zošitov. Importovany bude iba prvý zošit:Firmy"));
    EXPECT_EQ(Form.ImportGrid->rowCount(), 7);
    EXPECT_EQ(Form.MappingText(0), QStringLiteral("Name"));
    EXPECT_EQ(Form.MappingText(1), QStringLiteral("--"));

    TXLSImportForm One(D, {}, {});
    One.FileNameEdit->setText(SheetFile(QStringLiteral("ten.xlsx")));
    One.NextButtonClick();
    EXPECT_EQ(One.InfoMemo->toPlainText(), QString());
}

TEST(XLSImportScript, ScriptImportRunsTheHandlerOnAWorkerAndFinishesOnTheGuiThread)
{
    TRecorder Rec;
    auto Host = Compiled(QStringLiteral(
        "var d: TXLSImportDialog; ok: Boolean;\n"
        "procedure OnRow(Sender: TObject); var i: Integer; begin\n"
        "  for i := 0 to d.Rows do d.ResultList.Add(d.CellsByName[i, 'mesto'] + '/' + d.Cells[i, 0]);\n"
        "  ShowMessage('rows ' + IntToStr(d.Rows));\n"
        "  d.ResultList.Add(d.Cells[99, 0]);\n"
        "end;\n"
        "procedure Done(Sender: TObject); begin ShowMessage('finish ' + IntToStr(d.ResultList.Count)); end;\n"
        "begin d := TXLSImportDialog.Create('Import firiem'); d.AddColumn('Názov'); d.AddColumnWithName('Sídlo', 'Mesto');\n"
        "d.OnAction := @OnRow; d.OnFinish := @Done; ok := d.Execute; ShowMessage('ok ' + BoolToStr(ok, True)); d.Free; end."));
    QStringList Shown;
    DriveWizard(SheetFile(QStringLiteral("ten.xlsx")), [&Shown](TXLSImportForm* Form) {
        Form->NextButtonClick(); // mapping as offered: Názov, Sídlo, then "--"
        QTimer* Poll = new QTimer(Form);
        QObject::connect(Poll, &QTimer::timeout, Form, [Form, &Shown] {
            if (Form->Finished()) {
                Shown = Form->ResultMemo->toPlainText().split(u'\n');
                Form->CancelButtonClick();
            }
        });
        Poll->start(10);
    });
    ASSERT_TRUE(Host->RunCode()) << Host->LastError().toString().toStdString();
    ASSERT_EQ(Shown.size(), 11);
    EXPECT_EQ(Shown[0], QStringLiteral("Mesto 0/Firma 0"));
    EXPECT_EQ(Shown[10], QStringLiteral("Wrong cell"));
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("rows 9"), QStringLiteral("finish 11"), QStringLiteral("ok True")}));
    // The handler's message was shown on the GUI thread, for the worker.
    ASSERT_EQ(Rec.Threads.size(), 3u);
    EXPECT_EQ(Rec.Threads[0], std::this_thread::get_id());
}

TEST(XLSImportScript, ClosingWhileTheHandlerRunsWaitsForTheCurrentRowThenFinishes)
{
    TRecorder Rec;
    Rec.DelayMs = 40;
    auto Host = Compiled(QStringLiteral(
        "var d: TXLSImportDialog; ok: Boolean; n: Integer;\n"
        "procedure OnRow(Sender: TObject); var i: Integer; s: String; begin\n"
        "  for i := 0 to d.Rows do begin s := d.Cells[i, 0]; d.Cells[i, 0] := s + '!'; n := n + 1; "
        "ShowMessage('row ' + IntToStr(i)); end;\n"
        "end;\n"
        "procedure Done(Sender: TObject); begin ShowMessage('finish'); end;\n"
        "begin d := TXLSImportDialog.Create('Import'); d.AddColumn('Názov');\n"
        "d.OnAction := @OnRow; d.OnFinish := @Done; ok := d.Execute;\n"
        "ShowMessage('ok ' + BoolToStr(ok, True) + ' ' + d.Cells[0, 0] + ' ' + IntToStr(n)); d.Free; end."));
    DriveWizard(SheetFile(QStringLiteral("ten.xlsx")), [](TXLSImportForm* Form) {
        Form->NextButtonClick();
        QTimer::singleShot(150, Form, [Form] {
            EXPECT_TRUE(Form->Running());
            Form->close(); // stays open until the worker has ended
            EXPECT_TRUE(Form->isVisible());
        });
    });
    ASSERT_TRUE(Host->RunCode()) << Host->LastError().toString().toStdString();
    ASSERT_FALSE(Rec.Messages.isEmpty());
    const QString Last = Rec.Messages.last();
    EXPECT_TRUE(Last.startsWith(QStringLiteral("ok False Firma 0! "))) << Last.toStdString();
    // Stopped after a row that was finished, well before the tenth; the
    // script's finish step ran all the same, once, after the last row.
    const int Done = Last.section(u' ', -1).toInt();
    EXPECT_GE(Done, 1);
    EXPECT_LT(Done, 10);
    ASSERT_EQ(Rec.Messages.size(), Done + 2);
    EXPECT_EQ(Rec.Messages[Done], QStringLiteral("finish"));
}

TEST(XLSImportScript, ARowThatGoesOnAfterTheCloseIsEndedWhereItStands)
{
    // The close waits for the current row only so long: a handler that
    // never leaves its row (here a loop) is ended, and the window closes.
    TRecorder Rec;
    auto Host = Compiled(QStringLiteral(
        "var d: TXLSImportDialog; ok: Boolean; n: Integer;\n"
        "procedure OnRow(Sender: TObject); begin d.Cells[0, 0] := 'half'; while True do n := n + 1; end;\n"
        "procedure Done(Sender: TObject); begin ShowMessage('finish'); end;\n"
        "begin d := TXLSImportDialog.Create('Import'); d.AddColumn('Názov');\n"
        "d.OnAction := @OnRow; d.OnFinish := @Done; ok := d.Execute;\n"
        "ShowMessage('ok ' + BoolToStr(ok, True) + ' ' + d.Cells[0, 0]); d.Free; end."));
    DriveWizard(SheetFile(QStringLiteral("ten.xlsx")), [](TXLSImportForm* Form) {
        Form->NextButtonClick();
        QTimer::singleShot(100, Form, [Form] { Form->close(); });
    });
    ASSERT_TRUE(Host->RunCode()) << Host->LastError().toString().toStdString();
    EXPECT_EQ(Rec.Messages, QStringList({QStringLiteral("finish"), QStringLiteral("ok False half")}));
}

TEST(XLSImportForm, ClosingWhileTheWorkbookIsReadCancelsTheReadAndCloses)
{
    // Closing used to be ignored until the whole workbook was read.
    QTemporaryDir Dir;
    const borvik::test::ChildResult P = borvik::test::RunChild(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(BORVIK_EXCHANGE_TESTS "/make_hostile.py"), Dir.path(), QStringLiteral("xlsx-full-sheet")}, 120000);
    ASSERT_TRUE(P.Ok()) << P.Err.constData();
    TRecorder Rec;
    TXLSImportDialog D;
    D.AddColumn(QStringLiteral("A"));
    TXLSImportForm Form(D, {}, {});
    Form.show();
    Form.FileNameEdit->setText(Dir.filePath(QStringLiteral("xlsx-full-sheet.xlsx")));
    QTimer Poll;
    bool Closed = false;
    QObject::connect(&Poll, &QTimer::timeout, &Form, [&] {
        if (Form.Loading() && !Closed) {
            Closed = true;
            Form.close();
        }
    });
    Poll.start(5);
    Form.NextButtonClick();
    EXPECT_TRUE(Closed);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.result(), QDialog::Rejected);
    EXPECT_EQ(Form.PageControl1->currentIndex(), 0);
    EXPECT_TRUE(Rec.Messages.isEmpty()); // a cancelled read is no error to show
}

TEST(XLSImportDialog, ALargeImportKeepsItsCellsCompact)
{
    // 50,000 rows of 10 cells used to take 30 times the file's size (the
    // sheet's rows and the cell array each a list of strings per row); the
    // cells now share one text pool with the sheet.
    QTemporaryDir Dir;
    const borvik::test::ChildResult P =
        borvik::test::RunChild(QStringLiteral("/usr/bin/python3"),
                               {QStringLiteral(BORVIK_EXCHANGE_TESTS "/make_sheets.py"), Dir.path(),
                                QStringLiteral("50000"), QStringLiteral("10")},
                               300000);
    ASSERT_TRUE(P.Ok()) << P.Err.constData();
    const QString File = Dir.filePath(QStringLiteral("big.xlsx"));
    const double FileMb = double(QFileInfo(File).size()) / (1024.0 * 1024.0);
    const borvik::test::TPeakMemory Peak;
    TXLSImportDialog D;
    for (int c = 0; c < 10; ++c)
        D.AddColumn(QStringLiteral("Col%1").arg(c));
    {
        const TSheetData Sheet = ReadSpreadsheet(File);
        ASSERT_TRUE(Sheet.Ok()) << Sheet.Error.toStdString();
        ASSERT_TRUE(D.ImportSheet(Sheet, D.DefaultMapping(Sheet)));
    }
    EXPECT_EQ(D.Rows(), 49999);
    EXPECT_EQ(D.Cell(49999, 0), QStringLiteral("text 49999/0"));
    EXPECT_EQ(D.Cell(49999, 1), QStringLiteral("499991.5"));
    EXPECT_LT(Peak.AddedMb(), 10 * FileMb) << FileMb << " MB file";
    // Writes of the script go beside the shared texts.
    D.SetCell(0, 0, QStringLiteral("zmenené"));
    EXPECT_EQ(D.Cell(0, 0), QStringLiteral("zmenené"));
    EXPECT_EQ(D.Cell(1, 0), QStringLiteral("text 1/0"));
}
