#include "shell/InterfaceLanguage.h"

#include "core/CrmMain.h"

#include <QApplication>
#include <QEvent>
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
class TQtTranslator : public QTranslator {
public:
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override
    {
        QString text = QTranslator::translate(context, sourceText, disambiguation, n);
        if (text.isEmpty() && qstrcmp(context, "QPlatformTheme") == 0)
            text = QTranslator::translate("QDialogButtonBox", sourceText, disambiguation, n);
        return text;
    }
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
    auto translator = std::make_unique<TQtTranslator>();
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

void SetupApplication(QApplication& app)
{
    app.setApplicationName(QStringLiteral("CRM Borvik"));
    InstallMessageBoxTitleFit(app);
}
