// Qt's own texts and month names in the active interface language, and
// message boxes wide enough for their title.

#include "core/CrmMain.h"
#include "shell/InterfaceLanguage.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QLayout>
#include <QMessageBox>
#include <QTimer>

namespace {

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
    // The language never reaches numbers: they keep the client's own rule.
    ApplyInterfaceLanguage(3);
    EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1 234.50"));
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1 234.5"), 0), 1234.5);
    ApplyInterfaceLanguage(1);
    EXPECT_EQ(FloatToStr(1234.5), QStringLiteral("1 234.50"));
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
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("CRM Borvik"));  // message box titles
    // Qt appends a display name of the application's own to every caption;
    // one that merely follows the application name is never appended.
    QCoreApplication::setApplicationName(QStringLiteral("probe"));
    EXPECT_EQ(QApplication::applicationDisplayName(), QStringLiteral("probe"));
    QCoreApplication::setApplicationName(QStringLiteral("CRM Borvik"));
}
