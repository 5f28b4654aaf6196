#pragma once

// What a request needs of the session, as a value: the API URL, the database,
// the credentials, the user agent, the language and its translations, and
// the user. A job started for a window takes its copy on the GUI thread when
// it starts, and its worker never reads `CrmApi` again: the job may outlive
// the window, the login may replace the session, and a test may remove the
// server object, while the worker still waits for its answer.
//
// A session ends when a new login starts or its server object goes. Every
// copy of it then reads as ended: the requests of a job that carries one
// stop (its request scope cancels them) and the job delivers nothing.

#include "api/HttpClient.h"
#include "platform/Cancellation.h"
#include "platform/Limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// One translation of a source text.
struct TCrmLangText {
    QString Value;
    int LangID = 0;
};

// Translations of one language: source text -> translation, sorted by source
// without regard to case. Never changed once made: a reload makes a new one,
// so copies of the session may read theirs on any thread.
using TCrmLangTable = std::vector<std::pair<QString, TCrmLangText>>;

// The row of Text in Table (compared without regard to case), or null.
const TCrmLangText* FindLangText(const TCrmLangTable& Table, const QString& Text);
// The translation of Text in Table, or Text itself when it has none.
QString LookupLangText(const TCrmLangTable& Table, const QString& Text);
// Text in the language: its row of Table (language 1 has rows for the
// client's English source texts), else the client's own text of the login's
// texts in that language, else Text itself. *Answered tells whether a
// translation answered.
QString TranslateWith(const TCrmLangTable* Table, int LanguageID, const QString& Text, bool* Answered);
// The client's own Slovak (1), Czech (2), German (3) and Hungarian (4) of its
// English login texts: they are shown before any translation can be read
// (a wrong password leaves nothing to read them with). The demo's
// translation table holds the same rows. A null string for any other text
// or language (English, 5, shows the texts as written).
QString BuiltInLoginText(int LanguageID, const QString& text);
// The English login texts the client has its own translations of.
QStringList BuiltInLoginSources();

struct TCrmSession {
    QString ApiURL; // ends in "/"
    QString Database;
    QString UserLogin;
    QString UserPassword;
    QString UserAgent;
    QString ProxyHost;
    QString ProxyPort;
    QString UserID;
    int ActiveLanguageID = 1;
    int TimeoutMs = THttpClient::DefaultTimeoutMs;
    // Translations of ActiveLanguageID.
    std::shared_ptr<const TCrmLangTable> LangTexts;
    // Set once the session ends; shared by every copy of it. None in a copy
    // that was not taken from a server object (it never ends).
    std::shared_ptr<const std::atomic<bool>> EndFlag;
    // The server object's lookup observer (TCrmApi::OnLookup), told of the
    // lookups made with this copy too; it is called on the copy's thread.
    std::function<void(const QString& text, const QString& shown, bool answered)> OnLookup;

    // Whether the session this copy was taken from has ended.
    bool Ended() const { return EndFlag && EndFlag->load(std::memory_order_acquire); }
    // Text in the session's language (TranslateWith).
    QString GetText(const QString& Text) const;

    // No proxy unless one is named, the Basic credentials, the user agent
    // and the time-out.
    void SetupHttp(THttpClient& Http) const;

    // The query of TCrmApi, on the given client (cleared first; its
    // connection is reused).
    QByteArray QuerySQLReply(const QString& Query, int Start, int Limit, THttpClient& Http,
                             bool* Answered) const;
    // A write goes on a connection of its own, never on a kept-alive one:
    // libcurl sends a request again when a reused connection turns out to
    // be closed before any answer came, and a write must never be sent
    // twice. The cancel flag is the caller's (a job's).
    QString ExecSQL(const QString& Query, const std::atomic<bool>* CancelFlag = nullptr) const;
    // Posts one text part per (name, value) to an endpoint below the API
    // URL, on the given client (cleared first); a reply larger than
    // MaxReplyBytes counts as none.
    THttpResult PostParts(THttpClient& Http, const QString& Endpoint,
                          const QList<QPair<QByteArray, QByteArray>>& Parts,
                          qint64 MaxReplyBytes = borvik::limits::ReplyBytes) const;
    // Asks for the user information: true with the reply's body when an
    // answer other than status 404 came (a 500 included).
    bool FetchUserInfo(THttpClient& Http, QByteArray& Body) const;
    // Posts a framed multipart body to an endpoint below the API URL; true
    // for a 2xx answer, the reply's lines into Lines when given.
    bool PostFramed(THttpClient& Http, const QString& Endpoint, const QByteArray& Boundary,
                    const QByteArray& Body, QStringList* Lines = nullptr) const;
};

// The session and the connection that the requests of this thread use in
// place of `CrmApi`'s while an object of this class lives on it: a window's
// job installs one on its worker, so row sets and the one-shot helpers
// (SQL, ExecSQL) run on the job's copy and its cancellable client, and
// translations on the copy's. The requests of the scope stop when its
// session ends.
class TRequestScope {
public:
    TRequestScope(const TCrmSession& Session, THttpClient& Http);
    ~TRequestScope();
    TRequestScope(const TRequestScope&) = delete;
    TRequestScope& operator=(const TRequestScope&) = delete;

    // The innermost scope of the calling thread; null outside a job.
    static TRequestScope* Current();

    const TCrmSession& Session;
    THttpClient& Http;

private:
    TRequestScope* FPrevious;
    borvik::TCancelScope FEnded;
};

// The request scope of a worker that runs one job: the session copy the
// job took on the GUI thread when it started, and an HTTP client of the
// scope's own. Without a copy (no server object when the job started) the
// thread's requests go on as without a scope.
class TWorkerScope {
public:
    explicit TWorkerScope(const std::optional<TCrmSession>& Session);
    TWorkerScope(const TWorkerScope&) = delete;
    TWorkerScope& operator=(const TWorkerScope&) = delete;

private:
    std::optional<TCrmSession> FSession;
    std::optional<THttpClient> FHttp;
    std::optional<TRequestScope> FScope;
};
