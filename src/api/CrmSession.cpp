#include "api/CrmSession.h"

#include "api/ApiRequest.h"

#include <algorithm>

using namespace borvik::api;

namespace {

thread_local TRequestScope* CurrentScope = nullptr;

} // namespace

const TCrmLangText* FindLangText(const TCrmLangTable& Table, const QString& Text)
{
    const auto less = [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; };
    const auto it = std::lower_bound(Table.begin(), Table.end(), Text,
                                     [&less](const auto& Entry, const QString& Key) { return less(Entry.first, Key); });
    if (it == Table.end() || it->first.compare(Text, Qt::CaseInsensitive) != 0)
        return nullptr;
    // Texts that differ in case only ("Save" of a button, "SAVE" of another)
    // may have rows of their own: the row of the very text answers first.
    for (auto same = it; same != Table.end() && same->first.compare(Text, Qt::CaseInsensitive) == 0; ++same)
        if (same->first == Text)
            return &same->second;
    return &it->second;
}

QString LookupLangText(const TCrmLangTable& Table, const QString& Text)
{
    const TCrmLangText* Found = FindLangText(Table, Text);
    return Found ? Found->Value : Text;
}

namespace {

// The Slovak of the English texts the login shows before any translation can
// be read from the server (a wrong password leaves nothing to read them with),
// and while it reads them. A row of the server's table wins over these.
const std::pair<const char*, const char*> LoginSlovak[] = {
    {"Starting session ...", "Spúšťam reláciu ..."},
    {"Session up.", "Relácia beží."},
    {"Can't logon, wrong user name or password.", "Prihlásenie zlyhalo, nesprávne meno alebo heslo."},
    {"Can't load %1 from the server. Please try again.", "Zo servera sa nepodarilo načítať %1. Skúste to znova."},
    {"the record types", "typy záznamov"},
    {"the lookup lists", "číselníky"},
    {"the grid definitions", "definície zoznamov"},
    {"Loading records types ...", "Načítavam typy záznamov ..."},
    {"Loading list ...", "Načítavam číselníky ..."},
    {"Loading workplace ...", "Načítavam pracovisko ..."},
    {"Done.", "Hotovo."},
};

} // namespace

QString BuiltInSlovak(const QString& text)
{
    for (const auto& [Source, Slovak] : LoginSlovak)
        if (text == QLatin1String(Source))
            return QString::fromUtf8(Slovak);
    return QString();
}

QString TranslateWith(const TCrmLangTable* Table, int LanguageID, const QString& Text, bool* Answered)
{
    QString Result;
    if (const TCrmLangText* Found = Table ? FindLangText(*Table, Text) : nullptr)
        Result = Found->Value;
    if (Result.isNull() && LanguageID == 1)
        Result = BuiltInSlovak(Text);
    if (Answered)
        *Answered = !Result.isNull();
    return Result.isNull() ? Text : Result;
}

QString TCrmSession::GetText(const QString& Text) const
{
    bool Answered = false;
    const QString Result = TranslateWith(LangTexts.get(), ActiveLanguageID, Text, &Answered);
    if (OnLookup)
        OnLookup(Text, Result, Answered);
    return Result;
}

void TCrmSession::SetupHttp(THttpClient& Http) const
{
    Http.ProxyHost = ProxyHost;
    Http.ProxyPort = ProxyPort;
    Http.UserName = UserLogin;
    Http.Password = UserPassword;
    Http.UserAgent = UserAgent;
    Http.TimeoutMs = TimeoutMs;
}

THttpResult TCrmSession::PostParts(THttpClient& Http, const QString& Endpoint,
                                   const QList<QPair<QByteArray, QByteArray>>& Parts, qint64 MaxReplyBytes) const
{
    Http.Clear();
    SetupHttp(Http);
    Http.MaxBodyBytes = MaxReplyBytes;
    const QByteArray boundary = NewBoundary();
    return Http.Post(ApiURL + Endpoint, MultipartContentType(boundary), FrameTextParts(boundary, Parts));
}

QByteArray TCrmSession::QuerySQLReply(const QString& Query, int Start, int Limit, THttpClient& Http,
                                      bool* Answered) const
{
    if (Answered)
        *Answered = false;
    if (Query.isEmpty())
        return {};
    QString sql = Query;
    const int lang = ActiveLanguageID;
    sql.replace(QLatin1String("{lang}"), lang == 1 ? QString() : QStringLiteral("_lng") + QString::number(lang));
    sql.replace(QLatin1String("{lang_id}"), QString::number(lang));
    const THttpResult r = PostParts(Http, QStringLiteral("querysql/"),
                                    {{"query", sql.toUtf8()},
                                     {"start", QByteArray::number(Start)},
                                     {"limit", QByteArray::number(Limit)}},
                                    borvik::limits::RowSetReplyBytes);
    if (!r.Answered)
        return {};
    if (Answered)
        *Answered = true;
    return r.Body;
}

QString TCrmSession::ExecSQL(const QString& Query, const std::atomic<bool>* CancelFlag) const
{
    if (Query.isEmpty())
        return {};
    THttpClient http;
    http.CancelFlag = CancelFlag;
    const THttpResult r = PostParts(http, QStringLiteral("execsql/"), {{"query", Query.toUtf8()}});
    return r.Answered ? DecodeReply(r.Body) : QString();
}

bool TCrmSession::FetchUserInfo(THttpClient& Http, QByteArray& Body) const
{
    const THttpResult r = PostParts(Http, QStringLiteral("getuserinfo/"), {{"client_info", UserAgent.toUtf8()}});
    if (!r.Answered || r.Status == 404)
        return false;
    Body = r.Body;
    return true;
}

bool TCrmSession::PostFramed(THttpClient& Http, const QString& Endpoint, const QByteArray& Boundary,
                             const QByteArray& Body, QStringList* Lines) const
{
    Http.Clear();
    SetupHttp(Http);
    Http.MaxBodyBytes = borvik::limits::ReplyBytes;
    const THttpResult r = Http.Post(ApiURL + Endpoint, MultipartContentType(Boundary), Body);
    if (Lines && r.Answered) {
        QString text = DecodeReply(r.Body);
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        *Lines = text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n"));
    }
    return r.Answered && r.Status >= 200 && r.Status < 300;
}

TRequestScope::TRequestScope(const TCrmSession& Session, THttpClient& Http)
    : Session(Session), Http(Http), FPrevious(CurrentScope), FEnded(Session.EndFlag.get())
{
    CurrentScope = this;
}

TRequestScope::~TRequestScope()
{
    CurrentScope = FPrevious;
}

TRequestScope* TRequestScope::Current()
{
    return CurrentScope;
}

TWorkerScope::TWorkerScope(const std::optional<TCrmSession>& Session) : FSession(Session)
{
    if (!FSession)
        return;
    FHttp.emplace();
    FSession->SetupHttp(*FHttp);
    FScope.emplace(*FSession, *FHttp);
}
