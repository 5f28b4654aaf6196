// The About window's texts.

#include "admin/AboutForm.h"
#include "api/CrmApi.h"
#include "support/QtTestMain.h"

#include <QLabel>

TEST(AboutForm, TextsAndTheUpdateLine)
{
    EXPECT_EQ(TAboutForm::UpdateLine(0, 5), QStringLiteral("Používate aktuálnu verziu."));
    EXPECT_EQ(TAboutForm::UpdateLine(5, 5), QStringLiteral("Používate aktuálnu verziu."));
    EXPECT_EQ(TAboutForm::UpdateLine(6, 5), QStringLiteral("K dispozícii je aktualizácia!"));
    TCrmApi Api;
    Api.UserCompanyName = QStringLiteral("Borvik Demo s.r.o.");
    Api.UserFullName = QStringLiteral("Ján Novák");
    Api.UserIP = QStringLiteral("10.0.0.7");
    Api.LatestVersionBuild = 999;
    ScopedCrmApi Scope(&Api);
    TAboutForm About;
    EXPECT_EQ(About.windowTitle(), QStringLiteral("O programe BORVIK CRM"));
    EXPECT_EQ(About.CompanyLabel->text(), QStringLiteral("  Borvik Demo s.r.o.  "));
    EXPECT_EQ(About.UserLabel->text(), QStringLiteral("Ján Novák"));
    EXPECT_EQ(About.IPLabel->text(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(About.ServerVersionLabel->text(), QStringLiteral("Unknown"));
    EXPECT_EQ(About.VersionLabel->text(), Api.ClientVersion());
    EXPECT_EQ(About.UpdateLabel->text(), QStringLiteral("K dispozícii je aktualizácia!"));
}
