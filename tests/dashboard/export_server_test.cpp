// The grid export end to end: a grid of the demo's typed rows exported
// through the export window, read back by openpyxl (header order after
// ticking all and clearing one, typed cells, a missing field in its own
// column, the title, panes, filter, print titles, page header and footer);
// sheet names from awkward captions; a failed query saves no file.

#include "XlsxReader.h"

#include "api/CrmDataSet.h"
#include "core/CrmGrid.h"
#include "core/GridWorker.h"
#include "dashboard/GridExportForm.h"
#include "support/ServerSession.h"

#include "support/QtTestMain.h"
#include "support/WhenShown.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QListWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const char* kGridXml =
    "<columnset rowid=\"id\">"
    "<column field=\"s_name\" width=\"140\">Názov</column>"
    "<column field=\"n_dec\" width=\"90\">Suma</column>"
    "<column field=\"d_date\" width=\"90\">Dátum</column>"
    "<column field=\"d_datetime\" width=\"120\">Čas</column>"
    "<column field=\"no_such\" width=\"60\">Chýba</column>"
    "<column field=\"t_text\" width=\"200\">Text</column>"
    "<column field=\"n_int\" width=\"60\">Číslo</column>"
    "</columnset>";

struct ExportFixture {
    ServerSession s{QStringLiteral("admin"), QStringLiteral("export")};
    TCrmGrid grid;
    QTemporaryDir dir;
    QStringList messages;
    QString error = QStringLiteral("not finished");
    bool done = false;

    explicit ExportFixture(const QString& caption, const QString& sql)
    {
        grid.SetupGrid({TGridSource{QStringLiteral("G1"), caption, QStringLiteral("demo"), QString(), QString(),
                                    QString::fromUtf8(kGridXml), sql, QString()}},
                       QStringLiteral("demo"));
    }
    ~ExportFixture() { WaitForGridWorkers(30000); }

    // Runs the window: ticks all, clears the entries named in skip, saves.
    bool run(TGridExportForm& form, const QString& file, const QStringList& skip = {})
    {
        form.Grid = &grid;
        form.OnMessage = [this](const QString& m) { messages << m; };
        form.AskFileName = [file]() { return file; };
        form.OnFinished = [this](const QString& e) {
            error = e;
            done = true;
        };
        form.show();
        form.AllCheckbox->click();
        for (int i = 0; i < form.ListBox->count(); ++i)
            if (skip.contains(form.ListBox->item(i)->text()))
                form.ListBox->item(i)->setCheckState(Qt::Unchecked);
        form.SaveButtonClick();
        QElapsedTimer t;
        t.start();
        while (!done && t.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return done;
    }
};

QJsonObject at(const QJsonObject& x, int row, int col)
{
    return x["rows"].toArray()[row].toArray()[col].toObject();
}

TEST(GridExport, WorkbookReadBackByOpenpyxl)
{
    ExportFixture f(QStringLiteral("Typy & hodnoty"),
                    QStringLiteral("SELECT id, s_name, n_dec, d_date, d_datetime, t_text, n_int FROM demo_types "
                                   "WHERE id <= 30 ORDER BY id"));
    TGridExportForm form;
    const QString file = f.dir.filePath(QStringLiteral("typy.xlsx"));
    ASSERT_TRUE(f.run(form, file, {QStringLiteral("Číslo")}));
    ASSERT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible()) << "success closes the window";
    // It says where the file was written.
    EXPECT_EQ(f.messages, QStringList{"Export je uložený v súbore " + QDir::toNativeSeparators(file)});

    const QJsonObject x = ReadXlsx(file);
    ASSERT_FALSE(x.contains("error")) << x["error"].toString().toStdString();
    EXPECT_EQ(x["sheets"].toInt(), 1);
    EXPECT_EQ(x["title"].toString(), QStringLiteral("Typy & hodnoty"));
    EXPECT_EQ(x["merged"].toArray(), QJsonArray{"A1:F1"});
    EXPECT_EQ(x["freeze"].toString(), QStringLiteral("A3"));
    EXPECT_EQ(x["autofilter"].toString(), QStringLiteral("A2:F32"));
    EXPECT_EQ(x["orientation"].toString(), QStringLiteral("landscape"));
    EXPECT_EQ(x["pageOrder"].toString(), QStringLiteral("overThenDown"));
    EXPECT_EQ(x["row0height"].toDouble(), 30);
    EXPECT_EQ(x["row1height"].toDouble(), 20);
    const QString wb = x["workbook"].toString();
    EXPECT_TRUE(wb.contains(QStringLiteral("!$A:$A,'Typy & hodnoty'!$2:$2")) ||
                wb.contains(QStringLiteral("!$A:$A,'Typy &amp; hodnoty'!$2:$2")))
        << "print titles: " << wb.toStdString();
    EXPECT_TRUE(wb.contains(QStringLiteral("!$A$3:$F$32"))) << "print range";
    const QString hf = x["headerFooter"].toString();
    EXPECT_TRUE(hf.contains(QStringLiteral("&amp;L&amp;13&amp;K2B2F3ETypy &amp;&amp; hodnoty"))) << hf.toStdString();
    EXPECT_TRUE(hf.contains(QStringLiteral("&amp;R&amp;BDátum: &amp;D"))) << hf.toStdString();
    EXPECT_TRUE(hf.contains(QStringLiteral("&amp;C&amp;B&amp;10Vygenerované v CRM Borvik"))) << hf.toStdString();
    EXPECT_TRUE(hf.contains(QStringLiteral("&amp;R&amp;B&amp;10Strana &amp;P z &amp;N"))) << hf.toStdString();

