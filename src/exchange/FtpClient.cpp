#include "exchange/FtpClient.h"

#include "api/CrmApi.h"
#include "api/HttpClient.h"
#include "platform/BuildConfig.h"
#include "platform/Cancellation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include "modules/HttpModule.h"

#include <chrono>
#include <memory>

// What the running transfer wrote into memory, within its limit.
struct TWatch {
    QByteArray* Bytes = nullptr;
    qint64 Limit = -1;
    bool TooLarge = false;
};

namespace {

// Only where a handle exists: the module was loaded for it.
const borvik::modules::THttpModule& lib()
{
    return *HttpModule();
}

// The reasons a user meets in the user's language; any other in libcurl's
// words.
QString CurlReason(CURLcode Code)
{
    switch (Code) {
    case CURLE_LOGIN_DENIED: return TranslateText(QStringLiteral("server odmietol meno alebo heslo"));
    case CURLE_COULDNT_RESOLVE_HOST: return TranslateText(QStringLiteral("server sa nenašiel"));
    case CURLE_COULDNT_CONNECT: return TranslateText(QStringLiteral("na server sa nedá pripojiť"));
    case CURLE_OPERATION_TIMEDOUT: return TranslateText(QStringLiteral("server neodpovedá"));
    case CURLE_REMOTE_ACCESS_DENIED: return TranslateText(QStringLiteral("server odmietol prístup"));
    case CURLE_REMOTE_FILE_NOT_FOUND: return TranslateText(QStringLiteral("súbor na serveri neexistuje"));
    case CURLE_UPLOAD_FAILED: return TranslateText(QStringLiteral("server súbor neprijal"));
    default: return QString::fromUtf8(lib().easy_strerror(Code));
    }
}

size_t WriteToArray(char* Data, size_t Size, size_t Count, void* User)
{
    auto* Watch = static_cast<TWatch*>(User);
    const qint64 N = qint64(Size * Count);
    if (Watch->Limit >= 0 && Watch->Bytes->size() + N > Watch->Limit) {
        Watch->TooLarge = true;
        return 0;
    }
    Watch->Bytes->append(Data, N);
    return Size * Count;
}

size_t WriteToDevice(char* Data, size_t Size, size_t Count, void* User)
{
    return size_t(static_cast<QIODevice*>(User)->write(Data, qint64(Size * Count)));
}

size_t ReadFromDevice(char* Buffer, size_t Size, size_t Count, void* User)
{
    const qint64 Read = static_cast<QIODevice*>(User)->read(Buffer, qint64(Size * Count));
    return Read < 0 ? CURL_READFUNC_ABORT : size_t(Read);
}

} // namespace

TFtpClient::TFtpClient(const QString& Server, const QString& User, const QString& Password, int Port)
    : FServer(Server), FUser(User), FPassword(Password), FPort(Port)
{
    if (!HttpModule(&FMissing))
        return;
    FCurl = lib().easy_init();
    FMulti = lib().multi_init();
}

bool TFtpClient::Ready()
{
    if (FCurl && FMulti)
        return true;
    FError = FMissing.isEmpty() ? CurlReason(CURLE_FAILED_INIT) : FMissing;
    return false;
}

TFtpClient::~TFtpClient()
{
    if (FCurl)
        lib().easy_cleanup(static_cast<CURL*>(FCurl));
    if (FMulti)
        lib().multi_cleanup(static_cast<CURLM*>(FMulti));
}

int TFtpClient::DefaultPort()
{
    bool Ok = false;
    const int Env = qEnvironmentVariable("BORVIK_FTP_PORT").toInt(&Ok);
    if (Ok && Env > 0 && Env < 65536)
        return Env;
    const int Built = QString::fromLatin1(borvik::build::FtpPort).toInt(&Ok);
    return Ok && Built > 0 ? Built : 21;
}

