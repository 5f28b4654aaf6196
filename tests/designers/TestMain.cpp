// The entry point of every forms test: a widget application (offscreen in
// ctest) with the home folders in a private temporary folder, and the core
// globals installed around the tests.

#include "core/CrmCore.h"
#include "support/PrivateHome.h"
#include "support/QtTestMain.h"

#include <QApplication>

namespace {

class CoreGlobals : public testing::Environment {
public:
    void SetUp() override { InstallCoreGlobals(); }
    void TearDown() override { ReleaseCoreGlobals(); }
};

} // namespace

int main(int argc, char** argv)
{
    borvik::test::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::AddGlobalTestEnvironment(new CoreGlobals);
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
