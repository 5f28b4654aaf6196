// The interface languages of the login list with the demo's translations:
// a Czech user sees no English and no untranslated text on the main window
// and the administration windows, and an English user sees English.

#include "SlovakScreens.h"

#include <QTreeView>

namespace {

class LoginLanguages : public SlovakScreens {
protected:
    // Logs in as the administrator with that entry of the language list.
    void logInWith(int Language)
    {
        LogIn(Db, "admin", "admin", Language);
        ASSERT_TRUE(Messages.isEmpty()) << Messages.join("; ").toStdString();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Main->TabCount() > 0; }, 10000));
        settle(600);
    }

    QStringList navigationCaptions() const { return NavigationCaptions(Main->NavigationTree->model()); }
};

TEST_F(LoginLanguages, CzechShowsNoEnglishOnTheMainAndAdministrationWindows)
{
    // Judged by the Czech rows alone: a text is right when the lookup
    // answered it in Czech, or it is data.
    QStringList Czech;
    for (const QJsonValue& Row : TestServer::query(Db, "SELECT s FROM crm_lang_text WHERE language_id = 2"))
        Czech << Row.toObject().value("s").toString();
    auto Watched = std::make_unique<TShownTexts>(Czech);
    Watched->ExtraTexts = Texts->ExtraTexts;
    Texts = std::move(Watched);
    Reader.Texts = Texts.get();

    logInWith(1);
    ASSERT_EQ(CrmApi->ActiveLanguageID(), 2);
    for (const QString& Data : {CrmApi->UserFullName, CrmApi->UserCompanyName, CrmCore->UserName, Db})
        Texts->AddData(Data);
    for (const char* Source : {"Close Tab"})
        Texts->AddQtSlovak(QCoreApplication::translate("CloseButton", Source));
    readAll("main window");
    Texts->AddMenu(Main->CustomizeButton->menu(), "main window / customization");
    // The administration windows of the customization menu, whose texts
    // are mostly the client's English source texts.
    readCustomizationWindows(800);

    const QStringList Failures = Texts->Failures();
    EXPECT_TRUE(Failures.isEmpty()) << Failures.size() << " of " << Texts->Count() << " texts are not Czech:\n"
                                    << Failures.join("\n").toStdString();
    EXPECT_TRUE(navigationCaptions().contains(QString::fromUtf8("Adresář")));
}

TEST_F(LoginLanguages, EnglishShowsEnglish)
{
    logInWith(4);
    ASSERT_EQ(CrmApi->ActiveLanguageID(), 5);
    const QStringList Navigation = navigationCaptions();
    for (const char* Caption : {"Directory", "Administration", "Companies"})
        EXPECT_TRUE(Navigation.contains(QString::fromLatin1(Caption))) << Caption << " in " << Navigation.join(", ").toStdString();
    // The client's English source texts stay as they are.
    QStringList Customization;
    for (QAction* A : Main->CustomizeButton->menu()->actions())
        Customization << A->text();
    EXPECT_TRUE(Customization.contains("User Management")) << Customization.join(", ").toStdString();
    EXPECT_EQ(TranslateText(QString::fromUtf8("Uložiť")), "Save");
}

} // namespace
