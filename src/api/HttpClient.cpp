#include "api/HttpClient.h"

#include "api/Cp1250.h"
#include "platform/Cancellation.h"

#include <QFile>

#include "modules/HttpModule.h"
#include "platform/Modules.h"

#include <array>
#include <chrono>
#include <map>
#include <mutex>

using borvik::modules::THttpModule;

namespace {

// Set once the module is loaded; it stays for the life of the process.
std::atomic<const THttpModule*> httpModule{nullptr};

// Only where a client or handle exists: the module was loaded for it.
const THttpModule& lib()
{
    return *httpModule.load(std::memory_order_acquire);
}

void globalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { lib().global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray systemBundlePath()
{
    const curl_version_info_data* info = lib().version_info(CURLVERSION_NOW);
    return (info && info->cainfo) ? QByteArray(info->cainfo)
                                  : QByteArrayLiteral("/etc/ssl/certs/ca-certificates.crt");
}

// What every client of the process shares: the parsed CA store, and the TLS
// sessions and DNS answers of earlier connections. Parsing the system's CA
// bundle cost more than the rest of a handshake on a near server, and a
// resumed TLS session saves most of the rest; both were paid per connection.
class SharedTls {
public:
    static SharedTls& instance()
    {
        // Never destroyed: clients may still be cleaned up during exit.
        static SharedTls* tls = new SharedTls;
        return *tls;
    }

    CURLSH* share() const { return FShare; }

    // The trusted store for the system's bundle plus `extraCa`, parsed once
    // per process and file name; it lives as long as the process.
    void* storeFor(const QString& extraCa)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        void*& store = FStores[extraCa];
        if (!store) {
            const QByteArray extra = QFile::encodeName(extraCa);
            store = lib().new_trust_store(systemBundlePath().constData(), extraCa.isEmpty() ? nullptr : extra.constData());
        }
        return store;
    }

    // One certificate for curl to parse in place of the whole bundle: curl
    // loads CA material of its own before it hands over the TLS context,
    // where the shared store then takes the place of what it loaded.
    QByteArray stubCa(const QString& extraCa)
    {
        const std::lock_guard<std::mutex> guard(FLock);
        QByteArray& stub = FStubs[extraCa];
        if (stub.isEmpty()) {
            const QByteArray pem = readFile(extraCa.isEmpty() ? QFile::decodeName(systemBundlePath()) : extraCa);
            static const QByteArray endMark("-----END CERTIFICATE-----");
            const qsizetype end = pem.indexOf(endMark);
            const qsizetype begin = end < 0 ? -1 : pem.lastIndexOf("-----BEGIN CERTIFICATE-----", end);
            if (begin >= 0)
                stub = pem.mid(begin, end + endMark.size() - begin) + '\n';
        }
        return stub;
    }

private:
    SharedTls()
    {
        FShare = lib().share_init();
        lib().share_setopt(FShare, CURLSHOPT_LOCKFUNC, lock);
        lib().share_setopt(FShare, CURLSHOPT_UNLOCKFUNC, unlock);
        lib().share_setopt(FShare, CURLSHOPT_USERDATA, this);
        lib().share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
        lib().share_setopt(FShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    }

    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user)
    {
        static_cast<SharedTls*>(user)->FDataLocks[slot(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* user)
    {
        static_cast<SharedTls*>(user)->FDataLocks[slot(data)].unlock();
    }
    static size_t slot(curl_lock_data data)
    {
        return size_t(data) < size_t(CURL_LOCK_DATA_LAST) ? size_t(data) : 0;
    }

    CURLSH* FShare = nullptr;
    std::array<std::mutex, size_t(CURL_LOCK_DATA_LAST)> FDataLocks;
    std::mutex FLock;
    std::map<QString, void*> FStores;
    std::map<QString, QByteArray> FStubs;
};

std::atomic<bool> sharedTlsOn{true};

// Gives the TLS context curl made for a new connection the shared store;
// verification itself stays curl's and OpenSSL's, as strict as before.
CURLcode onSslContext(CURL*, void* sslCtx, void* user)
{
    void* store = SharedTls::instance().storeFor(*static_cast<const QString*>(user));
    if (store)
        lib().use_trust_store(sslCtx, store);
    return CURLE_OK;
}

struct BodySink {
    QByteArray* bytes = nullptr;
    QIODevice* device = nullptr;
    qint64 limit = 0;
    qint64 received = 0;
    bool tooLarge = false;
    bool writeFailed = false;
};

// Refuses the bytes past the request's limit before taking memory or disk
// for them: returning short makes curl end the transfer.
size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<BodySink*>(user);
    const qint64 n = qint64(size * count);
    if (sink->received + n > sink->limit) {
        sink->tooLarge = true;
        return 0;
    }
    sink->received += n;
    if (sink->device) {
        if (sink->device->write(data, n) != n) {
            sink->writeFailed = true;
            return 0;
        }
    } else {
        sink->bytes->append(data, n);
    }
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
    if (colon > 0 && headers->size() < 1000)
        headers->append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    return size * count;
}

struct ProgressState {
    const std::function<bool(qint64, qint64)>* handler = nullptr;
    bool stopped = false;
};

int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
               curl_off_t ulNow)
{
    auto* st = static_cast<ProgressState*>(user);
    if (st->handler && *st->handler) {
        const qint64 done = qint64(dlNow > 0 ? dlNow : ulNow);
        const qint64 total = qint64(dlTotal > 0 ? dlTotal : ulTotal);
        if (!(*st->handler)(done, total)) {
            st->stopped = true;
            return 1;
        }
    }
    return 0;
}

} // namespace

