// main() of the administration window tests: a widget application.

#include "support/QtTestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
