// The entry point of every shell test: a widget application (offscreen in
// ctest) with the home folders in a private temporary folder.

#include "support/PrivateHome.h"
#include "support/QtTestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    borvik::test::PrivateHome home;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
