#pragma once

// What a request needs of the session, as a value: the API URL, the database,
// the credentials, the user agent, the language and the user. A job started
// for a window takes its copy on the GUI thread when it starts, and its
// worker never reads `CrmApi` again: the job may outlive the window, the
// login may replace the session, and a test may remove the server object,
// while the worker still waits for its answer.

#include "api/HttpClient.h"
#include "platform/Limits.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>

struct TCrmSession {
    QString ApiURL;  // ends in "/"
    QString Database;
    QString UserLogin;
    QString UserPassword;
    QString UserAgent;
    QString ProxyHost;
    QString ProxyPort;
    QString UserID;
    int ActiveLanguageID = 1;
    int TimeoutMs = THttpClient::DefaultTimeoutMs;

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
    // Posts a framed multipart body to an endpoint below the API URL; true
    // for a 2xx answer, the reply's lines into Lines when given.
    bool PostFramed(THttpClient& Http, const QString& Endpoint, const QByteArray& Boundary,
                    const QByteArray& Body, QStringList* Lines = nullptr) const;
};

// The session and the connection that the requests of this thread use in
// place of `CrmApi`'s while an object of this class lives on it: a window's
// job installs one on its worker, so row sets and the one-shot helpers
// (SQL, ExecSQL) run on the job's copy and its cancellable client.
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
};
