#pragma once
// The session start behind the login window's button, apart from the widget:
// identification (with the fallback host once), then the record types, the
// lookup lists and the grid definitions over one shared HTTP/1.1 client, then
// the login history and the desktop settings.
//
// Main thread only. Run returns when the session is up or failed, but every
// wait for the server happens on a worker while the GUI thread goes on
// handling events; the window shows the status texts and decides what to
// show for the outcome.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

class THttpClient;
struct TCrmSession;

struct TLoginRequest {
    QString ServerText;      // the server field's text (lower case)
    QStringList ServerItems; // the server field's items (the history)
    QString UserName;
    QString Password;
    int LanguageIndex = 0;       // position in the language list
    bool IgnoreSettings = false; // Shift held: no history, no desktop settings
};

enum class TLoginOutcome {
    LoggedIn,
    WrongLogin, // no user came back: "Can't logon, wrong user name or password."
    LoadFailed, // identified, but a load after it failed (Message says which)
    Cancelled,  // the cancel flag was set while it ran: nothing to show
};

struct TLoginResult {
    TLoginOutcome Outcome = TLoginOutcome::WrongLogin;
    QString Message;         // what to show the user; empty when logged in
    QStringList ServerItems; // the items with the server just used appended
    QString Database;        // the database name derived from the server text
    QString Caption;         // main window caption: company + " - CRM Borvik"
};

// The database name of a server text: blanks removed, lower case.
QString DatabaseName(const QString& ServerText);

class TLoginSession {
public:
    // Called before each long step with its status text.
    std::function<void(const QString& Status)> OnStatus;
    // The grid definitions; the window sets the main window's loader. By
    // default the shell's LoadNavigation.
    std::function<bool(THttpClient* Http)> LoadNavigation;

    // Set from the GUI thread (the window closed meanwhile): the running
    // request stops and Run answers Cancelled.
    const std::atomic<bool>* CancelFlag = nullptr;

    TLoginResult Run(const TLoginRequest& Request);

private:
    bool identify(const TCrmSession& session, QByteArray& reply) const;
    bool cancelled() const;
    static TLoginResult& cancelledResult(TLoginResult& result);
    void status(const QString& text);
};
