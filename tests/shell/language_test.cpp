// Qt's own texts and month names in the active interface language, the
// user's number settings, and message boxes wide enough for their title.

#include "api/CrmDataSet.h"
#include "core/CrmData.h"
#include "core/CrmEdit.h"
#include "core/GridRows.h"
#include "logic/CrmMain.h"
#include "report/Formats.h"
#include "report/runner/PrintForm.h"
#include "report/runner/ReportUi.h"
#include "shell/InterfaceLanguage.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QLayout>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

// Puts the locale environment back at the end of the scope.
class NumberEnvironment {
public:
    NumberEnvironment()
    {
        for (const char* name : kNames)
            FSaved << qgetenv(name);
    }
    ~NumberEnvironment()
    {
        for (int i = 0; i < 3; ++i)
            qputenv(kNames[i], FSaved[i]);
    }
    static void Set(const char* lcNumeric, const char* lang)
    {
        qputenv("LC_ALL", "");
        qputenv("LC_NUMERIC", lcNumeric);
        qputenv("LANG", lang);
    }

private:
    static constexpr const char* kNames[] = {"LC_ALL", "LC_NUMERIC", "LANG"};
    QList<QByteArray> FSaved;
};

QString ButtonText(QMessageBox& box, QMessageBox::StandardButton b)
{
    return box.button(b)->text().remove(QLatin1Char('&'));
}

} // namespace

TEST(InterfaceLanguage, StandardButtonsAndMonthNamesFollowTheLanguage)
{
    struct Case {
        int language;
        const char* yes;
        const char* no;
        const char* cancel;
        const char* january;
    } cases[] = {
        {1, "Áno", "Nie", "Zrušiť", "január"},
        {2, "Ano", "Ne", "Zrušit", "leden"},
        {5, "Yes", "No", "Cancel", "january"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        ApplyInterfaceLanguage(c.language);
        QMessageBox box(QMessageBox::Warning, QStringLiteral("CRM Borvik"), QString::fromUtf8("Uložiť zmeny?"),
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        EXPECT_EQ(ButtonText(box, QMessageBox::Yes), QString::fromUtf8(c.yes));
        EXPECT_EQ(ButtonText(box, QMessageBox::No), QString::fromUtf8(c.no));
        EXPECT_EQ(ButtonText(box, QMessageBox::Cancel), QString::fromUtf8(c.cancel));
        QCalendarWidget calendar;
        EXPECT_EQ(calendar.locale().standaloneMonthName(1).toLower(), QString::fromUtf8(c.january));
    }
}

TEST(InterfaceLanguage, NumbersFollowTheDesktopElseTheLanguage)
{
    const struct {
        const char* lcNumeric;
        const char* lang;
        int language;
        const char* shown;
    } cases[] = {
        {"", "C.UTF-8", 1, "1 234,50"},     // the desktop names none: Slovak
        {"", "C.UTF-8", 5, "1 234.50"},     // English
        {"", "en_US.UTF-8", 1, "1 234.50"}, // the desktop's own
        {"de_DE.UTF-8", "en_US.UTF-8", 5, "1 234,50"},
    };
    NumberEnvironment restore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lang);
        NumberEnvironment::Set(c.lcNumeric, c.lang);
        ApplyInterfaceLanguage(c.language);
        EXPECT_EQ(FloatToStr(1234.5), QString::fromUtf8(c.shown));
        EXPECT_EQ(StrToFloatDef(QString::fromUtf8(c.shown), 0), 1234.5);
    }
    ApplyInterfaceLanguage(1);
}

TEST(InterfaceLanguage, OneUsersNumbersLookTheSameInGridsEditsAndReports)
{
    // kovacova's workplace asks for three decimals; her desktop names no
    // number settings, so her Slovak ones apply.
    NumberEnvironment restore;
    NumberEnvironment::Set("", "C.UTF-8");
    ApplyInterfaceLanguage(1);
    const int decimals = CrmDecimals;
    CrmDecimals = 3;
    const QString expected = QStringLiteral("149,900");

    TCrmDataSet ds;
    ds.JSonParse(QStringLiteral(R"({"rowsCount":1,"header":[{"name":"price","type":"real"}],"data":[{"price":"149.9"}]})"));
    TGridBuildSpec spec;
    TGridColumn column;
    column.Field = QStringLiteral("price");
    column.ColType = ctCurrency;
    spec.Columns = {column};
    const auto rows = BuildGridRows(ds, spec);
    ASSERT_FALSE(rows->Rows.empty());
    EXPECT_EQ(GridCellText(*rows, rows->Rows[0], 1), expected) << "grid";

    TCrmData data;
    TCrmEdit edit;
    edit.SetCrmKind(ekCurrency);
    edit.SetCrmDataField(QStringLiteral("price"));
    edit.SetCrmDataSource(&data);
    ds.First();
    data.FillControls(&ds, false);
    EXPECT_EQ(edit.Text(), expected) << "record form";

    TReportUi quiet = ReportUi();
    quiet.ShowMessage = [](QWidget*, const QString&) {}; // the missing report's message
    const TScopedReportUi ui(quiet);
    TPrintForm report;
    report.SetupReport(QStringLiteral("Cenník"), QString(), QStringLiteral("{}"), true);
    EXPECT_EQ(borvik::report::formatNumber(QStringLiteral("%2.3n"), 149.9, report.Report().locale()), expected)
        << "report";
    CrmDecimals = decimals;
}

