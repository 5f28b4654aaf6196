#include "shell/InterfaceLanguage.h"

#include "logic/CrmMain.h"
#include "platform/CNumbers.h"

#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTranslator>

#include <memory>

namespace {

// Qt's translations of some languages (Slovak among them) predate the
// context in which Qt 6 looks up its standard button texts ("QPlatformTheme")
// and hold them under the older "QDialogButtonBox" only: such texts are
// looked up there too, so "&Yes" is "&Áno" and not English.
//
// Qt's Slovak catalogue also lacks texts of the file and print dialogs
// (the print dialog's page set, job options, duplex printing ...): the
// client supplies them, for those dialogs' contexts only.
struct TQtText {
    const char* Source;
    const char* Slovak;
};

const TQtText QtDialogSlovak[] = {
    {"Folder", "Priečinok"},
    {"File Folder", "Priečinok"},
    {"Drive", "Jednotka"},
    {"File", "Súbor"},
    {"Unknown", "Neznámy"},
    {"Computer", "Počítač"},
    {"File name:", "Názov súboru:"},
    {"Pages", "Strany"},
    {"Page Set:", "Strany na tlač:"},
    {"All Pages", "Všetky strany"},
    {"Odd Pages", "Nepárne strany"},
    {"Even Pages", "Párne strany"},
    {"Advanced", "Rozšírené"},
    {"Printer", "Tlačiareň"},
    {"Printer Properties", "Vlastnosti tlačiarne"},
    {"Job Options", "Možnosti úlohy"},
    {"Job", "Úloha"},
    {"Job Control", "Riadenie úlohy"},
    {"Job priority:", "Priorita úlohy:"},
    {"Scheduled printing:", "Plánovaná tlač:"},
    {"Billing information:", "Fakturačné údaje:"},
    {"Banner Pages", "Úvodné a záverečné strany"},
    {"Start:", "Začiatok:"},
    {"End:", "Koniec:"},
    {"Print Immediately", "Tlačiť ihneď"},
    {"Hold Indefinitely", "Pozdržať"},
    {"Day (06:00 to 17:59)", "Deň (06:00 až 17:59)"},
    {"Night (18:00 to 05:59)", "Noc (18:00 až 05:59)"},
    {"Second Shift (16:00 to 23:59)", "Druhá zmena (16:00 až 23:59)"},
    {"Third Shift (00:00 to 07:59)", "Tretia zmena (00:00 až 07:59)"},
    {"Weekend (Saturday to Sunday)", "Víkend (sobota až nedeľa)"},
    {"Specific Time", "Určený čas"},
    {"Standard", "Štandardná"},
    {"Unclassified", "Neutajené"},
    {"Confidential", "Dôverné"},
    {"Classified", "Utajené"},
    {"Secret", "Tajné"},
    {"Top Secret", "Prísne tajné"},
    {"Double Sided Printing", "Obojstranná tlač"},
    {"Off", "Vypnutá"},
    {"Long side binding", "Väzba na dlhšej strane"},
    {"Short side binding", "Väzba na kratšej strane"},
    {"Page Layout", "Rozloženie strán"},
    {"Page order:", "Poradie strán:"},
    {"Pages per sheet:", "Strán na hárok:"},
    {"Automatic", "Automaticky"},
    {"Auto", "Automaticky"},
    {"Left to Right, Top to Bottom", "Zľava doprava, zhora nadol"},
    {"Left to Right, Bottom to Top", "Zľava doprava, zdola nahor"},
    {"Right to Left, Top to Bottom", "Sprava doľava, zhora nadol"},
    {"Right to Left, Bottom to Top", "Sprava doľava, zdola nahor"},
    {"Top to Bottom, Left to Right", "Zhora nadol, zľava doprava"},
    {"Top to Bottom, Right to Left", "Zhora nadol, sprava doľava"},
    {"Bottom to Top, Left to Right", "Zdola nahor, zľava doprava"},
    {"Bottom to Top, Right to Left", "Zdola nahor, sprava doľava"},
    {"Page Setup Conflicts", "Konflikty nastavenia strany"},
    {"Advanced Option Conflicts", "Konflikty rozšírených možností"},
    {"Duplex Settings Conflicts", "Konflikty obojstrannej tlače"},
    {"Invalid Pages Definition", "Neplatné určenie strán"},
    {"There are conflicts in some options. Please fix them.", "Niektoré možnosti si odporujú. Opravte ich, prosím."},
    {"Please choose a different file name.", "Zvoľte, prosím, iný názov súboru."},
    {"File %1 is not writable.", "Do súboru %1 sa nedá zapisovať."},
    {"Please turn one of those options off.", "Vypnite, prosím, jednu z týchto možností."},
    // The banner pages of the print dialog's job options.
    {"None", "Žiadna"},
    {"%1 File", "Súbor %1"},
    // The colour dialog.
    {"&Pick Screen Color", "&Vybrať farbu z obrazovky"},
    {"Cursor at %1, %2\nPress ESC to cancel", "Kurzor na %1, %2\nEsc zruší výber"},
    {"&HTML:", "&HTML:"},
};

bool IsDialogContext(const char* Context)
{
    for (const char* prefix : {"QPrint", "QPage", "QCups", "QUnixPrint", "QPPD", "QAbstractPrintDialog", "QFileDialog",
                               "QAbstractFileIconProvider", "QFileSystemModel", "QColorDialog"})
        if (qstrncmp(Context, prefix, qstrlen(prefix)) == 0)
            return true;
    return false;
}

class TQtTranslator : public QTranslator {
public:
    explicit TQtTranslator(bool Slovak) : FSlovak(Slovak) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        // A text area's context menu says what a one-line field's says.
        if (FSlovak && context && sourceText && qstrcmp(context, "QWidgetTextControl") == 0
            && qstrcmp(sourceText, "Delete") == 0)
            return QString::fromUtf8("Odstrániť");
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        if (text.isEmpty() && FSlovak && context && sourceText && IsDialogContext(context))
            for (const TQtText& t : QtDialogSlovak)
                if (qstrcmp(t.Source, sourceText) == 0)
                    return QString::fromUtf8(t.Slovak);
        return text;
    }

private:
    bool FSlovak;
};

} // namespace

