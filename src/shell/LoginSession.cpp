#include "shell/LoginSession.h"

#include "api/CrmSession.h"

#include "api/CrmApi.h"
#include "api/DesktopSettings.h"
#include "api/HttpClient.h"
#include "api/OffGuiThread.h"
#include "core/CrmSelector.h"
#include "forms/DataForm.h"
#include "logic/CrmCore.h"
#include "logic/CrmRecordList.h"
#include "platform/BoundedRead.h"
#include "shell/Navigation.h"
#include "shell/RecentServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString DatabaseName(const QString& ServerText)
{
    QString name;
    for (QChar c : ServerText)
        if (!c.isSpace())
            name.append(c);
    return name.toLower();
}


// Runs on a worker: it asks with the session copy it is given and leaves the
// server object to the GUI thread.
bool TLoginSession::identify(const TCrmSession& session, QByteArray& reply) const
{
    THttpClient http;
    http.CancelFlag = CancelFlag;
    return session.FetchUserInfo(http, reply);
}

bool TLoginSession::cancelled() const
{
    return CancelFlag && CancelFlag->load();
}

TLoginResult& TLoginSession::cancelledResult(TLoginResult& result)
{
    result.Outcome = TLoginOutcome::Cancelled;
    result.Message.clear();
    return result;
}

void TLoginSession::status(const QString& text)
{
    if (OnStatus)
        OnStatus(text);
}

namespace {

QByteArray recentServersText(const TLoginRequest& request, const QStringList& items)
{
    TRecentServers history;
    history.RecentServers = items;
    history.ActiveLanguageID = CrmApi->ActiveLanguageID();
    history.LastServer = request.ServerText;
    history.LastUserName = request.UserName;
    return FormatRecentServers(history);
}

// Touches the file system only: runs off the GUI thread.
void saveRecentServers(const QString& file, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    // A history that cannot be written is not worth a message; the old file
    // stays whole either way.
    QSaveFile out(file);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(text);
        out.commit();
    }
}

} // namespace

