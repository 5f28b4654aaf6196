#pragma once
// A desktop's locale for the length of a test: the environment the program
// reads its number settings from (LANG, with LC_ALL and LC_NUMERIC unset)
// and the number settings a Slovak login takes from it, as the program's
// start-up rule gives them; both are restored afterwards.

#include "logic/CrmMain.h"

#include <QByteArray>
#include <QLocale>

class TScopedDesktopLocale {
public:
    explicit TScopedDesktopLocale(const char* Lang)
        : FLang(qgetenv("LANG")), FAll(qgetenv("LC_ALL")), FNumeric(qgetenv("LC_NUMERIC")),
          FHad{qEnvironmentVariableIsSet("LANG"), qEnvironmentVariableIsSet("LC_ALL"),
               qEnvironmentVariableIsSet("LC_NUMERIC")},
          FNumbers(UserNumberLocale())
    {
        qputenv("LANG", Lang);
        qunsetenv("LC_ALL");
        qunsetenv("LC_NUMERIC");
        SetUserNumberLocale(DesktopNumberLocale(QLocale(QLocale::Slovak, QLocale::Slovakia)));
    }
    ~TScopedDesktopLocale()
    {
        Restore("LANG", FLang, FHad[0]);
        Restore("LC_ALL", FAll, FHad[1]);
        Restore("LC_NUMERIC", FNumeric, FHad[2]);
        SetUserNumberLocale(FNumbers);
    }
    TScopedDesktopLocale(const TScopedDesktopLocale&) = delete;
    TScopedDesktopLocale& operator=(const TScopedDesktopLocale&) = delete;

private:
    static void Restore(const char* Name, const QByteArray& Value, bool Had)
    {
        if (Had)
            qputenv(Name, Value);
        else
            qunsetenv(Name);
    }
    QByteArray FLang, FAll, FNumeric;
    bool FHad[3];
    QLocale FNumbers;
};

// The desktops whose number settings scripts follow: one without a locale
// (the Slovak login decides), and a Slovak, an American and a German one.
inline const char* const DesktopLocales[] = {"C.UTF-8", "sk_SK.UTF-8", "en_US.UTF-8", "de_DE.UTF-8"};