QLocale InterfaceLocale(int activeLanguageID)
{
    switch (activeLanguageID) {
    case 2: return QLocale(QLocale::Czech, QLocale::CzechRepublic);
    case 3: return QLocale(QLocale::German, QLocale::Germany);
    case 4: return QLocale(QLocale::Hungarian, QLocale::Hungary);
    case 5: return QLocale(QLocale::English, QLocale::UnitedKingdom);
    default: return QLocale(QLocale::Slovak, QLocale::Slovakia);
    }
}

bool ApplyInterfaceLanguage(int activeLanguageID)
{
    static std::unique_ptr<QTranslator> installed;
    if (installed) {
        QCoreApplication::removeTranslator(installed.get());
        installed.reset();
    }
    const QLocale locale = InterfaceLocale(activeLanguageID);
    QLocale::setDefault(locale);
    // Numbers follow the desktop where it sets them, else the language.
    SetUserNumberLocale(DesktopNumberLocale(locale));
    auto translator = std::make_unique<TQtTranslator>(locale.language() == QLocale::Slovak);
    if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
}

int MessageBoxTitleWidth(const QString& title)
{
    // The title bar's font is the window manager's; the application's title
    // font, a little larger, stands in for it. Its icon and buttons take
    // about 150 pixels.
    QFont font = QApplication::font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.2);
    return QFontMetrics(font).horizontalAdvance(title) + 150;
}

namespace {

class TMessageBoxTitleFit : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Show || FInside)
            return false;
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (!box)
            return false;
        // The box fixes its size in its own show handling: let it run first,
        // then widen it, all before the window is mapped.
        FInside = true;
        static_cast<QObject*>(box)->event(event);
        FInside = false;
        const int width = MessageBoxTitleWidth(box->windowTitle());
        if (box->width() < width) {
            QLayout* layout = box->layout();
            const int height = layout && layout->hasHeightForWidth() ? layout->totalHeightForWidth(width)
                                                                     : box->height();
            box->setFixedSize(width, std::max(height, layout ? layout->totalMinimumSize().height() : 0));
        }
        return true;
    }

private:
    bool FInside = false;
};

} // namespace

void InstallMessageBoxTitleFit(QApplication& app)
{
    app.installEventFilter(new TMessageBoxTitleFit(&app));
}

namespace {

// The file dialog's sizes and dates in the interface language (QLocale's
// default) instead of the desktop's, which on a desktop without locale
// settings gives "198 bytes", "5.68 KiB" and "13 Dec 2025".
class TFileDialogNumbers : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 3)
            return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        return files->isDir(source) ? QString() : QLocale().formattedDataSize(files->size(source));
    }
};

class TFileDialogLanguage : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Before the dialog shows, once.
        if (event->type() == QEvent::Polish)
            if (auto* dialog = qobject_cast<QFileDialog*>(watched); dialog && !dialog->proxyModel())
                dialog->setProxyModel(new TFileDialogNumbers(dialog));
        return false;
    }
};

} // namespace

void InstallFileDialogLanguage(QApplication& app)
{
    app.installEventFilter(new TFileDialogLanguage(&app));
}

void SetupApplication(QApplication& app)
{
    // The application object has just taken the desktop's locale into the
    // C library: its numbers go back to "C" before any file is written.
    borvik::KeepCNumbers();
    app.setApplicationName(QStringLiteral("CRM Borvik"));
    InstallMessageBoxTitleFit(app);
    InstallFileDialogLanguage(app);
}
