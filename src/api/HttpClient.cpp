#include "api/HttpClient.h"

#include "api/Cp1250.h"

#include <QFile>

#include <curl/curl.h>

#include <chrono>
#include <mutex>

namespace {

void globalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The system's CA bundle followed by the extra one. Every client (a new one
// per write, one per grid worker) needs the same bytes, so they are read once
// per process and extra file, not once per client; QByteArray copies share.
QByteArray caBundleWith(const QString& extraCa)
{
    static std::mutex lock;
    static QString cachedFile;
    static QByteArray cached;
    const std::lock_guard<std::mutex> guard(lock);
    if (cachedFile != extraCa || cached.isEmpty()) {
        const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
        const QString system = (info && info->cainfo) ? QString::fromLocal8Bit(info->cainfo)
                                                      : QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
        cached = readFile(system) + "\n" + readFile(extraCa);
        cachedFile = extraCa;
    }
    return cached;
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<QByteArray*>(user)->append(data, qsizetype(size * count));
    return size * count;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* headers = static_cast<QList<QPair<QByteArray, QByteArray>>*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size * count)).trimmed();
    // A new status line starts a new header block (e.g. after "100 Continue").
    if (line.startsWith("HTTP/"))
        headers->clear();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0)
        headers->append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return size * count;
}

struct ProgressState {
    const std::function<bool(qint64, qint64)>* handler = nullptr;
    const std::atomic<bool>* cancel = nullptr;
    int timeoutMs = 0;
    curl_off_t lastMoved = -1;
    std::chrono::steady_clock::time_point lastChange;
};

// Enforces the per-operation time-out: the transfer is aborted when no byte
// has moved in either direction for the whole time-out.
int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
               curl_off_t ulNow)
{
    auto* st = static_cast<ProgressState*>(user);
    if (st->cancel && st->cancel->load())
        return 1;
    const auto now = std::chrono::steady_clock::now();
    const curl_off_t moved = dlNow + ulNow;
    if (moved != st->lastMoved) {
        st->lastMoved = moved;
        st->lastChange = now;
    } else if (st->timeoutMs > 0
               && std::chrono::duration_cast<std::chrono::milliseconds>(now - st->lastChange).count()
                      > st->timeoutMs) {
        return 1;
    }
    if (st->handler && *st->handler) {
        const qint64 done = qint64(dlNow > 0 ? dlNow : ulNow);
        const qint64 total = qint64(dlTotal > 0 ? dlTotal : ulTotal);
        if (!(*st->handler)(done, total))
            return 1;
    }
    return 0;
}

} // namespace

struct THttpClient::Impl {
    CURL* handle = nullptr;
    QString caFile;
    QByteArray caBlob;
    char error[CURL_ERROR_SIZE] = {};
};

THttpClient::THttpClient() : FImpl(std::make_unique<Impl>())
{
    globalInitOnce();
    FImpl->handle = curl_easy_init();
}

THttpClient::~THttpClient()
{
    if (FImpl->handle)
        curl_easy_cleanup(FImpl->handle);
}

void THttpClient::Clear()
{
    FExtraHeaders.clear();
    FLast = THttpResult{};
}

void THttpClient::AddHeader(const QByteArray& name, const QByteArray& value)
{
    FExtraHeaders.append({name, value});
}

THttpResult THttpClient::Post(const QString& url, const QByteArray& contentType,
                              const QByteArray& body)
{
    return Perform(url, true, contentType, body);
}

THttpResult THttpClient::Get(const QString& url)
{
    return Perform(url, false, {}, {});
}

THttpResult THttpClient::Perform(const QString& url, bool post, const QByteArray& contentType,
                                 const QByteArray& body)
{
    THttpResult result;
    CURL* h = FImpl->handle;
    if (!h) {
        result.Error = QStringLiteral("HTTP client could not be created");
        FLast = result;
        return result;
    }
    // Reset keeps the live connection and the TLS session; only options go.
    curl_easy_reset(h);
    FImpl->error[0] = 0;

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray agent = UserAgent.toUtf8();
    curl_easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, FImpl->error);
    curl_easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                     Http11 ? long(CURL_HTTP_VERSION_1_1) : long(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, nullptr);

    // No proxy unless one was named; "" also overrides the environment.
    const QByteArray proxy = ProxyHost.isEmpty()
        ? QByteArray()
        : (ProxyHost + (ProxyPort.isEmpty() ? QString() : QLatin1Char(':') + ProxyPort)).toUtf8();
    curl_easy_setopt(h, CURLOPT_PROXY, proxy.constData());

    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    QString extraCa = ExtraCaFile;
    if (extraCa.isEmpty())
        extraCa = qEnvironmentVariable("BORVIK_CA_FILE");
    if (!extraCa.isEmpty()) {
        if (FImpl->caFile != extraCa) {
            FImpl->caBlob = caBundleWith(extraCa);
            FImpl->caFile = extraCa;
        }
        curl_blob blob{FImpl->caBlob.data(), size_t(FImpl->caBlob.size()), CURL_BLOB_COPY};
        curl_easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
    }

    const long connectMs = TimeoutMs > 0 ? long(TimeoutMs) : 0L;
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);

    curl_slist* headers = nullptr;
    QList<QByteArray> headerLines;
    if (post)
        headerLines << "Content-Type: " + contentType;
    if (!UserName.isEmpty()) {
        const QByteArray cred = Cp1250Encode(UserName) + ':' + Cp1250Encode(Password);
        headerLines << "Authorization: Basic " + cred.toBase64();
    }
    if (!Http11)
        headerLines << "Connection: Keep-Alive";
    headerLines << "Expect:";
    for (const auto& [name, value] : FExtraHeaders)
        headerLines << name + ": " + value;
    for (const QByteArray& line : headerLines)
        headers = curl_slist_append(headers, line.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    if (post) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    } else {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &result.Body);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &result.Headers);

    ProgressState progress;
    progress.handler = &OnProgress;
    progress.cancel = CancelFlag;
    progress.timeoutMs = TimeoutMs;
    progress.lastChange = std::chrono::steady_clock::now();
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &progress);

    const CURLcode rc = curl_easy_perform(h);
    curl_slist_free_all(headers);
    // The options point into locals of this call; drop them.
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        result.Answered = true;
        result.Status = int(status);
    } else {
        result.Answered = false;
        result.Status = 0;
        result.Body.clear();
        result.Headers.clear();
        if (rc == CURLE_ABORTED_BY_CALLBACK && !(CancelFlag && CancelFlag->load()))
            result.Error = QStringLiteral("Timed out or aborted after %1 ms without progress")
                               .arg(TimeoutMs);
        else if (rc == CURLE_ABORTED_BY_CALLBACK)
            result.Error = QStringLiteral("Cancelled");
        else
            result.Error = QString::fromUtf8(FImpl->error[0] ? FImpl->error
                                                               : curl_easy_strerror(rc));
    }
    FLast = result;
    return result;
}