void* TFtpClient::Prepare(const QString& Name)
{
    CURL* Curl = static_cast<CURL*>(FCurl);
    // The handle keeps its connection and its other state between
    // operations; what one operation sets is set back here.
    lib().easy_setopt(Curl, CURLOPT_UPLOAD, 0L);
    lib().easy_setopt(Curl, CURLOPT_DIRLISTONLY, 0L);
    lib().easy_setopt(Curl, CURLOPT_READFUNCTION, nullptr);
    lib().easy_setopt(Curl, CURLOPT_READDATA, nullptr);
    lib().easy_setopt(Curl, CURLOPT_WRITEFUNCTION, nullptr);
    lib().easy_setopt(Curl, CURLOPT_WRITEDATA, nullptr);
    lib().easy_setopt(Curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(-1));
    lib().easy_setopt(Curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_NONE));
    // A name in a sub-folder ("fotky/a.png") is a path below the login
    // folder: each part encoded on its own, the separators kept.
    QByteArrayList Parts;
    for (const QString& Part : Name.split(u'/'))
        Parts << QUrl::toPercentEncoding(Part);
    const QByteArray Path = Parts.join('/');
    const QByteArray Url = "ftp://" + QUrl::toPercentEncoding(FServer, ":[]") + ':' + QByteArray::number(FPort) +
                           '/' + Path;
    lib().easy_setopt(Curl, CURLOPT_URL, Url.constData());
    const QByteArray User = FUser.toUtf8(), Password = FPassword.toUtf8();
    lib().easy_setopt(Curl, CURLOPT_USERNAME, User.constData());
    lib().easy_setopt(Curl, CURLOPT_PASSWORD, Password.constData());
    lib().easy_setopt(Curl, CURLOPT_CONNECTTIMEOUT, 90L);
    lib().easy_setopt(Curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 90L);
    lib().easy_setopt(Curl, CURLOPT_NOSIGNAL, 1L);
    lib().easy_setopt(Curl, CURLOPT_PROXY, "");
    // PASV to the control connection's own address: no second name look-up
    // (which costs a resolver round per transfer) and no address the server
    // names to go elsewhere.
    lib().easy_setopt(Curl, CURLOPT_FTP_USE_EPSV, 0L);
    lib().easy_setopt(Curl, CURLOPT_FTP_SKIP_PASV_IP, 1L);
    lib().easy_setopt(Curl, CURLOPT_IPRESOLVE, long(CURL_IPRESOLVE_V4));
    FWatch = std::make_shared<TWatch>();
    return Curl;
}

bool TFtpClient::Perform(void* Handle, qint64 MaxDownload)
{
    // Driven through the client's own multi handle with a short wait: the
    // libcurl of Debian 12 sometimes starts a passive data connection only
    // when its one-second wait runs out, and the cancel flags are looked at
    // between waits. The multi handle keeps the control connection between
    // operations. The low-speed limit is measured here too: curl's own
    // stalls each data connection on its once-a-second timer.
    CURL* Curl = static_cast<CURL*>(Handle);
    CURLM* Multi = static_cast<CURLM*>(FMulti);
    lib().multi_add_handle(Multi, Curl);
    int Running = 1;
    CURLcode Code = CURLE_OK;
    QString Stop;
    using Clock = std::chrono::steady_clock;
    auto WindowStart = Clock::now();
    curl_off_t WindowMoved = 0;
    while (Running) {
        if (lib().multi_perform(Multi, &Running) != CURLM_OK) {
            Code = CURLE_FAILED_INIT;
            break;
        }
        if (!Running)
            break;
        if (borvik::CancelRequested(Cancel)) {
            Stop = TransferCancelledText();
            break;
        }
        curl_off_t Declared = -1, Down = 0, Up = 0;
        lib().easy_getinfo(Curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &Declared);
        if (MaxDownload >= 0 && Declared > MaxDownload) {
            FWatch->TooLarge = true;
            break;
        }
        lib().easy_getinfo(Curl, CURLINFO_SIZE_DOWNLOAD_T, &Down);
        lib().easy_getinfo(Curl, CURLINFO_SIZE_UPLOAD_T, &Up);
        const auto Now = Clock::now();
        if (LowSpeedSeconds > 0 && Now - WindowStart >= std::chrono::seconds(LowSpeedSeconds)) {
            if (Down + Up - WindowMoved < curl_off_t(LowSpeedBytes)) {
                Stop = QStringLiteral("Prenos sa zastavil: menej ako %1 bajtov za %2 s.").arg(LowSpeedBytes).arg(LowSpeedSeconds);
                break;
            }
            WindowStart = Now;
            WindowMoved = Down + Up;
        }
        lib().multi_poll(Multi, nullptr, 0, 5, nullptr);
    }
    int Queued = 0;
    while (CURLMsg* Message = lib().multi_info_read(Multi, &Queued))
        if (Message->msg == CURLMSG_DONE && Message->easy_handle == Curl)
            Code = Message->data.result;
    lib().multi_remove_handle(Multi, Curl);
    if (Running && Code == CURLE_OK)
        Code = CURLE_ABORTED_BY_CALLBACK; // left before its end
    FLastCode = Code;
    if (FWatch->TooLarge) {
        FError = TranslateText(QStringLiteral("Súbor je väčší ako %1 MB.")).arg(borvik::limits::InMiB(MaxDownload));
        return false;
    }
    if (!Stop.isEmpty()) {
        FError = Stop;
        return false;
    }
    if (Code == CURLE_OK) {
        FError.clear();
        return true;
    }
    FError = CurlReason(Code);
    return false;
}

