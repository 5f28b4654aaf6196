// Translations and access rights against the demo database on the test server.

#include "api/CrmApi.h"
#include "api/CrmSession.h"
#include "support/ServerSession.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

namespace {

using borvik::test::TestServer;

// The shared session, with a clock the rights cache reads and a way to make
// the next query fail.
struct Session : ServerSession {
    explicit Session(const QString& Login = QStringLiteral("novak"))
        : ServerSession(Login, QStringLiteral("lang"))
    {
        Api.ACLClock = [this] { return Now; };
    }
    void Fail(bool Drop) const
    {
        setFault(Drop ? borvik::test::dropOn("querysql/")
                      : borvik::test::faultOn("querysql/", 500, "Internal Server Error"));
    }

    QDateTime Now = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
};

TEST(Translations, LookupIgnoresCaseAndMissesShowTheSource)
{
    Session S;
    S.ClearLog();
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("Uložiť")), QString::fromUtf8("Uložiť"));
    S.Api.SetActiveLanguageID(1); // already active: no load
    EXPECT_EQ(S.RequestCount(), 0);

    S.Api.SetActiveLanguageID(5);
    EXPECT_EQ(S.RequestCount(), 1);
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("Uložiť")), "Save");
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("ULOŽIŤ")), "Save");
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("uložiť zmeny?")), "Save changes?");
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("Neznámy text")), QString::fromUtf8("Neznámy text"));
    EXPECT_EQ(TranslateText("Firmy"), "Companies");

    S.Api.SetActiveLanguageID(5);
    EXPECT_EQ(S.RequestCount(), 1); // the same language does not reload
    S.Api.SetActiveLanguageID(2);
    EXPECT_EQ(S.RequestCount(), 2);
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("Uložiť")), "Uložit");

    // Back to the source language: its own rows replace the Czech ones.
    S.Api.SetActiveLanguageID(1);
    EXPECT_EQ(S.RequestCount(), 3);
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("Uložiť")), QString::fromUtf8("Uložiť"));
}

// Slovak is the source language, but the client's English source texts have
// Slovak rows (language 1); a text without one is shown as it is, and the
// login's texts have the client's own Slovak for when nothing can be read.
TEST(Translations, TheSourceLanguageAnswersEnglishSourceTextsFromItsRows)
{
    Session S;
    TestServer::query(S.Db, QString::fromUtf8(
                                "INSERT INTO crm_lang_text (language_id, s, t) VALUES (1, 'Close', 'Zavrieť')"));
    TestServer::query(S.Db, QString::fromUtf8(
                                "UPDATE crm_lang_text SET t = 'Spojenie nadviazané.' WHERE language_id = 1 AND s = 'Session up.'"));
    struct Seen {
        QString Text, Shown;
        bool Answered;
    };
    QList<Seen> Lookups;
    S.Api.OnLookup = [&Lookups](const QString& T, const QString& Shown, bool Answered) {
        Lookups.append({T, Shown, Answered});
    };
    const struct {
        const char* Text;
        const char* Shown;
        bool Answered;
    } Before[] = {
        // Nothing loaded yet: only the built-in login texts answer.
        {"Close", "Close", false},
        {"Can't logon, wrong user name or password.", "Prihlásenie zlyhalo, nesprávne meno alebo heslo.", true},
        {"Session up.", "Relácia beží.", true},
        {"Uložiť", "Uložiť", false},
    }, After[] = {
        {"Close", "Zavrieť", true},
        {"CLOSE", "Zavrieť", true},
        {"Session up.", "Spojenie nadviazané.", true},  // the server's row wins
        {"Can't logon, wrong user name or password.", "Prihlásenie zlyhalo, nesprávne meno alebo heslo.", true},
        {"Uložiť", "Uložiť", false},
        {"Report designer", "Report designer", false},
    };
    for (const auto& C : Before) {
        EXPECT_EQ(S.Api.GetText(QString::fromUtf8(C.Text)), QString::fromUtf8(C.Shown)) << C.Text;
        ASSERT_FALSE(Lookups.isEmpty());
        EXPECT_EQ(Lookups.last().Answered, C.Answered) << C.Text;
    }
    EXPECT_GT(S.Api.LoadLangTexts(), 0);
    for (const auto& C : After) {
        EXPECT_EQ(S.Api.GetText(QString::fromUtf8(C.Text)), QString::fromUtf8(C.Shown)) << C.Text;
        EXPECT_EQ(Lookups.last().Answered, C.Answered) << C.Text;
    }

    // Other languages keep their rows only: no Slovak leaks into English.
    S.Api.SetActiveLanguageID(5);
    EXPECT_EQ(S.Api.GetText("Close"), "Close");
    EXPECT_EQ(S.Api.GetText("Session up."), "Session up.");
    EXPECT_EQ(S.Api.GetText(QString::fromUtf8("Uložiť")), "Save");
}

// The login's own texts are in every interface language but English before
// any table is read; the demo's table says the same in each, so a session
// shows them alike before and after it has read its translations.
TEST(Translations, TheLoginsOwnTextsAreTheDemosRowsInEveryLanguage)
{
    Session S;
    const QStringList Sources = BuiltInLoginSources();
    ASSERT_TRUE(Sources.contains(QStringLiteral("Can't logon, wrong user name or password.")));
    for (const int Language : {1, 2, 3, 4}) {
        SCOPED_TRACE(Language);
        for (const QString& Source : Sources) {
            const QString Own = BuiltInLoginText(Language, Source);
            EXPECT_FALSE(Own.isEmpty()) << Source.toStdString();
            EXPECT_NE(Own, Source) << Source.toStdString();
            const QJsonArray Rows = TestServer::query(
                S.Db, QStringLiteral("SELECT t FROM crm_lang_text WHERE language_id = %1 AND s = '%2'")
                          .arg(Language)
                          .arg(QString(Source).replace(u'\'', QLatin1String("''"))));
            ASSERT_EQ(Rows.size(), 1) << Source.toStdString();
            EXPECT_EQ(Rows.first().toObject().value(QStringLiteral("t")).toString(), Own) << Source.toStdString();
        }
    }
    EXPECT_TRUE(BuiltInLoginText(5, Sources.first()).isNull()); // English shows the source
}

