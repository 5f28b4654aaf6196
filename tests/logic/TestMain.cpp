// The entry point of the tests of the core's routines without widgets: a core
// application only, so that a routine that comes to need a widget or a GUI
// application fails here rather than in the program.

#include "support/QtTestMain.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QCoreApplication>(argc, argv);
}