struct THttpClient::Impl {
    CURL* handle = nullptr;
    // The transfer is driven here rather than by curl_easy_perform, so that
    // the cancel flags are looked at every few milliseconds however long
    // curl would wait; the connection cache lives here between requests.
    CURLM* multi = nullptr;
    QString caFile; // the extra CA file of the open connection's store
    QByteArray caStub;
    QString missing; // why the HTTP module could not be loaded
    char error[CURL_ERROR_SIZE] = {};
};

const THttpModule* HttpModule(QString* Error)
{
    if (const THttpModule* loaded = httpModule.load(std::memory_order_acquire))
        return loaded;
    const THttpModule* loaded = borvik::Module<THttpModule>("http", &borvik_module_http, Error);
    if (loaded)
        httpModule.store(loaded, std::memory_order_release);
    return loaded;
}

void EndHttpThread()
{
    // A thread of a process that never loaded the module has no TLS state.
    if (const THttpModule* loaded = httpModule.load(std::memory_order_acquire))
        loaded->end_thread();
}

THttpClient::THttpClient() : FImpl(std::make_unique<Impl>())
{
    if (!HttpModule(&FImpl->missing))
        return;
    globalInitOnce();
    FImpl->handle = lib().easy_init();
    FImpl->multi = lib().multi_init();
}

THttpClient::~THttpClient()
{
    if (FImpl->handle)
        lib().easy_cleanup(FImpl->handle);
    if (FImpl->multi)
        lib().multi_cleanup(FImpl->multi);
}

QString THttpClient::TooLargeText(const QString& url, qint64 limit)
{
    return QStringLiteral("Odpoveď na požiadavku %1 je väčšia ako %2 MB.")
        .arg(url)
        .arg(borvik::limits::InMiB(limit));
}