// The demo has rows for texts that differ in case only: the form designer's
// "Save" and the action editor's "SAVE", the window "Form editor" and the
// tab "Form Editor". Each shows its own row; a case of its own falls back
// to one of them.
TEST(Translations, TheRowOfTheVeryTextWinsOverOneThatDiffersInCaseOnly)
{
    Session S;
    for (const int Language : {1, 2}) {
        SCOPED_TRACE(Language);
        S.Api.SetActiveLanguageID(Language);
        S.Api.LoadLangTexts();
        const struct {
            const char* Text;
            const char* Slovak;
            const char* Czech;
        } Cases[] = {
            {"Save", "Uložiť", "Uložit"},
            {"SAVE", "ULOŽIŤ", "ULOŽIT"},
            {"Run", "Spustiť", "Spustit"},
            {"RUN", "SPUSTIŤ", "SPUSTIT"},
            {"Form editor", "Editor formulárov", "Editor formulářů"},
            {"Form Editor", "Editor formulára", "Editor formuláře"},
        };
        for (const auto& C : Cases)
            EXPECT_EQ(S.Api.GetText(QString::fromUtf8(C.Text)), QString::fromUtf8(Language == 1 ? C.Slovak : C.Czech))
                << C.Text;
        const QString Other = S.Api.GetText("sAVE");
        EXPECT_TRUE(Other.compare(QString::fromUtf8(Language == 1 ? "Uložiť" : "Uložit"), Qt::CaseInsensitive) == 0)
            << Other.toStdString();
    }
}

TEST(Rights, TheDemoRolesDenyWhatTheyRestrict)
{
    const struct {
        const char* Login;
        const char* Right;
        bool Granted;
    } Cases[] = {
        {"novak", "product.edit", false},   {"novak", "Product.Create", false},
        {"novak", "company.export", false}, {"novak", "CONTACT.EXPORT", false},
        {"novak", "user.view", false},      {"novak", "company.edit", true},
        {"novak", "company.create", true},  {"novak", "company.view", true},
        {"kovacova", "company.create", false}, {"kovacova", "company.delete", false},
        {"kovacova", "product.edit", true},    {"kovacova", "company.export", true},
        {"admin", "product.edit", true},       {"admin", "company.export", true},
    };
    for (const char* Login : {"novak", "kovacova", "admin"}) {
        Session S(QString::fromLatin1(Login));
        for (const auto& C : Cases) {
            if (qstrcmp(C.Login, Login) == 0) {
                EXPECT_EQ(S.Api.ACLHaveAccess(C.Right), C.Granted) << Login << " " << C.Right;
            }
        }
    }
}

TEST(Rights, TheListIsReloadedOnlyAfterFortyFiveWholeMinutes)
{
    Session S;
    S.ClearLog();
    EXPECT_FALSE(S.Api.ACLHaveAccess("product.edit")); // the first test loads
    EXPECT_EQ(S.RequestCount(), 1);
    EXPECT_TRUE(S.Api.ACLLoaded());

    // The server changes its mind; the client notices only after 45 minutes.
    TestServer::query(S.Db, "DELETE FROM crm_acl_roles_users");
    S.Now = S.Now.addSecs(45 * 60 + 59);
    EXPECT_FALSE(S.Api.ACLHaveAccess("product.edit"));
    EXPECT_EQ(S.RequestCount(), 1);
    S.Now = S.Now.addSecs(1); // 46 whole minutes
    EXPECT_TRUE(S.Api.ACLHaveAccess("product.edit"));
    EXPECT_EQ(S.RequestCount(), 2);
}

TEST(Rights, FailClosedBeforeTheFirstLoadAndKeepTheListOnAFailedReload)
{
    Session S;
    S.Fail(true);
    EXPECT_FALSE(S.Api.ACLHaveAccess("company.view")); // never loaded: denied
    S.Fail(false);
    EXPECT_FALSE(S.Api.ACLHaveAccess("company.view"));
    EXPECT_FALSE(S.Api.ACLLoaded());

    EXPECT_TRUE(S.Api.ACLHaveAccess("company.view")); // the server answers again
    EXPECT_FALSE(S.Api.ACLHaveAccess("product.edit"));

    // A failed reload keeps the old list and is not taken as fresh.
    S.Now = S.Now.addSecs(46 * 60);
    S.Fail(false);
    S.ClearLog();
    EXPECT_FALSE(S.Api.ACLHaveAccess("product.edit"));
    EXPECT_TRUE(S.Api.ACLHaveAccess("company.view"));
    EXPECT_EQ(S.RequestCount(), 2); // asked again on the next test
}

TEST(Rights, FormNamesMapToRecordTypes)
{
    const struct {
        const char* Form;
        const char* Type;
    } Cases[] = {
        {"crm_company", "company"}, {"CRM_C_Product", "product"}, {"crm_c_offer", "offer"},
        {"sys_view", "sys_view"},   {"c_note", "note"},           {"crm_", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TCrmApi::FormToRecordType(C.Form), C.Type) << C.Form;
}

} // namespace