    // Title and header rows: the cleared entry is gone, the rest in list order.
    EXPECT_EQ(at(x, 0, 0)["v"].toString(), QStringLiteral("  Typy & hodnoty"));
    EXPECT_TRUE(at(x, 0, 0)["bold"].toBool());
    EXPECT_EQ(at(x, 0, 0)["sz"].toDouble(), 13);
    QStringList header;
    for (int c = 0; c < 6; ++c)
        header << at(x, 1, c)["v"].toString();
    EXPECT_EQ(header, (QStringList{"Názov", "Suma", "Dátum", "Čas", "Chýba", "Text"}));
    EXPECT_EQ(x["rows"].toArray()[1].toArray().size(), 6);

    // Row with id 1 (sheet row 2): text, number with two decimals, date,
    // date-time, an empty cell for the missing field, text after it.
    EXPECT_EQ(at(x, 2, 0)["v"].toString(), QStringLiteral("Položka 001"));
    EXPECT_EQ(at(x, 2, 0)["sz"].toDouble(), 9);
    EXPECT_DOUBLE_EQ(at(x, 2, 1)["v"].toDouble(), 12.345);
    EXPECT_EQ(at(x, 2, 1)["fmt"].toString(), QStringLiteral("#,##0.00"));
    EXPECT_EQ(at(x, 2, 2)["t"].toString(), QStringLiteral("datetime"));
    EXPECT_EQ(at(x, 2, 2)["v"].toString(), QStringLiteral("2020-01-02T00:00:00"));
    EXPECT_EQ(at(x, 2, 3)["v"].toString(), QStringLiteral("2021-03-01T09:37:00"));
    // Dates take the spreadsheet's built-in formats, which it shows in the
    // reader's own date and time format (openpyxl names them by their
    // default text), not a fixed "d.m.yyyy".
    EXPECT_EQ(at(x, 2, 2)["fmt"].toString(), QStringLiteral("mm-dd-yy"));
    EXPECT_EQ(at(x, 2, 3)["fmt"].toString(), QStringLiteral("m/d/yy h:mm"));
    EXPECT_EQ(at(x, 2, 4)["t"].toString(), QStringLiteral("NoneType"));
    EXPECT_EQ(at(x, 2, 5)["v"].toString(), QStringLiteral("Riadok 1 – ľščťžýáíé"));
    // id 20: a null date is an empty cell that keeps the small font.
    EXPECT_EQ(at(x, 21, 2)["t"].toString(), QStringLiteral("NoneType"));
    EXPECT_EQ(at(x, 21, 2)["sz"].toDouble(), 9);
    EXPECT_EQ(at(x, 21, 5)["v"].toString(), QStringLiteral("Riadok 20 – ľščťžýáíé"));
    // id 15: a null number is empty, not 0.
    EXPECT_EQ(at(x, 16, 1)["t"].toString(), QStringLiteral("NoneType"));
    EXPECT_EQ(x["rows"].toArray().size(), 32);
}

TEST(GridExport, SheetNamesFromCaptions)
{
    EXPECT_EQ(ExportSheetName(QStringLiteral("Firmy: odberatelia")), QStringLiteral("Firmy odberatelia"));
    EXPECT_EQ(ExportSheetName(QStringLiteral("Prehľad: firmy/odberatelia [2026] a ďalší partneri")),
              QStringLiteral("Prehľad firmyodberatelia 2026 a"));
    EXPECT_EQ(ExportSheetName(QStringLiteral("'*?'")), QStringLiteral("Sheet1"));
    EXPECT_EQ(HeaderFooterText(QStringLiteral("A&B&&")), QStringLiteral("A&&B&&&&"));

    ExportFixture f(QStringLiteral("Prehľad: firmy/odberatelia [2026] a ďalší partneri"),
                    QStringLiteral("SELECT id, s_name FROM demo_types WHERE id <= 3 ORDER BY id"));
    TGridExportForm form;
    const QString file = f.dir.filePath(QStringLiteral("dlhy.xlsx"));
    ASSERT_TRUE(f.run(form, file));
    ASSERT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    const QJsonObject x = ReadXlsx(file);
    EXPECT_EQ(x["title"].toString(), QStringLiteral("Prehľad firmyodberatelia 2026 a"));
    EXPECT_EQ(at(x, 0, 0)["v"].toString(), QStringLiteral("  Prehľad: firmy/odberatelia [2026] a ďalší partneri"));
    EXPECT_EQ(x["rows"].toArray().size(), 5);
}