void THttpClient::SetSharedTls(bool on)
{
    sharedTlsOn.store(on);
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

QString TransferCancelledText()
{
    return QStringLiteral("Prenos bol zrušený.");
}

THttpResult THttpClient::Perform(const QString& url, bool post, const QByteArray& contentType,
                                 const QByteArray& body)
{
    THttpResult result;
    CURL* h = FImpl->handle;
    if (!h) {
        result.Error = FImpl->missing.isEmpty() ? QStringLiteral("HTTP client could not be created") : FImpl->missing;
        FLast = result;
        return result;
    }
    // A request of work already cancelled (its job, its session, the
    // program) is never sent.
    if (borvik::CancelRequested(CancelFlag)) {
        result.Cancelled = true;
        result.Error = TransferCancelledText();
        FLast = result;
        return result;
    }
    // Reset keeps the live connection and the TLS session; only options go.
    lib().easy_reset(h);
    FImpl->error[0] = 0;

    const QByteArray urlBytes = url.toUtf8();
    const QByteArray agent = UserAgent.toUtf8();
    lib().easy_setopt(h, CURLOPT_URL, urlBytes.constData());
    lib().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    lib().easy_setopt(h, CURLOPT_ERRORBUFFER, FImpl->error);
    lib().easy_setopt(h, CURLOPT_USERAGENT, agent.constData());
    lib().easy_setopt(h, CURLOPT_HTTP_VERSION,
                      Http11 ? long(CURL_HTTP_VERSION_1_1) : long(CURL_HTTP_VERSION_1_0));
    lib().easy_setopt(h, CURLOPT_ACCEPT_ENCODING, nullptr);

    // No proxy unless one was named; "" also overrides the environment.
    const QByteArray proxy = ProxyHost.isEmpty()
                                 ? QByteArray()
                                 : (ProxyHost + (ProxyPort.isEmpty() ? QString() : QLatin1Char(':') + ProxyPort)).toUtf8();
    lib().easy_setopt(h, CURLOPT_PROXY, proxy.constData());

    lib().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    lib().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    QString extraCa = ExtraCaFile;
    if (extraCa.isEmpty())
        extraCa = qEnvironmentVariable("BORVIK_CA_FILE");
    if (sharedTlsOn.load()) {
        SharedTls& tls = SharedTls::instance();
        if (FImpl->caStub.isEmpty() || FImpl->caFile != extraCa) {
            FImpl->caStub = tls.stubCa(extraCa);
            FImpl->caFile = extraCa;
        }
        lib().easy_setopt(h, CURLOPT_SHARE, tls.share());
        if (!FImpl->caStub.isEmpty()) {
            curl_blob blob{FImpl->caStub.data(), size_t(FImpl->caStub.size()), CURL_BLOB_COPY};
            lib().easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
            lib().easy_setopt(h, CURLOPT_SSL_CTX_FUNCTION, onSslContext);
            lib().easy_setopt(h, CURLOPT_SSL_CTX_DATA, &FImpl->caFile);
        }
    } else {
        lib().easy_setopt(h, CURLOPT_SHARE, nullptr);
        if (!extraCa.isEmpty()) {
            const QByteArray bundle = readFile(QFile::decodeName(systemBundlePath())) + "\n" + readFile(extraCa);
            curl_blob blob{const_cast<char*>(bundle.constData()), size_t(bundle.size()), CURL_BLOB_COPY};
            lib().easy_setopt(h, CURLOPT_CAINFO_BLOB, &blob);
        }
        FImpl->caStub.clear();
    }

    const long connectMs = TimeoutMs > 0 ? long(TimeoutMs) : 0L;
    lib().easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connectMs);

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
        headers = lib().slist_append(headers, line.constData());
    lib().easy_setopt(h, CURLOPT_HTTPHEADER, headers);

    if (post) {
        lib().easy_setopt(h, CURLOPT_POST, 1L);
        lib().easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
        lib().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    } else {
        lib().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    }

    BodySink sink;
    sink.bytes = &result.Body;
    sink.device = BodyDevice;
    sink.limit = MaxBodyBytes > 0 ? MaxBodyBytes : borvik::limits::ReplyBytes;
    lib().easy_setopt(h, CURLOPT_WRITEFUNCTION, onBody);
    lib().easy_setopt(h, CURLOPT_WRITEDATA, &sink);
    lib().easy_setopt(h, CURLOPT_HEADERFUNCTION, onHeader);
    lib().easy_setopt(h, CURLOPT_HEADERDATA, &result.Headers);

    ProgressState progress;
    progress.handler = &OnProgress;
    lib().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    lib().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, onProgress);
    lib().easy_setopt(h, CURLOPT_XFERINFODATA, &progress);

    enum class Stop { None, Cancelled, Stalled, NoProgress, TooLarge, Failed };
    Stop stop = Stop::None;
    CURLcode rc = CURLE_OK;
    using Clock = std::chrono::steady_clock;
    const auto started = Clock::now();
    auto lastChange = started;
    auto windowStart = started;
    curl_off_t lastMoved = -1, windowMoved = 0;
    CURLM* multi = FImpl->multi;
    if (!multi || lib().multi_add_handle(multi, h) != CURLM_OK) {
        stop = Stop::Failed;
        rc = CURLE_FAILED_INIT;
    }
    while (stop == Stop::None) {
        int running = 0;
        if (lib().multi_perform(multi, &running) != CURLM_OK) {
            stop = Stop::Failed;
            rc = CURLE_FAILED_INIT;
            break;
        }
        if (!running) {
            int queued = 0;
            while (CURLMsg* msg = lib().multi_info_read(multi, &queued))
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == h)
                    rc = msg->data.result;
            break;
        }
        if (borvik::CancelRequested(CancelFlag)) {
            stop = Stop::Cancelled;
            break;
        }
        // A body the server declares larger than the limit is not waited for.
        curl_off_t declared = -1;
        if (lib().easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared) == CURLE_OK
            && declared > sink.limit) {
            sink.tooLarge = true;
            stop = Stop::TooLarge;
            break;
        }
        curl_off_t down = 0, up = 0;
        lib().easy_getinfo(h, CURLINFO_SIZE_DOWNLOAD_T, &down);
        lib().easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &up);
        const curl_off_t moved = down + up;
        const auto now = Clock::now();
        if (moved != lastMoved) {
            lastMoved = moved;
            lastChange = now;
        } else if (TimeoutMs > 0
                   && std::chrono::duration_cast<std::chrono::milliseconds>(now - lastChange).count() > TimeoutMs) {
            stop = Stop::NoProgress;
            break;
        }
        // The low-speed limit, measured over whole windows: a trickle that
        // keeps resetting the time-out above still ends here.
        if (LowSpeedSeconds > 0 && now - windowStart >= std::chrono::seconds(LowSpeedSeconds)) {
            if (moved - windowMoved < curl_off_t(LowSpeedBytes)) {
                stop = Stop::Stalled;
                break;
            }
            windowStart = now;
            windowMoved = moved;
        }
        lib().multi_poll(multi, nullptr, 0, borvik::limits::CancelPollMs, nullptr);
    }
    if (multi)
        lib().multi_remove_handle(multi, h);
    lib().slist_free_all(headers);
    // The options point into locals of this call; drop them.
    lib().easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);
    if (stop == Stop::None && rc != CURLE_OK) {
        if (sink.tooLarge)
            stop = Stop::TooLarge;
        else if (progress.stopped)
            stop = Stop::Cancelled;
    }

    if (stop == Stop::None && rc == CURLE_OK) {
        long status = 0;
        lib().easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
        result.Answered = true;
        result.Status = int(status);
    } else {
        result.Answered = false;
        result.Status = 0;
        result.Body.clear();
        result.Headers.clear();
        switch (stop) {
        case Stop::Cancelled:
            result.Cancelled = true;
            result.Error = TransferCancelledText();
            break;
        case Stop::TooLarge:
            result.TooLarge = true;
            result.Error = TooLargeText(url, sink.limit);
            break;
        case Stop::Stalled:
            result.Stalled = true;
            result.Error = QStringLiteral("Prenos %1 sa zastavil: menej ako %2 bajtov za %3 s.")
                               .arg(url)
                               .arg(LowSpeedBytes)
                               .arg(LowSpeedSeconds);
            break;
        case Stop::NoProgress:
            result.Stalled = true;
            result.Error = QStringLiteral("Požiadavka %1: %2 s bez prenesených údajov.").arg(url).arg(TimeoutMs / 1000);
            break;
        default:
            if (sink.writeFailed && BodyDevice)
                result.Error = QStringLiteral("Odpoveď na požiadavku %1 sa nedá zapísať: %2")
                                   .arg(url, BodyDevice->errorString());
            else
                result.Error = QString::fromUtf8(FImpl->error[0] ? FImpl->error : lib().easy_strerror(rc));
            break;
        }
    }
    FLast = result;
    return result;
}
