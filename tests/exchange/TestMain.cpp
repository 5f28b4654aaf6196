// main() of the exchange tests: a widget application (the wizard and the
// windows are windows) with the exchange script classes registered.

#include "exchange/Exchange.h"
#include "support/QtTestMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    RegisterExchangeScriptClasses();
    return borvik::test::RunAllTests<QApplication>(argc, argv);
}