TEST(InterfaceLanguage, FileAndPrintDialogsSpeakSlovakWhereQtsCatalogueIsSilent)
{
    struct Case {
        const char* context;
        const char* source;
        const char* slovak;
    } cases[] = {
        {"QPrintSettingsOutput", "Page Set:", "Strany na tlač:"},
        {"QPrintSettingsOutput", "Pages", "Strany"},
        {"QPrintSettingsOutput", "Double Sided Printing", "Obojstranná tlač"},
        {"QPrintPropertiesDialog", "Printer Properties", "Vlastnosti tlačiarne"},
        {"QPrintPropertiesWidget", "Job Options", "Možnosti úlohy"},
        {"QAbstractFileIconProvider", "Folder", "Priečinok"},
        // Qt's own Slovak stays where it has one.
        {"QFileDialog", "Look in:", "Hľadať v:"},
        {"QCupsJobWidget", "None", "Žiadna"},
        {"QAbstractFileIconProvider", "%1 File", "Súbor %1"},
        {"QColorDialog", "&Pick Screen Color", "&Vybrať farbu z obrazovky"},
        {"QColorDialog", "&Basic colors", "&Základné farby"},
        // One word for one command in one-line fields and text areas.
        {"QLineEdit", "Delete", "Odstrániť"},
        {"QWidgetTextControl", "Delete", "Odstrániť"},
    };
    ApplyInterfaceLanguage(1);
    for (const Case& c : cases)
        EXPECT_EQ(QCoreApplication::translate(c.context, c.source), QString::fromUtf8(c.slovak)) << c.source;
    // Other contexts, and other languages, are left to Qt.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Folder"), QStringLiteral("Folder"));
    ApplyInterfaceLanguage(5);
    EXPECT_EQ(QCoreApplication::translate("QPrintSettingsOutput", "Page Set:"), QStringLiteral("Page Set:"));
    ApplyInterfaceLanguage(1);
}

TEST(InterfaceLanguage, FileDialogsShowSizesAndDatesInTheInterfaceLanguage)
{
    // On a desktop without locale settings Qt's file dialog would show
    // "198 bytes", "5.68 KiB" and "13 Dec 2025".
    const QLocale before = QLocale();
    SetupApplication(*qApp);
    ApplyInterfaceLanguage(1);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        int bytes;
    } files[] = {{"male.txt", 198}, {"logo.png", 5816}};
    const QDateTime modified(QDate(2025, 12, 13), QTime(20, 5));
    for (const auto& f : files) {
        QFile file(dir.filePath(QString::fromUtf8(f.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(f.bytes, 'x'));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QFileDialog dialog(nullptr, QString(), dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_TRUE(view);
    const auto shown = [&](const QString& name, int column) {
        QAbstractItemModel* m = view->model();
        for (int r = 0; r < m->rowCount(view->rootIndex()); ++r)
            if (m->index(r, 0, view->rootIndex()).data().toString() == name)
                return m->index(r, column, view->rootIndex()).data().toString();
        return QString();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(QStringLiteral("logo.png"), 1).isEmpty(); }, 10000));
    EXPECT_EQ(shown(QStringLiteral("male.txt"), 1), QStringLiteral("198 bajty"));
    EXPECT_EQ(shown(QStringLiteral("logo.png"), 1), QStringLiteral("5,68 KiB"));
    EXPECT_EQ(shown(QStringLiteral("logo.png"), 3), QStringLiteral("13. 12. 2025 20:05"));
    dialog.close();
    QLocale::setDefault(before);
}

TEST(InterfaceLanguage, MessageBoxIsWideEnoughForItsTitle)
{
    InstallMessageBoxTitleFit(*qApp);
    for (const char* title : {"CRM Borvik", "Chyba pri ukladaní záznamu do databázy"}) {
        SCOPED_TRACE(title);
        QMessageBox box(QMessageBox::Information, QString::fromUtf8(title), QStringLiteral("No access"));
        box.show();
        QApplication::processEvents();
        EXPECT_GE(box.width(), MessageBoxTitleWidth(box.windowTitle()));
        EXPECT_GE(box.height(), box.layout()->totalMinimumSize().height());
        box.close();
    }
}

TEST(InterfaceLanguage, CaptionsAreLeftAsTheProgramGivesThem)
{
    SetupApplication(*qApp);
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("CRM Borvik")); // message box titles
    // Qt appends a display name of the application's own to every caption;
    // one that merely follows the application name is never appended.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(QStringLiteral("CRM Borvik"));
}
