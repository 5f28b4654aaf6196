#include "api/CrmApi.h"

#include "api/ApiRequest.h"
#include "api/ApiRoutines.h"
#include "api/CrmSession.h"
#include "api/DesktopSettings.h"
#include "api/HttpClient.h"
#include "platform/BuildConfig.h"
#include "platform/HostInfo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

#include <cmath>

TCrmApi* CrmApi = nullptr;

using namespace borvik::api;

namespace {

// The text of a reply value: strings as they are, numbers, true/false and
// nested values as their JSON text; null and a missing key are empty text.
QString valueText(const QJsonValue& v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        // A whole number within the 64-bit range reads as the integer; any
        // other (a fraction, or a number too large to convert) in full precision.
        const double d = v.toDouble();
        if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && d == std::trunc(d))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    default: // null reads like a missing key
        return {};
    }
}

int textToInt(const QString& text)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok ? n : 0;
}

QString envOr(const char* name, const char* fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}

} // namespace

TCrmApi::TCrmApi()
    : FClientVersion(GetClientVersionText()),
      FClientBuild(GetClientBuildNumber()),
      FTimeoutMs(THttpClient::DefaultTimeoutMs),
      FACLLoadTime(QDateTime::currentDateTime().addSecs(-60 * 60)),
      FDesktopSettings(std::make_unique<TDesktopSettings>())
{
    FUserAgent = ComposeUserAgent(FClientVersion, GetComputerNameText(), GetWindowsUserName(),
                                  GetLocalIPAddress());
}

TCrmApi::~TCrmApi()
{
    // Jobs still running on a copy of this session stop.
    FSessionEnd->store(true, std::memory_order_release);
}

QString TCrmApi::ComposeUserAgent(const QString& version, const QString& computer,
                                  const QString& user, const QString& address)
{
    return QStringLiteral("Mozilla/4.0 (compatible; CRM Borvik v") + version + QStringLiteral(") ")
           + computer + QStringLiteral(" - ") + user + QLatin1Char('(') + address + QLatin1Char(')');
}

void TCrmApi::SetupHttp(THttpClient& http) const
{
    RequestSession().SetupHttp(http);
}

std::unique_ptr<THttpClient> TCrmApi::NewClient() const
{
    auto http = std::make_unique<THttpClient>();
    SetupHttp(*http);
    return http;
}

TCrmSession TCrmApi::RequestSession() const
{
    const TRequestScope* scope = TRequestScope::Current();
    return scope ? scope->Session : Session();
}

void TCrmApi::EndSession()
{
    FSessionEnd->store(true, std::memory_order_release);
    FSessionEnd = std::make_shared<std::atomic<bool>>(false);
}

TCrmSession TCrmApi::Session() const
{
    TCrmSession s;
    s.ApiURL = FApiURL;
    s.Database = FDatabase;
    s.UserLogin = UserLogin;
    s.UserPassword = UserPassword;
    s.UserAgent = FUserAgent;
    s.ProxyHost = FProxyHost;
    s.ProxyPort = FProxyPort;
    s.UserID = UserID;
    s.ActiveLanguageID = FActiveLanguageID;
    s.TimeoutMs = FTimeoutMs;
    s.LangTexts = FLangTexts;
    s.EndFlag = FSessionEnd;
    s.OnLookup = OnLookup;
    return s;
}

QString TCrmApi::QuerySQL(const QString& query, int start, int limit,
                          THttpClient* customHttp) const
{
    return QuerySQL(query, start, limit, customHttp, nullptr);
}

QString TCrmApi::QuerySQL(const QString& query, int start, int limit, THttpClient* customHttp,
                          bool* answered) const
{
    const QByteArray reply = QuerySQLReply(query, start, limit, customHttp, answered);
    return reply.isEmpty() ? QString() : DecodeReply(reply);
}

QByteArray TCrmApi::QuerySQLReply(const QString& query, int start, int limit,
                                  THttpClient* customHttp, bool* answered) const
{
    if (answered)
        *answered = false;
    if (query.isEmpty())
        return {};
    std::unique_ptr<THttpClient> own;
    if (!customHttp)
        own = std::make_unique<THttpClient>();
    return RequestSession().QuerySQLReply(query, start, limit, customHttp ? *customHttp : *own, answered);
}

QString TCrmApi::ExecSQL(const QString& query) const
{
    if (query.isEmpty())
        return {};
    return RequestSession().ExecSQL(query);
}

bool TCrmApi::GetUserInfo(THttpClient* customHttp)
{
    std::unique_ptr<THttpClient> own;
    if (!customHttp)
        own = std::make_unique<THttpClient>();
    QByteArray body;
    if (!RequestSession().FetchUserInfo(customHttp ? *customHttp : *own, body))
        return false;
    ReadUserInfo(body);
    return true;
}

void TCrmApi::ReadUserInfo(const QByteArray& body)
{
    const QJsonDocument doc = QJsonDocument::fromJson(DecodeReply(body).toUtf8());
    const QJsonObject o = doc.isObject() ? doc.object() : QJsonObject();
    auto text = [&o](const char* key) { return valueText(o.value(QLatin1String(key))); };

    UserID = text("userID");
    UserIP = text("userIP");
    UserShortcut = text("userShortcut");
    UserFullName = text("userFullName");
    IsAdmin = text("isAdmin") == QLatin1String("1");
    UserCompanyName = text("userCompanyName");
    WorkPlaceXML = text("workplaceXML");
    CalendarWorkDays = textToInt(text("calendarWorkDays"));
    if (CalendarWorkDays < 2)
        CalendarWorkDays = 5;
    FTPServer = text("ftpServer");
    FTPUserName = text("ftpUser");
    FTPPassword = text("ftpPass");
    LatestVersionBuild = textToInt(text("appLatestVersion"));
    LatestGUID = text("appLatestGUID");
}

int TCrmApi::AddGrid(TApiGrid* grid)
{
    FGrids.emplace_back(grid);
    return int(FGrids.size()) - 1;
}

TApiGrid* TCrmApi::GetGrid(int index) const
{
    if (index < 0 || index >= int(FGrids.size()))
        return nullptr;
    return FGrids[size_t(index)].get();
}

TApiGrid* TCrmApi::FindGrid(const QString& baseType) const
{
    for (const auto& grid : FGrids)
        if (grid->BaseType == baseType)
            return grid.get();
    return nullptr;
}

void TCrmApi::ClearGrids()
{
    FGrids.clear();
}

bool TCrmApi::SimpleQuery(const QString& query, QString& res) const
{
    if (OnSimpleQuery)
        return OnSimpleQuery(query, res);
    res = QStringLiteral("{}");
    return false;
}

QString TCrmApi::NewGuid()
{
    return TGuidEx::ToString(TGuidEx::NewGuid());
}

QString TCrmApi::GetSettingsValue(const QString&) const
{
    return {};
}

std::optional<TCrmSession> JobSession()
{
    if (const TRequestScope* scope = TRequestScope::Current())
        return scope->Session;
    if (CrmApi)
        return CrmApi->Session();
    return std::nullopt;
}

QString ApiHostName()
{
    return envOr("BORVIK_API_HOST", borvik::build::ApiHost);
}

QString FallbackHostName()
{
    return envOr("BORVIK_FALLBACK_HOST", borvik::build::FallbackHost);
}

QString ApiUrlFor(const QString& host, const QString& database)
{
    return QStringLiteral("https://") + host + QLatin1Char('/')
           + QString::fromLatin1(QUrl::toPercentEncoding(database)) + QStringLiteral("/api/");
}