bool TFtpClient::Login()
{
    if (!Ready())
        return false;
    CURL* Curl = static_cast<CURL*>(Prepare(QString()));
    // The listing only proves the login: none of it is kept.
    lib().easy_setopt(Curl, CURLOPT_DIRLISTONLY, 1L);
    lib().easy_setopt(Curl, CURLOPT_WRITEFUNCTION, +[](char*, size_t Size, size_t Count, void*) { return Size * Count; });
    return Perform(Curl);
}

bool TFtpClient::Get(const QString& Name, QByteArray& Data, bool* NotFound, qint64 MaxBytes)
{
    Data.clear();
    if (!Ready())
        return false;
    CURL* Curl = static_cast<CURL*>(Prepare(Name));
    FWatch->Bytes = &Data;
    FWatch->Limit = MaxBytes;
    lib().easy_setopt(Curl, CURLOPT_WRITEFUNCTION, WriteToArray);
    lib().easy_setopt(Curl, CURLOPT_WRITEDATA, FWatch.get());
    const bool Ok = Perform(Curl, MaxBytes);
    if (NotFound)
        *NotFound = !Ok && FLastCode == CURLE_REMOTE_FILE_NOT_FOUND;
    if (!Ok)
        Data.clear();
    if (FWatch->TooLarge)
        FError = TranslateText(QStringLiteral("Súbor %1 na serveri %2 je väčší ako %3 MB."))
                     .arg(Name, FServer)
                     .arg(borvik::limits::InMiB(MaxBytes));
    return Ok;
}

bool TFtpClient::GetToFile(const QString& Name, const QString& Path)
{
    if (!Ready())
        return false;
    // QSaveFile writes beside Path and renames over it only on commit: a
    // broken download never replaces the local file.
    // A file of a sub-folder goes into that sub-folder, made when missing.
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QSaveFile File(Path);
    if (!File.open(QIODevice::WriteOnly)) {
        FError = File.errorString();
        return false;
    }
    CURL* Curl = static_cast<CURL*>(Prepare(Name));
    lib().easy_setopt(Curl, CURLOPT_WRITEFUNCTION, WriteToDevice);
    lib().easy_setopt(Curl, CURLOPT_WRITEDATA, static_cast<QIODevice*>(&File));
    if (!Perform(Curl)) {
        File.cancelWriting();
        return false;
    }
    if (!File.commit()) {
        FError = File.errorString();
        return false;
    }
    return true;
}

bool TFtpClient::PutFile(const QString& Path, const QString& Name)
{
    if (!Ready())
        return false;
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly)) {
        FError = File.errorString();
        return false;
    }
    CURL* Curl = static_cast<CURL*>(Prepare(Name));
    lib().easy_setopt(Curl, CURLOPT_UPLOAD, 1L);
    lib().easy_setopt(Curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    lib().easy_setopt(Curl, CURLOPT_READFUNCTION, ReadFromDevice);
    lib().easy_setopt(Curl, CURLOPT_READDATA, static_cast<QIODevice*>(&File));
    lib().easy_setopt(Curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(File.size()));
    return Perform(Curl);
}

bool TFtpClient::PutData(const QString& Name, const QByteArray& Data)
{
    if (!Ready())
        return false;
    QByteArray Copy = Data;
    struct TReader {
        const QByteArray* Bytes;
        qsizetype At = 0;
    } Reader{&Copy};
    CURL* Curl = static_cast<CURL*>(Prepare(Name));
    lib().easy_setopt(Curl, CURLOPT_UPLOAD, 1L);
    lib().easy_setopt(Curl, CURLOPT_READFUNCTION, +[](char* Buffer, size_t Size, size_t Count, void* User) -> size_t {
        auto* R = static_cast<TReader*>(User);
        const qsizetype N = qMin(qsizetype(Size * Count), R->Bytes->size() - R->At);
        memcpy(Buffer, R->Bytes->constData() + R->At, size_t(N));
        R->At += N;
        return size_t(N);
    });
    lib().easy_setopt(Curl, CURLOPT_READDATA, &Reader);
    lib().easy_setopt(Curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(Copy.size()));
    return Perform(Curl);
}
