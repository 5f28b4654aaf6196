#pragma once

// The process-wide server connection. Every request to the server's API goes
// through the one `TCrmApi` object installed in `CrmApi`.
//
// Thread contract: the object lives on the GUI thread; its members are read
// and written there only. A job that runs on a worker takes a copy of the
// session (`Session()`, see api/CrmSession.h) on the GUI thread when it
// starts and installs it on its worker with a request scope: the requests
// and translations served on that thread then use the copy. A new login
// ends the session before it changes the connection, so the jobs of the old
// one stop and deliver nothing. No locks.

#include "api/CrmSession.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class THttpClient;
class TDesktopSettings;

// One grid definition the user may see; the navigation loader fills it and
// the data grid takes its views from it.
class TApiGrid {
public:
    QString ID;
    QString GridType;
    QString Icon;
    QString Name;
    QString BaseID;
    QString BaseName;
    QString BaseButtons;
    QString BaseType;
    QString XML;
    QString XMLFilter;
    QString SQL;
    QString Buttons;
    int IconIndex = 0;
};

// One record type; the record-type list creates, fills and owns these.
class TCrmRecordType {
public:
    int SmallIconIndex = 0;
    int BigIconIndex = 0;
    QString ID;
    QString Name;
    QString NamePlurar; // the plural name; spelled so in stored scripts
    QString IconName;
    QString DefaultForm;
    QString DefaultPrintForm;
    bool Locking = false;
    QString Query;
    QString SearchQuery;
};

// What a bound edit or combo box offers to the report window's parameter
// panel. Implementations are owned by their widgets; holders never delete
// through this interface.
class ICrmEditControl {
public:
    virtual QString GetFieldName() const = 0;
    virtual QString GetValue() const = 0;
    virtual QString GetSQLValue() const = 0;

protected:
    ~ICrmEditControl() = default;
};

// One record language registered at login.
struct TCrmLanguage {
    int Index = 0;
    QString LangID;
    QString LangName;
};

// One restricted action of the user's roles.
struct TCrmACLItem {
    QString Category;
    QString Name;
    int Level = 0;
};

class TCrmApi {
public:
    TCrmApi();
    ~TCrmApi();
    TCrmApi(const TCrmApi&) = delete;
    TCrmApi& operator=(const TCrmApi&) = delete;

    // --- connection (set by the login) ---
    // Base URL of the database's API, ending in "/"; endpoint names are
    // appended unchanged.
    QString ApiURL() const { return FApiURL; }
    void SetApiURL(const QString& url) { FApiURL = url; }
    // The database name as the login derived it (lower case, no blanks).
    QString Database() const { return FDatabase; }
    void SetDatabase(const QString& name) { FDatabase = name; }
    QString UserLogin;
    QString UserPassword;
    QString UserAgent() const { return FUserAgent; }
    void SetUserAgent(const QString& agent) { FUserAgent = agent; }
    QString ProxyHost() const { return FProxyHost; }
    QString ProxyPort() const { return FProxyPort; }

    // --- client version ---
    // "major.minor.release.build"; ClientBuild is the build number.
    QString ClientVersion() const { return FClientVersion; }
    int ClientBuild() const { return FClientBuild; }

    // --- identity, as the server reported it at login ---
    QString UserID;
    QString UserIP;
    QString UserShortcut;
    QString UserFullName;
    bool IsAdmin = false;
    QString UserCompanyName;
    QString WorkPlaceXML;
    int CalendarWorkDays = 5;
    QString FTPServer;
    QString FTPUserName;
    QString FTPPassword;
    int LatestVersionBuild = 0;
    QString LatestGUID;

    // --- requests ---
    // Prepares a client for a request of this session: no proxy, the
    // session's Basic credentials and the user agent.
    void SetupHttp(THttpClient& http) const;
    // A copy of what requests need of this session (CrmSession.h), for a
    // worker that must not read this object. GUI thread.
    TCrmSession Session() const;
    // Ends the session: every copy taken so far reads as ended, the
    // requests of the jobs that carry one stop and those jobs deliver
    // nothing. Copies taken afterwards belong to the next session. The
    // login calls it before it changes the connection; the object's end
    // calls it too.
    void EndSession();

