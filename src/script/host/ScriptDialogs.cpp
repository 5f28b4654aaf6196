#include "script/host/ScriptDialogs.h"

#include "api/CrmApi.h"

#include "script/host/GuiThread.h"
#include "script/host/ScriptHost.h"
#include "script/host/ScriptWatch.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QUrl>

QString FileDialogFilter(const QString& ScriptFilter)
{
    const QStringList Parts = ScriptFilter.split(u'|');
    QStringList Filters;
    for (qsizetype I = 0; I + 1 < Parts.size(); I += 2) {
        const QString Masks = Parts[I + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        Filters << QStringLiteral("%1 (%2)").arg(Parts[I], Masks);
    }
    // A filter without masks: the text as one mask list.
    if (Filters.isEmpty())
        Filters << Parts.value(0);
    return Filters.join(QStringLiteral(";;"));
}

void InstallScriptDialogs()
{
    TScriptServices& Services = ScriptServices();
    Services.InputQuery = [](const QString& Caption, const QString& Prompt, QString& Value) {
        return OnGuiThread([&] {
            // The buttons in the user's language: Qt's own words are English.
            QInputDialog Dialog(QApplication::activeWindow());
            Dialog.setWindowTitle(Caption);
            Dialog.setLabelText(Prompt);
            Dialog.setTextValue(Value);
            Dialog.setOkButtonText(TranslateText(QStringLiteral("OK")));
            Dialog.setCancelButtonText(TranslateText(QStringLiteral("Zrušiť")));
            if (ExecScriptModal(Dialog) != QDialog::Accepted)
                return false;
            Value = Dialog.textValue();
            return true;
        });
    };
    Services.SelectFile = [](const QString& Filter) {
        return OnGuiThread([&] {
            const QStringList Files = QFileDialog::getOpenFileNames(nullptr, QString(), QDir::currentPath(),
                                                                    FileDialogFilter(Filter));
            return Files.value(0);
        });
    };
    Services.OpenURL = [](const QString& URL) { QDesktopServices::openUrl(QUrl::fromUserInput(URL)); };
    InstallScriptWatch();
}

QStringList MissingScriptServices()
{
    const TScriptServices& S = ScriptServices();
    // Every member, by name: a new service that is not listed here fails
    // the size check below and so is not forgotten.
    const std::pair<const char*, bool> Members[] = {
        // The host's own message box serves when none is installed.
        {"Message", true},
        {"InputQuery", bool(S.InputQuery)},
        {"SelectFile", bool(S.SelectFile)},
        {"OpenRecordForm", bool(S.OpenRecordForm)},
        {"ShowLookup", bool(S.ShowLookup)},
        {"RunSelectDialog", bool(S.RunSelectDialog)},
        {"PreviewReport", bool(S.PreviewReport)},
        {"ExportReport", bool(S.ExportReport)},
        {"EditReport", bool(S.EditReport)},
        {"SyncFtpFolder", bool(S.SyncFtpFolder)},
        {"UploadFiles", bool(S.UploadFiles)},
        {"MassMailAddContactsByTags", bool(S.MassMailAddContactsByTags)},
        {"OpenURL", bool(S.OpenURL)},
    };
    static_assert(sizeof(TScriptServices) == std::size(Members) * sizeof(std::function<void()>),
                  "a script service is missing from the list");
    QStringList Missing;
    for (const auto& [Name, Set] : Members)
        if (!Set)
            Missing << QString::fromLatin1(Name);
    return Missing;
}
