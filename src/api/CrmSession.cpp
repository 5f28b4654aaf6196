/*
 * Translates interface texts and sends the session's requests to the server. A text is looked up
 * first in the session's language table, then in a small built-in set of login texts; when neither
 * has it, the text itself comes back. Every request goes through PostParts or PostFramed. Both
 * clear the client and load it with the session's proxy, credentials, user agent and time-out,
 * then post a multipart body to ApiURL plus an endpoint. A thread-local chain of request scopes
 * lets code on a thread find the session and client of the scope opened last; scopes have to close
 * in the reverse order of their opening.
 */
#include "api/CrmSession.h"

#include "api/ApiRequest.h"

#include <algorithm>

using namespace borvik::api;

namespace {

// Innermost open scope of this thread. Each scope keeps the one it replaced and puts it back when
// destroyed, so every thread has a chain of its own.
thread_local TRequestScope* CurrentScope = nullptr;

} // namespace

// The binary search needs the table sorted by key case-insensitively. Example: with rows "SAVE"
// and "Save" next to each other, "Save" gets its own row, while "save" matches neither exactly and
// gets the first row of the run.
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

// The English texts the login shows before any translation can be read (a
// wrong password leaves nothing to read them with), and while it reads them,
// in the interface languages 1 to 4. A row of the server's table wins over
// these.
struct TLoginText {
    const char* Source;
    const char* Language[4]; // Slovak, Czech, German, Hungarian
};
const TLoginText LoginTexts[] = {
    {"Starting session ...", {"Spúšťam reláciu ...", "Spouštím relaci ...", "Sitzung wird gestartet ...",
                              "Munkamenet indítása ..."}},
    {"Session up.", {"Relácia beží.", "Relace běží.", "Sitzung läuft.", "A munkamenet fut."}},
    {"Can't logon, wrong user name or password.",
     {"Prihlásenie zlyhalo, nesprávne meno alebo heslo.", "Přihlášení selhalo, nesprávné jméno nebo heslo.",
      "Anmeldung fehlgeschlagen, falscher Benutzername oder falsches Passwort.",
      "Sikertelen bejelentkezés, hibás felhasználónév vagy jelszó."}},
    {"Can't load %1 from the server. Please try again.",
     {"Zo servera sa nepodarilo načítať %1. Skúste to znova.", "Ze serveru se nepodařilo načíst %1. Zkuste to znovu.",
      "%1 konnten nicht vom Server geladen werden. Bitte versuchen Sie es erneut.",
      "Nem sikerült betölteni a szerverről: %1. Kérjük, próbálja újra."}},
    {"the record types", {"typy záznamov", "typy záznamů", "Die Datensatztypen", "a rekordtípusok"}},
    {"the lookup lists", {"číselníky", "číselníky", "Die Auswahllisten", "a választólisták"}},
    {"the grid definitions", {"definície zoznamov", "definice seznamů", "Die Listendefinitionen", "a listadefiníciók"}},
    {"Loading records types ...", {"Načítavam typy záznamov ...", "Načítám typy záznamů ...",
                                   "Datensatztypen werden geladen ...", "Rekordtípusok betöltése ..."}},
    {"Loading list ...", {"Načítavam číselníky ...", "Načítám číselníky ...", "Auswahllisten werden geladen ...",
                          "Választólisták betöltése ..."}},
    {"Loading workplace ...", {"Načítavam pracovisko ...", "Načítám pracoviště ...", "Arbeitsplatz wird geladen ...",
                               "Munkahely betöltése ..."}},
    {"Done.", {"Hotovo.", "Hotovo.", "Fertig.", "Kész."}},
};

} // namespace

QString BuiltInLoginText(int LanguageID, const QString& text)
{
    // Language IDs outside 1 to 4 give a null string, which TranslateWith reads as no built-in
    // text.
    if (LanguageID < 1 || LanguageID > 4)
        return QString();
    for (const TLoginText& Entry : LoginTexts)
        if (text == QLatin1String(Entry.Source))
            return QString::fromUtf8(Entry.Language[LanguageID - 1]);
    return QString();
}

QStringList BuiltInLoginSources()
{
    QStringList Sources;
    for (const TLoginText& Entry : LoginTexts)
        Sources << QString::fromLatin1(Entry.Source);
    return Sources;
}

QString TranslateWith(const TCrmLangTable* Table, int LanguageID, const QString& Text, bool* Answered)
{
    QString Result;
    if (const TCrmLangText* Found = Table ? FindLangText(*Table, Text) : nullptr)
        Result = Found->Value;
    // A table row whose Value is a null string counts as no answer, so the built-in login text is
    // tried next.
    if (Result.isNull())
        Result = BuiltInLoginText(LanguageID, Text);
    if (Answered)
        *Answered = !Result.isNull();
    // When nothing answered, the text itself comes back and Answered is false.
    return Result.isNull() ? Text : Result;
}

QString TCrmSession::GetText(const QString& Text) const
{
    bool Answered = false;
    const QString Result = TranslateWith(LangTexts.get(), ActiveLanguageID, Text, &Answered);
    // OnLookup sees every lookup, together with whether the table or the built-in texts answered
    // or the text fell back to itself.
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
    // Clear comes before SetupHttp so nothing of the client's earlier request stays on it. A new
    // boundary is made for each post.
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
    // Language 1 leaves {lang} empty. Language 3, for example, turns {lang} into "_lng3" and
    // {lang_id} into "3".
    sql.replace(QLatin1String("{lang}"), lang == 1 ? QString() : QStringLiteral("_lng") + QString::number(lang));
    sql.replace(QLatin1String("{lang_id}"), QString::number(lang));
    const THttpResult r = PostParts(Http, QStringLiteral("querysql/"),
                                    {{"query", sql.toUtf8()},
                                     {"start", QByteArray::number(Start)},
                                     {"limit", QByteArray::number(Limit)}},
                                    borvik::limits::RowSetReplyBytes);
    // Answered stays false for an empty query or for no answer, so the empty body of a real answer
    // can be told apart from none.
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
    // Each write gets a client of its own; only the caller's cancel flag is taken over. No answer
    // gives an empty string.
    THttpClient http;
    http.CancelFlag = CancelFlag;
    const THttpResult r = PostParts(http, QStringLiteral("execsql/"), {{"query", Query.toUtf8()}});
    return r.Answered ? DecodeReply(r.Body) : QString();
}

bool TCrmSession::FetchUserInfo(THttpClient& Http, QByteArray& Body) const
{
    const THttpResult r = PostParts(Http, QStringLiteral("getuserinfo/"), {{"client_info", UserAgent.toUtf8()}});
    // A 404 reads as no user info; any other answered status hands its body back.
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
    // Lines are filled for any answer, even one with a status outside 2xx. One trailing CRLF is
    // dropped, so "a\r\nb\r\n" gives two lines and an empty body gives none.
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
    // From here until this scope is destroyed, Current on this thread answers this scope.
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
    // Without a session no client and no scope are made, so the thread's current scope stays what
    // it was.
    if (!FSession)
        return;
    // The client is made and set up before the scope, because the scope is built on a reference to
    // it.
    FHttp.emplace();
    FSession->SetupHttp(*FHttp);
    FScope.emplace(*FSession, *FHttp);
}