    // Runs a query and returns the decoded reply text (a row set), or empty
    // text when Query is empty (nothing is sent) or no answer came. "{lang}"
    // and "{lang_id}" are replaced for the active language first. With a
    // custom client its connection is reused; otherwise a new client is made
    // for this one request.
    QString QuerySQL(const QString& query, int start = 0, int limit = 0,
                     THttpClient* customHttp = nullptr) const;
    // The same, also telling whether an answer came at all.
    QString QuerySQL(const QString& query, int start, int limit, THttpClient* customHttp,
                     bool* answered) const;
    // The same, answering the reply's bytes undecoded (a row set parses
    // them in place).
    QByteArray QuerySQLReply(const QString& query, int start, int limit, THttpClient* customHttp,
                             bool* answered) const;
    // Runs a write through a new client; the decoded reply (a write result),
    // or empty text when Query is empty or no answer came.
    QString ExecSQL(const QString& query) const;
    // Asks for the user information and fills the identity members. True
    // when an answer other than status 404 came (a 500 included); a body
    // that is not a JSON object empties the text members.
    bool GetUserInfo(THttpClient* customHttp = nullptr);
    // Fills the identity members from a user information reply body.
    void ReadUserInfo(const QByteArray& body);

    // Sets the network time-out of every client this object creates and of
    // clients prepared by SetupHttp (tests shorten it; 90 s by default).
    void SetNetworkTimeoutMs(int ms) { FTimeoutMs = ms; }
    int NetworkTimeoutMs() const { return FTimeoutMs; }

    // --- grid definitions (owned, in the order added) ---
    int AddGrid(TApiGrid* grid);        // takes ownership; returns its index
    TApiGrid* GetGrid(int index) const; // nullptr outside 0 .. GridCount()-1
    int GridCount() const { return int(FGrids.size()); }
    // "The grid of a base type": the first definition (in list order) whose
    // base type equals the text exactly; nullptr when none.
    TApiGrid* FindGrid(const QString& baseType) const;
    void ClearGrids();

    // A handler the data module may install; without one SimpleQuery sets
    // Res to "{}" and answers false.
    std::function<bool(const QString& query, QString& res)> OnSimpleQuery;
    bool SimpleQuery(const QString& query, QString& res) const;

    // --- languages, translations and rights (CrmApiLang.cpp) ---
    int ActiveLanguageID() const { return FActiveLanguageID; }
    // A new ID is stored and its translations loaded; the same ID does nothing.
    void SetActiveLanguageID(int id, THttpClient* http = nullptr);
    // The translation of `text` in the active language; the text itself when
    // no row answers it. Language 1 consults its own rows as well (the Slovak
    // of English source texts) and, failing those, the client's built-in
    // Slovak of the login's texts.
    QString GetText(const QString& text) const;
    // Replaces the translation list with the active language's rows; the
    // wait for the server runs off the GUI thread (on the caller's client
    // when one is given).
    int LoadLangTexts(THttpClient* http = nullptr);
    // Told of every lookup: the text asked for, the text given and whether a
    // translation answered it (a row, or the built-in Slovak). For checks
    // of what the windows show; nobody installs one in the program. Copies
    // of the session carry it to workers, which call it on their thread.
    std::function<void(const QString& text, const QString& shown, bool answered)> OnLookup;
    int AddLanguage(const QString& langID, const QString& langName);
    TCrmLanguage* GetLanguage(int index) const;
    int LanguageCount() const { return int(FLanguages.size()); }
    bool ACLHaveAccess(const QString& name);
    // Reloads the rights list. Given a client (the login's), the wait runs
    // off the GUI thread, as the login's other loads do.
    void LoadACL(THttpClient* http = nullptr);
    static QString FormToRecordType(const QString& form);

    // --- local folders and desktop settings (CrmApiFiles.cpp) ---
    QString AppPath() const;
    QString AppDataPath() const;
    QString AppDBPath(const QString& path) const;
    TDesktopSettings* DesktopSettings() const { return FDesktopSettings.get(); }

    // --- uploads and web publishing (CrmApiUpload.cpp) ---
    bool UploadProductImage(const QString& serverPath, const QString& fileName,
                            QStringList& resultData) const;
    bool UploadDocument(const QString& serverPath, const QString& fileName,
                        QStringList& resultData) const;
    // The same on a session's copy and a client of the caller's (a worker's
    // job: cancellable through the client's flag).
    static bool UploadProductImage(const TCrmSession& session, THttpClient& http, const QString& serverPath,
                                   const QString& fileName, QStringList& resultData);
    static bool UploadDocument(const TCrmSession& session, THttpClient& http, const QString& serverPath,
                               const QString& fileName, QStringList& resultData);
    bool SaveToWeb(const QString& category, const QString& id) const;
    // The URL slug of a text (plain ASCII).
    static QString URLCreate(const QString& value, bool trimResult);

