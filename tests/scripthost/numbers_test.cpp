// Numbers in scripts: the formatting routines write them by the user's
// number settings on every desktop, as FloatToStr does, while the SQL form
// keeps "." and server text reads the same everywhere.

#include "DesktopLocale.h"
#include "HostTestSupport.h"

namespace {

QString Shown(const QString& Expression)
{
    TMessageRecorder Rec;
    TCompiler Host;
    Host.Code = QStringLiteral("begin ShowMessage(%1); end.").arg(Expression);
    EXPECT_TRUE(Host.CompileCode()) << Rec.Messages.join(u'\n').toStdString();
    EXPECT_TRUE(Host.RunCode()) << Host.LastError().toString().toStdString();
    return Rec.Messages.value(0);
}

} // namespace

TEST(ScriptNumbers, FormattingFollowsTheUsersSettingsOnEveryDesktop)
{
    const struct {
        const char* Expression;
        // As written on each desktop of DesktopLocales.
        const char* Shown[4];
    } Cases[] = {
        {"FormatFloat('#,##0.00', 1234.5)", {"1 234,50", "1 234,50", "1 234.50", "1 234,50"}},
        {"FormatFloat('0.00;(0.00)', -0.5)", {"(0,50)", "(0,50)", "(0.50)", "(0,50)"}},
        {"Format('%n|%.1f|%d', [1234567.891, 2.26, 7])",
         {"1 234 567,89|2,3|7", "1 234 567,89|2,3|7", "1 234 567.89|2.3|7", "1 234 567,89|2,3|7"}},
        {"Format('%m', [-1234.5])", {"-1 234,50 €", "-1 234,50 €", "-$1 234.50", "-1 234,50 €"}},
        {"Format('%e', [1234.5])",
         {"1,23450000000000E+003", "1,23450000000000E+003", "1.23450000000000E+003", "1,23450000000000E+003"}},
        {"FloatToStrF(1234.5, ffFixed, 15, 1) + '|' + FloatToStrF(1234.5, ffNumber, 15, 2) + '|' + "
         "FloatToStrF(1234.5, ffGeneral, 15, 0) + '|' + FloatToStrF(1234.5, ffExponent, 4, 2)",
         {"1234,5|1 234,50|1234,5|1,235E+03", "1234,5|1 234,50|1234,5|1,235E+03",
          "1234.5|1 234.50|1234.5|1.235E+03", "1234,5|1 234,50|1234,5|1,235E+03"}},
        {"FloatToStrF(1234.5, ffCurrency, 15, 2)", {"1 234,50 €", "1 234,50 €", "$1 234.50", "1 234,50 €"}},
        {"CurrToStr(1234.5) + '|' + FloatToStr(1234.5)",
         {"1234,5|1 234,50", "1234,5|1 234,50", "1234.5|1 234.50", "1234,5|1 234,50"}},
        // The SQL form and the server's text read the same on every desktop.
        {"FloatToDBStr(1234.5) + '|' + FloatToDBStr(DBStrToFloatDef('149.900', 0))",
         {"1234.5|149.9", "1234.5|149.9", "1234.5|149.9", "1234.5|149.9"}},
    };
    for (int L = 0; L < 4; ++L) {
        SCOPED_TRACE(DesktopLocales[L]);
        TScopedDesktopLocale Desktop(DesktopLocales[L]);
        for (const auto& C : Cases)
            EXPECT_EQ(Shown(QString::fromUtf8(C.Expression)), QString::fromUtf8(C.Shown[L])) << C.Expression;
    }
}