TLoginResult TLoginSession::Run(const TLoginRequest& Request)
{
    TLoginResult result;
    result.ServerItems = Request.ServerItems;
    bool listed = false;
    for (const QString& item : Request.ServerItems)
        listed = listed || item.compare(Request.ServerText, Qt::CaseInsensitive) == 0;
    if (!listed)
        result.ServerItems.append(Request.ServerText);

    result.Database = DatabaseName(Request.ServerText);
    // Jobs still running for an earlier login end with it.
    CrmApi->EndSession();
    CrmApi->SetDatabase(result.Database);
    CrmApi->SetApiURL(ApiUrlFor(ApiHostName(), result.Database));
    CrmApi->UserLogin = Request.UserName;
    CrmApi->UserPassword = Request.Password;

    status(TranslateText(QStringLiteral("Starting session ...")));
    // Identification waits for the server off the GUI thread; nothing reads
    // the user's fields while the login window waits for it.
    const QString fallbackUrl = ApiUrlFor(FallbackHostName(), result.Database);
    const TCrmSession primary = CrmApi->Session();
    TCrmSession fallback = primary;
    fallback.ApiURL = fallbackUrl;
    QByteArray userInfo;
    bool identified = false;
    bool usedFallback = false;
    RunOffGuiThread([&] {
        identified = identify(primary, userInfo);
        if (!identified) {
            usedFallback = true;
            identified = identify(fallback, userInfo);
        }
    });
    if (usedFallback)
        CrmApi->SetApiURL(fallbackUrl);
    if (cancelled())
        return cancelledResult(result);
    if (identified)
        CrmApi->ReadUserInfo(userInfo);
    status(TranslateText(QStringLiteral("Session up.")));

    CrmCore->UserID = CrmApi->UserID;
    CrmCore->UserName = CrmApi->UserFullName;
    CrmCore->UserShortcut = CrmApi->UserShortcut;
    if (CrmCore->UserID.isEmpty()) {
        if (DataForm)
            DataForm->TempSelector()->Clear();
        result.Outcome = TLoginOutcome::WrongLogin;
        // The chosen language's translations load only after identification,
        // which failed: the message is in the chosen language by the table
        // when that language is the one loaded, else by the client's own text
        // (English shows it as written).
        const QString wrongLogin = QStringLiteral("Can't logon, wrong user name or password.");
        const int chosen =
            Request.LanguageIndex >= 0 && Request.LanguageIndex < LoginLanguageCount ? Request.LanguageIndex + 1 : 1;
        result.Message = CrmApi->ActiveLanguageID() == chosen ? TranslateText(wrongLogin)
                                                              : TranslateWith(nullptr, chosen, wrongLogin, nullptr);
        return result;
    }

    if (CrmApi->LanguageCount() == 0) {
        CrmApi->AddLanguage(QStringLiteral("1"), QStringLiteral("Slovak"));
        CrmApi->AddLanguage(QStringLiteral("5"), QStringLiteral("Czech"));
        CrmApi->AddLanguage(QStringLiteral("2"), QStringLiteral("English"));
        CrmApi->AddLanguage(QStringLiteral("3"), QStringLiteral("Deutsch"));
    }
    THttpClient http;
    CrmApi->SetupHttp(http);
    http.Http11 = true;
    http.CancelFlag = CancelFlag;

    const int index = Request.LanguageIndex >= 0 && Request.LanguageIndex < LoginLanguageCount ? Request.LanguageIndex : 0;
    // Every login reads the translations, also of the language already
    // active: language 1 has rows of its own.
    if (CrmApi->ActiveLanguageID() == index + 1)
        CrmApi->LoadLangTexts(&http);
    else
        CrmApi->SetActiveLanguageID(index + 1, &http);
    if (cancelled())
        return cancelledResult(result);

    auto failed = [&](const QString& what) {
        result.Outcome = TLoginOutcome::LoadFailed;
        result.Message = TranslateText(QStringLiteral("Can't load %1 from the server. Please try again."))
                             .arg(TranslateText(what));
        return result;
    };
    // Each load waits for the server off the GUI thread (the window keeps
    // painting and Esc works); closing the window meanwhile ends the login.
    status(TranslateText(QStringLiteral("Loading records types ...")));
    const bool types = CrmRecordList->Reload(&http);
    if (cancelled())
        return cancelledResult(result);
    if (!types)
        return failed(QStringLiteral("the record types"));
    status(TranslateText(QStringLiteral("Loading list ...")));
    const bool lists = DataForm->Selector()->LoadList(&http);
    if (cancelled())
        return cancelledResult(result);
    if (!lists)
        return failed(QStringLiteral("the lookup lists"));
    status(TranslateText(QStringLiteral("Loading workplace ...")));
    const bool navigation = LoadNavigation ? LoadNavigation(&http) : ::LoadNavigation(&http);
    if (cancelled())
        return cancelledResult(result);
    if (!navigation)
        return failed(QStringLiteral("the grid definitions"));
    // The rights list too: the first window that tests a right (a grid
    // reading its columns) would otherwise wait for it on the GUI thread. A
    // list that did not come is asked for by that test, as before.
    CrmApi->LoadACL(&http);
    if (cancelled())
        return cancelledResult(result);
    status(TranslateText(QStringLiteral("Done.")));

    result.Caption = CrmApi->UserCompanyName + QStringLiteral(" - CRM Borvik");
    if (!Request.IgnoreSettings) {
        // Saving the history waits for the disk (the file is synced before it
        // replaces the old one), which on a busy disk takes far longer than a
        // frame: the files are written and read off the GUI thread, in the
        // same order, and the settings are taken in here.
        const QString historyFile = RecentServersFile();
        const QByteArray history = recentServersText(Request, result.ServerItems);
        const QString settingsFile = CrmApi->DesktopSettingsFileName();
        QByteArray settings;
        bool settingsRead = false;
        RunOffGuiThread([&] {
            saveRecentServers(historyFile, history);
            QFile in(settingsFile);
            settingsRead = borvik::ReadWholeFile(in, settings) == borvik::TReadResult::Ok;
        });
        if (settingsRead)
            CrmApi->DesktopSettings()->LoadFromContent(settings);
    }
    result.Outcome = TLoginOutcome::LoggedIn;
    return result;
}