TEST(GridExport, PageHeaderKeepsACaptionThatBeginsWithDigits)
{
    // The caption follows the header's codes: its digits must not become
    // part of the font size.
    for (const char* caption : {"2024 Obraty", "13", "Obraty 2024", "FF Obraty"}) {
        SCOPED_TRACE(caption);
        ExportFixture f(QString::fromUtf8(caption),
                        QStringLiteral("SELECT id, s_name FROM demo_types WHERE id <= 2 ORDER BY id"));
        TGridExportForm form;
        const QString file = f.dir.filePath(QStringLiteral("obraty.xlsx"));
        ASSERT_TRUE(f.run(form, file));
        ASSERT_TRUE(f.error.isEmpty()) << f.error.toStdString();
        const QJsonObject x = ReadXlsx(file);
        ASSERT_FALSE(x.contains("error")) << x["error"].toString().toStdString();
        const QJsonObject left = x["headerLeft"].toObject();
        EXPECT_EQ(left["text"].toString(), QString::fromUtf8(caption)) << x["headerFooter"].toString().toStdString();
        EXPECT_EQ(left["size"].toInt(), 13);
        EXPECT_EQ(left["color"].toString(), QStringLiteral("2B2F3E"));
    }
}

TEST(GridExport, NothingTickedOrFailedQuerySavesNoFile)
{
    ExportFixture f(QStringLiteral("Typy"), QStringLiteral("SELECT id, s_name FROM demo_types"));
    {
        TGridExportForm form;
        form.Grid = &f.grid;
        form.OnMessage = [&](const QString& m) { f.messages << m; };
        bool asked = false;
        form.AskFileName = [&]() {
            asked = true;
            return QString();
        };
        form.show();
        EXPECT_EQ(form.ListBox->count(), 7);
        // Each row has room for its caption, accents of capitals included.
        const QFontMetrics metrics(form.ListBox->font());
        for (int i = 0; i < form.ListBox->count(); ++i)
            EXPECT_GE(form.ListBox->visualItemRect(form.ListBox->item(i)).height(), metrics.lineSpacing() + 4) << i;
        form.SaveButtonClick();
        EXPECT_EQ(f.messages, QStringList{QStringLiteral("Pre export musíte zvoliť aspoň jeden stĺpec")});
        EXPECT_FALSE(asked);
    }

    // A query the server refuses: its error is reported, no file, the window stays.
    f.grid.SetSQL(QStringLiteral("SELECT nope FROM demo_types"));
    f.messages.clear();
    TGridExportForm form;
    const QString file = f.dir.filePath(QStringLiteral("zle.xlsx"));
    ASSERT_TRUE(f.run(form, file));
    EXPECT_FALSE(f.error.isEmpty());
    EXPECT_EQ(f.messages.size(), 1);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(f.dir.isValid());
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no half file left";
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.SaveButton->isEnabled());
}

} // namespace

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}

TEST(GridExport, TheSaveDialogOpensWhereThePersonSavesWithTheGridsName)
{
    // The dialog the window itself shows: it opens in the documents (or
    // home) folder with the grid's caption as the name, never in the
    // program's current folder; the next export opens where the last went.
    ExportFixture f(QStringLiteral("Firmy: VIP/odberatelia"), QStringLiteral("SELECT id, s_name FROM demo_types"));
    TGridExportForm form;
    form.Grid = &f.grid;
    form.OnMessage = [&f](const QString& m) { f.messages << m; };
    form.OnFinished = [&f](const QString& e) {
        f.error = e;
        f.done = true;
    };
    form.show();
    form.AllCheckbox->click();
    QString folder, name;
    // Answers the dialog: saves into another folder, or (empty) cancels.
    auto answer = [&](const QString& file) {
        WhenShown<QFileDialog>([&, file](QFileDialog& dialog) {
            folder = dialog.directory().absolutePath();
            name = dialog.selectedFiles().value(0);
            if (file.isEmpty()) {
                dialog.reject();
            } else {
                // Another folder, the suggested name kept.
                dialog.setDirectory(file);
                static_cast<QDialog&>(dialog).accept(); // the file dialog's own accept, as the Save button
            }
        });
        form.SaveButtonClick();
    };
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString expected = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    answer(f.dir.path());
    EXPECT_EQ(folder, QFileInfo(expected).absoluteFilePath());
    EXPECT_NE(folder, QDir::currentPath());
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("Firmy_ VIP_odberatelia.xlsx"));
    QElapsedTimer t;
    t.start();
    while (!f.done && t.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(f.done);
    EXPECT_TRUE(f.error.isEmpty()) << f.error.toStdString();
    EXPECT_TRUE(QFileInfo(f.dir.filePath(QStringLiteral("Firmy_ VIP_odberatelia.xlsx"))).isFile());
    // The next export starts in the folder chosen last.
    answer(QString());
    EXPECT_EQ(folder, QFileInfo(f.dir.path()).absoluteFilePath());
}
