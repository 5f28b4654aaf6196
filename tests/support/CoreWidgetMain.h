#pragma once
// The entry point of the widget test folders that work with the core object:
// a widget application (offscreen in ctest) with the home folders in a
// private temporary folder, and the core globals installed around the tests.

#include "logic/CrmCore.h"
#include "support/PrivateHome.h"
#include "support/QtTestMain.h"

#include <QApplication>

namespace borvik::test {

class CoreGlobals : public testing::Environment {
public:
    void SetUp() override { InstallCoreGlobals(); }
    void TearDown() override { ReleaseCoreGlobals(); }
};

inline int CoreWidgetTestMain(int argc, char** argv)
{
    PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    testing::AddGlobalTestEnvironment(new CoreGlobals);
    return RunAllTests<QApplication>(argc, argv);
}

} // namespace borvik::test
