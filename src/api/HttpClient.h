#pragma once

// The one HTTP client of the program: a thin wrapper over a libcurl easy
// handle. One object is one connection, kept alive across requests, so a
// caller that runs several requests in a row passes the same object.
//
// Thread contract: an object is used by one thread at a time. Different
// objects may run on different threads at once; the wrapper keeps no mutable
// state shared between objects (libcurl's global start-up runs once, safely).
//
// Bounded and cancellable: a body larger than MaxBodyBytes ends the request
// as soon as its declared or received size says so; a transfer slower than
// the low-speed limit ends; CancelFlag, the thread's cancel scopes and the
// program's shutdown (platform/Cancellation.h) end a running request within
// limits::CancelPollMs.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/Limits.h"

#include <atomic>
#include <functional>
#include <memory>

// What came back from one request. `Answered` is false when no HTTP answer
// arrived at all (no connection, TLS failure, time-out, connection dropped);
// then `Status` is 0 and `Error` says why. Any HTTP status, 404 and 500
// included, is an answer. A reply larger than the request's limit, a
// stalled or cancelled transfer, counts as no answer too: what the server
// did is not known from it.
namespace borvik::modules {
struct THttpModule;
}

// The HTTP module (libcurl, OpenSSL), loaded at the first call from the
// program's folder; null, with Error in the user's language, when it cannot
// be. Any thread.
const borvik::modules::THttpModule* HttpModule(QString* Error = nullptr);
// Frees the calling thread's TLS state before the thread ends (nothing when
// the module was never loaded).
void EndHttpThread();

struct THttpResult {
    bool Answered = false;
    int Status = 0;
    QByteArray Body;
    QList<QPair<QByteArray, QByteArray>> Headers; // reply headers as received
    QString Error;
    bool TooLarge = false;  // the body (declared or received) passed MaxBodyBytes
    bool Cancelled = false; // a cancel flag or the program's shutdown ended it
    bool Stalled = false;   // slower than the low-speed limit, or no progress
};

// Why a transfer a cancel flag or the program's end stopped did not finish
// (THttpResult::Cancelled marks it): the client's own Slovak, the source text
// of the translations, whatever thread ran the transfer. The client never
// asks the translation lookup; the window that shows a failure's reason
// ("... zlyhala: Prenos bol zrušený.") says it through the lookup.
QString TransferCancelledText();

class THttpClient {
public:
    // Default time-out of each network operation (connect, and the longest
    // stretch without progress while sending or receiving).
    static constexpr int DefaultTimeoutMs = 90000;

    THttpClient();
    ~THttpClient();
    THttpClient(const THttpClient&) = delete;
    THttpClient& operator=(const THttpClient&) = delete;

    // Basic credentials: sent as "Authorization: Basic ..." of
    // windows-1250 "login:password" whenever the login name is not empty.
    QString UserName;
    QString Password;
    QString UserAgent;
    // An empty proxy host means no proxy at all (the environment's proxy
    // variables are ignored too).
    QString ProxyHost;
    QString ProxyPort;
    // HTTP/1.0 with keep-alive unless set to true.
    bool Http11 = false;
    // Time-out of one network operation, in milliseconds.
    int TimeoutMs = DefaultTimeoutMs;
    // The largest reply body taken; set per kind of request
    // (borvik::limits).
    qint64 MaxBodyBytes = borvik::limits::ReplyBytes;
    // A transfer that moves fewer than LowSpeedBytes in LowSpeedSeconds
    // ends as stalled.
    qint64 LowSpeedBytes = borvik::limits::LowSpeedBytes;
    int LowSpeedSeconds = borvik::limits::LowSpeedSeconds;
    // When set, the body goes into this open device as it arrives (Body
    // stays empty); the caller removes what a failed request left there.
    QIODevice* BodyDevice = nullptr;
    // An extra CA bundle trusted besides the system's; empty means the
    // environment variable BORVIK_CA_FILE (when set). Verification of the
    // peer and its host name is always on.
    QString ExtraCaFile;

    // Drops what belongs to the last request (result, extra headers); the
    // open connection stays.
    void Clear();

    // Headers added to the next requests until Clear(), e.g. "Content-Type".
    void AddHeader(const QByteArray& name, const QByteArray& value);

    THttpResult Post(const QString& url, const QByteArray& contentType, const QByteArray& body);
    THttpResult Get(const QString& url);

    // Called while data moves; returning false aborts the transfer (it then
    // counts as no answer). Also used to cancel a request from another thread
    // through a flag the handler reads.
    std::function<bool(qint64 done, qint64 total)> OnProgress;
    // When set and true, the running request stops as soon as possible and
    // counts as no answer. May be set from another thread.
    const std::atomic<bool>* CancelFlag = nullptr;

    // The Slovak message of a reply too large for its request.
    static QString TooLargeText(const QString& url, qint64 limit);

    // Whether new connections share the process's parsed CA store, TLS
    // sessions and DNS answers (the default). Off only to measure what the
    // sharing saves: each connection then parses the CA bundle itself.
    static void SetSharedTls(bool on);

    // The result of the last request (also returned by Post/Get).
    const THttpResult& LastResult() const { return FLast; }

private:
    THttpResult Perform(const QString& url, bool post, const QByteArray& contentType,
                        const QByteArray& body);

    struct Impl;
    struct Transfer;
    std::unique_ptr<Impl> FImpl;
    QList<QPair<QByteArray, QByteArray>> FExtraHeaders;
    THttpResult FLast;
};