    // --- small routines ---
    // A new random GUID: 36 upper-case hex characters in 8-4-4-4-12 groups.
    static QString NewGuid();
    // The settings list holds no entries: always empty text.
    QString GetSettingsValue(const QString& name) const;

    // Composes the user-agent text from its pieces.
    static QString ComposeUserAgent(const QString& version, const QString& computer,
                                    const QString& user, const QString& address);

private:
    std::unique_ptr<THttpClient> NewClient() const;
    // The session of a request made now on the calling thread: its job's
    // copy on a worker, else this object's own.
    TCrmSession RequestSession() const;

    QString FApiURL;
    QString FDatabase;
    QString FUserAgent;
    QString FProxyHost;
    QString FProxyPort;
    QString FClientVersion;
    int FClientBuild = 0;
    int FTimeoutMs;
    int FActiveLanguageID = 1;
    std::vector<std::unique_ptr<TApiGrid>> FGrids;

    // Translations of the active language; shared with the session copies,
    // so a reload makes a new table instead of changing this one.
    std::shared_ptr<const TCrmLangTable> FLangTexts;
    // Set when the current session ends; shared with its copies.
    std::shared_ptr<std::atomic<bool>> FSessionEnd = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::unique_ptr<TCrmLanguage>> FLanguages;
    // Rights list: lower-case "category.name" -> item.
    std::map<QString, TCrmACLItem> FACL;
    // Made stale at creation so that the first rights test loads the list.
    QDateTime FACLLoadTime;
    std::unique_ptr<TDesktopSettings> FDesktopSettings;

    // ===== Rights freshness and translation lookup (CrmApiLang.cpp) =====
public:
    // The clock of the rights list's 45-minute freshness; the current local
    // time unless a test installs its own.
    std::function<QDateTime()> ACLClock;
    // Whether a rights list has ever loaded. Until one has, every right is
    // denied; a failed reload keeps the previous list and is not stamped as
    // fresh, so the next test asks again.
    bool ACLLoaded() const { return FACLEverLoaded; }

private:
    QDateTime ACLNow() const;
    bool FACLEverLoaded = false;
    // ===== end of rights block =====

    // ===== Local folders (CrmApiFiles.cpp) =====
public:
    // The one spelling of the per-user data folder below AppDataPath
    // (file names are case-sensitive here).
    static constexpr const char* UserDataFolder = "USER DATA";
    // AppDataPath + "USER DATA/" + Database + "/desktop settings".
    QString DesktopSettingsFileName() const;
    // ===== end of local folders block =====
};

// The one server object of the process: installed at start-up, removed at
// the end. Plain pointer: the owner decides its life.
extern TCrmApi* CrmApi;

// Installs an object as `CrmApi` for its own life and restores the previous
// one afterwards (tests, and the start-up code).
class ScopedCrmApi {
public:
    explicit ScopedCrmApi(TCrmApi* api) : FPrevious(CrmApi) { CrmApi = api; }
    ~ScopedCrmApi() { CrmApi = FPrevious; }
    ScopedCrmApi(const ScopedCrmApi&) = delete;
    ScopedCrmApi& operator=(const ScopedCrmApi&) = delete;

private:
    TCrmApi* FPrevious;
};

// The session a job that starts now belongs to: the copy of the request
// scope of the calling thread, else CrmApi's (taken on the GUI thread); none
// without a server object. Take it before the job leaves the GUI thread and
// install it on the job's worker (TWorkerScope).
std::optional<TCrmSession> JobSession();

// `CrmApi->GetText(text)`, or the text unchanged when there is no server object.
QString TranslateText(const QString& text);
// A message that names things ("Unknown identifier 'Foo'", "Index out of
// range (5)"): the whole text's row, else the row of its pattern with the
// quoted names, the parenthesised values and the numbers as %1, %2...
// ("Unknown identifier '%1'", "Index out of range (%1)") and the values
// put back, else the row of the pattern of the quoted names alone; the text
// unchanged when none has a row.
QString TranslateQuotedMessage(const QString& text);

// The API host: env BORVIK_API_HOST, else the build's ApiHost.
QString ApiHostName();
// The fallback API host: env BORVIK_FALLBACK_HOST, else the build's value.
QString FallbackHostName();
// "https://<host>/<database>/api/" with the database name percent-encoded.
QString ApiUrlFor(const QString& host, const QString& database);
